#include "Zynpointset.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "Zynpersist.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const std::string TZynPSetModeStr[3] = {"mdArray", "mdOnlyZ", "mdPoints"};
const std::string TZynScaleModeStr[3] = {"smNoScale", "smProportional", "smEqualize"};

VCL_IMPLEMENT_CLASS_PROPS(TZynPointSet, TZynPrimitiveObj, [](TPropertyBuilder<TZynPointSet>& p) {
    p.Enum("Mode", &TZynPointSet::Mode, &TZynPointSet::SetMode,
           {std::begin(TZynPSetModeStr), std::end(TZynPSetModeStr)}, mdArray);
    p.Integer("GridSizeX", &TZynPointSet::GridSizeX, &TZynPointSet::SetGridSizeX, 10);
    p.Integer("GridSizeY", &TZynPointSet::GridSizeY, &TZynPointSet::SetGridSizeY, 10);
    p.Bool("Interpolate", &TZynPointSet::GetInterpolate, &TZynPointSet::SetInterpolate);
    p.Enum("ScaleMode", &TZynPointSet::GetScaleMode, &TZynPointSet::SetScaleMode,
           {std::begin(TZynScaleModeStr), std::end(TZynScaleModeStr)});
    p.Object("ScaleDims", &TZynPointSet::ScaleDims, TZynVector::StaticClass());
})

