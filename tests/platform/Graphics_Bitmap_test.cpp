// Bitmaps and the BMP codec: round trips at every depth, hand-made files (top-down, core
// header), row layout, size and format changes, and malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian writers: the low byte goes first, and Put32 writes its low half first.
void Put16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// A hand-written bitmap file with a BITMAPINFOHEADER: rows as given (file order), each padded
// to four bytes, palette as B, G, R, 0 quads.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    // Each entry is written as a little-endian 32-bit word, which puts the bytes in B, G, R, 0
    // order.
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<Bytes> rows;
    // Negative means the computed pixel offset is written; otherwise this value is written as it
    // stands.
    int64_t offsetOverride = -1;
};

// For the default 2x2 24-bit spec with no palette, each 6-byte row pads to 8, the offset is 14 +
// 40 = 54 and the file size field is 70.
Bytes MakeBmp(const BmpSpec& s) {
    Bytes pixels;
    for (const Bytes& row : s.rows) {
        Bytes r = row;
        while (r.size() % 4) r.push_back(0);
        pixels.insert(pixels.end(), r.begin(), r.end());
    }
    const uint32_t offset = 14 + 40 + uint32_t(s.palette.size()) * 4;
    Bytes b = {'B', 'M'};
    Put32(b, offset + uint32_t(pixels.size()));
    Put32(b, 0);
    // This is the offset of the pixel data from the start of the file.
    Put32(b, s.offsetOverride >= 0 ? uint32_t(s.offsetOverride) : offset);
    Put32(b, 40);
    Put32(b, uint32_t(s.width));
    // A negative height is written unchanged; the loader takes it as a top-down file.
    Put32(b, uint32_t(s.height));
    Put16(b, 1);
    Put16(b, s.bitCount);
    Put32(b, s.compression);
    Put32(b, uint32_t(pixels.size()));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, s.colorsUsed);
    Put32(b, 0);
    for (uint32_t c : s.palette) Put32(b, c);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A colour for each pixel that every depth can hold exactly once its palette has it.
TColor PatternColor(int x, int y, int bits) {
    static const TColor kColors[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow, clAqua, clFuchsia};
    const int count = bits == 1 ? 2 : 8;
    // At 1 bit it is a checkerboard of black and white; otherwise (x*3 + y) % 8 picks a colour,
    // e.g. x=2, y=1 gives 7, clFuchsia. All of these are in the round-trip palette.
    return bits == 1 ? ((x + y) % 2 ? clWhite : clBlack) : kColors[(x * 3 + y) % count];
}

TPixelFormat FormatOf(int bits) {
    switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    // Any other depth, 32 included, maps to pf32bit.
    default: return pf32bit;
    }
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zyn_graphics_" + name)).string();
}

} // namespace

class BitmapRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(BitmapRoundTrip, PixelsAndPaletteSurviveSaveAndLoad) {
    const int bits = GetParam();
    TBitmap source;
    source.SetPixelFormat(FormatOf(bits));
    source.SetSize(7, 5);  // odd width: rows need padding at every depth
    if (bits <= 8) {
        std::vector<TColor> palette = {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clAqua, clFuchsia};
        // The palette is filled to 2^bits with a filler colour; at 1 bit the resize keeps only
        // black and white, the two colours the pattern uses there.
        palette.resize(size_t(1) << bits, RGB(1, 2, 3));
        source.SetPalette(palette);
    }
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) source.PutPixel(x, y, PatternColor(x, y, bits));

    // A file name per depth keeps the parameter instances apart.
    const std::string path = TempPath("roundtrip_" + std::to_string(bits) + ".bmp");
    source.SaveToFile(path);
    TBitmap loaded;
    loaded.LoadFromFile(path);
    // The file is removed before any check, so a failing expectation leaves nothing behind.
    std::filesystem::remove(path);

    EXPECT_EQ(loaded.Width(), 7);
    EXPECT_EQ(loaded.Height(), 5);
    EXPECT_EQ(loaded.PixelFormat(), FormatOf(bits));
    EXPECT_EQ(loaded.Palette(), source.Palette());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(loaded.GetPixel(x, y), PatternColor(x, y, bits)) << x << "," << y;
    // Only the bytes that hold the 7 pixels are compared, rounding up: at 4 bits, (28 + 7) / 8 = 4
    // bytes. Padding bytes are not compared.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(0, std::memcmp(loaded.ScanLine(y), source.ScanLine(y), (7 * size_t(bits) + 7) / 8));
}

