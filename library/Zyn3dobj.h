// TZyn3dObj: a rotation body with three built-in profiles (a sphere, a cylinder or cone, a
// torus) and optional flat caps. Building adjusts the texture flags of a textured object to the
// profile: txLinearXY for the cylinder and the caps, txStandard for the torus.
#pragma once

#include <string>

#include "Zyncustomrotobj.h"

// Xlib defines None as a macro, and a program may include the X11 headers first: the macro is
// set aside for this header and restored at its end.
#pragma push_macro("None")
#undef None

namespace zyn {

enum class TZyn3dObjects { Sphere, Cylinder, Torus };
extern const std::string TZyn3dObjectsStr[3];

enum class TZynClosed { None, Top, Bottom, TopBottom };
extern const std::string TZynClosedStr[4];

class TZyn3dObj : public TZynCustomRotObj {
    VCL_CLASS(TZyn3dObj, TZynCustomRotObj)
public:
    explicit TZyn3dObj(TComponent* AOwner);

    // None of the setters marks the object for rebuilding. Sizes that are not finite are not
    // stored; any finite value is.
    TZyn3dObjects ObjArt() const { return FObjArt; }
    void SetObjArt(TZyn3dObjects Value) { FObjArt = Value; }
    float Height() const { return FHeight; }
    void SetHeight(float Value);
    float TopRadius() const { return FTopRadius; }
    float Radius() const { return FRadius; }
    // Index 0 stores TopRadius, 1 Radius; other indices nothing.
    void SetRadius(int32_t Index, float Value);
    void SetTopRadius(float Value) { SetRadius(0, Value); }
    void SetRadius(float Value) { SetRadius(1, Value); }
    TZynClosed Closed() const { return FClosed; }
    // Also sets OverDraw: 1 without caps, 2 with one, 3 with both.
    void SetClosed(TZynClosed Value);

    // Only for a textured object: the texture mode with the scales and shifts that fit it.
    void SetTexMode(TZynTextureMode Mode);

    // The profile point of row parameter v.
    TZynMathVector calcz(const TZynMathVector& oldpoint, double v) override;

    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    bool UsesHandler(int32_t) const override { return false; }

private:
    TZynMathVector SphereProfile(double s, bool bottomCap, bool topCap);
    TZynMathVector CylinderProfile(double s, bool bottomCap, bool topCap);
    TZynMathVector TorusProfile(double s);

    TZyn3dObjects FObjArt = TZyn3dObjects::Sphere;
    float FHeight = 1.0f;
    float FTopRadius = 1.0f;
    float FRadius = 1.0f;
    TZynClosed FClosed = TZynClosed::None;
};

void Zyn3dobjInitialization();

} // namespace zyn

#pragma pop_macro("None")
