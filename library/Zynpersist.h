// Typed shorthands over the exchange's variant operations, for the units' WriteValues and
// ReadValues. Readers pass the current value as the default, so an absent attribute keeps it.
#pragma once

#include <string>

#include "Zynclass.h"
#include "classes/Variant.h"

namespace zyn::persist {

inline void WriteBool(IZynExchange* Ex, const std::string& Name, bool V, bool Def) {
    Ex->addtag(Name, Variant(V), Variant(Def));
}
inline void WriteInt(IZynExchange* Ex, const std::string& Name, int32_t V, int32_t Def) {
    Ex->addtag(Name, Variant(V), Variant(Def));
}
inline void WriteFloat(IZynExchange* Ex, const std::string& Name, double V, double Def) {
    Ex->addtag(Name, Variant(V), Variant(Def));
}
inline void WriteString(IZynExchange* Ex, const std::string& Name, const std::string& V,
                        const std::string& Def) {
    Ex->addtag(Name, Variant(V), Variant(Def));
}

inline bool ReadBool(IZynExchange* Ex, const std::string& Name, bool Def) {
    return Ex->getvalue(Name, Variant(Def)).AsBool();
}
inline int32_t ReadInt(IZynExchange* Ex, const std::string& Name, int32_t Def) {
    return static_cast<int32_t>(Ex->getvalue(Name, Variant(Def)).AsInteger());
}
inline double ReadFloat(IZynExchange* Ex, const std::string& Name, double Def) {
    return Ex->getvalue(Name, Variant(Def)).AsFloat();
}
inline std::string ReadString(IZynExchange* Ex, const std::string& Name, const std::string& Def) {
    return Ex->getvalue(Name, Variant(Def)).AsString();
}

} // namespace zyn::persist
