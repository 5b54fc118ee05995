/*
 * Writes a component tree as indented form text and reads such text back into components. TWriter
 * walks each object's published properties through their type information and emits "object Name:
 * Class" blocks of "Name = value" lines closed by "end"; owned sub-objects become dotted names,
 * and DefineProperties adds values the object writes itself. TReader loads the whole text, and
 * FormParser reads it through a one-token Lexer: it finds or creates each nested component, sets
 * published properties, and hands unknown names to DefineProperties. References to components are
 * kept as fixups and resolved only after the whole text is read, then Loaded runs on every
 * component read. A failure frees the components the read created and clears the flags of the
 * others; named form texts can also be registered and read by name.
 */
#include "classes/Filer.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

namespace vcl {

namespace {

// Guards against stack exhaustion on hostile input and on cyclic sub-object graphs.
constexpr int kMaxObjectDepth = 200;
// Nesting limit for list values: the top value has depth 0 and each list inside adds one, so a
// value may hold up to 100 levels of nested lists before ParseValue fails.
constexpr int kMaxValueDepth = 100;

// Folds ASCII letters only; every other byte is returned unchanged, so SameText and Folded ignore
// case for a-z alone.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Identifiers start with a letter or underscore and may then hold digits; the lexer also joins
// dotted parts into one identifier.
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// Returns -1 for any character that is not a hex digit, which LexHex uses to stop and LexBinary to
// fail.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---- value texts --------------------------------------------------------------------------

std::string QuoteString(const std::string& s) {
    // Control bytes (below 32, and 127) go outside quotes as #code and quotes are doubled, so
    // "it's" becomes 'it''s' and "a\tb" becomes 'a'#9'b'; bytes of 128 and up stay inside the
    // quotes as they are.
    if (s.empty()) return "''";
    std::string out;
    bool open = false;
    for (unsigned char c : s) {
        if (c < 32 || c == 127) {
            if (open) { out += '\''; open = false; }
            out += '#';
            out += std::to_string(c);
        } else {
            if (!open) { out += '\''; open = true; }
            if (c == '\'') out += '\'';
            out += static_cast<char>(c);
        }
    }
    if (open) out += '\'';
    return out;
}

// Instantiated for float and for double, so each gets the shortest text that reads back to that
// precision; NaN and infinities become the identifiers NAN, INF and -INF that FloatOf accepts.
template <class F>
std::string FloatText(F v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // Keep the text a float, so that it never reads back as an integer value.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Bit i of mask names names[i]; bits past the name list or past bit 63 are dropped. Example: mask
// 5 with names {A, B, C} gives "[A, C]".
std::string SetText(uint64_t mask, const std::vector<std::string>& names) {
    std::string out = "[";
    bool first = true;
    for (size_t i = 0; i < names.size() && i < 64; ++i) {
        if (!(mask & (uint64_t(1) << i))) continue;
        if (!first) out += ", ";
        out += names[i];
        first = false;
    }
    return out + "]";
}

// Two uppercase digits per byte, e.g. bytes 0A 1B gives "{0A1B}"; above 32 bytes each run of 32
// starts a new line at indent, and the closing brace follows the last run on the same line.
// LexBinary skips those line breaks and blanks.
std::string HexText(const std::string& bytes, const std::string& indent) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 32 == 0 && bytes.size() > 32) out += "\n" + indent;
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + "}";
}

// ---- reading: tokens and values ---------------------------------------------------------

enum class Tok { End, Ident, Integer, Float, String, Binary, Symbol };

// line is the line on which the token starts, taken after the blanks before it are skipped.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, number text, decoded string or bytes, or the symbol
    int line = 1;
};

// Adds the line to the message; the lexer and parser report their errors through EReadError this
// way.
[[noreturn]] void Fail(int line, const std::string& message) {
    throw EReadError(message + " (line " + std::to_string(line) + ")");
}

class Lexer {
public:
    // Keeps one token of lookahead: construction lexes the first token, Peek shows it, and Next
    // returns it while lexing the following one.
    explicit Lexer(const std::string& text) : s_(text) { Advance(); }

    const Token& Peek() const { return cur_; }
    Token Next() {
        Token t = cur_;
        Advance();
        return t;
    }
    int Line() const { return cur_.line; }

private:
    // Only '\n' advances the line, and '\r' is skipped as a blank, so a CRLF ending counts as one
    // line.
    void SkipBlanks() {
        while (p_ < s_.size()) {
            char c = s_[p_];
            if (c == '\n') { ++line_; ++p_; }
            else if (c == ' ' || c == '\t' || c == '\r') ++p_;
            else break;
        }
    }
    // Yields '\0' past the end, so the lookahead tests below need no bounds checks.
    char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

