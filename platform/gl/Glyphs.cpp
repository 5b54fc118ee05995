// Glyph display lists from fontconfig + FreeType.
#include "gl/GLState.h"

namespace vcl::gl {

bool SelectFont(HDC handle, const FontDesc& font) {
    DeviceContext* dc = Platform::Get().dc(handle);
    if (!dc) return false;
    dc->font = font;
    return true;
}

char32_t CodePage1252ToUnicode(std::uint8_t code) { return code; }
std::string FindFontFile(const FontDesc&) { return {}; }
bool UseFontBitmaps(HDC, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool UseFontOutlines(HDC, std::uint32_t, std::uint32_t, std::uint32_t, float, float, int,
                     GLYPHMETRICSFLOAT*) {
    return false;
}

} // namespace vcl::gl
