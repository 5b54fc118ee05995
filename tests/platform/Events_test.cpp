#include <gtest/gtest.h>

#include <memory>

#include "classes/Events.h"
#include "classes/Object.h"

using namespace vcl;

namespace {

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
    EXPECT_EQ(e, TNotifyEvent(nullptr));
    e(nullptr);
    EXPECT_EQ(l.calls, 0);
}

TEST(Events, ReferenceParametersReachTheHandler) {
    TEvent<TObject*, bool&> e([](TObject*, bool& done) { done = true; });
    bool done = false;
    e(nullptr, done);
    EXPECT_TRUE(done);
}

// Copies of an event share its callable: it lives while any copy does and goes with the last.
TEST(Events, CopiesShareTheCallableUntilTheLastGoes) {
    auto state = std::make_shared<int>(0);
    auto event = std::make_unique<TNotifyEvent>([state](TObject*) { ++*state; });
    EXPECT_EQ(event->Data(), nullptr);
    TNotifyEvent copy = *event;
    TNotifyEvent assigned;
    assigned = copy;
    event.reset();
    copy(nullptr);
    EXPECT_EQ(*state, 1);
    TNotifyEvent moved = std::move(copy);
    EXPECT_FALSE(copy.Assigned());
    EXPECT_EQ(moved, assigned);
    moved(nullptr);
    EXPECT_EQ(*state, 2);
    moved.Clear();
    EXPECT_EQ(state.use_count(), 2);
    assigned = TNotifyEvent();
    EXPECT_EQ(state.use_count(), 1);
}
