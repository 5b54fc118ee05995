// Cylinder and disc: the points, flags and index orders they build, their setters' clamps and
// the mended start-angle reduction of the disc.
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

class CylinderTest : public ::testing::Test {
protected:
    TZynCylinder* Cone(bool closed) {
        auto* c = new TZynCylinder(&owner);
        c->SetBaseRadius(1);
        c->SetTopRadius(0.5);
        c->SetHeight(2);
        c->SetSlices(4);
        c->SetStacks(2);
        c->SetClosed(closed);
        c->Init();
        return c;
    }
    vcl::TComponent owner{nullptr};
};

const std::vector<Indices> kConeSide = {{0, 3, 1, 4, 2, 5}, {3, 6, 4, 7, 5, 8}, {6, 9, 7, 10, 8, 11},
                                        {9, 12, 10, 13, 11, 14}};

TEST_F(CylinderTest, ClosedConeBuildsTheSideAndBothCapBlocks) {
    TZynCylinder* c = Cone(true);
    const TZynPrimitivePoints& p = *c->Points();
    ASSERT_EQ(p.Count(), 45);
    std::vector<Indices> expected = kConeSide;
    for (const Indices& strip : std::vector<Indices>{{18, 15, 19, 16, 20, 17}, {21, 18, 22, 19, 23, 20},
                                                     {24, 21, 25, 22, 26, 23}, {27, 24, 28, 25, 29, 26},
                                                     {30, 33, 31, 34, 32, 35}, {33, 36, 34, 37, 35, 38},
                                                     {36, 39, 37, 40, 38, 41}, {39, 42, 40, 43, 41, 44}})
        expected.push_back(strip);
    EXPECT_EQ(ArraysOf(*c), expected);
    for (int32_t a = 0; a < c->GetPrimitiveCount(); ++a)
        EXPECT_EQ(c->GetPrimitive(a)->Type(), static_cast<uint32_t>(GL_QUAD_STRIP));

    // Side: column 0 lies at 2pi/4 (+x), ring 0 is the top rim; one normal per column.
    const double H = 2 / std::sqrt(4.25), A = 0.5 / std::sqrt(4.25);
    ExpectNear(p.GetVector(0, 0), {0.5, 0, 2});
    ExpectNear(p.GetVector(1, 0), {0.75, 0, 1});
    ExpectNear(p.GetVector(2, 0), {1, 0, 0});
    ExpectNear(p.GetVector(3, 0), {0, -0.5, 2});
    for (int32_t r = 0; r < 3; ++r) ExpectNear(p.GetVector(r, 1), {H, 0, A});
    EXPECT_NEAR(H, 0.9701, 1e-4);
    EXPECT_NEAR(A, 0.2425, 1e-4);
    ExpectNear(p.GetVector(4, 1), {0, -H, A});
    // u runs from 1 - 1/S down to -1/S; v from 1 at the top to 0.
    ExpectNear(p.GetVector(0, 2), {0.75, 1, 0});
    ExpectNear(p.GetVector(14, 2), {-0.25, 0, 0});
    // The base cap starts one column further on, at the centre, facing down.
    ExpectNear(p.GetVector(15, 0), {0, 0, 0});
    ExpectNear(p.GetVector(17, 0), {0, -1, 0});
    ExpectNear(p.GetVector(15, 1), {0, 0, -1});
    ExpectNear(p.GetVector(17, 2), {0.5, 0, 0});
    ExpectNear(p.GetVector(32, 0), {0, -0.5, 2});
    ExpectNear(p.GetVector(32, 1), {0, 0, 1});

    // Flags: share-normal on seams (side) and on seams and centres (caps); weld also on rims.
    auto flags = [&](int32_t i) { return int(p.GetFlag(i, pfShareNormal)) + 2 * int(p.GetFlag(i, pfWeld)); };
    EXPECT_EQ(flags(0), 3);   // seam column
    EXPECT_EQ(flags(3), 2);   // top rim
    EXPECT_EQ(flags(4), 0);   // inside the side
    EXPECT_EQ(flags(12), 3);  // last column
    EXPECT_EQ(flags(15), 3);  // cap seam
    EXPECT_EQ(flags(18), 3);  // cap centre
    EXPECT_EQ(flags(19), 0);
    EXPECT_EQ(flags(20), 2);  // cap rim
}

TEST_F(CylinderTest, OpenConeHasOnlyItsSide) {
    TZynCylinder* c = Cone(false);
    EXPECT_EQ(c->Points()->Count(), 15);
    EXPECT_EQ(ArraysOf(*c), kConeSide);
}

