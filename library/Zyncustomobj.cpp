#include "Zyncustomobj.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "classes/TypInfo.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynCustomObj, TZynPrimitiveObj, [](TPropertyBuilder<TZynCustomObj>& p) {
    p.Event("OnConstruct", &TZynCustomObj::OnConstruct);
})

// ---------------------------------------------------------------------------------------------
// Face interface

int32_t TZynPrimitiveInterface::PointOf(int32_t k) const {
    if (!Owner || k < 1 || k > VertexCount || ArrayIndex < 0) return -1;
    const TZynPrimitiveArray* array = Owner->GetPrimitive(ArrayIndex);
    const int64_t position = static_cast<int64_t>(FirstPosition) + k - 1;
    if (!array || position >= array->Count()) return -1;
    return array->GetIndices(static_cast<int32_t>(position));
}

TZynMathVector TZynPrimitiveInterface::GetPoint(int32_t k) const {
    const int32_t point = PointOf(k);
    return point < 0 ? ZEROVEC : Owner->Points()->GetVector(point, 0);
}

void TZynPrimitiveInterface::SetPoint(int32_t k, const TZynMathVector& v) {
    const int32_t point = PointOf(k);
    if (point >= 0) Owner->Points()->SetVector(point, 0, v);
}

// ---------------------------------------------------------------------------------------------
// Open points

// The points the corner search may reuse, those behind the last closed point, placed in cells
// by position, so that a search looks at the few points near the corner instead of scanning
// back through all of them. The index follows the points as GetPointIndex appends them; any
// other change to the points (a move, a flag, a removal, a block handed out, another tolerance)
// makes it read them again from the last closed point on, and points appended by others are
// taken in as they are. While a block of the points is out, the search does without it.
class TZynCustomObj::TOpenPoints {
public:
    // Brings the index up to date with Points.
    void Follow(const TZynPrimitivePoints& Points) {
        if (Points.Changes() != FChanges || Points.Count() < FCount || tolerance != FCells->Tolerance())
            Reread(Points);
        else Take(Points, FCount);
    }

    // The last open point at v (every axis within tolerance), or -1.
    int32_t Find(const TZynPrimitivePoints& Points, const TZynMathVector& v) const {
        if (!Points.Defined(daVertex)) return -1;
        const TZynMathVector* p = Points.Vertices();
        int32_t found = -1;
        FCells->ForEachNear(v, [&](int32_t j) {
            if (j > found && SamePosition(p[j], v)) found = j;
        });
        return found;
    }

    // Welds the point the corner search has just appended and takes it in: the weld flag
    // changes nothing the search reads.
    void Weld(TZynPrimitivePoints& Points, int32_t Point) {
        const bool followed = Points.Changes() == FChanges;
        Points.SetFlag(Point, pfWeld, true);
        if (followed) FChanges = Points.Changes();
        Take(Points, FCount);
    }

private:
    // Finds the last closed point and places every point after it.
    void Reread(const TZynPrimitivePoints& Points) {
        int32_t first = Points.Count();
        while (first > 0 && !Points.GetFlag(first - 1, pfClosed)) --first;
        FCells = std::make_unique<detail::TPointCells>(Points.Count() - first);
        FChanges = Points.Changes();
        Take(Points, first);
    }

    // Places the points from First to Count; a closed one among them empties the index.
    void Take(const TZynPrimitivePoints& Points, int32_t First) {
        const TZynMathVector* p = Points.Vertices();
        const bool positions = Points.Defined(daVertex);
        for (int32_t i = First; i < Points.Count(); ++i) {
            if (Points.GetFlag(i, pfClosed)) FCells = std::make_unique<detail::TPointCells>(0);
            else if (positions && FiniteVector(p[i])) FCells->Place(i, &p[i]);
        }
        FCount = Points.Count();
    }

    std::unique_ptr<detail::TPointCells> FCells = std::make_unique<detail::TPointCells>(0);
    int32_t FCount = 0;
    uint64_t FChanges = UINT64_MAX;  // no count of changes: read the points first
};

