// Robot in a real window on a private Xvfb server: the timer drives the robot, the view shows
// the fogged scene with its instruments, the wheels turn in their places on the robot, the about
// text centres on the main form, and the window's close button ends the program's main form.
#include <gtest/gtest.h>

#include <GL/glu.h>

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

// Seen from close behind the robot, each spun wheel is where its hub sits on the robot: the
// pixel on which the middle of its axle projects changes when that wheel alone is switched off.
void WheelsTurnInTheirPlaces(Display* x, robot::TForm1* form) {
    form->ZynTimer1->Enabled = false;  // still frames from here on
    form->OverviewCam1->Click();       // all four wheels shown
    zyn::TZynView* view = form->ZynView1;
    view->SetCamera(form->OverviewCam);
    const zyn::TZynTranslation* at = form->RoboNode->Transformation()->Translation();
    zyn::TZynTranslation* eye = form->OverviewCam->Transformation()->Translation();
    eye->SetX(-at->X());  // 0.2 above and behind, looking down 45 degrees
    eye->SetY(-0.2f);
    eye->SetZ(-(at->Z() + 0.2f));
    form->RoboNode->Transformation()->Rotation()->SetY(0);
    // The robot's own frame as the window pass renders it.
    GLdouble modelview[16]{}, projection[16]{};
    GLint viewport[4]{};
    form->RoboNode->OnBeforeRender = [&](zyn::TZynCustomView*) {
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    };
    view->PaintControl();
    const Window window = view->NativeWindow();
    for (zyn::TZynCylinder* wheel : {form->Wheel1, form->Wheel2, form->Wheel3, form->Wheel4}) {
        SCOPED_TRACE(wheel->Name());
        EXPECT_NE(wheel->Transformation()->Rotation()->Z(), 0);
        const zyn::TZynTranslation* hub = wheel->Transformation()->Translation();
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(hub->X() + 0.01, hub->Y(), hub->Z(), modelview, projection, viewport, &wx, &wy, &wz);
        // A frame reaches the server some time after its swap: paint until the pixel settles.
        auto pixel = [&] {
            Rgb last{-1, -1, -1}, now{};
            PumpUntil([&] {
                view->PaintControl();
                now = WindowPixel(x, window, int(wx), viewport[3] - 1 - int(wy));
                const bool same = now.r == last.r && now.g == last.g && now.b == last.b;
                last = now;
                return same;
            });
            return now;
        };
        const Rgb with = pixel();
        wheel->SetEnabled(false);
        const Rgb without = pixel();
        wheel->SetEnabled(true);
        EXPECT_GT(std::abs(with.r - without.r) + std::abs(with.g - without.g) + std::abs(with.b - without.b), 30)
            << with.r << "," << with.g << "," << with.b << " / " << without.r << "," << without.g << ","
            << without.b;
    }
    form->RoboNode->OnBeforeRender.Clear();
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
    WheelsTurnInTheirPlaces(x, form);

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
