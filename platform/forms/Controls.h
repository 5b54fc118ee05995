// Controls: TControl (position, size, alignment, visibility, mouse input), TWinControl (a
// window of its own, children, focus, keyboard input) and TCustomControl / TGraphicControl
// (controls that paint themselves).
//
// A control keeps its whole state itself; the back end (FLTK windows or the headless records,
// see Backend.h) only mirrors it through the control's peer. Input from either back end enters
// through the Send* functions at the end of this file, so both run the same dispatch order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/Component.h"
#include "classes/Events.h"
#include "classes/Set.h"
#include "forms/Input.h"
#include "graphics/Colors.h"
#include "graphics/Types.h"

// Xlib defines KeyPress (an event type) as a macro, and a program may include the X11 headers
// first: the macro is set aside for this header and restored at its end.
#pragma push_macro("KeyPress")
#undef KeyPress

namespace vcl {

class TWinControl;
class TCustomForm;
class TControlPeer;
class TFont;
class TBitmap;
class TCanvas;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, 4>;

using THandle = uintptr_t;
// Positions are kept within -kMaxCoord..kMaxCoord and sizes within 0..kMaxCoord, so sums of
// them (right edges, nesting, anchoring) never overflow.
constexpr int kMaxCoord = 1 << 24;
using TCursor = int16_t;
// The cursor indices of the class library (0 and below are the stock cursors).
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSize = -22, crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                  crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TKeyEvent = TEvent<TObject*, uint16_t&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char&>;
using TMouseWheelEvent = TEvent<TObject*, TShiftState, int, TPoint, bool&>;
using TMouseWheelUpDownEvent = TEvent<TObject*, TShiftState, TPoint, bool&>;

class TControl : public TComponent {
    VCL_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    // The form that holds this control (itself for a form), or nullptr.
    TCustomForm* ParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Moves and sizes the control (negative sizes become 0, everything is kept within
    // kMaxCoord); realigns its parent and its children and fires OnResize when the size
    // changed.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

    // The client area: the whole control unless a subclass reserves a border or a menu.
    virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    virtual void SetClientWidth(int Value);
    virtual void SetClientHeight(int Value);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value) { FAnchors = Value; }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible itself and every parent up to a showing form.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // Caption and Text are one string, as in the class library.
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);

    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; PeerChanged(); }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; PeerChanged(); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);

    // Repainting: Invalidate asks for a paint later (from the message loop); Update runs a
    // pending paint now; Repaint and Refresh do both.
    virtual void Invalidate();
    void Update();
    void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Converts between this control's client coordinates and its form's client coordinates.
    int FormLeft() const;
    int FormTop() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;
    // Wheel turns: OnMouseWheel first (WheelDelta 120 per notch, positive away from the
    // user); when it leaves Handled false, OnMouseWheelDown or OnMouseWheelUp.
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;

    // Back end mirror of this control (nullptr until the back end made one).
    TControlPeer* Peer() const { return FPeer.get(); }
    void SetPeer(std::unique_ptr<TControlPeer> APeer);

    // Paints the control (called from the paint message); TGraphicControl and
    // TCustomControl override it.
    virtual void PaintControl() {}
    // Whether the back end should fill the background before painting (a GL view says no).
    virtual bool EraseBackground() const { return true; }

    void Loaded() override;
    // Streaming: controls are written nested in their parent.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

protected:
    friend class TWinControl;
    friend void SendMouseDown(TControl*, TMouseButton, TShiftState, int, int);
    friend void SendMouseUp(TControl*, TMouseButton, TShiftState, int, int);
    friend void SendMouseMove(TControl*, TShiftState, int, int);
    friend void SendDblClick(TControl*, TMouseButton, TShiftState, int, int);
    friend bool SendMouseWheel(TControl*, TShiftState, int, int, int);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();
    // Returns whether a handler took the wheel turn.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual void TextChanged() {}
    void Destroying() override;
    // Tells the peer that a mirrored property changed.
    void PeerChanged();

    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;

private:
    void RequestAlign();

    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    int32_t FColor = clBtnFace;
    TCursor FCursor = crDefault;
    std::string FHint;
    bool FShowHint = false;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TControlPeer> FPeer;
    bool FMouseDownInside = false;
};

class TWinControl : public TControl {
    VCL_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;  // EListError when out of range
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Whether AControl is one of this control's children (AControl may be a pointer to a
    // control freed meanwhile: it is only compared).
    bool HasChild(const TControl* AControl) const;
    // The deepest visible, enabled child at a client point (this control when none).
    TControl* ControlAtPos(int X, int Y);

