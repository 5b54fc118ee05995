// Handlers that free their sender, their own event, its owner, or what the calling code is
// working on. One table: a row per event, trigger and what the handler frees. Each row builds
// the small fixture of its kind of caller, runs the trigger and checks that what should go on
// does; the sanitizer build checks that nothing freed is read on the way.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Zyn3ds.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyncustomobj.h"
#include "Zyndxfimport.h"
#include "Zynexchange.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zyntex.h"
#include "Zyntext.h"
#include "Zyntimer.h"
#include "Zynview.h"
#include "classes/Component.h"
#include "forms/Backend.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "graphics/Bitmap.h"
#include "sysutils/Counter.h"
#include "support/FreeWatch.h"

using namespace vcl;
using namespace zyn;

namespace {

// ---------------------------------------------------------------------------------------------
// Fixtures, one per kind of caller

// Timers on a counter the row drives: a parent timer whose children fire in order.
struct TimerFixture {
    static constexpr int64_t kSecond = 1000000000;
    TimerFixture() {
        savedIdle = Application->OnIdle;
        savedActive = Application->Active();
        Application->OnIdle.Clear();
        Application->SetActive(true);
        // The counter reads the fixture's own clock through a lambda that captures this, so time
        // moves only when Tick adds to it. The fixture saves the application's OnIdle and Active
        // state first, so its destructor can put them back after the row.
        SetPerformanceCounterSource([this] { return clock; });
        // The three timers have no owner, so the fixture deletes them itself. first and next are
        // both children of top, and only next gets a handler here, counting its firings in
        // nextFired.
        top = new TZynTimer(nullptr);
        first = new TZynTimer(nullptr);
        next = new TZynTimer(nullptr);
        first->SetParent(top);
        next->SetParent(top);
        next->OnTimer = [this](TObject*, int32_t) { ++nextFired; };
    }
    // first is left to the row. A row either frees it from its handler or deletes it itself, as
    // the row that only clears its event does. The counter source is restored only once the timers
    // are gone, so no timer is left reading this fixture's clock.
    ~TimerFixture() {
        delete next;
        delete top;
        RestorePerformanceCounter();
        Application->OnIdle = savedIdle;
        Application->SetActive(savedActive);
    }
    // Each tick moves the clock on by two units of kSecond and runs a single idle pass. The rows
    // expect a timer with a handler to have fired once after one tick, and twice after two ticks.
    void Tick() {
        clock += 2 * kSecond;
        Application->Idle();
    }

    int64_t clock = 5 * kSecond;
    TZynTimer* top;
    TZynTimer* first;  // the row's handler goes here; it may free it
    TZynTimer* next;
    int nextFired = 0;
    TIdleEvent savedIdle;
    bool savedActive = false;
};

// A shown form with the controls the rows press; `other` is never freed.
struct ControlsFixture {
    ControlsFixture() {
        // All four controls share the form as parent and the same 60 x 20 bounds at the origin.
        // The rows send their mouse events to a named control at (1, 1), which lies inside those
        // bounds.
        for (TWinControl* c : std::initializer_list<TWinControl*>{button, check, bar, other}) {
            c->SetParent(form);
            c->SetBounds(0, 0, 60, 20);
        }
        other->OnClick = [this](TObject*) { ++otherClicks; };
        // OnClick and OnDblClick both count into buttonClicks. A row that frees the button on the
        // way can therefore check for 0, which shows that neither a click nor a double click
        // reached it afterwards.
        button->OnClick = [this](TObject*) { ++buttonClicks; };
        button->OnDblClick = [this](TObject*) { ++buttonClicks; };
        // The form is shown last, once the handlers are set. The OnExit row asserts that showing
        // it leaves `button` as the active control.
        form->Show();
    }
    ~ControlsFixture() {
        // A row that freed the form itself (formFreed reports it) must not have it freed a second
        // time here.
        if (!formFreed.Freed()) form->Free();
    }
    // Clicks `other` with the mouse: the form still takes input.
    void ExpectStillTakesInput() {
        // The button is pressed and released at (1, 1). The check wants exactly one click, so a
        // row must not click `other` before calling this.
        SendMouseDown(other, mbLeft, {}, 1, 1);
        SendMouseUp(other, mbLeft, {}, 1, 1);
        EXPECT_EQ(otherClicks, 1);
    }
    void FreeBarOnItsChange() {
        // The handler casts its sender to the track bar and frees it. Rows set it only after their
        // own SetPosition, so that the position they start from is set without freeing the bar.
        bar->OnChange = [](TObject* b) { static_cast<TTrackBar*>(b)->Free(); };
    }
    // An edit and up-down buttons on the form; the row associates them.
    void AddEditAndUpDown() {
        // Both are owned by and parented to the form. Only the row calls SetAssociate, so the
        // resize or change that follows from associating them happens inside the row.
        edit = new TEdit(form);
        updown = new TUpDown(form);
        edit->SetParent(form);
        updown->SetParent(form);
    }
    // A memo on the form with the lines a, b, c, which its OnChange frees.
    TMemo* MemoFreedByItsChange() {
        auto* memo = new TMemo(form);
        memo->SetParent(form);
        // The lines are set before OnChange is assigned, so filling the memo does not free it.
        memo->Lines()->SetText("a\nb\nc");
        memo->OnChange = [](TObject* m) { static_cast<TMemo*>(m)->Free(); };
        return memo;
    }

    // Members initialise in declaration order. The form comes first so every control can take it
    // as owner, and formFreed comes after `form`, so it watches the form that was just made.
    TForm* form = new TForm(nullptr);
    TButton* button = new TButton(form);
    TCheckBox* check = new TCheckBox(form);
    TTrackBar* bar = new TTrackBar(form);
    TButton* other = new TButton(form);
    TEdit* edit = nullptr;  // these two once AddEditAndUpDown made them
    TUpDown* updown = nullptr;
    TFreeWatch formFreed{form};
    int otherClicks = 0;
    int buttonClicks = 0;  // clicks and double clicks
};

// A form with two connected views; the first has a camera, a person controller and a scene
// of three objects that its OnRender draws. `second` is never freed.
struct ViewFixture {
    ViewFixture() {
        // ZynInitialize runs before any view is made. Both views get the same 64 x 64 bounds in a
        // 200 x 100 form. Only `view` gets the camera and controller, while `second` gets the
        // background colour that SecondPaints reads back.
        ZynInitialize();
        form->SetBounds(0, 0, 200, 100);
        for (TZynView* v : {view, second}) {
            v->SetParent(form);
            v->SetBounds(0, 0, 64, 64);
        }
        view->SetCamera(camera);
        view->SetController(controller);
        second->SetBackgroundColor(0xFF0000);  // blue
        // The three spheres are owned by `scene` and added to it in this order. That makes
        // `middle` the entry with one entry before it and one after it.
        for (TZynSphere* s : {before, middle, after}) scene->Add(s);
        after->OnBeforeRender = [this](TZynCustomView*) { ++afterRendered; };
        // The depths are taken before and after scene->Render and stored as differences. If the
        // modelview depth is 2 before and 3 after, depthAfter is 1 and the check fails. If the
        // handler never gets past the render, the fields keep their sentinel values and the checks
        // fail too.
        view->OnRender = [this](TZynView* v) {
            GLint depth = 0, attribs = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribs);
            scene->Render(v);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribsAfter);
            depthAfter -= depth;
            attribsAfter -= attribs;
            colorMaterialAfter = glIsEnabled(GL_COLOR_MATERIAL);
        };
        form->HandleNeeded();
    }
    ~ViewFixture() { form->Free(); }

    // Rows assert this before anything else, so a view that did not connect stops the row instead
    // of failing its later checks.
    bool Ready() const { return view->Active() && second->Active(); }
    // Paints the view: the entry after `middle` still renders, with the matrix and attribute
    // stacks as they were and the colour material off.
    void ExpectTheRestDrawsAsBefore() {
        // Each row builds a fresh fixture and paints for the first time here. An afterRendered of
        // 1 therefore means `after` rendered exactly once in this paint.
        view->PaintControl();
        EXPECT_EQ(afterRendered, 1);
        EXPECT_EQ(depthAfter, 0);
        EXPECT_EQ(attribsAfter, 0);
        EXPECT_FALSE(colorMaterialAfter);
    }
    // Paints the view, whose `middle` frees it on the way: the entries after it still render
    // once, the matrix stack is as it was, and the other view paints on.
    void ExpectPaintsWithoutTheView() {
        // The watch is made before the paint. The OnRender handler captures the fixture, not the
        // view, so it can still store depthAfter after `middle` has freed the view. A depthAfter
        // of 0 shows the render returned into it.
        const TFreeWatch viewFreed(view);
        view->PaintControl();
        EXPECT_TRUE(viewFreed.Freed());
        EXPECT_EQ(afterRendered, 1);
        EXPECT_EQ(depthAfter, 0);
        EXPECT_TRUE(SecondPaints());
    }
    // Runs a selection pass whose OnNextID may free what it names: the entries after `middle`
    // still render, and the name stack is back where it was.
    void ExpectSelectionGoesOn() {
        // names starts at -1, so the check for 0 also shows the render got back to OnRender. The
        // OnRender set here replaces the one that measures the matrix stack. The point (32, 32) is
        // the centre of the 64 x 64 view.
        GLint names = -1;
        view->OnRender = [this, &names](TZynView* v) {
            scene->Render(v);
            glGetIntegerv(GL_NAME_STACK_DEPTH, &names);
        };
        TZynSelectionList list;
        view->GetSelection(32, 32, &list);
        EXPECT_EQ(afterRendered, 1);
        EXPECT_EQ(names, 0);
    }
    // Sets Event, of a state node `middle` renders with, to free `middle` (in colour-material
    // mode), and paints: `middle` leaves the scene and the rest draws as before.
    void ExpectTheRestDrawsWhenItFreesMiddle(TZynRenderEvent& Event) {
        // Event is taken by reference, so the handler is stored in whichever member the row
        // passes, such as the material's or the texture's. With colour-as-material set, the
        // GL_COLOR_MATERIAL check applies to an object that uses it. A count of 2 shows `middle`
        // left the scene's entries.
        middle->ColorAsMaterial = cmDiffuse;
        Event = [this](TZynCustomView*) { middle->Free(); };
        ExpectTheRestDrawsAsBefore();
        EXPECT_EQ(scene->Count(), 2);
    }
    // Gives `middle` a material (and a texture) whose handlers the row sets.
    TZynMaterial* GiveMiddleAMaterial() {
        // The material is owned by the form rather than by `middle`, which the rows go on to free.
        auto* material = new TZynMaterial(form);
        middle->SetMaterial(material);
        return material;
    }
    TZynTexture* GiveMiddleATexture() {
        auto* texture = new TZynTexture(form);
        middle->SetTexture(texture);
        middle->SetTextured(true);
        return texture;
    }
    // Paints the second view and reads its middle pixel: blue when it still paints.
    bool SecondPaints() {
        // The second view is made current to read its centre pixel, since the row may have freed
        // `view`. A red byte of 0 and a blue byte of 255 match the background colour that `second`
        // was given.
        second->PaintControl();
        GLubyte rgba[4] = {};
        second->SetCurrent(true);
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        second->SetCurrent(false);
        return rgba[0] == 0 && rgba[2] == 255;
    }

    TForm* form = new TForm(nullptr);
    TZynView* view = new TZynView(form);
    TZynView* second = new TZynView(form);
    TZynCamera* camera = new TZynPerspectiveCamera(form);
    TZynPersonController* controller = new TZynPersonController(form);
    TZynNode* scene = new TZynNode(form);
    TZynSphere* before = new TZynSphere(scene);
    TZynSphere* middle = new TZynSphere(scene);  // the rows' handlers go here
    TZynSphere* after = new TZynSphere(scene);
    int afterRendered = 0;
    // The sentinels of -1 and GL_TRUE can only pass their checks once the OnRender handler has
    // stored values after a completed scene render.
    GLint depthAfter = -1;  // what the scene's render left on the matrix stack
    GLint attribsAfter = -1;  // and on the attribute stack
    GLboolean colorMaterialAfter = GL_TRUE;
};

