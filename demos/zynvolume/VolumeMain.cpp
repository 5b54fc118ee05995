/*
 * Drives the volume demo form: it publishes the form's fields and handlers to the form reader,
 * paints a sky-and-ground sphere map for the texture, and animates a scalar field. Each timer tick
 * can move the three sources (MoveCenters), refill the volume's grid from them (FillField) and
 * advance the step count kept in the timer's Tag. It then turns the volume, both level surfaces
 * and the box together. The globals Centers and GridChanged carry state between the tick and the
 * menu handlers. Rendering draws the light, then the three surfaces, and the box last.
 */
#include "VolumeMain.h"

#include <cmath>

#include "DemoPictures.h"
#include "Zynabout.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"

// The form text, compiled in from VolumeMain.form.
const char* vcl_form_VolumeMain();

namespace zynvolume {

using namespace vcl;
using namespace zyn;

namespace {

void RegisterForm1() {
    // The lambda runs once per process. The form text is registered only when no resource of that
    // name exists yet; the fields and methods are published so that the form reader can bind them
    // by name.
    static const bool done = [] {
        if (!FindFormResource("VolumeMain"))
            RegisterFormResource("VolumeMain", vcl_form_VolumeMain());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("ZynView1", &F::ZynView1),
                        PublishedField("ZynPerspectiveCamera1", &F::ZynPerspectiveCamera1),
                        PublishedField("ZynLight1", &F::ZynLight1),
                        PublishedField("ZynVolume", &F::ZynVolume),
                        PublishedField("LevVol1", &F::LevVol1), PublishedField("LevVol2", &F::LevVol2),
                        PublishedField("ZynBox1", &F::ZynBox1),
                        PublishedField("ZynTexture1", &F::ZynTexture1),
                        PublishedField("ZynMaterial1", &F::ZynMaterial1),
                        PublishedField("BoxMat", &F::BoxMat),
                        PublishedField("VolumeAttr", &F::VolumeAttr), PublishedField("LevAttr", &F::LevAttr),
                        PublishedField("LevCenterAttr", &F::LevCenterAttr),
                        PublishedField("BoxAttr", &F::BoxAttr), PublishedField("ZynTimer1", &F::ZynTimer1),
                        PublishedField("MainMenu1", &F::MainMenu1), PublishedField("Exit1", &F::Exit1),
                        PublishedField("HighDetail1", &F::HighDetail1),
                        PublishedField("MediumDetail1", &F::MediumDetail1),
                        PublishedField("LowDetail1", &F::LowDetail1),
                        PublishedField("EnvironmentMapping1", &F::EnvironmentMapping1),
                        PublishedField("Lighting1", &F::Lighting1),
                        PublishedField("ShowLevels1", &F::ShowLevels1),
                        PublishedField("WireFrame1", &F::WireFrame1), PublishedField("About1", &F::About1)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("ZynTimer1Timer", &F::ZynTimer1Timer),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("HighDetail1Click", &F::HighDetail1Click),
                         PublishedMethod("EnvironmentMapping1Click", &F::EnvironmentMapping1Click),
                         PublishedMethod("ShowLevels1Click", &F::ShowLevels1Click),
                         PublishedMethod("WireFrame1Click", &F::WireFrame1Click),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click)});
        return true;
    }();
    (void)done;
}

double Square(double x) { return x * x; }

// The environment map: a sphere map of a blue sky over a brown ground with a bright sun,
// 128 x 128.
std::unique_ptr<TBitmap> EnvironmentPicture() {
    constexpr int kSize = 128;
    auto bitmap = demos::NewPicture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // (u, v) on the unit disc of the sphere map; v > 0 looks up into the sky.
            const double u = (x + 0.5) / kSize * 2 - 1, v = 1 - (y + 0.5) / kSize * 2;
            // A Gaussian spot centred at (u, v) = (-0.35, 0.45). It adds 1 to each channel at its
            // centre, and exp(-1.6), about 0.2, at a distance of 0.2.
            const double sun = std::exp(-(Square(u + 0.35) + Square(v - 0.45)) * 40);
            TColor c;
            // The sky brightens towards the horizon: red is 0.35 at v = 1 and near 0.85 as v nears
            // 0. The ground darkens downwards: red is 0.15 at v = -1.
            if (v > 0) c = demos::Rgb(0.35 + 0.5 * (1 - v) + sun, 0.55 + 0.4 * (1 - v) + sun, 0.95 + sun);
            else c = demos::Rgb(0.45 + 0.3 * v, 0.32 + 0.2 * v, 0.18 + 0.1 * v);
            bitmap->PutPixel(x, y, c);
        }
    return bitmap;
}

} // namespace

// Indexed [source][axis].
std::array<std::array<double, 3>, 3> Centers{};
bool GridChanged = false;
TForm1* Form1 = nullptr;

