// Handlers of every kind while they free what their callers work on. The world is always the
// same small application: a form with aligned panels, focusable controls, a memo and a view; a
// modal dialog; a scene of a cached and an uncached node holding spheres, a custom mesh, a
// material and a texture; a camera and a person controller; a tree of timers; an exchange, the
// 3DS and DXF importers with small files made here, and an XML parser.
// The input chooses which events get a handler and what each handler does, once, when it is
// called: nothing, free its sender, the sender's owner, the view, the form, the scene, a chosen
// component or any live one; clear a node; clear its own event; throw; call the operation that
// called it again; or pump the messages. Then the input chooses operations: paint, GetImage,
// selection, mouse and keys, focus, resizes, Show, ShowModal, Close, timer ticks, save, load,
// import, LookAt, moves and turns, memo edits, XML parses, frees and node edits. After each
// operation:
//   - every live owner lists live components, each once, whose Owner() is that owner, and the
//     owner of every live component is alive;
//   - every entry of every live node is a live component;
//   - every live view's matrix stacks are as deep as before (one matrix each);
//   - a save that reports success wrote each object at most once.
// At the end, once everything is freed, no display list or texture noted on the way is alive.
// Components are followed through a free-notification link, so nothing freed is read; the
// sanitizers catch the rest.
//
// Longer runs: scripts/fuzz events_fuzz SECONDS (libFuzzer, clang). Everything runs headless.
#include <GL/gl.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/Writer3ds.h"
#include "FuzzCheck.h"
#include "Xmlparser.h"
#include "Zyn3ds.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyncustomobj.h"
#include "Zyndxfimport.h"
#include "Zynexchange.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zyntex.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "classes/Component.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "graphics/Bitmap.h"
#include "sysutils/Counter.h"

using namespace zyn;
using namespace vcl;
using zynfuzz::Check;
using zynfuzz::TBytes;

namespace {

constexpr int64_t kSecond = 1000000000;

// The components every world has, by role. Handlers and operations find them through the
// world, which knows whether each is still alive.
enum TRole {
    rForm, rPanelTop, rPanelLeft, rButton, rEdit, rMemo, rView, rCamera, rController, rDialog,
    rDialogButton, rScene, rCachedNode, rUncachedNode, rSphere, rTexturedSphere, rCustomMesh,
    rMaterial, rTexture, rTimers, rTopTimer, rChildTimer, rOtherTimer, rGrandchildTimer, rTools,
    rExchange, rImporter3ds, rImporterDxf, rObjectNode, rLightNode, rLoadTarget, rParser, kRoles
};

enum TAction {
    aNothing, aFreeSender, aFreeSenderOwner, aFreeView, aFreeForm, aFreeScene, aFreeRole, aFreeAny,
    aClearNode, aClearOwnEvent, aThrow, aReenter, aPump, kActions
};

enum TOp {
    oPaint, oGetImage, oSelect, oMouse, oKeys, oFocus, oResize, oShow, oShowModal, oClose, oTick,
    oSave, oLoad, oImport3ds, oImportDxf, oLookAt, oMemo, oParse, oPump, oFree, oNode, oConstruct,
    oPlace, kOps
};

// What a handler throws: a std::exception, as handlers' errors are.
struct TThrown : std::exception {
    const char* what() const noexcept override { return "thrown by a handler"; }
};

class TWorld;

// Hears every tracked component go: it is linked to each of them by FreeNotification.
class TLive : public TComponent {
public:
    explicit TLive(TWorld& World) : TComponent(nullptr), FWorld(World) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TWorld& FWorld;
};

// An event a handler can be assigned to: the role of the component that has it, and how to
// assign and clear it.
struct TSlot {
    const char* name;
    TRole role;
    void (*assign)(TComponent* Sender, TWorld* World, int Handler);
    void (*clear)(TComponent* Sender);
};

// What a handler does, once, after letting `countdown` calls pass.
struct THandler {
    int slot = 0;
    TAction action = aNothing;
    int countdown = 0;
    uint8_t argument = 0;
};

// The files the operations read and write, made once per process in a folder of its own.
struct TFiles {
    std::string folder, scene, saved, model3ds, drawing, xml;
};
const TFiles& Files();

class TWorld {
public:
    TWorld(TBytes& In, std::string Text);
    ~TWorld();
    void Run();

    void Forget(TComponent* C);
    TComponent* Role(TRole R) const { return ById(FRoleIds[R]); }
    void Fire(int Handler);
    void Render(TZynView* View);
    // Called for each reading of the clock: a modal loop that nothing closes is closed after
    // a while, as a user would.
    void ClockRead();

private:
    template <class T> T* Make(TRole R, TComponent* Owner);
    void Build();
    void AssignHandlers();
    void Track(TComponent* C);
    TComponent* ById(int Id) const;
    int IdOf(const TComponent* C) const;
    TComponent* PickAny(uint8_t Which);
    TWinControl* PickWinControl(uint8_t Which);
    TControl* PickControl(uint8_t Which);
    TZynNode* PickNode(uint8_t Which);
    void Act(int Handler, TAction Action, uint8_t Argument);
    void Step(TOp Op);
    void Mouse();
    void Keys();
    void Focus();
    void Resize();
    void Save();
    void Memo();
    void Place();
    void Node();
    void Discover();
    void CheckOwners();
    void CheckEntries();
    void CheckMatrixStacks();
    void NoteGLObjects();
    void CheckSavedOnce();
    void Teardown();
    void CheckGLObjectsGone();

