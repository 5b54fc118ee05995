/*
 * Builds the projection and modelview matrices for cameras that render a view. Render sets the GL
 * viewport and loads the projection: a pick region when the view is in selection or pick mode,
 * then the subclass's Adjust, which is perspective or orthographic. It then executes the camera's
 * transformation on the modelview matrix. LookAt and TurnAt derive translation and rotation angles
 * from vectors and write them into the transformation part by part. Setters reject out-of-range
 * values and call Changed only on a difference. TZynRect holds an integer rectangle that serves as
 * an optional sub-viewport.
 */
#include "Zyncam.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynRect, TZynProperty, [](TPropertyBuilder<TZynRect>& p) {
    p.Integer("Left", &TZynRect::Left, &TZynRect::Left, 0);
    p.Integer("Top", &TZynRect::Top, &TZynRect::Top, 0);
    p.Integer("Right", &TZynRect::Right, &TZynRect::Right, 100);
    p.Integer("Bottom", &TZynRect::Bottom, &TZynRect::Bottom, 100);
})
VCL_IMPLEMENT_CLASS_PROPS(TZynCamera, TZynTransformed, [](TPropertyBuilder<TZynCamera>& p) {
    p.Float("ViewNear", &TZynCamera::ViewNear, &TZynCamera::SetViewNear);
    p.Float("ViewFar", &TZynCamera::ViewFar, &TZynCamera::SetViewFar);
    p.Object("Viewport", &TZynCamera::Viewport, TZynRect::StaticClass());
    p.Bool("EnableViewport", &TZynCamera::GetEnableViewport, &TZynCamera::SetEnableViewport);
    p.Object("Transformation", &TZynCamera::Transformation, TZynTransformation::StaticClass());
})
VCL_IMPLEMENT_CLASS_PROPS(TZynPerspectiveCamera, TZynCamera,
                          [](TPropertyBuilder<TZynPerspectiveCamera>& p) {
    p.Float("ViewAngle", &TZynPerspectiveCamera::ViewAngle, &TZynPerspectiveCamera::SetViewAngle);
})
VCL_IMPLEMENT_CLASS_PROPS(TZynOrthographicCamera, TZynCamera,
                          [](TPropertyBuilder<TZynOrthographicCamera>& p) {
    p.Float("ViewWidth", &TZynOrthographicCamera::ViewWidth,
            &TZynOrthographicCamera::SetViewWidth);
    p.Float("ViewHeight", &TZynOrthographicCamera::ViewHeight,
            &TZynOrthographicCamera::SetViewHeight);
})

namespace {

// Multiplying by this converts radians to degrees; dividing by it converts degrees back.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// The aspect ratio of a view; a view without height counts as square, so that the projection
// stays finite.
double Aspect(int32_t Width, int32_t Height) {
    return Height > 0 ? static_cast<double>(Width) / Height : 1.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TZynRect

void TZynRect::SetRect(const TRect& r) {
    Left = r.Left;
    Top = r.Top;
    Right = r.Right;
    Bottom = r.Bottom;
}

// A source that is not a TZynRect is ignored.
void TZynRect::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TZynRect*>(Source)) SetRect(source->GetRect());
}

// ---------------------------------------------------------------------------------------------
// TZynCamera

TZynCamera::TZynCamera(TComponent* AOwner)
    : TZynTransformed(AOwner), FViewport(std::make_unique<TZynRect>()) {
    // The default camera stands at z = 2 with InternalInvert set. Both are set before the
    // modelview matrix is created.
    Transformation()->Translation()->SetValues(0.0f, 0.0f, 2.0f);
    Transformation()->InternalInvert = true;
    CreateModelviewMatrix();
}

TZynCamera::~TZynCamera() = default;

void TZynCamera::SetViewNear(float Value) {
    // The negated test also rejects NaN, so only values above zero are stored.
    if (Value == FViewNear || !(Value > 0.0f)) return;
    FViewNear = Value;
    Changed();
}

void TZynCamera::SetViewFar(float Value) {
    if (Value == FViewFar || !(Value > 0.0f)) return;
    FViewFar = Value;
    Changed();
}

void TZynCamera::SetViewport(TZynRect* Value) {
    if (Value) FViewport->Assign(Value);
}

