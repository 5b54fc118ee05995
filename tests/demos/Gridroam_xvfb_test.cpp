// Gridroam in a real window on a private Xvfb server: the form from its resource, the maze
// drawn into the view's X window, a key that turns the player, and the menu bar above.
#include <gtest/gtest.h>

#include "Mainwindow.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_GRIDROAM_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<gridroam::TForm1> window;
    ASSERT_TRUE(window.Open(gridroam::Form1, &gridroam::TForm1::MazeView));
    gridroam::TForm1* form = window.form;
    zyn::TZynView* view = form->MazeView;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;

    // Walls to the left and right of the corridor, the minimap's clear centre, its frame.
    Rgb wall{}, map{};
    for (int frame = 0; frame < 5; ++frame) view->InvalidateGL();
    EXPECT_TRUE(PumpUntil([&] {
        wall = WindowPixel(x, viewWindow, w / 16, h / 2);
        map = WindowPixel(x, viewWindow, 86, 86);
        return wall.r > wall.g + 8 && map.r > 230;
    })) << wall.r << "," << wall.g << "," << wall.b << " map " << map.r;

    uint16_t key = VK_RIGHT;
    form->FormKeyDown(form, key, {});
    EXPECT_EQ(form->Heading(), 3);
    EXPECT_TRUE(PumpUntil([&] { return WindowPixel(x, viewWindow, w / 2, h / 2).r > 60; }));

    EXPECT_TRUE(window.MenuBarShown());
    window.Close(form->Exit1);
}

} // namespace

TEST(GridroamXvfb, ShowsTheMazeInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