// A group node with three entries it owns; the middle one is a node with an entry of its own.
struct NodeFixture {
    NodeFixture() {
        // The entries go in as first, inner, last, at indices 0, 1 and 2. inner owns its one
        // sphere, so the rows that free or delete inner take it along with it.
        group->Add(first);
        group->Add(inner);
        group->Add(last);
        inner->Add(new TZynSphere(inner));
    }
    ~NodeFixture() {
        if (!groupFreed.Freed()) group->Free();
    }

    // group has no owner, so the destructor frees it unless a row already did. groupFreed is
    // declared after group so it watches the node that was just made.
    TZynNode* group = new TZynNode(nullptr);
    TZynSphere* first = new TZynSphere(group);
    TZynNode* inner = new TZynNode(group);
    TZynSphere* last = new TZynSphere(group);
    TFreeWatch groupFreed{group};
};

// A scene file large enough for the reader to report progress while it reads, and a node to
// load it into.
struct LoadFixture {
    LoadFixture() {
        ZynInitialize();
        // The 40-sphere scene is saved, then freed at once. Only the file is left for the rows to
        // load. EXPECT_TRUE here turns a failed save into a failure of whichever row built the
        // fixture.
        std::filesystem::create_directories(dir);
        auto* scene = new TZynNode(nullptr);
        for (int i = 0; i < 40; ++i) scene->Add(new TZynSphere(scene));
        EXPECT_TRUE(exchange->SaveToFile(file, scene));
        scene->Free();
    }
    ~LoadFixture() {
        exchange->Free();
        if (!targetFreed.Freed()) target->Free();
        // The error_code overload keeps remove_all from throwing if the directory cannot be
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool Said(const std::string& text) const {
        return exchange->Messages.Text().find(text) != std::string::npos;
    }
    // Loads a file (by default the fixture's) without a progress handler into a node of its own:
    // the object names of the entries it read (40 for the fixture's file when the exchange was
    // ready for the next load).
    std::vector<std::string> Loaded(const std::string& File = {}) {
        // OnProgress is cleared first, so the freeing handler a row set does not run again in this
        // second load. The names are read before the node is freed. An empty vector means nothing
        // was read.
        exchange->OnProgress = nullptr;
        auto* loaded = new TZynNode(nullptr);
        exchange->LoadFromFile(File.empty() ? file : File, loaded);
        std::vector<std::string> names;
        for (int i = 0; i < loaded->Count(); ++i) names.push_back(loaded->GetItems(i)->ObjectName);
        loaded->Free();
        return names;
    }

    // The process id in the directory name keeps test processes that run side by side apart. dir
    // is declared before file because file is built from it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("zyn_handler_frees_" + std::to_string(::getpid()));
    std::string file = (dir / "scene.xml").string();
    TZynExchange* exchange = new TZynExchange(nullptr);
    TZynNode* target = new TZynNode(nullptr);
    TFreeWatch targetFreed{target};
};

// Saves, beside the load fixture's file, a scene of a material followed by 40 spheres that refer
// to it: the reader reports progress once it made the material and the first spheres.
std::string SaveMaterialScene(LoadFixture& f) {
    // The material is added before the spheres, so a load puts it at index 0 and the spheres at 1
    // to 40. The rows that free the material or a sphere depend on those indices.
    auto* scene = new TZynNode(nullptr);
    auto* material = new TZynMaterial(scene);
    scene->Add(material);
    for (int i = 0; i < 40; ++i) {
        auto* sphere = new TZynSphere(scene);
        sphere->SetMaterial(material);
        scene->Add(sphere);
    }
    // The file is written into the fixture's directory, so the fixture's destructor removes it
    // along with the directory.
    const std::string file = (f.dir / "material.xml").string();
    EXPECT_TRUE(f.exchange->SaveToFile(file, scene));
    scene->Free();
    return file;
}

// Four spheres s0 .. s3 in the load fixture's target, and a progress handler for their save that
// frees sphere Index at the first step (after s0 is written): the names the saved file holds.
std::vector<std::string> SaveFreeingAtTheFirstStep(LoadFixture& f, int Index) {
    TZynSphere* s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = new TZynSphere(f.target);
        s[i]->ObjectName = "s" + std::to_string(i);
        f.target->Add(s[i]);
    }
    int steps = 0;
    f.exchange->OnProgress = [&](double p, const std::string&) {
        // steps++ == 0 frees only at the first report strictly between 0 and 1. Later reports, and
        // the reports at 0 and 1, free nothing. Freeing s1 there gives a file with s0, s2 and s3.
        if (p > 0 && p < 1 && steps++ == 0) s[Index]->Free();
    };
    const std::string saved = (f.dir / "saved.xml").string();
    EXPECT_TRUE(f.exchange->SaveToFile(saved, f.target));
    return f.Loaded(saved);
}

// ---------------------------------------------------------------------------------------------
// The table

struct Row {
    // The three strings name the row, through RowName. run builds the fixture of its own kind of
    // caller, so nothing is carried from one row to the next.
    const char* event;
    const char* trigger;
    const char* frees;
    void (*run)();
};

