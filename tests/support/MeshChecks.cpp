/*
 * Checks TZynPrimitiveObj meshes for tests. Each check walks the point store or the index arrays
 * and returns one text line per violation, and returns an empty list when the mesh passes.
 * Violations shortens such a list for a failure message. Each point holds three vectors read by
 * kind, which the checks use as position (0), normal (1) and texture coordinate (2).
 */
#include "support/MeshChecks.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace zyntest {

using zyn::TZynMathVector;

namespace {

double Dot(const TZynMathVector& a, const TZynMathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TZynMathVector Sub(const TZynMathVector& a, const TZynMathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

TZynMathVector Cross(const TZynMathVector& a, const TZynMathVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(const TZynMathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Text(const TZynMathVector& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

} // namespace

// Each axis gets its own EXPECT_NEAR, so a failure names the component that is off.
void ExpectNear(const TZynMathVector& got, const TZynMathVector& want, double tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Copies Count() indices, starting at the array's raw index pointer.
Indices IndicesOf(const zyn::TZynPrimitiveArray* a) { return Indices(a->Indices(), a->Indices() + a->Count()); }

std::vector<Indices> ArraysOf(const zyn::TZynPrimitiveObj& mesh) {
    std::vector<Indices> out;
    for (int32_t i = 0; i < mesh.GetPrimitiveCount(); ++i) out.push_back(IndicesOf(mesh.GetPrimitive(i)));
    return out;
}

std::string Violations(const std::vector<std::string>& lines) {
    std::string text;
    // Keeps the first five lines: with seven it gives five entries, each ending in "; ", then "...
    // (7 in all)".
    for (size_t i = 0; i < lines.size() && i < 5; ++i) text += lines[i] + "; ";
    if (lines.size() > 5) text += "... (" + std::to_string(lines.size()) + " in all)";
    return text;
}

std::vector<std::string> NonUnitNormals(const zyn::TZynPrimitiveObj& mesh, double tol) {
    std::vector<std::string> out;
    const zyn::TZynPrimitivePoints& p = *mesh.Points();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TZynMathVector n = p.GetVector(i, 1);
        // The squared length is compared with 1, which saves a square root; near 1 its error is
        // about twice the length's, so length 1.001 gives 1.002001, off by 0.002.
        if (std::fabs(Dot(n, n) - 1) > tol) out.push_back("normal " + std::to_string(i) + " " + Text(n));
    }
    return out;
}

std::vector<std::string> NormalsNotOutward(const zyn::TZynPrimitiveObj& mesh,
                                           const std::function<TZynMathVector(const TZynMathVector&)>& Inside) {
    std::vector<std::string> out;
    const zyn::TZynPrimitivePoints& p = *mesh.Points();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TZynMathVector v = p.GetVector(i, 0), n = p.GetVector(i, 1);
        // Inside gives a reference point within the surface for each position, and the normal must
        // point away from it; a zero dot product also counts as a violation. For a unit sphere
        // with Inside returning the origin, point (1,0,0) with normal (1,0,0) gives 1 and passes.
        if (Dot(n, Sub(v, Inside(v))) <= 0)
            out.push_back("point " + std::to_string(i) + " " + Text(v) + " normal " + Text(n));
    }
    return out;
}

std::vector<std::string> WindingAgainstNormals(const zyn::TZynPrimitiveObj& mesh) {
    std::vector<std::string> out;
    const zyn::TZynPrimitivePoints& p = *mesh.Points();
    for (int32_t a = 0; a < mesh.GetPrimitiveCount(); ++a) {
        // Each array is copied into a scratch array before it is turned into triangles, so the
        // mesh itself is not changed.
        zyn::TZynPrimitiveArray tri(GL_POINTS);
        tri.Assign(mesh.GetPrimitive(a));
        tri.SwitchToTriangles();
        if (tri.Type() != GL_TRIANGLES) continue;  // nothing to draw, or not a surface
        // Stepping by three while t + 2 < Count ignores a trailing incomplete triangle.
        for (int32_t t = 0; t + 2 < tri.Count(); t += 3) {
            const int32_t i0 = tri.GetIndices(t), i1 = tri.GetIndices(t + 1), i2 = tri.GetIndices(t + 2);
            const TZynMathVector A = p.GetVector(i0, 0), B = p.GetVector(i1, 0), C = p.GetVector(i2, 0);
            // The cross product of the two edges from A points to the side from which A, B, C run
            // counterclockwise, and its length is twice the triangle's area.
            const TZynMathVector face = Cross(Sub(B, A), Sub(C, A));
            const double area = std::sqrt(Dot(face, face));
            const double scale = std::max({Dot(Sub(B, A), Sub(B, A)), Dot(Sub(C, A), Sub(C, A)), 1e-300});
            // The threshold scales with the longer squared edge from A, so mesh size does not
            // matter: with both edges of length 1, a cross product shorter than 1e-9 is skipped.
            if (area <= 1e-9 * scale) continue;  // a sliver at a pole, an apex or a seam
            const TZynMathVector n0 = p.GetVector(i0, 1), n1 = p.GetVector(i1, 1), n2 = p.GetVector(i2, 1);
            const TZynMathVector sum{n0.x + n1.x + n2.x, n0.y + n1.y + n2.y, n0.z + n1.z + n2.z};
            // The face is compared with the sum of the three vertex normals, so it fails when its
            // winding disagrees with their combined direction, even if one normal alone agrees.
            if (Dot(face, sum) <= 0)
                out.push_back("array " + std::to_string(a) + " face " + std::to_string(t / 3) + " (" +
                              std::to_string(i0) + "," + std::to_string(i1) + "," + std::to_string(i2) + ")");
        }
    }
    return out;
}

std::vector<std::string> OpenEdgesOf(const zyn::TZynPrimitiveObj& mesh) {
    zyn::iArray masters;
    mesh.CalcMaster(zyn::pfWeld, masters);
    std::vector<std::string> out;
    for (const zyn::T2DIntPoint& e : mesh.OpenEdges(masters))
        if (e.From != e.To)  // an edge shrunk to a point (an apex, a cap's centre) opens nothing
            out.push_back(std::to_string(e.From) + "->" + std::to_string(e.To));
    return out;
}

std::vector<std::string> TexturesOutside(const zyn::TZynPrimitiveObj& mesh, double uMin, double uMax, double vMin,
                                         double vMax) {
    constexpr double eps = 1e-12;
    std::vector<std::string> out;
    const zyn::TZynPrimitivePoints& p = *mesh.Points();
    for (int32_t i = 0; i < p.Count(); ++i) {
        const TZynMathVector t = p.GetVector(i, 2);
        // The test is written as the negation of being in range so that a NaN coordinate, for
        // which every comparison is false, is reported; u and v get 1e-12 of slack, but the third
        // component must be exactly 0.
        if (!(t.x >= uMin - eps && t.x <= uMax + eps && t.y >= vMin - eps && t.y <= vMax + eps && t.z == 0))
            out.push_back("texture " + std::to_string(i) + " " + Text(t));
    }
    return out;
}

std::vector<std::string> NotFiniteOrOutOfRange(const zyn::TZynPrimitiveObj& mesh) {
    std::vector<std::string> out;
    const zyn::TZynPrimitivePoints& p = *mesh.Points();
    // All three kinds of each point must be finite, not only the position.
    for (int32_t i = 0; i < p.Count(); ++i)
        for (int32_t kind = 0; kind < 3; ++kind)
            if (!Finite(p.GetVector(i, kind)))
                out.push_back("point " + std::to_string(i) + " kind " + std::to_string(kind) + " " +
                              Text(p.GetVector(i, kind)));
    // Every index of every array must name an existing point, from 0 to Count()-1.
    for (int32_t a = 0; a < mesh.GetPrimitiveCount(); ++a)
        for (int32_t index : IndicesOf(mesh.GetPrimitive(a)))
            if (index < 0 || index >= p.Count())
                out.push_back("array " + std::to_string(a) + " index " + std::to_string(index));
    return out;
}

} // namespace zyntest
