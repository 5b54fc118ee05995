/*
 * Implements a rotation object whose profile is a sphere, a cylinder or a torus. calcz turns the
 * profile parameter v into a point in the x–z plane, choosing the profile by ObjArt and shifting v
 * so that the body always spans s in [1, 2], with caps on either side as Closed asks. SetClosed
 * keeps OverDraw at one plus the number of caps. The profiles also set the texture mapping through
 * SetTexMode as they go. Values are saved through the property table, DefineProperties and the
 * exchange methods, each with its default.
 */
#include "Zyn3dobj.h"

#include <cmath>
#include <numbers>

#include "Zynpersist.h"
#include "classes/TypInfo.h"

namespace zyn {

// The position of a name is its enumeration value: NameOf indexes these tables by the value, so
// their order must match the enumerations.
const std::string TZyn3dObjectsStr[3] = {"Sphere", "Cylinder", "Torus"};
const std::string TZynClosedStr[4] = {"None", "Top", "Bottom", "TopBottom"};

VCL_IMPLEMENT_CLASS_PROPS(TZyn3dObj, TZynCustomRotObj, [](TPropertyBuilder<TZyn3dObj>& p) {
    p.Enum("ObjArt", &TZyn3dObj::ObjArt, &TZyn3dObj::SetObjArt,
           {std::begin(TZyn3dObjectsStr), std::end(TZyn3dObjectsStr)});
    p.Float("RotStartAngle", &TZyn3dObj::RotStartAngle, &TZyn3dObj::SetRotStartAngle);
    p.Float("RotSweepAngle", &TZyn3dObj::RotSweepAngle, &TZyn3dObj::SetRotSweepAngle);
    p.Float("FuncStartAngle", &TZyn3dObj::FuncStartAngle, &TZyn3dObj::SetFuncStartAngle);
    p.Float("FuncSweepAngle", &TZyn3dObj::FuncSweepAngle, &TZyn3dObj::SetFuncSweepAngle);
    p.Float("Height", &TZyn3dObj::Height, &TZyn3dObj::SetHeight);
    p.Float("TopRadius", &TZyn3dObj::TopRadius, &TZyn3dObj::SetTopRadius);
    // SetRadius is overloaded, and the cast picks the one-argument float setter.
    p.Float("Radius", &TZyn3dObj::Radius, static_cast<void (TZyn3dObj::*)(float)>(&TZyn3dObj::SetRadius));
    p.Enum("Closed", &TZyn3dObj::Closed, &TZyn3dObj::SetClosed,
           {std::begin(TZynClosedStr), std::end(TZynClosedStr)});
})

namespace {

constexpr double kPi = std::numbers::pi;

bool HasBottomCap(TZynClosed c) { return c == TZynClosed::Bottom || c == TZynClosed::TopBottom; }
bool HasTopCap(TZynClosed c) { return c == TZynClosed::Top || c == TZynClosed::TopBottom; }

// The stored name of an enumeration value; the first name for a value outside the table.
template <class E, size_t N>
const std::string& NameOf(const std::string (&names)[N], E value) {
    const auto i = static_cast<size_t>(value);
    // For example, value 5 with the three object names returns "Sphere".
    return i < N ? names[i] : names[0];
}

} // namespace

TZyn3dObj::TZyn3dObj(TComponent* AOwner) : TZynCustomRotObj(AOwner) {
    FHeight = 1.0f;
    FTopRadius = 1.0f;
    FRadius = 1.0f;
    // Setting Closed through its setter rather than the field also sets OverDraw to 1.
    SetClosed(TZynClosed::None);
}

void TZyn3dObj::SetHeight(float Value) {
    // A value that is not finite is ignored, and the old height stays.
    if (FiniteSingle(Value)) FHeight = Value;
}

void TZyn3dObj::SetRadius(int32_t Index, float Value) {
    if (!FiniteSingle(Value)) return;
    // Index 0 sets TopRadius and 1 sets Radius; any other index is ignored.
    if (Index == 0) FTopRadius = Value;
    else if (Index == 1) FRadius = Value;
}

void TZyn3dObj::SetClosed(TZynClosed Value) {
    FClosed = Value;
    switch (Value) {
    case TZynClosed::None: SetOverDraw(1); break;
    case TZynClosed::Top:
    case TZynClosed::Bottom: SetOverDraw(2); break;
    case TZynClosed::TopBottom: SetOverDraw(3); break;
    }
}

// Does nothing for an untextured object; a mode other than the three below keeps the current scale
// and shift. With txLinearXY and Radius 1.5, both scales become 3 and both shifts 1.5.
void TZyn3dObj::SetTexMode(TZynTextureMode Mode) {
    if (!GetTextured()) return;
    TZynTextureFlags& tf = *TextureFlags();
    tf.Mode = Mode;
    switch (Mode) {
    case txStandard:
        tf.ScaleX = tf.ScaleY = 1;
        tf.ShiftX = tf.ShiftY = 0;
        break;
    case txLinearZ:
        tf.ScaleY = FHeight;
        tf.ScaleX = 0;
        tf.ShiftX = tf.ShiftY = 0;
        break;
    case txLinearXY:
        tf.ScaleX = tf.ScaleY = 2 * static_cast<double>(FRadius);
        tf.ShiftX = tf.ShiftY = FRadius;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Profiles. s runs over [1, 2] for the body, [0, 1] for a bottom cap and [2, 3] for a top cap.

TZynMathVector TZyn3dObj::calcz(const TZynMathVector& oldpoint, double v) {
    const bool bottomCap = HasBottomCap(FClosed), topCap = HasTopCap(FClosed);
    // Without a bottom cap, v is shifted so that v = 0 lands on the body's start. For example,
    // with Top and v = 1.5, s = 2.5 falls in the top cap.
    const double s = FClosed == TZynClosed::None || FClosed == TZynClosed::Top ? v + 1 : v;
    switch (FObjArt) {
    case TZyn3dObjects::Sphere: return SphereProfile(s, bottomCap, topCap);
    case TZyn3dObjects::Cylinder: return CylinderProfile(s, bottomCap, topCap);
    case TZyn3dObjects::Torus: return TorusProfile(s);
    }
    // Reached only when ObjArt is none of the three values; the point comes back unchanged.
    return oldpoint;
}

// From z = -Radius (s = 1) to z = +Radius (s = 2) with Height across; the caps are flat discs
// at the profile's start and end.
TZynMathVector TZyn3dObj::SphereProfile(double s, bool bottomCap, bool topCap) {
    const double fs = FuncStartAngle(), fw = FuncSweepAngle(), h = FHeight, r = FRadius;
    if (bottomCap && s <= 1) {
        SetTexMode(txLinearXY);
        // At s = 1 this gives the same point as the body's start, so the cap joins the body; x
        // shrinks to 0 at s = 0.
        const double a = (fw + fs) * kPi / 360;
        return {std::sin(a) * s * h, 0, std::cos(a) * r};
    }
    if (topCap && s >= 2) {
        SetTexMode(txLinearXY);
        const double a = fs * kPi / 360;
        return {std::sin(a) * (3 - s) * h, 0, std::cos(a) * r};
    }
    // Angles in degrees times pi/360 give half the angle in radians. With fs = 0 and fw = 360, s =
    // 1 gives theta = pi and (0, -r), while s = 2 gives theta = 0 and (0, r).
    const double theta = ((2 - s) * fw / 360 + fs / 360) * kPi;
    return {std::sin(theta) * h, 0, std::cos(theta) * r};
}

// From Radius at z = -Height/2 to TopRadius at z = Height/2.
TZynMathVector TZyn3dObj::CylinderProfile(double s, bool bottomCap, bool topCap) {
    const double h = FHeight, rt = FTopRadius, r = FRadius;
    SetTexMode(txLinearXY);
    if (bottomCap && s < 1) return {s * r, 0, -h / 2};
    if (topCap && s >= 2) return {(3 - s) * rt, 0, h / 2};
    // With h = 2, r = 1, rt = 0.5 and s = 1.5, this gives x = 0.75 and z = 0.
    return {(rt - r) * (s - 1) + r, 0, (s - 1) * h - h / 2};
}

// A tube TopRadius across and Height in z around the circle of Radius; no caps.
TZynMathVector TZyn3dObj::TorusProfile(double s) {
    SetTexMode(txStandard);
    // Here degrees become full radians. With start 0 and sweep 360, s from 1 to 2 goes once around
    // the tube, so x runs between Radius - TopRadius and Radius + TopRadius.
    const double psi = ((s - 1) * FuncSweepAngle() / 360 + FuncStartAngle() / 360) * 2 * kPi;
    return {std::cos(psi) * FTopRadius + FRadius, 0, std::sin(psi) * FHeight};
}

// ---------------------------------------------------------------------------------------------
// Persistence

// A published float that is 0 is left out of the form text, and reading would then keep the
// constructor's value: the values whose default is not 0 are written when they are 0.
void TZyn3dObj::DefineProperties(TFiler* Filer) {
    TZynCustomRotObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "RotSweepAngle", RotSweepAngle());
    DefineZeroFloat(Filer, "FuncSweepAngle", FuncSweepAngle());
    DefineZeroFloat(Filer, "Height", FHeight);
    DefineZeroFloat(Filer, "TopRadius", FTopRadius);
    DefineZeroFloat(Filer, "Radius", FRadius);
}

void TZyn3dObj::WriteValues(IZynExchange* Exchange) {
    TZynCustomRotObj::WriteValues(Exchange);
    persist::WriteString(Exchange, "ObjArt", NameOf(TZyn3dObjectsStr, FObjArt), "Sphere");
    persist::WriteFloat(Exchange, "Height", FHeight, 1);
    persist::WriteFloat(Exchange, "TopRadius", FTopRadius, 1);
    persist::WriteFloat(Exchange, "Radius", FRadius, 1);
    persist::WriteString(Exchange, "Closed", NameOf(TZynClosedStr, FClosed), "None");
}

void TZyn3dObj::ReadValues(IZynExchange* Exchange) {
    // The values are read before the base class's, the reverse of the write order. SetClosed also
    // resets OverDraw to match the value read.
    SetObjArt(static_cast<TZyn3dObjects>(
        Exchange->getenums("Objart", TZyn3dObjectsStr, HighOf(TZyn3dObjectsStr))));
    float value = 0;
    // The setter runs only when ReadSingle reports a value that passes FiniteSingle.
    if (ReadSingle(Exchange, "Height", FHeight, FiniteSingle, value)) SetHeight(value);
    if (ReadSingle(Exchange, "Topradius", FTopRadius, FiniteSingle, value)) SetRadius(0, value);
    if (ReadSingle(Exchange, "Radius", FRadius, FiniteSingle, value)) SetRadius(1, value);
    SetClosed(static_cast<TZynClosed>(Exchange->getenums("Closed", TZynClosedStr, HighOf(TZynClosedStr))));
    TZynCustomRotObj::ReadValues(Exchange);
}

void Zyn3dobjInitialization() { RegisterRenderClass(TZyn3dObj::StaticClass()); }

} // namespace zyn
