// TZynMatrix: a 4x4 matrix of doubles in OpenGL element order.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Zynclass.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynMatrix, TZynProperty)

namespace {

// Rows and columns run 0..3. Outside that range SetValue does nothing, GetValue returns 0 and
// GetRow returns a zero vector.
bool ValidIndex(int32_t i) { return i >= 0 && i <= 3; }

// Indexes 0..2 select x, y and z; every other index, not only 3, gives w.
double Component(const TZynMathVector4d& v, int32_t i) {
    switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}

// Flat index of element (row a, column b).
constexpr int Flat(int a, int b) { return 4 * b + a; }

} // namespace

// Absolute tolerance used by IsIdentityMatrix; it does not scale with the size of the elements.
bool IsNearlyZero(double x) { return std::fabs(x) < 1e-15; }

void TZynMatrix::SetValue(int32_t a, int32_t b, double Value) {
    if (ValidIndex(a) && ValidIndex(b)) FM[Flat(a, b)] = Value;
}

double TZynMatrix::GetValue(int32_t a, int32_t b) const {
    return ValidIndex(a) && ValidIndex(b) ? FM[Flat(a, b)] : 0;
}

// Reads the four contiguous elements 4i..4i+3, which by Flat are elements (0..3, i). SetRow writes
// the same slots.
TZynMathVector4d TZynMatrix::GetRow(int32_t i) const {
    if (!ValidIndex(i)) return {};
    return {FM[4 * i], FM[4 * i + 1], FM[4 * i + 2], FM[4 * i + 3]};
}

void TZynMatrix::SetRow(int32_t i, const TZynMathVector4d& v) {
    if (!ValidIndex(i)) return;
    FM[4 * i] = v.x;
    FM[4 * i + 1] = v.y;
    FM[4 * i + 2] = v.z;
    FM[4 * i + 3] = v.w;
}

void TZynMatrix::SetConstMatrix(double d) { FM.fill(d); }

void TZynMatrix::SetIdentityMatrix() {
    FM.fill(0);
    // Flat(i, i) is 5i, so the diagonal sits at slots 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) FM[Flat(i, i)] = 1;
}

bool TZynMatrix::IsIdentityMatrix() const {
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            const double e = FM[Flat(a, b)];
            // Diagonal elements are compared with 1 and all others with 0, each within
            // IsNearlyZero's tolerance.
            if (!IsNearlyZero(a == b ? e - 1 : e)) return false;
        }
    return true;
}

void TZynMatrix::Assign(TPersistent* Source) {
    TZynProperty::Assign(Source);
    // Elements are copied only when Source is a TZynMatrix; other sources get just the base-class
    // assignment.
    if (auto* source = dynamic_cast<TZynMatrix*>(Source)) FM = source->FM;
}

void TZynMatrix::MultMatrix(const TZynMatrix& O) {
    // Slot 4i+j is element (j, i) under Flat and sums this(k, i) * O(j, k), so the stored product
    // is O . this, whereas MultRight computes this . T. The temporary keeps the inputs intact
    // while summing.
    std::array<double, 16> r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += FM[4 * i + k] * O.FM[4 * k + j];
            r[4 * i + j] = sum;
        }
    FM = r;
}

void TZynMatrix::Add(const TZynMatrix& O) {
    for (size_t i = 0; i < FM.size(); ++i) FM[i] += O.FM[i];
}

void TZynMatrix::Mult(double d) {
    for (double& e : FM) e *= d;
}

void TZynMatrix::Transpose() {
    const std::array<double, 16> old = FM;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) FM[Flat(a, b)] = old[Flat(b, a)];
}

// Matrix-vector product under Flat: r[i] is the sum over j of element (i, j) times component j.
TZynMathVector4d TZynMatrix::MultVector(const TZynMathVector4d& v) const {
    double r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = 0;
        for (int j = 0; j < 4; ++j) r[i] += FM[Flat(i, j)] * Component(v, j);
    }
    return {r[0], r[1], r[2], r[3]};
}

