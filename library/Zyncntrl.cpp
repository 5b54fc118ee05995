/*
 * Keyboard and mouse input becomes moves and turns of one controlled transformed component.
 * TZynControllerActions maps each of the fourteen actions to an input code parsed from text.
 * TZynCustomController runs every action bound to an incoming code, and it routes each change
 * through ChangeControlled so that the controlled transformation's OnChange fires once, after the
 * change. The car, person, mouse and presentation controllers either set their own default
 * bindings or handle keys themselves, and they keep eye height and distance in the controlled
 * translation. Any OnChange may free a controller, so the entry points hold it and stop once
 * Going() reports that.
 */
#include "Zyncntrl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// This table runs parallel to SpecialCommandStrings: the code at entry i belongs to the text at
// entry i.
const int32_t SpecialCommands[4] = {MouseLeftX, MouseLeftY, MouseRightX, MouseRightY};
const char* const SpecialCommandStrings[4] = {"MouseLeftX", "MouseLeftY", "MouseRightX",
                                              "MouseRightY"};
// The position of each name is its action index, so the published property names and the indices
// that DoAction switches on stay in step.
const char* const ControllerActionNames[ControllerActionCount] = {
    "MoveLeft", "MoveRight", "MoveUp", "MoveDown", "MoveForward", "MoveBack", "TurnLeft",
    "TurnRight", "TurnUp", "TurnDown", "RollLeft", "RollRight", "Reset", "Adjust"};

namespace {

using Actions = TZynControllerActions;

template <int32_t I>
void PublishAction(TPropertyBuilder<Actions>& p) {
    // Each action becomes a string property whose accessors are fixed to its index at compile
    // time.
    p.String(ControllerActionNames[I], &Actions::ActionText<I>, &Actions::SetActionText<I>);
}

// The fold expression publishes indices 0 to ControllerActionCount-1 in order, one property per
// action.
template <int32_t... I>
void PublishActions(TPropertyBuilder<Actions>& p, std::integer_sequence<int32_t, I...>) {
    (PublishAction<I>(p), ...);
}

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TZynControllerActions, TZynProperty,
                          [](TPropertyBuilder<TZynControllerActions>& p) {
    PublishActions(p, std::make_integer_sequence<int32_t, ControllerActionCount>{});
})
VCL_IMPLEMENT_CLASS_PROPS(TZynCustomController, TZynComponent,
                          [](TPropertyBuilder<TZynCustomController>& p) {
    p.Reference("Controlled", &TZynCustomController::Controlled,
                &TZynCustomController::SetControlled, TZynTransformed::StaticClass());
    p.Object("Actions", &TZynCustomController::Actions, TZynControllerActions::StaticClass());
    p.Reference("Camera", &TZynCustomController::Camera, &TZynCustomController::SetCamera,
                TZynCamera::StaticClass());
})
VCL_IMPLEMENT_CLASS_PROPS(TZynCarController, TZynCustomController,
                          [](TPropertyBuilder<TZynCarController>& p) {
    using C = TZynCarController;
    p.Float("CurrentSpeed", &C::CurrentSpeed, &C::SetCurrentSpeed);
    p.Float("EyeHeight", &C::EyeHeight, &C::SetEyeHeight);
    p.Float("MaxSpeed", &C::MaxSpeed, &C::SetMaxSpeed);
    p.Float("ReverseSpeed", &C::ReverseSpeed, &C::SetReverseSpeed);
    p.Float("Acceleration", &C::Acceleration, &C::SetAcceleration);
    p.Float("Braking", &C::Braking, &C::SetBraking);
    p.Float("TurnAngle", &C::TurnAngle, &C::SetTurnAngle);
})
VCL_IMPLEMENT_CLASS_PROPS(TZynPersonController, TZynCustomController,
                          [](TPropertyBuilder<TZynPersonController>& p) {
    using C = TZynPersonController;
    p.Float("EyeHeight", &C::EyeHeight, &C::SetEyeHeight);
    p.Float("StepLength", &TZynCustomController::StepLength, &TZynCustomController::SetStepLength);
    p.Float("TurnAngle", &TZynCustomController::TurnAngle, &TZynCustomController::SetTurnAngle);
})
VCL_IMPLEMENT_CLASS_PROPS(TZynMouseController, TZynCustomController,
                          [](TPropertyBuilder<TZynMouseController>& p) {
    p.Float("StepLength", &TZynCustomController::StepLength, &TZynCustomController::SetStepLength);
    p.Float("TurnAngle", &TZynCustomController::TurnAngle, &TZynCustomController::SetTurnAngle);
    p.Bool("SwitchButtons", &TZynCustomController::SwitchButtons,
           &TZynCustomController::SetSwitchButtons);
})
VCL_IMPLEMENT_CLASS_PROPS(TZynPresentationController, TZynCustomController,
                          [](TPropertyBuilder<TZynPresentationController>& p) {
    using C = TZynPresentationController;
    p.Float("EyeHeight", &C::EyeHeight, &C::SetEyeHeight);
    p.Float("Distance", &C::Distance, &C::SetDistance);
    p.Float("TurnAngle", &C::TurnAngle, &C::SetTurnAngle);
    p.Float("DistanceStep", &C::DistanceStep, &C::SetDistanceStep);
    p.Enum("Mode", &C::Mode, &C::SetMode, {"pmStop", "pmLeft", "pmRight"});
})

