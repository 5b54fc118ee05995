// Editing a built mesh in place: extrusion, point removal, and the normals and label companions.
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Zynlabel.h"
#include "Zynobj.h"
#include "Zynprimitiveobj.h"
#include "sysutils/SysUtils.h"

namespace zyn {

namespace {

TZynMathVector Plus(const TZynMathVector& a, const TZynMathVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TZynMathVector Times(const TZynMathVector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

bool IsLineMode(uint32_t Type) {
    return Type == GL_LINES || Type == GL_LINE_LOOP || Type == GL_LINE_STRIP;
}

// The open edges by their end points, in edge order, so that chains can take the lowest unused
// edge that starts (or ends) at a point without searching the whole list.
class TEdgeIndex {
public:
    TEdgeIndex(const std::vector<T2DIntPoint>& Edges, int32_t Points) : FEdges(Edges) {
        Fill(FFrom, FFromFirst, Points, [](const T2DIntPoint& e) { return e.From; });
        Fill(FTo, FToFirst, Points, [](const T2DIntPoint& e) { return e.To; });
        FFromCursor.assign(FFromFirst.begin(), FFromFirst.end() - 1);
        FToCursor.assign(FToFirst.begin(), FToFirst.end() - 1);
        FUsed.assign(Edges.size(), false);
    }

    // The lowest unused edge, or -1 when none is left.
    int32_t NextUnused() {
        while (FNext < FEdges.size() && FUsed[FNext]) ++FNext;
        return FNext < FEdges.size() ? Take(FNext) : -1;
    }
    // The lowest unused edge starting at Point (ending at Point), taken, or -1.
    int32_t TakeFrom(int32_t Point) { return TakeFirst(FFrom, FFromFirst, FFromCursor, Point); }
    int32_t TakeTo(int32_t Point) { return TakeFirst(FTo, FToFirst, FToCursor, Point); }

private:
    template <class Key>
    void Fill(std::vector<int32_t>& Order, std::vector<size_t>& First, int32_t Points, Key KeyOf) {
        First.assign(static_cast<size_t>(Points) + 1, 0);
        for (const T2DIntPoint& e : FEdges) ++First[static_cast<size_t>(KeyOf(e)) + 1];
        for (size_t p = 1; p < First.size(); ++p) First[p] += First[p - 1];
        Order.resize(FEdges.size());
        std::vector<size_t> at(First.begin(), First.end() - 1);
        for (size_t k = 0; k < FEdges.size(); ++k)
            Order[at[static_cast<size_t>(KeyOf(FEdges[k]))]++] = static_cast<int32_t>(k);
    }
    int32_t TakeFirst(const std::vector<int32_t>& Order, const std::vector<size_t>& First,
                      std::vector<size_t>& Cursor, int32_t Point) {
        const auto p = static_cast<size_t>(Point);
        size_t& c = Cursor[p];
        while (c < First[p + 1] && FUsed[static_cast<size_t>(Order[c])]) ++c;
        return c < First[p + 1] ? Take(static_cast<size_t>(Order[c])) : -1;
    }
    int32_t Take(size_t k) {
        FUsed[k] = true;
        return static_cast<int32_t>(k);
    }

    const std::vector<T2DIntPoint>& FEdges;
    std::vector<int32_t> FFrom, FTo;
    std::vector<size_t> FFromFirst, FToFirst, FFromCursor, FToCursor;
    std::vector<bool> FUsed;
    size_t FNext = 0;
};

// The next chain of the remaining edges: it starts with the lowest unused edge, grows forwards
// from its end and backwards from its start (each time through the lowest unused edge that
// fits), and lists its points in the edges' direction.
std::vector<int32_t> NextChain(const std::vector<T2DIntPoint>& Edges, TEdgeIndex& Index) {
    const int32_t first = Index.NextUnused();
    if (first < 0) return {};
    std::vector<int32_t> forward, backward;
    int32_t end = Edges[static_cast<size_t>(first)].To;
    for (int32_t k; (k = Index.TakeFrom(end)) >= 0;) {
        forward.push_back(k);
        end = Edges[static_cast<size_t>(k)].To;
    }
    int32_t start = Edges[static_cast<size_t>(first)].From;
    for (int32_t k; (k = Index.TakeTo(start)) >= 0;) {
        backward.push_back(k);
        start = Edges[static_cast<size_t>(k)].From;
    }
    std::vector<int32_t> chain{start};
    for (size_t b = backward.size(); b-- > 0;) chain.push_back(Edges[static_cast<size_t>(backward[b])].To);
    chain.push_back(Edges[static_cast<size_t>(first)].To);
    for (int32_t k : forward) chain.push_back(Edges[static_cast<size_t>(k)].To);
    return chain;
}

} // namespace

void TZynPrimitiveObj::Invert() {
    for (auto& array : FPrimitives) array->Invert();
}

// ---------------------------------------------------------------------------------------------
// Extrusion

void TZynPrimitiveObj::Extrude(double Depth, int32_t Steps, bool Chain) {
    ExtrudePrimitiveObj(Depth, Steps, Chain, false, false, ZEROVEC, nullptr);
}

void TZynPrimitiveObj::Extrude(double Depth, int32_t Steps, bool Chain, TZynRender* Texture) {
    ExtrudePrimitiveObj(Depth, Steps, Chain, false, true, ZEROVEC, Texture);
}

void TZynPrimitiveObj::ExtrudeByVec(const TZynMathVector& Vector, int32_t Steps, bool Chain) {
    ExtrudePrimitiveObj(0, Steps, Chain, true, false, Vector, nullptr);
}

void TZynPrimitiveObj::ExtrudeByVec(const TZynMathVector& Vector, int32_t Steps, bool Chain,
                                    TZynRender* Texture) {
    ExtrudePrimitiveObj(0, Steps, Chain, true, true, Vector, Texture);
}

void TZynPrimitiveObj::ExtrudePrimitiveObj(double Depth, int32_t Steps, bool Chain, bool ByVector,
                                           bool UseTexture, const TZynMathVector& Vector,
                                           TZynRender* Texture) {
    Steps = std::max(Steps, 1);  // the wall positions divide by it
    if (Steps > kMaxExtrudedPoints) return;
    // Normals missing: computed from the faces as they are, before the faces are turned round,
    // so that the copies move outwards.
    if (!FPoints.Defined(daFlag)) FPoints.SetDefineArrays(FPoints.DefineArrays() + TZynArrays{daFlag});
    if (!FPoints.Defined(daNormal) && !ByVector) CalcNormals();
    iArray masters;
    CalcMaster(pfWeld, masters);
    const int32_t n = FPoints.Count();
    std::vector<T2DIntPoint> edges = OpenEdges(masters);
    // Walls need at most two points per open edge and step; the inversion keeps the edge count.
    const int64_t walls = 2 * static_cast<int64_t>(edges.size()) * (Steps + 1);
    if (2 * static_cast<int64_t>(n) + walls > kMaxExtrudedPoints) return;

    if (Depth > 0) {
        Invert();
        edges = OpenEdges(masters);  // the inverted faces run their open edges the other way
    }
    if (UseTexture && Texture) FPoints.ActiveArrays.Include(daTexture);
    FPoints.ActiveArrays.Exclude(daFlag);
    CopyPointsAlongNormals(n, Depth, ByVector, Vector, masters);
    AddFarFaces(n);
    if (Chain) BuildChainWalls(edges, n, Steps, UseTexture, Texture);
    else BuildEdgeWalls(edges, n, Steps, UseTexture, Texture);
    DeleteLineArrays();
    FreeUnusedPoints();
    StoreMode = smAll;
    if (AutoCalcNormals) CalcNormals();
    FPoints.ActiveArrays.Include(daFlag);
}

// Point j + N becomes the copy of point j, moved by the offset; welded corners move along the
// mitre of the faces that meet there, and every member of a welded group with its master.
void TZynPrimitiveObj::CopyPointsAlongNormals(int32_t N, double Depth, bool ByVector,
                                              const TZynMathVector& Vector, const iArray& Masters) {
    TZynPrimitivePoints& pts = FPoints;
    pts.SetCount(2 * N);
    for (int32_t j = 0; j < N; ++j) {
        const TZynMathVector normal = pts.GetVector(j, 1);
        const bool welded = pts.GetFlag(j, pfWeld);
        if (ByVector || !welded)
            pts.SetVector(j + N, 0, Plus(pts.GetVector(j, 0), ByVector ? Vector : Times(normal, Depth)));
        pts.SetVector(j + N, 1, normal);
        pts.SetVector(j + N, 2, pts.GetVector(j, 2));
        pts.SetFlag(j + N, pfShareNormal, pts.GetFlag(j, pfShareNormal));
        pts.SetFlag(j + N, pfWeld, welded);
    }
    if (ByVector) return;

    // The members of each welded group, in index order, as a list through next[].
    std::vector<int32_t> next(static_cast<size_t>(N), -1), tail(static_cast<size_t>(N), -1);
    std::vector<int32_t> head(static_cast<size_t>(N), -1);
    for (int32_t p = 0; p < N; ++p) {
        const int32_t m = Masters[static_cast<size_t>(p)];
        if (m == p) continue;
        if (head[static_cast<size_t>(m)] < 0) head[static_cast<size_t>(m)] = p;
        else next[static_cast<size_t>(tail[static_cast<size_t>(m)])] = p;
        tail[static_cast<size_t>(m)] = p;
    }
    for (int32_t k = 0; k < N; ++k) {
        if (!pts.GetFlag(k, pfWeld) || Masters[static_cast<size_t>(k)] != k) continue;
        TZynMathVector sum = pts.GetVector(k, 1);
        bool share = pts.GetFlag(k, pfShareNormal);
        int32_t count = 0;
        double dot = 0;
        for (int32_t p = head[static_cast<size_t>(k)]; p >= 0; p = next[static_cast<size_t>(p)]) {
            const bool pShare = pts.GetFlag(p, pfShareNormal);
            if (share && pShare) continue;  // a shared normal counts once
            const TZynMathVector normal = pts.GetVector(p, 1);
            if (count == 0) dot = ZynMathDotProduct(normal, sum);
            ++count;
            sum = Plus(sum, normal);
            share = share || pShare;
        }
        if (count == 1) {
            // Two faces meet: the corner moves along the bisector far enough that both faces
            // keep their distance Depth. Opposite faces (and rounding beyond them) give no mitre.
            ZynMathNormalize(sum);
            sum = dot <= -1 ? ZEROVEC : Times(sum, 1 / std::sqrt(dot / 2 + 0.5));
        }
        pts.SetVector(k + N, 0, Plus(pts.GetVector(k, 0), Times(sum, Depth)));
    }
    for (int32_t l = 0; l < N; ++l) {
        const int32_t m = Masters[static_cast<size_t>(l)];
        if (m != l) pts.SetVector(l + N, 0, pts.GetVector(m + N, 0));
    }
}

// Each enabled face array gets an inverted copy over the moved points.
void TZynPrimitiveObj::AddFarFaces(int32_t N) {
    const size_t existing = FPrimitives.size();
    for (size_t i = 0; i < existing; ++i) {
        TZynPrimitiveArray* source = FPrimitives[i].get();
        if (!source->Enabled || IsLineMode(source->Type())) continue;
        TZynPrimitiveArray* copy = FPrimitives[static_cast<size_t>(AddPrimitiveArray(source->Type()))].get();
        source = FPrimitives[i].get();
        copy->SetSize(source->Size());
        const int32_t* s = source->Indices();
        for (int32_t k = 0; k < source->Count(); ++k) copy->AddIndex(s[k] + N);
        copy->Invert();
        copy->Enabled = source->Enabled;
        copy->SetTexture(source->Texture());
    }
}

TZynPrimitiveArray* TZynPrimitiveObj::AddWallArray(bool UseTexture, TZynRender* Texture) {
    TZynPrimitiveArray* wall = FPrimitives[static_cast<size_t>(AddPrimitiveArray(GL_QUAD_STRIP))].get();
    if (UseTexture && Texture) wall->SetTexture(Texture);
    wall->Textured = UseTexture ? Texture != nullptr : GetTextured();
    return wall;
}

// Wall point r of the column over point p: r / Steps of the way from p to its copy p + N.
int32_t TZynPrimitiveObj::AddWallPoint(int32_t p, int32_t N, int32_t r, int32_t Steps,
                                       const TZynMathVector& Texture) {
    const TZynMathVector from = FPoints.GetVector(p, 0), to = FPoints.GetVector(p + N, 0);
    const double t = static_cast<double>(r) / Steps;
    const int32_t w = FPoints.Add(Plus(from, Times({to.x - from.x, to.y - from.y, to.z - from.z}, t)),
                                   ZEROVEC, Texture);
    FPoints.SetFlag(w, pfWeld, true);
    FPoints.SetFlag(w, pfShareNormal, false);
    return w;
}

void TZynPrimitiveObj::BuildEdgeWalls(const std::vector<T2DIntPoint>& Edges, int32_t N,
                                      int32_t Steps, bool UseTexture, TZynRender* Texture) {
    const TZynTextureFlags& f = FTextureFlags;
    // All wall points in one enlargement (the caller checked their number against the limit).
    const int64_t size = FPoints.Size() + static_cast<int64_t>(Edges.size()) * (Steps + 1) * 2;
    if (size <= INT32_MAX) FPoints.SetSize(static_cast<int32_t>(size));
    for (const T2DIntPoint& e : Edges) {
        for (int32_t p : {e.From, e.To}) {
            FPoints.SetFlag(p, pfWeld, true);
            FPoints.SetFlag(p + N, pfWeld, true);
        }
        TZynPrimitiveArray* wall = AddWallArray(UseTexture, Texture);
        for (int32_t r = 0; r <= Steps; ++r) {
            const double along = static_cast<double>(r) / Steps * f.ScaleY + f.ShiftY;
            const TZynMathVector tb = UseTexture ? TZynMathVector{f.ShiftX, along, 0} : FPoints.GetVector(e.To, 2);
            const TZynMathVector ta =
                UseTexture ? TZynMathVector{f.ShiftX + f.ScaleX, along, 0} : FPoints.GetVector(e.From, 2);
            wall->AddIndex(AddWallPoint(e.To, N, r, Steps, tb));
            wall->AddIndex(AddWallPoint(e.From, N, r, Steps, ta));
        }
    }
}

void TZynPrimitiveObj::BuildChainWalls(const std::vector<T2DIntPoint>& Edges, int32_t N,
                                       int32_t Steps, bool UseTexture, TZynRender* Texture) {
    TEdgeIndex index(Edges, N);
    for (std::vector<int32_t> chain; !(chain = NextChain(Edges, index)).empty();)
        BuildChainWall(chain, N, Steps, UseTexture, Texture);
}

// One wall along a chain of edges: a column of points over each chain point (a closed chain
// returns to its first column), one strip per step.
void TZynPrimitiveObj::BuildChainWall(const std::vector<int32_t>& Chain, int32_t N, int32_t Steps,
                                      bool UseTexture, TZynRender* Texture) {
    const TZynTextureFlags& f = FTextureFlags;
    const int32_t L = static_cast<int32_t>(Chain.size()) - 1;
    const bool closed = Chain[static_cast<size_t>(L)] == Chain[0];
    const int32_t last = closed ? L - 1 : L;
    const int32_t base = FPoints.Count();
    for (int32_t s = 0; s <= last; ++s) {
        const int32_t p = Chain[static_cast<size_t>(s)];
        FPoints.SetFlag(p, pfWeld, true);
        FPoints.SetFlag(p + N, pfWeld, true);
        const double w = closed ? std::fabs((last + 1) / 2.0 - s) / (last + 1) * 2
                                : static_cast<double>(s) / last;
        for (int32_t r = 0; r <= Steps; ++r) {
            const TZynMathVector t =
                UseTexture ? TZynMathVector{static_cast<double>(r) / Steps * f.ScaleX + f.ShiftX,
                                            w * f.ScaleY + f.ShiftY, 0}
                           : FPoints.GetVector(p, 2);
            AddWallPoint(p, N, r, Steps, t);
        }
    }
    for (int32_t g = 0; g < Steps; ++g) {
        TZynPrimitiveArray* wall = AddWallArray(UseTexture, Texture);
        for (int32_t e = 0; e <= L; ++e) {
            const int32_t column = base + (e % (last + 1)) * (Steps + 1);
            wall->AddIndex(column + g);
            wall->AddIndex(column + g + 1);
        }
    }
}

void TZynPrimitiveObj::DeleteLineArrays() {
    for (int32_t i = GetPrimitiveCount(); i-- > 0;)
        if (IsLineMode(FPrimitives[static_cast<size_t>(i)]->Type())) DeletePrimitiveArray(i);
}

// ---------------------------------------------------------------------------------------------
// Point removal

template <class F>
void TZynPrimitiveObj::RenumberIndices(F NewIndex) {
    for (auto& array : FPrimitives) {
        int32_t* s = array->Indices();
        for (int32_t k = 0; k < array->Count(); ++k) s[k] = NewIndex(s[k]);
    }
}

template <class F>
void TZynPrimitiveObj::DropArraysUsing(F Removed) {
    for (int32_t a = GetPrimitiveCount(); a-- > 0;) {
        const TZynPrimitiveArray& array = *FPrimitives[static_cast<size_t>(a)];
        const int32_t* s = array.Indices();
        for (int32_t k = 0; k < array.Count(); ++k)
            if (Removed(s[k])) {
                DeletePrimitiveArray(a);
                break;
            }
    }
}

void TZynPrimitiveObj::FreePoints(int32_t i, int32_t n) {
    if (n == 1) return FreePoint(i);
    if (n <= 0 || i < 0 || i >= FPoints.Count()) return;
    n = std::min(n, FPoints.Count() - i);
    const int32_t end = i + n;
    DropArraysUsing([&](int32_t v) { return v >= i && v < end; });
    RenumberIndices([&](int32_t v) { return v >= end ? v - n : v; });
    FPoints.Delete(i, n);
}

namespace {

// Moves the last point's position, normal, texture coordinate and its shared-normal and weld
// bits into point i; its colour, edge flag and the other bits stay those of point i.
void MoveLastPointInto(TZynPrimitivePoints& Points, int32_t i) {
    const int32_t last = Points.Count() - 1;
    if (Points.Defined(daVertex)) {
        const auto v = Points.WriteVertices();
        v[i] = v[last];
    }
    for (TZynArray a : {daNormal, daTexture}) {
        if (!Points.Defined(a)) continue;
        TZynMathVector* v = a == daNormal ? Points.Normals() : Points.Textures();
        v[i] = v[last];
    }
    if (Points.Defined(daFlag)) {
        for (int32_t bit : {pfShareNormal, pfWeld}) Points.SetFlag(i, bit, Points.GetFlag(last, bit));
    }
}

} // namespace

void TZynPrimitiveObj::FreePoint(int32_t i) {
    const int32_t last = FPoints.Count() - 1;
    if (i < 0 || i > last) return;
    DropArraysUsing([&](int32_t v) { return v == i; });
    if (i != last) {
        MoveLastPointInto(FPoints, i);
        RenumberIndices([&](int32_t v) { return v == last ? i : v; });
    }
    FPoints.Delete(last, 1);
}

// The same as FreePoint on every unused point from the last down (the point moved into a freed
// slot has been found in use already), with the arrays renumbered once at the end.
void TZynPrimitiveObj::FreeUnusedPoints() {
    const int32_t count = FPoints.Count();
    std::vector<bool> used(static_cast<size_t>(count), false);
    for (const auto& array : FPrimitives) {
        if (!array->Enabled) continue;
        const int32_t* s = array->Indices();
        for (int32_t k = 0; k < array->Count(); ++k)
            if (s[k] >= 0 && s[k] < count) used[static_cast<size_t>(s[k])] = true;
    }
    // slot[o]: where original point o ends up (-1: removed); at[s]: the original point in slot s.
    std::vector<int32_t> slot(static_cast<size_t>(count)), at(static_cast<size_t>(count));
    for (int32_t o = 0; o < count; ++o) slot[static_cast<size_t>(o)] = at[static_cast<size_t>(o)] = o;
    bool removed = false;
    for (int32_t p = count; p-- > 0;) {
        if (used[static_cast<size_t>(p)]) continue;
        removed = true;
        const int32_t last = FPoints.Count() - 1;
        const int32_t gone = at[static_cast<size_t>(p)];
        if (p != last) {
            MoveLastPointInto(FPoints, p);
            const int32_t moved = at[static_cast<size_t>(last)];
            at[static_cast<size_t>(p)] = moved;
            slot[static_cast<size_t>(moved)] = p;
        }
        slot[static_cast<size_t>(gone)] = -1;
        FPoints.Delete(last, 1);
    }
    if (!removed) return;
    auto isRemoved = [&](int32_t v) { return v >= 0 && v < count && slot[static_cast<size_t>(v)] < 0; };
    DropArraysUsing(isRemoved);
    RenumberIndices([&](int32_t v) { return v >= 0 && v < count ? slot[static_cast<size_t>(v)] : v; });
}

// ---------------------------------------------------------------------------------------------
// Companions

TZynPrimitiveObj* TZynPrimitiveObj::CreateNormalVecObj(double Length) {
    auto* lines = new TZynPrimitiveObj(this);
    lines->Inited = true;
    TZynPrimitiveArray* array = lines->GetPrimitive(lines->AddPrimitiveArray(GL_LINES));
    const int32_t n = FPoints.Count();
    TZynPrimitivePoints& to = *lines->Points();
    to.SetCount(2 * n);
    array->SetSize(2 * n);
    for (int32_t i = 0; i < n; ++i) {
        const TZynMathVector p = FPoints.GetVector(i, 0);
        to.SetVector(i, 0, p);
        to.SetVector(i + n, 0, Plus(p, Times(FPoints.GetVector(i, 1), Length)));
        array->AddIndex(i);
        array->AddIndex(i + n);
    }
    lines->Transformation()->Assign(Transformation());
    return lines;
}

TZynNode* TZynPrimitiveObj::CreateLabelNode(double Offset, double Step) {
    auto* node = new TZynNode(this);
    node->Transformation()->Assign(Transformation());
    for (int32_t i = 0; i < FPoints.Count(); ++i) {
        auto* label = new TZynLabel(node);
        node->Add(label);
        label->SetCaption(IntToStr(i));
        const TZynMathVector at =
            Plus(FPoints.GetVector(i, 0), Times(FPoints.GetVector(i, 1), Offset + i * Step));
        label->Transformation()->Translation()->SetAsMathVector(at);
    }
    return node;
}

} // namespace zyn
