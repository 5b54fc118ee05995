/*
 * Implements a list of text lines, each paired with an object pointer: a generic base whose
 * operations are built only on a few abstract accessors, and a concrete vector-backed list that
 * adds sorting, duplicate rules and change notices. Base operations such as Add, Move, SetValues,
 * SetText and SetCommaText reach storage only through Count, Strings, Objects, SetStrings,
 * SetObjects, Insert, Delete and Clear. In the concrete list each of these mutators runs through
 * Changes, which fires OnChanging before and OnChange after the edit. A BeginUpdate/EndUpdate pair
 * turns a batch into one such pair of notices. Name=value helpers read lines in place through
 * StoredString where the list keeps them as strings.
 */
#include "classes/Strings.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "classes/Component.h"
#include "classes/MergeSort.h"
#include "classes/Streams.h"
#include "sysutils/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TStrings, TPersistent)
VCL_IMPLEMENT_CLASS(TStringList, TStrings)

// ---------------------------------------------------------------------------------------------
// TStrings

template <class F>
void TStrings::Updating(F Work) {
    // The hold is taken before BeginUpdate, so the list is still alive for the EndUpdate that
    // closes the batch, even if a handler frees the owning component.
    const TComponentHold hold(OwningComponent());
    BeginUpdate();
    try {
        Work();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Base lists never call this themselves; concrete lists use it for their own bounds checks.
void TStrings::IndexError(int Index) {
    throw EStringListError(Format("List index out of bounds (%d)", Index));
}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    return CompareText(S1, S2);
}

int TStrings::Add(const std::string& S) {
    const int index = Count();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    // Add may fire change handlers that could free the owner, and SetObjects still has to run on
    // this list afterwards.
    const TComponentHold hold(OwningComponent());
    const int index = Add(S);
    SetObjects(index, AObject);
    return index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    const TComponentHold hold(OwningComponent());
    // InsertObject does no bounds check of its own; Insert raises on a bad index before SetObjects
    // is reached.
    Insert(Index, S);
    SetObjects(Index, AObject);
}

void TStrings::AddStrings(const TStrings* Strings) {
    if (!Strings) return;
    Updating([&] {
        const int n = Strings->Count();   // fixed first: Strings may be this list
        for (int i = 0; i < n; ++i) AddObject(Strings->Strings(i), Strings->Objects(i));
    });
}

void TStrings::Exchange(int Index1, int Index2) {
    Updating([&] {
        // Line Index1 is copied out before it is overwritten, so both lines survive the swap.
        const std::string s = Strings(Index1);
        TObject* o = Objects(Index1);
        SetStrings(Index1, Strings(Index2));
        SetObjects(Index1, Objects(Index2));
        SetStrings(Index2, s);
        SetObjects(Index2, o);
    });
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Updating([&] {
        const std::string s = Strings(CurIndex);
        TObject* o = Objects(CurIndex);
        if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    });
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Strings(i), S) == 0) return i;
    return -1;
}

const std::string* TStrings::StoredString(int) const { return nullptr; }

namespace {
// Calls Read with line Index of List: the stored line, or a copy where the list keeps none.
template <class F>
auto ReadLine(const TStrings& List, const std::string* Stored, int Index, F Read) {
    if (Stored) return Read(*Stored);
    const std::string copy = List.Strings(Index);
    return Read(copy);
}
} // namespace

int TStrings::IndexOfName(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i) {
        // Only a name part of the same length is copied (lines compare equal only at the same
        // length, with or without regard to case): a long value is never read.
        const bool match = ReadLine(*this, StoredString(i), i, [&](const std::string& s) {
            const size_t eq = s.find('=');
            return eq == Name.size() && CompareStrings(s.substr(0, eq), Name) == 0;
        });
        if (match) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == AObject) return i;
    return -1;
}

std::string TStrings::Names(int Index) const {
    return ReadLine(*this, StoredString(Index), Index, [](const std::string& s) {
        const size_t eq = s.find('=');
        return eq == std::string::npos ? std::string() : s.substr(0, eq);
    });
}

std::string TStrings::ValueFromIndex(int Index) const {
    return ReadLine(*this, StoredString(Index), Index, [](const std::string& s) {
        const size_t eq = s.find('=');
        return eq == std::string::npos ? std::string() : s.substr(eq + 1);
    });
}

