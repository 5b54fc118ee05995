// The point set's triangulation in the xy plane: hull peeling (TriangulateByPeeling), the
// sweep that stands in where the peeling cannot give a valid triangulation
// (TriangulateBySweep), the check between them (IsHullTriangulation), and CalcTriangulation,
// which puts the triangles into the point set's mesh.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "Zynpointset.h"
#include "sysutils/SysUtils.h"

namespace zyn {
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
    const TZynMathVector* positions = std::as_const(*points).Vertices();
    std::vector<int32_t> tri = TriangulateByPeeling(positions, points->Count());
    if (tri.empty()) tri = TriangulateBySweep(positions, points->Count());
    ClearPrimitives();
    TZynPrimitiveArray* array = GetPrimitive(AddPrimitiveArray(GL_TRIANGLES));
    array->SetSize(static_cast<int32_t>(tri.size()));
    array->AddIndices(tri.data(), static_cast<int32_t>(tri.size()));
    if (AutoCalcNormals) CalcNormals();
}

} // namespace zyn
