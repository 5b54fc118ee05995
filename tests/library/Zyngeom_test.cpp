// Simple geometry: point, line, triangle and rectangle, their points, arrays and setters.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "Zyngeom.h"
#include "support/MeshChecks.h"

using namespace zyn;
using zyntest::ArraysOf;
using zyntest::ExpectNear;
using zyntest::Indices;

namespace {

// Collects one kind of vector for every point in index order: 0 is the position, 1 the normal and
// 2 the texture coordinate.
std::vector<TZynMathVector> VectorsOf(const TZynPrimitiveObj& m, int32_t kind) {
    std::vector<TZynMathVector> out;
    for (int32_t i = 0; i < m.Points()->Count(); ++i) out.push_back(m.Points()->GetVector(i, kind));
    return out;
}

// The sizes must match before the elements are compared pair by pair within ExpectNear's
// tolerance.
void ExpectVectors(const std::vector<TZynMathVector>& got, const std::vector<TZynMathVector>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectNear(got[i], want[i]);
}

class GeometryTest : public ::testing::Test {
protected:
    vcl::TComponent owner{nullptr};
};

TEST_F(GeometryTest, PointAndLine) {
    auto* point = new TZynPoint(&owner);
    point->Init();
    // A point body is a single point at the origin with normal +z, drawn as GL_POINTS.
    ExpectVectors(VectorsOf(*point, 0), {{0, 0, 0}});
    ExpectVectors(VectorsOf(*point, 1), {{0, 0, 1}});
    ASSERT_EQ(point->GetPrimitiveCount(), 1);
    EXPECT_EQ(point->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_POINTS));
    EXPECT_EQ(ArraysOf(*point), (std::vector<Indices>{{0}}));

