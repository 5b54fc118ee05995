// Common controls: TTrackBar, TUpDown and TProgressBar.
#pragma once

#include "forms/Controls.h"

namespace vcl {

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TUDOrientation { udHorizontal, udVertical };
enum TUDBtnType { btNext, btPrev };
enum TUDAlignButton { udLeft, udRight };

using TUDClickEvent = TEvent<TObject*, TUDBtnType>;

// A range [Min, Max] with a position inside it: setting Min above Max raises Max and the
// other way round; the position is kept inside.
class TTrackBar : public TWinControl {
    VCL_CLASS(TTrackBar, TWinControl)
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Fires OnChange when the position changes (from code or from the user).
    void SetPosition(int Value);
    int Frequency() const { return FFrequency; }
    void SetFrequency(int Value) { FFrequency = Value; PeerChanged(); }
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value) { FLineSize = Value; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value) { FPageSize = Value; }
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value) { FTickStyle = Value; PeerChanged(); }

    TNotifyEvent OnChange;

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;
    void Loaded() override;

private:
    void ShowRange();

    int FMin = 0, FMax = 10, FPosition = 0;
    int FFrequency = 1, FLineSize = 1, FPageSize = 2;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickStyle FTickStyle = tsAuto;
};

// Two arrow buttons that step Position; an associated control shows the position as text.
class TUpDown : public TWinControl {
    VCL_CLASS(TUpDown, TWinControl)
public:
    explicit TUpDown(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool Thousands() const { return FThousands; }
    void SetThousands(bool Value) { FThousands = Value; UpdateAssociate(); }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value) { FOrientation = Value; PeerChanged(); }
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value) { FAlignButton = Value; }
    TWinControl* Associate() const { return FAssociate; }
    // The control whose text shows the position; the up-down moves beside it.
    void SetAssociate(TWinControl* Value);

    // A press of one of the arrows: steps the position by Increment (wrapping around when
    // Wrap is set, else stopping at the ends), updates the associate, fires OnClick.
    void ClickButton(TUDBtnType Button);

    TUDClickEvent OnClick;

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void Loaded() override;

private:
    void UpdateAssociate();
    void PlaceBesideAssociate();

    int FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
    bool FWrap = false;
    bool FThousands = true;
    TUDOrientation FOrientation = udVertical;
    TUDAlignButton FAlignButton = udRight;
    TComponentRef<TWinControl> FAssociate{this};
};

class TProgressBar : public TWinControl {
    VCL_CLASS(TProgressBar, TWinControl)
public:
    explicit TProgressBar(TComponent* AOwner);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Kept inside [Min, Max].
    void SetPosition(int Value);
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }
    void StepIt() { StepBy(FStep); }
    void StepBy(int Delta);

protected:
    void Loaded() override;

private:
    int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
};

} // namespace vcl
