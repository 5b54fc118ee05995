#include "Zynprimitiveobj.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <tuple>
#include <utility>

#include "Zynprimitiveobj_coincident.h"
#include "Zynpersist.h"
#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const std::string TZynStoreModeStr[3] = {"smDefault", "smPoints", "smAll"};


VCL_IMPLEMENT_CLASS_PROPS(TZynPrimitiveObj, TZynObject, [](TPropertyBuilder<TZynPrimitiveObj>& p) {
    p.Reference("View", &TZynPrimitiveObj::View, &TZynPrimitiveObj::SetView,
                TZynCustomView::StaticClass());
    p.Bool("Textured", &TZynPrimitiveObj::GetTextured, &TZynPrimitiveObj::SetTextured, false);
    p.Reference("Texture", &TZynPrimitiveObj::Texture, &TZynPrimitiveObj::SetTexture,
                TZynRender::StaticClass());
    p.Reference("Attributes", &TZynPrimitiveObj::Attributes, &TZynPrimitiveObj::SetAttributes,
                TZynRender::StaticClass());
    p.Reference("Material", &TZynPrimitiveObj::Material, &TZynPrimitiveObj::SetMaterial,
                TZynRender::StaticClass());
    p.Object("TextureFlags", &TZynPrimitiveObj::TextureFlags, TZynTextureFlags::StaticClass());
    p.Event("OnAfterInit", &TZynPrimitiveObj::OnAfterInit);
})

namespace {

void ListIndexError(int32_t Index) {
    throw EListError(Format("List index out of bounds (%d)", Index));
}

bool ValidIndex(int32_t index, int32_t count) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count);
}

TZynMathVector Add(const TZynMathVector& a, const TZynMathVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

} // namespace

namespace detail {

// The relief's welded points in cells and clumps, with a copy of their positions in sorted order
// that the relief's moves read (CalcMaster sorts the same cells without the copy, in
// Zynprimitiveobj_coincident.cpp). Points are sorted into cubic cells two tolerances wide, so that two
// points at the same position (every coordinate difference below tolerance) lie in the same or
// in neighbouring cells, also after rounding. Within a cell they are sorted further into clumps,
// one per sub-cell an eighth of the cell wide, members in index order, each clump with the box
// that bounds its members. Neighbouring cells are met by nine cursors that only move forward
// while the cells are visited in order, and each pair of their clumps is first judged by the
// boxes (Relation): a pair whose members all lie at one another's positions, or none of them do,
// is settled without comparing members one by one, so a large class of coincident points costs
// in proportion to its size. The cells and sub-cells are numbered densely within the bounding
// box and sorted by a stable radix sort, so the whole search is linear in the number of points
// (a box too large to number falls back to a comparison sort).
class TCellRuns {
public:
    struct TKey {
        int64_t x = 0, y = 0, z = 0;
        auto operator<=>(const TKey&) const = default;
    };
    // Members [first, last) of one sub-cell, in index order, and the box around them.
    struct TClump {
        size_t first = 0, last = 0;
        TZynMathVector lo, hi;
        size_t Size() const { return last - first; }
    };
    // Points: the indices to take part, ascending; points that are not finite are left out.
    void Build(const TZynMathVector* Vertices, const std::vector<int32_t>& Points, double Tolerance) {
        FTolerance = Tolerance;
        FCell = 2.0 * Tolerance;
        FCells.clear();
        FSubs.clear();
        FPoints.clear();
        FRuns.clear();
        FClumps.clear();
        for (int32_t i : Points) {
            const TZynMathVector& v = Vertices[i];
            if (!FiniteVector(v)) continue;
            const TKey cell{Cell(v.x), Cell(v.y), Cell(v.z)};
            FCells.push_back(cell);
            FSubs.push_back(SubCell(v.x, cell.x) * 64 + SubCell(v.y, cell.y) * 8 + SubCell(v.z, cell.z));
            FPoints.push_back(i);
        }
        const size_t n = FCells.size();
        FMembers.resize(n);
        FPositions.resize(n);
        if (n == 0) return;
        SortEntries();
        for (size_t k = 0; k < n; ++k) {
            const auto [key, m] = FSorted[k];
            const TZynMathVector& v = Vertices[FPoints[m]];
            FMembers[k] = FPoints[m];
            FPositions[k] = v;
            const bool newCell = k == 0 || key / kSubCells != FSorted[k - 1].key / kSubCells;
            if (newCell) FRuns.push_back({FCells[m], FClumps.size(), FClumps.size()});
            if (newCell || key != FSorted[k - 1].key) {
                FClumps.push_back({k, k + 1, v, v});
                ++FRuns.back().last;
                continue;
            }
            TClump& c = FClumps.back();
            c.last = k + 1;
            c.lo = {std::min(c.lo.x, v.x), std::min(c.lo.y, v.y), std::min(c.lo.z, v.z)};
            c.hi = {std::max(c.hi.x, v.x), std::max(c.hi.y, v.y), std::max(c.hi.z, v.z)};
        }
    }

    // Calls Visit(a, b) with the numbers of every clump a and each clump b of a neighbouring
    // cell (a's own cell, and a itself, included).
    template <class F>
    void ForEachNeighbourPair(F Visit) const {
        const size_t runs = FRuns.size();
        size_t cursor[9] = {};
        for (size_t a = 0; a < runs; ++a) {
            const TKey& k = FRuns[a].key;
            int c = 0;
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy, ++c) {
                    const TKey from{k.x + dx, k.y + dy, k.z - 1};
                    size_t& r = cursor[c];
                    while (r < runs && FRuns[r].key < from) ++r;
                    for (size_t b = r; b < runs; ++b) {
                        const TKey& kb = FRuns[b].key;
                        if (kb.x != from.x || kb.y != from.y || kb.z > k.z + 1) break;
                        for (size_t ca = FRuns[a].first; ca < FRuns[a].last; ++ca)
                            for (size_t cb = FRuns[b].first; cb < FRuns[b].last; ++cb) Visit(ca, cb);
                    }
                }
        }
    }

    size_t ClumpCount() const { return FClumps.size(); }
    const TClump& Clump(size_t c) const { return FClumps[c]; }
    int32_t Index(size_t Member) const { return FMembers[Member]; }
    const TZynMathVector& Position(size_t Member) const { return FPositions[Member]; }

    // How the members of two clumps lie to one another (BoxRelation).
    TBoxRelation Relation(const TClump& a, const TClump& b) const {
        return BoxRelation(a.lo, a.hi, b.lo, b.hi, FTolerance);
    }

private:
    // Cells stay far from the ends of int64, so that neighbours one cell away exist.
    int64_t Cell(double v) const {
        const double c = std::floor(v / FCell);
        constexpr double kLimit = 4.0e18;
        if (!(c > -kLimit)) return static_cast<int64_t>(-kLimit);
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        return static_cast<int64_t>(c);
    }

    // The sub-cell 0..7 of v within its cell along one axis. Rounding may put v just outside
    // the cell; it is then clamped, as only the boxes of the clumps count.
    uint32_t SubCell(double v, int64_t cell) const {
        const double s = std::floor((v / FCell - static_cast<double>(cell)) * 8);
        return s > 0 ? static_cast<uint32_t>(std::min(s, 7.0)) : 0;
    }