    TBytes& FIn;
    const std::string FText;  // the input, shown when a check fails
    TLive* FLive = nullptr;
    std::map<const TComponent*, int> FIds;
    std::map<int, TComponent*> FById;
    int FNextId = 1;
    std::array<int, kRoles> FRoleIds{};
    std::vector<THandler> FHandlers;
    std::map<int, int> FSender;  // handler -> id of the component whose event it is
    int FViewRenderHandler = -1;  // the handler called from the view's OnRender, after the scene
    TOp FOp = oPaint;             // the operation running
    int FDepth = 0;               // operations entered again from handlers
    int FActionsLeft = 0;         // actions allowed in the operation running
    int FModalReads = -1;         // clock readings in the modal loop running (-1: none runs)
    bool FThrew = false;          // a handler threw in the operation running
    bool FDone = false;           // torn down: handlers do nothing any more
    std::set<uint32_t> FLists, FTextures;  // the OpenGL names noted on the way
};

TWorld* gWorld = nullptr;
int64_t gClock = 5 * kSecond;

void TLive::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) FWorld.Forget(AComponent);
}

// ---------------------------------------------------------------------------------------------
// Events

// The plain event an event member is assigned from.
template <class E> struct TPlainEvent { using type = E; };
template <class... Args> struct TPlainEvent<TObservingEvent<Args...>> { using type = TEvent<Args...>; };

template <class Event>
typename TPlainEvent<Event>::type Handler(TWorld* World, int Id) {
    return typename TPlainEvent<Event>::type([World, Id](auto&&...) { World->Fire(Id); });
}

template <TRole R, class C, class E, E C::*Member>
TSlot Slot(const char* Name) {
    return {Name, R,
            [](TComponent* Sender, TWorld* World, int Id) {
                if (auto* c = dynamic_cast<C*>(Sender)) c->*Member = Handler<E>(World, Id);
            },
            [](TComponent* Sender) {
                if (auto* c = dynamic_cast<C*>(Sender)) c->*Member = nullptr;
            }};
}

#define ZYN_SLOT(role, cls, member) Slot<role, cls, decltype(cls::member), &cls::member>(#role "." #member)

// The slot whose handler the view's OnRender calls after it drew the scene.
constexpr int kViewRender = 0;

