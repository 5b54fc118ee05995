// Project: a real-time stencil shadow. A small four-sided cylinder floats over a textured floor
// with a sphere and a lying cylinder; its shadow volume, modelled by hand as an open cylinder
// that widens away from the light, marks the shadowed pixels in the stencil, and a translucent
// black rectangle darkens exactly those. A timer moves the caster and its volume on an ellipse.
#pragma once

#include <cstdint>
#include <string>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyngeom.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "forms/Menus.h"

namespace project {

// The animation phase, 0..990 in steps of 10; one revolution takes 100 ticks.
extern int32_t Phase;
// The shadow volume is drawn as a wire frame.
extern bool ShowVolume;

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "Shadow"; }

    zyn::TZynView* ZynView1 = nullptr;
    zyn::TZynPerspectiveCamera* ZynPerspectiveCamera1 = nullptr;
    zyn::TZynMouseController* ZynMouseController1 = nullptr;
    zyn::TZynTimer* ZynTimer1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    zyn::TZynTexture* GroundTex = nullptr;
    zyn::TZynMaterial* ZynMaterial1 = nullptr;
    zyn::TZynAttributes* ZynAttributes1 = nullptr;
    zyn::TZynAttributes* ZynAttributes4 = nullptr;
    zyn::TZynAttributes* ShadowAttr = nullptr;
    zyn::TZynAttributes* WireAttr = nullptr;
    zyn::TZynRectangle* Ground = nullptr;
    zyn::TZynSphere* GroundSphere = nullptr;
    zyn::TZynCylinder* GroundCylinder = nullptr;
    zyn::TZynCylinder* ShadowObj = nullptr;
    zyn::TZynCylinder* ShadowVolume = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* ShowShadowVolume1 = nullptr;
    vcl::TMenuItem* About2 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About2Click(vcl::TObject* Sender);
    void ShowShadowVolume1Click(vcl::TObject* Sender);
    void ZynView1Render(zyn::TZynView* aView);
    void ZynTimer1Timer(vcl::TObject* Sender, int32_t LagCount);
};

extern TForm1* Form1;

} // namespace project