    // FSorted: every entry of FCells with its key, ascending by key, equal keys in entry order.
    // Keys number the cells densely within the bounding box, times kSubCells plus the sub-cell.
    void SortEntries() {
        TKey lo = FCells[0], hi = FCells[0];
        for (const TKey& c : FCells) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        const double rx = static_cast<double>(hi.x) - static_cast<double>(lo.x) + 1;
        const double ry = static_cast<double>(hi.y) - static_cast<double>(lo.y) + 1;
        const double rz = static_cast<double>(hi.z) - static_cast<double>(lo.z) + 1;
        FSorted.resize(FCells.size());
        if (rx * ry * rz * kSubCells >= 0x1p62) return SortByComparison();
        const auto ny = static_cast<uint64_t>(ry), nz = static_cast<uint64_t>(rz);
        uint64_t top = 0;
        for (size_t i = 0; i < FCells.size(); ++i) {
            const TKey& c = FCells[i];
            const uint64_t cell =
                (static_cast<uint64_t>(c.x - lo.x) * ny + static_cast<uint64_t>(c.y - lo.y)) * nz +
                static_cast<uint64_t>(c.z - lo.z);
            FSorted[i] = {cell * kSubCells + FSubs[i], static_cast<uint32_t>(i)};
            top = std::max(top, FSorted[i].key);
        }
        RadixSort(top);
    }

    // A box too large to number: a comparison sort, and the cells numbered in sorted order.
    void SortByComparison() {
        for (size_t i = 0; i < FSorted.size(); ++i) FSorted[i] = {0, static_cast<uint32_t>(i)};
        std::stable_sort(FSorted.begin(), FSorted.end(), [&](const TEntry& a, const TEntry& b) {
            const TKey& ca = FCells[a.entry];
            const TKey& cb = FCells[b.entry];
            return ca < cb || (ca == cb && FSubs[a.entry] < FSubs[b.entry]);
        });
        uint64_t cell = 0;
        for (size_t k = 0; k < FSorted.size(); ++k) {
            const uint32_t m = FSorted[k].entry;
            if (k > 0 && FCells[m] != FCells[FSorted[k - 1].entry]) ++cell;
            FSorted[k].key = cell * kSubCells + FSubs[m];
        }
    }

    // Stable LSD radix sort of FSorted by key, 11 bits a pass, as many passes as top needs. The
    // entries travel with their keys, so every pass reads them in order.
    void RadixSort(uint64_t top) {
        constexpr int kBits = 11;
        constexpr size_t kBuckets = size_t(1) << kBits;
        FSpare.resize(FSorted.size());
        FBuckets.resize(kBuckets);
        for (int shift = 0; shift < 64 && (top >> shift) != 0; shift += kBits) {
            std::fill(FBuckets.begin(), FBuckets.end(), 0);
            for (const TEntry& e : FSorted) ++FBuckets[(e.key >> shift) & (kBuckets - 1)];
            size_t sum = 0;
            for (size_t& c : FBuckets) {
                const size_t n = c;
                c = sum;
                sum += n;
            }
            for (const TEntry& e : FSorted) FSpare[FBuckets[(e.key >> shift) & (kBuckets - 1)]++] = e;
            FSorted.swap(FSpare);
        }
    }

    static constexpr uint32_t kSubCells = 8 * 8 * 8;

    double FTolerance = 0, FCell = 1;
    std::vector<TKey> FCells;       // cell of each taking point
    std::vector<uint32_t> FSubs;    // sub-cell of each taking point, 0..kSubCells-1
    std::vector<int32_t> FPoints;   // the taking points, ascending
    struct TEntry {
        uint64_t key;
        uint32_t entry;  // into FCells, FSubs, FPoints
    };
    std::vector<TEntry> FSorted, FSpare;
    std::vector<size_t> FBuckets;
    std::vector<int32_t> FMembers;  // point indices, clump by clump
    std::vector<TZynMathVector> FPositions;  // their positions
    struct TRun {
        TKey key;
        size_t first = 0, last = 0;  // its clumps
    };
    std::vector<TRun> FRuns;        // one per cell
    std::vector<TClump> FClumps;
};

// Welded points at one position: how many, and the two lowest-numbered of them.
struct TTally {
    int32_t count = 0, lowest = -1, second = -1;

    void Offer(int32_t k) {
        if (lowest < 0 || k < lowest) {
            second = lowest;
            lowest = k;
        } else if (second < 0 || k < second) {
            second = k;
        }
    }
    // Adds the points of another tally, none of which were counted here.
    void Add(const TTally& t) {
        count += t.count;
        if (t.lowest >= 0) Offer(t.lowest);
        if (t.second >= 0) Offer(t.second);
    }
};

// The moves of the relief, made with the outcome of SetVector (moving a welded point moves
// every welded point at its position along, and they stay together), on classes of welded
// points at one identical position instead of on each point: a move costs the same whatever
// the size of its group. Classes merge when a move takes several along; a class moved to a
// position that is not finite falls apart (such points are at no position, not even each
// other's).
class TWeldedMoves {
public:
    // Starts the moves of Points. Cells, when given, holds the welded points of Points; each
    // clump's points at one identical position start as a class.
    void Start(TZynPrimitivePoints& Points, const TCellRuns* Cells) {
        FPoints = &Points;
        const auto n = static_cast<size_t>(Points.Count());
        FClassOf.assign(n, -1);
        FNextMember.assign(n, -1);
        FPos.clear();
        FFirst.clear();
        FSize.clear();
        FPropagate = Points.ActiveArrays.Contains(daFlag) && Points.Defined(daVertex) &&
                     Points.Defined(daFlag) && tolerance > 0;
        if (FPropagate && Cells) FoundClasses(*Cells);
        FCells.Reset(static_cast<int32_t>(FPos.size()));
        for (size_t c = 0; c < FPos.size(); ++c) FCells.Place(static_cast<int32_t>(c), &FPos[c]);
    }

    TZynMathVector At(int32_t i) const {
        const int32_t c = FClassOf[static_cast<size_t>(i)];
        return c >= 0 ? FPos[static_cast<size_t>(c)] : FPoints->GetVector(i, 0);
    }

    // SetVector(i, 0, v).
    void Move(int32_t i, const TZynMathVector& v) {
        const int32_t c = FClassOf[static_cast<size_t>(i)];
        if (c < 0) {
            // Not welded, or at no position (nothing lies at it): it moves alone.
            FPoints->WriteVertices()[i] = v;
            if (FPropagate && FPoints->GetFlag(i, pfWeld) && FiniteVector(v)) {
                NewClass(v);
                Join(i, LastClass());
                FCells.Place(LastClass(), &v);
            }
            return;
        }
        const TZynMathVector at = FPos[static_cast<size_t>(c)];
        FNear.clear();
        FCells.ForEachNear(at, [&](int32_t d) {
            if (d != c && SamePosition(FPos[static_cast<size_t>(d)], at)) FNear.push_back(d);
        });
        int32_t into = c;
        for (int32_t d : FNear) into = Merge(into, d);
        if (FiniteVector(v)) {
            FPos[static_cast<size_t>(into)] = v;
            FCells.Place(into, &v);
        } else {
            Dissolve(into, v);
        }
    }

