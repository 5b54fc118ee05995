// Shapes built as mesh objects:
//   TZynSphere    a sphere of Radius around the origin with its poles on the z axis, as a
//                 latitude/longitude grid (smGlobal) or as two hemispheres of concentric rings
//                 closed by quadrant strips (smRegular)
//   TZynCylinder  a cylinder or truncated cone standing on the xy plane along +z, optionally
//                 closed by flat caps
//   TZynDisc      a flat disc, ring or sector in the xy plane facing +z
//   TZynTorus     a ring torus around the z axis
//   TZynBox       an axis-aligned box (centred in x only) whose faces can be left out and
//                 subdivided
// Each writes its own normals and texture coordinates; parameter setters store (after the clamps
// they name) and mark the shape as not built, without notification.
#pragma once

#include <cstdint>
#include <string>

#include "Zynparametric.h"
#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

enum TSphereMode { smGlobal, smRegular };
extern const std::string TSphereModeStr[2];

class TZynSphere : public TZynPrimitiveObj {
    VCL_CLASS(TZynSphere, TZynPrimitiveObj)
public:
    explicit TZynSphere(TComponent* AOwner);

    // Larger spheres are not built (they stay empty): the points of one sphere must fit in
    // memory and in the 32-bit indices.
    static constexpr int64_t kMaxPoints = kMaxShapePoints;

    int32_t Slices() const { return FSlices; }
    int32_t Stacks() const { return FStacks; }
    double Radius() const { return FRadius; }
    TSphereMode Mode() const { return FMode; }
    // Each stores its value and marks the sphere as not built (no notification).
    void SetSlices(int32_t Value);
    void SetStacks(int32_t Value);
    void SetRadius(double Value);
    void SetMode(TSphereMode Value);

    // Points the current parameters build (see kMaxPoints).
    int64_t PointCount() const;

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    void KeepRegularSlices();
    void AddPoint(const TZynMathVector& Normal, double u, double v, bool Flagged);
    void InitGlobalPoints();
    void InitRegularPoints();
    void InitGlobalPrimitives();
    void InitRegularPrimitives();

    int32_t FSlices = 10;
    int32_t FStacks = 10;
    double FRadius = 1.0;
    TSphereMode FMode = smGlobal;
};

class TZynCylinder : public TZynPrimitiveObj {
    VCL_CLASS(TZynCylinder, TZynPrimitiveObj)
public:
    explicit TZynCylinder(TComponent* AOwner);

    double BaseRadius() const { return FBaseRadius; }
    double TopRadius() const { return FTopRadius; }
    double Height() const { return FHeight; }
    bool Closed() const { return FClosed; }
    int32_t Slices() const { return FSlices; }
    int32_t Stacks() const { return FStacks; }
    void SetBaseRadius(double Value);  // a value that is not finite becomes 1
    void SetTopRadius(double Value);   // likewise
    void SetHeight(double Value);      // negative or not finite: 1
    void SetClosed(bool Value);
    void SetSlices(int32_t Value);     // below 1: 1
    void SetStacks(int32_t Value);     // below 1: 1

    // Points the current parameters build: the side and one block per cap. Beyond
    // kMaxShapePoints the cylinder stays empty.
    int64_t PointCount() const;

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    bool HasCap(bool Top) const;
    void AddSidePoints();
    void AddCapPoints(bool Top);

    double FBaseRadius = 1.0;
    double FTopRadius = 1.0;
    double FHeight = 1.0;
    bool FClosed = false;
    int32_t FSlices = 10;
    int32_t FStacks = 10;
};

class TZynDisc : public TZynPrimitiveObj {
    VCL_CLASS(TZynDisc, TZynPrimitiveObj)
public:
    explicit TZynDisc(TComponent* AOwner);

