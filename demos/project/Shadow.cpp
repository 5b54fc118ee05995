/*
 * Draws a textured scene, darkens the parts of it that lie inside a shadow volume by using the
 * stencil buffer, and moves the volume and ShadowObj on a timer. ZynView1Render renders the scene,
 * marks stencil pixels in two culled passes of ShadowVolume, darkens the marked pixels, and can
 * add the volume in wire frame. Phase and ShowVolume are the state shared between the timer, the
 * menu and the render handler.
 */
#include "Shadow.h"

#include <cmath>

#include "DemoPictures.h"
#include "Zynabout.h"
#include "Zyncanvasview.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

// The form text, compiled in from Shadow.form.
const char* vcl_form_Shadow();

namespace project {

using namespace vcl;
using namespace zyn;

namespace {

void RegisterForm1() {
    static const bool done = [] {
        if (!FindFormResource("Shadow")) RegisterFormResource("Shadow", vcl_form_Shadow());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("ZynView1", &F::ZynView1),
                        PublishedField("ZynPerspectiveCamera1", &F::ZynPerspectiveCamera1),
                        PublishedField("ZynMouseController1", &F::ZynMouseController1),
                        PublishedField("ZynTimer1", &F::ZynTimer1),
                        PublishedField("ZynLight1", &F::ZynLight1),
                        PublishedField("GroundTex", &F::GroundTex),
                        PublishedField("ZynMaterial1", &F::ZynMaterial1),
                        PublishedField("ZynAttributes1", &F::ZynAttributes1),
                        PublishedField("ZynAttributes4", &F::ZynAttributes4),
                        PublishedField("ShadowAttr", &F::ShadowAttr),
                        PublishedField("WireAttr", &F::WireAttr), PublishedField("Ground", &F::Ground),
                        PublishedField("GroundSphere", &F::GroundSphere),
                        PublishedField("GroundCylinder", &F::GroundCylinder),
                        PublishedField("ShadowObj", &F::ShadowObj),
                        PublishedField("ShadowVolume", &F::ShadowVolume),
                        PublishedField("MainMenu1", &F::MainMenu1), PublishedField("Exit1", &F::Exit1),
                        PublishedField("ShowShadowVolume1", &F::ShowShadowVolume1),
                        PublishedField("About2", &F::About2)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About2Click", &F::About2Click),
                         PublishedMethod("ShowShadowVolume1Click", &F::ShowShadowVolume1Click),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("ZynTimer1Timer", &F::ZynTimer1Timer)});
        return true;
    }();
    (void)done;
}

// Sand-coloured flagstones with fine grain: the floor, the sphere and the lying cylinder.
std::unique_ptr<TBitmap> GroundPicture() {
    // The stones are 32 pixels square, 4 x 4 per tile, with one-pixel joints on each multiple of
    // 32.
    auto bitmap = demos::NewPicture(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool joint = x % 32 == 0 || y % 32 == 0;
            const double stone = 0.85 + 0.1 * demos::Grain(x / 32, y / 32, 11);
            const double v = joint ? 0.55 : stone + 0.06 * (demos::Grain(x, y, 2) - 0.5);
            bitmap->PutPixel(x, y, demos::Rgb(v, v * 0.9, v * 0.7));
        }
    return bitmap;
}

} // namespace

// The timer phase, kept between 0 and 990 in steps of 10.
int32_t Phase = 0;
bool ShowVolume = false;
TForm1* Form1 = nullptr;

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) {
    GroundTex->SetBitmap(GroundPicture().get());  // the picture the form would hold
    ShowVolume = false;
    Phase = 0;
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About2Click(TObject*) { ShowAboutDlg(); }

void TForm1::ShowShadowVolume1Click(TObject*) {
    // Flips both the menu check and the flag that ZynView1Render reads.
    ShowShadowVolume1->SetChecked(!ShowShadowVolume1->Checked());
    ShowVolume = !ShowVolume;
}

void TForm1::ZynView1Render(TZynView* aView) {
    // The scene, with colour and depth.
    ZynLight1->Render(aView);
    Ground->Render(aView);
    GroundSphere->Render(aView);
    GroundCylinder->Render(aView);
    ShadowObj->Render(aView);

    // The volume's faces in front of the scene invert the stencil: a pixel whose scene point
    // lies inside the volume ends at 1.
    aView->ClearBuffers(TZynBufferType{btStencil});
    aView->SetStencilMode(smInvertStencil);
    aView->SetDepthTestEnabled(true);
    // Culling front faces draws the back faces first; culling back faces then draws the front
    // faces. A scene point inside the volume has only the front face in front of it, so it gets
    // one inversion and ends at 1. A point behind the volume gets two inversions and ends at 0,
    // and a point in front of it gets none.
    ShadowAttr->SetCullFace(cfFront);
    ShadowVolume->Render(aView);
    ShadowAttr->SetCullFace(cfBack);
    ShadowVolume->Render(aView);

    // Darken where the stencil is set.
    aView->SetStencilMode(smApplyStencil);
    TZynCanvas* canvas = aView->Canvas();
    canvas->Brush()->Color = 0;
    canvas->Brush()->SetAlpha(0.7f);
    canvas->Transparency = tmAlpha;
    canvas->FillRect(TRect{0, 0, aView->Width(), aView->Height()});

    if (ShowVolume) {
        // The wire frame ignores the stencil. ShadowAttr is put back afterwards because the next
        // frame's passes set its cull face.
        aView->SetStencilMode(smIgnoreStencil);
        ShadowVolume->SetAttributes(WireAttr);
        ShadowVolume->Render(aView);
        ShadowVolume->SetAttributes(ShadowAttr);
    }
}

void TForm1::ZynTimer1Timer(TObject*, int32_t) {
    // One step of 10 per tick gives a full turn every 100 ticks. Phase 0 puts the pair at x = 0.5,
    // z = 2.8, and Phase 250 puts it at x = 1, z = 2. LagCount is not used, so each call moves
    // exactly one step.
    const double a = 2 * M_PI * Phase / 1000;
    const double x = 0.5 + 0.5 * std::sin(a), z = 2 + 0.8 * std::cos(a);
    // The volume and ShadowObj get the same translation, so the volume stays on ShadowObj.
    ShadowVolume->Transformation()->Translation()->SetX(x);
    ShadowVolume->Transformation()->Translation()->SetZ(z);
    ShadowObj->Transformation()->Translation()->SetX(x);
    ShadowObj->Transformation()->Translation()->SetZ(z);
    Phase += 10;
    if (Phase >= 1000) Phase -= 1000;
    ZynView1->InvalidateGL();
}

} // namespace project