    // Writes the positions of the classes into their points.
    void Finish() {
        if (FPos.empty()) return;
        const auto p = FPoints->WriteVertices();
        for (size_t i = 0; i < FClassOf.size(); ++i)
            if (FClassOf[i] >= 0) p[i] = FPos[static_cast<size_t>(FClassOf[i])];
    }

private:
    static bool Identical(const TZynMathVector& a, const TZynMathVector& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    // Points at one identical position lie in one clump; a clump whose box is a point holds
    // one such set, any other is sorted by position to find them. The classes are numbered in
    // the order of their lowest points, as the moves meet them.
    void FoundClasses(const TCellRuns& Cells) {
        for (size_t c = 0; c < Cells.ClumpCount(); ++c) {
            const TCellRuns::TClump& clump = Cells.Clump(c);
            FSorted.clear();
            for (size_t m = clump.first; m < clump.last; ++m) FSorted.push_back(m);
            if (!Identical(clump.lo, clump.hi))
                std::sort(FSorted.begin(), FSorted.end(), [&Cells](size_t a, size_t b) {
                    const TZynMathVector &p = Cells.Position(a), &q = Cells.Position(b);
                    return std::tie(p.x, p.y, p.z, a) < std::tie(q.x, q.y, q.z, b);  // members ascend
                });
            int32_t lowest = -1;  // the first point of the current set
            for (size_t k = 0; k < FSorted.size(); ++k) {
                const size_t m = FSorted[k];
                const bool next = k == 0 || !Identical(Cells.Position(m), Cells.Position(FSorted[k - 1]));
                if (next) lowest = Cells.Index(m);
                FClassOf[static_cast<size_t>(Cells.Index(m))] = lowest;
            }
        }
        // Each point now names the lowest point of its set, whose class is made first.
        const TZynMathVector* p = std::as_const(*FPoints).Vertices();
        for (int32_t i = 0; i < static_cast<int32_t>(FClassOf.size()); ++i) {
            const int32_t lowest = FClassOf[static_cast<size_t>(i)];
            if (lowest < 0) continue;
            if (lowest == i) NewClass(p[i]);
            Join(i, lowest == i ? LastClass() : FClassOf[static_cast<size_t>(lowest)]);
        }
    }

    void NewClass(const TZynMathVector& at) {
        FPos.push_back(at);
        FFirst.push_back(-1);
        FSize.push_back(0);
    }
    int32_t LastClass() const { return static_cast<int32_t>(FPos.size()) - 1; }

    void Join(int32_t i, int32_t c) {
        const auto k = static_cast<size_t>(c);
        FClassOf[static_cast<size_t>(i)] = c;
        FNextMember[static_cast<size_t>(i)] = FFirst[k];
        FFirst[k] = i;
        ++FSize[k];
    }

    // The smaller class joins the larger; the one that remains.
    int32_t Merge(int32_t a, int32_t b) {
        if (FSize[static_cast<size_t>(a)] < FSize[static_cast<size_t>(b)]) std::swap(a, b);
        FCells.Place(b, nullptr);
        for (int32_t m = FFirst[static_cast<size_t>(b)]; m >= 0;) {
            const int32_t next = FNextMember[static_cast<size_t>(m)];
            Join(m, a);
            m = next;
        }
        FFirst[static_cast<size_t>(b)] = -1;
        FSize[static_cast<size_t>(b)] = 0;
        return a;
    }

    void Dissolve(int32_t c, const TZynMathVector& v) {
        FCells.Place(c, nullptr);
        const auto p = FPoints->WriteVertices();
        for (int32_t m = FFirst[static_cast<size_t>(c)]; m >= 0; m = FNextMember[static_cast<size_t>(m)]) {
            FClassOf[static_cast<size_t>(m)] = -1;
            p[m] = v;
        }
        FFirst[static_cast<size_t>(c)] = -1;
        FSize[static_cast<size_t>(c)] = 0;
    }

    TZynPrimitivePoints* FPoints = nullptr;
    bool FPropagate = false;
    std::vector<int32_t> FClassOf, FNextMember;  // per point
    std::vector<TZynMathVector> FPos;           // per class
    std::vector<int32_t> FFirst, FSize;         // per class: its members
    TPointCells FCells;                         // the classes at their positions
    std::vector<int32_t> FNear;
    std::vector<size_t> FSorted;  // members of a clump
};

// Working memory of the relief. The mesh keeps one and reuses its blocks, so repeated reliefs
// on large meshes do not fetch fresh memory each time.
struct TMeshWork {
    TCellRuns cells;
    std::vector<int32_t> candidates;          // welded points
    std::vector<TTally> memberTallies, clumpTallies;
    std::vector<int32_t> groupSize, groupRep;  // the relief's welded groups
    TWeldedMoves moves;
};

} // namespace detail

