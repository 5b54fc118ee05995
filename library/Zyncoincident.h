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
TBoxRelation BoxRelation(const TZynMathVector& aLo, const TZynMathVector& aHi, const TZynMathVector& bLo,
                         const TZynMathVector& bHi, double Tolerance);

// For every taking point c (c < Count, bit Bit set in Flags[c], position finite): First[c] :=
// the lowest-numbered taking point before c at the same position (SamePosition with the given
// tolerance), when there is one. Other entries of First are left as they are. Tolerance > 0.
// Working memory: 8 bytes per taking point and about half a byte per point for the buckets of
// the sort, all released on return (a box too large to number takes 40 bytes per taking point).
void FindFirstCoincident(const TZynMathVector* Vertices, const uint8_t* Flags, int32_t Bit,
                         int32_t Count, double Tolerance, int32_t* First);

} // namespace zyn::detail
