// Value encoding of scene files: floating values, vectors, hexadecimal colours, enumeration
// and set names, variants and arrays.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Zynclass.h"
#include "classes/Variant.h"
#include "sysutils/SysUtils.h"

namespace zyn {

namespace {

// Notation switch of the shortest form: fixed notation up to this many integer digits.
constexpr int32_t ShortestFixedDigits = 15;

// Significant digits (no leading or trailing zeros) and decimal exponent E of a finite,
// non-zero |V| (|V| = 0.d1d2... * 10^E).
struct DecimalDigits {
    // Significant digits with trailing zeros stripped; at least one digit is always kept.
    std::string digits;
    // Decimal exponent E such that |V| = 0.digits * 10^E, which is one more than the exponent of
    // the scientific text.
    int32_t exponent = 0;
};

// Splits the scientific text "d.ddde[+-]xx" (sign already removed) into digits and E.
DecimalDigits FromScientific(const char* text, size_t length) {
    // Collects every digit before the exponent mark, so the decimal point is dropped. The '+' is
    // skipped because from_chars does not accept it. Example: "1.2500e+02" gives digits "125"
    // after trimming and E = 2 + 1 = 3, that is 0.125 * 10^3 = 125.
    DecimalDigits d;
    size_t i = 0;
    for (; i < length && text[i] != 'e' && text[i] != 'E'; ++i)
        if (text[i] >= '0' && text[i] <= '9') d.digits += text[i];
    int32_t exp10 = 0;
    if (i < length) std::from_chars(text + i + 1 + (text[i + 1] == '+' ? 1 : 0), text + length, exp10);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    d.exponent = exp10 + 1;
    return d;
}

// Rounds to exactly precision significant digits through "%.*e" with precision - 1 decimals; for
// 1234.5 and precision 3 the text is "1.23e+03", giving digits "123" and E = 4.
DecimalDigits RoundedDigits(double magnitude, int32_t precision) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    return FromScientific(buf, static_cast<size_t>(n));
}

// to_chars without a precision gives the shortest scientific text that reads back to the same
// double, so no digits beyond the round trip are produced.
DecimalDigits ShortestDigits(double magnitude) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    return FromScientific(buf, static_cast<size_t>(res.ptr - buf));
}

// Fixed notation when E lies in [-3, fixedDigits], otherwise d.dddE(E-1). Examples: "5" with E =
// -2 gives "0.005"; "125" with E = 5 pads to "12500"; "125" with E = 1 gives "1.25"; "125" with E
// = 20 gives "1.25E19".
std::string Layout(bool negative, const DecimalDigits& d, int32_t fixedDigits) {
    std::string s = negative ? "-" : "";
    const int32_t E = d.exponent;
    if (E >= -3 && E <= fixedDigits) {
        if (E <= 0) {
            s += "0.";
            s.append(static_cast<size_t>(-E), '0');
            s += d.digits;
        } else {
            const size_t e = static_cast<size_t>(E);
            if (d.digits.size() <= e) {
                s += d.digits;
                s.append(e - d.digits.size(), '0');
            } else {
                s += d.digits.substr(0, e);
                s += '.';
                s += d.digits.substr(e);
            }
        }
    } else {
        // The printed exponent is E - 1 because E counts from the form 0.d rather than d.d.
        s += d.digits[0];
        if (d.digits.size() > 1) {
            s += '.';
            s += d.digits.substr(1);
        }
        s += 'E';
        s += std::to_string(E - 1);
    }
    return s;
}

bool IsIntegerKind(const Variant& V) { return V.IsOrdinal(); }

bool IsFloatKind(const Variant& V) {
    const TVarType t = V.VarType();
    return t == varSingle || t == varDouble || t == varCurrency;
}

} // namespace

// Non-finite and zero values get fixed words before any digit work, since DecimalDigits only
// describes finite non-zero magnitudes.
std::string ZynEncodeFloat(double V, int32_t Decimals) {
    if (std::isnan(V)) return "NAN";
    if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
    if (V == 0) return "0";
    const bool negative = V < 0;
    const double magnitude = std::fabs(V);
    // Decimals 0 means shortest round-trip digits, with fixed notation up to 15 integer digits.
    if (Decimals == 0) return Layout(negative, ShortestDigits(magnitude), ShortestFixedDigits);
    // Any other Decimals, negative ones included, is clamped to 2..18 significant digits, and the
    // same P bounds fixed notation: 1234.5 with Decimals 3 becomes "1.23E3".
    const int32_t P = std::clamp(Decimals, 2, 18);
    return Layout(negative, RoundedDigits(magnitude, P), P);
}

bool ZynIsNaNText(const std::string& S) {
    // One optional sign is skipped, so "-NAN" and "+NAN" match as well as "NAN", compared through
    // SameText.
    const size_t start = !S.empty() && (S[0] == '-' || S[0] == '+') ? 1 : 0;
    return S.size() == start + 3 && SameText(S.substr(start), "NAN");
}

namespace {
// "INF" in any form, or the writer's "NAN": a floating text that reads as the default.
bool IsNonFiniteText(const std::string& S) {
    // Any 'i' or 'I' anywhere counts, so "INF", "-inf" and "Infinity" all read as non-finite.
    return S.find_first_of("iI") != std::string::npos || ZynIsNaNText(S);
}
} // namespace

// A file written with an undefined value reads back, as an infinite one does: as the default.
double ZynDecodeFloat(const std::string& S, double Def) {
    // Empty text also yields the default; all other text is parsed by StrToFloat.
    if (S.empty() || IsNonFiniteText(S)) return Def;
    return StrToFloat(S);
}

