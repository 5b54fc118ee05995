// Shared by the demos' headless tests: one frame of a view painted now and read back from its
// offscreen surface.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "Zynview.h"
#include "support/GLFixture.h"

namespace demotest {

// Paints a frame of View and returns its pixels, rows from the top.
inline std::vector<zyntest::Rgba> PaintAndRead(zyn::TZynView* View) {
    View->PaintControl();
    const int w = View->ClientWidth(), h = View->ClientHeight();
    std::vector<zyntest::Rgba> bottomUp(size_t(w) * h);
    View->SetCurrent(true);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    View->SetCurrent(false);
    std::vector<zyntest::Rgba> rows(bottomUp.size());
    for (int y = 0; y < h; ++y) std::copy_n(&bottomUp[size_t(h - 1 - y) * w], w, &rows[size_t(y) * w]);
    return rows;
}

} // namespace demotest