void TZynCamera::Render(TZynCustomView* AView) {
    if (!AView) return;
    // The rectangle is given with y measured from the top, while glViewport counts from the
    // bottom. In a view 600 high, a rectangle with Bottom 100 gets its lower edge at 500. The
    // subtraction is done in 64 bits and narrowed with Clamp32.
    if (EnableViewport)
        glViewport(FViewport->Left, Clamp32(int64_t(AView->ViewportHeight) - FViewport->Bottom),
                   FViewport->GetWidth(), FViewport->GetHeight());
    else
        glViewport(0, 0, AView->ViewportWidth, AView->ViewportHeight);
    glMatrixMode(GL_PROJECTION);
    // The identity load must come before gluPickMatrix, and the pick matrix must come before
    // Adjust, so that the projection multiplies onto the pick region.
    glLoadIdentity();
    if (AView->DrawMode == dmSelection || AView->DrawMode == dmPick) {
        // The pick point is in view coordinates, y from the top of the view: flipped against
        // the view's height (as WinTo3D does), also when the camera draws into a sub-viewport.
        GLint vp[4] = {0, 0, 0, 0};
        // Reads back the viewport just set, so the pick region is relative to the camera's own
        // viewport.
        glGetIntegerv(GL_VIEWPORT, vp);
        gluPickMatrix(AView->PickPoint.x, double(AView->ViewportHeight) - AView->PickPoint.y,
                      AView->SelectWidth, AView->SelectHeight, vp);
    }
    Adjust(AView->ViewportWidth, AView->ViewportHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Transformation()->Execute();
    // The matrix that Execute left on the GL modelview stack is handed to ModelviewMatrix, which
    // ProjectVector uses.
    ModelviewMatrix()->PickGLModelviewMatrix();
}

// The special cases (a zero run or a zero horizontal distance) are the limits of the atan2
// forms, taken modulo 360. Each part set reaches OnChange, which may free the camera: held, it
// takes the whole placement first.
void TZynCamera::LookAt(const TZynMathVector& Position, const TZynMathVector& Target,
                        double Roll) {
    const TComponentHold hold(this);
    TZynTransformation* t = Transformation();
    // The sign s mirrors both the translation and the angles when the transformation is inverted.
    // For Position (1,0,1), Target (0,0,0) and no inversion, dx = dz = 1, so Y = atan2(1,1) = 45
    // degrees. With h = √2 and dy = 0, X = 0. Inverted, the translation becomes (-1,0,-1) and Y
    // becomes -45.
    double s = 1.0;
    if (t->Invert) {
        t->SetOrder(toRotTraSca);
        t->Rotation()->SetOrder(roZXY);
        s = -1.0;
    } else {
        t->SetOrder(toScaTraRot);
        t->Rotation()->SetOrder(roYXZ);
    }
    TZynTranslation* tra = t->Translation();
    tra->SetX(static_cast<float>(s * Position.x));
    tra->SetY(static_cast<float>(s * Position.y));
    tra->SetZ(static_cast<float>(s * Position.z));

    TZynRotation* rot = t->Rotation();
    const double dx = Position.x - Target.x;
    const double dz = Position.z - Target.z;
    if (dz != 0.0) rot->SetY(static_cast<float>(s * std::atan2(dx, dz) * kDegrees));
    else rot->SetY(static_cast<float>(dx > 0 ? -270.0 * s : dx < 0 ? -90.0 * s : 0.0));

    const double h = std::sqrt(dx * dx + dz * dz);
    const double dy = Position.y - Target.y;
    if (h != 0.0) rot->SetX(static_cast<float>(-s * std::atan2(dy, h) * kDegrees));
    else rot->SetX(static_cast<float>(dy > 0 ? -90.0 * s : dy < 0 ? -270.0 * s : 0.0));

    // Roll is taken in degrees as given, with the same sign rule.
    rot->SetZ(static_cast<float>(-s * Roll));
}

void TZynCamera::TurnAt(const TZynMathVector& Side, const TZynMathVector& Direction) {
    const TComponentHold hold(this);  // as in LookAt
    TZynTransformation* t = Transformation();
    t->SetOrder(toRotTraSca);
    TZynRotation* rot = t->Rotation();
    rot->SetOrder(roZXY);
    const TZynMathVector& d = Direction;
    // For Direction (0,0,1), Y = 0 and X = atan2(0,1) = 0.
    if (d.z != 0.0) rot->SetY(static_cast<float>(-std::atan2(d.x, d.z) * kDegrees));
    else rot->SetY(d.x > 0 ? 270.0f : d.x < 0 ? 90.0f : 0.0f);
    const double h = std::sqrt(d.x * d.x + d.z * d.z);
    if (h != 0.0) rot->SetX(static_cast<float>(std::atan2(d.y, h) * kDegrees));
    else rot->SetX(d.y > 0 ? 90.0f : d.y < 0 ? 270.0f : 0.0f);

    // The Y angle is converted back to radians to project Side onto the turned x axis. With Y = 0,
    // Side (1,0,0) gives dot 1, so Z = 0, while Side (-1,0,0) gives Z = 180.
    const double theta = rot->Y() / kDegrees;
    const double dot = std::cos(theta) * Side.x + std::sin(theta) * Side.z;
    // A side vector a little longer than 1 must not leave arccos's domain.
    rot->SetZ(static_cast<float>(std::acos(std::clamp(dot, -1.0, 1.0)) * kDegrees));
}

TZynMathVector TZynCamera::ProjectVector(TZynTransformed* Other, const TZynMathVector& v) const {
    // A missing matrix on either side yields ZEROVEC instead of a projection.
    if (!ModelviewMatrix() || !Other || !Other->ModelviewMatrix()) return ZEROVEC;
    return ModelviewMatrix()->ProjectMatrix(*Other->ModelviewMatrix(), v);
}

void TZynCamera::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynCamera*>(Source)) {
        FViewNear = source->FViewNear;
        FViewFar = source->FViewFar;
    }
    TZynTransformed::Assign(Source);
}