namespace {

using detail::TCellRuns;
using detail::TMeshWork;
using detail::TTally;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the build protocol

TZynPrimitiveObj::TZynPrimitiveObj(TComponent* AOwner)
    : TZynObject(AOwner) {
    FTextureFlags.SetHolder(this);
}

TMeshWork& TZynPrimitiveObj::Work() {
    if (!FWork) FWork = std::make_unique<TMeshWork>();
    return *FWork;
}

TZynPrimitiveObj::~TZynPrimitiveObj() {
    // Not virtual here any more: the subclass parts are gone, only the base clears.
    TZynPrimitiveObj::ClearAll();
}

void TZynPrimitiveObj::SetTextureFlags(TZynTextureFlags* Value) {
    if (Value) FTextureFlags.Assign(Value);
}

// The build handlers (OnConstruct, OnAfterInit) may free the object: the build stops there.
void TZynPrimitiveObj::Init() {
    const TComponentHold hold(this);
    ClearAll();
    InitPoints();
    if (Going()) return;
    CalcTexture();
    InitPrimitives();
    if (Going()) return;
    Inited = true;
    if (OnAfterInit) OnAfterInit(this);
}

bool TZynPrimitiveObj::RunBuildHandler(const TNotifyEvent& Handler) {
    const TComponentHold hold(this);
    Handler(this);
    return !Going();
}

void TZynPrimitiveObj::ClearAll() {
    StoreMode = smDefault;
    ClearPoints();
    ClearPrimitives();
}

void TZynPrimitiveObj::ClearPoints() { FPoints.SetSize(0); }

void TZynPrimitiveObj::ClearPrimitives() {
    DeletePrimitiveArray(0, GetPrimitiveCount());
    FPrimitives.clear();
}

// ---------------------------------------------------------------------------------------------
// Arrays

int32_t TZynPrimitiveObj::AddPrimitiveArray(uint32_t Type) {
    auto array = std::make_unique<TZynPrimitiveArray>(Type, this);
    array->SetTexture(Texture());
    array->SetAttributes(Attributes());
    array->SetMaterial(Material());
    array->Textured = GetTextured();
    FPrimitives.push_back(std::move(array));
    return GetPrimitiveCount() - 1;
}

TZynPrimitiveArray* TZynPrimitiveObj::GetPrimitiveArray(uint32_t Type) {
    for (auto& array : FPrimitives)
        if (array->Type() == Type) return array.get();
    return FPrimitives[static_cast<size_t>(AddPrimitiveArray(Type))].get();
}

TZynPrimitiveArray* TZynPrimitiveObj::GetPrimitive(int32_t i) const {
    if (i < 0) ListIndexError(i);
    return i < GetPrimitiveCount() ? FPrimitives[static_cast<size_t>(i)].get() : nullptr;
}

void TZynPrimitiveObj::AddIndex(int32_t Index, int32_t ArrayIndex) {
    if (ArrayIndex < 0) ListIndexError(ArrayIndex);
    if (ArrayIndex < GetPrimitiveCount()) FPrimitives[static_cast<size_t>(ArrayIndex)]->AddIndex(Index);
}

void TZynPrimitiveObj::DeletePrimitiveArray(int32_t i, int32_t n) {
    for (int64_t k = static_cast<int64_t>(n) - 1; k >= 0; --k) {
        const int64_t at = static_cast<int64_t>(i) + k;
        if (at >= 0 && at < GetPrimitiveCount()) FPrimitives.erase(FPrimitives.begin() + at);
    }
}

// ---------------------------------------------------------------------------------------------
// Render state

bool TZynPrimitiveObj::GetTextured() const { return FPoints.ActiveArrays.Contains(daTexture); }

void TZynPrimitiveObj::SetTextured(bool Value) {
    if (Value) FPoints.ActiveArrays.Include(daTexture);
    else FPoints.ActiveArrays.Exclude(daTexture);
    for (auto& array : FPrimitives) array->Textured = Value;
}

void TZynPrimitiveObj::SetTexture(TZynRender* Value) {
    TZynObject::SetTexture(Value);
    for (auto& array : FPrimitives) array->SetTexture(Value);
}

void TZynPrimitiveObj::SetAttributes(TZynRender* Value) {
    TZynObject::SetAttributes(Value);
    for (auto& array : FPrimitives) array->SetAttributes(Value);
}

void TZynPrimitiveObj::SetMaterial(TZynRender* Value) {
    TZynObject::SetMaterial(Value);
    for (auto& array : FPrimitives) array->SetMaterial(Value);
}

// A state node that is being destroyed leaves every array, not only the object's own
// references, so no array draws through it afterwards.
void TZynPrimitiveObj::Notification(TComponent* AComponent, TOperation Operation) {
    TZynObject::Notification(AComponent, Operation);
    if (Operation == opRemove)
        for (auto& array : FPrimitives) array->ReleaseReference(AComponent);
}

// ---------------------------------------------------------------------------------------------
// Rendering

// Render holds the mesh: a handler of its build or of its arrays' state nodes (OnConstruct,
// OnAfterInit, a material's or texture's OnBeforeRender, the view's OnNextID) may free it,
// and it stays whole until the render ends. One whose build a handler cut short is not drawn.
void TZynPrimitiveObj::DoRender(TZynCustomView* AView) {
    if (!Inited) {
        Init();
        if (Going()) return;
    }
    TZynObject::DoRender(AView);
    FPoints.BeforeRender(AView);
    for (size_t i = 0; i < FPrimitives.size(); ++i) {
        TZynPrimitiveArray* array = FPrimitives[i].get();
        if (array->Enabled) RenderArray(AView, array, static_cast<int32_t>(i));
    }
    FPoints.AfterRender(AView);
}

void TZynPrimitiveObj::RenderArray(TZynCustomView* AView, TZynPrimitiveArray* Array,
                                   int32_t Index) {
    if (Array->Material()) Array->Material()->Render(AView);
    if (Array->Attributes()) Array->Attributes()->Render(AView);
    if (Array->Textured) {
        if (Array->Texture()) Array->Texture()->Render(AView);
        glEnable(GL_TEXTURE_2D);
        if (FTextureFlags.EnvMapping) {
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
        } else {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (AView && AView->NamesPass()) {
        glPushName(static_cast<GLuint>(AView->GetNextID(this, Index)));
        Array->ProceedDirectRendering();
        glPopName();
    } else {
        Array->ProceedDirectRendering();
    }
}

// ---------------------------------------------------------------------------------------------
// Coincident points

void TZynPrimitiveObj::CalcMaster(int32_t Bit, iArray& Masters) const {
    const int32_t n = FPoints.Count();
    Masters.assign(static_cast<size_t>(n), -1);
    if (n >= 2) MatchCoincident(Bit, Masters);
    // Masters[i] holds the first earlier point at i's position, whose master is decided.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t first = Masters[static_cast<size_t>(i)];
        Masters[static_cast<size_t>(i)] = first < 0 ? i : Masters[static_cast<size_t>(first)];
    }
}

// Gives each flagged point that lies where an earlier flagged point lies the lowest-numbered
// such point, and leaves the others at -1. Takes working memory only while it runs.
void TZynPrimitiveObj::MatchCoincident(int32_t Bit, iArray& Masters) const {
    if (!FPoints.Defined(daVertex) || !FPoints.Defined(daFlag) || Bit < 0 || Bit > 7 || !(tolerance > 0)) return;
    detail::FindFirstCoincident(FPoints.Vertices(), FPoints.PointFlags(), Bit, FPoints.Count(), Masters.data());
}

// ---------------------------------------------------------------------------------------------
// Normals

namespace {

// The normal that receives a point's face normals: the point's own when no point shares its
// normal with another, else its master's. The master table is then fetched ahead of the normals.
struct TOwnNormal {
    TZynMathVector* normals;
    TZynMathVector& operator()(int32_t point) const { return normals[point]; }
    void FetchMaster(int32_t) const {}
    void Fetch(int32_t point) const { __builtin_prefetch(&normals[point], 1); }
};

struct TMasterNormal {
    TZynMathVector* normals;
    const int32_t* masters;
    TZynMathVector& operator()(int32_t point) const { return normals[masters[point]]; }
    void FetchMaster(int32_t point) const { __builtin_prefetch(&masters[point]); }
    void Fetch(int32_t point) const { __builtin_prefetch(&normals[masters[point]], 1); }
};

// Accumulates face normals into the normals that Receiver gives for the corners.
template <class Receiver>
class TNormalSum {
public:
    TNormalSum(const TZynMathVector* Vertices, Receiver Normal, int32_t Count)
        : FP(Vertices), FNormal(Normal), FCount(Count) {}

    bool Valid(int32_t a, int32_t b, int32_t c) const {
        return ValidIndex(a, FCount) && ValidIndex(b, FCount) && ValidIndex(c, FCount);
    }
    TZynMathVector Face(int32_t a, int32_t b, int32_t c) const {
        TZynMathVector n{};
        ZynMathNormalVector(FP[a], FP[b], FP[c], true, n);
        return n;
    }
    void AddTo(int32_t point, const TZynMathVector& f) {
        TZynMathVector& n = FNormal(point);
        n = Add(n, f);
    }
    void AddFace(const int32_t* s, int32_t a, int32_t b, int32_t c) {
        if (!Valid(s[a], s[b], s[c])) return;
        const TZynMathVector f = Face(s[a], s[b], s[c]);
        AddTo(s[a], f);
        AddTo(s[b], f);
        AddTo(s[c], f);
    }
    void AddStripFace(const int32_t* s, int32_t a, int32_t b, int32_t c) {
        if (!Valid(s[a], s[b], s[c])) return;
        const TZynMathVector f = Face(s[a], s[b], s[c]);
        const double t = static_cast<double>(tolerance);
        if (std::fabs(f.x) <= t && std::fabs(f.y) <= t && std::fabs(f.z) <= t) return;
        AddTo(s[a], f);
        AddTo(s[b], f);
        AddTo(s[c], f);
    }
    void AddQuadStripFace(const int32_t* s, int32_t d) {
        for (int32_t k = 0; k < 4; ++k)
            if (!ValidIndex(s[d + k], FCount)) return;
        TZynMathVector f{};
        if (ZynMathNormalVector(FP[s[d]], FP[s[d + 1]], FP[s[d + 2]], true, f) == 0 &&
            ZynMathNormalVector(FP[s[d]], FP[s[d + 3]], FP[s[d + 2]], true, f) == 0)
            ZynMathNormalVector(FP[s[d]], FP[s[d + 1]], FP[s[d + 3]], true, f);
        for (int32_t k = 0; k < 4; ++k) AddTo(s[d + k], f);
    }
    // Triangles whose corners lie anywhere in the point arrays (scattered points, imported
    // meshes) mostly wait for memory, so corners are fetched ahead. Where the points outgrow the
    // cache and the triangles share them (about six to a point in a closed surface), the
    // triangles are taken a block at a time in two passes: the block's face normals, which read
    // positions only, then their sums into the corners, which touch normals only. A shared
    // corner comes back within a few thousand triangles, and each pass alone keeps the points it
    // reuses in the cache where both together would not. Either way every normal receives its
    // faces in triangle order.
    void AddTriangles(const int32_t* s, int32_t n) {
        if (FCount < kBlockedFrom || FewCornersPerPoint(n)) AddTrianglesInOnePass(s, n / 3);
        else AddTrianglesInBlocks(s, n / 3);
    }
    bool FewCornersPerPoint(int32_t n) const { return n / kBlockedFromCornersPerPoint < FCount; }
    void AddTrianglesInOnePass(const int32_t* s, int32_t faces) {
        for (int32_t t = 0; t < faces; ++t) {
            if (t + 2 * kAhead < faces) FetchMasters(s + 3 * (t + 2 * kAhead));
            if (t + kAhead < faces) FetchCorners(s + 3 * (t + kAhead));
            AddFace(s, 3 * t, 3 * t + 1, 3 * t + 2);
        }
    }
    void AddTrianglesInBlocks(const int32_t* s, int32_t faces) {
        FFaces.resize(static_cast<size_t>(std::min(faces, kBlock)));
        for (int32_t first = 0; first < faces; first += kBlock) {
            const int32_t last = std::min(faces, first + kBlock);
            FaceNormals(s, first, last, faces);
            AddFaceNormals(s, first, last, faces);
        }
    }
    void FaceNormals(const int32_t* s, int32_t first, int32_t last, int32_t faces) {
        for (int32_t t = first; t < last; ++t) {
            if (t + kAheadBlocked < faces) FetchPositions(s + 3 * (t + kAheadBlocked));
            const int32_t* c = s + 3 * t;
            if (Valid(c[0], c[1], c[2])) FFaces[static_cast<size_t>(t - first)] = Face(c[0], c[1], c[2]);
        }
    }
    void AddFaceNormals(const int32_t* s, int32_t first, int32_t last, int32_t faces) {
        for (int32_t t = first; t < last; ++t) {
            if (t + 2 * kAheadBlocked < faces) FetchMasters(s + 3 * (t + 2 * kAheadBlocked));
            if (t + kAheadBlocked < faces) FetchNormals(s + 3 * (t + kAheadBlocked));
            const int32_t* c = s + 3 * t;
            if (!Valid(c[0], c[1], c[2])) continue;
            const TZynMathVector& f = FFaces[static_cast<size_t>(t - first)];
            AddTo(c[0], f);
            AddTo(c[1], f);
            AddTo(c[2], f);
        }
    }
    void FetchPositions(const int32_t* corners) const {
        for (int k = 0; k < 3; ++k)
            if (ValidIndex(corners[k], FCount)) __builtin_prefetch(&FP[corners[k]]);
    }
    void FetchMasters(const int32_t* corners) const {
        for (int k = 0; k < 3; ++k)
            if (ValidIndex(corners[k], FCount)) FNormal.FetchMaster(corners[k]);
    }
    void FetchCorners(const int32_t* corners) const {
        FetchPositions(corners);
        FetchNormals(corners);
    }
    void FetchNormals(const int32_t* corners) const {
        for (int k = 0; k < 3; ++k)
            if (ValidIndex(corners[k], FCount)) FNormal.Fetch(corners[k]);
    }
    void AddUp(const int32_t* s, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            if (ValidIndex(s[i], FCount)) AddTo(s[i], {0, 0, 1});
    }

    void AddArray(const TZynPrimitiveArray& array) {
        const int32_t* s = array.Indices();
        const int32_t n = array.Count();
        switch (array.Type()) {
        case GL_TRIANGLES: AddTriangles(s, n); break;
        case GL_TRIANGLE_STRIP:
            for (int32_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0) AddStripFace(s, i, i + 1, i + 2);
                else AddStripFace(s, i + 1, i, i + 2);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (int32_t b = 1; b + 1 < n; ++b) AddFace(s, 0, b, b + 1);
            break;
        case GL_QUADS:
            for (int32_t q = 0; q < n / 4; ++q) {
                const int32_t c = 4 * q;
                AddFace(s, c, c + 1, c + 2);
                AddFace(s, c + 2, c + 3, c);
            }
            break;
        case GL_QUAD_STRIP:
            for (int32_t k = 0; k <= n / 2 - 2; ++k) AddQuadStripFace(s, 2 * k);
            break;
        case GL_POLYGON:
            for (int32_t i = 0; i < n; ++i) AddFace(s, i, (i + 1) % n, (i + 2) % n);
            break;
        default: AddUp(s, n); break;
        }
    }

private:
    // Points from which positions and normals together outgrow the cache; triangles whose face
    // normals are held at once; triangles fetched ahead in one pass and in the two passes.
    static constexpr int32_t kBlockedFrom = 1 << 14;
    // Corners per point on average (n indices over FCount points) from which the two passes
    // pay: below it a point is seldom met again, and the second pass finds in the cache nothing
    // the first left there.
    static constexpr int32_t kBlockedFromCornersPerPoint = 2;
    static constexpr int32_t kBlock = 1 << 16;
    static constexpr int32_t kAhead = 8;
    static constexpr int32_t kAheadBlocked = 16;
    const TZynMathVector* FP;
    Receiver FNormal;
    int32_t FCount;
    std::vector<TZynMathVector> FFaces;
};

template <class Receiver>
void SumNormals(const TZynMathVector* Vertices, Receiver Normal, int32_t Count,
                const std::vector<std::unique_ptr<TZynPrimitiveArray>>& Arrays) {
    TNormalSum<Receiver> sum(Vertices, Normal, Count);
    for (auto& array : Arrays)
        if (array->Enabled) sum.AddArray(*array);
}

bool EveryPointItsOwnMaster(const iArray& Masters) {
    for (size_t i = 0; i < Masters.size(); ++i)
        if (Masters[i] != static_cast<int32_t>(i)) return false;
    return true;
}

} // namespace

void TZynPrimitiveObj::CalcNormals() {
    const TZynArrays saved = FPoints.ActiveArrays;
    FPoints.ActiveArrays.Exclude(daFlag);
    if (!FPoints.Defined(daNormal)) FPoints.SetDefineArrays(FPoints.DefineArrays() + TZynArrays{daNormal});
    iArray masters;
    CalcMaster(pfShareNormal, masters);
    FPoints.ClearArrays({daNormal});
    const int32_t count = FPoints.Count();
    TZynMathVector* normals = FPoints.Normals();
    const bool own = EveryPointItsOwnMaster(masters);
    if (FPoints.Defined(daVertex)) {
        const TZynMathVector* vertices = std::as_const(FPoints).Vertices();
        if (own) SumNormals(vertices, TOwnNormal{normals}, count, FPrimitives);
        else SumNormals(vertices, TMasterNormal{normals, masters.data()}, count, FPrimitives);
    }
    for (int32_t j = 0; j < count; ++j) {
        TZynMathVector v = normals[masters[static_cast<size_t>(j)]];
        if (v.x == 0 && v.y == 0 && v.z == 0) v = {0, 0, 1};
        ZynMathNormalize(v);
        normals[j] = v;
    }
    FPoints.ActiveArrays = saved;
}

// ---------------------------------------------------------------------------------------------
// Texture coordinates

void TZynPrimitiveObj::CalcTexturePoint(int32_t i) {
    if (i < 0 || i >= FPoints.Count()) return;
    const TZynTextureFlags& f = FTextureFlags;
    const TZynMathVector p = FPoints.GetVector(i, 0);
    auto linear = [&](double a) { return TZynMathVector{a * f.ScaleX + f.ShiftX, 0, 0}; };
    auto planar = [&](double a, double b) {
        return TZynMathVector{a * f.ScaleX + f.ShiftX, b * f.ScaleY + f.ShiftY, 0};
    };
    switch (f.Mode) {
    case txStandard: return;
    case txLinearX: FPoints.SetVector(i, 2, linear(p.x)); break;
    case txLinearY: FPoints.SetVector(i, 2, linear(p.y)); break;
    case txLinearZ: FPoints.SetVector(i, 2, linear(p.z)); break;
    case txLinearXY: FPoints.SetVector(i, 2, planar(p.x, p.y)); break;
    case txLinearYZ: FPoints.SetVector(i, 2, planar(p.y, p.z)); break;
    case txLinearZX: FPoints.SetVector(i, 2, planar(p.z, p.x)); break;
    case txSphereZ:
        FPoints.SetVector(i, 2, linear(ZynMathVectorDist(f.ParamVector()->GetAsMathVector(), p)));
        break;
    }
}

void TZynPrimitiveObj::CalcTexture() {
    FPoints.SetDefineArrays(FPoints.DefineArrays() + TZynArrays{daTexture});
    if (FTextureFlags.Mode == txStandard) return;
    for (int32_t i = 0; i < FPoints.Count(); ++i) CalcTexturePoint(i);
}

// ---------------------------------------------------------------------------------------------
// Relief

namespace {

// Reduces v into [0, n) as the repeating texture does (n > 0).
int64_t Wrap(int64_t v, int64_t n) {
    const int64_t r = v % n;
    return r < 0 ? r + n : r;
}

} // namespace


namespace {

// The welded groups of the relief, into Work's groupSize and groupRep: for a welded point q,
// the number of welded points at q's position (q included) and the lowest-numbered of them, the
// next one when that is point 0; every other point is a group of its own. True when Work's cells
// hold the welded points afterwards.
bool WeldedGroups(const TZynPrimitivePoints& Points, TMeshWork& Work) {
    const int32_t n = Points.Count();
    std::vector<int32_t>& size = Work.groupSize;
    std::vector<int32_t>& rep = Work.groupRep;
    size.assign(static_cast<size_t>(n), 1);
    rep.resize(static_cast<size_t>(n));
    for (int32_t q = 0; q < n; ++q) rep[static_cast<size_t>(q)] = q;
    std::vector<int32_t>& welded = Work.candidates;
    welded.clear();
    for (int32_t q = 0; q < n; ++q)
        if (Points.GetFlag(q, pfWeld)) welded.push_back(q);
    const double tol = static_cast<double>(tolerance);
    if (welded.empty() || !(tol > 0) || !Points.Defined(daVertex)) return false;

    // Clumps that lie wholly at each other's positions are counted once for all their members
    // (shared), the others member by member (own).
    TCellRuns& cells = Work.cells;
    cells.Build(Points.Vertices(), welded, tol);
    std::vector<TTally>& shared = Work.clumpTallies;
    std::vector<TTally>& own = Work.memberTallies;
    shared.assign(cells.ClumpCount(), {});
    own.assign(welded.size(), {});
    cells.ForEachNeighbourPair([&](size_t ia, size_t ib) {
        const TCellRuns::TClump& a = cells.Clump(ia);
        const TCellRuns::TClump& b = cells.Clump(ib);
        switch (cells.Relation(a, b)) {
        case detail::Apart: return;
        case detail::Coincident:
            shared[ia].Add({static_cast<int32_t>(b.Size()), cells.Index(b.first),
                            b.Size() > 1 ? cells.Index(b.first + 1) : -1});
            return;
        case detail::Mixed:
            for (size_t i = a.first; i < a.last; ++i)
                for (size_t j = b.first; j < b.last; ++j) {
                    if (!SamePosition(cells.Position(i), cells.Position(j))) continue;
                    ++own[i].count;
                    own[i].Offer(cells.Index(j));
                }
            return;
        }
    });
    for (size_t c = 0; c < cells.ClumpCount(); ++c) {
        const TCellRuns::TClump& clump = cells.Clump(c);
        for (size_t m = clump.first; m < clump.last; ++m) {
            TTally t = own[m];
            t.Add(shared[c]);
            const auto q = static_cast<size_t>(cells.Index(m));
            size[q] = t.count;
            rep[q] = t.lowest == 0 && t.second >= 0 ? t.second : t.lowest;
        }
    }
    return true;
}

} // namespace

void TZynPrimitiveObj::SetReliefBitmap(const TBitmap* Bitmap, float Depth, float ScaleX,
                                       float ScaleY) {
    if (!FPoints.Defined(daTexture)) return;
    if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
    if (!FPoints.Defined(daNormal)) CalcNormals();
    if (!FPoints.Defined(daVertex)) return;
    const int32_t n = FPoints.Count();
    TMeshWork& work = Work();
    const bool grouped = WeldedGroups(FPoints, work);
    const std::vector<int32_t>& size = work.groupSize;
    const std::vector<int32_t>& rep = work.groupRep;

    const int64_t w = Bitmap->Width(), h = Bitmap->Height();
    detail::TWeldedMoves& moves = work.moves;
    moves.Start(FPoints, grouped ? &work.cells : nullptr);
    for (int32_t q = 0; q < n; ++q) {
        const TZynMathVector t = FPoints.GetVector(q, 2);
        const int64_t px = Wrap(Round(static_cast<double>(w) * t.x * ScaleX), w);
        const int64_t py = Wrap(Round(static_cast<double>(h) * (1 - t.y) * ScaleY), h);
        const TColor c = Bitmap->GetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py));
        const int32_t sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
        const double lift = sum / 3.0 / 256.0 * Depth / size[static_cast<size_t>(q)];
        const int32_t r = rep[static_cast<size_t>(q)];
        const TZynMathVector normal = FPoints.GetVector(q, 1);
        const TZynMathVector at = moves.At(r);
        moves.Move(r, {at.x + normal.x * lift, at.y + normal.y * lift, at.z + normal.z * lift});
    }
    moves.Finish();
    {
        const auto v = FPoints.WriteVertices();
        for (int32_t q = 0; q < n; ++q)
            if (size[static_cast<size_t>(q)] > 1) v[q] = v[rep[static_cast<size_t>(q)]];
    }
    if (AutoCalcNormals) CalcNormals();
}

