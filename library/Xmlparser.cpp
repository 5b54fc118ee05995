#include "Xmlparser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "classes/Streams.h"
#include "classes/Strings.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"
#include "sysutils/ScopeExit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zyn {

VCL_IMPLEMENT_CLASS(TXMLTag, TObject)

namespace {

void DeclareParserProperties(TPropertyBuilder<TXMLParser>& p) {
    p.Event("OnEndTag", &TXMLParser::OnEndTag);
    p.Event("OnTag", &TXMLParser::OnTag);
    p.Event("OnParam", &TXMLParser::OnParam);
    p.Event("OnValue", &TXMLParser::OnValue);
    p.Event("OnComment", &TXMLParser::OnComment);
    p.Event("OnTagName", &TXMLParser::OnTagName);
    p.Event("OnProgress", &TXMLParser::OnProgress);
    p.Event("OnSpecial", &TXMLParser::OnSpecial);
    p.String("FileName", &TXMLParser::FileName, &TXMLParser::SetFileName);
}

// Progress is reported after every this many bytes.
constexpr size_t kProgressStep = 2000;

// Tokens and records holding more than this many bytes give their memory back when done.
constexpr size_t kLongToken = 4096;

struct Escape {
    const char* text;
    size_t length;
    char ch;
};
constexpr Escape kEscapes[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

// Length of the escape starting at s[0] (0 when none; n bytes may be read), its character in ch.
size_t MatchEscape(const char* s, size_t n, char& ch) {
    for (const Escape& e : kEscapes) {
        if (n >= e.length && std::memcmp(s, e.text, e.length) == 0) {
            ch = e.ch;
            return e.length;
        }
    }
    return 0;
}

// Decodes the escapes of s[0..n) in place; returns the decoded length.
size_t DecodeEscapes(char* s, size_t n) {
    const void* amp = std::memchr(s, '&', n);
    if (!amp) return n;
    size_t in = static_cast<size_t>(static_cast<const char*>(amp) - s);
    size_t out = in;
    while (in < n) {
        char ch = 0;
        const size_t length = s[in] == '&' ? MatchEscape(s + in, n - in, ch) : 0;
        if (length > 0) {
            s[out++] = ch;
            in += length;
        } else {
            s[out++] = s[in++];
        }
    }
    return out;
}

// Counters grow by one per byte; saturate so a huge document cannot overflow them.
void Increment(int32_t& counter, size_t by = 1) {
    counter = by > static_cast<size_t>(INT32_MAX - counter) ? INT32_MAX : counter + static_cast<int32_t>(by);
}

#if defined(__SSE2__)
// Bit i set where the byte p[i] of the 16 at p is one of Stops.
template <char... Stops>
[[gnu::always_inline]] inline unsigned BlockMask(const char* p) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// Index of the first byte of p[0..n) that is one of Stops, n when there is none. The bytes
// p[0..readable) may be read (readable >= n): blocks of 16 bytes are compared at once while they
// lie within them, the rest byte by byte. Most runs of a document are a few bytes long (names,
// values, the indentation between tags), so one block usually settles a run.
template <char... Stops>
[[gnu::always_inline]] inline size_t FindFirstOf(const char* p, size_t n, size_t readable) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i < n && readable - i >= 16; i += 16) {
        const unsigned mask = BlockMask<Stops...>(p + i);
        if (mask != 0) return std::min(n, i + static_cast<size_t>(__builtin_ctz(mask)));
    }
#else
    (void)readable;
#endif
    for (; i < n; ++i)
        if (((p[i] == Stops) || ...)) return i;
    return n;
}

// Like FindFirstOf<c>, for the runs of text and quoted values whose escapes are decoded: Amp is
// set when a '&' comes before the c.
template <char c>
[[gnu::always_inline]] inline size_t FindNotingAmp(const char* p, size_t n, size_t readable, bool& Amp) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i < n && readable - i >= 16; i += 16) {
        const size_t left = n - i;
        const unsigned within = left >= 16 ? 0xFFFFu : (1u << left) - 1;
        const unsigned stops = BlockMask<c>(p + i) & within;
        const unsigned amps = BlockMask<'&'>(p + i) & within;
        if (stops != 0) {
            const unsigned before = (stops & (0u - stops)) - 1;  // the bits below the first stop
            Amp |= (amps & before) != 0;
            return i + static_cast<size_t>(__builtin_ctz(stops));
        }
        Amp |= amps != 0;
    }
