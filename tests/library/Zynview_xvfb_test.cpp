// A view in a real FLTK window on a private Xvfb server: a form with the view is shown, the view
// renders a known scene, and the window's contents are read back from the X server.
//
// The back end is chosen once per process and the suite runs headless, so the test starts Xvfb
// and runs itself again in a child process on that display (ZYN_VIEW_XVFB_CHILD set). Skips
// when Xvfb is not installed.
#include <gtest/gtest.h>

#include "support/Xvfb.h"

#include <GL/gl.h>

#include "forms/Backend.h"
#include "forms/Forms.h"
#include "Zynstartup.h"
#include "Zynview.h"

// After the library headers: Xlib's macros clash with names used there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/XEvents.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vcl;
using namespace zyn;

namespace {

constexpr const char* kChildVar = "ZYN_VIEW_XVFB_CHILD";

bool PumpUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 400; ++i) {
        if (Done()) return true;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    ZynInitialize();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);

    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 300, 200);
    auto* view = new TZynView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, 200, 100);
    view->SetBackgroundColor(0xFF0000);  // blue
    int frames = 0;
    view->OnRender = [&](TZynView*) {
        ++frames;
        // The left half red, in window coordinates.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glRectf(-1, -1, 0, 1);
    };
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return view->Active() && view->NativeWindow() != 0; }));
    view->InvalidateGL();
    ASSERT_TRUE(PumpUntil([&] { return frames > 0; }));
    XSync(x, False);

    const unsigned long window = view->NativeWindow();
    zyntest::Rgb left{}, right{};
    PumpUntil([&] {
        left = zyntest::WindowPixel(x, window, 50, 50);
        right = zyntest::WindowPixel(x, window, 150, 50);
        return left.r > 200 && right.b > 200;
    });
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 50);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 50);

    form->Free();
    Application->ProcessMessages();
    XCloseDisplay(x);
}

} // namespace

TEST(ViewXvfb, RendersAKnownSceneInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "640x480x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
