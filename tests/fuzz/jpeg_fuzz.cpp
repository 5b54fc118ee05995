// Fuzz target: the JPEG loader, directly and through a picture's content sniffing.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "sysutils/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vcl::TJPEGImage jpeg;
    try {
        jpeg.LoadFromMemory(data, size);
    } catch (const vcl::EInvalidGraphic&) {
        return 0;
    }
    vcl::TBitmap bitmap;
    bitmap.Assign(&jpeg);
    (void)bitmap.GetPixel(0, 0);
    return 0;
}
