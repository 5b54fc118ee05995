#include "Zynprimitiveobj_coincident.h"

#include "Zynprimclasses.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace zyn::detail {

namespace {

// Points are sorted into cubic cells two tolerances wide, so that two points at the same
// position (every coordinate difference below tolerance) lie in the same or in neighbouring
// cells, also after rounding. Within a cell they are sorted by sub-cell (an eighth of the cell
// along each axis) and then by index; the members of one sub-cell form a clump, with the box
// around them. Each pair of neighbouring cells is met once, from the earlier one, whose matches
// go both ways: five cursors, one per later column of neighbours, only move forward while the
// cells are visited in order (and only on the sides where one of the cell's clumps lies within a
// tolerance of its face). Each pair of clumps is judged by the boxes first:
// a pair whose members all lie at one another's positions, or none of them do, is settled
// without comparing members one by one, so a large class of coincident points costs in
// proportion to its size.
//
// Fresh memory is the dominant cost of a first search on a large mesh, so the sorted order is
// one array of 64-bit entries, one per taking point, sized from the count: each entry holds the
// point's index in its low bits and, above it, the low bits of its cell and sub-cell number.
// The high bits of that number choose a bucket: the entries are scattered into their buckets
// straight from the positions (counted first, so each bucket's place is known) and each bucket
// is then sorted where it lies. Positions are read where they are, not copied.

constexpr uint32_t kSubBits = 9;  // 3 bits of sub-cell per axis
constexpr uint32_t kSubCells = 1u << kSubBits;
constexpr size_t kMaxClumps = kSubCells;  // clumps of one cell

struct TCellKey {
    int64_t x = 0, y = 0, z = 0;
    auto operator<=>(const TCellKey&) const = default;
};

// Cells and sub-cells of coordinates. A cell is two tolerances wide; scaling by the reciprocal
// is monotonic, and two coordinates less than a tolerance apart land in the same or in
// neighbouring cells (where a double's spacing exceeds a tolerance such coordinates are equal).
class TGrid {
public:
    explicit TGrid(double Tolerance) : FScale(1.0 / (2.0 * Tolerance)) {}

    // Cells stay far from the ends of int64, so that neighbours one cell away exist.
    int64_t Cell(double v) const {
        const double c = v * FScale;
        constexpr double kLimit = 4.0e18;
        if (!(c > -kLimit)) return static_cast<int64_t>(-kLimit);
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        return Floor(c);
    }
    TCellKey CellOf(const TZynMathVector& v) const { return {Cell(v.x), Cell(v.y), Cell(v.z)}; }

    // The sub-cell 0..7 of v within its cell along one axis; rounding that puts v just outside
    // the cell is clamped, as only the boxes of the clumps count. The scaled coordinate less its
    // cell is exact, so s lies in [0, 8) unless the cell was clamped: the test is foreseeable
    // where a clamp of s to 7 would not be.
    uint32_t Sub(double v, int64_t cell) const {
        const double s = (v * FScale - static_cast<double>(cell)) * 8;
        if (s >= 0 && s < 8) [[likely]]
            return static_cast<uint32_t>(s);
        return s < 0 ? 0 : 7;
    }
    uint32_t SubOf(const TZynMathVector& v, const TCellKey& c) const {
        return Sub(v.x, c.x) << 6 | Sub(v.y, c.y) << 3 | Sub(v.z, c.z);
    }

private:
    // floor(c) for |c| <= 4e18, without a call into the maths library.
    static int64_t Floor(double c) {
        const auto i = static_cast<int64_t>(c);
        return i - static_cast<int64_t>(static_cast<double>(i) > c);
    }

    double FScale;
};

// The taking points: flagged and finite.
class TTaking {
public:
    TTaking(const TZynMathVector* Vertices, const uint8_t* Flags, int32_t Bit, int32_t Count)
        : FP(Vertices), FFlags(Flags), FBit(static_cast<uint32_t>(Bit)), FCount(Count) {}

    template <class F>
    void ForEach(F Visit) const {
        for (int32_t i = 0; i < FCount; ++i)
            if ((FFlags[i] >> FBit) & 1u && FiniteVector(FP[i])) Visit(i, FP[i]);
    }
    int32_t Count() const { return FCount; }

private:
    const TZynMathVector* FP;
    const uint8_t* FFlags;
    uint32_t FBit;
    int32_t FCount;
};

// A clump: the members [first, last) of the sorted order in one sub-cell, and their box.
struct TClump {
    size_t first = 0, last = 0;
    TZynMathVector lo, hi;
    uint32_t sub = 0;
};

// Where a cursor stands in a sorted order: the entry, and the bucket it lies in.
struct TPlace {
    size_t r = 0;
    size_t b = 0;
};

// The sorted order of cells numbered densely within the bounding box of the taking points
// (padded by one cell on every side, so that every neighbour of a taking cell has a number of
// its own): entries in buckets as described above.
class TBucketOrder {
public:
    using TCell = uint64_t;

