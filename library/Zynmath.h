// Value types of all geometry arithmetic and the free functions on them: vector sums and
// products, normals, planes, the conversion of a local axis pair into rotation angles, the
// rotation of a vector about an axis, an integer base-2 logarithm and an indirect sort.
// Angles are in degrees. All functions take their arguments by value or copy them first, so
// an output parameter may alias an input.
#pragma once

#include <cstdint>
#include <vector>

namespace zyn {

// A point, a direction or an angle triple (degrees).
struct TZynMathVector {
    double x = 0, y = 0, z = 0;
};

// A homogeneous point, a viewport (x, y, width, height) or a plane (unit normal, distance).
struct TZynMathVector4d {
    double x = 0, y = 0, z = 0, w = 0;
};

// Sort keys and index lists.
using iArray = std::vector<int32_t>;

inline constexpr TZynMathVector ZEROVEC{0, 0, 0};

inline constexpr double ZynDegToRad = 0.017453292519943295;  // pi/180
inline constexpr double ZynRadToDeg = 57.29577951308232;     // 180/pi

TZynMathVector ToVec(double x, double y, double z);
TZynMathVector4d ToVec4D(double x, double y, double z, double w);
TZynMathVector4d ToVec4D(const TZynMathVector& v, double w);

void ZynMathVectorAddition(TZynMathVector a, TZynMathVector b, TZynMathVector& r);
void ZynMathScalarProduct(TZynMathVector a, double s, TZynMathVector& r);
void ZynMathCrossProduct(TZynMathVector a, TZynMathVector b, TZynMathVector& r);
double ZynMathDotProduct(const TZynMathVector& a, const TZynMathVector& b);

// Normal of the triangle p1, p2, p3: n = (p1 - p2) x (p2 - p3). Returns its length; when the
// length is at most 1e-10 the normal is the zero vector and the result 0. Normalize scales n
// to unit length otherwise.
double ZynMathNormalVector(TZynMathVector p1, TZynMathVector p2, TZynMathVector p3,
                           bool Normalize, TZynMathVector& n);
// Scales v to unit length when its length is greater than 0.
void ZynMathNormalize(TZynMathVector& v);
double ZynMathVectorLength(const TZynMathVector& v);
double ZynMathVectorDist(const TZynMathVector& a, const TZynMathVector& b);
TZynMathVector ZynMathVectorInterpolate(const TZynMathVector& a, const TZynMathVector& b);
// Plane (unit normal, normal . p1) through three points; (0, 0, 0, 0) for degenerate ones.
TZynMathVector4d ZynMathPlaneFromPoints(const TZynMathVector& p1, const TZynMathVector& p2,
                                        const TZynMathVector& p3);
// Angles (degrees) that turn the local X axis into a and the local Z axis into b, applied in
// the rotation order roYXZ; all three negated when flag is false.
TZynMathVector ZynMathAxisToAngles(TZynMathVector a, TZynMathVector b, bool flag);
// v rotated by angle (degrees) about axis (a unit vector) by Rodrigues' formula.
TZynMathVector ZynMathRotateVec(TZynMathVector v, TZynMathVector axis, double angle);
// floor(log2 n) for n >= 1, 0 for n <= 0.
int32_t ZynMathIntLog2(int32_t n);

// The permutation of 0..n-1 that orders keys ascending (not stable; see QuickSort).
iArray SortIndirect(const iArray& keys);
// Sorts idx[lo..hi] in place by keys[idx[.]]. The order of equal keys is the one the
// partition steps below produce; later stages of the library depend on it.
void QuickSort(const iArray& keys, iArray& idx, int32_t lo, int32_t hi);

} // namespace zyn
