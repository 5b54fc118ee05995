#include "forms/Controls.h"

#include <algorithm>
#include <string>

#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Font.h"
#include "sysutils/Exceptions.h"

namespace vcl {

namespace {

std::vector<std::string> AlignNames() {
    return {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
}
std::vector<std::string> AnchorNames() {
    return {"akLeft", "akTop", "akRight", "akBottom"};
}

THandle NextHandle() {
    static THandle next = 0;
    return ++next;
}

bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }

// A control takes input while it is enabled and not going (freed by a handler, and held by a
// call still under way).
bool TakesInput(const TControl* c) { return c && c->Enabled() && !c->Going(); }

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TControl, TComponent, [](TPropertyBuilder<TControl>& p) {
    p.Integer("Left", &TControl::Left, &TControl::SetLeft);
    p.Integer("Top", &TControl::Top, &TControl::SetTop);
    p.Integer("Width", &TControl::Width, &TControl::SetWidth);
    p.Integer("Height", &TControl::Height, &TControl::SetHeight);
    p.Enum("Align", &TControl::Align, &TControl::SetAlign, AlignNames(), alNone);
    p.Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, AnchorNames(), 3);
    p.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true);
    p.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
    p.String("Caption", &TControl::Caption, &TControl::SetCaption);
    p.Integer("Color", &TControl::Color, &TControl::SetColor);
    p.Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault);
    p.String("Hint", &TControl::Hint, &TControl::SetHint);
    p.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false);
    p.Object("Font", &TControl::Font, TFont::StaticClass());
    p.Event("OnClick", &TControl::OnClick);
    p.Event("OnDblClick", &TControl::OnDblClick);
    p.Event("OnMouseDown", &TControl::OnMouseDown);
    p.Event("OnMouseMove", &TControl::OnMouseMove);
    p.Event("OnMouseUp", &TControl::OnMouseUp);
    p.Event("OnResize", &TControl::OnResize);
    p.Event("OnMouseWheel", &TControl::OnMouseWheel);
    p.Event("OnMouseWheelDown", &TControl::OnMouseWheelDown);
    p.Event("OnMouseWheelUp", &TControl::OnMouseWheelUp);
})

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}

TControl::~TControl() {
    // Free() already did this while the object was whole; a plain delete lands here.
    if (FParent) FParent->RemoveControl(this);
}

void TControl::Destroying() {
    TComponent::Destroying();
    if (TCustomForm* form = ParentForm(); form && form != this) form->ControlDestroying(this);
    SetParent(nullptr);
    FPeer.reset();
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    for (TWinControl* p = AParent; p; p = p->Parent())
        if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // The layouts of the old parent and the new one run OnResize handlers, which may free this
    // control or the new parent: both stay whole to the end.
    const TComponentHold hold(this), parent(AParent);
    if (FParent) {
        if (TCustomForm* form = ParentForm()) form->ControlDestroying(this);
        FParent->RemoveControl(this);
    }
    FPeer.reset();
    FParent = AParent;
    if (FParent) FParent->InsertControl(this);
}

TCustomForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->FParent) c = c->FParent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Values come from form text too: kept in a range where every sum of them still fits.
    ALeft = std::clamp(ALeft, -kMaxCoord, kMaxCoord);
    ATop = std::clamp(ATop, -kMaxCoord, kMaxCoord);
    AWidth = std::clamp(AWidth, 0, kMaxCoord);
    AHeight = std::clamp(AHeight, 0, kMaxCoord);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // The parent's layout (the siblings' OnResize) and this control's OnResize may free it.
    const TComponentHold hold(this);
    PeerChanged();
    RequestAlign();
    if (resized && !IsLoading(this)) Resize();
}

void TControl::SetClientWidth(int Value) {
    SetWidth(std::clamp(Value, 0, kMaxCoord) + (FWidth - ClientWidth()));
}

void TControl::SetClientHeight(int Value) {
    SetHeight(std::clamp(Value, 0, kMaxCoord) + (FHeight - ClientHeight()));
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    // The mirror's update may run handlers (a label sizing itself to its text) that free this
    // control: the parent lays its children out all the same.
    TWinControl* parent = FParent;
    const TComponentHold hold(parent);
    PeerChanged();
    if (parent) parent->Realign();
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible) return false;
    const TCustomForm* form = ParentForm();
    return form && form->Visible();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    PeerChanged();
}

void TControl::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    // The mirror's update may run handlers (a label sizing itself to its text).
    const TComponentHold hold(this);
    PeerChanged();
    TextChanged();
}

void TControl::SetColor(int32_t Value) {
    if (Value == FColor) return;
    FColor = Value;
    PeerChanged();
    Invalidate();
}

