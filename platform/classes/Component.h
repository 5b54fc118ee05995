// TComponent: ownership, names, tags, component state and free notification.
//
// Destruction follows the class library's order. Free() (or the owner freeing it) runs
// BeginDestroy() while the object is still whole: it sets csDestroying, tells every component
// that asked for free notification (Notification(this, opRemove)) and frees the owned
// components (each removed from this owner with a notification), then removes itself from its
// owner, and only then deletes the object. The destructor of TComponent runs the same steps
// when they have not run yet (a plain delete), but by then only the base is left, so library
// code always frees components with Free().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/Persistent.h"
#include "classes/Set.h"

namespace vcl {

enum TComponentStateFlag {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
    csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag, 16>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
    VCL_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Destroys the component in the class library's order (see above). Safe on nullptr via
    // the free function FreeAndNil / vcl::Free.
    void Free();

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;          // EListError when out of range
    int ComponentIndex() const;                        // index in the owner's list, -1 if none
    TComponent* FindComponent(const std::string& AName) const;  // case-insensitive, or nullptr

    const std::string& Name() const { return FName; }
    // Raises EComponentError "'%s' is not a valid component name" for a non-identifier and
    // "A component named %s already exists" when the owner has another with that name.
    virtual void SetName(const std::string& NewName);

    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    const TComponentState& ComponentState() const { return FComponentState; }
    void SetDesigning(bool Value);  // includes/excludes csDesigning here and in owned components

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // Asks AComponent to call this->Notification(AComponent, opRemove) when it is freed (and
    // vice versa: the link is mutual, as in the class library).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Streaming state for readers (csLoading while a form file fills the component).
    virtual void Loaded();
    void SetLoading(bool Value);
    void SetReading(bool Value);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Called first by BeginDestroy, while the object is whole (sets csDestroying).
    virtual void Destroying();
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    void BeginDestroy();

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FDestroyStarted = false;
};

// Frees a component (nullptr is fine) and clears the pointer.
template <class T>
void FreeAndNil(T*& component) {
    T* c = component;
    component = nullptr;
    if (c) c->Free();
}

} // namespace vcl