// Each run is a captureless lambda that converts to a plain function pointer. Everything a row
// needs lives in locals and is gone when run returns.
const Row kRows[] = {
    // An event keeps its callable while it runs.
    {"OnClick", "a plain event's call", "its own event", [] {
         struct Holder { TNotifyEvent OnClick; } k;
         int n = 0;
         // The handler clears the very event that holds it, then increments n through a capture of
         // that callable. n ending at 1 shows the increment still ran.
         k.OnClick = [&n, &k](TObject*) { k.OnClick = nullptr; ++n; };
         k.OnClick(nullptr);
         EXPECT_EQ(n, 1);
         EXPECT_FALSE(k.OnClick.Assigned());
     }},
    {"OnTimer", "an idle tick", "its own event", [] {
         TimerFixture f;
         int n = 0;
         // The timer pointer is captured by value, so the handler does not reach it through the
         // fixture. Since this handler only clears its event, the row deletes first itself at the
         // end.
         f.first->OnTimer = [&n, t = f.first](TObject*, int32_t) { t->OnTimer = nullptr; ++n; };
         f.Tick();
         EXPECT_EQ(n, 1);
         EXPECT_EQ(f.nextFired, 1);  // the next timer still fires
         delete f.first;
     }},
    {"OnTimer", "an idle tick", "the sender", [] {
         TimerFixture f;
         int n = 0;
         f.first->OnTimer = [&n](TObject* t, int32_t) { static_cast<TZynTimer*>(t)->Free(); ++n; };
         f.Tick();
         EXPECT_EQ(n, 1);
         EXPECT_EQ(f.nextFired, 1);
         // A second tick, with first gone, still fires next, which brings nextFired to 2.
         f.Tick();
         EXPECT_EQ(f.nextFired, 2);
     }},
    {"OnClick", "TControl::Click", "the sender", [] {
         ControlsFixture f;
         int n = 0;
         f.button->OnClick = [&n](TObject* b) { static_cast<TButton*>(b)->Free(); ++n; };
         // Click is called directly, with no mouse event in between.
         f.button->Click();
         EXPECT_EQ(n, 1);
         f.ExpectStillTakesInput();
     }},

    // Controls and forms.
    {"OnMouseUp", "SendMouseUp", "the sender", [] {
         ControlsFixture f;
         f.button->OnMouseUp = [](TObject* b, TMouseButton, TShiftState, int, int) {
             static_cast<TButton*>(b)->Free();
         };
         SendMouseDown(f.button, mbLeft, {}, 1, 1);
         SendMouseUp(f.button, mbLeft, {}, 1, 1);
         EXPECT_EQ(f.buttonClicks, 0);  // a freed control gets no click
         f.ExpectStillTakesInput();
     }},
    {"OnMouseUp", "SendMouseUp", "its owner (the form)", [] {
         ControlsFixture f;
         // Freeing the form from a control's handler. The fixture's destructor then sees formFreed
         // and skips its own Free.
         f.button->OnMouseUp = [&f](TObject*, TMouseButton, TShiftState, int, int) { f.form->Free(); };
         SendMouseDown(f.button, mbLeft, {}, 1, 1);
         SendMouseUp(f.button, mbLeft, {}, 1, 1);
         EXPECT_TRUE(f.formFreed.Freed());
     }},
    {"OnMouseDown", "SendDblClick", "the sender", [] {
         ControlsFixture f;
         f.button->OnMouseDown = [](TObject* b, TMouseButton, TShiftState, int, int) {
             static_cast<TButton*>(b)->Free();
         };
         // The handler frees the button on mouse down. The row checks that neither a click nor a
         // double click follows from the same double click.
         SendDblClick(f.button, mbLeft, {}, 1, 1);
         EXPECT_EQ(f.buttonClicks, 0);
         f.ExpectStillTakesInput();
     }},
    {"OnKeyPress", "SendKeyPress Space", "the sender (a check box)", [] {
         ControlsFixture f;
         f.check->OnKeyPress = [](TObject* c, char&) { static_cast<TCheckBox*>(c)->Free(); };
         SendKeyPress(f.check, ' ');
         f.ExpectStillTakesInput();
     }},
    {"OnKeyPress", "SendKeyPress Space", "the sender (a button)", [] {
         ControlsFixture f;
         f.button->OnKeyPress = [](TObject* b, char&) { static_cast<TButton*>(b)->Free(); };
         SendKeyPress(f.button, ' ');
         EXPECT_EQ(f.buttonClicks, 0);
     }},
    {"the form's OnKeyDown", "SendKeyDown with KeyPreview", "the focused control", [] {
         ControlsFixture f;
         // With KeyPreview the form's OnKeyDown runs for a key sent to `button`, the control shown
         // as active, and frees it before the button itself handles the key.
         f.form->SetKeyPreview(true);
         f.form->OnKeyDown = [&f](TObject*, uint16_t&, TShiftState) { f.button->Free(); };
         EXPECT_TRUE(SendKeyDown(f.button, 'A', {}));  // it counts as handled
         f.ExpectStillTakesInput();
     }},
    {"OnChange", "TTrackBar::SetMin", "the sender", [] {
         ControlsFixture f;
         // The position is 2 before the handler is set. Raising the minimum to 5 leaves the
         // position below it, and that change is what the row expects to reach OnChange.
         f.bar->SetPosition(2);
         f.FreeBarOnItsChange();
         f.bar->SetMin(5);
         f.ExpectStillTakesInput();
     }},
    {"OnChange", "TTrackBar::SetMax", "the sender", [] {
         ControlsFixture f;
         // Here the position is 8 and the maximum drops to 5, so the position now lies above the
         // new maximum.
         f.bar->SetPosition(8);
         f.FreeBarOnItsChange();
         f.bar->SetMax(5);
         f.ExpectStillTakesInput();
     }},
    {"OnKeyDown", "SendKeyDown Right on a track bar", "the sender", [] {
         ControlsFixture f;
         f.bar->OnKeyDown = [](TObject* b, uint16_t&, TShiftState) { static_cast<TTrackBar*>(b)->Free(); };
         SendKeyDown(f.bar, VK_RIGHT, {});
         f.ExpectStillTakesInput();
     }},
    {"the associate's OnChange", "TUpDown::ClickButton", "the up-down buttons", [] {
         ControlsFixture f;
         f.AddEditAndUpDown();
         // ClickButton reaches the edit's OnChange, which frees the up-down. clicks staying at 0
         // shows that the up-down's own OnClick was not run afterwards.
         f.updown->SetAssociate(f.edit);
         int clicks = 0;
         f.updown->OnClick = [&](TObject*, TUDBtnType) { ++clicks; };
         f.edit->OnChange = [&f](TObject*) { f.updown->Free(); };
         f.updown->ClickButton(btNext);
         EXPECT_EQ(clicks, 0);
         f.ExpectStillTakesInput();
     }},
    {"OnMouseWheel", "SendMouseWheel", "the sender", [] {
         ControlsFixture f;
         f.button->OnMouseWheel = [](TObject* b, TShiftState, int, TPoint, bool&) {
             static_cast<TButton*>(b)->Free();
         };
         // A delta of 120 is sent at (1, 1), inside the button's bounds.
         EXPECT_TRUE(SendMouseWheel(f.button, {}, 120, 1, 1));  // it counts as handled
         f.ExpectStillTakesInput();
     }},
    {"OnShow", "TForm::Show", "the sender (the form)", [] {
         auto* form = new TForm(nullptr);
         // The watch is made before Show, in whose OnShow the form frees itself.
         const TFreeWatch freed(form);
         form->OnShow = [](TObject* s) { static_cast<TForm*>(s)->Free(); };
         form->Show();
         EXPECT_TRUE(freed.Freed());
     }},
    {"OnClose", "TForm::Close", "the sender (the form)", [] {
         auto* form = new TForm(nullptr);
         const TFreeWatch freed(form);
         form->Show();
         // OnClose is set only after Show. The form is not the application's main form, and the
         // row checks that closing it does not terminate the application.
         form->OnClose = [](TObject* s, TCloseAction&) { static_cast<TForm*>(s)->Free(); };
         form->Close();
         EXPECT_TRUE(freed.Freed());  // the form still closes: it is gone
         EXPECT_FALSE(Application->Terminated());  // it was not the main form
     }},
    {"OnHide", "TForm::Close", "the sender (the form)", [] {
         auto* form = new TForm(nullptr);
         const TFreeWatch freed(form);
         form->Show();
         // Close asks for caFree, and OnHide frees the form first during that close. The row
         // checks that the form is gone.
         form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
         form->OnHide = [](TObject* s) { static_cast<TForm*>(s)->Free(); };
         form->Close();
         EXPECT_TRUE(freed.Freed());
     }},
    {"OnCloseQuery", "TForm::ShowModal", "the sender (the form)", [] {
         auto* form = new TForm(nullptr);
         const TFreeWatch freed(form);
         // OnShow sets the modal result, so ShowModal ends without any input. OnCloseQuery then
         // frees the form, and ShowModal still returns the mrOk it was closing with.
         form->OnShow = [](TObject* s) { static_cast<TForm*>(s)->SetModalResult(mrOk); };
         form->OnCloseQuery = [](TObject* s, bool&) { static_cast<TForm*>(s)->Free(); };
         EXPECT_EQ(form->ShowModal(), mrOk);  // the result it was closing with
         EXPECT_TRUE(freed.Freed());
     }},
    {"OnEnter", "TWinControl::SetFocus", "the sender", [] {
         ControlsFixture f;
         f.check->OnEnter = [](TObject* c) { static_cast<TCheckBox*>(c)->Free(); };
         f.check->SetFocus();
         // With the check box freed in its own OnEnter, the form is left with no active control.
         EXPECT_EQ(f.form->ActiveControl(), nullptr);
         f.ExpectStillTakesInput();
     }},
    {"OnEnter", "TWinControl::SetFocus", "its owner (the form)", [] {
         ControlsFixture f;
         f.check->OnEnter = [&f](TObject*) { f.form->Free(); };
         f.check->SetFocus();
         EXPECT_TRUE(f.formFreed.Freed());
     }},
    {"the old control's OnExit", "TWinControl::SetFocus", "the form", [] {
         ControlsFixture f;
         // The form must have `button` active here for the focus change to run its OnExit. That
         // handler frees the form before the check box can be entered.
         ASSERT_EQ(f.form->ActiveControl(), f.button);
         int entered = 0;
         f.button->OnExit = [&f](TObject*) { f.form->Free(); };
         f.check->OnEnter = [&entered](TObject*) { ++entered; };
         f.check->SetFocus();
         EXPECT_TRUE(f.formFreed.Freed());
         EXPECT_EQ(entered, 0);  // a control of a form that goes is not entered
     }},
    {"OnEnter", "TForm::Show", "the sender", [] {
         auto* form = new TForm(nullptr);
         // The edit is the form's only control, so Show enters it. It frees itself there, yet the
         // row expects OnActivate once. The form has no owner, so the row frees it.
         auto* edit = new TEdit(form);
         edit->SetParent(form);
         int activated = 0;
         edit->OnEnter = [](TObject* e) { static_cast<TEdit*>(e)->Free(); };
         form->OnActivate = [&activated](TObject*) { ++activated; };
         form->Show();
         EXPECT_EQ(form->ActiveControl(), nullptr);
         EXPECT_EQ(activated, 1);  // the form is still shown and activated
         form->Free();
     }},
    {"the previous form's OnDeactivate", "TForm::Activate", "the form being activated", [] {
         auto* first = new TForm(nullptr);
         auto* second = new TForm(nullptr);
         const TFreeWatch secondFreed(second);
         // Showing `first` makes it the active form. Activating `second` runs first's
         // OnDeactivate, which frees `second` before second's own OnActivate, so activated stays
         // 0.
         first->Show();
         int activated = 0;
         first->OnDeactivate = [second](TObject*) { second->Free(); };
         second->OnActivate = [&activated](TObject*) { ++activated; };
         second->Activate();
         EXPECT_TRUE(secondFreed.Freed());
         EXPECT_EQ(activated, 0);
         EXPECT_NE(Screen->ActiveForm(), second);
         first->Free();
     }},
    {"OnResize", "TWinControl::SetBounds", "the sender", [] {
         ControlsFixture f;
         f.bar->OnResize = [](TObject* b) { static_cast<TTrackBar*>(b)->Free(); };
         // 80 x 30 differs from the 60 x 20 the fixture gave the bar, so SetBounds is a real
         // resize.
         f.bar->SetBounds(0, 0, 80, 30);
         f.ExpectStillTakesInput();
     }},
    {"OnResize", "TWinControl::SetBounds", "its owner (the form)", [] {
         ControlsFixture f;
         f.bar->OnResize = [&f](TObject*) { f.form->Free(); };
         f.bar->SetBounds(0, 0, 80, 30);
         EXPECT_TRUE(f.formFreed.Freed());
     }},
    {"OnResize", "the form's SetBounds aligning its panels", "the next panel", [] {
         ControlsFixture f;
         TPanel* panels[3];
         // Three panels aligned to the top. Widening the form by 50 resizes them in order, and
         // panel 0's OnResize frees panel 1. Panel 2 must still be aligned to the full client
         // width.
         for (TPanel*& p : panels) {
             p = new TPanel(f.form);
             p->SetParent(f.form);
             p->SetAlign(alTop);
         }
         const TFreeWatch secondFreed(panels[1]);
         panels[0]->OnResize = [&panels](TObject*) { panels[1]->Free(); };
         f.form->SetBounds(0, 0, f.form->Width() + 50, f.form->Height());
         EXPECT_TRUE(secondFreed.Freed());
         EXPECT_EQ(panels[2]->Width(), f.form->ClientWidth());  // the one after is still aligned
         f.ExpectStillTakesInput();
     }},
    {"OnResize", "the form's SetBounds moving anchored controls", "the next control", [] {
         ControlsFixture f;
         const TFreeWatch checkFreed(f.check);
         for (TControl* c : std::initializer_list<TControl*>{f.button, f.check, f.bar, f.other})
             c->SetAnchors({akLeft, akTop, akRight});
         f.button->OnResize = [&f](TObject*) { f.check->Free(); };
         f.form->SetBounds(0, 0, f.form->Width() + 50, f.form->Height());
         EXPECT_TRUE(checkFreed.Freed());
         // The ones after still follow the form's edge, once each.
         EXPECT_EQ(f.bar->Width(), 110);
         EXPECT_EQ(f.other->Width(), 110);
     }},
    {"OnResize", "TCustomForm::SetMenu", "the sender (the form)", [] {
         auto* form = new TForm(nullptr);
         const TFreeWatch freed(form);
         // A menu with one item. Setting it as the form's menu resizes the form, and the form's
         // OnResize frees it during SetMenu.
         auto* menu = new TMainMenu(form);
         auto* item = new TMenuItem(form);
         menu->Items()->Add(item);
         form->OnResize = [form](TObject*) { form->Free(); };
         form->SetMenu(menu);
         EXPECT_TRUE(freed.Freed());
     }},
    {"the associate's OnResize", "TUpDown::SetAssociate", "the up-down buttons", [] {
         ControlsFixture f;
         f.AddEditAndUpDown();
         const TFreeWatch updownFreed(f.updown);
         // Associating the up-down with the edit resizes the edit, and the edit's OnResize frees
         // the up-down while SetAssociate is still running.
         f.edit->OnResize = [&f](TObject*) { f.updown->Free(); };
         f.updown->SetAssociate(f.edit);
         EXPECT_TRUE(updownFreed.Freed());
         f.ExpectStillTakesInput();
     }},
    {"OnResize", "TTrackBar::SetOrientation", "the sender", [] {
         ControlsFixture f;
         f.bar->OnResize = [](TObject* b) { static_cast<TTrackBar*>(b)->Free(); };
         f.bar->SetOrientation(trVertical);
         f.ExpectStillTakesInput();
     }},
    {"OnMouseWheelDown", "SendMouseWheel", "the sender", [] {
         ControlsFixture f;
         int formTurns = 0;
         f.button->OnMouseWheelDown = [](TObject* b, TShiftState, TPoint, bool&) {
             static_cast<TButton*>(b)->Free();
         };
         // The negative delta reaches OnMouseWheelDown, which frees the button. formTurns staying
         // 0 shows the wheel was taken as handled and not passed on to the form's OnMouseWheel.
         f.form->OnMouseWheel = [&formTurns](TObject*, TShiftState, int, TPoint, bool&) { ++formTurns; };
         EXPECT_TRUE(SendMouseWheel(f.button, {}, -120, 1, 1));  // it counts as handled
         EXPECT_EQ(formTurns, 0);
         f.ExpectStillTakesInput();
     }},
    {"OnShow", "TForm::ShowModal", "the form that was active", [] {
         auto* previous = new TForm(nullptr);
         const TFreeWatch previousFreed(previous);
         // previous is shown and active before the dialog opens. Freeing it from the dialog's
         // OnShow leaves, once ShowModal returns, no active form at all.
         previous->Show();
         auto* dialog = new TForm(nullptr);
         dialog->OnShow = [previous](TObject* d) {
             previous->Free();
             static_cast<TForm*>(d)->SetModalResult(mrOk);
         };
         EXPECT_EQ(dialog->ShowModal(), mrOk);
         EXPECT_TRUE(previousFreed.Freed());
         EXPECT_EQ(Screen->ActiveForm(), nullptr);
         dialog->Free();
     }},
    {"OnClick", "SendMouseUp, the click showing a modal dialog", "the button, from the dialog", [] {
         // A long dialog does not keep what the user deletes in it: the button goes as the
         // message that frees it is handled, not once the dialog closes.
         ControlsFixture f;
         // The click opens the dialog modally. Its OnShow posts two actions in order: the first
         // frees the button, and the second records whether the button is already gone and then
         // ends the dialog. goneWhileShown is true only if the freeing took effect while the
         // dialog was still up.
         const TFreeWatch buttonFreed(f.button);
         auto* dialog = new TForm(nullptr);
         bool goneWhileShown = false;
         f.button->OnClick = [dialog](TObject*) { dialog->ShowModal(); };
         dialog->OnShow = [&](TObject*) {
             Backend().PostAction([&f] { f.button->Free(); });
             Backend().PostAction([&] {
                 goneWhileShown = buttonFreed.Freed();
                 dialog->SetModalResult(mrOk);
             });
         };
         SendMouseDown(f.button, mbLeft, {}, 1, 1);
         SendMouseUp(f.button, mbLeft, {}, 1, 1);
         EXPECT_TRUE(goneWhileShown);
         dialog->Free();
         f.ExpectStillTakesInput();
     }},
    {"a handler run while the file dialog is open", "TOpenDialog::Execute", "the dialog", [] {
         auto* dialog = new TOpenDialog(nullptr);
         const TFreeWatch freed(dialog);
         // The hook runs while Execute waits for an answer. It frees the dialog and returns 1, and
         // the row still expects Execute to report true. The hook is cleared before the last check
         // so that no later row runs it.
         SetHeadlessHook([dialog](THeadlessRequest&) {
             dialog->Free();  // as a timer's or a posted action's handler might
             return 1;
         });
         EXPECT_TRUE(dialog->Execute());
         SetHeadlessHook(nullptr);
         EXPECT_TRUE(freed.Freed());
     }},
    {"the memo's OnChange", "TStrings::Assign of its lines", "the memo", [] {
         ControlsFixture f;
         TMemo* memo = f.MemoFreedByItsChange();
         const TFreeWatch memoFreed(memo);
         TStringList source;
         source.SetText("x\ny");
         // Assigning two lines over three is a change, and the memo frees itself in its OnChange
         // during Assign.
         memo->Lines()->Assign(&source);
         EXPECT_TRUE(memoFreed.Freed());
         f.ExpectStillTakesInput();
     }},
    {"the memo's OnChange", "TStrings::Move of its lines", "the memo", [] {
         ControlsFixture f;
         TMemo* memo = f.MemoFreedByItsChange();
         const TFreeWatch memoFreed(memo);
         memo->Lines()->Move(0, 2);
         EXPECT_TRUE(memoFreed.Freed());
         f.ExpectStillTakesInput();
     }},
    {"the lines' OnChanging and OnChange", "each change of a memo's lines", "the memo", [] {
         ControlsFixture f;
         // BeginUpdate announces through OnChanging alone, the EndUpdate that ends it through
         // OnChange alone.
         enum { kChanging = 1, kChanged = 2, kBoth = 3 };
         // heardBy marks which of OnChanging (1) and OnChange (2) a change notifies. inUpdate
         // marks a change that needs an update already open before the handler is set.
         const struct {
             std::function<void(TStringList*)> change;
             int heardBy;
             bool inUpdate;
         } changes[] = {
             {[](TStringList* l) { l->Delete(0); }, kBoth, false},
             {[](TStringList* l) { l->Clear(); }, kBoth, false},
             {[](TStringList* l) { l->Add("d"); }, kBoth, false},
             {[](TStringList* l) { l->SetStrings(1, "e"); }, kBoth, false},
             {[](TStringList* l) { l->Exchange(0, 2); }, kBoth, false},
             {[](TStringList* l) { l->Sort(); }, kBoth, false},
             {[](TStringList* l) { l->BeginUpdate(); }, kChanging, false},
             {[](TStringList* l) { l->EndUpdate(); }, kChanged, true},
         };
         for (bool changing : {true, false}) {
             for (const auto& c : changes) {
                 // Changes the current event does not hear are skipped. With OnChange, BeginUpdate
                 // (heard only by OnChanging, 1 & 2 == 0) is skipped. With OnChanging, EndUpdate
                 // is skipped.
                 if (!(c.heardBy & (changing ? kChanging : kChanged))) continue;
                 auto* memo = new TMemo(f.form);
                 memo->SetParent(f.form);
                 // A fresh memo each pass. The lines c, b, a are out of order, so Sort and
                 // Exchange(0, 2) really change them.
                 memo->Lines()->SetText("c\nb\na");
                 const TFreeWatch memoFreed(memo);
                 auto* lines = static_cast<TStringList*>(memo->Lines());
                 // The update is opened before the freeing handler is set, so only the EndUpdate
                 // that closes it can reach the handler.
                 if (c.inUpdate) lines->BeginUpdate();
                 (changing ? lines->OnChanging : lines->OnChange) = [memo](TObject*) { memo->Free(); };
                 c.change(lines);
                 EXPECT_TRUE(memoFreed.Freed());
             }
         }
         f.ExpectStillTakesInput();
     }},

    // The view.
    {"OnRender", "TZynView::PaintControl", "the sender (the view)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         // The view frees itself from its own OnRender. The other view must go on painting.
         f.view->OnRender = [](TZynView* v) { v->Free(); };
         f.view->PaintControl();
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"OnRender", "TZynView::GetImage", "the sender (the view)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnRender = [](TZynView* v) { v->Free(); };
         TBitmap bitmap;
         bitmap.SetSize(16, 16);
         // A GetImage whose view was freed during its render is expected to return false.
         EXPECT_FALSE(f.view->GetImage(&bitmap));
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"OnRender", "TZynView::GetObj (a selection)", "the sender (the view)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnRender = [](TZynView* v) { v->Free(); };
         // picked starts non-null, so the check for nullptr shows GetObj wrote it. The row expects
         // GetObj to return -2 here.
         TObject* picked = f.form;
         EXPECT_EQ(f.view->GetObj(10, 10, picked), -2);
         EXPECT_EQ(picked, nullptr);
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"OnMouseDown", "SendMouseDown on the view", "the sender (the view)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnMouseDown = [](TObject* v, TMouseButton, TShiftState, int, int) {
             static_cast<TZynView*>(v)->Free();
         };
         SendMouseDown(f.view, mbLeft, {}, 5, 5);
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"OnKeyDown", "SendKeyDown on the view", "the sender (the view)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnKeyDown = [](TObject* v, uint16_t&, TShiftState) { static_cast<TZynView*>(v)->Free(); };
         SendKeyDown(f.view, VK_UP, {});
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"the camera's OnChange", "TZynPersonController::HandleKey (through the view)",
     "the controller", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         TZynTranslation* at = f.camera->Transformation()->Translation();
         // The camera's place is copied before the key. VK_UP, handled by the person controller
         // through the view, changes the camera, and its OnChange frees the controller. The view
         // must then hold no controller, and the camera must still have moved.
         const float place[] = {at->X(), at->Y(), at->Z()};
         f.camera->OnChange = [&f](TObject*) { f.controller->Free(); };
         SendKeyDown(f.view, VK_UP, {});
         EXPECT_EQ(f.view->Controller(), nullptr);
         EXPECT_TRUE(at->X() != place[0] || at->Y() != place[1] || at->Z() != place[2])
             << "the step was not made";
         f.view->PaintControl();  // the view goes on
         EXPECT_EQ(f.afterRendered, 1);
     }},

    {"the camera's OnChange", "TZynCamera::LookAt", "the camera", [] {
         auto* camera = new TZynPerspectiveCamera(nullptr);
         const TFreeWatch freed(camera);
         int changes = 0;
         // The handler both counts and frees. A count above one means OnChange ran for more than
         // one step within the single LookAt call. The watch is read only once the call has
         // returned.
         camera->OnChange = [camera, &changes](TObject*) {
             ++changes;
             camera->Free();
         };
         camera->LookAt({1, 2, 3}, {0, 0, 0}, 10);
         EXPECT_TRUE(freed.Freed());
         EXPECT_GT(changes, 1);  // the whole placement was made, then it went
     }},

    {"the camera's OnChange", "TZynCarController::SetControlled", "the controller", [] {
         auto* camera = new TZynPerspectiveCamera(nullptr);
         auto* controller = new TZynCarController(nullptr);
         const TFreeWatch freed(controller);
         // A different order is set first, so the controller has an order to change. The check
         // shows the order ends as toRotTraSca even though the controller went during the change.
         camera->Transformation()->SetOrder(toTraRotSca);  // the controller changes it
         camera->OnChange = [controller](TObject*) { controller->Free(); };
         controller->SetControlled(camera);
         EXPECT_TRUE(freed.Freed());
         EXPECT_EQ(camera->Transformation()->Order(), toRotTraSca);
         camera->Free();
     }},
    {"the texture's OnBeforeRender", "TZynCanvas::DrawTexture outside a paint", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         const TFreeWatch viewFreed(f.view);
         auto* texture = new TZynTexture(f.form);
         texture->Bitmap()->SetSize(4, 4);
         // The texture's OnBeforeRender frees the view. The view is made current by hand because
         // DrawTexture is called here outside any paint.
         texture->OnBeforeRender = [&f](TZynCustomView*) { f.view->Free(); };
         f.view->SetCurrent(true);
         f.view->Canvas()->DrawTexture(0, 0, texture);
         EXPECT_TRUE(viewFreed.Freed());
         EXPECT_TRUE(f.SecondPaints());
     }},

    // Scene objects rendered by a node.
    {"OnBeforeRender", "a node rendering its entries", "the sender (the object)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->ColorAsMaterial = cmDiffuse;
         // Freeing `middle` from its own OnBeforeRender. The node must go on to `after`, and the
         // scene is left with two entries.
         f.middle->OnBeforeRender = [&f](TZynCustomView*) { f.middle->Free(); };
         f.ExpectTheRestDrawsAsBefore();
         EXPECT_EQ(f.scene->Count(), 2);
     }},
    {"OnTransform", "a node rendering its entries", "the sender (the object)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->OnTransform = [&f](TObject*) { f.middle->Free(); };
         f.ExpectTheRestDrawsAsBefore();
     }},
    {"OnAfterRender", "a node rendering its entries", "the sender (the object)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->ColorAsMaterial = cmDiffuse;
         f.middle->OnAfterRender = [&f](TZynCustomView*) { f.middle->Free(); };
         f.ExpectTheRestDrawsAsBefore();
     }},
    {"OnBeforeRender", "a view painting a node", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         // v is the view being painted, so this frees the view partway through its own paint.
         f.middle->OnBeforeRender = [](TZynCustomView* v) { v->Free(); };
         f.ExpectPaintsWithoutTheView();
     }},
    {"OnTransform", "a view painting a node", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->OnTransform = [&f](TObject*) { f.view->Free(); };
         f.ExpectPaintsWithoutTheView();
     }},
    {"OnAfterRender", "a view painting a node", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->OnAfterRender = [](TZynCustomView* v) { v->Free(); };
         f.ExpectPaintsWithoutTheView();
     }},
    {"OnBeforeRender", "a node rendered with the view outside its paint", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         const TFreeWatch viewFreed(f.view);
         f.middle->OnBeforeRender = [](TZynCustomView* v) { v->Free(); };
         // Outside a paint, the view is made current and the scene rendered directly. `after` must
         // still render once after the view is gone.
         f.view->SetCurrent(true);
         f.scene->Render(f.view);
         EXPECT_TRUE(viewFreed.Freed());
         EXPECT_EQ(f.afterRendered, 1);
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"OnBeforeRender", "TZynView::GetObj (a selection)", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->OnBeforeRender = [](TZynCustomView* v) { v->Free(); };
         TObject* picked = f.form;
         // The selection point is the view's centre. `middle`'s OnBeforeRender frees the view
         // during the pick, so GetObj returns -2 with nothing picked.
         EXPECT_EQ(f.view->GetObj(32, 32, picked), -2);
         EXPECT_EQ(picked, nullptr);
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"the material's OnBeforeRender", "a mesh rendering its arrays", "the mesh", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         // The material's event member is passed by reference, and the helper stores its freeing
         // handler there.
         f.ExpectTheRestDrawsWhenItFreesMiddle(f.GiveMiddleAMaterial()->OnBeforeRender);
     }},
    {"the material's OnAfterRender", "a mesh rendering its arrays", "the mesh", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.ExpectTheRestDrawsWhenItFreesMiddle(f.GiveMiddleAMaterial()->OnAfterRender);
     }},
    {"the texture's OnBeforeRender", "a mesh rendering its arrays", "the mesh", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.ExpectTheRestDrawsWhenItFreesMiddle(f.GiveMiddleATexture()->OnBeforeRender);
     }},
    {"the material's OnBeforeRender", "a mesh rendered with the view outside its paint", "the view", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         const TFreeWatch viewFreed(f.view);
         f.GiveMiddleAMaterial()->OnBeforeRender = [](TZynCustomView* v) { v->Free(); };
         f.view->SetCurrent(true);
         // Only `middle` is rendered, with the view current and no paint around it.
         f.middle->Render(f.view);
         EXPECT_TRUE(viewFreed.Freed());
         EXPECT_TRUE(f.SecondPaints());
     }},
    {"the texture's OnBeforeRender", "a text rendering its glyphs", "the text", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         // The text is owned by the scene and inserted at index 2, between `middle` and `after`.
         // When its texture frees it, the scene is back to three entries.
         auto* text = new TZynText(f.scene);
         text->SetText("A");
         auto* texture = new TZynTexture(f.form);
         text->SetTexture(texture);
         text->SetTextured(true);
         f.scene->Insert(2, text);
         texture->OnBeforeRender = [text](TZynCustomView*) { text->Free(); };
         f.ExpectTheRestDrawsAsBefore();
         EXPECT_EQ(f.scene->Count(), 3);
     }},
    {"OnAfterRender", "a node rendering its entries", "the entry before it and the sender", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         // Both the entry before and the sender go in one handler, leaving only `after` in the
         // scene.
         f.middle->OnAfterRender = [&f](TZynCustomView*) {
             f.before->Free();
             f.middle->Free();
         };
         f.ExpectTheRestDrawsAsBefore();
         EXPECT_EQ(f.scene->Count(), 1);
     }},
    {"OnAfterRender", "TZynView::GetObj (its second pass)", "the object picked", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.before->SetEnabled(false);  // `middle` is the first object at the point
         int passes = 0;
         // `middle` is freed only on its second OnAfterRender. passes equal to 2 shows GetObj
         // rendered it in both of its passes, and picked then comes back as nullptr.
         f.middle->OnAfterRender = [&f, &passes](TZynCustomView*) {
             if (++passes == 2) f.middle->Free();
         };
         TObject* picked = f.form;
         EXPECT_EQ(f.view->GetObj(32, 32, picked), -2);
         EXPECT_EQ(passes, 2);
         EXPECT_EQ(picked, nullptr);
     }},
    {"OnSetPixelFormat", "TZynView::GetImage connecting the view", "the view", [] {
         ZynInitialize();
         auto* view = new TZynView(nullptr);
         const TFreeWatch freed(view);
         // The view has no parent. GetImage connects it, and the pixel-format handler frees it
         // during that. The row checks only that the view is gone.
         view->OnSetPixelFormat = [view](TPixelFormatDescriptorArray&, int32_t&) { view->Free(); };
         TBitmap bitmap;
         bitmap.SetSize(16, 16);
         view->GetImage(&bitmap);
         EXPECT_TRUE(freed.Freed());
     }},
    {"OnNextID", "TZynView::GetSelection", "the object it names", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnNextID = [&f](TObject* named, int32_t) {
             // OnNextID reports each object as the selection names it. Only `middle` is freed,
             // which leaves the scene with two entries.
             if (named == f.middle) f.middle->Free();
         };
         f.ExpectSelectionGoesOn();
         EXPECT_EQ(f.scene->Count(), 2);
     }},
    {"OnNextID", "TZynView::GetSelection", "the mesh whose array it names", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.view->OnNextID = [&f](TObject* named, int32_t sub) {
             // This frees `middle` only for a report whose second argument is not negative, so the
             // freeing happens inside the naming of one of its arrays.
             if (named == f.middle && sub >= 0) f.middle->Free();
         };
         f.ExpectSelectionGoesOn();
         EXPECT_EQ(f.scene->Count(), 2);
     }},
    {"OnConstruct", "the first render of a custom mesh", "the sender (the mesh)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         auto* mesh = new TZynCustomObj(f.scene);
         // The custom mesh goes in at index 1, before `middle`. It frees itself in OnConstruct on
         // its first render, and the scene is back to three entries.
         f.scene->Insert(1, mesh);
         mesh->OnConstruct = [](TObject* m) { static_cast<TZynCustomObj*>(m)->Free(); };
         f.ExpectTheRestDrawsAsBefore();
         EXPECT_EQ(f.scene->Count(), 3);
     }},
    {"OnConstruct", "the first render of a cached custom mesh", "the sender (the mesh)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         auto* mesh = new TZynCustomObj(f.scene);
         f.scene->Insert(1, mesh);
         // The same as the previous row, with caching on, so the construction happens while a
         // display list is being compiled.
         mesh->SetCached(true);
         mesh->OnConstruct = [](TObject* m) { static_cast<TZynCustomObj*>(m)->Free(); };
         f.ExpectTheRestDrawsAsBefore();
     }},
    {"OnAfterInit", "the first render of a sphere", "the sender (the sphere)", [] {
         ViewFixture f;
         ASSERT_TRUE(f.Ready());
         f.middle->OnAfterInit = [](TObject* s) { static_cast<TZynSphere*>(s)->Free(); };
         f.ExpectTheRestDrawsAsBefore();
     }},

    // Group nodes.
    {"OnItemNotification", "TZynNode::Delete", "the node (a group that goes when emptied)", [] {
         NodeFixture f;
         // The group frees itself once an entry's removal leaves it empty. The item != group test
         // ignores a notification about the group itself.
         f.group->OnItemNotification = [&f](TComponent* item, TOperation op) {
             if (op == opRemove && item != f.group && f.group->Count() == 0) f.group->Free();
         };
         // Deleting from the back keeps the indices valid, and only the third Delete brings Count
         // to 0.
         f.group->Delete(2);
         f.group->Delete(1);
         f.group->Delete(0);
         EXPECT_TRUE(f.groupFreed.Freed());
     }},
    {"OnItemNotification", "TZynNode::Clear", "the node (a group that goes when emptied)", [] {
         NodeFixture f;
         f.group->OnItemNotification = [&f](TComponent* item, TOperation op) {
             if (op == opRemove && item != f.group && f.group->Count() == 0) f.group->Free();
         };
         f.group->Clear();
         EXPECT_TRUE(f.groupFreed.Freed());
     }},
    {"OnItemNotification", "TZynNode::Add (of another node's entry)", "the node it leaves, its owner", [] {
         NodeFixture f;
         auto* other = new TZynNode(nullptr);
         const TFreeWatch firstFreed(f.first);
         // other takes `first` from the group. The group hears the removal and frees itself, and
         // since it owned `first`, the row expects `first` gone too and other left with no entry.
         f.group->OnItemNotification = [&f](TComponent* item, TOperation op) {
             if (op == opRemove && item == f.first) f.group->Free();
         };
         other->Add(f.first);
         EXPECT_TRUE(f.groupFreed.Freed());
         EXPECT_TRUE(firstFreed.Freed());
         EXPECT_EQ(other->Count(), 0);
         other->Free();
     }},
    {"the root's OnChange", "TZynNode::Delete, Add, AddIndirect, a child's change", "the node, the entry", [] {
         // Each change runs twice, once freeing the entry and once freeing the group. The handler
         // clears itself first, so further OnChange calls during the same change find none.
         const std::function<void(NodeFixture&)> changes[] = {
             [](NodeFixture& f) { f.group->Delete(0); },
             [](NodeFixture& f) { f.inner->Delete(0); },
             [](NodeFixture& f) { f.inner->Add(f.first); },
             [](NodeFixture& f) { f.inner->AddIndirect(f.last); },
             [](NodeFixture& f) { f.first->Transformation()->Translation()->SetValues(1, 2, 3); },
         };
         for (const auto& change : changes) {
             for (bool freeTheEntry : {false, true}) {
                 NodeFixture f;
                 f.group->OnChange = [&f, freeTheEntry](TObject*) {
                     f.group->OnChange = nullptr;
                     if (freeTheEntry) f.first->Free();
                     else f.group->Free();
                 };
                 change(f);
                 // The check applies only when the group was freed. A freed entry is checked only
                 // by the change returning.
                 EXPECT_TRUE(freeTheEntry || f.groupFreed.Freed());
             }
         }
     }},
    {"OnItemNotification", "TZynNode::Remove", "the entry it hears removed", [] {
         NodeFixture f;
         int freed = 0;
         f.group->OnItemNotification = [&](TComponent* item, TOperation op) {
             // freed++ == 0 frees the entry at most once, even if a second removal notice arrives.
             // Remove returns first's index 0, and the freed entry counts neither as an entry nor
             // as an owned component.
             if (op == opRemove && item == f.first && freed++ == 0) item->Free();
         };
         EXPECT_EQ(f.group->Remove(f.first), 0);
         EXPECT_EQ(f.group->Count(), 2);
         EXPECT_EQ(f.group->ComponentCount(), 2);
     }},
    {"OnTraverseDown", "TZynNode::Traverse", "the node being walked", [] {
         NodeFixture f;
         std::vector<TZynRender*> walked;
         f.group->OnTraverseDown = [&f](TObject*, TZynRender* node, int32_t, bool&) {
             // OnTraverseDown frees inner as the walk reaches it. The walk still records first,
             // inner and last, and the group ends with two entries.
             if (node == f.inner) f.inner->Free();
         };
         f.group->OnTraverse = [&walked](TObject*, TZynRender* item, int32_t) { walked.push_back(item); };
         f.group->Traverse();
         EXPECT_EQ(walked, (std::vector<TZynRender*>{f.first, f.inner, f.last}));
         EXPECT_EQ(f.group->Count(), 2);
     }},
    {"OnTraverse", "TZynNode::Traverse", "the node being walked (the root)", [] {
         NodeFixture f;
         int walked = 0;
         // The root is freed at the first item visited, and the walk stops there after one visit.
         f.group->OnTraverse = [&](TObject*, TZynRender*, int32_t) {
             ++walked;
             f.group->Free();
         };
         f.group->Traverse();
         EXPECT_EQ(walked, 1);
         EXPECT_TRUE(f.groupFreed.Freed());
     }},

    // The XML load.
    {"OnProgress", "TZynExchange::LoadFromFile", "the load target", [] {
         LoadFixture f;
         f.exchange->OnProgress = [&f](double p, const std::string&) {
             // The targetFreed test frees the target once, at the first report strictly between 0
             // and 1. Loading the same file again afterwards must give all 40 entries, so the
             // exchange is fit for another load.
             if (p > 0 && p < 1 && !f.targetFreed.Freed()) f.target->Free();
         };
         f.exchange->LoadFromFile(f.file, f.target);
         EXPECT_TRUE(f.targetFreed.Freed());
         EXPECT_TRUE(f.Said("stopped: the object it was read into was freed"))
             << f.exchange->Messages.Text();
         EXPECT_EQ(f.Loaded().size(), 40u);
     }},
    {"OnProgress", "TZynExchange::LoadFromFile", "a sphere the load made, which refers to a material", [] {
         LoadFixture f;
         const std::string file = SaveMaterialScene(f);
         int reports = 0;
         f.exchange->OnProgress = [&](double p, const std::string&) {
             // Only the first report between 0 and 1 acts. Index 1 is the first sphere, since the
             // material sits at index 0. 41 objects made minus one freed leaves the 40 the row
             // checks.
             if (p <= 0 || p >= 1 || reports++ > 0) return;
             ASSERT_GE(f.target->Count(), 2);
             f.target->GetItems(1)->Free();
         };
         f.exchange->LoadFromFile(file, f.target);
         // The load resolved the references of all it made, then the sphere went.
         ASSERT_EQ(f.target->Count(), 40);
         // Entries 1 to 39 are the remaining spheres, and each must refer to the material still at
         // index 0.
         for (int i = 1; i < 40; ++i)
             EXPECT_EQ(static_cast<TZynObject*>(f.target->GetItems(i))->Material(), f.target->GetItems(0));
     }},
    {"OnProgress", "TZynExchange::LoadFromFile", "the material the load made, which spheres refer to", [] {
         LoadFixture f;
         const std::string file = SaveMaterialScene(f);
         int reports = 0;
         f.exchange->OnProgress = [&](double p, const std::string&) {
             // The material is freed at the first report. The 40 spheres stay, and every one of
             // them reads a null material.
             if (p > 0 && p < 1 && reports++ == 0) f.target->GetItems(0)->Free();
         };
         f.exchange->LoadFromFile(file, f.target);
         // Every reference to it was found; once it went, they read nil.
         EXPECT_FALSE(f.Said("ID \"Material\" not found"));
         ASSERT_EQ(f.target->Count(), 40);
         for (int i = 0; i < 40; ++i) EXPECT_EQ(static_cast<TZynObject*>(f.target->GetItems(i))->Material(), nullptr);
     }},
    {"OnProgress", "TZynExchange::LoadFromFile", "the exchange's parser", [] {
         LoadFixture f;
         // The exchange's first owned component is the one the row takes as its parser. After it
         // is freed at the first report, this load and the next must still give 40 entries.
         TComponent* parser = f.exchange->Components(0);
         const TFreeWatch parserFreed(parser);
         int reports = 0;
         f.exchange->OnProgress = [&](double p, const std::string&) {
             if (p > 0 && p < 1 && reports++ == 0) parser->Free();
         };
         f.exchange->LoadFromFile(f.file, f.target);
         EXPECT_TRUE(parserFreed.Freed());
         EXPECT_EQ(f.target->Count(), 40);
         EXPECT_EQ(f.Loaded().size(), 40u);  // with a parser of its own
     }},
    {"OnChanging", "an exchange's or importer's Clear and Error", "itself (a handler of its message list)", [] {
         using Make = TZynCustomExchange* (*)();
         const Make kinds[] = {[]() -> TZynCustomExchange* { return new TZynExchange(nullptr); },
                               []() -> TZynCustomExchange* { return new TZyn3DS(nullptr); },
                               []() -> TZynCustomExchange* { return new TZynDXFImport(nullptr); }};
         for (const Make make : kinds)
             for (const bool clear : {true, false}) {
                 TZynCustomExchange* exchange = make();
                 SCOPED_TRACE(exchange->ClassName() + (clear ? " Clear" : " Error"));
                 const TFreeWatch exchangeFreed(exchange);
                 // One message is added before the handler is set, so that adding it does not
                 // already free the exchange, and so that Clear has a message to clear.
                 exchange->Error(10, "a message");
                 exchange->Messages.OnChanging = [exchange](TObject*) { exchange->Free(); };
                 if (clear) exchange->Clear();
                 else exchange->Error(10, "another");
                 EXPECT_TRUE(exchangeFreed.Freed());
             }
     }},
    {"OnProgress", "TZynExchange::LoadFromFile", "the exchange itself", [] {
         LoadFixture f;
         // A separate exchange that frees itself at every report between 0 and 1, with no
         // once-guard. The target must still get all 40 entries.
         auto* exchange = new TZynExchange(nullptr);
         const TFreeWatch exchangeFreed(exchange);
         exchange->OnProgress = [exchange](double p, const std::string&) {
             if (p > 0 && p < 1) exchange->Free();
         };
         exchange->LoadFromFile(f.file, f.target);
         // The load ended as it would have, then the exchange went.
         EXPECT_TRUE(exchangeFreed.Freed());
         EXPECT_EQ(f.target->Count(), 40);
     }},
    {"OnProgress", "TZynExchange::SaveToFile", "the exchange itself", [] {
         LoadFixture f;
         auto* exchange = new TZynExchange(nullptr);
         const TFreeWatch exchangeFreed(exchange);
         // This handler frees the exchange at every report, including those at 0 and 1.
         exchange->OnProgress = [exchange](double, const std::string&) { exchange->Free(); };
         for (int i = 0; i < 3; ++i) f.target->Add(new TZynSphere(f.target));
         const std::string saved = (f.dir / "saved.xml").string();
         EXPECT_TRUE(exchange->SaveToFile(saved, f.target));
         EXPECT_TRUE(exchangeFreed.Freed());
         EXPECT_EQ(f.Loaded(saved).size(), 3u);
     }},
    {"OnProgress", "TZynExchange::SaveToFile", "the node being saved", [] {
         LoadFixture f;
         for (int i = 0; i < 3; ++i) f.target->Add(new TZynSphere(f.target));
         int steps = 0;
         f.exchange->OnProgress = [&](double p, const std::string&) {
             // The target is freed at the first step of its own save, yet the file must hold all
             // three spheres.
             if (p > 0 && p < 1 && steps++ == 0) f.target->Free();
         };
         const std::string saved = (f.dir / "saved.xml").string();
         // The node stays whole until the save has ended: the file holds all of it.
         EXPECT_TRUE(f.exchange->SaveToFile(saved, f.target));
         EXPECT_TRUE(f.targetFreed.Freed());
         EXPECT_EQ(f.Loaded(saved).size(), 3u);
     }},
    {"OnProgress", "TZynExchange::SaveToFile", "the object whose property it saves", [] {
         LoadFixture f;
         // The saved object is the sphere's translation, not the sphere. The handler frees the
         // sphere once, and the file must still contain the values 1, 2 and 3.
         auto* sphere = new TZynSphere(nullptr);
         sphere->Transformation()->Translation()->SetValues(1, 2, 3);
         const TFreeWatch freed(sphere);
         f.exchange->OnProgress = [sphere, &freed](double, const std::string&) {
             if (!freed.Freed()) sphere->Free();
         };
         EXPECT_TRUE(f.exchange->SaveToFile(f.file, sphere->Transformation()->Translation()));
         EXPECT_TRUE(freed.Freed());
         std::ifstream in(f.file);
         const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         EXPECT_NE(text.find("1,2,3"), std::string::npos) << text;
     }},
    {"OnProgress", "TZynExchange::SaveToFile", "an entry not yet written", [] {
         LoadFixture f;
         EXPECT_EQ(SaveFreeingAtTheFirstStep(f, 1), (std::vector<std::string>{"s0", "s2", "s3"}));
     }},
    {"OnProgress", "TZynExchange::SaveToFile", "an entry already written", [] {
         LoadFixture f;
         EXPECT_EQ(SaveFreeingAtTheFirstStep(f, 0), (std::vector<std::string>{"s0", "s1", "s2", "s3"}));
         // s0 is freed after it was written. The target then holds three entries, while the file
         // holds all four names.
         EXPECT_EQ(f.target->Count(), 3);  // it went once the save had ended
     }},
};

