// A headless form with a connected TZynView, for the view and canvas tests. The form's window
// is created at once, so the view's offscreen window surface and its context exist; frames are
// painted with Paint() (through Repaint) and read back from the view's own surface.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "forms/Backend.h"
#include "forms/Forms.h"
#include "support/GLFixture.h"
#include "Zynstartup.h"
#include "Zynview.h"

namespace zyntest {

// A pixel of the view's surface, y from the top.
inline Rgba ViewPixel(zyn::TZynView* v, int x, int y) {
    Rgba c;
    v->SetCurrent(true);
    glReadPixels(x, v->ClientHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    v->SetCurrent(false);
    return c;
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zyn::ZynInitialize();
        form = new vcl::TForm(nullptr);
        form->SetBounds(0, 0, 500, 400);
        view = NewView();
        form->HandleNeeded();
        ASSERT_TRUE(view->Active()) << "no OpenGL context for the view";
    }
    void TearDown() override {
        form->Free();
        vcl::Backend().ProcessMessages();
    }

    zyn::TZynView* NewView(int w = 400, int h = 250) {
        auto* v = new zyn::TZynView(form);
        v->SetParent(form);
        v->SetBounds(0, 0, w, h);
        return v;
    }

    // Paints one frame now.
    void Paint(zyn::TZynView* v = nullptr) { (v ? v : view)->PaintControl(); }

    static Rgba PixelAt(zyn::TZynView* v, int x, int y) { return ViewPixel(v, x, y); }
    Rgba PixelAt(int x, int y) const { return PixelAt(view, x, y); }

    vcl::TForm* form = nullptr;
    zyn::TZynView* view = nullptr;
};

inline const Rgba kBlack{0, 0, 0, 255};
inline const Rgba kRed{255, 0, 0, 255};
inline const Rgba kGreen{0, 255, 0, 255};
inline const Rgba kBlue{0, 0, 255, 255};

} // namespace zyntest
