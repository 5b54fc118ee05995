// An exchange that writes scene values into an in-memory element tree and reads them back by
// replaying that tree into objects, the way the XML reader hands elements to ReadComp. Tests
// use it to check what classes write and that a write/read round trip restores them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Zynclass.h"
#include "classes/Variant.h"

namespace zyntest {

struct MemoryElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;  // in write order
    std::vector<std::unique_ptr<MemoryElement>> children;

    // The attribute's text, or nullptr when absent.
    const std::string* Attr(const std::string& key) const;
    // Child element names in order.
    std::vector<std::string> ChildNames() const;
};

class MemoryExchange : public zyn::IZynExchange {
public:
    bool NoDefaultValues = false;
    MemoryElement root;                 // written elements are children of root
    std::vector<std::string> errors;    // "level: message"
    int progressSteps = 0;

    // Reads the element into Target (a TZynComponent or TZynProperty): its values, then each
    // child element through Target's ReadComp, recursively; finally every object that called
    // GetRef gets its ReadRef.
    void Load(const MemoryElement& element, vcl::TObject* Target);

    // IZynExchange
    std::string toStr(vcl::TComponent* C) override;
    std::string toStr(const void* Data, int32_t Count, const vcl::Variant& Kind) override;
    std::string toStr(const zyn::TZynMathVector& V, const zyn::TZynMathVector& Def) override;
    std::string toStr(const vcl::Variant& V, double Def) override;
    std::string int2hex(int32_t V) override { return zyn::int2hex(V); }
    int32_t hex2int(const std::string& S) override { return zyn::hex2int(S); }
    zyn::TZynMathVector Strto(const std::string& S, const zyn::TZynMathVector& Def) override;
    vcl::Variant Strto(const std::string& S, const vcl::Variant& Def) override;
    void addtag(const std::string& Name, int32_t Index, const std::string* Names,
                int32_t High) override;
    void addtag(const std::string& Name, vcl::TComponent* C, vcl::TComponent* Def) override;
    void addtag(const std::string& Name, const zyn::TZynMathVector& V,
                const zyn::TZynMathVector& Def) override;
    void addtag(const std::string& Name, const vcl::Variant& V, const vcl::Variant& Def) override;
    void addtag(const std::string& Name, zyn::TZynSet* S, const std::string* Names,
                int32_t High) override;
    void addvalue(const std::string&) override {}
    void StartTag(const std::string& Name) override;
    void EndTag() override;
    int32_t AddRef(const std::string& Name, vcl::TObject* Obj) override;
    int32_t AddAsRef(const std::string& Name, vcl::TObject* Obj) override;
    void GetRef(const std::string& Name, vcl::TObject* Obj) override;
    void GetAsRef(const std::string& Name, vcl::TObject* Obj) override;
    vcl::TObject* GetRefObj(const std::string& Name, vcl::TObject* Obj, vcl::TClass AClass) override;
    vcl::Variant getvalue(const std::string& Name, const vcl::Variant& Def) override;
    zyn::TZynMathVector getvalue(const std::string& Name, const zyn::TZynMathVector& Def) override;
    void getvalue(const std::string& Name, zyn::TZynSet* S, const std::string* Names,
                  int32_t High) override;
    int32_t getenums(const std::string& Name, const std::string* Names, int32_t High) override;
    void ProgressStep() override { ++progressSteps; }
    void Error(int32_t Level, const std::string& Msg) override;
    std::string GetAFilename(const std::string& Ext) override;

private:
    void Put(const std::string& Name, const std::string& Text);
    std::string Get(const std::string& Name) const;
    void Replay(const MemoryElement& element, vcl::TObject* consumer);

    std::vector<MemoryElement*> open_{&root};
    const MemoryElement* reading_ = nullptr;
    std::vector<vcl::TObject*> refNumbers_;                    // writing: object of number i
    std::map<int32_t, vcl::TObject*> ids_;                     // reading: ID -> object
    std::vector<std::pair<vcl::TObject*, std::map<std::string, int32_t>>> refs_;  // reading
    int fileCounter_ = 0;
};

} // namespace zyntest
