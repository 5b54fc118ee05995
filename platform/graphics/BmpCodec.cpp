/*
 * Decode parses a bitmap file in a fixed order (signature, header, checks of size, depth and
 * compression, colour masks, palette, pixel rows), testing each length against the input before it
 * reads or allocates. Rows always end up bottom-up and padded to Stride, with top-down files
 * flipped while copying, so an Image has a single layout whatever the file used. Encode writes the
 * reverse: a 14-byte file header, a 40-byte info header, the palette as four-byte entries and the
 * stored rows. Stride is shared by both directions and by TBitmap.
 */
#include "graphics/BmpCodec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sysutils/Exceptions.h"

namespace vcl::bmp {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Values of the header's compression field.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;

[[noreturn]] void Fail(const std::string& why) {
    throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

// Little-endian reads from a byte range whose bounds the caller has checked.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Takes the same bits as signed, so bytes FF FF FF FF read as -1; this is how a negative, top-down
// height arrives.
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Two little-endian halves, low half first, give the four bytes lowest first.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Header {
    int32_t width = 0;
    int32_t height = 0;  // positive: bottom-up; negative: top-down
    int bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    uint32_t headerSize = 0;
    // 4 for info headers; ReadHeader sets 3 for the 12-byte core header, whose entries are B, G, R
    // triples.
    size_t paletteEntrySize = 4;
};

Header ReadHeader(const uint8_t* data, size_t size) {
    // The header-size field follows the 14-byte file header, so at least 18 bytes are needed to
    // read it.
    if (size < kFileHeaderSize + 4) Fail("file too short");
    Header h;
    h.headerSize = U32(data + kFileHeaderSize);
    const uint8_t* p = data + kFileHeaderSize;
    // Core headers hold unsigned 16-bit width and height and no compression or colour count, so
    // compression stays kRgb and colorsUsed 0.
    if (h.headerSize == kCoreHeaderSize) {
        if (size < kFileHeaderSize + kCoreHeaderSize) Fail("header truncated");
        h.width = U16(p + 4);
        h.height = U16(p + 6);
        h.bitCount = U16(p + 10);
        h.paletteEntrySize = 3;
        return h;
    }
    // Any header from 40 to 4096 bytes is read through its first 40 bytes; longer versions are
    // skipped over because the palette is found by headerSize.
    if (h.headerSize < kInfoHeaderSize || h.headerSize > 4096) Fail("unknown header size");
    // size is at least 18 here, so the subtraction cannot wrap.
    if (size - kFileHeaderSize < h.headerSize) Fail("header truncated");
    h.width = I32(p + 4);
    h.height = I32(p + 8);
    h.bitCount = U16(p + 14);
    h.compression = U32(p + 16);
    h.colorsUsed = U32(p + 32);
    return h;
}

// Height may be negative (top-down) but not zero, and its magnitude is bounded like the width.
void CheckHeader(const Header& h) {
    if (h.width <= 0 || h.width > kMaxDimension) Fail("width out of range");
    if (h.height == 0 || h.height < -kMaxDimension || h.height > kMaxDimension)
        Fail("height out of range");
    if (h.headerSize == kCoreHeaderSize && h.height < 0) Fail("height out of range");
    switch (h.bitCount) {
    case 1: case 4: case 8: case 24: case 32: break;
    default: Fail("unsupported bit depth " + std::to_string(h.bitCount));
    }
    if (h.compression == kRle4 || h.compression == kRle8)
        Fail("RLE compressed bitmaps are not supported");
    // Apart from no compression, only bit fields at 32 bits pass.
    if (h.compression != kRgb && !(h.compression == kBitFields && h.bitCount == 32))
        Fail("unsupported compression " + std::to_string(h.compression));
}

// A 32-bit BI_BITFIELDS file is read only with the standard masks (8 bits each, B G R order).
void CheckBitFields(const uint8_t* data, size_t size) {
    const size_t at = kFileHeaderSize + kInfoHeaderSize;  // masks follow the 40-byte part
    // Masks sit at byte 54, so the file needs at least 66 bytes.
    if (size < at + 12) Fail("colour masks truncated");
    if (U32(data + at) != 0x00FF0000u || U32(data + at + 4) != 0x0000FF00u ||
        U32(data + at + 8) != 0x000000FFu)
        Fail("unsupported colour masks");
}

std::vector<TColor> ReadPalette(const uint8_t* data, size_t size, const Header& h) {
    if (h.bitCount > 8) return {};
    const uint32_t maxColors = 1u << h.bitCount;
    // A colour count of 0 means the full 2^bitCount entries.
    uint32_t count = h.colorsUsed == 0 ? maxColors : h.colorsUsed;
    if (count > maxColors) Fail("palette too large");
    const size_t at = kFileHeaderSize + h.headerSize;
    // Dividing the bytes left rather than multiplying the count cannot overflow; an 8-bit palette
    // of 4-byte entries needs 1024 bytes.
    if ((size - at) / h.paletteEntrySize < count) Fail("palette truncated");
    std::vector<TColor> palette(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = data + at + size_t(i) * h.paletteEntrySize;
        palette[i] = RGB(q[2], q[1], q[0]);
    }
    // Indices past a short palette read as black rather than outside it.
    palette.resize(maxColors, clBlack);
    return palette;
}

// Used only when the file's pixel offset is 0; the 12 mask bytes of a 32-bit bit-fields file with
// a 40-byte header sit where a palette would.
size_t PaletteBytes(const Header& h) {
    if (h.bitCount > 8) return h.compression == kBitFields && h.headerSize == kInfoHeaderSize ? 12 : 0;
    const size_t count = h.colorsUsed == 0 ? (size_t(1) << h.bitCount) : h.colorsUsed;
    return count * h.paletteEntrySize;
}

} // namespace

// Computed in 64 bits, rounded up to a multiple of 32 bits, then turned into bytes: width 3 at 24
// bits is 72 bits, so 12 bytes; width 10 at 1 bit gives 4 bytes. Negative widths count as 0.
size_t Stride(int32_t width, int bitCount) {
    const uint64_t bits = uint64_t(width < 0 ? 0 : width) * uint64_t(bitCount);
    return static_cast<size_t>((bits + 31) / 32 * 4);
}

Decoded Decode(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') Fail("missing BM signature");
    const Header h = ReadHeader(data, size);
    CheckHeader(h);
    if (h.compression == kBitFields) CheckBitFields(data, size);

    Decoded result;
    Image& image = result.image;
    image.width = h.width;
    // Only the magnitude is kept; the sign picks the row order below.
    image.height = h.height < 0 ? -h.height : h.height;
    image.bitCount = h.bitCount;
    image.palette = ReadPalette(data, size, h);

    // Pixel data starts at the file header's offset; writers that leave it 0 put it right
    // after the palette.
    size_t offset = U32(data + 10);
    if (offset == 0) offset = kFileHeaderSize + h.headerSize + PaletteBytes(h);
    // From here offset <= size, so size - offset cannot wrap.
    if (offset > size) Fail("pixel offset past the end of the file");

    const size_t stride = Stride(image.width, image.bitCount);
    const size_t rows = static_cast<size_t>(image.height);
    const size_t lastRowBytes = (size_t(image.width) * size_t(image.bitCount) + 7) / 8;
    // Height is nonzero, so rows - 1 is safe. Example: width 3 at 24 bits with 2 rows has stride
    // 12 and a last row of 9 bytes, so 21 bytes are needed.
    const size_t needed = stride * (rows - 1) + lastRowBytes;  // last row's padding may be missing
    if (size - offset < needed) Fail("pixel data truncated");

    image.bits.assign(stride * rows, 0);
    const uint8_t* src = data + offset;
    for (size_t r = 0; r < rows; ++r) {
        // In a top-down file, file row 0 is the top and goes to memory row rows - 1.
        const size_t srcRow = h.height < 0 ? rows - 1 - r : r;  // top-down files flip here
        // Only the last file row can be short; the check above makes this at least its pixel
        // bytes, and missing padding stays zero.
        const size_t n = std::min(stride, size - offset - srcRow * stride);
        std::memcpy(image.bits.data() + r * stride, src + srcRow * stride, n);
    }
    // Capped at size when the last row's padding is missing.
    result.consumed = std::min(size, offset + stride * rows);
    return result;
}

// Always a 40-byte header, no compression and a positive height, so 32-bit images are saved with
// their fourth byte as stored.
std::vector<uint8_t> Encode(const Image& image) {
    const size_t stride = Stride(image.width, image.bitCount);
    const size_t paletteCount = image.bitCount <= 8 ? image.palette.size() : 0;
    const size_t offset = kFileHeaderSize + kInfoHeaderSize + paletteCount * 4;
    const size_t imageBytes = stride * size_t(image.height);
    std::vector<uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // File header: total size, two reserved words written as one zero, pixel offset; then the info
    // header: its size, width, height, one plane, depth, compression, image size, two zero
    // resolutions, colours used and colours important.
    Put32(out, static_cast<uint32_t>(offset + imageBytes));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(image.bitCount));
    Put32(out, kRgb);
    Put32(out, static_cast<uint32_t>(imageBytes));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(paletteCount));
    Put32(out, 0);
    for (size_t i = 0; i < paletteCount; ++i) {
        const TColor c = image.palette[i];
        out.push_back(GetBValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetRValue(c));
        out.push_back(0);
    }
    // Exactly stride * height bytes of rows follow the palette.
    out.insert(out.end(), image.bits.begin(), image.bits.begin() + static_cast<long>(imageBytes));
    return out;
}

} // namespace vcl::bmp