void TControl::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    PeerChanged();
}

void TControl::SetFont(TFont* Value) {
    if (Value) FFont->Assign(Value);
}

void TControl::Invalidate() {
    if (FPeer) FPeer->Invalidate();
}

void TControl::Update() {
    if (FPeer) FPeer->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    if (FPeer) FPeer->BringToFront();
}

void TControl::SendToBack() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    FParent->Realign();
}

int TControl::FormLeft() const {
    int x = 0;
    for (const TControl* c = this; c->FParent; c = c->FParent) x += c->FLeft;
    return x;
}

int TControl::FormTop() const {
    int y = 0;
    for (const TControl* c = this; c->FParent; c = c->FParent) y += c->FTop;
    return y;
}

void TControl::SetPeer(std::unique_ptr<TControlPeer> APeer) { FPeer = std::move(APeer); }

void TControl::PeerChanged() {
    if (FPeer) FPeer->Sync();
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) FParent->Realign();
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) { OnMouseMove(this, Shift, X, Y); }

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() { OnResize(this); }

// A control that OnMouseWheel frees counts the turn as handled.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (!StaysAfter(this, [&] { OnMouseWheel(this, Shift, WheelDelta, MousePos, handled); }) || handled)
        return true;
    if (WheelDelta < 0) OnMouseWheelDown(this, Shift, MousePos, handled);
    else if (WheelDelta > 0) OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

VCL_IMPLEMENT_CLASS_PROPS(TWinControl, TControl, [](TPropertyBuilder<TWinControl>& p) {
    p.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false);
    p.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1);
    p.Event("OnEnter", &TWinControl::OnEnter);
    p.Event("OnExit", &TWinControl::OnExit);
    p.Event("OnKeyDown", &TWinControl::OnKeyDown);
    p.Event("OnKeyUp", &TWinControl::OnKeyUp);
    p.Event("OnKeyPress", &TWinControl::OnKeyPress);
})

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Children that someone else owns lose their parent, and with it their mirrors; then this
    // control's own mirror goes while the control is still a TWinControl.
    for (TControl* c : std::vector<TControl*>(FControls)) {
        c->FParent = nullptr;
        c->FPeer.reset();
    }
    FControls.clear();
    SetPeer(nullptr);
}

void TWinControl::Destroying() {
    DestroyHandle();
    // Each child that leaves makes the others realign, and their OnResize may free any of them.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (HasChild(c)) c->SetParent(nullptr);
    TControl::Destroying();
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FControls[static_cast<size_t>(Index)];
}

// Reached through AControl->SetParent(this), which holds both controls.
void TWinControl::InsertControl(TControl* AControl) {
    if (!AControl || HasChild(AControl)) return;
    if (AControl->FParent != this) {
        AControl->SetParent(this);
        return;
    }
    FControls.push_back(AControl);
    if (HandleAllocated() || Peer()) {
        if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
            if (HandleAllocated()) win->CreateHandle();
        } else {
            MirrorChild(AControl);
        }
    }
    Realign();
}

bool TWinControl::HasChild(const TControl* AControl) const {
    return std::find(FControls.begin(), FControls.end(), AControl) != FControls.end();
}

// Making the mirror of a child without a window of its own may run its handlers (a label sizes
// itself to its text), which may free it: it is held until its mirror is in place.
void TWinControl::MirrorChild(TControl* Child) {
    const TComponentHold hold(Child);
    Child->SetPeer(Backend().CreatePeer(Child));
}

void TWinControl::RemoveControl(TControl* AControl) {
    auto it = std::find(FControls.begin(), FControls.end(), AControl);
    if (it == FControls.end()) return;
    // Mirrors live in their parent's window: the whole subtree lets go of them, and gets new
    // ones under its next parent.
    if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
        win->DestroyHandle();
        win->ReleasePeers();
    }
    AControl->FPeer.reset();
    FControls.erase(it);
    if (AControl->FParent == this) AControl->FParent = nullptr;
    Realign();
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (TControl* c : FControls)
        if (c->Owner() == Root) Proc(c);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

TControl* TWinControl::ControlAtPos(int X, int Y) {
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || !c->Enabled()) continue;
        if (X < c->Left() || Y < c->Top() || X >= c->Left() + c->Width() ||
            Y >= c->Top() + c->Height())
            continue;
        if (auto* win = dynamic_cast<TWinControl*>(c))
            return win->ControlAtPos(X - c->Left(), Y - c->Top());
        return c;
    }
    return this;
}

THandle TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle) return;
    const TComponentHold hold(this);  // the parent's mirrors may run handlers (see CreateHandle)
    if (Parent()) Parent()->HandleNeeded();
    CreateHandle();
}

