// Scene-file values for the mesh fuzz targets, given as lines of name=value pairs separated by
// ';': the first line is the element of the object, each further line a child element ("Point"
// children go into one "Points" element). ValueExchange serves the values of one element the
// way the XML exchange does; references resolve to nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Xmlparser.h"
#include "Zynclass.h"
#include "Zynprimitiveobj.h"
#include "classes/Variant.h"

namespace zynfuzz {

using namespace zyn;

// One line of the text Parse reads: name is the text before the first space and values holds its
// name=value pairs, where a repeated name keeps the last value given.
struct Element {
    std::string name;
    std::map<std::string, std::string> values;
};

// Just enough of the exchange to read values: references resolve to nothing.
class ValueExchange final : public IZynExchange {
public:
    // The element whose values Get reads. While it is null, every lookup yields an empty string.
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
    // A name that the current element lacks hands the decoder an empty string together with Def.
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
    // Counts each error instead of stopping the load, so a target can read the count once Load
    // returns.
    void Error(int32_t, const std::string&) override { ++errors; }
    // For example, the extension "obj" gives "fuzz.obj".
    std::string GetAFilename(const std::string& Ext) override { return "fuzz." + Ext; }

private:
    std::string Get(const std::string& Name) const {
        if (!current) return {};
        auto it = current->values.find(Name);
        return it == current->values.end() ? std::string() : it->second;
    }
};

// Splits the text at '\n'. Because the loop runs while start <= size, empty text still yields one
// element with an empty name, and a trailing '\n' adds an empty last element, so elements[0]
// always exists for Load. For example, "Mesh a=1;b\nPoint x=3" gives Mesh {a:1} and Point {x:3},
// since "b" has no '=' and is dropped.
inline std::vector<Element> Parse(const std::string& text) {
    std::vector<Element> elements;
    size_t start = 0;
    // The 2000-element cap bounds the work that one input can cause, however many lines it has.
    while (start <= text.size() && elements.size() < 2000) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // On the last line end equals the size, so start moves one past it and the loop ends.
        start = end + 1;
        Element e;
        const size_t space = line.find(' ');
        e.name = line.substr(0, space);
        // A line without a space is all name and carries no values.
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
inline void Load(TZynPrimitiveObj& mesh, const std::vector<Element>& elements, ValueExchange& ex) {
    // Relies on Parse returning at least one element. The first element feeds the mesh's own
    // values before any child is read.
    ex.current = &elements[0];
    mesh.ReadValues(&ex);
    // The first "Point" creates the "Points" element through the mesh, and every later Point goes
    // into it. If that call returns null, the next Point asks again.
    TObject* points = nullptr;
    for (size_t i = 1; i < elements.size(); ++i) {
        const Element& e = elements[i];
        ex.current = &e;
        // A fresh tag for each element, so no name carries over from the previous child.
        TXMLTag tag;
        if (e.name == "Point") {
            if (!points) {
                tag.Name = "Points";
                points = mesh.ReadComp(&ex, &tag);
            }
            tag.Name = "Point";
            // If the "Points" element is not a TZynPrimitivePoints, the cast yields null and the
            // Point is skipped.
            if (auto* p = dynamic_cast<TZynPrimitivePoints*>(points)) p->ReadComp(&ex, &tag);
        } else {
            tag.Name = e.name;
            // Any other child name goes to the mesh as it stands, and the mesh's ReadComp decides
            // what that name builds.
            mesh.ReadComp(&ex, &tag);
        }
    }
}

} // namespace zynfuzz
