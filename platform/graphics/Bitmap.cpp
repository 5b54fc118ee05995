/*
 * TBitmap keeps its whole picture in one bmp::Image (size, depth, palette and bottom-up padded
 * rows) and reaches pixels only through the helpers in the anonymous namespace. RowOf turns a row
 * counted from the top into the memory row, and ColorAt and PutColor read and write one pixel at
 * any of the five depths, picking the nearest palette entry for indexed images. Resizing, format
 * conversion, palette replacement, loading and assigning each build or replace FImage and then
 * call Changed. PutPixel changes pixels without an event, leaving that to the canvas. Form
 * streaming wraps the encoded bitmap file in a four-byte little-endian length.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "classes/Filer.h"
#include "classes/Streams.h"
#include "graphics/Canvas.h"
#include "graphics/Picture.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TBitmap, TGraphic)

namespace {

// Zero is accepted for either dimension and gives an empty bitmap; only negative sizes and sizes
// past bmp::kMaxDimension raise.
void CheckSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > bmp::kMaxDimension || height > bmp::kMaxDimension)
        throw EInvalidGraphic("Invalid bitmap size " + std::to_string(width) + " x " +
                              std::to_string(height));
}

// The 16 colours of the standard VGA palette.
constexpr std::array<TColor, 16> kVgaColors = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
    clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};

// Palette given to a bitmap converted to an indexed format: black and white, the VGA colours,
// or a 6 x 6 x 6 colour cube followed by a ramp of greys.
std::vector<TColor> StandardPalette(int bitCount) {
    if (bitCount == 1) return {clBlack, clWhite};
    if (bitCount == 4) return {kVgaColors.begin(), kVgaColors.end()};
    std::vector<TColor> palette;
    palette.reserve(256);
    // Six levels per channel at steps of 51 (0, 51, ..., 255) give 216 entries, with red changing
    // fastest: index 1 is RGB(51, 0, 0) and index 6 is RGB(0, 51, 0).
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                palette.push_back(RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
    // The other 40 entries are greys 8, 14, ..., 242 (8 + 39 * 6), which brings the palette to
    // exactly 256.
    for (int i = 0; palette.size() < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(8 + i * 6);
        palette.push_back(RGB(v, v, v));
    }
    return palette;
}

// Squared distance, with no square root, because callers only compare values; the largest, black
// against white, is 3 * 255 * 255 = 195075 and fits in an int.
int ColorDistance(TColor a, TColor b) {
    const int dr = GetRValue(a) - GetRValue(b);
    const int dg = GetGValue(a) - GetGValue(b);
    const int db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

uint8_t NearestIndex(const std::vector<TColor>& palette, TColor color) {
    size_t best = 0;
    int bestDistance = ColorDistance(palette[0], color);
    // The search stops at the first exact match (distance 0); on ties the lowest index wins.
    for (size_t i = 1; i < palette.size() && bestDistance > 0; ++i) {
        const int d = ColorDistance(palette[i], color);
        if (d < bestDistance) { best = i; bestDistance = d; }
    }
    return static_cast<uint8_t>(best);
}

// Packed pixels start at the most significant bits: at 1 bit, x = 10 reads bit 5 of byte 1; at 4
// bits, even x is the high nibble.
uint8_t IndexAt(const uint8_t* row, int bitCount, int32_t x) {
    switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default: return row[x];
    }
}

// Only the bits of pixel x change, so neighbours sharing the byte are kept; at 1 bit any nonzero
// index sets the bit, and at 4 bits only the low four bits of index are stored.
void PutIndex(uint8_t* row, int bitCount, int32_t x, uint8_t index) {
    switch (bitCount) {
    case 1: {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(index ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F))
                    : static_cast<uint8_t>((b & 0x0F) | (index << 4));
        break;
    }
    default: row[x] = index; break;
    }
}

// True-colour rows hold B, G, R, so the bytes are read in reverse, and the fourth byte of a 32-bit
// pixel is ignored; an index past the palette reads as black.
TColor ColorAt(const bmp::Image& image, const uint8_t* row, int32_t x) {
    switch (image.bitCount) {
    case 24: return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 32: return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    default: {
        const uint8_t index = IndexAt(row, image.bitCount, x);
        return index < image.palette.size() ? image.palette[index] : clBlack;
    }
    }
}

// The colour goes through ColorToRGB before its channels are split; the fourth byte of a 32-bit
// pixel keeps its old value, and indexed depths store the nearest palette entry.
void PutColor(bmp::Image& image, uint8_t* row, int32_t x, TColor color) {
    const TColor rgb = ColorToRGB(color);
    switch (image.bitCount) {
    case 24:
        row[x * 3] = GetBValue(rgb); row[x * 3 + 1] = GetGValue(rgb); row[x * 3 + 2] = GetRValue(rgb);
        break;
    case 32:
        row[x * 4] = GetBValue(rgb); row[x * 4 + 1] = GetGValue(rgb); row[x * 4 + 2] = GetRValue(rgb);
        break;
    default: PutIndex(row, image.bitCount, x, NearestIndex(image.palette, rgb)); break;
    }
}

// Rows are stored bottom-up, so row y from the top is memory row height - 1 - y: in a 10-row image
// y = 0 starts at 9 * stride. There is no bounds check; callers keep y in 0..height-1.
uint8_t* RowOf(bmp::Image& image, int32_t y) {  // y from the top
    return image.bits.data() + size_t(image.height - 1 - y) * bmp::Stride(image.width, image.bitCount);
}
const uint8_t* RowOf(const bmp::Image& image, int32_t y) {
    return image.bits.data() + size_t(image.height - 1 - y) * bmp::Stride(image.width, image.bitCount);
}

// Every byte starts at zero: black at 24 and 32 bits, palette index 0 in indexed formats.
bmp::Image BlankImage(int32_t width, int32_t height, int bitCount, std::vector<TColor> palette) {
    bmp::Image image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.palette = std::move(palette);
    image.bits.assign(bmp::Stride(width, bitCount) * size_t(height), 0);
    return image;
}

bmp::Image Convert(const bmp::Image& from, int bitCount) {
    std::vector<TColor> palette;
    if (bitCount <= 8) {
        const size_t size = size_t(1) << bitCount;
        // An indexed source whose palette fits is copied and padded with black, so every old index
        // keeps its colour (4 to 8 bits keeps 16 colours plus 240 black); otherwise the target
        // gets StandardPalette and colours are matched to it.
        if (from.bitCount <= 8 && from.palette.size() <= size) {
            palette = from.palette;  // indices stay valid
            palette.resize(size, clBlack);
        } else {
            palette = StandardPalette(bitCount);
        }
    }
    bmp::Image to = BlankImage(from.width, from.height, bitCount, std::move(palette));
    // keepIndices follows the same test, so indices are copied unchanged; a true-colour target has
    // an empty palette and each pixel is written as its colour.
    const bool keepIndices = from.bitCount <= 8 && bitCount <= 8 && from.palette.size() <= to.palette.size();
    for (int32_t y = 0; y < from.height; ++y) {
        const uint8_t* src = RowOf(from, y);
        uint8_t* dst = RowOf(to, y);
        for (int32_t x = 0; x < from.width; ++x) {
            if (keepIndices) PutIndex(dst, bitCount, x, IndexAt(src, from.bitCount, x));
            else PutColor(to, dst, x, ColorAt(from, src, x));
        }
    }
    return to;
}

// Any depth other than 1, 4, 8 or 24 maps to pf32bit.
TPixelFormat FormatOfDepth(int bitCount) {
    switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

} // namespace

// pfDevice falls to the default, so it is stored at 32 bits.
int BitsOf(TPixelFormat Format) {
    switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    default: return 32;
    }
}

// The canvas gets this bitmap as its target, so drawing writes into FImage and the canvas's
// Changed reaches this bitmap.
TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(this)) {}

TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const { return FImage.width == 0 || FImage.height == 0; }

void TBitmap::Resize(int32_t AWidth, int32_t AHeight) {
    CheckSize(AWidth, AHeight);
    // An unchanged size returns before any copy and fires no event.
    if (AWidth == FImage.width && AHeight == FImage.height) return;
    bmp::Image next = BlankImage(AWidth, AHeight, FImage.bitCount, FImage.palette);
    // Each kept row copies the smaller stride and rows are found from the top, so the top-left
    // part survives. Example: 100 x 50 at 24 bits to 40 x 80 copies 120 bytes of each of the top
    // 50 rows. copy is 0 when either width is 0.
    const size_t copy = std::min(bmp::Stride(AWidth, FImage.bitCount), bmp::Stride(FImage.width, FImage.bitCount));
    const int32_t rows = std::min(AHeight, FImage.height);
    for (int32_t y = 0; y < rows && copy > 0; ++y) std::memcpy(RowOf(next, y), RowOf(FImage, y), copy);
    FImage = std::move(next);
    Changed(this);
}

void TBitmap::SetWidth(int32_t Value) { Resize(Value, FImage.height); }
void TBitmap::SetHeight(int32_t Value) { Resize(FImage.width, Value); }
void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) { Resize(AWidth, AHeight); }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    // The test is on the enum, not the depth: pfDevice to pf32bit skips conversion but still
    // stores the new format and fires Changed.
    if (Value == FPixelFormat) return;
    const int bits = BitsOf(Value);
    if (bits != FImage.bitCount) FImage = Convert(FImage, bits);
    FPixelFormat = Value;
    Changed(this);
}

size_t TBitmap::BytesPerScanLine() const { return bmp::Stride(FImage.width, FImage.bitCount); }

// The non-const form reuses the range checks of the const one and casts the result back.
uint8_t* TBitmap::ScanLine(int32_t Row) {
    return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(Row));
}

const uint8_t* TBitmap::ScanLine(int32_t Row) const {
    // A zero width also throws, because its rows hold no bytes.
    if (Row < 0 || Row >= FImage.height || FImage.width == 0)
        throw EInvalidGraphic("Scan line index out of range");
    return RowOf(FImage, Row);
}

void TBitmap::SetPalette(const std::vector<TColor>& Colors) {
    // True-colour images have no palette, so the call is ignored and fires no event.
    if (FImage.bitCount > 8) return;
    const size_t size = size_t(1) << FImage.bitCount;
    // Colours past 2^bitCount are dropped and missing ones become black: 300 colours on an 8-bit
    // image keep 256, and 5 on a 4-bit image get 11 black entries. Pixel indices stay as they are,
    // so pixels take the new colours.
    std::vector<TColor> palette(Colors.begin(), Colors.begin() + static_cast<long>(std::min(size, Colors.size())));
    for (TColor& c : palette) c = ColorToRGB(c);
    palette.resize(size, clBlack);
    FImage.palette = std::move(palette);
    Changed(this);
}

TColor TBitmap::GetPixel(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= FImage.width || Y >= FImage.height) return -1;
    return ColorAt(FImage, RowOf(FImage, Y), X);
}

void TBitmap::PutPixel(int32_t X, int32_t Y, TColor Color) {
    // No Changed here; TCanvas writes many pixels this way and then fires once.
    if (X < 0 || Y < 0 || X >= FImage.width || Y >= FImage.height) return;
    PutColor(FImage, RowOf(FImage, Y), X, Color);
}

// Rows are width * 4 bytes with no padding. The loop walks rows from the top index height - 1 down
// to 0, so the bottom row comes first, and each fourth byte stays 0 from the fill; a 3 x 2 bitmap
// gives 24 bytes.
std::vector<uint8_t> TBitmap::DIBits32() const {
    std::vector<uint8_t> out(size_t(FImage.width) * size_t(FImage.height) * 4, 0);
    uint8_t* dst = out.data();
    for (int32_t y = FImage.height - 1; y >= 0; --y) {  // bottom row first
        const uint8_t* row = RowOf(FImage, y);
        for (int32_t x = 0; x < FImage.width; ++x, dst += 4) {
            const TColor c = ColorAt(FImage, row, x);
            dst[0] = GetBValue(c);
            dst[1] = GetGValue(c);
            dst[2] = GetRValue(c);
        }
    }
    return out;
}

// Bits must hold width * height * 4 bytes. At 32 bits the B, G, R bytes are copied and the fourth
// set to 0; other depths go through PutColor.
void TBitmap::PutDIBits32(const uint8_t* Bits) {
    const uint8_t* src = Bits;
    for (int32_t y = FImage.height - 1; y >= 0; --y) {
        uint8_t* row = RowOf(FImage, y);
        for (int32_t x = 0; x < FImage.width; ++x, src += 4) {
            if (FImage.bitCount == 32) {
                std::memcpy(row + size_t(x) * 4, src, 3);
                row[size_t(x) * 4 + 3] = 0;
            } else {
                PutColor(FImage, row, x, RGB(src[2], src[1], src[0]));
            }
        }
    }
    Changed(this);
}

TCanvas* TBitmap::Canvas() { return FCanvas.get(); }

// The image and format are stored as given, with no conversion between them, and one change event
// fires.
void TBitmap::SetImage(bmp::Image Image, TPixelFormat Format) {
    FImage = std::move(Image);
    FPixelFormat = Format;
    Changed(this);
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        // A null source empties the bitmap but keeps its depth, palette and pixel format.
        SetImage(BlankImage(0, 0, FImage.bitCount, FImage.palette), FPixelFormat);
        return;
    }
    if (auto* other = dynamic_cast<TBitmap*>(Source)) {
        // Assigning a bitmap to itself does nothing and fires no event.
        if (other != this) SetImage(other->FImage, other->FPixelFormat);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(Source)) {
        // A picture is handled by assigning the graphic it holds, so a held bitmap is copied as
        // above.
        Assign(picture->Graphic());
        return;
    }
    TGraphic::Assign(Source);  // other graphics convert themselves through AssignTo
}

// The format follows the decoded depth, so a 32-bit file gives pf32bit rather than pfDevice. The
// return value is the length of the bitmap file, which can be less than Size.
size_t TBitmap::LoadFromMemory(const uint8_t* Data, size_t Size) {
    bmp::Decoded decoded = bmp::Decode(Data, Size);
    const TPixelFormat format = FormatOfDepth(decoded.image.bitCount);
    SetImage(std::move(decoded.image), format);
    return decoded.consumed;
}

std::vector<uint8_t> TBitmap::SaveToMemory() const { return bmp::Encode(FImage); }

void TBitmap::DefineProperties(TFiler* Filer) {
    TGraphic::DefineProperties(Filer);
    Filer->DefineBinaryProperty("Data", [this](TStream* s) { ReadData(s); },
                                [this](TStream* s) { WriteData(s); }, !Empty());
}

void TBitmap::ReadData(TStream* Stream) {
    uint8_t sizeBytes[4];
    Stream->ReadBuffer(sizeBytes, 4);
    // The length prefix is little-endian, the order WriteData uses.
    const uint32_t size = uint32_t(sizeBytes[0]) | (uint32_t(sizeBytes[1]) << 8) |
                          (uint32_t(sizeBytes[2]) << 16) | (uint32_t(sizeBytes[3]) << 24);
    // The declared length is checked against what is left in the stream before the buffer is
    // allocated, so a prefix such as 0xFFFFFFFF fails instead of allocating.
    if (int64_t(size) > Stream->Size() - Stream->Position())
        throw EInvalidGraphic("Bitmap image is not valid: data truncated");
    std::vector<uint8_t> bytes(size);
    Stream->ReadBuffer(bytes.data(), size);
    // Bytes after the bitmap file inside the property are read but not used.
    LoadFromMemory(bytes.data(), bytes.size());
}

void TBitmap::WriteData(TStream* Stream) {
    const std::vector<uint8_t> bytes = SaveToMemory();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // Little-endian, lowest byte first, so ReadData can rebuild the length.
    const uint8_t sizeBytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    Stream->WriteBuffer(sizeBytes, 4);
    Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TBitmap::Changed(TObject* Sender) { TGraphic::Changed(Sender); }

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    // The whole bitmap is mapped onto Rect, so StretchCopy scales it; drawing onto this bitmap's
    // own canvas reads from a copy there.
    ACanvas->StretchCopy(Rect, *this, vcl::Rect(0, 0, FImage.width, FImage.height));
}

} // namespace vcl
