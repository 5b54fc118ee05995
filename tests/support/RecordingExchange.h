// An in-memory IZynExchange for tests. Writing builds a tree of elements with their attributes
// in order, using the scene-file value encodings; reading serves the attributes of one element
// (or of a whole tree, through Read) the way the XML exchange does.
//
//   RecordingExchange ex;
//   color.WriteComp(&ex, "Color");            // ex.Root().Children[0] holds the element
//   RecordingExchange::Read(&ex, ex.Root().Children[0], &other);   // ReadValues + ReadComp
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Zynclass.h"
#include "classes/Variant.h"

namespace zyntest {

class RecordingExchange : public zyn::IZynExchange {
public:
    struct Element {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Attributes;
        std::string Text;
        std::vector<std::unique_ptr<Element>> Children;
        Element* Parent = nullptr;

        // The value of the first attribute of that name (case-insensitive), or nullptr.
        const std::string* Attribute(const std::string& name) const;
        const Element* Child(const std::string& name) const;  // first of that name
    };

    RecordingExchange();

    // Settings of the XML exchange that the operations honour.
    bool NoDefaultValues = false;
    int32_t Decimals = 0;

    Element& Root() { return *FRoot; }
    const std::vector<std::string>& Messages() const { return FMessages; }
    int ProgressSteps() const { return FProgressSteps; }
    const Element* Current() const { return FCurrent; }
    // The element whose attributes the reading operations serve.
    void SetReadElement(const Element* e) { FReading = e; }
    // Reads obj from e: ReadValues on e's attributes, then each child offered to ReadComp; the
    // object returned reads that child's own children in turn.
    static void Read(RecordingExchange* ex, const Element& e, zyn::TZynProperty* obj);

    std::string toStr(vcl::TComponent* C) override;
    std::string toStr(const void* Data, int32_t Count, const vcl::Variant& Kind) override;
    std::string toStr(const zyn::TZynMathVector& V, const zyn::TZynMathVector& Def) override;
    std::string toStr(const vcl::Variant& V, double Def) override;
    std::string int2hex(int32_t V) override;
    int32_t hex2int(const std::string& S) override;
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
    void addvalue(const std::string& Text) override;
    void StartTag(const std::string& Name) override;
    void EndTag() override;
    int32_t AddRef(const std::string& Name, vcl::TObject* Obj) override;
    int32_t AddAsRef(const std::string& Name, vcl::TObject* Obj) override;
    void GetRef(const std::string& Name, vcl::TObject* Obj) override;
    void GetAsRef(const std::string& Name, vcl::TObject* Obj) override;
    vcl::TObject* GetRefObj(const std::string& Name, vcl::TObject* Obj,
                            vcl::TClass AClass) override;
    vcl::Variant getvalue(const std::string& Name, const vcl::Variant& Def) override;
    zyn::TZynMathVector getvalue(const std::string& Name, const zyn::TZynMathVector& Def) override;
    void getvalue(const std::string& Name, zyn::TZynSet* S, const std::string* Names,
                  int32_t High) override;
    int32_t getenums(const std::string& Name, const std::string* Names, int32_t High) override;
    void ProgressStep() override;
    void Error(int32_t Level, const std::string& Msg) override;
    std::string GetAFilename(const std::string& Ext) override;

    // The one attribute writer: a double equal to Def is left out under NoDefaultValues.
    void addparam(const std::string& Name, const vcl::Variant& V, double Def);
    std::string FileName;  // of the "save" GetAFilename names side files after

private:
    std::string AttributeText(const std::string& Name) const;

    std::unique_ptr<Element> FRoot;
    Element* FCurrent;
    const Element* FReading = nullptr;
    std::vector<vcl::TObject*> FRefList;                           // writing: number -> object
    std::vector<std::pair<vcl::TObject*, std::string>> FRefLines;  // reading: object -> refs
    std::vector<std::pair<int32_t, vcl::TObject*>> FIDList;
    std::vector<std::string> FMessages;
    int FProgressSteps = 0;
    int32_t FFileCounter = 0;
};

} // namespace zyntest
