// The FLTK back end on a private Xvfb server: a form with a button in a real window, clicked
// through X events, and a view-like child window with its own visual.
//
// The back end is chosen once per process and the test process runs headless, so the test
// starts Xvfb and runs itself again in a child process on that server (ZYN_FORMS_XVFB_CHILD
// set). Skips when Xvfb is not installed.
#include <gtest/gtest.h>

#include "support/FreeWatch.h"
#include "support/Xvfb.h"

#include "forms/Backend.h"
#include "forms/Forms.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "gl/GLPlatform.h"

// After the forms headers: Xlib defines macros (KeyPress, None, Bool) that clash with names.
#include "support/XEvents.h"
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vcl;

namespace {

constexpr const char* kChildVar = "ZYN_FORMS_XVFB_CHILD";

// Runs the message loop until Done holds; false when it never did (a bounded number of turns).
bool PumpUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 3000; ++i) {
        if (Done()) return true;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

class TProbeView : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    unsigned long visual = 0;
    int created = 0, destroyed = 0, paints = 0;
    unsigned long xid = 0;
    unsigned long WindowVisualID() const override { return visual; }
    bool EraseBackground() const override { return false; }

protected:
    void CreateWnd() override {
        TCustomControl::CreateWnd();
        ++created;
        xid = NativeWindow();
    }
    void DestroyWnd() override {
        ++destroyed;
        TCustomControl::DestroyWnd();
    }
    void Paint() override { ++paints; }
};

// Every kind of control in one form: shown, typed into, resized and freed without trouble.
void RunRichForm(Display* x) {
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->SetKeyPreview(true);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* exit = new TMenuItem(form);
    exit->SetCaption("E&xit");
    file->Add(exit);
    form->SetMenu(menu);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetWidth(150);
    panel->SetAlign(alRight);
    auto* edit = new TEdit(form);
    edit->SetParent(panel);
    edit->SetBounds(5, 5, 100, 22);
    auto* updown = new TUpDown(form);
    updown->SetParent(panel);
    updown->SetAssociate(edit);
    auto* memo = new TMemo(form);
    memo->SetParent(panel);
    memo->SetBounds(5, 40, 140, 60);
    memo->Lines()->Add("line");
    auto* combo = new TComboBox(form);
    combo->SetParent(panel);
    combo->SetTop(110);
    combo->Items()->Add("one");
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("&Label");
    auto* bar = new TTrackBar(form);
    bar->SetParent(form);
    bar->SetTop(30);
    auto* progress = new TProgressBar(form);
    progress->SetParent(form);
    progress->SetTop(90);
    progress->SetPosition(40);
    auto* shape = new TShape(form);
    shape->SetParent(form);
    shape->SetBounds(10, 120, 40, 40);
    auto* bevel = new TBevel(form);
    bevel->SetParent(form);
    bevel->SetBounds(60, 120, 40, 40);
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->SetTop(170);
    std::string previewed;
    form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { previewed += char(key); };

    form->SetCaption("rich form");
    form->Show();
    edit->SetFocus();
    // The form's X window, found by its title once the server has it.
    Window formWindow = 0;
    ASSERT_TRUE(PumpUntil([&] { return (formWindow = zyntest::TopLevelNamed(x, "rich form")) != 0; }));
    zyntest::SendKey(x, formWindow, XK_a);
    // The key reaches the focused edit through the form's preview; the edit already showed
    // the up-down's position.
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "0a"; })) << edit->Text();
    EXPECT_EQ(previewed, "A");

    form->SetBounds(10, 10, 500, 350);
    Application->ProcessMessages();
    EXPECT_EQ(panel->Left(), 350);
    // Reparenting a container with controls inside it, and freeing a control on its own.
    auto* holder = new TPanel(form);
    holder->SetParent(form);
    check->SetParent(holder);
    holder->SetParent(panel);
    combo->Free();
    Application->ProcessMessages();
    EXPECT_NE(check->Peer(), nullptr);
    form->Free();
    Application->ProcessMessages();
}

// Where a point of an X window lies on the screen.
void ScreenPos(Display* x, Window w, int px, int py, int& sx, int& sy) {
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), px, py, &sx, &sy, &child);
}

