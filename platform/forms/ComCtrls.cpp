/*
 * Implements three range controls, a track bar, an up-down button pair and a progress bar, and
 * registers their published properties with defaults and enum names. Each keeps Min, Max and
 * Position; the setters clamp Position into the range except while loading, and Loaded clamps it
 * once the whole range has been read. Changes reach the back end's mirror through PeerChanged.
 * Handlers that the setters run (OnChange, OnResize, the associate's OnChange) may free the
 * control, so methods hold it with TComponentHold or check StaysAfter before touching it again.
 */
#include "forms/ComCtrls.h"

#include <algorithm>
#include <cstdint>

#include "classes/TypInfo.h"
#include "forms/StdCtrls.h"
#include "sysutils/SysUtils.h"

namespace vcl {

namespace {
// Names are listed in the order of the enum's values, so a name's index is its value.
std::vector<std::string> TrackOrientationNames() {
    return {"trHorizontal", "trVertical"};
}
std::vector<std::string> TickStyleNames() {
    return {"tsNone", "tsAuto", "tsManual"};
}
std::vector<std::string> UDOrientationNames() {
    return {"udHorizontal", "udVertical"};
}
std::vector<std::string> UDAlignNames() {
    return {"udLeft", "udRight"};
}

// Assumes Lo <= Hi; otherwise Hi wins, e.g. Clamp(5, 8, 3) gives max(5, 8) = 8, then min(8, 3) =
// 3.
int Clamp(int Value, int Lo, int Hi) { return std::min(std::max(Value, Lo), Hi); }

// Steps without overflow: computed in 64 bits (Delta may be the negation of INT_MIN).
int64_t Stepped(int Position, int64_t Delta) { return int64_t(Position) + Delta; }

// Negating in 64 bits keeps INT_MIN printable; -1234567 gives "1234567", then "1234,567", then
// "1,234,567", then "-1,234,567".
std::string WithThousands(int Value) {
    std::string digits = std::to_string(Value < 0 ? -int64_t(Value) : int64_t(Value));
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return Value < 0 ? "-" + digits : digits;
}
} // namespace

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TTrackBar, TWinControl, [](TPropertyBuilder<TTrackBar>& p) {
    // The defaults given here match the fields' initial values in the header (FFrequency = 1, FMax
    // = 10, and so on).
    p.Integer("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency, 1);
    p.Integer("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize, 1);
    p.Integer("Max", &TTrackBar::Max, &TTrackBar::SetMax, 10);
    p.Integer("Min", &TTrackBar::Min, &TTrackBar::SetMin, 0);
    p.Enum("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation,
           TrackOrientationNames(), trHorizontal);
    p.Integer("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize, 2);
    p.Integer("Position", &TTrackBar::Position, &TTrackBar::SetPosition, 0);
    p.Enum("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle, TickStyleNames(), tsAuto);
    p.Event("OnChange", &TTrackBar::OnChange);
})

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    // A horizontal bar's size; SetOrientation swaps the two.
    FWidth = 150;
    FHeight = 45;
    SetTabStop(true);
}

// Raising Min above Max drags Max along: with Max 10, SetMin(20) makes both 20 and moves the
// position to 20.
void TTrackBar::SetMin(int Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    ShowRange();
}

void TTrackBar::SetMax(int Value) {
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    ShowRange();
}

// The position is brought into the new range first; its OnChange may free the bar.
void TTrackBar::ShowRange() {
    const TComponentHold hold(this);
    // When the position is already inside the range, SetPosition returns early without syncing, so
    // PeerChanged below still shows the new range.
    SetPosition(FPosition);
    PeerChanged();
}

void TTrackBar::SetPosition(int Value) {
    // While loading, Min and Max may still follow: the position is checked in full later.
    Value = ComponentState().Contains(csLoading) ? Value : Clamp(Value, FMin, FMax);
    // An unchanged position neither syncs the mirror nor fires OnChange.
    if (Value == FPosition) return;
    FPosition = Value;
    PeerChanged();
    // OnChange comes last, since it may free the bar.
    if (!ComponentState().Contains(csLoading)) OnChange(this);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    const TComponentHold hold(this);  // OnResize may free the bar
    // Swapping the sides turns 150x45 into 45x150; while loading, the bounds are left as they were
    // read.
    if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
    PeerChanged();
}

void TTrackBar::Loaded() {
    TWinControl::Loaded();
    // Clamped directly, so loading never fires OnChange.
    FPosition = Clamp(FPosition, FMin, FMax);
    PeerChanged();
}

bool TTrackBar::WantsKey(uint16_t Key, TShiftState) const {
    // Claiming the arrows keeps the form's dialog-key handling from taking them before KeyDown
    // sees them.
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Stops when the bar's OnKeyDown handler freed it.
    if (!StaysAfter(this, [&] { TWinControl::KeyDown(Key, Shift); })) return;
    // The target is clamped in 64 bits before narrowing: a position of INT_MAX - 1 plus a LineSize
    // of 5 becomes 2^31 + 3, which is clamped to Max.
    auto step = [this](int64_t to) {
        SetPosition(static_cast<int>(std::clamp<int64_t>(to, FMin, FMax)));
    };
    switch (Key) {
    case VK_RIGHT: case VK_DOWN: step(Stepped(FPosition, FLineSize)); break;
    case VK_LEFT: case VK_UP: step(Stepped(FPosition, -int64_t(FLineSize))); break;
    case VK_NEXT: step(Stepped(FPosition, FPageSize)); break;
    case VK_PRIOR: step(Stepped(FPosition, -int64_t(FPageSize))); break;
    case VK_HOME: step(FMin); break;
    case VK_END: step(FMax); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TUpDown, TWinControl, [](TPropertyBuilder<TUpDown>& p) {
    p.Enum("AlignButton", &TUpDown::AlignButton, &TUpDown::SetAlignButton, UDAlignNames(), udRight);
    p.Reference("Associate", &TUpDown::Associate, &TUpDown::SetAssociate,
                TWinControl::StaticClass());
    p.Integer("Increment", &TUpDown::Increment, &TUpDown::SetIncrement, 1);
    p.Integer("Max", &TUpDown::Max, &TUpDown::SetMax, 100);
    p.Integer("Min", &TUpDown::Min, &TUpDown::SetMin, 0);
    p.Enum("Orientation", &TUpDown::Orientation, &TUpDown::SetOrientation, UDOrientationNames(),
           udVertical);
    p.Integer("Position", &TUpDown::Position, &TUpDown::SetPosition, 0);
    p.Bool("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands, true);
    p.Bool("Wrap", &TUpDown::Wrap, &TUpDown::SetWrap, false);
    p.Event("OnClick", &TUpDown::OnClick);
})

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 17;
    FHeight = 25;
}

// Unlike the track bar, Min may stay above Max; SetPosition clamps with the ordered bounds, so Min
// 10 and Max 0 keep the position in [0, 10].
void TUpDown::SetMin(int Value) {
    FMin = Value;
    SetPosition(FPosition);
}

void TUpDown::SetMax(int Value) {
    FMax = Value;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int Value) {
    if (!ComponentState().Contains(csLoading))
        Value = Clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    // With no equality check, every call rewrites the associate's text and syncs the mirror.
    FPosition = Value;
    // The associate's OnChange, which the new text reaches, may free these buttons.
    const TComponentHold hold(this);
    UpdateAssociate();
    PeerChanged();
}

void TUpDown::SetAssociate(TWinControl* Value) {
    // A control cannot be its own associate.
    if (Value == this) Value = nullptr;
    FAssociate = Value;
    const TComponentHold hold(this);  // the associate's OnResize and OnChange may free it
    // While loading, placement and text wait for Loaded.
    if (!ComponentState().Contains(csLoading)) {
        PlaceBesideAssociate();
        UpdateAssociate();
    }
}

void TUpDown::Loaded() {
    TWinControl::Loaded();
    SetPosition(FPosition);
    PlaceBesideAssociate();
}

void TUpDown::PlaceBesideAssociate() {
    TWinControl* a = FAssociate;
    // Only a sibling is moved, because both bounds are in the same parent's coordinates.
    if (!a || a->Parent() != Parent()) return;
    // The associate gives up the room the buttons take, as in the class library. Its OnResize
    // and these buttons' may free either.
    const TComponentHold buttons(this), associate(a);
    const int w = Width();
    // An associate at Left 10 and Width 100 with 17-wide buttons shrinks to 83 and the buttons go
    // to Left 93; with udLeft the buttons take Left 10 and the associate moves to 27.
    if (FAlignButton == udRight) {
        a->SetWidth(std::max(a->Width() - w, 0));
        SetBounds(a->Left() + a->Width(), a->Top(), w, a->Height());
    } else {
        SetBounds(a->Left(), a->Top(), w, a->Height());
        a->SetBounds(a->Left() + w, a->Top(), std::max(a->Width() - w, 0), a->Height());
    }
}

void TUpDown::UpdateAssociate() {
    if (TWinControl* a = FAssociate; a && !ComponentState().Contains(csLoading))
        a->SetText(FThousands ? WithThousands(FPosition) : std::to_string(FPosition));
}

void TUpDown::ClickButton(TUDBtnType Button) {
    const int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // Min above Max turns the arrows round, as the common control does.
    const int sign = (FMin <= FMax) == (Button == btNext) ? 1 : -1;
    int64_t next = Stepped(FPosition, sign * int64_t(FIncrement));
    // Wrapping jumps to the other end rather than carrying the remainder: with a range of 0..100
    // and Increment 5, position 98 gives 103, which becomes 0 with Wrap and 100 without.
    if (next > hi) next = FWrap ? lo : hi;
    if (next < lo) next = FWrap ? hi : lo;
    // OnClick fires only when the position update (the associate's handlers) left the buttons
    // alive.
    if (StaysAfter(this, [&] { SetPosition(static_cast<int>(next)); })) OnClick(this, Button);
}

void TUpDown::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (!StaysAfter(this, [&] { TWinControl::KeyDown(Key, Shift); })) return;
    // Up and Right both step toward btNext.
    if (Key == VK_UP || Key == VK_RIGHT) ClickButton(btNext);
    else if (Key == VK_DOWN || Key == VK_LEFT) ClickButton(btPrev);
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TProgressBar, TWinControl, [](TPropertyBuilder<TProgressBar>& p) {
    p.Integer("Max", &TProgressBar::Max, &TProgressBar::SetMax, 100);
    p.Integer("Min", &TProgressBar::Min, &TProgressBar::SetMin, 0);
    p.Integer("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0);
    p.Integer("Step", &TProgressBar::Step, &TProgressBar::SetStep, 10);
})

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 150;
    FHeight = 16;
}

void TProgressBar::SetMin(int Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    // Unlike the track bar, the progress bar fires no event when its position moves.
    SetPosition(FPosition);
}

void TProgressBar::SetMax(int Value) {
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    SetPosition(FPosition);
}

void TProgressBar::StepBy(int Delta) {
    // Negative deltas step back; the 64-bit sum is clamped before narrowing.
    SetPosition(static_cast<int>(std::clamp<int64_t>(Stepped(FPosition, Delta), FMin, FMax)));
}

void TProgressBar::Loaded() {
    TWinControl::Loaded();
    FPosition = Clamp(FPosition, FMin, FMax);
    PeerChanged();
}

void TProgressBar::SetPosition(int Value) {
    if (!ComponentState().Contains(csLoading)) Value = Clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    PeerChanged();
}

} // namespace vcl
