// Extrusion, point removal and the normals and label companions of the mesh object.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Zynlabel.h"
#include "Zynprimitiveobj.h"

using namespace zyn;

namespace {

using Vec = TZynMathVector;

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Right-handed cross product; its sign decides both the volume and the facing checks, e.g.
// Cross({1,0,0},{0,1,0}) is {0,0,1}.
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Compares component by component, each within eps, so a failure names the coordinate that is off;
// 1e-9 suits the exact offsets these extrusions produce.
void ExpectVec(const Vec& a, const Vec& b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Copies the array's Count() indices out of its Indices() buffer, so comparisons hold no pointer
// into the mesh.
std::vector<int32_t> IndicesOf(const TZynPrimitiveArray* a) {
    return std::vector<int32_t>(a->Indices(), a->Indices() + a->Count());
}

// Every face of the enabled arrays as triangles, in their winding.
std::vector<std::array<int32_t, 3>> Triangles(const TZynPrimitiveObj& m) {
    // Each face-forming type is split into triangles that keep the array's winding, so the cross
    // product of a triangle's edges points the way its face does.
    std::vector<std::array<int32_t, 3>> t;
    for (int32_t a = 0; a < m.GetPrimitiveCount(); ++a) {
        const TZynPrimitiveArray* array = m.GetPrimitive(a);
        // Disabled arrays are not drawn faces, so they count neither for the volume nor for the
        // facing check.
        if (!array->Enabled) continue;
        const std::vector<int32_t> s = IndicesOf(array);
        const auto n = static_cast<int32_t>(s.size());
        switch (array->Type()) {
        case GL_TRIANGLES:
            // Indices past the last full group of three are left out.
            for (int32_t i = 0; i + 2 < n; i += 3) t.push_back({s[i], s[i + 1], s[i + 2]});
            break;
        case GL_POLYGON:
            // A polygon is fanned from its first index: {a,b,c,d} gives (a,b,c) and (a,c,d).
            for (int32_t i = 1; i + 1 < n; ++i) t.push_back({s[0], s[i], s[i + 1]});
            break;
        case GL_QUAD_STRIP:
            // Indices i, i+1 and i+2, i+3 are two rungs of the strip and the quad goes round i,
            // i+1, i+3, i+2; 8 indices make 3 quads and so 6 triangles.
            for (int32_t i = 0; i + 3 < n; i += 2) {
                t.push_back({s[i], s[i + 1], s[i + 3]});
                t.push_back({s[i], s[i + 3], s[i + 2]});
            }
            break;
        // Line types and any other mode fail the test, because Triangles is only applied to meshes
        // that extrusion has turned into faces.
        default: ADD_FAILURE() << "unexpected array type " << array->Type();
        }
    }
    return t;
}

// Signed volume enclosed by the faces: positive when they face outwards.
double Volume(const TZynPrimitiveObj& m) {
    // Each triangle adds the signed volume of the tetrahedron it forms with the origin,
    // p0·(p1×p2)/6; over a closed surface the origin's place cancels out, so the unit cube's six
    // outward faces give 1 and inward ones give -1.
    double v = 0;
    for (const auto& f : Triangles(m)) {
        const TZynPrimitivePoints& p = *m.Points();
        v += Dot(p.GetVector(f[0], 0), Cross(p.GetVector(f[1], 0), p.GetVector(f[2], 0))) / 6;
    }
    return v;
}

// Disabled arrays are checked as well: point removal and extrusion must keep every array's indices
// within 0..Count()-1.
bool IndicesInRange(const TZynPrimitiveObj& m) {
    for (int32_t a = 0; a < m.GetPrimitiveCount(); ++a)
        for (int32_t i : IndicesOf(m.GetPrimitive(a)))
            if (i < 0 || i >= m.Points()->Count()) return false;
    return true;
}

// GetOpenEdges allocates the edge array, which the caller owns and frees with delete[]; only the
// count is kept.
int32_t OpenEdgeCount(TZynPrimitiveObj& m) {
    P2DIntPointArr edges = nullptr;
    int32_t count = 0;
    m.GetOpenEdges(edges, count);
    delete[] edges;
    return count;
}

// Shapes to extrude, built into an empty mesh.
void Square(TZynPrimitiveObj& m) {
    // Counter-clockwise seen from +z, with up normals and zero texture coordinates, so the face
    // points the way of a positive depth.
    const int32_t a = m.AddPrimitiveArray(GL_POLYGON);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{1, 1, 0}, Vec{0, 1, 0}})
        m.AddIndex(m.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), a);
}

