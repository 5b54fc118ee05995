// Small helpers shared by the state-setting render nodes (lights, materials, attributes, fog,
// textures, clip planes).
#pragma once

#include "Zyncomp.h"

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

inline bool IsCompiling(const TZynCustomView* AView) {
    return AView && AView->CompilingList != 0;
}

} // namespace zyn
