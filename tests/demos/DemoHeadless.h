// Shared by the demos' headless tests: pixels of a view's offscreen surface, read back after
// a frame, with y counted from the top as in window coordinates.
#pragma once

#include <GL/gl.h>

#include "Zynview.h"
#include "support/GLFixture.h"

namespace demotest {

inline zyntest::Rgba ViewPixel(zyn::TZynView* View, int x, int y) {
    zyntest::Rgba c;
    View->SetCurrent(true);
    glReadPixels(x, View->ClientHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    View->SetCurrent(false);
    return c;
}

} // namespace demotest