// The square's outline as a line loop, normals up.
void OutlineLoop(TZynPrimitiveObj& m) {
    // The same four corners as Square but as a line loop: edges only, which extrusion turns into
    // walls.
    const int32_t loop = m.AddPrimitiveArray(GL_LINE_LOOP);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{1, 1, 0}, Vec{0, 1, 0}})
        m.AddIndex(m.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), loop);
}

// A concave L as triangles, without normals.
void LShape(TZynPrimitiveObj& m) {
    // Only positions are defined, so the points carry no normals and extrusion has to derive them.
    m.Points()->SetDefineArrays({daVertex});
    for (Vec p : {Vec{0, 0, 0}, Vec{2, 0, 0}, Vec{2, 1, 0}, Vec{1, 1, 0}, Vec{1, 2, 0}, Vec{0, 2, 0}})
        m.Points()->Add(p.x, p.y, p.z);
    const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
    // Four triangles fanned from point 0, each counter-clockwise from +z; the notch at point 3,
    // (1,1), makes the outline concave.
    for (int32_t i : {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}) m.AddIndex(i, a);
}

// The top of a unit sphere down to 50 degrees from the pole, without normals.
void SphereCap(TZynPrimitiveObj& m) {
    // One pole point plus 3 rings of 8 give 25 points; ring r lies at polar angle r·50/3 degrees,
    // so the last ring is at 50.
    constexpr int rings = 3, slices = 8;
    m.Points()->SetDefineArrays({daVertex});
    m.Points()->Add(0, 0, 1);
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < slices; ++s) {
            const double theta = r * (50.0 / rings) * M_PI / 180, phi = s * 2 * M_PI / slices;
            m.Points()->Add(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    // Maps ring and slice to a point index; the pole is 0 for any slice, and s % slices closes
    // each ring, e.g. at(2, 8) = 1 + 8 + 0 = 9, the same point as at(2, 0).
    auto at = [&](int r, int s) { return r == 0 ? 0 : 1 + (r - 1) * slices + s % slices; };
    const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
    for (int s = 0; s < slices; ++s) {
        // The pole triangle between slices s and s + 1, going round in increasing phi.
        for (int32_t i : {at(0, 0), at(1, s), at(1, s + 1)}) m.AddIndex(i, a);
        // Each band between rings r and r + 1 is a quad split into two triangles sharing the
        // diagonal from (r, s) to (r + 1, s + 1).
        for (int r = 1; r < rings; ++r)
            for (int32_t i : {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)})
                m.AddIndex(i, a);
    }
}

// A render node with nothing of its own, usable wherever an extrusion takes a texture node.
class StateNode : public TZynRender {
public:
    using TZynRender::TZynRender;
};

// Meshes from NewMesh belong to the fixture's owner component; the tests never delete them.
class Extrusion : public ::testing::Test {
protected:
    TZynPrimitiveObj* NewMesh() { return new TZynPrimitiveObj(&owner); }
    vcl::TComponent owner{nullptr};
};

TEST_F(Extrusion, ClosedOutlineGivesWallsOnlyAndFreesTheOutline) {
    TZynPrimitiveObj& m = *NewMesh();
    OutlineLoop(m);
    // Depth 0.15 in 3 steps puts rows at 0, 0.05, 0.1 and 0.15; edge mode gives each outline edge
    // its own wall of 4 rows × 2 points, hence 4 strips of 8 indices, 4·8 = 32 points, and no
    // array left for the loop itself.
    m.Extrude(0.15, 3, false);

    ASSERT_EQ(m.GetPrimitiveCount(), 4);
    for (int32_t a = 0; a < 4; ++a) {
        EXPECT_EQ(m.GetPrimitive(a)->Type(), static_cast<uint32_t>(GL_QUAD_STRIP));
        EXPECT_EQ(m.GetPrimitive(a)->Count(), 8);
    }
    EXPECT_EQ(m.Points()->Count(), 32);
    EXPECT_TRUE(IndicesInRange(m));
    EXPECT_EQ(m.StoreMode, smAll);
    EXPECT_TRUE(m.Points()->ActiveArrays.Contains(daFlag));
    // The vertical seams are closed by the welded wall points; only the two rims stay open.
    EXPECT_EQ(OpenEdgeCount(m), 8);
    // Every point must lie on one of the four row heights, so no row is offset or scaled wrongly.
    for (int32_t i = 0; i < m.Points()->Count(); ++i) {
        const double z = m.Points()->GetVector(i, 0).z;
        EXPECT_TRUE(std::fabs(z) < 1e-9 || std::fabs(z - 0.05) < 1e-9 || std::fabs(z - 0.1) < 1e-9 ||
                    std::fabs(z - 0.15) < 1e-9)
            << z;
    }
}

