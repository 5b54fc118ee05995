// The faces that tests of glyphs and text draw with, pinned by file: which face a name such as
// "Arial" resolves to depends on the fonts a machine has, and glyph shapes and metrics differ
// from face to face. DejaVu Sans comes with fonts-dejavu-core, which scripts/setup installs.
#pragma once

#include <cstdint>

#include "graphics/Font.h"

namespace zyntest {

inline constexpr const char* kTestFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kTestBoldFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The pinned face at an em height of `pixels`; `bold` picks its bold file.
inline vcl::TFontDescription TestFace(int32_t pixels, bool bold = false) {
    return {bold ? kTestBoldFaceFile : kTestFaceFile, pixels, bold, false};
}

} // namespace zyntest
