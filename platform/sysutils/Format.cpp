// The class library's Format: % [index:] [-] [width] [.precision] type.
#include <algorithm>
#include <cstdint>
#include <string>

#include "sysutils/SysUtils.h"

namespace vcl {

namespace {

// Expands a format string in one left-to-right pass, copying literal text and turning each %
// specifier into the text of one argument. Run finds each '%', Convert parses the optional index,
// '-', width and precision into a Spec, Value renders the argument for the type letter, and Pad
// applies the width. FNext is the argument cursor shared by Convert, Number and NextArg: an index
// prefix moves it, and a '*' consumes an argument before the value does. A malformed specifier,
// unknown type, missing argument or kind mismatch all throw the same EConvertError through Fail.
struct Spec {
    bool LeftJustify = false;
    int Width = -1;
    int Precision = -1;
    char Type = 0;
};

class Formatter {
public:
    // Holds references only, so the format and arguments must outlive the Formatter; FormatArgs
    // builds it as a temporary.
    Formatter(const std::string& Fmt, const std::vector<TVarRec>& Args) : FFmt(Fmt), FArgs(Args) {}

    std::string Run() {
        std::string out;
        size_t i = 0;
        while (i < FFmt.size()) {
            const size_t pct = FFmt.find('%', i);
            if (pct == std::string::npos) { out.append(FFmt, i, std::string::npos); break; }
            out.append(FFmt, i, pct - i);
            i = pct + 1;
            // A doubled percent writes one '%' and consumes no argument.
            if (i < FFmt.size() && FFmt[i] == '%') { out += '%'; ++i; continue; }
            out += Convert(i);
        }
        return out;
    }

private:
    [[noreturn]] void Fail() const {
        throw EConvertError("Format '" + FFmt + "' invalid or incompatible with argument");
    }

    const TVarRec& NextArg() {
        // Running past the last argument, including after an index jumped beyond the list, is a
        // format error.
        if (FNext >= FArgs.size()) Fail();
        return FArgs[FNext++];
    }

    // A run of decimal digits (saturating); -1 when there is none.
    int Digits(size_t& i) const {
        if (i >= FFmt.size() || FFmt[i] < '0' || FFmt[i] > '9') return -1;
        int n = 0;
        while (i < FFmt.size() && FFmt[i] >= '0' && FFmt[i] <= '9') {
            // Saturates at 1 << 20 (1048576) so a long digit run cannot overflow int.
            n = std::min(n * 10 + (FFmt[i] - '0'), 1 << 20);
            ++i;
        }
        return n;
    }

    // Digits, or '*' taking a non-negative integer argument; -1 when absent.
    int Number(size_t& i) {
        if (i < FFmt.size() && FFmt[i] == '*') {
            ++i;
            const TVarRec& a = NextArg();
            if (a.kind != TVarRec::vtInteger) Fail();
            // A negative '*' argument counts as absent (-1); large ones saturate like Digits.
            return a.i < 0 ? -1 : static_cast<int>(std::min<int64_t>(a.i, 1 << 20));
        }
        return Digits(i);
    }

    std::string Convert(size_t& i) {
        Spec s;
        size_t j = i;
        // Digits are read on a copy j and count as an argument index only when ':' follows; in
        // "%10d" i stays put and 10 is reread as the width, while "%1:d" moves the cursor to
        // argument 1 and the next unindexed specifier takes argument 2.
        const int index = Digits(j);
        if (index >= 0 && j < FFmt.size() && FFmt[j] == ':') {
            FNext = static_cast<size_t>(index);
            i = j + 1;
        }
        if (i < FFmt.size() && FFmt[i] == '-') { s.LeftJustify = true; ++i; }
        s.Width = Number(i);
        if (i < FFmt.size() && FFmt[i] == '.') {
            ++i;
            // A '.' with no digits, or a negative '*', gives precision 0 rather than absent.
            s.Precision = std::max(Number(i), 0);
        }
        if (i >= FFmt.size()) Fail();
        const char t = FFmt[i++];
        // Folds the type to lower case, so "%D" works like "%d".
        s.Type = (t >= 'A' && t <= 'Z') ? static_cast<char>(t + ('a' - 'A')) : t;
        return Pad(Value(s, NextArg()), s);
    }

