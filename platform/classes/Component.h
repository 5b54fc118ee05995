// TComponent: ownership, names, tags, component state and free notification.
//
// Destruction follows the class library's order. Free() (or the owner freeing it) runs
// BeginDestroy() while the object is still whole: it calls Destroying() (csDestroying here and
// in every owned component), tells every component linked by FreeNotification
// (Notification(this, opRemove)), frees the owned components (last first; each is removed from
// this owner with an opRemove notification to the owner, then freed with Free), then removes
// itself from its owner, and only then deletes the object. The destructor of TComponent runs
// the same steps when they have not run yet (a plain delete, or a component that is a member or
// lives on the stack), but by then only the base is left, so library code always frees heap
// components with Free().
//
// Holds: code that works on a component and calls handlers, which may free anything, holds
// the component meanwhile (TComponentHold below; a notice holds those taking part in it). A
// Free asked for while a component is held waits until the last hold ends, then runs; until
// then the component stays whole and Going() is true.
//
// Watched references: a component that keeps a pointer to another component it does not own
// holds it in a TComponentRef<T> (below). The reference registers the free-notification link
// and is cleared automatically, right after the holder's Notification(target, opRemove) has
// run, so the holder's override still sees the old value and the pointer never dangles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/ComponentList.h"
#include "classes/Events.h"
#include "classes/FlatTable.h"
#include "classes/Persistent.h"
#include "classes/Set.h"

namespace vcl {

enum TComponentStateFlag {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
    csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag, 16>;

enum TOperation { opInsert, opRemove };

class TComponent;
class TComponentHold;
template <class T> class TComponentRef;
using TGetChildProc = std::function<void(TComponent*)>;

namespace detail {
// The part of a TComponentRef the holder knows about, so it can clear it.
class TComponentRefBase {
public:
    virtual void Released(TComponent* AComponent) = 0;

protected:
    ~TComponentRefBase() = default;

private:
    friend class vcl::TComponent;
    template <class T> friend class vcl::TComponentRef;
    TComponentRefBase* FNextRef = nullptr;  // the holder's references form a list
};
} // namespace detail

// True when Ident is a letter or '_' followed by letters, digits or '_' (ASCII).
bool IsValidIdent(const std::string& Ident);

class TComponent : public TPersistent {
    VCL_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Destroys the component in the class library's order (see above), at once or, while it
    // is held, once the last hold ends. Does nothing when its Free is under way or waiting.
    // For a pointer that may be nullptr use FreeAndNil.
    void Free();
    // True once its Free was asked for (it waits for a hold to end, or is under way) or it goes
    // with an owner being destroyed: code holding it that must not go on with a component that
    // goes asks this.
    bool Going() const { return FFree != TFreeState::Alive || FDestroyStarted || FDestroyingSent; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return FComponents.Count(); }
    TComponent* Components(int Index) const;          // EListError when out of range
    int ComponentIndex() const;                        // index in the owner's list, -1 if none
    TComponent* FindComponent(const std::string& AName) const;  // case-insensitive, or nullptr

    const std::string& Name() const { return FName; }
    // Raises EComponentError "'%s' is not a valid component name" for a non-identifier and
    // "A component named %s already exists" when the owner has another with that name (names
    // compare without regard to case). The empty name is allowed and never clashes.
    virtual void SetName(const std::string& NewName);

    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    const TComponentState& ComponentState() const { return FComponentState; }
    void SetDesigning(bool Value);  // includes/excludes csDesigning here and in owned components

    // Takes AComponent into this owner's list (it leaves its previous owner first); the name
    // must be unique here. Sends Notification(AComponent, opInsert) to this owner, which passes
    // it on to the components it owns that are concerned (see Notification). A component that
    // is being freed (or waits to be) is not taken in: InsertComponent then does nothing.
    // RemoveComponent sends opRemove the same way, then takes it out of the list. When a
    // handler of the removal notice takes AComponent elsewhere, that stands: it is not
    // announced a second time, and InsertComponent leaves it where the handler put it. When a
    // handler frees it, the notice still reaches everyone concerned, and it is freed after.
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // Links this component and AComponent: when either is freed, the other receives
    // Notification(freed, opRemove). The link is mutual, as in the class library.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Streaming. The form writer asks GetChildren for the components written nested inside
    // this one: by default the root lists the components it owns, in creation order, and
    // other components list none. Components with a parent concept override these.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent*) {}

