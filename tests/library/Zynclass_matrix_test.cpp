/*
 * Tests TZynMatrix: element access in a column-major flat array where out-of-range indices are
 * ignored, elementary transforms, inversion of well-conditioned and singular matrices, and
 * projection with unprojection. The second half runs in the GLFixture fixture and compares the
 * same operations with the OpenGL modelview stack and with GLU's gluProject and gluUnProject.
 * Small helpers compare the 16 flat elements and build random, diagonally shifted matrices from
 * fixed seeds.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <random>

#include "Zynclass.h"
#include "support/GLFixture.h"

using namespace zyn;

namespace {

// Compares element by element so a failure names its flat index. An eps of 0 demands exact
// equality.
void ExpectMatrixNear(const double* a, const double* b, double eps) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], eps) << "flat element " << i;
}

// Fills the data in flat order, where index 4 * column + row holds element (row, column).
void SetFlat(TZynMatrix& m, std::initializer_list<double> values) {
    int i = 0;
    for (double v : values) m.Data()[i++] = v;
}

// A random matrix with elements in -1..1 plus a dominant diagonal, so it is well conditioned.
void RandomWellConditioned(TZynMatrix& m, std::mt19937& gen) {
    std::uniform_real_distribution<double> d(-1, 1);
    for (int i = 0; i < 16; ++i) m.Data()[i] = d(gen);
    // Each diagonal entry is shifted by -3 (even index) or +3 (odd index), so its magnitude is at
    // least 2 while the off-diagonal entries stay within 1.
    for (int i = 0; i < 4; ++i) m.SetValue(i, i, m.GetValue(i, i) + (i % 2 ? 3 : -3));
}

// The product starts as a copy of m because MultMatrix changes its own object. It must then equal
// the identity within eps.
void ExpectIdentityProduct(const TZynMatrix& m, const TZynMatrix& inverse, double eps) {
    TZynMatrix product;
    std::copy(m.Data(), m.Data() + 16, product.Data());
    product.MultMatrix(inverse);
    TZynMatrix identity;
    identity.SetIdentityMatrix();
    ExpectMatrixNear(product.Data(), identity.Data(), eps);
}

} // namespace

// A new matrix is all zeros. IsIdentityMatrix tolerates off-diagonal noise of 1e-16 but not 1e-14.
TEST(ZynMatrix, ElementsAndIdentity) {
    TZynMatrix m;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Data()[i], 0);
    EXPECT_FALSE(m.IsIdentityMatrix());
    m.SetIdentityMatrix();
    EXPECT_TRUE(m.IsIdentityMatrix());
    m.SetValue(0, 1, 1e-16);
    EXPECT_TRUE(m.IsIdentityMatrix());
    m.SetValue(0, 1, 1e-14);
    EXPECT_FALSE(m.IsIdentityMatrix());

    m.SetValue(1, 2, 5);
    EXPECT_EQ(m.Data()[4 * 2 + 1], 5);  // element (row 1, column 2) at flat index 9
    EXPECT_EQ(m.GetRow(2).y, 5);
    // Row or column indices outside 0..3 read as 0, and writes to them leave all 16 elements
    // exactly as they were.
    for (auto [a, b] : {std::pair{4, 0}, {-1, 2}, {0, 4}, {2, -7}}) {
        EXPECT_EQ(m.GetValue(a, b), 0) << a << "," << b;
        TZynMatrix before;
        std::copy(m.Data(), m.Data() + 16, before.Data());
        m.SetValue(a, b, 42);
        ExpectMatrixNear(m.Data(), before.Data(), 0);
    }
    // GetRow with an out-of-range index gives a zero vector, and SetRow with one is ignored.
    EXPECT_EQ(m.GetRow(4).x, 0);
    m.SetRow(-1, {1, 1, 1, 1});  // ignored
    // SetConstMatrix fills every element, so after the transpose (0, 3) still holds 2.
    m.SetConstMatrix(2);
    EXPECT_EQ(m.GetValue(3, 3), 2);
    m.Transpose();
    EXPECT_EQ(m.GetValue(0, 3), 2);
}

// Translate writes the offsets into the last column, flat 12..14, of the identity and leaves (3,
// 3) at 1. The w of 0 in the argument is not copied there.
TEST(ZynMatrix, ElementaryTransforms) {
    TZynMatrix m;
    m.SetIdentityMatrix();
    m.Translate({1, 2, 3, 0});
    EXPECT_EQ(m.Data()[12], 1);
    EXPECT_EQ(m.Data()[13], 2);
    EXPECT_EQ(m.Data()[14], 3);
    EXPECT_EQ(m.GetValue(3, 3), 1);

    TZynMatrix r;
    r.SetIdentityMatrix();
    r.RotateZ(90);
    // A 90 degree turn about Z maps the x axis onto the y axis. The 1e-15 tolerance covers the
    // rounding of cos 90°.
    const TZynMathVector4d v = r.MultVector({1, 0, 0, 1});
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 1, 1e-15);
    EXPECT_EQ(v.w, 1);

    // The argument's transform applies after this one.
    TZynMatrix scale;
    scale.SetIdentityMatrix();
    scale.Scale({2, 2, 2, 1});
    TZynMatrix t;
    t.SetIdentityMatrix();
    t.Translate({1, 0, 0, 0});
    // The translation column becomes 2 because the scale of 2, applied afterwards, also scales the
    // offset of 1.
    t.MultMatrix(scale);
    EXPECT_EQ(t.GetValue(0, 3), 2);
}

// Assign copies the 16 elements but not OnChange, and the source's handler is never called.
TEST(ZynMatrix, AssignCopiesElementsAndKeepsItsOwnHandler) {
    TZynMatrix a, b;
    b.SetIdentityMatrix();
    int calls = 0;
    b.OnChange = TNotifyEvent([&](TObject*) { ++calls; });
    a.Assign(&b);
    EXPECT_TRUE(a.IsIdentityMatrix());
    EXPECT_FALSE(a.OnChange.Assigned());
    EXPECT_EQ(calls, 0);  // a matrix never notifies
}

TEST(ZynMatrix, InvertsEveryWellConditionedMatrix) {
    // A permutation matrix has a zero diagonal; it is its own inverse.
    TZynMatrix swap;
    SetFlat(swap, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Invert returns true on success and overwrites the matrix with its inverse. A solver that
    // needs nonzero diagonal pivots without swapping rows would fail on this matrix.
    ASSERT_TRUE(swap.Invert());
    EXPECT_EQ(swap.GetValue(0, 1), 1);
    EXPECT_EQ(swap.GetValue(1, 0), 1);
    EXPECT_EQ(swap.GetValue(0, 0), 0);

    // Small but well-conditioned elements (a uniformly tiny scale) and a mix of magnitudes.
    TZynMatrix tiny;
    tiny.SetIdentityMatrix();
    // Mult scales every element, so all four diagonal entries are 1e-12 and the determinant is
    // about 1e-48, yet the inversion must succeed.
    tiny.Mult(1e-12);
    tiny.SetValue(0, 3, 5e-13);
    TZynMatrix tinyInverse;
    tinyInverse.Assign(&tiny);
    ASSERT_TRUE(tinyInverse.Invert());
    ExpectIdentityProduct(tiny, tinyInverse, 1e-12);

    TZynMatrix mixed;
    // The diagonal spans 1e8 down to 1e-8, flat 12..14 form a translation, and flat 11 adds a
    // small term in row 3.
    SetFlat(mixed, {1e8, 0, 0, 0, 0, 1e-8, 0, 0, 0, 0, 1, 1e-11, 3, 4, 5, 1});
    TZynMatrix mixedInverse;
    mixedInverse.Assign(&mixed);
    ASSERT_TRUE(mixedInverse.Invert());
    ExpectIdentityProduct(mixed, mixedInverse, 1e-9);

    // 200 matrices from seed 1. ASSERT stops at the first failure so one bad inversion does not
    // flood the log.
    std::mt19937 gen(1);
    for (int i = 0; i < 200; ++i) {
        TZynMatrix m, inverse;
        RandomWellConditioned(m, gen);
        inverse.Assign(&m);
        ASSERT_TRUE(inverse.Invert());
        ExpectIdentityProduct(m, inverse, 1e-12);
    }
}

// Each singular or NaN-holding matrix makes Invert return false and leaves every element as it
// was. NaN is checked with isnan because it never equals itself.
TEST(ZynMatrix, SingularMatricesStayUnchanged) {
    TZynMatrix zeroRow;
    zeroRow.SetIdentityMatrix();
    // Row 2 of the identity becomes all zero, so the determinant is 0.
    zeroRow.SetValue(2, 2, 0);
    zeroRow.SetValue(2, 0, 0);
    TZynMatrix dependent;  // third column is the sum of the first two
    SetFlat(dependent, {1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 0, 0, 0, 1});
    TZynMatrix nan;
    nan.SetIdentityMatrix();
    nan.SetValue(1, 1, std::nan(""));
    // A new matrix is all zeros, the plainest singular case.
    TZynMatrix zeros;
    for (TZynMatrix* m : {&zeroRow, &dependent, &nan, &zeros}) {
        double before[16];
        std::copy(m->Data(), m->Data() + 16, before);
        EXPECT_FALSE(m->Invert());
        for (int i = 0; i < 16; ++i) {
            if (std::isnan(before[i]))
                EXPECT_TRUE(std::isnan(m->Data()[i]));
            else
                EXPECT_EQ(m->Data()[i], before[i]);
        }
    }
}

TEST(ZynMatrix, ProjectAndFailedInversions) {
    TZynMatrix m;
    m.SetIdentityMatrix();
    // With the identity, the origin lands at the centre of the 100 by 100 viewport (50, 50), and
    // its depth (0 + 1) / 2 gives 0.5.
    const TZynMathVector4d p = m.Project({0, 0, 0, 1}, {0, 0, 100, 100});
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 50);
    EXPECT_EQ(p.z, 0.5);
    EXPECT_EQ(p.w, 1);
    EXPECT_EQ(m.Project({0, 0, 0, 0}).w, 0.5);  // r.w = 0

    TZynMatrix singular;
    // A zero matrix cannot be inverted, so UnProject and ProjectMatrix return zero vectors rather
    // than throwing.
    const TZynMathVector4d u = singular.UnProject({1, 1, 0.5, 1}, {0, 0, 10, 10});
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.w, 0);
    const TZynMathVector q = singular.ProjectMatrix(m, TZynMathVector{1, 2, 3});
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.z, 0);
}

// camera moves by -10 in z. node does the same, then moves by (1, 2, 0) and turns 90 degrees about
// Z, so local (1, 0, 0) becomes (0, 1, 0) + (1, 2, 0) = (1, 3, 0) relative to camera.
TEST(ZynMatrix, ProjectMatrixExpressesPointsInAnotherFrame) {
    TZynMatrix camera, node;
    camera.SetIdentityMatrix();
    camera.Translate({0, 0, -10, 0});
    node.SetIdentityMatrix();
    node.Translate({0, 0, -10, 0});
    node.Translate({1, 2, 0, 0});
    node.RotateZ(90);
    // The node's local (1, 0, 0) is at (1, 3, 0) in the camera's frame.
    const TZynMathVector r = camera.ProjectMatrix(node, TZynMathVector{1, 0, 0});
    EXPECT_NEAR(r.x, 1, 1e-12);
    EXPECT_NEAR(r.y, 3, 1e-12);
    EXPECT_NEAR(r.z, 0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Against OpenGL

using GLMatrix = zyntest::GLFixture;

namespace {

// Reads the current GL modelview matrix into 16 doubles in the same flat layout that
// TZynMatrix::Data is compared with.
void GLModelview(double* out) { glGetDoublev(GL_MODELVIEW_MATRIX, out); }

} // namespace

// 50 runs, each of 6 random operations applied both to the GL modelview stack and to a TZynMatrix,
// with seed 2. Angles up to ±400 go past one full turn.
TEST_F(GLMatrix, ElementaryTransformsMatchOpenGL) {
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> value(-5, 5), angle(-400, 400);
    std::uniform_int_distribution<int> op(0, 4);
    for (int run = 0; run < 50; ++run) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        TZynMatrix m;
        m.SetIdentityMatrix();
        for (int step = 0; step < 6; ++step) {
            switch (op(gen)) {
            case 0: {
                const double x = value(gen), y = value(gen), z = value(gen);
                glTranslated(x, y, z);
                // Translations pass w 0 and scales pass w 1, as in the other matrix tests.
                m.Translate({x, y, z, 0});
                break;
            }
            case 1: {
                const double a = angle(gen);
                glRotated(a, 1, 0, 0);
                m.RotateX(a);
                break;
            }
            case 2: {
                const double a = angle(gen);
                glRotated(a, 0, 1, 0);
                m.RotateY(a);
                break;
            }
            case 3: {
                const double a = angle(gen);
                glRotated(a, 0, 0, 1);
                m.RotateZ(a);
                break;
            }
            default: {
                const double x = value(gen), y = value(gen), z = value(gen);
                glScaled(x, y, z);
                m.Scale({x, y, z, 1});
                break;
            }
            }
        }
        // The tolerance grows with the element's size, 2e-3 × (1 + |gl|), so large products are
        // compared relatively.
        double gl[16];
        GLModelview(gl);
        // Mesa computes in single precision.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.Data()[i], gl[i], 2e-3 * (1 + std::fabs(gl[i])));
    }
}

// Loads O, multiplies by S through GL and reads the result back. It must equal s.MultMatrix(o), so
// MultMatrix with argument O yields O·S.
TEST_F(GLMatrix, MultiplicationPickAndGLMultMatch) {
    std::mt19937 gen(4);
    TZynMatrix s, o;
    RandomWellConditioned(s, gen);
    RandomWellConditioned(o, gen);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(o.Data());
    s.GLMultMatrix();  // current = O . S
    TZynMatrix picked;
    picked.PickGLModelviewMatrix();
    s.MultMatrix(o);
    ExpectMatrixNear(s.Data(), picked.Data(), 1e-4);

    // glOrtho with bottom -2 and top 2 gives a y scale of 2 / 4 = 0.5, read back through
    // PickGLProjectionMatrix.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -2, 2, 1, 10);
    TZynMatrix projection;
    projection.PickGLProjectionMatrix();
    EXPECT_NEAR(projection.GetValue(1, 1), 0.5, 1e-7);
    // Restores the identity projection and modelview mode for later GL code.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// The projection is built with gluPerspective and read back, so both sides use the same matrix.
// The viewport is x, y, width, height.
TEST_F(GLMatrix, ProjectAndUnProjectMatchGLU) {
    TZynMatrix model, projection;
    model.SetIdentityMatrix();
    model.Translate({0.5, -0.25, -6, 0});
    model.RotateY(30);
    model.RotateX(-20);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.5, 0.5, 50);
    projection.PickGLProjectionMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    const TZynMathVector4d viewport{10, 20, 300, 200};
    const GLint glViewport[4] = {10, 20, 300, 200};
    const TZynMathVector points[] = {{0, 0, 0}, {1, 2, -1}, {-1.5, 0.3, 2}};
    for (const TZynMathVector& p : points) {
        GLdouble wx, wy, wz;
        ASSERT_EQ(gluProject(p.x, p.y, p.z, model.Data(), projection.Data(), glViewport, &wx, &wy,
                             &wz),
                  GL_TRUE);
        // Project receives the point with w 1 and the projection as an explicit argument.
        const TZynMathVector4d r = model.Project(ToVec4D(p, 1), viewport, projection);
        EXPECT_NEAR(r.x, wx, 1e-6);
        // y counted from the viewport's top: (1 - ny) h + vy, where GLU gives vy + ny h.
        EXPECT_NEAR(r.y, 2 * viewport.y + viewport.w - wy, 1e-6);
        EXPECT_NEAR(r.z, wz, 1e-9);
        EXPECT_EQ(r.w, 1);

        GLdouble ox, oy, oz;
        ASSERT_EQ(gluUnProject(wx, wy, wz, model.Data(), projection.Data(), glViewport, &ox, &oy,
                               &oz),
                  GL_TRUE);
        // UnProject takes GLU's bottom-up window coordinates unchanged. Only x is also checked
        // against the original point.
        const TZynMathVector4d u = model.UnProject({wx, wy, wz, 1}, viewport, projection);
        EXPECT_NEAR(u.x, ox, 1e-6);
        EXPECT_NEAR(u.y, oy, 1e-6);
        EXPECT_NEAR(u.z, oz, 1e-6);
        EXPECT_NEAR(u.x, p.x, 1e-6);
    }
}
