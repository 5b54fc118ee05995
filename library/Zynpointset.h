// TZynPointSet: measured data shown as a mesh object. A height field over a regular grid or a
// cloud of scattered points, normalised into a box (the scale modes), resampled onto a grid
// with interpolation of empty cells (CalcGrid) or triangulated in the xy plane
// (CalcTriangulation). The points are read from and written to point-set grid files ("GEOS"),
// which also carry a point set's points beside a scene file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

enum TZynPSetMode { mdArray, mdOnlyZ, mdPoints };
extern const std::string TZynPSetModeStr[3];

enum TZynScaleMode { smNoScale, smProportional, smEqualize };
extern const std::string TZynScaleModeStr[3];

// The content of a point-set grid file: the data box of the header in file units and the
// records as read (before any scaling).
struct TZynGridFileData {
    TZynMathVector Origin;
    TZynMathVector Range;  // z already in the units of the records (the header stores it / 10)
    std::vector<TZynMathVector> Records;
};

// Parses a whole grid file held in memory. A file that is not a valid grid file (short header,
// wrong magic or version, a count that is negative or larger than the records present, an
// unknown record type, a value that is not finite) raises EReadError with the reason.
TZynGridFileData ReadGridFile(const uint8_t* Data, size_t Size);
// The same for a file; EFOpenError when it cannot be opened.
TZynGridFileData LoadGridFile(const std::string& FileName);

// Triangles (three point indices each, counterclockwise in xy) covering the convex hull of the
// points' xy positions; every point is a corner, except points at the xy position of an
// earlier one and points that are not finite. Points all on one line give no triangle.
std::vector<int32_t> TriangulateXY(const TZynMathVector* Points, int32_t Count);

class TZynPointSet : public TZynPrimitiveObj {
    VCL_CLASS(TZynPointSet, TZynPrimitiveObj)
public:
    explicit TZynPointSet(TComponent* AOwner);
    ~TZynPointSet() override;

    TZynPSetMode Mode() const { return FMode; }
    void SetMode(TZynPSetMode Value);
    int32_t GridSizeX() const { return FGridSize[0]; }
    int32_t GridSizeY() const { return FGridSize[1]; }
    void SetSize(int32_t Index, int32_t Value);  // index 0: x, any other: y; below 1 becomes 1
    void SetGridSizeX(int32_t Value) { SetSize(0, Value); }
    void SetGridSizeY(int32_t Value) { SetSize(1, Value); }
    bool Interpolate = true;
    TZynScaleMode ScaleMode = smProportional;
    TZynScaleMode GetScaleMode() const { return ScaleMode; }
    void SetScaleMode(TZynScaleMode Value) { ScaleMode = Value; }
    bool GetInterpolate() const { return Interpolate; }
    void SetInterpolate(bool Value) { Interpolate = Value; }
    TZynVector* ScaleDims() const { return FScaleDims.get(); }
    void SetScaleDims(TZynVector* Value);  // positive components only; nullptr ignored

    int32_t DataSizeX = 0;
    int32_t DataSizeY = 0;
    TZynMathVector DataOrigin{0, 0, 0};
    TZynMathVector DataRange{0, 0, 0};

    // Data in. Kind 0 reads 32-bit integers, 1 doubles, anything else zeros.
    void SetIntArray(const int32_t* Data, int32_t nx, int32_t ny, TZynPSetMode AMode);
    void SetArray(const double* Data, int32_t nx, int32_t ny, TZynPSetMode AMode);
    void InitArray(const void* Data, int32_t nx, int32_t ny, int32_t Kind, TZynPSetMode AMode);

    // Single points. 1d: point i; 2d: row i, column j of the current grid.
    TZynMathVector GetData1d(int32_t i) const;
    void SetData1d(int32_t i, const TZynMathVector& v);
    TZynMathVector GetData2d(int32_t i, int32_t j) const;
    void SetData2d(int32_t i, int32_t j, const TZynMathVector& v);

    void ScaleData();
    void CalcGrid();
    void CalcTriangulation();

    // Grid files. LoadfromFile raises EFOpenError for a file it cannot open and EReadError for
    // one that is not a valid grid file; the point set is then unchanged. It returns true.
    bool LoadfromFile(const std::string& FileName);
    void SavetoFile(const std::string& FileName);

    void InitPoints() override {}
    void InitPrimitives() override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

private:
    struct TBox {
        TZynMathVector Min, Range;  // the divisor per axis (never 0)
    };
    TBox ScaleStep(const TZynMathVector* Values, int32_t Count, TZynScaleMode Mode);
    TBox ApplyScaleMode(TZynMathVector Min, TZynMathVector Range, TZynScaleMode Mode);
    void AddGridPoint(int32_t Col, int32_t Row, int32_t nx, int32_t ny, const TZynMathVector& Vertex);
    void FinishFill();
    int32_t GridIndex(int32_t Row, int32_t Col) const;
    void ApplyGridFile(const TZynGridFileData& File);
    void RestoreGrid(TZynPSetMode AMode);

    TZynPSetMode FMode = mdArray;
    int32_t FGridSize[2] = {10, 10};
    std::unique_ptr<TZynVector> FScaleDims;
};

void ZynpointsetInitialization();

} // namespace zyn
