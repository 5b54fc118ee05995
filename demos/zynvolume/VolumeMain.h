// ZynVolume: the animated iso-surface of a field made of three moving sources, environment-
// mapped or lit, inside a transparent unit box. On request two further surfaces contour the
// same field at other levels; the grid resolution and wire-frame drawing can be switched.
#pragma once

#include <array>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "Zynvolume.h"
#include "forms/Forms.h"
#include "forms/Menus.h"

namespace zynvolume {

// The three field centres in grid units (0 .. 1), recomputed every tick.
extern std::array<std::array<double, 3>, 3> Centers;
// Set when the grid resolution changes, so that the field is recomputed even while the
// levels are shown.
extern bool GridChanged;

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "VolumeMain"; }

    zyn::TZynView* ZynView1 = nullptr;
    zyn::TZynPerspectiveCamera* ZynPerspectiveCamera1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    zyn::TZynVolume* ZynVolume = nullptr;
    zyn::TZynVolume* LevVol1 = nullptr;
    zyn::TZynVolume* LevVol2 = nullptr;
    zyn::TZynBox* ZynBox1 = nullptr;
    zyn::TZynTexture* ZynTexture1 = nullptr;
    zyn::TZynMaterial* ZynMaterial1 = nullptr;
    zyn::TZynMaterial* BoxMat = nullptr;
    zyn::TZynAttributes* VolumeAttr = nullptr;
    zyn::TZynAttributes* LevAttr = nullptr;
    zyn::TZynAttributes* LevCenterAttr = nullptr;
    zyn::TZynAttributes* BoxAttr = nullptr;
    zyn::TZynTimer* ZynTimer1 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* HighDetail1 = nullptr;
    vcl::TMenuItem* MediumDetail1 = nullptr;
    vcl::TMenuItem* LowDetail1 = nullptr;
    vcl::TMenuItem* EnvironmentMapping1 = nullptr;
    vcl::TMenuItem* Lighting1 = nullptr;
    vcl::TMenuItem* ShowLevels1 = nullptr;
    vcl::TMenuItem* WireFrame1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ZynTimer1Timer(vcl::TObject* Sender, int32_t LagCount);
    void ZynView1Render(zyn::TZynView* aView);
    void HighDetail1Click(vcl::TObject* Sender);
    void EnvironmentMapping1Click(vcl::TObject* Sender);
    void ShowLevels1Click(vcl::TObject* Sender);
    void WireFrame1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);

    // Writes the field of the three sources at Centers into the inner nodes of ZynVolume's
    // grid; the border nodes keep 0, so every surface is closed.
    void FillField();
};

extern TForm1* Form1;

// The centres of the sources at animation step t.
void MoveCenters(double t);

} // namespace zynvolume