TEST_F(Extrusion, ChainOnAClosedOutlineIsOneStripPerStepReturningToItsFirstColumn) {
    TZynPrimitiveObj& m = *NewMesh();
    OutlineLoop(m);
    // In chain mode each step is a single strip around the whole loop: 5 rungs for 4 corners,
    // since the last rung repeats the first to close the ring, so 2 steps give 2 strips of 10
    // indices over 4 × 3 points.
    m.Extrude(0.2, 2, true);
    ASSERT_EQ(m.GetPrimitiveCount(), 2);
    EXPECT_EQ(m.Points()->Count(), 4 * 3);  // one column of three points per outline point
    for (int32_t g = 0; g < 2; ++g) {
        const std::vector<int32_t> s = IndicesOf(m.GetPrimitive(g));
        ASSERT_EQ(s.size(), 10u);
        EXPECT_EQ(s[8], s[0]);
        EXPECT_EQ(s[9], s[1]);
    }
    EXPECT_TRUE(IndicesInRange(m));
    // Eight open edges again: the four edges of the bottom rim and the four of the top one.
    EXPECT_EQ(OpenEdgeCount(m), 8);
}

// Every face shape, extruded with edge walls or chain walls, forwards or backwards, becomes a
// closed solid whose faces and normals point outwards.
TEST_F(Extrusion, SurfacesBecomeClosedSolidsFacingOutwards) {
    // Each entry names a builder that fills an empty mesh with the shape to extrude.
    const struct {
        const char* name;
        std::function<void(TZynPrimitiveObj&)> build;
    } shapes[] = {{"square", Square},
                  {"L-shape", LShape},
                  {"sphere cap", SphereCap},
                  {"tube", [](TZynPrimitiveObj& m) {  // walls of an outline, open at both rims
                       OutlineLoop(m);
                       // The tube is itself an extrusion, so this case extrudes walls a second
                       // time into a thick shell.
                       m.Extrude(0.3, 2, false);
                   }}};
    for (const auto& shape : shapes)
        for (bool chain : {false, true})
            for (double depth : {0.15, -0.1}) {
                SCOPED_TRACE(std::string(shape.name) + (chain ? " chain" : " edges") + " depth " +
                             std::to_string(depth));
                TZynPrimitiveObj& m = *NewMesh();
                shape.build(m);
                m.Extrude(depth, 2, chain);
                // No open edges: the far copy, the walls and the original close up around the
                // volume.
                EXPECT_EQ(OpenEdgeCount(m), 0);
                EXPECT_TRUE(IndicesInRange(m));
                // A positive volume shows the faces as a whole point out rather than in.
                EXPECT_GT(Volume(m), 1e-3);
                const TZynPrimitivePoints& p = *m.Points();
                for (const auto& f : Triangles(m)) {
                    const Vec face = Cross(Sub(p.GetVector(f[1], 0), p.GetVector(f[0], 0)),
                                           Sub(p.GetVector(f[2], 0), p.GetVector(f[0], 0)));
                    // Triangles of almost no area, such as those with coinciding corners, have no
                    // direction to test.
                    if (Dot(face, face) < 1e-12) continue;
                    // Each corner's normal (vector slot 1) must lean the same way as the wound
                    // face, so lighting and winding agree.
                    for (int32_t k : f) EXPECT_GT(Dot(p.GetVector(k, 1), face), 0);
                }
            }
}

