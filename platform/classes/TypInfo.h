// Published properties and methods: the table each class declares once (name, kind, read,
// write, default, stored). Form files, Assign helpers and the form reader use it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/Events.h"
#include "classes/Object.h"

// Xlib defines Bool (its boolean type) as a macro, and a program may include the X11 headers
// first: the macro is set aside for this header and restored at its end.
#pragma push_macro("Bool")
#undef Bool

namespace vcl {

enum TTypeKind { tkInteger, tkEnumeration, tkBool, tkSet, tkFloat, tkString, tkClass, tkMethod };

struct TPropInfo {
    std::string name;
    TTypeKind kind = tkInteger;
    std::vector<std::string> enumNames;  // tkEnumeration and tkSet: value names by ordinal
    TClass propClass = nullptr;          // tkClass: class of the referenced or owned object
    bool ownedObject = false;            // tkClass: a sub-object streamed as nested properties
    bool hasDefault = false;             // ordinal kinds only, as in the class library
    int64_t defaultOrd = 0;
    int64_t minOrd = INT64_MIN;          // tkInteger: the range the property's type holds
    int64_t maxOrd = INT64_MAX;
    bool singleFloat = false;            // tkFloat: a Single, written with float precision
    // A read-only property (declared with nullptr as its setter): published and readable, but
    // neither written to form text nor read from it, and it has no setter.
    bool readOnly = false;

