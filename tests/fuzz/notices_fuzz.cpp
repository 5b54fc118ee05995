// Notices while handlers free and move components. The input drives a small world of owners,
// plain components, components linked by FreeNotification (a watched reference), observing
// components and nodes with an OnItemNotification handler, through creations (made with their
// owner, which hears them from their constructor, or made alone and moved there), insertions,
// removals, moves, frees, renames and DestroyComponents. Every follower (an observing component
// or node) takes, once, an action the input chose when it hears a chosen notice: nothing, free
// the component concerned, free itself, free its owner, free the owner passing the notice, free
// another follower, move the component concerned, insert a new component, or throw. After each
// operation:
//   - every live owner lists only live components, each once, whose Owner() is that owner;
//   - every follower's record of what it heard arrive and leave matches the components it
//     follows (those owned by it and by each of its owners above);
//   - no follower hears the same component leave an owner it follows twice in one stay there
//     (unless a handler threw: the removal it interrupted is announced again).
// AddressSanitizer and LeakSanitizer catch the rest (every handler reads the name and owner of
// the component it hears of).
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "Zynobj.h"
#include "classes/Component.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
using vcl::opInsert;
using vcl::opRemove;
using vcl::TComponent;
using vcl::TComponentRef;
using vcl::TOperation;
using zynfuzz::Check;
using zynfuzz::TBytes;

