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
// Working memory: 8 bytes per taking point and the buckets of the sort, all released on return.
// The buckets take about a tenth of a byte per point in boxes of ordinary size, more as the box
// grows, and at most two bytes per point: in a box that can only just be numbered, with a point
// count just above a power of two (2^20 + 1 points along 5e7 units at tolerance 0.001 take 2 MB
// of buckets; a million points in a cube of 100 units, 0.1 MB). A box too large to number takes
// 32 bytes per taking point instead.
void FindFirstCoincident(const TZynMathVector* Vertices, const uint8_t* Flags, int32_t Bit,
                         int32_t Count, int32_t* First);

} // namespace zyn::detail