    // Dispatches on the first character. A sign starts a number only before a digit or a dot
    // ("-5", "+.5"), and "-INF" is taken as one identifier so FloatOf can read negative infinity;
    // plain INF and NAN are ordinary identifiers.
    void Advance() {
        SkipBlanks();
        cur_ = Token{};
        cur_.line = line_;
        if (p_ >= s_.size()) return;
        const char c = s_[p_];
        if (IsIdentStart(c)) LexIdent();
        else if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(At(p_ + 1)) || At(p_ + 1) == '.')) ||
                 (c == '.' && IsDigit(At(p_ + 1))))
            LexNumber();
        else if (c == '-' && s_.compare(p_, 4, "-INF") == 0 && !IsIdentChar(At(p_ + 4))) {
            cur_.kind = Tok::Ident;
            cur_.text = "-INF";
            p_ += 4;
        } else if (c == '$') LexHex();
        else if (c == '\'' || c == '#') LexString();
        else if (c == '{') LexBinary();
        else if (std::string("=:[](),").find(c) != std::string::npos) {
            cur_.kind = Tok::Symbol;
            cur_.text = std::string(1, c);
            ++p_;
        } else {
            Fail(line_, "Invalid character in form text");
        }
    }

    void LexIdent() {
        size_t start = p_;
        // A dot is kept only when an identifier start follows, so "Font.Name" is one token that
        // SetProperty later splits, while "A.1" stops before the dot.
        while (p_ < s_.size() && (IsIdentChar(s_[p_]) || (s_[p_] == '.' && IsIdentStart(At(p_ + 1)))))
            ++p_;
        cur_.kind = Tok::Ident;
        cur_.text = s_.substr(start, p_ - start);
    }

    // The number text is kept as written and converted later by ParseInteger or ParseFloat; a dot
    // or an exponent makes it a float, and an exponent needs at least one digit.
    void LexNumber() {
        size_t start = p_;
        bool isFloat = false;
        if (s_[p_] == '-' || s_[p_] == '+') ++p_;
        while (IsDigit(At(p_))) ++p_;
        if (At(p_) == '.') {
            isFloat = true;
            ++p_;
            while (IsDigit(At(p_))) ++p_;
        }
        if (At(p_) == 'e' || At(p_) == 'E') {
            isFloat = true;
            ++p_;
            if (At(p_) == '-' || At(p_) == '+') ++p_;
            if (!IsDigit(At(p_))) Fail(line_, "Invalid number");
            while (IsDigit(At(p_))) ++p_;
        }
        // A number that runs straight into a letter, digit or dot, such as "12ab" or "1.2.3", is
        // rejected here instead of being split into two tokens.
        if (IsIdentChar(At(p_)) || At(p_) == '.') Fail(line_, "Invalid number");
        cur_.kind = isFloat ? Tok::Float : Tok::Integer;
        cur_.text = s_.substr(start, p_ - start);
    }

    // The text keeps its "$" so ParseInteger knows to read base 16: "$FF" is the Integer "$FF",
    // while "$" alone or "$FG" fails.
    void LexHex() {
        size_t start = ++p_;
        while (HexValue(At(p_)) >= 0) ++p_;
        if (p_ == start || IsIdentChar(At(p_))) Fail(line_, "Invalid number");
        cur_.kind = Tok::Integer;
        cur_.text = "$" + s_.substr(start, p_ - start);
    }

    // A string is a run of quoted parts and #codes with no blanks between them, e.g. 'a'#13#10'b'
    // decodes to "a\r\nb". A quoted part cannot cross a line break.
    void LexString() {
        std::string value;
        while (p_ < s_.size() && (s_[p_] == '\'' || s_[p_] == '#')) {
            if (s_[p_] == '#') {
                size_t start = ++p_;
                int code = 0;
                while (IsDigit(At(p_)) && code <= 255) code = code * 10 + (s_[p_++] - '0');
                // Accumulation stops once the code passes 255, before it can overflow: "#999"
                // reads 9, 99, 999 and then fails here; "#" with no digit fails too.
                if (p_ == start || code > 255 || IsDigit(At(p_))) Fail(line_, "Invalid character code in string");
                value += static_cast<char>(code);
                continue;
            }
            ++p_;
            for (;;) {
                if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r') Fail(line_, "Unterminated string");
                if (s_[p_] == '\'') {
                    if (At(p_ + 1) == '\'') { value += '\''; p_ += 2; continue; }
                    ++p_;
                    break;
                }
                value += s_[p_++];
            }
        }
        cur_.kind = Tok::String;
        cur_.text = std::move(value);
    }

    // Blanks and line breaks may stand anywhere between the digits, even inside one byte, since
    // the pending high digit is kept; an unterminated block reports the line of its opening brace.
    void LexBinary() {
        const int startLine = line_;
        ++p_;
        std::string bytes;
        int high = -1;
        for (;;) {
            if (p_ >= s_.size()) Fail(startLine, "Unterminated binary value");
            char c = s_[p_++];
            if (c == '}') break;
            if (c == '\n') { ++line_; continue; }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            int v = HexValue(c);
            if (v < 0) Fail(line_, "Invalid binary value");
            if (high < 0) high = v;
            else { bytes += static_cast<char>(high * 16 + v); high = -1; }
        }
        if (high >= 0) Fail(line_, "Odd number of digits in binary value");
        cur_.kind = Tok::Binary;
        cur_.text = std::move(bytes);
    }

    // A reference to the caller's text, which must outlive the lexer; ReadRootComponent keeps it
    // in TReader::Impl.
    const std::string& s_;
    size_t p_ = 0;
    int line_ = 1;
    Token cur_;
};

// One parsed property value. Which fields hold data depends on type: integers fill both i and d,
// so float readers accept integer text; text holds an identifier, a decoded string or binary
// bytes; items holds set member names; list holds list elements.
struct Value {
    TValueType type = vaNull;
    std::string text;  // identifier, string, bytes, or number text
    int64_t i = 0;
    double d = 0;
    std::vector<std::string> items;  // set members
    std::vector<Value> list;
    int line = 1;
};

// Hex text is read as unsigned 64 bits and then reinterpreted, so $FFFFFFFFFFFFFFFF gives -1;
// decimal text must fit int64. A leading '+' is skipped first because from_chars does not take
// one, and trailing characters are rejected by the end check.
int64_t ParseInteger(const std::string& text, int line) {
    int64_t v = 0;
    std::from_chars_result r{};
    if (!text.empty() && text[0] == '$') {
        uint64_t u = 0;
        r = std::from_chars(text.data() + 1, text.data() + text.size(), u, 16);
        v = static_cast<int64_t>(u);
    } else {
        const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
        r = std::from_chars(first, text.data() + text.size(), v);
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) Fail(line, "Integer out of range: " + text);
    return v;
}

// Same '+' skipping and whole-text check as ParseInteger.
double ParseFloat(const std::string& text, int line) {
    double v = 0;
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    auto r = std::from_chars(first, text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) Fail(line, "Invalid floating point value: " + text);
    return v;
}