namespace {

// Thirty pixels of drag make one unit of Value, so a 60-pixel drag passes 2.0 to the bound
// actions.
constexpr double kDragPixelsPerStep = 30.0;
constexpr int32_t kArrowCodes[4] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
constexpr const char* kArrowNames[4] = {"Left", "Up", "Right", "Down"};

// Every indexed access to FCodes goes through this check.
bool InTable(int32_t Index) { return Index >= 0 && Index < ControllerActionCount; }

// A value a single-precision field can take without overflowing.
bool FitsSingle(double Value) { return std::fabs(Value) <= FLT_MAX; }

// Turning is periodic: reducing to one turn keeps huge angles exact for the trigonometry and
// inside the range of the single-precision angles.
double OneTurn(double Angle) { return std::fmod(Angle, 360.0); }

// The code of a text that is no key shortcut: a mouse command, no binding, or an arrow name;
// 0 for anything else.
int32_t SpecialCode(const std::string& Text) {
    // Mouse commands are tried first, then the empty and "(None)" texts, then the arrow names;
    // matching ignores case.
    for (int i = 0; i < 4; ++i)
        if (SameText(Text, SpecialCommandStrings[i])) return SpecialCommands[i];
    if (Text.empty() || SameText(Text, "(None)")) return ActionNone;
    for (int i = 0; i < 4; ++i)
        if (SameText(Text, kArrowNames[i])) return kArrowCodes[i];
    return 0;
}

// Copies the placement Reset works with: the parts, the order and the Invert flag.
void CopyPlacement(TZynTransformation& Target, TZynTransformation& Source) {
    // Order and Invert are set explicitly after Assign.
    Target.Assign(&Source);
    Target.SetOrder(Source.Order());
    if (Target.Invert != Source.Invert) {
        Target.Invert = Source.Invert;
        Target.AxesDirty = true;  // the axes depend on the flag
    }
}

// MoveVec of the transformation, unless a coordinate of the translation would leave the
// single-precision range.
void MoveWithinRange(TZynTransformation& t, double d, const TZynMathVector& v) {
    // The order is switched to the default before the range check, so it changes even when the
    // move is then dropped.
    t.SetDefaultOrder();
    // For example, with d = 2, Invert false, v = (0, 0, 1) and a current Z of 5, the steps are (0,
    // 0, -2) and the checked Z is 3.
    const double f = t.Invert ? d : -d;
    const TZynTranslation* tr = t.Translation();
    const double steps[3] = {f * v.x, f * v.y, f * v.z};
    const double now[3] = {tr->X(), tr->Y(), tr->Z()};
    for (int i = 0; i < 3; ++i)
        if (!FitsSingle(steps[i]) || !FitsSingle(now[i] + static_cast<float>(steps[i]))) return;
    t.MoveVec(d, v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TZynControllerActions

TZynControllerActions::TZynControllerActions() {
    std::fill(std::begin(FCodes), std::end(FCodes), ActionNone);
}

void TZynControllerActions::SetAction(int32_t Index, const std::string& Text) {
    if (!InTable(Index)) return;
    // Shortcut text is tried first and the special names second.
    int32_t code = TextToShortCut(Text);
    if (code == 0) code = SpecialCode(Text);
    // A text that neither parser recognises gives 0 and leaves the old binding in place, so an
    // unknown name never clears one.
    if (code != 0) FCodes[Index] = code;
}

std::string TZynControllerActions::GetAction(int32_t Index) const {
    if (!InTable(Index)) return {};
    const int32_t code = FCodes[Index];
    // Specials and arrows are matched before generic shortcut decoding, so their names come back
    // in the form SetAction accepts.
    for (int i = 0; i < 4; ++i) {
        if (code == SpecialCommands[i]) return SpecialCommandStrings[i];
        if (code == kArrowCodes[i]) return kArrowNames[i];
    }
    // Codes in the 16-bit range are decoded as shortcuts; ActionNone is reached here only when it
    // lies outside that range.
    if (code >= 0 && code <= 0xFFFF) return ShortCutToText(static_cast<TShortCut>(code));
    if (code == ActionNone) return "(None)";
    return {};
}

int32_t TZynControllerActions::GetCode(int32_t Index) const {
    // An index outside the table reads as unbound.
    return InTable(Index) ? FCodes[Index] : ActionNone;
}

void TZynControllerActions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TZynControllerActions*>(Source);
    if (!source) return;
    // Only the twelve move, turn and roll actions are copied, so Reset and Adjust keep this
    // object's bindings. Each copy goes through GetAction and SetAction text, so a text that
    // cannot be parsed back leaves the old code.
    static constexpr TZynControllerAction kCopied[] = {
        caMoveBack, caMoveDown, caMoveForward, caMoveLeft, caMoveRight, caMoveUp,
        caRollLeft, caRollRight, caTurnDown, caTurnLeft, caTurnRight, caTurnUp};
    for (TZynControllerAction i : kCopied) SetAction(i, source->GetAction(i));
    // Changed fires once, after all the copies.
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TZynCustomController

TZynCustomController::TZynCustomController(TComponent* AOwner)
    : TZynComponent(AOwner),
      FResetTransformation(std::make_unique<TZynTransformation>()),
      FActions(std::make_unique<TZynControllerActions>()) {
    FResetTransformation->SetHolder(this);
    // The default Reset and Adjust bindings are the R and A keys, parsed as shortcut text.
    FActions->SetReset("R");
    FActions->SetAdjust("A");
}

TZynCustomController::~TZynCustomController() = default;

template <class Op>
bool TZynCustomController::ChangeControlled(Op&& op) {
    TZynTransformed* target = FControlled;
    // Returning false tells callers that op did not run.
    if (!target) return false;
    TZynTransformation* t = target->Transformation();
    const TNotifyEvent handler = t->OnChange;
    bool changed = false;
    // While op runs, OnChange only sets a flag, so any number of property changes inside op leads
    // to at most one call of the original handler. The lambda refers to a local variable, which is
    // why it is replaced before every return or rethrow.
    t->OnChange = TNotifyEvent([&changed](TObject*) { changed = true; });
    try {
        op(*t);
    } catch (...) {
        // On an exception the handler is restored, and any partial change is reported before the
        // rethrow.
        t->OnChange = handler;
        if (changed) handler(t);
        throw;
    }
    t->OnChange = handler;
    // Last: the handler may free the controlled component.
    if (changed) handler(t);
    return true;
}

void TZynCustomController::TakeSnapshot() {
    // The copy becomes the placement that Reset returns to; with nothing controlled the old
    // snapshot stays.
    if (FControlled) CopyPlacement(*FResetTransformation, *FControlled->Transformation());
}

void TZynCustomController::SetControlled(TZynTransformed* T) {
    FControlled = T;
    if (!FCamera)
        if (auto* camera = dynamic_cast<TZynCamera*>(T)) FCamera = camera;
    // Each change of the controlled component takes a fresh snapshot from the new target.
    TakeSnapshot();
}

void TZynCustomController::SetCamera(TZynCamera* C) {
    FCamera = C;
    // A camera set while nothing is controlled becomes the controlled component too, and no
    // snapshot is taken.
    if (!FControlled) FControlled = C;
}

void TZynCustomController::SetActions(TZynControllerActions* Value) {
    // Only the contents are copied, so the controller keeps owning its own FActions; null is
    // ignored.
    if (Value) FActions->Assign(Value);
}

void TZynCustomController::SetStepLength(double Value) {
    // Only positive finite values are stored: 0, negative values, NaN and infinity are ignored.
    if (Value != FStepLength && Value > 0 && std::isfinite(Value)) FStepLength = Value;
}

void TZynCustomController::SetTurnAngle(double Value) {
    if (Value != FTurnAngle && Value > 0 && std::isfinite(Value)) FTurnAngle = Value;
}

bool TZynCustomController::DoAction(int32_t Index, double Value) {
    // The result is true for any valid index with a target, even when the move itself changes
    // nothing.
    if (!FControlled || !InTable(Index)) return false;
    switch (Index) {
    // Value scales the step, and each opposite action passes the opposite sign. For example, with
    // Value 1 and FStepLength 0.5, MoveLeft calls MoveX(0.5) and MoveRight calls MoveX(-0.5).
    case caMoveLeft: MoveX(Value * FStepLength); break;
    case caMoveRight: MoveX(-Value * FStepLength); break;
    case caMoveUp: MoveY(-Value * FStepLength); break;
    case caMoveDown: MoveY(Value * FStepLength); break;
    case caMoveForward: MoveZ(Value * FStepLength); break;
    case caMoveBack: MoveZ(-Value * FStepLength); break;
    case caTurnLeft: TurnY(Value * FTurnAngle); break;
    case caTurnRight: TurnY(-Value * FTurnAngle); break;
    case caTurnUp: TurnX(-Value * FTurnAngle); break;
    case caTurnDown: TurnX(Value * FTurnAngle); break;
    case caRollLeft: TurnZ(-Value * FTurnAngle); break;
    case caRollRight: TurnZ(Value * FTurnAngle); break;
    case caReset: Reset(); break;
    case caAdjust: Adjust(); break;
    }
    return true;
}

// A controlled camera moves along its own axes; any other controlled component along the
// axes of Camera, and not at all without one.
void TZynCustomController::MoveAxis(int32_t Axis, double d) {
    TZynTransformed* target = FControlled;
    // A non-finite distance or an axis outside 0 to 2 is ignored.
    if (!target || Axis < 0 || Axis > 2 || !std::isfinite(d)) return;
    TZynMathVector axis;
    if (dynamic_cast<TZynCamera*>(target)) axis = target->Transformation()->GetMoveVector(Axis);
    else if (FCamera) axis = FCamera->Transformation()->GetMoveVector(Axis);
    else return;
    ChangeControlled([&](TZynTransformation& t) { MoveWithinRange(t, d, axis); });
}

// A controlled camera turns about its own axes; any other controlled component about the
// axes of Camera (the Y and Z turns reversed), and not at all without one.
void TZynCustomController::TurnAxis(int32_t Axis, double a) {
    TZynTransformed* target = FControlled;
    if (!target || Axis < 0 || Axis > 2 || !std::isfinite(a)) return;
    // The angle is reduced to within one turn, keeping its sign: 725 becomes 5 and -370 becomes
    // -10.
    a = OneTurn(a);
    if (dynamic_cast<TZynCamera*>(target)) {
        ChangeControlled([&](TZynTransformation& t) {
            if (Axis == 0) t.TurnX(a);
            else if (Axis == 1) t.TurnY(a);
            else t.TurnZ(a);
        });
    } else if (FCamera) {
        const TZynMathVector axis = FCamera->Transformation()->GetMoveVector(Axis);
        // The X turn uses a as given, while the Y and Z turns use -a, each about the camera's
        // axis.
        ChangeControlled([&](TZynTransformation& t) { t.TurnVec(Axis == 0 ? a : -a, axis); });
    }
}

void TZynCustomController::Reset() {
    // The snapshot is copied back, order and Invert flag included, with a single OnChange call.
    ChangeControlled([this](TZynTransformation& t) { CopyPlacement(t, *FResetTransformation); });
}

void TZynCustomController::Adjust() {
    ChangeControlled([](TZynTransformation& t) {
        // Only the X and Z rotations are cleared, so a rotation of (10, 45, 5) becomes (0, 45, 0).
        t.Rotation()->SetX(0);
        t.Rotation()->SetZ(0);
    });
}

// An action's move reaches the controlled component's OnChange, which may free this
// controller (a switch to another one, say): the remaining actions are not run then.
bool TZynCustomController::RunBound(int32_t Code, double Value) {
    // The hold keeps this object alive until return, and Going() is checked before each action.
    const TComponentHold hold(this);
    bool handled = false;
    for (int32_t i = 0; i < ControllerActionCount && !Going(); ++i)
        if (FActions->GetCode(i) == Code && DoAction(i, Value)) handled = true;
    return handled;
}

bool TZynCustomController::HandleKey(uint16_t Key, TShiftState Shift) {
    // A code of 0 handles nothing; other codes are compared with the ones that SetAction stored
    // from shortcut text.
    const int32_t code = ShortCut(Key, Shift);
    return code != 0 && RunBound(code, 1.0);
}

bool TZynCustomController::HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X,
                                           int32_t Y) {
    (void)Shift;
    // With SwitchButtons set, a left drag uses the right-button codes and a right drag the
    // left-button ones; other buttons leave FDragButton unchanged.
    if (Button == mbLeft) FDragButton = FSwitchButtons ? 2 : 1;
    else if (Button == mbRight) FDragButton = FSwitchButtons ? 1 : 2;
    FLastMouseX = X;
    FLastMouseY = Y;
    // A press only records the start of a drag, and the event is reported as unhandled.
    return false;
}

// The pixel differences are taken in floating point: positions far apart cannot overflow.
bool TZynCustomController::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    (void)Shift;
    // A leftward move from X = 100 to X = 40 gives dx = 2, and a downward move from Y = 100 to Y =
    // 130 gives dy = 1.
    const double dx = (static_cast<double>(FLastMouseX) - X) / kDragPixelsPerStep;
    const double dy = (static_cast<double>(Y) - FLastMouseY) / kDragPixelsPerStep;
    // The position is updated even with no button held, so each drag step is measured from the
    // previous event.
    FLastMouseX = X;
    FLastMouseY = Y;
    int32_t codeX = 0, codeY = 0;
    if (FDragButton == 1) { codeX = MouseLeftX; codeY = MouseLeftY; }
    else if (FDragButton == 2) { codeX = MouseRightX; codeY = MouseRightY; }
    else return false;
    const TComponentHold hold(this);
    const bool movedX = RunBound(codeX, dx);
    // If the X actions freed this controller, the Y actions are skipped.
    if (Going()) return movedX;
    const bool movedY = RunBound(codeY, dy);
    return movedX || movedY;
}

bool TZynCustomController::HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X,
                                         int32_t Y) {
    (void)Button; (void)Shift; (void)X; (void)Y;
    FDragButton = 0;
    return false;
}

