#include "Zynpointset.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
    FScaleDims->SetHolder(this);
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
    const TBox box = ScaleStep(std::as_const(*points).Vertices(), points->Count(), ScaleMode);
    if (ScaleMode == smNoScale) return;
    const auto v = points->WriteVertices();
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
    return std::as_const(*Points()).Vertices()[i];
}

void TZynPointSet::SetData1d(int32_t i, const TZynMathVector& v) {
    if (i < 0 || i >= Points()->Count() || !Points()->Defined(daVertex)) return;
    Points()->WriteVertices()[i] = v;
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
    const TZynMathVector* data = std::as_const(*points).Vertices();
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
        const TZynMathVector& v = std::as_const(*points).Vertices()[i];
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
