/*
 * Checks the sphere component's tessellation in both modes: point counts, index arrays and point
 * flags traced for small sizes, setter clamps, a sweep over many sizes for closed surfaces and
 * outward faces, persistence through scene values, form text and Assign, and rendered pixels.
 * Spheres are made through Built, which sets mode, stacks, slices (global mode only) and radius,
 * then calls Init. They are created under the fixture's owner component. Geometry checks read
 * channel 0 (position), 1 (normal) and 2 of Points(), and compare index arrays as plain vectors.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "Xmlparser.h"
#include "Zynshape.h"
#include "classes/Filer.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"

using namespace zyn;

namespace {

using Indices = std::vector<int32_t>;

// Copies the array's Count() indices into a vector, so whole arrays compare by value and a failure
// prints every index.
Indices IndicesOf(const TZynPrimitiveArray* a) { return Indices(a->Indices(), a->Indices() + a->Count()); }

// Collects the index arrays in primitive order, so one expectation covers a whole tessellation,
// empty arrays included.
std::vector<Indices> ArraysOf(TZynSphere& s) {
    std::vector<Indices> out;
    for (int32_t i = 0; i < s.GetPrimitiveCount(); ++i) out.push_back(IndicesOf(s.GetPrimitive(i)));
    return out;
}

// In smRegular mode slices are not set here: the setter test shows that mode deriving slices from
// stacks. Init comes last, so the geometry is built from all the parameters at once.
TZynSphere* Built(vcl::TComponent* owner, TSphereMode mode, int32_t slices, int32_t stacks,
                  double radius = 1) {
    auto* s = new TZynSphere(owner);
    s->SetMode(mode);
    s->SetStacks(stacks);
    if (mode == smGlobal) s->SetSlices(slices);
    s->SetRadius(radius);
    s->Init();
    return s;
}

class SphereTest : public ::testing::Test {
protected:
    vcl::TComponent owner{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Point and index orders

TEST_F(SphereTest, GlobalGridCountsAndIndexOrder) {
    // Global grid with 10 slices and 10 stacks: (10 + 1) * (10 + 1) = 121 points. Array 0 holds
    // both caps at six indices per column, 10 * 6 = 60. Each of the 10 quad strips runs through
    // rings 1 to 9 of two neighbouring columns, 2 * 9 = 18 indices. It starts at column 0 ring 1
    // (index 1), then column 1 ring 1 (index 11 + 1 = 12).
    TZynSphere* d = Built(&owner, smGlobal, 10, 10);
    EXPECT_EQ(d->Points()->Count(), 121);
    ASSERT_EQ(d->GetPrimitiveCount(), 11);
    EXPECT_EQ(d->GetPrimitive(0)->Count(), 60);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(d->GetPrimitive(i)->Type(), static_cast<uint32_t>(GL_QUAD_STRIP));
        EXPECT_EQ(d->GetPrimitive(i)->Count(), 18);
    }
    EXPECT_EQ(IndicesOf(d->GetPrimitive(1)).front(), 1);
    EXPECT_EQ(IndicesOf(d->GetPrimitive(1))[1], 12);

    // With 4 slices and 2 stacks, column c ring r sits at index c * 3 + r, giving 5 * 3 = 15
    // points. Column 0 adds the north triangle 1, 0, 4 and the south triangle 5, 1, 4 to array 0.
    // Each quad strip holds only ring 1 of two columns, e.g. {1, 4}, because T - 1 = 1, so it
    // draws nothing.
    TZynSphere* s = Built(&owner, smGlobal, 4, 2);
    EXPECT_EQ(s->Points()->Count(), 15);
    EXPECT_EQ(ArraysOf(*s), (std::vector<Indices>{
                                {1, 0, 4, 5, 1, 4, 4, 3, 7, 8, 4, 7, 7, 6, 10, 11, 7, 10, 10, 9, 13, 14, 10, 13},
                                {1, 4}, {4, 7}, {7, 10}, {10, 13}}));
    // Column c, ring r at index c * (T + 1) + r: the north pole of column 0, the equator of
    // column 1 (longitude 2 * 2pi / 4 = pi) and the seam column that repeats column 0.
    auto near = [](const TZynMathVector& a, const TZynMathVector& b) {
        return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12 && std::fabs(a.z - b.z) < 1e-12;
    };
    EXPECT_TRUE(near(s->Points()->GetVector(0, 0), {0, 0, 1}));
    EXPECT_TRUE(near(s->Points()->GetVector(4, 0), {0, -1, 0}));
    EXPECT_TRUE(near(s->Points()->GetVector(13, 0), s->Points()->GetVector(1, 0)));
    // Channel 2 of column 1 ring 1 is expected at (0.75, 0.5); the 0.5 is ring 1 of 2.
    EXPECT_TRUE(near(s->Points()->GetVector(4, 2), {0.75, 0.5, 0}));
    // The pole repeats once per column and the seam column repeats column 0, so those points are
    // welded. An inner point such as 4 carries neither flag.
    EXPECT_TRUE(s->Points()->GetFlag(0, pfWeld) && s->Points()->GetFlag(0, pfShareNormal));
    EXPECT_FALSE(s->Points()->GetFlag(4, pfWeld) || s->Points()->GetFlag(4, pfShareNormal));
    EXPECT_TRUE(s->Points()->GetFlag(13, pfWeld));
}

// One smRegular size: the stacks to set, the expected point count and the expected index arrays in
// order.
struct RegularCase {
    int32_t stacks;
    int32_t points;
    std::vector<Indices> arrays;
};

class RegularOrder : public ::testing::TestWithParam<RegularCase> {};

TEST_P(RegularOrder, MatchesTheRingTables) {
    const RegularCase& c = GetParam();
    vcl::TComponent owner(nullptr);
    TZynSphere* s = Built(&owner, smRegular, 0, c.stacks);
    EXPECT_EQ(s->Points()->Count(), c.points);
    EXPECT_EQ(ArraysOf(*s), c.arrays);
}

// With stacks 4, each hemisphere has a pole ring of 4 points plus rings of 5 and 9 points (4k + 1,
// the last repeating the first), 18 points, 36 in all. Array 0 holds the four pole triangles of
// each hemisphere, and an empty array sits between the northern and southern strips. Odd stacks
// add a last strip joining the two outer rings, so stacks 5 still has 36 points but one more
// array. Stacks 2 and 3 have one ring per hemisphere, 9 + 9 = 18 points.
INSTANTIATE_TEST_SUITE_P(
    Sphere, RegularOrder,
    ::testing::Values(
        RegularCase{4, 36,
                    {{4, 0, 5, 5, 1, 6, 6, 2, 7, 7, 3, 8, 22, 18, 23, 23, 19, 24, 24, 20, 25, 25, 21, 26},
                     {9, 4, 10, 5, 11}, {11, 5, 12, 6, 13}, {13, 6, 14, 7, 15}, {15, 7, 16, 8, 17},
                     {},
                     {27, 22, 28, 23, 29}, {29, 23, 30, 24, 31}, {31, 24, 32, 25, 33}, {33, 25, 34, 26, 35}}},
        RegularCase{5, 36,
                    {{4, 0, 5, 5, 1, 6, 6, 2, 7, 7, 3, 8, 22, 18, 23, 23, 19, 24, 24, 20, 25, 25, 21, 26},
                     {9, 4, 10, 5, 11}, {11, 5, 12, 6, 13}, {13, 6, 14, 7, 15}, {15, 7, 16, 8, 17},
                     {},
                     {27, 22, 28, 23, 29}, {29, 23, 30, 24, 31}, {31, 24, 32, 25, 33}, {33, 25, 34, 26, 35},
                     {35, 9, 34, 10, 33, 11, 32, 12, 31, 13, 30, 14, 29, 15, 28, 16, 27, 17}}},
        RegularCase{2, 18, {{4, 0, 5, 5, 1, 6, 6, 2, 7, 7, 3, 8, 13, 9, 14, 14, 10, 15, 15, 11, 16, 16, 12, 17}, {}}},
        RegularCase{3, 18,
                    {{4, 0, 5, 5, 1, 6, 6, 2, 7, 7, 3, 8, 13, 9, 14, 14, 10, 15, 15, 11, 16, 16, 12, 17},
                     {},
                     {17, 4, 16, 5, 15, 6, 14, 7, 13, 8}}}));

// With 5 stacks the southern rings start at index 18, after the 18 northern points.
TEST_F(SphereTest, RegularPointsLieOnTheirRings) {
    TZynSphere* s = Built(&owner, smRegular, 0, 5);  // odd: steps of pi/5, south turned by pi/8
    const TZynPrimitivePoints& p = *s->Points();
    const double step = M_PI / 5;
    // North ring 1 starts on +x at latitude 90 - 36 degrees and runs clockwise seen from +z.
    const TZynMathVector n1 = p.GetVector(4, 0), n2 = p.GetVector(5, 0);
    EXPECT_NEAR(n1.x, std::cos(M_PI / 2 - step), 1e-12);
    EXPECT_NEAR(n1.y, 0, 1e-12);
    EXPECT_LT(n2.y, 0);
    // South ring 1 (index 18 + 4) starts at angle pi/8 below the equator side.
    const TZynMathVector s1 = p.GetVector(22, 0);
    EXPECT_NEAR(std::atan2(s1.y, s1.x), M_PI / 8, 1e-12);
    EXPECT_NEAR(s1.z, -std::sin(M_PI / 2 - step), 1e-12);
    // The first and last point of a ring coincide.
    EXPECT_TRUE(p.EqualPos(4, 8));
}

// ---------------------------------------------------------------------------------------------
// Setters

TEST_F(SphereTest, SettersKeepTheInvariants) {
    TZynSphere s(&owner);
    EXPECT_EQ(s.Slices(), 10);
    EXPECT_EQ(s.Stacks(), 10);
    EXPECT_EQ(s.Radius(), 1.0);
    EXPECT_EQ(s.Mode(), smGlobal);
    s.Init();
    // Stacks below 2 are raised to 2, slices below 1 to 1, and each change clears Inited so the
    // next Init rebuilds.
    s.SetStacks(1);
    EXPECT_FALSE(s.Inited);
    EXPECT_EQ(s.Stacks(), 2);
    s.SetSlices(0);
    EXPECT_EQ(s.Slices(), 1);
    // A negative radius leaves 1.0 and zero is accepted. Non-finite values give 1.0 even after the
    // radius was 0, so they do not simply keep the previous value.
    s.SetRadius(-2);
    EXPECT_EQ(s.Radius(), 1.0);
    s.SetRadius(0);
    EXPECT_EQ(s.Radius(), 0.0);
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        s.SetRadius(bad);
        EXPECT_EQ(s.Radius(), 1.0);
    }

    // In regular mode slices round up to a multiple of 4 and stacks follow them: slices 0 gives 4
    // with stacks 2, and 9 gives 12 with stacks 6.
    s.SetMode(smRegular);
    s.SetSlices(0);
    EXPECT_EQ(s.Slices(), 4);
    EXPECT_EQ(s.Stacks(), 2);
    s.SetSlices(9);
    EXPECT_EQ(s.Slices(), 12);
    EXPECT_EQ(s.Stacks(), 6);
    TZynSphere t(&owner);
    // Switching mode keeps stacks 7 and derives slices 12, which is 4 times 7 / 2 rounded down,
    // the same as for stacks 6.
    t.SetStacks(7);
    t.SetMode(smRegular);
    EXPECT_EQ(t.Slices(), 12);
    EXPECT_EQ(t.Stacks(), 7);
    // Extreme counts stay in range instead of overflowing.
    t.SetSlices(INT32_MAX);
    EXPECT_GT(t.Slices(), 0);
    EXPECT_EQ(t.Slices() % 4, 0);
    t.SetStacks(INT32_MAX);
    EXPECT_GT(t.Slices(), 0);
}

// Init still sets Inited when the counts are too large to build, leaving no points, no allocated
// size and no arrays.
TEST_F(SphereTest, AnOversizedSphereStaysEmptyInsteadOfAllocating) {
    TZynSphere s(&owner);
    s.SetSlices(INT32_MAX);
    s.SetStacks(INT32_MAX);
    s.Init();
    EXPECT_EQ(s.Points()->Count(), 0);
    EXPECT_EQ(s.Points()->Size(), 0);
    EXPECT_EQ(s.GetPrimitiveCount(), 0);
    EXPECT_TRUE(s.Inited);
}

// ---------------------------------------------------------------------------------------------
// Invariants over a grid of parameters

double Dot(const TZynMathVector& a, const TZynMathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST_F(SphereTest, EveryTessellationIsClosedWithUnitNormalsAndOutwardFaces) {
    for (TSphereMode mode : {smGlobal, smRegular})
        for (int32_t stacks = 2; stacks <= 9; ++stacks)
            for (int32_t slices : {3, 4, 7, 12}) {
                if (mode == smRegular && slices != 3) continue;
                const double radius = stacks % 2 ? 0.5 : 2.0;
                TZynSphere* s = Built(&owner, mode, slices, stacks, radius);
                const std::string where = std::to_string(mode) + "/" + std::to_string(slices) + "/" +
                                          std::to_string(stacks);
                const TZynPrimitivePoints& p = *s->Points();
                for (int32_t i = 0; i < p.Count(); ++i) {
                    const TZynMathVector n = p.GetVector(i, 1), v = p.GetVector(i, 0);
                    ASSERT_NEAR(Dot(n, n), 1.0, 1e-12) << where;
                    ASSERT_NEAR(v.x, n.x * radius, 1e-12) << where;
                    ASSERT_NEAR(v.z, n.z * radius, 1e-12) << where;
                }
                // CalcMaster maps each point to the point it welds to. No open edges over those
                // masters means the surface is closed.
                iArray masters;
                s->CalcMaster(pfWeld, masters);
                EXPECT_TRUE(s->OpenEdges(masters).empty()) << where;
                for (int32_t i = 0; i < p.Count(); ++i) {
                    if (!p.GetFlag(i, pfWeld)) continue;
                    ASSERT_TRUE(p.EqualPos(i, masters[i])) << where;
                }

                // Every face, taken in OpenGL's order, winds counter-clockwise seen from outside.
                for (int32_t a = 0; a < s->GetPrimitiveCount(); ++a) {
                    // Assign takes over the primitive's type and indices. The quad strips of two
                    // indices and the empty arrays stay untriangulated and are skipped.
                    TZynPrimitiveArray tri(GL_POINTS);
                    tri.Assign(s->GetPrimitive(a));
                    tri.SwitchToTriangles();
                    if (tri.Type() != GL_TRIANGLES) {  // a strip too short to draw anything
                        ASSERT_LE(tri.Count(), 2) << where;
                        continue;
                    }
                    for (int32_t t = 0; t + 2 < tri.Count(); t += 3) {
                        const TZynMathVector A = p.GetVector(tri.GetIndices(t), 0);
                        const TZynMathVector B = p.GetVector(tri.GetIndices(t + 1), 0);
                        const TZynMathVector C = p.GetVector(tri.GetIndices(t + 2), 0);
                        TZynMathVector f{};
                        // The sphere is centred on the origin, so a face's centroid points
                        // outward, and a positive dot with the face normal means the face winds
                        // outward. Degenerate pole triangles have no normal and are skipped.
                        if (ZynMathNormalVector(A, B, C, true, f) == 0) continue;  // a pole's sliver
                        const TZynMathVector centre{(A.x + B.x + C.x) / 3, (A.y + B.y + C.y) / 3,
                                                    (A.z + B.z + C.z) / 3};
                        EXPECT_GT(Dot(f, centre), 0) << where << " array " << a << " face " << t / 3;
                    }
                }
                // Releases the geometry before the next size is built under the same owner.
                s->Free();
            }
}

// ---------------------------------------------------------------------------------------------
// Persistence

TEST_F(SphereTest, SceneValuesUseLowerCaseCountsAndApplyTheModeLast) {
    // Slices and stacks are written under lower-case names, Mode and Radius as they are.
    TZynSphere s(&owner);
    s.SetSlices(6);
    s.SetRadius(2.5);
    zyntest::RecordingExchange out;
    s.WriteComp(&out, "Object");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    EXPECT_EQ(*e.Attribute("slices"), "6");
    EXPECT_EQ(*e.Attribute("stacks"), "10");
    EXPECT_EQ(*e.Attribute("Mode"), "smGlobal");
    EXPECT_EQ(*e.Attribute("Radius"), "2.5");

    zyntest::RecordingExchange::Element in;
    in.Name = "Object";
    // Slices 40 is read but the mode is applied last, so smRegular derives slices 12 from stacks 7
    // and loading reports nothing.
    in.Attributes = {{"slices", "40"}, {"stacks", "7"}, {"Mode", "smRegular"}, {"Radius", "3"}};
    TZynSphere r(&owner);
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, &r);
    EXPECT_EQ(r.Mode(), smRegular);
    EXPECT_EQ(r.Stacks(), 7);
    EXPECT_EQ(r.Slices(), 12);
    EXPECT_EQ(r.Radius(), 3.0);
    EXPECT_TRUE(ex.Messages().empty());
}

TEST_F(SphereTest, HugeCountsInASceneFileAreReportedAndBuildNothing) {
    zyntest::RecordingExchange::Element in;
    in.Name = "Object";
    // Three unusable values, yet exactly one message is expected, starting with two spaces and
    // "Warning: ". Init then builds nothing.
    in.Attributes = {{"slices", "2000000000"}, {"stacks", "2000000000"}, {"Radius", "INF"}};
    TZynSphere r(&owner);
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, &r);
    ASSERT_EQ(ex.Messages().size(), 1u);
    EXPECT_EQ(ex.Messages()[0].rfind("  Warning: ", 0), 0u) << ex.Messages()[0];
    r.Init();
    EXPECT_EQ(r.Points()->Count(), 0);
}

TEST_F(SphereTest, AZeroRadiusTravelsThroughTheFormText) {
    auto* s = new TZynSphere(&owner);
    s->SetName("Ball");
    s->SetRadius(0);
    const std::string text = vcl::WriteComponentToText(s);
    EXPECT_NE(text.find("Radius = 0"), std::string::npos) << text;
    auto* back = new TZynSphere(&owner);
    // The copy starts at 5, so reading the text must set 0 explicitly for the check to pass.
    back->SetRadius(5);
    vcl::ReadComponentFromText(back, text);
    EXPECT_EQ(back->Radius(), 0.0);
}

TEST_F(SphereTest, AssignCopiesTheParametersAndTheBuiltGeometry) {
    // Assign is expected to carry the mode, stacks, the derived slices (12 for stacks 6), the
    // radius, Inited and the built index arrays.
    TZynSphere* src = Built(&owner, smRegular, 0, 6, 3);
    TZynSphere copy(&owner);
    copy.Assign(src);
    EXPECT_EQ(copy.Mode(), smRegular);
    EXPECT_EQ(copy.Stacks(), 6);
    EXPECT_EQ(copy.Slices(), 12);
    EXPECT_EQ(copy.Radius(), 3.0);
    EXPECT_TRUE(copy.Inited);
    EXPECT_EQ(ArraysOf(copy), ArraysOf(*src));
}

// ---------------------------------------------------------------------------------------------
// Pixels

class SpherePixels : public zyntest::SceneFixture {
protected:
    // A directional light along +z (w = 0) with depth test and back-face culling, so only the
    // front faces of the sphere reach the frame.
    void Light() {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat dir[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, dir);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    // Undoes Light so the next mode or test starts from unlit, unculled state.
    void Unlight() {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
};

TEST_F(SpherePixels, ALitSphereShowsItsFrontFacesBrightestInTheMiddle) {
    for (TSphereMode mode : {smGlobal, smRegular}) {
        ResetFrame();
        Light();
        TZynSphere* s = Built(&owner, mode, 24, 24, 0.8);
        s->Render(view);
        const zyntest::Rgba centre = Centre();
        // A pixel 24 to the right of the centre, still inside the disc of radius 0.8. The light
        // along +z meets the centre head-on and this point obliquely, so it is darker but lit.
        const zyntest::Rgba rim = Pixel(32 + 24, 32);
        const zyntest::Rgba outside = Pixel(2, 2);
        EXPECT_GT(centre.r, 150) << mode;  // faces the light: the back faces are culled
        EXPECT_GT(centre.r, rim.r) << mode;
        EXPECT_GT(rim.r, 0) << mode;
        EXPECT_EQ(outside.r, 0) << mode;
        Unlight();
        s->Free();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpherePixels, ADisplayListReplayDrawsWhatTheDirectDrawDrew) {
    Light();
    TZynSphere* direct = Built(&owner, smGlobal, 16, 12, 0.7);
    direct->Render(view);
    const std::vector<zyntest::Rgba> expected = Region(0, 0, 64, 64);
    // The reference must differ from the black background in more than 100 pixels, so matching it
    // proves the cached draw drew something.
    ASSERT_GT(CountDifferent({0, 0, 0, 255}), 100);

    // Set up like the direct sphere but never Init-ed here, so its first Render has to build it
    // before recording.
    auto* cached = new TZynSphere(&owner);
    cached->SetSlices(16);
    cached->SetStacks(12);
    cached->SetRadius(0.7);
    cached->SetCached(true);
    for (int frame = 0; frame < 3; ++frame) {  // records, then replays twice
        ResetFrame();
        Light();
        cached->Render(view);
        EXPECT_EQ(Region(0, 0, 64, 64), expected) << frame;
    }
    EXPECT_NE(cached->DisplayList(), 0u);
    Unlight();
}

} // namespace