    static std::string Pad(std::string text, const Spec& s) {
        if (s.Width > 0 && static_cast<int>(text.size()) < s.Width) {
            const size_t fill = static_cast<size_t>(s.Width) - text.size();
            if (s.LeftJustify) text.append(fill, ' ');
            else text.insert(0, fill, ' ');
        }
        return text;
    }

    // Digits with at least Precision of them (zeros in front), sign first.
    static std::string MinDigits(std::string digits, bool negative, int precision) {
        // Example: digits "5", negative, precision 3 gives "-005"; the sign is not counted toward
        // the minimum.
        if (precision > 0 && static_cast<int>(digits.size()) < precision)
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }

    // The argument's bits for %u and %x: negative 32-bit values in 32 bits.
    static uint64_t UnsignedBits(const TVarRec& a) {
        if (a.kind == TVarRec::vtUnsigned) return a.u;
        // An int -1 prints as 4294967295 or FFFFFFFF; values below the 32-bit range keep all 64
        // bits.
        if (a.i < 0 && a.i >= INT32_MIN) return static_cast<uint32_t>(a.i);
        return static_cast<uint64_t>(a.i);
    }

    std::string Value(const Spec& s, const TVarRec& a) {
        const bool integer = a.kind == TVarRec::vtInteger || a.kind == TVarRec::vtUnsigned;
        switch (s.Type) {
        case 'd':
            if (!integer) Fail();
            if (a.kind == TVarRec::vtUnsigned) return MinDigits(std::to_string(a.u), false, s.Precision);
            // Negating in unsigned arithmetic also handles INT64_MIN, whose magnitude does not fit
            // int64_t.
            return MinDigits(a.i < 0 ? std::to_string(0 - static_cast<uint64_t>(a.i)) : std::to_string(a.i),
                             a.i < 0, s.Precision);
        case 'u':
            if (!integer) Fail();
            return MinDigits(std::to_string(UnsignedBits(a)), false, s.Precision);
        case 'x':
            if (!integer) Fail();
            return MinDigits(HexOfBits(UnsignedBits(a), 0), false, s.Precision);
        case 'e':
            if (a.kind != TVarRec::vtExtended) Fail();
            return FloatToStrF(a.d, ffExponent, s.Precision < 0 ? 15 : s.Precision, 3);
        case 'f':
            if (a.kind != TVarRec::vtExtended) Fail();
            return FloatToStrF(a.d, ffFixed, 18, s.Precision < 0 ? 2 : s.Precision);
        case 'g':
            if (a.kind != TVarRec::vtExtended) Fail();
            return FloatToStrF(a.d, ffGeneral, s.Precision < 0 ? 15 : s.Precision, 3);
        case 'n':
        case 'm':
            if (a.kind != TVarRec::vtExtended) Fail();
            return FloatToStrF(a.d, ffNumber, 18, s.Precision < 0 ? 2 : s.Precision);
        case 's':
            if (a.kind != TVarRec::vtString) Fail();
            if (s.Precision >= 0 && static_cast<size_t>(s.Precision) < a.s.size()) return a.s.substr(0, static_cast<size_t>(s.Precision));
            return a.s;
        case 'p':
            if (a.kind != TVarRec::vtPointer) Fail();
            // Pointers are zero-padded to two hex digits per byte, 16 on a 64-bit build.
            return HexOfBits(reinterpret_cast<uintptr_t>(a.p), static_cast<int>(2 * sizeof(void*)));
        default:
            Fail();
        }
    }

    const std::string& FFmt;
    const std::vector<TVarRec>& FArgs;
    size_t FNext = 0;
};

} // namespace

std::string FormatArgs(const std::string& Fmt, const std::vector<TVarRec>& Args) {
    return Formatter(Fmt, Args).Run();
}

} // namespace vcl
