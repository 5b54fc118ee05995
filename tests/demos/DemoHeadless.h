// Shared by the demos' headless tests: a fixture that shows a program's main form from its
// resource, and pixels of a view's offscreen surface read back after a frame, with y counted
// from the top as in window coordinates.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "Zynstartup.h"
#include "Zynview.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "support/GLFixture.h"

namespace demotest {

inline zyntest::Rgba ViewPixel(zyn::TZynView* View, int x, int y) {
    zyntest::Rgba c;
    View->SetCurrent(true);
    glReadPixels(x, View->ClientHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    View->SetCurrent(false);
    return c;
}

// The form of class TForm, shown, with its view ZynView1 active.
template <class TForm>
class ShownForm : public ::testing::Test {
protected:
    void SetUp() override {
        zyn::ZynInitialize();
        form = vcl::NewForm<TForm>(nullptr);
        form->Show();
        ASSERT_TRUE(form->ZynView1->Active());
    }
    void TearDown() override {
        form->Free();
        vcl::Backend().ProcessMessages();
    }
    TForm* form = nullptr;
};

} // namespace demotest
