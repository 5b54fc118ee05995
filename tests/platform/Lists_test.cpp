/*
 * Tests TList's editing, index checks, sorting and notifications, and TBits' growth and search for
 * a clear bit. The four ints serve only as distinct addresses to store as list items. Items copies
 * out the list's vector, so a whole list's contents can be compared in one check. TRecordingList
 * overrides Notify to log each pointer with its action, which shows which operations report added,
 * deleted or extracted items and which report nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "classes/Lists.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {
// Only their addresses are used, as distinct non-null item pointers.
int a = 1, b = 2, c = 3, d = 4;

std::vector<void*> Items(const TList& list) { return list.List(); }

// Records the notifications a subclass sees.
class TRecordingList : public TList {
public:
    std::vector<std::pair<void*, TListNotification>> log;

protected:
    void Notify(void* Ptr, TListNotification Action) override { log.emplace_back(Ptr, Action); }
};
} // namespace

TEST(TList, EditingOperations) {
    TList list;
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    list.Insert(0, &c);          // c a b
    list.Insert(3, &d);          // c a b d
    EXPECT_EQ(Items(list), (std::vector<void*>{&c, &a, &b, &d}));
    list.Exchange(0, 3);         // d a b c
    // Move(0, 2) takes d out of index 0 and reinserts it at index 2, turning d a b c into a b d c.
    list.Move(0, 2);             // a b d c
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &d, &c}));
    EXPECT_EQ(list.Remove(&d), 2);
    // Remove returns the index the item had, or -1 once the item is gone.
    EXPECT_EQ(list.Remove(&d), -1);
    list.Add(nullptr);
    list.Add(&a);                // a b c nil a
    // IndexOf returns the first match, so a is found at 0, not 4.
    EXPECT_EQ(list.IndexOf(&a), 0);
    EXPECT_EQ(list.IndexOf(nullptr), 3);
    // Pack drops the nil entries and keeps the remaining items in their order.
    list.Pack();
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &c, &a}));
    list.Delete(0);
    EXPECT_EQ(list.First(), &b);
    EXPECT_EQ(list.Last(), &a);
    list.SetItems(1, &d);
    EXPECT_EQ(list[1], &d);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TList, IndexOutOfBoundsRaisesListError) {
    TList list;
    list.Add(&a);
    auto expectError = [](auto fn, const char* message) {
        try {
            fn();
            ADD_FAILURE() << message;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    expectError([&] { list.Items(1); }, "List index out of bounds (1)");
    expectError([&] { list.Items(-1); }, "List index out of bounds (-1)");
    expectError([&] { list.Delete(5); }, "List index out of bounds (5)");
    // Insert accepts Count as an index, which appends, so with one item 2 is the first index out
    // of range.
    expectError([&] { list.Insert(2, &b); }, "List index out of bounds (2)");
    expectError([&] { list.Exchange(0, 1); }, "List index out of bounds (1)");
    expectError([&] { list.Move(0, 1); }, "List index out of bounds (1)");
    // First on an empty list reports index 0.
    expectError([] { TList().First(); }, "List index out of bounds (0)");
    EXPECT_EQ(list.Count(), 1);
}

TEST(TList, SortIsStableAndSurvivesInconsistentComparisons) {
    int values[] = {3, 1, 2, 1, 3};
    TList list;
    for (int& v : values) list.Add(&v);
    // The sort keeps ties in order: the two 1s and the two 3s stay in their insertion order.
    list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    EXPECT_EQ(Items(list), (std::vector<void*>{&values[1], &values[3], &values[2], &values[0], &values[4]}));
    // A comparison that is no order must not corrupt the list.
    for (int i = 0; i < 100; ++i) list.Add(&values[i % 5]);
    list.Sort([](void*, void*) { return -1; });
    EXPECT_EQ(list.Count(), 105);
}

TEST(TList, NotifiesAddsDeletesAndExtracts) {
    TRecordingList list;
    list.Add(&a);
    list.Add(nullptr);
    list.Insert(0, &b);
    // Extract reports lnExtracted, which is distinct from Delete's lnDeleted.
    list.Extract(&a);
    list.Delete(0);
    // The list holds only nil here, so replacing it with c reports just the add. nil items are
    // never reported, whether added or replaced.
    list.SetItems(0, &c);
    EXPECT_EQ(list.log, (std::vector<std::pair<void*, TListNotification>>{
                            {&a, lnAdded}, {&b, lnAdded}, {&a, lnExtracted}, {&b, lnDeleted}, {&c, lnAdded}}));
}

TEST(TBits, GrowsOnWriteAndFindsOpenBit) {
    TBits bits;
    EXPECT_EQ(bits.OpenBit(), 0);
    bits.SetBits(0, true);
    bits.SetBits(1, true);
    // Writing bit 5, even with false, grows Size to 6.
    bits.SetBits(5, false);
    EXPECT_EQ(bits.Size(), 6);
    EXPECT_EQ(bits.OpenBit(), 2);
    for (int i = 2; i < 6; ++i) bits.SetBits(i, true);
    EXPECT_EQ(bits.OpenBit(), 6);
    EXPECT_TRUE(bits[3]);
    // Reading past Size raises instead of growing; only writes grow the set.
    EXPECT_THROW(bits.Bits(6), EBitsError);
    EXPECT_THROW(bits.Bits(-1), EBitsError);
    EXPECT_THROW(bits.SetBits(-1, true), EBitsError);
    // Shrinking to 2 drops the set bits beyond it, so the first clear bit is the new end, 2.
    bits.SetSize(2);
    EXPECT_EQ(bits.OpenBit(), 2);
}
