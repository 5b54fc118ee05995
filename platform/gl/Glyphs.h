// Glyph display lists from system fonts (fontconfig + FreeType): bitmap glyphs for 2D text and
// extruded outline glyphs for 3D text. Character codes are bytes, mapped through code page 1252.
#pragma once

#include "gl/GLPlatform.h"
#include "graphics/Font.h"

#include <cstdint>

namespace vcl::gl {

// The font the glyph services take is the graphics layer's plain description (TFont's
// Description()): face name, em height in pixels for bitmap glyphs (a negative height counts
// like a positive one), bold, italic. Outline glyphs are always one em high (em = 1.0).
using FontDesc = TFontDescription;

// POINTFLOAT and GLYPHMETRICSFLOAT: the metrics of one outline glyph in em units.
struct POINTFLOAT {
    float x = 0;
    float y = 0;
};
struct GLYPHMETRICSFLOAT {
    float gmfBlackBoxX = 0;      // width of the glyph's bounding box
    float gmfBlackBoxY = 0;      // height of the glyph's bounding box
    POINTFLOAT gmfptGlyphOrigin; // upper left corner of the box relative to the origin
    float gmfCellIncX = 0;       // advance
    float gmfCellIncY = 0;
};

constexpr int WGL_FONT_LINES = 0;
constexpr int WGL_FONT_POLYGONS = 1;

// Selects a font into a device context (any kind); the glyph services use the selected font, or
// the default sans face of 16 pixels when none was selected.
bool SelectFont(HDC dc, const FontDesc& font);

// Builds `count` display lists from `listBase` on, one per byte code first..first+count-1: each
// draws the glyph with glBitmap at the raster position and advances it by the glyph's advance.
// Needs a current context. Control codes and the undefined bytes of code page 1252 get lists that
// draw and move nothing.
// False when no context is current, the range leaves 0..255 or the font cannot be loaded.
bool UseFontBitmaps(HDC dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase);

// Builds `count` display lists from `listBase` on: each draws the glyph outline of byte code
// first+i in em units, flattened so no chord leaves the curve by more than `deviation` (0: one
// font design unit), as polygons (front face at z = 0, back face at z = -extrusion, and the sides)
// or as line loops, then translates by the glyph's advance along x. Fills metrics[i] when
// `metrics` is not null. Needs a current context; false as for UseFontBitmaps, or when the face
// has no outlines, `deviation` is negative or `extrusion` is negative or not finite.
bool UseFontOutlines(HDC dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase,
                     float deviation, float extrusion, int format, GLYPHMETRICSFLOAT* metrics);

} // namespace vcl::gl
