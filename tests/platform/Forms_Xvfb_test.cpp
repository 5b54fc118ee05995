// The FLTK back end on a private Xvfb server: a form with a button in a real window, clicked
// through X events, and a view-like child window with its own visual.
//
// The back end is chosen once per process and the test process runs headless, so the test
// starts Xvfb and runs itself again in a child process on that server (ZYN_FORMS_XVFB_CHILD
// set). Skips when Xvfb is not installed.
#include <gtest/gtest.h>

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

void SendKey(Display* x, Window w, KeySym sym) {
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = x;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(x);
        e.xkey.keycode = XKeysymToKeycode(x, sym);
        e.xkey.same_screen = True;
        XSendEvent(x, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(x);
}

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
    SendKey(x, formWindow, XK_a);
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

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    // One connection for the process: FLTK and the OpenGL platform were handed the one that the
    // back-end choice opened.
    EXPECT_EQ(fl_display, gl::X11Display());
    EXPECT_FALSE(gl::IsHeadless());
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);

    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 300, 200);
    form->SetCaption("Click test");
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 100, 30);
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
