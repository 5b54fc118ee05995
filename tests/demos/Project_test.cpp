// Project headless: the stencil shadow's pixels, read back from the view's offscreen surface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Shadow.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/GLFixture.h"

#include "DemoHeadless.h"

using namespace vcl;
using namespace zyn;
using project::TForm1;
using zyntest::Rgba;

namespace {

class Project : public demotest::ShownForm<TForm1> {
protected:
    // The frame's pixels, rows from the top.
    std::vector<Rgba> Frame() { return demotest::PaintAndRead(form->ZynView1); }
};

struct Spot {
    int count = 0;
    double x = 0, y = 0;
};

// Where two frames differ: how many pixels and their centre.
Spot Difference(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int w) {
    Spot s;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 12) {
            ++s.count;
            s.x += double(i % w);
            s.y += double(i / w);
        }
    if (s.count) s.x /= s.count, s.y /= s.count;
    return s;
}

TEST_F(Project, TheTimerMovesCasterAndVolumeOnAnEllipse) {
    EXPECT_EQ(project::Phase, 0);
    form->ZynTimer1Timer(nullptr, 1);
    EXPECT_NEAR(form->ShadowObj->Transformation()->Translation()->X(), 0.5, 1e-6);
    EXPECT_NEAR(form->ShadowVolume->Transformation()->Translation()->Z(), 2.8, 1e-6);
    while (project::Phase != 250) form->ZynTimer1Timer(nullptr, 1);
    form->ZynTimer1Timer(nullptr, 5);  // a late tick moves no further
    for (TZynCylinder* c : {form->ShadowObj, form->ShadowVolume}) {
        EXPECT_NEAR(c->Transformation()->Translation()->X(), 1.0, 1e-6);
        EXPECT_NEAR(c->Transformation()->Translation()->Y(), 2.0, 1e-6);
        EXPECT_NEAR(c->Transformation()->Translation()->Z(), 2.0, 1e-6);
    }
    for (int i = 0; i < 74; ++i) form->ZynTimer1Timer(nullptr, 1);
    EXPECT_EQ(project::Phase, 0);  // a hundred ticks make one turn

    // The menu item toggles the wire frame and its check mark.
    EXPECT_EQ(form->ShowShadowVolume1->Caption(), "Show  Shadow Volume");
    form->ShowShadowVolume1->Click();
    EXPECT_TRUE(project::ShowVolume);
    EXPECT_TRUE(form->ShowShadowVolume1->Checked());
    form->ShowShadowVolume1->Click();
    EXPECT_FALSE(project::ShowVolume);
    EXPECT_FALSE(form->ShowShadowVolume1->Checked());
}

TEST_F(Project, TheShadowDarkensTheFloorUnderTheCasterAndMovesWithIt) {
    EXPECT_EQ(form->Caption(), "Zynar: Shadows");
    EXPECT_EQ(form->Width(), 593);
    const int w = form->ZynView1->ClientWidth();
    const int pixels = w * form->ZynView1->ClientHeight();
    Spot previousCaster, previousShadow;
    for (int phase : {250, 500, 750}) {
        while (project::Phase != phase) form->ZynTimer1Timer(nullptr, 1);
        form->ShadowVolume->SetEnabled(false);
        const auto lit = Frame();
        form->ShadowObj->SetEnabled(false);
        const auto empty = Frame();
        form->ShadowObj->SetEnabled(true);
        form->ShadowVolume->SetEnabled(true);
        const auto shadowed = Frame();
        const Spot caster = Difference(lit, empty, w), shadow = Difference(lit, shadowed, w);

        // Every pixel the shadow changes keeps 30 % of its brightness; nothing else changes.
        int wrong = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            for (auto [l, s] : {std::pair{lit[i].r, shadowed[i].r}, std::pair{lit[i].g, shadowed[i].g}})
                if (std::abs(int(s) - int(l) * 3 / 10) > 3 && std::abs(int(s) - int(l)) > 3) ++wrong;
        EXPECT_EQ(wrong, 0) << "phase " << phase;
        // A patch of the floor below the caster, not the whole picture.
        EXPECT_GT(shadow.count, 1000) << "phase " << phase;
        EXPECT_LT(shadow.count, pixels / 3) << "phase " << phase;
        EXPECT_GT(caster.count, 500) << "phase " << phase;
        EXPECT_GT(shadow.y, caster.y + 30) << "phase " << phase;
        EXPECT_LT(std::abs(shadow.x - caster.x), 150) << "phase " << phase;
        // Moving on, the shadow goes the way its caster goes.
        if (previousCaster.count) {
            const double dot = (caster.x - previousCaster.x) * (shadow.x - previousShadow.x) +
                               (caster.y - previousCaster.y) * (shadow.y - previousShadow.y);
            EXPECT_GT(dot, 0) << "phase " << phase;
        }
        previousCaster = caster;
        previousShadow = shadow;
    }

    // The wire frame of the volume shows on top when asked for.
    const auto plain = Frame();
    form->ShowShadowVolume1Click(nullptr);
    EXPECT_GT(Difference(plain, Frame(), w).count, 100);
}

} // namespace
