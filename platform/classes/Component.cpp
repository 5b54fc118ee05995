#include "classes/Component.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS_PROPS(TComponent, TPersistent, [](TPropertyBuilder<TComponent>& p) {
    p.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
})

namespace {

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
               return up(x) == up(y);
           });
}

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The key of a name in an owner's name table (names compare without regard to ASCII case):
// FNV-1a over the name in capitals, never 0 (the table's mark of an empty slot).
uint64_t NameKey(const std::string& name) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash ? hash : 1;
}

} // namespace

bool IsValidIdent(const std::string& Ident) {
    if (Ident.empty() || !IsAlpha(static_cast<unsigned char>(Ident[0]))) return false;
    return std::all_of(Ident.begin() + 1, Ident.end(), [](unsigned char c) {
        return IsAlpha(c) || IsDigit(c);
    });
}

// Its insertion is announced before the derived part exists, so a Free a handler asks for
// meanwhile cannot run yet: the component stays held while it is announced, and the Free is
// put off until its next Free or its owner's (it is Going() until then). No hold's end runs
// it, as the derived constructors may take holds.
TComponent::TComponent(TComponent* AOwner) {
    if (!AOwner) return;
    ++FBusy;
    try {
        AOwner->InsertComponent(this);
    } catch (...) {
        --FBusy;
        Unmake();
        throw;
    }
    --FBusy;
    if (FFree == TFreeState::Waiting) FFree = TFreeState::PutOff;
}

// A handler threw while the constructor announced the component, so it is never made and no
// destructor of it runs: it leaves its owner and its links as a plain delete's would, and
// quietly where a handler throws again.
void TComponent::Unmake() {
    FFree = TFreeState::Running;
    try {
        BeginDestroy();
    } catch (...) {
    }
    if (FOwner) FOwner->Remove(this);
    while (TComponent* other = FFreeNotifies.Last()) RemoveFreeNotification(other);
    try {
        DestroyComponents();
    } catch (...) {
    }
    while (TComponent* owned = FComponents.Last()) Remove(owned);
}

TComponent::~TComponent() {
    // Fallback for a plain delete: only the base is left, but no other component may keep a
    // pointer to this one. After Free nothing is left to do, unless a component was taken in
    // meanwhile (it goes with this one), or a link or an owner came.
    FFree = TFreeState::Running;
    if (!FDestroyStarted || FOwner || !FComponents.Empty() || !FFreeNotifies.Empty()) BeginDestroy();
}

void TComponent::Free() {
    // Under way already, or waiting for a hold to end.
    if (FFree == TFreeState::Running || FFree == TFreeState::Waiting) return;
    FFree = TFreeState::Waiting;
    if (FBusy == 0) Destroy();
}

// Runs the destruction a Free asked for. A handler that throws meanwhile leaves it where the
// destruction got to, and a later Free goes on from there.
void TComponent::Destroy() {
    FFree = TFreeState::Running;
    try {
        BeginDestroy();
    } catch (...) {
        FFree = TFreeState::Alive;
        throw;
    }
    delete this;
}

// Runs the Free that waited for a hold to end; a throw while another exception is on its way
// would end the program, so it is dropped then.
void TComponent::DestroyAfterHold() {
    if (std::uncaught_exceptions() == 0) {
        Destroy();
        return;
    }
    try {
        Destroy();
    } catch (...) {
    }
}

// Each step finds what is left to do, so it may run again after an interrupted Free.
void TComponent::BeginDestroy() {
    FDestroyStarted = true;
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
    // Those linked that did not hear it leave after all (a handler took them elsewhere).
    RemoveFreeNotifications();
}

// Runs again when an interrupted Free goes on: the owned components that have not heard it
// hear it then.
void TComponent::Destroying() {
    if (FDestroyingSent && !FOwnedToTell) return;
    FDestroyingSent = true;
    FComponentState.Include(csDestroying);
    if (!FComponents.Empty()) TellOwnedDestroying();
}

// Each owned component hears it once, also those a handler takes in meanwhile (an override of
// Destroying may call handlers, which may free owned components or take new ones in); none is
// freed before all it told have heard it.
void TComponent::TellOwnedDestroying() {
    do {
        FOwnedToTell = false;
        std::vector<TComponent*> owned;
        FComponents.ForEach([&](TComponent* c) {
            if (!c->FDestroyingSent || c->FOwnedToTell) owned.push_back(c);
        });
        for (TComponent* c : owned) ++c->FBusy;
        try {
            for (TComponent* c : owned) c->Destroying();
        } catch (...) {
            FOwnedToTell = true;
            EndNotices(owned);
            throw;
        }
        EndNotices(owned);
    } while (FOwnedToTell);
}

