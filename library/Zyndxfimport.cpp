#include "Zyndxfimport.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "Zynmath.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "sysutils/ScopeExit.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const int32_t ColorArray[17] = {
    0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x808080, 0xFFFFFF,
};

namespace {

int32_t gUnifiedId = 0;

// The drawing colours that differ from white, by colour number (red in the low byte).
struct TPalletEntry {
    int32_t Number;
    int32_t Color;
};
constexpr TPalletEntry kPallet[] = {
    {11, 0x9090FF}, {21, 0x90ACFF}, {23, 0x7E7EE2}, {31, 0x90C8FF},  {33, 0xFFFFFF},
    {39, 0x2E3D4D}, {53, 0x00C3C3}, {145, 0xA4A45F}, {153, 0xA4835F}, {155, 0xC39A71},
};

// A code line: decimal digits with blanks anywhere; empty is 0. Anything else, or a number
// beyond the 32-bit range, makes the line invalid (-1).
int32_t ParseCode(const char* Line, size_t Length) {
    int64_t value = 0;
    for (size_t i = 0; i < Length; ++i) {
        const char c = Line[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return -1;
    }
    return static_cast<int32_t>(value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpaces(const char* Text) {
    while (*Text == ' ') ++Text;
    return Text;
}

// A zero-terminated decimal of at most 19 digits with at most 22 after the point and no
// exponent ("-12.25", "7", ".5"), whose digits as an integer are exact in a double: then the
// one division by an exact power of ten rounds correctly, giving what from_chars gives.
bool ReadPlainDecimal(const char* Text, double& Value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *Text == '-';
    const char* p = Text + negative;
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    for (; IsDigit(*p); ++p, ++count) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    if (*p == '.')
        for (++p; IsDigit(*p); ++p, ++count, ++decimals) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    while (*p == ' ') ++p;
    if (*p != '\0' || count == 0 || count > 19 || decimals > 22 || digits > (uint64_t(1) << 53)) return false;
    const double v = static_cast<double>(digits) / kPowers[decimals];
    Value = negative ? -v : v;
    return true;
}

double Component(const TZynMathVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void SetComponent(TZynMathVector& v, int k, double d) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = d; }

bool SameVector(const TZynMathVector& a, const TZynMathVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A reference that would close a ring of blocks is refused in the scene graph's own words.
constexpr const char* kRingRefusal = "Can not create a link to myself.";

double ClampedArcCos(double d) { return std::acos(std::clamp(d, -1.0, 1.0)); }

// Empties a container and gives back its memory, so that emptying it again costs nothing.
template <class Container>
void Release(Container& c) {
    Container().swap(c);
}

int64_t SaturatedSum(int64_t a, int64_t b) {
    int64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int64_t>::max() : sum;
}

} // namespace

// What a node reaches when every link is followed: its objects (as the scene's item count has
// them, the anchor's included) and its links, each counted once for every path to it, and the
// height of its subtree (1 for a node without child nodes, links followed, the anchor not).
// Nodes met before are remembered, so a block shared by many references is counted once; a node
// must not change once it was counted.
class TZynDXFImport::TReachCounter {
public:
    struct TReach {
        int64_t Items = 0;
        int64_t Links = 0;
        int32_t Height = 1;
    };
    TReach Of(const TZynNode* Node) {
        if (auto known = FKnown.find(Node); known != FKnown.end()) return known->second;
        TReach reach;
        for (int32_t i = 0; i < Node->Count(); ++i) {
            TZynRender* item = Node->GetItems(i);
            if (!item) continue;
            auto* child = dynamic_cast<const TZynNode*>(item);
            if (!child) {
                reach.Items = SaturatedSum(reach.Items, 1);
                continue;
            }
            const TReach below = Of(child);
            reach.Height = std::max(reach.Height, below.Height + 1);
            reach.Items = SaturatedSum(reach.Items, below.Items);
            reach.Links = SaturatedSum(reach.Links, below.Links);
            if (Node->IsIndirect(i)) reach.Links = SaturatedSum(reach.Links, 1);
        }
        if (const TZynAnchor* anchor = Node->Anchor()) reach.Items = SaturatedSum(reach.Items, Of(anchor).Items);
        FKnown[Node] = reach;
        return reach;
    }

private:
    std::unordered_map<const TZynNode*, TReach> FKnown;
};

int32_t getunifiedId() {
    // Wraps instead of overflowing in a (very) long-running program.
    gUnifiedId = gUnifiedId == std::numeric_limits<int32_t>::max() ? 1 : gUnifiedId + 1;
    return gUnifiedId;
}

void ZyndxfimportInitialization() { gUnifiedId = 0; }

VCL_IMPLEMENT_CLASS_PROPS(TZynDXFImport, TZynCustomExchange, [](TPropertyBuilder<TZynDXFImport>& p) {
    p.Event("OnProgress", static_cast<TZynProgressEvent TZynDXFImport::*>(&TZynCustomExchange::OnProgress));
    p.Reference("ObjectNode", &TZynDXFImport::ObjectNode, &TZynDXFImport::SetObjectNode,
                TZynNode::StaticClass());
})

TZynDXFImport::TZynDXFImport(TComponent* AOwner) : TZynCustomExchange(AOwner) {}

TZynDXFImport::~TZynDXFImport() = default;

void TZynDXFImport::Clear() {
    const TComponentHold hold(this);  // the message list's handlers may free this importer
    TZynCustomExchange::Clear();
    FoundIndex = 0;
    RangeStart = 0;
}

void TZynDXFImport::SaveToFile(const std::string&) { RaiseImportOnly(); }

// ---------------------------------------------------------------------------------------------
// Group storage

bool TZynDXFImport::AddKey(int32_t Value, bool Force) {
    if (Value < 0 && !Force) return false;
    PushKey(Value);
    return true;
}

void TZynDXFImport::addstr(const char* Text, size_t Length) {
    const size_t end = FValueLength + Length + 1;
    if (end > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("the values of a drawing exceed 2 GiB");
    if (end > FValueCapacity) ResizeValues(std::max(end, FValueCapacity + std::max(kGrowStep, FValueCapacity / 2)));
    AddKey(static_cast<int32_t>(FValueLength), true);
    std::copy_n(Text, Length, ValueBuffer.get() + FValueLength);
    ValueBuffer[FValueLength + Length] = '\0';
    FValueLength = end;
}

void TZynDXFImport::ResizeValues(size_t Capacity) {
    std::unique_ptr<char[]> values(new char[Capacity]);
    if (ValueBuffer) std::copy_n(ValueBuffer.get(), FValueLength, values.get());
    ValueBuffer = std::move(values);
    FValueCapacity = Capacity;
}

void TZynDXFImport::setoptimalsize() {
    // Only a noticeable waste is worth copying for.
    if (Keys.capacity() - Keys.size() > Keys.size() / 8) Keys.shrink_to_fit();
    if (FValueCapacity - FValueLength > FValueLength / 8) ResizeValues(FValueLength);
}

void TZynDXFImport::cleararrays() {
    std::vector<int32_t>().swap(Keys);
    ValueBuffer.reset();
    FValueLength = FValueCapacity = 0;
    FDroppedLines.clear();
}

bool TZynDXFImport::ValueIs(int32_t i, std::string_view Value) const {
    // Compares up to the first difference, so no length is needed; a shorter value differs at
    // its terminator.
    const char* text = ValueText(i);
    for (char c : Value)
        if (*text++ != c) return false;
    return *text == '\0';
}

std::string_view TZynDXFImport::getstr(int32_t i) const { return std::string_view(ValueText(i)); }

namespace {

struct TTextExtent {
    size_t Length;  // up to the first zero byte
    size_t Lines;   // its LF bytes, or its CR bytes when it has no LF
};

// One pass over the text, 64 bytes at a time, for its length and line ends.
TTextExtent MeasureText(const char* Text, size_t Size) {
    size_t lines = 0, i = 0;
    for (; i + 64 <= Size; i += 64) {
        unsigned ends = 0, zeros = 0;
        for (size_t j = 0; j < 64; ++j) {
            ends += Text[i + j] == '\n';
            zeros |= Text[i + j] == '\0';
        }
        if (zeros) break;
        lines += ends;
    }
    for (; i < Size && Text[i] != '\0'; ++i) lines += Text[i] == '\n';
    if (lines == 0) lines = static_cast<size_t>(std::count(Text, Text + i, '\r'));
    return {i, lines};
}

} // namespace

void TZynDXFImport::ParseStructure(const char* Text, size_t Length) {
    const TTextExtent extent = MeasureText(Text, Length);
    std::copy(Text, Text + extent.Length, NewText(extent.Length));
    SplitText(extent.Length, extent.Lines);
}

char* TZynDXFImport::NewText(size_t Length) {
    // The zero bytes after the text let the line scan read whole words.
    FValueLength = 0;
    ResizeValues(Length + kTextPadding);
    std::fill_n(ValueBuffer.get() + Length, kTextPadding, '\0');
    return ValueBuffer.get();
}

namespace {

// The position of the first byte at or after Pos that ends a line (CR, LF or the zero byte).
// Reads the text a word at a time: every byte above CR is text, so a line costs a word or two.
size_t LineEndFrom(const char* Text, size_t Pos) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        for (;;) {
            uint64_t word;
            std::memcpy(&word, Text + Pos, sizeof word);
            // The lowest flagged byte is the first one below CR + 1 (bytes after it may be
            // flagged falsely).
            const uint64_t low = (word - kOnes * ('\r' + 1)) & ~word & kHighs;
            if (low == 0) {
                Pos += sizeof word;
                continue;
            }
            Pos += static_cast<size_t>(std::countr_zero(low)) / 8;
            const char c = Text[Pos];
            if (c == '\r' || c == '\n' || c == '\0') return Pos;
            ++Pos;
        }
    } else {
        while (Text[Pos] != '\r' && Text[Pos] != '\n' && Text[Pos] != '\0') ++Pos;
        return Pos;
    }
}

} // namespace

// Splits the text in ValueBuffer (Length bytes, then kTextPadding zero bytes) into groups. Each
// value line stays where it is: the line end after it becomes its terminator, and its entry
// holds its offset in the text.
void TZynDXFImport::SplitText(size_t Length, size_t Lines) {
    char* text = ValueBuffer.get();
    FValueLength = Length + 1;
    // Every entry is a line, so the entries are sized once to the line count (counting the line
    // ends of the file's kind); only a file mixing kinds grows them.
    Keys.reserve(Lines + 2);

    bool expectCode = true;
    size_t pos = 0;
    while (text[pos] != '\0') {
        const size_t start = pos;
        pos = LineEndFrom(text, pos);
        const char lineEnd = text[pos];
        if (expectCode) {
            if (const int32_t code = ParseCode(text + start, pos - start); code >= 0) {
                PushKey(code);
                expectCode = false;
            } else {
                Error(10, Format("Invalid Line %d ; Number expected->Ignored.", KeyCount()));
                FDroppedLines.push_back(KeyCount());
            }
        } else {
            PushKey(static_cast<int32_t>(start));
            text[pos] = '\0';
            expectCode = true;
        }
        // One CR, then one LF (the value's terminator took the place of its line end).
        if (lineEnd == '\r' && text[++pos] == '\n') ++pos;
        else if (lineEnd == '\n') ++pos;
    }
}

// ---------------------------------------------------------------------------------------------
// Searches

int32_t TZynDXFImport::LimitOf(int32_t Start, int32_t Count) const {
    const int64_t groups = getcount();
    if (Count < 0) return static_cast<int32_t>(groups);
    return static_cast<int32_t>(std::min<int64_t>(int64_t(Start) + Count, groups));
}

bool TZynDXFImport::findnr(int32_t Code, int32_t Start, int32_t Count) {
    const int32_t limit = LimitOf(Start, Count);
    for (int32_t i = std::max(Start, 0); i < limit; ++i)
        if (getkey(i) == Code) {
            FoundIndex = i;
            return true;
        }
    return false;
}

bool TZynDXFImport::FindnrbyValue(const std::string& Value, int32_t Code, int32_t Count,
                                  int32_t Start) {
    const int32_t limit = LimitOf(Start, Count);
    for (int32_t i = std::max(Start, 0); i < limit; ++i)
        if ((Code < 0 || getkey(i) == Code) && ValueIs(i, Value)) {
            FoundIndex = i;
            return true;
        }
    return false;
}

bool TZynDXFImport::findnrIn(int32_t Code) {
    const int32_t groups = getcount();
    const int32_t end = RangeEnd > 0 && RangeEnd < groups ? RangeEnd : groups;
    const int32_t from = std::max(RangeStart + 1, 0);
    return from < end && findnr(Code, from, end - from);
}

bool TZynDXFImport::ValueIn(int32_t Code, std::string_view& Text) {
    if (!findnrIn(Code)) return false;
    Text = getstr(FoundIndex);
    return !Text.empty();
}

int32_t TZynDXFImport::ReadInteger(int32_t Code, int32_t Default) {
    std::string_view text;
    return ValueIn(Code, text) ? IntegerOf(FoundIndex) : Default;
}

double TZynDXFImport::ReadFloat(int32_t Code, double Default) {
    std::string_view text;
    return ValueIn(Code, text) ? FloatOf(FoundIndex) : Default;
}

int64_t TZynDXFImport::ValueLine(int32_t i) const {
    // The lines before the value line of group i: its 2i + 1 stored entries and every code line
    // dropped before its code line.
    const auto dropped = std::upper_bound(FDroppedLines.begin(), FDroppedLines.end(), 2 * i) - FDroppedLines.begin();
    return 2 * int64_t(i) + 1 + dropped + 1;
}

// The conversion's own message says only which text is wrong; this adds where it stands.
template <class Convert>
auto TZynDXFImport::Converted(int32_t i, Convert Read) const {
    try {
        return Read(getstr(i));
    } catch (const EConvertError& e) {
        throw EConvertError(Format("%s (line %d, group code %d)", std::string(e.what()), ValueLine(i), getkey(i)));
    }
}

double TZynDXFImport::FloatOf(int32_t i) const {
    // Most values in a drawing are plain decimals, read in place up to their terminator (no
    // need to measure them first). Anything else (a '+', tabs, an underflow, a malformed text)
    // goes through StrToFloat, which also raises for what is not a number.
    const char* text = SkipSpaces(ValueText(i));
    double v = 0;
    if (ReadPlainDecimal(text, v)) return v;
    if (IsDigit(text[0]) || text[0] == '-') {
        const auto r = std::from_chars(text, ValueBuffer.get() + FValueLength, v, std::chars_format::general);
        if (r.ec == std::errc() && *SkipSpaces(r.ptr) == '\0' && std::isfinite(v)) return v;
    }
    return Converted(i, [](std::string_view text) { return StrToFloat(std::string(text)); });
}

int32_t TZynDXFImport::IntegerOf(int32_t i) const {
    // Plain decimal integers in place; the rest (a '+', hexadecimal, a malformed text) through
    // StrToInt.
    const char* text = SkipSpaces(ValueText(i));
    int32_t v = 0;
    const auto r = std::from_chars(text, ValueBuffer.get() + FValueLength, v);
    if (r.ec == std::errc() && *r.ptr == '\0') return v;
    return Converted(i, [](std::string_view text) { return StrToInt(std::string(text)); });
}

std::string_view TZynDXFImport::ReadText(int32_t Code) {
    std::string_view text;
    return ValueIn(Code, text) ? text : std::string_view();
}

Variant TZynDXFImport::GetValue(int32_t Code, const Variant& Default) {
    std::string_view text;
    if (!ValueIn(Code, text)) return Default;
    if (Default.IsOrdinal()) return Variant(IntegerOf(FoundIndex));
    if (Default.IsFloat()) return Variant(FloatOf(FoundIndex));
    if (Default.IsBoolean()) return Variant(text != "0");
    return Variant(std::string(text));
}

int32_t TZynDXFImport::Findxyz(int32_t Start, int32_t Count, int32_t n) {
    const int32_t savedStart = RangeStart, savedEnd = RangeEnd;
    RangeStart = Start;
    RangeEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(Start) + Count, getcount()));
    int32_t found = 0;
    ReadPoints(Start, Count, n, 1, &CurrentPoint, &found);
    RangeStart = savedStart;
    RangeEnd = savedEnd;
    return found;
}

// What PointCount calls of Findxyz(Start, Count, n) for n = First .. First + PointCount - 1
// give, in one pass over the window: Points[j] and Found[j] for n = First + j, and the extents
// widened in the same order. CurrentPoint and FoundIndex end as after the last call.
void TZynDXFImport::ReadPoints(int32_t Start, int32_t Count, int32_t First, int32_t PointCount,
                               TZynMathVector* Points, int32_t* Found) {
    // The first group of each code (axis k of point j has the code (k + 1) * 10 + First + j).
    std::array<std::array<int32_t, 3>, kMaxPoints> groups;
    for (auto& g : groups) g.fill(-1);
    int32_t missing = 3 * PointCount;
    for (int32_t i = std::max(Start, 0), limit = LimitOf(Start, Count); i < limit && missing > 0; ++i) {
        const int64_t code = int64_t(getkey(i)) - First;
        if (code < 10 || code >= 40 || code % 10 >= PointCount) continue;
        int32_t& group = groups[static_cast<size_t>(code % 10)][static_cast<size_t>(code / 10 - 1)];
        if (group < 0) {
            group = i;
            --missing;
        }
    }
    for (int32_t j = 0; j < PointCount; ++j) {
        TZynMathVector& p = Points[j];
        p = ZEROVEC;
        Found[j] = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t group = groups[static_cast<size_t>(j)][static_cast<size_t>(k)];
            if (group < 0) continue;
            FoundIndex = group;
            const double d = FloatOf(group);
            SetComponent(p, k, d);
            if (d > Component(MaxExtent, k)) SetComponent(MaxExtent, k, d);
            if (d < Component(MinExtent, k)) SetComponent(MinExtent, k, d);
            ++Found[j];
        }
    }
    CurrentPoint = Points[PointCount - 1];
}