namespace {

// The last point at v behind the last closed point, read point by point, or -1.
int32_t LastOpenPointAt(const TZynPrimitivePoints& Points, const TZynMathVector& v) {
    if (!Points.Defined(daVertex)) return -1;
    const TZynMathVector* p = Points.Vertices();
    for (int32_t i = Points.Count() - 1; i >= 0; --i) {
        if (Points.GetFlag(i, pfClosed)) break;
        if (SamePosition(p[i], v)) return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Custom mesh

TZynCustomObj::TZynCustomObj(TComponent* AOwner)
    : TZynPrimitiveObj(AOwner), FFaceInterface(std::make_unique<TZynPrimitiveInterface>(this)),
      FOpenPoints(std::make_unique<TOpenPoints>()) {
    StoreMode = smAll;
}

TZynCustomObj::~TZynCustomObj() = default;

int32_t TZynCustomObj::FirstArrayIndex(uint32_t Type) const {
    for (int32_t i = 0; i < GetPrimitiveCount(); ++i)
        if (GetPrimitive(i)->Type() == Type) return i;
    return -1;
}

void TZynCustomObj::AddTriangle(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c) {
    TZynPrimitiveArray* triangles = GetPrimitiveArray(GL_TRIANGLES);
    for (const TZynMathVector* corner : {&a, &b, &c}) triangles->AddIndex(GetPointIndex(*corner));
}

void TZynCustomObj::AddQuad(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c,
                            const TZynMathVector& d) {
    TZynPrimitiveArray* quads = GetPrimitiveArray(GL_QUADS);
    for (const TZynMathVector* corner : {&a, &b, &c, &d}) quads->AddIndex(GetPointIndex(*corner));
}

TZynCustomObj::TOpenPoints& TZynCustomObj::OpenPoints() {
    FOpenPoints->Follow(*Points());
    return *FOpenPoints;
}

int32_t TZynCustomObj::GetPointIndex(const TZynMathVector& v) {
    TZynPrimitivePoints* points = Points();
    // A block that is out may change any point at any time: then the points are read.
    TOpenPoints* open = points->BlocksOut() ? nullptr : &OpenPoints();
    const int32_t found = open ? open->Find(*points, v) : LastOpenPointAt(*points, v);
    if (found >= 0) return found;
    const int32_t index = points->Add(v, ZEROVEC, ZEROVEC);
    CalcTexturePoint(index);
    if (open) open->Weld(*points, index);
    else points->SetFlag(index, pfWeld, true);
    return index;
}

void TZynCustomObj::CloseEdges() {
    TZynPrimitivePoints* points = Points();
    for (int32_t i = 0; i < points->Count(); ++i) points->SetFlag(i, pfClosed, true);
}

TZynPrimitiveInterface* TZynCustomObj::GetInterface(int32_t n, uint32_t Type) {
    const int32_t index = FirstArrayIndex(Type);
    if (index < 0) return nullptr;
    const int32_t size = Type == GL_TRIANGLES ? 3 : Type == GL_QUADS ? 4 : 0;
    const int64_t face = n < 1 ? 1 : n;
    if (GetPrimitive(index)->Count() < face * size) return nullptr;
    FFaceInterface->VertexCount = size;
    FFaceInterface->ArrayIndex = index;
    FFaceInterface->FirstPosition = static_cast<int32_t>(size * (face - 1));
    return FFaceInterface.get();
}

void TZynCustomObj::InitPrimitives() {
    Points()->SetDefineArrays(Points()->DefineArrays() + TZynArrays{daFlag});
    StoreMode = smAll;
    if (OnConstruct && !RunBuildHandler(OnConstruct)) return;
    if (AutoCalcNormals) CalcNormals();
}

void ZyncustomobjInitialization() { RegisterRenderClass(TZynCustomObj::StaticClass()); }

} // namespace zyn
