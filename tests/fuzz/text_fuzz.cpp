// Text conversions that read outside input: numbers, shortcuts, string-list text and format
// strings. Every input must end in a value or the class library's exception, never a crash;
// numbers that read must write back to text that reads to the same value.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "classes/Strings.h"
#include "sysutils/Keys.h"
#include "sysutils/SysUtils.h"

using namespace vcl;
using zynfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    double d = 0;
    if (TryStrToFloat(text, d)) {
        Check(StrToFloat(FloatToStrShortest(d)) == d, "float round trip", text);
        for (int p = 1; p <= 18; ++p) {
            FloatToStrF(d, ffGeneral, p, 0);
            FloatToStrF(d, ffExponent, p, 3);
            FloatToStrF(d, ffFixed, p, p);
            FloatToStrF(d, ffNumber, p, 2);
        }
    }
    int32_t i = 0;
    if (TryStrToInt(text, i)) Check(StrToInt(IntToStr(i)) == i, "int round trip", text);
    int64_t l = 0;
    if (TryStrToInt64(text, l)) Check(StrToInt64(IntToStr(l)) == l, "int64 round trip", text);

    const TShortCut sc = TextToShortCut(text);
    if (sc != 0) Check(TextToShortCut(ShortCutToText(sc)) == sc, "shortcut round trip", text);

    TStringList list;
    list.SetText(text);
    list.SetCommaText(text);
    TStringList back;
    back.SetCommaText(list.CommaText());
    // A trailing empty item is not written back (as in the class library), so skip those.
    if (list.Count() == 0 || !list[list.Count() - 1].empty())
        Check(back.Equals(&list), "comma text round trip", text);
    list.Values(text);

    try {
        Format(text, 1, -2.5, "s", int64_t{-7}, 3u);
    } catch (const EConvertError&) {
    }
    return 0;
}