void TZynCustomController::Notification(TComponent* AComponent, TOperation Operation) {
    TZynComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // References to a removed component are cleared.
    if (AComponent == FControlled.Get()) FControlled = nullptr;
    if (AComponent == FCamera.Get()) FCamera = nullptr;
}

void TZynCustomController::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynCustomController*>(Source)) {
        FSwitchButtons = source->FSwitchButtons;
        FStepLength = source->FStepLength;
        FTurnAngle = source->FTurnAngle;
        // Controlled is set directly, so no snapshot is taken and Camera is not derived from it;
        // the snapshot is copied from the source instead, and Camera is not copied.
        FControlled = source->FControlled.Get();
        CopyPlacement(*FResetTransformation, *source->FResetTransformation);
        FActions->Assign(source->FActions.get());
    }
    TZynComponent::Assign(Source);
}

void TZynCustomController::DefineProperties(TFiler* Filer) {
    TZynComponent::DefineProperties(Filer);
    DefineZeroFloat(Filer, "StepLength", FStepLength);
    DefineZeroFloat(Filer, "TurnAngle", FTurnAngle);
}

// ---------------------------------------------------------------------------------------------
// TZynCarController

TZynCarController::TZynCarController(TComponent* AOwner) : TZynCustomController(AOwner) {}