// How many pixels of a rectangle of `w` differ from `colour`, once the server has drawn all that
// FLTK sent it.
int PixelsOtherThan(Display* x, Window w, int left, int top, int width, int height, zyntest::Rgb colour) {
    XSync(fl_display, False);
    int differ = 0;
    for (int py = top; py < top + height; ++py)
        for (int px = left; px < left + width; ++px) {
            const zyntest::Rgb p = zyntest::WindowPixel(x, w, px, py);
            differ += p.r != colour.r || p.g != colour.g || p.b != colour.b;
        }
    return differ;
}

// The window FLTK shows for a dropped-down list, nullptr when none is shown.
Fl_Window* ShownMenuWindow() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->menu_window() && w->shown()) return w;
    return nullptr;
}

// Looks for a dropped-down list every few milliseconds (from inside the list's own loop), notes
// where it is and closes it with a click beside it, at the form's bottom right corner; after a
// while without one it clicks there anyway, so no list is ever left open.
struct MenuProbe {
    Display* x;
    Window form;
    int tries = 0;
    bool done = false;
    int left = -1, top = -1, width = -1;

    static void Look(void* data) {
        auto* p = static_cast<MenuProbe*>(data);
        Fl_Window* menu = ShownMenuWindow();
        if (!menu && ++p->tries < 1000) return Fl::repeat_timeout(0.01, Look, data);
        if (menu) {
            p->left = menu->x();
            p->top = menu->y();
            p->width = menu->w();
        }
        for (int type : {ButtonPress, ButtonRelease}) zyntest::SendButton(p->x, p->form, type, 410, 290);
        p->done = true;
    }
};

// A control of class C on `parent` at the given bounds.
template <class C>
C* Placed(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new C(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// A form with its caption at the given bounds, not shown yet.
TForm* NewForm(const char* caption, int left, int top, int width, int height) {
    auto* form = new TForm(nullptr);
    form->SetBounds(left, top, width, height);
    form->SetCaption(caption);
    return form;
}

// What a user meets in the controls: double clicks, labels with accelerators, the keyboard
// following a click, the combo box's list, a read-only field and a memo with both scroll bars.
void RunControlsAsAUserMeetsThem(Display* x) {
    TForm* form = NewForm("controls", 30, 30, 420, 300);
    auto* button = Placed<TButton>(form, 10, 10, 80, 25);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    auto* combo = Placed<TComboBox>(form, 200, 10, 150, 24);
    combo->Items()->Add("first");
    combo->Items()->Add("second");
    auto* readOnly = Placed<TEdit>(form, 10, 60, 100, 24);
    readOnly->SetReadOnly(true);
    auto* memo = Placed<TMemo>(form, 10, 100, 200, 100);
    memo->SetScrollBars(ssBoth);
    std::string longLine;
    for (int i = 0; i < 80; ++i) longLine += "word ";
    memo->Lines()->Add(longLine);
    // A label takes '&' as the mark of the next letter, which takes no room of its own.
    auto* marked = Placed<TLabel>(form, 0, 220, 10, 10);
    marked->SetCaption("&Alpha");
    auto* plain = Placed<TLabel>(form, 0, 250, 10, 10);
    plain->SetCaption("Alpha");
    form->Show();
    Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = zyntest::TopLevelNamed(x, "controls")) != 0; }));
    EXPECT_EQ(marked->Width(), plain->Width());

    // Two quick clicks: the second arrives as a double click, and still clicks.
    for (int i = 0; i < 2; ++i) {
        zyntest::SendButton(x, window, ButtonPress, 50, 22);
        zyntest::SendButton(x, window, ButtonRelease, 50, 22);
    }
    EXPECT_TRUE(PumpUntil([&] { return clicks == 2; })) << clicks;

    // The button has the keyboard; a click into the combo box's field takes it there.
    button->SetFocus();
    zyntest::SendButton(x, window, ButtonPress, 230, 22);
    zyntest::SendButton(x, window, ButtonRelease, 230, 22);
    EXPECT_TRUE(PumpUntil([&] { return form->ActiveControl() == combo; }));
    zyntest::SendKey(x, window, XK_z);
    EXPECT_TRUE(PumpUntil([&] { return combo->Text() == "z"; })) << combo->Text();
    EXPECT_EQ(clicks, 2);

    // The arrow drops the list under the field, from its left edge.
    int comboX = 0, comboBottom = 0;
    ScreenPos(x, window, combo->Left(), combo->Top() + combo->Height(), comboX, comboBottom);
    MenuProbe probe{x, window};
    Fl::add_timeout(0.01, MenuProbe::Look, &probe);
    zyntest::SendButton(x, window, ButtonPress, combo->Left() + combo->Width() - 8, 22);
    zyntest::SendButton(x, window, ButtonRelease, combo->Left() + combo->Width() - 8, 22);
    EXPECT_TRUE(PumpUntil([&] { return probe.done && !ShownMenuWindow(); }));
    Fl::remove_timeout(MenuProbe::Look, &probe);
    EXPECT_EQ(probe.left, comboX);
    EXPECT_GE(probe.top, comboBottom - 2);
    EXPECT_GE(probe.width, combo->Width());

    // A focused read-only field shows no text cursor: its inside is all background.
    readOnly->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return form->ActiveControl() == readOnly; }));
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    const zyntest::Rgb background = zyntest::WindowPixel(x, window, 10 + 90, 60 + 12);
    EXPECT_EQ(PixelsOtherThan(x, window, 10 + 4, 60 + 4, 100 - 8, 24 - 8, background), 0);

    // With both scroll bars the long line stays whole: a horizontal bar runs along the bottom.
    const zyntest::Rgb bar = zyntest::WindowPixel(x, window, 10 + 150, 100 + 100 - 6);
    EXPECT_FALSE(bar.r == 255 && bar.g == 255 && bar.b == 255);
    EXPECT_EQ(PixelsOtherThan(x, window, 10 + 100, 100 + 100 - 6, 80, 1, bar), 0);

    form->Free();
    Application->ProcessMessages();
}

