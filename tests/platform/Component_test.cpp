#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classes/Component.h"
#include "sysutils/Exceptions.h"
#include "support/FreeWatch.h"

using namespace vcl;

namespace {

// Records what it hears in a shared log. The label is a member of the derived class, so an
// entry made by an override proves the object was still whole when the call came.
class TLogged : public TComponent {
public:
    TLogged(TComponent* owner, std::vector<std::string>& log, std::string label)
        : TComponent(owner), log_(log), label_(std::move(label)) {}

    TComponentRef<TLogged> Watched{this};
    std::string WatchedLabelWhenNotified;
    // Called after the inherited Notification, as a node calls its handler.
    std::function<void(TComponent*, TOperation)> OnHeard;
    // Called first by Destroying, as a node calls its handler there.
    std::function<void()> OnDestroying;

    const std::string& Label() const { return label_; }
    // Hears of every component its owners take in or give up, as a program's class that follows
    // components it holds no reference to does.
    void ObserveAll(bool Value) { ObserveAllNotifications(Value); }

protected:
    void Notification(TComponent* c, TOperation op) override {
        auto* other = dynamic_cast<TLogged*>(c);
        log_.push_back(label_ + (op == opInsert ? " +" : " -") + (other ? other->label_ : "?"));
        if (op == opRemove && Watched && c == Watched) WatchedLabelWhenNotified = Watched->label_;
        TComponent::Notification(c, op);
        // An insertion ends once a handler freed the component (held, it goes once it ends).
        if (OnHeard && !(op == opInsert && c->Going())) OnHeard(c, op);
    }
    void Destroying() override {
        if (OnDestroying) OnDestroying();
        if (!ComponentState().Contains(csDestroying)) log_.push_back(label_ + " destroying");
        TComponent::Destroying();
    }

private:
    std::vector<std::string>& log_;
    std::string label_;
};

// A step of a test and what the components log while it runs.
struct Step {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> heard;
};

template <size_t N>
void RunSteps(const Step (&Steps)[N], std::vector<std::string>& Log) {
    for (const Step& step : Steps) {
        Log.clear();
        step.run();
        EXPECT_EQ(Log, step.heard) << step.what;
    }
}

} // namespace

TEST(Component, OwnerListsItsComponentsAndFindsThemByNameWithoutCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Alpha");
    b->SetName("beta");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(owner.FindComponent("ALPHA"), a);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_THROW(owner.Components(2), EListError);
    EXPECT_THROW(owner.Components(-1), EListError);
}

// Removals in any order, from short and long lists, keep the others in their order, and the
// positions, look-ups and the name table stay right after each step.
TEST(Component, OwnedListKeepsOrderThroughRemovalsAnywhere) {
    struct Case { const char* what; int size; std::vector<int> removed; };
    const Case cases[] = {
        {"short, middle first", 5, {2, 1, 3, 0, 4}},
        {"long, front first", 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"long, back first", 40, {39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25}},
        {"long, scattered", 40, {7, 20, 3, 33, 21, 22, 0, 39, 15, 16, 17, 18, 19, 8, 9, 10, 11, 12, 30}},
    };
    for (const Case& c : cases) {
        TComponent owner(nullptr);
        std::vector<TComponent*> expected;
        for (int i = 0; i < c.size; ++i) {
            expected.push_back(new TComponent(&owner));
            expected.back()->SetName("C" + std::to_string(i));
        }
        for (int r : c.removed) {
            TComponent* gone = owner.FindComponent("c" + std::to_string(r));
            ASSERT_NE(gone, nullptr) << c.what << " " << r;
            gone->Free();
            expected.erase(std::find(expected.begin(), expected.end(), gone));
            EXPECT_EQ(owner.FindComponent("C" + std::to_string(r)), nullptr) << c.what;
            ASSERT_EQ(owner.ComponentCount(), static_cast<int>(expected.size())) << c.what;
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(owner.Components(static_cast<int>(i)), expected[i]) << c.what << " after " << r;
                EXPECT_EQ(expected[i]->ComponentIndex(), static_cast<int>(i)) << c.what;
            }
        }
        // Appending after holes keeps it last; a renamed component is found by its new name only.
        auto* added = new TComponent(&owner);
        EXPECT_EQ(added->ComponentIndex(), owner.ComponentCount() - 1) << c.what;
        if (!expected.empty()) {
            const std::string old = expected.front()->Name();
            expected.front()->SetName("Renamed");
            EXPECT_EQ(owner.FindComponent("RENAMED"), expected.front()) << c.what;
            EXPECT_EQ(owner.FindComponent(old), nullptr) << c.what;
            added->SetName(expected.back()->Name() == "Renamed" ? "Other" : expected.back()->Name() + "x");
            EXPECT_THROW(added->SetName("renamed"), EComponentError) << c.what;
        }
    }
}