int32_t TZynDXFImport::Findxyz(int32_t n) { return Findxyz(RangeStart, RangeEnd - RangeStart, n); }

int32_t TZynDXFImport::FindVertex(int32_t Start, int32_t Count, int32_t n, int32_t& Flags) {
    const int32_t found = Findxyz(Start, Count, n);
    if (found > 0) Flags = ReadInteger(70, Flags);
    return found;
}

int32_t TZynDXFImport::FindVertex(int32_t n, int32_t& Flags) {
    return FindVertex(RangeStart + 1, RangeEnd - RangeStart - 1, n, Flags);
}

// ---------------------------------------------------------------------------------------------
// The import

void TZynDXFImport::LoadFromFile(const std::string& FileName) {
    Hold([&] { Load(FileName); });
}

void TZynDXFImport::Load(const std::string& FileName) {
    if (FImporting) return;
    Clear();
    Layers.Clear();
    FLayerIndex.clear();
    StepTotal = 2;
    StepCount = 0;
    SubStepCount = 0;
    cleararrays();

    FImporting = true;
    FInstances = 0;
    FStopped = false;
    TScopeExit idle([this] {
        cleararrays();
        ForgetCaches();
        std::vector<TPolylineRecord>().swap(FRecords);
        std::vector<TZynMathVector>().swap(FVertices);
        FImporting = false;
    });
    if (!ImportHeld(FileName)) ReportTargetFreed(FileName);
}