const std::vector<TSlot>& Slots() {
    static const std::vector<TSlot> slots = {
        {"rView.OnRender", rView, nullptr, nullptr},  // kViewRender
        ZYN_SLOT(rForm, TCustomForm, OnShow),
        ZYN_SLOT(rForm, TCustomForm, OnHide),
        ZYN_SLOT(rForm, TCustomForm, OnActivate),
        ZYN_SLOT(rForm, TCustomForm, OnDeactivate),
        ZYN_SLOT(rForm, TCustomForm, OnClose),
        ZYN_SLOT(rForm, TCustomForm, OnCloseQuery),
        ZYN_SLOT(rForm, TControl, OnResize),
        ZYN_SLOT(rForm, TWinControl, OnKeyDown),
        ZYN_SLOT(rDialog, TCustomForm, OnShow),
        ZYN_SLOT(rDialog, TCustomForm, OnHide),
        ZYN_SLOT(rDialog, TCustomForm, OnClose),
        ZYN_SLOT(rDialog, TCustomForm, OnCloseQuery),
        ZYN_SLOT(rDialog, TCustomForm, OnActivate),
        ZYN_SLOT(rDialogButton, TControl, OnClick),
        ZYN_SLOT(rButton, TControl, OnClick),
        ZYN_SLOT(rButton, TControl, OnMouseDown),
        ZYN_SLOT(rButton, TControl, OnMouseUp),
        ZYN_SLOT(rButton, TWinControl, OnEnter),
        ZYN_SLOT(rButton, TWinControl, OnExit),
        ZYN_SLOT(rButton, TWinControl, OnKeyDown),
        ZYN_SLOT(rButton, TWinControl, OnKeyPress),
        ZYN_SLOT(rEdit, TEdit, OnChange),
        ZYN_SLOT(rEdit, TWinControl, OnEnter),
        ZYN_SLOT(rEdit, TWinControl, OnExit),
        ZYN_SLOT(rEdit, TWinControl, OnKeyPress),
        ZYN_SLOT(rMemo, TMemo, OnChange),
        ZYN_SLOT(rMemo, TWinControl, OnEnter),
        ZYN_SLOT(rMemo, TWinControl, OnExit),
        ZYN_SLOT(rPanelTop, TControl, OnResize),
        ZYN_SLOT(rPanelTop, TControl, OnClick),
        ZYN_SLOT(rPanelLeft, TControl, OnResize),
        ZYN_SLOT(rView, TControl, OnMouseDown),
        ZYN_SLOT(rView, TControl, OnMouseUp),
        ZYN_SLOT(rView, TControl, OnMouseMove),
        ZYN_SLOT(rView, TWinControl, OnKeyDown),
        ZYN_SLOT(rView, TZynView, OnNextID),
        ZYN_SLOT(rView, TControl, OnResize),
        ZYN_SLOT(rView, TWinControl, OnEnter),
        ZYN_SLOT(rView, TWinControl, OnExit),
        ZYN_SLOT(rScene, TZynNode, OnItemNotification),
        ZYN_SLOT(rScene, TZynNode, OnTraverse),
        ZYN_SLOT(rCachedNode, TZynNode, OnItemNotification),
        ZYN_SLOT(rCachedNode, TZynRender, OnBeforeRender),
        ZYN_SLOT(rCachedNode, TZynRender, OnAfterRender),
        ZYN_SLOT(rUncachedNode, TZynNode, OnItemNotification),
        ZYN_SLOT(rUncachedNode, TZynRender, OnBeforeRender),
        ZYN_SLOT(rUncachedNode, TZynRender, OnTransform),
        ZYN_SLOT(rSphere, TZynRender, OnBeforeRender),
        ZYN_SLOT(rSphere, TZynRender, OnAfterRender),
        ZYN_SLOT(rSphere, TZynRender, OnTransform),
        ZYN_SLOT(rSphere, TZynPrimitiveObj, OnAfterInit),
        ZYN_SLOT(rTexturedSphere, TZynRender, OnBeforeRender),
        ZYN_SLOT(rTexturedSphere, TZynRender, OnAfterRender),
        ZYN_SLOT(rCustomMesh, TZynCustomObj, OnConstruct),
        ZYN_SLOT(rCustomMesh, TZynRender, OnBeforeRender),
        ZYN_SLOT(rMaterial, TZynRender, OnBeforeRender),
        ZYN_SLOT(rMaterial, TZynRender, OnAfterRender),
        ZYN_SLOT(rTexture, TZynRender, OnBeforeRender),
        ZYN_SLOT(rTexture, TZynRender, OnAfterRender),
        ZYN_SLOT(rCamera, TZynComponent, OnChange),
        ZYN_SLOT(rTopTimer, TZynTimer, OnTimer),
        ZYN_SLOT(rChildTimer, TZynTimer, OnTimer),
        ZYN_SLOT(rOtherTimer, TZynTimer, OnTimer),
        ZYN_SLOT(rGrandchildTimer, TZynTimer, OnTimer),
        ZYN_SLOT(rExchange, TZynCustomExchange, OnProgress),
        ZYN_SLOT(rImporter3ds, TZynCustomExchange, OnProgress),
        ZYN_SLOT(rImporter3ds, TZyn3DS, OnLoadTexture),
        ZYN_SLOT(rImporterDxf, TZynCustomExchange, OnProgress),
        ZYN_SLOT(rObjectNode, TZynNode, OnItemNotification),
        ZYN_SLOT(rLoadTarget, TZynNode, OnItemNotification),
        ZYN_SLOT(rParser, TXMLParser, OnTag),
        ZYN_SLOT(rParser, TXMLParser, OnEndTag),
        ZYN_SLOT(rParser, TXMLParser, OnProgress),
        ZYN_SLOT(rSphere, TZynComponent, OnChange),
        ZYN_SLOT(rScene, TZynComponent, OnChange),
    };
    return slots;
}

// ---------------------------------------------------------------------------------------------
// The files

// A node of spheres where one refers to a material kept in the node's anchor, as the load reads
// it back: references to resolve after the whole file.
void WriteSceneFile(const std::string& Path) {
    auto* scene = new TZynNode(nullptr);
    auto* material = new TZynMaterial(scene->GetAnchor());
    scene->GetAnchor()->Add(material);
    for (int i = 0; i < 4; ++i) {
        auto* s = new TZynSphere(scene);
        s->SetSlices(4);
        s->SetStacks(3);
        if (i == 1) s->SetMaterial(material);
        scene->Add(s);
    }
    auto* exchange = new TZynExchange(nullptr);
    exchange->SaveToFile(Path, scene);
    exchange->Free();
    scene->Free();
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

std::string Drawing() {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    const char* layers[] = {"WALLS", "0", "ROOF"};
    for (int i = 0; i < 3; ++i)
        text += std::string("0\nLINE\n8\n") + layers[i] + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n" +
                std::to_string(i + 1) + "\n31\n1\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

const TFiles& Files() {
    static const TFiles files = [] {
        TFiles f;
        f.folder = "/tmp/zyn_events_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(f.folder);
        // Removed at exit, after the static strings are gone: the name is kept in plain memory.
        static char folder[64];
        std::snprintf(folder, sizeof folder, "%s", f.folder.c_str());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        f.scene = f.folder + "/scene.xml";
        f.saved = f.folder + "/saved.xml";
        f.model3ds = f.folder + "/model.3ds";
        f.drawing = f.folder + "/drawing.dxf";
        f.xml = f.folder + "/doc.xml";
        WriteSceneFile(f.scene);
        TBitmap texture;
        texture.SetPixelFormat(pf24bit);
        texture.SetSize(2, 2);
        texture.SaveToFile(f.folder + "/brick.bmp");
        WriteBytes(f.model3ds, zyn3ds::SampleScene("brick.bmp"));
        WriteBytes(f.drawing, Drawing());
        WriteBytes(f.xml, "<a x=\"1\"><b>text</b><c y=\"2\"/><!-- c --><d><e/></d></a>");
        return f;
    }();
    return files;
}

// A view that outlives every world: the display lists and textures left are counted through
// its context (the views share their OpenGL objects).
TZynView* ProbeView() {
    static TZynView* const probe = [] {
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 16, 16);
        auto* view = new TZynView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, 8, 8);
        form->HandleNeeded();
        return view;
    }();
    return probe;
}

