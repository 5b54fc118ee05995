// Rotation, scale and translation, and the transformation that combines them.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Xmlparser.h"
#include "Zynclass.h"
#include "classes/TypInfo.h"
#include "classes/Variant.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynTransform, TZynVector)

// ---------------------------------------------------------------------------------------------
// TZynRotation

VCL_IMPLEMENT_CLASS_PROPS(TZynRotation, TZynTransform, [](TPropertyBuilder<TZynRotation>& p) {
    // Names are listed in enumeration order so that an index maps to its name; roXYZ is the
    // default.
    p.Enum("Order", &TZynRotation::Order, &TZynRotation::SetOrder,
           {"roXYZ", "roXZY", "roYXZ", "roZYX", "roYZX", "roZXY"}, roXYZ);
})

void TZynRotation::SetOrder(TZynRotationOrder Value) {
    // Changed fires only on a real change of order.
    if (FOrder == Value) return;
    FOrder = Value;
    Changed();
}

void TZynRotation::SetX(float Value) {
    // The raw value is compared with the stored angle, which is always the value after ModAngle
    // normalised it.
    if (FX == Value) return;
    FX = ModAngle(Value);
    Changed();
}

void TZynRotation::SetY(float Value) {
    if (FY == Value) return;
    FY = ModAngle(Value);
    Changed();
}

void TZynRotation::SetZ(float Value) {
    if (FZ == Value) return;
    FZ = ModAngle(Value);
    Changed();
}

// q = Round(a - 0.5) div 360 (halves to even, division truncating), r = a - 360 q, plus 360
// when negative. Beyond 2^24 every single is an even integer, where these steps equal the
// remainder of a truncating division; that form cannot overflow. A non-finite angle gives 0.
float TZynRotation::ModAngle(float Angle) const {
    const double a = Angle;
    if (!std::isfinite(a)) return 0;
    double r;
    if (std::fabs(a) < 16777216.0) {
        // Examples: 370 gives Round(369.5) = 370, q = 1, r = 10. -10 gives Round(-10.5) = -10, q =
        // 0, r = -10, then 350. 720 gives q = 2, r = 0.
        const int64_t q = Round(a - 0.5) / 360;
        r = a - 360.0 * static_cast<double>(q);
    } else {
        // Large magnitudes use fmod, which truncates like the division above but needs no integer
        // quotient.
        r = std::fmod(a, 360.0);
    }
    if (r < 0) r += 360;
    return static_cast<float>(r);
}

// Zero on all three axes is the identity rotation, so Execute and CalcMatrix skip it entirely.
bool TZynRotation::GetEmpty() const { return FX == 0 && FY == 0 && FZ == 0; }

namespace {

// Axis sequences of the rotation orders; row k + 3 is row k reversed.
constexpr int RotationAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};

// Adding 3 selects the reversed axis sequence: order 0 (X, Y, Z) inverts through row 3 (Z, Y, X).
int OrderRow(int order, bool inverse) { return (order + (inverse ? 3 : 0)) % 6; }

} // namespace

void TZynRotation::Execute(bool Inverse) {
    if (GetEmpty()) return;
    // The inverse undoes the rotations in reverse order about negated axes, which amounts to
    // negating each angle.
    const float s = Inverse ? -1.0f : 1.0f;
    const float angles[3] = {FX, FY, FZ};
    // Each glRotatef multiplies onto the current OpenGL matrix, so the first axis in the row acts
    // last on vertices.
    for (int axis : RotationAxes[OrderRow(FOrder, Inverse)])
        glRotatef(angles[axis], axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f);
}

void TZynRotation::CalcMatrix(TZynMatrix& M, bool Inverse) {
    if (GetEmpty()) return;
    const double s = Inverse ? -1 : 1;
    // Mirrors Execute on a TZynMatrix. RotateX, RotateY and RotateZ right-multiply as glRotatef
    // does, so both paths build the same product.
    for (int axis : RotationAxes[OrderRow(FOrder, Inverse)]) {
        switch (axis) {
        case 0: M.RotateX(s * FX); break;
        case 1: M.RotateY(s * FY); break;
        default: M.RotateZ(s * FZ); break;
        }
    }
}

