// TComponentList: an ordered set of components, for the components an owner holds and the
// links of free notification. Appending, finding and removing take constant time (amortised)
// whatever the size and wherever the component stands, so filling an owner of many components
// and emptying it in any order stay linear; the order of insertion is kept, because streaming
// and notification follow it.
//
// A removal leaves a hole. Holes at either end are dropped at once; the others are closed when
// they make up half of the list. A position (At, IndexOf) is found without closing any: once a
// position is asked for while there are holes, the list keeps a count of the holes before each
// slot (THoleCount), so a position costs O(log n) and any mix of removals and positions stays
// amortised O(log n) a call. The positional look-ups, although const, so may build that count:
// a list belongs to one thread, the one that made it (the GUI thread, with the components it
// holds), and debug builds check that every call comes from that thread.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "classes/FlatTable.h"

namespace vcl {

class TComponent;

namespace detail {
// Counts the holes among the slots 0..Size() of a list (a Fenwick tree): how many lie before a
// slot, and which slot holds the n-th entry that is no hole, each in O(log n). Marking a hole,
// appending a slot and dropping slots from the back keep it up to date.
class THoleCount {
public:
    bool Built() const { return !FTree.empty(); }
    size_t Size() const { return FTree.empty() ? 0 : FTree.size() - 1; }
    // Counts the holes of Slots (nullptr marks one).
    void Build(const std::vector<TComponent*>& Slots);
    void Clear() { FTree.clear(); }
    void AppendEntry();               // a slot at the back that is no hole
    void MarkHole(size_t Slot);       // Slot, no hole before, is one now
    void Truncate(size_t Count);      // drops the slots from Count on
    size_t HolesBefore(size_t Slot) const;
    size_t SlotOfEntry(size_t Index) const;  // the slot of the entry with Index entries before it

private:
    size_t Prefix(size_t End) const;  // the holes in slots [0, End)
    std::vector<size_t> FTree;        // FTree[i]: the holes in slots [i - lowbit(i), i), from 1
};
} // namespace detail

class TComponentList {
public:
    // The recorded slot of a component in no list.
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);

    TComponentList() = default;
    // A list whose components record their own slot in the field Slot needs no table of slots.
    // A component can be in one such list at a time (its owner's): the field starts as kNoSlot,
    // goes back to it on removal, and debug builds check on Add that it is kNoSlot. The slots
    // follow the list's order (a larger slot is further back), though holes may lie between.
    explicit TComponentList(size_t TComponent::*Slot) : FSlotField(Slot) {}

    int Count() const { return static_cast<int>(FItems.size() - FHead - FHoles); }
    bool Empty() const { return Count() == 0; }
    bool Contains(const TComponent* C) const { return Find(C) != kAbsent; }
    // Appends C when it is not there yet; returns whether it was added.
    bool Add(TComponent* C);
    // Takes C out; returns whether it was there.
    bool Remove(TComponent* C);
    TComponent* Last() const { return Empty() ? nullptr : FItems.back(); }
    TComponent* At(int Index) const;              // 0 <= Index < Count()
    int IndexOf(const TComponent* C) const;       // -1 when absent
    std::vector<TComponent*> Items() const;       // a copy, in order

    // Calls Visit for every component in order. Visit must not change the list nor ask it for
    // a position.
    template <class F>
    void ForEach(F Visit) const {
        CheckThread();
        for (size_t i = FHead; i < FItems.size(); ++i)
            if (FItems[i]) Visit(FItems[i]);
    }

private:
    static constexpr size_t kAbsent = static_cast<size_t>(-1);
    // Short lists are searched; longer ones keep the slot of every component in a table.
    static constexpr size_t kIndexedFrom = 16;

    bool Indexed() const { return !FSlots.Empty(); }
    bool HoldsAtOwnSlot(const TComponent* C) const;
    size_t Find(const TComponent* C) const;
    void Append(TComponent* C);
    void DropEndHoles();
    void CountHoles() const;
    void Compact() const;
    void IndexSlots() const;
    void RecordSlots() const;
    void CheckThread() const;

    mutable std::vector<TComponent*> FItems;  // nullptr marks a hole
    mutable size_t FHead = 0;                 // FItems[0..FHead) are holes
    mutable size_t FHoles = 0;                // holes in FItems[FHead..)
    // The holes of FItems, counted once a position is asked for while there are holes, and
    // kept until the holes are closed or the list empties (not built before).
    mutable detail::THoleCount FHoleCount;
    // Without a slot field: the slot of every component once the list is long enough (empty
    // before).
    mutable TFlatTable<const TComponent*, size_t> FSlots;
    size_t TComponent::*FSlotField = nullptr;
    // The thread that made the list; debug builds check every call against it. Release builds
    // keep the field too, so that the class has one layout whatever a program is compiled with.
    [[maybe_unused]] std::thread::id FThread = std::this_thread::get_id();
};

} // namespace vcl
