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
// Custom mesh

TZynCustomObj::TZynCustomObj(TComponent* AOwner)
    : TZynPrimitiveObj(AOwner), FFaceInterface(std::make_unique<TZynPrimitiveInterface>(this)) {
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

int32_t TZynCustomObj::GetPointIndex(const TZynMathVector& v) {
    TZynPrimitivePoints* points = Points();
    const TZynMathVector* p = std::as_const(*points).Vertices();  // reading keeps the store's index
    const int32_t searched = points->Defined(daVertex) ? points->Count() : 0;
    for (int32_t i = searched - 1; i >= 0; --i) {
        if (points->GetFlag(i, pfClosed)) break;
        if (SamePosition(p[i], v)) return i;
    }
    const int32_t index = points->Add(v, ZEROVEC, ZEROVEC);
    CalcTexturePoint(index);
    points->SetFlag(index, pfWeld, true);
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
    if (OnConstruct) OnConstruct(this);
    if (AutoCalcNormals) CalcNormals();
}

void ZyncustomobjInitialization() { RegisterRenderClass(TZynCustomObj::StaticClass()); }

} // namespace zyn
