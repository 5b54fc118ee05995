/*
 * Keeps three process-wide maps, each a function-local static: the class registry keyed by folded
 * name, and method and field-class tables keyed by metaclass. Lookups walk a metaclass's parent
 * chain and compare names after Folded, so they ignore ASCII case.
 */
#include "classes/Object.h"

#include <algorithm>
#include <map>

#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

namespace vcl {

namespace {

// Upper-cases ASCII a to z only; other bytes, including those above 127, stay as they are, so
// non-ASCII names match only exactly.
std::string Folded(const std::string& s) {
    std::string r = s;
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return r;
}

// Built on first call, so classes registered from other files' static initializers find the map
// constructed.
std::map<std::string, TClass>& Registry() {
    static std::map<std::string, TClass> registry;
    return registry;
}

std::map<TClass, std::vector<TMethodInfo>>& MethodTables() {
    static std::map<TClass, std::vector<TMethodInfo>> tables;
    return tables;
}

std::map<TClass, std::vector<TClass>>& FieldClassTables() {
    static std::map<TClass, std::vector<TClass>> tables;
    return tables;
}

} // namespace

TClass TObject::StaticClass() {
    static const TMetaClass meta{"TObject", nullptr, {}, {}, {}};
    return &meta;
}

bool TMetaClass::InheritsFrom(TClass other) const {
    for (TClass c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

TObject* TMetaClass::Create(TComponent* owner) const {
    if (!factory) throw EInvalidOperation("Cannot create an instance of abstract class " + name);
    return factory(owner);
}

bool TMetaClass::Unpublishes(const std::string& propName) const {
    const std::string key = Folded(propName);
    return std::any_of(unpublished.begin(), unpublished.end(),
                       [&](const std::string& n) { return Folded(n) == key; });
}

// An inherited property gives way to a declaration of the same name in this class.
std::vector<const TPropInfo*> TMetaClass::AllProperties() const {
    std::vector<const TPropInfo*> result;
    if (parent) result = parent->AllProperties();
    // The parent's list is already filtered by the parent's own unpublished names; here inherited
    // entries this class unpublishes or redeclares are dropped. Example: parent [Color, Font],
    // child declares Color and unpublishes Font gives [the child's Color], so a redeclared
    // property moves after the inherited ones.
    std::erase_if(result, [this](const TPropInfo* inherited) {
        const std::string key = Folded(inherited->name);
        return Unpublishes(inherited->name) ||
               std::any_of(properties.begin(), properties.end(),
                           [&](const auto& own) { return Folded(own->name) == key; });
    });
    for (const auto& p : properties) result.push_back(p.get());
    return result;
}

const TPropInfo* TMetaClass::FindProperty(const std::string& propName) const {
    const std::string key = Folded(propName);
    // The nearest class's declaration wins; a class that unpublishes the name ends the search,
    // hiding every ancestor's property of that name.
    for (TClass c = this; c; c = c->parent) {
        for (const auto& p : c->properties)
            if (Folded(p->name) == key) return p.get();
        if (c->Unpublishes(propName)) return nullptr;
    }
    return nullptr;
}

void RegisterClass(TClass c) {
    // emplace keeps an existing entry, so the first class registered under a folded name stays and
    // later ones are ignored.
    if (c) Registry().emplace(Folded(c->name), c);
}

void UnRegisterClass(TClass c) {
    if (!c) return;
    auto it = Registry().find(Folded(c->name));
    // Erases only when the name maps to this very metaclass, so unregistering a different class of
    // the same name does nothing.
    if (it != Registry().end() && it->second == c) Registry().erase(it);
}

TClass GetClass(const std::string& className) {
    auto it = Registry().find(Folded(className));
    return it == Registry().end() ? nullptr : it->second;
}

TClass FindClass(const std::string& className) {
    if (TClass c = GetClass(className)) return c;
    throw EClassNotFound("Class " + className + " not found");
}

void RegisterMethods(TClass c, std::vector<TMethodInfo> methods) {
    // Repeated calls append; FindMethod and AllMethods hand out pointers into this vector, so
    // appending may move them.
    auto& table = MethodTables()[c];
    for (auto& m : methods) table.push_back(std::move(m));
}

const TMethodInfo* FindMethod(TClass c, const std::string& methodName) {
    const std::string key = Folded(methodName);
    // Searches from c upward, so a derived class's method hides an ancestor's of the same name;
    // within one class the first registered wins.
    for (; c; c = c->parent) {
        auto it = MethodTables().find(c);
        if (it == MethodTables().end()) continue;
        for (const auto& m : it->second)
            if (Folded(m.name) == key) return &m;
    }
    return nullptr;
}

std::vector<const TMethodInfo*> AllMethods(TClass c) {
    std::vector<const TMethodInfo*> result;
    for (; c; c = c->parent) {
        auto it = MethodTables().find(c);
        if (it == MethodTables().end()) continue;
        for (const auto& m : it->second) result.push_back(&m);
    }
    return result;
}

void RegisterFieldClass(TClass c, TClass fieldClass) {
    if (!c || !fieldClass) return;
    auto& table = FieldClassTables()[c];
    // A field class is recorded once per class however often it is registered.
    if (std::find(table.begin(), table.end(), fieldClass) == table.end()) table.push_back(fieldClass);
}

TClass FindFieldClass(TClass c, const std::string& className) {
    const std::string key = Folded(className);
    for (; c; c = c->parent) {
        auto it = FieldClassTables().find(c);
        if (it == FieldClassTables().end()) continue;
        for (TClass f : it->second)
            if (Folded(f->name) == key) return f;
    }
    return nullptr;
}

} // namespace vcl