#else
    (void)readable;
#endif
    for (; i < n; ++i) {
        if (p[i] == c) return i;
        Amp |= p[i] == '&';
    }
    return n;
}

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TXMLParser, TComponent, DeclareParserProperties)

void DecodeXMLEscapes(std::string& s, size_t from) {
    if (from >= s.size()) return;
    s.resize(from + DecodeEscapes(s.data() + from, s.size() - from));
}

TXMLParser::TXMLParser(TComponent* AOwner)
    : TComponent(AOwner), FBuffer(new TMemoryStream()), FParamList(new TStringList()),
      FRoot(new TXMLTag()), FCurrent(FRoot) {}

TXMLParser::~TXMLParser() {
    FreeElementChain();
    for (TXMLTag* tag : FSpareTags) delete tag;
    delete FParamList;
    delete FBuffer;
}

void TXMLParser::KeepSpare(TXMLTag* Tag) {
    constexpr size_t kSpareTags = 64;
    const bool small = Tag->Value.capacity() <= kLongToken && Tag->Params.capacity() <= kLongToken &&
                       Tag->Name.capacity() <= kLongToken;
    if (FSpareTags.size() < kSpareTags && small) FSpareTags.push_back(Tag);
    else delete Tag;
}

void TXMLParser::FreeElementChain() {
    while (FCurrent) {
        TXMLTag* parent = FCurrent->Parent;
        delete FCurrent;
        FCurrent = parent;
    }
    FRoot = nullptr;
}

void TXMLParser::FreeElementsBelowRoot() {
    while (FCurrent && FCurrent != FRoot) {
        TXMLTag* parent = FCurrent->Parent;
        delete FCurrent;
        FCurrent = parent;
    }
    FCurrent = FRoot;
}

void TXMLParser::ResetRun(TObject* Obj) {
    FreeElementsBelowRoot();
    *FRoot = TXMLTag();
    FRoot->UserObject = Obj;
    FParamList->Clear();
    ClearToken();
    FState = stDefault;
    FCounter = 0;
    FValueStart = 0;
    FTokenAdded = 0;
    FClosedEarly = false;
    FTokenHasAmp = false;
}

// A handler may free the parser: held, it reads on to the end of the run and goes then.
void TXMLParser::execute(TObject* Obj) {
    if (FRunning) throw EInvalidOperation("The XML parser is already running");
    if (FBuffer->Size() == 0) LoadDocument();
    const TComponentHold hold(this);
    FRunning = true;
    TScopeExit endRun([this] {
        FRunning = false;
        FBuffer->Clear();
        ClearToken();  // a huge value's memory is not kept between runs
    });
    ResetRun(Obj);
    FDocument = static_cast<const char*>(FBuffer->Memory());
    FDocumentSize = static_cast<size_t>(FBuffer->Size());
    FQuoteAhead = nullptr;
    ParseDocument();
}

// A file that cannot be read completely leaves nothing behind to be parsed by the next run.
void TXMLParser::LoadDocument() {
    try {
        FBuffer->LoadFromFile(FFileName);
    } catch (...) {
        FBuffer->Clear();
        throw;
    }
}

// The document is read in place from the buffer; a handler that resizes or replaces the
// buffer's memory would pull it away under the parser, so that ends the run.
void TXMLParser::CheckDocument() const {
    if (FBuffer->Memory() != FDocument || static_cast<size_t>(FBuffer->Size()) != FDocumentSize)
        throw EInvalidOperation("The XML buffer was changed while it was parsed");
}