    double OuterRadius() const { return FOuterRadius; }
    double InnerRadius() const { return FInnerRadius; }
    double StartAngle() const { return FStartAngle; }
    double SweepAngle() const { return FSweepAngle; }
    int32_t Slices() const { return FSlices; }
    int32_t Stacks() const { return FStacks; }
    // Every setter marks the disc as not built, also when it ignores the value.
    void SetOuterRadius(double Value);  // ignored when <= 0 or not finite
    void SetInnerRadius(double Value);  // ignored when < 0 or not finite
    // Degrees. A value >= 0 is stored in [0, 360), a negative one in (0, 360], the same
    // direction either way; a value that is not finite is ignored.
    void SetStartAngle(double Value);
    void SetSweepAngle(double Value);   // clamped to 0..360; not a number: ignored
    void SetSlices(int32_t Value);      // below 1: 1
    void SetStacks(int32_t Value);      // below 1: 1

    int64_t PointCount() const;  // beyond kMaxShapePoints the disc stays empty

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    double FOuterRadius = 1.0;
    double FInnerRadius = 0.0;
    double FStartAngle = 0.0;
    double FSweepAngle = 360.0;
    int32_t FSlices = 10;
    int32_t FStacks = 10;
};

class TZynTorus : public TZynPrimitiveObj {
    VCL_CLASS(TZynTorus, TZynPrimitiveObj)
public:
    explicit TZynTorus(TComponent* AOwner);

    // Radius: distance of the tube's centre line from the z axis; Thickness: the tube's radius;
    // Slices: steps around z; Stacks: steps around the tube.
    double Radius() const { return FRadius; }
    double Thickness() const { return FThickness; }
    int32_t Slices() const { return FSlices; }
    int32_t Stacks() const { return FStacks; }
    void SetRadius(double Value);     // negative or not finite: 0
    void SetThickness(double Value);  // negative or not finite: 0
    void SetSlices(int32_t Value);    // below 1: 1
    void SetStacks(int32_t Value);    // below 1: 1

    int64_t PointCount() const;  // beyond kMaxShapePoints the torus stays empty

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    double FRadius = 1.0;
    double FThickness = 0.2;
    int32_t FSlices = 10;
    int32_t FStacks = 10;
};

enum TBoxFace : uint8_t { bfFront, bfLeft, bfRight, bfBack, bfTop, bfBottom };
using TBoxFaces = TSet<TBoxFace, 8>;
extern const std::string TBoxFaceStr[6];

class TZynBox : public TZynPrimitiveObj {
    VCL_CLASS(TZynBox, TZynPrimitiveObj)
public:
    explicit TZynBox(TComponent* AOwner);

    // The box spans x from -Width/2 to Width/2, y from 0 to Height and z from 0 to Depth.
    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    float Depth() const { return FDepth; }
    TBoxFaces Faces() const { return FFaces; }
    int32_t DetailX() const { return FDetailX; }
    int32_t DetailY() const { return FDetailY; }
    int32_t DetailZ() const { return FDetailZ; }
    void SetWidth(float Value);   // a value that is not finite becomes 1
    void SetHeight(float Value);  // likewise
    void SetDepth(float Value);   // likewise
    void SetFaces(TBoxFaces Value);
    // Index 0, 1, 2: DetailX, DetailY, DetailZ. A value below 1 is ignored and leaves the box
    // as it is; another index stores nothing but marks the box as not built.
    void SetDetail(int32_t Index, int32_t Value);
    void SetDetailX(int32_t Value) { SetDetail(0, Value); }
    void SetDetailY(int32_t Value) { SetDetail(1, Value); }
    void SetDetailZ(int32_t Value) { SetDetail(2, Value); }

    int64_t PointCount() const;  // beyond kMaxShapePoints the box stays empty

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    float FWidth = 1.0f;
    float FHeight = 1.0f;
    float FDepth = 1.0f;
    TBoxFaces FFaces;
    int32_t FDetailX = 1;
    int32_t FDetailY = 1;
    int32_t FDetailZ = 1;
};

void ZynshapeInitialization();

} // namespace zyn
