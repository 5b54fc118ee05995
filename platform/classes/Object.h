// TObject and its metaclass TClass: class name, parent class, a factory and the table of
// published properties. The class registry (RegisterClass/FindClass/GetClass) works on it.
//
// Every class that takes part in streaming or the registry declares itself with
//     class TFoo : public TBar { VCL_CLASS(TFoo, TBar) ... };
// and, in its .cpp file,
//     VCL_IMPLEMENT_CLASS(TFoo, TBar)                       // no published properties, or
//     VCL_IMPLEMENT_CLASS_PROPS(TFoo, TBar, [](vcl::TPropertyBuilder<TFoo>& p) { ... })
// The factory exists when the class is concrete and constructible from (TComponent* owner)
// (components) or default-constructible (persistents).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vcl {

class TObject;
class TComponent;
struct TPropInfo;
struct TMetaClass;
using TClass = const TMetaClass*;

struct TMetaClass {
    std::string name;
    TClass parent = nullptr;
    std::function<TObject*(TComponent* owner)> factory;   // empty for abstract classes
    std::vector<std::shared_ptr<TPropInfo>> properties;   // published here, in declaration order
    // Inherited published properties this class (and every class below it) leaves unpublished,
    // as the class library's controls publish only some of their base's properties. A property
    // declared again in `properties` replaces the inherited one of the same name (the class
    // library's redeclaration with a new default).
    std::vector<std::string> unpublished;

    bool InheritsFrom(TClass other) const;
    // Creates an instance (owned by owner when it is a component); raises EInvalidOperation
    // for an abstract class.
    TObject* Create(TComponent* owner = nullptr) const;
    // Published properties of this class and its ancestors, ancestors' first.
    std::vector<const TPropInfo*> AllProperties() const;
    const TPropInfo* FindProperty(const std::string& name) const;  // case-insensitive
    // True when `unpublished` names propName (without regard to case).
    bool Unpublishes(const std::string& propName) const;
};

class TObject {
public:
    virtual ~TObject() = default;
    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->name; }
    bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
};

// The class library's class registry (by name, case-insensitive).
void RegisterClass(TClass c);
void UnRegisterClass(TClass c);
TClass GetClass(const std::string& name);   // nullptr when not registered
TClass FindClass(const std::string& name);  // raises EClassNotFound "Class %s not found"

namespace detail {
template <class T>
std::function<TObject*(TComponent*)> MakeFactory() {
    if constexpr (std::is_abstract_v<T>) {
        return {};
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
        return [](TComponent* owner) -> TObject* { return new T(owner); };
    } else if constexpr (std::is_default_constructible_v<T>) {
        return [](TComponent*) -> TObject* { return new T(); };
    } else {
        return {};
    }
}
} // namespace detail

} // namespace vcl

#define VCL_CLASS(Self, Base)                                              \
public:                                                                    \
    static ::vcl::TClass StaticClass();                                    \
    ::vcl::TClass ClassType() const override { return StaticClass(); }    \
                                                                           \
private:

#define VCL_IMPLEMENT_CLASS(Self, Base)                                    \
    ::vcl::TClass Self::StaticClass() {                                    \
        static const ::vcl::TMetaClass meta{#Self, Base::StaticClass(),   \
                                            ::vcl::detail::MakeFactory<Self>(), {}, {}}; \
        return &meta;                                                      \
    }

// The table is filled on first use; a property may name its own class (a reference to another
// component of the same class), so the metaclass exists before its table is filled.
#define VCL_IMPLEMENT_CLASS_PROPS(Self, Base, declare)                     \
    ::vcl::TClass Self::StaticClass() {                                    \
        static ::vcl::TMetaClass meta{#Self, Base::StaticClass(),          \
                                      ::vcl::detail::MakeFactory<Self>(), {}, {}}; \
        static bool filled = false;                                        \
        if (!filled) {                                                     \
            filled = true;                                                 \
            ::vcl::TPropertyBuilder<Self> builder(meta);                   \
            declare(builder);                                              \
        }                                                                  \
        return &meta;                                                      \
    }
