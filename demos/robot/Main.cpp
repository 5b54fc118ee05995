/*
 * Drives the robot demo. Each timer tick reads the three distances in SensorDist and either starts
 * a turn or speeds up, then moves and rocks RoboNode, spins its wheels and sets RoboCam to the
 * negated robot placement. The render handler draws in a fixed order: a stencil outline for the
 * rear mirror (at start and after each resize), the rear view through it, the main scene around
 * it, then the sensor measurement and the translucent instrument overlay. The globals Obstacles,
 * TurnCounter, Speed, SensorDist, OverviewMode and StencilDrawn carry state between ticks and
 * frames. Menu handlers switch cameras and detail levels.
 */
#include "Main.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "DemoPictures.h"
#include "Unit2.h"
#include "Zynabout.h"
#include "Zyncanvasview.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

// The form text, compiled in from Main.form.
const char* vcl_form_Main();

namespace robot {

using namespace vcl;
using namespace zyn;

namespace {

// Registers the form text under "Main" unless it is already present, and binds field and handler
// names to their members; the static lambda makes this run once per process however many forms are
// built.
void RegisterForm1() {
    static const bool done = [] {
        if (!FindFormResource("Main")) RegisterFormResource("Main", vcl_form_Main());
        using F = TForm1;
        RegisterFields(
            F::StaticClass(),
            {PublishedField("ZynView1", &F::ZynView1), PublishedField("OverviewCam", &F::OverviewCam),
             PublishedField("RoboCam", &F::RoboCam), PublishedField("RearCam", &F::RearCam),
             PublishedField("ZynMouseController1", &F::ZynMouseController1),
             PublishedField("ZynTimer1", &F::ZynTimer1), PublishedField("ZynLight1", &F::ZynLight1),
             PublishedField("ZynFog1", &F::ZynFog1), PublishedField("SceneAttr", &F::SceneAttr),
             PublishedField("BoundAttr", &F::BoundAttr), PublishedField("RoboAttr", &F::RoboAttr),
             PublishedField("FastAttr", &F::FastAttr),
             PublishedField("RoboSphereAttr", &F::RoboSphereAttr),
             PublishedField("GroundMat", &F::GroundMat), PublishedField("BoxMat", &F::BoxMat),
             PublishedField("RoboMat", &F::RoboMat), PublishedField("WheelMat", &F::WheelMat),
             PublishedField("RoboMat2", &F::RoboMat2), PublishedField("ZynTexture1", &F::ZynTexture1),
             PublishedField("ZynTexture2", &F::ZynTexture2),
             PublishedField("ZynTexture3", &F::ZynTexture3),
             PublishedField("GroundRect", &F::GroundRect), PublishedField("BoundBox", &F::BoundBox),
             PublishedField("Box", &F::Box), PublishedField("FastBox", &F::FastBox),
             PublishedField("RoboNode", &F::RoboNode), PublishedField("ZynBox2", &F::ZynBox2),
             PublishedField("Wheel1", &F::Wheel1), PublishedField("Wheel2", &F::Wheel2),
             PublishedField("Wheel3", &F::Wheel3), PublishedField("Wheel4", &F::Wheel4),
             PublishedField("RoboSphere", &F::RoboSphere), PublishedField("MainMenu1", &F::MainMenu1),
             PublishedField("New1", &F::New1), PublishedField("Exit1", &F::Exit1),
             PublishedField("RoboCam1", &F::RoboCam1), PublishedField("OverviewCam1", &F::OverviewCam1),
             PublishedField("Fulldetail1", &F::Fulldetail1), PublishedField("NoDetail1", &F::NoDetail1),
             PublishedField("About1", &F::About1), PublishedField("AboutDemo1", &F::AboutDemo1)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("ZynTimer1Timer", &F::ZynTimer1Timer),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("ZynView1Resize", &F::ZynView1Resize),
                         PublishedMethod("OverviewCam1Click", &F::OverviewCam1Click),
                         PublishedMethod("RoboCam1Click", &F::RoboCam1Click),
                         PublishedMethod("NoDetail1Click", &F::NoDetail1Click),
                         PublishedMethod("Fulldetail1Click", &F::Fulldetail1Click),
                         PublishedMethod("GroundRectAfterInit", &F::GroundRectAfterInit),
                         PublishedMethod("BoxAfterInit", &F::BoxAfterInit),
                         PublishedMethod("New1Click", &F::New1Click),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click),
                         PublishedMethod("AboutDemo1Click", &F::AboutDemo1Click)});
        return true;
    }();
    (void)done;
}

// Converts degrees to radians; headings are kept in degrees in the rotations.
constexpr double kDegree = M_PI / 180;

// Sand with soft round bumps; its grey levels are the ground's relief.
std::unique_ptr<TBitmap> GroundPicture() {
    auto bitmap = demos::NewPicture(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The bumps repeat every 32 pixels, four times across the 128-pixel picture, so the
            // picture tiles without seams.
            const double bumps = 0.5 + 0.25 * std::sin(x * 2 * M_PI / 32) * std::sin(y * 2 * M_PI / 32);
            // bumps lies in 0.25..0.75, so v runs 0.625..0.775 before the grain adds up to ±0.05;
            // green and blue are scaled down for the sandy tint.
            const double v = 0.55 + 0.3 * bumps + 0.1 * (demos::Grain(x, y, 21) - 0.5);
            bitmap->PutPixel(x, y, demos::Rgb(v, v * 0.9, v * 0.65));
        }
    return bitmap;
}

// Bricks in half-offset courses, light mortar (the relief sinks the joints).
std::unique_ptr<TBitmap> BoxPicture() {
    auto bitmap = demos::NewPicture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Courses are 16 pixels high and every other one is shifted by 16, half a 32-pixel
            // brick. Example: y = 20 is in course 1, so shift = 16; x = 14 gives 30 % 32 = 30,
            // brick, while x = 16 gives 0, mortar.
            const int shift = (y / 16) % 2 ? 16 : 0;
            const bool mortar = y % 16 < 2 || (x + shift) % 32 < 2;
            const double n = 0.1 * (demos::Grain(x, y, 23) - 0.5);
            bitmap->PutPixel(x, y, mortar ? demos::Grey(0.85 + n) : demos::Rgb(0.7 + n, 0.35 + n, 0.25 + n));
        }
    return bitmap;
}