// The mirrors made here may run handlers (a label sizes itself to its text) that free any of
// these controls; the children are walked as they are when each one's turn comes.
void TWinControl::CreateHandle() {
    if (FHandle) return;
    const TComponentHold hold(this);
    if (!Peer()) SetPeer(Backend().CreatePeer(this));
    Peer()->CreateWindow();
    for (TControl* c : std::vector<TControl*>(FControls)) {
        if (!HasChild(c)) continue;
        if (auto* win = dynamic_cast<TWinControl*>(c)) win->CreateHandle();
        else if (!c->Peer()) MirrorChild(c);
    }
}

void TWinControl::ReleasePeers() {
    for (TControl* c : FControls) {
        if (auto* win = dynamic_cast<TWinControl*>(c)) win->ReleasePeers();
        c->FPeer.reset();
    }
}

void TWinControl::DestroyHandle() {
    for (TControl* c : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(c)) win->DestroyHandle();
    if (Peer()) Peer()->DestroyWindow();
}

void TWinControl::WindowCreated() {
    if (FHandle) return;
    FHandle = NextHandle();
    CreateWnd();
}

void TWinControl::WindowDestroyed() {
    if (!FHandle) return;
    DestroyWnd();
    FHandle = 0;
}

void TWinControl::RecreateWnd() {
    if (!HandleAllocated()) return;
    DestroyHandle();
    CreateHandle();
}

void TWinControl::CreateWnd() {}
void TWinControl::DestroyWnd() {}

unsigned long TWinControl::NativeWindow() const { return Peer() ? Peer()->NativeWindow() : 0; }

bool TWinControl::CanFocus() const {
    const TCustomForm* form = ParentForm();
    if (!form) return false;
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TCustomForm* form = ParentForm();
    if (!form) return;
    const TComponentHold hold(this);  // OnExit and OnEnter may free it
    if (form != this) form->SetActiveControl(this);
    if (Peer()) Peer()->SetFocus();
}

bool TWinControl::Focused() const {
    const TCustomForm* form = ParentForm();
    return form && form->ActiveControl() == this && form->Active();
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(char& Key) { OnKeyPress(this, Key); }

bool TWinControl::WantsKey(uint16_t, TShiftState) const { return false; }

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const TComponentHold hold(this);  // OnResize may free it
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    Realign();
}

void TWinControl::SetVisible(bool Value) {
    const TComponentHold hold(this);  // the layout may run handlers that free it
    TControl::SetVisible(Value);
    if (Value && Parent() && Parent()->HandleAllocated()) CreateHandle();
    // A window that appears is painted whole.
    if (Value) InvalidateTree();
}

void TWinControl::InvalidateTree() {
    Invalidate();
    for (TControl* c : FControls) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->InvalidateTree();
        else c->Invalidate();
    }
}

// The children's OnResize may free this control or any child: the children are walked as they
// are when each one's turn comes (one freed before its turn is left out).
void TWinControl::Realign() {
    if (FAligning || IsLoading(this)) return;
    const TComponentHold hold(this);
    FAligning = true;
    const int cw = ClientWidth(), ch = ClientHeight();
    if (FOldClientWidth >= 0 && (cw != FOldClientWidth || ch != FOldClientHeight)) {
        const int dw = cw - FOldClientWidth, dh = ch - FOldClientHeight;
        for (TControl* c : std::vector<TControl*>(FControls)) {
            if (!HasChild(c) || c->Align() != alNone) continue;
            const TAnchors a = c->Anchors();
            int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
            if (a.Contains(akRight)) (a.Contains(akLeft) ? w : l) += dw;
            if (a.Contains(akBottom)) (a.Contains(akTop) ? h : t) += dh;
            c->SetBounds(l, t, w, h);
        }
    }
    FOldClientWidth = cw;
    FOldClientHeight = ch;
    AlignControls();
    FAligning = false;
}

