// Volumes: the worked cubes, one vertex per crossed grid edge, closed and consistently wound
// surfaces, vertices and normals of a sampled sphere, grid bounds, child volumes at their own
// levels, and bad grids.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "Zynvolume.h"
#include "classes/Filer.h"
#include "support/RenderProbe.h"

using namespace zyn;

namespace {

using Field = std::function<double(int, int, int)>;

void Fill(TZynVolume& v, const Field& f) {
    for (int z = 0; z < v.GridDepth(); ++z)
        for (int y = 0; y < v.GridHeight(); ++y)
            for (int x = 0; x < v.GridWidth(); ++x) v.SetGrid(x, y, z, f(x, y, z));
}

TZynVolume* Sized(vcl::TComponent* owner, int w, int h, int d) {
    auto* v = new TZynVolume(owner);
    v->SetGridDim(0, w);
    v->SetGridDim(1, h);
    v->SetGridDim(2, d);
    return v;
}

std::vector<int32_t> Triangles(const TZynVolume& v) {
    const TZynPrimitiveArray* a = v.GetPrimitive(0);
    return {a->Indices(), a->Indices() + a->Count()};
}

// Grid edges whose two nodes lie on different sides of the level.
int CrossedEdges(const TZynVolume& v, double level) {
    int n = 0;
    const int W = v.GridWidth(), H = v.GridHeight(), D = v.GridDepth();
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool below = v.GetGrid(x, y, z) < level;
                if (x + 1 < W && below != (v.GetGrid(x + 1, y, z) < level)) ++n;
                if (y + 1 < H && below != (v.GetGrid(x, y + 1, z) < level)) ++n;
                if (z + 1 < D && below != (v.GetGrid(x, y, z + 1) < level)) ++n;
            }
    return n;
}

// Triangles of every cube by its case, cube by cube: what the contouring must add up to.
int CubeByCubeTriangles(const TZynVolume& v, double level) {
    static const int kCorner[8][3] = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0},
                                      {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}};
    int n = 0;
    for (int z = 0; z + 1 < v.GridDepth(); ++z)
        for (int y = 0; y + 1 < v.GridHeight(); ++y)
            for (int x = 0; x + 1 < v.GridWidth(); ++x) {
                int c = 0;
                for (int k = 0; k < 8; ++k)
                    if (v.GetGrid(x + kCorner[k][0], y + kCorner[k][1], z + kCorner[k][2]) < level) c |= 1 << k;
                for (int t = 0; TZynVolume::TriangleTable[c][t] >= 0; t += 3) ++n;
            }
    return n;
}

// Every edge of the surface is shared by exactly two triangles that run it in opposite
// directions, and no triangle repeats a vertex.
void ExpectClosedAndConsistentlyWound(const std::vector<int32_t>& tri) {
    std::map<std::pair<int, int>, int> directed;
    for (size_t t = 0; t < tri.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = tri[t + k], b = tri[t + (k + 1) % 3];
            ASSERT_NE(a, b) << "triangle " << t / 3;
            ++directed[{a, b}];
        }
    for (const auto& [e, n] : directed) {
        ASSERT_EQ(n, 1) << e.first << "->" << e.second;
        ASSERT_EQ(directed.count({e.second, e.first}), 1u) << "open edge " << e.first << "->" << e.second;
    }
}

TEST(Volume, TheWorkedCubes) {
    vcl::TComponent owner{nullptr};
    TZynVolume* v = Sized(&owner, 2, 2, 2);
    Fill(*v, [](int x, int y, int z) { return x + y + z == 0 ? 0.0 : 1.0; });
    v->SetReference(0.5);
    v->CalcCubes();
    const TZynPrimitivePoints& pts = *v->Points();
    ASSERT_EQ(pts.Count(), 3);
    const TZynMathVector expected[] = {{0.5, 0, 0}, {0, 0, 0.5}, {0, 0.5, 0}};  // edges 2, 3, 11
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pts.Vertices()[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(pts.Vertices()[i].y, expected[i].y);
        EXPECT_DOUBLE_EQ(pts.Vertices()[i].z, expected[i].z);
    }
    EXPECT_EQ(Triangles(*v), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(v->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_TRIANGLES));
    // Normals point towards the lower values.
    for (int i = 0; i < 3; ++i) EXPECT_LT(ZynMathDotProduct(pts.Normals()[i], {1, 1, 1}), 0);

    TZynVolume* w = Sized(&owner, 3, 2, 2);
    Fill(*w, [](int x, int y, int z) { return x == 1 && y == 0 && z == 0 ? 0.0 : 1.0; });
    w->SetReference(0.5);
    w->CalcCubes();
    EXPECT_EQ(w->Points()->Count(), 4);
    EXPECT_EQ(Triangles(*w).size(), 6u);

    for (double level : {-1.0, 2.0, 1.0}) {  // all above, all below, all at or above but one
        w->SetReference(level);
        w->CalcCubes();
        EXPECT_EQ(w->Points()->Count(), level == 1.0 ? 4 : 0);
    }
}

