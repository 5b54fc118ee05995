// TStrings (abstract list of strings with an object per line) and TStringList (the concrete,
// optionally sorted list).
//
// Text joins every line with CR LF (the last one too); SetText splits at CR LF, LF or CR.
// Name=value lines: Names(i) is the text before the first '=', Values(Name) the text after it
// on the first line whose name equals Name without regard to ASCII case. IndexOf and
// IndexOfName also ignore case (unless CaseSensitive is set on a TStringList).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "classes/Events.h"
#include "classes/Persistent.h"

namespace vcl {

class TComponent;
class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
    VCL_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // The list itself: concrete lists implement these.
    virtual int Count() const = 0;
    virtual std::string Strings(int Index) const = 0;
    virtual TObject* Objects(int Index) const = 0;
    virtual void SetStrings(int Index, const std::string& S) = 0;
    virtual void SetObjects(int Index, TObject* AObject) = 0;
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    std::string operator[](int Index) const { return Strings(Index); }

    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    void AddStrings(const TStrings* Strings);
    void Append(const std::string& S) { Add(S); }
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);

    virtual int IndexOf(const std::string& S) const;   // first match, ignoring case; -1
    virtual int IndexOfName(const std::string& Name) const;  // first name=... match, ignoring case; -1
    int IndexOfObject(const TObject* AObject) const;

    std::string Names(int Index) const;           // "" when the line has no '='
    std::string Values(const std::string& Name) const;     // "" when no line has the name
    // Sets the value of the first line with that name, appends "Name=Value" when none has it,
    // and deletes the line when Value is empty.
    void SetValues(const std::string& Name, const std::string& Value);
    std::string ValueFromIndex(int Index) const;  // the text after the first '='

    virtual std::string Text() const;
    // Appends what Text gives to Out (lines are read in place where the list keeps them).
    virtual void AppendText(std::string& Out) const;
    virtual void SetText(const std::string& Value);
    // Items separated by ','; an item holding a blank, ',', '"' or a control character is
    // quoted with '"' (inner quotes doubled). Reading also separates at unquoted blanks.
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    bool Equals(const TStrings* Strings) const;   // same texts in the same order
    void Assign(TPersistent* Source) override;    // texts and objects of another TStrings

    virtual void LoadFromStream(TStream* Stream); // the rest of the stream as Text
    virtual void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

protected:
    // The component the list is part of (a memo's lines belong to the memo), or nullptr. Its
    // change handlers may free that component, and the list with it: an operation that goes on
    // after a change holds it (see TComponentHold) until the operation ends.
    virtual TComponent* OwningComponent() const { return nullptr; }
    // Called with true when the first BeginUpdate starts and false when the last EndUpdate ends.
    virtual void SetUpdateState(bool Updating);
    // How IndexOf, IndexOfName and sorting compare lines: CompareText by default.
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    // Raises EStringListError "List index out of bounds (%d)".
    [[noreturn]] static void IndexError(int Index);
    // The stored line itself, when the list keeps its lines as strings (nullptr otherwise), so
    // that name look-ups read lines in place instead of copying them.
    virtual const std::string* StoredString(int Index) const;

private:
    // Runs Work between BeginUpdate and EndUpdate (also when it throws), with the owning
    // component held.
    template <class F> void Updating(F Work);

    int FUpdateCount = 0;
};

class TStringList;
// Compares two lines of a list for CustomSort: <0, 0, >0.
using TStringListSortCompare = int (*)(TStringList* List, int Index1, int Index2);

class TStringList : public TStrings {
    VCL_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FCount); }
    std::string Strings(int Index) const override;
    TObject* Objects(int Index) const override;
    void SetStrings(int Index, const std::string& S) override;
    void SetObjects(int Index, TObject* AObject) override;
    // Raises EStringListError "Operation not allowed on sorted string list" when Sorted.
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;

    // On a sorted list the line goes to its sorted place; Duplicates decides what an equal line
    // does: dupIgnore returns the existing index, dupError raises EStringListError
    // "String list does not allow duplicates".
    int Add(const std::string& S) override;
    using TStrings::Add;
    // Appends S by moving it (an unsorted list; a sorted one adds a copy in its place).
    int Add(std::string&& S);
    // Appends the Length bytes at S (an unsorted list reuses a kept line's memory for them).
    int Add(const char* S, size_t Length);
    int AddObject(const std::string& S, TObject* AObject) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const std::string& S) const override;
    // Compares the names in place (with regard to case when CaseSensitive).
    int IndexOfName(const std::string& Name) const override;
    void AppendText(std::string& Out) const override;

    // Binary search of a sorted list: true when found; Index is the match or insertion place.
    virtual bool Find(const std::string& S, int& Index) const;
    virtual void Sort();
    void CustomSort(TStringListSortCompare Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& S1, const std::string& S2) const override;
    const std::string* StoredString(int Index) const override;

private:
    struct Item {
        std::string FString;
        TObject* FObject = nullptr;
    };
    // S is a const std::string& or a std::string_view (copied into a kept line's memory) or a
    // std::string&& (moved).
    template <class S> void InsertItem(int Index, S&& Str, TObject* AObject);
    // Runs Change between Changing and Changed, with the owning component held.
    template <class F> void Changes(F Change);
    void CheckIndex(int Index) const;

    // The lines, then (from FCount on) lines of earlier contents, kept only for their memory,
    // which the next lines appended reuse.
    std::vector<Item> FList;
    size_t FCount = 0;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
};

} // namespace vcl