    // Whether the cells of the box [lo, hi] can be numbered this way for Count points.
    static bool Fits(const TCellKey& lo, const TCellKey& hi, int32_t Count) {
        const double cells = Extent(lo.x, hi.x) * Extent(lo.y, hi.y) * Extent(lo.z, hi.z) * kSubCells;
        if (!(cells < 0x1p62)) return false;
        const Layout l = Plan(lo, hi, Count, Count);
        return l.bucketBits <= MaxBucketBits(Count);
    }

    TBucketOrder(const TTaking& Points, const TGrid& Grid, const TCellKey& lo, const TCellKey& hi,
                 size_t Taking)
        : FGrid(Grid), FLo(lo), FSize(Taking), FNy(static_cast<uint64_t>(Extent(lo.y, hi.y))),
          FNz(static_cast<uint64_t>(Extent(lo.z, hi.z))), FNyz(FNy * FNz) {
        const Layout l = Plan(lo, hi, Points.Count(), Taking);
        FIndexBits = l.indexBits;
        FShift = l.shift;
        FIndexMask = (uint64_t(1) << FIndexBits) - 1;
        FEnds.assign(size_t(1) << l.bucketBits, 0);
        Points.ForEach([&](int32_t, const TZynMathVector& v) { ++FEnds[Key(v) >> FShift]; });
        uint32_t sum = 0;
        for (uint32_t& e : FEnds) sum += std::exchange(e, sum);
        FEntries.reset(new uint64_t[Taking]);  // written by the scatter below, not zeroed first
        const uint64_t lowMask = (uint64_t(1) << FShift) - 1;
        Points.ForEach([&](int32_t i, const TZynMathVector& v) {
            const uint64_t key = Key(v);
            FEntries[FEnds[key >> FShift]++] = (key & lowMask) << FIndexBits | static_cast<uint64_t>(i);
        });
        // Each bucket holds its entries in index order; sorting the whole entries orders them
        // by cell and sub-cell and then by index.
        for (size_t b = 0; b < FEnds.size(); ++b) std::sort(FEntries.get() + Begin(b), FEntries.get() + FEnds[b]);
    }

    // Moves p onto an entry past the buckets that end where it stands; false at the end.
    bool Settle(TPlace& p) const {
        while (p.b < FEnds.size() && p.r == FEnds[p.b]) ++p.b;
        return p.b < FEnds.size();
    }
    TCell CellAt(const TPlace& p) const { return KeyAt(p) >> kSubBits; }
    uint32_t SubAt(size_t r) const {
        return static_cast<uint32_t>(FEntries[r] >> FIndexBits) & (kSubCells - 1);
    }
    int32_t Index(size_t r) const { return static_cast<int32_t>(FEntries[r] & FIndexMask); }
    size_t Size() const { return FSize; }

    // The end of the run of p's cell (a cell lies within one bucket).
    size_t RunEnd(const TPlace& p) const {
        const uint64_t cell = FEntries[p.r] >> (FIndexBits + kSubBits);
        size_t r = p.r + 1;
        while (r < FEnds[p.b] && FEntries[r] >> (FIndexBits + kSubBits) == cell) ++r;
        return r;
    }

    // Moves p forward to the first entry whose cell is not below Cell, skipping whole buckets
    // whose cells all lie below it and searching the bucket where they do not (entries ahead of
    // a cursor are mostly near, so the search gallops from where p stands).
    void Seek(TPlace& p, TCell Cell) const {
        while (Settle(p)) {
            const uint64_t base = static_cast<uint64_t>(p.b) << FShift;
            const uint64_t lastCell = (base + ((uint64_t(1) << FShift) - 1)) >> kSubBits;
            if (lastCell < Cell) {
                p.r = FEnds[p.b];
                ++p.b;
                continue;
            }
            const uint64_t first = Cell << kSubBits;
            if (first <= base) return;  // every entry of the bucket lies at or past Cell
            const uint64_t target = (first - base) << FIndexBits;
            const uint64_t* e = FEntries.get();
            if (e[p.r] >= target) return;
            const size_t end = FEnds[p.b];
            size_t lo = p.r, step = 1;  // e[lo] < target
            while (lo + step < end && e[lo + step] < target) {
                lo += step;
                step *= 2;
            }
            p.r = static_cast<size_t>(std::lower_bound(e + lo + 1, e + std::min(lo + step, end), target) - e);
            Settle(p);  // past the bucket's end, the next bucket's cells all lie past Cell
            return;
        }
    }