// ---------------------------------------------------------------------------------------------
// The world

TWorld::TWorld(TBytes& In, std::string Text) : FIn(In), FText(std::move(Text)) {
    FLive = new TLive(*this);
    gWorld = this;
    Build();
    AssignHandlers();
}

TWorld::~TWorld() {
    Teardown();
    gWorld = nullptr;
}

void TWorld::Track(TComponent* C) {
    if (!C || FIds.count(C)) return;
    FById[FNextId] = C;
    FIds[C] = FNextId++;
    FLive->FreeNotification(C);
}

void TWorld::Forget(TComponent* C) {
    const auto found = FIds.find(C);
    if (found == FIds.end()) return;
    FById.erase(found->second);
    FIds.erase(found);
}

TComponent* TWorld::ById(int Id) const {
    const auto found = FById.find(Id);
    return found == FById.end() ? nullptr : found->second;
}

int TWorld::IdOf(const TComponent* C) const {
    const auto found = FIds.find(C);
    return found == FIds.end() ? 0 : found->second;
}

template <class T>
T* TWorld::Make(TRole R, TComponent* Owner) {
    T* c = new T(Owner);
    Track(c);
    FRoleIds[R] = IdOf(c);
    return c;
}

void TWorld::Build() {
    // The form: a top panel with a button and an edit, a left panel with the memo, the view in
    // the rest.
    auto* form = Make<TForm>(rForm, nullptr);
    form->SetBounds(0, 0, 160, 120);
    auto* top = Make<TPanel>(rPanelTop, form);
    top->SetParent(form);
    top->SetHeight(24);
    top->SetAlign(alTop);
    auto* left = Make<TPanel>(rPanelLeft, form);
    left->SetParent(form);
    left->SetWidth(40);
    left->SetAlign(alLeft);
    auto* button = Make<TButton>(rButton, form);
    button->SetParent(top);
    button->SetBounds(2, 2, 40, 20);
    auto* edit = Make<TEdit>(rEdit, form);
    edit->SetParent(top);
    edit->SetBounds(44, 2, 40, 20);
    auto* memo = Make<TMemo>(rMemo, form);
    memo->SetParent(left);
    memo->SetAlign(alClient);
    memo->Lines()->SetText("one\ntwo\nthree");
    auto* view = Make<TZynView>(rView, form);
    view->SetParent(form);
    view->SetAlign(alClient);
    auto* camera = Make<TZynPerspectiveCamera>(rCamera, form);
    auto* controller = Make<TZynPersonController>(rController, form);
    view->SetCamera(camera);
    view->SetController(controller);
    view->OnRender = [this](TZynView* v) { Render(v); };
    form->SetKeyPreview(true);

    auto* dialog = Make<TForm>(rDialog, nullptr);
    dialog->SetBounds(0, 0, 80, 60);
    auto* ok = Make<TButton>(rDialogButton, dialog);
    ok->SetParent(dialog);
    ok->SetBounds(2, 2, 40, 20);
    ok->SetModalResult(mrOk);

    // The scene: a cached node with a sphere, an uncached one with a textured sphere that uses
    // the material, a custom mesh and a link to the first sphere.
    auto* scene = Make<TZynNode>(rScene, nullptr);
    auto* cached = Make<TZynNode>(rCachedNode, scene);
    auto* uncached = Make<TZynNode>(rUncachedNode, scene);
    scene->Add(cached);
    scene->Add(uncached);
    cached->SetCached(true);
    auto* sphere = Make<TZynSphere>(rSphere, cached);
    auto* textured = Make<TZynSphere>(rTexturedSphere, uncached);
    for (TZynSphere* s : {sphere, textured}) {
        s->SetSlices(4);
        s->SetStacks(3);
    }
    cached->Add(sphere);
    uncached->Add(textured);
    auto* mesh = Make<TZynCustomObj>(rCustomMesh, uncached);
    uncached->Add(mesh);
    uncached->AddIndirect(sphere);
    auto* material = Make<TZynMaterial>(rMaterial, scene);
    auto* texture = Make<TZynTexture>(rTexture, scene);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(2, 2);
    texture->SetBitmap(&bitmap);
    textured->SetMaterial(material);
    textured->SetTexture(texture);
    textured->SetTextured(true);
    textured->SetCached(true);
    sphere->ObjectName = "Ma";
    textured->ObjectName = "Mb";
    mesh->ObjectName = "Mc";
    cached->ObjectName = "Md";
    uncached->ObjectName = "Me";

    // The timers: a top timer that runs the idle event, two children and a grandchild.
    auto* timers = Make<TComponent>(rTimers, nullptr);
    auto* topTimer = Make<TZynTimer>(rTopTimer, timers);
    auto* child = Make<TZynTimer>(rChildTimer, timers);
    auto* other = Make<TZynTimer>(rOtherTimer, timers);
    auto* grandchild = Make<TZynTimer>(rGrandchildTimer, timers);
    child->SetParent(topTimer);
    other->SetParent(topTimer);
    grandchild->SetParent(child);
    topTimer->setidle();

    // The exchange, the importers and the parser with their nodes.
    auto* tools = Make<TComponent>(rTools, nullptr);
    Make<TZynExchange>(rExchange, tools);
    auto* importer3ds = Make<TZyn3DS>(rImporter3ds, tools);
    auto* importerDxf = Make<TZynDXFImport>(rImporterDxf, tools);
    auto* objects = Make<TZynNode>(rObjectNode, tools);
    auto* lights = Make<TZynNode>(rLightNode, tools);
    Make<TZynNode>(rLoadTarget, tools);
    Make<TXMLParser>(rParser, tools);
    importer3ds->SetObjectNode(objects);
    importer3ds->SetLightNode(lights);
    importer3ds->SetCamera(camera);
    importerDxf->SetObjectNode(objects);

    form->HandleNeeded();
    dialog->HandleNeeded();
}

