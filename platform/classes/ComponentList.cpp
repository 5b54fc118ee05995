#include "classes/ComponentList.h"

#include <algorithm>
#include <cassert>

#include "classes/Component.h"

namespace vcl {

bool TComponentList::Add(TComponent* C) {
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
    CloseGap(slot);
    return true;
}

TComponent* TComponentList::At(int Index) const { return FItems[FHead + static_cast<size_t>(Index)]; }

int TComponentList::IndexOf(const TComponent* C) const {
    const size_t slot = Find(C);
    return slot == kAbsent ? -1 : static_cast<int>(slot - FHead);
}

std::vector<TComponent*> TComponentList::Items() const {
    return {FItems.begin() + static_cast<std::ptrdiff_t>(FHead), FItems.end()};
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

// Moves the entries on the shorter side of Slot over it: those before it up by one (the front
// moves back), or those after it down by one.
void TComponentList::CloseGap(size_t Slot) {
    const auto at = [this](size_t i) { return FItems.begin() + static_cast<std::ptrdiff_t>(i); };
    if (Slot - FHead < FItems.size() - 1 - Slot) {
        std::move_backward(at(FHead), at(Slot), at(Slot + 1));
        FItems[FHead++] = nullptr;
        RecordSlots(FHead, Slot + 1);
    } else {
        FItems.erase(at(Slot));
        RecordSlots(Slot, FItems.size());
    }
    DropFront();
}

// Gives the space left at the front back once it is half the list (or all of it).
void TComponentList::DropFront() {
    if (FHead == FItems.size()) {
        FItems.clear();
        FHead = 0;
        FSlots = {};
        return;
    }
    if (FHead <= FItems.size() / 2) return;
    FItems.erase(FItems.begin(), FItems.begin() + static_cast<std::ptrdiff_t>(FHead));
    FHead = 0;
    if (Indexed()) IndexSlots();
    else RecordSlots(0, FItems.size());
}

bool TComponentList::HoldsAtOwnSlot(const TComponent* C) const {
    const size_t slot = C->*FSlotField;
    return slot >= FHead && slot < FItems.size() && FItems[slot] == C;
}

// Writes the slots of the entries From..To where the list keeps them: in the components
// themselves or in the table.
void TComponentList::RecordSlots(size_t From, size_t To) {
    for (size_t i = From; i < To; ++i) {
        if (FSlotField) FItems[i]->*FSlotField = i;
        else if (Indexed()) *FSlots.Find(FItems[i]) = i;
    }
}

void TComponentList::IndexSlots() {
    FSlots.Clear();
    FSlots.Reserve(FItems.size());
    for (size_t i = FHead; i < FItems.size(); ++i) FSlots.Add(FItems[i], i);
}

} // namespace vcl
