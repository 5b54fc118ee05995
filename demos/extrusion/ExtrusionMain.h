// Extrusion: a button runs the next of six steps in a fixed cycle on a flat four-point outline
// and a sphere: rebuild the outline, extrude it twice, show the sphere, remove part of its
// points and extrude the rest inwards. Two read-only fields name the next step and the one just
// run, a check box switches both objects to wire frame, and a timer keeps them turning.
#pragma once

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynpoly.h"
#include "Zynshape.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

namespace extrusion {

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "ExtrusionMain"; }

    vcl::TPanel* Panel1 = nullptr;
    zyn::TZynView* ZynView1 = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TCheckBox* CheckBox1 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    zyn::TZynNode* ZynNode1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    zyn::TZynMaterial* ZynMaterial1 = nullptr;
    zyn::TZynMaterial* ZynMaterial2 = nullptr;
    zyn::TZynAttributes* ZynAttributes1 = nullptr;
    zyn::TZynAttributes* ZynAttributes2 = nullptr;
    zyn::TZynPolygon* Polygon = nullptr;
    zyn::TZynSphere* Sphere = nullptr;
    zyn::TZynPerspectiveCamera* ZynPerspectiveCamera1 = nullptr;
    zyn::TZynTimer* ZynTimer1 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void Button1Click(vcl::TObject* Sender);
    void CheckBox1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);
    void ZynTimer1Timer(vcl::TObject* Sender, int32_t LagCount);
    void ZynView1Render(zyn::TZynView* aView);
    void PolygonConstruct(vcl::TObject* Sender);
    void SphereBeforeRender(zyn::TZynCustomView* aView);
    void SphereAfterRender(zyn::TZynCustomView* aView);

    // Runs step Step, shows it as the previous step and the following one as the next.
    void DoNextStep();
    int Step() const { return FStep; }

private:
    int FStep = 0;
};

extern TForm1* Form1;

} // namespace extrusion
