// TFlatTable: a hash table from small keys (pointers, or hash values of something larger) to
// small values, kept in one array of slots. It allocates nothing per entry, and a look-up goes
// to one place of the array and reads on from there (linear probing), so tables of tens of
// thousands of entries stay cheap where a node-based map scatters every entry over the heap.
// A removed entry is filled by shifting the entries behind it back, so no marks of removed
// entries pile up. The zero key is reserved: it marks an empty slot.
//
// Keys may repeat (Add); Find, FindIf and EraseIf take the first entry of a key that matches.
// Pointers to values stay valid until the next Add or erasure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace vcl {

template <class Key, class Value>
class TFlatTable {
    static_assert(std::is_pointer_v<Key> || std::is_integral_v<Key>, "keys are pointers or integers");

public:
    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }

    Value* Find(Key K) { return FindIf(K, Any); }
    const Value* Find(Key K) const { return FindIf(K, Any); }

    // The value of the first entry of K for which Match(value) holds, or nullptr.
    template <class F>
    Value* FindIf(Key K, F Match) {
        const size_t i = FindSlot(K, Match);
        return i == kNone ? nullptr : &FSlots[i].Val;
    }
    template <class F>
    const Value* FindIf(Key K, F Match) const {
        const size_t i = FindSlot(K, Match);
        return i == kNone ? nullptr : &FSlots[i].Val;
    }

    // Adds K with V unless K is there already; the value of K and whether it was added.
    std::pair<Value*, bool> TryAdd(Key K, Value V) {
        if (Value* found = Find(K)) return {found, false};
        return {&Add(K, V), true};
    }

    // Adds an entry of K, whether or not K is there already.
    Value& Add(Key K, Value V) {
        if (4 * (FSize + 1) > 3 * FSlots.size()) Grow();
        size_t i = Home(K);
        while (FSlots[i].Id != Key{}) i = Next(i);
        FSlots[i] = {K, std::move(V)};
        ++FSize;
        return FSlots[i].Val;
    }

    bool Erase(Key K) { return EraseIf(K, Any); }

    // Removes the first entry of K and hands its value to Out; whether there was one.
    bool Take(Key K, Value& Out) {
        const size_t i = FindSlot(K, Any);
        if (i == kNone) return false;
        Out = std::move(FSlots[i].Val);
        EraseSlot(i);
        return true;
    }

    // Removes the first entry of K for which Match(value) holds; whether there was one.
    template <class F>
    bool EraseIf(Key K, F Match) {
        const size_t i = FindSlot(K, Match);
        if (i == kNone) return false;
        EraseSlot(i);
        return true;
    }

    // Empties the table; its room stays for the next entries.
    void Clear() {
        if (FSize == 0) return;
        for (TSlot& s : FSlots) s = TSlot{};
        FSize = 0;
    }

    // Makes room for N entries without growing on the way.
    void Reserve(size_t N) {
        size_t capacity = FSlots.empty() ? kMinSlots : FSlots.size();
        while (4 * N > 3 * capacity) capacity *= 2;
        if (capacity > FSlots.size()) Rehash(capacity);
    }

private:
    struct TSlot {
        Key Id{};
        Value Val{};
    };
    static constexpr size_t kMinSlots = 16;
    static constexpr size_t kNone = static_cast<size_t>(-1);

    static uint64_t Bits(Key K) {
        if constexpr (std::is_pointer_v<Key>) return reinterpret_cast<uintptr_t>(K);
        else return static_cast<uint64_t>(K);
    }
    // Fibonacci hashing: the high bits of the key times 2^64 / golden ratio, as many as the
    // table has slots for. Pointers, which differ mostly in their middle bits, spread evenly.
    size_t Home(Key K) const { return static_cast<size_t>((Bits(K) * 0x9E3779B97F4A7C15ull) >> FShift); }
    size_t Next(size_t i) const { return (i + 1) & (FSlots.size() - 1); }

    static bool Any(const Value&) { return true; }

    template <class F>
    size_t FindSlot(Key K, F Match) const {
        if (FSize == 0) return kNone;
        for (size_t i = Home(K);; i = Next(i)) {
            const TSlot& s = FSlots[i];
            if (s.Id == Key{}) return kNone;
            if (s.Id == K && Match(s.Val)) return i;
        }
    }

    // Empties slot i and moves back each following entry of the run whose home lies at or
    // before the gap (seen cyclically), so every entry stays reachable from its home.
    void EraseSlot(size_t i) {
        for (size_t j = Next(i);; j = Next(j)) {
            if (FSlots[j].Id == Key{}) break;
            const size_t home = Home(FSlots[j].Id);
            const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
            if (!movable) continue;
            FSlots[i] = std::move(FSlots[j]);
            i = j;
        }
        FSlots[i] = TSlot{};
        --FSize;
    }

    void Grow() { Rehash(FSlots.empty() ? kMinSlots : 2 * FSlots.size()); }

    void Rehash(size_t Capacity) {
        std::vector<TSlot> old(Capacity);
        old.swap(FSlots);
        FShift = 64;
        for (size_t n = Capacity; n > 1; n /= 2) --FShift;
        FSize = 0;
        for (TSlot& s : old)
            if (s.Id != Key{}) Add(s.Id, std::move(s.Val));
    }

    std::vector<TSlot> FSlots;  // a power of two of them, or none
    size_t FSize = 0;
    unsigned FShift = 64;
};

} // namespace vcl