INSTANTIATE_TEST_SUITE_P(Depths, BitmapRoundTrip, ::testing::Values(1, 4, 8, 24, 32));

TEST(Bitmap, ScanLineZeroIsTheTopRowOfABottomUpBuffer) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 4);
    EXPECT_EQ(b.BytesPerScanLine(), 12u);  // 9 bytes padded to 12
    // Rows are stored bottom-up, so the top row starts 3 rows of 12 bytes (36) past Bits() and the
    // bottom row starts at Bits().
    EXPECT_EQ(b.ScanLine(0), b.Bits() + 12 * 3);
    EXPECT_EQ(b.ScanLine(3), b.Bits());
    // 24-bit pixels are stored B, G, R, so byte 0 is blue.
    b.ScanLine(0)[0] = 0xFF;  // blue of the top-left pixel
    EXPECT_EQ(b.GetPixel(0, 0), clBlue);
    EXPECT_THROW(b.ScanLine(4), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
}

TEST(Bitmap, TopDownFileReadsWithItsFirstRowOnTop) {
    BmpSpec s;
    // Each row is in B, G, R file order, so {0, 0, 255} is red.
    s.height = -2;
    s.rows = {{0, 0, 255, 0, 0, 255}, {255, 0, 0, 255, 0, 0}};  // red row first, then blue
    const Bytes file = MakeBmp(s);
    TBitmap b;
    // The return value is the number of bytes consumed, here the whole file.
    EXPECT_EQ(b.LoadFromMemory(file.data(), file.size()), file.size());
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.GetPixel(1, 0), clRed);
    EXPECT_EQ(b.GetPixel(1, 1), clBlue);
}

TEST(Bitmap, CoreHeaderFileWithThreeBytePaletteEntries) {
    Bytes b = {'B', 'M'};
    // The file size is left 0, and the test expects the load to succeed anyway.
    Put32(b, 0);
    Put32(b, 0);
    // Pixels start after the 14-byte file header, the 12-byte core header and two 3-byte palette
    // entries: offset 32.
    Put32(b, 14 + 12 + 6);
    Put32(b, 12);
    // The core header holds width, height, planes and bit count as 16-bit values: width 2, height
    // 1, 1 plane, 1 bit.
    Put16(b, 2);
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 1);
    const Bytes palette = {0, 0, 255, 0, 255, 0};  // red, green
    b.insert(b.end(), palette.begin(), palette.end());
    // 0x40 is 01000000: the high bit is pixel 0 (index 0) and the next bit is pixel 1 (index 1).
    // The row is padded to 4 bytes.
    const Bytes row = {0x40, 0, 0, 0};  // pixel 0 -> index 0, pixel 1 -> index 1
    b.insert(b.end(), row.begin(), row.end());
    TBitmap bmp;
    bmp.LoadFromMemory(b.data(), b.size());
    EXPECT_EQ(bmp.PixelFormat(), pf1bit);
    EXPECT_EQ(bmp.GetPixel(0, 0), clRed);
    EXPECT_EQ(bmp.GetPixel(1, 0), clLime);
}

TEST(Bitmap, MissingPaddingOfTheLastRowIsAccepted) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.rows = {{1, 2, 3}};
    Bytes file = MakeBmp(s);
    // The 3-byte row of a 1x1 24-bit image is padded to 4, so this drops the only padding byte.
    file.pop_back();  // the padding byte
    TBitmap b;
    b.LoadFromMemory(file.data(), file.size());
    // File bytes 1, 2, 3 are blue, green, red.
    EXPECT_EQ(b.GetPixel(0, 0), RGB(3, 2, 1));
}

struct MalformedCase {
    const char* name;
    BmpSpec spec;
    size_t truncateTo = 0;  // 0: keep the whole file
    bool badSignature = false;
    int headerSizeOverride = -1;
};

class BitmapMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BitmapMalformed, RaisesInvalidGraphic) {
    const MalformedCase& c = GetParam();
    Bytes file = MakeBmp(c.spec);
    if (c.badSignature) file[0] = 'X';
    if (c.headerSizeOverride >= 0) {
        // The 32-bit little-endian header size sits at byte 14, right after the file header.
        file[14] = uint8_t(c.headerSizeOverride);
        file[15] = uint8_t(c.headerSizeOverride >> 8);
        file[16] = uint8_t(c.headerSizeOverride >> 16);
        file[17] = uint8_t(c.headerSizeOverride >> 24);
    }
    if (c.truncateTo) file.resize(c.truncateTo);
    TBitmap b;
    // The bitmap is sized first so the test can show that a failed load leaves it unchanged.
    b.SetSize(3, 3);
    EXPECT_THROW(b.LoadFromMemory(file.data(), file.size()), EInvalidGraphic) << c.name;
    EXPECT_EQ(b.Width(), 3) << "a failed load leaves the bitmap as it was";
}

