// Robot: a small vehicle drives over a textured ground between ten random boxes inside a walled
// square. It knows nothing of the scene but three distances, measured each tick by depth
// picking at three points of its own camera image; when the nearest drops below 0.15 it turns
// for ten ticks, otherwise it speeds up. The view shows the robot's camera with a rear-view
// mirror cut out by the stencil and a translucent instrument overlay, or an overview camera that
// the mouse moves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyngeom.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "forms/Menus.h"

namespace robot {

// One box on the ground: position, heading in degrees, size.
struct TObstacle {
    double PosX = 0, PosZ = 0, AngleY = 0, Width = 0, Height = 0, Depth = 0;
};

extern std::array<TObstacle, 10> Obstacles;
extern int32_t TurnCounter;            // -1: measure and decide this tick; above 0: turning ticks left
extern bool OverviewMode;              // the overview camera is shown
extern std::array<double, 3> SensorDist;  // X-Z distance to the surface seen at each sensor
extern double Speed;                   // distance moved per tick
extern bool StencilDrawn;              // the mirror outline is in the stencil buffer

// The distance below which the robot turns away.
constexpr double kNearDistance = 0.15;

// Draws the ten obstacle records from the platform's generator (RandSeed).
void ScatterObstacles();

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "Main"; }

    zyn::TZynView* ZynView1 = nullptr;
    zyn::TZynPerspectiveCamera* OverviewCam = nullptr;
    zyn::TZynPerspectiveCamera* RoboCam = nullptr;
    zyn::TZynPerspectiveCamera* RearCam = nullptr;
    zyn::TZynMouseController* ZynMouseController1 = nullptr;
    zyn::TZynTimer* ZynTimer1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    zyn::TZynFog* ZynFog1 = nullptr;
    zyn::TZynAttributes* SceneAttr = nullptr;
    zyn::TZynAttributes* BoundAttr = nullptr;
    zyn::TZynAttributes* RoboAttr = nullptr;
    zyn::TZynAttributes* FastAttr = nullptr;
    zyn::TZynAttributes* RoboSphereAttr = nullptr;
    zyn::TZynMaterial* GroundMat = nullptr;
    zyn::TZynMaterial* BoxMat = nullptr;
    zyn::TZynMaterial* RoboMat = nullptr;
    zyn::TZynMaterial* WheelMat = nullptr;
    zyn::TZynMaterial* RoboMat2 = nullptr;
    zyn::TZynTexture* ZynTexture1 = nullptr;
    zyn::TZynTexture* ZynTexture2 = nullptr;
    zyn::TZynTexture* ZynTexture3 = nullptr;
    zyn::TZynRectangle* GroundRect = nullptr;
    zyn::TZynBox* BoundBox = nullptr;
    zyn::TZynBox* Box = nullptr;
    zyn::TZynBox* FastBox = nullptr;
    zyn::TZynNode* RoboNode = nullptr;
    zyn::TZynBox* ZynBox2 = nullptr;
    zyn::TZynCylinder* Wheel1 = nullptr;
    zyn::TZynCylinder* Wheel2 = nullptr;
    zyn::TZynCylinder* Wheel3 = nullptr;
    zyn::TZynCylinder* Wheel4 = nullptr;
    zyn::TZynSphere* RoboSphere = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* New1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* RoboCam1 = nullptr;
    vcl::TMenuItem* OverviewCam1 = nullptr;
    vcl::TMenuItem* Fulldetail1 = nullptr;
    vcl::TMenuItem* NoDetail1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;
    vcl::TMenuItem* AboutDemo1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ZynTimer1Timer(vcl::TObject* Sender, int32_t LagCount);
    void ZynView1Render(zyn::TZynView* aView);
    void ZynView1Resize(vcl::TObject* Sender);
    void OverviewCam1Click(vcl::TObject* Sender);
    void RoboCam1Click(vcl::TObject* Sender);
    void NoDetail1Click(vcl::TObject* Sender);
    void Fulldetail1Click(vcl::TObject* Sender);
    void GroundRectAfterInit(vcl::TObject* Sender);
    void BoxAfterInit(vcl::TObject* Sender);
    void New1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);
    void AboutDemo1Click(vcl::TObject* Sender);

private:
    void MeasureSensors(zyn::TZynView* aView);
    void RenderObstacles(zyn::TZynView* aView, zyn::TZynBox* Shape);
    void DrawMirrorOutline(zyn::TZynView* aView);
    void RenderMirror(zyn::TZynView* aView);
    void DrawInstruments(zyn::TZynView* aView);
};

extern TForm1* Form1;

} // namespace robot