TEST_F(CylinderTest, OnlyEndsWithARadiusGetACap) {
    struct Case {
        double base, top;
        int32_t points;
        double capZ, capNormal, capRadius;
    };
    for (const Case& k : {Case{0, 1, 30, 2, 1, 1}, Case{1, 0, 30, 0, -1, 1}, Case{0, 0, 15, 0, 0, 0}}) {
        auto* c = new TZynCylinder(&owner);
        c->SetSlices(4);
        c->SetStacks(2);
        c->SetHeight(2);
        c->SetBaseRadius(k.base);
        c->SetTopRadius(k.top);
        c->SetClosed(true);
        c->Init();
        ASSERT_EQ(c->Points()->Count(), k.points) << k.base << "/" << k.top;
        EXPECT_EQ(c->GetPrimitiveCount(), k.points / 15 * 4);
        if (k.points == 15) continue;
        ExpectNear(c->Points()->GetVector(15 + 2, 0), {0, -k.capRadius, k.capZ});  // rim of column 0
        ExpectNear(c->Points()->GetVector(15, 1), {0, 0, k.capNormal});
        // The single cap's strips start at the first cap block, wound for its side.
        const Indices first = zyntest::IndicesOf(c->GetPrimitive(4));
        EXPECT_EQ(first, k.capNormal > 0 ? Indices({15, 18, 16, 19, 17, 20}) : Indices({18, 15, 19, 16, 20, 17}));
    }
}

TEST_F(CylinderTest, SettersClampAndMark) {
    TZynCylinder c(&owner);
    EXPECT_EQ(c.BaseRadius(), 1.0);
    EXPECT_EQ(c.TopRadius(), 1.0);
    EXPECT_EQ(c.Height(), 1.0);
    EXPECT_FALSE(c.Closed());
    EXPECT_EQ(c.Slices(), 10);
    EXPECT_EQ(c.Stacks(), 10);
    c.Init();
    c.SetHeight(-1);
    EXPECT_FALSE(c.Inited);
    EXPECT_EQ(c.Height(), 1.0);
    c.SetHeight(0);
    EXPECT_EQ(c.Height(), 0.0);
    c.SetSlices(0);
    c.SetStacks(-5);
    EXPECT_EQ(c.Slices(), 1);
    EXPECT_EQ(c.Stacks(), 1);
    c.SetBaseRadius(-2);  // any finite value
    EXPECT_EQ(c.BaseRadius(), -2.0);
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        c.SetBaseRadius(bad);
        c.SetTopRadius(bad);
        c.SetHeight(bad);
        EXPECT_EQ(c.BaseRadius(), 1.0);
        EXPECT_EQ(c.TopRadius(), 1.0);
        EXPECT_EQ(c.Height(), 1.0);
    }
}

// With no height and equal radii the side is a circle; its normals point out from the axis
// instead of dividing by zero.
TEST_F(CylinderTest, AFlatSideWithEqualRadiiHasRadialNormals) {
    auto* c = new TZynCylinder(&owner);
    c->SetHeight(0);
    c->SetSlices(8);
    c->SetStacks(3);
    c->Init();
    const TZynPrimitivePoints& p = *c->Points();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TZynMathVector v = p.GetVector(i, 0), n = p.GetVector(i, 1);
        ExpectNear(n, {v.x, v.y, 0});  // radius 1: the normal is the point's direction
    }
    EXPECT_EQ(zyntest::Violations(zyntest::NotFiniteOrOutOfRange(*c)), "");
}

TEST_F(CylinderTest, AssignCopiesParametersAndTheBuiltGeometry) {
    TZynCylinder* src = Cone(true);
    TZynCylinder copy(&owner);
    copy.Assign(src);
    EXPECT_EQ(copy.BaseRadius(), 1.0);
    EXPECT_EQ(copy.TopRadius(), 0.5);
    EXPECT_EQ(copy.Height(), 2.0);
    EXPECT_TRUE(copy.Closed());
    EXPECT_EQ(copy.Slices(), 4);
    EXPECT_EQ(copy.Stacks(), 2);
    EXPECT_TRUE(copy.Inited);
    EXPECT_EQ(ArraysOf(copy), ArraysOf(*src));
}

// ---------------------------------------------------------------------------------------------
// Disc

class DiscTest : public CylinderTest {};

TEST_F(DiscTest, RingBuildsColumnsFromTheInnerEdgeOutward) {
    auto* d = new TZynDisc(&owner);
    d->SetInnerRadius(0.5);
    d->SetSlices(4);
    d->SetStacks(2);
    d->Init();
    const TZynPrimitivePoints& p = *d->Points();
    ASSERT_EQ(p.Count(), 15);
    ExpectNear(p.GetVector(0, 0), {0, 0.5, 0});
    ExpectNear(p.GetVector(0, 2), {0.5, 0.75, 0});
    ExpectNear(p.GetVector(2, 0), {0, 1, 0});
    ExpectNear(p.GetVector(5, 0), {1, 0, 0});  // the angle grows toward +x
    ExpectNear(p.GetVector(5, 2), {1, 0.5, 0});
    ExpectNear(p.GetVector(7, 1), {0, 0, 1});
    EXPECT_EQ(ArraysOf(*d), kConeSide);  // the same quad-strip grid
    // A full sweep flags the seams and the inner ring with both bits.
    EXPECT_TRUE(p.GetFlag(0, pfShareNormal) && p.GetFlag(0, pfWeld));
    EXPECT_TRUE(p.GetFlag(3, pfWeld));
    EXPECT_FALSE(p.GetFlag(4, pfWeld) || p.GetFlag(4, pfShareNormal));
    EXPECT_TRUE(p.GetFlag(13, pfWeld));
}

