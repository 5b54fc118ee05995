// The OpenGL unit: OpenGL and GLU come from the system headers; this unit's start-up puts the
// processor's floating-point unit into the state the library expects.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

namespace zyn {

// The x87 control word set at start-up: all six exceptions masked, 64-bit (extended)
// precision, rounding to nearest.
constexpr unsigned short ZynFPUControlWord = 0x133F;

// Masks every floating-point exception (x87 and SSE) and selects rounding to nearest, so that
// drivers and the library compute with NaN and infinity instead of trapping.
void ZynglInitialization();

} // namespace zyn
