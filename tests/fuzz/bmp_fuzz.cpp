// Fuzz target: the bitmap file reader, then the loaded bitmap's use (pixels, format change,
// save) so that whatever the reader accepts is also sound to work with.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "sysutils/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vcl::TBitmap bitmap;
    try {
        bitmap.LoadFromMemory(data, size);
    } catch (const vcl::EInvalidGraphic&) {
        return 0;
    }
    if (bitmap.Width() * int64_t(bitmap.Height()) > 1 << 20) return 0;  // keep runs short
    (void)bitmap.GetPixel(bitmap.Width() - 1, 0);
    (void)bitmap.DIBits32();
    const std::vector<uint8_t> saved = bitmap.SaveToMemory();
    vcl::TBitmap again;
    again.LoadFromMemory(saved.data(), saved.size());
    bitmap.SetPixelFormat(bitmap.PixelFormat() == vcl::pf24bit ? vcl::pf8bit : vcl::pf24bit);
    return 0;
}
