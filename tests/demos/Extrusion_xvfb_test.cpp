// Extrusion in a real window on a private Xvfb server: the form centred on the screen, the
// navy view turning its objects from the timer, the sphere after three presses, the menu bar.
#include <gtest/gtest.h>

#include "ExtrusionMain.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_EXTRUSION_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<extrusion::TForm1> window;
    ASSERT_TRUE(window.Open(extrusion::Form1));
    extrusion::TForm1* form = window.form;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;

    // The timer runs from the application's idle event and turns the outline.
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        return form->Polygon->Transformation()->Rotation()->X() >= 15;
    }));
    Rgb corner{};
    EXPECT_TRUE(PumpUntil([&] {
        corner = WindowPixel(x, viewWindow, 5, 5);
        return corner.r < 10 && corner.g < 10 && corner.b > 110;
    })) << corner.r << "," << corner.g << "," << corner.b;

    // Xlib names a macro Button1: the button is found by its name.
    auto* next = static_cast<TButton*>(form->FindComponent("Button1"));
    for (int i = 0; i < 3; ++i) next->Click();
    ASSERT_TRUE(form->Sphere->Enabled());
    Rgb centre{};
    EXPECT_TRUE(PumpUntil([&] {
        centre = WindowPixel(x, viewWindow, w / 2, h / 2);
        return centre.g > 30;
    })) << centre.r << "," << centre.g << "," << centre.b;

    EXPECT_TRUE(window.MenuBarShown());
    window.Close();
}

} // namespace

TEST(ExtrusionXvfb, TurnsTheObjectsInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
