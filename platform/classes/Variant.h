// Variant: a value of one of the kinds the class library's variants carry here: empty,
// null, integers (small integer, integer, byte, 64-bit), floating values (single, double,
// currency), boolean and string.
//
// Numbers compare by value across kinds (1 == 1.0 == currency 1); a boolean counts as 0 (false)
// or -1 (true) against numbers; strings compare by exact text; a string against a number
// compares as a number when the text is one. Empty equals empty, 0 and "".
// Null equals only null.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

// The class library's variant type codes.
enum TVarType : uint16_t {
    varEmpty = 0x0000, varNull = 0x0001, varSmallint = 0x0002, varInteger = 0x0003,
    varSingle = 0x0004, varDouble = 0x0005, varCurrency = 0x0006, varDate = 0x0007,
    varBoolean = 0x000B, varShortInt = 0x0010, varByte = 0x0011, varWord = 0x0012,
    varLongWord = 0x0013, varInt64 = 0x0014, varString = 0x0100
};

class Variant {
public:
    Variant() = default;                        // empty (Unassigned)
    Variant(bool v) : FType(varBoolean), FInt(v ? 1 : 0) {}
    Variant(int8_t v) : FType(varShortInt), FInt(v) {}
    Variant(uint8_t v) : FType(varByte), FInt(v) {}
    Variant(int16_t v) : FType(varSmallint), FInt(v) {}
    Variant(uint16_t v) : FType(varWord), FInt(v) {}
    Variant(int32_t v) : FType(varInteger), FInt(v) {}
    Variant(uint32_t v) : FType(varLongWord), FInt(v) {}
    Variant(long v) : FType(varInt64), FInt(v) {}
    Variant(long long v) : FType(varInt64), FInt(v) {}
    Variant(unsigned long v) : FType(varInt64), FInt(static_cast<int64_t>(v)) {}
    Variant(unsigned long long v) : FType(varInt64), FInt(static_cast<int64_t>(v)) {}
    Variant(float v) : FType(varSingle), FFloat(v) {}
    Variant(double v) : FType(varDouble), FFloat(v) {}
    Variant(const char* v) : FType(varString), FString(v ? v : "") {}
    Variant(std::string v) : FType(varString), FString(std::move(v)) {}

    static Variant Null() { Variant v; v.FType = varNull; return v; }
    // A currency value: Value rounded (half to even) to four decimals, held as a count of
    // 1/10000 units. Values beyond the int64 range of 1/10000 units clamp.
    static Variant Currency(double Value);
    static Variant Date(double Value) { Variant v(Value); v.FType = varDate; return v; }

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsOrdinal() const;    // an integer kind (not boolean)
    bool IsFloat() const;      // single, double, currency, date
    bool IsNumeric() const { return IsOrdinal() || IsFloat(); }
    bool IsBoolean() const { return FType == varBoolean; }
    bool IsString() const { return FType == varString; }

    // Conversions. Null raises EVariantError "Invalid variant type conversion" (AsString of
    // null gives ""). Empty gives 0 / "" / false. A boolean is -1 or 0. Floating values round
    // half to even into integers (clamped to the int64 range). Strings convert with StrToInt64
    // (falling back to StrToFloat, rounded) and StrToFloat, raising EConvertError on bad text;
    // as booleans they accept "True"/"False" (any case) or a number.
    int64_t AsInteger() const;
    double AsFloat() const;
    std::string AsString() const&;  // numbers: IntToStr / FloatToStr; booleans "True"/"False"
    std::string AsString() &&;      // the same; a string is moved out, not copied
    bool AsBool() const;
    int64_t CurrencyUnits() const;  // a currency value in 1/10000 units

    bool operator==(const Variant& Other) const;
    bool operator!=(const Variant& Other) const { return !(*this == Other); }

private:
    double NumericValue() const;   // for comparisons: numeric kinds, booleans, empty
    TVarType FType = varEmpty;
    int64_t FInt = 0;           // integer kinds, boolean (0/1), currency units
    double FFloat = 0;          // single, double, date
    std::string FString;
};

inline const Variant Unassigned{};

} // namespace vcl