std::string ZynEncodeVector(const TZynMathVector& V, int32_t Decimals) {
    return ZynEncodeFloat(V.x, Decimals) + "," + ZynEncodeFloat(V.y, Decimals) + "," +
           ZynEncodeFloat(V.z, Decimals);
}

// Fields are split at the first two commas, and an empty field keeps the matching default, so
// ",2," yields (Def.x, 2, Def.z).
TZynMathVector ZynDecodeVector(const std::string& S, const TZynMathVector& Def) {
    std::string xs, ys, zs;
    const size_t first = S.find(',');
    if (first == std::string::npos) {
        zs = S;
    } else {
        xs = S.substr(0, first);
        const std::string rest = S.substr(first + 1);
        const size_t second = rest.find(',');
        if (second == std::string::npos) {
            zs = rest;
        } else {
            ys = rest.substr(0, second);
            zs = rest.substr(second + 1);
        }
    }
    return {ZynDecodeFloat(xs, Def.x), ZynDecodeFloat(ys, Def.y), ZynDecodeFloat(zs, Def.z)};
}

std::string int2hex(int32_t V) {
    char buf[16];
    // Eight uppercase digits of the 32-bit pattern, so -1 becomes "FFFFFFFF" and 255 becomes
    // "000000FF".
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(static_cast<uint32_t>(V)));
    return buf;
}

// Accepts hex digits of either case; any other character returns -1, and an empty string returns
// 0.
int32_t hex2int(const std::string& S) {
    uint32_t r = 0;
    for (char ch : S) {
        uint32_t digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<uint32_t>(ch - 'A' + 10);
        else if (ch >= 'a' && ch <= 'f')
            digit = static_cast<uint32_t>(ch - 'a' + 10);
        else
            return -1;
        r = r * 16 + digit;  // wraps modulo 2^32 like the 32-bit accumulator it mirrors
    }
    return static_cast<int32_t>(r);
}

// Case-sensitive exact match over Names[0..High], and the first hit wins. No match returns 0, the
// same as a match on the first name.
int32_t ZynEnumIndex(const std::string& S, const std::string* Names, int32_t High) {
    for (int32_t i = 0; i <= High; ++i)
        if (Names[i] == S) return i;
    return 0;
}

std::string ZynEncodeSet(const TZynSet& S, const std::string* Names, int32_t High) {
    std::string text;
    // Members are listed in index order and joined by commas. Indexes are capped at 255 because
    // the set holds byte-sized elements. An empty set gives "".
    for (int32_t i = 0; i <= High && i < 256; ++i) {
        if (!S.Contains(static_cast<uint8_t>(i))) continue;
        if (!text.empty()) text += ',';
        text += Names[i];
    }
    return text;
}

// Adds members to S without clearing it first, so a caller that wants only the listed names must
// empty S beforehand.
void ZynDecodeSet(const std::string& Text, TZynSet& S, const std::string* Names, int32_t High) {
    std::string rest = Text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        // Each comma-separated item is resolved through ZynEnumIndex, and the resulting index is
        // included when it fits a byte.
        const int32_t index = ZynEnumIndex(item, Names, High);
        if (index >= 0 && index < 256) S.Include(static_cast<uint8_t>(index));
    }
}

// Def and NoDefaultValues matter only for floating kinds, where a value equal to Def encodes as
// empty text. Ordinals print as integers, booleans as lowercase words, and other kinds as empty
// text.
std::string ZynEncodeVariant(const Variant& V, double Def, int32_t Decimals, bool NoDefaultValues) {
    if (IsIntegerKind(V)) return std::to_string(V.AsInteger());
    if (IsFloatKind(V)) {
        const double value = V.AsFloat();
        if (NoDefaultValues && value == Def) return {};
        return ZynEncodeFloat(value, Decimals);
    }
    if (V.IsBoolean()) return V.AsBool() ? "true" : "false";
    if (V.IsString()) return V.AsString();
    return {};
}

// The target kind comes from Def, not from the text; empty text returns Def unchanged.
Variant ZynDecodeVariant(const std::string& S, const Variant& Def) {
    if (S.empty()) return Def;
    if (IsIntegerKind(Def)) {
        // Int64 and LongWord defaults parse through StrToInt64, since a LongWord value can exceed
        // the int32 range.
        if (Def.VarType() == varInt64 || Def.VarType() == varLongWord)
            return Variant(static_cast<long long>(StrToInt64(S)));
        return Variant(StrToInt(S));
    }
    if (IsFloatKind(Def)) {
        if (IsNonFiniteText(S)) return Def;
        return Variant(StrToFloat(S));
    }
    if (Def.IsBoolean()) {
        // Only the exact lowercase words are recognised; "True" or "1" returns Def.
        if (S == "true") return Variant(true);
        if (S == "false") return Variant(false);
        return Def;
    }
    if (Def.IsString()) return Variant(S);
    return Def;
}

std::string ZynEncodeArray(const void* Data, int32_t Count, const Variant& Kind, int32_t Decimals) {
    std::string text;
    if (!Data) return text;  // nothing to read, as for a negative count
    // Items are separated by single commas; a Count of zero gives empty text.
    for (int32_t i = 0; i < Count; ++i) {
        if (i > 0) text += ',';
        if (IsIntegerKind(Kind))
            text += std::to_string(static_cast<const int32_t*>(Data)[i]);
        else if (Kind.VarType() == varDouble)  // the items are doubles; other kinds give empty items
            text += ZynEncodeFloat(static_cast<const double*>(Data)[i], Decimals);
    }
    return text;
}

} // namespace zyn