// ---------------------------------------------------------------------------------------------
// Open edges

namespace {

// Edges per representative point in nodes of three slots and a link (see OpenEdges).
class TEdgeTable {
public:
    explicit TEdgeTable(int32_t Points) : FNodes(static_cast<size_t>(Points) * 4, 0), FUsed(Points) {}

    void Enter(int32_t a, int32_t b) {
        TPlace place = Find(a, b + 1);
        if (!place.match) {
            const TPlace other = Find(b, a + 1);
            if (other.match) place = other;
        }
        if (place.match) {
            int32_t& slot = FNodes[place.at];
            if (slot > 0) {
                slot = -slot;
                --FOpen;
            }
            return;
        }
        if (place.emptyNode >= 0) {
            FNodes[Slot(place.emptyNode, place.emptySlot)] = b + 1;
            FNodes[Slot(place.emptyNode, 3)] = -1;
        } else {
            const int32_t node = NewNode();
            FNodes[Slot(place.lastNode, 3)] = node;
            FNodes[Slot(node, 0)] = b + 1;
            FNodes[Slot(node, 3)] = -1;
        }
        ++FOpen;
    }

    int32_t Open() const { return FOpen; }

    template <class F>
    void ForEachOpen(int32_t Point, F Visit) const {
        for (int32_t node = Point; node >= 0;) {
            for (int32_t s = 0; s < 3; ++s) {
                const int32_t v = FNodes[Slot(node, s)];
                if (v == 0) return;
                if (v > 0) Visit(v - 1);
            }
            node = FNodes[Slot(node, 3)];
        }
    }

private:
    struct TPlace {
        bool match = false;
        size_t at = 0;
        int32_t emptyNode = -1, emptySlot = -1, lastNode = -1;
    };