namespace {

enum TAction {
    aNothing, aFreeConcerned, aFreeSelf, aFreeOwner, aFreePassingOwner, aFreeFollower, aMoveConcerned,
    aInsertNew, aThrow, kActions
};

struct TThrown {};

// What a follower heard, and what it does once. Kept by the world, so a handler that frees its
// own follower (and with it the handler's closure) still reaches it.
struct TRecord {
    std::set<int> present;        // heard arrive, not leave since
    std::map<int, int> left;      // heard leave: at which of its arrivals (see TWorld::Arrived)
    std::vector<int> chain;       // the owners above when the record was last synchronised
    bool resync = true;           // it heard of itself or an owner above: the record starts again
    TAction action = aNothing;
    TOperation on = opInsert;     // the kind of notice it acts on
    int countdown = 0;            // notices of that kind to let pass first
    uint8_t argument = 0;         // which follower or root the action picks
};

class TWorld;

// Every component the world makes registers itself, so the checks know what is alive.
class TPlain : public TComponent {
public:
    explicit TPlain(TWorld& World, TComponent* Owner = nullptr);
    ~TPlain() override;
    TComponentRef<TComponent> Watched{this};

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TWorld& FWorld;
};

// A component that observes every notice reaching its owners.
class TObserver : public TPlain {
public:
    explicit TObserver(TWorld& World, TComponent* Owner = nullptr) : TPlain(World, Owner) {
        ObserveAllNotifications();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TNode : public TZynNode {
public:
    explicit TNode(TWorld& World, TComponent* Owner = nullptr);
    ~TNode() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TWorld& FWorld;
};

class TWorld {
public:
    TWorld(TBytes& In, std::string Text) : FIn(In), FText(std::move(Text)) {}
    ~TWorld() { Teardown(); }

    void Register(TComponent* C) {
        FById[FNextId] = C;
        FIds[C] = FNextId++;
    }
    void Unregister(TComponent* C) {
        const int id = FIds[C];
        FRecords.erase(id);
        FArrivals.erase(id);
        FById.erase(id);
        FIds.erase(C);
    }
    int IdOf(const TComponent* C) const {
        const auto found = FIds.find(C);
        return found == FIds.end() ? -1 : found->second;
    }
    void Run();
    // Counts the arrivals of a component in an owner (the owner hears of it first): one leave
    // heard twice is two leaves heard in one arrival.
    void Arrived(const TComponent* Owner, TComponent* AComponent, TOperation Operation) {
        if (Operation == opInsert && AComponent && AComponent->Owner() == Owner && IdOf(AComponent) >= 0)
            ++FArrivals[IdOf(AComponent)];
    }
    void Heard(TComponent* Follower, TComponent* AComponent, TOperation Operation);

private:
    void Step(uint8_t Op);
    TComponent* Pick();
    TComponent* PickFollower(uint8_t Which);
    TComponent* PickRoot(uint8_t Which);
    void Create();
    void Move(TComponent* C, TComponent* To);
    void Act(TComponent* Follower, TRecord& Record, TComponent* AComponent, TOperation Operation);
    void CheckOwners() const;
    void CheckRecords();
    std::vector<int> Chain(const TComponent* Follower) const;
    std::set<int> Followed(const TComponent* Follower) const;
    bool AnyDestroying() const;
    void Teardown();

    TBytes& FIn;
    const std::string FText;                 // the input, shown when a check fails
    // The live components the world made, both ways; picks go by id, whatever the addresses.
    std::map<const TComponent*, int> FIds;
    std::map<int, TComponent*> FById;
    std::map<int, TRecord> FRecords;         // by the follower's id
    std::map<int, int> FArrivals;            // by the component's id
    int FNextId = 1;
    int FActionsLeft = 0;                    // actions allowed in the operation running
    // A handler threw in the operation running: the removal it interrupted is announced again
    // when the component goes after all.
    bool FThrew = false;
    bool FRecordsHold = true;                // cleared when an interrupted Free left a component dying
};

TPlain::TPlain(TWorld& World, TComponent* Owner) : TComponent(Owner), FWorld(World) { FWorld.Register(this); }
TPlain::~TPlain() { FWorld.Unregister(this); }

void TPlain::Notification(TComponent* AComponent, TOperation Operation) {
    FWorld.Arrived(this, AComponent, Operation);
    TComponent::Notification(AComponent, Operation);
}

void TNode::Notification(TComponent* AComponent, TOperation Operation) {
    FWorld.Arrived(this, AComponent, Operation);
    TZynNode::Notification(AComponent, Operation);
}

void TObserver::Notification(TComponent* AComponent, TOperation Operation) {
    // As a node does: an insertion notice ends once the component has left where it went.
    const TComponent* takenInBy = AComponent ? AComponent->Owner() : nullptr;
    TPlain::Notification(AComponent, Operation);
    if (Operation == opInsert && (AComponent->Going() || AComponent->Owner() != takenInBy)) return;
    FWorld.Heard(this, AComponent, Operation);
}

TNode::TNode(TWorld& World, TComponent* Owner) : TZynNode(Owner), FWorld(World) {
    FWorld.Register(this);
    TWorld* world = &FWorld;
    OnItemNotification = [world, this](TComponent* c, TOperation op) { world->Heard(this, c, op); };
}
TNode::~TNode() { FWorld.Unregister(this); }

TComponent* TWorld::Pick() {
    if (FById.empty()) return nullptr;
    auto at = FById.begin();
    std::advance(at, FIn.Next() % FById.size());
    return at->second;
}

TComponent* TWorld::PickFollower(uint8_t Which) {
    if (FRecords.empty()) return nullptr;
    auto at = FRecords.begin();
    std::advance(at, Which % FRecords.size());
    return FById.at(at->first);
}

TComponent* TWorld::PickRoot(uint8_t Which) {
    std::vector<TComponent*> roots;
    for (const auto& [id, c] : FById)
        if (!c->Owner()) roots.push_back(c);
    return roots.empty() ? nullptr : roots[Which % roots.size()];
}

void TWorld::Create() {
    const uint8_t kind = FIn.Next() % 3;
    const uint8_t how = FIn.Next();
    TComponent* owner = (how & 1) ? Pick() : nullptr;
    // Made without an owner, then moved there, unless the byte's high half is 8: then it is made
    // with its owner, whose followers hear it from its constructor, before it is registered. A
    // Free that a handler asks for meanwhile waits beyond the operation, so every record starts
    // again after it.
    const bool withOwner = (how & 0xF0) == 0x80 && owner;
    TComponent* made = withOwner ? owner : nullptr;
    if (withOwner)
        for (auto& [id, record] : FRecords) record.resync = true;
    if (kind == 0) {
        TComponent* plain = new TPlain(*this, made);
        Move(plain, made ? nullptr : owner);
        return;
    }
    TRecord record;
    record.action = static_cast<TAction>(FIn.Next() % kActions);
    const uint8_t when = FIn.Next();
    record.on = (when & 1) ? opRemove : opInsert;
    record.countdown = (when >> 1) % 4;
    record.argument = FIn.Next();
    TComponent* follower = kind == 1 ? static_cast<TComponent*>(new TObserver(*this, made))
                                     : static_cast<TComponent*>(new TNode(*this, made));
    FRecords[IdOf(follower)] = record;
    if (!made) Move(follower, owner);
}

void TWorld::Move(TComponent* C, TComponent* To) {
    if (!C || !To) return;
    try {
        To->InsertComponent(C);
    } catch (const vcl::EComponentError&) {
        // an owner cycle, or a name taken there
    }
}

void TWorld::Heard(TComponent* Follower, TComponent* AComponent, TOperation Operation) {
    auto found = FRecords.find(IdOf(Follower));
    if (found == FRecords.end() || !AComponent) return;
    TRecord& record = found->second;
    // The component concerned can still be read.
    Check(AComponent->Name().size() < 64 && AComponent->Owner() != AComponent, "a whole component", FText);
    const int id = IdOf(AComponent);
    if (id < 0) {
        // A component its constructor announces, before it registered.
        if (Operation == opInsert) Act(Follower, record, AComponent, Operation);
        return;
    }
    const std::vector<int> chain = Chain(Follower);
    if (AComponent == Follower || std::count(chain.begin(), chain.end(), id)) record.resync = true;
    if (Operation == opInsert) {
        record.left.erase(id);
        record.present.insert(id);
    } else {
        // (A node hears itself go as it is freed, also when it had left its owner before.)
        record.present.erase(id);
        // A leave from an owner it follows. (An owner linked to a component elsewhere passes
        // its going on to those observing below it too.)
        const int from = IdOf(AComponent->Owner());
        if (AComponent == Follower || (from != IdOf(Follower) && !std::count(chain.begin(), chain.end(), from)))
            return Act(Follower, record, AComponent, Operation);
        const int arrival = FArrivals[id];
        const auto before = record.left.find(id);
        Check(FThrew || before == record.left.end() || before->second != arrival,
              "no follower hears a component leave twice", FText);
        record.left[id] = arrival;
    }
    Act(Follower, record, AComponent, Operation);
}

// Takes the follower's action once, on the notice it waits for.
void TWorld::Act(TComponent* Follower, TRecord& Record, TComponent* AComponent, TOperation Operation) {
    if (Record.action == aNothing || Operation != Record.on || FActionsLeft <= 0) return;
    if (Record.countdown-- > 0) return;
    const TAction action = Record.action;
    const uint8_t argument = Record.argument;
    Record.action = aNothing;  // once (the record may go with the follower now)
    --FActionsLeft;
    switch (action) {
    case aNothing:
    case kActions: break;
    case aFreeConcerned: AComponent->Free(); break;
    case aFreeSelf: Follower->Free(); break;
    case aFreeOwner: if (Follower->Owner()) Follower->Owner()->Free(); break;
    case aFreePassingOwner: if (AComponent->Owner()) AComponent->Owner()->Free(); break;
    case aFreeFollower: if (TComponent* other = PickFollower(argument)) other->Free(); break;
    case aMoveConcerned: Move(AComponent, PickRoot(argument)); break;
    case aInsertNew: {
        TComponent* owner = AComponent->Owner() ? AComponent->Owner() : Follower->Owner();
        Move(new TPlain(*this), owner);
        break;
    }
    case aThrow:
        FThrew = true;
        throw TThrown{};
    }
}

void TWorld::Step(uint8_t Op) {
    switch (Op % 8) {
    case 0: Create(); break;
    case 1: {
        TComponent* c = Pick();
        Move(c, Pick());
        break;
    }
    case 2:
        if (TComponent* c = Pick(); c && c->Owner()) c->Owner()->RemoveComponent(c);
        break;
    case 3: Move(Pick(), PickRoot(FIn.Next())); break;
    case 4: if (TComponent* c = Pick()) c->Free(); break;
    case 5: {
        static const char* const names[] = {"", "A", "b", "B"};
        TComponent* c = Pick();
        const char* name = names[FIn.Next() % 4];
        if (c) c->SetName(name);
        break;
    }
    case 6: if (TComponent* c = Pick()) c->DestroyComponents(); break;
    case 7: {
        auto* watcher = dynamic_cast<TPlain*>(Pick());
        TComponent* target = Pick();
        if (!watcher || target == watcher) break;
        watcher->Watched = target;
        // Linked, it follows the target anew.
        if (auto found = FRecords.find(IdOf(watcher)); found != FRecords.end()) found->second.left.erase(IdOf(target));
        break;
    }
    }
}

std::vector<int> TWorld::Chain(const TComponent* Follower) const {
    std::vector<int> chain;
    for (const TComponent* o = Follower->Owner(); o; o = o->Owner()) chain.push_back(IdOf(o));
    return chain;
}

// The components the follower hears arrive and leave: those it owns and those of every owner
// above it.
std::set<int> TWorld::Followed(const TComponent* Follower) const {
    std::set<int> followed;
    for (const TComponent* o = Follower; o; o = o->Owner())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (const int id = IdOf(o->Components(i)); id >= 0) followed.insert(id);
    return followed;
}

void TWorld::CheckOwners() const {
    for (const auto& [c, id] : FIds) {
        zynfuzz::CheckOwned(*c, [this](const TComponent* o) { return FIds.count(o) == 1; }, FText);
        if (c->Owner()) {
            Check(FIds.count(c->Owner()) == 1, "an owner is alive", FText);
            Check(c->ComponentIndex() >= 0, "an owner lists what it owns", FText);
        }
    }
}

void TWorld::CheckRecords() {
    for (const auto& [c, id] : FIds) {
        auto found = FRecords.find(id);
        if (found == FRecords.end()) continue;
        TRecord& record = found->second;
        const std::vector<int> chain = Chain(c);
        if (record.resync || chain != record.chain || !FRecordsHold) {
            record.present = Followed(c);
            record.left.clear();
            record.chain = chain;
            record.resync = false;
            continue;
        }
        Check(record.present == Followed(c), "a follower's record matches what it follows", FText);
    }
}

bool TWorld::AnyDestroying() const {
    for (const auto& [c, id] : FIds)
        if (c->ComponentState().Contains(vcl::csDestroying)) return true;
    return false;
}

void TWorld::Run() {
    for (int ops = 0; ops < 48 && !FIn.Empty(); ++ops) {
        FActionsLeft = 6;
        FThrew = false;
        try {
            Step(FIn.Next());
        } catch (const TThrown&) {
            for (auto& [id, record] : FRecords) record.resync = true;
        } catch (const vcl::EComponentError&) {
            for (auto& [id, record] : FRecords) record.resync = true;
        }
        // A Free a handler interrupted leaves its component dying, passing nothing on.
        if (AnyDestroying()) FRecordsHold = false;
        CheckOwners();
        CheckRecords();
    }
}

// Frees what is left; no handler acts any more.
void TWorld::Teardown() {
    for (auto& [id, record] : FRecords) record.action = aNothing;
    FActionsLeft = 0;
    while (TComponent* root = PickRoot(0)) root->Free();
    Check(FIds.empty(), "everything is freed", FText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytes in(data, size);
    TWorld world(in, std::string(reinterpret_cast<const char*>(data), size));
    world.Run();
    return 0;
}