// Handlers (progress, messages, the nodes' own) may free anything. The import works on the
// ObjectNode it began with and holds it, with all it makes, until it ends; false when a handler
// freed ObjectNode, which stops it at the next progress report.
bool TZynDXFImport::ImportHeld(const std::string& FileName) {
    TZynNode* node = ObjectNode();
    const TLoad load(this, node);
    try {
        if (!ReadDrawing(FileName)) return true;
        ProgressStep();
        StopIfTargetGone();
        setoptimalsize();
        Error(40, Format("%d Key(s) found", KeyCount()));
        if (node && KeyCount() > 0) execute(node);
    } catch (const TTargetGone&) {
        return false;
    }
    return true;
}

// Reads the file into ValueBuffer and splits it. A file that cannot be opened raises the class
// library's EFOpenError; one larger than MaxFileSize is refused with a message (false).
bool TZynDXFImport::ReadDrawing(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead);
    const int64_t size = file.Size();
    if (size > MaxFileSize) {
        Error(10, Format("%s has %d bytes; drawings of more than %d bytes are not read.", FileName, size, MaxFileSize));
        return false;
    }
    // Not zeroed first: the file's bytes fill it, and a zero byte ends what was read.
    char* text = NewText(static_cast<size_t>(size));
    const size_t read = static_cast<size_t>(file.Read(text, size));
    std::fill_n(text + read, kTextPadding, '\0');
    const TTextExtent extent = MeasureText(text, read);
    SplitText(extent.Length, extent.Lines);
    return true;
}

