// Moving a scene between a node and a file.
//
//   TZynCustomExchange  base of the XML exchange and the importers: the node worked on, a
//                       message list with severity levels, progress in steps and sub-steps,
//                       look-up of the objects below the node
//   TZynExchange        the XML scene exchange: writes a node (or one component or property
//                       object) with everything below it into a scene file and reads scene
//                       files into a node; the one implementation of IZynExchange
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Xmlparser.h"
#include "Zynclass.h"
#include "Zyncomp.h"
#include "Zynobj.h"
#include "classes/Strings.h"

namespace zyn {
using namespace vcl;

// Holds any number of components (see TComponentHold) until it is destroyed or Release is called,
// then ends the holds, the last taken first: for work that goes on over many calls, each of which
// may run handlers, such as a load and what it makes.
class THeldComponents {
public:
    THeldComponents() = default;
    THeldComponents(const THeldComponents&) = delete;
    THeldComponents& operator=(const THeldComponents&) = delete;
    ~THeldComponents() noexcept(false) { Release(); }

    void Add(TComponent* C);  // nullptr holds nothing
    // Ends the holds; a Free asked for meanwhile runs here (see Release in the .cpp).
    void Release();

private:
    // The holds stand in blocks that never move (a hold cannot be moved), made as they fill.
    static constexpr size_t kBlockHolds = 256;
    struct TBlock {
        alignas(TComponentHold) unsigned char Bytes[kBlockHolds * sizeof(TComponentHold)];
    };
    void* Slot(size_t Index) const;
    std::vector<std::unique_ptr<TBlock>> FBlocks;
    size_t FCount = 0;
};

class TZynCustomExchange : public TZynComponent {
    VCL_CLASS(TZynCustomExchange, TZynComponent)
public:
    explicit TZynCustomExchange(TComponent* AOwner);

    // One line per reported message, oldest first.
    TStringList Messages;
    // Messages whose level is greater are dropped.
    int32_t MessageThreshold() const { return FMessageThreshold; }

    // The node that is saved, loaded into or imported into. Not owned; forgotten when it is
    // freed.
    TZynNode* ObjectNode() const { return FObjectNode; }
    void SetObjectNode(TZynNode* Value) { FObjectNode = Value; }

    TZynProgressEvent OnProgress;  // (Progress, Msg)

    // Step counters: steps expected (set before stepping), steps done, sub-steps reported in
    // the current step.
    int32_t StepTotal = 0;
    int32_t StepCount = 0;
    int32_t SubStepCount = 0;

    // Empties Messages.
    virtual void Clear();
    virtual void LoadFromFile(const std::string& FileName) = 0;
    virtual void SaveToFile(const std::string& FileName) = 0;
    // Renders ObjectNode, when there is one.
    virtual void Render(TZynCustomView* View);

    // Appends "<prefix> Msg" to Messages unless Level is above the threshold. Never raises.
    void Error(int32_t Level, const std::string& Msg);
    // Finishes one step: reports StepCount / StepTotal.
    void ProgressStep();
    // One more sub-step of the current step: reports ((StepCount + 1) - 1 / SubStepCount) /
    // StepTotal, approaching the end of the step without reaching it.
    void SubProgressStep();
    void Progress(double AProgress, const std::string& Msg);
    void Progress(double AProgress);

    // The render objects below ObjectNode by object name, by class, or by both (the search of
    // TZynNode::FindItemList); empty without ObjectNode.
    TZynRenderArray Objects(const std::string& Name) const;
    TZynRenderArray Objects(TClass AClass) const;
    TZynRenderArray Objects(TClass AClass, const std::string& Name) const;

protected:
    // The SaveToFile of a component that only imports: raises EInvalidOperation naming the class.
    [[noreturn]] void RaiseImportOnly() const;

    // A load or import under way. It holds the component it reads into, and whatever
    // HoldForLoad is given, until it ends: a handler may free any of them meanwhile, and the
    // Free runs as the load ends. A load calls StopIfTargetGone after each progress report:
    // when a handler freed the component read into, that raises TTargetGone, which the load
    // catches to stop there and say so (ReportTargetFreed). Loads nest (one a handler starts
    // before the XML exchange's own has begun, the DXF importer's execute inside its import):
    // each has its own holds, and the outer one's target and holds come back as it ends.
    class TLoad {
    public:
        TLoad(TZynCustomExchange* Exchange, TComponent* Target);
        ~TLoad() noexcept(false);
        TLoad(const TLoad&) = delete;
        TLoad& operator=(const TLoad&) = delete;
        // Ends the holds before the load ends (a Free that waited for them runs here).
        void ReleaseHolds() { FHeld.Release(); }

