// Navigation controllers. A controller moves and turns a transformed component (normally a
// camera) in answer to the keys and mouse drags a view hands to it:
//
//   TZynControllerActions       fourteen navigation actions, each bound to a key shortcut, an
//                               arrow key or a mouse-drag axis
//   TZynCustomController        the binding table and the actions, along the camera's axes
//   TZynCarController           keys change speed and heading; Move drives one step
//   TZynPersonController        walking, with eye height and head movements
//   TZynMouseController         mouse drags turn and move (the one on the palette)
//   TZynPresentationController  a turntable; Present turns one step
//
// The view calls HandleKey from its key-down event and HandleMouseDown, HandleMouseMove and
// HandleMouseUp from its mouse events, and repaints when the call returns true; a controller
// never talks to the view itself. Settings are stored without notification.
//
// Every change a controller makes to the controlled transformation reaches the controlled
// component as one notification, sent after the whole step; nothing touches the component
// after it, so a handler of that notification may free it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Zyncam.h"
#include "Zyncomp.h"
#include "forms/Input.h"
#include "sysutils/Keys.h"

namespace zyn {
using namespace vcl;

// Indices of the actions in the binding table.
enum TZynControllerAction : int32_t {
    caMoveLeft, caMoveRight, caMoveUp, caMoveDown, caMoveForward, caMoveBack,
    caTurnLeft, caTurnRight, caTurnUp, caTurnDown, caRollLeft, caRollRight,
    caReset, caAdjust
};
constexpr int32_t ControllerActionCount = 14;

// Action codes besides key shortcuts (1..$FFFF): no binding and the four mouse-drag axes.
constexpr int32_t ActionNone = -1;
constexpr int32_t MouseLeftX = 0x10000;
constexpr int32_t MouseLeftY = 0x20000;
constexpr int32_t MouseRightX = 0x30000;
constexpr int32_t MouseRightY = 0x40000;

// The mouse codes and their texts, parallel.
extern const int32_t SpecialCommands[4];
extern const char* const SpecialCommandStrings[4];

// The names of the actions, by index ("MoveLeft" ... "Adjust").
extern const char* const ControllerActionNames[ControllerActionCount];

// The binding table: one code per action, all -1 ("(None)") after construction.
class TZynControllerActions : public TZynProperty {
    VCL_CLASS(TZynControllerActions, TZynProperty)
public:
    TZynControllerActions();

    // Binds action Index from its text: a key shortcut ("R", "Ctrl+R", "Left"), a mouse
    // command ("MouseLeftX", any case), "" or "(None)". Any other text, or an index outside
    // the table, leaves the binding unchanged. No notification.
    void SetAction(int32_t Index, const std::string& Text);
    // The text of action Index's binding; "" for an index outside the table.
    std::string GetAction(int32_t Index) const;
    // The code of action Index (-1 outside the table).
    int32_t GetCode(int32_t Index) const;

    std::string MoveLeft() const { return GetAction(caMoveLeft); }
    std::string MoveRight() const { return GetAction(caMoveRight); }
    std::string MoveUp() const { return GetAction(caMoveUp); }
    std::string MoveDown() const { return GetAction(caMoveDown); }
    std::string MoveForward() const { return GetAction(caMoveForward); }
    std::string MoveBack() const { return GetAction(caMoveBack); }
    std::string TurnLeft() const { return GetAction(caTurnLeft); }
    std::string TurnRight() const { return GetAction(caTurnRight); }
    std::string TurnUp() const { return GetAction(caTurnUp); }
    std::string TurnDown() const { return GetAction(caTurnDown); }
    std::string RollLeft() const { return GetAction(caRollLeft); }
    std::string RollRight() const { return GetAction(caRollRight); }
    std::string Reset() const { return GetAction(caReset); }
    std::string Adjust() const { return GetAction(caAdjust); }
    void SetMoveLeft(const std::string& s) { SetAction(caMoveLeft, s); }
    void SetMoveRight(const std::string& s) { SetAction(caMoveRight, s); }
    void SetMoveUp(const std::string& s) { SetAction(caMoveUp, s); }
    void SetMoveDown(const std::string& s) { SetAction(caMoveDown, s); }
    void SetMoveForward(const std::string& s) { SetAction(caMoveForward, s); }
    void SetMoveBack(const std::string& s) { SetAction(caMoveBack, s); }
    void SetTurnLeft(const std::string& s) { SetAction(caTurnLeft, s); }
    void SetTurnRight(const std::string& s) { SetAction(caTurnRight, s); }
    void SetTurnUp(const std::string& s) { SetAction(caTurnUp, s); }
    void SetTurnDown(const std::string& s) { SetAction(caTurnDown, s); }
    void SetRollLeft(const std::string& s) { SetAction(caRollLeft, s); }
    void SetRollRight(const std::string& s) { SetAction(caRollRight, s); }
    void SetReset(const std::string& s) { SetAction(caReset, s); }
    void SetAdjust(const std::string& s) { SetAction(caAdjust, s); }