// A sky fading from deep blue to a bright horizon over a dark ground: a sphere map.
std::unique_ptr<TBitmap> EnvironmentPicture() {
    auto bitmap = demos::NewPicture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows 0..37 have t below 0.6 and are sky, brightening from (0.3, 0.5, 1) at the top;
            // rows 38..63 are grainy ground.
            const double t = y / 63.0;
            const TColor sky = demos::Rgb(0.3 + 0.6 * t, 0.5 + 0.4 * t, 1.0);
            const TColor ground = demos::Rgb(0.35, 0.3, 0.2 + 0.1 * demos::Grain(x, y, 25));
            bitmap->PutPixel(x, y, t < 0.6 ? sky : ground);
        }
    return bitmap;
}

// The pictures the form's textures start with, drawn by code: a bumpy sandy ground (its grey
// levels also raise the ground's relief), a brick-faced box and a sky-and-ground environment
// map for the robot's dome.
void MakePictures(TForm1* Form) {
    Form->ZynTexture1->SetBitmap(GroundPicture().get());
    Form->ZynTexture2->SetBitmap(BoxPicture().get());
    Form->ZynTexture3->SetBitmap(EnvironmentPicture().get());
}

// Turns each of Wheels about its axle by Angle degrees. The wheels are placed translation first
// (toTraRotSca in the form), so the spin about their Z axis leaves them where they sit.
void TurnWheels(std::initializer_list<TZynCylinder*> Wheels, double Angle) {
    for (TZynCylinder* wheel : Wheels) {
        TZynRotation* r = wheel->Transformation()->Rotation();
        r->SetZ(r->Z() + Angle);
    }
}