class HandlerFrees : public ::testing::TestWithParam<Row> {};

TEST_P(HandlerFrees, CallerGoesOnWithoutTheFreed) { GetParam().run(); }

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::string(info.param.event) + "_" + info.param.trigger + "_" + info.param.frees;
    // Parameter names may only hold letters, digits and underscores, so every other character
    // becomes '_'. The fourth row gives "3_OnClick_TControl__Click_the_sender", and the index
    // prefix keeps names apart when two rows' strings come out alike.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Table, HandlerFrees, ::testing::ValuesIn(kRows), RowName);

// A property changed in several steps (each may notify) by a direct call, while the component
// it belongs to has an OnChange that frees it: the component goes once the call is done.
TEST(PropertyHandlers, MayFreeTheComponentThePropertyBelongsTo) {
    struct Case {
        const char* what;
        // make builds the component and change makes the property change under test, after the
        // freeing OnChange is set.
        std::function<TZynRender*()> make;
        std::function<void(TZynRender*)> change;
    };
    auto sphere = [] { return new TZynSphere(nullptr); };
    auto transformation = [](TZynRender* r) { return static_cast<TZynTransformed*>(r)->Transformation(); };
    const Case cases[] = {
        {"a translation's SetValues", sphere,
         [&](TZynRender* r) { transformation(r)->Translation()->SetValues(1, 2, 3); }},
        {"a rotation's SetAsMathVector", sphere,
         [&](TZynRender* r) { transformation(r)->Rotation()->SetAsMathVector({10, 20, 30}); }},
        {"a rotation's Assign", sphere, [&](TZynRender* r) {
             TZynRotation other;
             other.SetValues(5, 6, 7);
             other.SetOrder(roZXY);
             transformation(r)->Rotation()->Assign(&other);
         }},
        {"TurnX", sphere, [&](TZynRender* r) { transformation(r)->TurnX(30); }},
        {"TurnZ", sphere, [&](TZynRender* r) { transformation(r)->TurnZ(30); }},
        {"TurnVec", sphere, [&](TZynRender* r) { transformation(r)->TurnVec(30, {0, 1, 0}); }},
        {"MoveX", sphere, [&](TZynRender* r) { transformation(r)->MoveX(2); }},
        {"GetFromMatrix", sphere, [&](TZynRender* r) {
             TZynMatrix m;
             m.SetIdentityMatrix();
             m.Scale({2, 3, 4, 1});
             transformation(r)->GetFromMatrix(m);
         }},
        {"SetTranslation", sphere, [&](TZynRender* r) {
             TZynTranslation other;
             other.SetValues(1, 2, 3);
             transformation(r)->SetTranslation(&other);
         }},
        {"a transformation's Assign", sphere, [&](TZynRender* r) {
             TZynTransformation other;
             other.Translation()->SetValues(1, 2, 3);
             other.Scale()->SetValues(2, 2, 2);
             transformation(r)->Assign(&other);
         }},
        {"texture parameters' SetValues", sphere,
         [](TZynRender* r) {
             auto* flags = static_cast<TZynPrimitiveObj*>(r)->TextureFlags();
             // The parameter vector is given a copy of the sphere's freeing OnChange. The change
             // made through it therefore frees the sphere.
             flags->ParamVector()->OnChange = r->OnChange;
             flags->ParamVector()->SetValues(1, 2, 3);
         }},
        {"a light's direction", [] { return static_cast<TZynRender*>(new TZynLight(nullptr)); },
         [](TZynRender* r) { static_cast<TZynLight*>(r)->Direction()->SetValues(0.5f, 0.5f, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZynRender* r = c.make();
        const TFreeWatch freed(r);
        int changes = 0;
        // The handler frees the component on every notification. The freed check is read only
        // after change has returned, and changes ≥ 1 shows at least one notification came.
        r->OnChange = [r, &changes](TObject*) {
            ++changes;
            r->Free();
        };
        c.change(r);
        EXPECT_TRUE(freed.Freed());
        EXPECT_GE(changes, 1);
    }
}

// The view is made current to read its modelview depth. A depth of 1, the stack's base entry,
// means nothing is left pushed.
GLint ModelviewDepth(TZynView* View) {
    View->SetCurrent(true);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    View->SetCurrent(false);
    return depth;
}

// A handler of a pass may start another pass, of its own view or another one: the outer pass
// goes on drawing in its own context, a selection keeps its hits, and every matrix stack is
// back where it was.
TEST(RenderHandlers, MayStartAnotherPass) {
    enum Outer { Paint, Select };
    struct Case {
        const char* what;
        Outer outer;
        std::function<void(ViewFixture&)> inner;
    };
    const Case cases[] = {
        {"paints its view again", Paint, [](ViewFixture& f) { f.view->PaintControl(); }},
        {"paints another view", Paint, [](ViewFixture& f) { f.second->PaintControl(); }},
        {"takes an image of its view", Paint, [](ViewFixture& f) {
             TBitmap bitmap;
             bitmap.SetSize(8, 8);
             f.view->GetImage(&bitmap);
         }},
        {"picks a point in another view", Paint, [](ViewFixture& f) {
             TZynMathVector v;
             f.second->GetPoint(5, 5, v);
         }},
        {"selects in another view", Select, [](ViewFixture& f) {
             TZynSelectionList list;
             f.second->GetSelection(32, 32, &list);
         }},
        {"selects in its view again", Select, [](ViewFixture& f) {
             TZynSelectionList list;
             f.view->GetSelection(32, 32, &list);
             EXPECT_EQ(list.GetCount(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewFixture f;
        ASSERT_TRUE(f.Ready());
        bool started = false;
        f.middle->OnBeforeRender = [&](TZynCustomView*) {
            // std::exchange returns the old value, so the inner pass starts only on the first
            // OnBeforeRender. A pass that renders the same scene again does not start one more.
            if (!std::exchange(started, true)) c.inner(f);
        };
        bool currentAtEnd = false;
        f.view->OnRender = [&](TZynView* v) {
            f.scene->Render(v);
            // This records whether the outer view is still current after its scene has rendered,
            // even when the inner pass used another view's context.
            currentAtEnd = v->GetCurrent();
        };
        TZynSelectionList hits;
        if (c.outer == Paint) f.view->PaintControl();
        else f.view->GetSelection(32, 32, &hits);
        EXPECT_TRUE(started);
        EXPECT_TRUE(currentAtEnd);
        if (c.outer == Select) {
            // An outer selection must keep hits at the centre even though another selection ran
            // inside it.
            EXPECT_GT(hits.GetCount(), 0);
        }
        EXPECT_EQ(ModelviewDepth(f.view), 1);
        EXPECT_EQ(ModelviewDepth(f.second), 1);
    }
}

} // namespace
