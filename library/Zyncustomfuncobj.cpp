/*
 * Builds a function body's mesh by sampling two handlers on a grid of rows and columns. It also
 * turns that grid into quad strips and stores its counts and connect mode in scene files. calcz
 * chains a base point from row to row, and calcxy turns each base point into one point per column.
 * RowPair and ColumnPair choose which neighbouring samples give each point its face normal, and
 * ConnectMode decides whether they wrap. InitPoints must run before InitPrimitives: the strips are
 * only built when the point count matches PointCount.
 */
#include "Zyncustomfuncobj.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Zynpersist.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// Names in enum order, so addtag and getenums map each name to its TConnectMode value.
const std::string TConnectModeStr[4] = {"cmConnectNone", "cmConnectX", "cmConnectY", "cmConnectBoth"};

// Both properties go through the setters, so a published value below 1 is stored as 1.
VCL_IMPLEMENT_CLASS_PROPS(TZynCustomFuncObj, TZynPrimitiveObj, [](TPropertyBuilder<TZynCustomFuncObj>& p) {
    p.Integer("Slices", &TZynCustomFuncObj::Slices, &TZynCustomFuncObj::SetSlices);
    p.Integer("Stacks", &TZynCustomFuncObj::Stacks, &TZynCustomFuncObj::SetStacks);
})

namespace {

// Indexed like SetOnCalc and the handler array in ReportLostHandlers.
const char* const kHandlerNames[2] = {"OnCalcXY", "OnCalcZ"};

bool ConnectsRows(TConnectMode m) { return m == cmConnectX || m == cmConnectBoth; }
bool ConnectsColumns(TConnectMode m) { return m == cmConnectY || m == cmConnectBoth; }

// The normal of the triangle a, b, c as ZynMathNormalVector computes it with its flag set.
TZynMathVector FaceNormal(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c) {
    TZynMathVector n{};
    ZynMathNormalVector(a, b, c, true, n);
    return n;
}

// A texture scale that divides: 0 and NaN leave the coordinate unscaled.
double Divisor(double scale) { return (scale == 0 || std::isnan(scale)) ? 1.0 : scale; }

} // namespace