void TZynRotation::Assign(TPersistent* Source) {
    // Holder() is kept in a TComponentHold for the whole copy. The order goes through SetOrder so
    // that a change notifies.
    const TComponentHold hold(Holder());
    TZynVector::Assign(Source);
    if (auto* source = dynamic_cast<TZynRotation*>(Source)) SetOrder(source->FOrder);
}

void TZynRotation::Clear() {
    // Fields are zeroed directly, bypassing SetX, SetY and SetZ, so no change notification is
    // sent.
    FX = 0;
    FY = 0;
    FZ = 0;
}

void TZynRotation::WriteValues(IZynExchange* Exchange) {
    TZynVector::WriteValues(Exchange);
    // The order is written as an index together with its name table TZynRotationOrderStr and that
    // table's highest index.
    Exchange->addtag("Order", static_cast<int32_t>(FOrder), TZynRotationOrderStr,
                     HighOf(TZynRotationOrderStr));
}

void TZynRotation::ReadValues(IZynExchange* Exchange) {
    TZynVector::ReadValues(Exchange);
    // Reads the order back through the same name table and applies it with SetOrder.
    SetOrder(static_cast<TZynRotationOrder>(
        Exchange->getenums("Order", TZynRotationOrderStr, HighOf(TZynRotationOrderStr))));
}

// ---------------------------------------------------------------------------------------------
// TZynScale

VCL_IMPLEMENT_CLASS(TZynScale, TZynTransform)

bool TZynScale::GetEmpty() const { return FX == 1 && FY == 1 && FZ == 1; }

namespace {
// A zero factor maps to 0 instead of dividing by zero.
float Reciprocal(float f) { return f == 0 ? 0.0f : 1.0f / f; }
} // namespace

void TZynScale::Execute(bool Inverse) {
    if (GetEmpty()) return;
    // The inverse scales by the reciprocal of each factor.
    if (Inverse)
        glScalef(Reciprocal(FX), Reciprocal(FY), Reciprocal(FZ));
    else
        glScalef(FX, FY, FZ);
}

void TZynScale::CalcMatrix(TZynMatrix& M, bool Inverse) {
    if (GetEmpty()) return;
    // Same as Execute but applied to M; w = 1 leaves M's translation column unscaled.
    if (Inverse)
        M.Scale({Reciprocal(FX), Reciprocal(FY), Reciprocal(FZ), 1});
    else
        M.Scale({FX, FY, FZ, 1});
}

void TZynScale::Clear() {
    // Reset directly to 1, the empty scale, without notification.
    FX = 1;
    FY = 1;
    FZ = 1;
}

void TZynScale::WriteValues(IZynExchange* Exchange) {
    // The scale is written as one "P" vector text, with (1, 1, 1) passed to toStr as the default.
    const std::string text = Exchange->toStr(GetAsMathVector(), TZynMathVector{1, 1, 1});
    Exchange->addtag("P", Variant(text), Variant(std::string()));
}

// ---------------------------------------------------------------------------------------------
// TZynTranslation

VCL_IMPLEMENT_CLASS(TZynTranslation, TZynTransform)

bool TZynTranslation::GetEmpty() const { return FX == 0 && FY == 0 && FZ == 0; }

void TZynTranslation::Execute(bool Inverse) {
    // The inverse translation is issued even when all offsets are zero; the forward one is skipped
    // in that case.
    if (Inverse)
        glTranslatef(-FX, -FY, -FZ);
    else if (!GetEmpty())
        glTranslatef(FX, FY, FZ);
}

void TZynTranslation::CalcMatrix(TZynMatrix& M, bool Inverse) {
    if (Inverse)
        M.Translate({-FX, -FY, -FZ, 0});
    else if (!GetEmpty())
        M.Translate({FX, FY, FZ, 0});
}

// ---------------------------------------------------------------------------------------------
// TZynTransformation

