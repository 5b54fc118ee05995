#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "classes/FlatTable.h"

using namespace vcl;

// Random additions and removals against a plain map: every entry stays reachable however the
// runs of neighbouring entries wrap around the end of the array and close up behind removals.
TEST(TFlatTable, AgreesWithAMapThroughAdditionsAndRemovals) {
    std::vector<int> objects(3000);
    TFlatTable<const int*, size_t> table;
    std::map<const int*, size_t> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 40000; ++step) {
        const int* key = &objects[random() % objects.size()];
        if (random() % 3 == 0) {
            EXPECT_EQ(table.Erase(key), expected.erase(key) == 1);
        } else {
            const auto [value, added] = table.TryAdd(key, static_cast<size_t>(step));
            const auto [it, inserted] = expected.try_emplace(key, static_cast<size_t>(step));
            EXPECT_EQ(added, inserted);
            EXPECT_EQ(*value, it->second);
        }
        if (step % 1000 == 0) {
            ASSERT_EQ(table.Size(), expected.size());
            for (const int& object : objects) {
                const size_t* found = table.Find(&object);
                const auto it = expected.find(&object);
                ASSERT_EQ(found != nullptr, it != expected.end());
                if (found) {
                    EXPECT_EQ(*found, it->second);
                }
            }
        }
    }
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(&objects[0]), nullptr);
}

// Integer keys that repeat (hash values of names, say): the entries of one key are told apart
// by their values, and removing one leaves the others.
TEST(TFlatTable, RepeatedKeysAreToldApartByTheirValues) {
    TFlatTable<uint64_t, int> table;
    table.Reserve(100);
    for (int v = 1; v <= 50; ++v) table.Add(static_cast<uint64_t>(v % 5 + 1), v);
    const auto is = [](int want) { return [want](int v) { return v == want; }; };
    ASSERT_NE(table.FindIf(3, is(42)), nullptr);
    EXPECT_EQ(table.FindIf(3, is(43)), nullptr);
    EXPECT_TRUE(table.EraseIf(3, is(42)));
    EXPECT_FALSE(table.EraseIf(3, is(42)));
    EXPECT_EQ(table.Size(), 49u);
    for (int v = 1; v <= 50; ++v)
        EXPECT_EQ(table.FindIf(static_cast<uint64_t>(v % 5 + 1), is(v)) != nullptr, v != 42) << v;
    EXPECT_EQ(table.Find(9), nullptr);
}
