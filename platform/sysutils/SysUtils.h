// System utilities: formatting, number <-> text conversions (always '.' as the decimal
// separator, independent of the C locale), string helpers, file names, dates, the
// pseudo-random generator and safe float-to-integer rounding.
//
// Strings are bytes (std::string); case-insensitive operations fold ASCII letters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sysutils/Exceptions.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------
// Format

// One argument of Format, as the class library's "array of const" holds it.
struct TVarRec {
    enum Kind { vtInteger, vtUnsigned, vtExtended, vtString, vtPointer, vtBoolean };
    Kind kind = vtInteger;
    int64_t i = 0;      // vtInteger, vtBoolean (0/1)
    uint64_t u = 0;     // vtUnsigned
    double d = 0;       // vtExtended
    std::string s;      // vtString
    const void* p = nullptr;  // vtPointer

    TVarRec(bool v) : kind(vtBoolean), i(v) {}
    TVarRec(char c) : kind(vtString), s(1, c) {}
    TVarRec(signed char v) : kind(vtInteger), i(v) {}
    TVarRec(unsigned char v) : kind(vtInteger), i(v) {}
    TVarRec(short v) : kind(vtInteger), i(v) {}
    TVarRec(unsigned short v) : kind(vtInteger), i(v) {}
    TVarRec(int v) : kind(vtInteger), i(v) {}
    TVarRec(unsigned v) : kind(vtInteger), i(v) {}
    TVarRec(long v) : kind(vtInteger), i(v) {}
    TVarRec(long long v) : kind(vtInteger), i(v) {}
    TVarRec(unsigned long v) : kind(vtUnsigned), u(v) {}
    TVarRec(unsigned long long v) : kind(vtUnsigned), u(v) {}
    TVarRec(float v) : kind(vtExtended), d(v) {}
    TVarRec(double v) : kind(vtExtended), d(v) {}
    TVarRec(long double v) : kind(vtExtended), d(static_cast<double>(v)) {}
    TVarRec(const char* v) : kind(vtString), s(v ? v : "") {}
    TVarRec(const std::string& v) : kind(vtString), s(v) {}
    TVarRec(std::string_view v) : kind(vtString), s(v) {}
    TVarRec(const void* v) : kind(vtPointer), p(v) {}
    TVarRec(std::nullptr_t) : kind(vtPointer), p(nullptr) {}
};

// The class library's Format over a vector of arguments. Specifiers:
//   % [index:] [-] [width] [.precision] type     (width/precision may be '*')
// types: d (integer; precision = minimum digits), u (unsigned), x (upper-case hex), e (scientific,
// precision 15 default), f (fixed, 2 decimals default), g (general, 15 digits), n (fixed with
// thousands separators), m (as n), s (string; precision = maximum length), p (pointer), %%.
// A missing or mismatched argument raises EConvertError
// "Format '%s' invalid or incompatible with argument".
std::string FormatArgs(const std::string& Fmt, const std::vector<TVarRec>& Args);

template <class... Args>
std::string Format(const std::string& Fmt, const Args&... args) {
    return FormatArgs(Fmt, std::vector<TVarRec>{TVarRec(args)...});
}

// ---------------------------------------------------------------------------------------------
// Integers <-> text

std::string IntToStr(int64_t Value);
// Upper-case hexadecimal with at least Digits digits. Negative values are written in two's
// complement of the argument's own width: IntToHex(-1, 0) of an int is "FFFFFFFF", of an
// int64_t "FFFFFFFFFFFFFFFF".
std::string HexOfBits(uint64_t Bits, int Digits);
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
std::string IntToHex(T Value, int Digits) {
    if constexpr (sizeof(T) <= 4) return HexOfBits(static_cast<uint32_t>(Value), Digits);
    else return HexOfBits(static_cast<uint64_t>(Value), Digits);
}
// Decimal, or hexadecimal with a '$' or "0x" prefix; optional sign; leading blanks are skipped,
// nothing may follow the number. Raises EConvertError "'%s' is not a valid integer value"
// for bad text or a value outside the 32-bit range.
int32_t StrToInt(const std::string& S);
int64_t StrToInt64(const std::string& S);
int32_t StrToIntDef(const std::string& S, int32_t Default);
bool TryStrToInt(const std::string& S, int32_t& Value);
bool TryStrToInt64(const std::string& S, int64_t& Value);

