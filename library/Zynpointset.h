// TZynPointSet: measured data shown as a mesh object. A height field over a regular grid or a
// cloud of scattered points, normalised into a box (the scale modes), resampled onto a grid
// with interpolation of empty cells (CalcGrid) or triangulated in the xy plane
// (CalcTriangulation). The points are read from and written to point-set grid files ("GEOS"),
// which also carry a point set's points beside a scene file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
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

// Parses a whole grid file held in memory. Nothing when the header is too short or holds another
// magic or version (LoadfromFile passes such a file over quietly; reading a scene reports it). A grid file that is damaged (a count
// that is negative or larger than the records present, an unknown record type, a value that is
// not finite) raises EReadError with the reason.
std::optional<TZynGridFileData> ReadGridFile(const uint8_t* Data, size_t Size);
// The same for a file; EFOpenError when it cannot be opened.
std::optional<TZynGridFileData> LoadGridFile(const std::string& FileName);

// The angle key of a point around (cx, cy), a cheap stand-in for its angle: 0 straight right,
// 100000 straight above, 200000 straight left, 300000 straight below (and 0 at (cx, cy)).
int32_t PseudoAngleKey(const TZynMathVector& P, double cx, double cy);
// +1 when a, b, c turn counterclockwise in xy, -1 when clockwise. On one line: -1 when a lies
// between b and c, +1 when b lies between a and c, 0 when c lies between a and b (or on b).
int32_t TurnDirection(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c);

// Triangulations of the points' xy positions: three point indices per triangle.
//
// TriangulateByPeeling peels the points' hull: the hull vertex farthest from the points'
// centroid is removed and the pocket it leaves is fanned from it, until three points remain. It
// returns no triangle where the peeling cannot triangulate the points (fewer than three points,
// points all on a line, two at one position, a point that is not finite, a pocket whose chain
// cannot be built) or where its triangles would not form a valid triangulation of the hull
// (IsHullTriangulation). It gives PeelInDistanceOrder's triangles, or PeelByPocketScans' where
// that declines.
std::vector<int32_t> TriangulateByPeeling(const TZynMathVector* Points, int32_t Count);
// The peeling built backwards in O(n log n): the points are inserted nearest to the centroid
// first into a growing hull, each fanned over the hull edges it sees, which are the peeling's
// steps in reverse where no two points are equally far. Valid by construction; no triangle
// where two points are equally far from the centroid, where a point on the way lies on the line
// of a hull edge, or the final hull is not strictly convex.
std::vector<int32_t> PeelInDistanceOrder(const TZynMathVector* Points, int32_t Count);
// The peeling step by step: the points are sorted by angle key around the centroid, their hull
// found by a Graham scan, and each pocket's chain scanned over its neighbours' key range (a
// pocket whose key range misses points inside it is covered from all its points). It returns
// the triangles only where they form a valid triangulation of the hull.
std::vector<int32_t> PeelByPocketScans(const TZynMathVector* Points, int32_t Count);
// A sweep in x: triangles covering the convex hull, counterclockwise; every point is a corner,
// except points at the xy position of an earlier one and points that are not finite. Points all
// on one line give no triangle.
std::vector<int32_t> TriangulateBySweep(const TZynMathVector* Points, int32_t Count);
// True when the triangles triangulate the convex hull of the points: no two points at one xy
// position, every point a corner, every triangle counterclockwise with positive area, no
// directed edge twice, an edge without its reverse only between neighbours on the hull's
// boundary (each of those once), and the areas adding up to the hull's.
bool IsHullTriangulation(const TZynMathVector* Points, int32_t Count, const std::vector<int32_t>& Triangles);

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
    // Triangles in xy by hull peeling (TriangulateByPeeling), or by the sweep where the peeling
    // gives none; fewer than three points change nothing.
    void CalcTriangulation();

    // Grid files. LoadfromFile returns true when it read the file; false, changing nothing, when
    // the file is no grid file (a short header, another magic or version). It raises EFOpenError
    // for a file it cannot open and EReadError for a damaged grid file, changing nothing.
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
        // v shifted by Min and divided by Range, axis by axis.
        TZynMathVector Apply(const TZynMathVector& v) const {
            return {(v.x - Min.x) / Range.x, (v.y - Min.y) / Range.y, (v.z - Min.z) / Range.z};
        }
    };
    TBox ScaleStep(const TZynMathVector* Values, int32_t Count, TZynScaleMode Mode);
    TBox ApplyScaleMode(TZynMathVector Min, TZynMathVector Range, TZynScaleMode Mode);
    void AddGridPoint(int32_t Col, int32_t Row, int32_t nx, int32_t ny, const TZynMathVector& Vertex);
    void FinishFill();
    int32_t GridIndex(int32_t Row, int32_t Col) const;
    void SetFilePoints(const TZynGridFileData& File);
    void ApplyGridFile(const TZynGridFileData& File);
    std::string ReadSideFile(const std::string& File, const std::string& Name);
    void RestoreGrid(TZynPSetMode AMode);

    TZynPSetMode FMode = mdArray;
    int32_t FGridSize[2] = {10, 10};
    std::unique_ptr<TZynVector> FScaleDims;
};

void ZynpointsetInitialization();

} // namespace zyn
