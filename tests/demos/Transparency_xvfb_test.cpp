// Transparency in a real window on a private Xvfb server: the textured background at the
// view's corner, the lime sphere at its middle, the side panel beside it, a mode switch
// through the combo box, the menu bar above.
#include <gtest/gtest.h>

#include "TransparencyMain.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_TRANSPARENCY_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<transparency::TForm1> window;
    ASSERT_TRUE(window.Open(transparency::Form1));
    transparency::TForm1* form = window.form;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;

    // The top-left corner of the board is orange, the middle lime over the background.
    Rgb corner{}, middle{};
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        corner = WindowPixel(x, viewWindow, 2, 2);
        middle = WindowPixel(x, viewWindow, w / 2, h / 2);
        return corner.r > 180 && corner.b < 80 && middle.g > middle.r + 30;
    })) << corner.r << "," << corner.g << "," << corner.b << " middle " << middle.r << ","
        << middle.g << "," << middle.b;
    EXPECT_GT(form->ZynTorus1->Transformation()->Rotation()->Y(), 0);

    // Opaque: the lit lime alone, much greener than the half-transparent mix.
    form->CBTrans->SelectItem(zyn::tmNone);
    Rgb opaque{};
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        opaque = WindowPixel(x, viewWindow, w / 2, h / 2);
        return opaque.g > middle.g + 20 && opaque.r + 20 < middle.r;
    })) << opaque.r << "," << opaque.g << "," << opaque.b;

    EXPECT_TRUE(window.MenuBarShown());
    window.Close();
}

} // namespace

TEST(TransparencyXvfb, BlendsTheSphereOverTheBackgroundInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