// Each coordinate is a sum of slow sines of t, so the sources drift smoothly from step to step. At
// t = 0, Centers[0] is about {0.843, 0.692, 0.484}.
void MoveCenters(double t) {
    const double s1 = std::sin(t / 23), c1 = std::cos(t / 23);
    const double s2 = std::sin(t / 13 + 1), c2 = std::cos(t / 13 + 1);
    const double s3 = std::sin(t / 24), c3 = std::cos(t / 28);
    Centers[0] = {0.1 * s1 + 0.5 + 0.08 * c2 + 0.3 * c3, 0.15 * c1 + 0.5 + 0.05 * s2,
                  0.1 * std::sin(t / 17 + 1) + 0.4 + 0.3 * s3};
    Centers[1] = {0.2 * s2 + 0.5 - 0.07 * c1 + 0.3 * c3, 0.2 * c2 + 0.4 - 0.03 * s1,
                  0.1 * std::sin(t / 15 + 1) + 0.5 + 0.3 * s3};
    Centers[2] = {0.4 - 0.15 * s2 - 0.1 * s1 + 0.3 * c3, 0.17 * c2 + 0.6 - 0.12 * c1,
                  0.1 * std::sin(t / 15) + 0.5 + 0.3 * s3};
}

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) { ZynTexture1->SetBitmap(EnvironmentPicture().get()); }

void TForm1::FillField() {
    // The loops skip index 0 and the last index on each axis. Node i maps to i / (w - 1), so the
    // inner nodes span (0, 1).
    const int32_t w = ZynVolume->GridWidth(), h = ZynVolume->GridHeight(), d = ZynVolume->GridDepth();
    for (int32_t i = 1; i <= w - 2; ++i)
        for (int32_t j = 1; j <= h - 2; ++j)
            for (int32_t k = 1; k <= d - 2; ++k) {
                double value = 0;
                // Source b weighs b + 1.5 over its squared distance plus 0.01. The 0.01 keeps a
                // node on a source finite: source 0 alone gives 1.5 / 0.01 = 150 there.
                for (int b = 0; b < 3; ++b)
                    value += (b + 1.5) / (Square(Centers[b][0] - double(i) / (w - 1)) + 0.01 +
                                          Square(Centers[b][1] - double(j) / (h - 1)) +
                                          Square(Centers[b][2] - double(k) / (d - 1)));
                ZynVolume->SetGrid(i, j, k, value);
            }
}

void TForm1::ZynTimer1Timer(TObject*, int32_t) {
    // While the levels are shown, the field stays frozen unless a grid resize has set GridChanged.
    // The timer's Tag is the animation step.
    if (!ShowLevels1->Checked() || GridChanged) {
        MoveCenters(ZynTimer1->Tag());
        FillField();
        ZynTimer1->SetTag(ZynTimer1->Tag() + 1);
        GridChanged = false;
    }
    // All four get the same turn, so the surfaces stay inside the box.
    for (TZynObject* obj : std::initializer_list<TZynObject*>{ZynVolume, LevVol1, LevVol2, ZynBox1})
        obj->Transformation()->Rotation()->incY(1);
    ZynView1->InvalidateGL();
}

void TForm1::ZynView1Render(TZynView* aView) {
    ZynLight1->Render(aView);
    LevVol1->Render(aView);
    ZynVolume->Render(aView);
    LevVol2->Render(aView);
    // The transparent box writes no depth, so it never hides the surfaces behind it.
    TZynDrawValues values = ZynView1->DrawValues();
    values.Exclude(dvDepth);
    ZynView1->SetDrawValues(values);
    ZynBox1->Render(aView);
    // Depth writes are restored so that the surfaces of the next frame write depth again. The box
    // is drawn last, after everything it should let show through.
    values.Include(dvDepth);
    ZynView1->SetDrawValues(values);
}

void TForm1::HighDetail1Click(TObject* Sender) {
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    // Every axis gets the clicked item's Tag times 10 nodes; Tag 3 gives 30. GridChanged makes the
    // next tick refill the resized grid.
    for (int32_t axis = 0; axis < 3; ++axis) ZynVolume->SetGridDim(axis, item->Tag() * 10);
    GridChanged = true;
}

void TForm1::EnvironmentMapping1Click(TObject* Sender) {
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    // The clicked item decides the mode. The texture is switched only while the levels are hidden,
    // because ShowLevels1Click clears it then. Lighting is always the opposite of mapping.
    const bool mapped = item == EnvironmentMapping1;
    if (!ShowLevels1->Checked()) ZynVolume->SetTextured(mapped);
    VolumeAttr->SetLighting(!mapped);
}

void TForm1::ShowLevels1Click(TObject*) {
    const bool shown = !ShowLevels1->Checked();
    ShowLevels1->SetChecked(shown);
    LevVol1->SetEnabled(shown);
    LevVol2->SetEnabled(shown);
    // With the levels shown, the main surface takes LevAttr and is drawn untextured. Hiding the
    // levels restores VolumeAttr, and the texture if mapping is checked.
    ZynVolume->SetAttributes(shown ? LevAttr : VolumeAttr);
    ZynVolume->SetTextured(!shown && EnvironmentMapping1->Checked());
}

void TForm1::WireFrame1Click(TObject*) {
    const bool wire = !WireFrame1->Checked();
    WireFrame1->SetChecked(wire);
    // BoxAttr is left out, so the box keeps its own polygon mode.
    for (TZynAttributes* attr : {VolumeAttr, LevAttr, LevCenterAttr})
        attr->SetPolygonMode(wire ? pmLine : pmFill);
}

void TForm1::Exit1Click(TObject*) { Application->Terminate(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

} // namespace zynvolume
