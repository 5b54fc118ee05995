// Controls: TControl, TWinControl and TCustomControl.
//
// This is the part of the control hierarchy that the 3D view needs today: a parent, a size
// (the client area equals the bounds: no borders yet), visibility and a repaint request.
// Real windows, messages and painting are added behind these same names when the forms layer
// grows; until then Invalidate only records that a repaint was asked for.
#pragma once

#include <cstdint>

#include "classes/Component.h"

namespace vcl {

class TWinControl;

class TControl : public TComponent {
    VCL_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Negative sizes are stored as 0.
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    // The client area: the whole control until borders exist.
    virtual int32_t ClientWidth() const { return FWidth; }
    virtual int32_t ClientHeight() const { return FHeight; }
    void SetClientWidth(int32_t Value) { SetWidth(Value); }
    void SetClientHeight(int32_t Value) { SetHeight(Value); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value) { FVisible = Value; }

    // Asks for a repaint. No window exists at this level, so nothing is drawn.
    virtual void Invalidate() {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TWinControl* FParent = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FVisible = true;
};

// A control that can hold other controls.
class TWinControl : public TControl {
    VCL_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const;  // EListError when out of range

private:
    friend class TControl;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);

    std::vector<TControl*> FControls;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);

protected:
    virtual void Paint() {}
};

} // namespace vcl