// The X-Z distance from the robot to the surface point seen at window point (x, y).
double SensorDistance(TZynView* View, TZynNode* Robot, int32_t x, int32_t y) {
    TZynMathVector v{};
    View->GetPoint(x, y, v);  // the success flag is not looked at: a miss measures to v as given
    const TZynTranslation* at = Robot->Transformation()->Translation();
    // Only X and Z count, so the height of the picked point does not change the distance.
    return std::hypot(at->X() - v.x, at->Z() - v.z);
}

} // namespace

std::array<TObstacle, 10> Obstacles;
int32_t TurnCounter = 0;
bool OverviewMode = false;
std::array<double, 3> SensorDist{};
double Speed = 0;
bool StencilDrawn = false;
TForm1* Form1 = nullptr;

// Random(90) gives 0..89, so positions run 0.1..0.99, widths and depths 0.02..0.09 and heights
// 0.06..0.15, all in steps of 0.01, with headings 0..359 degrees.
void ScatterObstacles() {
    for (TObstacle& o : Obstacles) {
        o.PosX = Random(90) * 0.01 + 0.1;
        o.PosZ = Random(90) * 0.01 + 0.1;
        o.AngleY = Random(360);
        o.Width = Random(8) * 0.01 + 0.02;
        o.Height = Random(10) * 0.01 + 0.06;
        o.Depth = Random(8) * 0.01 + 0.02;
    }
}

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) {
    MakePictures(this);
    Speed = 0;
    // Seeds the generator, so the obstacle layout differs on each start.
    Randomize();
    ScatterObstacles();
    const TZynTransformation* robot = RoboNode->Transformation();
    // RoboCam starts at the negated robot heading and ground position, the same relation the timer
    // keeps on every tick.
    RoboCam->Transformation()->Rotation()->SetY(-robot->Rotation()->Y());
    RoboCam->Transformation()->Translation()->SetX(-robot->Translation()->X());
    RoboCam->Transformation()->Translation()->SetZ(-robot->Translation()->Z());
    OverviewMode = false;
    TZynCanvas* canvas = ZynView1->Canvas();
    // Alpha blending on the canvas lets the overlay's pens and text draw at 0.8 opacity.
    canvas->Transparency = tmAlpha;
    canvas->Pen()->SetAlpha(0.8f);
    canvas->Font()->SetAlpha(0.8f);
}

// Samples three points on the middle row at a quarter, a half and three quarters of the width;
// with a width of 640 these are x = 160, 320 and 480.
void TForm1::MeasureSensors(TZynView* aView) {
    for (int i = 0; i < 3; ++i)
        SensorDist[i] = SensorDistance(aView, RoboNode, (aView->Width() / 4) * (i + 1), aView->Height() / 2);
}

