/*
 * Implements Variant's conversions and its cross-kind equality. Each As* method switches on FType:
 * integer kinds read FInt directly, currency divides its stored 1/10000 units, floating kinds read
 * FFloat, and strings are parsed through the SysUtils helpers. Equality settles null, empty and
 * string cases first. It then compares integer-like values exactly as int64 and compares an
 * integer against a floating value through SameNumber, so large integers are never rounded through
 * double.
 */
#include "classes/Variant.h"

#include <cmath>

#include "sysutils/SysUtils.h"

namespace vcl {

namespace {
// Currency is held in FInt as a whole count of 1/10000 units; for example, 1.2345 is stored as
// 12345.
constexpr double kCurrencyScale = 10000.0;

[[noreturn]] void InvalidConversion() { throw EVariantError("Invalid variant type conversion"); }

// Compares an integer with a double exactly (no rounding of large integers).
bool SameNumber(int64_t i, double d) {
    // -2^63 is exact in double and in range, while 2^63 is one past INT64_MAX, hence the >=. NaN
    // or a fraction can equal no integer; for example, SameNumber(3, 3.5) fails on trunc.
    if (std::isnan(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    // The range check above makes this cast well defined.
    return static_cast<int64_t>(d) == i;
}
} // namespace

Variant Variant::Currency(double Value) {
    Variant v;
    v.FType = varCurrency;
    v.FInt = Round(Value * kCurrencyScale);
    return v;
}

bool Variant::IsOrdinal() const {
    switch (FType) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsFloat() const {
    return FType == varSingle || FType == varDouble || FType == varCurrency || FType == varDate;
}

// Non-currency kinds go through AsFloat, so integer 2 gives 20000 units and bad text raises.
int64_t Variant::CurrencyUnits() const {
    if (FType == varCurrency) return FInt;
    return Round(AsFloat() * kCurrencyScale);
}

int64_t Variant::AsInteger() const {
    if (IsOrdinal()) return FInt;
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    // Scales back from units before rounding; for example, 25000 units gives Round(2.5).
    case varCurrency: return Round(static_cast<double>(FInt) / kCurrencyScale);
    case varSingle: case varDouble: case varDate: return Round(FFloat);
    // Integer parsing is tried first so long int64 text stays exact. "2.6" then parses as a float
    // and rounds to 3. Text that is neither falls to StrToInt64 so that it raises.
    case varString: {
        int64_t i = 0;
        if (TryStrToInt64(FString, i)) return i;
        double d = 0;
        if (TryStrToFloat(FString, d)) return Round(d);
        return StrToInt64(FString);   // raises the integer conversion error
    }
    // Null and any other type code end here and raise.
    default: InvalidConversion();
    }
}

double Variant::AsFloat() const {
    if (IsOrdinal()) return static_cast<double>(FInt);
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1.0 : 0.0;
    case varCurrency: return static_cast<double>(FInt) / kCurrencyScale;
    case varSingle: case varDouble: case varDate: return FFloat;
    case varString: return StrToFloat(FString);
    default: InvalidConversion();
    }
}

// Only a string is moved out. Other kinds call the const& overload through the cast, which stops
// this overload from calling itself.
std::string Variant::AsString() && {
    if (FType == varString) return std::move(FString);
    return static_cast<const Variant&>(*this).AsString();
}

std::string Variant::AsString() const& {
    if (IsOrdinal()) return IntToStr(FInt);
    switch (FType) {
    // Unlike the other conversions, null gives "" here instead of raising.
    case varEmpty: case varNull: return {};
    case varBoolean: return FInt ? "True" : "False";
    case varCurrency: return FloatToStr(static_cast<double>(FInt) / kCurrencyScale);
    // Seven significant digits keep a widened float from showing digits beyond single precision.
    case varSingle: return FloatToStrF(FFloat, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(FFloat);
    case varDate: return DateTimeToStr(FFloat);
    case varString: return FString;
    default: InvalidConversion();
    }
}

bool Variant::AsBool() const {
    if (IsOrdinal()) return FInt != 0;
    switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FInt != 0;
    case varCurrency: return FInt != 0;
    case varSingle: case varDouble: case varDate: return FFloat != 0;
    case varString: {
        if (SameText(FString, "True")) return true;
        if (SameText(FString, "False")) return false;
        double d = 0;
        if (TryStrToFloat(FString, d)) return d != 0;
        throw EConvertError("'" + FString + "' is not a valid boolean value");
    }
    default: InvalidConversion();
    }
}

double Variant::NumericValue() const { return AsFloat(); }

bool Variant::operator==(const Variant& Other) const {
    const Variant& a = *this;
    const Variant& b = Other;
    // Null equals only null, even against empty.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    if (a.IsEmpty() && b.IsEmpty()) return true;
    if (a.IsString() && b.IsString()) return a.FString == b.FString;
    if (a.IsEmpty() && b.IsString()) return b.FString.empty();
    if (b.IsEmpty() && a.IsString()) return a.FString.empty();
    if (a.IsString() || b.IsString()) {
        // A string against a number: equal when the text is that number.
        const Variant& text = a.IsString() ? a : b;
        const Variant& number = a.IsString() ? b : a;
        double d = 0;
        if (!TryStrToFloat(text.FString, d)) return false;
        // This reuses the numeric path. For example, "1" == 1 becomes Variant(1.0) == 1, which
        // SameNumber decides.
        return number == Variant(d);
    }
    // Both numeric, boolean or empty. Integers (and booleans, empty) compare exactly.
    const bool aInt = a.IsOrdinal() || a.IsBoolean() || a.IsEmpty();
    const bool bInt = b.IsOrdinal() || b.IsBoolean() || b.IsEmpty();
    // True is -1 and empty is 0 here, so true == -1 and empty == 0 both hold.
    if (aInt && bInt) return a.AsInteger() == b.AsInteger();
    // Two currencies compare their units exactly, with no trip through double.
    if (a.FType == varCurrency && b.FType == varCurrency) return a.FInt == b.FInt;
    // For example, int 9007199254740993 against double 9007199254740992 is unequal here, though a
    // double comparison would call them equal.
    if (aInt) return SameNumber(a.AsInteger(), b.NumericValue());
    if (bInt) return SameNumber(b.AsInteger(), a.NumericValue());
    return a.NumericValue() == b.NumericValue();
}

} // namespace vcl