// Gauss-Jordan elimination with scaled partial pivoting: every invertible matrix whose
// condition allows it inverts, whatever its zero pattern. A pivot that is negligible against
// the scale of its row means the matrix is singular.
bool TZynMatrix::Invert() {
    // Augmented matrix [A | I]; after elimination the right half holds the inverse.
    double A[4][8];
    double rowScale[4];
    for (int r = 0; r < 4; ++r) {
        rowScale[r] = 0;
        for (int c = 0; c < 4; ++c) {
            A[r][c] = FM[Flat(r, c)];
            A[r][4 + c] = r == c ? 1 : 0;
            rowScale[r] = std::max(rowScale[r], std::fabs(A[r][c]));
        }
        // A row that is all zeros or has a non-finite element fails at once. FM is written only at
        // the end, so every false return leaves it unchanged.
        if (!(rowScale[r] > 0) || !std::isfinite(rowScale[r])) return false;
    }
    for (int k = 0; k < 4; ++k) {
        int pivotRow = k;
        double best = -1;
        for (int r = k; r < 4; ++r) {
            // The pivot weight compares |A[r][k]| with the largest original element of row r, so a
            // row multiplied by 1e6 does not win by size alone.
            const double weight = std::fabs(A[r][k]) / rowScale[r];
            if (weight > best) {
                best = weight;
                pivotRow = r;
            }
        }
        if (!(best > 1e-14)) return false;
        if (pivotRow != k) {
            // Row scales are swapped along with their rows so that later weights still refer to
            // the right row.
            std::swap(A[pivotRow], A[k]);
            std::swap(rowScale[pivotRow], rowScale[k]);
        }
        const double pivot = A[k][k];
        for (double& e : A[k]) e /= pivot;
        // Every other row, above and below, is cleared in column k, so no back substitution is
        // needed.
        for (int r = 0; r < 4; ++r) {
            if (r == k) continue;
            const double f = A[r][k];
            for (int c = 0; c < 8; ++c) A[r][c] -= f * A[k][c];
        }
    }
    std::array<double, 16> result{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Elimination can still overflow into infinities, and such a result is rejected.
            if (!std::isfinite(A[r][4 + c])) return false;
            result[Flat(r, c)] = A[r][4 + c];
        }
    FM = result;
    return true;
}

// Passes the 16 elements in storage order. PickGLModelviewMatrix and PickGLProjectionMatrix fill
// the same layout from OpenGL, so a matrix read back can be passed on unchanged.
void TZynMatrix::GLMultMatrix() const { glMultMatrixd(FM.data()); }

void TZynMatrix::PickGLModelviewMatrix() { glGetDoublev(GL_MODELVIEW_MATRIX, FM.data()); }

void TZynMatrix::PickGLProjectionMatrix() { glGetDoublev(GL_PROJECTION_MATRIX, FM.data()); }

namespace {

// this := this . T for the elementary transforms.
void MultRight(std::array<double, 16>& S, const std::array<double, 16>& T) {
    // Result = S . T under Flat. Each new elementary transform therefore acts on vectors before
    // the existing ones, as OpenGL's glRotate and glTranslate calls do.
    std::array<double, 16> r{};
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += S[Flat(a, k)] * T[Flat(k, b)];
            r[Flat(a, b)] = sum;
        }
    S = r;
}

std::array<double, 16> Identity() {
    std::array<double, 16> t{};
    for (int i = 0; i < 4; ++i) t[Flat(i, i)] = 1;
    return t;
}

// Rotation by angle degrees in the plane of axes p and q: (p,p) = c, (p,q) = -s, (q,p) = s,
// (q,q) = c.
std::array<double, 16> Rotation(int p, int q, double angle) {
    // The angle is in degrees. RotateX uses plane (1,2), RotateY (2,0) and RotateZ (0,1), which
    // gives the usual right-handed rotation matrices.
    const double rad = angle * ZynDegToRad;
    const double s = std::sin(rad), c = std::cos(rad);
    std::array<double, 16> t = Identity();
    t[Flat(p, p)] = c;
    t[Flat(p, q)] = -s;
    t[Flat(q, p)] = s;
    t[Flat(q, q)] = c;
    return t;
}

} // namespace

void TZynMatrix::Translate(const TZynMathVector4d& v) {
    std::array<double, 16> t = Identity();
    // The vector goes into column 3 on top of the identity. Its w is added to element (3,3), so
    // callers pass w = 0 for a pure translation.
    for (int i = 0; i < 4; ++i) t[Flat(i, 3)] += Component(v, i);
    MultRight(FM, t);
}

