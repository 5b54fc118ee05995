#include "Zynmath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zyn {

TZynMathVector ToVec(double x, double y, double z) { return {x, y, z}; }

TZynMathVector4d ToVec4D(double x, double y, double z, double w) { return {x, y, z, w}; }

TZynMathVector4d ToVec4D(const TZynMathVector& v, double w) { return {v.x, v.y, v.z, w}; }

void ZynMathVectorAddition(TZynMathVector a, TZynMathVector b, TZynMathVector& r) {
    r = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void ZynMathScalarProduct(TZynMathVector a, double s, TZynMathVector& r) {
    r = {s * a.x, s * a.y, s * a.z};
}

void ZynMathCrossProduct(TZynMathVector a, TZynMathVector b, TZynMathVector& r) {
    r = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double ZynMathDotProduct(const TZynMathVector& a, const TZynMathVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double ZynMathNormalVector(TZynMathVector p1, TZynMathVector p2, TZynMathVector p3,
                           bool Normalize, TZynMathVector& n) {
    const TZynMathVector u{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
    const TZynMathVector v{p2.x - p3.x, p2.y - p3.y, p2.z - p3.z};
    TZynMathVector c;
    ZynMathCrossProduct(u, v, c);
    const double len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (len <= 1e-10) {
        n = ZEROVEC;
        return 0;
    }
    if (Normalize) c = {c.x / len, c.y / len, c.z / len};
    n = c;
    return len;
}

void ZynMathNormalize(TZynMathVector& v) {
    const double len = ZynMathVectorLength(v);
    if (len > 0) v = {v.x / len, v.y / len, v.z / len};
}

double ZynMathVectorLength(const TZynMathVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double ZynMathVectorDist(const TZynMathVector& a, const TZynMathVector& b) {
    return ZynMathVectorLength({a.x - b.x, a.y - b.y, a.z - b.z});
}

TZynMathVector ZynMathVectorInterpolate(const TZynMathVector& a, const TZynMathVector& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

TZynMathVector4d ZynMathPlaneFromPoints(const TZynMathVector& p1, const TZynMathVector& p2,
                                        const TZynMathVector& p3) {
    TZynMathVector n;
    ZynMathNormalVector(p1, p2, p3, true, n);
    return {n.x, n.y, n.z, ZynMathDotProduct(n, p1)};
}

TZynMathVector ZynMathAxisToAngles(TZynMathVector a, TZynMathVector b, bool flag) {
    TZynMathVector r;
    // Yaw from the Z axis' projection on the XZ plane.
    if (b.z != 0)
        r.y = -std::atan2(b.x, b.z) * ZynRadToDeg;
    else
        r.y = b.x > 0 ? 270 : (b.x < 0 ? 90 : 0);
    // Pitch: elevation of the Z axis.
    const double t = std::sqrt(b.x * b.x + b.z * b.z);
    if (t != 0)
        r.x = std::atan2(b.y, t) * ZynRadToDeg;
    else
        r.x = b.y > 0 ? 90 : (b.y < 0 ? 270 : 0);
    // Roll: angle between the yawed X axis and a, signed by the side of b x a. Rounding can
    // push the cosine just outside -1..1, so it is clamped before arccos.
    const double ry = r.y * ZynDegToRad;
    const TZynMathVector w{std::cos(ry), 0, std::sin(ry)};
    const double cosPhi = std::clamp(ZynMathDotProduct(w, a), -1.0, 1.0);
    const double phi = std::acos(cosPhi);
    TZynMathVector c;
    ZynMathCrossProduct(b, a, c);
    r.z = ZynMathDotProduct(w, c) >= 0 ? phi * ZynRadToDeg : -phi * ZynRadToDeg;
    if (!flag) r = {-r.x, -r.y, -r.z};
    return r;
}

TZynMathVector ZynMathRotateVec(TZynMathVector v, TZynMathVector axis, double angle) {
    const double d = ZynMathDotProduct(v, axis);
    const TZynMathVector p{d * axis.x, d * axis.y, d * axis.z};
    const TZynMathVector q{v.x - p.x, v.y - p.y, v.z - p.z};
    TZynMathVector w;
    ZynMathCrossProduct(axis, q, w);
    const double theta = angle * ZynDegToRad;
    const double c = std::cos(theta), s = std::sin(theta);
    return {p.x + c * q.x + s * w.x, p.y + c * q.y + s * w.y, p.z + c * q.z + s * w.z};
}

int32_t ZynMathIntLog2(int32_t n) {
    if (n < 0) return 0;
    const uint32_t u = static_cast<uint32_t>(n);
    int32_t r = 16, step = 8;
    for (int round = 0; round < 5; ++round) {
        // r stays within 1..31 here for every non-negative 32-bit n.
        const uint32_t c = r < 32 ? u >> r : 0;
        if (c > 1)
            r += step;
        else if (c == 0)
            r -= step;
        step = (step + 1) / 2;
    }
    return r;
}

iArray SortIndirect(const iArray& keys) {
    iArray idx(keys.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int32_t>(i);
    if (!idx.empty()) QuickSort(keys, idx, 0, static_cast<int32_t>(idx.size()) - 1);
    return idx;
}

namespace {

// One partition step of QuickSort: returns where the pivot lands.
int32_t Partition(const iArray& keys, iArray& idx, int32_t lo, int32_t hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    std::swap(idx[mid], idx[lo]);
    const int32_t pivot = keys[idx[lo]];
    int32_t i = lo + 1, j = hi;
    if (i < j) {
        do {
            while (keys[idx[i]] <= pivot && i < j) ++i;
            while (keys[idx[j]] > pivot && j > i) --j;
            std::swap(idx[i], idx[j]);
        } while (i < j);
    }
    if (keys[idx[j]] > pivot) --j;
    std::swap(idx[j], idx[lo]);
    return j;
}

} // namespace

void QuickSort(const iArray& keys, iArray& idx, int32_t lo, int32_t hi) {
    // The two parts of a partition are disjoint, so the order in which they are sorted does
    // not change the result. Recursing into the smaller part and looping over the larger one
    // keeps the stack depth logarithmic even when many keys are equal (they all stay left).
    for (;;) {
        const int32_t j = Partition(keys, idx, lo, hi);
        const bool sortRight = hi - j >= 2, sortLeft = j - lo >= 2;
        if (sortRight && sortLeft) {
            if (hi - j < j - lo) {
                QuickSort(keys, idx, j + 1, hi);
                hi = j - 1;
            } else {
                QuickSort(keys, idx, lo, j - 1);
                lo = j + 1;
            }
        } else if (sortRight) {
            lo = j + 1;
        } else if (sortLeft) {
            hi = j - 1;
        } else {
            return;
        }
    }
}

} // namespace zyn