    auto* line = new TZynLine(&owner);
    EXPECT_EQ(line->Length(), 1.0f);
    line->SetLength(2);
    line->TextureFlags()->ScaleX = 5;  // the line's texture coordinates are fixed
    line->Init();
    ExpectVectors(VectorsOf(*line, 0), {{0, 0, 0}, {0, 0, 2}});
    ExpectVectors(VectorsOf(*line, 1), {{0, 0, 1}, {0, 0, 1}});
    // The texture runs from (0, 0) to (0, 1) whatever ScaleX is.
    ExpectVectors(VectorsOf(*line, 2), {{0, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(line->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINES));
    EXPECT_EQ(ArraysOf(*line), (std::vector<Indices>{{0, 1}}));
    line->SetLength(0);
    EXPECT_EQ(line->Length(), 0.0f);
    // A NaN length does not keep the previous 0; it resets to the default 1.
    line->SetLength(NAN);
    EXPECT_EQ(line->Length(), 1.0f);
}

TEST_F(GeometryTest, TriangleStandsInTheXzPlaneWithItsApexAtTheOrigin) {
    auto* t = new TZynTriangle(&owner);
    EXPECT_EQ(t->Base(), 1.0f);
    EXPECT_EQ(t->Height(), 1.0f);
    t->SetBase(2);
    t->SetHeight(3);
    t->Init();
    // The apex is at the origin and the base edge lies at z = height, with x = ±base / 2.
    ExpectVectors(VectorsOf(*t, 0), {{0, 0, 0}, {-1, 0, 3}, {1, 0, 3}});
    ExpectVectors(VectorsOf(*t, 1), {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    ExpectVectors(VectorsOf(*t, 2), {{0.5, 1, 0}, {0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(t->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_TRIANGLES));
    EXPECT_EQ(ArraysOf(*t), (std::vector<Indices>{{0, 1, 2}}));

    t->TextureFlags()->ScaleX = 2;
    t->TextureFlags()->ScaleY = 4;
    t->TextureFlags()->ShiftX = 0.5;
    t->TextureFlags()->ShiftY = -1;
    t->Init();
    // Texture = default texture × scale + shift: the apex gives (0.5 × 2 + 0.5, 1 × 4 - 1) = (1.5,
    // 3), and corner (0, 0) gives (0.5, -1).
    ExpectVectors(VectorsOf(*t, 2), {{1.5, 3, 0}, {0.5, -1, 0}, {2.5, -1, 0}});
}

TEST_F(GeometryTest, RectangleRowsRunFromTheFarEdgeTowardTheOrigin) {
    auto* r = new TZynRectangle(&owner);
    EXPECT_EQ(r->Width(), 1.0f);
    EXPECT_EQ(r->Height(), 1.0f);
    EXPECT_EQ(r->DetailX(), 1);
    EXPECT_EQ(r->DetailY(), 1);
    r->SetWidth(2);
    r->SetHeight(3);
    r->Init();
    // Row 0 is the far edge at z = height and row 1 is at z = 0; x runs from -width / 2 to width /
    // 2.
    ExpectVectors(VectorsOf(*r, 0), {{-1, 0, 3}, {1, 0, 3}, {-1, 0, 0}, {1, 0, 0}});
    ExpectVectors(VectorsOf(*r, 2), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(r->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_QUAD_STRIP));
    // The strip takes the nearer row's point first: 2, 0, then 3, 1.
    EXPECT_EQ(ArraysOf(*r), (std::vector<Indices>{{2, 0, 3, 1}}));
    EXPECT_EQ(r->Points()->Size(), 4);

    r->SetDetX(2);
    r->SetDetY(3);
    r->Init();
    // 2 columns of detail give 3 points per row and 3 rows of detail give 4 rows, so 12 points and
    // 3 strips.
    EXPECT_EQ(r->Points()->Count(), 12);
    EXPECT_EQ(ArraysOf(*r), (std::vector<Indices>{{3, 0, 4, 1, 5, 2}, {6, 3, 7, 4, 8, 5}, {9, 6, 10, 7, 11, 8}}));
    // Point 4 is row 1, column 1: x = 0 and z = 3 × (1 - 1 / 3) = 2, with texture (1 / 2, 1 / 3).
    ExpectNear(r->Points()->GetVector(4, 0), {0, 0, 2});
    ExpectNear(r->Points()->GetVector(4, 2), {0.5, 1.0 / 3, 0});
}

TEST_F(GeometryTest, RectangleSetters) {
    TZynRectangle r(&owner);
    r.Init();
    r.SetDetX(0);
    r.SetDetY(-4);
    // Detail values of zero or below are clamped to 1 and leave the built body Inited.
    EXPECT_TRUE(r.Inited);
    EXPECT_EQ(r.DetailX(), 1);
    EXPECT_EQ(r.DetailY(), 1);
    r.SetWidth(-1);  // stored: the rectangle is mirrored
    EXPECT_FALSE(r.Inited);
    EXPECT_EQ(r.Width(), -1.0f);
    r.Init();
    // With width -1, point 0 lies at x = -width / 2 = 0.5 on the far edge z = 1.
    ExpectNear(r.Points()->GetVector(0, 0), {0.5, 0, 1});
    r.SetHeight(INFINITY);
    // A non-finite height is not stored; it resets to the default 1.
    EXPECT_EQ(r.Height(), 1.0f);
}

TEST_F(GeometryTest, AssignCopiesTheOwnParameters) {
    auto* r = new TZynRectangle(&owner);
    r->SetWidth(2);
    r->SetHeight(5);
    r->SetDetX(3);
    r->SetDetY(4);
    TZynRectangle rc(&owner);
    rc.Assign(r);
    EXPECT_EQ(rc.Width(), 2.0f);
    EXPECT_EQ(rc.Height(), 5.0f);
    EXPECT_EQ(rc.DetailX(), 3);
    EXPECT_EQ(rc.DetailY(), 4);

    auto* t = new TZynTriangle(&owner);
    t->SetBase(7);
    t->SetHeight(0.5f);
    TZynTriangle tc(&owner);
    tc.Assign(t);
    EXPECT_EQ(tc.Base(), 7.0f);
    EXPECT_EQ(tc.Height(), 0.5f);

    auto* l = new TZynLine(&owner);
    l->SetLength(9);
    l->Init();
    TZynLine lc(&owner);
    lc.Assign(l);
    EXPECT_EQ(lc.Length(), 9.0f);
    // Assign from a built line also copies the built state: the copy is Inited with the same
    // arrays and never calls Init.
    EXPECT_TRUE(lc.Inited);
    EXPECT_EQ(ArraysOf(lc), ArraysOf(*l));
}

} // namespace