TEST_F(Extrusion, ByVectorCopiesATriangleAndKeepsItsFrontWinding) {
    TZynPrimitiveObj& m = *NewMesh();
    // With automatic normals off, the test sees the normals that Add and the extrusion store, not
    // recomputed ones.
    m.AutoCalcNormals = false;
    const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}}) m.AddIndex(m.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), a);
    // One step along +z: original triangle, far copy and one wall per edge, 1 + 1 + 3 = 5 arrays;
    // the copies of points 0, 1, 2 are 3, 4, 5.
    m.ExtrudeByVec({0, 0, 1}, 1, false);
    ASSERT_EQ(m.GetPrimitiveCount(), 5);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2}));
    // The far copy swaps its first two indices, reversing the winding so it faces away from the
    // original.
    EXPECT_EQ(IndicesOf(m.GetPrimitive(1)), (std::vector<int32_t>{4, 3, 5}));
    for (int32_t k : {3, 4, 5}) EXPECT_DOUBLE_EQ(m.Points()->GetVector(k, 0).z, 1);
    for (int32_t w = 2; w < 5; ++w) EXPECT_EQ(m.GetPrimitive(w)->Count(), 4);
    // Wall points keep the normal they were added with; the copies keep their originals'.
    ExpectVec(m.Points()->GetVector(6, 1), {0, 0, 0});
    ExpectVec(m.Points()->GetVector(3, 1), {0, 0, 1});
}

// Faces meet at a welded corner (the first point of each): the corner's copy moves along the
// mitre of two faces. Normals shared among the corner's points count once, each unshared one
// counts; three distinct normals or more move it by their plain sum.
TEST_F(Extrusion, WeldedCornersMoveAlongTheMitre) {
    struct Corner {
        Vec normal;
        bool shared;
    };
    const struct {
        std::vector<Corner> corners;
        Vec moved;  // the corner's offset for depth 1
    } cases[] = {
        {{{{0, 0, 1}, false}, {{1, 0, 0}, false}}, {1, 0, 1}},
        {{{{0, 0, 1}, false}, {{0, 0, -1}, false}}, {0, 0, 0}},
        {{{{0, 0, 1}, false}, {{0, 0, 1}, false}}, {0, 0, 1}},
        {{{{0, 0, 1}, true}, {{0, 0, 1}, true}, {{1, 0, 0}, false}}, {1, 0, 1}},
        {{{{0, 0, 1}, false}, {{1, 0, 0}, true}, {{1, 0, 0}, true}}, {1, 0, 1}},
        {{{{0, 0, 1}, false}, {{1, 0, 0}, false}, {{0, 1, 0}, false}}, {1, 1, 1}},
    };
    // In the second case the two normals cancel and the corner stays put; in the last one three
    // distinct normals give their plain sum (1,1,1).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        TZynPrimitiveObj& m = *NewMesh();
        m.AutoCalcNormals = false;
        const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
        for (size_t face = 0; face < c.corners.size(); ++face)
            for (Vec p : {Vec{0, 0, 0}, Vec{-1, 0, 0}, Vec{0, -1, face * 1.0}}) {
                const int32_t i = m.Points()->Add(p, c.corners[face].normal, {0, 0, 0});
                // Only the first point of each face, index 0, 3, 6 and so on, is welded, so the
                // corners form one group and the other points stay apart.
                m.Points()->SetFlag(i, pfWeld, i % 3 == 0);
                m.Points()->SetFlag(i, pfShareNormal, i % 3 == 0 && c.corners[face].shared);
                m.AddIndex(i, a);
            }
        const auto n = static_cast<int32_t>(3 * c.corners.size());
        // Depth 1 in one step, so each copy's offset is the corner's move itself.
        m.Extrude(1, 1, false);
        // The copies follow the n originals in order, so corner k's copy is n + k; e.g. the first
        // case combines +z and +x into the mitre (1,0,1), whose projection on each face normal is
        // exactly the depth 1.
        for (int32_t corner = 0; corner < n; corner += 3) ExpectVec(m.Points()->GetVector(n + corner, 0), c.moved, 1e-6);
    }
}