    // Accessors by kind (ordinals, sets as bit masks and booleans use the ordinal pair).
    std::function<int64_t(const TObject*)> getOrd;
    std::function<void(TObject*, int64_t)> setOrd;
    std::function<double(const TObject*)> getFloat;
    std::function<void(TObject*, double)> setFloat;
    std::function<std::string(const TObject*)> getString;
    std::function<void(TObject*, const std::string&)> setString;
    std::function<TObject*(const TObject*)> getObject;
    std::function<void(TObject*, TObject*)> setObject;  // empty for owned sub-objects
    // tkMethod: binds the published method `methodName` of `root` to the event, or clears it
    // when the name is empty; returns false when root has no such method of the right type.
    std::function<bool(TObject* self, TObject* root, const std::string& methodName)> bindMethod;
    // tkMethod: the name of root's published method the event is bound to ("" when none).
    std::function<std::string(const TObject* self, const TObject* root)> methodName;
    // Whether the property is written at all (published "stored" specifier); default true.
    std::function<bool(const TObject*)> stored;
};

// A published method: `maker` holds std::function<TEvent<Args...>(TObject* instance)>.
struct TMethodInfo {
    std::string name;
    std::any maker;
};

// Published methods of a class (handlers that form files bind by name). Registered next to
// the metaclass, since only forms need them.
void RegisterMethods(TClass c, std::vector<TMethodInfo> methods);
const TMethodInfo* FindMethod(TClass c, const std::string& name);  // searches ancestors too
std::vector<const TMethodInfo*> AllMethods(TClass c);

// Classes of a class's published fields (the class library's field class table): the form
// reader finds a nested component's class here first, then in the class registry, so a form
// may hold classes that nothing registers.
void RegisterFieldClass(TClass c, TClass fieldClass);
TClass FindFieldClass(TClass c, const std::string& className);  // searches ancestors too

template <class T>
class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TMetaClass& meta) : meta_(meta) {}

    // Leaves these inherited properties unpublished in T and below (see TMetaClass).
    void Unpublish(std::vector<std::string> names) {
        for (std::string& n : names) meta_.unpublished.push_back(std::move(n));
    }

    // Every scalar kind (Integer, Bool, Enum, Float, Set, String) takes nullptr as its setter
    // for a read-only property.
    template <class Get, class Set>
    TPropInfo& Integer(const std::string& name, Get get, Set set, std::optional<int64_t> def = {}) {
        auto& p = Add(name, tkInteger);
        p.getOrd = [get](const TObject* o) { return static_cast<int64_t>(Call(get, o)); };
        if constexpr (IsReadOnly<Set>) p.readOnly = true;
        else p.setOrd = [set](TObject* o, int64_t v) { Apply(set, o, v); };
        using V = std::decay_t<decltype(Call(get, static_cast<const TObject*>(nullptr)))>;
        if constexpr (std::is_integral_v<V> && sizeof(V) < sizeof(int64_t)) {
            p.minOrd = std::numeric_limits<V>::min();
            p.maxOrd = std::numeric_limits<V>::max();
        } else if constexpr (std::is_unsigned_v<V>) {
            p.minOrd = 0;
        }
        SetDefault(p, def);
        return p;
    }
    template <class Get, class Set>
    TPropInfo& Bool(const std::string& name, Get get, Set set, std::optional<bool> def = {}) {
        auto& p = Add(name, tkBool);
        p.getOrd = [get](const TObject* o) { return static_cast<int64_t>(Call(get, o) ? 1 : 0); };
        if constexpr (IsReadOnly<Set>) p.readOnly = true;
        else p.setOrd = [set](TObject* o, int64_t v) { Apply(set, o, v != 0); };
        if (def) { p.hasDefault = true; p.defaultOrd = *def ? 1 : 0; }
        return p;
    }
    template <class Get, class Set>
    TPropInfo& Enum(const std::string& name, Get get, Set set, std::vector<std::string> names,
                    std::optional<int64_t> def = {}) {
        auto& p = Add(name, tkEnumeration);
        p.enumNames = std::move(names);
        p.getOrd = [get](const TObject* o) { return static_cast<int64_t>(Call(get, o)); };
        if constexpr (IsReadOnly<Set>) p.readOnly = true;
        else p.setOrd = [set](TObject* o, int64_t v) { ApplyEnum(set, o, v); };
        SetDefault(p, def);
        return p;
    }
    template <class Get, class Set>
    TPropInfo& Float(const std::string& name, Get get, Set set) {
        auto& p = Add(name, tkFloat);
        p.getFloat = [get](const TObject* o) { return static_cast<double>(Call(get, o)); };
        if constexpr (IsReadOnly<Set>) p.readOnly = true;
        else p.setFloat = [set](TObject* o, double v) { Apply(set, o, v); };
        using V = std::decay_t<decltype(Call(get, static_cast<const TObject*>(nullptr)))>;
        p.singleFloat = std::is_same_v<V, float>;
        return p;
    }
    // A set of enumeration values: the getter returns a TSet<E, N> (or an integer bit mask),
    // the setter takes one. Values with an ordinal of 64 or more are not streamed.
    template <class Getter, class Setter>
    TPropInfo& Set(const std::string& name, Getter get, Setter set, std::vector<std::string> names,
                   std::optional<int64_t> defMask = {}) {
        auto& p = Add(name, tkSet);
        p.enumNames = std::move(names);
        p.getOrd = [get](const TObject* o) { return ToMask(Call(get, o)); };
        if constexpr (IsReadOnly<Setter>) p.readOnly = true;
        else p.setOrd = [set](TObject* o, int64_t v) { ApplySet(set, o, v); };
        SetDefault(p, defMask);
        return p;
    }
    template <class Get, class Set>
    TPropInfo& String(const std::string& name, Get get, Set set) {
        auto& p = Add(name, tkString);
        p.getString = [get](const TObject* o) { return std::string(Call(get, o)); };
        if constexpr (IsReadOnly<Set>) p.readOnly = true;
        else p.setString = [set](TObject* o, const std::string& v) { Apply(set, o, v); };
        return p;
    }
    // An owned sub-object (TFont, TZynColor, ...): streamed as Name.Prop = value lines.
    template <class Get>
    TPropInfo& Object(const std::string& name, Get get, TClass cls) {
        auto& p = Add(name, tkClass);
        p.propClass = cls;
        p.ownedObject = true;
        p.getObject = [get](const TObject* o) -> TObject* { return Call(get, o); };
        return p;
    }
    // A reference to another component, streamed by name.
    template <class Get, class Set>
    TPropInfo& Reference(const std::string& name, Get get, Set set, TClass cls) {
        auto& p = Add(name, tkClass);
        p.propClass = cls;
        p.getObject = [get](const TObject* o) -> TObject* { return Call(get, o); };
        p.setObject = [set](TObject* o, TObject* v) { ApplyObject(set, o, v); };
        return p;
    }
    // An event member (a TEvent<...> data member of T), bound by handler name.
    template <class... Args>
    TPropInfo& Event(const std::string& name, TEvent<Args...> T::*member) {
        auto& p = Add(name, tkMethod);
        using Maker = std::function<TEvent<Args...>(TObject*)>;
        p.bindMethod = [member](TObject* self, TObject* root, const std::string& method) {
            auto& ev = static_cast<T*>(self)->*member;
            if (method.empty()) { ev.Clear(); return true; }
            const TMethodInfo* m = FindMethod(root->ClassType(), method);
            const Maker* maker = m ? std::any_cast<Maker>(&m->maker) : nullptr;
            if (!maker) return false;
            ev = (*maker)(root);
            return true;
        };
        p.methodName = [member](const TObject* self, const TObject* root) -> std::string {
            const auto& ev = static_cast<const T*>(self)->*member;
            if (!ev.Assigned() || !root) return {};
            for (const TMethodInfo* m : AllMethods(root->ClassType())) {
                const Maker* maker = std::any_cast<Maker>(&m->maker);
                if (maker && (*maker)(const_cast<TObject*>(root)) == ev) return m->name;
            }
            return {};
        };
        return p;
    }

