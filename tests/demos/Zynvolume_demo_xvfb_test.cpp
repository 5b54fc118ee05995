// ZynVolume in a real window on a private Xvfb server: the white view, the surface the timer
// fills in the middle, the level surfaces switched on, the menu bar above.
#include <gtest/gtest.h>

#include "VolumeMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_ZYNVOLUME_XVFB_CHILD";

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    zyn::ZynInitialize();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Application->CreateForm(zynvolume::Form1);
    zynvolume::TForm1* form = zynvolume::Form1;
    form->Show();
    zyn::TZynView* view = form->ZynView1;
    ASSERT_TRUE(PumpUntil([&] { return view->Active() && view->NativeWindow() != 0; }));
    const Window viewWindow = view->NativeWindow();
    const int w = view->ClientWidth(), h = view->ClientHeight();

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

    const Window top = TopLevelOf(x, viewWindow);
    EXPECT_TRUE(LooksLikeMenuBar(WindowPixel(x, top, form->Width() - 10, 5)));

    form->Close();
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    form->Free();
    Application->ProcessMessages();
    XCloseDisplay(x);
}

} // namespace

TEST(ZynVolumeXvfb, AnimatesTheSurfaceInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
