/*
 * Tests the body of revolution built by TZyn3dObj as a sphere, cylinder or torus profile, swept
 * around the z axis. It checks the point grid that Init produces, the limits the setters keep,
 * which texture mode a build picks, and outward orientation and closedness over many
 * tessellations. It also covers round trips through scene files and form text, and the rendered
 * silhouettes. Built and the Shape record assemble a body, and ProfileOf and ExpectProfile compare
 * column 0 of its grid with worked profiles. Bodies made with new are given the fixture's owner
 * component.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "BodiesSupport.h"
#include "Zyn3dobj.h"
#include "classes/Filer.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"

using namespace zyn;
using bodies::Dot;
using bodies::ExpectVec;

namespace {

// One body's construction parameters, applied by Built in the order of the fields.
struct Shape {
    TZyn3dObjects art;
    TZynClosed closed;
    int32_t slices, stacks;
    float height, top, radius;
};

// Sets every property before Init, so the grid is generated once from the final values rather than
// from defaults.
TZyn3dObj* Built(vcl::TComponent* owner, const Shape& s) {
    auto* o = new TZyn3dObj(owner);
    o->SetObjArt(s.art);
    o->SetClosed(s.closed);
    o->SetSlices(s.slices);
    o->SetStacks(s.stacks);
    o->SetHeight(s.height);
    o->SetTopRadius(s.top);
    o->SetRadius(s.radius);
    o->Init();
    return o;
}

// (distance from the axis, height) of the points of column 0, which lies in the yz plane.
std::vector<std::pair<double, double>> ProfileOf(const TZyn3dObj& o) {
    std::vector<std::pair<double, double>> profile;
    // A grid row holds Slices + 1 points because the last column repeats the first. Stepping by
    // that count visits column 0 of each row; with 10 slices and 121 points that is indices 0, 11,
    // …, 110.
    const int32_t columns = o.Slices() + 1;
    for (int32_t i = 0; i < o.Points()->Count(); i += columns) {
        const TZynMathVector p = o.Points()->GetVector(i, 0);
        // Column 0 lies in the yz plane, so y is the distance from the axis and z the height.
        EXPECT_NEAR(p.x, 0, 1e-12);
        profile.emplace_back(p.y, p.z);
    }
    return profile;
}

void ExpectProfile(const TZyn3dObj& o, const std::vector<std::pair<double, double>>& expected) {
    const auto profile = ProfileOf(o);
    // Asserting first keeps the loop below from indexing past the shorter vector.
    ASSERT_EQ(profile.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(profile[i].first, expected[i].first, 1e-6) << "row " << i;
        EXPECT_NEAR(profile[i].second, expected[i].second, 1e-6) << "row " << i;
    }
}

class Obj3dTest : public ::testing::Test {
protected:
    // A parent component with no owner of its own, shared by every body a test creates.
    vcl::TComponent owner{nullptr};
};

TEST_F(Obj3dTest, DefaultSphereRunsFromTheSouthPoleAndReusesTheLastBand) {
    TZyn3dObj o(&owner);
    EXPECT_EQ(o.ObjArt(), TZyn3dObjects::Sphere);
    EXPECT_EQ(o.Closed(), TZynClosed::None);
    EXPECT_EQ(o.OverDraw(), 1);
    o.Init();
    // 121 points make 11 rows of 11 columns, which fits 10 slices and 10 stacks by default.
    ASSERT_EQ(o.Points()->Count(), 121);
    ExpectVec(o.Points()->GetVector(0, 0), {0, 0, -1});
    ExpectVec(o.Points()->GetVector(110, 0), {0, 0, 1});
    ExpectVec(o.Points()->GetVector(55, 0), {0, 1, 0});  // row 5, column 0: on +y
    ExpectVec(o.Points()->GetVector(55 + 10, 0), {0, 1, 0});
    // Column 3 of 10 is 0.3 of a full turn, 0.6π, which puts the equator point at (sin 0.6π, cos
    // 0.6π, 0).
    ExpectVec(o.Points()->GetVector(55 + 3, 0), {std::sin(0.6 * M_PI), std::cos(0.6 * M_PI), 0});
    // Layer 1 holds the normals. Row 0, the south pole, is all zero, and rows 9 and 10 copy the
    // normals of row 8 (index 88) instead of computing their own.
    for (int32_t j = 0; j <= 10; ++j) {
        ExpectVec(o.Points()->GetVector(j, 1), ZEROVEC, 0);
        ExpectVec(o.Points()->GetVector(99 + j, 1), o.Points()->GetVector(88 + j, 1), 0);
        ExpectVec(o.Points()->GetVector(110 + j, 1), o.Points()->GetVector(88 + j, 1), 0);
    }
}

TEST_F(Obj3dTest, TheWorkedProfilesOfTheCylinderAndTheTorus) {
    // A closed cylinder gets OverDraw 3, so its 2 stacks become 6 rows and 7 profile points. These
    // run as a bottom disc out to radius 1 at z = −1, then a side from radius 1 to top radius 0.5
    // passing 0.75 at mid height, then a top disc back to the axis at z = 1.
    TZyn3dObj* cylinder = Built(&owner, {TZyn3dObjects::Cylinder, TZynClosed::TopBottom, 4, 2, 2, 0.5f, 1});
    EXPECT_EQ(cylinder->OverDraw(), 3);
    ExpectProfile(*cylinder, {{0, -1}, {0.5, -1}, {1, -1}, {0.75, 0}, {0.5, 1}, {0.25, 1}, {0, 1}});

    // The torus profile starts on the outer equator at 1 + 0.25 = 1.25, and each of its 4 stacks
    // turns a quarter of the tube, so row 1 sits at (1, 0.25).
    TZyn3dObj* torus = Built(&owner, {TZyn3dObjects::Torus, TZynClosed::None, 6, 4, 0.25f, 0.25f, 1});
    const auto profile = ProfileOf(*torus);
    ASSERT_EQ(profile.size(), 5u);
    EXPECT_NEAR(profile[0].first, 1.25, 1e-9);
    EXPECT_NEAR(profile[0].second, 0, 1e-9);
    EXPECT_NEAR(profile[1].first, 1, 1e-9);
    EXPECT_NEAR(profile[1].second, 0.25, 1e-9);

    // The sphere's caps are flat discs where a partial profile ends: an upper hemisphere
    // (FuncSweepAngle 180) closed at the bottom, with Height across and Radius up.
    auto* dome = new TZyn3dObj(&owner);
    dome->SetFuncSweepAngle(180);
    dome->SetClosed(TZynClosed::Bottom);
    dome->SetStacks(2);
    dome->SetSlices(4);
    dome->SetHeight(2);
    dome->Init();
    // OverDraw 2 gives 4 rows: the bottom disc from 0 to 2 in two steps at z = 0, then the arc
    // reaching (2·sin 45°, cos 45°) and the pole (0, 1).
    ExpectProfile(*dome, {{0, 0}, {1, 0}, {2, 0}, {2 * std::sin(M_PI / 4), std::cos(M_PI / 4)}, {0, 1}});

    // A zone between the polar angles 22.5 and 67.5 degrees, closed by discs at both ends.
    auto* zone = new TZyn3dObj(&owner);
    zone->SetFuncStartAngle(45);
    zone->SetFuncSweepAngle(90);
    zone->SetClosed(TZynClosed::TopBottom);
    zone->SetStacks(2);
    zone->SetSlices(4);
    zone->Init();
    const double s1 = std::sin(0.375 * M_PI), c1 = std::cos(0.375 * M_PI);
    const double s2 = std::sin(0.125 * M_PI), c2 = std::cos(0.125 * M_PI);
    // Seven points for OverDraw 3: the disc at height cos 67.5° out to sin 67.5°, the arc through
    // 45° at (√½, √½), then the disc at cos 22.5° back to the axis.
    ExpectProfile(*zone, {{0, c1}, {s1 / 2, c1}, {s1, c1}, {std::sqrt(0.5), std::sqrt(0.5)}, {s2, c2},
                          {s2 / 2, c2}, {0, c2}});

    // A Closed value outside the enumeration runs the profile from v itself, as for a bottom cap
    // (only None and Top start at v + 1).
    auto* odd = new TZyn3dObj(&owner);
    odd->SetObjArt(TZyn3dObjects::Cylinder);
    odd->SetClosed(static_cast<TZynClosed>(5));
    ExpectVec(odd->calcz(ZEROVEC, 0), {1, 0, -1.5});
}

TEST_F(Obj3dTest, SettersAndTheirLimits) {
    TZyn3dObj o(&owner);
    // A single cap doubles the rows, so OverDraw becomes 2.
    o.SetClosed(TZynClosed::Top);
    EXPECT_EQ(o.OverDraw(), 2);
    o.SetClosed(TZynClosed::Bottom);
    EXPECT_EQ(o.OverDraw(), 2);
    o.SetClosed(static_cast<TZynClosed>(9));  // outside the enumeration: OverDraw stays
    EXPECT_EQ(o.OverDraw(), 2);
    // A negative sweep is rejected, so RotSweepAngle keeps its default of 360.
    o.setangle(1, -10);
    EXPECT_EQ(o.RotSweepAngle(), 360.0f);
    // Neither the non-finite values nor index 4 change the function angles, which stay at 360 and
    // 0.
    o.setangle(3, NAN);
    o.setangle(2, INFINITY);
    o.setangle(4, 10);
    EXPECT_EQ(o.FuncSweepAngle(), 360.0f);
    EXPECT_EQ(o.FuncStartAngle(), 0.0f);
    o.setangle(0, 45);
    EXPECT_EQ(o.RotStartAngle(), 45.0f);
    // Of these calls, only index 1 with a finite value takes effect. Height and TopRadius both
    // stay 1, and a negative Radius is accepted.
    o.SetHeight(NAN);
    o.SetRadius(0, INFINITY);
    o.SetRadius(1, -2);  // any finite value
    o.SetRadius(2, 5);
    EXPECT_EQ(o.Height(), 1.0f);
    EXPECT_EQ(o.TopRadius(), 1.0f);
    EXPECT_EQ(o.Radius(), -2.0f);
    o.Init();
    // A later setter leaves Inited true, so the grid is not rebuilt until something else clears
    // it.
    o.SetStacks(3);  // not marked for rebuilding
    EXPECT_TRUE(o.Inited);
}

TEST_F(Obj3dTest, BuildingSetsTheTextureModeOfATexturedObjectOnly) {
    struct Case {
        TZyn3dObjects art;
        TZynClosed closed;
        bool textured;
        TZynTextureMode mode;
        double scale, shift;
    };
    // Cylinders and capped spheres switch to txLinearXY with scale 2·0.75 = 1.5 and shift 0.75. A
    // torus switches to txStandard. An untextured body and an open sphere keep the preset
    // txLinearX with scale 1 and shift 0.
    for (const Case& c : {Case{TZyn3dObjects::Cylinder, TZynClosed::None, true, txLinearXY, 1.5, 0.75},
                          Case{TZyn3dObjects::Cylinder, TZynClosed::None, false, txLinearX, 1, 0},
                          Case{TZyn3dObjects::Torus, TZynClosed::None, true, txStandard, 1, 0},
                          Case{TZyn3dObjects::Sphere, TZynClosed::None, true, txLinearX, 1, 0},
                          Case{TZyn3dObjects::Sphere, TZynClosed::Bottom, true, txLinearXY, 1.5, 0.75},
                          Case{TZyn3dObjects::Sphere, TZynClosed::TopBottom, true, txLinearXY, 1.5, 0.75}}) {
        TZyn3dObj o(&owner);
        o.SetObjArt(c.art);
        o.SetClosed(c.closed);
        o.SetRadius(0.75f);
        o.SetTextured(c.textured);
        // Preset to a mode different from the ones a build chooses, so untouched cases can be told
        // apart.
        o.TextureFlags()->Mode = txLinearX;
        o.Init();
        const TZynTextureFlags& tf = *o.TextureFlags();
        const std::string where = TZyn3dObjectsStr[static_cast<int>(c.art)] + "/" +
                                  TZynClosedStr[static_cast<int>(c.closed)] + "/" + std::to_string(c.textured);
        EXPECT_EQ(tf.Mode, c.mode) << where;
        EXPECT_EQ(tf.ScaleX, c.scale) << where;
        EXPECT_EQ(tf.ScaleY, c.scale) << where;
        EXPECT_EQ(tf.ShiftX, c.shift) << where;
    }
    TZyn3dObj o(&owner);
    o.SetTextured(true);
    o.SetHeight(3);
    // Choosing txLinearZ sets ScaleY to the height, 3, and ScaleX to 0.
    o.SetTexMode(txLinearZ);
    EXPECT_EQ(o.TextureFlags()->ScaleY, 3);
    EXPECT_EQ(o.TextureFlags()->ScaleX, 0);
}

// The three profiles with every cap setting over a few tessellations and sizes: unit normals
// (zero only where the quad starting at a point collapses, at poles and cap centres) pointing
// out of the body, faces winding the way their outside lies, no open edges on closed bodies,
// texture coordinates in the ranges of the texture formula.
TEST_F(Obj3dTest, EveryProfileIsOrientedOutwardAndClosedWhereItShouldBe) {
    const TZyn3dObjects arts[] = {TZyn3dObjects::Sphere, TZyn3dObjects::Cylinder, TZyn3dObjects::Torus};
    const TZynClosed caps[] = {TZynClosed::None, TZynClosed::Top, TZynClosed::Bottom, TZynClosed::TopBottom};
    struct Size {
        float height, top, radius;
    };
    for (TZyn3dObjects art : arts)
        for (TZynClosed closed : caps)
            for (auto [slices, stacks] : {std::pair{8, 6}, std::pair{13, 9}, std::pair{24, 16}})
                for (Size size : {Size{1, 1, 1}, Size{2, 0.5f, 0.75f}}) {
                    const bool torus = art == TZyn3dObjects::Torus;
                    // Skipped because a tube radius at or above the ring radius would make the
                    // tube cross the axis.
                    if (torus && size.top >= size.radius) continue;  // the tube would cross the axis
                    // For a torus the tube radius is passed as the height as well as the top
                    // radius.
                    TZyn3dObj* o = Built(&owner, {art, closed, slices, stacks, torus ? size.top : size.height,
                                                  size.top, size.radius});
                    const std::string where = TZyn3dObjectsStr[static_cast<int>(art)] + "/" +
                                              TZynClosedStr[static_cast<int>(closed)] + "/" +
                                              std::to_string(slices) + "x" + std::to_string(stacks) + "/" +
                                              std::to_string(size.height);
                    // The point of the body's axis or tube centre nearest to p.
                    auto centre = [&](const TZynMathVector& p) -> TZynMathVector {
                        if (!torus) return {0, 0, 0};
                        const double r = std::hypot(p.x, p.y);
                        return {p.x / r * size.radius, p.y / r * size.radius, 0};
                    };
                    const TZynPrimitivePoints& p = *o->Points();
                    // Caps add rows, so the grid has stacks × OverDraw + 1 rows of slices + 1
                    // points.
                    const int32_t rows = stacks * o->OverDraw();
                    for (int32_t i = 0; i < p.Count(); ++i) {
                        const TZynMathVector n = p.GetVector(i, 1), v = p.GetVector(i, 0);
                        // A zero normal is allowed only where the quad starting at that row
                        // collapses, which the check detects as column 0 of the quad's lower row
                        // lying on the axis.
                        if (n.x == 0 && n.y == 0 && n.z == 0) {
                            const int32_t row = i / (slices + 1);
                            // The last row has no row above it, so its quad is the one with the
                            // row below.
                            const int32_t next = row + 1 > rows ? row - 1 : row + 1;  // the quad's other row
                            const TZynMathVector w = p.GetVector(std::min(row, next) * (slices + 1), 0);
                            ASSERT_LT(std::hypot(w.x, w.y), 1e-9) << where << " point " << i;
                            continue;
                        }
                        ASSERT_NEAR(Dot(n, n), 1, 1e-12) << where;
                        ASSERT_GT(Dot(n, bodies::Sub(v, centre(v))), 0) << where << " point " << i;
                        const TZynMathVector t = p.GetVector(i, 2);
                        ASSERT_TRUE(t.x >= 0 && t.x <= 1) << where;
                        // Texture v runs from 1/stacks up to (rows + 1)/stacks, with a tolerance
                        // of 1e-12 at each end.
                        ASSERT_TRUE(t.y >= 1.0 / stacks - 1e-12 && t.y <= (rows + 1.0) / stacks + 1e-12) << where;
                    }
                    bodies::ForEachTriangle(*o, [&](const TZynMathVector& a, const TZynMathVector& b,
                                                    const TZynMathVector& c) {
                        TZynMathVector f{};
                        // Degenerate triangles at poles and cap centres have no usable face
                        // normal, so they are skipped.
                        if (ZynMathNormalVector(a, b, c, true, f) < 1e-9) return;
                        const TZynMathVector m{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
                        ASSERT_GT(Dot(f, bodies::Sub(m, centre(m))), 0) << where;
                    });
                    const bool cylinder = art == TZyn3dObjects::Cylinder;
                    // Only a cylinder leaves rims. Each uncapped end contributes one ring of
                    // slices open edges, so None gives 2 × slices, one cap gives slices and
                    // TopBottom gives none.
                    const size_t rims = !cylinder ? 0
                                        : closed == TZynClosed::TopBottom ? 0
                                        : closed == TZynClosed::None       ? 2
                                                                           : 1;
                    EXPECT_EQ(bodies::OpenEdgeCount(*o), rims * static_cast<size_t>(slices)) << where;
                    o->Free();
                }
}

TEST_F(Obj3dTest, SceneFileRoundTripKeepsEveryValueAndBuildsTheSameBody) {
    auto* o = new TZyn3dObj(&owner);
    o->SetName("Cone");
    o->SetObjArt(TZyn3dObjects::Cylinder);
    o->SetRotStartAngle(10);
    o->SetRotSweepAngle(300);
    o->SetFuncStartAngle(5);
    o->SetFuncSweepAngle(350);
    o->SetHeight(2);
    o->SetTopRadius(0.5f);
    o->SetRadius(0.75f);
    o->SetClosed(TZynClosed::TopBottom);
    o->SetSlices(7);
    o->SetStacks(3);
    o->ConnectMode = cmConnectY;
    o->SetTextured(true);
    // Setting a callback shows that it neither changes the written file nor the built vertices.
    o->OnCalcZ = [](const TZynMathVector&, double, TZynMathVector& r) { r = {9, 9, 9}; };  // never called
    bodies::RoundTrip trip(o);
    // The text written from the loaded body must match the first text exactly, and the first load
    // must report nothing.
    EXPECT_EQ(trip.first, trip.second);
    EXPECT_TRUE(trip.firstMessages.empty());
    for (const char* attribute : {R"(ObjArt="Cylinder")", R"(Closed="TopBottom")", R"(overdraw="3")",
                                  R"(TopRadius="0.5")", R"(RotSweepAngle="300")"})
        EXPECT_NE(trip.first.find(attribute), std::string::npos) << attribute;
    auto* back = dynamic_cast<TZyn3dObj*>(trip.loadedBody);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ObjArt(), TZyn3dObjects::Cylinder);
    EXPECT_EQ(back->Closed(), TZynClosed::TopBottom);
    EXPECT_EQ(back->OverDraw(), 3);
    EXPECT_EQ(back->RotStartAngle(), 10.0f);
    EXPECT_EQ(back->FuncSweepAngle(), 350.0f);
    EXPECT_EQ(back->Height(), 2.0f);
    EXPECT_EQ(back->TopRadius(), 0.5f);
    EXPECT_EQ(back->Radius(), 0.75f);
    EXPECT_EQ(back->Slices(), 7);
    EXPECT_EQ(back->ConnectMode, cmConnectY);
    EXPECT_TRUE(back->GetTextured());
    back->Init();
    o->Init();
    // The loaded body, once built, must produce the same vertices as the original.
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(*back), bodies::Vertices(*o)));
}

TEST_F(Obj3dTest, ValuesASceneFileCannotGiveAreReportedAndKept) {
    zyntest::RecordingExchange::Element in;
    in.Name = "Object";
    // Height 1e300 does not fit a float and a negative sweep is invalid. Both are reported and the
    // defaults are kept, while the valid values load.
    in.Attributes = {{"ObjArt", "Torus"}, {"Height", "1e300"}, {"TopRadius", "0.25"}, {"RotSweepAngle", "-90"},
                     {"Closed", "Top"}, {"overdraw", "5"}};
    TZyn3dObj o(&owner);
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, &o);
    EXPECT_EQ(o.ObjArt(), TZyn3dObjects::Torus);
    EXPECT_EQ(o.Height(), 1.0f);
    EXPECT_EQ(o.TopRadius(), 0.25f);
    EXPECT_EQ(o.RotSweepAngle(), 360.0f);
    EXPECT_EQ(o.Closed(), TZynClosed::Top);
    // Closed Top alone would give 2, but the stored overdraw of 5 is read afterwards and wins.
    EXPECT_EQ(o.OverDraw(), 5);  // a stored overdraw has the last word
    // The warnings come in attribute order, each naming the rejected text and the value kept.
    EXPECT_EQ(ex.Messages(), (std::vector<std::string>{"  Warning: : Height 1E300 is out of range; 1 is kept.",
                                                       "  Warning: : RotSweepAngle -90 is out of range; 360 is kept."}));
}

TEST_F(Obj3dTest, PublishedPropertiesTravelThroughTheFormTextZerosIncluded) {
    auto* o = new TZyn3dObj(&owner);
    o->SetName("Flat");
    o->SetObjArt(TZyn3dObjects::Torus);
    o->SetClosed(TZynClosed::Bottom);
    // Zero values must survive the form text rather than being dropped as defaults; only
    // FuncStartAngle is non-zero.
    o->SetHeight(0);
    o->SetTopRadius(0);
    o->SetRadius(0);
    o->SetRotSweepAngle(0);
    o->SetFuncSweepAngle(0);
    o->SetFuncStartAngle(12);
    o->SetSlices(5);
    auto* back = new TZyn3dObj(&owner);
    vcl::ReadComponentFromText(back, vcl::WriteComponentToText(o));
    EXPECT_EQ(back->ObjArt(), TZyn3dObjects::Torus);
    EXPECT_EQ(back->Closed(), TZynClosed::Bottom);
    EXPECT_EQ(back->OverDraw(), 2);
    EXPECT_EQ(back->Height(), 0.0f);
    EXPECT_EQ(back->TopRadius(), 0.0f);
    EXPECT_EQ(back->Radius(), 0.0f);
    EXPECT_EQ(back->RotSweepAngle(), 0.0f);
    EXPECT_EQ(back->FuncSweepAngle(), 0.0f);
    EXPECT_EQ(back->FuncStartAngle(), 12.0f);
    EXPECT_EQ(back->Slices(), 5);
    // A zero start angle is the default a fresh object has: nothing to add for it.
    const std::string text = vcl::WriteComponentToText(back);
    // RotStartAngle is still zero here, so it is not written, while FuncStartAngle 12 is.
    EXPECT_EQ(text.find("RotStartAngle"), std::string::npos) << text;
    EXPECT_NE(text.find("FuncStartAngle"), std::string::npos) << text;
}

using Obj3dPixels = bodies::LitFrame;

// Seen along z: the sphere and the closed cylinder as discs, the torus as a ring.
TEST_F(Obj3dPixels, EachProfileCoversItsOutline) {
    for (float r : {0.3f, 0.6f, 0.9f}) {
        struct Case {
            Shape shape;
            std::function<double(double, double)> inside;
        };
        // For the torus, a tube of r/3 around a ring of 2r/3 spans radii r/3 to r. The inside test
        // is the minimum of being inside the outer disc and outside the inner one.
        const std::vector<Case> cases = {
            {{TZyn3dObjects::Sphere, TZynClosed::None, 48, 24, r, r, r}, [&](double x, double y) { return InDisc(x, y, r); }},
            {{TZyn3dObjects::Cylinder, TZynClosed::TopBottom, 48, 4, r, r, r},
             [&](double x, double y) { return InDisc(x, y, r); }},
            {{TZyn3dObjects::Torus, TZynClosed::None, 64, 24, r / 3, r / 3, r * 2 / 3},
             [&](double x, double y) { return std::min(InDisc(x, y, r), -InDisc(x, y, r / 3)); }},
        };
        for (const Case& c : cases) {
            // Lights the frame again before each body, so every silhouette is drawn under the same
            // setup.
            Light();
            TZyn3dObj* o = Built(&owner, c.shape);
            o->Render(view);
            const std::string what = TZyn3dObjectsStr[static_cast<int>(c.shape.art)] + " " + std::to_string(r);
            ExpectSilhouette(c.inside, what);
            o->Free();
        }
    }
    // Checked once after all renders, so any GL error raised by any of the bodies fails the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