    private:
        TZynCustomExchange* FExchange;
        TComponent* FOuterTarget;
        THeldComponents* FOuterHeld;
        THeldComponents FHeld;
    };
    struct TTargetGone {};
    // Holds C until the running load ends (nothing outside a load).
    void HoldForLoad(TComponent* C);
    TComponent* LoadTarget() const { return FLoadTarget; }
    void StopIfTargetGone() const;
    void ReportTargetFreed(const std::string& FileName);

private:
    int32_t FMessageThreshold = 40;
    TComponentRef<TZynNode> FObjectNode{this};
    TComponent* FLoadTarget = nullptr;       // the component the running load reads into
    THeldComponents* FLoadHeld = nullptr;    // what the running load holds
};

// Stages of a save or load, in their declared order.
enum TZynExchangeState { stReady, stSave, stZYNGLSave, stZYNGLLoad, stStartLoad, stEndSave, stOBJLoad };

// The XML scene exchange.
//
// Saving builds the whole document in memory and writes it in one piece: an element per line,
// two blanks of indent per level, CR LF line ends, attributes in double quotes (with & < > "
// escaped), empty elements as "/>". Objects get reference numbers on their first mention; the
// objects that the saved tree refers to but does not contain follow in a final "Anchor"
// element. Loading hands every element to the object of the enclosing element (its ReadComp),
// resolves references once the whole file is read, and adds what it read to the target node
// without clearing it.
//
// Side files (texture bitmaps, grids) are named by GetAFilename and live beside the scene
// file: SideFilePath gives the path to write or read for a stored name.
class TZynExchange : public TZynCustomExchange, public IZynExchange {
    VCL_CLASS(TZynExchange, TZynCustomExchange)
public:
    explicit TZynExchange(TComponent* AOwner);
    ~TZynExchange() override;

    // Published settings.
    bool ParamNewLine = false;     // every attribute after the first starts a new line
    bool NoDefaultValues = false;  // leave out default attributes and elements left empty
    int32_t Decimals = 0;          // significant digits of floating values; 0: exact
    std::string FileDescription;   // the root's "description"; set by loading

    TZynExchangeState State() const { return FState; }
    // The file of the current (or last) save.
    const std::string& FileName() const { return FFileName; }
    int32_t FileCounter() const { return FFileCounter; }
    // Reference bookkeeping of the current save or load (see the .cpp).
    const TStringList& IDList() const { return FIDList; }
    const TStringList& RefList() const { return FRefList; }

    // Messages, the document buffer, the element stack, the reference lists and the side-file
    // counter are emptied; the state is kept.
    void Clear() override;

    // Saving. SaveToFile(FileName) saves ObjectNode. The Target may be a node (with the final
    // "Anchor" of referenced objects), any other scene component or a property object. The
    // file is written only when the whole document was built; the result tells whether it
    // was. A save asked for while another save or a load runs is refused with a message.
    // A file that cannot be created raises the class library's file exception; any exception
    // leaves the exchange ready for the next save or load. A handler that frees the exchange
    // during a save or a load (OnProgress) frees it once that has ended.
    void SaveToFile(const std::string& FileName) override;
    bool SaveToFile(const std::string& FileName, TPersistent* Target);
    bool SaveObjs(TObject* Target);
    void SaveObj(TComponent*) {}
    // True while a save runs: from its first progress report until its file is written (its
    // closing report comes after).
    bool Saving() const { return FSaveHeld != nullptr; }

    // Loading into ObjectNode or Target (nothing is cleared there). A file that cannot be
    // opened raises EFOpenError, a malformed number EConvertError naming the attribute and the
    // element; after any exception the exchange is ready again and what was read so far stays
    // in the target. "NAN" values and a document that ends inside open elements load with a
    // warning.
    void LoadFromFile(const std::string& FileName) override;
    void LoadFromFile(const std::string& FileName, TPersistent* Target);

    // The path of the side file stored under Name. Saving: beside the scene file. Loading: a
    // relative name is looked for beside the scene file first, then in the current folder.
    std::string SideFilePath(const std::string& Name) override;
    std::vector<std::string> getvalues(const std::string& Name) override;

    // Attribute writers outside the interface.
    virtual void addparam(const std::string& Name, TComponent* C);
    virtual void addparam(const std::string& Name, const Variant& V, double Def);
    // Index of the first of Names[0..High] equal to S; 0 when none.
    int32_t getenumv(const std::string& S, const std::string* Names, int32_t High) const;

