/*
 * Checks the two camera components against a real GL context. The tests cover what Render loads
 * into the viewport, projection and modelview matrices, how the setters refuse out-of-range values
 * and report changes, and what form streaming and Assign carry over. They also check where LookAt,
 * TurnAt and ProjectVector put the camera and points. Most tests use the CameraTest fixture, whose
 * view is 400 by 250 pixels, so the expected perspective aspect is 400 / 250 = 1.6. Expected
 * matrices come from running the reference GLU call through ProjectionOf, and they are compared
 * with a tolerance that grows with each element's size.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <random>

#include "support/GLState.h"
#include "support/RenderProbe.h"
#include "Zyncam.h"

using namespace zyn;
using zyntest::GetMatrix;
using zyntest::ProjectionOf;

namespace {

class CameraTest : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Both sides are set again after the base SetUp, so every test starts from the 400 by 250
        // view that the expected matrices are computed for.
        view->ViewportWidth = 400;
        view->ViewportHeight = 250;
    }
    static void ExpectMatrixNear(const std::array<float, 16>& a, const std::array<float, 16>& b,
                                 float tol = 1e-4f) {
        // The tolerance is relative for large elements and absolute near zero: for b[i] = 10 and
        // tol 1e-4 the allowed error is 1.1e-3. The streamed index names the failing element.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol * (1 + std::fabs(b[i]))) << i;
    }
};

TEST_F(CameraTest, PerspectiveLoadsViewportProjectionAndInverseTransformation) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    // Render runs with the default values: angle 45, near 0.1 and far 10, as in the reference
    // gluPerspective call, with the whole view as the viewport.
    cam->Render(view);

    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ((std::array<GLint, 4>{vp[0], vp[1], vp[2], vp[3]}),
              (std::array<GLint, 4>{0, 0, 400, 250}));
    const auto projection = GetMatrix(GL_PROJECTION_MATRIX);
    ExpectMatrixNear(projection, ProjectionOf([] { gluPerspective(45, 1.6, 0.1, 10); }));
    EXPECT_EQ(zyntest::GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    const auto mv = GetMatrix(GL_MODELVIEW_MATRIX);
    // The camera's transformation is applied inverted, so the default camera position of z = 2
    // (kept by TurnAt below) shows up as a modelview translation of -2.
    EXPECT_FLOAT_EQ(mv[14], -2.0f);
    EXPECT_FLOAT_EQ(mv[12], 0.0f);
    // ModelviewMatrix keeps what Render loaded, and its element (2, 3) holds the same z
    // translation.
    EXPECT_DOUBLE_EQ(cam->ModelviewMatrix()->GetValue(2, 3), -2.0);  // captured
}

TEST_F(CameraTest, ViewportRectangleIsFlippedButAspectComesFromTheWholeView) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    cam->EnableViewport = true;
    // With EnableViewport set, the rectangle's y counts from the top. Top 20 and bottom 70 in a
    // 250-high view give a GL origin of 250 - 70 = 180, with width 110 - 10 = 100 and height 50.
    cam->Viewport()->SetRect({10, 20, 110, 70});
    cam->Render(view);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ((std::array<GLint, 4>{vp[0], vp[1], vp[2], vp[3]}),
              (std::array<GLint, 4>{10, 180, 100, 50}));
    // The aspect stays 400 / 250 = 1.6, not the rectangle's own 100 / 50 = 2.
    ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX),
                     ProjectionOf([] { gluPerspective(45, 1.6, 0.1, 10); }));
}

TEST_F(CameraTest, SelectionAndPickPassesLoadAPickMatrixAroundThePoint) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    view->PickPoint = {100, 40};
    // dmWindow is the control case: only the selection and pick modes put a pick matrix before the
    // perspective.
    for (TZynDrawMode mode : {dmSelection, dmPick, dmWindow}) {
        view->DrawMode = mode;
        cam->Render(view);
        const GLint vp[4] = {0, 0, 400, 250};
        const auto expected = ProjectionOf([&] {
            // The 5 by 5 pick region is centred on the pick point with y flipped: 250 - 40 = 210.
            if (mode != dmWindow) gluPickMatrix(100, 210, 5, 5, const_cast<GLint*>(vp));
            gluPerspective(45, 1.6, 0.1, 10);
        });
        ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX), expected);
    }
}

TEST_F(CameraTest, OrthographicHeightIsFixedAndWidthFollowsTheAspect) {
    auto* cam = new TZynOrthographicCamera(&owner);
    view->ViewportWidth = 400;
    view->ViewportHeight = 200;
    cam->Render(view);
    // The default view height of 2 is kept, and the width becomes 2 * 400 / 200 = 4, hence -2..2
    // by -1..1.
    ExpectMatrixNear(GetMatrix(GL_PROJECTION_MATRIX),
                     ProjectionOf([] { glOrtho(-2, 2, -1, 1, 0.1, 10); }));
}

TEST_F(CameraTest, ViewWithoutHeightStillGivesAFiniteProjection) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    // A zero height would make the aspect 400 / 0. The test asks only that no element becomes
    // infinite or NaN and that GL reports no error.
    view->ViewportHeight = 0;
    cam->Render(view);
    for (float v : GetMatrix(GL_PROJECTION_MATRIX)) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CameraTest, ExtremeViewportSidesDoNotOverflow) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    cam->EnableViewport = true;
    cam->Viewport()->SetRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN});
    // Right - Left would be INT32_MAX - INT32_MIN, which does not fit in int32, so the getter is
    // expected to stop at INT32_MAX.
    EXPECT_EQ(cam->Viewport()->GetWidth(), INT32_MAX);
    cam->Viewport()->SetHeight(INT32_MAX);
    // SetHeight places Bottom relative to Top: INT32_MIN + INT32_MAX = -1.
    EXPECT_EQ(cam->Viewport()->Bottom, -1);
    cam->Render(view);  // the GL refuses what it cannot use; nothing overflows
    // Any errors GL raised for the unusable viewport are drained so they do not leak into later
    // checks.
    while (glGetError() != GL_NO_ERROR) {}
}

TEST(CameraSetters, AcceptOnlyValuesInRangeAndNotifyOnChange) {
    TComponent owner(nullptr);
    auto* p = new TZynPerspectiveCamera(&owner);
    auto* o = new TZynOrthographicCamera(&owner);
    int changes = 0;
    p->OnChange = [&](TObject*) { ++changes; };
    struct Case { float value; float expected; int changes; };
    // A near value of zero or below and a far value of zero are refused. They leave the defaults
    // 0.1 and 10 and fire no OnChange.
    p->SetViewNear(0);
    p->SetViewNear(-1);
    EXPECT_FLOAT_EQ(p->ViewNear(), 0.1f);
    p->SetViewFar(0);
    EXPECT_FLOAT_EQ(p->ViewFar(), 10.0f);
    EXPECT_EQ(changes, 0);
    // Each case gives the angle after the call and the running count of OnChange calls. 180 is
    // accepted, while 181, -1 and NaN are refused. 0 is accepted once, and setting 0 again fires
    // nothing.
    for (const Case& c : {Case{180, 180, 1}, Case{181, 180, 1}, Case{-1, 180, 1}, Case{0, 0, 2},
                          Case{0, 0, 2}, Case{NAN, 0, 2}}) {
        p->SetViewAngle(c.value);
        EXPECT_FLOAT_EQ(p->ViewAngle(), c.expected) << c.value;
        EXPECT_EQ(changes, c.changes) << c.value;
    }
    // A negative width is refused and keeps 2, while a zero height is accepted.
    o->SetViewWidth(-1);
    o->SetViewHeight(0);
    EXPECT_FLOAT_EQ(o->ViewWidth(), 2.0f);
    EXPECT_FLOAT_EQ(o->ViewHeight(), 0.0f);
}

TEST(CameraStreaming, ZeroValuesAndTheViewportSurviveFormStreaming) {
    TComponent owner(nullptr);
    auto* p = new TZynPerspectiveCamera(&owner);
    p->SetName("Cam");
    // Zero is a legal angle, so it must be written and read back rather than come back as the
    // default 45.
    p->SetViewAngle(0);
    p->Viewport()->SetRect({1, 2, 3, 4});
    p->EnableViewport = true;
    auto* q = zyntest::StreamThroughForm(p, new TZynPerspectiveCamera(&owner),
                                         [](TZynPerspectiveCamera*) {});
    EXPECT_FLOAT_EQ(q->ViewAngle(), 0);
    EXPECT_TRUE(q->Viewport()->GetRect() == (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(q->EnableViewport);
    auto* o = new TZynOrthographicCamera(&owner);
    o->SetName("Ortho");
    o->SetViewWidth(0);
    auto* r = zyntest::StreamThroughForm(o, new TZynOrthographicCamera(&owner),
                                         [](TZynOrthographicCamera*) {});
    EXPECT_FLOAT_EQ(r->ViewWidth(), 0);
    // The untouched height returns as its default 2.
    EXPECT_FLOAT_EQ(r->ViewHeight(), 2);
}

TEST(CameraAssign, CopiesProjectionValuesAndTransformationButNotViewportOrHandler) {
    TComponent owner(nullptr);
    auto* a = new TZynPerspectiveCamera(&owner);
    auto* b = new TZynPerspectiveCamera(&owner);
    a->SetViewNear(0.5f);
    a->SetViewAngle(60);
    a->EnableViewport = true;
    a->Viewport()->Right = 7;
    a->Transformation()->Translation()->SetValues(1, 2, 3);
    int aChanges = 0;
    a->OnChange = [&](TObject*) { ++aChanges; };
    // Assign takes the projection values and the transformation, while EnableViewport stays false
    // and the viewport keeps its default Right of 100.
    b->Assign(a);
    EXPECT_FLOAT_EQ(b->ViewNear(), 0.5f);
    EXPECT_FLOAT_EQ(b->ViewAngle(), 60.0f);
    EXPECT_FALSE(b->EnableViewport);
    EXPECT_EQ(b->Viewport()->Right, 100);
    EXPECT_FLOAT_EQ(b->Transformation()->Translation()->X(), 1.0f);
    // An orthographic camera takes only what all cameras share.
    auto* o = new TZynOrthographicCamera(&owner);
    o->Assign(a);
    EXPECT_FLOAT_EQ(o->ViewNear(), 0.5f);
    EXPECT_FLOAT_EQ(o->ViewWidth(), 2.0f);
}

// The target must land in the middle of the picture, whatever the positions, including the
// special cases straight above, below and level with the target, and with Invert set.
TEST_F(CameraTest, LookAtPutsTheTargetAtTheViewCentre) {
    // A fixed seed keeps the 40 random position and target pairs the same on every run.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> d(-5.0, 5.0);
    // The fixed cases look along -z, straight down, straight up, level along both x directions, at
    // offset targets, and along -z from a point in front.
    std::vector<std::pair<TZynMathVector, TZynMathVector>> cases = {
        {{0, 0, 5}, {0, 0, 0}},  {{0, 5, 0}, {0, 0, 0}},  {{0, -5, 0}, {0, 0, 0}},
        {{3, 0, 0}, {0, 0, 0}},  {{-3, 0, 0}, {0, 0, 0}}, {{3, 2, 0}, {1, 0, 0}},
        {{-2, -1, 4}, {1, 1, 4}}, {{1, 2, 3}, {1, 2, -3}}};
    for (int i = 0; i < 40; ++i) cases.push_back({{d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}});
    for (bool invert : {false, true}) {
        for (const auto& [pos, target] : cases) {
            auto* cam = new TZynPerspectiveCamera(&owner);
            // A far value of 100 keeps every target inside the depth range, since random points
            // lie at most about sqrt(3) * 10 ≈ 17.3 apart.
            cam->SetViewFar(100);
            cam->Transformation()->Invert = invert;
            cam->LookAt(pos, target, 30);
            cam->Render(view);
            GLdouble mv[16], pr[16], wx, wy, wz;
            GLint vp[4];
            glGetDoublev(GL_MODELVIEW_MATRIX, mv);
            glGetDoublev(GL_PROJECTION_MATRIX, pr);
            glGetIntegerv(GL_VIEWPORT, vp);
            ASSERT_TRUE(gluProject(target.x, target.y, target.z, mv, pr, vp, &wx, &wy, &wz));
            // The centre of the 400 by 250 viewport is (200, 125).
            EXPECT_NEAR(wx, 200.0, 0.05) << pos.x << "," << pos.y << "," << pos.z << " inv " << invert;
            EXPECT_NEAR(wy, 125.0, 0.05) << pos.x << "," << pos.y << "," << pos.z << " inv " << invert;
            EXPECT_LT(wz, 1.0);  // in front of the camera
            // The camera stands at the position: the scene origin of the eye is the position.
            ASSERT_TRUE(gluUnProject(200, 125, 0, mv, pr, vp, &wx, &wy, &wz));
            // Window depth 0 is the near plane, so the unprojected centre lies one near distance
            // (0.1) from the camera position.
            EXPECT_NEAR(std::hypot(wx - pos.x, wy - pos.y, wz - pos.z), 0.1, 0.01);
            // Each camera is deleted inside the loop, so the 96 cameras created here do not stay
            // under the owner.
            delete cam;
        }
    }
}

TEST(CameraLookAt, StraightAheadGivesZeroAnglesAndThePositionAsTranslation) {
    TComponent owner(nullptr);
    auto* cam = new TZynPerspectiveCamera(&owner);
    // Position (0, 0, 5) looking at the origin is the direction the unrotated camera already
    // faces, so every angle stays zero.
    cam->LookAt({0, 0, 5}, {0, 0, 0}, 0);
    TZynTransformation* t = cam->Transformation();
    EXPECT_FLOAT_EQ(t->Translation()->Z(), 5.0f);
    EXPECT_FLOAT_EQ(t->Rotation()->X(), 0.0f);
    EXPECT_FLOAT_EQ(t->Rotation()->Y(), 0.0f);
    EXPECT_FLOAT_EQ(t->Rotation()->Z(), 0.0f);
    // LookAt is expected to set the transformation order and the rotation order itself, not only
    // the values.
    EXPECT_EQ(t->Order(), toScaTraRot);
    EXPECT_EQ(t->Rotation()->Order(), roYXZ);
}

TEST(CameraTurnAt, KeepsThePositionAndTurnsTowardsTheDirection) {
    TComponent owner(nullptr);
    auto* cam = new TZynPerspectiveCamera(&owner);
    // Only the rotation changes, so the default z = 2 translation stays, and facing +x is a turn
    // of 270 degrees about y.
    cam->TurnAt({1, 0, 0}, {1, 0, 0});
    EXPECT_FLOAT_EQ(cam->Transformation()->Translation()->Z(), 2.0f);
    EXPECT_FLOAT_EQ(cam->Transformation()->Rotation()->Y(), 270.0f);
    EXPECT_FLOAT_EQ(cam->Transformation()->Rotation()->X(), 0.0f);
    // A side slightly longer than a unit vector stays inside arccos's domain.
    cam->TurnAt({0, 0, -1.0000001}, {1, 0, 0});
    EXPECT_TRUE(std::isfinite(cam->Transformation()->Rotation()->Z()));
}

TEST_F(CameraTest, ProjectVectorGivesANodePointInSceneCoordinates) {
    auto* cam = new TZynPerspectiveCamera(&owner);
    auto* probe = new zyntest::RenderProbe(&owner);
    probe->SetProjectionEnabled(true);
    probe->Transformation()->Translation()->SetValues(1, 2, 3);
    // Before any Render nothing has been captured, and the result is the zero vector.
    EXPECT_EQ(cam->ProjectVector(probe, {0, 0, 0}).x, 0.0);  // nothing captured yet
    cam->Render(view);
    probe->Render(view);
    // The probe's translation (1, 2, 3) moves its local point (1, 0, 0) to (2, 2, 3) in scene
    // coordinates.
    const TZynMathVector p = cam->ProjectVector(probe, {1, 0, 0});
    EXPECT_NEAR(p.x, 2.0, 1e-5);
    EXPECT_NEAR(p.y, 2.0, 1e-5);
    EXPECT_NEAR(p.z, 3.0, 1e-5);
    // A null node also gives the zero vector.
    EXPECT_EQ(cam->ProjectVector(nullptr, {1, 0, 0}).x, 0.0);
}

} // namespace