// Ends a notice for each of them. A Free that then runs and throws keeps none of the others
// waiting; the first exception goes on once all are done.
void TComponent::EndNotices(const std::vector<TComponent*>& Components) {
    std::exception_ptr thrown;
    for (TComponent* c : Components) {
        try {
            c->EndNotice();
        } catch (...) {
            if (!thrown) thrown = std::current_exception();
        }
    }
    if (thrown) std::rethrow_exception(thrown);
}

void TComponent::MarkDestroying() { FComponentState.Include(csDestroying); }

// Tells the linked components that it goes, last first. Some hear it through others and keep
// the link until then, so that each hears it go once: those that hear it leave its owner next
// (the owner itself, or one that observes every notice below it) and those observing below
// another linked component, which passes it on to them.
void TComponent::TellLinked() {
    bool someHearItThroughOthers = false;
    FFreeNotifies.ForEach([&](TComponent* c) {
        someHearItThroughOthers = someHearItThroughOthers || HearsItThroughOthers(c);
    });
    if (someHearItThroughOthers) {
        // A linked component a handler took from below the one passing it on hears it next round.
        while (TellLinkedExceptThoseToldThroughOthers()) {
        }
        return;
    }
    while (TComponent* other = FFreeNotifies.Last()) {
        FFreeNotifies.Remove(other);
        other->FFreeNotifies.Remove(this);
        Notify(other, this, opRemove);
    }
}

// The others lose their link first and are kept whole until all have been told. Returns whether
// there were any.
bool TComponent::TellLinkedExceptThoseToldThroughOthers() {
    std::vector<TComponent*> now;
    FFreeNotifies.ForEach([&](TComponent* c) {
        if (!HearsItThroughOthers(c)) now.push_back(c);
    });
    std::reverse(now.begin(), now.end());
    for (TComponent* c : now) {
        FFreeNotifies.Remove(c);
        c->FFreeNotifies.Remove(this);
        ++c->FBusy;
    }
    try {
        for (TComponent* c : now) Notify(c, this, opRemove);
    } catch (...) {
        EndNotices(now);
        throw;
    }
    EndNotices(now);
    return !now.empty();
}

bool TComponent::HearsItThroughOthers(const TComponent* Other) const {
    return HearsRemovalFromOwner(Other) || HearsFromLinkedOwner(Other);
}

// Whether Other observes every notice and an owner above it is linked to this component: told
// that it goes, that owner passes it on to Other, when none of the owners between is being
// destroyed.
bool TComponent::HearsFromLinkedOwner(const TComponent* Other) const {
    if (!Other->Observing()) return false;
    for (const TComponent* o = Other->FOwner; o; o = o->FOwner) {
        if (o->FComponentState.Contains(csDestroying)) return false;
        if (FFreeNotifies.Contains(o)) return true;
    }
    return false;
}

// Whether Other hears of this component's removal from its owner: it is the owner, or it
// observes every notice and the owners from it up to that one pass them on.
bool TComponent::HearsRemovalFromOwner(const TComponent* Other) const {
    if (!FOwner) return false;
    if (Other == FOwner) return true;
    if (!Other->Observing()) return false;
    for (const TComponent* o = Other->FOwner; o; o = o->FOwner) {
        if (o->FComponentState.Contains(csDestroying)) return false;
        if (o == FOwner) return true;
    }
    return false;
}

// Marked as being destroyed meanwhile, it passes none of the removals on: what it owns goes.
// A component that goes on living passes notices on again afterwards.
void TComponent::DestroyComponents() {
    if (FComponents.Empty()) return;
    const bool living = !FComponentState.Contains(csDestroying);
    FComponentState.Include(csDestroying);
    Hold([&] {
        try {
            FreeOwned();
        } catch (...) {
            if (living) FComponentState.Exclude(csDestroying);
            throw;
        }
        if (living) FComponentState.Exclude(csDestroying);
    });
}

void TComponent::FreeOwned() {
    while (TComponent* instance = FComponents.Last()) {
        instance->Hold([&] {
            RemoveComponent(instance);
            // A handler of the removal may have taken it elsewhere: it stays there.
            if (!instance->FOwner) instance->Free();
        });
    }
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FComponents.At(Index);
}

int TComponent::ComponentIndex() const { return FOwner ? FOwner->FComponents.IndexOf(this) : -1; }

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    TComponent* const* found = FNames.FindIf(NameKey(AName), [&](const TComponent* c) {
        return SameText(c->FName, AName);
    });
    return found ? *found : nullptr;
}

