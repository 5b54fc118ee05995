// TComponentList: an ordered set of components, for the components an owner holds and the
// links of free notification. Appending, finding and removing take constant time (amortised)
// whatever the size and wherever the component stands, so filling an owner of many components
// and emptying it in any order stay linear; the order of insertion is kept, because streaming
// and notification follow it.
//
// A removal leaves a hole. Holes at either end are dropped at once; the others are closed when
// they make up half of the list, or when a position is asked for (At, IndexOf). So the
// positional look-ups, although const, may rewrite the list and the slots it records: a list
// belongs to one thread, the one that made it (the GUI thread, with the components it holds),
// and debug builds check that every call comes from that thread.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "classes/FlatTable.h"

namespace vcl {

class TComponent;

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
    TComponent* At(int Index) const;              // 0 <= Index < Count(); closes the holes
    int IndexOf(const TComponent* C) const;       // -1 when absent; closes the holes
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
    void DropEndHoles();
    void Compact() const;
    void IndexSlots() const;
    void RecordSlots() const;
    void CheckThread() const;

    mutable std::vector<TComponent*> FItems;  // nullptr marks a hole
    mutable size_t FHead = 0;                 // FItems[0..FHead) are holes
    mutable size_t FHoles = 0;                // holes in FItems[FHead..)
    // Without a slot field: the slot of every component once the list is long enough (empty
    // before).
    mutable TFlatTable<const TComponent*, size_t> FSlots;
    size_t TComponent::*FSlotField = nullptr;
    // The thread that made the list; debug builds check every call against it. Release builds
    // keep the field too, so that the class has one layout whatever a program is compiled with.
    [[maybe_unused]] std::thread::id FThread = std::this_thread::get_id();
};

} // namespace vcl
