/*
 * Builds the mesh data of four simple shapes. InitPoints fills the point list with positions,
 * normals and texture coordinates, and InitPrimitives adds OpenGL primitive arrays whose indices
 * refer to those points. The shapes with parameters share one pattern: setters replace bad values
 * and clear Inited, and Assign copies the fields from a source of the same class before calling
 * the base Assign. WriteValues writes the base values first, while ReadValues reads its own values
 * first; both go through the persist helpers. ZyngeomInitialization registers all four classes for
 * rendering.
 */
#include "Zyngeom.h"

#include <GL/gl.h>

#include <cmath>

#include "Zynpersist.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

namespace zyn {

// ---------------------------------------------------------------------------------------------
// Point

VCL_IMPLEMENT_CLASS(TZynPoint, TZynPrimitiveObj)

void TZynPoint::InitPoints() { Points()->Add({0, 0, 0}, {0, 0, 1}, {0, 0, 0}); }

// One GL_POINTS array whose single index 0 names the only point that InitPoints adds.
void TZynPoint::InitPrimitives() { GetPrimitive(AddPrimitiveArray(GL_POINTS))->AddIndex(0); }

// ---------------------------------------------------------------------------------------------
// Line

VCL_IMPLEMENT_CLASS_PROPS(TZynLine, TZynPrimitiveObj, [](TPropertyBuilder<TZynLine>& p) {
    p.Float("Length", &TZynLine::Length, &TZynLine::SetLength);
})

TZynLine::TZynLine(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

void TZynLine::SetLength(float Value) {
    // Example: SetLength(INFINITY) or a NaN stores 1, while SetLength(2.5f) stores 2.5.
    FLength = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynLine::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Length", FLength);
}

void TZynLine::Assign(TPersistent* Source) {
    // The holds keep this object and a component source alive while the fields are copied; a Free
    // that a handler asks for meanwhile waits until Assign returns.
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    // A source of another class copies no length, but the base Assign still runs for it.
    if (auto* source = dynamic_cast<TZynLine*>(Source)) FLength = source->FLength;
    TZynPrimitiveObj::Assign(Source);
}

void TZynLine::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    // 1.0 is passed as the default, the same value FLength starts with.
    persist::WriteFloat(Exchange, "Length", FLength, 1.0);
}

void TZynLine::ReadValues(IZynExchange* Exchange) {
    // The value is handed to SetLength, so a non-finite length in the file also becomes 1. It is
    // read before the base values.
    persist::TParamReader<TZynLine>(Exchange, this).Value("Length", &TZynLine::Length, &TZynLine::SetLength);
    TZynPrimitiveObj::ReadValues(Exchange);
}

// The texture coordinates are fixed: the line does not use its texture flags.
void TZynLine::InitPoints() {
    Points()->Add({0, 0, 0}, {0, 0, 1}, {0, 0, 0});
    // Second end at z = Length: with Length 2 the segment runs from (0,0,0) to (0,0,2), with
    // texture v going from 0 to 1.
    Points()->Add({0, 0, FLength}, {0, 0, 1}, {0, 1, 0});
}

void TZynLine::InitPrimitives() {
    // GL_LINES with indices 0 and 1 draws the one segment between the two points.
    TZynPrimitiveArray* line = GetPrimitive(AddPrimitiveArray(GL_LINES));
    line->AddIndex(0);
    line->AddIndex(1);
}

// ---------------------------------------------------------------------------------------------
// Triangle

VCL_IMPLEMENT_CLASS_PROPS(TZynTriangle, TZynPrimitiveObj, [](TPropertyBuilder<TZynTriangle>& p) {
    p.Float("Base", &TZynTriangle::Base, &TZynTriangle::SetBase);
    p.Float("Height", &TZynTriangle::Height, &TZynTriangle::SetHeight);
})

TZynTriangle::TZynTriangle(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

void TZynTriangle::SetBase(float Value) {
    FBase = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynTriangle::SetHeight(float Value) {
    FHeight = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynTriangle::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Base", FBase);
    DefineZeroFloat(Filer, "Height", FHeight);
}

void TZynTriangle::Assign(TPersistent* Source) {
    // The same holds as in TZynLine::Assign; both fields are copied only from another triangle.
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynTriangle*>(Source)) {
        FBase = source->FBase;
        FHeight = source->FHeight;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynTriangle::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "Base", FBase, 1.0);
    persist::WriteFloat(Exchange, "Height", FHeight, 1.0);
}

void TZynTriangle::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynTriangle> read(Exchange, this);
    read.Value("Base", &TZynTriangle::Base, &TZynTriangle::SetBase);
    read.Value("Height", &TZynTriangle::Height, &TZynTriangle::SetHeight);
    TZynPrimitiveObj::ReadValues(Exchange);
}

void TZynTriangle::InitPoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const double B = FBase, H = FHeight;
    const TZynMathVector up{0, 1, 0};
    // With Base 2, Height 3, ScaleX and ScaleY 1 and shifts 0, the apex (0,0,0) gets texture
    // (0.5,1), and the corners (-1,0,3) and (1,0,3) get (0,0) and (1,0). All three points share
    // the normal +y.
    Points()->Add({0, 0, 0}, up, {0.5 * tf.ScaleX + tf.ShiftX, tf.ScaleY + tf.ShiftY, 0});
    Points()->Add({-B / 2, 0, H}, up, {tf.ShiftX, tf.ShiftY, 0});
    Points()->Add({B / 2, 0, H}, up, {tf.ScaleX + tf.ShiftX, tf.ShiftY, 0});
}