// Consumes exactly one value. True, False and nil are matched ignoring case. Sets hold identifiers
// only and may be empty; lists hold any values with no separators between them, e.g. "(1 'a'
// (2))". The Fail calls never return, so the Symbol case does not fall into End.
Value ParseValue(Lexer& lx, int depth) {
    if (depth > kMaxValueDepth) Fail(lx.Line(), "Values nested too deeply");
    Token t = lx.Next();
    Value v;
    v.line = t.line;
    switch (t.kind) {
    case Tok::Integer: v.type = vaInt; v.i = ParseInteger(t.text, t.line); v.d = static_cast<double>(v.i); break;
    case Tok::Float: v.type = vaExtended; v.d = ParseFloat(t.text, t.line); break;
    case Tok::String: v.type = vaString; v.text = std::move(t.text); break;
    case Tok::Binary: v.type = vaBinary; v.text = std::move(t.text); break;
    case Tok::Ident:
        if (SameText(t.text, "True")) v.type = vaTrue;
        else if (SameText(t.text, "False")) v.type = vaFalse;
        else if (SameText(t.text, "nil")) v.type = vaNil;
        else { v.type = vaIdent; v.text = std::move(t.text); }
        break;
    case Tok::Symbol:
        if (t.text == "[") {
            v.type = vaSet;
            // "[]" is an empty set; otherwise each member must be followed by ',' or ']'.
            if (lx.Peek().kind == Tok::Symbol && lx.Peek().text == "]") { lx.Next(); break; }
            for (;;) {
                Token item = lx.Next();
                if (item.kind != Tok::Ident) Fail(item.line, "Set member name expected");
                v.items.push_back(item.text);
                Token sep = lx.Next();
                if (sep.kind == Tok::Symbol && sep.text == "]") break;
                if (sep.kind != Tok::Symbol || sep.text != ",") Fail(sep.line, "',' or ']' expected");
            }
            break;
        }
        if (t.text == "(") {
            v.type = vaList;
            while (!(lx.Peek().kind == Tok::Symbol && lx.Peek().text == ")")) {
                if (lx.Peek().kind == Tok::End) Fail(lx.Line(), "')' expected");
                v.list.push_back(ParseValue(lx, depth + 1));
            }
            lx.Next();
            break;
        }
        Fail(t.line, "Value expected");
    case Tok::End:
        Fail(t.line, "Value expected");
    }
    return v;
}

// Flattens a value into the sequence the Read* calls of a defined property consume.
void Flatten(const Value& v, std::vector<const Value*>& out, std::vector<Value>& markers) {
    // Flattens depth-first. Each list adds itself as its begin entry, then its items, then a
    // pointer to markers[0], a default Value whose type vaNull marks the end. Example: "(1 (2))"
    // gives list, 1, list, 2, end, end.
    if (v.type != vaList) { out.push_back(&v); return; }
    // The pointers point into v and into markers, so both must outlive the flattened sequence;
    // DefineProperty uses it only while they do.
    out.push_back(&v);  // the list itself stands for its beginning
    for (const Value& item : v.list) Flatten(item, out, markers);
    out.push_back(&markers[0]);  // vaNull marks the end of a list
}

// Names types for the mismatch messages of Take; vaNull is called "end of list" because it only
// appears as a list's end entry.
std::string TypeName(TValueType t) {
    switch (t) {
    case vaList: return "list";
    case vaInt: return "integer";
    case vaExtended: return "float";
    case vaString: return "string";
    case vaIdent: return "identifier";
    case vaFalse: case vaTrue: return "boolean";
    case vaBinary: return "binary";
    case vaSet: return "set";
    case vaNil: return "nil";
    case vaNull: return "end of list";
    }
    return "value";
}

// ---- embedded form resources --------------------------------------------------------------

std::map<std::string, const char*>& FormResources() {
    // A function-local static, so registrations made during other static initialisation find the
    // map built. The map stores the pointer it is given, so the text must stay alive while it is
    // registered.
    static std::map<std::string, const char*> resources;
    return resources;
}

// ASCII upper-case key, making resource names match regardless of case.
std::string Folded(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = Upper(c);
    return r;
}

} // namespace

// ==== TWriter ==============================================================================

struct TWriter::Impl {
    // Null for a writer made without a stream; the text is then only available through Text.
    TStream* stream = nullptr;
    // Accumulates the text of every root written; it is not cleared between calls.
    std::string out;
    // The defined property being written.
    bool inDefined = false;
    // Top-level values written so far in the current defined property; AddValue allows exactly
    // one.
    int valuesWritten = 0;
    int listDepth = 0;
    std::string valueText;
    // Where DefineProperty writes its lines.
    std::string definePrefix;
    // Set by writeProps right before an object's DefineProperties, so defined properties of a
    // sub-object get its dotted prefix and indentation.
    int defineLevel = 0;

    // Two spaces per nesting level.
    static std::string Indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }
    void Line(int level, const std::string& text) { out += Indent(level) + text + "\n"; }

    // The first value at list depth 0 starts valueText and a second fails; inside a list each
    // value goes on its own line. Example at defineLevel 1: list begin, 1, 2, list end gives "(",
    // then "1" and "2" each on a line indented four spaces, then ")" right after the "2".
    void AddValue(const std::string& text) {
        if (!inDefined) throw EWriteError("No defined property is being written");
        if (listDepth == 0) {
            if (valuesWritten > 0) throw EWriteError("A defined property writes one value");
            valueText += text;
            ++valuesWritten;
        } else {
            valueText += "\n" + Indent(defineLevel + listDepth) + text;
        }
    }
};

TWriter::TWriter() : FImpl(new Impl) {}

// The stream receives only the text of each WriteRootComponent call; Text keeps everything
// written.
TWriter::TWriter(TStream* Stream) : FImpl(new Impl) { FImpl->stream = Stream; }

TWriter::~TWriter() { delete FImpl; }

const std::string& TWriter::Text() const { return FImpl->out; }

namespace {

// The value texts of published properties, for the writer.
struct PropertyWriter {
    // The component whose name and direct components can be referenced, and against which method
    // names are looked up.
    TComponent* root;

