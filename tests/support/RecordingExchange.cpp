/*
 * Writing calls add attributes to FCurrent, the element that StartTag opens and EndTag closes, so
 * calls must nest the way the elements should. Values are encoded and decoded by the shared Zyn
 * encoders, using Decimals and NoDefaultValues. Reading serves the attributes of whichever element
 * SetReadElement chose last. References take two passes: AddRef and AddAsRef number objects while
 * writing. While reading, GetRef and GetAsRef collect per-object "Name=n;" lines and
 * number-to-object pairs, which GetRefObj resolves afterwards. Error only collects messages.
 */
#include "RecordingExchange.h"

#include "Xmlparser.h"
#include "sysutils/SysUtils.h"

using namespace vcl;
using namespace zyn;

namespace zyntest {

// Scans in order and returns the first match, comparing names case-insensitively.
const std::string* RecordingExchange::Element::Attribute(const std::string& name) const {
    for (const auto& [key, value] : Attributes)
        if (SameText(key, name)) return &value;
    return nullptr;
}

// Unlike Attribute, names compare case-sensitively here.
const RecordingExchange::Element* RecordingExchange::Element::Child(const std::string& name) const {
    for (const auto& child : Children)
        if (child->Name == name) return child.get();
    return nullptr;
}

// FCurrent starts at the unnamed root, so top-level tags become its children.
RecordingExchange::RecordingExchange() : FRoot(std::make_unique<Element>()), FCurrent(FRoot.get()) {}

namespace {

// Each child becomes the read element before ReadComp, so ReadComp sees that child's attributes. A
// child for which ReadComp returns nothing, or something other than a TZynProperty, has its own
// children skipped.
void ReadChildren(RecordingExchange* ex, const RecordingExchange::Element& e, TZynProperty* obj) {
    for (const auto& child : e.Children) {
        TXMLTag tag;
        tag.Name = child->Name;
        ex->SetReadElement(child.get());
        if (auto* sub = dynamic_cast<TZynProperty*>(obj->ReadComp(ex, &tag)))
            ReadChildren(ex, *child, sub);
    }
}

} // namespace

// On return the read element is left at the last child visited, not at e.
void RecordingExchange::Read(RecordingExchange* ex, const Element& e, TZynProperty* obj) {
    ex->SetReadElement(&e);
    obj->ReadValues(ex);
    ReadChildren(ex, e, obj);
}

// A null component encodes as the empty string.
std::string RecordingExchange::toStr(TComponent* C) { return C ? C->Name() : std::string(); }

std::string RecordingExchange::toStr(const void* Data, int32_t Count, const Variant& Kind) {
    return ZynEncodeArray(Data, Count, Kind, Decimals);
}

std::string RecordingExchange::toStr(const TZynMathVector& V, const TZynMathVector& Def) {
    // Coordinates are compared exactly, so 1e-15 off the default is still written.
    if (NoDefaultValues && V.x == Def.x && V.y == Def.y && V.z == Def.z) return {};
    return ZynEncodeVector(V, Decimals);
}

std::string RecordingExchange::toStr(const Variant& V, double Def) {
    return ZynEncodeVariant(V, Def, Decimals, NoDefaultValues);
}

std::string RecordingExchange::int2hex(int32_t V) { return zyn::int2hex(V); }

int32_t RecordingExchange::hex2int(const std::string& S) { return zyn::hex2int(S); }

TZynMathVector RecordingExchange::Strto(const std::string& S, const TZynMathVector& Def) {
    return ZynDecodeVector(S, Def);
}

Variant RecordingExchange::Strto(const std::string& S, const Variant& Def) {
    return ZynDecodeVariant(S, Def);
}

void RecordingExchange::addparam(const std::string& Name, const Variant& V, double Def) {
    // Only double variants are checked against Def; other types are always written. The caller's
    // Def matters only for this check, since encoding uses 1e100.
    if (V.VarType() == varDouble && V.AsFloat() == Def && NoDefaultValues) return;
    FCurrent->Attributes.emplace_back(Name, toStr(V, 1e100));
}

void RecordingExchange::addtag(const std::string& Name, int32_t Index, const std::string* Names,
                               int32_t) {
    // Index 0 counts as the default; Index goes straight into Names and High is not consulted.
    if (Index == 0 && NoDefaultValues) return;
    FCurrent->Attributes.emplace_back(Name, Names[Index]);
}

void RecordingExchange::addtag(const std::string& Name, TComponent* C, TComponent*) {
    // A named component is written as its Name through the Variant overload, so an empty Name is
    // dropped under NoDefaultValues; a null one writes the literal "nil". The Def component is
    // ignored.
    if (C)
        addtag(Name, Variant(C->Name()), Variant(std::string()));
    else if (!NoDefaultValues)
        FCurrent->Attributes.emplace_back(Name, "nil");
}

void RecordingExchange::addtag(const std::string& Name, const TZynMathVector& V,
                               const TZynMathVector& Def) {
    // A vector equal to Def encodes to "" here, which the Variant overload then drops as equal to
    // its "" default.
    addtag(Name, Variant(toStr(V, Def)), Variant(std::string()));
}

void RecordingExchange::addtag(const std::string& Name, const Variant& V, const Variant& Def) {
    // Equality with Def is tested first for every type; doubles then pass Def's value on to
    // addparam, which tests it again.
    if (V == Def && NoDefaultValues) return;
    if (V.VarType() == varDouble)
        addparam(Name, V, Def.AsFloat());
    else
        addparam(Name, V, 1e100);
}

void RecordingExchange::addtag(const std::string& Name, TZynSet* S, const std::string* Names,
                               int32_t High) {
    // A set whose encoding is the empty string is dropped under NoDefaultValues via the Variant
    // overload.
    addtag(Name, Variant(ZynEncodeSet(*S, Names, High)), Variant(std::string()));
}

// Text accumulates across calls on the current element.
void RecordingExchange::addvalue(const std::string& Text) { FCurrent->Text += Text; }

void RecordingExchange::StartTag(const std::string& Name) {
    // The parent owns the new element, and FCurrent moves down to it, so addtag calls land on it
    // until EndTag.
    auto child = std::make_unique<Element>();
    child->Name = Name;
    child->Parent = FCurrent;
    FCurrent->Children.push_back(std::move(child));
    FCurrent = FCurrent->Children.back().get();
}

void RecordingExchange::EndTag() {
    // At the root EndTag does nothing, so a surplus EndTag cannot climb above it.
    if (FCurrent->Parent) FCurrent = FCurrent->Parent;
}

// Objects are numbered by first appearance, e.g. writing A, B, A stores 0, 1, 0. A null object
// writes nothing and returns -1.
int32_t RecordingExchange::AddRef(const std::string& Name, TObject* Obj) {
    if (!Obj) return -1;
    int32_t n = -1;
    for (size_t i = 0; i < FRefList.size(); ++i)
        if (FRefList[i] == Obj) n = static_cast<int32_t>(i);
    if (n < 0) {
        n = static_cast<int32_t>(FRefList.size());
        FRefList.push_back(Obj);
    }
    addparam(Name, Variant(n), 1e100);
    return n;
}

// Also records the number-to-object pair once per object in FIDList, which GetRefObj searches.
int32_t RecordingExchange::AddAsRef(const std::string& Name, TObject* Obj) {
    const int32_t n = AddRef(Name, Obj);
    if (n < 0) return n;
    for (const auto& [id, obj] : FIDList)
        if (obj == Obj) return n;
    FIDList.emplace_back(n, Obj);
    return n;
}

// A missing attribute reads as -1 and records nothing. Otherwise the entry is appended to Obj's
// line, e.g. Light=0 then Cam=2 give "Light=0;Cam=2;".
void RecordingExchange::GetRef(const std::string& Name, TObject* Obj) {
    const int64_t n = getvalue(Name, Variant(-1)).AsInteger();
    if (n < 0) return;
    const std::string entry = Name + "=" + std::to_string(n) + ";";
    for (auto& [obj, line] : FRefLines)
        if (obj == Obj) {
            line += entry;
            return;
        }
    FRefLines.emplace_back(Obj, entry);
}

void RecordingExchange::GetAsRef(const std::string& Name, TObject* Obj) {
    const int64_t n = getvalue(Name, Variant(-1)).AsInteger();
    // Unlike AddAsRef, this records the pair without checking for duplicates.
    if (n >= 0) FIDList.emplace_back(static_cast<int32_t>(n), Obj);
}

// Finds Obj's line, takes the number after Name, and returns the object FIDList holds under that
// number. With no line for Obj it returns nullptr silently; a missing name, number or wrong class
// logs a level-20 warning.
TObject* RecordingExchange::GetRefObj(const std::string& Name, TObject* Obj, TClass AClass) {
    const std::string* line = nullptr;
    for (const auto& [obj, text] : FRefLines)
        if (obj == Obj) line = &text;
    if (!line) return nullptr;
    const std::string notFound = "ID \"" + Name + "\" not found in \"" + *line + "\"";
    // Name is found as a plain substring, at its first occurrence anywhere in the line.
    const size_t at = line->find(Name);
    if (at == std::string::npos) {
        Error(20, notFound);
        return nullptr;
    }
    const size_t eq = line->find('=', at);
    const size_t semi = line->find(';', eq);
    const std::string number = line->substr(eq + 1, semi - eq - 1);
    TObject* found = nullptr;
    // Ids are compared as decimal text with the extracted substring; the first matching pair wins.
    for (const auto& [id, obj] : FIDList)
        if (std::to_string(id) == number) {
            found = obj;
            break;
        }
    if (!found) {
        Error(20, notFound);
        return nullptr;
    }
    // The object may be of AClass or any descendant of it.
    if (!found->InheritsFrom(AClass)) {
        Error(20, "RefClass(" + AClass->name + "," + found->ClassName() + ")is not equal.");
        return nullptr;
    }
    return found;
}

std::string RecordingExchange::AttributeText(const std::string& Name) const {
    // Without a read element, every attribute reads as the empty string and the getters decode
    // that with their defaults.
    if (!FReading) return {};
    const std::string* value = FReading->Attribute(Name);
    return value ? *value : std::string();
}

Variant RecordingExchange::getvalue(const std::string& Name, const Variant& Def) {
    return Strto(AttributeText(Name), Def);
}

TZynMathVector RecordingExchange::getvalue(const std::string& Name, const TZynMathVector& Def) {
    return Strto(AttributeText(Name), Def);
}

void RecordingExchange::getvalue(const std::string& Name, TZynSet* S, const std::string* Names,
                                 int32_t High) {
    ZynDecodeSet(AttributeText(Name), *S, Names, High);
}

int32_t RecordingExchange::getenums(const std::string& Name, const std::string* Names,
                                    int32_t High) {
    return ZynEnumIndex(AttributeText(Name), Names, High);
}

void RecordingExchange::ProgressStep() { ++FProgressSteps; }

void RecordingExchange::Error(int32_t Level, const std::string& Msg) {
    // Levels above 40 are dropped. Known levels get prefixes indented by level, and others get
    // their number, e.g. Error(20, "x") stores "  Warning: x" and Error(15, "x") stores "15 x".
    if (Level > 40) return;
    std::string prefix;
    switch (Level) {
    case 0: prefix = "Critical:"; break;
    case 10: prefix = " Error:"; break;
    case 20: prefix = "  Warning:"; break;
    case 30: prefix = "   Hint:"; break;
    case 40: prefix = "    "; break;
    default: prefix = std::to_string(Level); break;
    }
    FMessages.push_back(prefix + " " + Msg);
}

std::string RecordingExchange::GetAFilename(const std::string& Ext) {
    // Keeps the file part after the last \\, : or /, cuts it at its first dot, and appends a
    // per-call counter. For example, FileName "dir/scene.v1.xml" with Ext "bmp" gives
    // "scene0.bmp", then "scene1.bmp". A name without a dot gives an empty stem, e.g. "0.bmp".
    const size_t slash = FileName.find_last_of("\\:/");
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    const size_t dot = name.find('.');
    const std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
    return stem + std::to_string(FFileCounter++) + "." + Ext;
}

} // namespace zyntest
