/*
 * Checks the text encoding helpers declared in Zynclass.h. It covers floats written with a given
 * count of significant digits or as the shortest exact text, INF and NAN, comma-separated vectors,
 * hexadecimal colours, enumeration names, sets, variants and arrays. Each encoder is paired with
 * its decoder where there is one. The tests pin, case by case, when a decoder falls back to its
 * supplied default and when it throws EConvertError. The random round trip uses a fixed seed, so a
 * failing value repeats on every run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Zynclass.h"
#include "classes/Variant.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

// Each case pairs a value and a digit count with the exact text. In these cases plain notation
// appears while the decimal exponent is below the digit count and no lower than -4. For example,
// 123456789 at 8 digits rounds to 12345679 with exponent 8, so it is written as 1.2345679E8, while
// 100 at 3 digits has exponent 2 and stays "100". Trailing zeros are dropped, as "1E3" shows.
TEST(ZynEncoding, FloatTextWithSignificantDigits) {
    struct Case {
        double value;
        int32_t decimals;
        const char* text;
    };
    const Case cases[] = {
        {0.5, 8, "0.5"},
        {1.0 / 3, 8, "0.33333333"},
        {123456789, 8, "1.2345679E8"},
        {0.0001, 8, "0.0001"},
        {0.00001, 8, "1E-5"},
        {-2.5e-7, 8, "-2.5E-7"},
        {static_cast<double>(0.8f), 8, "0.80000001"},
        {1.26, 1, "1.3"},  // fewer than 2 digits count as 2
        {1.0 / 3, -1, "0.33"},  // so do negative counts (only 0 means the shortest exact text)
        {12345, 2, "1.2E4"},
        {99, 2, "99"},
        {999, 2, "1E3"},     // rounding carries into a new digit
        {100, 3, "100"},     // padded with zeros up to the decimal point
        {-0.0, 8, "0"},
        {0, 8, "0"},
        {1e300, 20, "1.00000000000000005E300"},  // more than 18 digits count as 18
        {0.1, 30, "0.100000000000000006"},
        {-1234567.125, 18, "-1234567.125"},
    };
    // Streaming c.value into the failure message names the input that broke.
    for (const Case& c : cases) EXPECT_EQ(ZynEncodeFloat(c.value, c.decimals), c.text) << c.value;
}

// Both the shortest mode (0) and a fixed digit count write the same upper-case words. The reader
// never turns them back into an infinity or NaN.
TEST(ZynEncoding, NonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t decimals : {0, 8}) {
        EXPECT_EQ(ZynEncodeFloat(inf, decimals), "INF");
        EXPECT_EQ(ZynEncodeFloat(-inf, decimals), "-INF");
        EXPECT_EQ(ZynEncodeFloat(std::nan(""), decimals), "NAN");
    }
    // Texts with an 'i' read as the default, and so does the writer's "NAN".
    EXPECT_EQ(ZynDecodeFloat("INF", 4), 4);
    EXPECT_EQ(ZynDecodeFloat("-INF", 4), 4);
    EXPECT_EQ(ZynDecodeFloat("nothing", 4), 4);
    // ZynIsNaNText accepts NAN in any letter case with an optional leading sign.
    for (const char* nan : {"NAN", "nan", "-NAN", "+NaN"}) {
        EXPECT_TRUE(ZynIsNaNText(nan)) << nan;
        EXPECT_EQ(ZynDecodeFloat(nan, 4), 4) << nan;
    }
    // A shorter word, a longer word, a lone sign, empty text or a leading digit is not NaN text.
    for (const char* other : {"NA", "NANA", "-", "", "1NAN"}) EXPECT_FALSE(ZynIsNaNText(other)) << other;
    // Trailing characters after NAN and a comma decimal separator raise EConvertError instead of
    // giving the default, while empty text gives the default.
    EXPECT_THROW(ZynDecodeFloat("NAN1", 4), EConvertError);
    EXPECT_THROW(ZynDecodeFloat("1,5", 4), EConvertError);
    EXPECT_EQ(ZynDecodeFloat("", 4), 4);
}

// Decimals 0 writes the shortest text that reads back to the same double.
TEST(ZynEncoding, DefaultDecimalsRoundTripExactly) {
    // The float 0.8f widened to double is not 0.8, so its shortest exact text needs 15 significant
    // digits. 1e14 still prints plainly while 1e15 switches to E notation.
    const std::pair<double, const char*> fixed[] = {
        {0.2, "0.2"},       {3.14159, "3.14159"}, {1.26, "1.26"},       {12345, "12345"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"},    {1e14, "100000000000000"},
        {1e15, "1E15"},     {-0.75, "-0.75"},     {static_cast<double>(0.8f), "0.800000011920929"}};
    for (auto [value, text] : fixed) EXPECT_EQ(ZynEncodeFloat(value, 0), text);

    // Seed 5 keeps the 20000 draws the same on every run. Exponents down to -320 reach subnormal
    // doubles, and 300 with a mantissa below 1 stays far below the largest double.
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-320, 300);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::ldexp(mantissa(gen), exponent(gen));
        const std::string text = ZynEncodeFloat(v, 0);
        // ASSERT stops at the first mismatch. The next line also requires the text itself to be
        // stable on a second encode, not only the value.
        ASSERT_EQ(ZynDecodeFloat(text, 0), v) << text;
        ASSERT_EQ(ZynEncodeFloat(ZynDecodeFloat(text, 0), 0), text);
    }
    // The largest and smallest normal doubles, the smallest subnormal and a negative subnormal.
    const double extremes[] = {std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(), -1e-310};
    for (double v : extremes) EXPECT_EQ(ZynDecodeFloat(ZynEncodeFloat(v, 0), 0), v);
}

// The default (9, 9, 9) shows which components a text leaves unset.
TEST(ZynEncoding, VectorText) {
    EXPECT_EQ(ZynEncodeVector({1, -2.5, 0}, 0), "1,-2.5,0");
    struct Case {
        const char* text;
        TZynMathVector expected;
    };
    // One number sets only z, and two numbers set x and z. Empty fields keep their default, and
    // INF reads as the default for that component only.
    const Case cases[] = {{"1,2,3", {1, 2, 3}},  {"5", {9, 9, 5}},     {"1,2", {1, 9, 2}},
                          {"", {9, 9, 9}},       {",,", {9, 9, 9}},    {"1,,3", {1, 9, 3}},
                          {"INF,2,-INF", {9, 2, 9}}, {"1,2,3,4", {1, 2, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // This case is handled apart because it throws instead of returning a vector.
        if (std::string(c.text) == "1,2,3,4") {
            // Everything after the second comma is z's text, which is no number.
            EXPECT_THROW(ZynDecodeVector(c.text, {9, 9, 9}), EConvertError);
            continue;
        }
        const TZynMathVector v = ZynDecodeVector(c.text, {9, 9, 9});
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
    }
}

// int2hex writes the 32-bit pattern as eight upper-case digits, so -1 and INT32_MIN come out as
// their two's complement bit patterns.
TEST(ZynEncoding, HexadecimalColours) {
    EXPECT_EQ(int2hex(0x00FF8000), "00FF8000");
    EXPECT_EQ(int2hex(-1), "FFFFFFFF");
    EXPECT_EQ(int2hex(0), "00000000");
    EXPECT_EQ(int2hex(INT32_MIN), "80000000");
    // hex2int accepts either letter case. It gives -1 for text with a non-hex character such as
    // 'G', a space or '-', and 0 for empty text. Nine digits keep the low 32 bits: "123456789"
    // gives 0x23456789 and "1FFFFFFFF" gives -1.
    const std::pair<const char*, int32_t> cases[] = {
        {"00ff8000", 0xFF8000}, {"00FF8000", 0xFF8000}, {"12G4", -1},    {"", 0},
        {"FFFFFFFF", -1},       {"80000000", INT32_MIN}, {"1FFFFFFFF", -1}, {" 1", -1},
        {"-1", -1},             {"7fffffff", INT32_MAX}, {"123456789", 0x23456789}};
    for (auto [text, value] : cases) EXPECT_EQ(hex2int(text), value) << text;
    // Every listed 32-bit value, including both extremes, survives the eight-digit text.
    for (int32_t v : {0, 1, -1, 0xFFFFFF, 0x123456, INT32_MIN, INT32_MAX})
        EXPECT_EQ(hex2int(int2hex(v)), v);
}

// ZynEnumIndex returns the value the name table gives to an exact, case-sensitive match among
// indices 0..High, or 0 when none matches. A name does not always read as the enumerator spelled
// the same way, and these lines pin each mapping used by scene files.
TEST(ZynEncoding, EnumerationNamesAndOrderTables) {
    EXPECT_EQ(ZynEnumIndex("roZXY", TZynRotationOrderStr, HighOf(TZynRotationOrderStr)), roYZX);
    EXPECT_EQ(ZynEnumIndex("roYZX", TZynRotationOrderStr, 5), roZYX);
    EXPECT_EQ(ZynEnumIndex("roZYX", TZynRotationOrderStr, 5), roZXY);
    EXPECT_EQ(ZynEnumIndex("toScaRotTra", TZynTransformationOrderStr, 5), toTraScaRot);
    EXPECT_EQ(ZynEnumIndex("toTraScaRot", TZynTransformationOrderStr, 5), toScaTraRot);
    EXPECT_EQ(ZynEnumIndex("toScaTraRot", TZynTransformationOrderStr, 5), toScaRotTra);
    EXPECT_EQ(ZynEnumIndex("roxyz", TZynRotationOrderStr, 5), 0);  // case-sensitive
    EXPECT_EQ(ZynEnumIndex("txSphereZ", TZynTextureModeStr, HighOf(TZynTextureModeStr)), 7);
    // The last entry is only found when High includes it.
    EXPECT_EQ(ZynEnumIndex("txSphereZ", TZynTextureModeStr, 6), 0);
    // Pins one stipple table entry and the shared tolerance constant as plain values.
    EXPECT_EQ(Stipples[lsDashDot], 0x7272);
    EXPECT_EQ(tolerance, 0.001f);
}

// A set is written as the table names of its members in index order, joined by commas, looking
// only at indices 0..2.
TEST(ZynEncoding, SetTexts) {
    const std::string names[] = {"Front", "Back", "Top"};
    TZynSet s;
    s.Include(0).Include(2);
    EXPECT_EQ(ZynEncodeSet(s, names, 2), "Front,Top");
    EXPECT_EQ(ZynEncodeSet(TZynSet(), names, 2), "");

    TZynSet read;
    read.Include(1);
    ZynDecodeSet("Front,Top", read, names, 2);
    EXPECT_EQ(read, (TZynSet{0, 1, 2}));  // not cleared first

    TZynSet unknown;
    ZynDecodeSet("Side", unknown, names, 2);
    EXPECT_EQ(unknown, (TZynSet{0}));  // a name not in the table counts as index 0
    TZynSet empty;
    // Empty text includes nothing, unlike an unknown name, which adds index 0.
    ZynDecodeSet("", empty, names, 2);
    EXPECT_TRUE(empty.Empty());
}

// The second argument acts as the default and the third as the float digit count. With the last
// flag true, a value equal to the default gives empty text: 1.0 against 1 gives "", but "1" when
// the flag is false.
TEST(ZynEncoding, VariantTexts) {
    EXPECT_EQ(ZynEncodeVariant(Variant(int32_t(-12)), 0, 0, true), "-12");
    EXPECT_EQ(ZynEncodeVariant(Variant(uint8_t(200)), 0, 0, true), "200");
    EXPECT_EQ(ZynEncodeVariant(Variant(1.0), 1, 0, true), "");
    EXPECT_EQ(ZynEncodeVariant(Variant(1.0), 1, 0, false), "1");
    EXPECT_EQ(ZynEncodeVariant(Variant(0.8f), 1e100, 8, false), "0.80000001");
    EXPECT_EQ(ZynEncodeVariant(Variant::Currency(2.5), 1e100, 0, false), "2.5");
    // Booleans are written in lower case, and empty and null variants both give empty text.
    EXPECT_EQ(ZynEncodeVariant(Variant(true), 0, 0, false), "true");
    EXPECT_EQ(ZynEncodeVariant(Variant(false), 0, 0, false), "false");
    EXPECT_EQ(ZynEncodeVariant(Variant("a b"), 0, 0, false), "a b");
    EXPECT_EQ(ZynEncodeVariant(Variant(), 0, 0, false), "");
    EXPECT_EQ(ZynEncodeVariant(Variant::Null(), 0, 0, false), "");

    // Decoding follows the type of the default. Empty text returns the default. An integer default
    // rejects fractions and NAN, and a float default falls back to itself on INF or NAN, keeping
    // its single type. Only the exact lower-case "true" reads as true, a string default takes the
    // text as is, and an empty default stays empty.
    EXPECT_EQ(ZynDecodeVariant("", Variant(int32_t(7))), Variant(7));
    EXPECT_EQ(ZynDecodeVariant("-3", Variant(int32_t(7))), Variant(-3));
    EXPECT_THROW(ZynDecodeVariant("3.5", Variant(int32_t(7))), EConvertError);
    EXPECT_EQ(ZynDecodeVariant("3.5", Variant(1.0)), Variant(3.5));
    EXPECT_EQ(ZynDecodeVariant("INF", Variant(1.0)).AsFloat(), 1.0);
    EXPECT_EQ(ZynDecodeVariant("INF", Variant(0.5f)).VarType(), varSingle);  // Def itself
    EXPECT_EQ(ZynDecodeVariant("NAN", Variant(1.0)).AsFloat(), 1.0);
    EXPECT_THROW(ZynDecodeVariant("NAN", Variant(int32_t(7))), EConvertError);  // no integer
    EXPECT_EQ(ZynDecodeVariant("true", Variant(false)), Variant(true));
    EXPECT_EQ(ZynDecodeVariant("True", Variant(false)), Variant(false));
    EXPECT_EQ(ZynDecodeVariant("false", Variant(true)), Variant(false));
    EXPECT_EQ(ZynDecodeVariant("x", Variant("d")), Variant("x"));
    EXPECT_TRUE(ZynDecodeVariant("x", Variant()).IsEmpty());
}

// The sample variant picks how the raw array is read: a 32-bit integer sample reads int32_t and
// only a double sample reads doubles. Any other kind gives an empty field per element, so two
// elements give a single comma, and a count of 0 gives empty text.
TEST(ZynEncoding, ArrayTexts) {
    const int32_t ints[] = {1, -2, 3};
    const double doubles[] = {0.5, 1e-5};
    EXPECT_EQ(ZynEncodeArray(ints, 3, Variant(int32_t(0)), 0), "1,-2,3");
    EXPECT_EQ(ZynEncodeArray(doubles, 2, Variant(0.0), 0), "0.5,1E-5");
    EXPECT_EQ(ZynEncodeArray(doubles, 2, Variant("x"), 0), ",");
    EXPECT_EQ(ZynEncodeArray(doubles, 2, Variant(0.0f), 0), ",");  // only a double kind reads doubles
    EXPECT_EQ(ZynEncodeArray(doubles, 2, Variant::Currency(0), 0), ",");
    EXPECT_EQ(ZynEncodeArray(ints, 0, Variant(int32_t(0)), 0), "");
}
