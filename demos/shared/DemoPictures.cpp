/*
 * Builds the picture helpers: a grain from an integer hash of pixel and seed, a colour builder and
 * a blank 24-bit bitmap.
 */
#include "DemoPictures.h"

#include <algorithm>

namespace demos {

double Grain(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Unsigned products wrap, and the low 16 bits are divided by 65535, so the result spans 0..1
    // inclusive.
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

vcl::TColor Rgb(double r, double g, double b) {
    // Each channel is clamped before scaling, so 1.2 gives 255 and -0.1 gives 0.
    auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0); };
    return vcl::RGB(channel(r), channel(g), channel(b));
}

std::unique_ptr<vcl::TBitmap> NewPicture(int width, int height) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::pf24bit);
    bitmap->SetSize(width, height);
    return bitmap;
}

} // namespace demos