// Only enabled face arrays get a copy on the far side.
TEST_F(Extrusion, DisabledFacesGetNoFarCopy) {
    TZynPrimitiveObj& m = *NewMesh();
    Square(m);
    const int32_t hidden = m.AddPrimitiveArray(GL_TRIANGLES);
    for (int32_t i : {0, 1, 2}) m.AddIndex(i, hidden);
    m.GetPrimitive(hidden)->Enabled = false;
    // The disabled triangle array stays but gets no copy, so it is the only triangle array; the
    // square and its far copy make the two polygons.
    m.Extrude(0.1, 1, false);
    int32_t polygons = 0, triangles = 0;
    for (int32_t a = 0; a < m.GetPrimitiveCount(); ++a) {
        polygons += m.GetPrimitive(a)->Type() == GL_POLYGON;
        triangles += m.GetPrimitive(a)->Type() == GL_TRIANGLES;
    }
    EXPECT_EQ(polygons, 2);
    EXPECT_EQ(triangles, 1);
}

// Texture coordinates of the wall points: edge walls run across from ShiftX to ShiftX + ScaleX
// and along from ShiftY to ShiftY + ScaleY; chain walls run along the chain in y (0 to 1 on an
// open chain) and along the extrusion in x.
TEST_F(Extrusion, WallTextureCoordinatesAndTheWallTexture) {
    // A render node serving as the wall texture for all three meshes.
    auto* texture = new StateNode(&owner);
    TZynPrimitiveObj& edges = *NewMesh();
    edges.TextureFlags()->ShiftX = 0.5;
    edges.TextureFlags()->ScaleX = 2;
    edges.TextureFlags()->ShiftY = 0.25;
    edges.TextureFlags()->ScaleY = 4;
    // A single edge extruded in 2 steps gives one wall of 3 rows.
    const int32_t strip = edges.AddPrimitiveArray(GL_LINE_STRIP);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}}) edges.AddIndex(edges.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), strip);
    edges.Extrude(1, 2, false, texture);
    ASSERT_EQ(edges.GetPrimitiveCount(), 1);
    const TZynPrimitiveArray* wall = edges.GetPrimitive(0);
    EXPECT_EQ(wall->Texture(), texture);
    EXPECT_TRUE(wall->Textured);
    EXPECT_TRUE(edges.GetTextured());
    const std::vector<int32_t> s = IndicesOf(wall);
    ASSERT_EQ(s.size(), 6u);
    for (int32_t r = 0; r <= 2; ++r) {
        // Row r's y is ShiftY + r/2·ScaleY, e.g. row 1 at 0.25 + 2 = 2.25; the two ends of the
        // edge take ShiftX = 0.5 and ShiftX + ScaleX = 2.5.
        ExpectVec(edges.Points()->GetVector(s[2 * r], 2), {0.5, r / 2.0 * 4 + 0.25, 0});
        ExpectVec(edges.Points()->GetVector(s[2 * r + 1], 2), {2.5, r / 2.0 * 4 + 0.25, 0});
    }

    TZynPrimitiveObj& chain = *NewMesh();
    const int32_t open = chain.AddPrimitiveArray(GL_LINE_STRIP);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{2, 0, 0}})
        chain.AddIndex(chain.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), open);
    // Three points in a row as an open chain, one step: one strip of 3 rungs.
    chain.Extrude(1, 1, true, texture);
    ASSERT_EQ(chain.GetPrimitiveCount(), 1);
    const std::vector<int32_t> c = IndicesOf(chain.GetPrimitive(0));
    ASSERT_EQ(c.size(), 6u);
    for (int32_t k = 0; k < 3; ++k) {
        // y runs along the chain as 0, 0.5 and 1; x is 0 on the original side and 1 at the far end
        // of the extrusion.
        ExpectVec(chain.Points()->GetVector(c[2 * k], 2), {0, k / 2.0, 0});
        ExpectVec(chain.Points()->GetVector(c[2 * k + 1], 2), {1, k / 2.0, 0});
    }

    // Round a closed chain y runs from 1 at its start to 0 half way and back.
    TZynPrimitiveObj& loop = *NewMesh();
    OutlineLoop(loop);
    loop.Extrude(1, 1, true, texture);
    ASSERT_EQ(loop.GetPrimitiveCount(), 1);
    const std::vector<int32_t> l = IndicesOf(loop.GetPrimitive(0));
    ASSERT_EQ(l.size(), 10u);
    // Rung k of the loop strip; the fifth rung repeats the first, so y ends where it began, at 1.
    const double round[] = {1, 0.5, 0, 0.5, 1};
    for (int32_t k = 0; k < 5; ++k) {
        ExpectVec(loop.Points()->GetVector(l[2 * k], 2), {0, round[k], 0});
        ExpectVec(loop.Points()->GetVector(l[2 * k + 1], 2), {1, round[k], 0});
    }
}

