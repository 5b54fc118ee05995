/*
 * Tests TNotifyEvent and TEvent equality, calling and ownership. An event bound to a member
 * compares by its object and its method. An event bound to a callable gets an identity that only
 * its copies share. Every unassigned event equals every other one and does nothing when called.
 * All copies share one callable, which ends with the last copy, and a move leaves the source
 * empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "classes/Events.h"
#include "classes/Object.h"

using namespace vcl;

namespace {

// OnA adds 1 and records the sender, while OnB adds 10, so the count shows which method ran.
struct Listener {
    int calls = 0;
    TObject* last = nullptr;
    void OnA(TObject* sender) { ++calls; last = sender; }
    void OnB(TObject*) { calls += 10; }
};

} // namespace

TEST(Events, MemberEventsCompareByObjectAndMethod) {
    Listener one, two;
    TNotifyEvent a1(&one, &Listener::OnA);
    EXPECT_EQ(a1, TNotifyEvent(&one, &Listener::OnA));
    EXPECT_NE(a1, TNotifyEvent(&two, &Listener::OnA));
    EXPECT_NE(a1, TNotifyEvent(&one, &Listener::OnB));
    EXPECT_NE(a1, TNotifyEvent());
    // Data returns the object that a member event is bound to.
    EXPECT_EQ(a1.Data(), &one);

    TObject sender;
    a1(&sender);
    EXPECT_EQ(one.calls, 1);
    EXPECT_EQ(one.last, &sender);
}

TEST(Events, CallablesHaveTheirOwnIdentityThatCopiesShare) {
    int hits = 0;
    auto body = [&hits](TObject*) { ++hits; };
    TNotifyEvent first(body), second(body);
    // Two events built from the same lambda are still unequal, because each construction gets its
    // own identity.
    EXPECT_NE(first, second);
    TNotifyEvent copy = first;
    EXPECT_EQ(copy, first);
    copy(nullptr);
    EXPECT_EQ(hits, 1);
}

TEST(Events, UnassignedEventsAreEqualAndCallingThemDoesNothing) {
    Listener l;
    TNotifyEvent e(&l, &Listener::OnA);
    EXPECT_TRUE(e.Assigned());
    e.Clear();
    EXPECT_FALSE(e.Assigned());
    // After Clear, the event equals one built from nullptr.
    EXPECT_EQ(e, TNotifyEvent(nullptr));
    e(nullptr);
    EXPECT_EQ(l.calls, 0);
}

TEST(Events, ReferenceParametersReachTheHandler) {
    // The handler changes the caller's bool through the reference parameter.
    TEvent<TObject*, bool&> e([](TObject*, bool& done) { done = true; });
    bool done = false;
    e(nullptr, done);
    EXPECT_TRUE(done);
}

// Copies of an event share its callable: it lives while any copy does and goes with the last.
TEST(Events, CopiesShareTheCallableUntilTheLastGoes) {
    auto state = std::make_shared<int>(0);
    auto event = std::make_unique<TNotifyEvent>([state](TObject*) { ++*state; });
    // A callable-bound event has no object, so Data is null.
    EXPECT_EQ(event->Data(), nullptr);
    TNotifyEvent copy = *event;
    TNotifyEvent assigned;
    assigned = copy;
    // Freeing the original leaves the callable alive, because copy and assigned still hold it.
    event.reset();
    copy(nullptr);
    EXPECT_EQ(*state, 1);
    TNotifyEvent moved = std::move(copy);
    EXPECT_FALSE(copy.Assigned());
    EXPECT_EQ(moved, assigned);
    moved(nullptr);
    EXPECT_EQ(*state, 2);
    moved.Clear();
    // The count is 2: the local state plus the capture held by assigned. moved.Clear dropped
    // nothing further, since the move had already emptied copy.
    EXPECT_EQ(state.use_count(), 2);
    assigned = TNotifyEvent();
    // Clearing the last holder destroys the lambda and its captured pointer, so only the local
    // state remains.
    EXPECT_EQ(state.use_count(), 1);
}

// Moving an event, by construction or by assignment, leaves the source empty: it equals an
// unassigned event, identity included, whatever it was bound to.
TEST(Events, MovingLeavesAnEmptyEvent) {
    Listener l;
    // Each call to make returns a fresh event, so a member-bound event and a callable-bound event
    // go through the same checks.
    struct Case { const char* what; std::function<TNotifyEvent()> make; };
    const Case cases[] = {
        {"member", [&] { return TNotifyEvent(&l, &Listener::OnA); }},
        {"callable", [] { return TNotifyEvent([](TObject*) {}); }},
    };
    for (const Case& c : cases) {
        TNotifyEvent constructedFrom = c.make();
        // This copy is taken before the move, so the moved-to event can be compared with it.
        const TNotifyEvent original = constructedFrom;
        TNotifyEvent constructed(std::move(constructedFrom));
        EXPECT_EQ(constructed, original) << c.what;
        EXPECT_EQ(constructedFrom, TNotifyEvent()) << c.what;
        EXPECT_FALSE(constructedFrom.Assigned()) << c.what;

        TNotifyEvent assignedFrom = original;
        TNotifyEvent assigned;
        assigned = std::move(assignedFrom);
        EXPECT_EQ(assigned, original) << c.what;
        EXPECT_EQ(assignedFrom, TNotifyEvent()) << c.what;
    }
}

// Copies of a callable event are one handler: a lambda's own state is shared by all of them.
TEST(Events, CopiesOfACallableShareItsState) {
    // The mutable counter lives in the shared callable. Calls through three events therefore give
    // 1, 2, 3 rather than 1, 1, 1.
    TEvent<int&> counter([calls = 0](int& seen) mutable { seen = ++calls; });
    TEvent<int&> copy = counter;
    TEvent<int&> assigned;
    assigned = copy;
    int seen = 0;
    counter(seen);
    EXPECT_EQ(seen, 1);
    copy(seen);
    EXPECT_EQ(seen, 2);
    assigned(seen);
    EXPECT_EQ(seen, 3);
}
