#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BodiesSupport.h"
#include "Zyncustomobj.h"

using namespace zyn;
using bodies::IndicesOf;

namespace {

// A cube of side 2a around the origin from six quads, counter-clockwise seen from outside.
void AddCube(TZynCustomObj& m, double a) {
    const TZynMathVector c[8] = {{-a, -a, -a}, {a, -a, -a}, {a, a, -a}, {-a, a, -a},
                                 {-a, -a, a},  {a, -a, a},  {a, a, a},  {-a, a, a}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) m.AddQuad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
}

class CustomMeshTest : public ::testing::Test {
protected:
    vcl::TComponent owner{nullptr};
};

TEST_F(CustomMeshTest, CornersWithinToleranceWeldAndCloseEdgesStartsAfresh) {
    TZynCustomObj m(&owner);
    EXPECT_EQ(m.StoreMode, smAll);
    m.OnConstruct = [](vcl::TObject* sender) {
        auto& self = *dynamic_cast<TZynCustomObj*>(sender);
        self.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        self.AddTriangle({1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    };
    m.Init();
    EXPECT_EQ(m.Points()->Count(), 4);
    ASSERT_EQ(m.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(m.Points()->GetFlag(i, pfWeld));
        bodies::ExpectVec(m.Points()->GetVector(i, 1), {0, 0, 1});
    }

    EXPECT_EQ(m.GetPointIndex({1.0005, 0.0005, -0.0005}), 1);  // each axis within tolerance
    EXPECT_EQ(m.GetPointIndex({1.002, 0, 0}), 4);              // one axis outside: new point
    EXPECT_EQ(m.GetPointIndex({1.001, 0, 0}), 4);              // matches 1 and 4: the most recent wins
    m.CloseEdges();
    const int32_t before = m.Points()->Count();
    m.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(m.Points()->Count(), before + 3);
    EXPECT_TRUE(m.Points()->GetFlag(0, pfClosed));
    EXPECT_FALSE(m.Points()->GetFlag(before, pfClosed));
}

// The corner search as a plain backward scan: the last point before the last closed one whose
// every axis lies within tolerance of v, or -1.
int32_t ScannedCorner(const TZynPrimitivePoints& points, const TZynMathVector& v) {
    if (!points.Defined(daVertex)) return -1;
    const double t = tolerance;
    for (int32_t i = points.Count() - 1; i >= 0; --i) {
        if (points.GetFlag(i, pfClosed)) break;
        const TZynMathVector p = points.GetVector(i, 0);
        if (std::abs(p.x - v.x) < t && std::abs(p.y - v.y) < t && std::abs(p.z - v.z) < t) return i;
    }
    return -1;
}

// Random corners near a few lattice places (offsets around the tolerance on each axis), mixed
// with everything else that changes what the search may find: closings, flags set and cleared
// from outside, moves of welded points, points appended and removed by others, positions and
// flags written through point blocks kept across searches, rebuilds and another tolerance.
TEST_F(CustomMeshTest, CornerSearchFindsWhatAScanFinds) {
    struct TKeptTolerance {
        const float saved = tolerance;
        ~TKeptTolerance() { tolerance = saved; }
    } kept;
    const float savedTolerance = kept.saved;
    const double offsets[] = {0, 0.0004, -0.0005, 0.00099, -0.00099, 0.001, -0.001, 0.0011, 0.002, -0.003};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
        auto near = [&](const TZynMathVector& at) {
            return TZynMathVector{at.x + offsets[pick(10)], at.y + offsets[pick(10)], at.z + offsets[pick(10)]};
        };
        auto lattice = [&] { return near({0.004 * pick(4), 0.004 * pick(3), 0.004 * pick(2)}); };
        TZynCustomObj m(&owner);
        m.OnConstruct = [&](vcl::TObject*) { m.AddTriangle(lattice(), lattice(), lattice()); };
        m.Init();
        TZynPrimitivePoints& points = *m.Points();
        // The blocks are taken when first written and kept across searches until the store
        // resizes (an append that grows it, a rebuild), which ends them wherever the next
        // blocks lie: then they are taken anew.
        TZynMathVector* positions = nullptr;
        uint8_t* flags = nullptr;
        auto positionBlock = [&] {
            if (!positions) positions = points.Vertices();
            return positions;
        };
        auto flagBlock = [&] {
            if (!flags) flags = points.PointFlags();
            return flags;
        };
        for (int step = 0; step < 600; ++step) {
            const int32_t count = points.Count();
            const int32_t size = points.Size();
            auto somePoint = [&] { return pick(std::max(count, 1)); };
            switch (pick(40)) {
            case 0: m.CloseEdges(); break;
            case 1: points.SetFlag(somePoint(), pfClosed, pick(2) == 0); break;
            case 2: points.SetVector(somePoint(), 0, lattice()); break;
            case 3: points.Add(lattice(), ZEROVEC, ZEROVEC); break;
            case 4: points.Delete(somePoint(), 1 + pick(3)); break;
            case 5:
                m.Init();
                positions = nullptr;
                flags = nullptr;
                break;
            case 6: tolerance = tolerance == savedTolerance ? 0.003f : savedTolerance; break;
            case 7: points.MovePoints(offsets[pick(10)], 0, 0); break;
            case 8: m.GetPointIndex({std::numeric_limits<double>::quiet_NaN(), 0, 0}); break;
            case 9: if (count > 0) positionBlock()[somePoint()] = lattice(); break;
            case 10: if (count > 0) flagBlock()[somePoint()] ^= 1u << pfClosed; break;
            default: {
                const TZynMathVector v = count > 0 && pick(2) ? near(points.GetVector(somePoint(), 0)) : lattice();
                const int32_t expected = ScannedCorner(points, v);
                ASSERT_EQ(m.GetPointIndex(v), expected >= 0 ? expected : count) << "seed " << seed << " step " << step;
            }
            }
            if (points.Size() != size) {
                positions = nullptr;
                flags = nullptr;
            }
        }
    }
}

// A corner moved or closed through a block taken before earlier searches is found where it is
// now, and the search indexes the points again once a resize of the store has ended the blocks.
TEST_F(CustomMeshTest, TheCornerSearchSeesWritesThroughABlockTakenBeforeIt) {
    TZynCustomObj mesh(&owner);
    mesh.GetPointIndex({0, 0, 0});
    mesh.GetPointIndex({1, 0, 0});
    TZynMathVector* v = mesh.Points()->Vertices();
    uint8_t* flags = mesh.Points()->PointFlags();
    EXPECT_EQ(mesh.GetPointIndex({1, 0, 0}), 1);
    v[0] = {5, 5, 5};
    EXPECT_EQ(mesh.GetPointIndex({5, 5, 5}), 0);
    EXPECT_EQ(mesh.Points()->Count(), 2);
    flags[1] |= 1u << pfClosed;
    EXPECT_EQ(mesh.GetPointIndex({5, 5, 5}), 2);  // behind the closed point: a new one
    EXPECT_TRUE(mesh.Points()->BlocksOut());

    mesh.Points()->SetSize(0);  // the blocks are given back: no block is out
    EXPECT_FALSE(mesh.Points()->BlocksOut());
    for (int32_t i = 0; i < 2 * kZynGrowStep; ++i) EXPECT_EQ(mesh.GetPointIndex({i * 1.0, 0, 0}), i);
    EXPECT_EQ(mesh.GetPointIndex({7, 0, 0}), 7);
}

// Code holding a const mesh reads its points without handing a block out, so the corner
// search keeps its index: a build handler that reads a position through a const reference
// after every face leaves no block out, and welds the corners as a build that reads nothing.
TEST_F(CustomMeshTest, ReadingThroughAConstMeshHandsNoBlockOut) {
    TZynCustomObj m(&owner);
    double read = 0;
    m.OnConstruct = [&](vcl::TObject*) {
        const TZynCustomObj& mesh = m;
        for (int x = 0; x < 5; ++x) {
            m.AddTriangle({x * 1.0, 0, 0}, {x + 1.0, 0, 0}, {x + 1.0, 1, 0});
            read += mesh.Points()->Vertices()[mesh.Points()->Count() - 1].x;
            read += mesh.Points()->PointFlags()[0] >> pfWeld & 1;
        }
    };
    m.Init();
    EXPECT_FALSE(m.Points()->BlocksOut());
    EXPECT_EQ(m.Points()->Count(), 11);
    EXPECT_EQ(read, 20);  // the last corner's x, 1 to 5, and the first point's weld flag
}

TEST_F(CustomMeshTest, ArraysInOrderOfFirstUseAndFacesThroughTheInterface) {
    TZynCustomObj m(&owner);
    m.OnConstruct = [](vcl::TObject* sender) {
        auto& self = *dynamic_cast<TZynCustomObj*>(sender);
        self.AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
        self.AddTriangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
        self.AddTriangle({5, 0, 1}, {6, 0, 1}, {5, 1, 1});
    };
    m.Init();
    ASSERT_EQ(m.GetPrimitiveCount(), 2);
    EXPECT_EQ(m.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_QUADS));
    EXPECT_EQ(m.GetPrimitive(1)->Type(), static_cast<uint32_t>(GL_TRIANGLES));

    TZynPrimitiveInterface* face = m.GetInterface(2, GL_TRIANGLES);
    ASSERT_EQ(face, m.FaceInterface());
    EXPECT_EQ(face->VertexCount, 3);
    EXPECT_EQ(face->ArrayIndex, 1);
    EXPECT_EQ(face->FirstPosition, 3);
    bodies::ExpectVec(face->GetPoint(1), {5, 0, 1});
    bodies::ExpectVec(face->GetPoint(4), ZEROVEC);
    bodies::ExpectVec(face->GetPoint(0), ZEROVEC);
    EXPECT_EQ(m.GetInterface(3, GL_TRIANGLES), nullptr);
    EXPECT_EQ(m.GetInterface(0, GL_QUADS)->FirstPosition, 0);  // n < 1 counts as 1
    EXPECT_EQ(m.GetInterface(1, GL_TRIANGLE_FAN), nullptr);
    EXPECT_EQ(m.GetInterface(1000, GL_QUADS), nullptr);

    // Moving a corner moves the corners welded to it.
    m.CloseEdges();
    m.AddTriangle({1, 0, 0}, {2, 0, 0}, {1, 1, 0});  // a point of its own on the quad's corner
    TZynPrimitiveInterface* quad = m.GetInterface(1, GL_QUADS);
    quad->SetPoint(2, {1, -1, 0});
    bodies::ExpectVec(m.GetInterface(3, GL_TRIANGLES)->GetPoint(1), {1, -1, 0});
    // A face whose array was emptied since it was selected reads and moves nothing.
    TZynPrimitiveInterface* stale = m.GetInterface(1, GL_QUADS);
    m.GetPrimitive(0)->SetCount(0);
    stale->SetPoint(1, {9, 9, 9});
    bodies::ExpectVec(stale->GetPoint(1), ZEROVEC);
}

TEST_F(CustomMeshTest, EveryRebuildRunsTheHandlerOnAnEmptyMesh) {
    TZynCustomObj m(&owner);
    int runs = 0;
    m.OnConstruct = [&](vcl::TObject* sender) {
        ++runs;
        AddCube(*dynamic_cast<TZynCustomObj*>(sender), 0.5);
    };
    for (int build = 0; build < 3; ++build) m.Init();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(m.Points()->Count(), 8);
    ASSERT_EQ(m.GetPrimitiveCount(), 1);
    EXPECT_EQ(m.GetPrimitive(0)->Count(), 24);
    EXPECT_EQ(m.StoreMode, smAll);
    // Welded into a closed body whose shared normals point outward.
    EXPECT_EQ(bodies::OpenEdgeCount(m), 0u);
    for (int32_t i = 0; i < 8; ++i) {
        const TZynMathVector p = m.Points()->GetVector(i, 0), n = m.Points()->GetVector(i, 1);
        EXPECT_GT(bodies::Dot(p, n), 0) << i;
        EXPECT_NEAR(bodies::Dot(n, n), 1, 1e-12) << i;
    }
}

TEST_F(CustomMeshTest, ASavedMeshKeepsItsFacesWithoutItsHandler) {
    auto* m = new TZynCustomObj(&owner);
    m->SetName("Cube");
    m->OnConstruct = [](vcl::TObject* sender) { AddCube(*dynamic_cast<TZynCustomObj*>(sender), 0.5); };
    m->Init();
    bodies::RoundTrip trip(m);
    EXPECT_EQ(trip.first, trip.second);
    ASSERT_NE(trip.loadedBody, nullptr);
    EXPECT_TRUE(trip.loadedBody->Inited);
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(*trip.loadedBody), bodies::Vertices(*m)));
    ASSERT_EQ(trip.loadedBody->GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(trip.loadedBody->GetPrimitive(0)), IndicesOf(m->GetPrimitive(0)));
}

using CustomMeshPixels = bodies::LitFrame;

TEST_F(CustomMeshPixels, ACubeSeenFaceOnCoversItsSquare) {
    for (double a : {0.25, 0.5, 0.75}) {
        Light();
        auto* m = new TZynCustomObj(&owner);
        m->OnConstruct = [a](vcl::TObject* sender) { AddCube(*dynamic_cast<TZynCustomObj*>(sender), a); };
        m->Render(view);
        ExpectSilhouette([&](double x, double y) { return InSquare(x, y, a); }, std::to_string(a));
        EXPECT_GT(Centre().r, 80);
        m->Free();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