// Components moved back and forth between two long lists keep their places in both: each
// list finds a component only where it put it.
TEST(Component, ComponentsMovedBetweenOwnersKeepTheirPlaces) {
    TComponent a(nullptr), b(nullptr);
    std::vector<TComponent*> inA, inB;
    for (int i = 0; i < 30; ++i) {
        inA.push_back(new TComponent(&a));
        inB.push_back(new TComponent(&b));
    }
    auto move = [](TComponent& to, std::vector<TComponent*>& from, std::vector<TComponent*>& into, size_t at) {
        TComponent* c = from[at];
        to.InsertComponent(c);
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(at));
        into.push_back(c);
    };
    for (size_t at = 27; at >= 3; at -= 3) move(b, inA, inB, at);
    for (size_t at = 0; at < 10; at += 2) move(a, inB, inA, at);
    a.InsertComponent(inA.front());  // already there: nothing changes
    for (auto [owner, expected] : {std::pair{&a, &inA}, std::pair{&b, &inB}}) {
        ASSERT_EQ(owner->ComponentCount(), static_cast<int>(expected->size()));
        for (size_t i = 0; i < expected->size(); ++i) {
            EXPECT_EQ(owner->Components(static_cast<int>(i)), (*expected)[i]) << i;
            EXPECT_EQ((*expected)[i]->ComponentIndex(), static_cast<int>(i)) << i;
            EXPECT_EQ((*expected)[i]->Owner(), owner);
        }
    }
}

TEST(Component, NamesMustBeIdentifiers) {
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"", true}, {"A", true}, {"_x1", true}, {"Button_12", true},
        {"1abc", false}, {"a b", false}, {"a-b", false}, {"a.b", false}, {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        TComponent comp(nullptr);
        if (c.valid) {
            EXPECT_NO_THROW(comp.SetName(c.name)) << c.name;
        } else {
            try {
                comp.SetName(c.name);
                ADD_FAILURE() << "accepted " << c.name;
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(), "'" + std::string(c.name) + "' is not a valid component name");
            }
        }
    }
}