// Random fields whose border lies above the level: one vertex per crossed grid edge and a
// closed, consistently wound surface, whatever the cases met.
TEST(Volume, RandomFieldsGiveOneVertexPerCrossedEdgeAndClosedSurfaces) {
    vcl::TComponent owner{nullptr};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 6; ++trial) {
        TZynVolume* v = Sized(&owner, 7 + trial, 9, 8 - trial % 3);
        const int W = v->GridWidth(), H = v->GridHeight(), D = v->GridDepth();
        Fill(*v, [&](int x, int y, int z) {
            const bool border = x == 0 || y == 0 || z == 0 || x == W - 1 || y == H - 1 || z == D - 1;
            return border ? 1.0 : u(rng);
        });
        v->SetReference(0.5);
        v->CalcCubes();
        EXPECT_EQ(v->Points()->Count(), CrossedEdges(*v, 0.5));
        EXPECT_EQ(static_cast<int>(Triangles(*v).size() / 3), CubeByCubeTriangles(*v, 0.5));
        ExpectClosedAndConsistentlyWound(Triangles(*v));
    }
}

// Fields whose rows lie wholly on one side, change side along x, or both: no cube with
// surface is passed over.
TEST(Volume, StructuredFieldsContourEveryCubeThatHoldsSurface) {
    vcl::TComponent owner{nullptr};
    const std::vector<Field> fields = {
        [](int, int y, int) { return y - 3.5; },                    // rows on one side each
        [](int x, int, int) { return x - 4.2; },                    // every row crosses once
        [](int x, int y, int z) { return (x + y + z) % 5 - 2.0; },  // many crossings a row
        [](int x, int y, int z) { return x * x + (y - 4) * (y - 4) + z - 9.5; },
        [](int, int, int z) { return z == 3 ? -1.0 : 1.0; },        // one plane below
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        TZynVolume* v = Sized(&owner, 9, 8, 7);
        Fill(*v, fields[i]);
        v->CalcCubes();
        EXPECT_EQ(v->Points()->Count(), CrossedEdges(*v, 0)) << i;
        EXPECT_EQ(static_cast<int>(Triangles(*v).size() / 3), CubeByCubeTriangles(*v, 0)) << i;
    }
}

// A sphere sampled on a grid whose spacing differs per axis: a closed surface of sphere
// topology (2 V - 4 triangles), vertices on the sphere within the interpolation error, and
// normals along the sphere's inward radius.
TEST(Volume, ASampledSphereIsClosedWithVerticesAndNormalsOnTheSphere) {
    vcl::TComponent owner{nullptr};
    TZynVolume* v = Sized(&owner, 21, 31, 16);
    v->ObjSize()->SetValues(2, 1.5, 1.5);  // spacing 0.1, 0.05 and 0.1
    const TZynMathVector c{1.02, 0.77, 0.73};
    const double R = 0.6;
    auto at = [](int x, int y, int z) { return TZynMathVector{x * 0.1, y * 0.05, z * 0.1}; };
    Fill(*v, [&](int x, int y, int z) {
        const TZynMathVector p = at(x, y, z);
        return ZynMathVectorDist(p, c);
    });
    v->SetReference(R);
    v->CalcCubes();
    const TZynPrimitivePoints& pts = *v->Points();
    const std::vector<int32_t> tri = Triangles(*v);
    EXPECT_EQ(pts.Count(), CrossedEdges(*v, R));
    ExpectClosedAndConsistentlyWound(tri);
    EXPECT_EQ(static_cast<int>(tri.size() / 3), 2 * pts.Count() - 4);
    for (int32_t i = 0; i < pts.Count(); ++i) {
        const TZynMathVector p = pts.Vertices()[i];
        EXPECT_NEAR(ZynMathVectorDist(p, c), R, 0.01) << i;
        TZynMathVector n = pts.Normals()[i], inward{c.x - p.x, c.y - p.y, c.z - p.z};
        ZynMathNormalize(n);
        ZynMathNormalize(inward);
        EXPECT_GT(ZynMathDotProduct(n, inward), 0.995) << i;
    }
}