    // Only the root itself or a named component it owns directly is written by name; any other
    // target gives "", and ValueOf's caller then omits the property.
    std::string ReferenceName(TObject* target) const {
        auto* c = dynamic_cast<TComponent*>(target);
        if (!c || c->Name().empty()) return {};
        if (c == root || c->Owner() == root) return c->Name();
        return {};  // a component outside this root cannot be named in its text
    }

    // Returns the value text of a published property, or "" when it is not written.
    std::string ValueOf(const TObject* obj, const TPropInfo& p) const {
        // Ordinals equal to the declared default, floats equal to zero and empty strings are
        // skipped. An enumeration value outside its name list is written as a number, which the
        // reader accepts only when in range. Example: value 1 with names {alLeft, alRight} writes
        // alRight.
        switch (p.kind) {
        case tkInteger: case tkEnumeration: case tkBool: case tkSet: {
            const int64_t v = p.getOrd(obj);
            if (p.hasDefault && v == p.defaultOrd) return {};
            if (p.kind == tkBool) return v ? "True" : "False";
            if (p.kind == tkSet) return SetText(static_cast<uint64_t>(v), p.enumNames);
            if (p.kind == tkEnumeration && v >= 0 && static_cast<uint64_t>(v) < p.enumNames.size())
                return p.enumNames[static_cast<size_t>(v)];
            return std::to_string(v);
        }
        case tkFloat: {
            const double v = p.getFloat(obj);
            if (v == 0) return {};
            return p.singleFloat ? FloatText(static_cast<float>(v)) : FloatText(v);
        }
        case tkString: {
            std::string v = p.getString(obj);
            return v.empty() ? std::string() : QuoteString(v);
        }
        case tkClass:
            return ReferenceName(p.getObject(obj));
        case tkMethod:
            // methodName maps the bound handler to its name relative to root; a missing callback
            // writes nothing.
            return p.methodName ? p.methodName(obj, root) : std::string();
        }
        return {};
    }
};

} // namespace

// writeProps writes one object's stored, writable properties, recursing into owned sub-objects at
// the same indentation with a dotted prefix ("Font.Size = 10"), then lets a TPersistent define its
// own. writeComponent writes the header, properties one level in, children one level deeper, then
// "end". The stream is written only after the whole tree succeeds.
void TWriter::WriteRootComponent(TComponent* Root) {
    if (!Root) throw EWriteError("No component to write");
    FRoot = Root;
    Impl& im = *FImpl;
    PropertyWriter pw{Root};

    std::function<void(TObject*, const std::string&, int, int)> writeProps =
        [&](TObject* obj, const std::string& prefix, int level, int depth) {
            // Depth counts owned sub-objects within one component, stopping a cycle of owned
            // objects from recursing without end.
            if (depth > kMaxObjectDepth) throw EWriteError("Sub-objects nested too deeply");
            for (const TPropInfo* p : obj->ClassType()->AllProperties()) {
                // A null stored predicate means the property is always written.
                if (p->readOnly || (p->stored && !p->stored(obj))) continue;
                if (p->kind == tkClass && p->ownedObject) {
                    if (TObject* sub = p->getObject(obj)) writeProps(sub, prefix + p->name + ".", level, depth + 1);
                    continue;
                }
                std::string v = pw.ValueOf(obj, *p);
                if (!v.empty()) im.Line(level, prefix + p->name + " = " + v);
            }
            // The prefix and level are set again after the property loop, because writing a
            // sub-object above may have changed them.
            if (auto* persistent = dynamic_cast<TPersistent*>(obj)) {
                im.definePrefix = prefix;
                im.defineLevel = level;
                persistent->DefineProperties(this);
            }
        };

    std::function<void(TComponent*, int)> writeComponent = [&](TComponent* c, int level) {
        if (level > kMaxObjectDepth) throw EWriteError("Components nested too deeply");
        // An unnamed component gets only its class, e.g. "object TLabel" instead of "object
        // Label1: TLabel".
        im.Line(level, "object " + (c->Name().empty() ? std::string() : c->Name() + ": ") + c->ClassName());
        writeProps(c, "", level + 1, 0);
        c->GetChildren([&](TComponent* child) { writeComponent(child, level + 1); }, Root);
        im.Line(level, "end");
    };

    // Marks where this call's text begins, so a writer used for several roots streams only the new
    // part.
    const size_t start = im.out.size();
    writeComponent(Root, 0);
    if (im.stream) im.stream->WriteBuffer(im.out.data() + start, static_cast<int64_t>(im.out.size() - start));
}

// Ignores the reader procedure. WriteData must write exactly one value and close every list it
// opens; the result becomes one "Name = value" line under the current prefix. inDefined is cleared
// when WriteData throws, so the writer stays usable afterwards.
void TWriter::DefineProperty(const std::string& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    Impl& im = *FImpl;
    // Impl holds a single value buffer, so a defined property cannot start while another is being
    // written.
    if (im.inDefined) throw EWriteError("Defined properties cannot nest");
    im.inDefined = true;
    im.valuesWritten = 0;
    im.listDepth = 0;
    im.valueText.clear();
    try {
        WriteData(this);
    } catch (...) {
        im.inDefined = false;
        throw;
    }
    im.inDefined = false;
    if (im.valuesWritten != 1 || im.listDepth != 0)
        throw EWriteError("Defined property " + Name + " must write exactly one value");
    im.Line(im.defineLevel, im.definePrefix + Name + " = " + im.valueText);
}

// WriteData fills a memory stream whose bytes are written as one hex block, its continuation lines
// one level deeper than the property.
void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    TMemoryStream data;
    WriteData(&data);
    std::string bytes(static_cast<size_t>(data.Size()), '\0');
    data.SetPosition(0);
    if (!bytes.empty()) data.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    Impl& im = *FImpl;
    im.Line(im.defineLevel, im.definePrefix + Name + " = " + HexText(bytes, Impl::Indent(im.defineLevel + 1)));
}

