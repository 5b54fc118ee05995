// Integer conversions, string and file-name helpers, files, dates, the random generator and
// the safe rounding helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "sysutils/SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

// Implements the non-format helpers: integer parsing and hex output, ASCII-only case folding and
// trimming, file-name slicing on '/' or '\' with POSIX file queries, date serials, the
// pseudo-random generator and clamped rounding. Every integer parser goes through ParseInteger,
// which checks the range before each digit; the Try, throwing and default variants differ only in
// how failure is reported. Dates convert between a TDateTime day count and a civil date through
// DaysFromCivil and CivilFromDays, shifted by kEpochOffset, and decoding clamps first. RandSeed is
// global state shared by NextRandom, Randomize and both Random overloads.
std::string HexOfBits(uint64_t Bits, int Digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    // A do-while, so Bits 0 still yields "0".
    do {
        s.insert(s.begin(), hex[Bits & 15]);
        Bits >>= 4;
    } while (Bits != 0);
    if (Digits > 32) Digits = 32;
    // Pads with leading zeros, e.g. HexOfBits(255, 4) gives "00FF"; Digits is capped at 32 first.
    if (static_cast<int>(s.size()) < Digits) s.insert(0, static_cast<size_t>(Digits) - s.size(), '0');
    return s;
}

namespace {

// Val's integer grammar: leading blanks, optional sign, decimal digits or '$'/"0x" and hex
// digits, nothing after. Magnitudes up to Limit (hex: up to the unsigned range, wrapping).
bool ParseInteger(const std::string& S, int64_t Min, int64_t Max, uint64_t HexLimit, int64_t& Value) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before the hex prefix, so "-$10" is accepted and "$-10" is not.
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
    bool hex = false;
    if (i < S.size() && S[i] == '$') { hex = true; ++i; }
    else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) { hex = true; i += 2; }
    // Nothing after the sign or prefix, or an empty string, is invalid.
    if (i >= S.size()) return false;
    uint64_t magnitude = 0;
    const uint64_t base = hex ? 16 : 10;
    // A negative decimal may reach |Min|, one more than Max, e.g. 2147483648 for "-2147483648"; 0
    // - Min is done unsigned so it cannot overflow.
    const uint64_t limit = hex ? HexLimit : (negative ? 0 - static_cast<uint64_t>(Min) : static_cast<uint64_t>(Max));
    for (; i < S.size(); ++i) {
        const char c = S[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Checks before multiplying that magnitude * base + digit stays within limit, so the
        // accumulator never wraps.
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / base) return false;
        magnitude = magnitude * base + static_cast<uint64_t>(digit);
    }
    if (hex) {
        // Hexadecimal text gives the bits of the value, as Val does ($FFFFFFFF is -1).
        const uint64_t bits = negative ? 0 - magnitude : magnitude;
        // For the 32-bit parser the bits are reread as int32, so "$FFFFFFFF" gives -1 and so does
        // "-$1".
        if (HexLimit == 0xFFFFFFFFull) Value = static_cast<int32_t>(static_cast<uint32_t>(bits));
        else Value = static_cast<int64_t>(bits);
        return true;
    }
    // Negating the unsigned magnitude lets "-9223372036854775808" produce INT64_MIN.
    Value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

[[noreturn]] void InvalidInteger(const std::string& S) {
    throw EConvertError("'" + S + "' is not a valid integer value");
}

} // namespace

