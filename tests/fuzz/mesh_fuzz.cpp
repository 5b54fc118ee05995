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
#include <map>
#include <string>
#include <vector>

#include "Xmlparser.h"
#include "Zyngeom.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "classes/Variant.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

struct Element {
    std::string name;
    std::map<std::string, std::string> values;
};

// Just enough of the exchange to read values: references resolve to nothing.
class ValueExchange final : public IZynExchange {
public:
    const Element* current = nullptr;
    int errors = 0;

    std::string toStr(TComponent*) override { return {}; }
    std::string toStr(const void*, int32_t, const Variant&) override { return {}; }
    std::string toStr(const TZynMathVector& V, const TZynMathVector&) override { return ZynEncodeVector(V, 0); }
    std::string toStr(const Variant& V, double Def) override { return ZynEncodeVariant(V, Def, 0, false); }
    std::string int2hex(int32_t V) override { return zyn::int2hex(V); }
    int32_t hex2int(const std::string& S) override { return zyn::hex2int(S); }
    TZynMathVector Strto(const std::string& S, const TZynMathVector& Def) override { return ZynDecodeVector(S, Def); }
    Variant Strto(const std::string& S, const Variant& Def) override { return ZynDecodeVariant(S, Def); }
    void addtag(const std::string&, int32_t, const std::string*, int32_t) override {}
    void addtag(const std::string&, TComponent*, TComponent*) override {}
    void addtag(const std::string&, const TZynMathVector&, const TZynMathVector&) override {}
    void addtag(const std::string&, const Variant&, const Variant&) override {}
    void addtag(const std::string&, TZynSet*, const std::string*, int32_t) override {}
    void addvalue(const std::string&) override {}
    void StartTag(const std::string&) override {}
    void EndTag() override {}
    int32_t AddRef(const std::string&, TObject*) override { return -1; }
    int32_t AddAsRef(const std::string&, TObject*) override { return -1; }
    void GetRef(const std::string&, TObject*) override {}
    void GetAsRef(const std::string&, TObject*) override {}
    TObject* GetRefObj(const std::string&, TObject*, TClass) override { return nullptr; }
    Variant getvalue(const std::string& Name, const Variant& Def) override { return Strto(Get(Name), Def); }
    TZynMathVector getvalue(const std::string& Name, const TZynMathVector& Def) override {
        return Strto(Get(Name), Def);
    }
    void getvalue(const std::string& Name, TZynSet* S, const std::string* Names, int32_t High) override {
        ZynDecodeSet(Get(Name), *S, Names, High);
    }
    int32_t getenums(const std::string& Name, const std::string* Names, int32_t High) override {
        return ZynEnumIndex(Get(Name), Names, High);
    }
    void ProgressStep() override {}
    void Error(int32_t, const std::string&) override { ++errors; }
    std::string GetAFilename(const std::string& Ext) override { return "fuzz." + Ext; }

private:
    std::string Get(const std::string& Name) const {
        if (!current) return {};
        auto it = current->values.find(Name);
        return it == current->values.end() ? std::string() : it->second;
    }
};

std::vector<Element> Parse(const std::string& text) {
    std::vector<Element> elements;
    size_t start = 0;
    while (start <= text.size() && elements.size() < 2000) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        Element e;
        const size_t space = line.find(' ');
        e.name = line.substr(0, space);
        if (space != std::string::npos) {
            size_t p = space + 1;
            while (p < line.size()) {
                size_t semi = line.find(';', p);
                if (semi == std::string::npos) semi = line.size();
                const std::string pair = line.substr(p, semi - p);
                const size_t eq = pair.find('=');
                if (eq != std::string::npos) e.values[pair.substr(0, eq)] = pair.substr(eq + 1);
                p = semi + 1;
            }
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// Loads the elements the way the scene reader does: values, then each child through ReadComp.
void Load(TZynPrimitiveObj& mesh, const std::vector<Element>& elements, ValueExchange& ex) {
    ex.current = &elements[0];
    mesh.ReadValues(&ex);
    TObject* points = nullptr;
    for (size_t i = 1; i < elements.size(); ++i) {
        const Element& e = elements[i];
        ex.current = &e;
        TXMLTag tag;
        if (e.name == "Point") {
            if (!points) {
                tag.Name = "Points";
                points = mesh.ReadComp(&ex, &tag);
            }
            tag.Name = "Point";
            if (auto* p = dynamic_cast<TZynPrimitivePoints*>(points)) p->ReadComp(&ex, &tag);
        } else {
            tag.Name = e.name;
            mesh.ReadComp(&ex, &tag);
        }
    }
}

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
    const std::vector<Element> elements = Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (elements.empty()) return 0;
    vcl::TComponent owner(nullptr);
    TZynPrimitiveObj* mesh = Make(elements[0].name, &owner);
    ValueExchange ex;
    try {
        Load(*mesh, elements, ex);
    } catch (const vcl::Exception&) {
        return 0;  // a malformed number: the reader's exception
    }
    Exercise(*mesh);
    return 0;
}
