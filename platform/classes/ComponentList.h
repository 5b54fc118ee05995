// TComponentList: an ordered set of components, for the components an owner holds and the
// links of free notification. Appending, finding, and removing at either end take constant time
// (amortised) whatever the size, so filling and emptying an owner of many components stays
// linear; the order of insertion is kept, because streaming and notification follow it.
//
// A removal closes its gap at once by moving the entries on its shorter side, so the list never
// holds a hole and the look-ups (At, IndexOf) only read.
#pragma once

#include <cstddef>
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
    // goes back to it on removal, and debug builds check on Add that it is kNoSlot.
    explicit TComponentList(size_t TComponent::*Slot) : FSlotField(Slot) {}

    int Count() const { return static_cast<int>(FItems.size() - FHead); }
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

    // Calls Visit for every component in order. Visit must not change the list.
    template <class F>
    void ForEach(F Visit) const {
        for (size_t i = FHead; i < FItems.size(); ++i) Visit(FItems[i]);
    }

private:
    static constexpr size_t kAbsent = static_cast<size_t>(-1);
    // Short lists are searched; longer ones keep the slot of every component in a table.
    static constexpr size_t kIndexedFrom = 16;

    bool Indexed() const { return !FSlots.Empty(); }
    bool HoldsAtOwnSlot(const TComponent* C) const;
    size_t Find(const TComponent* C) const;
    void CloseGap(size_t Slot);
    void DropFront();
    void IndexSlots();
    void RecordSlots(size_t From, size_t To);

    std::vector<TComponent*> FItems;  // the components from FHead on
    size_t FHead = 0;                 // FItems[0..FHead) are left behind by removals at the front
    // Without a slot field: the slot of every component once the list is long enough (empty
    // before).
    TFlatTable<const TComponent*, size_t> FSlots;
    size_t TComponent::*FSlotField = nullptr;
};

} // namespace vcl
