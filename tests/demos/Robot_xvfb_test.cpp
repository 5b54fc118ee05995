// Robot in a real window on a private Xvfb server: the timer drives the robot, the view shows
// the fogged scene with its instruments, the about text centres on the main form, and the
// window's close button ends the program's main form.
#include <gtest/gtest.h>

#include "Main.h"
#include "Unit2.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_ROBOT_XVFB_CHILD";

void SendCloseRequest(Display* x, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &e);
    XFlush(x);
}

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    zyn::ZynInitialize();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Application->CreateForm(robot::Form1);
    Application->CreateForm(robot::Form2);
    robot::TForm1* form = robot::Form1;
    // The boxes stand in random places; one right in front of the robot would hide the fog
    // and keep it turning. Out in a corner they leave the view to the checks below.
    for (auto& o : robot::Obstacles) o = {0.95, 0.95, 0, 0.02, 0.06, 0.02};
    form->Show();
    zyn::TZynView* view = form->ZynView1;
    ASSERT_TRUE(PumpUntil([&] { return view->Active() && view->NativeWindow() != 0; }));
    // The timer runs from idle time: the robot speeds up (or turns away from a box).
    ASSERT_TRUE(PumpUntil([] { return robot::Speed > 0.001 || robot::TurnCounter > 0; }));

    // The fog colour fills the distance; the speed bar shows red over its yellow panel.
    const Window viewWindow = view->NativeWindow();
    const int w = view->ClientWidth();
    Rgb sky{}, bar{};
    EXPECT_TRUE(PumpUntil([&] {
        sky = WindowPixel(x, viewWindow, w / 8, 20);
        bar = WindowPixel(x, viewWindow, 8, 42);
        return std::abs(sky.r - 0x55) < 12 && std::abs(sky.b - 0x88) < 12 && bar.r > bar.g + 30;
    })) << sky.r << "," << sky.g << "," << sky.b << " bar " << bar.r << "," << bar.g;
    const Window top = TopLevelOf(x, viewWindow);
    EXPECT_TRUE(LooksLikeMenuBar(WindowPixel(x, top, form->Width() - 10, 5)));

    // The about text, owned by the application, centres on the main form.
    robot::Form2->Show();
    EXPECT_EQ(robot::Form2->Left(), form->Left() + (form->Width() - robot::Form2->Width()) / 2);
    Application->ProcessMessages();
    robot::Form2->Close();

    SendCloseRequest(x, top);
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    Application->ProcessMessages();
    XCloseDisplay(x);
}

} // namespace

TEST(RobotXvfb, DrivesInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}
