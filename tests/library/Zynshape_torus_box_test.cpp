// Torus and box: the points, flags and index orders they build and their setters' clamps.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "Zynshape.h"
#include "support/MeshChecks.h"

using namespace zyn;
using zyntest::ArraysOf;
using zyntest::ExpectNear;
using zyntest::Indices;

namespace {

class TorusBoxTest : public ::testing::Test {
protected:
    TZynBox* Box(float w, float h, float d, TBoxFaces faces = {bfFront, bfLeft, bfRight, bfBack, bfTop, bfBottom}) {
        auto* b = new TZynBox(&owner);
        b->SetWidth(w);
        b->SetHeight(h);
        b->SetDepth(d);
        b->SetFaces(faces);
        return b;
    }
    vcl::TComponent owner{nullptr};
};

TEST_F(TorusBoxTest, TorusColumnsRunAroundZAndRingsAroundTheTube) {
    auto* t = new TZynTorus(&owner);
    t->SetThickness(0.25);
    t->SetSlices(4);
    t->SetStacks(4);
    t->Init();
    const TZynPrimitivePoints& p = *t->Points();
    ASSERT_EQ(p.Count(), 25);
    ExpectNear(p.GetVector(0, 0), {1.25, 0, 0});
    ExpectNear(p.GetVector(0, 1), {1, 0, 0});
    ExpectNear(p.GetVector(1, 0), {1, 0, 0.25});  // ring T/4 on top
    ExpectNear(p.GetVector(2, 0), {0.75, 0, 0});
    ExpectNear(p.GetVector(2, 1), {-1, 0, 0});
    ExpectNear(p.GetVector(5, 0), {0, 1.25, 0});  // column 1 toward +y
    ExpectNear(p.GetVector(7, 2), {0.25, 0.5, 0});
    // One triangle strip per pair of neighbouring columns, interleaving rings 0 to 4 of both: 2 *
    // 5 = 10 indices.
    EXPECT_EQ(ArraysOf(*t), (std::vector<Indices>{{0, 5, 1, 6, 2, 7, 3, 8, 4, 9},
                                                  {5, 10, 6, 11, 7, 12, 8, 13, 9, 14},
                                                  {10, 15, 11, 16, 12, 17, 13, 18, 14, 19},
                                                  {15, 20, 16, 21, 17, 22, 18, 23, 19, 24}}));
    for (int32_t a = 0; a < 4; ++a) EXPECT_EQ(t->GetPrimitive(a)->Type(), static_cast<uint32_t>(GL_TRIANGLE_STRIP));
    // Both flags on the seam columns and the seam rings only.
    for (int32_t i : {0, 4, 5, 9, 20, 24}) EXPECT_TRUE(p.GetFlag(i, pfWeld) && p.GetFlag(i, pfShareNormal)) << i;
    for (int32_t i : {6, 7, 8, 18}) EXPECT_FALSE(p.GetFlag(i, pfWeld) || p.GetFlag(i, pfShareNormal)) << i;
}

TEST_F(TorusBoxTest, TorusSettersAndAssign) {
    TZynTorus t(&owner);
    EXPECT_EQ(t.Radius(), 1.0);
    EXPECT_EQ(t.Thickness(), 0.2);
    EXPECT_EQ(t.Slices(), 10);
    EXPECT_EQ(t.Stacks(), 10);
    t.Init();
    // Unlike the sphere, a negative thickness or radius clamps to 0 and NaN or infinity also give
    // 0. Slices and stacks are raised to at least 1. Each change clears Inited.
    t.SetThickness(-1);
    EXPECT_FALSE(t.Inited);
    EXPECT_EQ(t.Thickness(), 0.0);
    t.SetRadius(-1);
    EXPECT_EQ(t.Radius(), 0.0);
    for (double bad : {NAN, INFINITY}) {
        t.SetRadius(bad);
        t.SetThickness(bad);
        EXPECT_EQ(t.Radius(), 0.0);
        EXPECT_EQ(t.Thickness(), 0.0);
    }
    t.SetSlices(-3);
    t.SetStacks(0);
    EXPECT_EQ(t.Slices(), 1);
    EXPECT_EQ(t.Stacks(), 1);

    auto* src = new TZynTorus(&owner);
    src->SetRadius(2);
    src->SetThickness(0.5);
    src->SetSlices(6);
    src->SetStacks(5);
    // A texture flag is set so Assign is seen copying more than the shape parameters.
    src->TextureFlags()->ScaleX = 3;
    src->Init();
    TZynTorus copy(&owner);
    copy.Assign(src);
    EXPECT_EQ(copy.Radius(), 2.0);
    EXPECT_EQ(copy.Thickness(), 0.5);
    EXPECT_EQ(copy.Slices(), 6);
    EXPECT_EQ(copy.Stacks(), 5);
    EXPECT_EQ(copy.TextureFlags()->ScaleX, 3.0);
    EXPECT_TRUE(copy.Inited);
    EXPECT_EQ(ArraysOf(copy), ArraysOf(*src));
    // 6 slices and 5 stacks: (6 + 1) * (5 + 1) = 42 points.
    EXPECT_EQ(copy.Points()->Count(), 42);
}

TEST_F(TorusBoxTest, BoxFacesComeInTheirBuildOrderEachAGridOfItsOwn) {
    // Width 2 is centred on x (-1 to 1), height 3 runs up from y = 0 and depth 4 from z = 0, as
    // the corners below show.
    TZynBox* b = Box(2, 3, 4);
    b->Init();
    const TZynPrimitivePoints& p = *b->Points();
    // Six faces of 4 points each. Every array is one quad of four indices, and the order within
    // each makes that face wind outward.
    ASSERT_EQ(p.Count(), 24);
    EXPECT_EQ(ArraysOf(*b), (std::vector<Indices>{{1, 0, 3, 2}, {5, 4, 7, 6}, {8, 9, 10, 11}, {12, 13, 14, 15},
                                                  {16, 17, 18, 19}, {21, 20, 23, 22}}));
    // Corners weld to their neighbours on other faces, but no point shares normals, so each face
    // keeps its own flat normal.
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_TRUE(p.GetFlag(i, pfWeld)) << i;
        EXPECT_FALSE(p.GetFlag(i, pfShareNormal)) << i;
    }
    // Front, left, back, right, top, bottom: the first corner and the normal of each.
    struct Face {
        int32_t first;
        TZynMathVector corner, far, normal;
    };
    for (const Face& f : {Face{0, {-1, 0, 4}, {1, 3, 4}, {0, 0, 1}}, Face{4, {-1, 0, 0}, {-1, 3, 4}, {-1, 0, 0}},
                          Face{8, {-1, 0, 0}, {1, 3, 0}, {0, 0, -1}}, Face{12, {1, 0, 0}, {1, 3, 4}, {1, 0, 0}},
                          Face{16, {-1, 3, 0}, {1, 3, 4}, {0, 1, 0}}, Face{20, {-1, 0, 0}, {1, 0, 4}, {0, -1, 0}}}) {
        ExpectNear(p.GetVector(f.first, 0), f.corner);
        ExpectNear(p.GetVector(f.first + 3, 0), f.far);
        ExpectNear(p.GetVector(f.first + 3, 1), f.normal);
        ExpectNear(p.GetVector(f.first + 1, 2), {0, 1, 0});
        ExpectNear(p.GetVector(f.first + 2, 2), {1, 0, 0});
    }
}

