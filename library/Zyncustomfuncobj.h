// The function body: a mesh whose surface comes from two functions of a parameter. calcz gives a
// base point for each row (the stack direction), calcxy turns that base point into the surface
// point of each column (the slice direction). Both call user handlers here; rotation bodies and
// the 3D object override them. The row parameter runs from 0 to OverDraw, so a body can be made
// of several pieces along its length.
#pragma once

#include <cstdint>
#include <string>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

// Which parameter directions wrap around when the normals are computed.
enum TConnectMode { cmConnectNone, cmConnectX, cmConnectY, cmConnectBoth };
extern const std::string TConnectModeStr[4];

// A row or column function: (oldpoint, value) -> the new point. Events return nothing, so the
// handler stores its result in the last parameter, which holds oldpoint when it is called.
using Tfunction = TEvent<const TZynMathVector&, double, TZynMathVector&>;

class TZynCustomFuncObj : public TZynPrimitiveObj {
    VCL_CLASS(TZynCustomFuncObj, TZynPrimitiveObj)
public:
    explicit TZynCustomFuncObj(TComponent* AOwner);

    // Larger bodies are not built (they stay empty): the points must fit in memory and in the
    // 32-bit indices.
    static constexpr int64_t kMaxPoints = int64_t(1) << 22;

    Tfunction OnCalcXY;
    Tfunction OnCalcZ;
    TConnectMode ConnectMode = cmConnectNone;

    // None of the parameters marks the body for rebuilding: after the first build the
    // application calls Init itself. A count below 1 is stored as 1 (a zero count would divide
    // by zero while building).
    int32_t OverDraw() const { return FOverDraw; }
    int32_t Stacks() const { return FStacks; }
    int32_t Slices() const { return FSlices; }
    void SetOverDraw(int32_t Value);
    void SetStacks(int32_t Value);
    void SetSlices(int32_t Value);
    // Index 0 sets OnCalcXY, 1 OnCalcZ; other indices nothing.
    void SetOnCalc(int32_t Index, const Tfunction& Handler);

    // Rows (Stacks * OverDraw + 1) times columns (Slices + 1); INT64_MAX when that overflows.
    int64_t PointCount() const;

    virtual TZynMathVector calcz(const TZynMathVector& oldpoint, double value);
    virtual TZynMathVector calcxy(const TZynMathVector& oldpoint, double value);

    // Texture coordinate of a point in txStandard: (u / ScaleX - ShiftX, v / ScaleY - ShiftY);
    // a scale of 0 (or not a number) leaves its coordinate unscaled. Zero in other modes.
    TZynMathVector TextureIt(const TZynMathVector& point, double u, double v) const;
    // The face normal of the quad that starts at row i, column j (the quad before it for the
    // last row and column unless ConnectMode wraps that direction). Zero for counts below 1.
    TZynMathVector CalcNormal(int32_t i, int32_t stacks, int32_t j, int32_t slices);

    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void InitPoints() override;
    void InitPrimitives() override;

protected:
    // Whether the body calls the handler of SetOnCalc's index (a descendant that replaces
    // calcxy or calcz never calls that handler).
    virtual bool UsesHandler(int32_t Index) const;

private:
    struct TPair {
        int32_t first, second;
    };
    TPair RowPair(int32_t i, int64_t rows) const;
    TPair ColumnPair(int32_t j, int32_t slices) const;
    TZynMathVector CallHandler(const Tfunction& Handler, const TZynMathVector& oldpoint, double value);
    void ReportLostHandlers(IZynExchange* Exchange) const;

    int32_t FOverDraw = 1;
    int32_t FStacks = 10;
    int32_t FSlices = 10;
};

} // namespace zyn