// TurnCounter cycles through -1 (decide), 10..1 (turning) and 0 (pause). It starts at 0, so the
// first tick only steps it to -1.
void TForm1::ZynTimer1Timer(TObject*, int32_t) {
    // RoboCam is set first so that overview-mode measurements pick through the robot's camera; the
    // overview camera is put back at the end.
    ZynView1->SetCamera(RoboCam);
    TZynTransformation* robot = RoboNode->Transformation();
    if (TurnCounter == -1) {
        if (OverviewMode) MeasureSensors(ZynView1);
        // A near reading starts ten turning ticks, this one included. Otherwise speed gains 0.0006
        // below 0.007 and 0.0005 above, against the 0.0005 taken off below. It therefore climbs by
        // 0.0001 a tick to about 0.007 and then holds.
        if (std::ranges::min(SensorDist) < kNearDistance) TurnCounter = 10;
        else Speed += Speed < 0.007 ? 0.0006 : 0.0005;
    }
    if (TurnCounter > 0) {
        // Each turning tick adds one degree of heading, ten per manoeuvre, and spins the two wheel
        // pairs 2 degrees in opposite directions.
        robot->Rotation()->SetY(robot->Rotation()->Y() + 1);
        TurnWheels({Wheel1, Wheel2}, 2);
        TurnWheels({Wheel3, Wheel4}, -2);
    }
    // Counts turning ticks down. From 0 it steps to -1, so the next tick decides again; -1 is left
    // alone while the robot keeps speeding up.
    if (TurnCounter >= 0) TurnCounter -= 1;
    // Moves along the heading and rolls the wheels. At speed 0.007 each wheel turns about 19.4
    // degrees a tick (0.007 / 0.13 * 360).
    if (Speed > 0) {
        // Friction of 0.0005 per tick, never below zero; during a ten-tick turn, speed drops from
        // 0.007 to 0.002.
        Speed = std::max(Speed - 0.0005, 0.0);
        const double a = robot->Rotation()->Y() * kDegree;
        // Heading 0 moves toward -Z and heading 90 toward -X.
        robot->Translation()->SetX(robot->Translation()->X() - Speed * std::sin(a));
        robot->Translation()->SetZ(robot->Translation()->Z() - Speed * std::cos(a));
        // One turn per 0.13 of distance.
        TurnWheels({Wheel1, Wheel2, Wheel3, Wheel4}, -Speed * 7.692307692307692 * 360);
    }
    // Without detail the robot stays level. Otherwise the X and Z tilts are sines of the heading
    // and the travelled X+Z, so they stay within ±1 degree and change as the robot moves.
    if (NoDetail1->Checked()) {
        robot->Rotation()->SetX(0);
        robot->Rotation()->SetZ(0);
    } else {
        const double phase = 0.1 * robot->Rotation()->Y();
        const double travelled = robot->Translation()->X() + robot->Translation()->Z();
        robot->Rotation()->SetX(std::sin(phase + travelled * 100));
        robot->Rotation()->SetZ(std::sin(phase + travelled * 150));
    }
    // RoboCam takes the negated robot rotation and ground translation; its height is left as set
    // in the form.
    TZynTransformation* cam = RoboCam->Transformation();
    cam->Rotation()->SetX(-robot->Rotation()->X());
    cam->Rotation()->SetY(-robot->Rotation()->Y());
    cam->Rotation()->SetZ(-robot->Rotation()->Z());
    cam->Translation()->SetX(-robot->Translation()->X());
    cam->Translation()->SetZ(-robot->Translation()->Z());
    if (OverviewMode) ZynView1->SetCamera(OverviewCam);
    ZynView1->InvalidateGL();
}

// A single box shape is moved, turned and resized for each record and rendered ten times. Every
// box stands at Y 0, and the shape keeps the last record's settings afterwards.
void TForm1::RenderObstacles(TZynView* aView, TZynBox* Shape) {
    for (const TObstacle& o : Obstacles) {
        TZynTransformation* t = Shape->Transformation();
        t->Translation()->SetX(o.PosX);
        t->Translation()->SetY(0);
        t->Translation()->SetZ(o.PosZ);
        t->Rotation()->SetY(o.AngleY);
        Shape->SetWidth(static_cast<float>(o.Width));
        Shape->SetHeight(static_cast<float>(o.Height));
        Shape->SetDepth(static_cast<float>(o.Depth));
        Shape->Render(aView);
    }
}