void TWriter::WriteInteger(int64_t Value) { FImpl->AddValue(std::to_string(Value)); }
void TWriter::WriteFloat(double Value) { FImpl->AddValue(FloatText(Value)); }
void TWriter::WriteSingle(float Value) { FImpl->AddValue(FloatText(Value)); }
void TWriter::WriteString(const std::string& Value) { FImpl->AddValue(QuoteString(Value)); }
void TWriter::WriteBoolean(bool Value) { FImpl->AddValue(Value ? "True" : "False"); }

// "-INF" is allowed although it is no identifier, because the lexer reads it back as one
// identifier and FloatOf turns it into negative infinity.
void TWriter::WriteIdent(const std::string& Ident) {
    if (!IsValidIdent(Ident) && Ident != "-INF") throw EWriteError("'" + Ident + "' is not an identifier");
    FImpl->AddValue(Ident);
}

// The "(" counts as the one top-level value when opened at depth 0; the depth is raised after it,
// so the bracket itself stays on the property line.
void TWriter::WriteListBegin() {
    FImpl->AddValue("(");
    ++FImpl->listDepth;
}

// The ")" is appended right after the last item, not on a line of its own.
void TWriter::WriteListEnd() {
    Impl& im = *FImpl;
    if (!im.inDefined || im.listDepth == 0) throw EWriteError("No list is open");
    --im.listDepth;
    im.valueText += ")";
}

// ==== TReader ==============================================================================

struct TReader::Impl {
    // The whole form text, read up front; the lexer refers to it while parsing.
    std::string text;
    // The defined property being read: its values in reading order.
    std::vector<const Value*> pending;
    // Index of the next entry of pending that a Read* call will take.
    size_t next = 0;
    // The single vaNull Value every flattened list end points to; it lives in Impl and is never
    // resized, so those pointers stay valid.
    std::vector<Value> endMarker{Value{}};
    bool inDefined = false;
    // Line of the value being read, for errors when a reader asks past its end.
    int valueLine = 0;
    // DefineProperties look-up.
    std::string wanted;
    // Set by readDefined while DefineProperties runs: the DefineProperty call whose name matches
    // wanted consumes this value and sets found.
    const Value* wantedValue = nullptr;
    bool found = false;

    // A reference to a component, kept until the whole text is read because its target may be
    // declared later in the text.
    struct Fixup {
        TObject* instance;
        const TPropInfo* prop;
        std::string target;
        std::string context;
        int line;
    };
    std::vector<Fixup> fixups;
    // loaded gets each component as it starts reading and drives Loaded; created lists only the
    // components made here, freed in reverse on failure.
    std::vector<TComponent*> loaded;   // every component read, root first
    std::vector<TComponent*> created;  // those this read created

    // Takes the next flattened entry when its type is one of the expected ones, e.g. vaTrue or
    // vaFalse for ReadBoolean. vaNull as the second type means "none", so the end-of-list marker
    // can only be expected as the first.
    const Value& Take(TValueType expected1, TValueType expected2 = vaNull) {
        if (!inDefined) throw EReadError("No defined property is being read");
        if (next >= pending.size()) Fail(valueLine, "Defined property read past its value");
        const Value& v = *pending[next];
        if (v.type != expected1 && (expected2 == vaNull || v.type != expected2))
            Fail(v.line, TypeName(expected1) + " expected, found " + TypeName(v.type));
        ++next;
        return v;
    }
};

TReader::TReader(const std::string& Text) : FImpl(new Impl) { FImpl->text = Text; }

// Reads the rest of the stream into text at construction.
TReader::TReader(TStream* Stream) : FImpl(new Impl) { FImpl->text = Stream->ReadRemaining(); }

TReader::~TReader() { delete FImpl; }

namespace {

// Reads one root component and everything nested in it.
class FormParser {
public:
    // The two callbacks let the parser hand defined properties and component references to TReader
    // without knowing its state.
    FormParser(Lexer& lx, TComponent* root,
               std::function<bool(TObject*, const std::string&, const Value&)> readDefined,
               std::vector<TComponent*>& loaded, std::vector<TComponent*>& created,
               std::function<void(TObject*, const TPropInfo*, const std::string&, const std::string&, int)> addFixup)
        : lx_(lx), root_(root), readDefined_(std::move(readDefined)), loaded_(loaded),
          created_(created), addFixup_(std::move(addFixup)) {}

    // The header's class must be the root's class or one of its ancestors; a different name
    // renames the root. After the root's "end" nothing may follow.
    void ReadRoot() {
        Header h = ReadHeader();
        if (!ClassMatches(root_->ClassType(), h.className))
            Fail(h.line, "Form text of class " + h.className + " cannot be read into a " + root_->ClassName());
        if (!h.name.empty() && !SameText(h.name, root_->Name())) NameRoot(h.name, h.line);
        Start(root_);
        ReadBody(root_, 0);
        if (lx_.Peek().kind != Tok::End) Fail(lx_.Line(), "End of text expected after the root's 'end'");
    }

private:
    // name is empty when the header gives only a class.
    struct Header {
        std::string name, className;
        int line;
    };

    // Walks the root's class and its parents, so text written for a base class can be read into a
    // derived one.
    static bool ClassMatches(TClass c, const std::string& name) {
        for (; c; c = c->parent)
            if (SameText(c->name, name)) return true;
        return false;
    }

    // Peeks without consuming; "end" and "object" are tested before a property name is read, so
    // neither can be used as a property name in the text.
    bool IsKeyword(const char* word) const {
        return lx_.Peek().kind == Tok::Ident && SameText(lx_.Peek().text, word);
    }