// FLTK's window of the form with that caption, nullptr when none is shown.
Fl_Window* ShownWindowNamed(const std::string& caption) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && caption == w->label()) return w;
    return nullptr;
}

// Handlers that the back end's own calls reach free their control or its form: the user's
// resize of the window, a label sizing itself to its text, FLTK's slider moving as it is
// pressed, a key that the focused field's OnKeyDown leaves to FLTK. Each time the back end
// reads nothing freed, and the application goes on.
void RunHandlersThatFreeWhatTheBackEndWorksOn(Display* x) {
    {
        TForm* form = NewForm("resized", 40, 40, 300, 200);
        const TFreeWatch formFreed(form);
        form->Show();
        Fl_Window* window = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (window = ShownWindowNamed("resized")) && window->shown(); }));
        form->OnResize = [form](TObject*) { form->Free(); };
        window->resize(window->x(), window->y(), window->w() + 30, window->h());
        EXPECT_TRUE(formFreed.Freed());
        Application->ProcessMessages();
    }
    TForm* form = NewForm("freeing", 40, 40, 300, 200);
    form->Show();
    Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = zyntest::TopLevelNamed(x, "freeing")) != 0; }));

    auto* label = Placed<TLabel>(form, 10, 150, 10, 10);
    const TFreeWatch labelFreed(label);
    label->OnResize = [label](TObject*) { label->Free(); };
    label->SetCaption("a caption wider than ten pixels");
    EXPECT_TRUE(labelFreed.Freed());
    label = Placed<TLabel>(form, 10, 170, 10, 10);
    const TFreeWatch sizedFreed(label);
    label->SetAutoSize(false);
    label->SetCaption("another caption wider than ten pixels");
    label->OnResize = [label](TObject*) { label->Free(); };
    label->SetAutoSize(true);
    EXPECT_TRUE(sizedFreed.Freed());

    auto* bar = Placed<TTrackBar>(form, 10, 10, 200, 30);
    const TFreeWatch barFreed(bar);
    bar->OnChange = [bar](TObject*) { bar->Free(); };
    zyntest::SendButton(x, window, ButtonPress, 180, 20);
    EXPECT_TRUE(PumpUntil([&] { return barFreed.Freed(); }));
    zyntest::SendButton(x, window, ButtonRelease, 180, 20);

    // A field freed by its OnKeyDown, and one freed by its OnChange as FLTK edits its text: a
    // control that went takes no key press.
    int pressed = 0;
    for (bool onChange : {false, true}) {
        auto* edit = Placed<TEdit>(form, 10, 60, 100, 24);
        const TFreeWatch editFreed(edit);
        if (onChange) edit->OnChange = [edit](TObject*) { edit->Free(); };
        else edit->OnKeyDown = [edit](TObject*, uint16_t&, TShiftState) { edit->Free(); };
        edit->OnKeyPress = [&pressed](TObject*, char&) { ++pressed; };
        edit->SetFocus();
        zyntest::SendKey(x, window, XK_a);
        EXPECT_TRUE(PumpUntil([&] { return editFreed.Freed(); })) << onChange;
    }
    EXPECT_EQ(pressed, 0);

    // The form still takes input.
    auto* button = Placed<TButton>(form, 150, 60, 80, 25);
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    zyntest::SendButton(x, window, ButtonPress, 180, 70);
    zyntest::SendButton(x, window, ButtonRelease, 180, 70);
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));

    // The click handler runs with nothing held: a button it frees goes at once (as one the user
    // deletes in a modal dialog the handler shows would).
    auto* once = Placed<TButton>(form, 150, 100, 80, 25);
    const TFreeWatch onceFreed(once);
    bool goneAtOnce = false;
    once->OnClick = [&](TObject*) {
        once->Free();
        goneAtOnce = onceFreed.Freed();
    };
    zyntest::SendButton(x, window, ButtonPress, 180, 110);
    zyntest::SendButton(x, window, ButtonRelease, 180, 110);
    EXPECT_TRUE(PumpUntil([&] { return onceFreed.Freed(); }));
    EXPECT_TRUE(goneAtOnce);
    form->Free();
    Application->ProcessMessages();
}

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    // One connection for the process: FLTK and the OpenGL platform were handed the one that the
    // back-end choice opened.
    EXPECT_EQ(fl_display, gl::X11Display());
    EXPECT_FALSE(gl::IsHeadless());
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);

    TForm* form = NewForm("Click test", 20, 20, 300, 200);
    auto* button = Placed<TButton>(form, 10, 10, 100, 30);
    button->SetCaption("Press");
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        form->Close();
    };
    auto* view = new TProbeView(form);
    view->visual = XVisualIDFromVisual(DefaultVisual(x, DefaultScreen(x)));
    view->SetParent(form);
    view->SetBounds(150, 10, 120, 100);

    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return view->created == 1; }));
    EXPECT_NE(view->xid, 0u);
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(x, view->xid, &attrs));
    EXPECT_EQ(XVisualIDFromVisual(attrs.visual), view->visual);
    view->Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return view->paints > 0; }));

    // The button's window is the form's: press and release over the button's middle.
    Window formWindow = 0;
    for (Window w = view->xid;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ASSERT_TRUE(XQueryTree(x, w, &root, &parent, &children, &count));
        if (children) XFree(children);
        formWindow = parent;
        break;
    }
    zyntest::SendButton(x, formWindow, ButtonPress, 60, 25);
    zyntest::SendButton(x, formWindow, ButtonRelease, 60, 25);
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    EXPECT_EQ(view->destroyed, 1);  // hiding the form took the view's window with it

    form->Free();
    Application->ProcessMessages();
    RunRichForm(x);
    RunControlsAsAUserMeetsThem(x);
    RunHandlersThatFreeWhatTheBackEndWorksOn(x);
    XCloseDisplay(x);
}

} // namespace

TEST(FormsXvfb, ShowsAFormAndClicksItsButtonInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "640x480x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}

// A DISPLAY that cannot be opened: the program says so on standard error, once, and carries on
// headless (forms, OpenGL) instead of ending or showing nothing in silence.
TEST(FormsDisplay, AnUnreachableDisplayIsReportedAndTheProgramRunsHeadless) {
    constexpr const char* childVar = "ZYN_FORMS_NODISPLAY_CHILD";
    if (zyntest::InXvfbChild(childVar)) {
        EXPECT_TRUE(Backend().IsHeadless());
        EXPECT_TRUE(gl::IsHeadless());
        EXPECT_EQ(gl::X11Display(), nullptr);
        auto* form = new TForm(nullptr);
        form->Show();
        Application->ProcessMessages();
        form->Free();
        return;
    }
    std::string errors;
    EXPECT_EQ(zyntest::RerunWithUnreachableDisplay(childVar, ":no-such-display", errors), 0) << errors;
    const std::string message = "Cannot open the X display \":no-such-display\"";
    const size_t first = errors.find(message);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(message, first + 1), std::string::npos) << "said more than once";
}
