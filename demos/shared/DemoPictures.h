// Helpers for the pictures the demonstration programs draw at start-up in place of pictures
// stored in their forms: a repeatable grain and colours from fractions.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Bitmap.h"

namespace demos {

// A repeatable grain in 0..1 for pixel (x, y): the pictures look the same on every start.
double Grain(uint32_t x, uint32_t y, uint32_t seed);

// A colour from red, green and blue in 0..1 (clamped).
vcl::TColor Rgb(double r, double g, double b);
inline vcl::TColor Grey(double v) { return Rgb(v, v, v); }

// An empty 24-bit picture of the given size.
std::unique_ptr<vcl::TBitmap> NewPicture(int width, int height);

} // namespace demos