VCL_IMPLEMENT_CLASS_PROPS(TZynTransformation, TZynProperty,
                          [](TPropertyBuilder<TZynTransformation>& p) {
    p.Object("Rotation", &TZynTransformation::Rotation, TZynRotation::StaticClass());
    p.Object("Scale", &TZynTransformation::Scale, TZynScale::StaticClass());
    p.Object("Translation", &TZynTransformation::Translation, TZynTranslation::StaticClass());
    p.Enum("Order", &TZynTransformation::Order, &TZynTransformation::SetOrder,
           {"toRotTraSca", "toRotScaTra", "toTraRotSca", "toScaTraRot", "toTraScaRot",
            "toScaRotTra"});
    p.Bool("Invert", &TZynTransformation::Invert, &TZynTransformation::Invert);
})

TZynTransformation::TZynTransformation() {
    // A change inside any of the three owned parts goes through SubChange, which also invalidates
    // the cached axes.
    const TNotifyEvent sub(this, &TZynTransformation::SubChange);
    FRotation.OnChange = sub;
    FScale.OnChange = sub;
    FTranslation.OnChange = sub;
}

void TZynTransformation::SetHolder(TComponent* Value) {
    // The holder is passed on so that the three owned parts share it.
    TZynProperty::SetHolder(Value);
    FRotation.SetHolder(Value);
    FScale.SetHolder(Value);
    FTranslation.SetHolder(Value);
}

TZynTransformation::~TZynTransformation() = default;

void TZynTransformation::SetRotation(TZynRotation* Value) {
    // A null argument is ignored. Otherwise the values are copied into the owned part, which is
    // never replaced, and then Changed fires.
    if (!Value) return;
    const TComponentHold hold(Holder());
    FRotation.Assign(Value);
    Changed();
}

void TZynTransformation::SetScale(TZynScale* Value) {
    if (!Value) return;
    const TComponentHold hold(Holder());
    FScale.Assign(Value);
    Changed();
}

void TZynTransformation::SetTranslation(TZynTranslation* Value) {
    if (!Value) return;
    const TComponentHold hold(Holder());
    FTranslation.Assign(Value);
    Changed();
}

void TZynTransformation::SetOrder(TZynTransformationOrder Value) {
    if (FOrder == Value) return;
    FOrder = Value;
    Changed();
}

bool TZynTransformation::GetEmpty() const {
    // Empty only when rotation is zero, scale is one and translation is zero on every axis.
    return FRotation.GetEmpty() && FScale.GetEmpty() && FTranslation.GetEmpty();
}

TZynTransform* TZynTransformation::GetTransform(int32_t i) const {
    // 0 gives the rotation, 1 the scale and 2 the translation; any other index gives nullptr.
    switch (i) {
    case 0: return &FRotation;
    case 1: return &FScale;
    case 2: return &FTranslation;
    default: return nullptr;
    }
}

void TZynTransformation::SubChange(TObject*) {
    // Rotation may have changed, so FXAxis, FYAxis and FZAxis are rebuilt on their next use.
    AxesDirty = true;
    Changed();
}

namespace {

enum Part { Rot, Sca, Tra };
// Part sequences of the transformation orders; row k + 3 is row k reversed.
constexpr Part PartOrder[6][3] = {{Rot, Tra, Sca}, {Rot, Sca, Tra}, {Tra, Rot, Sca},
                                  {Sca, Tra, Rot}, {Tra, Sca, Rot}, {Sca, Rot, Tra}};

} // namespace

void TZynTransformation::Execute() {
    // The effective direction is InternalInvert XOR Invert; inverting also reverses the part
    // sequence through OrderRow.
    const bool inv = InternalInvert != Invert;
    if (GetEmpty()) return;
    for (Part part : PartOrder[OrderRow(FOrder, inv)]) {
        switch (part) {
        case Rot: FRotation.Execute(inv); break;
        case Tra: FTranslation.Execute(inv); break;
        case Sca: FScale.Execute(false); break;
        }
    }
}

void TZynTransformation::CalcMatrix(TZynMatrix& M) {
    const bool inv = InternalInvert != Invert;
    if (GetEmpty()) return;
    // Same sequence as Execute, accumulated into M by right multiplication.
    for (Part part : PartOrder[OrderRow(FOrder, inv)]) {
        switch (part) {
        case Rot: FRotation.CalcMatrix(M, inv); break;
        case Tra: FTranslation.CalcMatrix(M, inv); break;
        case Sca: FScale.CalcMatrix(M, false); break;
        }
    }
}