    // The window handle; creates the window (and the parents' windows) when needed.
    THandle Handle();
    bool HandleAllocated() const { return FHandle != 0; }
    void HandleNeeded();
    // Destroys and creates the window again (when it exists); DestroyWnd and CreateWnd run.
    void RecreateWnd();
    // Called by the back end when the native window exists and before it goes: they set and
    // clear Handle and run CreateWnd / DestroyWnd.
    void WindowCreated();
    void WindowDestroyed();
    // The X11 window of the control when the FLTK back end gave it one (0 otherwise).
    unsigned long NativeWindow() const;
    // The X visual the control's window must use (0: the parent's default). A view returns
    // the visual of its OpenGL configuration.
    virtual unsigned long WindowVisualID() const { return 0; }

    // Focus: the control becomes its form's active control.
    bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }

    // Lays the children out by their Align and Anchors.
    void Realign();
    // Where aligned children go (the client area; a panel keeps its edge free).
    virtual TRect AlignRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // Streaming: the child controls that Root owns.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void Loaded() override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class TControl;
    friend class TCustomForm;
    friend bool SendKeyDown(TWinControl*, uint16_t, TShiftState);
    friend void SendKeyUp(TWinControl*, uint16_t, TShiftState);
    friend void SendKeyPress(TWinControl*, char);

    // Called once the control's window exists / before it goes. Overrides call the inherited
    // version first (CreateWnd) or last (DestroyWnd).
    virtual void CreateWnd();
    virtual void DestroyWnd();
    void DestroyHandle();

    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    // Return true for keys the control handles itself, so they never act as dialog keys
    // (Return, Escape, Tab) nor menu shortcuts of the form.
    virtual bool WantsKey(uint16_t Key, TShiftState Shift) const;
    virtual void DoEnter();
    virtual void DoExit();
    void Destroying() override;

private:
    void CreateHandle();
    void AlignControls();
    void InvalidateTree();
    void ReleasePeers();
    void MirrorChild(TControl* Child);

    std::vector<TControl*> FControls;
    THandle FHandle = 0;
    bool FTabStop = false;
    int FTabOrder = -1;
    bool FAligning = false;
    int FOldClientWidth = -1, FOldClientHeight = -1;
};

// A windowed control that paints itself (the base of the 3D view).
class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    // Sizes the canvas to the client area (when it is used) and calls Paint.
    void PaintControl() override;
    // A canvas over a bitmap of the client size; what Paint draws on it is shown in the
    // control's window after Paint. Created on first use: a control that draws otherwise
    // (OpenGL) never has one.
    TCanvas* Canvas();
    // The canvas's bitmap, nullptr while the canvas was never used (for the back ends).
    const TBitmap* CanvasBitmap() const { return FCanvasBitmap.get(); }

protected:
    // Called for every paint message.
    virtual void Paint() {}

private:
    std::unique_ptr<TBitmap> FCanvasBitmap;
    std::unique_ptr<TCanvas> FCanvas;
};

// A control without a window of its own, painted on its parent (labels, bevels, shapes).
class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    void PaintControl() override { Paint(); }

protected:
    virtual void Paint() {}
};

// Runs Step, which calls handlers, with Component held, and tells whether the caller may go on
// with it: false when it goes (a handler freed it; it is gone once this returns, unless an
// outer call holds it too). The hold ends here, so what the caller's next step frees (a handler
// running a modal dialog, say) goes at once.
template <class F>
bool StaysAfter(TComponent* Component, F&& Step) {
    const TComponentHold hold(Component);
    Step();
    return !Component->Going();
}

// Input entry points. Coordinates are client coordinates of the control, y from the top.
// A left button released over the control it went down on clicks it, also when the press was
// the second of a double click: every click counts. A control that goes (a handler freed it)
// takes no further input: no click after its mouse-up, no key after its key-down.
void SendMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
void SendMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
void SendMouseMove(TControl* Control, TShiftState Shift, int X, int Y);
void SendDblClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// A press into a control that takes the keyboard gives it the focus (part of SendMouseDown; for
// presses that a back end's own widget inside the control handles).
void FocusClickedControl(TControl* Control);
// A wheel turn over the control; returns whether a handler took it.
bool SendMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y);
// A key for the focused control: the form's menu shortcuts first, then dialog keys (Return
// clicks the default button, Escape the cancel button) unless the control wants the key, then
// the form's OnKeyDown when KeyPreview is set, then the control's. Returns true when the key
// is used up: handled before the control's own handler, or set to 0 by it (a back end's own
// widget then never sees it), or the control went meanwhile.
bool SendKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift);
void SendKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift);
void SendKeyPress(TWinControl* Control, char Key);

} // namespace vcl

#pragma pop_macro("KeyPress")
