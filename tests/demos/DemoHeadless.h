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
#include "support/ViewFixture.h"

namespace demotest {

using zyntest::ViewPixel;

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