void TComponent::IndexName(TComponent* AComponent) {
    const std::string& name = AComponent->FName;
    if (name.empty()) return;
    // A component of the same name (which only a rename check let through) is no longer found
    // by it.
    const uint64_t key = NameKey(name);
    TComponent** same = FNames.FindIf(key, [&](const TComponent* c) { return SameText(c->FName, name); });
    if (same) *same = AComponent;
    else FNames.Add(key, AComponent);
}

void TComponent::UnindexName(const TComponent* AComponent) {
    if (AComponent->FName.empty()) return;
    FNames.EraseIf(NameKey(AComponent->FName), [&](const TComponent* c) { return c == AComponent; });
}

void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner) FOwner->ValidateRename(this, FName, NewName);
    else ValidateRename(nullptr, FName, NewName);
    if (FOwner) FOwner->UnindexName(this);
    FName = NewName;
    if (FOwner) FOwner->IndexName(this);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
    if (!AComponent || SameText(CurName, NewName)) return;
    TComponent* other = FindComponent(NewName);
    if (other && other != AComponent)
        throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::SetDesigning(bool Value) {
    if (Value) FComponentState.Include(csDesigning);
    else FComponentState.Exclude(csDesigning);
    FComponents.ForEach([Value](TComponent* c) { c->SetDesigning(Value); });
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // A component being freed goes with its destruction: it is not taken in.
    if (AComponent->Going()) return;
    if (AComponent == this) throw EComponentError("A component cannot own itself");
    for (TComponent* o = FOwner; o; o = o->FOwner)
        if (o == AComponent) throw EComponentError("A component cannot own its owner");
    ValidateRename(AComponent, "", AComponent->FName);
    // Its removal from its owner is being announced: it comes here once that is done. An owner
    // whose destruction runs would be gone by then: the component goes with it, as what such an
    // owner takes in does.
    if (AComponent->FLeaving) {
        if (FFree == TFreeState::Running) AComponent->Free();
        else AComponent->GoTo(this);
        return;
    }
    // A handler of its removal from the previous owner may free this owner: it then goes with it.
    Hold([&] { TakeIn(AComponent); });
}

// Keeps NewOwner whole until this component, whose removal is being announced, goes there.
void TComponent::GoTo(TComponent* NewOwner) {
    ++NewOwner->FBusy;
    if (TComponent* before = std::exchange(FGoingTo, NewOwner)) before->EndNotice();
}

// Goes to the owner a handler gave it to while its removal was announced, unless it was freed
// or taken elsewhere meanwhile.
void TComponent::GoOn() {
    TComponent* to = std::exchange(FGoingTo, nullptr);
    to->Hold([&] {
        to->EndNotice();
        if (!FOwner && !Going()) to->InsertComponent(this);
    });
}

void TComponent::CancelMove() {
    if (TComponent* to = std::exchange(FGoingTo, nullptr)) to->EndNotice();
}

void TComponent::TakeIn(TComponent* AComponent) {
    if (AComponent->FOwner) {
        const TComponentHold hold(AComponent);
        AComponent->FOwner->RemoveComponent(AComponent);
        // A handler of the removal may have freed it or taken it elsewhere: that stands.
        if (AComponent->FOwner || AComponent->Going()) return;
    }
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    // InsertComponent holds this owner while the notice is passed on; AComponent is held too
    // (as Notify would hold both).
    AComponent->Hold([&] { Notification(AComponent, opInsert); });
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // A handler of its removal notice takes it elsewhere, or its owner is freed: the notice is
    // on its way.
    if (AComponent->FLeaving) {
        Remove(AComponent);
        return;
    }
    // While its removal is announced AComponent is not freed: a Free asked for meanwhile waits
    // until every component concerned has heard of it.
    AComponent->FLeaving = true;
    ++AComponent->FBusy;
    try {
        Notify(this, AComponent, opRemove);
    } catch (...) {
        // A handler that throws ends the announcement; the component stays here.
        AComponent->FLeaving = false;
        AComponent->CancelMove();
        AComponent->EndNotice();
        throw;
    }
    // A handler may have freed this owner; while AComponent is leaving, it is still here.
    if (AComponent->FLeaving) Remove(AComponent);
    try {
        AComponent->MoveOn();
    } catch (...) {
        AComponent->EndNotice();
        throw;
    }
    AComponent->EndNotice();
}

void TComponent::Insert(TComponent* AComponent) {
    if (FDestroyingSent) FOwnedToTell = true;
    FComponents.Add(AComponent);
    AComponent->FOwner = this;
    IndexName(AComponent);
    if (AComponent->Observing()) TrackObserver(AComponent, true);
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    AComponent->FLeaving = false;
    FComponents.Remove(AComponent);
    UnindexName(AComponent);
    if (AComponent->Observing()) TrackObserver(AComponent, false);
}