void TZynTransformation::SetDefaultOrder() {
    const TComponentHold hold(Holder());
    // These two forms are exactly what GetFromMatrix produces: translation-rotation-scale with YXZ
    // rotation, or inverted scale-rotation-translation with ZXY.
    const bool canonical = Invert ? FOrder == toScaRotTra && FRotation.Order() == roZXY
                                  : FOrder == toTraRotSca && FRotation.Order() == roYXZ;
    if (canonical) return;
    TZynMatrix M;
    M.SetIdentityMatrix();
    const bool internalInvert = InternalInvert;
    // The current transform is baked into M with only Invert deciding its direction, then
    // decomposed back into parts. InternalInvert is restored before the decomposition.
    InternalInvert = false;
    CalcMatrix(M);
    InternalInvert = internalInvert;
    GetFromMatrix(M);
    // GetFromMatrix always clears Invert. When it chose toScaRotTra, which it does only from the
    // inverted matrix, Invert is set again unless InternalInvert is set.
    if (!InternalInvert && FOrder == toScaRotTra) Invert = true;
}

namespace {

TZynMathVector Column(const TZynMatrix& M, int i) {
    // Takes elements (0..2, i) of M under Flat, the same slots that GetRow reads.
    const TZynMathVector4d r = M.GetRow(i);
    return {r.x, r.y, r.z};
}

// 1/f, leaving a zero factor's column alone instead of filling it with infinities.
double InverseFactor(float f) { return f == 0 ? 1.0 : 1.0 / f; }

} // namespace

void TZynTransformation::GetFromMatrix(TZynMatrix& M) {
    const TComponentHold hold(Holder());
    Invert = false;
    // Translation is first read from column 3; the non-orthogonal branch replaces it.
    FTranslation.SetAsMathVector({M.GetValue(0, 3), M.GetValue(1, 3), M.GetValue(2, 3)});

    const TZynMathVector c0 = Column(M, 0), c1 = Column(M, 1), c2 = Column(M, 2);
    TZynMathVector cross;
    ZynMathCrossProduct(c0, c1, cross);
    // A negative triple product (c0 x c1) . c2 means the basis is mirrored, and the mirror is put
    // into a negative Z scale.
    const bool mirrored = ZynMathDotProduct(c2, cross) < 0;
    const double skew = std::fabs(ZynMathDotProduct(c0, c1)) +
                        std::fabs(ZynMathDotProduct(c1, c2)) +
                        std::fabs(ZynMathDotProduct(c2, c0));
    // When the columns are mutually perpendicular, M is a rotation times a scale and is decomposed
    // directly.
    const bool orthogonal = skew < 1e-10;

    if (orthogonal) {
        // The column lengths are the scale factors. Dividing each column by its factor leaves the
        // pure rotation in M, because M.Scale right-multiplies by the diagonal.
        FScale.SetAsMathVector(
            {ZynMathVectorLength(c0), ZynMathVectorLength(c1), ZynMathVectorLength(c2)});
        if (mirrored) FScale.SetZ(-FScale.Z());
        M.Scale({InverseFactor(FScale.X()), InverseFactor(FScale.Y()),
                 InverseFactor(FScale.Z()), 1});
        SetOrder(toTraRotSca);
        FRotation.SetOrder(roYXZ);
    } else {
        TZynMatrix T;
        std::copy(M.Data(), M.Data() + 16, T.Data());
        // A singular matrix cannot be decomposed and raises an Exception.
        if (!T.Invert()) throw Exception("Couldnot invert Matrix!");
        // The inverse's column 3, negated, gives the translation, and its column lengths give the
        // reciprocal scales. M then becomes the inverse with each column normalised.
        FTranslation.SetAsMathVector({-T.GetValue(0, 3), -T.GetValue(1, 3), -T.GetValue(2, 3)});
        FScale.SetAsMathVector({1 / ZynMathVectorLength(Column(T, 0)),
                                 1 / ZynMathVectorLength(Column(T, 1)),
                                 1 / ZynMathVectorLength(Column(T, 2))});
        if (mirrored) FScale.SetZ(-FScale.Z());
        std::copy(T.Data(), T.Data() + 16, M.Data());
        M.Scale({FScale.X(), FScale.Y(), FScale.Z(), 1});
        FRotation.SetOrder(roZXY);
        SetOrder(toScaRotTra);
    }

    constexpr double K = 57.29577951308232;
    constexpr double HalfPi = 1.5707963267948966;
    // Element (1,2) is taken as the sine of the X angle. A value just past ±1 within 1e-10 gives
    // ±HalfPi, and any larger overshoot gives 0.
    const double v = M.GetValue(1, 2);
    double rx;
    if (std::fabs(v) <= 1) {
        rx = std::asin(v);
    } else {
        rx = 0;
        if (std::fabs(v - 1) < 1e-10) rx = HalfPi;
        if (std::fabs(v + 1) < 1e-10) rx = -HalfPi;
    }
    const double cx = std::cos(rx);
    TZynMathVector angles;
    angles.x = -rx * K;
    // When cos X is near zero, Y and Z cannot be told apart, so Y is fixed at 0 and the whole turn
    // goes to Z.
    if (std::fabs(cx) > 0.001) {
        angles.y = std::atan2(-M.GetValue(2, 2) / cx, M.GetValue(0, 2) / cx) * K + 90;
        angles.z = std::atan2(-M.GetValue(1, 1) / cx, M.GetValue(1, 0) / cx) * K + 90;
    } else {
        angles.y = 0;
        angles.z = std::atan2(M.GetValue(0, 0), M.GetValue(0, 1)) * K - 90;
    }
    // The non-orthogonal branch worked on the inverse matrix, so its angles are negated.
    if (!orthogonal) angles = {-angles.x, -angles.y, -angles.z};
    FRotation.SetAsMathVector(angles);
}

