#include "classes/ComponentList.h"

#include <algorithm>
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
        FItems.push_back(C);
        return true;
    }
    if (Indexed()) {
        if (!FSlots.TryAdd(C, FItems.size()).second) return false;
        FItems.push_back(C);
        return true;
    }
    if (Contains(C)) return false;
    FItems.push_back(C);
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
    DropEndHoles();
    if (FHead + FHoles > FItems.size() / 2) Compact();
    return true;
}

TComponent* TComponentList::At(int Index) const {
    CheckThread();
    if (FHoles) Compact();
    return FItems[FHead + static_cast<size_t>(Index)];
}

int TComponentList::IndexOf(const TComponent* C) const {
    CheckThread();
    if (FHoles && Contains(C)) Compact();
    const size_t slot = Find(C);
    return slot == kAbsent ? -1 : static_cast<int>(slot - FHead);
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

// Drops the holes at either end (each end is then a component), and forgets everything once
// the list is empty.
void TComponentList::DropEndHoles() {
    for (; FItems.size() > FHead && !FItems.back(); --FHoles) FItems.pop_back();
    for (; FHead < FItems.size() && !FItems[FHead]; --FHoles) ++FHead;
    if (FHead < FItems.size()) return;
    FItems.clear();
    FHead = 0;
    FSlots = {};
}

// Closes every hole, moving the components to the front, and records their new slots.
void TComponentList::Compact() const {
    auto kept = std::remove(FItems.begin(), FItems.end(), nullptr);
    FItems.erase(kept, FItems.end());
    FHead = 0;
    FHoles = 0;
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

void TComponentList::CheckThread() const {
#ifndef NDEBUG
    assert(FThread == std::this_thread::get_id() && "a component list is used by the thread that made it");
#endif
}

} // namespace vcl