std::string TStrings::Values(const std::string& Name) const {
    const int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
    const TComponentHold hold(OwningComponent());
    int i = IndexOfName(Name);
    // An empty Value removes the name's line, or does nothing when no line has it. Otherwise a
    // missing line is first appended empty, then overwritten as "Name=Value".
    if (!Value.empty()) {
        if (i < 0) i = Add("");
        SetStrings(i, Name + "=" + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::Text() const {
    std::string text;
    AppendText(text);
    return text;
}

void TStrings::AppendText(std::string& Out) const {
    // Sums each line's length plus 2 for CR LF, so Out is reserved once before any line is copied.
    size_t size = Out.size();
    for (int i = 0; i < Count(); ++i)
        size += ReadLine(*this, StoredString(i), i, [](const std::string& s) { return s.size(); }) + 2;
    Out.reserve(size);
    for (int i = 0; i < Count(); ++i) {
        ReadLine(*this, StoredString(i), i, [&](const std::string& s) {
            Out += s;
            // The value is unused; the lambda returns one only because ReadLine returns whatever
            // Read gives.
            return 0;
        });
        Out += "\r\n";
    }
}

void TStrings::SetText(const std::string& Value) {
    Updating([&] {
        Clear();
        size_t i = 0;
        const size_t n = Value.size();
        while (i < n) {
            const size_t start = i;
            while (i < n && Value[i] != '\r' && Value[i] != '\n') ++i;
            Add(Value.substr(start, i - start));
            if (i < n && Value[i] == '\r') ++i;
            if (i < n && Value[i] == '\n') ++i;
        }
    });
}

namespace {
// NUL, control bytes and the space are covered by the <= ' ' test, since the reader treats all of
// them as separators.
bool NeedsQuotes(const std::string& S) {
    for (char c : S)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') return true;
    return false;
}
// Separating blanks: every byte up to ' ', NUL included (a NUL must not stall the reader).
bool IsCommaBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
} // namespace

std::string TStrings::CommaText() const {
    // A lone empty line is written as two quotes; an empty result would read back as an empty
    // list.
    if (Count() == 1 && Strings(0).empty()) return "\"\"";
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        const std::string s = Strings(i);
        if (i > 0) text += ',';
        // Example: the line 'a "b"' becomes "a ""b""" (quoted, inner quotes doubled), while an
        // empty line among others is written bare, giving "a,,b".
        text += NeedsQuotes(s) ? "\"" + StringReplaceAll(s, "\"", "\"\"") + "\"" : s;
    }
    return text;
}

void TStrings::SetCommaText(const std::string& Value) {
    Updating([&] {
        Clear();
        size_t i = 0;
        const size_t n = Value.size();
        auto skipBlanks = [&] { while (i < n && IsCommaBlank(Value[i])) ++i; };
        skipBlanks();
        while (i < n) {
            std::string item;
            // Inside quotes everything is kept, blanks and commas included, and a doubled quote
            // yields one quote. Example: "x ""y""", z w reads as x "y", z, w.
            if (Value[i] == '"') {
                for (++i; i < n; ++i) {
                    if (Value[i] == '"') {
                        if (i + 1 < n && Value[i + 1] == '"') { item += '"'; ++i; }
                        else { ++i; break; }
                    } else {
                        item += Value[i];
                    }
                }
            } else {
                // An unquoted item ends at the first blank or comma, so a comma right after a
                // separator gives an empty item, as in "a,,b".
                const size_t start = i;
                while (i < n && static_cast<unsigned char>(Value[i]) > ' ' && Value[i] != ',') ++i;
                item = Value.substr(start, i - start);
            }
            Add(item);
            skipBlanks();
            // At most one comma is consumed between items, so each extra comma starts another,
            // empty, item.
            if (i < n && Value[i] == ',') {
                ++i;
                skipBlanks();
            }
        }
    });
}

void TStrings::BeginUpdate() {
    const TComponentHold hold(OwningComponent());
    // SetUpdateState(true) runs before the increment, so TStringList::Changing still sees a count
    // of 0 and fires OnChanging once for the whole batch.
    if (FUpdateCount == 0) SetUpdateState(true);   // sees the count still 0
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    const TComponentHold hold(OwningComponent());
    // The count is decremented before SetUpdateState(false), so Changed sees 0 and fires OnChange.
    // An EndUpdate with no open batch does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

bool TStrings::Equals(const TStrings* Other) const {
    // Only texts are compared, with exact case; objects are not compared.
    if (!Other || Other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Strings(i) != Other->Strings(i)) return false;
    return true;
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TStrings*>(Source)) {
        // Assigning a list to itself returns early; Clear would otherwise empty the source before
        // it is copied.
        if (src == this) return;
        Updating([&] {
            Clear();
            AddStrings(src);
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::LoadFromStream(TStream* Stream) { SetText(Stream->ReadRemaining()); }

void TStrings::SaveToStream(TStream* Stream) const { Stream->WriteString(Text()); }

void TStrings::LoadFromFile(const std::string& FileName) {
    // The share flag is accepted and ignored by TFileStream.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::SaveToFile(const std::string& FileName) const {
    // fmCreate creates the file or truncates an existing one.
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

// ---------------------------------------------------------------------------------------------
// TStringList

namespace {
[[noreturn]] void SortedListError() {
    throw EStringListError("Operation not allowed on sorted string list");
}
} // namespace

TStringList::~TStringList() {
    // Both event handler lists are emptied at the start of destruction.
    OnChange.Clear();
    OnChanging.Clear();
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
}

std::string TStringList::Strings(int Index) const {
    CheckIndex(Index);
    // Returns a copy; StoredString gives the stored line itself.
    return FList[static_cast<size_t>(Index)].FString;
}

TObject* TStringList::Objects(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

// The handlers of either notice may free the component the list belongs to, and the list with
// it: held, both stay until the change has been made and announced.
template <class F>
void TStringList::Changes(F Change) {
    const TComponentHold hold(OwningComponent());
    Changing();
    Change();
    Changed();
}

void TStringList::SetStrings(int Index, const std::string& S) {
    // Rewriting a line could break the sort order, so sorted lists refuse it. SetObjects below
    // stays allowed on them.
    if (FSorted) SortedListError();
    CheckIndex(Index);
    Changes([&] { FList[static_cast<size_t>(Index)].FString = S; });
}

void TStringList::SetObjects(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changes([&] { FList[static_cast<size_t>(Index)].FObject = AObject; });
}

void TStringList::Insert(int Index, const std::string& S) {
    if (FSorted) SortedListError();
    if (Index < 0 || Index > Count()) IndexError(Index);
    InsertItem(Index, S, nullptr);
}

template <class S>
void TStringList::InsertItem(int Index, S&& Str, TObject* AObject) {
    Changes([&] {
        // Appending at FCount reuses a kept spare line, so assigning the text can reuse that
        // string's buffer. Any other place inserts a new Item and shifts the rest, spare lines
        // included.
        if (static_cast<size_t>(Index) == FCount && FCount < FList.size()) {
            Item& item = FList[FCount];
            item.FString = std::forward<S>(Str);
            item.FObject = AObject;
        } else {
            FList.insert(FList.begin() + Index, Item{std::string(std::forward<S>(Str)), AObject});
        }
        ++FCount;
    });
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changes([&] {
        // Erasing also shifts any spare lines kept past FCount, so they stay behind the live ones.
        FList.erase(FList.begin() + Index);
        --FCount;
    });
}

// Short lines stay in place for the next lines appended (a list filled and cleared over and
// over, such as a parser's attribute list, then allocates nothing per line); long ones give
// their memory back.
void TStringList::Clear() {
    // An empty list returns before Changes, so clearing it sends no notices.
    if (FCount == 0) return;
    Changes([&] {
        constexpr size_t kSpareLines = 64, kSpareLength = 256;
        for (size_t i = 0; i < FCount; ++i) {
            Item& item = FList[i];
            item.FObject = nullptr;
            // Example: a line with capacity 1000 is swapped for an empty string and frees its
            // buffer, while one with capacity 100 keeps it. More than 64 Items are cut back to 64.
            if (item.FString.capacity() > kSpareLength) std::string().swap(item.FString);
        }
        FCount = 0;
        if (FList.size() > kSpareLines) FList.resize(kSpareLines);
    });
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::Add(std::string&& S) {
    // A sorted list goes through the virtual Add, which runs AddObject and places the line by
    // Find.
    if (FSorted) return Add(static_cast<const std::string&>(S));
    const int index = Count();
    InsertItem(index, std::move(S), nullptr);
    return index;
}

int TStringList::Add(const char* S, size_t Length) {
    if (FSorted) return Add(std::string(S, Length));
    const int index = Count();
    InsertItem(index, std::string_view(S, Length), nullptr);
    return index;
}

int TStringList::AddObject(const std::string& S, TObject* AObject) {
    // Count() is the place for an unsorted list. For a sorted one, Find overwrites index with the
    // sorted place. With dupAccept, the new line goes before any existing equal ones, because Find
    // gives the first of them.
    int index = Count();
    if (FSorted && Find(S, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    // Whole Items are swapped, moving the strings instead of copying them. Sorted lists allow
    // this, even though it can break their order.
    Changes([&] { std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]); });
}

int TStringList::IndexOf(const std::string& S) const {
    // Only a sorted list uses the binary search; on an unsorted one Find's answer would mean
    // nothing.
    if (!FSorted) return TStrings::IndexOf(S);
    int index = -1;
    return Find(S, index) ? index : -1;
}

bool TStringList::Find(const std::string& S, int& Index) const {
    // The first line not sorting before S.
    int lo = 0, hi = Count();
    while (lo < hi) {
        // Example: over lines "a", "c" with S "b", mid 1 ("c") sets hi to 1, then mid 0 ("a") sets
        // lo to 1. Index becomes 1 and the result is false.
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FList[static_cast<size_t>(mid)].FString, S) < 0) lo = mid + 1;
        else hi = mid;
    }
    Index = lo;
    return lo < Count() && CompareStrings(FList[static_cast<size_t>(lo)].FString, S) == 0;
}

void TStringList::Sort() {
    if (Count() < 2) return;
    Changes([&] {
        // Spare lines past FCount are dropped, so only live lines are sorted.
        FList.resize(FCount);
        detail::MergeSort(FList, [this](const Item& a, const Item& b) {
            return CompareStrings(a.FString, b.FString) < 0;
        });
    });
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
    if (Count() < 2 || !Compare) return;
    const TComponentHold hold(OwningComponent());  // Compare may free it too
    // Sort a permutation so that Compare always sees the list as it was.
    FList.resize(FCount);
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    // Only the index permutation is reordered while Compare runs; FList is untouched until the
    // reorder inside Changes.
    detail::MergeSort(order, [&](int a, int b) { return Compare(this, a, b) < 0; });
    Changes([&] {
        std::vector<Item> sorted;
        sorted.reserve(FList.size());
        for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
        FList.swap(sorted);
    });
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    const TComponentHold hold(OwningComponent());  // the change handlers of the sort may free it
    // The lines are sorted before FSorted becomes true; clearing Sorted leaves the order as it is.
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // Order depends on the comparison, so a sorted list is re-sorted under the new case rule.
    if (FSorted) Sort();
}

void TStringList::AppendText(std::string& Out) const {
    size_t size = Out.size();
    // Example: lines "a" and "bc" add 3 + 4 bytes, and Out gains "a\r\nbc\r\n". The bytes are
    // copied straight into the space made by resize.
    for (size_t i = 0; i < FCount; ++i) size += FList[i].FString.size() + 2;
    const size_t at = Out.size();
    Out.resize(size);
    char* out = Out.data() + at;
    for (size_t i = 0; i < FCount; ++i) {
        const std::string& line = FList[i].FString;
        std::memcpy(out, line.data(), line.size());
        out += line.size();
        *out++ = '\r';
        *out++ = '\n';
    }
}

int TStringList::IndexOfName(const std::string& Name) const {
    const size_t n = Name.size();
    // Only ASCII a to z are folded.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (size_t i = 0; i < FCount; ++i) {
        const std::string& s = FList[i].FString;
        // A line matches only when its first '=' is at position n, so the name part has exactly
        // Name's length. Example: "KEY=1" matches "key" when case is ignored, while "KEY" and
        // "K=Y=1" do not.
        if (s.size() <= n || s[n] != '=' || s.find('=') != n) continue;
        const bool same = FCaseSensitive
            ? s.compare(0, n, Name) == 0
            : std::equal(Name.begin(), Name.end(), s.begin(), [&](char a, char b) { return upper(a) == upper(b); });
        if (same) return static_cast<int>(i);
    }
    return -1;
}

const std::string* TStringList::StoredString(int Index) const {
    CheckIndex(Index);
    // The pointer refers to the stored line and stays valid only until the list changes.
    return &FList[static_cast<size_t>(Index)].FString;
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

void TStringList::Changing() {
    // During an update batch the per-edit notices are suppressed; SetUpdateState fires them once,
    // at the start and end of the batch.
    if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating) Changing();
    else Changed();
}

} // namespace vcl