    // IZynExchange
    std::string toStr(TComponent* C) override;
    std::string toStr(const void* Data, int32_t Count, const Variant& Kind) override;
    std::string toStr(const TZynMathVector& V, const TZynMathVector& Def) override;
    std::string toStr(const Variant& V, double Def) override;
    std::string int2hex(int32_t V) override;
    int32_t hex2int(const std::string& S) override;
    TZynMathVector Strto(const std::string& S, const TZynMathVector& Def) override;
    Variant Strto(const std::string& S, const Variant& Def) override;
    void addtag(const std::string& Name, int32_t Index, const std::string* Names,
                int32_t High) override;
    void addtag(const std::string& Name, TComponent* C, TComponent* Def) override;
    void addtag(const std::string& Name, const TZynMathVector& V, const TZynMathVector& Def) override;
    void addtag(const std::string& Name, const Variant& V, const Variant& Def) override;
    void addtag(const std::string& Name, TZynSet* S, const std::string* Names, int32_t High) override;
    void addvalue(const std::string& Text) override;
    void StartTag(const std::string& Name) override;
    void EndTag() override;
    int32_t AddRef(const std::string& Name, TObject* Obj) override;
    int32_t AddAsRef(const std::string& Name, TObject* Obj) override;
    void GetRef(const std::string& Name, TObject* Obj) override;
    void GetAsRef(const std::string& Name, TObject* Obj) override;
    TObject* GetRefObj(const std::string& Name, TObject* Obj, TClass AClass) override;
    Variant getvalue(const std::string& Name, const Variant& Def) override;
    TZynMathVector getvalue(const std::string& Name, const TZynMathVector& Def) override;
    void getvalue(const std::string& Name, TZynSet* S, const std::string* Names,
                  int32_t High) override;
    int32_t getenums(const std::string& Name, const std::string* Names, int32_t High) override;
    void ProgressStep() override { TZynCustomExchange::ProgressStep(); }
    void Error(int32_t Level, const std::string& Msg) override { TZynCustomExchange::Error(Level, Msg); }
    std::string GetAFilename(const std::string& Ext) override;

    // Steps of a save, and the element stack.
    void InitSave();
    void SaveRefs();
    void EndSave();
    int32_t GetDepth() const { return static_cast<int32_t>(FTagStack.size()); }
    TXMLTag* GetAktTag() const;
    // The element stack: getnew creates an empty record, pushstack takes it over as the new
    // innermost one (Depth + 1), popstack frees the innermost one (Depth - 1; nothing when none
    // is open), lastbefore gives the innermost one's parent (RootTag when fewer than two are open).
    TXMLTag* getnew() const { return new TXMLTag(); }
    void pushstack(TXMLTag* Tag);
    void popstack();
    TXMLTag* lastbefore() const;

    // The document being built (valid while a save runs).
    const std::string& Document() const { return FDocument; }

    // Elements nested deeper than this are skipped when reading (with a message), so that a
    // file cannot build a scene too deep for the recursive render, write and destroy code.
    static constexpr int32_t MaxReadDepth = 256;

private:
    void ClearWork();
    bool Save(TObject* Target);
    bool SaveHeld(TObject* Target);
    void Load(const std::string& FileName, TPersistent* Target);
    bool RefuseSave();
    bool SaveTree(TObject* Target);
    void WriteDocument();
    void WriteAttribute(const std::string& Name, const std::string& Text);
    TXMLTag& InnermostTag();
    void atXMLTag(TXMLTag*& Tag);
    void atXMLEndTag(TXMLTag*& Tag);
    bool Read(const std::string& FileName, TPersistent* Target);
    TXMLParser* Parser();
    void ParserProgress(const double P);
    void EndLoad();
    void SolveLoadRefs();
    void ReportNoScene(const std::string& FileName);
    void ReportUnclosedElements();
    void ReportNaN(const std::string& Name);
    // The text of an attribute of the start tag being read; remembers the name for messages.
    std::string ParamText(const std::string& Name);
    std::string SceneFolder() const;

    // Owned by this component; made again when a handler freed it.
    TComponentRef<TXMLParser> FParser{this};
    TZynExchangeState FState = stReady;
    std::string FFileName;        // the file of the current save
    std::string FSceneFileName;   // the scene file of the current save or load
    bool FLoading = false;
    // What a save works on: the target and every object it numbered (the objects of the final
    // "Anchor" among them), so that a handler's Free of any of them waits for its end.
    THeldComponents* FSaveHeld = nullptr;
    int32_t FFileCounter = 0;

    // Reading: the element whose ReadComp runs, and the attribute it looked up last, for the
    // messages that say where in the file a value stands.
    const TXMLTag* FReadTag = nullptr;
    std::string FReadAttribute;

    // Writing: the document, the open elements and the parent of the document element.
    std::string FDocument;
    std::vector<std::unique_ptr<TXMLTag>> FTagStack;
    std::unique_ptr<TXMLTag> FRootTag;

    // Reference bookkeeping. Writing: RefList line i is the number i with its object, IDList
    // holds the objects already written. Reading: IDList holds the registered numbers with
    // their objects, RefList one "name=number;" line per object that refers to others. The
    // hash maps beside them keep every look-up constant-time.
    TStringList FIDList;
    TStringList FRefList;
    std::unordered_map<const TObject*, int32_t> FRefNumbers;  // writing: object -> number
    std::unordered_set<const TObject*> FWritten;               // writing: objects written
    std::unordered_map<int32_t, TObject*> FRegistered;         // reading: number -> object
    std::unordered_map<const TObject*, int32_t> FRefLines;     // reading: object -> RefList line
};

} // namespace zyn