// The default rows fit a 2x2 24-bit image; depths up to 8 get a zeroed palette of 2^bits entries,
// e.g. 8 entries at depth 3.
BmpSpec Spec(int32_t w, int32_t h, uint16_t bits, std::vector<Bytes> rows = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = bits;
    s.rows = std::move(rows);
    if (bits <= 8) s.palette.assign(size_t(1) << bits, 0);
    return s;
}

BmpSpec WithPaletteCount(uint32_t n) {
    BmpSpec s = Spec(2, 2, 8);
    s.colorsUsed = n;
    return s;
}

BmpSpec WithCompression(uint32_t c) {
    BmpSpec s = Spec(2, 2, 8);
    s.compression = c;
    return s;
}

BmpSpec WithOffset(int64_t o) {
    BmpSpec s = Spec(2, 2, 24);
    s.offsetOverride = o;
    return s;
}

// The truncated cases cut inside the header (30 bytes), after 25 of the 256 palette entries (154
// bytes), or after 9 of the 16 pixel bytes (63 bytes). An offset of 62 leaves 8 of the 16 pixel
// bytes. The 16000x16000 32-bit header claims far more pixels than its two short rows hold.
INSTANTIATE_TEST_SUITE_P(
    Headers, BitmapMalformed,
    ::testing::Values(
        MalformedCase{"empty file", Spec(2, 2, 24), 1},
        MalformedCase{"bad signature", Spec(2, 2, 24), 0, true},
        MalformedCase{"header cut short", Spec(2, 2, 24), 30},
        MalformedCase{"unknown header size", Spec(2, 2, 24), 0, false, 20},
        MalformedCase{"huge header size", Spec(2, 2, 24), 0, false, 0x7FFFFFFF},
        MalformedCase{"zero width", Spec(0, 2, 24)},
        MalformedCase{"negative width", Spec(-2, 2, 24)},
        MalformedCase{"zero height", Spec(2, 0, 24)},
        MalformedCase{"huge width", Spec(100000, 2, 24)},
        MalformedCase{"huge height", Spec(2, 0x7FFFFFFF, 24)},
        MalformedCase{"most negative height", Spec(2, INT32_MIN, 24)},
        MalformedCase{"bit depth 0", Spec(2, 2, 0)},
        MalformedCase{"bit depth 3", Spec(2, 2, 3)},
        MalformedCase{"bit depth 64", Spec(2, 2, 64)},
        MalformedCase{"palette count huge", WithPaletteCount(0xFFFFFFFF)},
        MalformedCase{"palette count above the depth", WithPaletteCount(257)},
        MalformedCase{"palette cut short", Spec(2, 2, 8), 14 + 40 + 100},
        MalformedCase{"RLE8", WithCompression(1)},
        MalformedCase{"RLE4", WithCompression(2)},
        MalformedCase{"unknown compression", WithCompression(99)},
        MalformedCase{"offset past the end", WithOffset(1000000)},
        MalformedCase{"offset leaves too few pixels", WithOffset(14 + 40 + 8)},
        MalformedCase{"pixel data truncated", Spec(2, 2, 24), 14 + 40 + 9},
        MalformedCase{"large image, tiny file", Spec(16000, 16000, 32)}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        std::string n = info.param.name;
        // Test names may only hold letters, digits and underscores, so every other character
        // becomes '_'.
        for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Bitmap, BitfieldsWithStandardMasksReadAsPlainThirtyTwoBits) {
    BmpSpec s = Spec(1, 1, 32, {{10, 20, 30, 0}});
    // Compression 3 is bitfields: three 32-bit masks follow the 40-byte header.
    s.compression = 3;
    Bytes file = MakeBmp(s);
    // The masks are little-endian 0x00FF0000, 0x0000FF00 and 0x000000FF, for red, green and blue.
    const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    file.insert(file.begin() + 54, masks.begin(), masks.end());
    // This is the low byte of the pixel offset; the 12 mask bytes move it to 66.
    file[10] = 54 + 12;
    TBitmap b;
    b.LoadFromMemory(file.data(), file.size());
    // Pixel bytes 10, 20, 30 are blue, green, red.
    EXPECT_EQ(b.GetPixel(0, 0), RGB(30, 20, 10));

    // This turns the red mask into 0x00FF001F.
    file[54] = 0x1F;  // a 5-bit mask is not read
    EXPECT_THROW(b.LoadFromMemory(file.data(), file.size()), EInvalidGraphic);
}

TEST(Bitmap, ResizeKeepsTheTopLeftAndBlackensNewPixels) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 2);
    b.Canvas()->SetPixels(0, 0, clRed);
    b.Canvas()->SetPixels(1, 1, clLime);
    b.SetSize(3, 3);
    EXPECT_EQ(b.GetPixel(0, 0), clRed);
    EXPECT_EQ(b.GetPixel(1, 1), clLime);
    EXPECT_EQ(b.GetPixel(2, 2), clBlack);
    b.SetWidth(1);
    EXPECT_EQ(b.GetPixel(0, 0), clRed);
    // A pixel outside the bitmap reads as -1.
    EXPECT_EQ(b.GetPixel(1, 1), -1);
    EXPECT_THROW(b.SetWidth(-1), EInvalidGraphic);
    EXPECT_THROW(b.SetHeight(bmp::kMaxDimension + 1), EInvalidGraphic);
}

