// TZynVolume: the iso-surface of a scalar field sampled on a regular 3D grid, by marching
// cubes. Each grid edge that the surface crosses gets one vertex, shared by the cubes around
// it through a cache of two layers of cubes; vertex normals are interpolated from central-
// difference gradients cached per node. A volume with a ParentVolume keeps no grid of its own
// and contours its parent's grid at its own level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

class TZynVolume : public TZynPrimitiveObj {
    VCL_CLASS(TZynVolume, TZynPrimitiveObj)
public:
    explicit TZynVolume(TComponent* AOwner);
    ~TZynVolume() override;

    // Grids with more nodes are refused (SetGridDim keeps the old dimension).
    static constexpr int64_t kMaxNodes = int64_t(1) << 25;

    // Marching-cubes tables for this volume's corner and edge numbering.
    static const uint16_t EdgeTable[256];
    static const int8_t TriangleTable[256][16];

    double RefValue() const { return FRefValue; }
    void SetReference(double Value);
    int32_t GridWidth() const { return FDim[0]; }
    int32_t GridHeight() const { return FDim[1]; }
    int32_t GridDepth() const { return FDim[2]; }
    void SetGridDim(int32_t Index, int32_t Value);
    void SetGridWidth(int32_t Value) { SetGridDim(0, Value); }
    void SetGridHeight(int32_t Value) { SetGridDim(1, Value); }
    void SetGridDepth(int32_t Value) { SetGridDim(2, Value); }
    TZynVector* ObjSize() const { return FObjSize.get(); }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    TZynVolume* ParentVolume() const { return FParent; }
    // Refuses the volume itself and any volume whose parent chain leads back to it.
    void SetParent(TZynVolume* Value);
    bool GetAutoCalcNormals() const { return AutoCalcNormals; }
    void SetAutoCalcNormals(bool Value) { AutoCalcNormals = Value; }

    // Node (x, y, z); coordinates outside the grid are ignored (read as 0).
    void SetGrid(int32_t x, int32_t y, int32_t z, double Value);
    double GetGrid(int32_t x, int32_t y, int32_t z) const;

    bool Invalid() const { return FInvalid; }
    void SetInvalid(bool Value);  // also counts a contouring
    int32_t ChangeCount() const { return FChangeCount; }
    void CalcCubes();

    void InitPoints() override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TZynVolume* GridOwner();
    void InitGrid();
    ptrdiff_t NodeIndex(int32_t x, int32_t y, int32_t z) const;
    void EnsureArrays();
    void AddPointGrid(const TZynVolume& Owner);
    void CalcDestCubes(TZynVolume& Dest);
    void AdoptGrid(const TZynVolume& From);
    void ObjSizeChanged(TObject* Sender);

    double FRefValue = 0;
    int32_t FDim[3] = {10, 10, 10};
    std::unique_ptr<TZynVector> FObjSize;
    bool FShowGrid = false;
    TZynVolume* FParent = nullptr;
    bool FInvalid = true;
    int32_t FChangeCount = 0;
    int32_t FParentChangeCount = 0;

    std::vector<double> FGrid;                  // x + W * (y + H * z); empty with a parent
    // Gradients of the two node planes a layer of cubes touches (plane z at slot z mod 2), each
    // valid while its stamp equals the plane's stamp in the current contouring.
    std::vector<TZynMathVector> FGridNormals;
    std::vector<uint64_t> FNormalStamps;
    uint64_t FContouring = 0;
    struct TCubeEntry {
        int32_t First = 0;  // index of the cube's first own vertex
        int32_t Case = 0;
    };
    std::vector<TCubeEntry> FCubeCache;  // two layers of (W - 1) * (H - 1) cubes
};

} // namespace zyn
