// ZynVolume in a real window on a private Xvfb server: the white view, the surface the timer
// fills in the middle, the level surfaces switched on, the menu bar above.
#include <gtest/gtest.h>

#include "VolumeMain.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_ZYNVOLUME_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<zynvolume::TForm1> window;
    ASSERT_TRUE(window.Open(zynvolume::Form1));
    zynvolume::TForm1* form = window.form;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;

    Rgb corner{}, middle{};
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        corner = WindowPixel(x, viewWindow, 3, 3);
        middle = WindowPixel(x, viewWindow, w / 2, h / 2);
        return corner.r > 240 && corner.g > 240 && middle.r + middle.g + middle.b < 600;
    })) << corner.r << " middle " << middle.r << "," << middle.g << "," << middle.b;
    EXPECT_GT(form->ZynTimer1->Tag(), 0);

    form->ShowLevels1->Click();
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        return form->LevVol2->Points()->Count() > 0;
    }));

    EXPECT_TRUE(window.MenuBarShown());
    window.Close();
}

} // namespace

TEST(ZynVolumeXvfb, AnimatesTheSurfaceInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