void TWorld::AssignHandlers() {
    const int count = FIn.Next() % 8;
    for (int i = 0; i < count; ++i) {
        THandler h;
        h.slot = FIn.Next() % static_cast<int>(Slots().size());
        h.action = static_cast<TAction>(FIn.Next() % kActions);
        h.countdown = FIn.Next() % 4;
        h.argument = FIn.Next();
        const int id = static_cast<int>(FHandlers.size());
        FHandlers.push_back(h);
        const TSlot& slot = Slots()[static_cast<size_t>(h.slot)];
        FSender[id] = FRoleIds[slot.role];
        if (h.slot == kViewRender) FViewRenderHandler = id;
        else if (TComponent* sender = Role(slot.role)) slot.assign(sender, this, id);
    }
}

// The application's drawing: the scene, then the handler of the view's OnRender.
void TWorld::Render(TZynView* View) {
    if (auto* scene = dynamic_cast<TZynNode*>(Role(rScene))) scene->Render(View);
    if (FViewRenderHandler >= 0) Fire(FViewRenderHandler);
}

void TWorld::Fire(int Id) {
    if (FDone || Id < 0 || Id >= static_cast<int>(FHandlers.size())) return;
    THandler& h = FHandlers[static_cast<size_t>(Id)];
    if (h.action == aNothing || FActionsLeft <= 0) return;
    if (h.countdown-- > 0) return;
    const TAction action = h.action;
    h.action = aNothing;  // once
    --FActionsLeft;
    Act(Id, action, h.argument);
}

void TWorld::Act(int Id, TAction Action, uint8_t Argument) {
    TComponent* sender = ById(FSender[Id]);
    switch (Action) {
    case aNothing:
    case kActions: break;
    case aFreeSender: if (sender) sender->Free(); break;
    case aFreeSenderOwner: if (sender && sender->Owner()) sender->Owner()->Free(); break;
    case aFreeView: if (TComponent* c = Role(rView)) c->Free(); break;
    case aFreeForm: if (TComponent* c = Role(rForm)) c->Free(); break;
    case aFreeScene: if (TComponent* c = Role(rScene)) c->Free(); break;
    case aFreeRole: if (TComponent* c = Role(static_cast<TRole>(Argument % kRoles))) c->Free(); break;
    case aFreeAny:
        // What the operation made so far counts too (a load's objects).
        Discover();
        if (TComponent* c = PickAny(Argument)) c->Free();
        break;
    case aClearNode: if (TZynNode* n = PickNode(Argument)) n->Clear(); break;
    case aClearOwnEvent: {
        const TSlot& slot = Slots()[static_cast<size_t>(FHandlers[static_cast<size_t>(Id)].slot)];
        if (slot.clear) {
            if (sender) slot.clear(sender);
        } else if (auto* view = dynamic_cast<TZynView*>(sender)) {
            view->OnRender = nullptr;
        }
        break;
    }
    case aThrow:
        FThrew = true;
        throw TThrown();
    case aReenter:
        if (FDepth < 2) {
            ++FDepth;
            Step(FOp);
            --FDepth;
        }
        break;
    case aPump: Application->ProcessMessages(); break;
    }
}

