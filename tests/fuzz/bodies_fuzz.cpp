// Bodies read from scene-file values (see SceneValues.h): the 3D object, the function body,
// the polygon and the custom mesh, e.g.
//   obj3d ObjArt=Cylinder;Closed=TopBottom;Height=2;slices=7;stacks=3;overdraw=0
//   polygon Closed=false;Filled=false;StoreMode=smPoints
//   Point P=1,2,3
// Whatever the values, loading ends in a body or the class library's exception, and building
// (a body too large is left empty), normals and open edges run without a crash, a hang or an
// out-of-bounds access; the 3D object and the function body build only finite points.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "SceneValues.h"
#include "Zyn3dobj.h"
#include "Zyncustomobj.h"
#include "Zynfuncobj.h"
#include "Zynpoly.h"
#include "Zynstartup.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

constexpr int64_t kLargestBuilt = 1 << 16;  // keeps a run small

TZynPrimitiveObj* Create(const std::string& kind, vcl::TComponent* owner) {
    if (kind == "obj3d") return new TZyn3dObj(owner);
    if (kind == "polygon") return new TZynPolygon(owner);
    if (kind == "custom") return new TZynCustomObj(owner);
    auto* f = new TZynFuncObj(owner);
    f->OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, v, 0}; };
    f->OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) { r = {u, base.y, u * base.y}; };
    return f;
}

bool AllFinite(const TZynPrimitivePoints& p) {
    for (int32_t i = 0; i < p.Count(); ++i)
        for (int kind = 0; kind < 3; ++kind) {
            const TZynMathVector v = p.GetVector(i, kind);
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZynInitialize();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<zynfuzz::Element> elements = zynfuzz::Parse(text);
    if (elements.empty()) return 0;
    vcl::TComponent owner(nullptr);
    TZynPrimitiveObj* body = Create(elements[0].name, &owner);
    zynfuzz::ValueExchange ex;
    try {
        zynfuzz::Load(*body, elements, ex);
    } catch (const vcl::Exception&) {
        return 0;  // a malformed number: the reader's exception
    }
    auto* function = dynamic_cast<TZynCustomFuncObj*>(body);
    if (function && function->PointCount() > kLargestBuilt) return 0;
    if (!body->Inited) body->Init();
    if (function) zynfuzz::Check(AllFinite(*body->Points()), "finite points", text);
    if (auto* polygon = dynamic_cast<TZynPolygon*>(body)) {
        polygon->InsertValues(1, 1, 2, 3, 0, 0);
        polygon->Delete(-1);
        polygon->SetValues(polygon->GetCount(), 0, {1, 1, 1});
        polygon->GetValues(0, 1);
    }
    if (auto* custom = dynamic_cast<TZynCustomObj*>(body)) {
        if (TZynPrimitiveInterface* face = custom->GetInterface(1, GL_TRIANGLES)) face->SetPoint(1, {0, 0, 0});
        custom->AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    }
    body->CalcNormals();
    iArray masters;
    body->CalcMaster(pfWeld, masters);
    body->OpenEdges(masters);
    return 0;
}