TEST(Volume, GridBoundsAndDimensions) {
    vcl::TComponent owner{nullptr};
    TZynVolume* v = Sized(&owner, 4, 3, 2);
    v->SetGrid(0, 1, 0, 5);
    v->SetGrid(4, 0, 0, 9);   // x past the width: not node (0, 1, 0)
    v->SetGrid(-1, 0, 0, 9);
    v->SetGrid(0, 3, 0, 9);
    v->SetGrid(0, 0, 2, 9);
    EXPECT_EQ(v->GetGrid(0, 1, 0), 5);
    EXPECT_EQ(v->GetGrid(4, 0, 0), 0);
    EXPECT_EQ(v->GetGrid(0, 0, -1), 0);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(v->GetGrid(x, y, z), x == 0 && y == 1 && z == 0 ? 5 : 0);

    v->SetGridDim(0, 1);  // kept, but the values go
    EXPECT_EQ(v->GridWidth(), 4);
    EXPECT_EQ(v->GetGrid(0, 1, 0), 0);
    v->SetGridDim(2, 0);
    v->SetGridDim(1, 1 << 30);  // more nodes than a grid may hold
    EXPECT_EQ(v->GridDepth(), 2);
    EXPECT_EQ(v->GridHeight(), 3);
    v->CalcCubes();
    EXPECT_EQ(v->Points()->Count(), 0);
}

