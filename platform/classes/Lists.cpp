/*
 * Implements TList as a std::vector of pointers that reports each non-null pointer it adds,
 * deletes or extracts through the virtual Notify, and TBits as a std::vector<bool> that grows when
 * a bit past its end is set. Index checks throw before any change, so a failed call leaves the
 * list as it was.
 */
#include "classes/Lists.h"

#include <algorithm>

#include "classes/MergeSort.h"
#include "sysutils/SysUtils.h"

namespace vcl {

// Limit is Count for existing items and Count + 1 for Insert, which may place an item at the end.
void TList::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index >= Limit) throw EListError(Format("List index out of bounds (%d)", Index));
}

void TList::Notify(void*, TListNotification) {}

// Shrinks by deleting from the end one item at a time, so every non-null item removed gets
// lnDeleted; the nullptr slots added when growing get no notice. Example: Count 5, NewCount 2
// deletes indexes 4, 3, then 2.
void TList::SetCount(int NewCount) {
    if (NewCount < 0) throw EListError(Format("List count out of bounds (%d)", NewCount));
    while (Count() > NewCount) Delete(Count() - 1);
    FItems.resize(static_cast<size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count()) throw EListError(Format("List capacity out of bounds (%d)", NewCapacity));
    FItems.reserve(static_cast<size_t>(NewCapacity));
}

void* TList::Items(int Index) const {
    CheckIndex(Index, Count());
    return FItems[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
    CheckIndex(Index, Count());
    void*& slot = FItems[static_cast<size_t>(Index)];
    // Storing the same pointer again sends no notices; otherwise the old item is reported deleted
    // before the new one is reported added.
    if (slot == Item) return;
    void* old = slot;
    slot = Item;
    if (old) Notify(old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

int TList::Add(void* Item) {
    FItems.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    CheckIndex(Index, Count() + 1);
    FItems.insert(FItems.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    CheckIndex(Index, Count());
    void* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* Item) {
    const int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

// Reports lnExtracted instead of lnDeleted for the first occurrence it removes.
void* TList::Extract(void* Item) {
    const int i = IndexOf(Item);
    if (i < 0) return nullptr;
    FItems.erase(FItems.begin() + i);
    if (Item) Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const {
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() {
    SetCount(0);
    FItems.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

// Erase then insert leaves the item at NewIndex: [A,B,C,D] with Move(0, 2) gives [B,C,A,D]. No
// notices are sent.
void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(NewIndex, Count());
    void* item = Items(CurIndex);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Pack() {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

void TList::Sort(const TListSortCompare& Compare) {
    // Turns the three-way Compare into a less-than test; MergeSort keeps equal items in their
    // order.
    detail::MergeSort(FItems, [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList::Assign(const TList& Source) {
    // Without this, Clear would empty Source before it was copied. Each copied non-null pointer is
    // reported lnAdded.
    if (&Source == this) return;
    Clear();
    for (void* p : Source.FItems) Add(p);
}

// ---------------------------------------------------------------------------------------------

namespace {
[[noreturn]] void BitsError() { throw EBitsError("Bits index out of range"); }
} // namespace

void TBits::SetSize(int Value) {
    if (Value < 0) BitsError();
    FBits.resize(static_cast<size_t>(Value), false);
}

bool TBits::Bits(int Index) const {
    if (Index < 0 || Index >= Size()) BitsError();
    return FBits[static_cast<size_t>(Index)];
}

void TBits::SetBits(int Index, bool Value) {
    // INT32_MAX is refused because Index + 1 would overflow. Example: Size 3, SetBits(7, true)
    // gives Size 8 with bits 3 to 6 false.
    if (Index < 0 || Index == INT32_MAX) BitsError();
    if (Index >= Size()) SetSize(Index + 1);
    FBits[static_cast<size_t>(Index)] = Value;
}

int TBits::OpenBit() const {
    const auto it = std::find(FBits.begin(), FBits.end(), false);
    return static_cast<int>(it - FBits.begin());
}

} // namespace vcl
