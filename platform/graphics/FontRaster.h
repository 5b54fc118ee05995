// Text rasterisation for bitmap canvases: faces found through fontconfig from a font
// description and rendered with FreeType, one byte per character through code page 1252,
// without anti-aliasing (a pixel is ink or not, so text keeps the exact font colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Font.h"

namespace vcl::fontraster {

// Unicode code point of a code page 1252 byte (undefined bytes map to themselves).
uint32_t Cp1252ToUnicode(uint8_t Byte);

// The font file for a face name and style; false when none is found. A name that is the path of
// a font file ("/...") names that file; any other name is looked up with fontconfig, the classic
// faces of form files (MS Sans Serif, Arial, Times New Roman, Courier New ...) under the name of
// FamilyFor.
bool FindFontFile(const TFontDescription& Font, std::string& Path, int& FaceIndex);

// The family looked up for a face name: for a classic face the first installed one of its
// metric-compatible or narrower substitutes (Liberation Sans Narrow for MS Sans Serif,
// Liberation Sans for Arial ...), so that texts laid out for it still fit; otherwise, or when
// none is installed, the name itself.
std::string FamilyFor(const std::string& Name);

// The em height in pixels that gives a cell (ascent + descent) of CellHeight pixels.
int32_t EmHeightForCellHeight(const TFontDescription& Font, int32_t CellHeight);

// Size of a line of text: width (the sum of the advances), height (ascent + descent) and the
// ascent (the baseline's distance from the top). A font that cannot be found or loaded
// measures 0 x 0.
struct TextMetrics {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;
};

TextMetrics MeasureText(const TFontDescription& Font, const std::string& Text);

// Renders Text with the top left of its cell at (X, Y): Plot(x, y) is called once for every
// pixel the glyphs (and the underline and strike-out lines) cover; the caller clips.
using PlotFn = void (*)(void* Context, int32_t x, int32_t y);
void RenderText(const TFontDescription& Font, bool Underline, bool StrikeOut,
                const std::string& Text, int32_t X, int32_t Y, PlotFn Plot, void* Context);

} // namespace vcl::fontraster