void TWinControl::AlignControls() {
    TRect r = AlignRect();
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->Visible() && c->Align() == align) list.push_back(c);
        // Controls of one alignment keep their order on that side.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->Top() < b->Top();
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        for (TControl* c : list) {
            if (!HasChild(c)) continue;
            const int w = std::min(c->Width(), std::max(r.Width(), 0));
            const int h = std::min(c->Height(), std::max(r.Height(), 0));
            switch (align) {
            case alTop: c->SetBounds(r.Left, r.Top, r.Width(), h); r.Top += h; break;
            case alBottom: c->SetBounds(r.Left, r.Bottom - h, r.Width(), h); r.Bottom -= h; break;
            case alLeft: c->SetBounds(r.Left, r.Top, w, r.Height()); r.Left += w; break;
            case alRight: c->SetBounds(r.Right - w, r.Top, w, r.Height()); r.Right -= w; break;
            default: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TCustomControl, TWinControl)
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() {
    if (!FCanvas) {
        FCanvasBitmap = std::make_unique<TBitmap>();
        FCanvas = std::make_unique<TCanvas>(FCanvasBitmap.get());
    }
    if (FCanvasBitmap->Width() != ClientWidth() || FCanvasBitmap->Height() != ClientHeight())
        FCanvasBitmap->SetSize(ClientWidth(), ClientHeight());
    return FCanvas.get();
}

void TCustomControl::PaintControl() {
    if (FCanvas) Canvas();
    Paint();
}

VCL_IMPLEMENT_CLASS(TGraphicControl, TControl)
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

// ---------------------------------------------------------------------------------------------
// Input dispatch

void FocusClickedControl(TControl* Control) {
    if (auto* win = dynamic_cast<TWinControl*>(Control); win && win->TabStop() && win->CanFocus())
        win->SetFocus();
}

// The senders below call handlers that may free the control (or its form). Each step after a
// handler first makes sure the control stays (StaysAfter); the last handler runs with nothing
// held, so a modal dialog it shows frees at once what the user deletes in it.

void SendMouseDown(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!TakesInput(Control)) return;
    if (!StaysAfter(Control, [&] { FocusClickedControl(Control); })) return;
    if (Button == mbLeft) Control->FMouseDownInside = true;
    Control->MouseDown(Button, Shift, X, Y);
}

void SendMouseUp(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!Control) return;
    const bool click = Button == mbLeft && Control->FMouseDownInside && X >= 0 && Y >= 0 &&
                       X < Control->Width() && Y < Control->Height();
    if (Button == mbLeft) Control->FMouseDownInside = false;
    if (!TakesInput(Control)) return;
    if (StaysAfter(Control, [&] { Control->MouseUp(Button, Shift, X, Y); }) && click) Control->Click();
}

void SendMouseMove(TControl* Control, TShiftState Shift, int X, int Y) {
    if (TakesInput(Control)) Control->MouseMove(Shift, X, Y);
}

void SendDblClick(TControl* Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!TakesInput(Control)) return;
    Shift.Include(ssDouble);
    if (Button == mbLeft) Control->FMouseDownInside = true;
    if (StaysAfter(Control, [&] { Control->MouseDown(Button, Shift, X, Y); }) && Button == mbLeft)
        Control->DblClick();
}

bool SendMouseWheel(TControl* Control, TShiftState Shift, int WheelDelta, int X, int Y) {
    // Unhandled turns go up to the parents, as the class library does. A control freed by its
    // handler counts the turn as handled, which ends the walk; the point is taken in form
    // coordinates first, as a parent's handler may free the control it was sent to.
    if (!Control) return false;
    const int formX = X + Control->FormLeft(), formY = Y + Control->FormTop();
    for (TControl* c = Control; c; c = c->Parent()) {
        if (!TakesInput(c)) return false;
        bool handled = false;
        const TPoint at = Point(formX - c->FormLeft(), formY - c->FormTop());
        if (!StaysAfter(c, [&] { handled = c->DoMouseWheel(Shift, WheelDelta, at); }) || handled)
            return true;
    }
    return false;
}

bool SendKeyDown(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (!TakesInput(Control)) return false;
    TCustomForm* form = Control->ParentForm();
    if (form && form->IsShortCut(Key, Shift)) return true;
    if (form && !Control->WantsKey(Key, Shift) && form->DialogKey(Key, Shift)) return true;
    if (form && form != Control && form->KeyPreview() &&
        (!StaysAfter(Control, [&] { form->KeyDown(Key, Shift); }) || Key == 0))
        return true;
    return !StaysAfter(Control, [&] { Control->KeyDown(Key, Shift); }) || Key == 0;
}

void SendKeyUp(TWinControl* Control, uint16_t Key, TShiftState Shift) {
    if (!TakesInput(Control)) return;
    TCustomForm* form = Control->ParentForm();
    if (form && form != Control && form->KeyPreview() &&
        (!StaysAfter(Control, [&] { form->KeyUp(Key, Shift); }) || Key == 0))
        return;
    Control->KeyUp(Key, Shift);
}

void SendKeyPress(TWinControl* Control, char Key) {
    if (!TakesInput(Control)) return;
    TCustomForm* form = Control->ParentForm();
    if (form && form != Control && form->KeyPreview() &&
        (!StaysAfter(Control, [&] { form->KeyPress(Key); }) || Key == 0))
        return;
    Control->KeyPress(Key);
}

} // namespace vcl
