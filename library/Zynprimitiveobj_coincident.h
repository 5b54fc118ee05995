// The coincident-point search behind TZynPrimitiveObj::CalcMaster (internal to the mesh units).
#pragma once

#include <cstdint>

#include "Zynmath.h"

namespace zyn::detail {

// How the points inside two boxes lie to one another: none at the same position (Apart), each
// at the same position as each (Coincident), or some (Mixed). Rounded differences grow with
// their operands, so the boxes' extreme differences bound the difference of every pair of
// points, rounding included.
enum TBoxRelation { Apart, Mixed, Coincident };
inline TBoxRelation BoxRelation(const TZynMathVector& aLo, const TZynMathVector& aHi, const TZynMathVector& bLo,
                                const TZynMathVector& bHi, double Tolerance) {
    bool coincident = true;
    auto axis = [&](double alo, double ahi, double blo, double bhi) {
        if (blo - ahi >= Tolerance || alo - bhi >= Tolerance) return false;
        coincident = coincident && bhi - alo < Tolerance && ahi - blo < Tolerance;
        return true;
    };
    if (!axis(aLo.x, aHi.x, bLo.x, bHi.x) || !axis(aLo.y, aHi.y, bLo.y, bHi.y) || !axis(aLo.z, aHi.z, bLo.z, bHi.z))
        return Apart;
    return coincident ? Coincident : Mixed;
}

// For every taking point c (c < Count, bit Bit set in Flags[c], position finite): First[c] :=
// the lowest-numbered taking point before c at the same position (SamePosition), when there is
// one. Other entries of First are left as they are. The global tolerance must be positive.
// Working memory: 8 bytes per taking point and at most a byte per point for the buckets of the
// sort (mostly far less), all released on return; a box too large to number takes 32 bytes per
// taking point instead.
void FindFirstCoincident(const TZynMathVector* Vertices, const uint8_t* Flags, int32_t Bit,
                         int32_t Count, int32_t* First);

} // namespace zyn::detail
