#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "classes/Component.h"
#include "classes/ComponentList.h"

using namespace vcl;

namespace {

// A component with a slot field of its own, so that a test can hold it in lists that record
// their slots in it and read what they recorded.
struct Slotted : TComponent {
    Slotted() : TComponent(nullptr) {}
    size_t Slot = TComponentList::kNoSlot;
};

size_t TComponent::*SlotField() { return static_cast<size_t TComponent::*>(&Slotted::Slot); }

std::vector<std::unique_ptr<Slotted>> MakeComponents(size_t n) {
    std::vector<std::unique_ptr<Slotted>> made;
    for (size_t i = 0; i < n; ++i) made.push_back(std::make_unique<Slotted>());
    return made;
}

} // namespace

// Removals from the front, the back and the middle, short lists (searched) and long ones
// (indexed), with and without slots recorded in the components: the list keeps the order of
// the rest, and the slots it records follow that order.
TEST(ComponentList, RemovalsKeepTheOrder) {
    struct Case { const char* what; size_t size; std::vector<size_t> removed; };
    const Case cases[] = {
        {"middle of a short list", 8, {4, 2, 6}},
        {"front then back", 8, {0, 1, 7, 6}},
        {"every other of a long list", 40, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27}},
        {"most from the front half", 40, {10, 5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"near the back of a long list", 40, {35, 38, 30, 39}},
        {"all", 5, {2, 0, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        for (bool slotted : {true, false}) {
            auto made = MakeComponents(c.size);
            TComponentList list = slotted ? TComponentList(SlotField()) : TComponentList();
            std::vector<TComponent*> model;
            for (auto& m : made) {
                EXPECT_TRUE(list.Add(m.get()));
                model.push_back(m.get());
            }
            EXPECT_FALSE(list.Add(made.front().get())) << c.what;
            for (size_t r : c.removed) {
                EXPECT_TRUE(list.Remove(made[r].get())) << c.what;
                EXPECT_FALSE(list.Remove(made[r].get())) << c.what;
                EXPECT_EQ(made[r]->Slot, TComponentList::kNoSlot) << c.what;
                model.erase(std::find(model.begin(), model.end(), made[r].get()));

                const TComponentList& read = list;
                ASSERT_EQ(read.Count(), static_cast<int>(model.size())) << c.what;
                EXPECT_EQ(read.Items(), model) << c.what;
                EXPECT_EQ(read.Last(), model.empty() ? nullptr : model.back()) << c.what;
                for (size_t i = 1; slotted && i < model.size(); ++i)
                    EXPECT_LT(static_cast<Slotted*>(model[i - 1])->Slot, static_cast<Slotted*>(model[i])->Slot) << c.what;
                for (size_t i = 0; i < model.size(); ++i) {
                    EXPECT_EQ(read.At(static_cast<int>(i)), model[i]) << c.what << " at " << i;
                    EXPECT_EQ(read.IndexOf(model[i]), static_cast<int>(i)) << c.what << " at " << i;
                }
                EXPECT_EQ(read.IndexOf(made[r].get()), -1) << c.what;
            }
        }
    }
}

// Additions and removals in a random order, with and without positions asked for in between:
// the list agrees with a plain vector at every step, and a component's recorded slot finds it.
TEST(ComponentList, RandomAdditionsAndRemovalsAgreeWithAVector) {
    for (bool slotted : {true, false}) {
        for (int lookUpEvery : {1, 7, 0}) {
            SCOPED_TRACE(std::string(slotted ? "slotted" : "table") + ", positions every " + std::to_string(lookUpEvery));
            auto made = MakeComponents(300);
            TComponentList list = slotted ? TComponentList(SlotField()) : TComponentList();
            std::vector<TComponent*> model;
            std::mt19937 random(7);
            for (int step = 0; step < 3000; ++step) {
                TComponent* c = made[random() % made.size()].get();
                const auto at = std::find(model.begin(), model.end(), c);
                const bool held = at != model.end();
                if (random() % 3 == 0 || !held) {
                    ASSERT_EQ(list.Add(c), !held);
                    if (!held) model.push_back(c);
                } else {
                    ASSERT_TRUE(list.Remove(c));
                    model.erase(at);
                }
                ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
                ASSERT_EQ(list.Contains(c), std::find(model.begin(), model.end(), c) != model.end());
                ASSERT_EQ(list.Last(), model.empty() ? nullptr : model.back());
                if (lookUpEvery && step % lookUpEvery == 0 && !model.empty()) {
                    const size_t i = random() % model.size();
                    ASSERT_EQ(list.At(static_cast<int>(i)), model[i]) << step;
                    ASSERT_EQ(list.IndexOf(model[i]), static_cast<int>(i)) << step;
                }
            }
            EXPECT_EQ(list.Items(), model);
            for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(list.IndexOf(model[i]), static_cast<int>(i));
        }
    }
}

// Removing every component of a long list in a random order rewrites a few recorded slots per
// removal on average, not those of a whole side of the list each time: removing anywhere takes
// constant time (amortised).
TEST(ComponentList, RemovingInAnyOrderRewritesFewSlots) {
    constexpr size_t kSize = 2000;
    auto made = MakeComponents(kSize);
    TComponentList list(SlotField());
    for (auto& m : made) list.Add(m.get());
    std::vector<Slotted*> order;
    for (auto& m : made) order.push_back(m.get());
    std::shuffle(order.begin(), order.end(), std::mt19937(3));

    size_t rewritten = 0;
    std::vector<size_t> before(kSize);
    for (Slotted* gone : order) {
        for (size_t i = 0; i < kSize; ++i) before[i] = made[i]->Slot;
        list.Remove(gone);
        for (size_t i = 0; i < kSize; ++i)
            if (made[i].get() != gone && made[i]->Slot != before[i]) ++rewritten;
    }
    EXPECT_TRUE(list.Empty());
    EXPECT_LE(rewritten, 2 * kSize);
}

// Walks by position between removals rewrite a few recorded slots per removal on average, as
// removing in any order does: a position is found without closing the holes. Both walks are
// the usual ones of a program, and the positions they get are checked as they go.
TEST(ComponentList, PositionsBetweenRemovalsRewriteFewSlots) {
    constexpr size_t kSize = 2000;
    struct Walk {
        const char* what;
        std::function<void(TComponentList&, std::vector<std::unique_ptr<Slotted>>&, const std::function<void()>&)> run;
    };
    const Walk walks[] = {
        {"removing every second one while going down by position",
         [](TComponentList& list, auto& made, const std::function<void()>& removed) {
             for (int i = list.Count() - 1; i >= 0; --i) {
                 if (i % 2) continue;
                 TComponent* c = list.At(i);
                 ASSERT_EQ(c, made[static_cast<size_t>(i)].get());
                 list.Remove(c);
                 removed();
             }
         }},
        {"removing every second one, then asking the position of the next",
         [](TComponentList& list, auto& made, const std::function<void()>& removed) {
             for (size_t i = 0; i + 1 < made.size(); i += 2) {
                 list.Remove(made[i].get());
                 removed();
                 ASSERT_EQ(list.IndexOf(made[i + 1].get()), static_cast<int>(i / 2));
                 ASSERT_EQ(list.At(static_cast<int>(i / 2)), made[i + 1].get());
             }
         }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.what);
        auto made = MakeComponents(kSize);
        TComponentList list(SlotField());
        for (auto& m : made) list.Add(m.get());
        std::vector<size_t> before(kSize);
        auto snapshot = [&] { for (size_t i = 0; i < kSize; ++i) before[i] = made[i]->Slot; };
        size_t rewritten = 0;
        // Counts the slots rewritten since the last snapshot among the components still held.
        auto removed = [&] {
            for (size_t i = 0; i < kSize; ++i)
                if (made[i]->Slot != TComponentList::kNoSlot && made[i]->Slot != before[i]) ++rewritten;
            snapshot();
        };
        snapshot();
        walk.run(list, made, removed);
        std::vector<TComponent*> odd;
        for (size_t i = 1; i < kSize; i += 2) odd.push_back(made[i].get());
        EXPECT_EQ(list.Items(), odd);
        EXPECT_LE(rewritten, 2 * kSize);
    }
}

// A list that records slots in the components shares the field with every other such list over
// it, so a component may be in only one of them at a time; debug builds stop a second one.
TEST(ComponentListDeathTest, DebugBuildsRefuseASecondListRecordingTheSameSlot) {
    Slotted c;
    TComponentList first(SlotField()), second(SlotField());
    first.Add(&c);
    EXPECT_DEBUG_DEATH(second.Add(&c), "one list at a time");
    second.Remove(&c);
    first.Remove(&c);
}

// A list may rewrite itself even in its const look-ups, so it belongs to the thread that made
// it; debug builds stop a call from another one.
TEST(ComponentListDeathTest, DebugBuildsRefuseAnotherThread) {
    Slotted c;
    TComponentList list;
    EXPECT_DEBUG_DEATH(std::thread([&] { list.Add(&c); }).join(), "thread that made it");
    list.Remove(&c);
}
