// Reading and writing Windows bitmap files (BITMAPFILEHEADER followed by a BITMAPCOREHEADER,
// BITMAPINFOHEADER or one of its longer versions), 1, 4, 8, 24 and 32 bits per pixel,
// uncompressed. Every size, count and offset of the file is checked against the file's length
// and the image size limit before anything is allocated; a bad file raises EInvalidGraphic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Colors.h"

namespace vcl::bmp {

// Largest width or height accepted from a file or set on a bitmap.
constexpr int32_t kMaxDimension = 16384;

// A device-independent image: rows bottom-up (the first row in memory is the bottom row of
// the picture), each row padded to a multiple of four bytes. Pixels of 24 and 32 bits are
// stored B, G, R (, A); indexed pixels refer to `palette` (TColor values).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    int bitCount = 32;
    std::vector<TColor> palette;
    std::vector<uint8_t> bits;
};

// Bytes per row for the given width and depth (rows padded to four bytes).
size_t Stride(int32_t width, int bitCount);

struct Decoded {
    Image image;
    size_t consumed = 0;  // bytes of the input the bitmap file occupies
};

// Decodes a bitmap file starting at data[0]. Raises EInvalidGraphic for anything malformed.
Decoded Decode(const uint8_t* data, size_t size);

// Encodes an image as a bitmap file with a BITMAPINFOHEADER, bottom-up.
std::vector<uint8_t> Encode(const Image& image);

} // namespace vcl::bmp