// Counts from the newest: 0 is what the library or the input made last.
TComponent* TWorld::PickAny(uint8_t Which) {
    if (FById.empty()) return nullptr;
    auto at = FById.rbegin();
    std::advance(at, Which % FById.size());
    return at->second;
}

TWinControl* TWorld::PickWinControl(uint8_t Which) {
    static const TRole controls[] = {rButton, rEdit, rMemo, rView, rPanelTop, rForm, rDialogButton, rDialog};
    return dynamic_cast<TWinControl*>(Role(controls[Which % std::size(controls)]));
}

TControl* TWorld::PickControl(uint8_t Which) { return PickWinControl(Which); }

TZynNode* TWorld::PickNode(uint8_t Which) {
    static const TRole nodes[] = {rScene, rCachedNode, rUncachedNode, rObjectNode, rLoadTarget, rLightNode};
    return dynamic_cast<TZynNode*>(Role(nodes[Which % std::size(nodes)]));
}

void TWorld::ClockRead() {
    if (FModalReads < 0 || ++FModalReads < 24) return;
    if (auto* dialog = dynamic_cast<TCustomForm*>(Role(rDialog))) dialog->SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------------------------
// Operations

void TWorld::Mouse() {
    TControl* c = PickControl(FIn.Next());
    const uint8_t kind = FIn.Next();
    const int x = FIn.Next() % 48, y = FIn.Next() % 32;
    const TMouseButton button = (kind & 8) ? mbRight : mbLeft;
    if (!c) return;
    switch (kind % 6) {
    case 0:
        SendMouseDown(c, button, {}, x, y);
        if (TControl* again = PickControl(kind >> 4)) SendMouseUp(again, button, {}, x, y);
        break;
    case 1: SendMouseDown(c, button, {}, x, y); break;
    case 2: SendMouseUp(c, button, {}, x, y); break;
    case 3: SendMouseMove(c, TShiftState{ssLeft}, x, y); break;
    case 4: SendDblClick(c, button, {}, x, y); break;
    case 5: SendMouseWheel(c, {}, (kind & 16) ? 120 : -120, x, y); break;
    }
}

void TWorld::Keys() {
    static const uint16_t keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, 'A'};
    const uint8_t which = FIn.Next();
    const uint16_t key = keys[FIn.Next() % std::size(keys)];
    // Found again before each message: a handler of the one before may have freed it.
    if (TWinControl* c = PickWinControl(which)) SendKeyDown(c, key, {});
    if (TWinControl* c = PickWinControl(which)) SendKeyPress(c, key == VK_SPACE ? ' ' : 'a');
    if (TWinControl* c = PickWinControl(which)) SendKeyUp(c, key, {});
}

void TWorld::Focus() {
    const uint8_t which = FIn.Next();
    if (which & 0x80) {
        if (auto* form = dynamic_cast<TCustomForm*>(Role((which & 1) ? rDialog : rForm))) form->SelectNext(which & 2);
        return;
    }
    if (TWinControl* c = PickWinControl(which); c && c->CanFocus()) c->SetFocus();
}

void TWorld::Resize() {
    TControl* c = PickControl(FIn.Next());
    const int w = FIn.Next() % 200, h = FIn.Next() % 160;
    if (c) c->SetBounds(c->Left(), c->Top(), w, h);
}

void TWorld::Save() {
    static const TRole targets[] = {rScene, rCachedNode, rUncachedNode, rSphere};
    auto* exchange = dynamic_cast<TZynExchange*>(Role(rExchange));
    TComponent* target = Role(targets[FIn.Next() % std::size(targets)]);
    if (!exchange || !target) return;
    std::error_code ec;
    std::filesystem::remove(Files().saved, ec);
    if (exchange->SaveToFile(Files().saved, target)) CheckSavedOnce();
}

// Each object is written at most as often as it is an entry: once, the sphere that the
// uncached node links to twice.
void TWorld::CheckSavedOnce() {
    std::ifstream in(Files().saved, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"\"Ma\"", "\"Mb\"", "\"Mc\"", "\"Md\"", "\"Me\""}) {
        int written = 0;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++written;
        Check(written <= (name[2] == 'a' ? 2 : 1), "a save writes each entry once", FText);
    }
}

// Changes where a scene object or the camera is in several steps, each heard by its OnChange.
void TWorld::Place() {
    static constexpr TRole kPlaced[] = {rSphere, rTexturedSphere, rCustomMesh, rCamera};
    auto* placed = dynamic_cast<TZynTransformed*>(Role(kPlaced[FIn.Next() % 4]));
    const uint8_t how = FIn.Next();
    if (!placed) return;
    TZynTransformation* t = placed->Transformation();
    switch (how % 4) {
    case 0: t->Translation()->SetValues(how, 1, 2); break;
    case 1: t->Rotation()->SetAsMathVector({static_cast<double>(how), 30, 60}); break;
    case 2: t->TurnX(how); break;
    default: t->MoveZ(how % 8 + 1); break;
    }
}

