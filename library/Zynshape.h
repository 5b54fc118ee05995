// Shapes built as mesh objects. TZynSphere: a sphere of Radius around the origin with its poles
// on the z axis, as a latitude/longitude grid (smGlobal) or as two hemispheres of concentric
// rings closed by quadrant strips (smRegular).
#pragma once

#include <cstdint>
#include <string>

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
    static constexpr int64_t kMaxPoints = int64_t(1) << 22;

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

void ZynshapeInitialization();

} // namespace zyn