    // The cell dx, dy, dz away from Cell (which is a taking point's, so not on the padding).
    TCell Neighbour(TCell Cell, int dx, int dy, int dz) const {
        return Cell + static_cast<uint64_t>(static_cast<int64_t>(dx) * static_cast<int64_t>(FNyz) +
                                            static_cast<int64_t>(dy) * static_cast<int64_t>(FNz) + dz);
    }

private:
    struct Layout {
        uint32_t indexBits = 0, bucketBits = 0, shift = 0;
    };

    static double Extent(int64_t lo, int64_t hi) {
        return static_cast<double>(hi) - static_cast<double>(lo) + 3;  // one cell padding each side
    }
    // Buckets at most about one for every four points (four bytes each).
    static uint32_t MaxBucketBits(int32_t Count) {
        return std::max<uint32_t>(12, static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(Count))) - 2);
    }
    // The entry keeps the index (indexBits) and the key's low `shift` bits; the buckets number
    // the high bits. About one bucket for every 256 taking points (so that the counts stay in
    // the cache), as many more as the entry needs, and no bucket smaller than a cell.
    static Layout Plan(const TCellKey& lo, const TCellKey& hi, int32_t Count, size_t Taking) {
        const double cells = Extent(lo.x, hi.x) * Extent(lo.y, hi.y) * Extent(lo.z, hi.z) * kSubCells;
        const auto keyBits = static_cast<uint32_t>(std::bit_width(static_cast<uint64_t>(cells) - 1));
        Layout l;
        l.indexBits = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(Count - 1)));
        const uint32_t lowBits = 64 - l.indexBits;
        const uint32_t least = keyBits > lowBits ? keyBits - lowBits : 0;
        const uint32_t wanted = std::max<uint32_t>(static_cast<uint32_t>(std::bit_width(Taking)), 8) - 8;
        l.bucketBits = std::min(keyBits - kSubBits, std::max(wanted, least));
        l.shift = keyBits - l.bucketBits;
        return l;
    }

    uint64_t Key(const TZynMathVector& v) const {
        const TCellKey c = FGrid.CellOf(v);
        const auto x = static_cast<uint64_t>(c.x - FLo.x + 1), y = static_cast<uint64_t>(c.y - FLo.y + 1),
                   z = static_cast<uint64_t>(c.z - FLo.z + 1);
        return ((x * FNy + y) * FNz + z) << kSubBits | FGrid.SubOf(v, c);
    }
    uint64_t KeyAt(const TPlace& p) const {
        return static_cast<uint64_t>(p.b) << FShift | FEntries[p.r] >> FIndexBits;
    }
    size_t Begin(size_t b) const { return b == 0 ? 0 : FEnds[b - 1]; }

    const TGrid& FGrid;
    TCellKey FLo;
    size_t FSize;
    uint64_t FNy, FNz, FNyz;
    uint32_t FIndexBits = 0, FShift = 0;
    uint64_t FIndexMask = 0;
    std::unique_ptr<uint64_t[]> FEntries;
    std::vector<uint32_t> FEnds;  // the end of every bucket
};

// The sorted order of a box too large to number: full cells, compared as triples.
class TTupleOrder {
public:
    using TCell = TCellKey;

    TTupleOrder(const TTaking& Points, const TGrid& Grid, size_t Taking) {
        FEntries.reserve(Taking);
        Points.ForEach([&](int32_t i, const TZynMathVector& v) {
            const TCellKey c = Grid.CellOf(v);
            FEntries.push_back({c, Grid.SubOf(v, c), i});
        });
        std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) {
            return std::tie(a.cell, a.sub, a.index) < std::tie(b.cell, b.sub, b.index);
        });
    }

    bool Settle(TPlace& p) const { return p.r < FEntries.size(); }
    TCell CellAt(const TPlace& p) const { return FEntries[p.r].cell; }
    uint32_t SubAt(size_t r) const { return FEntries[r].sub; }
    int32_t Index(size_t r) const { return FEntries[r].index; }
    size_t Size() const { return FEntries.size(); }
    size_t RunEnd(const TPlace& p) const {
        size_t r = p.r + 1;
        while (r < FEntries.size() && FEntries[r].cell == FEntries[p.r].cell) ++r;
        return r;
    }
    void Seek(TPlace& p, const TCell& Cell) const {
        while (p.r < FEntries.size() && FEntries[p.r].cell < Cell) ++p.r;
    }
    TCell Neighbour(const TCell& Cell, int dx, int dy, int dz) const {
        return {Cell.x + dx, Cell.y + dy, Cell.z + dz};
    }

