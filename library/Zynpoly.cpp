#include "Zynpoly.h"

#include <GL/gl.h>

#include "Xmlparser.h"
#include "Zynpersist.h"
#include "classes/TypInfo.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynPolygon, TZynPrimitiveObj, [](TPropertyBuilder<TZynPolygon>& p) {
    p.Object("Normal", &TZynPolygon::Normal, TZynNormal::StaticClass());
    p.Bool("Closed", &TZynPolygon::Closed, &TZynPolygon::SetClosed);
    p.Bool("Filled", &TZynPolygon::Filled, &TZynPolygon::SetFilled);
    p.Bool("InitClearPoints", &TZynPolygon::InitClearPoints, &TZynPolygon::InitClearPoints);
    p.Event("OnConstruct", &TZynPolygon::OnConstruct);
    p.Bool("AutoCalcNormals", &TZynPolygon::AutoCalcNormals, &TZynPolygon::AutoCalcNormals);
})

TZynPolygon::TZynPolygon(TComponent* AOwner)
    : TZynPrimitiveObj(AOwner), FNormal(std::make_unique<TZynNormal>()) {
    FNormal->SetHolder(this);
    Points()->SetDefineArrays(Points()->DefineArrays() + TZynArrays{daVertex, daNormal, daTexture, daFlag});
    FFilled = true;
    FClosed = true;
    ChangePrimitiveType();
}

TZynPolygon::~TZynPolygon() = default;

void TZynPolygon::SetNormal(TZynNormal* Value) {
    if (Value) FNormal->Assign(Value);
    Changed();
}

void TZynPolygon::SetClosed(bool Value) {
    FClosed = Value;
    ChangePrimitiveType();
}

void TZynPolygon::SetFilled(bool Value) {
    FFilled = Value;
    ChangePrimitiveType();
}

TZynPrimitiveArray* TZynPolygon::Outline() const { return GetPrimitiveCount() > 0 ? GetPrimitive(0) : nullptr; }

int32_t TZynPolygon::GetCount() const {
    const TZynPrimitiveArray* outline = Outline();
    return outline ? outline->Count() : 0;
}

void TZynPolygon::ChangePrimitiveType() {
    if (GetPrimitiveCount() == 0) AddPrimitiveArray(GL_POLYGON);
    Outline()->SetType(FFilled ? GL_POLYGON : FClosed ? GL_LINE_LOOP : GL_LINE_STRIP);
}

// ---------------------------------------------------------------------------------------------
// Points

void TZynPolygon::AddValues(float x, float y, float z, float u, float v) {
    InsertValues(GetCount(), x, y, z, u, v);
}

void TZynPolygon::InsertValues(int32_t pos, float x, float y, float z, float u, float v) {
    Insert(pos, {x, y, z}, FNormal->GetAsMathVector(), {u, v, 0});
}

void TZynPolygon::Add(const TZynMathVector& Vertex, const TZynMathVector& Normal, const TZynMathVector& Texture) {
    Insert(GetCount(), Vertex, Normal, Texture);
}

void TZynPolygon::Insert(int32_t pos, const TZynMathVector& Vertex, const TZynMathVector& Normal,
                         const TZynMathVector& Texture) {
    TZynPrimitivePoints* points = Points();
    const int32_t index = points->Add(Vertex, Normal, Texture);
    points->SetFlag(index, pfShareNormal, true);
    points->SetFlag(index, pfWeld, false);
    if (TZynPrimitiveArray* outline = Outline()) outline->Insert(pos, index);
}

void TZynPolygon::Delete(int32_t pos) {
    if (TZynPrimitiveArray* outline = Outline()) outline->Delete(pos, 1);
}

int32_t TZynPolygon::PointAt(int32_t pos) const {
    const TZynPrimitiveArray* outline = Outline();
    return outline && pos >= 0 && pos < outline->Count() ? outline->GetIndices(pos) : -1;
}

void TZynPolygon::SetValues(int32_t pos, int32_t kind, const TZynMathVector& v) {
    if (kind >= 0 && kind <= 2) Points()->SetVector(PointAt(pos), kind, v);
}

TZynMathVector TZynPolygon::GetValues(int32_t pos, int32_t kind) const {
    return Points()->GetVector(PointAt(pos), kind);
}

// ---------------------------------------------------------------------------------------------
// Building

// A handler makes its points again at every build, so they go before it runs, whatever
// InitClearPoints says: otherwise each build would leave another unindexed copy behind, which
// a saved polygon would write and draw after loading. Points read from a scene file stay until
// a handler takes over: nothing else could make them again.
void TZynPolygon::ClearPoints() {
    if (OnConstruct) FKeepLoadedPoints = false;
    if (OnConstruct || (InitClearPoints && !FKeepLoadedPoints)) TZynPrimitiveObj::ClearPoints();
}

void TZynPolygon::InitPrimitives() {
    StoreMode = smPoints;
    ChangePrimitiveType();
    if (OnConstruct) {
        if (!RunBuildHandler(OnConstruct)) return;
    } else {
        TZynPrimitiveArray* outline = Outline();
        const int32_t count = Points()->Count();
        outline->SetSize(count);
        for (int32_t i = 0; i < count; ++i) outline->AddIndex(i);
    }
    if (AutoCalcNormals) CalcNormals();
}

void TZynPolygon::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    // Assigned to itself, the polygon stays as it is, like every mesh: emptying first would
    // lose its points.
    if (Source == this) return TZynPrimitiveObj::Assign(Source);
    if (auto* source = dynamic_cast<TZynPolygon*>(Source)) {
        ClearAll();
        FNormal->Assign(source->FNormal.get());
        Changed();
    }
    // The mesh appends the copied points to those the store holds, which a polygon keeps
    // through ClearAll; its copied array indexes from 0, so the store must be empty.
    if (dynamic_cast<TZynPrimitiveObj*>(Source)) Points()->SetSize(0);
    TZynPrimitiveObj::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Scene file

void TZynPolygon::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    FNormal->WriteComp(Exchange, "Normal");
    persist::WriteBool(Exchange, "Closed", FClosed, true);
    persist::WriteBool(Exchange, "Filled", FFilled, true);
    persist::WriteBool(Exchange, "InitClearPoints", InitClearPoints, false);
}

void TZynPolygon::ReadValues(IZynExchange* Exchange) {
    SetClosed(persist::ReadBool(Exchange, "Closed", FClosed));
    SetFilled(persist::ReadBool(Exchange, "Filled", FFilled));
    InitClearPoints = persist::ReadBool(Exchange, "InitClearPoints", InitClearPoints);
    FArraysRead = false;
    TZynPrimitiveObj::ReadValues(Exchange);
}

TObject* TZynPolygon::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "Normal") {
        FNormal->ReadValues(Exchange);
        return FNormal.get();
    }
    if (Tag && Tag->Name == "Points") FKeepLoadedPoints = true;
    // Arrays stored with the polygon (smAll) take the place of the array it was created with.
    if (Tag && Tag->Name == "Primitive" && !FArraysRead) {
        ClearPrimitives();
        FArraysRead = true;
    }
    return TZynPrimitiveObj::ReadComp(Exchange, Tag);
}

void ZynpolyInitialization() { RegisterRenderClass(TZynPolygon::StaticClass()); }

} // namespace zyn
