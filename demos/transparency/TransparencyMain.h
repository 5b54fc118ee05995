// Transparency: a lit, half-transparent sphere round a tumbling opaque torus, in front of a
// textured background the view's 2D canvas draws. The side panel sets the blend mode of the
// sphere's render attributes, its material's diffuse alpha and its diffuse colour.
#pragma once

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

namespace transparency {

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "TransparencyMain"; }

    vcl::TPanel* Panel1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TBevel* Bevel2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TComboBox* CBTrans = nullptr;
    vcl::TLabel* LblAlpha = nullptr;
    vcl::TTrackBar* TrbAlpha = nullptr;
    vcl::TLabel* LblMaterial = nullptr;
    vcl::TShape* ShpMaterial = nullptr;
    vcl::TButton* BtnMaterial = nullptr;
    zyn::TZynView* ZynView1 = nullptr;
    vcl::TMainMenu* MainMenu = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;
    zyn::TZynTexture* BackgroundTex = nullptr;
    zyn::TZynPerspectiveCamera* ZynPerspectiveCamera1 = nullptr;
    zyn::TZynTimer* ZynTimer1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    zyn::TZynTorus* ZynTorus1 = nullptr;
    zyn::TZynSphere* ZynSphere1 = nullptr;
    zyn::TZynAttributes* TorusAttribs = nullptr;
    zyn::TZynAttributes* SphereAttribs = nullptr;
    zyn::TZynMaterial* TorusMat = nullptr;
    zyn::TZynMaterial* SphereMat = nullptr;
    vcl::TColorDialog* ColorDlg = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ZynView1Render(zyn::TZynView* aView);
    void ZynTimer1Timer(vcl::TObject* Sender, int32_t LagCount);
    void CBTransChange(vcl::TObject* Sender);
    void TrbAlphaChange(vcl::TObject* Sender);
    void BtnMaterialClick(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);
};

extern TForm1* Form1;

} // namespace transparency
