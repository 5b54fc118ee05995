// Meshes read from scene-file values: a shape, a piece of simple geometry or a plain mesh element
// with its "Point" and "Primitive" children, given as lines of name=value pairs separated by ';'
// (the first word names the class: sphere, cylinder, disc, torus, box, point, line, triangle,
// rectangle or mesh):
//   sphere slices=4;stacks=3;Mode=smRegular;Radius=2
//   box DetailX=3;Faces=bfTop,bfLeft;Width=0
//   mesh Inited=true;StoreMode=smAll
//   Point P=1,2,3;T=0.5,0,0;F=3
//   Primitive Type=4;Indices=0,1,2
// Whatever the values, loading ends in a mesh or the class library's exception, and building,
// normals, open edges, relief, conversions and merging run without a crash, a hang or an
// out-of-bounds access.
#include <cstdint>
#include <string>
#include <vector>

#include "SceneValues.h"
#include "Zyngeom.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "classes/Variant.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

using zynfuzz::Element;
using zynfuzz::ValueExchange;

TZynPrimitiveObj* Make(const std::string& name, vcl::TComponent* owner) {
    if (name == "sphere") return new TZynSphere(owner);
    if (name == "cylinder") return new TZynCylinder(owner);
    if (name == "disc") return new TZynDisc(owner);
    if (name == "torus") return new TZynTorus(owner);
    if (name == "box") return new TZynBox(owner);
    if (name == "point") return new TZynPoint(owner);
    if (name == "line") return new TZynLine(owner);
    if (name == "triangle") return new TZynTriangle(owner);
    if (name == "rectangle") return new TZynRectangle(owner);
    return new TZynPrimitiveObj(owner);
}

// The points the parameters of a shape ask for (0 for the others).
int64_t Planned(TZynPrimitiveObj& mesh) {
    if (auto* s = dynamic_cast<TZynSphere*>(&mesh)) return s->PointCount();
    if (auto* s = dynamic_cast<TZynCylinder*>(&mesh)) return s->PointCount();
    if (auto* s = dynamic_cast<TZynDisc*>(&mesh)) return s->PointCount();
    if (auto* s = dynamic_cast<TZynTorus*>(&mesh)) return s->PointCount();
    if (auto* s = dynamic_cast<TZynBox*>(&mesh)) return s->PointCount();
    if (auto* s = dynamic_cast<TZynRectangle*>(&mesh)) return s->PointCount();
    return 0;
}

void Exercise(TZynPrimitiveObj& mesh) {
    if (!mesh.Inited) {
        if (Planned(mesh) > (1 << 16)) return;  // keeps the run small
        mesh.Init();
    }
    mesh.CalcNormals();
    iArray masters;
    mesh.CalcMaster(pfWeld, masters);
    mesh.OpenEdges(masters);
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(3, 2);
    mesh.SetReliefBitmap(&bitmap, 1, 3e38f, -3);
    for (int32_t i = 0; i < mesh.GetPrimitiveCount(); ++i) {
        TZynPrimitiveArray copy(0);
        copy.Assign(mesh.GetPrimitive(i));
        copy.Invert();
        copy.SwitchToQuads();
        copy.SwitchToTriangles();
        mesh.GetNearPoint(i, {0, 0, 0});
        mesh.SplitTriangle(i, 0);
    }
    if (mesh.Points()->Count() < 5000) mesh.AddPrimitiveObj(&mesh);
    mesh.CalcNormals();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZynInitialize();
    const std::vector<Element> elements = zynfuzz::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (elements.empty()) return 0;
    vcl::TComponent owner(nullptr);
    TZynPrimitiveObj* mesh = Make(elements[0].name, &owner);
    ValueExchange ex;
    try {
        zynfuzz::Load(*mesh, elements, ex);
    } catch (const vcl::Exception&) {
        return 0;  // a malformed number: the reader's exception
    }
    Exercise(*mesh);
    return 0;
}
