// Tubes: rings of lines and bends, radius profiles, section bookkeeping, the built points and
// strips, normals, chaining, persistence and the drawn silhouette.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zynstartup.h"
#include "Zyntube.h"
#include "support/RenderProbe.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
namespace fs = std::filesystem;

namespace {

// Componentwise difference a - b, used to turn a vertex into its offset from its ring centre.
TZynMathVector Sub(const TZynMathVector& a, const TZynMathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Len(const TZynMathVector& a) { return ZynMathVectorLength(a); }

// Checks each axis on its own within eps, so a failure names the axis that is off.
void ExpectNear(const TZynMathVector& a, const TZynMathVector& b, double eps = 1e-5) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A segment's direction is the normalized cross product VecX × VecY; for VecX (0, 1, 0) and VecY
// (0, 0, 1) that gives (1, 0, 0), the +x tangent set up in the silhouette test.
TZynMathVector Tangent(const TZynTubeSegment* s) {
    TZynMathVector t;
    ZynMathCrossProduct(s->VecX()->GetAsMathVector(), s->VecY()->GetAsMathVector(), t);
    ZynMathNormalize(t);
    return t;
}

// A fresh tube holds only its start ring and builds no points; AddLine with default stacks adds 10
// rings and clears Inited, and with the default 10 slices each ring has 11 points, the first and
// last closing the seam.
TEST(Tube, LinesMakeRingsAlongTheTangentWithTheirRadiusProfile) {
    vcl::TComponent owner{nullptr};
    auto* t = new TZynTube(&owner);
    EXPECT_EQ(t->SegmentCount(), 1);
    t->Init();
    EXPECT_EQ(t->Points()->Count(), 0);

    t->AddLine(0, 0, 1, 1);
    EXPECT_EQ(t->SegmentCount(), 11);
    EXPECT_FALSE(t->Inited);
    t->Init();
    EXPECT_EQ(t->Points()->Count(), 11 * 11);
    EXPECT_EQ(t->GetPrimitiveCount(), 10);  // one strip between each pair of rings
    // Each strip alternates between its two rings, so 2 × 11 points give 22 indices.
    EXPECT_EQ(t->GetPrimitive(0)->Count(), 22);
    EXPECT_EQ(t->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_TRIANGLE_STRIP));

    auto* u = new TZynTube(&owner);
    // End offset (0, 0, 2), end radius 0.5 and 4 stacks: from the default start radius 1 the
    // radius falls by (1 - 0.5) / 4 = 0.125 per ring, giving 0.875 down to 0.5, while rings step 2
    // / 4 = 0.5 along z.
    u->AddLine(0, 0, 2, 0.5, 4);
    const double radii[] = {0.875, 0.75, 0.625, 0.5};
    for (int i = 1; i <= 4; ++i) {
        ExpectNear(u->GetSegmentPos(i), {0, 0, 0.5 * i});
        EXPECT_NEAR(u->GetSegment(i)->Radius, radii[i - 1], 1e-12);
    }
    ExpectNear(u->GetSegmentPos(99), {0, 0, 2});  // clamped
}

TEST(Tube, RadiusProfiles) {
    // GetRad(r0, r1, step, steps, profile): at step 1 of 2 the smooth profile is half way,
    // start-smooth has moved only 1 - √0.75 ≈ 0.134 of the way from r0, and end-smooth already
    // √0.75 ≈ 0.866 of it.
    EXPECT_NEAR(TZynTube::GetRad(1, 2, 1, 2, rcSmooth), 1.5, 1e-12);
    EXPECT_NEAR(TZynTube::GetRad(1, 2, 1, 2, rcStartSmooth), 2 - std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(TZynTube::GetRad(1, 2, 1, 2, rcEndSmooth), 1 + std::sqrt(0.75), 1e-12);
    // Falling from 2 to 1, start-smooth is again only 0.134 of the way from r0, so the shape does
    // not depend on the direction.
    EXPECT_NEAR(TZynTube::GetRad(2, 1, 1, 2, rcStartSmooth), 1 + std::sqrt(0.75), 1e-12);
    // Every profile, rising or falling, must give exactly r0 at step 0 and r1 at the last step.
    for (TRadChange p : {rcLinear, rcSmooth, rcStartSmooth, rcEndSmooth})
        for (auto [r0, r1] : {std::pair{1.0, 2.0}, {3.0, 0.5}}) {
            EXPECT_NEAR(TZynTube::GetRad(r0, r1, 0, 7, p), r0, 1e-12) << p;
            EXPECT_NEAR(TZynTube::GetRad(r0, r1, 7, 7, p), r1, 1e-12) << p;
        }
}

TEST(Tube, AQuarterBendFollowsItsArcWithAConstantCrossSection) {
    vcl::TComponent owner{nullptr};
    auto* t = new TZynTube(&owner);
    // The path starts at the origin heading +z and the end (1, 0, 1) is an offset from there, so
    // the arc is a quarter circle of radius 1 around (1, 0, 0); ring 1 sits at 45°, x = 1 - √0.5,
    // z = √0.5, and the end ring faces +x.
    t->AddBend(1, 0, 1, 1, 2);
    ExpectNear(t->GetSegmentPos(1), {1 - std::sqrt(0.5), 0, std::sqrt(0.5)});
    ExpectNear(t->GetSegmentPos(2), {1, 0, 1});
    ExpectNear(Tangent(t->GetSegment(2)), {1, 0, 0});

    // A finer bend of radius 2 with rings of radius 0.3: every ring is a circle of that radius
    // around its centre, square to the path, and the centres lie on the arc.
    auto* b = new TZynTube(&owner);
    // Giving the start ring the bend's end radius 0.3 keeps the cross section the same along the
    // whole bend.
    b->GetStartSegment()->Radius = 0.3;
    b->AddBend(2, 0, 2, 0.3, 16);
    b->SetSlices(12);
    b->Init();
    const TZynPrimitivePoints& pts = *b->Points();
    // 16 stacks give 17 rings counting the start ring, and 12 slices give 13 points a ring, so
    // ring r's points start at index r × 13.
    ASSERT_EQ(pts.Count(), 17 * 13);
    for (int ring = 0; ring <= 16; ++ring) {
        const TZynMathVector c = b->GetSegmentPos(ring);
        EXPECT_NEAR(Len(Sub(c, {2, 0, 0})), 2, 1e-5) << ring;
        const TZynMathVector tangent = Tangent(b->GetSegment(ring));
        // On the circle around (2, 0, 0) the tangent at (x, z) is the radius vector (x - 2, z)
        // turned a quarter, (z, 2 - x) / 2: (0, 0, 1) at the start and (1, 0, 0) at (2, 0, 2).
        ExpectNear(tangent, {c.z / 2, 0, (2 - c.x) / 2}, 1e-4);
        for (int j = 0; j <= 12; ++j) {
            const TZynMathVector d = Sub(pts.Vertices()[ring * 13 + j], c);
            EXPECT_NEAR(Len(d), 0.3, 1e-5);
            // A zero dot product with the tangent puts the ring in the plane square to the path.
            EXPECT_NEAR(ZynMathDotProduct(d, tangent), 0, 1e-5);
        }
    }
}

TEST(Tube, DegenerateSectionsBuildStraight) {
    vcl::TComponent owner{nullptr};
    auto* t = new TZynTube(&owner);
    // The end lies straight along the +z start tangent, so no arc exists and the rings fall evenly
    // at z = 1, 2, 3.
    t->AddBend(0, 0, 3, 1, 3);  // straight ahead
    ExpectNear(t->GetSegmentPos(3), {0, 0, 3});
    ExpectNear(t->GetSegmentPos(1), {0, 0, 1});
    // Zero offsets: neither this bend nor the next line has any length.
    t->AddBend(0, 0, 0, 1, 2);  // no chord
    t->AddLine(0, 0, 0, 1, 2);
    t->InsertLine(0, 0, 1, 1, 0, rcLinear, -1);  // stacks 0 builds one ring
    // The start ring, 3, 2 and 2 stacks, and the single ring of the zero-stack insert.
    EXPECT_EQ(t->SegmentCount(), 1 + 3 + 2 + 2 + 1);
    t->Init();
    // The build must yield no NaN or infinite coordinate from the collinear, zero-length or
    // zero-stack sections.
    for (int32_t i = 0; i < t->Points()->Count(); ++i) {
        const TZynMathVector& v = t->Points()->Vertices()[i];
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
}

TEST(Tube, NormalsPointOutOfTheRingsAndSeamPointsAreWelded) {
    vcl::TComponent owner{nullptr};
    auto* t = new TZynTube(&owner);
    // Radius 1 makes each vertex's offset from its ring centre a unit vector, which must equal the
    // stored normal; 8 slices give 9 points a ring.
    t->AddLine(0, 0, 2, 1, 4);
    t->SetSlices(8);
    t->Init();
    const TZynPrimitivePoints& pts = *t->Points();
    for (int ring = 0; ring <= 4; ++ring)
        for (int j = 0; j <= 8; ++j) {
            const int i = ring * 9 + j;
            ExpectNear(pts.Normals()[i], Sub(pts.Vertices()[i], t->GetSegmentPos(ring)), 1e-9);
            // Only the two seam points, j = 0 and j = 8, carry the weld and shared-normal flags.
            EXPECT_EQ(pts.GetFlag(i, pfWeld), j == 0 || j == 8);
            EXPECT_EQ(pts.GetFlag(i, pfShareNormal), j == 0 || j == 8);
        }
    // The first ring's strip winds counterclockwise seen from outside.
    const int32_t* s = t->GetPrimitive(0)->Indices();
    TZynMathVector n;
    // The face normal of the strip's first triangle must agree with the outward vertex normal,
    // shown by a positive dot product.
    ZynMathNormalVector(pts.Vertices()[s[0]], pts.Vertices()[s[1]], pts.Vertices()[s[2]], true, n);
    EXPECT_GT(ZynMathDotProduct(n, pts.Normals()[s[0]]), 0);
}

TEST(Tube, SectionBookkeeping) {
    vcl::TComponent owner{nullptr};
    auto* t = new TZynTube(&owner);
    // Stacks 2 and 4: GetSegCount counts sections (2), while SegmentCount counts rings, 1 + 2 + 4
    // = 7.
    t->AddLine(0, 0, 1, 1, 2);
    t->AddBend(1, 0, 1, 1, 4);
    EXPECT_EQ(t->GetSegCount(), 2);
    // Past the end GetSection yields nullptr but a negative index throws; GetSegment instead
    // clamps at both ends.
    EXPECT_EQ(t->GetSection(5), nullptr);
    EXPECT_THROW(t->GetSection(-1), vcl::EListError);
    EXPECT_EQ(t->GetSegment(99), t->GetSegment(t->SegmentCount() - 1));
    EXPECT_EQ(t->GetSegment(-4), t->GetStartSegment());

    auto* copy = new TZynTube(&owner);
    copy->AddLine(0, 0, 5, 1);
    // Assign replaces the copy's own line section rather than appending to it.
    copy->Assign(t);
    EXPECT_EQ(copy->GetSegCount(), 2);
    EXPECT_EQ(copy->SegmentCount(), t->SegmentCount());
    ExpectNear(copy->GetSegmentPos(99), t->GetSegmentPos(99));

    // A changed section is rebuilt, with everything after it, at the next build.
    t->GetSection(0)->SetEndPos({0, 0, 3});
    EXPECT_TRUE(t->GetSection(0)->NeedsRebuild);
    t->Init();
    // Section ends are offsets, so moving the line's end from z = 1 to z = 3 shifts the bend by 2
    // as well: its end goes from (1, 0, 2) to (1, 0, 4).
    ExpectNear(t->GetSegmentPos(2), {0, 0, 3});
    ExpectNear(t->GetSegmentPos(99), {1, 0, 4});
    EXPECT_FALSE(t->GetSection(0)->NeedsRebuild);

    // A section inserted in front moves the rest of the path along.
    t->InsertLine(0, 1, 0, 1, 1, rcLinear, 0);
    EXPECT_EQ(t->GetSegCount(), 3);
    // The one-stack line of offset (0, 1, 0) puts ring 1 at (0, 1, 0) and shifts every later ring
    // by the same amount.
    ExpectNear(t->GetSegmentPos(1), {0, 1, 0});
    ExpectNear(t->GetSegmentPos(99), {1, 1, 4});
    t->DeleteSection(0);
    t->Init();
    ExpectNear(t->GetSegmentPos(99), {1, 0, 4});

    // Only the bend remains: one section, its 4 stacks plus the start ring.
    t->DeleteSection(0);
    t->Init();
    EXPECT_EQ(t->GetSegCount(), 1);
    EXPECT_EQ(t->SegmentCount(), 5);
    t->DeleteSection(7);  // ignored
    t->Clear();
    EXPECT_EQ(t->SegmentCount(), 1);

    // Deleting the first section starts the path at its last ring: its radius and direction,
    // at the old start point.
    t->AddBend(1, 0, 1, 2, 2);
    // The bend ends heading +x with radius 2, which the following line inherits once the bend is
    // deleted.
    t->AddLine(1, 0, 0, 3, 2);
    t->DeleteSection(0);
    const TZynTubeSegment* start = t->GetStartSegment();
    EXPECT_EQ(start->Radius, 2);
    ExpectNear(Tangent(start), {1, 0, 0});
    ExpectNear(t->GetSegmentPos(0), {0, 0, 0});

    // Stacks and slices below one are ignored.
    TZynTubeSection* section = t->GetSection(0);
    // Cleared first so the check below shows that SetStacks(0) does not set the flag.
    section->NeedsRebuild = false;
    section->SetStacks(0);
    EXPECT_EQ(section->Stacks, 2);
    EXPECT_FALSE(section->NeedsRebuild);
    // Slices were never set on this tube, so they stay at the default 10.
    t->SetSlices(0);
    EXPECT_EQ(t->Slices(), 10);
}

TEST(Tube, AChainedTubeStartsAtTheLastRingOfTheFirst) {
    vcl::TComponent owner{nullptr};
    auto* a = new TZynTube(&owner);
    // The translation moves a's path: its bend ends at local (1, 0, 1), which is (2, 2, 4) in the
    // world; AddTube starts b there with a's last radius, and b's offset (2, 0, 0) ends at (4, 2,
    // 4).
    a->Transformation()->Translation()->SetValues(1, 2, 3);
    a->AddBend(1, 0, 1, 0.5, 4);
    auto* b = new TZynTube(&owner);
    b->AddLine(2, 0, 0, 0.5, 2);
    a->AddTube(b);
    ExpectNear(b->GetSegmentPos(0), {2, 2, 4});
    EXPECT_NEAR(b->GetStartSegment()->Radius, 0.5, 1e-12);
    ExpectNear(b->GetSegmentPos(99), {4, 2, 4});  // continues along the bend's end tangent
}

class TubeScene : public ::testing::Test {
protected:
    // ZynInitialize runs before every test, and each process gets its own temp folder named by its
    // pid.
    void SetUp() override {
        ZynInitialize();
        dir = fs::temp_directory_path() / ("zyn_tube_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(dir, ec);
    }
    vcl::TComponent owner{nullptr};
    fs::path dir;
};

TEST_F(TubeScene, ARoundTripKeepsSectionsEndAnglesAndThePoints) {
    auto* node = new TZynNode(&owner);
    auto* t = new TZynTube(&owner);
    t->GetStartSegment()->Radius = 0.4;
    t->AddLine(0, 0, 1, 0.4, 3);
    t->AddBend(1, 0, 1, 0.2, 5, rcSmooth);
    // Only section 0 gets an end angle, so section 1 must come back with eaNoChange on both axes.
    t->GetSection(0)->SetEndAngleX(20);
    t->SetSlices(7);
    node->Add(t);
    t->Init();
    auto* exchange = new TZynExchange(&owner);
    ASSERT_TRUE(exchange->SaveToFile((dir / "tube.xml").string(), node));
    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile((dir / "tube.xml").string(), target);
    // Empty messages mean the load reported no problem.
    EXPECT_EQ(exchange->Messages.Text(), "");
    ASSERT_EQ(target->Count(), 1);
    auto* r = dynamic_cast<TZynTube*>(target->GetItems(0));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetSegCount(), 2);
    EXPECT_EQ(r->GetSection(1)->SectionType, stBend);
    EXPECT_EQ(r->GetSection(1)->RadChange, rcSmooth);
    EXPECT_EQ(r->GetSection(1)->EndAngleX, eaNoChange);
    EXPECT_EQ(r->GetSection(1)->EndAngleY, eaNoChange);
    EXPECT_EQ(r->GetSection(0)->EndAngleX, 20);
    EXPECT_EQ(r->Slices(), 7);
    // The loaded tube is built again here and must give the same point count and, within 1e-5, the
    // same vertices.
    r->Init();
    ASSERT_EQ(r->Points()->Count(), t->Points()->Count());
    for (int32_t i = 0; i < t->Points()->Count(); ++i)
        ExpectNear(r->Points()->Vertices()[i], t->Points()->Vertices()[i]);
}

// A tube saved with its mesh comes back with that mesh, built, and saves it again.
TEST_F(TubeScene, ATubeSavedWithItsMeshKeepsIt) {
    auto* node = new TZynNode(&owner);
    auto* t = new TZynTube(&owner);
    t->AddLine(0, 0, 1, 0.4, 3);
    t->SetSlices(5);
    node->Add(t);
    t->Init();
    // smAll stores the built mesh too, which is why the loaded tube is Inited without an Init
    // call.
    t->StoreMode = smAll;
    auto* exchange = new TZynExchange(&owner);
    ASSERT_TRUE(exchange->SaveToFile((dir / "tube.xml").string(), node));
    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile((dir / "tube.xml").string(), target);
    auto* r = dynamic_cast<TZynTube*>(target->GetItems(0));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Inited);
    EXPECT_EQ(r->StoreMode, smAll);
    EXPECT_EQ(r->Slices(), 5);
    EXPECT_EQ(r->Points()->Count(), t->Points()->Count());
    ASSERT_TRUE(exchange->SaveToFile((dir / "again.xml").string(), target));
    std::ifstream again(dir / "again.xml");
    const std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    // Finding Points in the second file shows the mesh survives a second save.
    EXPECT_NE(text.find("Points"), std::string::npos);
}

// Supplies owner, view, the render context and the pixel helpers used below.
class TubePixels : public zyntest::SceneFixture {};

// Seen from the side, a straight tube covers a rectangle: the tube's length by its diameter.
TEST_F(TubePixels, AStraightTubeShowsARectangularSilhouette) {
    auto* t = new TZynTube(&owner);
    TZynTubeSegment* start = t->GetStartSegment();
    // The start ring's axes are turned so the tube runs along +x, from x = -0.75 to -0.75 + 1.5 =
    // 0.75.
    start->VecX()->SetValues(0, 1, 0);  // tangent along +x
    start->VecY()->SetValues(0, 0, 1);
    start->StartPos()->SetValues(-0.75f, 0, 0);
    start->Radius = 0.25;
    t->AddLine(1.5, 0, 0, 0.25, 6);
    t->SetSlices(24);
    t->Render(view);
    // Mapping [-1, 1] to pixels: x = -0.75 lands at (1 - 0.75) / 2 = 0.125 of W, and y = -0.25 at
    // 0.375 of H.
    const int W = Context().Width(), H = Context().Height();
    // A pixel counts as covered when it differs from opaque black by more than 8.
    auto lit = [&](int x, int y) { return !Near(Pixel(x, y), {0, 0, 0, 255}, 8); };
    // x from -0.75 to 0.75 and y from -0.25 to 0.25 of the [-1, 1] viewport.
    const double x0 = W * 0.125, x1 = W * 0.875, y0 = H * 0.375, y1 = H * 0.625;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // Pixel centres within one pixel of an edge fall in neither class, so rasterisation
            // along the edges cannot fail the test.
            const bool inside = cx > x0 + 1 && cx < x1 - 1 && cy > y0 + 1 && cy < y1 - 1;
            const bool outside = cx < x0 - 1 || cx > x1 + 1 || cy < y0 - 1 || cy > y1 + 1;
            if (inside) {
                ASSERT_TRUE(lit(x, y)) << x << "," << y;
            }
            if (outside) {
                ASSERT_FALSE(lit(x, y)) << x << "," << y;
            }
        }
}

} // namespace