TEST(Component, NamesAreUniqueAmongTheOwnersComponents) {
    TComponent owner(nullptr), other(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Part");
    try {
        b->SetName("PART");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named PART already exists");
    }
    EXPECT_NO_THROW(a->SetName("part"));  // renaming itself, only the case changes
    EXPECT_NO_THROW(b->SetName(""));      // empty names never clash
    auto* c = new TComponent(&owner);
    EXPECT_NO_THROW(c->SetName(""));

    // Moving a component into an owner that already holds its name is refused too.
    auto* d = new TComponent(&other);
    d->SetName("Part");
    EXPECT_THROW(owner.InsertComponent(d), EComponentError);
    EXPECT_EQ(d->Owner(), &other);
}

// The owner hears of every component it takes in or gives up, and passes the notice on to
// those of its components that hold a reference to that component (last first); the others
// are not told, so filling and emptying an owner stays linear.
TEST(Component, InsertAndRemoveNotifyTheOwnerAndItsComponentsThatWatchTheOne) {
    std::vector<std::string> log;
    TLogged* owner = new TLogged(nullptr, log, "O");
    TLogged* b = new TLogged(nullptr, log, "B");
    TLogged* w1 = new TLogged(owner, log, "W1");
    new TLogged(owner, log, "A");
    TLogged* w2 = new TLogged(owner, log, "W2");
    TLogged* elsewhere = new TLogged(nullptr, log, "E");
    w1->Watched = b;
    w2->Watched = b;
    elsewhere->Watched = b;
    log.clear();
    owner->InsertComponent(b);
    EXPECT_EQ(log, (std::vector<std::string>{"O +B", "W2 +B", "W1 +B"}));

    log.clear();
    TLogged* other = new TLogged(nullptr, log, "P");
    other->InsertComponent(b);
    EXPECT_EQ(b->Owner(), other);
    EXPECT_EQ(owner->ComponentCount(), 3);
    // The watchers among the old owner's components let go of it, as they do when it is freed.
    EXPECT_EQ(log, (std::vector<std::string>{"O -B", "W2 -B", "W1 -B", "P +B"}));
    EXPECT_EQ(w1->Watched.Get(), nullptr);
    EXPECT_EQ(elsewhere->Watched.Get(), b);
    EXPECT_THROW(b->InsertComponent(other), EComponentError);  // an owner cycle
    other->Free();
    EXPECT_EQ(elsewhere->Watched.Get(), nullptr);
    owner->Free();
    elsewhere->Free();
}

// A component that observes every notice hears of the components its owner takes in and gives
// up, and so does each owner between it and the one that receives the notice; the owned
// components that neither observe nor are linked to the one concerned are not told. Each is
// told once, last first, also when it both observes and is linked.
TEST(Component, ObserversHearEveryNoticeThroughTheOwnersBetween) {
    std::vector<std::string> log;
    TLogged* form = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(form, log, "A");
    TLogged* x = new TLogged(a, log, "X");
    new TLogged(a, log, "Y");
    TLogged* s = new TLogged(form, log, "S");
    TLogged* c = new TLogged(nullptr, log, "C");
    x->ObserveAll(true);
    s->ObserveAll(true);
    s->Watched = c;
    const Step steps[] = {
        {"insertion", [&] { form->InsertComponent(c); }, {"F +C", "S +C", "A +C", "X +C"}},
        {"removal", [&] { form->RemoveComponent(c); }, {"F -C", "S -C", "A -C", "X -C"}},
        {"no observer below A", [&] { x->ObserveAll(false); form->InsertComponent(c); }, {"F +C", "S +C"}},
        {"observing again", [&] { x->ObserveAll(true); form->RemoveComponent(c); }, {"F -C", "S -C", "A -C", "X -C"}},
        {"S neither observes nor watches", [&] { s->ObserveAll(false); form->InsertComponent(c); }, {"F +C", "A +C", "X +C"}},
    };
    RunSteps(steps, log);
    form->Free();
}

// An observer keeps observing when it moves: the owners it leaves stop passing notices on
// towards it, those it joins start. A component that is being destroyed passes nothing on, not
// even to observers.
TEST(Component, ObserversMoveWithTheirComponentAndDyingOwnersPassNothingOn) {
    std::vector<std::string> log;
    TLogged* form = new TLogged(nullptr, log, "F");
    TLogged* other = new TLogged(nullptr, log, "G");
    TLogged* a = new TLogged(form, log, "A");
    TLogged* x = new TLogged(a, log, "X");
    x->ObserveAll(true);
    auto insertAndFree = [&](TLogged* owner) {
        TLogged* c = new TLogged(nullptr, log, "C");
        owner->InsertComponent(c);
        c->Free();
    };
    const Step steps[] = {
        {"A moves to G", [&] { other->InsertComponent(a); }, {"F -A", "A -A", "X -A", "G +A", "A +A", "X +A"}},
        {"the old owner", [&] { insertAndFree(form); }, {"F +C", "C destroying", "F -C"}},
        {"the new owner", [&] { insertAndFree(other); },
         {"G +C", "A +C", "X +C", "C destroying", "G -C", "A -C", "X -C"}},
        {"X moves to F", [&] { form->InsertComponent(x); }, {"A -X", "X -X", "F +X", "X +X"}},
        {"A without X", [&] { insertAndFree(other); }, {"G +C", "C destroying", "G -C"}},
        {"F with X", [&] { insertAndFree(form); }, {"F +C", "X +C", "C destroying", "F -C", "X -C"}},
        {"F dies",
         [&] {
             form->InsertComponent(new TLogged(nullptr, log, "B"));
             form->Free();
         },
         {"F +B", "X +B", "F destroying", "X destroying", "B destroying", "F -B", "F -X"}},
    };
    RunSteps(steps, log);
    other->Free();
}

// What a handler does to the components while its owner passes a notice on: it may free the
// component an insertion is about (the notice then goes no further: its removal went out as it
// was freed), or the one a removal is about (the removal still reaches everyone concerned, then
// it is freed), free another component, itself or the owner passing the notice (each waits
// until the notice has gone round), take the one concerned to another owner (an insertion
// notice then goes no further; a removal one goes on) or insert one; a component being freed is
// not taken in by another owner. Nothing reads a freed component (run under AddressSanitizer)
// and everyone hears each notice at most once. F owns the observers A, B and C, which hear
// notices last first; B acts the first time it hears of X.
TEST(Component, HandlersMayFreeOrMoveComponentsWhileANoticeIsPassedOn) {
    struct World {
        std::vector<std::string> log;
        TLogged* f = new TLogged(nullptr, log, "F");
        TLogged* g = new TLogged(nullptr, log, "G");
        TLogged* a = new TLogged(f, log, "A");
        TLogged* b = new TLogged(f, log, "B");
        TLogged* c = new TLogged(f, log, "C");
        TLogged* x = new TLogged(nullptr, log, "X");
        const TFreeWatch fGuard{f};
        ~World() {
            if (!fGuard.Freed()) f->Free();
            g->Free();
        }
    };
    enum Start { InsertX, RemoveX, FreeX };
    struct Row {
        const char* what;
        Start start;  // B acts on the notice about X this starts (FreeX: its removal)
        std::function<void(World&)> act;
        std::vector<std::string> heard;
        int gOwns = 0;
    };
    const Row rows[] = {
        {"B frees X it hears of inserted", InsertX, [](World& w) { w.x->Free(); },
         {"F +X", "C +X", "B +X", "X destroying", "F -X", "C -X", "B -X", "A -X"}},
        {"B frees X it hears of removed", RemoveX, [](World& w) { w.x->Free(); },
         {"F -X", "C -X", "B -X", "A -X", "X destroying"}},
        {"B frees A, not told yet", InsertX, [](World& w) { w.a->Free(); },
         {"F +X", "C +X", "B +X", "A destroying", "F -A", "C -A", "B -A", "A -A"}},
        {"B frees C, told already", RemoveX, [](World& w) { w.c->Free(); },
         {"F -X", "C -X", "B -X", "C destroying", "F -C", "C -C", "B -C", "A -C", "A -X"}},
        {"B frees itself as it hears of X removed", RemoveX, [](World& w) { w.b->Free(); },
         {"F -X", "C -X", "B -X", "B destroying", "F -B", "C -B", "B -B", "A -B", "A -X"}},
        {"B frees F, which passes X's removal on", RemoveX, [](World& w) { w.f->Free(); },
         {"F -X", "C -X", "B -X", "A -X", "F destroying", "A destroying", "B destroying", "C destroying",
          "X destroying", "F -C", "F -B", "F -A"}},
        {"B takes X it hears of inserted to G", InsertX, [](World& w) { w.g->InsertComponent(w.x); },
         {"F +X", "C +X", "B +X", "F -X", "C -X", "B -X", "A -X", "G +X"}, 1},
        {"B takes X it hears of removed to G", RemoveX, [](World& w) { w.g->InsertComponent(w.x); },
         {"F -X", "C -X", "B -X", "A -X", "G +X"}, 1},
        {"B would take X, being freed, to G", FreeX, [](World& w) { w.g->InsertComponent(w.x); },
         {"X destroying", "F -X", "C -X", "B -X", "A -X"}},
        {"B inserts Y", InsertX, [](World& w) { w.f->InsertComponent(new TLogged(nullptr, w.log, "Y")); },
         {"F +X", "C +X", "B +X", "F +Y", "C +Y", "B +Y", "A +Y", "A +X"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        World w;
        for (TLogged* o : {w.a, w.b, w.c}) o->ObserveAll(true);
        if (row.start != InsertX) w.f->InsertComponent(w.x);
        TLogged* x = w.x;
        const TFreeWatch xGuard(x);
        const TOperation on = row.start == InsertX ? opInsert : opRemove;
        bool acted = false;
        w.b->OnHeard = [&](TComponent* about, TOperation op) {
            if (about != x || op != on || acted) return;
            acted = true;
            row.act(w);
        };
        w.log.clear();
        if (row.start == InsertX) w.f->InsertComponent(x);
        else if (row.start == RemoveX) w.f->RemoveComponent(x);
        else x->Free();
        EXPECT_TRUE(acted);
        EXPECT_EQ(w.log, row.heard);
        EXPECT_EQ(w.g->ComponentCount(), row.gOwns);
        if (!xGuard.Freed() && !x->Owner()) x->Free();
    }
}

// An owner that is freed gives up its components one by one; its override may free one as it
// hears of it, which then is not freed a second time.
TEST(Component, AnOwnerFreedMayFreeWhatItGivesUp) {
    std::vector<std::string> log;
    TLogged* f = new TLogged(nullptr, log, "F");
    new TLogged(f, log, "A");
    TLogged* b = new TLogged(f, log, "B");
    f->OnHeard = [&](TComponent* about, TOperation op) {
        if (about == b && op == opRemove) b->Free();
    };
    log.clear();
    f->Free();
    EXPECT_EQ(log, (std::vector<std::string>{"F destroying", "A destroying", "B destroying", "F -B", "F -A"}));
}

// A handler may give a component whose removal is announced to an owner whose destruction
// runs meanwhile: the component goes with that owner, which is gone before the notice ends.
TEST(Component, AComponentGivenToAnOwnerBeingDestroyedGoesWithIt) {
    std::vector<std::string> log;
    TLogged* f = new TLogged(nullptr, log, "F");
    TLogged* x = new TLogged(f, log, "X");
    TLogged* g = new TLogged(nullptr, log, "G");
    TLogged* h = new TLogged(g, log, "H");
    const TFreeWatch xWatch(x);
    f->OnHeard = [&](TComponent* about, TOperation op) {
        if (about == x && op == opRemove) g->Free();
    };
    g->OnHeard = [&](TComponent* about, TOperation op) {
        if (about == h && op == opRemove) g->InsertComponent(x);
    };
    log.clear();
    f->RemoveComponent(x);
    EXPECT_TRUE(xWatch.Freed());
    EXPECT_EQ(f->ComponentCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"F -X", "G destroying", "H destroying", "G -H", "X destroying"}));
    f->Free();
}

// A handler that throws while a removal is announced leaves the component with its owner, and
// a later removal is announced again.
TEST(Component, ARemovalWhoseHandlerThrowsCanBeMadeAgain) {
    std::vector<std::string> log;
    TLogged* f = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(f, log, "A");
    bool refuse = true;
    f->OnHeard = [&](TComponent*, TOperation op) {
        if (op == opRemove && refuse) throw EComponentError("refused");
    };
    log.clear();
    EXPECT_THROW(f->RemoveComponent(a), EComponentError);
    EXPECT_EQ(a->Owner(), f);
    refuse = false;
    f->RemoveComponent(a);
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"F -A", "F -A"}));
    a->Free();
    f->Free();
}