void TWorld::Memo() {
    auto* memo = dynamic_cast<TMemo*>(Role(rMemo));
    const uint8_t kind = FIn.Next();
    if (!memo) return;
    TStrings* lines = memo->Lines();
    switch (kind % 6) {
    case 0: lines->Add("four"); break;
    case 1: {
        TStringList other;
        other.SetText("a\nb\nc");
        lines->Assign(&other);
        break;
    }
    case 2: if (lines->Count() > 1) lines->Move(0, lines->Count() - 1); break;
    case 3: if (lines->Count() > 0) lines->Delete(0); break;
    case 4: memo->SetText("x\ny"); break;
    case 5: lines->Clear(); break;
    }
}

void TWorld::Node() {
    TZynNode* node = PickNode(FIn.Next());
    const uint8_t kind = FIn.Next();
    if (!node) return;
    switch (kind % 5) {
    case 0: node->Clear(); break;
    case 1: if (node->Count() > 0) node->Delete(kind / 8 % node->Count()); break;
    case 2: if (node->Count() > 1) node->Move(0, node->Count() - 1); break;
    case 3: node->Traverse(); break;
    case 4: if (TZynNode* into = PickNode(kind / 8); into && node->Count() > 0) {
            TZynRender* item = node->GetItems(0);
            if (!item->Going()) into->Add(item);
        }
        break;
    }
}