void TZynDXFImport::FindScales(TZynNode* Node) {
    const TComponentHold self(this), held(Node);  // the node's change handler may free either
    TZynScale* scale = Node->Transformation()->Scale();
    MaxExtent = {-1e-100, -1e-100, -1e-100};
    MinExtent = {1e-100, 1e-100, 1e-100};
    ScalesFound = false;
    scale->SetX(0);
    scale->SetY(0);
    scale->SetZ(0);

    // A header variable's coordinates end at the next variable, else at the next code-0 group.
    auto readVariable = [this](const char* Name) -> bool {
        if (!FindnrbyValue(Name, 9, -1, 0)) return false;
        const int32_t a = FoundIndex;
        int32_t end = a;
        if (findnr(9, a + 1, -1) || findnr(0, a + 1, -1)) end = FoundIndex;
        return Findxyz(a, end - a, 0) > 0;
    };
    TZynMathVector size{0, 0, 0};
    bool minFound = false;
    if (readVariable("$EXTMIN")) {
        size = CurrentPoint;
        minFound = true;
    }
    bool maxFound = false;
    if (readVariable("$EXTMAX")) {
        size = {CurrentPoint.x - size.x, CurrentPoint.y - size.y, CurrentPoint.z - size.z};
        maxFound = true;
    }
    scale->SetX(static_cast<float>(size.x));
    scale->SetY(static_cast<float>(size.y));
    scale->SetZ(static_cast<float>(size.z));
    Error(40, Format("Dimensions: %f %f %f", double(scale->X()), double(scale->Y()), double(scale->Z())));

    const double largest = std::max({double(scale->X()), double(scale->Y()), double(scale->Z())});
    ScalesFound = ScaleFromSize(scale, largest);
    // Extents whose maximum lies below their minimum (or that are not numbers) say nothing
    // about the drawing's size: the size then comes from the coordinates read.
    if (minFound && maxFound && !ScalesFound && largest != 0)
        Error(20, "The drawing extents are reversed or invalid; the drawing is scaled to its coordinates.");
}

// Scales uniformly by 1 / Size; a size that is zero, negative or gives no finite scale leaves
// the scale at 1 and reports false.
bool TZynDXFImport::ScaleFromSize(TZynScale* Scale, double Size) {
    const float factor = static_cast<float>(1.0 / Size);
    const bool usable = Size > 0 && std::isfinite(Size) && std::isfinite(factor) && factor != 0;
    const float s = usable ? factor : 1.0f;
    Scale->SetX(s);
    Scale->SetY(s);
    Scale->SetZ(s);
    return usable;
}

void TZynDXFImport::SetOptimalScale() {
    TZynNode* node = ObjectNode();
    if (!node) return;
    const TComponentHold self(this), held(node);  // the node's change handler may free either
    TZynScale* scale = node->Transformation()->Scale();
    // Stored as singles; a size too small for a single becomes (positive) zero.
    auto single = [](double d) {
        const float f = static_cast<float>(d);
        return f == 0 ? 0.0f : f;
    };
    scale->SetX(single(MaxExtent.x - MinExtent.x));
    scale->SetY(single(MaxExtent.y - MinExtent.y));
    scale->SetZ(single(MaxExtent.z - MinExtent.z));
    Error(40, Format("SetOptimalScale to %f %f %f", double(scale->X()), double(scale->Y()),
                     double(scale->Z())));
    ScaleFromSize(scale, std::max({double(scale->X()), double(scale->Y()), double(scale->Z())}));
}

void TZynDXFImport::execute(TZynNode* Node) {
    const TComponentHold self(this), held(Node);
    const TImporting importing(this, Node);
    FReach.reset();  // what an earlier import counted may have changed since
    ForgetPlan();
    TScopeExit forget([this] { ForgetPlan(); });
    FindScales(Node);
    ParseBlocks(Node);
    PlanReferences();
    ReadBlocks();
    ParseEntities(Node);
    cleararrays();
    if (!ScalesFound) SetOptimalScale();
    ReportTotals(Node);
}

// The group that ends the block whose BLOCK group is Head: its ENDBLK, else the next BLOCK or
// SectionEnd (the section's ENDSEC), so that a block without ENDBLK never takes in the blocks
// after it.
int32_t TZynDXFImport::BlockEndAfter(int32_t Head, int32_t SectionEnd) {
    for (int32_t i = Head + 1; i < SectionEnd; ++i)
        if (getkey(i) == 0 && (ValueIs(i, "ENDBLK") || ValueIs(i, "BLOCK"))) return i;
    return SectionEnd;
}

// One node per BLOCK of the BLOCKS section, in the anchor of Node, remembering its groups.
void TZynDXFImport::ParseBlocks(TZynNode* Node) {
    if (!FindnrbyValue("BLOCKS", 2, -1, 0)) return;
    RangeStart = FoundIndex;
    const int32_t e = FindnrbyValue("ENDSEC", 0, -1, RangeStart + 1) ? FoundIndex : getcount();
    TZynAnchor* anchor = Node->GetAnchor();
    HoldForLoad(anchor);
    while (FindnrbyValue("BLOCK", 0, e - RangeStart, RangeStart + 1)) {
        RangeStart = FoundIndex;
        RangeEnd = BlockEndAfter(RangeStart, e);
        auto* block = new TZynNode(anchor);
        HoldForLoad(block);
        block->ObjectName = std::string(ReadText(2));
        anchor->Add(block);
        block->SetTag(RangeStart);
        FBlockIndex.emplace(block, FBlocks.size());
        FBlocks.push_back({block, RangeStart, RangeEnd});
        Watch(block);
        FBlocksByNameValid = false;
        if (RangeEnd == e || !ValueIs(RangeEnd, "ENDBLK")) Error(20, Format("Block %s has no ENDBLK.", block->ObjectName));
    }
}

// Which references the reading will make, decided from the INSERTs of the blocks and of the
// ENTITIES section before any entity is read, so that every bound holds however the reading
// stops. Block by block in file order, each block's references are walked depth first: a
// reference back to a block whose walk is under way would close a ring, and a block keeps the
// nesting budget of the walk that reached it first, so the reference that a bound refuses is the
// one the reading in file order meets deepest. What each block then holds (its height and its
// instances) is known before the reading reaches any reference to it.
void TZynDXFImport::PlanReferences() {
    const size_t blocks = FBlocks.size();
    for (size_t i = 0; i < blocks; ++i) {
        FBlocks[i].First = FReferences.size();
        GatherReferences(FBlocks[i].Head, FBlocks[i].End);
        FBlocks[i].Last = FReferences.size();
    }
    FDrawingReferences = FReferences.size();
    if (int32_t start, end; EntitiesRange(start, end)) GatherReferences(start, end);
    for (size_t i = 0; i < blocks; ++i)
        if (FBlocks[i].Walk == TWalk::New) WalkBlock(i, MaxBlockDepth);
}

// The INSERTs that reading the entities in Start < i < End meets, in order: every entity head
// there that a later code-0 group ends, End (the closing group) included. A polyline's records
// and its SEQEND are no INSERTs, so the polyline reader passes over none.
void TZynDXFImport::GatherReferences(int32_t Start, int32_t End) {
    const int32_t last = std::min(End, getcount() - 1);
    int32_t insert = -1;
    for (int32_t i = Start + 1; i <= last; ++i) {
        if (getkey(i) != 0) continue;
        if (insert >= 0) AddReference(insert, i);
        insert = i < End && ValueIs(i, "INSERT") ? i : -1;
    }
}

