// Checks on built meshes for the shape tests: the indices of the arrays, and invariants that
// return one line per violation (empty when the invariant holds), so a table of parameters can
// report where it failed.
//
//   EXPECT_EQ(ArraysOf(box), (std::vector<Indices>{{1, 0, 3, 2}, ...}));
//   EXPECT_EQ(Violations(WindingAgainstNormals(torus)), "") << where;
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Zynprimitiveobj.h"

namespace zyntest {

using Indices = std::vector<int32_t>;

// Each coordinate within tol of the expected one.
void ExpectNear(const zyn::TZynMathVector& got, const zyn::TZynMathVector& want, double tol = 1e-12);

Indices IndicesOf(const zyn::TZynPrimitiveArray* a);
std::vector<Indices> ArraysOf(const zyn::TZynPrimitiveObj& mesh);

// The first few lines of a list of violations, joined ("" when there are none).
std::string Violations(const std::vector<std::string>& lines);

// Points whose normal is not of unit length.
std::vector<std::string> NonUnitNormals(const zyn::TZynPrimitiveObj& mesh, double tol = 1e-9);

// Points whose normal does not point away from Inside(vertex), a point inside the body.
std::vector<std::string> NormalsNotOutward(
    const zyn::TZynPrimitiveObj& mesh,
    const std::function<zyn::TZynMathVector(const zyn::TZynMathVector&)>& Inside);

// Faces, taken as the triangles OpenGL draws from each array, that do not wind counter-clockwise
// seen from the side their corners' normals point to. Faces without area are skipped.
std::vector<std::string> WindingAgainstNormals(const zyn::TZynPrimitiveObj& mesh);

// The open edges of the surface after welding (pfWeld) as "from->to"; edges shrunk to a point
// are left out.
std::vector<std::string> OpenEdgesOf(const zyn::TZynPrimitiveObj& mesh);

// Points whose texture coordinate lies outside [uMin, uMax] x [vMin, vMax] (within 1e-12).
std::vector<std::string> TexturesOutside(const zyn::TZynPrimitiveObj& mesh, double uMin, double uMax,
                                         double vMin, double vMax);

// Points with a coordinate, normal or texture coordinate that is not finite, and indices
// outside the points.
std::vector<std::string> NotFiniteOrOutOfRange(const zyn::TZynPrimitiveObj& mesh);

} // namespace zyntest
