// Small helpers shared by the state-setting render nodes (lights, materials, attributes, fog,
// textures, clip planes).
#pragma once

#include <string>

#include "Zyncomp.h"
#include "classes/Variant.h"

namespace zyn {

// Copies Source's values into Target while Target keeps its own change handler: an owned
// property never ends up notifying another object.
inline void AssignValues(TZynProperty* Target, TPersistent* Source) {
    if (!Target || !Source) return;
    TNotifyEvent handler = Target->OnChange;
    Target->Assign(Source);
    Target->OnChange = handler;
}

// True while the view records a display list. A node that skips its state when it was the last
// one sent must not skip then: the list would replay without that state.
// An inherited member seen as a member of the publishing class T (for the property tables).
template <class T, class E, class B>
E T::*Member(E B::*member) {
    return member;
}

// The index of the first text stored under Name that is a name of the table, or Current when
// none is. Lights and clip planes store their GL number as "ID", the attribute name under which
// every component also stores its reference number; a number read there is not taken for an
// enumeration value, and the GL number that follows it is.
template <size_t N>
int32_t ReadNamedEnum(IZynExchange* Exchange, const std::string& Name,
                      const std::string (&Table)[N], int32_t Current) {
    for (const std::string& text : Exchange->getvalues(Name))
        for (size_t i = 0; i < N; ++i)
            if (Table[i] == text) return static_cast<int32_t>(i);
    return Current;
}

inline bool IsCompiling(const TZynCustomView* AView) {
    return AView && AView->CompilingList != 0;
}

} // namespace zyn