TEST(Bitmap, PixelFormatChangesConvertColours) {
    TBitmap b;
    b.SetSize(2, 1);
    b.PutPixel(0, 0, clRed);
    b.PutPixel(1, 0, RGB(200, 200, 200));
    // Conversion to 8 bits builds a 256-entry palette in which red survives exactly.
    b.SetPixelFormat(pf8bit);
    EXPECT_EQ(b.Palette().size(), 256u);
    EXPECT_EQ(b.GetPixel(0, 0), clRed);
    b.SetPixelFormat(pf1bit);
    // Red is nearer to black, and grey 200 is nearer to white.
    EXPECT_EQ(b.GetPixel(0, 0), clBlack);  // nearest of black and white
    EXPECT_EQ(b.GetPixel(1, 0), clWhite);
    b.SetPixelFormat(pf24bit);
    EXPECT_TRUE(b.Palette().empty());
    EXPECT_EQ(b.GetPixel(1, 0), clWhite);
}

TEST(Bitmap, DIBitsAreBottomUpBgrWithZeroAlphaAndWriteBack) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(1, 2);
    b.PutPixel(0, 0, clRed);   // top
    b.PutPixel(0, 1, clBlue);  // bottom
    const std::vector<uint8_t> bits = b.DIBits32();
    // Rows come out bottom-up as B, G, R, 0: blue (the bottom pixel) first, then red.
    EXPECT_EQ(bits, (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 255, 0}));

    TBitmap copy;
    copy.SetPixelFormat(pf24bit);
    copy.SetSize(1, 2);
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.PutDIBits32(bits.data());
    // The whole write raises a single change event and keeps the copy's own format.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.GetPixel(0, 0), clRed);
    EXPECT_EQ(copy.GetPixel(0, 1), clBlue);
    EXPECT_EQ(copy.PixelFormat(), pf24bit);
}

TEST(Bitmap, ChangeEventsAndAssign) {
    TBitmap a;
    int changes = 0;
    a.OnChange = [&](TObject* sender) { EXPECT_EQ(sender, &a); ++changes; };
    a.SetSize(4, 4);
    // Each of SetSize, FillRect, Assign and Assign(nullptr) raises one change, so the count climbs
    // 1 to 4.
    EXPECT_EQ(changes, 1);
    a.Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(changes, 2);

    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 3);
    b.PutPixel(1, 2, clYellow);
    a.Assign(&b);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(a.Width(), 2);
    EXPECT_EQ(a.PixelFormat(), pf24bit);
    EXPECT_EQ(a.GetPixel(1, 2), clYellow);
    b.PutPixel(1, 2, clBlack);
    EXPECT_EQ(a.GetPixel(1, 2), clYellow) << "the copy is independent";
    EXPECT_FALSE(b.OnChange.Assigned()) << "assigning never moves the change handler";

    // Assigning null empties the bitmap and still raises a change.
    a.Assign(nullptr);
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(changes, 4);
}

TEST(Bitmap, FileErrorsAreTheClassLibrarys) {
    TBitmap b;
    // A missing file raises EFOpenError, and saving into a directory that does not exist raises
    // EFCreateError.
    EXPECT_THROW(b.LoadFromFile(TempPath("does_not_exist.bmp")), EFOpenError);
    EXPECT_THROW(b.SaveToFile("/nonexistent-dir/x.bmp"), EFCreateError);
}
