// Tells a test whether a component has been destroyed: an ownerless component linked to it by
// FreeNotification, so it hears of nothing but its free. Lives on the stack or as a member.
#pragma once

#include "classes/Component.h"

class TFreeWatch : public vcl::TComponent {
public:
    explicit TFreeWatch(vcl::TComponent* Watched) : TComponent(nullptr), FWatched(Watched) {
        FreeNotification(Watched);
    }
    bool Freed() const { return FFreed; }

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == vcl::opRemove && AComponent == FWatched) FFreed = true;
    }

private:
    const vcl::TComponent* FWatched;
    bool FFreed = false;
};