TEST(Volume, NotANumberInTheFieldStaysHarmless) {
    vcl::TComponent owner{nullptr};
    TZynVolume* v = Sized(&owner, 5, 5, 5);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    Fill(*v, [&](int, int, int) { return u(rng) < 0.2 ? std::nan("") : u(rng); });
    v->SetReference(0.5);
    v->CalcCubes();
    for (int32_t i = 0; i < v->Points()->Count(); ++i) {
        const TZynMathVector& p = v->Points()->Vertices()[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    for (int32_t i : Triangles(*v)) ASSERT_LT(i, v->Points()->Count());
}

TEST(Volume, PublishedPropertiesTravelThroughTheFormText) {
    vcl::TComponent owner{nullptr};
    TZynVolume* v = Sized(&owner, 5, 6, 7);
    v->SetName("Field");
    v->ObjSize()->SetValues(2, 0, 1);
    v->SetShowGrid(true);
    const std::string text = vcl::WriteComponentToText(v);
    EXPECT_NE(text.find("RefValue = 0"), std::string::npos) << text;
    TZynVolume* back = Sized(&owner, 3, 3, 3);
    back->SetReference(4);
    vcl::ReadComponentFromText(back, text);
    EXPECT_EQ(back->RefValue(), 0.0);
    EXPECT_EQ(back->GridWidth(), 5);
    EXPECT_EQ(back->GridHeight(), 6);
    EXPECT_EQ(back->GridDepth(), 7);
    EXPECT_TRUE(back->ShowGrid());
    EXPECT_EQ(back->ObjSize()->Y(), 0.0f);
    EXPECT_EQ(back->ObjSize()->X(), 2.0f);
}

class VolumeRender : public zyntest::SceneFixture {
protected:
    // A radial field around the grid's centre, values 0 .. about 173.
    TZynVolume* Parent(int n = 12) {
        TZynVolume* p = Sized(&owner, n, n, n);
        Fill(*p, [n](int x, int y, int z) {
            const double h = (n - 1) / 2.0;
            return 100 * std::sqrt((x - h) * (x - h) + (y - h) * (y - h) + (z - h) * (z - h)) / h;
        });
        return p;
    }
};

TEST_F(VolumeRender, ContoursOnlyWhenTheGridTheLevelOrTheSizeChanged) {
    TZynVolume* v = Parent();
    v->SetReference(50);
    v->Render(view);
    const int32_t once = v->ChangeCount();
    const int32_t points = v->Points()->Count();
    EXPECT_GT(points, 0);
    EXPECT_FALSE(v->Invalid());
    v->SetReference(50);
    v->Render(view);
    EXPECT_EQ(v->ChangeCount(), once);
    v->ObjSize()->SetX(2);
    v->Render(view);
    EXPECT_EQ(v->ChangeCount(), once + 1);
    double maxX = 0;
    for (int32_t i = 0; i < v->Points()->Count(); ++i) maxX = std::max(maxX, v->Points()->Vertices()[i].x);
    EXPECT_GT(maxX, 1.2);
}

TEST_F(VolumeRender, ChildrenContourTheParentsGridAtTheirOwnLevels) {
    TZynVolume* parent = Parent();
    parent->SetReference(100);
    TZynVolume* outer = new TZynVolume(&owner);
    TZynVolume* inner = new TZynVolume(&owner);
    outer->SetParent(parent);
    inner->SetParent(parent);
    outer->SetReference(140);
    inner->SetReference(60);
    for (TZynVolume* v : {parent, outer, inner}) v->Render(view);
    auto extent = [](TZynVolume* v) {  // mean distance of the surface from the field's centre
        double sum = 0;
        const int32_t n = v->Points()->Count();
        for (int32_t i = 0; i < n; ++i) sum += ZynMathVectorDist(v->Points()->Vertices()[i], {0.5, 0.5, 0.5});
        return n > 0 ? sum / n : 0.0;
    };
    EXPECT_GT(inner->Points()->Count(), 0);
    EXPECT_LT(extent(inner), extent(parent));
    EXPECT_LT(extent(parent), extent(outer));
    EXPECT_EQ(parent->GridWidth(), 12);
    // Rendered again with nothing changed, a child keeps its surface.
    const int32_t outerCount = outer->ChangeCount();
    outer->Render(view);
    EXPECT_EQ(outer->ChangeCount(), outerCount);

    // The parent's grid changes: all three contour again at their next render.
    const int32_t counts[] = {parent->ChangeCount(), outer->ChangeCount(), inner->ChangeCount()};
    parent->SetGrid(0, 0, 0, 0);
    for (TZynVolume* v : {parent, outer, inner}) v->Render(view);
    EXPECT_GT(parent->ChangeCount(), counts[0]);
    EXPECT_GT(outer->ChangeCount(), counts[1]);
    EXPECT_GT(inner->ChangeCount(), counts[2]);

    // A child's own level contours it again.
    const double before = extent(inner);
    inner->SetReference(80);
    inner->Render(view);
    EXPECT_GT(extent(inner), before);

    // A chain of children contours the grid at its root.
    TZynVolume* grandchild = new TZynVolume(&owner);
    grandchild->SetParent(inner);
    grandchild->SetReference(100);
    grandchild->Render(view);
    EXPECT_EQ(grandchild->Points()->Count(), parent->Points()->Count());
}

TEST_F(VolumeRender, ParentsThatWouldMakeACycleAreRefused) {
    TZynVolume* a = Parent(4);
    TZynVolume* b = new TZynVolume(&owner);
    TZynVolume* c = new TZynVolume(&owner);
    a->SetParent(a);
    EXPECT_EQ(a->ParentVolume(), nullptr);
    b->SetParent(a);
    c->SetParent(b);
    a->SetParent(c);
    EXPECT_EQ(a->ParentVolume(), nullptr);
    EXPECT_EQ(a->GridWidth(), 4);
    EXPECT_NE(a->GetGrid(0, 0, 0), 0);  // still its own grid
    for (TZynVolume* v : {a, b, c}) v->Render(view);
}

TEST_F(VolumeRender, AChildKeepsTheGridOfADestroyedParent) {
    TZynVolume* parent = Parent();
    TZynVolume* child = new TZynVolume(&owner);
    child->SetParent(parent);
    child->SetReference(70);
    child->Render(view);
    const int32_t points = child->Points()->Count();
    parent->Free();
    EXPECT_EQ(child->ParentVolume(), nullptr);
    EXPECT_EQ(child->GridWidth(), 12);
    child->SetReference(71);
    child->SetReference(70);
    child->Render(view);
    EXPECT_EQ(child->Points()->Count(), points);
}

TEST_F(VolumeRender, ShownGridNodesStayInFrontOfTheSurface) {
    TZynVolume* v = Parent(5);
    v->SetReference(100);
    v->SetShowGrid(true);
    v->Render(view);
    ASSERT_EQ(v->GetPrimitiveCount(), 2);
    EXPECT_TRUE(v->GetPrimitive(1)->Enabled);
    EXPECT_EQ(v->GetPrimitive(1)->Count(), 125);
    EXPECT_EQ(v->Points()->Count(), 125 + CrossedEdges(*v, 100));
    for (int32_t i : Triangles(*v)) EXPECT_GE(i, 125);
    v->SetShowGrid(false);
    v->Render(view);
    EXPECT_FALSE(v->GetPrimitive(1)->Enabled);
    EXPECT_EQ(v->Points()->Count(), CrossedEdges(*v, 100));
}

} // namespace