// The reference of the INSERT whose groups are Head <= i < End, when it names a node of the
// anchor, looked up as the INSERT reader looks it up.
void TZynDXFImport::AddReference(int32_t Head, int32_t End) {
    const std::string_view name = findnr(2, Head + 1, End - Head - 1) ? getstr(FoundIndex) : std::string_view();
    if (auto* linked = dynamic_cast<TZynNode*>(FindBlock(std::string(name))))
        FReferences.push_back({Head, LinkedIndex(linked)});
}

// The index of Linked among the nodes references link; a node this import did not make is added,
// with what it holds counted on the scene.
int32_t TZynDXFImport::LinkedIndex(TZynNode* Linked) {
    auto [index, added] = FBlockIndex.try_emplace(Linked, FBlocks.size());
    if (added) {
        const TReachCounter::TReach reach = Reach().Of(Linked);
        TBlock other{Linked, -1, -1};
        other.Walk = TWalk::Done;
        other.Height = reach.Height;
        other.Links = reach.Links;
        FBlocks.push_back(other);
    }
    return static_cast<int32_t>(index->second);
}

// Decides the references of block Block, whose nodes may nest Budget levels deep (the block node
// included): a reference takes two levels, its own node and the block node it links. Walks the
// blocks they link first; the budget shrinks by two a level, so the walk goes at most
// MaxBlockDepth / 2 blocks deep.
void TZynDXFImport::WalkBlock(size_t Block, int32_t Budget) {
    FBlocks[Block].Walk = TWalk::Open;
    for (size_t r = FBlocks[Block].First; r < FBlocks[Block].Last; ++r) {
        TReference& reference = FReferences[r];
        const size_t linked = static_cast<size_t>(reference.Linked);
        if (FBlocks[linked].Walk == TWalk::Open) {
            reference.Admission = TAdmission::Ring;
            continue;
        }
        if (FBlocks[linked].Walk == TWalk::New && Budget > 2) WalkBlock(linked, Budget - 2);
        const TBlock& below = FBlocks[linked];
        if (below.Walk != TWalk::Done || below.Height + 2 > Budget) {
            reference.Admission = TAdmission::TooDeep;
            continue;
        }
        TBlock& block = FBlocks[Block];
        block.Height = std::max(block.Height, below.Height + 2);
        block.Links = SaturatedSum(block.Links, SaturatedSum(1, below.Links));
    }
    FBlocks[Block].Walk = TWalk::Done;
}

void TZynDXFImport::ForgetPlan() {
    Release(FBlocks);
    Release(FBlockIndex);
    Release(FReferences);
    FDrawingReferences = 0;
    FCursor = {};
}

// The entities of every block this import made, in file order, then those of the drawing. Nodes
// that were in the anchor before belong to another drawing (or to the application) and are left
// as they are.
void TZynDXFImport::ReadBlocks() {
    for (size_t i = 0; i < FBlocks.size() && FBlocks[i].Head >= 0; ++i) {
        if (FStopped) break;
        TZynNode* block = FBlocks[i].Node;
        if (!block) continue;  // freed by a handler meanwhile
        RangeStart = FBlocks[i].Head;
        RangeEnd = FBlocks[i].End;
        FCursor = {FBlocks[i].First, FBlocks[i].Last, true};
        parseblock(block);
        if (FBlocks[i].Node && block->Count() == 0 && !FStopped)
            Error(30, Format("Blocknode %s has no Items.", block->ObjectName));
    }
}

// The ENTITIES section: from its name group to its ENDSEC, else to the end of the groups.
bool TZynDXFImport::EntitiesRange(int32_t& Start, int32_t& End) {
    if (!FindnrbyValue("ENTITIES", 2, -1, 0)) return false;
    Start = FoundIndex;
    End = FindnrbyValue("ENDSEC", 0, -1, Start + 1) ? FoundIndex : getcount();
    return true;
}

void TZynDXFImport::ParseEntities(TZynNode* Node) {
    if (FStopped || !EntitiesRange(RangeStart, RangeEnd)) return;
    FCursor = {FDrawingReferences, FReferences.size(), true};
    parseblock(Node);
}

// The item counts follow every link, as the scene's own count does, but count each shared block
// once and in 64 bits.
void TZynDXFImport::ReportTotals(TZynNode* Node) {
    TReachCounter reach;
    Error(40, Format("%d Layers found", Layers.Count()));
    Error(40, Format("%d SubItems", reach.Of(Node).Items));
    Error(40, Format("%d AnchorItems", reach.Of(Node->GetAnchor()).Items));
}

// The next code-0 group in From <= i <= Limit (the closing group itself included), or -1.
int32_t TZynDXFImport::NextEntityHead(int32_t From, int32_t Limit) {
    if (From > Limit) return -1;
    return findnr(0, From, Limit - From + 1) ? FoundIndex : -1;
}

void TZynDXFImport::parseblock(TZynNode* Node) {
    const TComponentHold held(Node);
    const TImporting importing(this, Node);
    const int32_t e = RangeEnd, s = RangeStart;
    if (findnr(0, s + 1, e - s - 1)) RangeEnd = FoundIndex;
    // A reader may move RangeEnd on; the walk never leaves the section or block.
    for (int32_t h; !FStopped && RangeEnd < e && (h = NextEntityHead(RangeEnd + 1, e)) >= 0;) {
        SubProgressStep();
        StopIfTargetGone();
        RangeStart = RangeEnd;
        RangeEnd = h;
        if (ValueIs(RangeStart, "LINE")) parseline(Node);
        else if (ValueIs(RangeStart, "POLYLINE")) parsepolygon(Node);
        else if (ValueIs(RangeStart, "ARC") || ValueIs(RangeStart, "CIRCLE")) parsearc(Node);
        else if (ValueIs(RangeStart, "3DFACE")) parse3dface(Node);
        else if (ValueIs(RangeStart, "SOLID")) {
            // Accepted without geometry.
        } else if (ValueIs(RangeStart, "INSERT")) parseinsert(Node);
        else Error(20, Format("Section %s is not parsed.", std::string(getstr(RangeStart))));
    }
    RangeStart = s;
    RangeEnd = e;
}

// ---------------------------------------------------------------------------------------------
// Layers, arrays and colours

TZynPrimitiveObj* TZynDXFImport::FindLayer(TZynNode* Node) {
    const TImporting importing(this, Node);
    const std::string_view layer = ReadText(8);
    if (auto meshes = FLayerMeshes.find(Node); meshes != FLayerMeshes.end())
        if (auto cached = meshes->second.find(layer); cached != meshes->second.end()) return cached->second;

    const std::string name = std::string(layer) + Node->ObjectName;
    auto [index, added] = FLayerIndex.try_emplace(UpperCase(name), Layers.Count());
    if (added) Layers.Add(name);
    TZynPrimitiveObj* mesh = MeshNamed(Node, name);
    if (!mesh) {
        mesh = new TZynPrimitiveObj(Node);
        HoldForLoad(mesh);
        mesh->StoreMode = smAll;
        const TZynArrays arrays{daVertex, daNormal, daColor};
        mesh->Points()->SetDefineArrays(arrays);
        mesh->Points()->ActiveArrays = arrays;
        mesh->Color()->SetColor(ColorArray[index->second % 17]);
        mesh->Inited = true;
        mesh->SetNode(Node);
        mesh->ObjectName = name;
        NoteItem(Node, mesh);
    } else {
        HoldForLoad(mesh);  // the entities' readers use it after handlers ran
    }
    FLayerMeshes[Node].emplace(std::string(layer), mesh);
    return mesh;
}