private:
    template <class S>
    static constexpr bool IsReadOnly = std::is_null_pointer_v<S>;

    TPropInfo& Add(const std::string& name, TTypeKind kind) {
        auto info = std::make_shared<TPropInfo>();
        info->name = name;
        info->kind = kind;
        meta_.properties.push_back(info);
        return *info;
    }
    static void SetDefault(TPropInfo& p, std::optional<int64_t> def) {
        if (def) { p.hasDefault = true; p.defaultOrd = *def; }
    }
    // Getters: a member function or a data member of T.
    template <class Get>
    static decltype(auto) Call(Get get, const TObject* o) {
        const T* self = static_cast<const T*>(o);
        if constexpr (std::is_member_function_pointer_v<Get>) return (self->*get)();
        else return (self->*get);
    }
    template <class Set, class V>
    static void Apply(Set set, TObject* o, V v) {
        T* self = static_cast<T*>(o);
        if constexpr (std::is_member_function_pointer_v<Set>) (self->*set)(v);
        else self->*set = static_cast<std::remove_reference_t<decltype(self->*set)>>(v);
    }
    template <class Set>
    static void ApplyEnum(Set set, TObject* o, int64_t v) {
        T* self = static_cast<T*>(o);
        if constexpr (std::is_member_function_pointer_v<Set>) {
            using Arg = typename SetterArg<Set>::type;
            (self->*set)(static_cast<Arg>(v));
        } else {
            self->*set = static_cast<std::remove_reference_t<decltype(self->*set)>>(v);
        }
    }
    template <class Set>
    static void ApplyObject(Set set, TObject* o, TObject* v) {
        T* self = static_cast<T*>(o);
        using Arg = typename SetterArg<Set>::type;
        (self->*set)(dynamic_cast<Arg>(v));
    }
    template <class V>
    static int64_t ToMask(const V& v) {
        if constexpr (std::is_integral_v<V>) {
            return static_cast<int64_t>(v);
        } else {
            uint64_t mask = 0;
            const auto& bits = v.Bits();
            for (size_t i = 0; i < bits.size() && i < 64; ++i)
                if (bits.test(i)) mask |= uint64_t(1) << i;
            return static_cast<int64_t>(mask);
        }
    }
    template <class V>
    static V FromMask(int64_t v) {
        if constexpr (std::is_integral_v<V>) {
            return static_cast<V>(v);
        } else {
            V result;
            auto& bits = result.Bits();
            for (size_t i = 0; i < bits.size() && i < 64; ++i)
                if (static_cast<uint64_t>(v) & (uint64_t(1) << i)) bits.set(i);
            return result;
        }
    }
    template <class Setter>
    static void ApplySet(Setter set, TObject* o, int64_t v) {
        T* self = static_cast<T*>(o);
        if constexpr (std::is_member_function_pointer_v<Setter>) {
            (self->*set)(FromMask<typename SetterArg<Setter>::type>(v));
        } else {
            self->*set = FromMask<std::remove_reference_t<decltype(self->*set)>>(v);
        }
    }
    template <class S> struct SetterArg;
    template <class C, class R, class A> struct SetterArg<R (C::*)(A)> {
        using type = std::remove_cv_t<std::remove_reference_t<A>>;
    };

    TMetaClass& meta_;
};

// Builds the TMethodInfo for a published handler `void C::Method(Args...)`.
template <class C, class... Args>
TMethodInfo PublishedMethod(const std::string& name, void (C::*method)(Args...)) {
    std::function<TEvent<Args...>(TObject*)> maker = [method](TObject* instance) {
        return TEvent<Args...>(static_cast<C*>(instance), method);
    };
    return TMethodInfo{name, maker};
}

} // namespace vcl

#pragma pop_macro("Bool")
