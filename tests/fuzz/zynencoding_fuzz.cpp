// Scene-file value texts read from outside: floating values, vectors, hexadecimal colours,
// set and enumeration names, variants of every kind. Every input ends in a value or the class
// library's conversion error, never a crash; what reads back writes to text that reads to the
// same value.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Zynclass.h"
#include "classes/Variant.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
using zynfuzz::Check;

namespace {

bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <class F>
void Guarded(F f) {
    try {
        f();
    } catch (const EConvertError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Guarded([&] {
        const double d = ZynDecodeFloat(text, 0.5);
        const std::string shortest = ZynEncodeFloat(d, 0);
        Check(SameDouble(ZynDecodeFloat(shortest, 0.5), d), "shortest float round trip", text);
        for (int32_t p = 1; p <= 18; ++p) ZynDecodeFloat(ZynEncodeFloat(d, p), 0.5);
    });
    Guarded([&] {
        const TZynMathVector v = ZynDecodeVector(text, {1, 2, 3});
        const TZynMathVector back = ZynDecodeVector(ZynEncodeVector(v, 0), {7, 7, 7});
        Check(back.x == v.x && back.y == v.y && back.z == v.z, "vector round trip", text);
    });

    const int32_t h = hex2int(text);
    if (h != -1) Check(hex2int(int2hex(h)) == h, "hex round trip", text);

    TZynSet set;
    ZynDecodeSet(text, set, TZynTextureModeStr, HighOf(TZynTextureModeStr));
    TZynSet again;
    ZynDecodeSet(ZynEncodeSet(set, TZynTextureModeStr, HighOf(TZynTextureModeStr)), again,
                 TZynTextureModeStr, HighOf(TZynTextureModeStr));
    Check(set == again, "set round trip", text);
    ZynEnumIndex(text, TZynRotationOrderStr, HighOf(TZynRotationOrderStr));

    const Variant kinds[] = {Variant(int32_t(3)), Variant(uint8_t(1)), Variant(2.5),
                             Variant(0.5f), Variant::Currency(1.25), Variant(true),
                             Variant("s"), Variant()};
    for (const Variant& def : kinds)
        Guarded([&] { ZynEncodeVariant(ZynDecodeVariant(text, def), 1, 0, true); });
    return 0;
}