void TZynTriangle::InitPrimitives() {
    TZynPrimitiveArray* triangle = GetPrimitive(AddPrimitiveArray(GL_TRIANGLES));
    // The indices follow the point order: apex, left corner, right corner.
    for (int32_t i : {0, 1, 2}) triangle->AddIndex(i);
}

// ---------------------------------------------------------------------------------------------
// Rectangle

VCL_IMPLEMENT_CLASS_PROPS(TZynRectangle, TZynPrimitiveObj, [](TPropertyBuilder<TZynRectangle>& p) {
    p.Float("Width", &TZynRectangle::Width, &TZynRectangle::SetWidth);
    p.Float("Height", &TZynRectangle::Height, &TZynRectangle::SetHeight);
    p.Integer("DetailX", &TZynRectangle::DetailX, &TZynRectangle::SetDetX);
    p.Integer("DetailY", &TZynRectangle::DetailY, &TZynRectangle::SetDetY);
})

TZynRectangle::TZynRectangle(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

void TZynRectangle::SetWidth(float Value) {
    FWidth = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynRectangle::SetHeight(float Value) {
    FHeight = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynRectangle::SetDetX(int32_t Value) {
    // Values below 1 are dropped so that InitPoints never divides by zero in i / X; SetDetX(0)
    // keeps the old DetailX.
    if (Value < 1) return;
    FDetailX = Value;
    Inited = false;
}

void TZynRectangle::SetDetY(int32_t Value) {
    // The same rule applies to rows, guarding j / Y in InitPoints.
    if (Value < 1) return;
    FDetailY = Value;
    Inited = false;
}

int64_t TZynRectangle::PointCount() const { return GridPoints(FDetailX, FDetailY); }

void TZynRectangle::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Width", FWidth);
    DefineZeroFloat(Filer, "Height", FHeight);
}

void TZynRectangle::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynRectangle*>(Source)) {
        FWidth = source->FWidth;
        FHeight = source->FHeight;
        FDetailX = source->FDetailX;
        FDetailY = source->FDetailY;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynRectangle::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "Width", FWidth, 1.0);
    persist::WriteFloat(Exchange, "Height", FHeight, 1.0);
    persist::WriteInt(Exchange, "DetailX", FDetailX, 1);
    persist::WriteInt(Exchange, "DetailY", FDetailY, 1);
}

void TZynRectangle::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynRectangle> read(Exchange, this);
    read.Value("Width", &TZynRectangle::Width, &TZynRectangle::SetWidth);
    read.Value("Height", &TZynRectangle::Height, &TZynRectangle::SetHeight);
    read.Value("DetailX", &TZynRectangle::DetailX, &TZynRectangle::SetDetX);
    read.Value("DetailY", &TZynRectangle::DetailY, &TZynRectangle::SetDetY);
    // This is called after DetailX and DetailY are read, so it is given the grid size that the
    // file describes.
    read.CheckPoints(PointCount());
    TZynPrimitiveObj::ReadValues(Exchange);
}

// Row j = 0 lies at z = Height, the last row at z = 0.
void TZynRectangle::InitPoints() {
    // An oversized grid leaves the point list empty. The count is narrowed to int32_t only after
    // this check.
    if (PointCount() > kMaxShapePoints) return;
    TZynPrimitivePoints* points = Points();
    points->SetSize(static_cast<int32_t>(PointCount()));
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t X = FDetailX, Y = FDetailY;
    const double W = FWidth, H = FHeight;
    for (int32_t j = 0; j <= Y; ++j) {
        const double fj = static_cast<double>(j) / Y;
        for (int32_t i = 0; i <= X; ++i) {
            const double fi = static_cast<double>(i) / X;
            // With DetailX 2, DetailY 1, Width 2 and Height 1, row 0 holds x = -1, 0, 1 at z = 1
            // and row 1 the same x at z = 0. Since v = fj * ScaleY + ShiftY, v grows toward z = 0,
            // as it does on the triangle.
            points->Add({fi * W - W / 2, 0, H - fj * H}, {0, 1, 0},
                        {fi * tf.ScaleX + tf.ShiftX, fj * tf.ScaleY + tf.ShiftY, 0});
        }
    }
}

void TZynRectangle::InitPrimitives() {
    // A grid that InitPoints skipped, or any other count mismatch, gets no strips, so no index can
    // refer past the points.
    if (Points()->Count() != PointCount()) return;
    AddColumnStrips(this, GL_QUAD_STRIP, 0, FDetailY, FDetailX, true);
}

void ZyngeomInitialization() {
    // Each of the four shape classes is entered in the render-class registry.
    RegisterRenderClass(TZynPoint::StaticClass());
    RegisterRenderClass(TZynLine::StaticClass());
    RegisterRenderClass(TZynTriangle::StaticClass());
    RegisterRenderClass(TZynRectangle::StaticClass());
}

} // namespace zyn