void TZynMatrix::RotateX(double angle) { MultRight(FM, Rotation(1, 2, angle)); }

void TZynMatrix::RotateY(double angle) { MultRight(FM, Rotation(2, 0, angle)); }

void TZynMatrix::RotateZ(double angle) { MultRight(FM, Rotation(0, 1, angle)); }

void TZynMatrix::Scale(const TZynMathVector4d& v) {
    // Multiplies column b by component b, which is right-multiplying by diag(v); w = 1 leaves the
    // translation column as it is.
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) FM[Flat(a, b)] *= Component(v, b);
}

TZynMathVector4d TZynMatrix::Project(const TZynMathVector4d& v, const TZynMathVector4d& viewport,
                                     const TZynMatrix& P) const {
    // Applies this, then P, to v, divides by w (w = 0 counts as 1) and maps each component from
    // [-1, 1] to [0, 1]. x is then stretched over viewport.z from viewport.x, and y is flipped.
    // With viewport (0,0,1,1) and identity matrices, (0,0,0,1) maps to (0.5, 0.5, 0.5, 1).
    TZynMathVector4d r = P.MultVector(MultVector(v));
    const double w = r.w == 0 ? 1 : r.w;
    r = {(r.x / w + 1) / 2, (r.y / w + 1) / 2, (r.z / w + 1) / 2, (r.w / w + 1) / 2};
    r.y = (1 - r.y) * viewport.w + viewport.y;
    r.x = r.x * viewport.z + viewport.x;
    return r;
}

TZynMathVector4d TZynMatrix::Project(const TZynMathVector4d& v,
                                     const TZynMathVector4d& viewport) const {
    TZynMatrix identity;
    identity.SetIdentityMatrix();
    return Project(v, viewport, identity);
}

TZynMathVector4d TZynMatrix::Project(const TZynMathVector4d& v) const {
    // Unit viewport (0,0,1,1): x and y stay in [0, 1], with y flipped.
    return Project(v, {0, 0, 1, 1});
}

TZynMathVector TZynMatrix::ProjectMatrix(const TZynMatrix& M, const TZynMathVector& v) const {
    const TZynMathVector4d r = ProjectMatrix(M, ToVec4D(v, 1));
    return {r.x, r.y, r.z};
}

TZynMathVector4d TZynMatrix::ProjectMatrix(const TZynMatrix& M, const TZynMathVector4d& v) const {
    // A copy is inverted so this matrix is unchanged; a singular matrix yields the zero vector.
    TZynMatrix inverse;
    inverse.FM = FM;
    if (!inverse.Invert()) return {};
    TZynMatrix b;
    b.FM = M.FM;
    // By MultMatrix's convention b becomes inverse . M, and v is transformed by that product.
    b.MultMatrix(inverse);
    return b.MultVector(v);
}

TZynMathVector4d TZynMatrix::UnProject(const TZynMathVector4d& v, const TZynMathVector4d& viewport,
                                       const TZynMatrix& P) const {
    // Reverses Project's mapping, taking window coordinates back to [-1, 1] in all four
    // components.
    const TZynMathVector4d n{(v.x - viewport.x) * 2 / viewport.z - 1,
                             (v.y - viewport.y) * 2 / viewport.w - 1, 2 * v.z - 1, 2 * v.w - 1};
    TZynMatrix t;
    t.FM = FM;
    // t becomes P . this in MultMatrix's order; it is then inverted and applied, and the result is
    // divided by w when w is non-zero.
    t.MultMatrix(P);
    if (!t.Invert()) return {};
    TZynMathVector4d r = t.MultVector(n);
    if (r.w != 0) r = {r.x / r.w, r.y / r.w, r.z / r.w, r.w / r.w};
    return r;
}

TZynMathVector4d TZynMatrix::UnProject(const TZynMathVector4d& v,
                                       const TZynMathVector4d& viewport) const {
    TZynMatrix identity;
    identity.SetIdentityMatrix();
    return UnProject(v, viewport, identity);
}

TZynMathVector4d TZynMatrix::UnProject(const TZynMathVector4d& v) const {
    return UnProject(v, {0, 0, 1, 1});
}

} // namespace zyn