void TWorld::Step(TOp Op) {
    FOp = Op;
    switch (Op) {
    case oPaint: if (auto* v = dynamic_cast<TZynView*>(Role(rView))) v->PaintControl(); break;
    case oGetImage: if (auto* v = dynamic_cast<TZynView*>(Role(rView))) {
            TBitmap bitmap;
            bitmap.SetSize(16, 16);
            v->GetImage(&bitmap);
        }
        break;
    case oSelect: {
        const int x = FIn.Next() % 64, y = FIn.Next() % 64;
        auto* v = dynamic_cast<TZynView*>(Role(rView));
        if (!v) break;
        if (x & 1) {
            TZynSelectionList list;
            v->GetSelection(x, y, &list);
        } else {
            TObject* picked = nullptr;
            v->GetObj(x, y, picked);
        }
        break;
    }
    case oMouse: Mouse(); break;
    case oKeys: Keys(); break;
    case oFocus: Focus(); break;
    case oResize: Resize(); break;
    case oShow: if (auto* f = dynamic_cast<TCustomForm*>(Role((FIn.Next() & 1) ? rDialog : rForm))) f->Show(); break;
    case oShowModal: if (auto* d = dynamic_cast<TCustomForm*>(Role(rDialog))) {
            const int outer = FModalReads;
            FModalReads = 0;
            try {
                d->ShowModal();
            } catch (...) {
                FModalReads = outer;
                throw;
            }
            FModalReads = outer;
        }
        break;
    case oClose: {
        const uint8_t which = FIn.Next();
        auto* f = dynamic_cast<TCustomForm*>(Role((which & 1) ? rDialog : rForm));
        if (!f) break;
        if (which & 2) f->Release();
        else f->Close();
        break;
    }
    case oTick:
        gClock += (FIn.Next() % 4 + 1) * kSecond / 2;
        Application->Idle();
        break;
    case oSave: Save(); break;
    case oLoad: {
        auto* exchange = dynamic_cast<TZynExchange*>(Role(rExchange));
        if (TComponent* target = Role(rLoadTarget); exchange && target) exchange->LoadFromFile(Files().scene, target);
        break;
    }
    case oImport3ds: if (auto* i = dynamic_cast<TZynCustomExchange*>(Role(rImporter3ds))) i->LoadFromFile(Files().model3ds); break;
    case oImportDxf: if (auto* i = dynamic_cast<TZynCustomExchange*>(Role(rImporterDxf))) i->LoadFromFile(Files().drawing); break;
    case oLookAt: {
        const double x = FIn.Next() % 8 - 4.0, roll = FIn.Next() % 90;
        if (auto* camera = dynamic_cast<TZynCamera*>(Role(rCamera))) camera->LookAt({x, 2, 5}, {0, 0, 0}, roll);
        break;
    }
    case oMemo: Memo(); break;
    case oParse: if (auto* p = dynamic_cast<TXMLParser*>(Role(rParser))) {
            p->SetFileName(Files().xml);
            p->execute(nullptr);
        }
        break;
    case oPump: Application->ProcessMessages(); break;
    case oFree: if (TComponent* c = PickAny(FIn.Next())) c->Free(); break;
    case oNode: Node(); break;
    case oConstruct: {
        const uint8_t which = FIn.Next();
        TZynNode* node = PickNode(which);
        if (!node) break;
        // Its insertion is heard from the constructor: a handler may free it, or the node, at once.
        auto* s = new TZynSphere(node);
        Track(s);
        if (TZynNode* again = PickNode(which); again && !s->Going()) again->Add(s);
        break;
    }
    case oPlace: Place(); break;
    case kOps: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Checks

// Follows the components the library made meanwhile: those the followed ones own, and the
// entries and anchors of followed nodes; and the owners of followed ones.
void TWorld::Discover() {
    std::vector<TComponent*> work;
    for (const auto& [id, c] : FById) work.push_back(c);
    while (!work.empty()) {
        TComponent* c = work.back();
        work.pop_back();
        // An owner no longer followed announced its going, but a handler interrupted its Free:
        // it lives on, half gone, until its next Free, and is followed again. (Had it gone, the
        // sanitizers would catch the link made to it here.)
        if (TComponent* owner = c->Owner(); owner && !FIds.count(owner)) {
            Track(owner);
            work.push_back(owner);
        }
        for (int i = 0; i < c->ComponentCount(); ++i) {
            TComponent* owned = c->Components(i);
            if (FIds.count(owned)) continue;
            Track(owned);
            work.push_back(owned);
        }
    }
}

void TWorld::CheckOwners() {
    for (const auto& [c, id] : FIds) {
        zynfuzz::CheckOwned(*c, [this](const TComponent* o) { return FIds.count(o) == 1; }, FText);
        if (c->Owner()) {
            // (A Free a handler interrupted leaves a component half gone: the owner may have
            // gone on, as it was announced.)
            Check(FThrew || FIds.count(c->Owner()) == 1, "an owner is alive", FText);
            Check(FThrew || c->ComponentIndex() >= 0, "an owner lists what it owns", FText);
        }
    }
}

void TWorld::CheckEntries() {
    for (const auto& [c, id] : FIds) {
        const auto* node = dynamic_cast<const TZynNode*>(c);
        if (!node) continue;
        for (int32_t i = 0; i < node->Count(); ++i) {
            const TZynRender* item = node->GetItems(i);
            Check(!item || FIds.count(item) == 1, "every entry of a node is alive", FText);
        }
    }
}

void TWorld::CheckMatrixStacks() {
    for (const auto& [c, id] : FIds) {
        auto* view = dynamic_cast<TZynView*>(const_cast<TComponent*>(c));
        if (!view || !view->Active()) continue;
        view->SetCurrent(true);
        GLint modelview = 0, projection = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
        view->SetCurrent(false);
        Check(modelview == 1 && projection == 1, "the matrix stacks are back where they were", FText);
    }
}

void TWorld::NoteGLObjects() {
    for (const auto& [c, id] : FIds) {
        if (const auto* r = dynamic_cast<const TZynRender*>(c); r && r->DisplayList() != 0) FLists.insert(r->DisplayList());
        if (const auto* t = dynamic_cast<const TZynTexture*>(c); t && t->TextureName() != 0) FTextures.insert(t->TextureName());
    }
}

void TWorld::CheckGLObjectsGone() {
    TZynView* probe = ProbeView();
    if (!probe->Active()) return;
    probe->SetCurrent(true);
    int lists = 0, textures = 0;
    for (uint32_t name : FLists) lists += glIsList(name) == GL_TRUE ? 1 : 0;
    for (uint32_t name : FTextures) textures += glIsTexture(name) == GL_TRUE ? 1 : 0;
    probe->SetCurrent(false);
    Check(lists == 0, "no display list outlives what holds it", FText);
    Check(textures == 0, "no texture outlives what holds it", FText);
}

void TWorld::Run() {
    for (int ops = 0; ops < 16 && !FIn.Empty(); ++ops) {
        FActionsLeft = 4;
        FThrew = false;
        FDepth = 0;
        try {
            Step(static_cast<TOp>(FIn.Next() % kOps));
        } catch (const std::exception&) {
            // a handler's, or the library's answer to what a handler did
        }
        Discover();
        CheckOwners();
        CheckEntries();
        CheckMatrixStacks();
        NoteGLObjects();
    }
}

// Frees what is left, roots first; no handler acts any more.
void TWorld::Teardown() {
    FDone = true;
    FActionsLeft = 0;
    FModalReads = -1;
    Discover();
    NoteGLObjects();
    for (int rounds = 0; rounds < 64; ++rounds) {
        TComponent* root = nullptr;
        for (const auto& [id, c] : FById)
            if (!c->Owner()) {
                root = c;
                break;
            }
        if (!root) break;
        root->Free();
        Application->ProcessMessages();
    }
    Check(FById.empty(), "everything is freed", FText);
    FLive->Free();
    CheckGLObjectsGone();
}

} // namespace

// LeakSanitizer, as it stops the process at exit, can misread the dynamic TLS blocks of the
// OpenGL driver's modules that it recorded through __tls_get_addr, and fails before it checks
// anything: it is told not to record them (the leak check itself stays).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        ZynInitialize();
        Files();
        ProbeView();
        SetPerformanceCounterSource([] {
            if (gWorld) gWorld->ClockRead();
            return gClock += kSecond / 100;
        });
        Application->SetActive(true);
        return true;
    }();
    (void)ready;
    Application->OnIdle.Clear();
    TBytes in(data, size);
    TWorld world(in, std::string(reinterpret_cast<const char*>(data), size));
    world.Run();
    return 0;
}
