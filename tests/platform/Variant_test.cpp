/*
 * Pins down how Variant behaves: which kind each constructor yields, how values of different kinds
 * compare, how they convert to integer, float, text and boolean, and which conversions throw. The
 * comparison table checks both operand orders and the != operator, so every equality rule must be
 * symmetric.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classes/Variant.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

// Plain int gives varInteger while int16_t gives varSmallint, so overload choice decides the kind;
// Currency counts as a float kind and Boolean is not numeric.
TEST(Variant, KindsOfConstructedValues) {
    EXPECT_EQ(Variant().VarType(), varEmpty);
    EXPECT_EQ(Variant::Null().VarType(), varNull);
    EXPECT_EQ(Variant(int16_t{1}).VarType(), varSmallint);
    EXPECT_EQ(Variant(1).VarType(), varInteger);
    EXPECT_EQ(Variant(uint8_t{1}).VarType(), varByte);
    EXPECT_EQ(Variant(int64_t{1}).VarType(), varInt64);
    EXPECT_EQ(Variant(1.0f).VarType(), varSingle);
    EXPECT_EQ(Variant(1.0).VarType(), varDouble);
    EXPECT_EQ(Variant::Currency(1).VarType(), varCurrency);
    EXPECT_EQ(Variant(true).VarType(), varBoolean);
    EXPECT_EQ(Variant("x").VarType(), varString);
    EXPECT_EQ(Variant(std::string("x")).VarType(), varString);
    EXPECT_TRUE(Variant(uint8_t{1}).IsOrdinal());
    EXPECT_TRUE(Variant::Currency(1).IsFloat());
    EXPECT_FALSE(Variant(true).IsNumeric());
}

// Boolean true equals -1 and not 1, Empty equals 0 and the empty text, Null equals only Null, and
// NaN equals nothing, not even itself.
TEST(Variant, NumbersCompareByValueAcrossKinds) {
    // The int64 entry is one more than the double beside it, and the table expects them unequal,
    // so the comparison must not reduce the integer to a double first.
    const struct { Variant a, b; bool equal; } cases[] = {
        {Variant(1), Variant(1.0), true},
        {Variant(1), Variant::Currency(1), true},
        {Variant(1.0), Variant::Currency(1), true},
        {Variant(0.5), Variant::Currency(0.5), true},
        {Variant(1.2345), Variant::Currency(1.2345), true},
        {Variant(uint8_t{200}), Variant(int16_t{200}), true},
        {Variant(1.0f), Variant(1.0), true},
        {Variant(0.1f), Variant(0.1), false},   // single 0.1 is not double 0.1
        {Variant(1), Variant(1.5), false},
        {Variant(int64_t{9007199254740993}), Variant(9007199254740992.0), false},
        {Variant(true), Variant(-1), true},
        {Variant(false), Variant(0.0), true},
        {Variant(true), Variant(1), false},
        {Variant(true), Variant(true), true},
        {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false},  // texts compare exactly
        {Variant("1.5"), Variant(1.5), true},
        {Variant("x"), Variant(0), false},
        {Variant(), Variant(), true},
        {Variant(), Variant(0), true},
        {Variant(), Variant(""), true},
        {Variant::Null(), Variant::Null(), true},
        {Variant::Null(), Variant(), false},
        {Variant::Null(), Variant(0), false},
        {Variant(std::nan("")), Variant(std::nan("")), false},
    };
    // Each pair is checked in both orders and through != as well; the streamed AsString texts name
    // the failing pair.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.AsString() << " vs " << c.b.AsString();
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.AsString() << " vs " << c.a.AsString();
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(Variant, Conversions) {
    // Float to integer rounds half to even, so 2.5 gives 2 and 3.5 gives 4; values out of range
    // saturate at INT64_MAX and NaN gives 0.
    EXPECT_EQ(Variant(2.5).AsInteger(), 2);          // half to even
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant(1e300).AsInteger(), INT64_MAX);
    EXPECT_EQ(Variant(std::nan("")).AsInteger(), 0);
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    // Numeric text is parsed as a float and then rounded, so "2.5" gives 2, the same as the
    // double.
    EXPECT_EQ(Variant("2.5").AsInteger(), 2);
    // Currency keeps four decimals: 12.34567 rounds to 12.3457, and 1.5 is held as 15000 units.
    EXPECT_EQ(Variant::Currency(12.34567).AsFloat(), 12.3457);
    EXPECT_EQ(Variant::Currency(1.5).CurrencyUnits(), 15000);
    EXPECT_EQ(Variant("1e3").AsFloat(), 1000.0);
    EXPECT_EQ(Variant(7).AsString(), "7");
    EXPECT_EQ(Variant(0.1).AsString(), "0.1");
    EXPECT_EQ(Variant(0.1f).AsString(), "0.1");
    EXPECT_EQ(Variant::Currency(2.5).AsString(), "2.5");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_EQ(Variant::Null().AsString(), "");
    // AsString is called twice on a const value and once on a temporary, so reading the text must
    // neither consume nor change it.
    const Variant text("kept");
    EXPECT_EQ(text.AsString(), "kept");
    EXPECT_EQ(text.AsString(), "kept");
    EXPECT_EQ(Variant("moved").AsString(), "moved");
    EXPECT_TRUE(Variant("true").AsBool());
    EXPECT_FALSE(Variant("FALSE").AsBool());
    EXPECT_TRUE(Variant("2").AsBool());
    EXPECT_FALSE(Variant(0.0).AsBool());
    EXPECT_EQ(Variant().AsInteger(), 0);
}

// Unparsable text raises EConvertError, including a comma decimal and the text NAN, while
// converting Null to a number or boolean raises EVariantError.
TEST(Variant, BadConversionsRaise) {
    EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
    EXPECT_THROW(Variant("1,5").AsFloat(), EConvertError);
    EXPECT_THROW(Variant("NAN").AsFloat(), EConvertError);
    EXPECT_THROW(Variant("maybe").AsBool(), EConvertError);
    EXPECT_THROW(Variant::Null().AsInteger(), EVariantError);
    EXPECT_THROW(Variant::Null().AsFloat(), EVariantError);
    EXPECT_THROW(Variant::Null().AsBool(), EVariantError);
}