TEST_F(Extrusion, BadStepsAndVectorsEndWithoutHarm) {
    TZynPrimitiveObj& zero = *NewMesh();
    Square(zero);
    zero.Extrude(0.1, 0, false);  // counts as one step
    EXPECT_EQ(OpenEdgeCount(zero), 0);

    TZynPrimitiveObj& huge = *NewMesh();
    Square(huge);
    // 2^30 steps is refused outright, before any point or array changes.
    huge.Extrude(0.1, 1 << 30, true);
    EXPECT_EQ(huge.Points()->Count(), 4);  // refused: nothing changed
    EXPECT_EQ(huge.GetPrimitiveCount(), 1);

    TZynPrimitiveObj& nan = *NewMesh();
    Square(nan);
    // Only index validity is checked after a NaN direction over three chain steps.
    nan.ExtrudeByVec({NAN, 0, 0}, 3, true);
    EXPECT_TRUE(IndicesInRange(nan));
}

// ---------------------------------------------------------------------------------------------
// Point removal

// Points 0..n-1 along x; each array holds the given indices.
void PointsAndArrays(TZynPrimitiveObj& m, int32_t n, const std::vector<std::vector<int32_t>>& arrays) {
    // Point i sits at x = i, so a point's x shows which original it is after renumbering.
    for (int32_t i = 0; i < n; ++i) m.Points()->Add(i, 0, 0);
    for (const auto& indices : arrays) {
        // GL_POINTS arrays carry indices with no face structure, so only the index bookkeeping is
        // tested.
        const int32_t a = m.AddPrimitiveArray(GL_POINTS);
        for (int32_t i : indices) m.AddIndex(i, a);
    }
}

TEST_F(Extrusion, FreePointsRenumbersAndDropsTheArraysThatUsedThem) {
    TZynPrimitiveObj& m = *NewMesh();
    PointsAndArrays(m, 20, {{0, 9}, {5, 15}, {19}});
    // A count past the end stops at the last point, freeing 10..19; every array that used a freed
    // point goes, so {5,15} and {19} are dropped.
    m.FreePoints(10, 150);
    EXPECT_EQ(m.Points()->Count(), 10);
    ASSERT_EQ(m.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), (std::vector<int32_t>{0, 9}));

    TZynPrimitiveObj& k = *NewMesh();
    PointsAndArrays(k, 6, {{0, 5}, {2}});
    // Freeing 2 and 3 shifts the later points down by two: point 5 becomes 3, as its x of 5 shows.
    k.FreePoints(2, 2);
    EXPECT_EQ(k.Points()->Count(), 4);
    ASSERT_EQ(k.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(k.GetPrimitive(0)), (std::vector<int32_t>{0, 3}));
    EXPECT_DOUBLE_EQ(k.Points()->GetVector(3, 0).x, 5);
}

TEST_F(Extrusion, FreePointMovesTheLastPointIntoTheGap) {
    TZynPrimitiveObj& m = *NewMesh();
    PointsAndArrays(m, 5, {{0, 4}, {1, 2}, {3}});
    m.Points()->SetFlag(4, pfWeld, true);
    // Point 4, the last, fills slot 1 together with its flags; {0,4} becomes {0,1}, and {1,2} is
    // dropped for using the freed point.
    m.FreePoint(1);
    EXPECT_EQ(m.Points()->Count(), 4);
    ASSERT_EQ(m.GetPrimitiveCount(), 2);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(IndicesOf(m.GetPrimitive(1)), (std::vector<int32_t>{3}));
    EXPECT_DOUBLE_EQ(m.Points()->GetVector(1, 0).x, 4);
    EXPECT_TRUE(m.Points()->GetFlag(1, pfWeld));

    m.FreePoint(3);  // the last point: the others keep their numbers
    EXPECT_EQ(m.Points()->Count(), 3);
    ASSERT_EQ(m.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), (std::vector<int32_t>{0, 1}));
}

