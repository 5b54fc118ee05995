// Shared by the demos' headless tests: a fixture that shows a program's main form from its
// resource, and pixels of a view's offscreen surface read back after a frame, with y counted
// from the top as in window coordinates (one pixel, or a whole frame painted now).
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "Zynstartup.h"
#include "Zynview.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "support/ViewFixture.h"

namespace demotest {

using zyntest::ViewPixel;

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

// The form of class TForm, shown, with its view (ZynView1 unless named) active.
template <class TForm, zyn::TZynView* TForm::*View = &TForm::ZynView1>
class ShownForm : public ::testing::Test {
protected:
    void SetUp() override {
        zyn::ZynInitialize();
        form = vcl::NewForm<TForm>(nullptr);
        form->Show();
        ASSERT_TRUE((form->*View)->Active());
    }
    void TearDown() override {
        form->Free();
        vcl::Backend().ProcessMessages();
    }
    TForm* form = nullptr;
};

} // namespace demotest
