/*
 * Puts the floating-point unit into the library's start-up state: the x87 control word and glibc
 * exception masks where present, then rounding to nearest.
 */
#include "Zyngl.h"

#include <cfenv>

namespace zyn {

void ZynglInitialization() {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned short controlWord = ZynFPUControlWord;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::fesetround(FE_TONEAREST);
}

} // namespace zyn