    // Called by the form reader on every component it filled, after all references are
    // resolved; the default clears csLoading.
    virtual void Loaded();
    void SetLoading(bool Value);
    void SetReading(bool Value);

protected:
    // Called for insertions into and removals from this owner, and for the free notifications
    // this component asked for. The default drops the free-notification link to a removed
    // component and passes the call on to the owned components concerned, last first, each
    // once: those linked to AComponent (they hold a reference to it) and those that observe
    // every notice (below). The others could do nothing with it, and telling every owned
    // component of every change would make filling and emptying an owner quadratic. A
    // component being destroyed passes nothing on: its owned components go with it, and the
    // links among them are served directly. Overrides call the inherited one.
    // The handlers the notice reaches may free components. This component and AComponent,
    // when the notice is its removal, stay whole until the notice ends (see Free), so an
    // override may use both after the inherited call. A handler of an insertion that frees
    // AComponent ends the notice (its removal was announced as it was freed), as does one that
    // takes it out of the owner that took it in; an override that uses AComponent after the
    // inherited call, beyond comparing the pointer, then first checks that it is not Going().
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Makes this component hear every notice that reaches its owner, not only those about the
    // components it is linked to: an override of Notification that follows components it holds
    // no reference to calls this once (in its constructor, say). The owners above pass every
    // notice on towards it, through the owners between, for as long as it observes, also
    // after it moves to another owner. A group node's OnItemNotification handler switches it.
    void ObserveAllNotifications(bool Value = true);
    // Called first by BeginDestroy, while the object is whole (sets csDestroying here and in
    // the owned components, and calls their Destroying), and again when an interrupted Free
    // goes on. Overrides call the inherited one.
    virtual void Destroying();
    // Sets csDestroying on this component alone, for an override of Destroying that frees
    // owned components itself before it calls the inherited Destroying.
    void MarkDestroying();
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    void BeginDestroy();
    // Runs Work with this component held (see TComponentHold, defined below).
    template <class F>
    void Hold(F Work);

private:
    friend class TComponentHold;
    template <class T> friend class TComponentRef;
    template <class... Args> friend class TObservingEvent;

    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    // Tells the linked components, if any, that it goes (see TellLinked).
    void RemoveFreeNotifications() {
        if (!FFreeNotifies.Empty()) TellLinked();
    }
    void TellLinked();
    bool HearsRemovalFromOwner(const TComponent* Other) const;
    bool HearsFromLinkedOwner(const TComponent* Other) const;
    bool HearsItThroughOthers(const TComponent* Other) const;
    bool TellLinkedExceptThoseToldThroughOthers();
    void FreeOwned();
    void Destroy();
    void DestroyAfterHold();
    void Unmake();
    // Ends one hold (a notice it hears or whose subject it is holds it too); once none is left,
    // a Free asked for meanwhile runs.
    void EndNotice() {
        if (--FBusy == 0 && FFree == TFreeState::Waiting) Destroy();
    }
    void TakeIn(TComponent* AComponent);
    void GoTo(TComponent* NewOwner);
    // Once its removal has been announced, goes to the owner a handler gave it to meanwhile.
    void MoveOn() {
        if (FGoingTo) GoOn();
    }
    void GoOn();
    void CancelMove();
    static void EndNotices(const std::vector<TComponent*>& Components);
    void TellOwnedDestroying();
    // Delivers Notification to Target, then clears Target's watched references to AComponent.
    static void Notify(TComponent* Target, TComponent* AComponent, TOperation Operation);
    void ReleaseRefs(TComponent* AComponent);
    void NotifyConcernedOwned(TComponent* AComponent, TOperation Operation);
    std::vector<TComponent*> ConcernedOwned(const TComponent* AComponent) const;
    bool Concerns(const TComponent* Owned, const TComponent* AComponent) const;
    bool HearsItLater(const TComponent* Owned, const TComponent* AComponent, TOperation Operation) const;
    // True when this component, or one it owns (at any depth), observes every notice.
    bool Observing() const { return FObservesAll || (FObservers && !FObservers->Empty()); }
    void TrackObserver(TComponent* AComponent, bool Observes);
    void ReportObserving(bool Was);
    void IndexName(TComponent* AComponent);
    void UnindexName(const TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState;
    TComponentList FComponents{&TComponent::FOwnerSlot};
    size_t FOwnerSlot = TComponentList::kNoSlot;  // its slot in its owner's FComponents
    TComponentList FFreeNotifies;  // the components linked to this one, both ways
    // The owned components that observe every notice, themselves or through one they own
    // (made when the first one comes).
    std::unique_ptr<TComponentList> FObservers;
    // The named owned components by a hash of their name that ignores case.
    TFlatTable<uint64_t, TComponent*> FNames;
    detail::TComponentRefBase* FRefs = nullptr;  // the watched references held, newest first
    // Alive; Waiting: Free was called while it was held (FBusy), and runs when the last hold
    // ends; PutOff: Free was called while its constructor announced it, and runs at the next
    // Free (its own or its owner's); Running: its destruction is under way.
    enum class TFreeState : uint8_t { Alive, Waiting, PutOff, Running };
    TFreeState FFree = TFreeState::Alive;
    // The holds on it: those of the code working on it and of the notices on their way that it
    // hears, or whose subject it is as it leaves its owner.
    uint32_t FBusy = 0;
    bool FDestroyStarted = false;
    bool FDestroyingSent = false;  // Destroying ran (reached the owned components)
    // Some owned component may not have heard Destroying: one was taken in after it ran, or a
    // handler interrupted it. Those hear it when it runs again (an interrupted Free going on).
    bool FOwnedToTell = false;
    bool FObservesAll = false;     // set by ObserveAllNotifications
    bool FLeaving = false;         // its removal from its owner is being announced
    // The owner a handler of that notice gave it to, which it goes to once the notice ends.
    TComponent* FGoingTo = nullptr;
};

// Keeps a component whole while library code works on it and calls handlers, which may free
// anything (see docs/components-and-forms.md, "What a handler may free"):
//     const TComponentHold hold(this);
//     OnChange(this);
//     if (Going()) return;   // only where the work means nothing for a component that goes
// A Free asked for meanwhile, by a handler or by an owner being freed, waits until the last hold
// ends and runs as it ends. A hold lives on the stack, for the length of a call; nullptr holds
// nothing. A Free that throws as the hold ends while an exception is on its way is dropped
// (the component then stays, as after any interrupted Free).
class TComponentHold {
public:
    explicit TComponentHold(TComponent* Held) noexcept : FHeld(Held) {
        if (FHeld) ++FHeld->FBusy;
    }
    ~TComponentHold() noexcept(false) {
        if (FHeld && --FHeld->FBusy == 0 && FHeld->FFree == TComponent::TFreeState::Waiting)
            FHeld->DestroyAfterHold();
    }
    TComponentHold(const TComponentHold&) = delete;
    TComponentHold& operator=(const TComponentHold&) = delete;

private:
    TComponent* FHeld;
};

template <class F>
void TComponent::Hold(F Work) {
    const TComponentHold hold(this);
    Work();
}

// A watched reference held by a component (the holder) to another component it does not own:
//     TComponentRef<TZynCamera> FCamera{this};
//     FCamera = camera;            // registers the free-notification link
//     if (FCamera) FCamera->...;   // nullptr once the camera was freed
// The holder's Notification(camera, opRemove) still sees the old value; the reference is
// cleared right after it returns.
template <class T>
class TComponentRef final : private detail::TComponentRefBase {
public:
    explicit TComponentRef(TComponent* Holder) : FHolder(Holder) {
        FNextRef = FHolder->FRefs;
        FHolder->FRefs = this;
    }
    ~TComponentRef() {
        for (detail::TComponentRefBase** at = &FHolder->FRefs; *at; at = &(*at)->FNextRef)
            if (*at == this) {
                *at = FNextRef;
                break;
            }
    }
    TComponentRef(const TComponentRef&) = delete;
    TComponentRef& operator=(const TComponentRef&) = delete;