    // From other actions: the twelve movement bindings through their texts (Reset and Adjust
    // stay), then one notification. Other sources are ignored.
    void Assign(TPersistent* Source) override;

    // Accessors by index for the published property table.
    template <int32_t I> std::string ActionText() const { return GetAction(I); }
    template <int32_t I> void SetActionText(const std::string& s) { SetAction(I, s); }

private:
    int32_t FCodes[ControllerActionCount];
};

class TZynCustomController : public TZynComponent {
    VCL_CLASS(TZynCustomController, TZynComponent)
public:
    explicit TZynCustomController(TComponent* AOwner);
    ~TZynCustomController() override;

    TZynTransformed* Controlled() const { return FControlled; }
    // Controls T; takes T's placement as the reset snapshot. A camera given while Camera is
    // nil also becomes Camera.
    virtual void SetControlled(TZynTransformed* T);
    TZynCamera* Camera() const { return FCamera; }
    // The camera whose axes the actions follow; it also becomes Controlled when nothing is
    // controlled yet (without a snapshot).
    void SetCamera(TZynCamera* C);

    // The placement Reset restores: the parts, order and Invert flag of the controlled
    // transformation when it was given.
    TZynTransformation* ResetTransformation() const { return FResetTransformation.get(); }
    TZynControllerActions* Actions() const { return FActions.get(); }
    // Copies the bindings in (nullptr is ignored).
    void SetActions(TZynControllerActions* Value);

    int32_t LastMouseX() const { return FLastMouseX; }
    int32_t LastMouseY() const { return FLastMouseY; }
    // 0 no drag, 1 left-button drag, 2 right-button drag.
    int32_t DragButton() const { return FDragButton; }
    bool SwitchButtons() const { return FSwitchButtons; }
    void SetSwitchButtons(bool Value) { FSwitchButtons = Value; }
    double StepLength() const { return FStepLength; }
    double TurnAngle() const { return FTurnAngle; }
    // Stored when different, finite and greater than 0.
    void SetStepLength(double Value);
    void SetTurnAngle(double Value);

    // Performs action Index with Value (steps for moves and turns); false without a
    // controlled component or for an index outside the table.
    virtual bool DoAction(int32_t Index, double Value);

    // Moves along / turns about the camera's axis X, Y or Z.
    void MoveX(double d) { MoveAxis(0, d); }
    void MoveY(double d) { MoveAxis(1, d); }
    void MoveZ(double d) { MoveAxis(2, d); }
    void TurnX(double a) { TurnAxis(0, a); }
    void TurnY(double a) { TurnAxis(1, a); }
    void TurnZ(double a) { TurnAxis(2, a); }
    // Restores the snapshot into the controlled transformation.
    void Reset();
    // Levels the controlled rotation: X and Z angles 0, the heading about Y stays.
    void Adjust();

    // Input entry points of the view; true when the view should repaint.
    virtual bool HandleKey(uint16_t Key, TShiftState Shift);
    virtual bool HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual bool HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual bool HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    // From a controller: SwitchButtons, StepLength, TurnAngle, the Controlled reference, the
    // snapshot and the bindings (not Camera); then the component's Assign.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Runs Op on the controlled transformation with the component's change handler held
    // back, then sends it one notification when anything changed. False (Op not run) without
    // a controlled component.
    template <class Op> bool ChangeControlled(Op&& op);
    // Copies the controlled transformation into the snapshot.
    void TakeSnapshot();

private:
    void MoveAxis(int32_t Axis, double d);
    void TurnAxis(int32_t Axis, double a);
    // Runs every action bound to Code with Value; true when any ran.
    bool RunBound(int32_t Code, double Value);

    TComponentRef<TZynTransformed> FControlled{this};
    std::unique_ptr<TZynTransformation> FResetTransformation;
    std::unique_ptr<TZynControllerActions> FActions;
    TComponentRef<TZynCamera> FCamera{this};
    int32_t FLastMouseX = 0;
    int32_t FLastMouseY = 0;
    int32_t FDragButton = 0;
    bool FSwitchButtons = false;
    double FStepLength = 0.1;
    double FTurnAngle = 1.0;
};

// A vehicle: Up and Down change the speed, Left and Right the heading; Move drives.
class TZynCarController : public TZynCustomController {
    VCL_CLASS(TZynCarController, TZynCustomController)
public:
    explicit TZynCarController(TComponent* AOwner);

