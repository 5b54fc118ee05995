#include "forms/Controls.h"

#include <algorithm>
#include <string>

#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS_PROPS(TControl, TComponent, [](TPropertyBuilder<TControl>& p) {
    p.Integer("Left", &TControl::Left, &TControl::SetLeft);
    p.Integer("Top", &TControl::Top, &TControl::SetTop);
    p.Integer("Width", &TControl::Width, &TControl::SetWidth);
    p.Integer("Height", &TControl::Height, &TControl::SetHeight);
    p.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true);
})
VCL_IMPLEMENT_CLASS(TWinControl, TControl)
VCL_IMPLEMENT_CLASS(TCustomControl, TWinControl)

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (FParent) {
        FParent->RemoveControl(this);
        RemoveFreeNotification(FParent);
    }
    FParent = AParent;
    if (FParent) {
        FParent->InsertControl(this);
        FreeNotification(FParent);
    }
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max<int32_t>(AWidth, 0);
    FHeight = std::max<int32_t>(AHeight, 0);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParent) {
        FParent->RemoveControl(this);
        FParent = nullptr;
    }
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Children outlive their parent only when someone else owns them: they lose the parent.
    for (TControl* c : std::vector<TControl*>(FControls)) c->SetParent(nullptr);
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FControls[static_cast<size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) { FControls.push_back(AControl); }

void TWinControl::RemoveControl(TControl* AControl) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

} // namespace vcl