// The controlled component's OnChange hears the new order, and may free this controller.
void TZynCarController::SetControlled(TZynTransformed* T) {
    const TComponentHold hold(this);
    TZynCustomController::SetControlled(T);
    // The snapshot keeps the order the controller works in.
    if (ChangeControlled([](TZynTransformation& t) { t.SetOrder(toRotTraSca); }))
        ResetTransformation()->SetOrder(toRotTraSca);
}

void TZynCarController::SetCurrentSpeed(float Value) {
    if (Value == FCurrentSpeed || !std::isfinite(Value)) return;
    // The clamp keeps the speed within [FReverseSpeed, FMaxSpeed]: with a maximum of 10 and a
    // reverse limit of -2, 15 becomes 10, -5 becomes -2 and 3 stays 3.
    FCurrentSpeed = std::max(std::min(Value, FMaxSpeed), FReverseSpeed);
}

void TZynCarController::SetMaxSpeed(float Value) {
    // The test !(Value >= 0) also refuses NaN, and lowering the current speed keeps it at or below
    // the new maximum.
    if (Value == FMaxSpeed || !(Value >= 0) || !std::isfinite(Value)) return;
    FMaxSpeed = Value;
    if (Value < FCurrentSpeed) FCurrentSpeed = Value;
}

void TZynCarController::SetReverseSpeed(float Value) {
    // The reverse limit must be 0 or below, and the current speed is raised to stay at or above
    // it.
    if (Value == FReverseSpeed || !(Value <= 0) || !std::isfinite(Value)) return;
    FReverseSpeed = Value;
    if (Value > FCurrentSpeed) FCurrentSpeed = Value;
}