void TForm1::DrawMirrorOutline(TZynView* aView) {
    const int W = aView->Width(), s = W / 13;
    // The outline goes into a freshly cleared stencil, so no outline from an earlier window size
    // remains.
    aView->ClearBuffers(TZynBufferType{btStencil});
    aView->SetStencilMode(smDrawStencil);
    TZynCanvas* canvas = aView->Canvas();
    // With W = 640 and s = 49, the rectangle spans x 270..405 and y 4..102, and the two circles of
    // radius 49 round its ends into a capsule. RearCam's viewport, x 219..454 and y 2..104, holds
    // it with 2 pixels to spare.
    canvas->Rectangle(W / 2 - 50, 4, W / 2 + 85, 2 * s + 4);
    canvas->Ellipse(W / 2 - 50 - s, 4, W / 2 - 50 + s, 2 * s + 4);
    canvas->Ellipse(W / 2 + 85 - s, 4, W / 2 + 85 + s, 2 * s + 4);
    RearCam->Viewport()->SetRect(TRect{W / 2 - 52 - s, 2, W / 2 + 85 + s, 2 * s + 6});
    aView->SetStencilMode(smApplyStencil);
    // StencilDrawn stays true until ZynView1Resize clears it, so the outline is drawn once per
    // window size.
    StencilDrawn = true;
}

// The rear view through the mirror outline: the robot camera's placement turned round,
// mirrored left to right, tilted down a little and lowered.
void TForm1::RenderMirror(TZynView* aView) {
    const int W = aView->Width(), s = W / 13;
    // Reference 1 with the test on limits the rear view to the outline in the stencil.
    aView->SetStencilReference(1);
    aView->SetStencilTestEnabled(true);
    TZynTransformation* rear = RearCam->Transformation();
    rear->Assign(RoboCam->Transformation());
    rear->SetOrder(toScaRotTra);
    rear->Rotation()->SetY(rear->Rotation()->Y() + 180);
    // Y and Z scales are set to 1 explicitly, replacing whatever Assign copied from RoboCam.
    rear->Scale()->SetX(-1);
    rear->Scale()->SetY(1);
    rear->Scale()->SetZ(1);
    rear->Rotation()->SetX(rear->Rotation()->X() + 15);
    rear->Translation()->SetY(rear->Translation()->Y() - 0.04);
    // The mirror shows only fog, light, ground and obstacles; the walls and the robot are left
    // out.
    RearCam->Render(aView);
    ZynFog1->Render(aView);
    ZynLight1->Render(aView);
    GroundRect->Render(aView);
    RenderObstacles(aView, Box);
    TZynCanvas* canvas = aView->Canvas();
    // A faint tint at alpha 0.2 over the viewport marks the glass.
    canvas->Brush()->Color = 0xFFFF99;
    canvas->Brush()->SetAlpha(0.2f);
    canvas->FillRect(TRect{W / 2 - 52 - s, 2, W / 2 + 85 + s, 2 * s + 6});
}