// Bytes that the current state only appends to the token (or ignores) are taken as one run.
// Returns how many leading bytes of p[0..n) were such bytes; the byte after them, if any, goes
// through HandleByte. Both are inlined into the document loop, which calls them for every run.
[[gnu::always_inline]] inline size_t TXMLParser::TakePlainRun(const char* p, size_t n) {
    const size_t readable = static_cast<size_t>(FDocument + FDocumentSize - p);
    size_t i = 0;
    switch (FState) {
    case stDefault:
        return FindFirstOf<'<'>(p, n, readable);
    case stValue:
        i = FindNotingAmp<'<'>(p, n, readable, FTokenHasAmp);
        break;
    case stParam:
        if (FCounter != 0) {
            i = FindNotingAmp<'"'>(p, n, readable, FTokenHasAmp);
            if (i == n) ReserveQuotedValue(p + n);
        } else {
            i = FindFirstOf<' ', '"', '/', '>'>(p, n, readable);
        }
        break;
    case stComment:
        i = FindFirstOf<'-', '>'>(p, n, readable);
        if (i > 0) FCounter = 0;
        break;
    case stOpenTag:
        // Name bytes after the first one (the first may open the element).
        if (FCounter == 0) return 0;
        i = FindFirstOf<' ', '>', '/', '!', '?'>(p, n, readable);
        Increment(FCounter, i);
        break;
    case stCloseTag:
        // Only ">" acts here; the end tag's name is not compared with the open element, so its
        // bytes need not be collected.
        return FindFirstOf<'>'>(p, n, readable);
    default:
        return 0;
    }
    if (i > 0) FToken.append(p, i);
    return i;
}

[[gnu::always_inline]] inline void TXMLParser::HandleByte(char c) {
    switch (FState) {
    case stDefault: HandleDefault(c); break;
    case stOpenTag: HandleOpenTag(c); break;
    case stCloseTag: HandleCloseTag(c); break;
    case stValue: HandleValue(c); break;
    case stParam: HandleParam(c); break;
    case stSpecial: HandleSpecial(c); break;
    case stComment: HandleComment(c); break;
    }
}

// Most events have no handler: that is settled inline, the call is made out of line.
[[gnu::always_inline]] inline void TXMLParser::Fire(const TTagEvent& event) {
    if (event.Assigned()) Call(event);
}

void TXMLParser::Call(const TTagEvent& event) {
    event(FCurrent);
    CheckDocument();
}

void TXMLParser::ParseDocument() {
    // The size counts the terminating NUL of the buffer, so the last report stays below 1.
    const double size = static_cast<double>(FDocumentSize) + 1.0;
    size_t offset = 0;
    while (offset < FDocumentSize) {
        const size_t end = std::min(FDocumentSize, offset + kProgressStep);
        while (offset < end) {
            if (AtStartTag(FDocument[offset])) {
                offset += ReadStartTag(FDocument + offset, end - offset);
                continue;
            }
            if (FState == stOpenTag && FCounter == 0 && FDocument[offset] == '/') {
                offset += ReadEndTag(FDocument + offset, end - offset);
                continue;
            }
            if (FState == stValue && FToken.empty()) {
                offset += ReadText(FDocument + offset, end - offset);
                continue;
            }
            offset += TakePlainRun(FDocument + offset, end - offset);
            if (offset < end) HandleByte(FDocument[offset++]);
        }
        if (offset % kProgressStep == 0) Fire(OnProgress, static_cast<double>(offset) / size);
    }
    Fire(OnProgress, static_cast<double>(FDocumentSize) / size);
}

// The first byte of an element's name: the start of a start tag, which ReadStartTag reads.
[[gnu::always_inline]] inline bool TXMLParser::AtStartTag(char c) const {
    return FState == stOpenTag && FCounter == 0 && c != '/' && c != '!' && c != '?' && c != ' ' &&
           c != '>' && FToken.empty();
}

// Text from its first byte (p[0..n)) with nothing collected: when its end, the next "<", lies in
// p, the text goes to the current element and the state moves on to the tag, as byte by byte;
// otherwise the text is collected and reading goes on as usual. Returns the bytes taken.
size_t TXMLParser::ReadText(const char* p, size_t n) {
    const size_t readable = static_cast<size_t>(FDocument + FDocumentSize - p);
    bool amp = false;
    const size_t text = FindNotingAmp<'<'>(p, n, readable, amp);
    if (text == n) {
        FToken.append(p, n);
        FTokenHasAmp |= amp;
        return n;
    }
    FCurrent->Value.assign(p, text);
    if (amp) DecodeXMLEscapes(FCurrent->Value);
    Fire(OnValue);
    FState = stOpenTag;
    return text + 1;
}