namespace {

// Stores a non-negative finite setting when it differs.
void StoreNonNegative(float& Field, float Value) {
    // Negative values, NaN and infinity are refused.
    if (Value != Field && Value >= 0 && std::isfinite(Value)) Field = Value;
}

} // namespace

void TZynCarController::SetAcceleration(float Value) { StoreNonNegative(FAcceleration, Value); }
void TZynCarController::SetBraking(float Value) { StoreNonNegative(FBraking, Value); }
void TZynCarController::SetTurnAngle(float Value) { StoreNonNegative(FTurnAngle, Value); }

float TZynCarController::EyeHeight() const {
    // The eye height is the controlled translation's Y, and 0 when nothing is controlled.
    return Controlled() ? Controlled()->Transformation()->Translation()->Y() : 0.0f;
}

void TZynCarController::SetEyeHeight(float Value) {
    if (!std::isfinite(Value)) return;
    ChangeControlled([Value](TZynTransformation& t) { t.Translation()->SetY(Value); });
}

void TZynCarController::Accelerate(float a) {
    // Only the magnitude of a counts. For example, a speed of 9, a maximum of 10 and a = -3 give
    // 10.
    if (std::isfinite(a)) FCurrentSpeed = std::min(FCurrentSpeed + std::fabs(a), FMaxSpeed);
}