void TForm1::DrawInstruments(TZynView* aView) {
    const int W = aView->Width(), H = aView->Height(), s = W / 13;
    TZynCanvas* canvas = aView->Canvas();
    for (int i = 1; i <= 3; ++i) {
        const int x = (W / 4) * i, y = H / 2;
        const double d = SensorDist[i - 1];
        // A cross changes colour when its distance is below kNearDistance, the same limit that
        // starts a turn.
        canvas->Pen()->Color = d < kNearDistance ? 0x0000FF : 0x111111;
        canvas->MoveTo(x - 5, y);
        canvas->LineTo(x + 5, y);
        canvas->MoveTo(x, y - 5);
        canvas->LineTo(x, y + 5);
        canvas->TextOut(x - 13, y + 16, FloatToStrF(d, ffFixed, 2, 3));
    }

    // The compass.
    canvas->Brush()->SetAlpha(0.2f);
    canvas->Brush()->Color = 0xFFFF00;
    canvas->Pen()->Color = 0;
    canvas->Ellipse(W - 2 * s - 5, 5, W - 5, 2 * s + 5);
    const double a = RoboNode->Transformation()->Rotation()->Y() * kDegree;
    canvas->Pen()->Width = 3;
    canvas->Pen()->Color = 0x0000FF;
    canvas->Pen()->SetAlpha(0.5f);
    canvas->MoveTo(W - s - 5, s + 5);
    // The needle runs s pixels from the compass centre (W-s-5, s+5) along -sin and -cos of the
    // heading, so heading 0 points up and heading 90 points left.
    canvas->LineTo(static_cast<int32_t>(std::floor(W - 5 - s - s * std::sin(a))),
                   static_cast<int32_t>(std::floor(s + 5 - s * std::cos(a))));
    canvas->Pen()->Width = 1;
    canvas->Pen()->SetAlpha(0.8f);

    // Panels for the speed, the heading and the frame rate.
    canvas->Brush()->Color = 0xFFFF00;
    canvas->Pen()->Color = 0;
    canvas->Rectangle(3, 31, 146, 54);
    canvas->Rectangle(146, 31, 171, 54);
    canvas->Rectangle(W - 2 * s - 53, 31, W - 2 * s - 15, 54);
    canvas->Rectangle(W / 2 - 50, H - 37, W / 2 + 50, H - 14);

    // The mirror's frame, drawn only outside the mirror: a dark rim remains.
    canvas->Brush()->Color = 0;
    canvas->Brush()->SetAlpha(0.8f);
    canvas->Rectangle(W / 2 - 52, 2, W / 2 + 87, 2 * s + 6);
    canvas->Ellipse(W / 2 - 52 - s, 2, W / 2 - 48 + s, 2 * s + 6);
    canvas->Ellipse(W / 2 + 83 - s, 2, W / 2 + 87 + s, 2 * s + 6);

    // The speed bar and its figure.
    canvas->Brush()->Color = 0x0000FF;
    canvas->Brush()->SetAlpha(0.5f);
    // The bar is Speed * 20000 pixels wide, so 0.007 gives 140 inside the 3..146 panel. The figure
    // is floor(Speed * 10000) / 10, so 0.007 reads 7.
    canvas->FillRect(TRect{5, 32, static_cast<int32_t>(std::floor(Speed * 20000)) + 5, 52});
    canvas->TextOut(151, 47, FloatToStrF(std::floor(Speed * 10000) * 0.1, ffGeneral, 1, 2));

    canvas->TextOut(W - 2 * s - 45, 47,
                    IntToStr(static_cast<int32_t>(std::floor(RoboNode->Transformation()->Rotation()->Y()))) +
                        char(176));
    canvas->TextOut(W / 2 - 45, H - 21, "FRAMERATE " + IntToStr(ZynTimer1->ActualRate()));
}

void TForm1::ZynView1Render(TZynView* aView) {
    // Draw modes other than dmWindow get a reduced pass: no fog, light, ground or robot, and
    // FastBox in place of the detailed Box.
    const bool window = aView->DrawMode == dmWindow;
    // The outline is drawn even in overview mode, so a return to the robot view finds it ready.
    if (!StencilDrawn) DrawMirrorOutline(aView);
    // The overview turns the stencil test off so its image is not clipped by the mirror outline.
    if (!OverviewMode && window) RenderMirror(aView);
    else aView->SetStencilTestEnabled(false);
    // With reference 0 and the test still on from the mirror pass, the robot view's scene is drawn
    // around the mirror.
    aView->SetStencilReference(0);
    if (!OverviewMode) RoboCam->Render(aView);
    if (window) {
        ZynFog1->Render(aView);
        ZynLight1->Render(aView);
        GroundRect->Render(aView);
    }
    RenderObstacles(aView, window ? Box : FastBox);
    // The walls are left out only in the overview window.
    if (!(window && OverviewMode)) BoundBox->Render(aView);
    // In robot mode the sensors are measured after the scene is drawn; in the overview the timer
    // measures them instead.
    if (!OverviewMode) MeasureSensors(aView);
    if (window) {
        RoboNode->Render(aView);
        // The overlay appears only when the view's camera is named RoboCam.
        if (aView->Camera() && aView->Camera()->Name() == "RoboCam") DrawInstruments(aView);
    }
}

void TForm1::ZynView1Resize(TObject*) { StencilDrawn = false; }