namespace {

// A grid larger than this is not built: its points must fit in memory and in 32-bit indices.
constexpr int64_t kMaxGridPoints = int64_t(1) << 22;

constexpr size_t kHeaderSize = 48;

double Component(const TZynMathVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
double& Component(TZynMathVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Position of node i of n along an axis of length 1 (a single node lies at 0).
double GridFraction(int32_t i, int32_t n) { return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0; }

int32_t ReadInt32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<int32_t>(v);
}

double ReadDouble(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutDouble(std::vector<uint8_t>& out, double value) {
    uint64_t v;
    std::memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void BadGridFile(const std::string& Why) { throw EReadError("Invalid grid file: " + Why); }

} // namespace

std::optional<TZynGridFileData> LoadGridFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    const int64_t size = stream.Size();
    // Records are at least 12 bytes: a count that fits in 32 bits bounds the useful size.
    if (size < 0 || size > int64_t(kHeaderSize) + int64_t(24) * std::numeric_limits<int32_t>::max())
        BadGridFile("the file is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) stream.ReadBuffer(bytes.data(), size);
    return ReadGridFile(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Grid file

std::optional<TZynGridFileData> ReadGridFile(const uint8_t* Data, size_t Size) {
    if (Size < kHeaderSize || std::memcmp(Data, "GEOS", 4) != 0 || ReadInt32(Data + 12) != 1)
        return std::nullopt;
    const bool ints = std::memcmp(Data + 44, "INT4", 4) == 0;
    if (!ints && std::memcmp(Data + 44, "DBL8", 4) != 0) BadGridFile("unknown record type");
    const int32_t count = ReadInt32(Data + 40);
    const size_t recordSize = ints ? 12 : 24;
    if (count < 0 || static_cast<size_t>(count) > (Size - kHeaderSize) / recordSize)
        BadGridFile(Format("the count %d does not match the records in the file", count));

    TZynGridFileData file;
    const double unit = ints ? 1.0 : 100.0;  // double files store the box in hundredths
    for (int k = 0; k < 3; ++k) {
        Component(file.Origin, k) = ReadInt32(Data + 16 + 8 * k) / unit;
        Component(file.Range, k) = ReadInt32(Data + 20 + 8 * k) / unit;
    }
    // The z range is stored at a tenth of the scale of the other axes; bringing it to the
    // records' units here lets every scale mode treat z like x and y.
    file.Range.z *= 10;
    // A box of no extent (also a tiny one that rounded to 0) scales by 1, like the scale step.
    for (int k = 0; k < 3; ++k)
        if (Component(file.Range, k) == 0) Component(file.Range, k) = 1;

    file.Records.resize(static_cast<size_t>(count));
    const uint8_t* p = Data + kHeaderSize;
    for (TZynMathVector& r : file.Records) {
        if (ints) r = {double(ReadInt32(p)), double(ReadInt32(p + 4)), double(ReadInt32(p + 8))};
        else r = {ReadDouble(p), ReadDouble(p + 8), ReadDouble(p + 16)};
        if (!FiniteVector(r)) BadGridFile("a record holds a value that is not a finite number");
        p += recordSize;
    }
    return file;
}

// ---------------------------------------------------------------------------------------------
// Construction and settings

TZynPointSet::TZynPointSet(TComponent* AOwner)
    : TZynPrimitiveObj(AOwner), FScaleDims(std::make_unique<TZynVector>()) {
    FScaleDims->SetValues(1, 1, 0.1f);
}

TZynPointSet::~TZynPointSet() = default;

void TZynPointSet::SetSize(int32_t Index, int32_t Value) {
    FGridSize[Index == 0 ? 0 : 1] = std::max(Value, 1);
}

void TZynPointSet::SetScaleDims(TZynVector* Value) {
    if (!Value) return;
    if (Value->X() > 0) FScaleDims->SetX(Value->X());
    if (Value->Y() > 0) FScaleDims->SetY(Value->Y());
    if (Value->Z() > 0) FScaleDims->SetZ(Value->Z());
}

void TZynPointSet::SetMode(TZynPSetMode Value) {
    if ((Value == mdArray || Value == mdOnlyZ) && FMode == mdPoints) CalcGrid();
    ClearPrimitives();
    FMode = Value;
    InitPrimitives();
}

// ---------------------------------------------------------------------------------------------
// Scaling and filling

// Finds the box of the values and records it in DataOrigin and DataRange by the scale mode;
// returns what each value is shifted and divided by.
TZynPointSet::TBox TZynPointSet::ScaleStep(const TZynMathVector* Values, int32_t Count, TZynScaleMode Mode) {
    TZynMathVector lo, R;
    for (int k = 0; k < 3; ++k) {
        double mn = std::numeric_limits<double>::infinity(), mx = -mn;
        for (int32_t i = 0; i < Count; ++i) {
            const double v = Component(Values[i], k);
            if (!std::isfinite(v)) continue;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        if (mn > mx) mn = mx = 0;  // no finite value on this axis
        Component(lo, k) = mn;
        double r = (mx - mn) / Component(FScaleDims->GetAsMathVector(), k);
        if (r == 0 || !std::isfinite(r)) r = 1;
        Component(R, k) = r;
    }
    return ApplyScaleMode(lo, R, Mode);
}

// Records the data box by the scale mode and turns the box (Min, Range) into what every value
// is shifted and divided by: proportional scaling divides all axes by the largest range, no
// scaling passes the values unchanged.
TZynPointSet::TBox TZynPointSet::ApplyScaleMode(TZynMathVector Min, TZynMathVector Range, TZynScaleMode Mode) {
    DataOrigin = {0, 0, 0};
    DataRange = {1, 1, 1};
    if (Mode == smProportional) {
        const double m = std::max({Range.x, Range.y, Range.z});
        DataRange = {Range.x / m, Range.y / m, Range.z / m};
        Range = {m, m, m};
    } else if (Mode == smNoScale) {
        DataOrigin = Min;
        DataRange = Range;
        Range = {1, 1, 1};
        Min = {0, 0, 0};
    }
    return {Min, Range};
}

void TZynPointSet::SetIntArray(const int32_t* Data, int32_t nx, int32_t ny, TZynPSetMode AMode) {
    InitArray(Data, nx, ny, 0, AMode);
}

void TZynPointSet::SetArray(const double* Data, int32_t nx, int32_t ny, TZynPSetMode AMode) {
    InitArray(Data, nx, ny, 1, AMode);
}

void TZynPointSet::AddGridPoint(int32_t Col, int32_t Row, int32_t nx, int32_t ny,
                                const TZynMathVector& Vertex) {
    Points()->Add(Vertex, {0, 0, 1}, {GridFraction(Col, nx), GridFraction(Row, ny), 0});
}

void TZynPointSet::InitArray(const void* Data, int32_t nx, int32_t ny, int32_t Kind, TZynPSetMode AMode) {
    if (nx <= 0 || ny <= 0 || (!Data && Kind >= 0 && Kind <= 1)) return;
    const int64_t n = int64_t(nx) * ny;
    if (n > std::numeric_limits<int32_t>::max() / 3) return;
    const int32_t count = static_cast<int32_t>(n);
    auto value = [Data, Kind](size_t i) {
        return Kind == 0 ? static_cast<const int32_t*>(Data)[i] : Kind == 1 ? static_cast<const double*>(Data)[i] : 0.0;
    };
    // Grids of z values only keep x and y at 0 here: their axes get no extent of their own.
    std::vector<TZynMathVector> data(static_cast<size_t>(count));
    for (size_t o = 0; o < data.size(); ++o)
        data[o] = AMode == mdOnlyZ ? TZynMathVector{0, 0, value(o)}
                                   : TZynMathVector{value(3 * o), value(3 * o + 1), value(3 * o + 2)};

    if (AMode != mdPoints) {
        FGridSize[0] = nx;
        FGridSize[1] = ny;
    }
    DataSizeX = nx;
    DataSizeY = ny;
    ClearAll();
    Points()->SetSize(count);
    // z values alone have no proportional variant.
    const TBox box = ScaleStep(data.data(), count, AMode == mdOnlyZ && ScaleMode == smProportional ? smEqualize : ScaleMode);
    for (int32_t o = 0; o < count; ++o) {
        const int32_t c = o % nx, r = o / nx;
        const TZynMathVector& v = data[static_cast<size_t>(o)];
        const TZynMathVector s = box.Apply(v);
        if (AMode == mdOnlyZ) AddGridPoint(c, r, nx, ny, {GridFraction(c, nx), GridFraction(r, ny), s.z});
        else AddGridPoint(c, r, nx, ny, s);
    }
    FMode = AMode;
    FinishFill();
}

void TZynPointSet::FinishFill() {
    InitPrimitives();
    if (AutoCalcNormals) CalcNormals();
    CalcTexture();
    Inited = true;
}

void TZynPointSet::ScaleData() {
    TZynPrimitivePoints* points = Points();
    if (!points->Defined(daVertex)) return;
    const TBox box = ScaleStep(points->Vertices(), points->Count(), ScaleMode);
    if (ScaleMode == smNoScale) return;
    TZynMathVector* v = points->Vertices();
    for (int32_t i = 0; i < points->Count(); ++i) v[i] = box.Apply(v[i]);
}

// ---------------------------------------------------------------------------------------------
// Single points

int32_t TZynPointSet::GridIndex(int32_t Row, int32_t Col) const {
    if (Row < 0 || Col < 0 || Col >= DataSizeX || Row >= std::max(DataSizeY, 1)) return -1;
    return Row * DataSizeX + Col;
}

TZynMathVector TZynPointSet::GetData1d(int32_t i) const {
    if (i < 0 || i >= Points()->Count() || !Points()->Defined(daVertex)) return ZEROVEC;
    return Points()->Vertices()[i];
}

void TZynPointSet::SetData1d(int32_t i, const TZynMathVector& v) {
    if (i < 0 || i >= Points()->Count() || !Points()->Defined(daVertex)) return;
    Points()->Vertices()[i] = v;
}

TZynMathVector TZynPointSet::GetData2d(int32_t i, int32_t j) const { return GetData1d(GridIndex(i, j)); }

void TZynPointSet::SetData2d(int32_t i, int32_t j, const TZynMathVector& v) { SetData1d(GridIndex(i, j), v); }

// ---------------------------------------------------------------------------------------------
// Primitives

void TZynPointSet::InitPrimitives() {
    const int32_t count = Points()->Count();
    if (FMode == mdPoints || DataSizeY <= 1) {
        TZynPrimitiveArray* array = GetPrimitive(AddPrimitiveArray(FMode == mdPoints ? GL_POINTS : GL_LINE_STRIP));
        array->SetSize(count);
        for (int32_t i = 0; i < count; ++i) array->AddIndex(i);
        return;
    }
    for (int32_t r = 0; r + 1 < DataSizeY; ++r) {
        TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_TRIANGLE_STRIP));
        strip->SetSize(2 * DataSizeX);
        for (int32_t c = 0; c < DataSizeX; ++c) {
            const int64_t a = int64_t(r) * DataSizeX + c, b = a + DataSizeX;
            if (a < count) strip->AddIndex(static_cast<int32_t>(a));
            if (b < count) strip->AddIndex(static_cast<int32_t>(b));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Regridding

namespace {

// Sums over runs of one column or one row of the cells, for the ring search of the
// interpolation: each side of a ring is one such run.
class TCellSums {
public:
    TCellSums(int32_t gx, int32_t gy, const std::vector<int32_t>& count, const std::vector<double>& zsum)
        : FGX(gx), FGY(gy), FRowZ(Prefix(gx, gy, count, zsum, true, false)),
          FRowN(Prefix(gx, gy, count, zsum, true, true)), FColZ(Prefix(gx, gy, count, zsum, false, false)),
          FColN(Prefix(gx, gy, count, zsum, false, true)) {}

    // Cells (i, j0 .. j1) of column i, clipped to the grid.
    void Column(int32_t i, int32_t j0, int32_t j1, double& z, double& n) const {
        j0 = std::max(j0, 0);
        j1 = std::min(j1, FGY - 1);
        if (j0 > j1) return;
        const size_t base = static_cast<size_t>(i) * (FGY + 1);
        z += FColZ[base + j1 + 1] - FColZ[base + j0];
        n += FColN[base + j1 + 1] - FColN[base + j0];
    }
    // Cells (i0 .. i1, j) of row j, clipped to the grid.
    void Row(int32_t j, int32_t i0, int32_t i1, double& z, double& n) const {
        i0 = std::max(i0, 0);
        i1 = std::min(i1, FGX - 1);
        if (i0 > i1) return;
        const size_t base = static_cast<size_t>(j) * (FGX + 1);
        z += FRowZ[base + i1 + 1] - FRowZ[base + i0];
        n += FRowN[base + i1 + 1] - FRowN[base + i0];
    }

private:
    static std::vector<double> Prefix(int32_t gx, int32_t gy, const std::vector<int32_t>& count,
                                      const std::vector<double>& zsum, bool rows, bool counts) {
        const int32_t lines = rows ? gy : gx, length = rows ? gx : gy;
        std::vector<double> p(static_cast<size_t>(lines) * (length + 1));
        for (int32_t l = 0; l < lines; ++l)
            for (int32_t t = 0; t < length; ++t) {
                const size_t cell = rows ? static_cast<size_t>(l) * gx + t : static_cast<size_t>(t) * gx + l;
                const double v = count[cell] > 0 ? (counts ? count[cell] : zsum[cell]) : 0.0;
                const size_t at = static_cast<size_t>(l) * (length + 1) + t;
                p[at + 1] = p[at] + v;
            }
        return p;
    }

    int32_t FGX, FGY;
    std::vector<double> FRowZ, FRowN, FColZ, FColN;
};

// For every cell, the ring distance at which each side of the interpolation's square rings
// first meets a cell with data points (0: never). The west side of cell (i, j) at distance d is
// column i - d, rows j - d + 1 .. j + d; a data cell (c, r) lies on it for d = i - c exactly
// when c + r <= i + j and r - c >= j - i + 1. So the answer is the largest such c, found for
// all cells in one sweep over the anti-diagonals c + r with a prefix-maximum tree over r - c.
// The other sides are the west side of the grid turned: east by a half turn, south and north
// by transposing and mirroring.
class TSideRings {
public:
    TSideRings(int32_t gx, int32_t gy, const std::vector<int32_t>& count) : FGX(gx) {
        const size_t cells = count.size();
        auto has = [&](int32_t x, int32_t y) { return count[static_cast<size_t>(y) * gx + x] > 0; };
        for (auto* side : {&FWest, &FEast, &FSouth, &FNorth}) side->assign(cells, 0);
        Sweep(gx, gy, [&](int32_t c, int32_t r) { return has(c, r); },
              [&](int32_t i, int32_t j, int32_t d) { FWest[Cell(i, j)] = d; });
        Sweep(gx, gy, [&](int32_t c, int32_t r) { return has(gx - 1 - c, gy - 1 - r); },
              [&](int32_t i, int32_t j, int32_t d) { FEast[Cell(gx - 1 - i, gy - 1 - j)] = d; });
        Sweep(gy, gx, [&](int32_t c, int32_t r) { return has(gx - 1 - r, c); },
              [&](int32_t i, int32_t j, int32_t d) { FSouth[Cell(gx - 1 - j, i)] = d; });
        Sweep(gy, gx, [&](int32_t c, int32_t r) { return has(r, gy - 1 - c); },
              [&](int32_t i, int32_t j, int32_t d) { FNorth[Cell(j, gy - 1 - i)] = d; });
    }

    int32_t West(size_t k) const { return FWest[k]; }
    int32_t East(size_t k) const { return FEast[k]; }
    int32_t South(size_t k) const { return FSouth[k]; }
    int32_t North(size_t k) const { return FNorth[k]; }

private:
    size_t Cell(int32_t x, int32_t y) const { return static_cast<size_t>(y) * FGX + x; }

    // The west side on a w x h grid; has(c, r) tells the data cells, store(i, j, d) takes the
    // answer of each cell without data.
    template <class Has, class Store>
    static void Sweep(int32_t w, int32_t h, Has has, Store store) {
        const int32_t n = w + h - 1;  // r - c runs over -(w - 1) .. h - 1, stored as h - 1 - (r - c)
        std::vector<int32_t> tree(static_cast<size_t>(n) + 1, -1);  // prefix maxima of c
        auto insert = [&](int32_t at, int32_t c) {
            for (int32_t t = at + 1; t <= n; t += t & -t) tree[static_cast<size_t>(t)] = std::max(tree[static_cast<size_t>(t)], c);
        };
        auto query = [&](int32_t upTo) {
            int32_t best = -1;
            for (int32_t t = std::min(upTo, n - 1) + 1; t > 0; t -= t & -t) best = std::max(best, tree[static_cast<size_t>(t)]);
            return best;
        };
        for (int32_t u = 0; u <= w + h - 2; ++u) {
            const int32_t c0 = std::max(0, u - (h - 1)), c1 = std::min(w - 1, u);
            for (int32_t c = c0; c <= c1; ++c)
                if (has(c, u - c)) insert(h - 1 - (u - 2 * c), c);
            for (int32_t i = c0; i <= c1; ++i) {
                const int32_t j = u - i;
                if (has(i, j)) continue;
                const int32_t upTo = h - 1 - (j - i + 1);
                const int32_t c = upTo >= 0 ? query(upTo) : -1;
                store(i, j, c >= 0 ? i - c : 0);
            }
        }
    }

    int32_t FGX;
    std::vector<int32_t> FWest, FEast, FSouth, FNorth;
};

} // namespace

void TZynPointSet::CalcGrid() {
    const int32_t GX = FGridSize[0], GY = FGridSize[1];
    if (int64_t(GX) * GY > kMaxGridPoints) return;
    TZynPrimitivePoints* points = Points();
    const int32_t N = points->Defined(daVertex) ? std::min(points->Count(), points->Size()) : 0;
    const size_t cells = static_cast<size_t>(GX) * GY;
    const TZynMathVector O = DataOrigin, R = DataRange;

    std::vector<TZynMathVector> node(cells);
    std::vector<int32_t> count(cells, 0);
    for (int32_t j = 0; j < GY; ++j)
        for (int32_t i = 0; i < GX; ++i)
            node[static_cast<size_t>(j) * GX + i] = {O.x + R.x * GridFraction(i, GX), O.y + R.y * GridFraction(j, GY), 0};

    // Binning: each data point goes to the node nearest to it.
    auto bin = [](double p, double o, double r, int32_t g) {
        if (r == 0) return 0;
        const int64_t k = Round(((p - o) - r / (2.0 * g)) / r * g);
        return static_cast<int32_t>(std::clamp<int64_t>(k, 0, g - 1));
    };
    const TZynMathVector* data = points->Vertices();
    for (int32_t p = 0; p < N; ++p) {
        const TZynMathVector& v = data[p];
        if (!FiniteVector(v)) continue;
        const size_t k = static_cast<size_t>(bin(v.y, O.y, R.y, GY)) * GX + bin(v.x, O.x, R.x, GX);
        node[k] = {node[k].x + v.x, node[k].y + v.y, node[k].z + v.z};
        ++count[k];
    }

    if (Interpolate) {
        std::vector<double> zsum(cells);
        for (size_t k = 0; k < cells; ++k) zsum[k] = node[k].z;
        const TCellSums sums(GX, GY, count, zsum);
        const TSideRings rings(GX, GY, count);
        for (int32_t i = 0; i < GX; ++i)
            for (int32_t j = 0; j < GY; ++j) {
                const size_t k = static_cast<size_t>(j) * GX + i;
                if (count[k] != 0) continue;
                // Each side of the rings around the cell whose first ring with data points lies
                // at distance d adds the mean z of those points, weighted by 1 / d.
                double num = 0, den = 0;
                auto side = [&](int32_t d, double z, double n) {
                    if (d == 0 || n <= 0) return;
                    num += (z / n) / d;
                    den += 1.0 / d;
                };
                double z = 0, n = 0;
                if (const int32_t d = rings.West(k)) sums.Column(i - d, j - d + 1, j + d, z, n), side(d, z, n);
                z = n = 0;
                if (const int32_t d = rings.East(k)) sums.Column(i + d, j - d, j + d - 1, z, n), side(d, z, n);
                z = n = 0;
                if (const int32_t d = rings.South(k)) sums.Row(j - d, i - d, i + d - 1, z, n), side(d, z, n);
                z = n = 0;
                if (const int32_t d = rings.North(k)) sums.Row(j + d, i - d + 1, i + d, z, n), side(d, z, n);
                if (den > 0) {
                    node[k] = {2 * node[k].x, 2 * node[k].y, num / den};
                    count[k] = -1;
                }
            }
    }

    // The grid replaces the data points, with the normals and texture coordinates of a grid.
    points->SetSize(0);
    points->SetDefineArrays({daVertex, daNormal, daTexture});
    points->SetSize(static_cast<int32_t>(cells));
    for (int32_t j = 0; j < GY; ++j)
        for (int32_t i = 0; i < GX; ++i) {
            const size_t k = static_cast<size_t>(j) * GX + i;
            const TZynMathVector& g = node[k];
            const int32_t c = std::abs(count[k]);
            const TZynMathVector v = c != 0 ? TZynMathVector{g.x / (c + 1), g.y / (c + 1), g.z / c}
                                            : TZynMathVector{g.x, g.y, -1};
            AddGridPoint(i, j, GX, GY, v);
        }
    DataSizeX = GX;
    DataSizeY = GY;
    FMode = mdArray;
    ClearPrimitives();
    InitPrimitives();
    if (AutoCalcNormals) CalcNormals();
    CalcTexture();
}

// ---------------------------------------------------------------------------------------------
// Triangulation

namespace {

// Twice the signed area of the triangle a, b, c in xy (positive when counterclockwise).
double Cross(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool AllFiniteXY(const TZynMathVector* Points, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(Points[i].x) || !std::isfinite(Points[i].y)) return false;
    return true;
}

double SquaredDistanceXY(const TZynMathVector& p, const TZynMathVector& q) {
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

// The mean of the points' xy positions (z is 0).
TZynMathVector CentroidXY(const TZynMathVector* Points, int32_t n) {
    double cx = 0, cy = 0;
    for (int32_t i = 0; i < n; ++i) cx += Points[i].x, cy += Points[i].y;
    return {cx / n, cy / n, 0};
}

// The first point with the smallest y: the peeling's hull starts there.
int32_t LowestPoint(const TZynMathVector* Points, int32_t n) {
    int32_t s = 0;
    for (int32_t i = 1; i < n; ++i)
        if (Points[i].y < Points[s].y) s = i;
    return s;
}

// The positions still in play, in a grid of cells over the points' xy bounding box (about two
// points per cell), so that the ones inside a small triangle are found without looking at the
// others. A removed position leaves its cell at once.
class TLiveGrid {
public:
    TLiveGrid(const TZynMathVector* Points, const std::vector<int32_t>& Order) : FPoints(Points), FOrder(Order) {
        const auto n = static_cast<int32_t>(Order.size());
        FMinX = FMinY = std::numeric_limits<double>::infinity();
        double maxX = -FMinX, maxY = -FMinY;
        for (int32_t i : Order) {
            FMinX = std::min(FMinX, Points[i].x), maxX = std::max(maxX, Points[i].x);
            FMinY = std::min(FMinY, Points[i].y), maxY = std::max(maxY, Points[i].y);
        }
        FSide = std::max(1, static_cast<int32_t>(std::sqrt(n / 2.0)));
        FCellW = CellSize(maxX - FMinX);
        FCellH = CellSize(maxY - FMinY);
        // Positions grouped by cell: a cell's live positions come first in its block.
        FStart.assign(static_cast<size_t>(FSide) * FSide + 1, 0);
        FCellOf.resize(Order.size());
        for (int32_t pos = 0; pos < n; ++pos) {
            FCellOf[pos] = CellOf(At(pos));
            ++FStart[FCellOf[pos] + 1];
        }
        for (size_t c = 1; c < FStart.size(); ++c) FStart[c] += FStart[c - 1];
        FEnd.assign(FStart.begin(), FStart.end() - 1);
        FSlots.resize(Order.size());
        FSlotOf.resize(Order.size());
        for (int32_t pos = 0; pos < n; ++pos) {
            FSlotOf[pos] = FEnd[FCellOf[pos]]++;
            FSlots[FSlotOf[pos]] = pos;
        }
    }

    void Remove(int32_t pos) {
        const int32_t last = --FEnd[FCellOf[pos]];
        const int32_t moved = FSlots[last];
        FSlots[FSlotOf[pos]] = moved;
        FSlotOf[moved] = FSlotOf[pos];
        FSlots[last] = pos;
        FSlotOf[pos] = last;
    }

    // Calls Visit(pos) for every live position in the cells the triangle a, b, c touches (and
    // in cells it passes within a thousandth of a cell).
    template <class F>
    void ForEachNearTriangle(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c, F Visit) const {
        const TZynMathVector* corners[3] = {&a, &b, &c};
        const int32_t row0 = Row(std::min({a.y, b.y, c.y})), row1 = Row(std::max({a.y, b.y, c.y}));
        for (int32_t row = row0; row <= row1; ++row) {
            // The triangle's x extent within the row's band (widened a little against
            // rounding): the ends of its edges clipped to the band.
            const double y0 = FMinY + (row - kMargin) * FCellH, y1 = FMinY + (row + 1 + kMargin) * FCellH;
            double x0 = std::numeric_limits<double>::infinity(), x1 = -x0;
            for (int k = 0; k < 3; ++k) {
                const TZynMathVector &p = *corners[k], &q = *corners[(k + 1) % 3];
                const double lo = std::max(std::min(p.y, q.y), y0), hi = std::min(std::max(p.y, q.y), y1);
                if (lo > hi) continue;
                for (double y : {lo, hi}) {
                    const double x = p.y == q.y ? p.x : p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x);
                    x0 = std::min({x0, x, p.y == q.y ? q.x : x});
                    x1 = std::max({x1, x, p.y == q.y ? q.x : x});
                }
            }
            if (row == row0 || row == row1) {  // the corners in the clamped end rows
                for (const TZynMathVector* p : corners)
                    if (Row(p->y) == row) x0 = std::min(x0, p->x), x1 = std::max(x1, p->x);
            }
            if (!(x0 <= x1)) continue;
            const int32_t col0 = Column(x0 - kMargin * FCellW), col1 = Column(x1 + kMargin * FCellW);
            for (int32_t col = col0; col <= col1; ++col) {
                const size_t cell = static_cast<size_t>(row) * FSide + col;
                for (int32_t k = FStart[cell]; k < FEnd[cell]; ++k) Visit(FSlots[k]);
            }
        }
    }

private:
    static constexpr double kMargin = 1e-3;  // in cells

    const TZynMathVector& At(int32_t pos) const { return FPoints[FOrder[pos]]; }

    // A cell size that splits the range into FSide cells; any positive size for an empty or
    // overflowing range (everything then falls in the first or the last cell).
    double CellSize(double range) const {
        const double size = range / FSide;
        return size > 0 && std::isfinite(size) ? size : 1.0;
    }
    int32_t Index(double v, double min, double size) const {
        const double k = std::floor((v - min) / size);
        return k < 0 ? 0 : k >= FSide - 1 ? FSide - 1 : static_cast<int32_t>(k);
    }
    int32_t Column(double x) const { return Index(x, FMinX, FCellW); }
    int32_t Row(double y) const { return Index(y, FMinY, FCellH); }
    int32_t CellOf(const TZynMathVector& p) const { return Row(p.y) * FSide + Column(p.x); }

    const TZynMathVector* FPoints;
    const std::vector<int32_t>& FOrder;
    double FMinX, FMinY, FCellW = 1, FCellH = 1;
    int32_t FSide = 1;
    std::vector<int32_t> FStart, FEnd;  // per cell: its block in FSlots, live ones before FEnd
    std::vector<int32_t> FSlots;        // positions by cell
    std::vector<int32_t> FSlotOf;       // per position: its place in FSlots
    std::vector<int32_t> FCellOf;       // per position: its cell
};

// Hull peeling. The points are sorted by their angle key around the centroid, their convex hull
// is found by a Graham scan over that order, and the hull is peeled: the hull vertex farthest
// from the centroid is removed and the pocket it leaves is fanned from it, until three points
// remain. The pocket's new hull vertices are the hull, seen from the removed vertex, of the
// points near the triangle of that vertex and its two neighbours that lie in the neighbours'
// angle-key range: the vertices a scan of that key range finds wherever the scan leads to a
// valid triangulation, found without passing over the points behind them. Where those vertices
// would cover a point outside the key range, or the chain cannot be built, the pocket takes all
// the points near it instead, so that it is covered properly. A position is a place in the
// sorted order; the hull is a cyclic list of positions in increasing order, starting at its
// head.
class THullPeeling {
public:
    THullPeeling(const TZynMathVector* Points, int32_t n) : FPoints(Points), FN(n) {}

    // Appends the triangles; false where the peeling gets stuck: a hull of fewer than three
    // entries, or a pocket whose chain does not turn counterclockwise from the hull edge before
    // the removed vertex or whose fan is not counterclockwise, even with all points near it.
    bool Run(std::vector<int32_t>& Triangles) {
        SortByAngle();
        if (!ScanHull()) return false;
        TLiveGrid live(FPoints, FOrder);
        Triangles.reserve(3 * static_cast<size_t>(FN));
        for (int32_t m = FN; m > 3; --m)
            if (FHullSize < 3 || !PeelFarthest(live, Triangles)) return false;
        if (FHullSize != 3) return false;
        const int32_t a = FHead, b = FHullNext[a], c = FHullNext[b];
        Triangles.insert(Triangles.end(), {FOrder[a], FOrder[b], FOrder[c]});
        return true;
    }

private:
    const TZynMathVector& At(int32_t pos) const { return FPoints[FOrder[pos]]; }

    // The start point (the first with the smallest y) goes first, the others follow by index;
    // then all are sorted by angle key, the farther from the centroid first among equal keys
    // (equal keys and distances keep that order).
    void SortByAngle() {
        const TZynMathVector centre = CentroidXY(FPoints, FN);
        const int32_t s = LowestPoint(FPoints, FN);
        struct TEntry {
            int32_t key, index;
            double distance;
        };
        std::vector<TEntry> entries;
        entries.reserve(FN);
        auto add = [&](int32_t i) {
            entries.push_back({PseudoAngleKey(FPoints[i], centre.x, centre.y), i, SquaredDistanceXY(FPoints[i], centre)});
        };
        add(s);
        for (int32_t i = 0; i < FN; ++i)
            if (i != s) add(i);
        std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return a.key != b.key ? a.key < b.key : a.distance > b.distance;
        });
        FOrder.resize(FN);
        FKeys.resize(FN);
        FDistance.resize(FN);
        for (int32_t k = 0; k < FN; ++k) {
            const TEntry& e = entries[k];
            FOrder[k] = e.index;
            FKeys[k] = e.key;
            FDistance[k] = e.distance;
            if (e.index == s) FStart = k;
        }
    }

    // Graham scan from the start point once around the sorted order; a point whose key equals
    // the last accepted one is passed over, and the start point reached again is dropped.
    bool ScanHull() {
        std::vector<int32_t> hull{FStart};
        int32_t lastKey = FKeys[FStart];
        for (int32_t t = 1; t <= FN; ++t) {
            const int32_t p = (FStart + t) % FN;
            if (FKeys[p] == lastKey) continue;
            while (hull.size() > 1 && TurnDirection(At(hull[hull.size() - 2]), At(hull.back()), At(p)) != 1)
                hull.pop_back();
            hull.push_back(p);
            lastKey = FKeys[p];
        }
        hull.pop_back();
        if (hull.size() < 3) return false;
        FHullNext.assign(FN, -1);
        FHullPrev.assign(FN, -1);
        FOnHull.assign(FN, false);
        for (size_t i = 0; i < hull.size(); ++i) Link(hull[i], hull[(i + 1) % hull.size()]);
        FHead = hull[0];
        FHullSize = static_cast<int32_t>(hull.size());
        return true;
    }

    void Link(int32_t a, int32_t b) {
        FHullNext[a] = b;
        FHullPrev[b] = a;
        FOnHull[b] = true;
        FByDistance.insert({-FDistance[b], b});
    }

    // The hull entry farthest from the centroid; among equal distances the first in the list.
    int32_t Farthest() const {
        const double top = FByDistance.begin()->first;
        auto it = FByDistance.lower_bound({top, FHead});
        if (it == FByDistance.end() || it->first != top) it = FByDistance.begin();
        return it->second;
    }

    // The live positions near the triangle prev, v, next that lie in its angle at v and not on
    // the hull (hull vertices there lie on the line from prev to next): in FPocket those after
    // prev up to next in the sorted order, the range a scan of the angle keys would pass over,
    // in FAside the others. Points beyond the line from prev to next lie behind the pocket's new
    // vertices and leave the chain alone, so the line needs no test of its own that could round
    // differently from the chain's turns.
    void CollectPocket(const TLiveGrid& Live, int32_t Prev, int32_t Removed, int32_t Next) {
        const TZynMathVector &a = At(Prev), &v = At(Removed), &b = At(Next);
        FPocket.clear();
        FAside.clear();
        Live.ForEachNearTriangle(a, v, b, [&](int32_t pos) {
            const TZynMathVector& p = At(pos);
            if (FOnHull[pos] || !(Cross(a, v, p) >= 0 && Cross(v, b, p) >= 0)) return;
            const double toPrev = Cross(v, a, p), toNext = Cross(v, p, b), sum = toPrev + toNext;
            const TPocketPoint point{sum != 0 ? toPrev / sum : 0, SquaredDistanceXY(p, v), pos};
            (InKeyRange(pos, Prev, Next) ? FPocket : FAside).push_back(point);
        });
    }

    // True when pos lies after prev, up to next, in the sorted order (cyclically).
    static bool InKeyRange(int32_t pos, int32_t prev, int32_t next) {
        return prev < next ? pos > prev && pos <= next : pos > prev || pos <= next;
    }

    // Sorts the pocket by direction from v, turning from prev towards next; of the points in one
    // direction only the nearest to v stays, as the others lie behind it.
    void OrderPocket(const TZynMathVector& v) {
        std::sort(FPocket.begin(), FPocket.end(), [](const TPocketPoint& p, const TPocketPoint& q) {
            return p.turn != q.turn ? p.turn < q.turn : p.distance != q.distance ? p.distance < q.distance : p.pos < q.pos;
        });
        size_t kept = 0;
        for (const TPocketPoint& q : FPocket) {
            TPocketPoint* last = kept > 0 ? &FPocket[kept - 1] : nullptr;
            if (!last || Cross(v, At(last->pos), At(q.pos)) != 0) FPocket[kept++] = q;
            else if (q.distance < last->distance) *last = q;
        }
        FPocket.resize(kept);
    }

    // The pocket's new hull vertices in FChain, next last: a Graham scan over the ordered pocket
    // and next, starting from the hull edge before prev. False where the scan would have to
    // remove entries below an empty chain.
    bool ScanChain(int32_t BeforePrev, int32_t Prev, int32_t Next) {
        FChain.clear();
        auto chainPoint = [&](ptrdiff_t i) -> const TZynMathVector& {
            return At(i >= 0 ? FChain[static_cast<size_t>(i)] : i == -1 ? Prev : BeforePrev);
        };
        auto add = [&](int32_t p) {
            for (;;) {
                const auto k = static_cast<ptrdiff_t>(FChain.size());
                if (TurnDirection(chainPoint(k - 2), chainPoint(k - 1), At(p)) == 1) break;
                if (FChain.empty()) return false;
                FChain.pop_back();
            }
            FChain.push_back(p);
            return true;
        };
        for (const TPocketPoint& p : FPocket)
            if (!add(p.pos)) return false;
        return add(Next);
    }

    // The corners of fan triangle b: the chain entries before and at b, prev and next at the ends.
    std::pair<int32_t, int32_t> FanEdge(size_t b, int32_t Prev, int32_t Next) const {
        return {b == 0 ? Prev : FChain[b - 1], b + 1 == FChain.size() ? Next : FChain[b]};
    }

    // True when every fan triangle is counterclockwise and none holds a point set aside
    // strictly inside (it would be covered, and the triangles made around it later would
    // overlap the fan).
    bool FanFits(int32_t Prev, const TZynMathVector& v, int32_t Next) const {
        for (size_t b = 0; b < FChain.size(); ++b) {
            const auto [a, c] = FanEdge(b, Prev, Next);
            if (!(Cross(At(a), v, At(c)) > 0)) return false;
            for (const TPocketPoint& q : FAside) {
                const TZynMathVector& p = At(q.pos);
                if (Cross(At(a), v, p) > 0 && Cross(v, At(c), p) > 0 && Cross(At(c), At(a), p) > 0) return false;
            }
        }
        return true;
    }

    // Removes the farthest hull vertex v, finds the pocket's new hull vertices between its
    // neighbours, fans the pocket from v and puts the new vertices into the hull in place of v.
    // The pocket's points are first those of the neighbours' angle-key range; where that chain
    // would cover a point outside the range or cannot be built, the pocket is covered properly
    // from all points near it.
    bool PeelFarthest(TLiveGrid& Live, std::vector<int32_t>& Triangles) {
        const int32_t e = Farthest();
        const int32_t prev = FHullPrev[e], next = FHullNext[e];
        const int32_t beforePrev = FHullPrev[prev];
        const TZynMathVector& v = At(e);
        Live.Remove(e);
        CollectPocket(Live, prev, e, next);
        OrderPocket(v);
        if (!ScanChain(beforePrev, prev, next) || !FanFits(prev, v, next)) {
            FPocket.insert(FPocket.end(), FAside.begin(), FAside.end());
            FAside.clear();
            OrderPocket(v);
            if (!ScanChain(beforePrev, prev, next) || !FanFits(prev, v, next)) return false;
        }
        for (size_t b = 0; b < FChain.size(); ++b) {
            const auto [a, c] = FanEdge(b, prev, next);
            Triangles.insert(Triangles.end(), {FOrder[a], FOrder[e], FOrder[c]});
        }
        FByDistance.erase({-FDistance[e], e});
        FOnHull[e] = false;
        const size_t K = FChain.size();
        int32_t last = prev;
        for (size_t b = 0; b + 1 < K; ++b) {
            Link(last, FChain[b]);
            last = FChain[b];
        }
        FHullNext[last] = next;
        FHullPrev[next] = last;
        if (FHead == e) FHead = FHullNext[prev];
        FHullSize += static_cast<int32_t>(K) - 2;
        return true;
    }

    struct TPocketPoint {
        double turn;      // how far from prev towards next its direction from v lies, 0 .. 1
        double distance;  // squared, to v
        int32_t pos;
    };

    const TZynMathVector* FPoints;
    int32_t FN;
    std::vector<int32_t> FOrder, FKeys;  // point index and angle key per position
    std::vector<double> FDistance;       // squared xy distance to the centroid per position
    std::vector<int32_t> FHullNext, FHullPrev, FChain;
    std::vector<bool> FOnHull;
    std::vector<TPocketPoint> FPocket;
    std::vector<TPocketPoint> FAside;  // points near the pocket outside its neighbours' key range
    std::set<std::pair<double, int32_t>> FByDistance;  // (-distance, position) of the hull entries
    int32_t FStart = 0, FHead = 0, FHullSize = 0;
};

// The peeling run backwards. Squared distance is strictly convex, so the live point farthest
// from the centroid is always a corner of the live points' hull: where no two points are equally
// far, the peeling removes the points in decreasing distance, and wherever its result is valid
// each pocket's new hull vertices are those of the hull of the points left. Inserting the points
// nearest first into a growing convex hull therefore meets the peeling's steps in reverse: the
// hull edges a new point sees run from the neighbours it has when the peeling removes it, over
// that pocket's chain, and the fan from it over them is the peeling's fan. A visible edge is
// found through a table of hull vertices by their angle around a point inside every hull, so
// each insertion costs about a constant after the sort.
// Every fan triangle is counterclockwise (the point sees its edges strictly), each fan is glued
// to the hull along one run of edges, and the final hull must be strictly convex and go once
// around: so the triangles tile the hull, and the result is valid by construction.
// Run declines where the steps are not that plain: two points equally far (the peeling's order
// then depends on its hull list), the three nearest points on a line, a new point on the line of
// a hull edge or seeing none, and a final hull that is not strictly convex.
class TReversedPeeling {
public:
    TReversedPeeling(const TZynMathVector* Points, int32_t n) : FPoints(Points), FN(n) {}

    // The fans go into Triangles in insertion order, each one backwards (its triangles from
    // the last to the first, each with its corners reversed), so that reversing the whole list
    // gives the peeling's order; its last triangle then follows.
    bool Run(std::vector<int32_t>& Triangles) {
        if (FN < 3 || !SortByDistance() || !StartTriangle()) return false;
        Triangles.clear();
        Triangles.reserve(6 * static_cast<size_t>(FN));  // 2n - 2 - (hull size) triangles
        for (int32_t r = 3; r < FN; ++r)
            if (!Insert(r, Triangles)) return false;
        if (!HullIsConvexOnce()) return false;
        std::reverse(Triangles.begin(), Triangles.end());
        AddLastTriangle(Triangles);
        return true;
    }

private:
    enum TSide { sdVisible, sdHidden, sdOnLine };

    // The ranks: the points by increasing distance to the centroid, by a counting sort into n
    // bands of equal width with each band then sorted (scattered points put about one point in
    // a band). False where a distance overflows or two are equal.
    bool SortByDistance() {
        const auto n = static_cast<size_t>(FN);
        const TZynMathVector centre = CentroidXY(FPoints, FN);
        auto distance = [&](size_t i) { return SquaredDistanceXY(FPoints[i], centre); };
        double farthest = 0;
        for (size_t i = 0; i < n; ++i) farthest = std::max(farthest, distance(i));
        if (!std::isfinite(farthest)) return false;
        auto band = [&](double d) {
            return farthest > 0 ? std::min(static_cast<size_t>(d / farthest * static_cast<double>(n)), n - 1) : 0;
        };
        std::vector<int32_t> bandEnd(n + 1, 0);  // starts first, then (once filled) ends
        for (size_t i = 0; i < n; ++i) ++bandEnd[band(distance(i)) + 1];
        for (size_t b = 1; b <= n; ++b) bandEnd[b] += bandEnd[b - 1];
        std::vector<std::pair<double, int32_t>> sorted(n);
        for (size_t i = 0; i < n; ++i) {
            const double d = distance(i);
            sorted[static_cast<size_t>(bandEnd[band(d)]++)] = {d, static_cast<int32_t>(i)};
        }
        for (size_t b = 0, from = 0; b < n; ++b) {  // band b runs from where band b - 1 ends
            const auto to = static_cast<size_t>(bandEnd[b]);
            if (to > from + 1) std::sort(sorted.begin() + static_cast<ptrdiff_t>(from), sorted.begin() + static_cast<ptrdiff_t>(to));
            from = to;
        }

        FIndex.clear();
        FIndex.reserve(n);
        FSites.clear();
        FSites.reserve(n);
        const int32_t lowest = LowestPoint(FPoints, FN);
        for (size_t r = 0; r < n; ++r) {
            const auto [d, i] = sorted[r];
            if (r > 0 && d == sorted[r - 1].first) return false;
            FIndex.push_back(i);
            FSites.push_back(FPoints[i]);
            if (i == lowest) FHead = static_cast<int32_t>(r);
        }
        return true;
    }

    // The three nearest points, counterclockwise, are the first hull; the angle table is centred
    // on their mean, which lies inside every later hull.
    bool StartTriangle() {
        const double turn = Cross(Site(0), Site(1), Site(2));
        if (turn == 0) return false;
        FFirst = turn > 0 ? std::array<int32_t, 3>{0, 1, 2} : std::array<int32_t, 3>{0, 2, 1};
        FCentre = {(Site(0).x + Site(1).x + Site(2).x) / 3, (Site(0).y + Site(1).y + Site(2).y) / 3, 0};
        FNext.assign(static_cast<size_t>(FN), -1);
        FPrev.assign(static_cast<size_t>(FN), -1);
        FAfter.assign(static_cast<size_t>(FN), -1);
        FTable.assign(static_cast<size_t>(std::ceil(std::sqrt(FN))), -1);
        for (int k = 0; k < 3; ++k) {
            const int32_t a = FFirst[k], b = FFirst[(k + 1) % 3];
            FNext[static_cast<size_t>(a)] = b;
            FPrev[static_cast<size_t>(b)] = a;
            FTable[TableSlot(a)] = a;
        }
        FHullSize = 3;
        return true;
    }

    const TZynMathVector& Site(int32_t r) const { return FSites[static_cast<size_t>(r)]; }
    int32_t Index(int32_t r) const { return FIndex[static_cast<size_t>(r)]; }
    int32_t Next(int32_t r) const { return FNext[static_cast<size_t>(r)]; }
    int32_t Prev(int32_t r) const { return FPrev[static_cast<size_t>(r)]; }

    // How point p sees the hull edge a -> b (the hull runs counterclockwise).
    TSide SideOf(int32_t a, int32_t b, int32_t p) const {
        const double c = Cross(Site(a), Site(b), Site(p));
        return c < 0 ? sdVisible : c > 0 ? sdHidden : sdOnLine;
    }

    // The direction of a point from the table's centre as a fraction of a turn, counterclockwise
    // from straight left (0 .. 1, increasing with the angle).
    double TurnFromCentre(const TZynMathVector& p) const {
        const double dx = p.x - FCentre.x, dy = p.y - FCentre.y;
        const double t = dx / (std::abs(dx) + std::abs(dy));  // -1 (left) .. 1 (right)
        const double turn = (dy > 0 ? 3 - t : 1 + t) / 4;
        return turn >= 0 && turn <= 1 ? turn : 0;
    }
    size_t TableSlot(int32_t r) const {
        const size_t slots = FTable.size();
        return std::min(static_cast<size_t>(TurnFromCentre(Site(r)) * static_cast<double>(slots)), slots - 1);
    }

    // The start of a hull edge point p sees strictly: from the hull vertex the angle table holds
    // at or just after p's direction, the walk goes on along the hull. -1 where p sees none or
    // lies on the line of an edge on the way.
    int32_t FindVisibleEdge(int32_t p) const {
        const size_t slots = FTable.size();
        int32_t start = -1;
        for (size_t j = 0, slot = TableSlot(p); j < slots && start < 0; ++j, slot = slot + 1 < slots ? slot + 1 : 0) {
            const int32_t r = FTable[slot];
            if (r >= 0 && Next(r) >= 0) start = Prev(r);
        }
        if (start < 0) return -1;
        int32_t e = start;
        do {
            const TSide side = SideOf(e, Next(e), p);
            if (side == sdVisible) return e;
            if (side == sdOnLine) return -1;
            e = Next(e);
        } while (e != start);
        return -1;
    }

    // Inserts point p: the run of hull edges it sees, prev -> ... -> next, gives way to prev ->
    // p -> next, and the fan over it is added backwards. False where the run's ends are not
    // clear (p on the line of the edge beyond one) or p sees every edge.
    bool Insert(int32_t p, std::vector<int32_t>& Triangles) {
        const int32_t e = FindVisibleEdge(p);
        if (e < 0) return false;
        int32_t prev = e, next = Next(e), edges = 1;
        for (TSide side; (side = SideOf(next, Next(next), p)) != sdHidden; next = Next(next), ++edges)
            if (side == sdOnLine || edges + 1 >= FHullSize) return false;
        for (TSide side; (side = SideOf(Prev(prev), prev, p)) != sdHidden; prev = Prev(prev), ++edges)
            if (side == sdOnLine || edges + 1 >= FHullSize) return false;
        for (int32_t c = next; c != prev;) {
            const int32_t a = Prev(c);
            Triangles.push_back(Index(c));
            Triangles.push_back(Index(p));
            Triangles.push_back(Index(a));
            if (c != next) FNext[static_cast<size_t>(c)] = -1;  // off the hull
            c = a;
        }
        FAfter[static_cast<size_t>(p)] = Next(prev);
        FNext[static_cast<size_t>(prev)] = p;
        FPrev[static_cast<size_t>(p)] = prev;
        FNext[static_cast<size_t>(p)] = next;
        FPrev[static_cast<size_t>(next)] = p;
        FHullSize += 2 - edges;
        FTable[TableSlot(p)] = p;
        FTable[TableSlot(prev)] = prev;
        return true;
    }

    // True when the hull turns strictly left at every vertex and goes once around the table's
    // centre, which it keeps on its left: a convex polygon.
    bool HullIsConvexOnce() const {
        const int32_t first = FN - 1;  // the last point inserted stays on the hull
        int32_t wraps = 0, a = first;
        do {
            const int32_t b = Next(a), c = Next(b);
            if (!(Cross(Site(a), Site(b), Site(c)) > 0) || !(Cross(FCentre, Site(a), Site(b)) > 0)) return false;
            if (TurnFromCentre(Site(b)) < TurnFromCentre(Site(a))) ++wraps;
            a = b;
        } while (a != first);
        return wraps == 1;
    }

    // The peeling's last triangle: the first triangle, starting at the hull's head. The head
    // starts at the lowest point; when the peeling removes it, the vertex after its
    // predecessor takes its place.
    void AddLastTriangle(std::vector<int32_t>& Triangles) const {
        int32_t head = FHead;
        for (int32_t r = FN - 1; r >= 3; --r)
            if (head == r) head = FAfter[static_cast<size_t>(r)];
        const int k = head == FFirst[0] ? 0 : head == FFirst[1] ? 1 : 2;
        for (int j = 0; j < 3; ++j) Triangles.push_back(Index(FFirst[(k + j) % 3]));
    }

    const TZynMathVector* FPoints;
    int32_t FN;
    std::vector<TZynMathVector> FSites;  // the points' positions by rank
    std::vector<int32_t> FIndex;         // the point index of each rank
    std::vector<int32_t> FNext, FPrev;   // the hull, counterclockwise; FNext is -1 off the hull
    std::vector<int32_t> FAfter;         // per rank: the hull vertex after its predecessor before it came
    std::vector<int32_t> FTable;         // a hull vertex (or a former one, or -1) per angle slot
    std::array<int32_t, 3> FFirst{};     // the first triangle, counterclockwise
    TZynMathVector FCentre{};
    int32_t FHead = 0, FHullSize = 0;
};

} // namespace

int32_t PseudoAngleKey(const TZynMathVector& P, double cx, double cy) {
    const double dx = P.x - cx, dy = P.y - cy;
    double t = dx == 0 && dy == 0 ? 0 : dy / (std::abs(dx) + std::abs(dy));
    if (dx < 0) t = 2 - t;
    else if (dy < 0) t += 4;
    return Round32(t * 100000);
}

int32_t TurnDirection(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c) {
    const double d1x = b.x - a.x, d1y = b.y - a.y, d2x = c.x - a.x, d2y = c.y - a.y;
    const double cross = d1x * d2y - d2x * d1y;
    if (cross > 0) return 1;
    if (cross < 0) return -1;
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;                       // a between b and c
    return d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y ? 1 : 0;        // b between a and c: +1
}

bool IsHullTriangulation(const TZynMathVector* Points, int32_t n, const std::vector<int32_t>& Triangles) {
    if (n < 3 || Triangles.empty() || Triangles.size() % 3 != 0 || !AllFiniteXY(Points, n)) return false;
    const auto N = static_cast<size_t>(n);
    // The hull's boundary with the points on its edges (a monotone chain that keeps collinear
    // points); no two points may share a position.
    std::vector<int32_t> sorted(N);
    for (int32_t i = 0; i < n; ++i) sorted[static_cast<size_t>(i)] = i;
    auto xy = [Points](int32_t i) { return std::pair(Points[i].x, Points[i].y); };
    std::sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) { return xy(a) < xy(b); });
    for (size_t i = 1; i < N; ++i)
        if (xy(sorted[i - 1]) == xy(sorted[i])) return false;
    std::vector<int32_t> loop;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = loop.size();
        for (int32_t q : sorted) {
            while (loop.size() >= start + 2 && Cross(Points[loop[loop.size() - 2]], Points[loop.back()], Points[q]) < 0)
                loop.pop_back();
            loop.push_back(q);
        }
        loop.pop_back();
        std::reverse(sorted.begin(), sorted.end());
    }
    double hullArea = 0;
    std::vector<int32_t> boundaryNext(N, -1);
    for (size_t i = 0; i < loop.size(); ++i) {
        const int32_t a = loop[i], b = loop[(i + 1) % loop.size()];
        hullArea += Cross(Points[loop[0]], Points[a], Points[b]) / 2;
        boundaryNext[static_cast<size_t>(a)] = b;
    }
    if (!(hullArea > 0)) return false;

    // Every triangle counterclockwise, every point a corner; the directed edges by their start.
    double area = 0;
    std::vector<size_t> edgeStart(N + 1, 0);
    for (int32_t i : Triangles)
        if (i < 0 || i >= n) return false;
    for (size_t t = 0; t < Triangles.size(); t += 3) {
        const double c = Cross(Points[Triangles[t]], Points[Triangles[t + 1]], Points[Triangles[t + 2]]);
        if (!(c > 0)) return false;
        area += c / 2;
        for (size_t k = 0; k < 3; ++k) ++edgeStart[static_cast<size_t>(Triangles[t + k]) + 1];
    }
    for (size_t i = 0; i < N; ++i) {
        if (edgeStart[i + 1] == 0) return false;  // not a corner
        edgeStart[i + 1] += edgeStart[i];
    }
    std::vector<int32_t> edgeEnd(Triangles.size());
    std::vector<size_t> fill(edgeStart.begin(), edgeStart.end() - 1);
    for (size_t t = 0; t < Triangles.size(); t += 3)
        for (size_t k = 0; k < 3; ++k) edgeEnd[fill[static_cast<size_t>(Triangles[t + k])]++] = Triangles[t + (k + 1) % 3];
    auto ends = [&](int32_t a) {
        const auto i = static_cast<size_t>(a);
        return std::pair(edgeEnd.begin() + static_cast<ptrdiff_t>(edgeStart[i]), edgeEnd.begin() + static_cast<ptrdiff_t>(edgeStart[i + 1]));
    };
    for (int32_t a = 0; a < n; ++a) {
        const auto [first, last] = ends(a);
        std::sort(first, last);
        if (std::adjacent_find(first, last) != last) return false;  // a directed edge repeats
    }
    // An edge without its reverse lies on the hull's boundary, and each boundary edge is one.
    size_t open = 0;
    for (int32_t a = 0; a < n; ++a) {
        const auto [first, last] = ends(a);
        for (auto b = first; b != last; ++b) {
            const auto [bFirst, bLast] = ends(*b);
            if (std::binary_search(bFirst, bLast, a)) continue;
            if (boundaryNext[static_cast<size_t>(a)] != *b) return false;
            ++open;
        }
    }
    return open == loop.size() && std::abs(area - hullArea) <= 1e-9 * hullArea;
}

std::vector<int32_t> PeelInDistanceOrder(const TZynMathVector* Points, int32_t n) {
    std::vector<int32_t> tri;
    if (n < 3 || !AllFiniteXY(Points, n) || !TReversedPeeling(Points, n).Run(tri)) tri.clear();
    return tri;
}

std::vector<int32_t> PeelByPocketScans(const TZynMathVector* Points, int32_t n) {
    std::vector<int32_t> tri;
    if (n < 3 || !AllFiniteXY(Points, n)) return tri;
    if (!THullPeeling(Points, n).Run(tri) || !IsHullTriangulation(Points, n, tri)) tri.clear();
    return tri;
}

std::vector<int32_t> TriangulateByPeeling(const TZynMathVector* Points, int32_t n) {
    std::vector<int32_t> tri = PeelInDistanceOrder(Points, n);
    return tri.empty() ? PeelByPocketScans(Points, n) : tri;
}

std::vector<int32_t> TriangulateBySweep(const TZynMathVector* Points, int32_t n) {
    // The xy positions with their point numbers, sorted together so that the sweep reads them
    // in order from one block.
    struct TSite {
        double x, y;
        int32_t index;
    };
    std::vector<TSite> P;
    P.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
        if (std::isfinite(Points[i].x) && std::isfinite(Points[i].y)) P.push_back({Points[i].x, Points[i].y, i});
    std::sort(P.begin(), P.end(), [](const TSite& a, const TSite& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.index < b.index;
    });
    // Points at the same xy position as an earlier one cannot be a corner of a proper
    // triangle: the first of them stands for all.
    P.erase(std::unique(P.begin(), P.end(), [](const TSite& a, const TSite& b) { return a.x == b.x && a.y == b.y; }),
            P.end());
    auto cross = [&P](size_t a, size_t b, size_t c) {
        return (P[b].x - P[a].x) * (P[c].y - P[a].y) - (P[b].y - P[a].y) * (P[c].x - P[a].x);
    };
    std::vector<int32_t> tri;
    const size_t m = P.size();
    size_t k = 2;  // first point off the line of the first two
    while (k < m && cross(0, 1, k) == 0) ++k;
    if (k >= m) return tri;  // fewer than three points, or all on one line

    tri.reserve(6 * m);
    auto add = [&](size_t a, size_t b, size_t c) { tri.insert(tri.end(), {P[a].index, P[b].index, P[c].index}); };
    std::vector<size_t> lower, upper;  // hull chains from the leftmost point to the newest
    const bool above = cross(0, k - 1, k) > 0;
    for (size_t i = 0; i + 1 < k; ++i) {
        if (above) add(i, i + 1, k);
        else add(i, k, i + 1);
    }
    std::vector<size_t>& line = above ? lower : upper;
    std::vector<size_t>& other = above ? upper : lower;
    for (size_t i = 0; i < k; ++i) line.push_back(i);
    other = {0};
    lower.push_back(k);
    upper.push_back(k);

    for (size_t p = k + 1; p < m; ++p) {
        while (lower.size() > 1 && cross(lower[lower.size() - 2], lower.back(), p) < 0) {
            add(lower[lower.size() - 2], p, lower.back());
            lower.pop_back();
        }
        while (upper.size() > 1 && cross(upper[upper.size() - 2], upper.back(), p) > 0) {
            add(upper[upper.size() - 2], upper.back(), p);
            upper.pop_back();
        }
        lower.push_back(p);
        upper.push_back(p);
    }
    return tri;
}

void TZynPointSet::CalcTriangulation() {
    TZynPrimitivePoints* points = Points();
    if (points->Count() < 3 || !points->Defined(daVertex)) return;
    // The peeling where it gives a valid triangulation, the sweep where it cannot.
    std::vector<int32_t> tri = TriangulateByPeeling(points->Vertices(), points->Count());
    if (tri.empty()) tri = TriangulateBySweep(points->Vertices(), points->Count());
    ClearPrimitives();
    TZynPrimitiveArray* array = GetPrimitive(AddPrimitiveArray(GL_TRIANGLES));
    array->SetSize(static_cast<int32_t>(tri.size()));
    array->AddIndices(tri.data(), static_cast<int32_t>(tri.size()));
    if (AutoCalcNormals) CalcNormals();
}

// ---------------------------------------------------------------------------------------------
// Grid files

bool TZynPointSet::LoadfromFile(const std::string& FileName) {
    const std::optional<TZynGridFileData> file = LoadGridFile(FileName);
    if (!file) return false;
    ApplyGridFile(*file);
    return true;
}

// The file's records, scaled, become the points (one row of DataSizeX); no arrays yet.
void TZynPointSet::SetFilePoints(const TZynGridFileData& File) {
    const TBox box = ApplyScaleMode(File.Origin, File.Range, ScaleMode);
    const auto count = static_cast<int32_t>(File.Records.size());
    ClearAll();
    Points()->SetSize(count);
    for (const TZynMathVector& r : File.Records) {
        const TZynMathVector p = box.Apply(r);
        Points()->Add(p.x, p.y, p.z);
    }
    DataSizeX = count;
    DataSizeY = 1;
}

void TZynPointSet::ApplyGridFile(const TZynGridFileData& File) {
    SetFilePoints(File);
    if (FMode == mdPoints) {
        InitPrimitives();
    } else {
        FMode = mdPoints;
        CalcGrid();
    }
    Inited = true;
}

void TZynPointSet::RestoreGrid(TZynPSetMode AMode) {
    TZynPrimitivePoints* points = Points();
    const int32_t nx = FGridSize[0], ny = FGridSize[1];
    points->SetDefineArrays({daVertex, daNormal, daTexture});
    for (int32_t o = 0; o < points->Count(); ++o) {
        points->Normals()[o] = {0, 0, 1};
        points->Textures()[o] = {GridFraction(o % nx, nx), GridFraction(o / nx, ny), 0};
    }
    DataSizeX = nx;
    DataSizeY = ny;
    FMode = AMode;
    ClearPrimitives();
    FinishFill();
}

void TZynPointSet::SavetoFile(const std::string& FileName) {
    const TZynPrimitivePoints* points = Points();
    const int32_t count = points->Defined(daVertex) ? points->Count() : 0;
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + static_cast<size_t>(count) * 24);
    out.insert(out.end(), {'G', 'E', 'O', 'S'});
    PutInt32(out, 0);  // reserved
    PutInt32(out, static_cast<int32_t>(kHeaderSize));
    PutInt32(out, 1);
    for (int k = 0; k < 3; ++k) {
        PutInt32(out, Round32(Component(DataOrigin, k) * 100));
        PutInt32(out, Round32(Component(DataRange, k) * (k == 2 ? 10 : 100)));
    }
    // The count of the records that follow, so that header and records always agree.
    PutInt32(out, count);
    out.insert(out.end(), {'D', 'B', 'L', '8'});
    for (int32_t i = 0; i < count; ++i) {
        const TZynMathVector& v = points->Vertices()[i];
        PutDouble(out, v.x);
        PutDouble(out, v.y);
        PutDouble(out, v.z);
    }
    TFileStream stream(FileName, fmCreate);
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TZynPointSet::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteBool(Exchange, "Interpolate", Interpolate, true);
    Exchange->addtag("Mode", static_cast<int32_t>(FMode), TZynPSetModeStr, HighOf(TZynPSetModeStr));
    Exchange->addtag("ScaleMode", static_cast<int32_t>(ScaleMode), TZynScaleModeStr, HighOf(TZynScaleModeStr));
    persist::WriteInt(Exchange, "GridSizeX", FGridSize[0], 10);
    persist::WriteInt(Exchange, "GridSizeY", FGridSize[1], 10);
    const std::string name = Exchange->GetAFilename("int");
    persist::WriteString(Exchange, "FileName", name, "");
    SavetoFile(Exchange->SideFilePath(name));  // beside the scene file
    FScaleDims->WriteComp(Exchange, "ScaleDims");
}

void TZynPointSet::ReadValues(IZynExchange* Exchange) {
    Interpolate = persist::ReadBool(Exchange, "Interpolate", Interpolate);
    SetMode(static_cast<TZynPSetMode>(Exchange->getenums("Mode", TZynPSetModeStr, HighOf(TZynPSetModeStr))));
    ScaleMode = static_cast<TZynScaleMode>(
        Exchange->getenums("ScaleMode", TZynScaleModeStr, HighOf(TZynScaleModeStr)));
    SetSize(0, persist::ReadInt(Exchange, "GridSizeX", FGridSize[0]));
    SetSize(1, persist::ReadInt(Exchange, "GridSizeY", FGridSize[1]));
    const std::string name = persist::ReadString(Exchange, "FileName", "");
    const std::string file = Exchange->SideFilePath(name);
    const std::string problem = !name.empty() && FileExists(file) ? ReadSideFile(file, name) : std::string();
    TZynPrimitiveObj::ReadValues(Exchange);
    // Reported once the object's own name has been read, so that the message names it.
    if (!problem.empty()) Exchange->Error(10, Format("Point set %s: %s", ObjectName.c_str(), problem));
}

// A side file is outside input: one that cannot be read, or that is no grid file at all, changes
// nothing; the text returned says why (empty when the file was read). Name is the file as the
// scene names it.
std::string TZynPointSet::ReadSideFile(const std::string& File, const std::string& Name) {
    try {
        const std::optional<TZynGridFileData> data = LoadGridFile(File);
        if (!data) return Format("%s is not a grid file.", Name.c_str());
        // The file of a saved grid holds the grid's points row by row: they come back as that
        // grid instead of being resampled onto it.
        if (FMode != mdPoints && data->Records.size() == static_cast<size_t>(FGridSize[0]) * FGridSize[1]) {
            SetFilePoints(*data);
            RestoreGrid(FMode);
        } else {
            ApplyGridFile(*data);
        }
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

TObject* TZynPointSet::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "ScaleDims") {
        FScaleDims->ReadValues(Exchange);
        return FScaleDims.get();
    }
    return TZynPrimitiveObj::ReadComp(Exchange, Tag);
}

void ZynpointsetInitialization() { RegisterRenderClass(TZynPointSet::StaticClass()); }

} // namespace zyn