TZynCustomFuncObj::TZynCustomFuncObj(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {
    FOverDraw = 1;
    FStacks = 10;
    FSlices = 10;
}

void TZynCustomFuncObj::SetOverDraw(int32_t Value) { FOverDraw = std::max(Value, 1); }
void TZynCustomFuncObj::SetStacks(int32_t Value) { FStacks = std::max(Value, 1); }
void TZynCustomFuncObj::SetSlices(int32_t Value) { FSlices = std::max(Value, 1); }

void TZynCustomFuncObj::SetOnCalc(int32_t Index, const Tfunction& Handler) {
    if (Index == 0) OnCalcXY = Handler;
    else if (Index == 1) OnCalcZ = Handler;
}

int64_t TZynCustomFuncObj::PointCount() const {
    // Both factors are at most 2^31 - 1, so the product cannot overflow; the multiplication by
    // columns is checked first. Example: 10 stacks, overdraw 1 and 10 slices give 11 * 11 = 121
    // points.
    const int64_t rows = static_cast<int64_t>(FStacks) * FOverDraw + 1;  // below 2^62
    const int64_t columns = static_cast<int64_t>(FSlices) + 1;
    return rows > INT64_MAX / columns ? INT64_MAX : rows * columns;
}

// The base body calls both handlers, so a save reports each assigned one.
bool TZynCustomFuncObj::UsesHandler(int32_t) const { return true; }

// An exception out of a handler never leaves the body: that sample keeps oldpoint.
TZynMathVector TZynCustomFuncObj::CallHandler(const Tfunction& Handler, const TZynMathVector& oldpoint,
                                              double value) {
    if (!Handler) return oldpoint;
    // Starts as oldpoint, so a handler that writes nothing leaves the sample where it was.
    TZynMathVector result = oldpoint;
    try {
        Handler(oldpoint, value, result);
    } catch (...) {
        return oldpoint;
    }
    return result;
}

TZynMathVector TZynCustomFuncObj::calcz(const TZynMathVector& oldpoint, double value) {
    return CallHandler(OnCalcZ, oldpoint, value);
}

TZynMathVector TZynCustomFuncObj::calcxy(const TZynMathVector& oldpoint, double value) {
    return CallHandler(OnCalcXY, oldpoint, value);
}

TZynMathVector TZynCustomFuncObj::TextureIt(const TZynMathVector&, double u, double v) const {
    const TZynTextureFlags& tf = *TextureFlags();
    if (tf.Mode != txStandard) return ZEROVEC;
    return {u / Divisor(tf.ScaleX) - tf.ShiftX, v / Divisor(tf.ScaleY) - tf.ShiftY, 0};
}

// ---------------------------------------------------------------------------------------------
// Normals

// The two rows whose band gives row i its normal; rows = Stacks * OverDraw >= 1.
TZynCustomFuncObj::TPair TZynCustomFuncObj::RowPair(int32_t i, int64_t rows) const {
    // Wrapping, with rows 10: row 9 pairs with row 0, and row 10 becomes {0, 1}. Without wrapping,
    // the last row 10 borrows the band {8, 9} before it.
    if (ConnectsRows(ConnectMode))
        return {static_cast<int32_t>(i % rows), static_cast<int32_t>((static_cast<int64_t>(i) + 1) % rows)};
    if (static_cast<int64_t>(i) + 1 >= rows)
        return {static_cast<int32_t>(rows - 2), static_cast<int32_t>(rows - 1)};
    return {i, i + 1};
}

TZynCustomFuncObj::TPair TZynCustomFuncObj::ColumnPair(int32_t j, int32_t slices) const {
    if (ConnectsColumns(ConnectMode))
        return {j % slices, static_cast<int32_t>((static_cast<int64_t>(j) + 1) % slices)};
    // With 10 slices, column 10 takes the band {9, 10} unless columns wrap, where 10 becomes {0,
    // 1} and 9 becomes {9, 0}.
    if (j >= slices) return {slices - 1, slices};
    return {j, j + 1};
}

TZynMathVector TZynCustomFuncObj::CalcNormal(int32_t i, int32_t stacks, int32_t j, int32_t slices) {
    const int64_t rows = static_cast<int64_t>(stacks) * FOverDraw;
    if (stacks < 1 || slices < 1) return ZEROVEC;
    const TPair k = RowPair(i, rows);
    const TPair m = ColumnPair(j, slices);
    // Each band starts from the fixed base {0, 0, 1}, not from the chained row point, so a normal
    // does not depend on the rows before it.
    const TZynMathVector z0 = calcz({0, 0, 1}, static_cast<double>(k.first) / stacks);
    const TZynMathVector z1 = calcz(z0, static_cast<double>(k.second) / stacks);
    const TZynMathVector a = calcxy(z0, static_cast<double>(m.second) / slices);
    const TZynMathVector b = calcxy(z0, static_cast<double>(m.first) / slices);
    const TZynMathVector c = calcxy(z1, static_cast<double>(m.second) / slices);
    return FaceNormal(a, b, c);
}

// ---------------------------------------------------------------------------------------------
// Building

// Row by row: the row's base point, then for its normals the two base points of its band and
// their column samples, each computed once for the row (the same samples CalcNormal takes),
// then the points. The handlers are called once per distinct sample of a row.
void TZynCustomFuncObj::InitPoints() {
    // Nothing is built, and InitPrimitives then finds no matching points.
    if (PointCount() > kMaxPoints) return;
    TZynPrimitivePoints* points = Points();
    points->SetSize(static_cast<int32_t>(PointCount()));
    const int32_t S = FSlices, T = FStacks;
    const int64_t rows = static_cast<int64_t>(T) * FOverDraw;
    std::vector<TZynMathVector> band0(static_cast<size_t>(S) + 1), band1(static_cast<size_t>(S) + 1);
    // The row base points chain: each calcz gets the previous row's result. Row 0 therefore calls
    // calcz twice at value 0, first from the zero vector.
    TZynMathVector z = calcz(ZEROVEC, 0);
    // The bound is inclusive, giving rows + 1 rows. The kMaxPoints check keeps i within int32_t.
    for (int32_t i = 0; i <= rows; ++i) {
        z = calcz(z, static_cast<double>(i) / T);
        const TPair k = RowPair(i, rows);
        const TZynMathVector z0 = calcz({0, 0, 1}, static_cast<double>(k.first) / T);
        const TZynMathVector z1 = calcz(z0, static_cast<double>(k.second) / T);
        // Sampling both band rows once per row costs 2 (S + 1) calcxy calls, instead of three per
        // point as CalcNormal would need.
        for (int32_t m = 0; m <= S; ++m) {
            band0[static_cast<size_t>(m)] = calcxy(z0, static_cast<double>(m) / S);
            band1[static_cast<size_t>(m)] = calcxy(z1, static_cast<double>(m) / S);
        }
        for (int32_t j = 0; j <= S; ++j) {
            const TZynMathVector p = calcxy(z, static_cast<double>(j) / S);
            // u runs from 1 at column 0 down to 0 at column S. v is (i + 1) / T, so with T = 10
            // row 0 gets 0.1 and row 10 gets 1.1.
            const TZynMathVector texture =
                TextureIt(p, static_cast<double>(S - j) / S, static_cast<double>(i + 1) / T);
            const TPair m = ColumnPair(j, S);
            // The same three samples CalcNormal(i, T, j, S) takes, so both give the same normal.
            const TZynMathVector normal = FaceNormal(band0[static_cast<size_t>(m.second)],
                                                     band0[static_cast<size_t>(m.first)],
                                                     band1[static_cast<size_t>(m.second)]);
            const int32_t index = points->Add(p, normal, texture);
            points->SetFlag(index, pfShareNormal, true);
            points->SetFlag(index, pfWeld, true);
            CalcTexturePoint(index);
        }
    }
}

// One quad strip per band of rows.
void TZynCustomFuncObj::InitPrimitives() {
    // Earlier arrays are dropped first, so a rebuild does not add strips to the old ones.
    DeletePrimitiveArray(0, GetPrimitiveCount());
    // Points left from other counts, or never built, give no strips, so the indices below never
    // leave the point array.
    if (Points()->Count() == 0 || Points()->Count() != PointCount()) return;
    const int32_t columns = FSlices + 1;
    const int32_t rows = FStacks * FOverDraw;
    // Strip i interleaves row i and row i + 1. With 11 columns, strip 0 reads 0, 11, 1, 12 up to
    // 10, 21.
    for (int32_t i = 0; i < rows; ++i) {
        TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_QUAD_STRIP));
        strip->SetSize(2 * columns);
        for (int32_t n = 0; n < columns; ++n) {
            strip->AddIndex(i * columns + n);
            strip->AddIndex((i + 1) * columns + n);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Scene file

void TZynCustomFuncObj::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "overdraw", FOverDraw, 1);
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    persist::WriteInt(Exchange, "stacks", FStacks, 10);
    Exchange->addtag("ConnectMode", static_cast<int32_t>(ConnectMode), TConnectModeStr,
                     HighOf(TConnectModeStr));
    // Runs after the values are written, so a failed report still leaves them in the file.
    ReportLostHandlers(Exchange);
}