// The overview shows the dome and the far wheels, lowers wheels 1 and 3 to 8 slices, pushes the
// fog end out to 2 and gives the view to the mouse controller. RoboCam1Click reverses each of
// these.
void TForm1::OverviewCam1Click(TObject*) {
    OverviewMode = true;
    OverviewCam1->SetChecked(true);
    ZynFog1->SetEndDepth(2);
    for (TZynRender* part : std::initializer_list<TZynRender*>{RoboSphere, Wheel2, Wheel4}) part->SetEnabled(true);
    Wheel1->SetSlices(8);
    Wheel3->SetSlices(8);
    ZynView1->SetController(ZynMouseController1);
}

void TForm1::RoboCam1Click(TObject*) {
    OverviewMode = false;
    RoboCam1->SetChecked(true);
    ZynFog1->SetEndDepth(0.5);
    for (TZynRender* part : std::initializer_list<TZynRender*>{RoboSphere, Wheel2, Wheel4}) part->SetEnabled(false);
    Wheel1->SetSlices(20);
    Wheel3->SetSlices(20);
    ZynView1->SetController(nullptr);
}

// This handler and Fulldetail1Click set the same properties to opposite values: materials versus
// textures, detail 1 versus 3 for the box and 50 for the ground, fog off versus on, RoboCam far 2
// versus 0.5, and flat versus smooth shading.
void TForm1::NoDetail1Click(TObject*) {
    NoDetail1->SetChecked(true);
    // The untextured dome is lit; the textured one is not.
    RoboSphere->SetTextured(false);
    RoboSphereAttr->SetLighting(true);
    Box->SetTextured(false);
    Box->SetDetailX(1);
    Box->SetDetailY(1);
    Box->SetDetailZ(1);
    Box->SetMaterial(BoxMat);
    FastBox->SetDetailY(1);
    GroundRect->SetTextured(false);
    GroundRect->SetDetX(1);
    GroundRect->SetDetY(1);
    GroundRect->SetMaterial(GroundMat);
    ZynFog1->SetEnabled(false);
    RoboCam->SetViewFar(2);
    SceneAttr->ColorAmbient()->SetColor(0x111111);
    SceneAttr->SetShadeModel(smFlat);
}

void TForm1::Fulldetail1Click(TObject*) {
    Fulldetail1->SetChecked(true);
    RoboSphere->SetTextured(true);
    RoboSphereAttr->SetLighting(false);
    Box->SetTextured(true);
    Box->SetDetailX(3);
    Box->SetDetailY(3);
    Box->SetDetailZ(3);
    Box->SetMaterial(nullptr);
    FastBox->SetDetailY(3);
    GroundRect->SetTextured(true);
    GroundRect->SetDetX(50);
    GroundRect->SetDetY(50);
    GroundRect->SetMaterial(nullptr);
    ZynFog1->SetEnabled(true);
    RoboCam->SetViewFar(0.5);
    SceneAttr->ColorAmbient()->SetColor(0x00FFFF);
    SceneAttr->SetShadeModel(smSmooth);
}

void TForm1::GroundRectAfterInit(TObject*) {
    // Relief is raised from the ground texture's grey levels only in full detail; BoxAfterInit
    // does the same with the brick picture.
    if (Fulldetail1->Checked()) GroundRect->SetReliefBitmap(ZynTexture1->Bitmap(), 0.015f, 2, 2);
}

void TForm1::BoxAfterInit(TObject*) {
    if (Fulldetail1->Checked()) Box->SetReliefBitmap(ZynTexture2->Bitmap(), 0.05f, 2, 2);
}

// Only the obstacle records change; TurnCounter and Speed keep their values.
void TForm1::New1Click(TObject*) { ScatterObstacles(); }

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

void TForm1::AboutDemo1Click(TObject*) {
    // Form2 is a global pointer, so it is checked before the modal dialog is shown.
    if (Form2) Form2->ShowModal();
}

} // namespace robot
