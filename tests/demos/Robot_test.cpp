// Robot headless: the forms from their resources, timer ticks and frames driven by hand, the
// sensors, the steering and the mirror read back from the view's offscreen surface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Main.h"
#include "Unit2.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/GLFixture.h"

#include "DemoHeadless.h"
#include "sysutils/SysUtils.h"

using namespace vcl;
using namespace zyn;
using robot::TForm1;
using zyntest::Rgba;

namespace {

class Robot : public demotest::ShownForm<TForm1> {
protected:
    void SetUp() override {
        // The program's globals outlive a form; each test starts the program afresh.
        robot::StencilDrawn = false;
        robot::OverviewMode = false;
        ShownForm::SetUp();
        if (HasFatalFailure()) return;
        robot::TurnCounter = 0;
        robot::SensorDist = {};
    }
    // All obstacles tiny and out of the way in a corner behind the robot.
    void ClearTheWay() {
        for (auto& o : robot::Obstacles) o = {0.95, 0.95, 0, 0.02, 0.06, 0.02};
    }
    void Tick() {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    std::vector<Rgba> Frame() { return demotest::PaintAndRead(form->ZynView1); }
};

TEST_F(Robot, TheFormsAreBuiltFromTheirResources) {
    EXPECT_EQ(form->Caption(), "Zynar: Robot Simulation");
    EXPECT_EQ(form->Width(), 545);
    EXPECT_EQ(form->ZynView1->Camera(), form->OverviewCam);
    EXPECT_EQ(form->ZynBox2->Node(), form->RoboNode);
    EXPECT_EQ(form->RoboSphere->Node(), form->RoboNode);
    EXPECT_FALSE(form->Wheel2->Enabled());
    EXPECT_EQ(form->Wheel1->Slices(), 20);
    EXPECT_TRUE(form->RoboCam1->Checked());
    EXPECT_TRUE(form->Fulldetail1->Checked());
    EXPECT_EQ(form->ZynView1->Canvas()->Transparency, tmAlpha);

    auto* about = NewForm<robot::TForm2>(form);
    EXPECT_EQ(about->Caption(), "AboutDemo");
    EXPECT_EQ(about->Memo1->ScrollBars(), ssVertical);
    EXPECT_EQ(about->Memo1->Lines()->Count(), 18);
    EXPECT_EQ(about->Memo1->Lines()->Strings(9), "robot. ");
    EXPECT_EQ(about->Button1->ModalResult(), 1);
}

TEST_F(Robot, ObstaclesComeFromTheSeededGenerator) {
    RandSeed = 1;
    robot::ScatterObstacles();
    const auto first = robot::Obstacles;
    for (const auto& o : first) {
        EXPECT_TRUE(o.PosX >= 0.1 && o.PosX <= 0.99 && o.PosZ >= 0.1 && o.PosZ <= 0.99);
        EXPECT_TRUE(o.Width >= 0.02 && o.Width <= 0.0901 && o.Height >= 0.06 && o.Height <= 0.1501);
        EXPECT_TRUE(o.AngleY >= 0 && o.AngleY < 360);
    }
    RandSeed = 1;
    robot::ScatterObstacles();
    EXPECT_EQ(robot::Obstacles[9].PosX, first[9].PosX);
    // "New" draws another layout and leaves the robot where it is.
    const double z = form->RoboNode->Transformation()->Translation()->Z();
    form->New1->Click();
    EXPECT_NE(robot::Obstacles[0].PosX + robot::Obstacles[0].PosZ + robot::Obstacles[1].PosX,
              first[0].PosX + first[0].PosZ + first[1].PosX);
    EXPECT_EQ(form->RoboNode->Transformation()->Translation()->Z(), z);
}

TEST_F(Robot, OnAFreeWayTheSpeedSettlesNear0007) {
    ClearTheWay();
    Tick();
    EXPECT_EQ(robot::TurnCounter, -1);  // the first tick decides nothing
    EXPECT_EQ(robot::Speed, 0);
    for (int i = 0; i < 75; ++i) Tick();
    EXPECT_NEAR(robot::Speed, 0.007, 0.0006);
    EXPECT_EQ(form->RoboNode->Transformation()->Rotation()->Y(), 0);
    // It drove straight ahead (towards smaller Z), and the camera followed.
    const double z = form->RoboNode->Transformation()->Translation()->Z();
    EXPECT_LT(z, 0.3);
    EXPECT_NEAR(form->RoboCam->Transformation()->Translation()->Z(), -z, 1e-9);
    // The middle sensor sees the far wall at Z = 0 straight ahead.
    EXPECT_NEAR(robot::SensorDist[1], z, 0.02);
}

// Each wheel spins about its own axle: its hub stays at its place on the robot and its axle
// along the robot's X, however far the driving and turning have spun it.
TEST_F(Robot, WheelsSpinInPlace) {
    ClearTheWay();
    robot::Obstacles[0] = {0.5, 0.2, 0, 0.09, 0.15, 0.02};  // turns the robot on its way
    for (int i = 0; i < 60; ++i) Tick();
    ASSERT_GT(form->RoboNode->Transformation()->Rotation()->Y(), 0);
    const struct {
        TZynCylinder* wheel;
        TZynMathVector hub;
    } wheels[] = {{form->Wheel1, {-0.05, 0.02, -0.04}},
                  {form->Wheel2, {-0.05, 0.02, 0.03}},
                  {form->Wheel3, {0.03, 0.02, -0.04}},
                  {form->Wheel4, {0.03, 0.02, 0.03}}};
    for (const auto& w : wheels) {
        SCOPED_TRACE(w.wheel->Name());
        EXPECT_NE(w.wheel->Transformation()->Rotation()->Z(), 0);
        TZynMatrix m;
        m.SetIdentityMatrix();
        w.wheel->Transformation()->CalcMatrix(m);
        const TZynMathVector4d hub = m.MultVector({0, 0, 0, 1});
        const TZynMathVector4d rim = m.MultVector({0, 0, 0.02, 1});  // the far end of the axle
        EXPECT_NEAR(hub.x, w.hub.x, 1e-6);
        EXPECT_NEAR(hub.y, w.hub.y, 1e-6);
        EXPECT_NEAR(hub.z, w.hub.z, 1e-6);
        EXPECT_NEAR(rim.x - hub.x, 0.02, 1e-6);
        EXPECT_NEAR(rim.y - hub.y, 0, 1e-6);
        EXPECT_NEAR(rim.z - hub.z, 0, 1e-6);
    }
}

TEST_F(Robot, AnObstacleInFrontOfASensorTurnsTheRobotAway) {
    ClearTheWay();
    robot::Obstacles[0] = {0.5, 0.38, 0, 0.09, 0.15, 0.02};  // 0.12 ahead
    Tick();
    Tick();
    EXPECT_LT(robot::SensorDist[1], 0.15);
    EXPECT_EQ(robot::TurnCounter, 9);  // decided to turn, first turning tick done
    for (int i = 0; i < 9; ++i) Tick();
    EXPECT_EQ(robot::TurnCounter, 0);
    EXPECT_NEAR(form->RoboNode->Transformation()->Rotation()->Y(), 10, 1e-9);
    Tick();  // a tick without a decision, then a new one
    EXPECT_EQ(robot::TurnCounter, -1);
    EXPECT_NEAR(form->RoboNode->Transformation()->Rotation()->Y(), 10, 1e-9);
    EXPECT_EQ(robot::Speed, 0);
    EXPECT_NEAR(form->RoboCam->Transformation()->Rotation()->Y(), 350, 1e-9);
}

TEST_F(Robot, InOverviewModeATickMeasuresByPicking) {
    ClearTheWay();
    form->OverviewCam1->Click();
    EXPECT_TRUE(robot::OverviewMode);
    EXPECT_EQ(form->ZynView1->Controller(), form->ZynMouseController1);
    EXPECT_TRUE(form->RoboSphere->Enabled());
    EXPECT_EQ(form->Wheel1->Slices(), 8);
    Tick();
    robot::SensorDist = {-1, -1, -1};
    Tick();  // TurnCounter was -1: GetPoint renders pick passes through RoboCam
    for (double d : robot::SensorDist) EXPECT_NEAR(d, 0.5, 0.05);
    EXPECT_EQ(form->ZynView1->Camera(), form->OverviewCam);

    form->RoboCam1->Click();
    EXPECT_FALSE(robot::OverviewMode);
    EXPECT_EQ(form->ZynView1->Controller(), nullptr);
    EXPECT_FALSE(form->RoboSphere->Enabled());
}

TEST_F(Robot, DetailLevels) {
    form->NoDetail1->Click();
    EXPECT_TRUE(form->NoDetail1->Checked());
    EXPECT_FALSE(form->Fulldetail1->Checked());
    EXPECT_EQ(form->Box->DetailX(), 1);
    EXPECT_EQ(form->Box->Material(), form->BoxMat);
    EXPECT_FALSE(form->ZynFog1->Enabled());
    EXPECT_FLOAT_EQ(form->RoboCam->ViewFar(), 2);
    Tick();
    EXPECT_EQ(form->RoboNode->Transformation()->Rotation()->X(), 0);
    form->Fulldetail1->Click();
    EXPECT_EQ(form->GroundRect->DetailX(), 50);
    EXPECT_TRUE(form->ZynFog1->Enabled());
    EXPECT_FLOAT_EQ(form->RoboCam->ViewFar(), 0.5);
}

TEST_F(Robot, TheMirrorShowsTheRearViewAndTheRestTheFrontView) {
    ClearTheWay();
    Tick();
    TZynView* view = form->ZynView1;
    const int W = view->ClientWidth(), H = view->ClientHeight(), s = W / 13;
    const TRect mirror{W / 2 - 40, 8, W / 2 + 75, 2 * s};  // inside the mirror's outline
    const TRect front{W / 4, H / 2 + 30, 3 * W / 4, H - 40};
    auto changed = [&](const std::vector<Rgba>& a, const std::vector<Rgba>& b, const TRect& r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const Rgba p = a[size_t(y) * W + x], q = b[size_t(y) * W + x];
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 20) ++n;
            }
        return n;
    };
    const auto empty = Frame();
    robot::Obstacles[0] = {0.5, 0.62, 0, 0.09, 0.15, 0.02};  // behind the robot
    const auto behind = Frame();
    robot::Obstacles[0] = {0.5, 0.38, 0, 0.09, 0.15, 0.02};  // ahead of it
    const auto ahead = Frame();
    EXPECT_GT(changed(empty, behind, mirror), 200);
    EXPECT_EQ(changed(empty, behind, front), 0);
    EXPECT_GT(changed(empty, ahead, front), 200);
    EXPECT_EQ(changed(empty, ahead, mirror), 0);

    // A resize draws the mirror's outline again at the next frame.
    EXPECT_TRUE(robot::StencilDrawn);
    form->SetBounds(form->Left(), form->Top(), 600, 400);
    EXPECT_FALSE(robot::StencilDrawn);
    view->PaintControl();
    EXPECT_TRUE(robot::StencilDrawn);
}

} // namespace