void TZynTransformation::InitCoordVectors() {
    // Angles are negated unless Invert is set. The Z and X axes come from closed-form sines and
    // cosines, and Y is their cross product Z x X.
    const double s = Invert ? 1 : -1;
    const double a = s * FRotation.X() * ZynDegToRad;
    const double b = s * FRotation.Y() * ZynDegToRad;
    const double c = s * FRotation.Z() * ZynDegToRad;
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b),
                 sc = std::sin(c), cc = std::cos(c);
    FZAxis = {-ca * sb, sa, ca * cb};
    FXAxis = {cb * cc - sa * sb * sc, -ca * sc, sb * cc + sa * cb * sc};
    ZynMathCrossProduct(FZAxis, FXAxis, FYAxis);
    // The axes stay cached until SubChange marks them dirty.
    AxesDirty = false;
}

TZynMathVector TZynTransformation::GetMoveVector(int32_t i) {
    // Indexes outside 0..2 give ZEROVEC. 0, 1 and 2 select the X, Y and Z axis, rebuilt first if
    // stale.
    if (i < 0 || i > 2) return ZEROVEC;
    if (AxesDirty) InitCoordVectors();
    return i == 0 ? FXAxis : (i == 1 ? FYAxis : FZAxis);
}

void TZynTransformation::MoveVec(double d, TZynMathVector v) {
    const TComponentHold hold(Holder());
    // The transform is first brought into canonical form, so the translation is changed within a
    // known decomposition.
    SetDefaultOrder();
    const bool axesDirty = AxesDirty;
    // The distance is negated unless Invert is set, matching the sign convention of
    // InitCoordVectors.
    const double f = Invert ? d : -d;
    FTranslation.incX(static_cast<float>(f * v.x));
    FTranslation.incY(static_cast<float>(f * v.y));
    FTranslation.incZ(static_cast<float>(f * v.z));
    // Restores AxesDirty because the axes depend only on rotation and Invert, so a change in
    // translation must not force a rebuild.
    AxesDirty = axesDirty;
}

void TZynTransformation::MoveX(double d) { MoveVec(d, GetMoveVector(0)); }

void TZynTransformation::MoveY(double d) { MoveVec(d, GetMoveVector(1)); }

void TZynTransformation::MoveZ(double d) { MoveVec(d, GetMoveVector(2)); }