    static size_t Slot(int32_t node, int32_t s) { return static_cast<size_t>(node) * 4 + static_cast<size_t>(s); }

    TPlace Find(int32_t point, int32_t value) const {
        TPlace place;
        for (int32_t node = point; node >= 0;) {
            place.lastNode = node;
            for (int32_t s = 0; s < 3; ++s) {
                const int32_t v = FNodes[Slot(node, s)];
                if (v == 0) {
                    place.emptyNode = node;
                    place.emptySlot = s;
                    return place;
                }
                if (v == value || v == -value) {
                    place.match = true;
                    place.at = Slot(node, s);
                    return place;
                }
            }
            node = FNodes[Slot(node, 3)];
        }
        return place;
    }

    int32_t NewNode() {
        if (static_cast<size_t>(FUsed) * 4 >= FNodes.size()) {
            const size_t grown = static_cast<size_t>(FUsed) / 10 + static_cast<size_t>(FUsed) + 1;
            FNodes.resize(grown * 4, 0);
        }
        return FUsed++;
    }

    std::vector<int32_t> FNodes;
    int32_t FUsed;
    int32_t FOpen = 0;
};

} // namespace

std::vector<T2DIntPoint> TZynPrimitiveObj::OpenEdges(const iArray& Masters) const {
    const int32_t count = FPoints.Count();
    auto master = [&](int32_t i) {
        const int32_t m = static_cast<size_t>(i) < Masters.size() ? Masters[static_cast<size_t>(i)] : i;
        return ValidIndex(m, count) ? m : i;
    };
    TEdgeTable table(count);
    auto edge = [&](int32_t u, int32_t v) {
        if (ValidIndex(u, count) && ValidIndex(v, count)) table.Enter(master(u), master(v));
    };
    for (const auto& array : FPrimitives) {
        const int32_t n = array->Count();
        if (!array->Enabled || n <= 1) continue;
        const int32_t* s = array->Indices();
        switch (array->Type()) {
        case GL_LINES:
            for (int32_t k = 0; k < n / 2; ++k) edge(s[2 * k], s[2 * k + 1]);
            break;
        case GL_LINE_LOOP:
            for (int32_t i = 0; i < n; ++i) edge(s[(i + 1) % n], s[i]);
            break;
        case GL_LINE_STRIP:
            for (int32_t i = 0; i + 1 < n; ++i) edge(s[i + 1], s[i]);
            break;
        case GL_TRIANGLES:
            for (int32_t t = 0; t < n / 3; ++t) {
                edge(s[3 * t], s[3 * t + 1]);
                edge(s[3 * t + 1], s[3 * t + 2]);
                edge(s[3 * t + 2], s[3 * t]);
            }
            break;
        case GL_TRIANGLE_STRIP:
        case GL_QUAD_STRIP:
            edge(s[0], s[1]);
            for (int32_t k = 0; k <= n / 2 - 2; ++k) {
                edge(s[2 * k + 1], s[2 * k + 3]);
                edge(s[2 * k + 2], s[2 * k]);
            }
            // The closing edge runs the way the last face winds: an even-length triangle
            // strip ends on a flipped triangle, so its edge runs backwards like a quad strip's.
            if (n > 2) {
                if (array->Type() == GL_TRIANGLE_STRIP && n % 2 == 1) edge(s[n - 2], s[n - 1]);
                else edge(s[n - 1], s[n - 2]);
            }
            if (n % 2 == 1) edge(s[n - 1], s[n - 3]);
            break;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            for (int32_t i = 0; i < n; ++i) edge(s[i], s[(i + 1) % n]);
            break;
        case GL_QUADS:
            for (int32_t q = 0; q < n / 4; ++q) {
                edge(s[4 * q], s[4 * q + 1]);
                edge(s[4 * q + 1], s[4 * q + 2]);
                edge(s[4 * q + 2], s[4 * q + 3]);
                edge(s[4 * q + 3], s[4 * q]);
            }
            break;
        default: break;
        }
    }
    std::vector<T2DIntPoint> result;
    result.reserve(static_cast<size_t>(table.Open()));
    for (int32_t l = 0; l < count; ++l)
        if (master(l) == l) table.ForEachOpen(l, [&](int32_t to) { result.push_back({l, to}); });
    return result;
}