// FreeUnusedPoints renumbers once; the result is that of FreePoint on every unused point from
// the last down. Disabled arrays do not keep points alive and go with them.
TEST_F(Extrusion, FreeUnusedPointsMatchesFreeingOneByOne) {
    // The enabled arrays use 0, 1, 3, 7, 9 and 11; the disabled {2,5} does not count, leaving 2,
    // 4, 5, 6, 8 and 10 unused.
    const std::vector<std::vector<int32_t>> arrays = {{0, 3, 7, 9}, {9, 11, 3}, {2, 5}, {1, 11}};
    TZynPrimitiveObj& bulk = *NewMesh();
    TZynPrimitiveObj& single = *NewMesh();
    for (TZynPrimitiveObj* m : {&bulk, &single}) {
        PointsAndArrays(*m, 12, arrays);
        m->GetPrimitive(2)->Enabled = false;
    }
    bulk.FreeUnusedPoints();
    // From the highest down, each freed point's gap is filled by whatever point is last at that
    // moment.
    for (int32_t p : {10, 8, 6, 5, 4, 2}) single.FreePoint(p);
    ASSERT_EQ(bulk.Points()->Count(), 6);
    ASSERT_EQ(bulk.GetPrimitiveCount(), single.GetPrimitiveCount());
    for (int32_t a = 0; a < bulk.GetPrimitiveCount(); ++a)
        EXPECT_EQ(IndicesOf(bulk.GetPrimitive(a)), IndicesOf(single.GetPrimitive(a)));
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(bulk.Points()->GetVector(i, 0).x, single.Points()->GetVector(i, 0).x);
    EXPECT_EQ(bulk.GetPrimitiveCount(), 3);  // the disabled array used freed points
    EXPECT_TRUE(IndicesInRange(bulk));
}

// ---------------------------------------------------------------------------------------------
// Companions

TEST_F(Extrusion, NormalLinesAndNumberedLabels) {
    TZynPrimitiveObj& m = *NewMesh();
    // The translation must carry over to the normal lines and to the label node.
    m.Transformation()->Translation()->SetAsMathVector({1, 2, 3});
    const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
    for (Vec p : {Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}}) m.AddIndex(m.Points()->Add(p, {0, 0, 1}, {0, 0, 0}), a);

    // Each point gets a line from itself to a tip 0.5 along its normal: tips are points 3..5 and
    // the line array pairs i with i + 3, e.g. point 1 at (1,0,0) with normal (0,0,1) has its tip
    // at (1,0,0.5).
    TZynPrimitiveObj* lines = m.CreateNormalVecObj(0.5);
    EXPECT_EQ(lines->Owner(), &m);
    EXPECT_TRUE(lines->Inited);
    EXPECT_EQ(lines->Points()->Count(), 6);
    ASSERT_EQ(lines->GetPrimitiveCount(), 1);
    EXPECT_EQ(lines->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINES));
    EXPECT_EQ(IndicesOf(lines->GetPrimitive(0)), (std::vector<int32_t>{0, 3, 1, 4, 2, 5}));
    ExpectVec(lines->Points()->GetVector(4, 0), {1, 0, 0.5});
    ExpectVec(lines->Transformation()->Translation()->GetAsMathVector(), {1, 2, 3});

    // One label per point, captioned with its index; label i stands over its point at height 0.1 +
    // 0.2·i, e.g. label 2 at z 0.5.
    TZynNode* node = m.CreateLabelNode(0.1, 0.2);
    ASSERT_EQ(node->Count(), 3);
    ExpectVec(node->Transformation()->Translation()->GetAsMathVector(), {1, 2, 3});
    for (int32_t i = 0; i < 3; ++i) {
        auto* label = dynamic_cast<TZynLabel*>(node->GetItems(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Caption(), std::to_string(i));
        EXPECT_EQ(label->Owner(), node);
        const Vec p = m.Points()->GetVector(i, 0);
        ExpectVec(label->Transformation()->Translation()->GetAsMathVector(), {p.x, p.y, 0.1 + i * 0.2}, 1e-6);
    }
}

} // namespace