void TZynCamera::DefineProperties(TFiler* Filer) {
    TZynTransformed::DefineProperties(Filer);
    DefineZeroFloat(Filer, "ViewNear", FViewNear);
    DefineZeroFloat(Filer, "ViewFar", FViewFar);
}

// ---------------------------------------------------------------------------------------------
// TZynPerspectiveCamera

void TZynPerspectiveCamera::SetViewAngle(float Value) {
    // Only angles from 0 to 180 inclusive are kept; NaN fails both comparisons.
    if (Value == FViewAngle || !(Value >= 0.0f && Value <= 180.0f)) return;
    FViewAngle = Value;
    Changed();
}

void TZynPerspectiveCamera::Adjust(int32_t Width, int32_t Height) {
    gluPerspective(FViewAngle, Aspect(Width, Height), FViewNear, FViewFar);
}

void TZynPerspectiveCamera::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynPerspectiveCamera*>(Source))
        FViewAngle = source->FViewAngle;
    TZynCamera::Assign(Source);
}

void TZynPerspectiveCamera::DefineProperties(TFiler* Filer) {
    TZynCamera::DefineProperties(Filer);
    DefineZeroFloat(Filer, "ViewAngle", FViewAngle);
}

// ---------------------------------------------------------------------------------------------
// TZynOrthographicCamera

void TZynOrthographicCamera::SetViewWidth(float Value) {
    // Zero is accepted, which collapses the orthographic box on that axis.
    if (Value == FViewWidth || !(Value >= 0.0f)) return;
    FViewWidth = Value;
    Changed();
}

void TZynOrthographicCamera::SetViewHeight(float Value) {
    if (Value == FViewHeight || !(Value >= 0.0f)) return;
    FViewHeight = Value;
    Changed();
}

// The width is scaled by the aspect ratio and the height is not. In an 800 × 600 view with
// ViewWidth 2 and ViewHeight 2, a = 1.333, so x runs from -1.333 to 1.333 and y from -1 to 1.
void TZynOrthographicCamera::Adjust(int32_t Width, int32_t Height) {
    const double a = Aspect(Width, Height);
    glOrtho(-a * FViewWidth / 2, a * FViewWidth / 2, -FViewHeight / 2.0, FViewHeight / 2.0,
            FViewNear, FViewFar);
}

// The width and height come only from another orthographic camera. Near, far and the
// transformation come through TZynCamera::Assign.
void TZynOrthographicCamera::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynOrthographicCamera*>(Source)) {
        FViewWidth = source->FViewWidth;
        FViewHeight = source->FViewHeight;
    }
    TZynCamera::Assign(Source);
}

void TZynOrthographicCamera::DefineProperties(TFiler* Filer) {
    TZynCamera::DefineProperties(Filer);
    DefineZeroFloat(Filer, "ViewWidth", FViewWidth);
    DefineZeroFloat(Filer, "ViewHeight", FViewHeight);
}

} // namespace zyn