    // Accepts "object Class" or "object Name: Class". The lexer joins dotted parts into one
    // identifier, so IsValidIdent is what rejects dotted names here.
    Header ReadHeader() {
        Token t = lx_.Next();
        if (t.kind != Tok::Ident || !SameText(t.text, "object")) Fail(t.line, "'object' expected");
        Token first = lx_.Next();
        if (first.kind != Tok::Ident) Fail(first.line, "Component name or class name expected");
        Header h{"", first.text, first.line};
        if (lx_.Peek().kind == Tok::Symbol && lx_.Peek().text == ":") {
            lx_.Next();
            Token cls = lx_.Next();
            if (cls.kind != Tok::Ident) Fail(cls.line, "Class name expected");
            h.name = first.text;
            h.className = cls.text;
        }
        if (!h.name.empty() && !IsValidIdent(h.name)) Fail(h.line, "'" + h.name + "' is not a valid component name");
        if (!IsValidIdent(h.className)) Fail(h.line, "'" + h.className + "' is not a valid class name");
        return h;
    }

    // Appends _1, _2 and so on while another component of the owner holds the name: if "Form1"
    // belongs to another component, "Form1_1" is tried next. Without an owner the name is used as
    // is.
    void NameRoot(const std::string& name, int line) {
        // Another component of the owner may already carry the name: add _1, _2 ... as needed.
        std::string unique = name;
        TComponent* owner = root_->Owner();
        for (int i = 1; owner && owner->FindComponent(unique) && owner->FindComponent(unique) != root_; ++i)
            unique = name + "_" + std::to_string(i);
        Guard(root_, "Name", line, [&] { root_->SetName(unique); });
    }

    // Loading and reading are set before any property is read, so setters can see them; loaded
    // records the component for Loaded and for the rollback.
    void Start(TComponent* c) {
        c->SetLoading(true);
        c->SetReading(true);
        loaded_.push_back(c);
    }

    // The class is looked up among the root class's field classes first, then in the global
    // registry; an unknown class throws EClassNotFound. A component of that name already held by
    // the root is reused when its class fits; otherwise one is created owned by the root and named
    // while loading.
    void ReadChild(TComponent* parent, int depth) {
        if (depth > kMaxObjectDepth) Fail(lx_.Line(), "Components nested too deeply");
        Header h = ReadHeader();
        TClass cls = FindFieldClass(root_->ClassType(), h.className);
        if (!cls) cls = GetClass(h.className);
        if (!cls) throw EClassNotFound("Class " + h.className + " not found (line " + std::to_string(h.line) + ")");
        TComponent* child = root_->FindComponent(h.name);
        if (child) {
            if (!child->InheritsFrom(cls))
                Fail(h.line, "Component " + h.name + " is a " + child->ClassName() + ", not a " + h.className);
            // A component already read in this text cannot be read twice, which rejects two object
            // blocks with the same name.
            if (std::find(loaded_.begin(), loaded_.end(), child) != loaded_.end())
                Fail(h.line, "A component named " + h.name + " already exists");
            Start(child);
        } else {
            if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->factory)
                Fail(h.line, "Class " + h.className + " cannot be created as a component");
            child = static_cast<TComponent*>(cls->Create(root_));
            created_.push_back(child);
            if (child->Owner() != root_) root_->InsertComponent(child);
            // Named while loading, as the class library does: renames may look at csLoading.
            Start(child);
            Guard(child, "Name", h.line, [&] { child->SetName(h.name); });
        }
        // Nesting in the text sets the parent; ownership stays with the root whatever the depth.
        if (child->HasParent()) child->SetParentComponent(parent);
        ReadBody(child, depth);
    }

    // Reads properties and nested objects until "end". Reading is cleared at the end of the body,
    // while loading stays set until fixups are resolved and Loaded has run.
    void ReadBody(TComponent* c, int depth) {
        for (;;) {
            if (IsKeyword("end")) { lx_.Next(); break; }
            if (IsKeyword("object")) { ReadChild(c, depth + 1); continue; }
            Token name = lx_.Next();
            if (name.kind == Tok::End) Fail(name.line, "'end' expected");
            if (name.kind != Tok::Ident) Fail(name.line, "Property name expected");
            Token eq = lx_.Next();
            if (eq.kind != Tok::Symbol || eq.text != "=") Fail(eq.line, "'=' expected");
            Value v = ParseValue(lx_, 0);
            SetProperty(c, name.text, v, name.line);
        }
        c->SetReading(false);
    }

    // Names the component, or its class when unnamed, followed by the property path, e.g.
    // "Button1.Font.Size".
    std::string Context(TComponent* c, const std::string& path) const {
        return (c->Name().empty() ? c->ClassName() : c->Name()) + "." + path;
    }

    // Runs f, turning a failure into EReadError that names the property and the line.
    template <class F>
    void Guard(TComponent* c, const std::string& path, int line, F f) {
        // EReadError passes through unchanged so a message is not wrapped twice; other
        // std::exceptions are wrapped, and anything else propagates as it is.
        try {
            f();
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& e) {
            Fail(line, "Error reading " + Context(c, path) + ": " + e.what());
        }
    }

