#include "classes/ComponentList.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "classes/Component.h"

namespace vcl {

bool TComponentList::Add(TComponent* C) {
    CheckThread();
    if (!C) return false;
    if (FSlotField) {
        if (HoldsAtOwnSlot(C)) return false;
        assert(C->*FSlotField == kNoSlot && "a component records its slot in one list at a time");
        C->*FSlotField = FItems.size();
        Append(C);
        return true;
    }
    if (Indexed()) {
        if (!FSlots.TryAdd(C, FItems.size()).second) return false;
        Append(C);
        return true;
    }
    if (Contains(C)) return false;
    Append(C);
    if (FItems.size() >= kIndexedFrom) IndexSlots();
    return true;
}

bool TComponentList::Remove(TComponent* C) {
    CheckThread();
    size_t slot = kAbsent;
    if (FSlotField) {
        if (!HoldsAtOwnSlot(C)) return false;
        slot = C->*FSlotField;
        C->*FSlotField = kNoSlot;
    } else if (Indexed()) {
        if (!FSlots.Take(C, slot)) return false;
    } else {
        slot = Find(C);
        if (slot == kAbsent) return false;
    }
    FItems[slot] = nullptr;
    ++FHoles;
    if (FHoleCount.Built()) FHoleCount.MarkHole(slot);
    DropEndHoles();
    if (FHead + FHoles > FItems.size() / 2) Compact();
    return true;
}

TComponent* TComponentList::At(int Index) const {
    CheckThread();
    if (!FHoles) return FItems[FHead + static_cast<size_t>(Index)];
    CountHoles();
    return FItems[FHoleCount.SlotOfEntry(static_cast<size_t>(Index))];
}

int TComponentList::IndexOf(const TComponent* C) const {
    CheckThread();
    const size_t slot = Find(C);
    if (slot == kAbsent) return -1;
    if (!FHoles) return static_cast<int>(slot - FHead);
    CountHoles();
    return static_cast<int>(slot - FHoleCount.HolesBefore(slot));
}

std::vector<TComponent*> TComponentList::Items() const {
    std::vector<TComponent*> items;
    items.reserve(static_cast<size_t>(Count()));
    ForEach([&](TComponent* c) { items.push_back(c); });
    return items;
}

size_t TComponentList::Find(const TComponent* C) const {
    if (!C) return kAbsent;
    if (FSlotField) return HoldsAtOwnSlot(C) ? C->*FSlotField : kAbsent;
    if (Indexed()) {
        const size_t* found = FSlots.Find(C);
        return found ? *found : kAbsent;
    }
    auto it = std::find(FItems.begin() + static_cast<std::ptrdiff_t>(FHead), FItems.end(), C);
    return it == FItems.end() ? kAbsent : static_cast<size_t>(it - FItems.begin());
}

void TComponentList::Append(TComponent* C) {
    FItems.push_back(C);
    if (FHoleCount.Built()) FHoleCount.AppendEntry();
}

// Drops the holes at either end (each end is then a component), and forgets everything once
// the list is empty. The slots before FHead stay holes in the count.
void TComponentList::DropEndHoles() {
    for (; FItems.size() > FHead && !FItems.back(); --FHoles) FItems.pop_back();
    for (; FHead < FItems.size() && !FItems[FHead]; --FHoles) ++FHead;
    if (FHoleCount.Built()) FHoleCount.Truncate(FItems.size());
    if (FHead < FItems.size()) return;
    FItems.clear();
    FHead = 0;
    FSlots = {};
    FHoleCount.Clear();
}

// Counts the holes when they are not counted yet. The count is kept until the next Compact,
// so it is built at most once between two closings of the holes; a closing comes after
// removals of half the list, and before the first one the additions pay for building it.
void TComponentList::CountHoles() const {
    if (!FHoleCount.Built()) FHoleCount.Build(FItems);
}

// Closes every hole, moving the components to the front, and records their new slots.
void TComponentList::Compact() const {
    auto kept = std::remove(FItems.begin(), FItems.end(), nullptr);
    FItems.erase(kept, FItems.end());
    FHead = 0;
    FHoles = 0;
    FHoleCount.Clear();
    if (FSlotField) RecordSlots();
    else if (Indexed()) IndexSlots();
}

bool TComponentList::HoldsAtOwnSlot(const TComponent* C) const {
    const size_t slot = C->*FSlotField;
    return slot >= FHead && slot < FItems.size() && FItems[slot] == C;
}

void TComponentList::RecordSlots() const {
    for (size_t i = FHead; i < FItems.size(); ++i)
        if (FItems[i]) FItems[i]->*FSlotField = i;
}

void TComponentList::IndexSlots() const {
    FSlots.Clear();
    FSlots.Reserve(FItems.size());
    for (size_t i = FHead; i < FItems.size(); ++i)
        if (FItems[i]) FSlots.Add(FItems[i], i);
}

namespace detail {

namespace {
// The lowest set bit of i: the length of the range FTree[i] counts.
size_t LowBit(size_t i) { return i & (~i + 1); }
} // namespace

void THoleCount::Build(const std::vector<TComponent*>& Slots) {
    const size_t n = Slots.size();
    FTree.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        FTree[i] += Slots[i - 1] ? 0 : 1;
        const size_t parent = i + LowBit(i);
        if (parent <= n) FTree[parent] += FTree[i];
    }
}

void THoleCount::AppendEntry() {
    const size_t i = FTree.size();
    FTree.push_back(Prefix(i - 1) - Prefix(i - LowBit(i)));
}

void THoleCount::MarkHole(size_t Slot) {
    for (size_t i = Slot + 1; i < FTree.size(); i += LowBit(i)) ++FTree[i];
}

void THoleCount::Truncate(size_t Count) {
    if (Count < Size()) FTree.resize(Count + 1);
}

size_t THoleCount::HolesBefore(size_t Slot) const { return Prefix(Slot); }

size_t THoleCount::Prefix(size_t End) const {
    size_t holes = 0;
    for (size_t i = End; i > 0; i -= LowBit(i)) holes += FTree[i];
    return holes;
}

// Walks down the tree from its largest power of two, taking every range whose entries do not
// reach the one wanted: what is taken then ends right before its slot.
size_t THoleCount::SlotOfEntry(size_t Index) const {
    const size_t n = Size();
    size_t taken = 0, wanted = Index + 1;
    for (size_t step = std::bit_floor(n); step; step >>= 1) {
        if (taken + step > n) continue;
        const size_t entries = step - FTree[taken + step];
        if (entries < wanted) {
            taken += step;
            wanted -= entries;
        }
    }
    return taken;
}

} // namespace detail

void TComponentList::CheckThread() const {
#ifndef NDEBUG
    assert(FThread == std::this_thread::get_id() && "a component list is used by the thread that made it");
#endif
}

} // namespace vcl