void TZynPrimitiveObj::GetOpenEdges(P2DIntPointArr& Edges, int32_t& Count, const iArray& Masters) {
    const std::vector<T2DIntPoint> edges = OpenEdges(Masters);
    Count = static_cast<int32_t>(edges.size());
    Edges = nullptr;
    if (Count == 0) return;
    Edges = new T2DIntPoint[edges.size()];
    std::copy(edges.begin(), edges.end(), Edges);
}

void TZynPrimitiveObj::GetOpenEdges(P2DIntPointArr& Edges, int32_t& Count) {
    iArray masters;
    CalcMaster(pfWeld, masters);
    GetOpenEdges(Edges, Count, masters);
}

// ---------------------------------------------------------------------------------------------
// Merging, splitting, nearest point

int32_t TZynPrimitiveObj::AddPrimitiveObj(TZynPrimitiveObj* Other) {
    if (!Other) return FPoints.Count();
    if (!Other->Inited) {
        // Its build handlers may free it, or this object: nothing is added then.
        const TComponentHold self(this), other(Other);
        Other->Init();
        if (Going()) return 0;
        if (Other->Going()) return FPoints.Count();
    }
    const int32_t offset = FPoints.Add(&Other->FPoints);
    const size_t arrays = Other->FPrimitives.size();  // Other may be this object
    for (size_t i = 0; i < arrays; ++i) {
        TZynPrimitiveArray* source = Other->FPrimitives[i].get();
        TZynPrimitiveArray* target = FPrimitives[static_cast<size_t>(AddPrimitiveArray(source->Type()))].get();
        source = Other->FPrimitives[i].get();  // the list may have moved
        target->Add(source, offset);
        target->SetTexture(source->Texture());
    }
    return offset;
}

