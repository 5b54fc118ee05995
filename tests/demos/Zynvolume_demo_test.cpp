// ZynVolume headless: the form from its resource, the field the timer writes, the level
// surfaces that contour the same field, the menu's switches and a frame read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "VolumeMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"

#include "DemoHeadless.h"

using namespace vcl;
using namespace zyn;
using demotest::ViewPixel;
using zynvolume::TForm1;
using zyntest::Rgba;

namespace {

class ZynVolumeDemo : public demotest::ShownForm<TForm1> {
protected:
    void SetUp() override {
        zynvolume::GridChanged = false;
        ShownForm::SetUp();
    }
    void Tick() { form->ZynTimer1Timer(form->ZynTimer1, 1); }
};

// The field value at a point of the volume's own space, trilinear between the grid nodes: on a
// grid edge, where the surface's vertices lie, it is the value the contouring interpolated.
double FieldAt(TZynVolume* grid, const TZynMathVector& p) {
    const int32_t n[3] = {grid->GridWidth(), grid->GridHeight(), grid->GridDepth()};
    const double g[3] = {p.x * (n[0] - 1), p.y * (n[1] - 1), p.z * (n[2] - 1)};
    int32_t i0[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
        i0[a] = std::clamp(static_cast<int32_t>(std::floor(g[a])), 0, n[a] - 2);
        f[a] = g[a] - i0[a];
    }
    double value = 0;
    for (int c = 0; c < 8; ++c) {
        const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        const double w = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
        if (w > 0) value += w * grid->GetGrid(i0[0] + dx, i0[1] + dy, i0[2] + dz);
    }
    return value;
}

struct Extent {
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
};

// The extent of a surface's vertices along x.
Extent XExtent(TZynVolume* v) {
    Extent e;
    for (int32_t i = 0; i < v->Points()->Count(); ++i) {
        e.lo = std::min(e.lo, v->Points()->Vertices()[i].x);
        e.hi = std::max(e.hi, v->Points()->Vertices()[i].x);
    }
    return e;
}

TEST_F(ZynVolumeDemo, TheFormIsBuiltFromItsResource) {
    EXPECT_EQ(form->Caption(), "ZynVolume");
    EXPECT_EQ(form->Width(), 448);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(form->ZynView1->BackgroundColor(), clWhite);
    EXPECT_EQ(form->ZynVolume->GridWidth(), 30);
    EXPECT_EQ(form->ZynVolume->GridDepth(), 30);
    EXPECT_DOUBLE_EQ(form->ZynVolume->RefValue(), 100);
    EXPECT_TRUE(form->ZynVolume->GetTextured());
    EXPECT_TRUE(form->ZynVolume->TextureFlags()->EnvMapping);
    EXPECT_EQ(form->LevVol1->ParentVolume(), form->ZynVolume);
    EXPECT_EQ(form->LevVol2->ParentVolume(), form->ZynVolume);
    EXPECT_FALSE(form->LevVol1->Enabled());
    EXPECT_EQ(form->ZynTexture1->Bitmap()->Width(), 128);
    EXPECT_TRUE(form->HighDetail1->Checked());
    EXPECT_TRUE(form->EnvironmentMapping1->Checked());
    EXPECT_EQ(form->LowDetail1->Tag(), 1);
    // No surface until the first tick fills the grid.
    EXPECT_EQ(form->ZynVolume->GetGrid(15, 15, 15), 0);
}

TEST_F(ZynVolumeDemo, TheFirstTickWritesTheInnerNodesOfTheField) {
    Tick();
    const auto& c0 = zynvolume::Centers[0];
    EXPECT_DOUBLE_EQ(c0[0], 0.5 + 0.08 * std::cos(1.0) + 0.3);
    EXPECT_DOUBLE_EQ(c0[1], 0.65 + 0.05 * std::sin(1.0));
    EXPECT_DOUBLE_EQ(c0[2], 0.1 * std::sin(1.0) + 0.4);
    EXPECT_EQ(form->ZynTimer1->Tag(), 1);

    TZynVolume* v = form->ZynVolume;
    // Node (i, j, k) by the sources' sum, worked out here once more.
    const int i = 7, j = 20, k = 12;
    double want = 0;
    for (int b = 0; b < 3; ++b) {
        const auto& c = zynvolume::Centers[b];
        want += (b + 1.5) / (std::pow(c[0] - i / 29.0, 2) + 0.01 + std::pow(c[1] - j / 29.0, 2) +
                             std::pow(c[2] - k / 29.0, 2));
    }
    EXPECT_NEAR(v->GetGrid(i, j, k), want, 1e-9);
    for (int a = 1; a < 29; a += 9) {
        EXPECT_GT(v->GetGrid(a, 1, 28), 0);
        for (int b = 0; b < 30; b += 29) {
            EXPECT_EQ(v->GetGrid(b, a, a), 0);
            EXPECT_EQ(v->GetGrid(a, b, a), 0);
            EXPECT_EQ(v->GetGrid(a, a, b), 0);
        }
    }
    for (TZynObject* o : std::initializer_list<TZynObject*>{v, form->LevVol1, form->LevVol2, form->ZynBox1})
        EXPECT_FLOAT_EQ(o->Transformation()->Rotation()->Y(), 1);
}

TEST_F(ZynVolumeDemo, TheSurfaceMovesFromTickToTick) {
    TZynView* view = form->ZynView1;
    Tick();
    view->PaintControl();
    const int32_t first = form->ZynVolume->Points()->Count();
    const Extent before = XExtent(form->ZynVolume);
    ASSERT_GT(first, 100);
    for (int i = 0; i < 20; ++i) Tick();
    view->PaintControl();
    const Extent after = XExtent(form->ZynVolume);
    EXPECT_GT(std::abs(after.lo - before.lo) + std::abs(after.hi - before.hi), 0.02);
}

TEST_F(ZynVolumeDemo, TheLevelsContourTheSameFieldInsideAndOutsideTheSurface) {
    TZynView* view = form->ZynView1;
    Tick();
    form->ShowLevels1->Click();
    ASSERT_TRUE(form->ShowLevels1->Checked());
    EXPECT_TRUE(form->LevVol1->Enabled() && form->LevVol2->Enabled());
    view->PaintControl();
    for (TZynVolume* level : {form->LevVol1, form->ZynVolume, form->LevVol2}) {
        ASSERT_GT(level->Points()->Count(), 0) << level->Name();
        for (int32_t p = 0; p < level->Points()->Count(); p += 7)
            ASSERT_NEAR(FieldAt(form->ZynVolume, level->Points()->Vertices()[p]), level->RefValue(),
                        level->RefValue() * 1e-6)
                << level->Name() << " point " << p;
    }
    // The level 140 lies inside the surface at 100, the level 60 outside it.
    const Extent inner = XExtent(form->LevVol1), mid = XExtent(form->ZynVolume);
    const Extent outer = XExtent(form->LevVol2);
    EXPECT_TRUE(outer.lo < mid.lo && mid.lo < inner.lo);
    EXPECT_TRUE(inner.hi < mid.hi && mid.hi < outer.hi);

    // Shown levels freeze the field; the objects keep turning.
    const double node = form->ZynVolume->GetGrid(10, 10, 10);
    Tick();
    EXPECT_EQ(form->ZynTimer1->Tag(), 1);
    EXPECT_EQ(form->ZynVolume->GetGrid(10, 10, 10), node);
    EXPECT_FLOAT_EQ(form->LevVol2->Transformation()->Rotation()->Y(), 2);

    // A detail change restarts the grid and lets the next tick fill it, levels shown or not.
    form->LowDetail1->Click();
    EXPECT_TRUE(form->LowDetail1->Checked());
    EXPECT_FALSE(form->HighDetail1->Checked());
    EXPECT_EQ(form->ZynVolume->GridWidth(), 10);
    EXPECT_EQ(form->ZynVolume->GridHeight(), 10);
    EXPECT_EQ(form->ZynVolume->GridDepth(), 10);
    EXPECT_TRUE(zynvolume::GridChanged);
    Tick();
    EXPECT_EQ(form->ZynTimer1->Tag(), 2);
    EXPECT_FALSE(zynvolume::GridChanged);
    EXPECT_GT(form->ZynVolume->GetGrid(4, 4, 4), 0);
    EXPECT_EQ(form->ZynVolume->GetGrid(9, 4, 4), 0);
    view->PaintControl();
    EXPECT_GT(form->LevVol1->Points()->Count(), 0);
}

TEST_F(ZynVolumeDemo, TheMenuSwitchesMappingLightingLevelsAndWireFrame) {
    TZynVolume* v = form->ZynVolume;
    form->Lighting1->Click();
    EXPECT_TRUE(form->Lighting1->Checked());
    EXPECT_FALSE(form->EnvironmentMapping1->Checked());
    EXPECT_FALSE(v->GetTextured());
    EXPECT_TRUE(form->VolumeAttr->Lighting());

    // Levels shown: the surface takes the level attributes, untextured; hidden again, it stays
    // untextured while lighting is chosen.
    form->ShowLevels1->Click();
    EXPECT_EQ(v->Attributes(), form->LevAttr);
    form->EnvironmentMapping1->Click();
    EXPECT_FALSE(v->GetTextured());
    EXPECT_FALSE(form->VolumeAttr->Lighting());
    form->Lighting1->Click();
    form->ShowLevels1->Click();
    EXPECT_FALSE(form->LevVol1->Enabled());
    EXPECT_EQ(v->Attributes(), form->VolumeAttr);
    EXPECT_FALSE(v->GetTextured());
    form->ShowLevels1->Click();
    form->EnvironmentMapping1->Click();
    form->ShowLevels1->Click();
    EXPECT_TRUE(v->GetTextured());

    for (bool wire : {true, false}) {
        form->WireFrame1->Click();
        EXPECT_EQ(form->WireFrame1->Checked(), wire);
        for (TZynAttributes* a : {form->VolumeAttr, form->LevAttr, form->LevCenterAttr})
            EXPECT_EQ(a->PolygonMode(), wire ? pmLine : pmFill);
    }
}

TEST_F(ZynVolumeDemo, AFrameShowsTheSurfaceThroughTheBox) {
    TZynView* view = form->ZynView1;
    const int w = view->ClientWidth(), h = view->ClientHeight();
    view->PaintControl();
    const Rgba empty = ViewPixel(view, w / 2, h / 2);
    Tick();
    view->PaintControl();
    const Rgba surface = ViewPixel(view, w / 2, h / 2);
    // Without a surface the white background shows through the faint aqua box; with it, the
    // environment map's colours.
    EXPECT_GT(empty.r + empty.g + empty.b, 600) << empty;
    EXPECT_LT(surface.r + surface.g + surface.b, empty.r + empty.g + empty.b - 60) << surface;
    EXPECT_TRUE(view->DrawValues().Contains(dvDepth));
}

} // namespace