TEST_F(TorusBoxTest, BoxBuildsOnlyItsFacesAndSubdividesThem) {
    // Only the requested faces are built, and points are numbered from 0 for whatever exists, so
    // top uses 0 to 3 and bottom 4 to 7.
    TZynBox* topBottom = Box(1, 1, 1, {bfTop, bfBottom});
    topBottom->Init();
    EXPECT_EQ(topBottom->Points()->Count(), 8);
    EXPECT_EQ(ArraysOf(*topBottom), (std::vector<Indices>{{0, 1, 2, 3}, {5, 4, 7, 6}}));

    TZynBox* none = Box(1, 1, 1, {});
    none->Init();
    EXPECT_EQ(none->Points()->Count(), 0);
    EXPECT_EQ(none->GetPrimitiveCount(), 0);

    // Detail 2, 3 and 2 on x, y and z gives grids of 3 * 4 = 12 points for front and back, 3 * 4
    // for left and right, and 3 * 3 = 9 for top and bottom: 66 points.
    TZynBox* fine = Box(2, 3, 4);
    fine->SetDetail(0, 2);
    fine->SetDetail(1, 3);
    fine->SetDetail(2, 2);
    fine->Init();
    EXPECT_EQ(fine->Points()->Count(), 2 * 12 + 2 * 12 + 2 * 9);
    // Front points sit at x * 4 + y. Each array is a strip across x between two rows, e.g. rows 0
    // and 1 give 1, 0, 5, 4, 9, 8, so the front needs 3 arrays.
    EXPECT_EQ(zyntest::IndicesOf(fine->GetPrimitive(0)), (Indices{1, 0, 5, 4, 9, 8}));
    EXPECT_EQ(zyntest::IndicesOf(fine->GetPrimitive(2)), (Indices{3, 2, 7, 6, 11, 10}));
    EXPECT_EQ(zyntest::IndicesOf(fine->GetPrimitive(3)).front(), 13);  // the left face starts at 12
    const TZynPrimitivePoints& p = *fine->Points();
    // Only the two interior front points (x 1, y 1 and y 2) are unwelded. Point 5 is at x = -1 +
    // 1, y = 1, z = 4, and channel 2 of point 6 is expected at (1/2, 2/3).
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(p.GetFlag(i, pfWeld), i != 5 && i != 6) << i;
    ExpectNear(p.GetVector(5, 0), {0, 1, 4});
    ExpectNear(p.GetVector(6, 2), {0.5, 2.0 / 3, 0});
}