void TZynPrimitiveObj::SplitTriangle(int32_t ArrayIndex, int32_t Triangle) {
    if (ArrayIndex < 0 || ArrayIndex >= GetPrimitiveCount() || Triangle < 0) return;
    TZynPrimitiveArray* array = FPrimitives[static_cast<size_t>(ArrayIndex)].get();
    if (array->Type() != GL_TRIANGLES || array->Count() < 3 * static_cast<int64_t>(Triangle) + 3) return;
    const int32_t t = 3 * Triangle;
    const int32_t c[3] = {array->GetIndices(t), array->GetIndices(t + 1), array->GetIndices(t + 2)};
    for (int32_t k : c)
        if (!ValidIndex(k, FPoints.Count())) return;
    const int32_t first = FPoints.Count();
    TZynPointItem item;
    for (int32_t e = 0; e < 3; ++e) {
        const int32_t a = c[e], b = c[(e + 1) % 3];
        auto mid = [&](int32_t kind) {
            return ZynMathVectorInterpolate(FPoints.GetVector(a, kind), FPoints.GetVector(b, kind));
        };
        item.Clear();
        // The new point lies halfway between its corners (see docs/mesh.md).
        item.Point()->SetAsMathVector(mid(0));
        item.Normal()->SetAsMathVector(mid(1));
        item.Texture()->SetAsMathVector(mid(2));
        FPoints.Add(&item);
        // Full double precision (the item holds singles); the new point carries no flags, so
        // nothing propagates, and arrays that are not defined stay untouched.
        for (int32_t kind = 0; kind < 3; ++kind) FPoints.SetVector(first + e, kind, mid(kind));
    }
    const int32_t m0 = first, m1 = first + 1, m2 = first + 2;
    array->SetIndices(t + 1, m0);
    array->SetIndices(t + 2, m2);
    for (int32_t k : {m0, c[1], m1, m1, c[2], m2, m2, m0, m1}) array->AddIndex(k);
}

int32_t TZynPrimitiveObj::GetNearPoint(int32_t ArrayIndex, const TZynMathVector& Position) const {
    if (ArrayIndex < 0 || ArrayIndex >= GetPrimitiveCount()) return -1;
    const TZynPrimitiveArray* array = FPrimitives[static_cast<size_t>(ArrayIndex)].get();
    int32_t best = -1;
    double smallest = 1.7e308;
    for (int32_t i = 0; i < array->Count(); ++i) {
        const int32_t k = array->Indices()[i];
        if (!ValidIndex(k, FPoints.Count())) continue;
        const double d = std::fabs(ZynMathVectorDist(Position, FPoints.GetVector(k, 0)));
        if (d < smallest) {
            smallest = d;
            best = k;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Copy and persistence

void TZynPrimitiveObj::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynPrimitiveObj*>(Source); source && source != this) {
        SetTexture(source->Texture());
        SetTextured(source->GetTextured());
        FTextureFlags.Assign(&source->FTextureFlags);
        Inited = source->Inited;
        ClearAll();
        FPoints.Assign(&source->FPoints);
        for (const auto& from : source->FPrimitives) {
            TZynPrimitiveArray* to = FPrimitives[static_cast<size_t>(AddPrimitiveArray(from->Type()))].get();
            to->Assign(from.get());
            // The copy draws with the source array's state nodes and textured state.
            to->SetAttributes(from->Attributes());
            to->SetMaterial(from->Material());
            to->Textured = from->Textured;
        }
    }
    TZynObject::Assign(Source);
}

void TZynPrimitiveObj::WriteValues(IZynExchange* Exchange) {
    TZynObject::WriteValues(Exchange);
    FTextureFlags.WriteComp(Exchange, "TextureFlags");
    if (StoreMode == smPoints || StoreMode == smAll) FPoints.WriteComp(Exchange, "Points");
    if (StoreMode == smAll) {
        for (const auto& array : FPrimitives) array->WriteComp(Exchange, "Primitive");
        persist::WriteBool(Exchange, "Inited", Inited, false);
    }
    Exchange->addtag("StoreMode", static_cast<int32_t>(StoreMode), TZynStoreModeStr,
                     HighOf(TZynStoreModeStr));
}

void TZynPrimitiveObj::ReadValues(IZynExchange* Exchange) {
    TZynObject::ReadValues(Exchange);
    SetTextured(persist::ReadBool(Exchange, "Textured", false));
    Inited = persist::ReadBool(Exchange, "Inited", Inited);
    Exchange->GetRef("Attributes", this);
    Exchange->GetRef("Texture", this);
    Exchange->GetRef("Material", this);
    StoreMode = static_cast<TZynStoreMode>(
        Exchange->getenums("StoreMode", TZynStoreModeStr, HighOf(TZynStoreModeStr)));
}

TObject* TZynPrimitiveObj::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "TextureFlags") {
        FTextureFlags.ReadValues(Exchange);
        return &FTextureFlags;
    }
    if (Tag && Tag->Name == "Points") {
        FPoints.ReadValues(Exchange);
        // A plain mesh cannot rebuild anything: the points the file gives it are its geometry,
        // also when the file stored nothing else (StoreMode smPoints writes no "Inited").
        if (typeid(*this) == typeid(TZynPrimitiveObj)) Inited = true;
        return &FPoints;
    }
    if (Tag && Tag->Name == "Primitive") {
        TZynPrimitiveArray* array = FPrimitives[static_cast<size_t>(AddPrimitiveArray(GL_POINTS))].get();
        array->ReadValues(Exchange);
        CheckLoadedArray(Exchange, array);
        return array;
    }
    return TZynObject::ReadComp(Exchange, Tag);
}

bool TZynPrimitiveObj::IndicesValid(const TZynPrimitiveArray* Array) const {
    const int32_t count = FPoints.Count();
    const int32_t* s = Array->Indices();
    for (int32_t i = 0; i < Array->Count(); ++i)
        if (!ValidIndex(s[i], count)) return false;
    return true;
}

// An array read from a file may name a mode outside 0..9 or points the mesh does not have
// (the points are written before the arrays, so they are known here). Such an array is
// reported and emptied, so that nothing draws or computes through it.
void TZynPrimitiveObj::CheckLoadedArray(IZynExchange* Exchange, TZynPrimitiveArray* Array) {
    std::string problem;
    if (Array->Type() > GL_POLYGON)
        problem = Format("primitive type %d is not 0..9", static_cast<int32_t>(Array->Type()));
    else if (!IndicesValid(Array))
        problem = Format("an index lies outside the %d points", FPoints.Count());
    if (problem.empty()) return;
    Exchange->Error(10, Format("%s: primitive %d: %s; its indices were dropped.", ObjectName,
                               GetPrimitiveCount() - 1, problem));
    Array->SetCount(0);
}

void ZynprimitiveobjInitialization() { RegisterRenderClass(TZynPrimitiveObj::StaticClass()); }

} // namespace zyn