// An end tag from its "/" (p[0..n)), read up to its ">" in one go. Returns the bytes taken.
size_t TXMLParser::ReadEndTag(const char* p, size_t n) {
    const size_t readable = static_cast<size_t>(FDocument + FDocumentSize - p);
    FState = stCloseTag;
    const size_t close = 1 + FindFirstOf<'>'>(p + 1, n - 1, readable - 1);
    if (close == n) return n;  // the bytes before ">" are passed over
    HandleCloseTag('>');
    return close + 1;
}

// A start tag of the usual form, a name and attributes written name="value" with single blanks
// between them, ending in ">" or "/": read from the first byte of its name (p[0..n)) in one go,
// with the actions and events of reading it byte by byte but without the state table for every
// byte. At the first byte of another form, or at the end of p, it returns with the state as the
// byte-by-byte reading leaves it there, and the table reads on. Returns the bytes it took (at
// least the first).
size_t TXMLParser::ReadStartTag(const char* p, size_t n) {
    const size_t readable = static_cast<size_t>(FDocument + FDocumentSize - p);
    OpenElement();
    const size_t name = FindFirstOf<' ', '>', '/', '!', '?'>(p, n, readable);
    if (name == n || (p[name] != ' ' && p[name] != '>')) {
        FToken.append(p, name);
        FCounter = static_cast<int32_t>(name);  // at most one progress step
        return name;
    }
    FCurrent->Name.assign(p, name);
    Fire(OnTagName);
    FCounter = 0;
    if (p[name] == '>') {
        CompleteTag();
        FState = stValue;
        return name + 1;
    }
    FState = stParam;
    FValueStart = 0;
    FTokenAdded = 0;
    return name + 1 + ReadAttributes(p + name + 1, n - name - 1);
}

// The attributes of a start tag from the first byte after a blank (p[0..n)), unquoted with
// nothing collected, as far as they have the usual form (see ReadStartTag). Each attribute is
// put together in the token and goes into the list; the token keeps it until the next one
// starts, as the byte-by-byte reading leaves it. Returns the bytes taken.
size_t TXMLParser::ReadAttributes(const char* p, size_t n) {
    const size_t readable = static_cast<size_t>(FDocument + FDocumentSize - p);
    size_t at = 0;
    for (;;) {
        // The attribute's name and "=", up to its opening quote.
        const size_t run = FindFirstOf<' ', '"', '/', '>'>(p + at, n - at, readable - at);
        if (at + run == n || (run == 0 && p[at] == ' ')) {
            FToken.append(p + at, run);
            return at + run;
        }
        const char stop = p[at + run];
        if (stop == ' ') {  // an unquoted token, cleared by the blank
            at += run + 1;
            continue;
        }
        if (stop != '"') {
            FToken.append(p + at, run);
            EndParamToken(stop);
            return at + run + 1;
        }
        // The quoted value.
        const size_t name = at;
        at += run + 1;
        bool amp = false;
        const size_t value = FindNotingAmp<'"'>(p + at, n - at, readable - at, amp);
        if (at + value == n) {
            FToken.append(p + name, run);
            FValueStart = FToken.size();
            FToken.append(p + at, value);
            FTokenHasAmp |= amp;
            FCounter = 1;
            ReserveQuotedValue(p + n);
            return n;
        }
        FToken.assign(p + name, run);
        FToken.append(p + at, value);
        if (amp) DecodeXMLEscapes(FToken, run);
        const bool empty = FToken.empty();
        FParamList->Add(FToken.data(), FToken.size());
        Fire(OnParam);
        at += value + 1;
        // After the closing quote: a blank before the next attribute, or the end of the tag.
        const char next = at < n ? p[at] : 0;
        if (next == ' ' && !empty) {
            FToken.clear();
            ++at;
        } else if (next == '>' || next == '/') {
            const bool closed = !empty && CompleteParams(true);
            EndStartTag(next, closed);
            ++at;
            // An empty element: its "/>" closes it at once.
            if (next == '/' && at < n && p[at] == '>') {
                HandleCloseTag('>');
                ++at;
            }
            return at;
        } else {
            FTokenAdded = FToken.size();
            return at;
        }
    }
}