    // Follows a dotted path through owned sub-object properties, each of which must be non-nil;
    // e.g. "Font.Size = 10" sets Size on the Font object. The last name is tried as a published
    // property first, then as a defined property, and fails when neither takes it.
    void SetProperty(TComponent* c, const std::string& path, const Value& v, int line) {
        const std::string context = Context(c, path);
        TObject* obj = c;
        size_t start = 0;
        for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1) {
            const std::string seg = path.substr(start, dot - start);
            const TPropInfo* p = obj->ClassType()->FindProperty(seg);
            if (!p || p->kind != tkClass || !p->ownedObject)
                Fail(line, "Error reading " + context + ": Property " + seg + " does not exist");
            obj = p->getObject(obj);
            if (!obj) Fail(line, "Error reading " + context + ": " + seg + " is nil");
        }
        const std::string last = path.substr(start);
        if (const TPropInfo* p = obj->ClassType()->FindProperty(last)) {
            Guard(c, path, line, [&] { SetPublished(obj, *p, v, context, line); });
            return;
        }
        bool found = false;
        Guard(c, path, line, [&] { found = readDefined_(obj, last, v); });
        if (!found) Fail(line, "Error reading " + context + ": Property " + last + " does not exist");
    }

    [[noreturn]] void Invalid(const std::string& context, int line, const std::string& why) {
        Fail(line, "Error reading " + context + ": Invalid property value (" + why + ")");
    }

    // Matches ignoring case and returns the name's position; Invalid never returns, so nothing
    // follows the loop.
    int64_t EnumIndex(const TPropInfo& p, const std::string& name, const std::string& context, int line) {
        for (size_t i = 0; i < p.enumNames.size(); ++i)
            if (SameText(p.enumNames[i], name)) return static_cast<int64_t>(i);
        Invalid(context, line, name + " is not a value of " + p.name);
    }

    // Checks the value against the property kind: integers against minOrd..maxOrd, enumerations as
    // a name or an in-range number, sets as names of bits up to 63. References other than nil are
    // deferred as fixups, and methods are bound by name against the root.
    void SetPublished(TObject* obj, const TPropInfo& p, const Value& v, const std::string& context, int line) {
        if (p.readOnly) Fail(line, "Error reading " + context + ": Property " + p.name + " is read-only");
        switch (p.kind) {
        case tkInteger:
            if (v.type != vaInt) Invalid(context, line, "integer expected");
            if (v.i < p.minOrd || v.i > p.maxOrd) Invalid(context, line, "out of range");
            p.setOrd(obj, v.i);
            return;
        case tkEnumeration:
            if (v.type == vaIdent) return p.setOrd(obj, EnumIndex(p, v.text, context, line));
            if (v.type == vaInt && v.i >= 0 && static_cast<uint64_t>(v.i) < p.enumNames.size())
                return p.setOrd(obj, v.i);
            // Invalid never returns, so control does not reach the tkBool case.
            Invalid(context, line, "enumeration value expected");
        case tkBool:
            if (v.type != vaTrue && v.type != vaFalse) Invalid(context, line, "True or False expected");
            p.setOrd(obj, v.type == vaTrue ? 1 : 0);
            return;
        case tkSet: {
            if (v.type != vaSet) Invalid(context, line, "set expected");
            uint64_t mask = 0;
            for (const std::string& item : v.items) {
                const int64_t i = EnumIndex(p, item, context, line);
                // A member at position 64 or more has no bit in the 64-bit mask.
                if (i >= 64) Invalid(context, line, item + " cannot be held in a set");
                mask |= uint64_t(1) << i;
            }
            p.setOrd(obj, static_cast<int64_t>(mask));
            return;
        }
        case tkFloat:
            p.setFloat(obj, FloatOf(v, p.singleFloat, context, line));
            return;
        case tkString:
            if (v.type != vaString) Invalid(context, line, "string expected");
            p.setString(obj, v.text);
            return;
        case tkClass:
            // Owned sub-objects are filled through their own dotted properties, never assigned.
            if (p.ownedObject || !p.setObject) Invalid(context, line, p.name + " cannot be assigned");
            if (v.type == vaNil) return p.setObject(obj, nullptr);
            if (v.type != vaIdent) Invalid(context, line, "component name expected");
            addFixup_(obj, &p, v.text, context, line);
            return;
        case tkMethod:
            if (v.type != vaIdent && v.type != vaNil) Invalid(context, line, "method name expected");
            // nil is passed as an empty name, which clears the handler; a name that cannot be
            // bound fails.
            if (!p.bindMethod(obj, root_, v.type == vaNil ? std::string() : v.text))
                Fail(line, "Error reading " + context + ": Method " + v.text + " not found in " + root_->ClassName());
            return;
        }
    }

public:
    // Shared with ReadFloat and ReadSingle. Integers and floats use d; INF, -INF and NAN are
    // matched ignoring case.
    static double FloatOf(const Value& v, bool single, const std::string& context, int line) {
        double d;
        if (v.type == vaInt || v.type == vaExtended) d = v.d;
        else if (v.type == vaIdent && SameText(v.text, "INF")) d = HUGE_VAL;
        else if (v.type == vaIdent && SameText(v.text, "-INF")) d = -HUGE_VAL;
        else if (v.type == vaIdent && SameText(v.text, "NAN")) d = std::nan("");
        else Fail(line, "Error reading " + context + ": Invalid property value (number expected)");
        // For single-precision targets a finite magnitude above FLT_MAX, such as 1e39, fails;
        // infinities and NaN pass.
        if (single && std::isfinite(d) && std::fabs(d) > FLT_MAX)
            Fail(line, "Error reading " + context + ": Invalid property value (out of range)");
        return d;
    }

private:
    // lx_ is owned by ReadRootComponent; loaded_ and created_ are TReader::Impl's lists, so the
    // rollback still sees every component after an exception.
    Lexer& lx_;
    TComponent* root_;
    std::function<bool(TObject*, const std::string&, const Value&)> readDefined_;
    std::vector<TComponent*>& loaded_;
    std::vector<TComponent*>& created_;
    std::function<void(TObject*, const TPropInfo*, const std::string&, const std::string&, int)> addFixup_;
};

} // namespace