    TComponentRef& operator=(T* Value) { Set(Value); return *this; }
    void Set(T* Value) {
        FValue = Value;
        if (Value) FHolder->FreeNotification(Value);
    }
    T* Get() const { return FValue; }
    operator T*() const { return FValue; }
    T* operator->() const { return FValue; }

private:
    void Released(TComponent* AComponent) override {
        if (FValue && static_cast<TComponent*>(FValue) == AComponent) FValue = nullptr;
    }
    TComponent* FHolder;
    T* FValue = nullptr;
};

// An event of a component that makes the component observe every notice (see
// TComponent::ObserveAllNotifications) while a handler is assigned to it:
//     TObservingEvent<TComponent*, TOperation> OnItemNotification{this};
// It is assigned, cleared, tested and called like a TEvent.
template <class... Args>
class TObservingEvent {
public:
    explicit TObservingEvent(TComponent* Holder) : FHolder(Holder) {}
    TObservingEvent(const TObservingEvent&) = delete;

    TObservingEvent& operator=(TEvent<Args...> Handler) {
        FHandler = std::move(Handler);
        FHolder->ObserveAllNotifications(FHandler.Assigned());
        return *this;
    }
    TObservingEvent& operator=(const TObservingEvent& Other) { return *this = Other.FHandler; }
    void Clear() { *this = nullptr; }

    bool Assigned() const { return FHandler.Assigned(); }
    explicit operator bool() const { return Assigned(); }
    const TEvent<Args...>& Handler() const { return FHandler; }
    void operator()(Args... args) const { FHandler(std::forward<Args>(args)...); }

private:
    TComponent* FHolder;
    TEvent<Args...> FHandler;
};

// Frees a component (nullptr is fine) and clears the pointer.
template <class T>
void FreeAndNil(T*& component) {
    T* c = component;
    component = nullptr;
    if (c) c->Free();
}

} // namespace vcl
