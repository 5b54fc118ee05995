// Simple geometry built as mesh objects:
//   TZynPoint      one point at the origin
//   TZynLine       a segment from the origin along +z
//   TZynTriangle   an isosceles triangle in the xz plane with its apex at the origin, facing +y
//   TZynRectangle  a subdivided rectangle in the xz plane, centred in x, facing +y
// None of them writes point flags. Parameter setters store (after the clamps they name) and
// mark the object as not built, without notification.
#pragma once

#include <cstdint>

#include "Zynparametric.h"
#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

class TZynPoint : public TZynPrimitiveObj {
    VCL_CLASS(TZynPoint, TZynPrimitiveObj)
public:
    using TZynPrimitiveObj::TZynPrimitiveObj;

    void InitPoints() override;
    void InitPrimitives() override;
};

class TZynLine : public TZynPrimitiveObj {
    VCL_CLASS(TZynLine, TZynPrimitiveObj)
public:
    explicit TZynLine(TComponent* AOwner);

    float Length() const { return FLength; }
    void SetLength(float Value);  // a value that is not finite becomes 1

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    float FLength = 1.0f;
};

class TZynTriangle : public TZynPrimitiveObj {
    VCL_CLASS(TZynTriangle, TZynPrimitiveObj)
public:
    explicit TZynTriangle(TComponent* AOwner);

    float Base() const { return FBase; }
    float Height() const { return FHeight; }
    void SetBase(float Value);    // a value that is not finite becomes 1
    void SetHeight(float Value);  // likewise

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    float FBase = 1.0f;
    float FHeight = 1.0f;
};

class TZynRectangle : public TZynPrimitiveObj {
    VCL_CLASS(TZynRectangle, TZynPrimitiveObj)
public:
    explicit TZynRectangle(TComponent* AOwner);

    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    int32_t DetailX() const { return FDetailX; }
    int32_t DetailY() const { return FDetailY; }
    void SetWidth(float Value);   // a value that is not finite becomes 1
    void SetHeight(float Value);  // likewise
    // A value below 1 is ignored and leaves the rectangle as it is.
    void SetDetX(int32_t Value);
    void SetDetY(int32_t Value);

    int64_t PointCount() const;  // beyond kMaxShapePoints the rectangle stays empty

    void DefineProperties(TFiler* Filer) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    float FWidth = 1.0f;
    float FHeight = 1.0f;
    int32_t FDetailX = 1;
    int32_t FDetailY = 1;
};

void ZyngeomInitialization();

} // namespace zyn