private:
    struct TEntry {
        TCellKey cell;
        uint32_t sub;
        int32_t index;
    };
    std::vector<TEntry> FEntries;
};

// Visits the cells of an order with their neighbours and finds each taking point's first
// coincident point.
template <class Order>
class TNeighbourWalk {
public:
    // SubCellsExact: every cell number of the box is small enough for the sub-cells to place
    // coordinates within an eighth of a cell, give or take far less than that.
    TNeighbourWalk(const Order& O, const TZynMathVector* Vertices, double Tolerance, bool SubCellsExact,
                   int32_t* First)
        : FOrder(O), FP(Vertices), FTolerance(Tolerance), FSubCellsExact(SubCellsExact), FFirst(First) {
        FA.reserve(kMaxClumps);
        FB.reserve(kMaxClumps);
    }

    void Run() {
        std::array<TPlace, kColumns> cursor{};
        std::array<size_t, kColumns> cursorFetched{};
        TPlace a;
        size_t fetched = 0;
        while (FOrder.Settle(a)) {
            const typename Order::TCell cell = FOrder.CellAt(a);
            const size_t end = FOrder.RunEnd(a);
            for (; fetched < std::min(end + kAhead, FOrder.Size()); ++fetched) Fetch(fetched);
            Clumps(a, end, FA);
            Match(FA, FA, false);
            const TSides sides = Sides(FA);
            // The later neighbours: the next cell of the column, the column dy + 1 and the
            // three columns dx + 1; each pair of cells is met once, from the earlier cell.
            for (int dx = 0; dx <= (sides.high[0] ? 1 : 0); ++dx)
                for (int dy = dx == 0 ? 0 : (sides.low[1] ? -1 : 0); dy <= (sides.high[1] ? 1 : 0); ++dy) {
                    const int dzFrom = dx == 0 && dy == 0 ? 1 : (sides.low[2] ? -1 : 0);
                    const int dzTo = sides.high[2] ? 1 : 0;
                    if (dzFrom > dzTo) continue;
                    const auto column = static_cast<size_t>(dx == 0 ? dy : 3 + dy);
                    MatchColumn(cursor[column], cursorFetched[column], FOrder.Neighbour(cell, dx, dy, dzFrom),
                                FOrder.Neighbour(cell, dx, dy, dzTo));
                }
            a.r = end;
        }
    }

private:
    // Along each axis, whether a point of the cell may lie within a tolerance of the cell's low
    // (high) face, so that the neighbours on that side must be searched.
    struct TSides {
        bool low[3], high[3];
    };

    // The sub-cells tell how far a clump lies from the faces: an eighth of the cell is a quarter
    // of a tolerance, far more than rounding moves a coordinate where the sub-cells are
    // trusted, so a clump in sub-cells 5..7 (0..2) of an axis lies more than a tolerance from
    // the cell's low (high) face along it.
    TSides Sides(const std::vector<TClump>& Clumps) const {
        TSides sides{{!FSubCellsExact, !FSubCellsExact, !FSubCellsExact},
                     {!FSubCellsExact, !FSubCellsExact, !FSubCellsExact}};
        for (const TClump& c : Clumps)
            for (int axis = 0; axis < 3; ++axis) {
                const uint32_t s = (c.sub >> (3 * (2 - axis))) & 7;
                sides.low[axis] = sides.low[axis] || s <= 4;
                sides.high[axis] = sides.high[axis] || s >= 3;
            }
        return sides;
    }

    // Asks for the position and the first-match entry of sorted entry r ahead of their use.
    void Fetch(size_t r) const {
        const int32_t i = FOrder.Index(r);
        __builtin_prefetch(&FP[i]);
        __builtin_prefetch(&FFirst[i], 1);
    }

    // The clumps of the run [p.r, End), with their boxes.
    void Clumps(const TPlace& p, size_t End, std::vector<TClump>& Into) const {
        Into.clear();
        uint32_t sub = 0;
        for (size_t r = p.r; r < End; ++r) {
            const TZynMathVector& v = FP[FOrder.Index(r)];
            const uint32_t s = FOrder.SubAt(r);
            if (r == p.r || s != sub) {
                Into.push_back({r, r + 1, v, v, s});
                sub = s;
                continue;
            }
            TClump& c = Into.back();
            c.last = r + 1;
            c.lo = {std::min(c.lo.x, v.x), std::min(c.lo.y, v.y), std::min(c.lo.z, v.z)};
            c.hi = {std::max(c.hi.x, v.x), std::max(c.hi.y, v.y), std::max(c.hi.z, v.z)};
        }
    }

