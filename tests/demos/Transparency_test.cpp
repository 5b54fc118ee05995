// Transparency headless: the form from its resource, the side panel's handlers, and frames read
// back from the view to see each blend mode mix the sphere with the textured background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "TransparencyMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

#include "DemoHeadless.h"

using namespace vcl;
using namespace zyn;
using demotest::ViewPixel;
using transparency::TForm1;
using zyntest::Rgba;

namespace {

class Transparency : public demotest::ShownForm<TForm1> {
protected:
    void TearDown() override {
        SetHeadlessHook(nullptr);
        ShownForm::TearDown();
    }
    // The middle of the view: inside the torus's ring, where only the sphere's front lies
    // over the background.
    Rgba Middle() {
        TZynView* view = form->ZynView1;
        view->PaintControl();
        return ViewPixel(view, view->ClientWidth() / 2, view->ClientHeight() / 2);
    }
};

TEST_F(Transparency, TheFormIsBuiltFromItsResource) {
    EXPECT_EQ(form->Caption(), "Zynar: Transparency ");
    EXPECT_EQ(form->Width(), 543);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(form->Panel1->Align(), alRight);
    EXPECT_EQ(form->Panel1->Width(), 185);
    EXPECT_EQ(form->ZynView1->Width(), form->ClientWidth() - 185);
    EXPECT_EQ(form->CBTrans->Items()->Count(), 5);
    EXPECT_EQ(form->CBTrans->Items()->Strings(4), "tmSubColor");
    EXPECT_EQ(form->CBTrans->Text(), "tmAlpha");
    EXPECT_EQ(form->TrbAlpha->Position(), 50);
    EXPECT_EQ(form->TrbAlpha->Frequency(), 10);
    EXPECT_EQ(form->LblAlpha->FocusControl(), form->TrbAlpha);
    EXPECT_TRUE(form->Label2->Font()->Style().Contains(fsBold));
    EXPECT_EQ(form->ShpMaterial->Pen()->Style(), psClear);
    // FormCreate: the swatch shows the sphere's colour; the background picture is made.
    EXPECT_EQ(form->ShpMaterial->Brush()->Color(), clLime);
    EXPECT_EQ(form->BackgroundTex->Bitmap()->Width(), 256);
    EXPECT_EQ(form->BackgroundTex->Bitmap()->Height(), 256);
    EXPECT_EQ(form->SphereAttribs->Transparency(), tmAlpha);
    EXPECT_FLOAT_EQ(form->SphereMat->ColorDiffuse()->Alpha(), 0.5f);
    EXPECT_FLOAT_EQ(form->ZynSphere1->Transformation()->Rotation()->X(), 270);
    EXPECT_EQ(form->ZynTimer1->Rate(), 30);
}

TEST_F(Transparency, ThePanelSetsModeAlphaAndColour) {
    form->CBTrans->SelectItem(3);
    EXPECT_EQ(form->SphereAttribs->Transparency(), tmAddColor);
    // Typed text that names no mode leaves the sphere's mode as it was.
    form->CBTrans->EditText("glass");
    EXPECT_EQ(form->CBTrans->ItemIndex(), -1);
    EXPECT_EQ(form->SphereAttribs->Transparency(), tmAddColor);
    form->CBTrans->EditText("tmnone");
    EXPECT_EQ(form->SphereAttribs->Transparency(), tmNone);

    form->TrbAlpha->SetPosition(80);
    EXPECT_FLOAT_EQ(form->SphereMat->ColorDiffuse()->Alpha(), 0.8f);

    int32_t offered = -1;
    bool confirm = false;
    SetHeadlessHook([&](THeadlessRequest& r) {
        if (r.Kind != THeadlessRequest::Color) return 0;
        offered = r.ColorDialog->Color();
        r.ColorDialog->SetColor(clRed);
        return confirm ? 1 : 0;
    });
    form->BtnMaterial->Click();  // cancelled
    EXPECT_EQ(offered, clLime);
    EXPECT_EQ(form->ShpMaterial->Brush()->Color(), clLime);
    EXPECT_EQ(form->SphereMat->ColorDiffuse()->Color(), clLime);
    confirm = true;
    form->BtnMaterial->Click();
    EXPECT_EQ(form->ShpMaterial->Brush()->Color(), clRed);
    EXPECT_EQ(form->SphereMat->ColorDiffuse()->Color(), clRed);
    EXPECT_FLOAT_EQ(form->SphereMat->ColorDiffuse()->Alpha(), 0.8f);
}

TEST_F(Transparency, TheTimerTumblesTheTorus) {
    for (int i = 0; i < 5; ++i) form->ZynTimer1Timer(form->ZynTimer1, 3);
    EXPECT_FLOAT_EQ(form->ZynTorus1->Transformation()->Rotation()->Y(), 15);
    EXPECT_FLOAT_EQ(form->ZynTorus1->Transformation()->Rotation()->X(), 20);
}

// Each channel of the expected mix of sphere colour s over background d, both 0..255.
using Mix = std::function<double(double s, double d)>;

TEST_F(Transparency, EachBlendModeMixesTheSphereWithTheBackgroundItsOwnWay) {
    form->ZynSphere1->SetEnabled(false);
    const Rgba back = Middle();
    form->ZynSphere1->SetEnabled(true);
    form->CBTrans->SelectItem(tmNone);
    const Rgba sphere = Middle();
    // Opaque although the alpha is one half: the lit lime, whatever lies behind.
    EXPECT_GT(sphere.g, sphere.r + 60) << sphere;
    EXPECT_GT(std::abs(sphere.g - back.g) + std::abs(sphere.r - back.r), 60) << sphere << back;

    struct Case {
        TZynTransparencyMode mode;
        int alpha;
        Mix mix;
    };
    const Case cases[] = {
        {tmAlpha, 50, [](double s, double d) { return 0.5 * s + 0.5 * d; }},
        {tmAlpha, 0, [](double, double d) { return d; }},
        {tmAlpha, 100, [](double s, double) { return s; }},
        {tmAddAlpha, 50, [](double s, double d) { return 0.5 * s + d; }},
        // Colour modes ignore the alpha.
        {tmAddColor, 0, [](double s, double d) { return 2 * s * d / 255; }},
        {tmSubColor, 0, [](double s, double d) { return (s * (255 - d) + d * (255 - s)) / 255; }},
    };
    for (const Case& c : cases) {
        form->CBTrans->SelectItem(c.mode);
        form->TrbAlpha->SetPosition(c.alpha);
        const Rgba got = Middle();
        const auto want = [&](uint8_t s, uint8_t d) { return std::min(255.0, c.mix(s, d)); };
        SCOPED_TRACE(std::to_string(c.mode) + " alpha " + std::to_string(c.alpha));
        EXPECT_NEAR(got.r, want(sphere.r, back.r), 6) << got;
        EXPECT_NEAR(got.g, want(sphere.g, back.g), 6) << got;
        EXPECT_NEAR(got.b, want(sphere.b, back.b), 6) << got;
    }
}

} // namespace
