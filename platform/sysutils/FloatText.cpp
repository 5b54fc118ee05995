// Floating values to text (FloatToStrF and friends) and text to floating values (StrToFloat),
// independent of the C locale: digits come from std::to_chars / std::from_chars.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sysutils/SysUtils.h"

namespace vcl {

namespace {

// A value as 0.d1d2d3... x 10^Exponent, with no trailing zeros in Digits; zero has no digits.
struct Decimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// Keeps the first Keep significant digits, rounding half away from zero on the decimal
// digits; a carry may add a digit in front (and raise the exponent).
void RoundDigits(Decimal& d, long Keep) {
    if (d.Digits.empty() || Keep >= static_cast<long>(d.Digits.size())) return;
    if (Keep < 0) { d.Digits.clear(); d.Exponent = 0; return; }
    const size_t keep = static_cast<size_t>(Keep);
    const bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        size_t i = keep;
        while (i > 0 && d.Digits[i - 1] == '9') d.Digits[--i] = '0';
        if (i > 0) ++d.Digits[i - 1];
        else { d.Digits.insert(d.Digits.begin(), '1'); ++d.Exponent; }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exponent = 0;
}

// Reads to_chars' scientific text "d.ddde+XX".
Decimal FromScientific(const char* First, const char* Last, bool Negative) {
    Decimal d;
    d.Negative = Negative;
    const char* e = std::find(First, Last, 'e');
    for (const char* p = First; p < e; ++p)
        if (*p >= '0' && *p <= '9') d.Digits += *p;
    int exp10 = 0;
    if (e != Last) std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), Last, exp10);
    d.Exponent = exp10 + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exponent = 0;
    return d;
}

// The value's first 18 significant digits (correctly rounded from the binary value), the form
// the class library rounds from: 0.5, 0.25 and 1234.5 round up, not to even.
Decimal ToDecimal18(double Value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 17);
    return FromScientific(buf, r.ptr, std::signbit(Value));
}

// Value rounded to Precision (1..18) significant digits.
Decimal ToDecimal(double Value, int Precision) {
    Decimal d = ToDecimal18(Value);
    RoundDigits(d, Precision);
    return d;
}

std::string ExponentText(int Exponent, int MinDigits, bool AlwaysSign) {
    std::string s = "E";
    if (Exponent < 0) s += '-';
    else if (AlwaysSign) s += '+';
    std::string n = std::to_string(Exponent < 0 ? -static_cast<long>(Exponent) : Exponent);
    if (static_cast<int>(n.size()) < MinDigits) n.insert(0, static_cast<size_t>(MinDigits) - n.size(), '0');
    return s + n;
}

std::string NonFinite(double Value) {
    if (std::isnan(Value)) return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

// d.ddd with the digits given (at least one), then the exponent.
std::string Scientific(const Decimal& d, size_t MinMantissa, int MinExpDigits, bool AlwaysSign) {
    std::string digits = d.Digits.empty() ? "0" : d.Digits;
    if (digits.size() < MinMantissa) digits.append(MinMantissa - digits.size(), '0');
    std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
    s += digits[0];
    if (digits.size() > 1) { s += '.'; s.append(digits, 1, std::string::npos); }
    return s + ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, MinExpDigits, AlwaysSign);
}

// Integer part and Decimals places (Decimals < 0: only the digits present).
std::string Fixed(const Decimal& d, int Decimals, bool Thousands) {
    std::string intPart, frac;
    if (d.Exponent <= 0) {
        intPart = "0";
        frac.assign(static_cast<size_t>(-d.Exponent), '0');
        frac += d.Digits;
    } else {
        const size_t e = static_cast<size_t>(d.Exponent);
        intPart = d.Digits.substr(0, std::min(e, d.Digits.size()));
        if (intPart.size() < e) intPart.append(e - intPart.size(), '0');
        if (d.Digits.size() > e) frac = d.Digits.substr(e);
    }
    if (d.Digits.empty()) { intPart = "0"; frac.clear(); }
    if (Decimals >= 0) frac.resize(static_cast<size_t>(Decimals), '0');
    if (Thousands) {
        std::string grouped;
        const size_t n = intPart.size();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) grouped += ',';
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
    s += intPart;
    if (!frac.empty()) { s += '.'; s += frac; }
    return s;
}

