/*
 * Tests for TZynFuncObj, a body built from two handlers: OnCalcZ turns a row parameter into a base
 * point, and OnCalcXY turns that base point and a column parameter into the final point. Init
 * samples a grid of stacks × overdraw + 1 rows by slices + 1 columns. It joins each pair of
 * adjacent rows with a quad strip and stores the CalcNormal result for each point. Setters only
 * take effect at the next Init, and out-of-range counts are clamped to 1 or give an empty body.
 * The tests also cover storing in scene files and form text, where handlers are never stored, and
 * a rendered check of the pixels.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "BodiesSupport.h"
#include "Zynfuncobj.h"
#include "Zynrotobj.h"
#include "classes/Filer.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"

using namespace zyn;
using bodies::ExpectVec;
using bodies::IndicesOf;

namespace {

// calcz: the row parameter as the base point's y; calcxy: the column parameter as x. Together
// a flat sheet over [0, 1] x [0, rows], with z = x * y so that it is not flat after all.
void SheetHandlers(TZynCustomFuncObj& f) {
    f.OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, v, 0}; };
    // The third coordinate is u * base.y, so column 0.4 on row 0.3 gives z = 0.12, which the strip
    // test checks.
    f.OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) { r = {u, base.y, u * base.y}; };
}

// The unit sphere: latitude from calcz (z from -1 up to 1), longitude from calcxy.
void SphereHandlers(TZynCustomFuncObj& f) {
    f.OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) {
        // v = 0 gives theta = pi and the point (0, 0, -1), the south pole; v = 1 gives the north
        // pole (0, 0, 1).
        const double theta = M_PI * (1 - v);
        r = {std::sin(theta), 0, std::cos(theta)};
    };
    f.OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) {
        const double phi = 2 * M_PI * u;
        // base.x is the ring radius sin(theta), which is 0 at both poles, so every column of a
        // pole row falls on the same point.
        r = {base.x * std::sin(phi), base.x * std::cos(phi), base.z};
    };
}

class FuncObjTest : public ::testing::Test {
protected:
    // Bodies made with new in these tests are given this owner and are not deleted by the tests
    // themselves.
    vcl::TComponent owner{nullptr};
};

TEST_F(FuncObjTest, WithoutHandlersEverySampleIsTheOrigin) {
    TZynFuncObj f(&owner);
    f.Init();
    // 121 = 11 × 11: the default 10 stacks and 10 slices each give one more row or column than
    // their count.
    ASSERT_EQ(f.Points()->Count(), 121);
    for (int32_t i = 0; i < 121; ++i) {
        ExpectVec(f.Points()->GetVector(i, 0), ZEROVEC, 0);
        ExpectVec(f.Points()->GetVector(i, 1), ZEROVEC, 0);
        // Without handlers all samples coincide, so their normals are zero too; every point still
        // carries the weld and shared-normal flags.
        ASSERT_TRUE(f.Points()->GetFlag(i, pfWeld) && f.Points()->GetFlag(i, pfShareNormal));
    }
}

TEST_F(FuncObjTest, RowsColumnsAndQuadStripOrder) {
    for (int32_t overdraw : {1, 2}) {
        TZynFuncObj f(&owner);
        SheetHandlers(f);
        f.SetOverDraw(overdraw);
        f.Init();
        // Overdraw multiplies the number of row steps: 1 gives 11 rows, 2 gives 21.
        const int32_t rows = 10 * overdraw + 1;
        ASSERT_EQ(f.Points()->Count(), rows * 11);
        // One strip for each pair of adjacent rows, so rows - 1 strips.
        ASSERT_EQ(f.GetPrimitiveCount(), rows - 1);
        for (int32_t i = 0; i < rows - 1; ++i) {
            const TZynPrimitiveArray* strip = f.GetPrimitive(i);
            ASSERT_EQ(strip->Type(), static_cast<uint32_t>(GL_QUAD_STRIP));
            std::vector<int32_t> expected;
            // Strip i alternates point n of row i with point n of row i + 1, which makes 22
            // indices for 11 columns.
            for (int32_t n = 0; n <= 10; ++n) {
                expected.push_back(i * 11 + n);
                expected.push_back((i + 1) * 11 + n);
            }
            ASSERT_EQ(IndicesOf(strip), expected);
        }
        // Point i * 11 + j lies at column parameter j / 10 and row parameter i / 10, with the
        // texture (1 - j / 10, (i + 1) / 10).
        ExpectVec(f.Points()->GetVector(3 * 11 + 4, 0), {0.4, 0.3, 0.12});
        // Worked: column 4 and row 3 give the texture (1 - 0.4, (3 + 1) / 10) = (0.6, 0.4).
        ExpectVec(f.Points()->GetVector(3 * 11 + 4, 2), {0.6, 0.4, 0});
        // The last row has row parameter (rows - 1) / 10 = overdraw, so overdraw extends the row
        // range past 1 at the same step and does not refine it.
        ExpectVec(f.Points()->GetVector((rows - 1) * 11 + 10, 0), {1.0, 1.0 * overdraw, 1.0 * overdraw});
    }
}

TEST_F(FuncObjTest, NormalsAreFaceNormalsOfTheQuadStartingAtThePoint) {
    for (TConnectMode mode : {cmConnectNone, cmConnectX, cmConnectY, cmConnectBoth}) {
        TZynFuncObj f(&owner);
        SphereHandlers(f);
        f.ConnectMode = mode;
        // 8 slices and 6 stacks give 7 rows of 9 points, so point (i, j) has index i * 9 + j.
        f.SetSlices(8);
        f.SetStacks(6);
        f.Init();
        for (int32_t i = 0; i <= 6; ++i)
            for (int32_t j = 0; j <= 8; ++j) {
                const TZynMathVector n = f.Points()->GetVector(i * 9 + j, 1);
                // CalcNormal(row, stacks, column, slices) is public; comparing its result exactly
                // shows that Init stores it without any change.
                const TZynMathVector c = f.CalcNormal(i, 6, j, 8);
                ASSERT_EQ(n.x, c.x) << mode << " " << i << " " << j;
                ASSERT_EQ(n.y, c.y);
                ASSERT_EQ(n.z, c.z);
            }
        const TZynPrimitivePoints& p = *f.Points();
        // Row 0 is the south pole: its quads are degenerate and give zero normals.
        if (mode == cmConnectNone) ExpectVec(p.GetVector(3, 1), ZEROVEC, 0);
        if (mode == cmConnectBoth) {
            // The tolerance is 0: the wrapped row and column copy the normals exactly.
            ExpectVec(p.GetVector(2 * 9 + 8, 1), p.GetVector(2 * 9 + 0, 1), 0);  // last column = column 0
            ExpectVec(p.GetVector(6 * 9 + 3, 1), p.GetVector(0 * 9 + 3, 1), 0);  // last row = row 0
        }
        // Elsewhere they point out of the sphere.
        const TZynMathVector n = p.GetVector(3 * 9 + 2, 1), v = p.GetVector(3 * 9 + 2, 0);
        // On the unit sphere the position is the outward direction, so a dot product above 0.8
        // puts the unit normal within about 37 degrees of it.
        EXPECT_NEAR(bodies::Dot(n, n), 1, 1e-12);
        EXPECT_GT(bodies::Dot(n, v), 0.8);
    }
    // The last rows and columns reuse the quad before them.
    TZynFuncObj f(&owner);
    SphereHandlers(f);
    f.Init();
    ExpectVec(f.Points()->GetVector(10 * 11 + 4, 1), f.Points()->GetVector(9 * 11 + 4, 1), 0);
    ExpectVec(f.Points()->GetVector(5 * 11 + 10, 1), f.Points()->GetVector(5 * 11 + 9, 1), 0);
}

TEST_F(FuncObjTest, AHandlerThatRaisesKeepsOldpointForThoseSamples) {
    TZynFuncObj f(&owner);
    // 4 slices and 2 stacks give 3 rows of 5 points; index 5 + 2 is row 1 (z = 0.5) at column 2 (u
    // = 0.5).
    f.SetSlices(4);
    f.SetStacks(2);
    f.OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, 0, v}; };
    f.OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) {
        // 2 / 4 is exact in binary, so column 2 hits this test exactly, and the point keeps the
        // base point (0, 0, 0.5).
        if (u == 0.5) throw std::runtime_error("no sample here");
        r = {u, 0, base.z};
    };
    f.Init();
    ExpectVec(f.Points()->GetVector(5 + 2, 0), {0, 0, 0.5});  // oldpoint: the base point
    // Column 1 is unaffected: u = 0.25 gives (0.25, 0, 0.5).
    ExpectVec(f.Points()->GetVector(5 + 1, 0), {0.25, 0, 0.5});
}

TEST_F(FuncObjTest, ParametersTakeEffectAtTheNextInit) {
    TZynFuncObj f(&owner);
    SheetHandlers(f);
    f.Init();
    f.SetStacks(3);
    f.SetSlices(2);
    f.SetOverDraw(2);
    f.ConnectMode = cmConnectBoth;
    // The setters leave the built body as it was; Inited stays true and the point count stays 121
    // until Init runs again.
    EXPECT_TRUE(f.Inited);
    EXPECT_EQ(f.Points()->Count(), 121);
    f.Init();
    // 3 stacks × overdraw 2 + 1 = 7 rows and 2 slices + 1 = 3 columns.
    EXPECT_EQ(f.Points()->Count(), 7 * 3);
    // Index 0 selects OnCalcXY, as the asserts below show; index 7 selects neither handler.
    f.SetOnCalc(0, nullptr);
    f.SetOnCalc(7, nullptr);  // nothing
    EXPECT_FALSE(f.OnCalcXY.Assigned());
    EXPECT_TRUE(f.OnCalcZ.Assigned());
}

// Counts of 0 or below would divide by zero; scales of 0 would divide texture coordinates by
// zero. Each settles on a finite body.
TEST_F(FuncObjTest, BadCountsAndScalesSettleOnFiniteBodies) {
    // points is the expected point count after Init, written as columns × rows.
    struct Case {
        int32_t slices, stacks, overdraw;
        int32_t points;
    };
    // Worked: slices 0 become 1, giving 2 columns by 11 rows. INT32_MAX and 2e9 stacks × overdraw
    // 2 give grids too large to build, so they give 0 points.
    for (const Case& c : {Case{0, 10, 1, 2 * 11}, Case{10, 0, 1, 11 * 2}, Case{-5, -5, -5, 2 * 2},
                          Case{4, 4, 0, 5 * 5}, Case{INT32_MAX, INT32_MAX, INT32_MAX, 0},
                          Case{4, 2000000000, 2, 0}}) {
        for (TConnectMode mode : {cmConnectNone, cmConnectBoth}) {
            TZynFuncObj f(&owner);
            SphereHandlers(f);
            f.ConnectMode = mode;
            f.SetSlices(c.slices);
            f.SetStacks(c.stacks);
            f.SetOverDraw(c.overdraw);
            // A zero ScaleX and a NaN ScaleY must still give finite texture coordinates.
            f.TextureFlags()->ScaleX = 0;
            f.TextureFlags()->ScaleY = NAN;
            f.Init();
            const std::string where = std::to_string(c.slices) + "/" + std::to_string(c.stacks) + "/" +
                                      std::to_string(c.overdraw) + "/" + std::to_string(mode);
            // Counts of zero or below read back as at least 1 after Init.
            EXPECT_GE(f.Slices(), 1) << where;
            EXPECT_GE(f.Stacks(), 1) << where;
            EXPECT_GE(f.OverDraw(), 1) << where;
            ASSERT_EQ(f.Points()->Count(), c.points) << where;
            for (int32_t i = 0; i < f.Points()->Count(); ++i)
                for (int kind = 0; kind < 3; ++kind) {
                    const TZynMathVector v = f.Points()->GetVector(i, kind);
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << where;
                }
        }
    }
    TZynFuncObj f(&owner);
    // A fresh body with no handlers and zero counts gives a zero normal.
    bodies::ExpectVec(f.CalcNormal(0, 0, 0, 0), ZEROVEC, 0);
    // Negative rows and columns are asked of the handlers like any other.
    f.OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, 0, v}; };
    f.OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) { r = {u, 0, base.z}; };
    // Row -1 of 10 has base z = -0.1; all points lie in the xz plane, so the normal is along ±y.
    const TZynMathVector n = f.CalcNormal(-1, 10, 0, 10);
    EXPECT_NEAR(std::fabs(n.y), 1, 1e-9);
}

TEST_F(FuncObjTest, SceneValuesAndTheirOutOfRangeCountsAreReported) {
    zyntest::RecordingExchange::Element in;
    in.Name = "Object";
    // overdraw 0 and slices -3 are out of range; stacks 7 and the connect mode are in range and
    // produce no message.
    in.Attributes = {{"overdraw", "0"}, {"slices", "-3"}, {"stacks", "7"}, {"ConnectMode", "cmConnectY"}};
    TZynFuncObj f(&owner);
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, &f);
    EXPECT_EQ(f.OverDraw(), 1);
    EXPECT_EQ(f.Slices(), 1);
    EXPECT_EQ(f.Stacks(), 7);
    EXPECT_EQ(f.ConnectMode, cmConnectY);
    // The name after "Warning:" is empty because the body has no name.
    EXPECT_EQ(ex.Messages(), (std::vector<std::string>{"  Warning: : overdraw 0 is out of range; 1 is used.",
                                                       "  Warning: : slices -3 is out of range; 1 is used."}));

    // Both counts are accepted one by one, but their product gives one "too many points" message,
    // and Init then builds no points and no strips.
    in.Attributes = {{"slices", "100000"}, {"stacks", "100000"}};
    zyntest::RecordingExchange huge;
    TZynFuncObj g(&owner);
    zyntest::LoadScene(&huge, in, &g);
    ASSERT_EQ(huge.Messages().size(), 1u);
    EXPECT_NE(huge.Messages()[0].find("too many points"), std::string::npos);
    g.Init();
    EXPECT_EQ(g.Points()->Count(), 0);
    EXPECT_EQ(g.GetPrimitiveCount(), 0);
}

TEST_F(FuncObjTest, SceneFileRoundTripReportsTheHandlersItCannotStore) {
    auto* f = new TZynFuncObj(&owner);
    f->SetName("Sheet");
    SheetHandlers(*f);
    f->SetSlices(3);
    f->SetStacks(4);
    f->SetOverDraw(2);
    f->ConnectMode = cmConnectX;
    f->TextureFlags()->ScaleX = 2;
    // trip.first and trip.second must be equal, so the stored values are written back unchanged
    // after the reload.
    bodies::RoundTrip trip(f);
    EXPECT_EQ(trip.first, trip.second);
    // Each assigned handler gives its own warning, with OnCalcXY reported before OnCalcZ.
    EXPECT_EQ(trip.firstMessages,
              (std::vector<std::string>{
                  "  Warning: Sheet: the OnCalcXY handler is not stored in the scene file; the body loads without it.",
                  "  Warning: Sheet: the OnCalcZ handler is not stored in the scene file; the body loads without it."}));
    auto* back = dynamic_cast<TZynFuncObj*>(trip.loadedBody);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Slices(), 3);
    EXPECT_EQ(back->Stacks(), 4);
    EXPECT_EQ(back->OverDraw(), 2);
    EXPECT_EQ(back->ConnectMode, cmConnectX);
    EXPECT_EQ(back->TextureFlags()->ScaleX, 2);
    // With its handlers given back it builds the same geometry.
    SheetHandlers(*back);
    back->Init();
    f->Init();
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(*back), bodies::Vertices(*f)));

    // Stored with its built geometry, nothing is lost and nothing is reported.
    auto* built = new TZynFuncObj(&owner);
    SheetHandlers(*built);
    built->Init();
    // smAll stores the built points, so the reloaded body is Inited without handlers and without a
    // call to Init.
    built->StoreMode = smAll;
    bodies::RoundTrip whole(built);
    EXPECT_EQ(whole.first, whole.second);
    EXPECT_TRUE(whole.firstMessages.empty());
    ASSERT_NE(whole.loadedBody, nullptr);
    EXPECT_TRUE(whole.loadedBody->Inited);
    // Points are stored as singles.
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(*whole.loadedBody), bodies::Vertices(*built), 1e-6));
}

TEST_F(FuncObjTest, ARotationBodyIsWrittenButCannotBeRead) {
    auto* r = new TZynRotObj(&owner);
    r->SetName("Vase");
    r->OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& out) { out = {1 + v, 0, v}; };
    r->OnCalcXY = [](const TZynMathVector& p, double, TZynMathVector& out) { out = p; };  // never called
    r->SetRotSweepAngle(180);
    bodies::RoundTrip trip(r);
    EXPECT_NE(trip.first.find("<TZYNROTOBJ"), std::string::npos);
    EXPECT_NE(trip.first.find("RotSweepAngle=\"180\""), std::string::npos);
    // Only OnCalcZ is reported for a rotation body, although OnCalcXY is assigned too.
    EXPECT_EQ(trip.firstMessages,
              (std::vector<std::string>{
                  "  Warning: Vase: the OnCalcZ handler is not stored in the scene file; the body loads without it."}));
    // Reading the scene back does not know the TZYNROTOBJ class, so no body is loaded and an error
    // is recorded.
    EXPECT_EQ(trip.loadedBody, nullptr);
    EXPECT_NE(std::find(trip.loadMessages.begin(), trip.loadMessages.end(), " Error: Class TZYNROTOBJ not found."),
              trip.loadMessages.end());
}

TEST_F(FuncObjTest, PublishedPropertiesTravelThroughTheFormText) {
    auto* f = new TZynFuncObj(&owner);
    f->SetName("Sheet");
    f->SetSlices(3);
    f->SetStacks(5);
    f->SetOverDraw(2);
    f->TextureFlags()->Mode = txLinearX;
    auto* back = new TZynFuncObj(&owner);
    vcl::ReadComponentFromText(back, vcl::WriteComponentToText(f));
    EXPECT_EQ(back->Slices(), 3);
    EXPECT_EQ(back->Stacks(), 5);
    EXPECT_EQ(back->OverDraw(), 2);
    EXPECT_EQ(back->TextureFlags()->Mode, txLinearX);

    auto* r = new TZynRotObj(&owner);
    r->SetName("Vase");
    r->SetRotStartAngle(30);
    r->SetRotSweepAngle(0);
    auto* rback = new TZynRotObj(&owner);
    vcl::ReadComponentFromText(rback, vcl::WriteComponentToText(r));
    EXPECT_EQ(rback->RotStartAngle(), 30.0f);
    EXPECT_EQ(rback->RotSweepAngle(), 0.0f);
    r->SetRotStartAngle(0);
    // A start angle of 0 is left out of the form text, while a sweep angle of 0 is written and
    // read back.
    EXPECT_EQ(vcl::WriteComponentToText(r).find("RotStartAngle"), std::string::npos);
}

using FuncObjPixels = bodies::LitFrame;

// A flat square facing the viewer, built by the function body.
TEST_F(FuncObjPixels, AFlatSurfaceCoversItsSquare) {
    for (double a : {0.3, 0.6, 0.9}) {
        Light();
        auto* f = new TZynFuncObj(&owner);
        // v from 0 to 1 maps y from -a to a, and the u mapping below runs x from a to -a, so the
        // surface fills [-a, a]² in the plane z = 0.
        f->OnCalcZ = [a](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, a * (2 * v - 1), 0}; };
        f->OnCalcXY = [a](const TZynMathVector& base, double u, TZynMathVector& r) { r = {a * (1 - 2 * u), base.y, 0}; };
        f->Render(view);
        ExpectSilhouette([&](double x, double y) { return InSquare(x, y, a); }, std::to_string(a));
        // The centre of the square must be lit, not just covered.
        EXPECT_GT(Centre().r, 150);
        // Free releases each square before the next size is drawn.
        f->Free();
    }
    // None of the three renders may leave a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
