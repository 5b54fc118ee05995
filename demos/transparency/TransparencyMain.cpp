/*
 * Shows a spinning torus and a sphere over a checkerboard that is drawn on the view canvas each
 * frame. The timer turns the torus. The combo box, track bar and colour button change the sphere's
 * transparency mode, diffuse alpha and diffuse colour, and each change asks for a repaint. Field
 * and handler names are registered once so the form text can bind them.
 */
#include "TransparencyMain.h"

#include "DemoPictures.h"
#include "Zynabout.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

// The form text, compiled in from TransparencyMain.form.
const char* vcl_form_TransparencyMain();

namespace transparency {

using namespace vcl;
using namespace zyn;

namespace {

// The static lambda registers the form text and names only on the first construction.
void RegisterForm1() {
    static const bool done = [] {
        if (!FindFormResource("TransparencyMain"))
            RegisterFormResource("TransparencyMain", vcl_form_TransparencyMain());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("Panel1", &F::Panel1), PublishedField("Label2", &F::Label2),
                        PublishedField("Bevel2", &F::Bevel2), PublishedField("Label3", &F::Label3),
                        PublishedField("CBTrans", &F::CBTrans), PublishedField("LblAlpha", &F::LblAlpha),
                        PublishedField("TrbAlpha", &F::TrbAlpha),
                        PublishedField("LblMaterial", &F::LblMaterial),
                        PublishedField("ShpMaterial", &F::ShpMaterial),
                        PublishedField("BtnMaterial", &F::BtnMaterial),
                        PublishedField("ZynView1", &F::ZynView1), PublishedField("MainMenu", &F::MainMenu),
                        PublishedField("Exit1", &F::Exit1), PublishedField("About1", &F::About1),
                        PublishedField("BackgroundTex", &F::BackgroundTex),
                        PublishedField("ZynPerspectiveCamera1", &F::ZynPerspectiveCamera1),
                        PublishedField("ZynTimer1", &F::ZynTimer1),
                        PublishedField("ZynLight1", &F::ZynLight1),
                        PublishedField("ZynTorus1", &F::ZynTorus1),
                        PublishedField("ZynSphere1", &F::ZynSphere1),
                        PublishedField("TorusAttribs", &F::TorusAttribs),
                        PublishedField("SphereAttribs", &F::SphereAttribs),
                        PublishedField("TorusMat", &F::TorusMat), PublishedField("SphereMat", &F::SphereMat),
                        PublishedField("ColorDlg", &F::ColorDlg)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("ZynTimer1Timer", &F::ZynTimer1Timer),
                         PublishedMethod("CBTransChange", &F::CBTransChange),
                         PublishedMethod("TrbAlphaChange", &F::TrbAlphaChange),
                         PublishedMethod("BtnMaterialClick", &F::BtnMaterialClick),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click)});
        return true;
    }();
    (void)done;
}

// The background picture: a 256 x 256 true-colour board of orange and slate squares, 64 pixels
// wide and shifted by half a square, so the middle of the picture lies inside one square.
std::unique_ptr<TBitmap> BackgroundPicture() {
    auto bitmap = demos::NewPicture(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Squares are counted from x and y shifted by 32. Example: x = y = 128 gives 2 + 2 =
            // 4, even, so the centre is orange, inside the square spanning 96..159.
            const bool orange = ((x + 32) / 64 + (y + 32) / 64) % 2 == 0;
            // A soft light from the top left over the whole board.
            const double shade = 1.0 - 0.25 * (x + y) / 510.0;
            bitmap->PutPixel(x, y, orange ? demos::Rgb(0.9 * shade, 0.55 * shade, 0.16 * shade)
                                          : demos::Rgb(0.2 * shade, 0.27 * shade, 0.4 * shade));
        }
    return bitmap;
}

} // namespace

TForm1* Form1 = nullptr;

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) {
    BackgroundTex->SetBitmap(BackgroundPicture().get());
    // The swatch starts with the sphere's diffuse colour, which the colour dialog is later preset
    // from.
    ShpMaterial->Brush()->SetColor(SphereMat->ColorDiffuse()->Color());
}

void TForm1::ZynView1Render(TZynView* aView) {
    const TBitmap* picture = BackgroundTex->Bitmap();
    // The whole picture is stretched over the client area before the 3D objects are drawn.
    aView->Canvas()->DrawTexture(TRect{0, 0, aView->ClientWidth(), aView->ClientHeight()}, BackgroundTex,
                                 TRect{0, 0, picture->Width(), picture->Height()});
    ZynLight1->Render(aView);
    ZynTorus1->Render(aView);
    ZynSphere1->Render(aView);
}

void TForm1::ZynTimer1Timer(TObject*, int32_t) {
    // The torus turns by 3 about Y and 4 about X on every tick.
    ZynTorus1->Transformation()->Rotation()->incY(3);
    ZynTorus1->Transformation()->Rotation()->incX(4);
    ZynView1->InvalidateGL();
}

// Typed text that names no mode selects no item: the sphere keeps its mode.
void TForm1::CBTransChange(TObject*) {
    const int mode = CBTrans->ItemIndex();
    // The item index is cast straight to the mode, so the list's items must follow the
    // enumeration's order from tmNone to tmSubColor.
    if (mode < tmNone || mode > tmSubColor) return;
    SphereAttribs->SetTransparency(static_cast<TZynTransparencyMode>(mode));
    ZynView1->InvalidateGL();
}

void TForm1::TrbAlphaChange(TObject*) {
    // Track bar position 50 gives alpha 0.5.
    SphereMat->ColorDiffuse()->SetAlpha(TrbAlpha->Position() * 0.01f);
    ZynView1->InvalidateGL();
}

void TForm1::BtnMaterialClick(TObject*) {
    ColorDlg->SetColor(ShpMaterial->Brush()->Color());
    // Cancelling leaves both the swatch and the sphere's colour unchanged.
    if (!ColorDlg->Execute()) return;
    ShpMaterial->Brush()->SetColor(ColorDlg->Color());
    SphereMat->ColorDiffuse()->SetColor(ColorDlg->Color());
    ZynView1->InvalidateGL();
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

} // namespace transparency