void TZynCarController::Brake(float b) {
    // For example, a speed of 1, a reverse limit of -2 and b = 5 give -2.
    if (std::isfinite(b)) FCurrentSpeed = std::max(FCurrentSpeed - std::fabs(b), FReverseSpeed);
}

void TZynCarController::Turn(double a) {
    if (!std::isfinite(a)) return;
    a = OneTurn(a);
    ChangeControlled([a](TZynTransformation& t) {
        TZynRotation* r = t.Rotation();
        // The reduced angle is added to the Y rotation and stored as a float.
        r->SetY(static_cast<float>(r->Y() + a));
    });
}

void TZynCarController::Move() {
    const double speed = FCurrentSpeed;
    ChangeControlled([speed](TZynTransformation& t) {
        // The heading comes from the Y rotation. Y = 0 gives a = π/2, so dx = 0 and Z rises by the
        // speed; Y = 90 gives a = 0, so X falls by the speed.
        const double a = (90.0 - t.Rotation()->Y()) * std::numbers::pi / 180.0;
        const float dx = static_cast<float>(std::cos(a) * speed);
        const float dz = static_cast<float>(std::sin(a) * speed);
        TZynTranslation* tr = t.Translation();
        // The move is dropped when either new coordinate would leave the float range.
        if (!FitsSingle(static_cast<double>(tr->X()) - dx) ||
            !FitsSingle(static_cast<double>(tr->Z()) + dz))
            return;
        tr->SetX(tr->X() - dx);
        tr->SetZ(tr->Z() + dz);
    });
}

