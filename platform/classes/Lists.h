// TList: a list of untyped pointers; TBits: a growable array of bits.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "classes/Object.h"

namespace vcl {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
// <0 when Item1 sorts before Item2, 0 when equal, >0 after.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// Indexes out of range raise EListError "List index out of bounds (%d)".
class TList : public TObject {
public:
    TList() = default;
    ~TList() override = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    void SetCount(int NewCount);          // grows with nullptrs or shrinks (deleting)
    int Capacity() const { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int NewCapacity);    // never below Count

    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void* operator[](int Index) const { return Items(Index); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

    int Add(void* Item);                  // returns the new index
    void Insert(int Index, void* Item);   // 0 <= Index <= Count
    void Delete(int Index);
    int Remove(void* Item);               // deletes the first occurrence; its index or -1
    void* Extract(void* Item);            // removes without "deleting"; the item or nullptr
    int IndexOf(void* Item) const;        // first occurrence or -1
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void Pack();                          // removes every nullptr
    void Sort(const TListSortCompare& Compare);  // stable
    void Assign(const TList& Source);     // copies the pointers

    const std::vector<void*>& List() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    // Called after an item is added and after one is extracted or deleted (not for nullptr).
    virtual void Notify(void* Ptr, TListNotification Action);

private:
    void CheckIndex(int Index, int Limit) const;
    std::vector<void*> FItems;
};

// Setting a bit beyond Size grows the array; reading one beyond Size, or any negative index,
// raises EBitsError "Bits index out of range".
class TBits : public TObject {
public:
    int Size() const { return static_cast<int>(FBits.size()); }
    void SetSize(int Value);
    bool Bits(int Index) const;
    void SetBits(int Index, bool Value);
    bool operator[](int Index) const { return Bits(Index); }
    // Index of the first false bit; Size when every bit is set.
    int OpenBit() const;

private:
    std::vector<bool> FBits;
};

} // namespace vcl