namespace {

// Returns a*u + b*v component by component.
TZynMathVector Combine(double a, const TZynMathVector& u, double b, const TZynMathVector& v) {
    return {a * u.x + b * v.x, a * u.y + b * v.y, a * u.z + b * v.z};
}

} // namespace

void TZynTransformation::TurnX(double angle) {
    const TComponentHold hold(Holder());
    SetDefaultOrder();
    if (AxesDirty) InitCoordVectors();
    // Turning about X moves the Z axis toward Y in the Y-Z plane while X stays fixed;
    // ZynMathAxisToAngles turns the axis pair back into angles.
    const double s = std::sin(angle * ZynDegToRad), c = std::cos(angle * ZynDegToRad);
    const TZynMathVector z = Combine(c, FZAxis, s, FYAxis);
    FRotation.SetAsMathVector(ZynMathAxisToAngles(FXAxis, z, Invert));
}

void TZynTransformation::TurnY(double angle) {
    const TComponentHold hold(Holder());
    SetDefaultOrder();
    if (AxesDirty) InitCoordVectors();
    const double s = std::sin(angle * ZynDegToRad), c = std::cos(angle * ZynDegToRad);
    // Turning about Y rotates both Z and X by the same angle within their common plane.
    const TZynMathVector z = Combine(c, FZAxis, s, FXAxis);
    const TZynMathVector x = Combine(c, FXAxis, -s, FZAxis);
    FRotation.SetAsMathVector(ZynMathAxisToAngles(x, z, Invert));
}

void TZynTransformation::TurnZ(double angle) {
    const TComponentHold hold(Holder());
    SetDefaultOrder();
    if (AxesDirty) InitCoordVectors();
    // Turning about Z adds directly to the Z angle and needs no axes.
    FRotation.incZ(static_cast<float>(angle));
}

void TZynTransformation::TurnVec(double angle, TZynMathVector v) {
    const TComponentHold hold(Holder());
    SetDefaultOrder();
    if (AxesDirty) InitCoordVectors();
    // Both reference axes are rotated about v by angle and then converted back to angles.
    const TZynMathVector x = ZynMathRotateVec(FXAxis, v, angle);
    const TZynMathVector z = ZynMathRotateVec(FZAxis, v, angle);
    FRotation.SetAsMathVector(ZynMathAxisToAngles(x, z, Invert));
}

void TZynTransformation::Assign(TPersistent* Source) {
    // Only another TZynTransformation is accepted, and only the three parts are copied; Order and
    // Invert stay as they are.
    auto* source = dynamic_cast<TZynTransformation*>(Source);
    if (!source) return;
    const TComponentHold hold(Holder());
    FRotation.Assign(&source->FRotation);
    FScale.Assign(&source->FScale);
    FTranslation.Assign(&source->FTranslation);
}

void TZynTransformation::Clear() {
    // Parts are reset to their empty values; Invert is left untouched.
    FRotation.Clear();
    FTranslation.Clear();
    FScale.Clear();
    SetOrder(toRotTraSca);
}

void TZynTransformation::WriteValues(IZynExchange* Exchange) {
    // Order is written first, then each part as its own named sub-element.
    Exchange->addtag("Order", static_cast<int32_t>(FOrder), TZynTransformationOrderStr,
                     HighOf(TZynTransformationOrderStr));
    FTranslation.WriteComp(Exchange, "Translation");
    FRotation.WriteComp(Exchange, "Rotation");
    FScale.WriteComp(Exchange, "Scale");
}

TObject* TZynTransformation::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    TZynProperty* part = nullptr;
    // Dispatches on the tag name to the owned part, which reads its own values; an unknown name
    // returns nullptr.
    if (Tag->Name == "Translation")
        part = &FTranslation;
    else if (Tag->Name == "Rotation")
        part = &FRotation;
    else if (Tag->Name == "Scale")
        part = &FScale;
    if (part) part->ReadValues(Exchange);
    return part;
}

void TZynTransformation::ReadValues(IZynExchange* Exchange) {
    // Only the order is read here; the parts arrive through ReadComp.
    SetOrder(static_cast<TZynTransformationOrder>(Exchange->getenums(
        "Order", TZynTransformationOrderStr, HighOf(TZynTransformationOrderStr))));
}

} // namespace zyn
