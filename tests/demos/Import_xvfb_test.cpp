// Import in a real window on a private Xvfb server: the empty scene with its axis cross, a 3DS
// cube loaded into it, the progress window centred on the main window, the menu bar above.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ImportMain.h"
#include "ImportProgress.h"
#include "support/Writer3ds.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_IMPORT_XVFB_CHILD";

// Pixels of a 16 x 16 sample grid over the view that differ from its corner's colour (the
// cube's faces turned from the light are dark, but not black).
int DrawnSamples(Display* x, Window w, int width, int height) {
    const Rgb back = WindowPixel(x, w, 1, 1);
    int drawn = 0;
    for (int i = 1; i < 16; ++i)
        for (int j = 1; j < 16; ++j) {
            const Rgb c = WindowPixel(x, w, width * i / 16, height * j / 16);
            drawn += std::abs(c.r - back.r) + std::abs(c.g - back.g) + std::abs(c.b - back.b) > 8;
        }
    return drawn;
}

void RunOnDisplay() {
    ShownWindow<importdemo::TForm1> window;
    ASSERT_TRUE(window.Open(importdemo::Form1));
    Application->CreateForm(importdemo::Form2);
    importdemo::TForm1* form = window.form;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;
    int settle = 0;
    PumpUntil([&] { return ++settle > 30; });  // let the first frames settle
    const int empty = DrawnSamples(x, viewWindow, w, h);

    char pattern[] = "/tmp/zyn_import_xvfb_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    zyn3ds::Save(folder + "/cube.3ds", zyn3ds::SampleScene());
    form->Zyn3DS1->LoadFromFile(folder + "/cube.3ds");
    std::filesystem::remove_all(folder);
    // The file's top view; back at the start, where the cube fills the upper right.
    form->ZynPerspectiveCamera1->Transformation()->Rotation()->SetValues(0, 0, 0);
    form->ZynPerspectiveCamera1->Transformation()->Translation()->SetValues(0, 0, 2);
    form->ZynView1->InvalidateGL();
    int loaded = 0;
    EXPECT_TRUE(PumpUntil([&] {
        loaded = DrawnSamples(x, viewWindow, w, h);
        return loaded > empty + 10;
    })) << empty << " -> " << loaded;

    // The progress window stands in the middle of the main window.
    importdemo::TForm2* progress = importdemo::Form2;
    progress->Show();
    ASSERT_TRUE(PumpUntil([&] { return progress->HandleAllocated(); }));
    EXPECT_NEAR(progress->Left() + progress->Width() / 2, form->Left() + form->Width() / 2, 4);
    progress->Hide();

    EXPECT_TRUE(window.MenuBarShown());
    progress->Free();
    window.Close();
}

} // namespace

TEST(ImportXvfb, ShowsALoadedSceneInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