TZynDXFImport::TFirstArrays& TZynDXFImport::FirstArraysOf(TZynPrimitiveObj* Mesh) {
    auto [entry, added] = FFirstArrays.try_emplace(Mesh);
    if (added) entry->second.fill(-1);
    return entry->second;
}

int32_t TZynDXFImport::FindPrimitive(TZynPrimitiveObj* Mesh, uint32_t Type) {
    const TImporting importing(this, nullptr);
    auto linearSearch = [Mesh, Type] {
        for (int32_t i = 0; i < Mesh->GetPrimitiveCount(); ++i)
            if (Mesh->GetPrimitive(i)->Type() == Type) return i;
        return Mesh->AddPrimitiveArray(Type);
    };
    if (Type >= 10) return linearSearch();
    // The first array of a mode never changes while arrays are only appended.
    int32_t& first = FirstArraysOf(Mesh)[Type];
    if (first < 0 || first >= Mesh->GetPrimitiveCount() || Mesh->GetPrimitive(first)->Type() != Type)
        first = linearSearch();
    return first;
}

void TZynDXFImport::SetPalletColor(TZynPrimitiveObj* Mesh, int32_t Point, int32_t ColorNumber) {
    ColorPoint(Mesh->Points(), Point, PalletColor(Mesh, ColorNumber));
}

// The colour of colour number ColorNumber: the mesh's colour for a negative number, else the
// drawing colour (white for the numbers without one).
TZynColorParams TZynDXFImport::PalletColor(TZynPrimitiveObj* Mesh, int32_t ColorNumber) {
    if (ColorNumber < 0) return Mesh->Color()->GetParams();
    for (const TPalletEntry& entry : kPallet)
        if (entry.Number == ColorNumber)
            return {(entry.Color & 0xFF) / 255.0f, ((entry.Color >> 8) & 0xFF) / 255.0f,
                    ((entry.Color >> 16) & 0xFF) / 255.0f, 1.0f};
    return {1, 1, 1, 1};
}

void TZynDXFImport::ColorPoint(TZynPrimitivePoints* Points, int32_t Point, const TZynColorParams& Color) {
    for (int32_t k = 0; k < 4; ++k) Points->SetValues(Point, k, 3, Color[static_cast<size_t>(k)]);
}

// ---------------------------------------------------------------------------------------------
// Entities

// Appends the points to Mesh with one colour and flag byte, and, when Array >= 0, the indices
// First, First + 1, ... to that array (-1 each when First is -1, as for points the mesh cannot
// hold). Returns the first point's index.
int32_t TZynDXFImport::AddPoints(TZynPrimitiveObj* Mesh, const TZynMathVector* Points, int32_t Count,
                                 const TZynColorParams& Color, uint8_t Flags, int32_t Array) {
    const int32_t first = Mesh->Points()->AddPoints(Points, Count, Color, Flags);
    if (Array >= 0) AddIndexRun(Mesh, Array, first, Count);
    return first;
}

void TZynDXFImport::AddIndexRun(TZynPrimitiveObj* Mesh, int32_t Array, int32_t First, int32_t Count) {
    TZynPrimitiveArray* array = Mesh->GetPrimitive(Array);
    if (!array) return;
    std::array<int32_t, 64> run;
    for (int32_t done = 0; done < Count;) {
        const int32_t n = std::min<int32_t>(Count - done, static_cast<int32_t>(run.size()));
        for (int32_t k = 0; k < n; ++k) run[static_cast<size_t>(k)] = First < 0 ? -1 : First + done + k;
        array->AddIndices(run.data(), n);
        done += n;
    }
}

// Each reader reads all of its entity's numbers before it touches the layer mesh, so an entity
// with a number that cannot be read leaves nothing of itself: no points, array, mesh or layer.
void TZynDXFImport::parseline(TZynNode* Node) {
    const TImporting importing(this, Node);
    TZynMathVector ends[2];
    int32_t found[2];
    ReadPoints(RangeStart, RangeEnd - RangeStart, 0, 2, ends, found);
    TZynPrimitiveObj* mesh = FindLayer(Node);
    AddPoints(mesh, ends, 2, PalletColor(mesh, -1), 0, FindPrimitive(mesh, GL_LINES));
}

void TZynDXFImport::parsearc(TZynNode* Node) {
    const TImporting importing(this, Node);
    const double r = ReadFloat(40, 1.0);
    const double a0 = ReadFloat(50, 0.0);
    const double a1 = ReadFloat(51, 360.0);
    double start, sweep;
    if (a0 < a1) {
        start = 90 - a1;
        sweep = a1 - a0;
    } else {
        sweep = 360 - (a0 - a1);
        start = 90 - a0 - sweep;
    }
    const bool centred = Findxyz(0) > 0;
    const TZynMathVector c = CurrentPoint;
    TZynPrimitiveObj* mesh = FindLayer(Node);
    const int32_t a = mesh->AddPrimitiveArray(GL_LINE_STRIP);
    if (!centred) return;
    const double step = sweep / 30;
    TZynMathVector arc[31];
    for (int i = 0; i <= 30; ++i) {
        const double theta = (i * step + start) * ZynDegToRad;
        arc[i] = {c.x + r * std::sin(theta), c.y + r * std::cos(theta), c.z};
    }
    AddPoints(mesh, arc, 31, PalletColor(mesh, -1), 0, a);
}

void TZynDXFImport::parse3dface(TZynNode* Node) {
    const TImporting importing(this, Node);
    TZynMathVector corners[4];
    int32_t found[4];
    ReadPoints(RangeStart, RangeEnd - RangeStart, 0, 4, corners, found);
    TZynPrimitiveObj* mesh = FindLayer(Node);
    TZynPrimitivePoints* points = mesh->Points();
    const int32_t base = points->Count();
    if (TZynArrays defined = points->DefineArrays(); !defined.Contains(daFlag)) {
        defined.Include(daFlag);
        points->SetDefineArrays(defined);
    }
    // A corner equal to the point before it (the previous corner when every earlier one was
    // kept, else none) is a repeated corner: a triangle written with four corners.
    const bool positions = points->Defined(daVertex);
    TZynMathVector kept[4];
    int32_t count = 0;
    for (int32_t k = 0; k < 4; ++k) {
        if (found[k] == 0) continue;
        if (k >= 2 && SameVector(corners[k], count == k && positions ? kept[k - 1] : ZEROVEC)) continue;
        kept[count++] = corners[k];
    }
    AddPoints(mesh, kept, count, PalletColor(mesh, -1), static_cast<uint8_t>((1u << pfShareNormal) | (1u << pfWeld)), -1);
    const int32_t a = FindPrimitive(mesh, count == 4 ? GL_QUADS : GL_TRIANGLES);
    if (count >= 3) AddIndexRun(mesh, a, base, count);
}

