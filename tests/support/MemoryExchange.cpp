/*
 * Implements the in-memory exchange. Writes go through Put into the innermost open element, the
 * last entry of open_, which StartTag pushes and EndTag pops. Reads replay the tree: Load feeds an
 * element's attributes to the target's ReadValues, then hands each child to the consumer's
 * ReadComp and recurses into the object it returns, while reading_ names the element whose
 * attributes Get serves. Numbers recorded by GetRef and GetAsRef during the replay are resolved
 * only afterwards, when each object that called GetRef gets ReadRef and can ask GetRefObj.
 */
#include "support/MemoryExchange.h"

#include <algorithm>

#include "Xmlparser.h"
#include "Zyncomp.h"

namespace zyntest {

using vcl::TObject;
using vcl::Variant;

// Linear search in write order, so with a duplicated key the first attribute wins.
const std::string* MemoryElement::Attr(const std::string& key) const {
    for (const auto& [k, v] : attrs)
        if (k == key) return &v;
    return nullptr;
}

std::vector<std::string> MemoryElement::ChildNames() const {
    std::vector<std::string> names;
    for (const auto& c : children) names.push_back(c->name);
    return names;
}

void MemoryExchange::Put(const std::string& Name, const std::string& Text) {
    open_.back()->attrs.emplace_back(Name, Text);
}

std::string MemoryExchange::Get(const std::string& Name) const {
    // Outside Load reading_ is null; that case and a missing attribute both yield empty text,
    // which Strto then decodes against its default.
    if (!reading_) return {};
    const std::string* v = reading_->Attr(Name);
    return v ? *v : std::string();
}

std::string MemoryExchange::toStr(vcl::TComponent* C) { return C ? C->Name() : std::string(); }

std::string MemoryExchange::toStr(const void* Data, int32_t Count, const Variant& Kind) {
    return zyn::ZynEncodeArray(Data, Count, Kind, 0);
}

std::string MemoryExchange::toStr(const zyn::TZynMathVector& V, const zyn::TZynMathVector& Def) {
    // When defaults are skipped, a vector equal to its default encodes as empty text, which the
    // Variant addtag then drops as equal to its empty default.
    if (NoDefaultValues && V.x == Def.x && V.y == Def.y && V.z == Def.z) return {};
    return zyn::ZynEncodeVector(V, 0);
}

std::string MemoryExchange::toStr(const Variant& V, double Def) {
    return zyn::ZynEncodeVariant(V, Def, 0, NoDefaultValues);
}

zyn::TZynMathVector MemoryExchange::Strto(const std::string& S, const zyn::TZynMathVector& Def) {
    return zyn::ZynDecodeVector(S, Def);
}

Variant MemoryExchange::Strto(const std::string& S, const Variant& Def) {
    return zyn::ZynDecodeVariant(S, Def);
}

void MemoryExchange::addtag(const std::string& Name, int32_t Index, const std::string* Names,
                            int32_t High) {
    // An index outside 0..High writes nothing, and index 0 is treated as the default and skipped
    // when NoDefaultValues is set.
    if (Index < 0 || Index > High || (Index == 0 && NoDefaultValues)) return;
    Put(Name, Names[Index]);
}

void MemoryExchange::addtag(const std::string& Name, vcl::TComponent* C, vcl::TComponent*) {
    // A component is written by name through the Variant overload, so an empty name is dropped
    // like a default; a null component writes nil unless defaults are skipped.
    if (C) addtag(Name, Variant(C->Name()), Variant(std::string()));
    else if (!NoDefaultValues) Put(Name, "nil");
}

void MemoryExchange::addtag(const std::string& Name, const zyn::TZynMathVector& V,
                            const zyn::TZynMathVector& Def) {
    addtag(Name, Variant(toStr(V, Def)), Variant(std::string()));
}

void MemoryExchange::addtag(const std::string& Name, const Variant& V, const Variant& Def) {
    // This is Variant equality, which compares numbers across kinds, so Variant(1) against a
    // default of 1.0 is skipped.
    if (NoDefaultValues && V == Def) return;
    Put(Name, toStr(V, 1e100));
}

void MemoryExchange::addtag(const std::string& Name, zyn::TZynSet* S, const std::string* Names,
                            int32_t High) {
    addtag(Name, Variant(zyn::ZynEncodeSet(*S, Names, High)), Variant(std::string()));
}

void MemoryExchange::StartTag(const std::string& Name) {
    auto element = std::make_unique<MemoryElement>();
    element->name = Name;
    MemoryElement* raw = element.get();
    // The parent's children own the new element, and it is also pushed as the open element, so
    // later Puts fill it until EndTag.
    open_.back()->children.push_back(std::move(element));
    open_.push_back(raw);
}

void MemoryExchange::EndTag() {
    // Root is never popped, so an extra EndTag leaves writes going to root instead of emptying
    // open_.
    if (open_.size() > 1) open_.pop_back();
}

// Objects are numbered in first-seen order, and a repeat reuses its number: writing A, B, A gives
// 0, 1, 0. A null object writes nothing and returns -1.
int32_t MemoryExchange::AddRef(const std::string& Name, TObject* Obj) {
    if (!Obj) return -1;
    auto it = std::find(refNumbers_.begin(), refNumbers_.end(), Obj);
    if (it == refNumbers_.end()) it = refNumbers_.insert(refNumbers_.end(), Obj);
    const auto number = static_cast<int32_t>(it - refNumbers_.begin());
    Put(Name, std::to_string(number));
    return number;
}

int32_t MemoryExchange::AddAsRef(const std::string& Name, TObject* Obj) { return AddRef(Name, Obj); }

void MemoryExchange::GetRef(const std::string& Name, TObject* Obj) {
    const auto n = static_cast<int32_t>(getvalue(Name, Variant(-1)).AsInteger());
    // A negative number, including the -1 default, records nothing.
    if (n < 0) return;
    auto it = std::find_if(refs_.begin(), refs_.end(), [&](const auto& r) { return r.first == Obj; });
    // refs_ is a vector kept in first-GetRef order, so Load calls ReadRef in that order rather
    // than by pointer value; each object's names map to the numbers read.
    if (it == refs_.end()) it = refs_.insert(refs_.end(), {Obj, {}});
    it->second.emplace(Name, n);
}

void MemoryExchange::GetAsRef(const std::string& Name, TObject* Obj) {
    const auto n = static_cast<int32_t>(getvalue(Name, Variant(-1)).AsInteger());
    // emplace keeps the first object claimed for a repeated ID.
    if (n >= 0) ids_.emplace(n, Obj);
}

TObject* MemoryExchange::GetRefObj(const std::string& Name, TObject* Obj, vcl::TClass AClass) {
    auto it = std::find_if(refs_.begin(), refs_.end(), [&](const auto& r) { return r.first == Obj; });
    if (it == refs_.end()) return nullptr;
    auto ref = it->second.find(Name);
    if (ref == it->second.end()) return nullptr;
    auto id = ids_.find(ref->second);
    if (id == ids_.end()) return nullptr;
    // Returns an object only when Obj recorded that name, some object claimed the number through
    // GetAsRef, and that object inherits from AClass; if any of these fails the result is nullptr.
    return id->second->InheritsFrom(AClass) ? id->second : nullptr;
}

Variant MemoryExchange::getvalue(const std::string& Name, const Variant& Def) {
    return Strto(Get(Name), Def);
}

zyn::TZynMathVector MemoryExchange::getvalue(const std::string& Name,
                                             const zyn::TZynMathVector& Def) {
    return Strto(Get(Name), Def);
}

void MemoryExchange::getvalue(const std::string& Name, zyn::TZynSet* S, const std::string* Names,
                              int32_t High) {
    zyn::ZynDecodeSet(Get(Name), *S, Names, High);
}

int32_t MemoryExchange::getenums(const std::string& Name, const std::string* Names, int32_t High) {
    return zyn::ZynEnumIndex(Get(Name), Names, High);
}

void MemoryExchange::Error(int32_t Level, const std::string& Msg) {
    errors.push_back(std::to_string(Level) + ": " + Msg);
}

std::string MemoryExchange::GetAFilename(const std::string& Ext) {
    // The counter belongs to the exchange, so the names run memory0.Ext, memory1.Ext and so on.
    return "memory" + std::to_string(fileCounter_++) + "." + Ext;
}

namespace {
// Only TZynComponent and TZynProperty can consume child elements; any other object yields nullptr,
// which ends the replay of that branch.
TObject* ReadCompOf(TObject* consumer, zyn::IZynExchange* ex, zyn::TXMLTag* tag) {
    if (auto* c = dynamic_cast<zyn::TZynComponent*>(consumer)) return c->ReadComp(ex, tag);
    if (auto* p = dynamic_cast<zyn::TZynProperty*>(consumer)) return p->ReadComp(ex, tag);
    return nullptr;
}
void ReadValuesOf(TObject* target, zyn::IZynExchange* ex) {
    if (auto* c = dynamic_cast<zyn::TZynComponent*>(target)) c->ReadValues(ex);
    else if (auto* p = dynamic_cast<zyn::TZynProperty*>(target)) p->ReadValues(ex);
}
} // namespace

void MemoryExchange::Replay(const MemoryElement& element, TObject* consumer) {
    for (const auto& child : element.children) {
        // reading_ is set to the child before ReadComp so that the object reads the child's
        // attributes; the recursion then moves it into the grandchildren.
        reading_ = child.get();
        zyn::TXMLTag tag;
        tag.Name = child->name;
        TObject* next = ReadCompOf(consumer, this, &tag);
        if (next) Replay(*child, next);
    }
}

void MemoryExchange::Load(const MemoryElement& element, TObject* Target) {
    // Clearing both maps stops a second Load from resolving numbers against objects from an
    // earlier one.
    ids_.clear();
    refs_.clear();
    reading_ = &element;
    ReadValuesOf(Target, this);
    Replay(element, Target);
    reading_ = nullptr;
    // References are resolved only after the whole tree is read, so an ID claimed by GetAsRef
    // later in the tree is still found; reading_ is already null, so Get returns empty text in
    // this pass.
    for (const auto& [obj, names] : refs_) {
        if (auto* c = dynamic_cast<zyn::TZynComponent*>(obj)) c->ReadRef(this);
        else if (auto* p = dynamic_cast<zyn::TZynProperty*>(obj)) p->ReadRef(this);
    }
}

} // namespace zyntest