void TXMLParser::Fire(const TGetStrProc& event, const std::string& text) {
    if (!event.Assigned()) return;
    event(text);
    CheckDocument();
}

void TXMLParser::Fire(const TXMLProgressEvent& event, double progress) {
    if (!event.Assigned()) return;
    event(progress);
    CheckDocument();
}

void TXMLParser::HandleDefault(char c) {
    if (c == '<') FState = stOpenTag;
}

// Closed records are kept for the next elements (a few, as deep as the document nests), so that
// a long document does not allocate a record and its strings for every element. A kept record
// starts like a new one: every field zero, empty or nil.
void TXMLParser::OpenElement() {
    TXMLTag* tag = nullptr;
    if (FSpareTags.empty()) {
        tag = new TXMLTag();
    } else {
        tag = FSpareTags.back();
        FSpareTags.pop_back();
        tag->Name.clear();
        tag->Value.clear();
        tag->Params.clear();
        tag->StartPos = tag->NameEnd = tag->ParamEnd = tag->ValueEnd = tag->ChildCount = 0;
        tag->CloseMode = 0;
        tag->UserObject = nullptr;
    }
    tag->Parent = FCurrent;
    tag->Level = FCurrent->Level + 1;
    FCurrent = tag;
}

void TXMLParser::HandleOpenTag(char c) {
    if (FCounter == 0 && c != '/' && c != '!') OpenElement();
    switch (c) {
    case ' ':
        FCurrent->Name.swap(FToken);
        Fire(OnTagName);
        FState = stParam;
        ClearToken();
        FCounter = 0;
        FValueStart = 0;
        FTokenAdded = 0;
        break;
    case '>':
        FCurrent->Name.swap(FToken);
        Fire(OnTagName);
        CompleteTag();
        FState = stValue;
        ClearToken();
        FCounter = 0;
        break;
    case '/':
        // An empty element without attributes reaches handlers only as an end.
        FState = stCloseTag;
        break;
    case '!':
    case '?':
        if (FCounter == 0) {
            ClearToken();
            FToken += '<';
            FToken += c;
            FState = stSpecial;
        }
        break;
    default:
        FToken += c;
        Increment(FCounter);
        break;
    }
}

void TXMLParser::HandleParam(char c) {
    const bool quoted = FCounter != 0;
    switch (c) {
    case ' ':
        if (quoted || FToken.empty()) {
            FToken += c;
        } else {
            ClearToken();
            FTokenAdded = 0;
        }
        break;
    case '"':
        if (!quoted) {
            // A value that follows a closed one without a blank starts a new attribute; the
            // closed one is in the list already (keeps the list linear in the document).
            FToken.erase(0, FTokenAdded);
            FTokenAdded = 0;
            FValueStart = FToken.size();
            FCounter = 1;
        } else {
            FCounter = 0;
            DecodeToken(FValueStart);
            FParamList->Add(FToken.data(), FToken.size());
            FTokenAdded = FToken.size();
            Fire(OnParam);
        }
        break;
    case '/':
    case '>':
        if (quoted) {
            FToken += c;  // file paths and texts: only the closing quote ends a value
        } else {
            EndParamToken(c);
        }
        break;
    default:
        FToken += c;
        FTokenHasAmp |= c == '&';
        break;
    }
}

// A quoted value that runs past the bytes at hand (From on) is collected in one allocation:
// room up to its closing quote, which is looked for once per value (FQuoteAhead: the next
// quote after the bytes at hand, found by an earlier call).
void TXMLParser::ReserveQuotedValue(const char* From) {
    const char* end = FDocument + FDocumentSize;
    if (From >= end || (FQuoteAhead && FQuoteAhead >= From)) return;
    const void* quote = std::memchr(From, '"', static_cast<size_t>(end - From));
    FQuoteAhead = quote ? static_cast<const char*>(quote) : end;
    FToken.reserve(FToken.size() + static_cast<size_t>(FQuoteAhead - From));
}

