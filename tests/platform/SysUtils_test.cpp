/*
 * Tests the system utilities: numbers to text and back, integer parsing, hexadecimal output,
 * Format, ASCII case handling and comparison, file name parts, dates, the Random generator,
 * rounding and truncation, the performance counter, and keyboard shortcut codes and names. Most
 * tests walk a table of inputs and expected results and add the input to each failure message. The
 * Random and performance counter tests change global state, RandSeed and the counter source, and
 * put it back at the end so that later tests see the usual behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "sysutils/Counter.h"
#include "sysutils/Keys.h"
#include "sysutils/SysUtils.h"

using namespace vcl;

namespace {
// Infinity and a quiet NaN test the edge handling of conversions and rounding.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// FloatToStr keeps 15 significant digits, so 1/3 stops at 15 threes and 0.1 + 0.2 rounds to 0.3;
// it switches to exponent form from 1E15 up and below 1E-4, and negative zero prints as 0.
TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    const struct { double value; const char* text; } cases[] = {
        {0.1, "0.1"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {100, "100"},
        {0, "0"},
        {-0.0, "0"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {1.5e300, "1.5E300"},
        {0.1 + 0.2, "0.3"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {kNaN, "NAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(FloatToStrF, FormatsAndPrecisions) {
    // Each row holds value, format, precision in significant digits and Digits, which is the
    // minimum exponent width for general and exponent forms and the number of decimals for fixed
    // and number forms.
    const struct { double value; TFloatFormat format; int precision, digits; const char* text; } cases[] = {
        // General: rounding to the precision, trailing zeros dropped, exponent form outside
        // -3 <= E <= precision.
        {1.26, ffGeneral, 2, 0, "1.3"},
        {12345, ffGeneral, 2, 0, "1.2E4"},
        {3.14159, ffGeneral, 2, 0, "3.1"},
        {0.2, ffGeneral, 2, 0, "0.2"},
        {static_cast<double>(0.8f), ffGeneral, 8, 0, "0.80000001"},
        {123456789, ffGeneral, 8, 0, "1.2345679E8"},
        {-2.5e-7, ffGeneral, 8, 0, "-2.5E-7"},
        {99.96, ffGeneral, 3, 0, "100"},
        {999.6, ffGeneral, 3, 0, "1E3"},
        {1e20, ffGeneral, 15, 3, "1E020"},
        // Decimal ties round away from zero.
        {0.25, ffGeneral, 1, 0, "0.3"},
        {-0.125, ffGeneral, 2, 0, "-0.13"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        // Exponent: all the digits, a signed exponent of at least Digits digits.
        {1, ffExponent, 15, 3, "1.00000000000000E+000"},
        {-0.00123, ffExponent, 3, 0, "-1.23E-3"},
        // Fixed and number.
        {3.14159, ffFixed, 15, 2, "3.14"},
        {2.5, ffFixed, 15, 0, "3"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {1.0 / 3.0, ffFixed, 4, 6, "0.333300"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-1234.5, ffNumber, 15, 1, "-1,234.5"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {kInf, ffFixed, 15, 2, "INF"},
    };
    // Rounding can carry into a new digit: 99.96 at precision 3 gives "100", but 999.6 becomes
    // 1000, which needs four integer digits and switches to "1E3"; fixed form also falls back to
    // exponent text for 1e20, and -0.001 at 2 decimals loses its sign.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text) << c.value;
}

// FloatToStrShortest gives enough digits to read back the same double, so 1/3 needs 16 where
// FloatToStr stops at 15; the values include the smallest subnormal and the largest finite double.
TEST(FloatToStrShortest, ReadsBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456789012345678.0, 5e-324, -0.8f * 1.0,
                     1.7976931348623157e308}) {
        const std::string s = FloatToStrShortest(v);
        EXPECT_EQ(StrToFloat(s), v) << s;
    }
    EXPECT_EQ(FloatToStrShortest(0.1), "0.1");
    EXPECT_EQ(FloatToStrShortest(1.0 / 3.0), "0.3333333333333333");
}

// Blanks around the number, a leading sign, a missing integer or fraction part and a signed
// exponent are all accepted; underflow such as 1e-400 reads as 0.
TEST(StrToFloat, AcceptsTheClassLibraryGrammar) {
    const struct { const char* text; double value; } cases[] = {
        {"1.5", 1.5}, {"-2", -2}, {"+3", 3}, {" 4.25 ", 4.25}, {".5", 0.5}, {"5.", 5},
        {"1e3", 1000}, {"1.5E-2", 0.015}, {"-2.5e+3", -2500}, {"0001.000", 1}, {"1e-400", 0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
}

// Overflow such as 1e400 is refused unlike underflow, and the INF and NAN that FloatToStr writes
// do not read back.
TEST(StrToFloat, RejectsOtherTextWithConversionError) {
    for (const char* bad : {"", " ", "abc", "1,5", "1.2.3", "1e", "1e+", "e5", ".", "-", "INF", "NAN",
                            "1e400", "0x10", "1 2", "+-1"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
        EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    }
    try {
        StrToFloat("x1");
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the text that failed.
        EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
    }
}

// Both "$" and "0x" mark hexadecimal, and hexadecimal above INT32_MAX wraps, so $FFFFFFFF gives
// -1.
TEST(StrToInt, DecimalAndHexadecimal) {
    const struct { const char* text; int32_t value; } cases[] = {
        {"0", 0}, {"42", 42}, {"-17", -17}, {"+5", 5}, {"  12", 12}, {"$FF", 255}, {"0x1f", 31},
        {"-$10", -16}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), INT64_MAX);
}

// Leading blanks pass but trailing ones do not, decimal values outside the 32-bit range fail
// instead of wrapping, and StrToIntDef returns the default for each.
TEST(StrToInt, RejectsBadTextAndOverflow) {
    for (const char* bad : {"", " ", "1.5", "12 ", "1e3", "abc", "$", "0x", "--1", "2147483648",
                            "-2147483649", "$100000000", "99999999999999999999"}) {
        int32_t v = 0;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
        EXPECT_EQ(StrToIntDef(bad, -7), -7) << bad;
    }
    try {
        StrToInt("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

// Digits is a minimum, so 255 with 1 gives "FF"; negatives print as two's complement, 16 digits
// for an int64_t -1 even with a minimum of 0.
TEST(IntToHex, UpperCaseWithMinimumDigitsAndTwosComplement) {
    EXPECT_EQ(IntToHex(0x00FF8000, 8), "00FF8000");
    EXPECT_EQ(IntToHex(255, 1), "FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t{-1}, 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(uint8_t{10}, 4), "000A");
}

// %f defaults to two decimals, and %.0f rounds 2.5 to 3; %e writes 15 significant digits and a
// three-digit exponent; %n adds thousands separators; %u shows -1 as an unsigned 32-bit value.
TEST(Format, ConversionsWidthsAndPrecision) {
    EXPECT_EQ(Format("%d items", 3), "3 items");
    EXPECT_EQ(Format("[%5d|%-5d|%.3d]", 42, 42, -7), "[   42|42   |-007]");
    EXPECT_EQ(Format("%d", INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(Format("%u %x %X %.4x", -1, 255, 48879, 10), "4294967295 FF BEEF 000A");
    EXPECT_EQ(Format("%f %.3f %.0f", 3.14159, 2.0, 2.5), "3.14 2.000 3");
    EXPECT_EQ(Format("SetOptimalScale to %f %f %f", 1.0, 0.5f, -2.125), "SetOptimalScale to 1.00 0.50 -2.13");
    EXPECT_EQ(Format("%e", 1234.5), "1.23450000000000E+003");
    EXPECT_EQ(Format("%g|%g", 0.5, 1e-7), "0.5|1E-007");
    EXPECT_EQ(Format("%n", 1234567.0), "1,234,567.00");
    EXPECT_EQ(Format("%s=%s", std::string("a"), "b"), "a=b");
    EXPECT_EQ(Format("[%-4s][%4s][%.2s]", "ab", "ab", "abcdef"), "[ab  ][  ab][ab]");
}

// An index such as %1: picks the argument, and a plain specifier after it takes the next one, so
// the final %s after %0:s gets "b"; a "*" takes the width or precision from the next argument.
TEST(Format, IndexesStarsAndLiteralPercent) {
    EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
    EXPECT_EQ(Format("%*d|%-*d|%.*f", 4, 7, 3, 8, 1, 0.25), "   7|8  |0.3");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("Class %s not found.", "TFoo"), "Class TFoo not found.");
    EXPECT_EQ(Format("Invalid Line %d ; Number expected->Ignored.", 12),
              "Invalid Line 12 ; Number expected->Ignored.");
}

// Each case has a wrong argument type, too few arguments, a bad specifier or a non-integer "*"
// argument; an integer for %f counts as a wrong type, and all raise EConvertError naming the
// format.
TEST(Format, MismatchedOrMissingArgumentsRaise) {
    const struct { const char* fmt; std::vector<TVarRec> args; } cases[] = {
        {"%d", {1.5}}, {"%f", {1}}, {"%s", {1}}, {"%d", {"x"}}, {"%d %d", {1}}, {"%d", {true}},
        {"%", {1}}, {"%5", {1}}, {"%q", {1}}, {"%*d", {"x", 1}},
    };
    for (const auto& c : cases) {
        try {
            FormatArgs(c.fmt, c.args);
            ADD_FAILURE() << c.fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("Format '") + c.fmt + "' invalid or incompatible with argument");
        }
    }
}

// Only ASCII letters change case; bytes at or above 0x80 pass through unchanged.
TEST(Strings, CaseFoldingIsAsciiOnly) {
    EXPECT_EQ(UpperCase("abc xyZ 1\xE9"), "ABC XYZ 1\xE9");
    EXPECT_EQ(LowerCase("ABC\xC9"), "abc\xC9");
    EXPECT_EQ(AnsiUpperCase("mixed Case"), "MIXED CASE");
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_EQ(CompareText("abc", "ABD") < 0, true);
    EXPECT_EQ(CompareText("b", "A") > 0, true);
    EXPECT_EQ(CompareText("ab", "AB"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_EQ(CompareText("_", "a") < 0, false);  // '_' (0x5F) sorts after upper-case 'A' (0x41)
    // Trim strips blanks, tabs, CR and LF from both ends but keeps inner blanks.
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(Trim("   "), "");
}

// The extension starts at the last dot after the last separator, so a dot in a folder name yields
// none; both "/" and "\" separate, and a name ending in a separator gets ".bmp" appended.
TEST(FileNames, ExtensionsNamesAndPaths) {
    const struct { const char* name; const char* ext; const char* file; const char* path; const char* changed; } cases[] = {
        {"/a/b/scene.xml", ".xml", "scene.xml", "/a/b/", "/a/b/scene.bmp"},
        {"scene", "", "scene", "", "scene.bmp"},
        {"dir.v2/scene", "", "scene", "dir.v2/", "dir.v2/scene.bmp"},
        {"a.b.c", ".c", "a.b.c", "", "a.b.bmp"},
        {"C:\\x\\y.JPG", ".JPG", "y.JPG", "C:\\x\\", "C:\\x\\y.bmp"},
        {"/a/", "", "", "/a/", "/a/.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".bmp"), c.changed) << c.name;
    }
    const std::string dir = ::testing::TempDir();
    const std::string file = dir + "sysutils_exists.txt";
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir));          // a folder is no file
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
}

// Dates count days from 1899-12-30, so 1900-01-01 is 2 and 2000-02-29 is 36585; an invalid day
// raises, and DateTimeToStr leaves out a midnight time.
TEST(Dates, EncodeDecodeAndText) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0)), "2024-03-05 07:08:09");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
    int y, m, d;
    // Now is only checked to land in a plausible year.
    DecodeDate(Now(), y, m, d);
    EXPECT_GE(y, 2020);
    EXPECT_FALSE(DateTimeToStr(kNaN).empty());   // no undefined behaviour on garbage
    EXPECT_FALSE(DateTimeToStr(1e300).empty());
}

TEST(Random, RangeAndGenerator) {
    const uint32_t saved = RandSeed;
    // Seed 0 is stepped to 1 before the first draw is taken from it.
    RandSeed = 0;
    EXPECT_EQ(Random(100), 0);   // seed 1 -> (1 * 100) >> 32
    EXPECT_EQ(RandSeed, 1u);
    // The second draw steps the seed again and takes the high 32 bits of seed times range.
    EXPECT_EQ(Random(100), static_cast<int32_t>((uint64_t{134775814} * 100) >> 32));
    Randomize();
    for (int i = 0; i < 1000; ++i) {
        const int32_t r = Random(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
        const double f = Random();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
    }
    // A range of zero or less gives 0.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
    RandSeed = saved;
}

// Round sends ties to the even neighbour and Trunc drops the fraction; NaN gives 0, and infinities
// or out-of-range values saturate at INT64_MAX or INT64_MIN.
TEST(Rounding, HalfToEvenAndNeverUndefined) {
    const struct { double value; int64_t round, trunc; } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.5, -2, -2},
        {2.4999999999999996, 2, 2}, {0.49999999999999994, 0, 0}, {-7.6, -8, -7},
        {kNaN, 0, 0}, {kInf, INT64_MAX, INT64_MAX}, {-kInf, INT64_MIN, INT64_MIN},
        {1e30, INT64_MAX, INT64_MAX}, {-1e30, INT64_MIN, INT64_MIN},
        {9223372036854775807.0, INT64_MAX, INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.value), c.round) << c.value;
        EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
    }
    // The 32-bit forms saturate the same way at the int32 limits.
    EXPECT_EQ(Round32(1e12), INT32_MAX);
    EXPECT_EQ(Trunc32(-1e12), INT32_MIN);
}

TEST(PerformanceCounter, MonotonicAndInjectable) {
    int64_t freq = 0, a = 0, b = 0;
    EXPECT_TRUE(QueryPerformanceFrequency(freq));
    // The frequency is fixed at 1000000000 counts per second.
    EXPECT_EQ(freq, 1000000000);
    QueryPerformanceCounter(a);
    QueryPerformanceCounter(b);
    EXPECT_GE(b, a);
    int64_t fake = 100;
    // Each query calls the source, which adds 50 before returning, so the two reads give 150 and
    // 200.
    SetPerformanceCounterSource([&] { return fake += 50; });
    QueryPerformanceCounter(a);
    QueryPerformanceCounter(b);
    EXPECT_EQ(a, 150);
    EXPECT_EQ(b, 200);
    RestorePerformanceCounter();
    QueryPerformanceCounter(a);
    // After restoring, the fake source no longer runs, so the next read is not 250.
    EXPECT_NE(a, 250);
}

// Each code turns into its text and back into the same code; modifiers appear in the order Shift,
// Ctrl, Alt.
TEST(ShortCuts, TextRoundTrip) {
    const struct { TShortCut code; const char* text; } cases[] = {
        {ShortCut('S', {ssCtrl}), "Ctrl+S"},
        {ShortCut(VK_F1, {ssShift}), "Shift+F1"},
        {ShortCut(VK_F12, {}), "F12"},
        {ShortCut(VK_BACK, {ssAlt}), "Alt+BkSp"},
        {ShortCut(VK_DELETE, {ssShift, ssCtrl, ssAlt}), "Shift+Ctrl+Alt+Del"},
        {ShortCut(VK_NUMPAD5, {}), "Num 5"},
        {ShortCut(VK_ADD, {ssCtrl}), "Ctrl+Num +"},
        {ShortCut('7', {}), "7"},
        {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},
        {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_HOME, "Home"}, {VK_END, "End"},
        {VK_INSERT, "Ins"}, {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
        {VK_TAB, "Tab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutToText(c.code), c.text) << c.code;
        EXPECT_EQ(TextToShortCut(c.text), c.code) << c.text;
    }
    // The key sits in the low byte and modifiers set high bits: "S" is 0x53, so Ctrl gives 0x4053.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), 0x4053);
    EXPECT_EQ(ShortCut(VK_F1, {ssShift, ssAlt}), 0x2000 | 0x8000 | 0x70);
}

TEST(ShortCuts, LenientReadingAndUnknownNames) {
    // Reading ignores case and modifier order.
    EXPECT_EQ(TextToShortCut("ctrl+shift+a"), ShortCut('A', {ssCtrl, ssShift}));
    EXPECT_EQ(TextToShortCut("ALT+f4"), ShortCut(VK_F4, {ssAlt}));
    // Text that is empty, unknown, missing its key or joined by anything but "+" gives 0.
    for (const char* none : {"", "Ctrl+", "Foo", "Ctrl+Foo", "(None)", "MouseLeftX", "Ctrl S"})
        EXPECT_EQ(TextToShortCut(none), 0) << none;
    EXPECT_EQ(ShortCutToText(0), "");
    // A modifier key alone has no text.
    EXPECT_EQ(ShortCutToText(VK_SHIFT), "");
    // A key that does not fit in the low byte gives 0.
    EXPECT_EQ(ShortCut(0x1234, {ssCtrl}), 0);
    uint16_t key = 0;
    TShiftState shift;
    // ShortCutToKey splits a code back into its key and its modifier set.
    ShortCutToKey(ShortCut('Q', {ssAlt, ssShift}), key, shift);
    EXPECT_EQ(key, 'Q');
    EXPECT_EQ(shift, (TShiftState{ssAlt, ssShift}));
}