// The vertex and face records of the polyline whose head group is Head: each from its VERTEX
// group to the next code-0 group. End becomes the group after the polyline (the head of the
// next entity); a polyline without SEQEND ends at its first group that is no VERTEX.
void TZynDXFImport::ReadPolylineRecords(int32_t Head, std::vector<TPolylineRecord>& Records,
                                        int32_t& End) {
    const int32_t groups = getcount();
    int32_t flags = 0;
    bool reading = true;
    int32_t record = findnr(0, Head + 1, -1) ? FoundIndex : groups;
    while (record < groups && getstr(record) == "VERTEX") {
        const int32_t next = findnr(0, record + 1, -1) ? FoundIndex : groups;
        RangeStart = record;
        RangeEnd = next;
        int32_t found = 0;
        if (reading && (found = FindVertex(0, flags)) > 0) {
            TPolylineRecord r;
            r.Found = found;
            r.Point = CurrentPoint;
            r.Face = (flags & 128) != 0 && (flags & 64) == 0;
            if (r.Face) {
                r.Quad = findnrIn(74);
                for (int k = 0; k < 4; ++k) r.Corners[k] = ReadInteger(71 + k, 0);
            }
            Records.push_back(r);
        } else {
            // A record without coordinates ends the vertex list.
            reading = false;
        }
        record = next;
    }
    if (record < groups && getstr(record) == "SEQEND") {
        End = findnr(0, record + 1, -1) ? FoundIndex : groups;
    } else {
        End = record;
        Error(20, "POLYLINE without SEQEND.");
    }
}

void TZynDXFImport::parsepolygon(TZynNode* Node) {
    const TImporting importing(this, Node);
    const int32_t head = RangeStart;
    const int32_t colour = ReadInteger(62, -1);
    const int32_t polyFlags = ReadInteger(70, 0);
    const bool closed = (polyFlags & 1) != 0;
    const bool meshFlag = (polyFlags & 16) != 0;
    const bool polyface = (polyFlags & 64) != 0;

    std::vector<TPolylineRecord>& records = FRecords;
    records.clear();
    int32_t end = head;
    ReadPolylineRecords(head, records, end);

    // The elevation is the first group 30 of the polyline; the layer is read after the head of
    // its first record.
    RangeStart = head;
    RangeEnd = end;
    const double elevation = ReadFloat(30, 0.0);
    if (findnr(0, head + 1, end - head - 1)) RangeStart = FoundIndex + 1;
    TZynPrimitiveObj* mesh = FindLayer(Node);
    const int32_t base = mesh->Points()->Count();

    int32_t vertexCount = 0;
    for (TPolylineRecord& r : records) {
        if (r.Found == 2) r.Point.z = -elevation;
        if (!r.Face) ++vertexCount;
    }
    AddPolylineFaces(mesh, records, base, vertexCount);

    uint32_t type;
    switch (vertexCount) {
    case 2: type = GL_LINES; break;
    case 3: type = GL_TRIANGLES; break;
    case 4: type = GL_QUADS; break;
    default: type = meshFlag ? GL_POLYGON : closed ? GL_LINE_LOOP : GL_LINE_STRIP; break;
    }
    const int32_t a = vertexCount >= 2 && vertexCount <= 4 ? FindPrimitive(mesh, type)
                                                           : mesh->AddPrimitiveArray(type);
    FVertices.clear();
    for (const TPolylineRecord& r : records)
        if (!r.Face) FVertices.push_back(r.Point);
    AddPoints(mesh, FVertices.data(), vertexCount, PalletColor(mesh, colour), 0, polyface ? -1 : a);
    RangeStart = head;
    RangeEnd = end;
}

void TZynDXFImport::AddPolylineFaces(TZynPrimitiveObj* Mesh,
                                     const std::vector<TPolylineRecord>& Records, int32_t Base,
                                     int32_t VertexCount) {
    bool reported = false;
    for (const TPolylineRecord& r : Records) {
        if (!r.Face) continue;
        const int32_t a = FindPrimitive(Mesh, r.Quad ? GL_QUADS : GL_TRIANGLES);
        for (int32_t number : r.Corners) {
            if (number == 0) continue;
            const int64_t vertex = std::abs(int64_t(number));
            if (vertex > VertexCount) {
                // A face naming a vertex the polyline does not have would index past the points.
                if (!reported) Error(20, Format("Face vertex %d of a polyline is out of range.", number));
                reported = true;
                continue;
            }
            Mesh->AddIndex(static_cast<int32_t>(vertex) + Base - 1, a);
        }
    }
}

void TZynDXFImport::GetArbitraryRotation(TZynMathVector& Angles) {
    if (Findxyz(200) == 0) return;
    const TZynMathVector n = CurrentPoint;
    const TZynMathVector w = std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64 ? TZynMathVector{0, 1, 0}
                                                                                  : TZynMathVector{0, 0, 1};
    TZynMathVector ax, ay;
    ZynMathCrossProduct(w, n, ax);
    ZynMathCrossProduct(n, ax, ay);
    // A direction that is not a unit vector can take the cosines out of range.
    Angles.y = ClampedArcCos(ZynMathDotProduct(ax, {1, 0, 0})) * ZynRadToDeg;
    Angles.x = ClampedArcCos(ZynMathDotProduct(ay, {0, 1, 0})) * ZynRadToDeg;
}

void TZynDXFImport::parseinsert(TZynNode* Node) {
    const TImporting importing(this, Node);
    const std::string name(ReadText(2));
    auto* block = dynamic_cast<TZynNode*>(FindBlock(name));
    if (!block) return;
    const TComponentHold heldBlock(block);
    TZynMathVector angles{0, 0, 0};
    GetArbitraryRotation(angles);
    // The reference's numbers are drawn before it is checked, so a refused reference uses them up
    // too and the names of the later ones do not depend on what a bound refused.
    const int32_t tag = getunifiedId();
    const std::string referenceName = std::string(ReadText(8)) + "_#" + IntToStr(getunifiedId());
    // Every number is read before the node is made, so one that cannot be read leaves nothing;
    // and before the reference is admitted, so a refused reference reads them as a made one does:
    // its insertion point enters the extents and a number that cannot be read raises. Refusing
    // leaves out only the node.
    const float scaleX = static_cast<float>(ReadFloat(41, 1.0));
    const float scaleY = static_cast<float>(ReadFloat(42, 1.0));
    const float scaleZ = static_cast<float>(ReadFloat(43, 1.0));
    const float rotationZ = static_cast<float>(ReadFloat(50, angles.z));
    const bool placed = Findxyz(0) > 0;
    const TZynMathVector at = CurrentPoint;
    const int64_t instances = AdmittedInstances(block, name);
    if (instances == 0) return;

    auto* r = new TZynNode(Node);
    const TComponentHold held(r);
    TZynTransformation* t = r->Transformation();
    t->Rotation()->SetOrder(roXYZ);
    t->Rotation()->SetAsMathVector(angles);
    r->SetTag(tag);
    r->ObjectName = referenceName;
    r->AddIndirect(block);
    t->Scale()->SetX(scaleX);
    t->Scale()->SetY(scaleY);
    t->Scale()->SetZ(scaleZ);
    t->Rotation()->SetZ(rotationZ);
    t->SetOrder(t->Rotation()->GetEmpty() ? toScaTraRot : toTraScaRot);
    if (placed) {
        t->Translation()->SetX(static_cast<float>(-at.x));
        t->Translation()->SetY(static_cast<float>(-at.y));
        t->Translation()->SetZ(static_cast<float>(at.z));
    }
    try {
        Node->Add(r);
    } catch (const Exception& e) {
        // A ring through a node this import did not make.
        r->Free();
        Error(10, Format("Insert of block %s refused: %s", name, e.Message()));
        return;
    }
    FInstances += instances;
    NoteItem(Node, r);
}