// A scene file holds no handlers: a body that needs one and is not stored with its built
// geometry (smAll) loads without it, which the save reports.
void TZynCustomFuncObj::ReportLostHandlers(IZynExchange* Exchange) const {
    // With smAll the built geometry is stored, so no handler is needed to load it.
    if (StoreMode == smAll) return;
    const Tfunction* handlers[2] = {&OnCalcXY, &OnCalcZ};
    for (int32_t index = 0; index < 2; ++index)
        if (handlers[index]->Assigned() && UsesHandler(index))
            Exchange->Error(20, Format("%s: the %s handler is not stored in the scene file; the body "
                                       "loads without it.",
                                       ObjectName, kHandlerNames[index]));
}

void TZynCustomFuncObj::ReadValues(IZynExchange* Exchange) {
    // stored is the member that set sets; read before the set, it is the default of a missing count.
    auto readCount = [&](const char* name, void (TZynCustomFuncObj::*set)(int32_t), const int32_t& stored) {
        const int32_t value = persist::ReadInt(Exchange, name, stored);
        (this->*set)(value);
        if (stored != value)
            Exchange->Error(20, Format("%s: %s %d is out of range; %d is used.", ObjectName, name, value,
                                       stored));
    };
    // All three counts are read before the size check below, which needs their final values.
    readCount("overdraw", &TZynCustomFuncObj::SetOverDraw, FOverDraw);
    readCount("slices", &TZynCustomFuncObj::SetSlices, FSlices);
    readCount("stacks", &TZynCustomFuncObj::SetStacks, FStacks);
    ConnectMode = static_cast<TConnectMode>(
        Exchange->getenums("ConnectMode", TConnectModeStr, HighOf(TConnectModeStr)));
    // This only reports; InitPoints refuses to build such a body.
    if (PointCount() > kMaxPoints)
        Exchange->Error(20, Format("%s: %d slices and %d stacks with overdraw %d make too many points; "
                                   "the body stays empty.",
                                   ObjectName, FSlices, FStacks, FOverDraw));
    // The base values are read last, after the counts and ConnectMode are in place.
    TZynPrimitiveObj::ReadValues(Exchange);
}

} // namespace zyn