bool TryStrToInt(const std::string& S, int32_t& Value) {
    int64_t v = 0;
    if (!ParseInteger(S, INT32_MIN, INT32_MAX, 0xFFFFFFFFull, v)) return false;
    // ParseInteger already kept v within the int32 range or reread it as int32, so the cast loses
    // nothing.
    Value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(const std::string& S, int64_t& Value) {
    return ParseInteger(S, INT64_MIN, INT64_MAX, UINT64_MAX, Value);
}

int32_t StrToInt(const std::string& S) {
    int32_t v = 0;
    if (!TryStrToInt(S, v)) InvalidInteger(S);
    return v;
}

int64_t StrToInt64(const std::string& S) {
    int64_t v = 0;
    if (!TryStrToInt64(S, v)) InvalidInteger(S);
    return v;
}

int32_t StrToIntDef(const std::string& S, int32_t Default) {
    int32_t v = 0;
    return TryStrToInt(S, v) ? v : Default;
}

// ---------------------------------------------------------------------------------------------
// Strings

namespace {
// Only ASCII letters fold; bytes 0x80 and above pass unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Every control byte and space is trimmable; the unsigned cast keeps bytes 0x80 and above.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
} // namespace

std::string UpperCase(const std::string& S) {
    std::string r = S;
    for (char& c : r) c = Upper(c);
    return r;
}

std::string LowerCase(const std::string& S) {
    std::string r = S;
    for (char& c : r) c = Lower(c);
    return r;
}

std::string AnsiUpperCase(const std::string& S) { return UpperCase(S); }
std::string AnsiLowerCase(const std::string& S) { return LowerCase(S); }

std::string TrimLeft(const std::string& S) {
    size_t i = 0;
    while (i < S.size() && IsTrimmed(S[i])) ++i;
    return S.substr(i);
}

std::string TrimRight(const std::string& S) {
    size_t n = S.size();
    while (n > 0 && IsTrimmed(S[n - 1])) --n;
    return S.substr(0, n);
}

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

int CompareText(const std::string& S1, const std::string& S2) {
    const size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = static_cast<unsigned char>(Upper(S1[i]));
        const int b = static_cast<unsigned char>(Upper(S2[i]));
        // Returns the byte difference of the upper-cased characters, not just -1 or 1.
        if (a != b) return a - b;
    }
    // On a common prefix the shorter string sorts first.
    return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

int CompareStr(const std::string& S1, const std::string& S2) {
    const int c = S1.compare(S2);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(const std::string& S1, const std::string& S2) {
    // The length test rejects unequal lengths without comparing bytes.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int AnsiCompareText(const std::string& S1, const std::string& S2) { return CompareText(S1, S2); }
bool AnsiSameText(const std::string& S1, const std::string& S2) { return SameText(S1, S2); }

int Pos(const std::string& Sub, const std::string& S) {
    // An empty Sub is reported as absent, not found at 1.
    if (Sub.empty()) return 0;
    const size_t p = S.find(Sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string StringReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
    if (From.empty()) return S;
    std::string r;
    size_t i = 0;
    // Each search resumes after the replaced match, so matches never overlap: "aaa" with From "aa"
    // replaces once.
    for (size_t p; (p = S.find(From, i)) != std::string::npos; i = p + From.size()) {
        r.append(S, i, p - i);
        r += To;
    }
    r.append(S, i, std::string::npos);
    return r;
}

std::string QuotedStr(const std::string& S) { return "'" + StringReplaceAll(S, "'", "''") + "'"; }

// ---------------------------------------------------------------------------------------------
// File names and files

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// Index just after the last folder separator (0 when none).
size_t NameStart(const std::string& FileName) {
    size_t i = FileName.size();
    while (i > 0 && !IsSeparator(FileName[i - 1])) --i;
    return i;
}
// Index of the extension's dot within the name part, npos when none.
size_t ExtStart(const std::string& FileName) {
    const size_t start = NameStart(FileName);
    const size_t dot = FileName.rfind('.');
    // A dot before the name start belongs to a folder, so "dir.x/file" has no extension.
    return (dot == std::string::npos || dot < start) ? std::string::npos : dot;
}
} // namespace

std::string ExtractFileExt(const std::string& FileName) {
    const size_t dot = ExtStart(FileName);
    return dot == std::string::npos ? std::string() : FileName.substr(dot);
}

std::string ExtractFileName(const std::string& FileName) { return FileName.substr(NameStart(FileName)); }
std::string ExtractFilePath(const std::string& FileName) { return FileName.substr(0, NameStart(FileName)); }

std::string ExtractFileDir(const std::string& FileName) {
    size_t n = NameStart(FileName);
    // "/usr/lib" gives "/usr", "/file" gives "/", and "file" gives "".
    if (n > 1) --n;   // keep a lone root "/"
    return FileName.substr(0, n);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
    const size_t dot = ExtStart(FileName);
    // Extension replaces everything from the dot on, so it carries its own dot.
    return (dot == std::string::npos ? FileName : FileName.substr(0, dot)) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& S) {
    return (!S.empty() && IsSeparator(S.back())) ? S : S + "/";
}

bool FileExists(const std::string& FileName) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts.
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& Name) {
    struct stat st {};
    return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& FileName) { return ::unlink(FileName.c_str()) == 0; }

std::string GetCurrentDir() {
    std::string buf(4096, '\0');
    // A path longer than the buffer makes getcwd fail, and this returns "".
    if (!::getcwd(buf.data(), buf.size())) return {};
    // Shrinks to the text before the first NUL.
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::string SysErrorMessage(int ErrorCode) {
    char buf[256] = {};
    // The GNU strerror_r returns the text (maybe not in buf); the XSI one fills buf.
    auto r = ::strerror_r(ErrorCode, buf, sizeof buf);
    if constexpr (std::is_same_v<decltype(r), char*>) return r ? r : buf;
    else return buf;
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace {

constexpr double kMaxDate = 2958465.99999999;   // 9999-12-31 23:59:59.999
constexpr double kMinDate = -693593.0;          // 0001-01-01

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March so the leap day falls at the end; January and February belong to the
    // previous year.
    y -= m <= 2;
    // Floor division by 400 for negative years; an era is a 400-year cycle of 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097
    // + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Inverse of DaysFromCivil: rebases the count to March-based eras before splitting it into
    // era, year of era and day of year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kEpochOffset = 25569;   // days from 1899-12-30 to 1970-01-01

double ClampDate(double Value) {
    // NaN maps to day 0 (1899-12-30); other values clamp to years 1 through 9999.
    if (std::isnan(Value)) return 0;
    return std::fmin(std::fmax(Value, kMinDate), kMaxDate);
}

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

} // namespace

TDateTime EncodeDate(int Year, int Month, int Day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checks the day against the month length, 29 for February in leap years; EncodeDate(2023, 2,
    // 29) throws.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                               kEpochOffset);
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        throw EConvertError("Invalid argument to time encode");
    // The result is a fraction of a day, e.g. 12:00:00.000 gives 0.5.
    return ((Hour * 3600 + Min * 60 + Sec) * 1000.0 + MSec) / 86400000.0;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
    // Truncates toward zero, so the integer part picks the date for negative serials too.
    const int64_t days = static_cast<int64_t>(std::trunc(ClampDate(Date)));
    CivilFromDays(days - kEpochOffset, Year, Month, Day);
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
    const double t = ClampDate(Time);
    // Uses the fraction's magnitude, so negative serials decode their time the same way as
    // positive ones.
    int64_t ms = static_cast<int64_t>(std::llround(std::fabs(t - std::trunc(t)) * 86400000.0));
    // Rounding a fraction just below 1 could give 24:00:00; this caps it at 23:59:59.999.
    if (ms >= 86400000) ms = 86399999;
    Hour = static_cast<int>(ms / 3600000);
    Min = static_cast<int>(ms / 60000 % 60);
    Sec = static_cast<int>(ms / 1000 % 60);
    MSec = static_cast<int>(ms % 1000);
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&secs, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_sec can be 60 during a leap second, which EncodeTime would reject; milliseconds come from
    // the system clock rather than local time.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms));
}

std::string DateToStr(TDateTime Date) {
    int y, m, d;
    DecodeDate(Date, y, m, d);
    std::string year = std::to_string(y);
    // Years below 1000 are zero-padded, e.g. 0042.
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

std::string TimeToStr(TDateTime Time) {
    int h, n, s, ms;
    DecodeTime(Time, h, n, s, ms);
    return TwoDigits(h) + ":" + TwoDigits(n) + ":" + TwoDigits(s);
}

std::string DateTimeToStr(TDateTime DateTime) {
    int h, n, s, ms;
    DecodeTime(DateTime, h, n, s, ms);
    // Milliseconds are ignored here, so a time of 00:00:00.5 still prints the date alone.
    if (h == 0 && n == 0 && s == 0) return DateToStr(DateTime);
    return DateToStr(DateTime) + " " + TimeToStr(DateTime);
}

// ---------------------------------------------------------------------------------------------
// Random numbers

uint32_t RandSeed = 0;

namespace {
uint32_t NextRandom() {
    // Unsigned arithmetic wraps, giving the mod 2^32 step.
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}
} // namespace

void Randomize() {
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count() ^
                   std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the high 32 bits into the low ones before truncating.
    RandSeed = static_cast<uint32_t>(t ^ (t >> 32));
}

int32_t Random(int32_t Range) {
    const uint32_t r = NextRandom();
    // The seed advances even when Range is not positive, so later values are unaffected by such
    // calls.
    if (Range <= 0) return 0;
    // Takes the high 32 bits of r * Range: r 0x80000000 and Range 10 give 5, always below Range.
    return static_cast<int32_t>((static_cast<uint64_t>(r) * static_cast<uint32_t>(Range)) >> 32);
}

// Dividing by 2^32 keeps the result below 1.
double Random() { return NextRandom() / 4294967296.0; }

// ---------------------------------------------------------------------------------------------
// Safe rounding

namespace {
// 2^63, the first double beyond INT64_MAX.
constexpr double kTwo63 = 9223372036854775808.0;

// Clamps a value that is already integral (or infinite) into int64.
int64_t ClampIntegral(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kTwo63) return INT64_MAX;
    // -2^63 itself passes through, since it is INT64_MIN.
    if (v < -kTwo63) return INT64_MIN;
    return static_cast<int64_t>(v);
}

} // namespace

int32_t Clamp32(int64_t Value) { return static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

int64_t Round(double Value) {
    if (std::isnan(Value)) return 0;
    double r = std::floor(Value);
    const double diff = Value - r;   // exact for doubles
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0)) r += 1.0;
    return ClampIntegral(r);
}

int64_t Trunc(double Value) { return ClampIntegral(std::trunc(Value)); }
int32_t Round32(double Value) { return Clamp32(Round(Value)); }
int32_t Trunc32(double Value) { return Clamp32(Trunc(Value)); }

double Frac(double Value) {
    // Infinities give 0; NaN is returned unchanged.
    if (!std::isfinite(Value)) return std::isnan(Value) ? Value : 0.0;
    return Value - std::trunc(Value);
}

} // namespace vcl