    // The base operation, then the controlled transformation's order becomes toRotTraSca.
    void SetControlled(TZynTransformed* T) override;

    float CurrentSpeed() const { return FCurrentSpeed; }
    float MaxSpeed() const { return FMaxSpeed; }
    float ReverseSpeed() const { return FReverseSpeed; }
    float Acceleration() const { return FAcceleration; }
    float Braking() const { return FBraking; }
    // Degrees per Left or Right key (apart from the base TurnAngle, which mouse drags use).
    float TurnAngle() const { return FTurnAngle; }
    // Stored when different, then clamped to ReverseSpeed..MaxSpeed.
    void SetCurrentSpeed(float Value);
    // Accepted when different and >= 0; lowers CurrentSpeed to it.
    void SetMaxSpeed(float Value);
    // Accepted when different and <= 0; raises CurrentSpeed to it.
    void SetReverseSpeed(float Value);
    // Accepted when different and >= 0.
    void SetAcceleration(float Value);
    void SetBraking(float Value);
    void SetTurnAngle(float Value);
    // Y of the controlled translation (0 and no effect without a controlled component).
    float EyeHeight() const;
    void SetEyeHeight(float Value);

    void Accelerate(float a);
    void Brake(float b);
    void Stop() { FCurrentSpeed = 0; }
    // Adds a degrees to the controlled heading (rotation Y).
    void Turn(double a);
    // One step of CurrentSpeed along the heading; heading 0 drives along +Z.
    void Move();

    // Left, Right, Up, Down whatever the modifiers; the binding table is not consulted.
    bool HandleKey(uint16_t Key, TShiftState Shift) override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

private:
    float FCurrentSpeed = 0;
    float FMaxSpeed = 1.0f;
    float FReverseSpeed = 0;
    float FAcceleration = 0.05f;
    float FBraking = 0.1f;
    float FTurnAngle = 1.0f;
};

// Walking: arrows move and turn, Page Up and Page Down look up and down.
class TZynPersonController : public TZynCustomController {
    VCL_CLASS(TZynPersonController, TZynCustomController)
public:
    explicit TZynPersonController(TComponent* AOwner);

    // Y of the controlled translation (0 and no effect without a controlled component).
    double EyeHeight() const;
    void SetEyeHeight(double Value);
    // Turns the controlled transformation about its own X axis.
    void NodHead(double a);
    // X and Z angles of the controlled rotation 0.
    void HeadForward() { Adjust(); }

    void Assign(TPersistent* Source) override;
};

// Mouse drags turn (left button) and move (right button); arrows move up and down and roll.
class TZynMouseController : public TZynCustomController {
    VCL_CLASS(TZynMouseController, TZynCustomController)
public:
    explicit TZynMouseController(TComponent* AOwner);
};

enum TZynPresentationMode { pmStop, pmLeft, pmRight };

// A turntable: Left and Right start turning, End stops, Up and Down change the distance;
// Present turns one step.
class TZynPresentationController : public TZynCustomController {
    VCL_CLASS(TZynPresentationController, TZynCustomController)
public:
    explicit TZynPresentationController(TComponent* AOwner);

    // The base operation, then the controlled transformation's order becomes toTraRotSca.
    void SetControlled(TZynTransformed* T) override;

    // Degrees per Present (apart from the base TurnAngle, which mouse drags use).
    float TurnAngle() const { return FTurnAngle; }
    float DistanceStep() const { return FDistanceStep; }
    TZynPresentationMode Mode() const { return FMode; }
    // Accepted when different and >= 0.
    void SetTurnAngle(float Value);
    void SetDistanceStep(float Value);
    void SetMode(TZynPresentationMode Value) { FMode = Value; }
    // Z and Y of the controlled translation (0 and no effect without a controlled component).
    float Distance() const;
    void SetDistance(float Value);
    float EyeHeight() const;
    void SetEyeHeight(float Value);

    void Present();

    // End, Left, Right, Up, Down; every other key is not handled.
    bool HandleKey(uint16_t Key, TShiftState Shift) override;
    // From a presentation controller: its TurnAngle, DistanceStep and Mode; then the base.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

private:
    float FTurnAngle = 1.0f;
    float FDistanceStep = 0.1f;
    TZynPresentationMode FMode = pmStop;
};

} // namespace zyn