// Target and AComponent are held while Target hears the notice: a Free it or a handler asks
// for meanwhile (of either, or of an owner of them) waits until the notice has reached
// everything Target passes it on to.
void TComponent::Notify(TComponent* Target, TComponent* AComponent, TOperation Operation) {
    const TComponentHold subject(AComponent);
    Target->Hold([&] {
        Target->Notification(AComponent, Operation);
        if (Operation == opRemove) Target->ReleaseRefs(AComponent);
    });
}

void TComponent::ReleaseRefs(TComponent* AComponent) {
    for (detail::TComponentRefBase* ref = FRefs; ref; ref = ref->FNextRef) ref->Released(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Passing every removal down through a tree that is going away would make freeing it
    // quadratic.
    if (FComponentState.Contains(csDestroying) || !AComponent) return;
    NotifyConcernedOwned(AComponent, Operation);
}

void TComponent::NotifyConcernedOwned(TComponent* AComponent, TOperation Operation) {
    // One of them may free another, or take it elsewhere, meanwhile; or, for an insertion,
    // free AComponent (its removal is announced once the insertion notice ends) or take it
    // away again. Neither this owner nor AComponent is freed before the notice ends (both are
    // held: see Notify and TakeIn).
    const std::vector<TComponent*> concerned = ConcernedOwned(AComponent);
    if (concerned.empty()) return;
    const TComponent* takenInBy = AComponent->FOwner;
    for (TComponent* c : concerned) {
        if (Operation == opInsert && (AComponent->Going() || AComponent->FOwner != takenInBy)) return;
        if (Concerns(c, AComponent) && !HearsItLater(c, AComponent, Operation)) Notify(c, AComponent, Operation);
    }
}

// The owned components linked to AComponent and those observing every notice, last first and
// each once. They are ordered by the slots they record in this owner's list, which follow its
// order: asking the list for positions would close its holes on every removal.
std::vector<TComponent*> TComponent::ConcernedOwned(const TComponent* AComponent) const {
    std::vector<TComponent*> concerned;
    AComponent->FFreeNotifies.ForEach([&](TComponent* c) {
        if (c->FOwner == this) concerned.push_back(c);
    });
    if (FObservers) FObservers->ForEach([&](TComponent* c) { concerned.push_back(c); });
    std::sort(concerned.begin(), concerned.end(),
              [](const TComponent* a, const TComponent* b) { return a->FOwnerSlot > b->FOwnerSlot; });
    concerned.erase(std::unique(concerned.begin(), concerned.end()), concerned.end());
    return concerned;
}

// Whether Owned, told of AComponent's going by a free notification this component passes on,
// hears it leave its owner next (see RemoveFreeNotifications).
bool TComponent::HearsItLater(const TComponent* Owned, const TComponent* AComponent, TOperation Operation) const {
    return Operation == opRemove && AComponent->FDestroyStarted && !AComponent->FLeaving &&
           AComponent->HearsRemovalFromOwner(Owned);
}

// Whether Owned (which may have been freed) is still owned here and concerned by AComponent.
// The lists are asked first: they tell without reading Owned.
bool TComponent::Concerns(const TComponent* Owned, const TComponent* AComponent) const {
    const bool listed = AComponent->FFreeNotifies.Contains(Owned) || (FObservers && FObservers->Contains(Owned));
    return listed && Owned->FOwner == this;
}

void TComponent::ObserveAllNotifications(bool Value) {
    const bool was = Observing();
    FObservesAll = Value;
    ReportObserving(was);
}

// Adds AComponent to the owned components that observe, or takes it out.
void TComponent::TrackObserver(TComponent* AComponent, bool Observes) {
    const bool was = Observing();
    if (Observes) {
        if (!FObservers) FObservers = std::make_unique<TComponentList>();
        FObservers->Add(AComponent);
    } else if (FObservers) {
        FObservers->Remove(AComponent);
    }
    ReportObserving(was);
}

// Tells the owner when this component began or ceased to observe (Was: whether it did).
void TComponent::ReportObserving(bool Was) {
    if (FOwner && Observing() != Was) FOwner->TrackObserver(this, !Was);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    FFreeNotifies.Add(AComponent);
    AComponent->FFreeNotifies.Add(this);
    FComponentState.Include(csFreeNotification);
    AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    FFreeNotifies.Remove(AComponent);
    AComponent->FFreeNotifies.Remove(this);
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    if (Root != this) return;
    for (TComponent* c : FComponents.Items()) Proc(c);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetLoading(bool Value) {
    if (Value) FComponentState.Include(csLoading);
    else FComponentState.Exclude(csLoading);
}

void TComponent::SetReading(bool Value) {
    if (Value) FComponentState.Include(csReading);
    else FComponentState.Exclude(csReading);
}

} // namespace vcl