// Parses the whole text, then resolves the fixups, then calls Loaded. Any exception frees the
// components this read created, clears the flags of the pre-existing ones and rethrows; values
// already set on pre-existing components stay set.
void TReader::ReadRootComponent(TComponent* Root) {
    if (!Root) throw EReadError("No component to read into");
    FRoot = Root;
    Impl& im = *FImpl;
    im.fixups.clear();
    im.loaded.clear();
    im.created.clear();

    // Objects that are not TPersistent have no defined properties. wantedValue is reset afterwards
    // so DefineProperty calls made at other times do nothing.
    auto readDefined = [this, &im](TObject* obj, const std::string& name, const Value& v) {
        auto* persistent = dynamic_cast<TPersistent*>(obj);
        if (!persistent) return false;
        im.wanted = name;
        im.wantedValue = &v;
        im.found = false;
        persistent->DefineProperties(this);
        im.wantedValue = nullptr;
        return im.found;
    };
    auto addFixup = [&im](TObject* obj, const TPropInfo* p, const std::string& target,
                          const std::string& context, int line) {
        im.fixups.push_back({obj, p, target, context, line});
    };

    try {
        Lexer lx(im.text);
        FormParser parser(lx, Root, readDefined, im.loaded, im.created, addFixup);
        parser.ReadRoot();
        for (const auto& f : im.fixups) {
            // A target matching the root's own name is the root; other names are looked up among
            // the root's components.
            TComponent* target = SameText(f.target, Root->Name()) ? Root : Root->FindComponent(f.target);
            if (!target) Fail(f.line, "Error reading " + f.context + ": Component " + f.target + " not found");
            if (!target->InheritsFrom(f.prop->propClass))
                Fail(f.line, "Error reading " + f.context + ": " + f.target + " is not a " + f.prop->propClass->name);
            f.prop->setObject(f.instance, target);
        }
    } catch (...) {
        // Created components are freed in reverse order of creation.
        for (auto it = im.created.rbegin(); it != im.created.rend(); ++it) (*it)->Free();
        // created is searched before any flag is touched, because loaded still holds the
        // components just freed.
        for (TComponent* c : im.loaded)
            if (std::find(im.created.begin(), im.created.end(), c) == im.created.end()) {
                c->SetReading(false);
                c->SetLoading(false);
            }
        im.loaded.clear();
        im.created.clear();
        throw;
    }
    // Loaded runs only once every reference is resolved, in reading order with the root first, and
    // each component leaves loading right after its own Loaded.
    const std::vector<TComponent*> loaded = std::move(im.loaded);
    im.created.clear();
    for (TComponent* c : loaded) {
        c->Loaded();
        c->SetLoading(false);
    }
}

// Acts only during readDefined's look-up and only for the first matching name. ReadData must
// consume every flattened entry, list ends included: for "(1 2)" that is ReadListBegin, two
// ReadInteger calls and ReadListEnd.
void TReader::DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc, bool) {
    Impl& im = *FImpl;
    if (!im.wantedValue || im.found || !ReadData || !SameText(Name, im.wanted)) return;
    im.found = true;
    const Value& v = *im.wantedValue;
    im.pending.clear();
    Flatten(v, im.pending, im.endMarker);
    im.next = 0;
    im.valueLine = v.line;
    im.inDefined = true;
    try {
        ReadData(this);
    } catch (...) {
        im.inDefined = false;
        throw;
    }
    im.inDefined = false;
    if (im.next != im.pending.size()) Fail(v.line, "Defined property " + Name + " did not read its whole value");
}

// The value must be a {hex} block; its bytes are copied into a memory stream rewound to the start
// before ReadData reads it.
void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) {
    Impl& im = *FImpl;
    if (!im.wantedValue || im.found || !ReadData || !SameText(Name, im.wanted)) return;
    im.found = true;
    const Value& v = *im.wantedValue;
    if (v.type != vaBinary) Fail(v.line, "Binary value expected for " + Name);
    TMemoryStream data;
    if (!v.text.empty()) data.WriteBuffer(v.text.data(), static_cast<int64_t>(v.text.size()));
    data.SetPosition(0);
    ReadData(&data);
}

// Also yields vaNull outside a defined property or past its last entry, so EndOfList is true
// there.
TValueType TReader::NextValue() const {
    const Impl& im = *FImpl;
    if (!im.inDefined || im.next >= im.pending.size()) return vaNull;
    return im.pending[im.next]->type;
}

int64_t TReader::ReadInteger() { return FImpl->Take(vaInt).i; }

// Identifiers go to FloatOf for INF, -INF and NAN; integer text is accepted because its d is
// filled.
double TReader::ReadFloat() {
    if (NextValue() == vaIdent) return FormParser::FloatOf(FImpl->Take(vaIdent), false, "value", FImpl->valueLine);
    return FImpl->Take(vaExtended, vaInt).d;
}

// FloatOf's single-precision check rejects finite values too large for float before narrowing.
float TReader::ReadSingle() {
    const Value& v = NextValue() == vaIdent ? FImpl->Take(vaIdent) : FImpl->Take(vaExtended, vaInt);
    return static_cast<float>(FormParser::FloatOf(v, true, "value", v.line));
}

std::string TReader::ReadString() { return FImpl->Take(vaString).text; }
bool TReader::ReadBoolean() { return FImpl->Take(vaTrue, vaFalse).type == vaTrue; }
std::string TReader::ReadIdent() { return FImpl->Take(vaIdent).text; }
void TReader::ReadListBegin() { FImpl->Take(vaList); }
bool TReader::EndOfList() const { return NextValue() == vaNull; }
// Takes the list's vaNull end entry, failing when items of the list remain unread.
void TReader::ReadListEnd() { FImpl->Take(vaNull); }

// ==== helpers ==============================================================================

std::string WriteComponentToText(TComponent* Root) {
    // A writer with no stream, so the text is returned instead of streamed.
    TWriter writer;
    writer.WriteRootComponent(Root);
    return writer.Text();
}

void ReadComponentFromText(TComponent* Root, const std::string& Text) {
    TReader reader(Text);
    reader.ReadRootComponent(Root);
}

// Registering a name again replaces its text; the key is folded so lookups ignore case.
void RegisterFormResource(const std::string& ResName, const char* Text) {
    FormResources()[Folded(ResName)] = Text;
}

const char* FindFormResource(const std::string& ResName) {
    auto it = FormResources().find(Folded(ResName));
    return it == FormResources().end() ? nullptr : it->second;
}

// Reads the registered text into Instance; an unregistered name fails before any parsing.
void ReadComponentRes(const std::string& ResName, TComponent* Instance) {
    const char* text = FindFormResource(ResName);
    if (!text) throw EReadError("Resource " + ResName + " not found");
    ReadComponentFromText(Instance, text);
}

} // namespace vcl