// ---------------------------------------------------------------------------------------------
// Floating values <-> text

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The class library's FloatToStrF. Precision: significant digits (clamped to 1..18). Digits:
// ffGeneral / ffExponent: minimum number of exponent digits (0..4); ffFixed / ffNumber: digits
// after the decimal point (0..18). Non-finite values give "INF", "-INF", "NAN".
// ffGeneral: rounded to Precision digits, trailing zeros dropped; fixed notation when
// -3 <= E <= Precision (the value being 0.d1d2... x 10^E), otherwise d.dddE-dd with a sign only
// for negative exponents ("1E15", "1E-5", "1.5E300").
// ffExponent: d.ddd...E+ddd with Precision digits and always a sign on the exponent.
// ffFixed / ffNumber: fixed with Digits decimals (ffNumber with "," thousands separators);
// a value with more than Precision integer digits falls back to ffGeneral's scientific form.
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// FloatToStrF(Value, ffGeneral, 15, 0).
std::string FloatToStr(double Value);
// The shortest text that StrToFloat reads back to exactly Value (general notation).
std::string FloatToStrShortest(double Value);

// The class library's TextToFloat: optional leading/trailing blanks, optional sign, digits with
// an optional '.' fraction (".5" and "5." are fine), optional exponent E/e[+-]digits. "INF" and
// "NAN" are not numbers. Values beyond the double range are errors; values below it read as 0.
// StrToFloat raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& S);
bool TryStrToFloat(const std::string& S, double& Value);
double StrToFloatDef(const std::string& S, double Default);

// ---------------------------------------------------------------------------------------------
// Strings (ASCII case folding)

std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);
std::string Trim(const std::string& S);       // removes bytes <= ' ' at both ends
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
// <0, 0, >0 comparing without regard to ASCII case.
int CompareText(const std::string& S1, const std::string& S2);
int CompareStr(const std::string& S1, const std::string& S2);
bool SameText(const std::string& S1, const std::string& S2);
int AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);
// 1-based position of Sub in S, 0 when absent (the class library's Pos).
int Pos(const std::string& Sub, const std::string& S);
std::string StringReplaceAll(const std::string& S, const std::string& From, const std::string& To);
std::string QuotedStr(const std::string& S);  // 'it''s'

// ---------------------------------------------------------------------------------------------
// File names and files ('/' separates folders; '\' is accepted as well)

std::string ExtractFileExt(const std::string& FileName);   // with the dot; "" when none
std::string ExtractFileName(const std::string& FileName);  // after the last separator
std::string ExtractFilePath(const std::string& FileName);  // up to and including it
std::string ExtractFileDir(const std::string& FileName);   // without the final separator
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingPathDelimiter(const std::string& S);
bool FileExists(const std::string& FileName);   // an existing regular file
bool DirectoryExists(const std::string& Name);
bool DeleteFile(const std::string& FileName);
std::string GetCurrentDir();
// The system's text for an errno value (strerror, thread-safe).
std::string SysErrorMessage(int ErrorCode);

// ---------------------------------------------------------------------------------------------
// Dates: TDateTime is days since 1899-12-30 00:00, the fraction the time of day.

using TDateTime = double;
TDateTime Now();
TDateTime EncodeDate(int Year, int Month, int Day);   // EConvertError on an invalid date
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
// "yyyy-mm-dd hh:nn:ss" (time left out when it is exactly midnight).
std::string DateTimeToStr(TDateTime DateTime);
std::string DateToStr(TDateTime Date);   // "yyyy-mm-dd"
std::string TimeToStr(TDateTime Time);   // "hh:nn:ss"

// ---------------------------------------------------------------------------------------------
// Pseudo-random numbers: the class library's linear congruential generator,
// RandSeed := RandSeed * 134775813 + 1 (mod 2^32).

extern uint32_t RandSeed;
void Randomize();                  // seeds RandSeed from the clock
int32_t Random(int32_t Range);     // 0 .. Range-1 ((RandSeed * Range) >> 32); 0 for Range <= 0
double Random();                   // [0, 1)

// ---------------------------------------------------------------------------------------------
// Safe float -> integer conversions (never undefined behaviour)

// Rounds half to even; NaN gives 0; values beyond the int64 range clamp to its ends.
int64_t Round(double Value);
// Truncates toward zero; NaN gives 0; clamps like Round.
int64_t Trunc(double Value);
// Round / Trunc clamped to the int32 range.
int32_t Round32(double Value);
int32_t Trunc32(double Value);
// A 64-bit value clamped to the int32 range (sums of 32-bit sizes and positions, for example).
int32_t Clamp32(int64_t Value);
double Frac(double Value);

} // namespace vcl