TEST_F(TorusBoxTest, BoxDetailBelowOneLeavesEverythingAsItIs) {
    TZynBox* b = Box(1, 1, 1);
    EXPECT_EQ(b->Width(), 1.0f);
    EXPECT_EQ(b->DetailX(), 1);
    EXPECT_EQ(b->DetailY(), 1);
    EXPECT_EQ(b->DetailZ(), 1);
    b->Init();
    // Detail 0 is ignored and even Inited is kept. Axis 5 changes no detail, yet it clears Inited.
    b->SetDetail(0, 0);
    EXPECT_TRUE(b->Inited);
    EXPECT_EQ(b->DetailX(), 1);
    b->SetDetail(5, 3);
    EXPECT_FALSE(b->Inited);
    EXPECT_EQ(b->DetailX(), 1);
    EXPECT_EQ(b->DetailY(), 1);
    EXPECT_EQ(b->DetailZ(), 1);
    // Width accepts negative values. NaN and infinity give 1 on every side, even after the width
    // was -2.
    b->SetWidth(-2);  // any finite value
    EXPECT_EQ(b->Width(), -2.0f);
    for (float bad : {NAN, INFINITY}) {
        b->SetWidth(bad);
        b->SetHeight(bad);
        b->SetDepth(bad);
        EXPECT_EQ(b->Width(), 1.0f);
        EXPECT_EQ(b->Height(), 1.0f);
        EXPECT_EQ(b->Depth(), 1.0f);
    }
}

// A box used as a template changes between renders; every change rebuilds it.
TEST_F(TorusBoxTest, BoxTemplateRebuildsAfterEachChange) {
    TZynBox* b = Box(1, 1, 1);
    b->Init();
    EXPECT_EQ(b->Points()->Count(), 24);
    b->SetFaces({bfFront});
    // Each setter clears Inited, so Init rebuilds: the front alone has 4 points. At width 4 its
    // first corner moves to x = -2, with z at the default depth 1.
    b->Init();
    EXPECT_EQ(b->Points()->Count(), 4);
    b->SetWidth(4);
    b->Init();
    ExpectNear(b->Points()->GetVector(0, 0), {-2, 0, 1});
    EXPECT_EQ(b->GetPrimitiveCount(), 1);
}

} // namespace
