// Project in a real window on a private Xvfb server: the timer animates the caster, the shadow
// shows darkened floor pixels in the view's X window, and the menu bar sits above.
#include <gtest/gtest.h>

#include "Shadow.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_PROJECT_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<project::TForm1> window;
    ASSERT_TRUE(window.Open(project::Form1));
    project::TForm1* form = window.form;
    Display* x = window.x;
    // The timer runs from the loop's idle time: the caster goes round.
    ASSERT_TRUE(PumpUntil([] { return project::Phase >= 100; }));

    // Somewhere in the lower half the floor is darkened to 30 %: look for a run of pixels
    // whose left neighbour is lit floor more than twice as bright.
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;
    XSync(x, False);
    XImage* image = XGetImage(x, viewWindow, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int edges = 0;
    for (int y = h / 2; y < h; y += 4)
        for (int px = 1; px < w; ++px) {
            const unsigned long a = XGetPixel(image, px - 1, y), b = XGetPixel(image, px, y);
            const int ra = int((a & image->red_mask) >> 16), rb = int((b & image->red_mask) >> 16);
            if (ra > 120 && rb * 2 < ra && rb > 10) ++edges;
        }
    XDestroyImage(image);
    EXPECT_GT(edges, 3);

    EXPECT_TRUE(window.MenuBarShown());
    window.Close(form->Exit1);
}

} // namespace

TEST(ProjectXvfb, AnimatesTheShadowInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