std::string General(const Decimal& d, int Precision, int Digits) {
    if (d.Digits.empty()) return "0";
    if (d.Exponent > Precision || d.Exponent < -3) return Scientific(d, 1, Digits, false);
    return Fixed(d, -1, false);
}

std::string General(double Value, int Precision, int Digits) {
    return General(ToDecimal(Value, Precision), Precision, Digits);
}

} // namespace

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
    if (!std::isfinite(Value)) return NonFinite(Value);
    Precision = std::clamp(Precision, 1, 18);
    switch (Format) {
    case ffGeneral:
        return General(Value, Precision, std::clamp(Digits, 0, 4));
    case ffExponent:
        return Scientific(ToDecimal(Value, Precision), static_cast<size_t>(Precision),
                          std::clamp(Digits, 0, 4), true);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        Decimal d = ToDecimal18(Value);
        if (ToDecimal(Value, Precision).Exponent > Precision) return General(Value, Precision, 0);
        Digits = std::clamp(Digits, 0, 18);
        // One rounding to whichever is shorter: Precision digits or Digits decimals.
        RoundDigits(d, std::min<long>(Precision, static_cast<long>(d.Exponent) + Digits));
        return Fixed(d, Digits, Format != ffFixed);
    }
    }
    return General(Value, Precision, 0);
}

std::string FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

std::string FloatToStrShortest(double Value) {
    if (!std::isfinite(Value)) return NonFinite(Value);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific);
    return General(FromScientific(buf, r.ptr, std::signbit(Value)), 15, 0);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the TextToFloat grammar and returns the number text without blanks and '+' signs for
// from_chars, with a rough decimal exponent of the value to tell overflow from underflow.
bool ScanFloat(const std::string& S, std::string& Clean, long& Magnitude) {
    size_t i = 0, n = S.size();
    while (i < n && IsBlank(S[i])) ++i;
    while (n > i && IsBlank(S[n - 1])) --n;
    if (i < n && (S[i] == '+' || S[i] == '-')) {
        if (S[i] == '-') Clean += '-';
        ++i;
    }
    long intDigits = 0, leadingFracZeros = 0;
    bool anyDigit = false, nonZeroSeen = false;
    for (; i < n && IsDigit(S[i]); ++i) {
        Clean += S[i];
        anyDigit = true;
        if (S[i] != '0') nonZeroSeen = true;
        if (nonZeroSeen) ++intDigits;
    }
    if (i < n && S[i] == '.') {
        Clean += S[i++];
        for (; i < n && IsDigit(S[i]); ++i) {
            Clean += S[i];
            anyDigit = true;
            if (!nonZeroSeen && S[i] == '0') ++leadingFracZeros;
            else nonZeroSeen = true;
        }
    }
    if (!anyDigit) return false;
    long exponent = 0;
    if (i < n && (S[i] == 'e' || S[i] == 'E')) {
        Clean += S[i++];
        bool negative = false;
        if (i < n && (S[i] == '+' || S[i] == '-')) {
            negative = S[i] == '-';
            if (negative) Clean += '-';
            ++i;
        }
        if (i >= n || !IsDigit(S[i])) return false;
        for (; i < n && IsDigit(S[i]); ++i) {
            Clean += S[i];
            if (exponent < 100000) exponent = exponent * 10 + (S[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (i != n) return false;
    Magnitude = (intDigits > 0 ? intDigits : -leadingFracZeros) + exponent;
    return true;
}

} // namespace

bool TryStrToFloat(const std::string& S, double& Value) {
    std::string clean;
    long magnitude = 0;
    if (!ScanFloat(S, clean, magnitude)) return false;
    double v = 0;
    const char* first = clean.data();
    const char* last = first + clean.size();
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return false;   // beyond the double range
        Value = clean[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

double StrToFloat(const std::string& S) {
    double v = 0;
    if (!TryStrToFloat(S, v)) throw EConvertError("'" + S + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(const std::string& S, double Default) {
    double v = 0;
    return TryStrToFloat(S, v) ? v : Default;
}

} // namespace vcl