// A Free that a handler interrupted goes on at the next Free: a component the owner took in
// meanwhile hears of the destruction before anything leaves, as those it had did.
TEST(Component, AFreeThatGoesOnTellsWhatWasTakenInMeanwhile) {
    std::vector<std::string> log;
    TLogged* f = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(f, log, "A");
    bool refuse = true;
    f->OnHeard = [&](TComponent* c, TOperation op) {
        if (c == a && op == opRemove && std::exchange(refuse, false)) throw EComponentError("refused");
    };
    EXPECT_THROW(f->Free(), EComponentError);
    f->InsertComponent(new TLogged(nullptr, log, "Y"));
    log.clear();
    f->Free();
    EXPECT_EQ(log, (std::vector<std::string>{"Y destroying", "F -Y", "F -A"}));
}

// A handler that throws while the owned components hear Destroying interrupts the Free: the
// next Free tells those that had not heard it before any leaves.
TEST(Component, AFreeThatGoesOnTellsThoseItsInterruptedDestroyingMissed) {
    std::vector<std::string> log;
    TLogged* f = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(f, log, "A");
    new TLogged(f, log, "B");
    bool refuse = true;
    a->OnDestroying = [&] {
        if (std::exchange(refuse, false)) throw EComponentError("refused");
    };
    EXPECT_THROW(f->Free(), EComponentError);
    log.clear();
    f->Free();
    EXPECT_EQ(log, (std::vector<std::string>{"A destroying", "B destroying", "F -B", "F -A"}));
}