bool TZynCarController::HandleKey(uint16_t Key, TShiftState Shift) {
    (void)Shift;
    // Only the arrow keys are handled, and they report true even when nothing is controlled; Shift
    // is ignored.
    switch (Key) {
    case VK_LEFT: Turn(-FTurnAngle); return true;
    case VK_RIGHT: Turn(FTurnAngle); return true;
    case VK_UP: Accelerate(FAcceleration); return true;
    case VK_DOWN: Brake(FBraking); return true;
    default: return false;
    }
}

// The eye height reaches the controlled component's OnChange, which may free either controller.
void TZynCarController::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynCarController*>(Source)) {
        // The eye height is written to this controller's current target before the base Assign
        // copies the source's Controlled.
        SetEyeHeight(source->EyeHeight());
        FCurrentSpeed = source->FCurrentSpeed;
        // Going through the setters validates the limits and may clamp the FCurrentSpeed copied
        // just above.
        SetMaxSpeed(source->FMaxSpeed);
        SetReverseSpeed(source->FReverseSpeed);
        // These three fields are copied without validation.
        FAcceleration = source->FAcceleration;
        FBraking = source->FBraking;
        FTurnAngle = source->FTurnAngle;
    }
    TZynCustomController::Assign(Source);
}

void TZynCarController::DefineProperties(TFiler* Filer) {
    TZynCustomController::DefineProperties(Filer);
    DefineZeroFloat(Filer, "CurrentSpeed", FCurrentSpeed);
    DefineZeroFloat(Filer, "MaxSpeed", FMaxSpeed);
    DefineZeroFloat(Filer, "ReverseSpeed", FReverseSpeed);
    DefineZeroFloat(Filer, "Acceleration", FAcceleration);
    DefineZeroFloat(Filer, "Braking", FBraking);
    DefineZeroFloat(Filer, "TurnAngle", FTurnAngle);
}

// ---------------------------------------------------------------------------------------------
// TZynPersonController

TZynPersonController::TZynPersonController(TComponent* AOwner) : TZynCustomController(AOwner) {
    TZynControllerActions* a = Actions();
    // By default the arrow keys walk and turn, and the VK_PRIOR and VK_NEXT keys, passed as
    // shortcut text, look up and down.
    a->SetMoveForward("Up");
    a->SetMoveBack("Down");
    a->SetTurnLeft("Left");
    a->SetTurnRight("Right");
    a->SetTurnUp(ShortCutToText(VK_PRIOR));
    a->SetTurnDown(ShortCutToText(VK_NEXT));
}

double TZynPersonController::EyeHeight() const {
    return Controlled() ? Controlled()->Transformation()->Translation()->Y() : 0.0;
}

void TZynPersonController::SetEyeHeight(double Value) {
    if (!FitsSingle(Value)) return;  // also refuses NaN
    // The height is stored as a float.
    const float y = static_cast<float>(Value);
    ChangeControlled([y](TZynTransformation& t) { t.Translation()->SetY(y); });
}

void TZynPersonController::NodHead(double a) {
    if (!std::isfinite(a)) return;
    a = OneTurn(a);
    // Nodding is a pitch turn of the controlled transformation about its X axis.
    ChangeControlled([a](TZynTransformation& t) { t.TurnX(a); });
}

// As the car controller's.
void TZynPersonController::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynPersonController*>(Source))
        SetEyeHeight(source->EyeHeight());
    TZynCustomController::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TZynMouseController