// ---------------------------------------------------------------------------------------------
// Look-ups

// The mesh that the node's own look-up by Name finds (the last item of that name, when it is a
// mesh), from an index of the node's items built once.
TZynPrimitiveObj* TZynDXFImport::MeshNamed(TZynNode* Node, const std::string& Name) {
    auto [index, added] = FMeshesByName.try_emplace(Node);
    if (added) {
        for (int32_t i = 0; i < Node->Count(); ++i)
            if (TZynRender* item = Node->GetItems(i)) NoteItemIn(index->second, item);
    }
    auto found = index->second.find(Name);
    return found == index->second.end() ? nullptr : found->second;
}

// An item that is no mesh hides the meshes of its name from the look-up; only meshes are kept
// (and watched).
void TZynDXFImport::NoteItemIn(TMeshIndex& Index, TZynRender* Item) {
    auto* mesh = dynamic_cast<TZynPrimitiveObj*>(Item);
    Index[Item->ObjectName] = mesh;
    if (mesh) Watch(mesh);
}

void TZynDXFImport::NoteItem(TZynNode* Node, TZynRender* Item) {
    if (auto index = FMeshesByName.find(Node); index != FMeshesByName.end()) NoteItemIn(index->second, Item);
    // A layer mesh is named after its layer and the node; an item that takes such a name hides
    // the mesh from the node's look-up, so the layer's cached mesh is forgotten.
    const std::string& name = Item->ObjectName;
    const std::string& suffix = Node->ObjectName;
    auto meshes = FLayerMeshes.find(Node);
    if (meshes == FLayerMeshes.end() || !name.ends_with(suffix)) return;
    auto cached = meshes->second.find(std::string_view(name).substr(0, name.size() - suffix.size()));
    if (cached != meshes->second.end() && cached->second != Item) meshes->second.erase(cached);
}

TZynRender* TZynDXFImport::FindBlock(const std::string& Name) {
    TZynNode* node = ObjectNode();
    if (!node) return nullptr;
    if (!FBlocksByNameValid) {
        // The last item of a name wins, as in the node's own look-up.
        FBlocksByName.clear();
        TZynAnchor* anchor = node->GetAnchor();
        for (int32_t i = 0; i < anchor->Count(); ++i)
            if (TZynRender* item = anchor->GetItems(i)) {
                FBlocksByName[item->ObjectName] = item;
                Watch(item);
            }
        FBlocksByNameValid = true;
    }
    auto found = FBlocksByName.find(Name);
    return found == FBlocksByName.end() ? nullptr : found->second;
}

TZynDXFImport::TReachCounter& TZynDXFImport::Reach() {
    if (!FReach) FReach = std::make_unique<TReachCounter>();
    return *FReach;
}

// The reference planned for the INSERT being read (its head is RangeStart), when it links Block;
// nullptr when a handler freed or replaced the block it was planned for.
const TZynDXFImport::TReference* TZynDXFImport::PlannedReference(const TZynNode* Block) {
    while (FCursor.Next < FCursor.End && FReferences[FCursor.Next].Head < RangeStart) ++FCursor.Next;
    if (FCursor.Next == FCursor.End || FReferences[FCursor.Next].Head != RangeStart) return nullptr;
    const TReference& planned = FReferences[FCursor.Next++];
    return FBlocks[static_cast<size_t>(planned.Linked)].Node == Block ? &planned : nullptr;
}

// The block instances that a reference to Block (named Name) adds: itself and every reference
// the block holds, once for each path, as planned before the reading. Returns 0, with an error
// message, for a reference that is refused: one that would close a ring, one in a block that
// would nest deeper than MaxBlockDepth, and one that would pass MaxBlockInstances, which also
// stops the import. A reference read outside execute is counted on the scene.
int64_t TZynDXFImport::AdmittedInstances(TZynNode* Block, const std::string& Name) {
    int64_t instances;
    if (FCursor.Active) {
        const TReference* planned = PlannedReference(Block);
        if (!planned) return 0;
        if (planned->Admission == TAdmission::Ring) {
            Error(10, Format("Insert of block %s refused: %s", Name, kRingRefusal));
            return 0;
        }
        if (planned->Admission == TAdmission::TooDeep) {
            Error(10, Format("Block %s is nested too deeply; a reference to it is dropped.", Name));
            return 0;
        }
        instances = SaturatedSum(1, FBlocks[static_cast<size_t>(planned->Linked)].Links);
    } else {
        instances = SaturatedSum(1, Reach().Of(Block).Links);
    }
    if (instances > MaxBlockInstances - FInstances) {
        Error(10, Format("Block %s would take the drawing beyond %d block instances; the import stops here.", Name,
                         MaxBlockInstances));
        FStopped = true;
        return 0;
    }
    return instances;
}

void TZynDXFImport::Watch(TComponent* C) { C->FreeNotification(this); }

TZynDXFImport::TImporting::TImporting(TZynDXFImport* Importer, TZynNode* Node)
    : FImporter(Importer), FOutermost(!Importer->FImporting) {
    if (!FOutermost) return;
    FImporter->FImporting = true;
    // No target: only LoadFromFile stops when a handler frees what it reads into.
    FLoad.emplace(Importer, nullptr);
    FImporter->HoldForLoad(Node);
}

// The holds end first: a Free that waited for them still finds the caches following it.
TZynDXFImport::TImporting::~TImporting() noexcept(false) {
    if (!FOutermost) return;
    TScopeExit idle([this] {
        FImporter->ForgetCaches();
        FImporter->FImporting = false;
    });
    // A Free that waited for the holds may throw as they end, which reset() may not.
    FLoad->ReleaseHolds();
    FLoad.reset();
}

void TZynDXFImport::ForgetCaches() {
    Release(FLayerMeshes);
    Release(FFirstArrays);
    Release(FBlocksByName);
    FBlocksByNameValid = false;
    FReach.reset();
    Release(FMeshesByName);
}

void TZynDXFImport::Notification(TComponent* AComponent, TOperation Operation) {
    TZynCustomExchange::Notification(AComponent, Operation);
    // Between imports the caches are empty: nothing refers to the component.
    if (Operation != opRemove || !FImporting) return;
    ForgetCaches();
    if (auto freed = FBlockIndex.find(AComponent); freed != FBlockIndex.end()) {
        FBlocks[freed->second].Node = nullptr;
        FBlockIndex.erase(freed);
    }
}

} // namespace zyn