    // Meets the cell's clumps with those of the cells [From, To] of one later column; At (only
    // moving forward) stands in that column, Ahead is how far its entries are fetched.
    void MatchColumn(TPlace& At, size_t& Ahead, const typename Order::TCell& From, const typename Order::TCell& To) {
        FOrder.Seek(At, From);
        Ahead = std::max(Ahead, At.r);
        for (; Ahead < std::min(At.r + kAhead, FOrder.Size()); ++Ahead) Fetch(Ahead);
        for (TPlace b = At; FOrder.Settle(b) && !(To < FOrder.CellAt(b));) {
            const size_t bEnd = FOrder.RunEnd(b);
            Clumps(b, bEnd, FB);
            Match(FA, FB, true);
            b.r = bEnd;
        }
    }

    // Offers each member of A's clumps the earlier members of B's clumps at its position, and,
    // when Both, each member of B's clumps those of A's.
    void Match(const std::vector<TClump>& A, const std::vector<TClump>& B, bool Both) {
        for (const TClump& ca : A)
            for (const TClump& cb : B) {
                const TBoxRelation relation = BoxRelation(ca.lo, ca.hi, cb.lo, cb.hi, FTolerance);
                if (relation == Apart) continue;
                Offer(ca, cb, relation);
                if (Both) Offer(cb, ca, relation);
            }
    }

    // Offers each member of To the earlier members of From at its position. Members of a clump
    // ascend, so the first match in From is its lowest.
    void Offer(const TClump& To, const TClump& From, TBoxRelation Relation) {
        for (size_t i = To.first; i < To.last; ++i) {
            const int32_t c = FOrder.Index(i);
            int32_t& best = FFirst[c];
            if (Relation == Coincident) {
                const int32_t k = FOrder.Index(From.first);
                if (k < c && (best < 0 || k < best)) best = k;
                continue;
            }
            for (size_t j = From.first; j < From.last; ++j) {
                const int32_t k = FOrder.Index(j);
                if (k >= c || (best >= 0 && k >= best)) break;
                if (SamePosition(FP[c], FP[k])) {
                    best = k;
                    break;
                }
            }
        }
    }

    static constexpr size_t kAhead = 32;  // sorted entries fetched ahead
    static constexpr size_t kColumns = 5;  // later columns: the cell's own, dy + 1, dx + 1 with dy - 1..1

    const Order& FOrder;
    const TZynMathVector* FP;
    double FTolerance;
    bool FSubCellsExact;
    int32_t* FFirst;
    std::vector<TClump> FA, FB;  // the clumps of the cell and of a neighbour
};

template <class Order>
void Walk(const Order& O, const TZynMathVector* Vertices, double Tolerance, bool SubCellsExact, int32_t* First) {
    TNeighbourWalk<Order>(O, Vertices, Tolerance, SubCellsExact, First).Run();
}

// Whether the cells of the box [lo, hi] stay below 2^40 in magnitude: a coordinate scaled to
// cells then carries its position within the cell to 2^-12 of a cell.
bool SubCellsExact(const TCellKey& lo, const TCellKey& hi) {
    constexpr int64_t kLimit = int64_t(1) << 40;
    auto small = [](int64_t c) { return c > -kLimit && c < kLimit; };
    return small(lo.x) && small(lo.y) && small(lo.z) && small(hi.x) && small(hi.y) && small(hi.z);
}

} // namespace

void FindFirstCoincident(const TZynMathVector* Vertices, const uint8_t* Flags, int32_t Bit,
                         int32_t Count, int32_t* First) {
    const auto Tolerance = static_cast<double>(tolerance);
    const TTaking points(Vertices, Flags, Bit, Count);
    const TGrid grid(Tolerance);
    size_t taking = 0;
    TZynMathVector lo{}, hi{};
    points.ForEach([&](int32_t, const TZynMathVector& v) {
        if (taking++ == 0) lo = hi = v;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    });
    if (taking < 2) return;
    // Cells grow with their coordinates, so the box's corners lie in the extreme cells.
    const TCellKey cellLo = grid.CellOf(lo), cellHi = grid.CellOf(hi);
    const bool exact = SubCellsExact(cellLo, cellHi);
    if (TBucketOrder::Fits(cellLo, cellHi, Count))
        Walk(TBucketOrder(points, grid, cellLo, cellHi, taking), Vertices, Tolerance, exact, First);
    else
        Walk(TTupleOrder(points, grid, taking), Vertices, Tolerance, exact, First);
}

} // namespace zyn::detail