// L and O, an observer L owns, are both linked to X (O linked last, so told first). L passes
// X's going on to O, so O is not told it directly as well: it hears X go once, whether X's
// owner is elsewhere or is an owner above them whose interrupted Free left it passing nothing on.
TEST(Component, AnObserverBelowALinkedComponentHearsALinkGoOnce) {
    struct Case {
        const char* what;
        bool ownerAbove;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"X owned elsewhere", false, {"X destroying", "L -X", "O -X", "G -X"}},
        {"X owned by F, half gone", true, {"X destroying", "L -X", "O -X", "F -X"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TLogged* f = new TLogged(nullptr, log, "F");
        TLogged* g = new TLogged(nullptr, log, "G");
        TLogged* a = new TLogged(f, log, "A");
        TLogged* l = new TLogged(f, log, "L");
        TLogged* o = new TLogged(l, log, "O");
        TLogged* x = new TLogged(c.ownerAbove ? f : g, log, "X");
        o->ObserveAll(true);
        l->Watched = x;
        o->Watched = x;
        if (c.ownerAbove) {
            // A refuses to hear Destroying: F's Free stops before L and X hear it.
            bool refuse = true;
            a->OnDestroying = [refuse]() mutable {
                if (std::exchange(refuse, false)) throw EComponentError("refused");
            };
            EXPECT_THROW(f->Free(), EComponentError) << c.what;
        }
        log.clear();
        x->Free();
        EXPECT_EQ(log, c.heard) << c.what;
        g->Free();
        f->Free();
    }
}

TEST(Component, FreeNotifiesWhileEveryObjectIsWholeInTheClassLibrarysOrder) {
    std::vector<std::string> log;
    TLogged* form = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(form, log, "A");
    new TLogged(a, log, "A1");
    new TLogged(form, log, "B");
    // A watcher owned elsewhere holds a reference to A.
    TLogged* elsewhere = new TLogged(nullptr, log, "E");
    TLogged* watcher = new TLogged(elsewhere, log, "W");
    watcher->Watched = a;
    log.clear();

    form->Free();
    const std::vector<std::string> expected = {
        "F destroying", "A destroying", "A1 destroying", "B destroying",
        // owned components go last first: each is removed from F (only F hears it: what F
        // owns goes too, so a dying owner passes nothing down), then freed: it tells the
        // components linked to it, then frees its own
        "F -B",
        "F -A",
        "W -A",
        "A -A1",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(watcher->Watched.Get(), nullptr);
    EXPECT_EQ(watcher->WatchedLabelWhenNotified, "A");
    elsewhere->Free();
}

TEST(Component, WatchedReferenceClearsWhenEitherSideGoes) {
    std::vector<std::string> log;
    TLogged* target = new TLogged(nullptr, log, "T");
    {
        TLogged* watcher = new TLogged(nullptr, log, "W");
        watcher->Watched = target;
        watcher->Free();  // the link goes with the watcher; freeing the target later is safe
    }
    log.clear();
    target->Free();
    EXPECT_EQ(log, std::vector<std::string>{"T destroying"});

    // A plain delete still tells the watchers (only the base part is left by then).
    TLogged* watcher = new TLogged(nullptr, log, "W");
    watcher->Watched = new TLogged(nullptr, log, "P");
    delete watcher->Watched.Get();
    EXPECT_EQ(watcher->Watched.Get(), nullptr);
    watcher->Free();
}

TEST(Component, DesigningReachesOwnedAndLaterInsertedComponents) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    owner.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    auto* b = new TComponent(&owner);
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    owner.SetDesigning(false);
    EXPECT_FALSE(b->ComponentState().Contains(csDesigning));
}

TEST(Component, FreeAndNilClearsThePointerAndAcceptsNull) {
    TComponent* c = new TComponent(nullptr);
    FreeAndNil(c);
    EXPECT_EQ(c, nullptr);
    FreeAndNil(c);
}