TEST_F(DiscTest, SectorStartsAtItsAngleAndWritesFlagsOnlyWhenItMayMeetItself) {
    auto* d = new TZynDisc(&owner);
    d->SetStartAngle(90);
    d->SetSweepAngle(180);
    d->SetSlices(2);
    d->SetStacks(1);
    d->Init();
    const TZynPrimitivePoints& p = *d->Points();
    ASSERT_EQ(p.Count(), 6);
    const TZynMathVector expected[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}};
    for (int32_t i = 0; i < 6; ++i) ExpectNear(p.GetVector(i, 0), expected[i]);
    EXPECT_TRUE(p.GetFlag(0, pfWeld));  // inner radius 0

    // A ring sector neither closes nor meets itself: no flag array is defined for it.
    auto* ring = new TZynDisc(&owner);
    ring->Points()->SetDefineArrays(TZynArrays{daVertex, daNormal, daTexture});
    ring->SetInnerRadius(0.5);
    ring->SetSweepAngle(90);
    ring->Init();
    EXPECT_FALSE(ring->Points()->Defined(daFlag));
    EXPECT_EQ(ring->Points()->Count(), 121);
}

TEST_F(DiscTest, SettersClampIgnoreAndAlwaysMark) {
    TZynDisc d(&owner);
    EXPECT_EQ(d.OuterRadius(), 1.0);
    EXPECT_EQ(d.InnerRadius(), 0.0);
    EXPECT_EQ(d.StartAngle(), 0.0);
    EXPECT_EQ(d.SweepAngle(), 360.0);
    d.SetSweepAngle(400);
    EXPECT_EQ(d.SweepAngle(), 360.0);
    d.SetSweepAngle(-5);
    EXPECT_EQ(d.SweepAngle(), 0.0);
    d.SetSweepAngle(NAN);
    EXPECT_EQ(d.SweepAngle(), 0.0);
    for (double ignored : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        d.Init();
        d.SetOuterRadius(ignored);
        EXPECT_EQ(d.OuterRadius(), 1.0) << ignored;
        EXPECT_FALSE(d.Inited);
    }
    for (double ignored : {-1.0, double(NAN), double(INFINITY)}) {
        d.Init();
        d.SetInnerRadius(ignored);
        EXPECT_EQ(d.InnerRadius(), 0.0) << ignored;
        EXPECT_FALSE(d.Inited);
    }
    d.SetSlices(0);
    d.SetStacks(0);
    EXPECT_EQ(d.Slices(), 1);
    EXPECT_EQ(d.Stacks(), 1);
}

// Angles >= 0 go to [0, 360), negative ones to (0, 360]; the stored angle shows the same
// direction (-359.9 is 0.1, not 360.1).
TEST_F(DiscTest, StartAngleIsReducedToOneTurnInItsRange) {
    struct Case {
        double given, stored;
    };
    TZynDisc d(&owner);
    for (const Case& k : {Case{-10, 350}, Case{-360, 360}, Case{370, 10}, Case{720, 0}, Case{360, 0},
                          Case{359.5, 359.5}, Case{-359.9, 360 - 359.9}, Case{-720, 360}, Case{-370, 350},
                          Case{-0.25, 359.75}, Case{1e20, std::fmod(1e20, 360.0)}, Case{0, 0}}) {
        d.SetStartAngle(k.given);
        EXPECT_DOUBLE_EQ(d.StartAngle(), k.stored) << k.given;
        if (k.given < 0) {
            EXPECT_GT(d.StartAngle(), 0) << k.given;
            EXPECT_LE(d.StartAngle(), 360) << k.given;
        } else {
            EXPECT_GE(d.StartAngle(), 0) << k.given;
            EXPECT_LT(d.StartAngle(), 360) << k.given;
        }
        const double turn = (d.StartAngle() - k.given) / 360;
        if (std::fabs(k.given) < 1e6) {
            EXPECT_NEAR(turn, std::round(turn), 1e-12) << k.given;
        }
    }
    d.SetStartAngle(INFINITY);
    EXPECT_EQ(d.StartAngle(), 0.0);
    d.SetStartAngle(NAN);
    EXPECT_EQ(d.StartAngle(), 0.0);
}

} // namespace