TZynMouseController::TZynMouseController(TComponent* AOwner) : TZynCustomController(AOwner) {
    // With 30 pixels per unit, a 30-pixel leftward drag with the left button calls TurnY(1.6).
    SetTurnAngle(1.6);
    SetStepLength(0.07);
    TZynControllerActions* a = Actions();
    // A right-button drag moves sideways and back, a left-button drag turns, the Up and Down
    // arrows move vertically and the Left and Right arrows roll.
    a->SetMoveLeft("MouseRightX");
    a->SetMoveUp("Up");
    a->SetMoveDown("Down");
    a->SetMoveBack("MouseRightY");
    a->SetTurnLeft("MouseLeftX");
    a->SetTurnDown("MouseLeftY");
    a->SetRollLeft("Left");
    a->SetRollRight("Right");
}

// ---------------------------------------------------------------------------------------------
// TZynPresentationController

TZynPresentationController::TZynPresentationController(TComponent* AOwner)
    : TZynCustomController(AOwner) {}

// As the car controller's.
void TZynPresentationController::SetControlled(TZynTransformed* T) {
    const TComponentHold hold(this);
    TZynCustomController::SetControlled(T);
    // The snapshot keeps the order the controller works in.
    if (ChangeControlled([](TZynTransformation& t) { t.SetOrder(toTraRotSca); }))
        ResetTransformation()->SetOrder(toTraRotSca);
}

void TZynPresentationController::SetTurnAngle(float Value) { StoreNonNegative(FTurnAngle, Value); }

void TZynPresentationController::SetDistanceStep(float Value) {
    StoreNonNegative(FDistanceStep, Value);
}

float TZynPresentationController::Distance() const {
    return Controlled() ? Controlled()->Transformation()->Translation()->Z() : 0.0f;
}

void TZynPresentationController::SetDistance(float Value) {
    if (!std::isfinite(Value)) return;
    // The distance is the controlled translation's Z.
    ChangeControlled([Value](TZynTransformation& t) { t.Translation()->SetZ(Value); });
}

float TZynPresentationController::EyeHeight() const {
    return Controlled() ? Controlled()->Transformation()->Translation()->Y() : 0.0f;
}

void TZynPresentationController::SetEyeHeight(float Value) {
    if (!std::isfinite(Value)) return;
    ChangeControlled([Value](TZynTransformation& t) { t.Translation()->SetY(Value); });
}

void TZynPresentationController::Present() {
    // Each call turns by one TurnAngle step in the chosen direction, negative for pmLeft; pmStop
    // does nothing.
    if (FMode == pmStop) return;
    const float step = FMode == pmLeft ? -FTurnAngle : FTurnAngle;
    ChangeControlled([step](TZynTransformation& t) {
        TZynRotation* r = t.Rotation();
        // The sum is stored without being reduced to one turn.
        r->SetY(r->Y() + step);
    });
}

bool TZynPresentationController::HandleKey(uint16_t Key, TShiftState Shift) {
    (void)Shift;
    switch (Key) {
    // The End, Left and Right keys only set the mode; Present does the turning.
    case VK_END: FMode = pmStop; return true;
    case VK_LEFT: FMode = pmLeft; return true;
    case VK_RIGHT: FMode = pmRight; return true;
    case VK_UP:
    case VK_DOWN: {
        // For example, a distance of 5 and a step of 0.5 give 5.5 for Up and 4.5 for Down. A sum
        // outside the float range is ignored, but the key is still reported as handled.
        const double step = Key == VK_UP ? FDistanceStep : -FDistanceStep;
        const double distance = Distance() + step;
        if (FitsSingle(distance)) SetDistance(static_cast<float>(distance));
        return true;
    }
    default: return false;
    }
}

void TZynPresentationController::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynPresentationController*>(Source)) {
        // These fields are copied without going through the setters.
        FTurnAngle = source->FTurnAngle;
        FDistanceStep = source->FDistanceStep;
        FMode = source->FMode;
    }
    TZynCustomController::Assign(Source);
}

void TZynPresentationController::DefineProperties(TFiler* Filer) {
    TZynCustomController::DefineProperties(Filer);
    DefineZeroFloat(Filer, "TurnAngle", FTurnAngle);
    DefineZeroFloat(Filer, "DistanceStep", FDistanceStep);
}

} // namespace zyn
