#include "Zynexchange.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <new>

#include "Zyndefs.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "classes/Variant.h"
#include "sysutils/Exceptions.h"
#include "sysutils/ScopeExit.h"
#include "sysutils/SysUtils.h"

namespace zyn {

namespace {

// The product information stored in every scene file (a fresh record when the library's
// start-up has not run).
std::string ProductVersionString() {
    return ProductInfo ? ProductInfo->GetVersionString() : TProductInfo().GetVersionString();
}
std::string ProductName() { return ProductInfo ? ProductInfo->GetName() : TProductInfo().GetName(); }

const char* const kCrLf = "\r\n";

// Attribute values and text content with the characters that would end them escaped.
std::string EscapeXML(const std::string& s) {
    if (s.find_first_of("&<>\"") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The message prefix of a level.
std::string LevelPrefix(int32_t Level) {
    switch (Level) {
    case 0: return "Critical:";
    case 10: return " Error:";
    case 20: return "  Warning:";
    case 30: return "   Hint:";
    case 40: return "    ";
    default: return IntToStr(Level);
    }
}

// An inherited event member as a member of the publishing class T.
template <class T, class E, class B>
E T::*Member(E B::*member) {
    return member;
}

bool IsDoubleKind(const Variant& V) { return V.VarType() == varDouble; }

// Start of the "Name=" entry in a reference line "a=1;b=2;" (the name must match whole), or
// npos.
size_t FindRefEntry(const std::string& Line, const std::string& Name) {
    if (Name.empty()) return std::string::npos;
    for (size_t at = Line.find(Name); at != std::string::npos; at = Line.find(Name, at + 1)) {
        const bool starts = at == 0 || Line[at - 1] == ';';
        const size_t end = at + Name.size();
        if (starts && end < Line.size() && Line[end] == '=') return at;
    }
    return std::string::npos;
}

// True when one of the ','-separated items of a vector text is "NAN".
bool HasNaNItem(const std::string& Text) {
    size_t start = 0;
    for (;;) {
        const size_t comma = Text.find(',', start);
        if (ZynIsNaNText(Text.substr(start, comma == std::string::npos ? comma : comma - start)))
            return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// The decimal number of a reference entry; false when the text is none.
bool ParseRefNumber(const std::string& Text, int32_t& Number) {
    if (Text.empty() || Text.size() > 10) return false;
    long long value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    Number = static_cast<int32_t>(value);
    return true;
}

// Obj as a component, or nullptr; cheaper than a dynamic_cast, for every object of a save or load.
TComponent* AsComponent(TObject* Obj) {
    return Obj && Obj->InheritsFrom(TComponent::StaticClass()) ? static_cast<TComponent*>(Obj) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// THeldComponents

void* THeldComponents::Slot(size_t Index) const {
    return FBlocks[Index / kBlockHolds]->Bytes + Index % kBlockHolds * sizeof(TComponentHold);
}

void THeldComponents::Add(TComponent* C) {
    if (!C) return;
    if (FCount == FBlocks.size() * kBlockHolds) FBlocks.push_back(std::make_unique<TBlock>());
    new (Slot(FCount)) TComponentHold(C);
    ++FCount;
}

// Every hold ends, also after a Free that raised as its hold ended; the first such exception
// is raised again once all have ended.
void THeldComponents::Release() {
    std::exception_ptr raised;
    while (FCount > 0) {
        auto* last = std::launder(static_cast<TComponentHold*>(Slot(--FCount)));
        try {
            last->~TComponentHold();
        } catch (...) {
            if (!raised) raised = std::current_exception();
        }
    }
    if (raised) std::rethrow_exception(raised);
}

// ---------------------------------------------------------------------------------------------
// TZynCustomExchange

VCL_IMPLEMENT_CLASS(TZynCustomExchange, TZynComponent)

TZynCustomExchange::TZynCustomExchange(TComponent* AOwner) : TZynComponent(AOwner) {}

void TZynCustomExchange::Clear() { Messages.Clear(); }

TZynCustomExchange::TLoad::TLoad(TZynCustomExchange* Exchange, TComponent* Target)
    : FExchange(Exchange), FOuterTarget(Exchange->FLoadTarget), FOuterHeld(Exchange->FLoadHeld) {
    FHeld.Add(Target);
    FExchange->FLoadTarget = Target;
    FExchange->FLoadHeld = &FHeld;
}

// The holds end after this body, as FHeld goes: a Free that waited for them runs once the
// exchange is no longer in this load.
TZynCustomExchange::TLoad::~TLoad() noexcept(false) {
    FExchange->FLoadTarget = FOuterTarget;
    FExchange->FLoadHeld = FOuterHeld;
}

void TZynCustomExchange::HoldForLoad(TComponent* C) {
    if (FLoadHeld) FLoadHeld->Add(C);
}

void TZynCustomExchange::StopIfTargetGone() const {
    if (FLoadTarget && FLoadTarget->Going()) throw TTargetGone();
}

void TZynCustomExchange::ReportTargetFreed(const std::string& FileName) {
    Error(10, Format("Load of %s stopped: the object it was read into was freed.", FileName));
}

void TZynCustomExchange::Render(TZynCustomView* View) {
    if (TZynNode* node = ObjectNode()) node->Render(View);
}

void TZynCustomExchange::RaiseImportOnly() const {
    throw EInvalidOperation(ClassName() + " only imports files; it cannot save them.");
}

void TZynCustomExchange::Error(int32_t Level, const std::string& Msg) {
    if (Level > FMessageThreshold) return;
    try {
        const TComponentHold hold(this);  // the list's handlers may free this exchange
        Messages.Add(LevelPrefix(Level) + " " + Msg);
    } catch (...) {
        // Reporting never fails the caller.
    }
}

void TZynCustomExchange::ProgressStep() {
    SubStepCount = 0;
    ++StepCount;
    Progress(static_cast<double>(StepCount) / StepTotal);
}

void TZynCustomExchange::SubProgressStep() {
    ++SubStepCount;
    Progress(((StepCount + 1.0) - 1.0 / SubStepCount) / StepTotal);
}

void TZynCustomExchange::Progress(double AProgress, const std::string& Msg) {
    if (OnProgress) OnProgress(AProgress, Msg);
}

void TZynCustomExchange::Progress(double AProgress) { Progress(AProgress, ""); }

TZynRenderArray TZynCustomExchange::Objects(const std::string& Name) const {
    TZynNode* node = ObjectNode();
    return node ? node->FindItemList(Name) : TZynRenderArray{};
}

TZynRenderArray TZynCustomExchange::Objects(TClass AClass) const {
    TZynNode* node = ObjectNode();
    return node ? node->FindItemList(AClass) : TZynRenderArray{};
}

TZynRenderArray TZynCustomExchange::Objects(TClass AClass, const std::string& Name) const {
    TZynNode* node = ObjectNode();
    return node ? node->FindItemList(AClass, Name) : TZynRenderArray{};
}

// ---------------------------------------------------------------------------------------------
// TZynExchange: construction and settings

VCL_IMPLEMENT_CLASS_PROPS(TZynExchange, TZynCustomExchange, [](TPropertyBuilder<TZynExchange>& p) {
    p.Bool("ParamNewLine", &TZynExchange::ParamNewLine, &TZynExchange::ParamNewLine);
    p.Bool("NoDefaultValues", &TZynExchange::NoDefaultValues, &TZynExchange::NoDefaultValues);
    p.Integer("Decimals", &TZynExchange::Decimals, &TZynExchange::Decimals);
    p.String("FileDescription", &TZynExchange::FileDescription, &TZynExchange::FileDescription);
    p.Event("OnProgress", Member<TZynExchange>(&TZynCustomExchange::OnProgress));
    p.Reference("ObjectNode", &TZynExchange::ObjectNode, &TZynExchange::SetObjectNode,
                TZynNode::StaticClass());
})

TZynExchange::TZynExchange(TComponent* AOwner)
    : TZynCustomExchange(AOwner), FRootTag(std::make_unique<TXMLTag>()) {
    FRootTag->Level = -1;
    Parser();
}

TZynExchange::~TZynExchange() = default;  // the parser is freed with the owned components

TXMLParser* TZynExchange::Parser() {
    if (!FParser) {
        FParser = new TXMLParser(this);
        FParser->OnTag = TTagEvent(this, &TZynExchange::atXMLTag);
        FParser->OnEndTag = TTagEvent(this, &TZynExchange::atXMLEndTag);
    }
    return FParser;
}

void TZynExchange::ClearWork() {
    FDocument.clear();  // keeps its capacity for the next save of a scene of similar size
    FTagStack.clear();
    FFileCounter = 0;
    FRootTag = std::make_unique<TXMLTag>();
    FRootTag->Level = -1;
    FIDList.Clear();
    FRefList.Clear();
    FRefNumbers.clear();
    FWritten.clear();
    FRegistered.clear();
    FRefLines.clear();
}

void TZynExchange::Clear() {
    const TComponentHold hold(this);  // the message list's handlers may free this exchange
    TZynCustomExchange::Clear();
    ClearWork();
}

// ---------------------------------------------------------------------------------------------
// Value encoding

std::string TZynExchange::toStr(TComponent* C) { return C ? C->Name() : std::string(); }

std::string TZynExchange::toStr(const void* Data, int32_t Count, const Variant& Kind) {
    return ZynEncodeArray(Data, Count, Kind, Decimals);
}

std::string TZynExchange::toStr(const TZynMathVector& V, const TZynMathVector& Def) {
    if (NoDefaultValues && V.x == Def.x && V.y == Def.y && V.z == Def.z) return {};
    return ZynEncodeVector(V, Decimals);
}

std::string TZynExchange::toStr(const Variant& V, double Def) {
    return ZynEncodeVariant(V, Def, Decimals, NoDefaultValues);
}

std::string TZynExchange::int2hex(int32_t V) { return zyn::int2hex(V); }

int32_t TZynExchange::hex2int(const std::string& S) { return zyn::hex2int(S); }

TZynMathVector TZynExchange::Strto(const std::string& S, const TZynMathVector& Def) {
    return ZynDecodeVector(S, Def);
}

Variant TZynExchange::Strto(const std::string& S, const Variant& Def) {
    return ZynDecodeVariant(S, Def);
}

int32_t TZynExchange::getenumv(const std::string& S, const std::string* Names, int32_t High) const {
    return ZynEnumIndex(S, Names, High);
}

// ---------------------------------------------------------------------------------------------
// Element writing

TXMLTag* TZynExchange::GetAktTag() const {
    return FTagStack.empty() ? FRootTag.get() : FTagStack.back().get();
}

void TZynExchange::pushstack(TXMLTag* Tag) { FTagStack.emplace_back(Tag); }

void TZynExchange::popstack() {
    if (!FTagStack.empty()) FTagStack.pop_back();
}

TXMLTag* TZynExchange::lastbefore() const {
    return FTagStack.size() > 1 ? FTagStack[FTagStack.size() - 2].get() : FRootTag.get();
}

TXMLTag& TZynExchange::InnermostTag() {
    if (FTagStack.empty()) throw EInvalidOperation("No element is open for writing.");
    return *FTagStack.back();
}

void TZynExchange::StartTag(const std::string& Name) {
    // Positions are 32-bit; a document that would outgrow them is refused.
    if (FDocument.size() + Name.size() > static_cast<size_t>(INT32_MAX) - 1024)
        throw EInvalidOperation("The scene document is too large.");
    std::unique_ptr<TXMLTag> tag(getnew());
    tag->Level = GetDepth();
    tag->Name = Name;
    ++GetAktTag()->ChildCount;
    FDocument.append(2 * static_cast<size_t>(tag->Level), ' ');
    tag->StartPos = static_cast<int32_t>(FDocument.size()) + 1;
    tag->NameEnd = tag->StartPos + static_cast<int32_t>(Name.size());
    tag->ParamEnd = tag->NameEnd;
    tag->ValueEnd = tag->NameEnd + 2;
    FDocument += '<';
    FDocument += Name;
    FDocument += '>';
    FDocument += kCrLf;
    pushstack(tag.release());
}

void TZynExchange::EndTag() {
    TXMLTag& tag = InnermostTag();
    const bool childless = tag.ChildCount == 0;
    const bool textless = tag.ValueEnd == tag.ParamEnd + 2;
    const bool bare = tag.ParamEnd == tag.NameEnd;
    if (childless && textless && bare && NoDefaultValues) {
        // Dropped: the element's line goes, and the parent forgets it.
        --lastbefore()->ChildCount;
        const size_t lineStart = static_cast<size_t>(tag.StartPos - 1 - 2 * tag.Level);
        FDocument.resize(lineStart);
    } else if (childless && textless) {
        FDocument.insert(static_cast<size_t>(tag.ParamEnd), 1, '/');
    } else {
        FDocument.append(2 * static_cast<size_t>(tag.Level), ' ');
        FDocument += "</";
        FDocument += tag.Name;
        FDocument += '>';
        FDocument += kCrLf;
    }
    popstack();
}

void TZynExchange::WriteAttribute(const std::string& Name, const std::string& Text) {
    TXMLTag& tag = InnermostTag();
    std::string a;
    if (ParamNewLine && !tag.Params.empty()) a = kCrLf;
    a += ' ';
    a += Name;
    a += "=\"";
    a += EscapeXML(Text);
    a += '"';
    FDocument.insert(static_cast<size_t>(tag.ParamEnd), a);
    tag.ParamEnd += static_cast<int32_t>(a.size());
    tag.ValueEnd += static_cast<int32_t>(a.size());
    tag.Params += a;
}

void TZynExchange::addvalue(const std::string& Text) {
    if (Text.empty()) return;
    TXMLTag& tag = InnermostTag();
    const std::string text = EscapeXML(Text);
    FDocument.insert(static_cast<size_t>(tag.ValueEnd - 1), text);
    tag.ValueEnd += static_cast<int32_t>(text.size());
    tag.Value += Text;
}

void TZynExchange::addparam(const std::string& Name, TComponent* C) {
    WriteAttribute(Name, toStr(C));
}

void TZynExchange::addparam(const std::string& Name, const Variant& V, double Def) {
    if (IsDoubleKind(V) && NoDefaultValues && V.AsFloat() == Def) return;
    WriteAttribute(Name, toStr(V, 1e100));
}

void TZynExchange::addtag(const std::string& Name, int32_t Index, const std::string* Names,
                          int32_t High) {
    if (Index < 0 || Index > High || !Names) {
        Error(10, Format("Value %d of %s is out of range.", Index, Name));
        return;
    }
    if (Index == 0 && NoDefaultValues) return;
    WriteAttribute(Name, Names[Index]);
}

void TZynExchange::addtag(const std::string& Name, TComponent* C, TComponent*) {
    if (C) addtag(Name, Variant(C->Name()), Variant(std::string()));
    else if (!NoDefaultValues) WriteAttribute(Name, "nil");
}

void TZynExchange::addtag(const std::string& Name, const TZynMathVector& V,
                          const TZynMathVector& Def) {
    addtag(Name, Variant(toStr(V, Def)), Variant(std::string()));
}

void TZynExchange::addtag(const std::string& Name, const Variant& V, const Variant& Def) {
    if (NoDefaultValues && V == Def) return;
    if (IsDoubleKind(V)) addparam(Name, V, Def.IsNumeric() ? Def.AsFloat() : 1e100);
    else addparam(Name, V, 1e100);
}

void TZynExchange::addtag(const std::string& Name, TZynSet* S, const std::string* Names,
                          int32_t High) {
    const std::string text = S ? ZynEncodeSet(*S, Names, High) : std::string();
    addtag(Name, Variant(text), Variant(std::string()));
}

// ---------------------------------------------------------------------------------------------
// References while writing

int32_t TZynExchange::AddRef(const std::string& Name, TObject* Obj) {
    if (!Obj) return -1;
    auto [it, added] = FRefNumbers.emplace(Obj, FRefList.Count());
    if (added) {
        FRefList.AddObject(IntToStr(it->second), Obj);
        if (FSaveHeld) FSaveHeld->Add(AsComponent(Obj));
    }
    WriteAttribute(Name, IntToStr(it->second));
    return it->second;
}

int32_t TZynExchange::AddAsRef(const std::string& Name, TObject* Obj) {
    const int32_t number = AddRef(Name, Obj);
    if (number >= 0 && FWritten.insert(Obj).second) FIDList.AddObject(IntToStr(number), Obj);
    return number;
}

// ---------------------------------------------------------------------------------------------
// Saving

void TZynExchange::SaveToFile(const std::string& FileName) { SaveToFile(FileName, ObjectNode()); }

bool TZynExchange::SaveToFile(const std::string& FileName, TPersistent* Target) {
    if (FileName.empty()) return false;
    bool written = false;
    Hold([&] {
        // A refused save must not redirect the running one to its file.
        if (FState != stReady || Saving()) {
            RefuseSave();
            return;
        }
        FFileName = FileName;
        written = Save(Target);
    });
    return written;
}

bool TZynExchange::RefuseSave() {
    Progress(0, "SaveXML");
    Error(10, "Save refused: the exchange is busy with another save or load.");
    Progress(1, "SaveXML finished");
    return false;
}

bool TZynExchange::SaveObjs(TObject* Target) {
    bool written = false;
    Hold([&] { written = Save(Target); });
    return written;
}

// Saves Target to FFileName; SaveToFile and SaveObjs hold the exchange meanwhile.
bool TZynExchange::Save(TObject* Target) {
    if (FFileName.empty()) return false;
    if (FState != stReady || Saving()) return RefuseSave();
    const bool written = SaveHeld(Target);
    Progress(1, "SaveXML finished");
    return written;
}

// Handlers (OnProgress, and those that what is written runs) may free anything: the save holds
// Target and every object it numbers until it ends, so it writes them as they were, and each
// node's walk writes every entry still there when its turn comes. The Frees asked for run once
// the exchange is ready again.
bool TZynExchange::SaveHeld(TObject* Target) {
    THeldComponents held;
    // A property is held through the component it belongs to.
    auto* property = dynamic_cast<TZynProperty*>(Target);
    held.Add(property ? property->Holder() : dynamic_cast<TComponent*>(Target));
    FSaveHeld = &held;
    const TScopeExit ready([this] {
        // Nothing of a failed save survives to be written later; the messages of any save stay
        // for the caller.
        ClearWork();
        FState = stReady;
        FSaveHeld = nullptr;
    });
    Progress(0, "SaveXML");
    FSceneFileName = FFileName;
    FLoading = false;
    if (!SaveTree(Target)) return false;
    WriteDocument();
    return true;
}

// Builds the document of Target; false when Target is nothing that can be saved.
bool TZynExchange::SaveTree(TObject* Target) {
    if (auto* node = dynamic_cast<TZynNode*>(Target)) {
        Clear();
        FState = stSave;
        InitSave();
        StepTotal = node->CountAllItems(true);
        StepCount = 0;
        SubStepCount = 0;
        node->WriteComp(this, "Objects");
        SaveRefs();
        EndSave();
        return true;
    }
    if (auto* component = dynamic_cast<TZynComponent*>(Target)) {
        ClearWork();
        InitSave();
        component->WriteComp(this, component->ClassName());
        EndSave();
        return true;
    }
    if (auto* property = dynamic_cast<TZynProperty*>(Target)) {
        ClearWork();
        InitSave();
        property->WriteComp(this, property->ClassName());
        EndSave();
        return true;
    }
    return false;
}

void TZynExchange::InitSave() {
    StartTag("ZYNGL");
    addtag("version", Variant(ProductVersionString()), Variant(std::string()));
    addtag("program", Variant(ProductName()), Variant(std::string()));
    addtag("description", Variant(FileDescription), Variant(std::string()));
    if (FState == stReady) StartTag("Objects");
    FState = stZYNGLSave;
}

void TZynExchange::SaveRefs() {
    StartTag("Anchor");
    // Writing a referenced object may mention further objects; they are written as well, so
    // every number used in the file belongs to an object in it.
    for (int32_t i = 0; i < FRefList.Count(); ++i) {
        TObject* obj = FRefList.Objects(i);
        if (!obj || FWritten.count(obj)) continue;
        if (auto* component = dynamic_cast<TZynComponent*>(obj))
            component->WriteComp(this, UpperCase(component->ClassName()));
        else
            Error(10, Format("Class %s is not a TZynComponent", obj->ClassName()));
    }
    EndTag();
}

void TZynExchange::EndSave() {
    while (GetDepth() > 0) EndTag();
    FState = stEndSave;
}

void TZynExchange::WriteDocument() {
    TFileStream file(FFileName, fmCreate);
    int64_t done = 0;
    const int64_t size = static_cast<int64_t>(FDocument.size());
    while (done < size) {
        const int64_t n = file.Write(FDocument.data() + done, size - done);
        if (n <= 0) throw EWriteError(Format("Stream write error: %s", FFileName));
        done += n;
    }
}

// ---------------------------------------------------------------------------------------------
// Side files

std::string TZynExchange::GetAFilename(const std::string& Ext) {
    std::string name = FFileName;
    const size_t sep = name.find_last_of("\\:/");
    if (sep != std::string::npos) name = name.substr(sep + 1);
    const size_t dot = name.find('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);
    return name + IntToStr(FFileCounter++) + "." + Ext;
}

std::string TZynExchange::SceneFolder() const {
    const size_t sep = FSceneFileName.find_last_of('/');
    return sep == std::string::npos ? std::string() : FSceneFileName.substr(0, sep + 1);
}

std::string TZynExchange::SideFilePath(const std::string& Name) {
    if (Name.empty() || Name[0] == '/') return Name;
    const std::string beside = SceneFolder() + Name;
    if (!FLoading || FileExists(beside)) return beside;
    return Name;
}

// ---------------------------------------------------------------------------------------------
// Loading

void TZynExchange::LoadFromFile(const std::string& FileName) { LoadFromFile(FileName, ObjectNode()); }

void TZynExchange::LoadFromFile(const std::string& FileName, TPersistent* Target) {
    Hold([&] { Load(FileName, Target); });
}

// An OnProgress handler may free the object the scene is read into (a load the user cancels):
// the load then stops, reads nothing more into it, and says so in the message list.
void TZynExchange::Load(const std::string& FileName, TPersistent* Target) {
    if (FState != stReady || Saving()) {
        Error(10, "Load refused: the exchange is busy with another save or load.");
        return;
    }
    if (!Read(FileName, Target)) return ReportTargetFreed(FileName);
    Progress(1, "LoadXML finished");
}

// Reads the file into Target and resolves its references; false when a handler freed Target
// meanwhile. Handlers may free anything: the load holds Target, the parser and every object it
// makes (see GetAsRef) until the references are resolved, then the Frees asked for run.
bool TZynExchange::Read(const std::string& FileName, TPersistent* Target) {
    const TLoad load(this, dynamic_cast<TComponent*>(Target));
    TXMLParser* parser = Parser();
    const TComponentHold parserHold(parser);
    const TScopeExit end([this] { EndLoad(); });
    try {
        Progress(0, "LoadXML");
        Clear();
        StopIfTargetGone();
        FState = stStartLoad;
        FSceneFileName = FileName;
        FLoading = true;
        parser->OnProgress = TXMLProgressEvent(this, &TZynExchange::ParserProgress);
        parser->SetFileName(FileName);
        parser->execute(Target);
        ReportNoScene(FileName);
        ReportUnclosedElements();
        SolveLoadRefs();
    } catch (const TTargetGone&) {
        return false;
    }
    return true;
}

// The parser's progress, passed on; a handler that freed the load's target ends the parse.
void TZynExchange::ParserProgress(const double P) {
    Progress(P);
    StopIfTargetGone();
}

void TZynExchange::EndLoad() {
    ClearWork();
    FLoading = false;
    FState = stReady;
}

std::string TZynExchange::ParamText(const std::string& Name) {
    FReadAttribute = Name;
    return Parser()->ParamList()->Values(Name);
}

// A document that ends inside open elements (a file cut short, or one whose elements are not
// all closed) loads what came before the cut; the message tells a partial load from a full one.
void TZynExchange::ReportUnclosedElements() {
    const TXMLTag* open = FParser->CurrentTag();
    while (open && open->Level > 0 && open->Name.empty()) open = open->Parent;  // cut in a name
    if (!open || open->Level <= 0) return;
    Error(20, Format("Element %s is not closed: the file ends inside it.", open->Name));
}

// A file in which no scene element was found (a text, random bytes, another format) reads
// nothing; the warning tells that apart from an empty scene.
void TZynExchange::ReportNoScene(const std::string& FileName) {
    if (FState == stStartLoad)
        Error(20, Format("%s holds no scene: it has no ZYNGL or Objects element.", FileName));
}

void TZynExchange::ReportNaN(const std::string& Name) {
    Error(20, Format("Attribute %s of element %s holds NAN: that value is left as it was.", Name,
                     FReadTag ? FReadTag->Name : std::string()));
}

void TZynExchange::atXMLTag(TXMLTag*& Tag) {
    TXMLTag* tag = Tag;
    TObject* parentObject = tag->Parent ? tag->Parent->UserObject : nullptr;
    if (FState == stStartLoad || FState == stZYNGLLoad) {
        if (tag->Name == "ZYNGL") {
            FileDescription = ParamText("description");
            FState = stZYNGLLoad;
        } else if (tag->Name == "Objects") {
            FState = stOBJLoad;
        }
        tag->UserObject = parentObject;
        return;
    }
    tag->UserObject = nullptr;
    if (!parentObject) return;
    if (tag->Level > MaxReadDepth) {
        Error(10, Format("Element %s is nested too deeply; skipped.", tag->Name));
        return;
    }
    FReadTag = tag;
    FReadAttribute.clear();
    const TScopeExit done([this] { FReadTag = nullptr; });
    try {
        if (auto* property = dynamic_cast<TZynProperty*>(parentObject))
            tag->UserObject = property->ReadComp(this, tag);
        else if (auto* component = dynamic_cast<TZynComponent*>(parentObject))
            tag->UserObject = component->ReadComp(this, tag);
    } catch (const EConvertError& e) {
        // The text alone does not tell where in the file it stands.
        const std::string where = FReadAttribute.empty()
                                      ? Format("element %s", tag->Name)
                                      : Format("attribute %s of element %s", FReadAttribute, tag->Name);
        throw EConvertError(Format("%s (%s)", std::string(e.what()), where));
    }
}

void TZynExchange::atXMLEndTag(TXMLTag*&) {}

// "NAN", which the writer gives an undefined value, reads as the default (as "INF" does), with a
// warning naming the attribute.
Variant TZynExchange::getvalue(const std::string& Name, const Variant& Def) {
    std::string text = ParamText(Name);
    // A text value is handed on as it is, without copying it (values can be very long).
    if (Def.IsString() && !text.empty()) return Variant(std::move(text));
    if (Def.IsFloat() && ZynIsNaNText(text)) ReportNaN(Name);
    return Strto(text, Def);
}

TZynMathVector TZynExchange::getvalue(const std::string& Name, const TZynMathVector& Def) {
    const std::string text = ParamText(Name);
    if (HasNaNItem(text)) ReportNaN(Name);
    return Strto(text, Def);
}

void TZynExchange::getvalue(const std::string& Name, TZynSet* S, const std::string* Names,
                            int32_t High) {
    if (S) ZynDecodeSet(ParamText(Name), *S, Names, High);
}

std::vector<std::string> TZynExchange::getvalues(const std::string& Name) {
    std::vector<std::string> texts;
    FReadAttribute = Name;
    const TStrings* params = Parser()->ParamList();
    for (int i = 0; i < params->Count(); ++i)
        if (SameText(params->Names(i), Name)) texts.push_back(params->ValueFromIndex(i));
    return texts;
}

int32_t TZynExchange::getenums(const std::string& Name, const std::string* Names, int32_t High) {
    return getenumv(ParamText(Name), Names, High);
}

void TZynExchange::GetRef(const std::string& Name, TObject* Obj) {
    const int64_t n = getvalue(Name, Variant(-1)).AsInteger();
    if (n < 0 || !Obj) return;
    const std::string entry = Name + "=" + IntToStr(n) + ";";
    auto [it, added] = FRefLines.emplace(Obj, FRefList.Count());
    if (added) {
        FRefList.AddObject(entry, Obj);
        return;
    }
    // A class whose reader registers a reference its base class registered already adds
    // nothing: the line names each reference once.
    const std::string line = FRefList.Strings(it->second);
    const size_t at = FindRefEntry(line, Name);
    if (at != std::string::npos && line.compare(at, entry.size(), entry) == 0) return;
    FRefList.SetStrings(it->second, line + entry);
}

// Every component the load reads registers here first (TZynComponent::ReadValues), so the load
// holds it from then on.
void TZynExchange::GetAsRef(const std::string& Name, TObject* Obj) {
    HoldForLoad(AsComponent(Obj));
    const int64_t n = getvalue(Name, Variant(-1)).AsInteger();
    if (n < 0 || n > INT32_MAX) return;
    FIDList.AddObject(IntToStr(n), Obj);
    FRegistered.emplace(static_cast<int32_t>(n), Obj);  // the first registration counts
}

TObject* TZynExchange::GetRefObj(const std::string& Name, TObject* Obj, TClass AClass) {
    auto line = FRefLines.find(Obj);
    if (line == FRefLines.end()) return nullptr;
    const std::string text = FRefList.Strings(line->second);
    const std::string notFound = Format("ID \"%s\" not found in \"%s\"", Name, text);
    const size_t at = FindRefEntry(text, Name);
    if (at == std::string::npos) {
        Error(20, notFound);
        return nullptr;
    }
    const size_t from = at + Name.size() + 1;
    const size_t end = text.find(';', from);
    int32_t number = -1;
    auto found = FRegistered.end();
    if (ParseRefNumber(text.substr(from, end == std::string::npos ? std::string::npos : end - from),
                       number))
        found = FRegistered.find(number);
    if (found == FRegistered.end() || !found->second) {
        Error(20, notFound);
        return nullptr;
    }
    TObject* obj = found->second;
    if (AClass && !obj->InheritsFrom(AClass)) {
        Error(20, Format("RefClass(%s,%s)is not equal.", AClass->name, obj->ClassName()));
        return nullptr;
    }
    return obj;
}

void TZynExchange::SolveLoadRefs() {
    for (int32_t i = 0; i < FRefList.Count(); ++i) {
        TObject* obj = FRefList.Objects(i);  // before the message list's handlers run
        Error(30, FRefList.Strings(i));
        if (auto* component = dynamic_cast<TZynComponent*>(obj))
            component->ReadRef(this);
        else if (auto* property = dynamic_cast<TZynProperty*>(obj))
            property->ReadRef(this);
        else
            Error(10, Format("Class %s is not a TZynComponent or a TZynProperty",
                             obj ? obj->ClassName() : std::string("nil")));
    }
}

} // namespace zyn