// Empties the token; a long one gives its memory back, so that a huge value that went into the
// attribute list is not held twice for the rest of the tag.
void TXMLParser::ClearToken() {
    if (FToken.capacity() > kLongToken) std::string().swap(FToken);
    else FToken.clear();
}

// Decodes the escapes of the token from index From on, when its runs brought a '&' in.
void TXMLParser::DecodeToken(size_t From) {
    if (!FTokenHasAmp) return;
    DecodeXMLEscapes(FToken, From);
    FTokenHasAmp = false;
}

// The end of the attributes at "/" or ">" read byte by byte: a token left there is the start
// tag's last attribute (again, when it was quoted).
void TXMLParser::EndParamToken(char c) {
    bool closed = false;
    if (!FToken.empty()) {
        // A long token moves into the list: its memory is not held twice.
        if (FToken.size() > kLongToken) FParamList->Add(std::move(FToken));
        else FParamList->Add(FToken.data(), FToken.size());
        ClearToken();
        closed = CompleteParams(false);
    }
    EndStartTag(c, closed);
}

// The start tag's attributes are complete (the last one, which the token holds, listed once
// more when Repeat): Params takes their lines, then OnParam and the tag completion. True when
// CloseMode 1 closed the element at once.
bool TXMLParser::CompleteParams(bool Repeat) {
    if (Repeat) FParamList->Add(FToken.data(), FToken.size());
    FCurrent->Params.clear();
    FParamList->AppendText(FCurrent->Params);
    Fire(OnParam);
    return CompleteTag();
}

void TXMLParser::EndStartTag(char c, bool ClosedEarly) {
    FState = c == '/' ? stCloseTag : stValue;
    // When CloseMode 1 closed the element already, its "/>" must not close the parent.
    FClosedEarly = ClosedEarly && c == '/';
    FParamList->Clear();
    ClearToken();
    FCounter = 0;
    FTokenAdded = 0;
}

bool TXMLParser::CompleteTag() {
    Fire(OnTag);
    const bool closeNow = FCurrent->CloseMode == 1;
    if (closeNow) EndAction();
    FCurrent->CloseMode = 0;
    return closeNow;
}

void TXMLParser::EndAction() {
    Fire(OnEndTag);
    if (FCurrent->Level > 0 && FCurrent->CloseMode != 2) {
        TXMLTag* closed = FCurrent;
        FCurrent = closed->Parent;
        KeepSpare(closed);
    }
    ClearToken();
    FCounter = 0;
    FCurrent->CloseMode = 0;
    FState = FCurrent->Level > 0 ? stValue : stDefault;
}

// Every byte but ">" is passed over: the end tag's name is not compared with the open element.
void TXMLParser::HandleCloseTag(char c) {
    if (c == '>') {
        if (FClosedEarly) {
            FClosedEarly = false;
            ClearToken();
            FCounter = 0;
            FState = FCurrent->Level > 0 ? stValue : stDefault;
        } else {
            EndAction();
        }
    }
}

void TXMLParser::HandleValue(char c) {
    if (c != '<') {
        FToken += c;
        FTokenHasAmp |= c == '&';
        return;
    }
    DecodeToken(0);
    FCurrent->Value.swap(FToken);
    Fire(OnValue);
    FState = stOpenTag;
    ClearToken();
}

void TXMLParser::HandleSpecial(char c) {
    FToken += c;
    if (FToken == "<!--") {
        FState = stComment;
        FCounter = 0;
        return;
    }
    if (c != '>') return;
    Fire(OnSpecial, FToken);
    EndAction();
    FState = stValue;
    ClearToken();
}

void TXMLParser::HandleComment(char c) {
    switch (c) {
    case '-':
        FToken += c;
        Increment(FCounter);
        break;
    case '>':
        if (FCounter >= 2) {
            FToken += c;
            Fire(OnComment, FToken);
            FState = stValue;
            ClearToken();
            FCounter = 0;  // the dash run must not count as a name length in the next tag
        }
        break;
    default:
        FToken += c;
        FCounter = 0;
        break;
    }
}

} // namespace zyn
