// Transparency in a real window on a private Xvfb server: the textured background at the
// view's corner, the lime sphere at its middle, the side panel beside it, a mode switch
// through the combo box, the menu bar above; and the side panel driven from the keyboard.
#include <gtest/gtest.h>

#include "TransparencyMain.h"
#include "support/Xvfb.h"

#include "DemoXvfb.h"
#include <X11/keysym.h>
#include "DemoWindow.h"

using namespace vcl;
using namespace demotest;

namespace {

constexpr const char* kChildVar = "ZYN_TRANSPARENCY_XVFB_CHILD";

void RunOnDisplay() {
    ShownWindow<transparency::TForm1> window;
    ASSERT_TRUE(window.Open(transparency::Form1));
    transparency::TForm1* form = window.form;
    Display* x = window.x;
    const Window viewWindow = window.view;
    const int w = window.width, h = window.height;

    // The top-left corner of the board is orange, the middle lime over the background.
    Rgb corner{}, middle{};
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        corner = WindowPixel(x, viewWindow, 2, 2);
        middle = WindowPixel(x, viewWindow, w / 2, h / 2);
        return corner.r > 180 && corner.b < 80 && middle.g > middle.r + 30;
    })) << corner.r << "," << corner.g << "," << corner.b << " middle " << middle.r << ","
        << middle.g << "," << middle.b;
    EXPECT_GT(form->ZynTorus1->Transformation()->Rotation()->Y(), 0);

    // Opaque: the lit lime alone, much greener than the half-transparent mix.
    form->CBTrans->SelectItem(zyn::tmNone);
    Rgb opaque{};
    EXPECT_TRUE(PumpUntil([&] {
        Application->Idle();
        opaque = WindowPixel(x, viewWindow, w / 2, h / 2);
        return opaque.g > middle.g + 20 && opaque.r + 20 < middle.r;
    })) << opaque.r << "," << opaque.g << "," << opaque.b;

    EXPECT_TRUE(window.MenuBarShown());
    window.Close();
}

// The program's form shown on the display, with its top-level X window, for typing into it.
struct KeyedWindow {
    ShownWindow<transparency::TForm1> shown;
    transparency::TForm1* form = nullptr;
    Window top = 0;

    bool Open() {
        if (!shown.Open(transparency::Form1)) return false;
        form = shown.form;
        top = TopLevelOf(shown.x, shown.view);
        return top != 0;
    }
    void Keys(std::initializer_list<std::pair<KeySym, unsigned>> keys) {
        for (const auto& [sym, state] : keys) zyntest::SendKey(shown.x, top, sym, state);
        DeliverKeys(shown.x);
    }
    void Key(KeySym sym, unsigned state = 0) { Keys({{sym, state}}); }
    // A click into the combo box's text field.
    void ClickIntoCombo() {
        vcl::TComboBox* combo = form->CBTrans;
        const int px = combo->FormLeft() + 10;
        const int py = combo->FormTop() + form->MenuHeight() + combo->Height() / 2;
        zyntest::SendButton(shown.x, top, ButtonPress, px, py);
        zyntest::SendButton(shown.x, top, ButtonRelease, px, py);
        DeliverKeys(shown.x);
    }
    zyn::TZynTransparencyMode Mode() const { return form->SphereAttribs->Transparency(); }
};

void StepThroughTheModes() {
    KeyedWindow w;
    ASSERT_TRUE(w.Open());
    w.ClickIntoCombo();
    ASSERT_EQ(w.form->ActiveControl(), w.form->CBTrans);
    // Down and Up select the next and the previous item, which the blending follows; at
    // either end the selection stays.
    const struct {
        KeySym key;
        int index;
    } steps[] = {{XK_Down, 2}, {XK_Down, 3}, {XK_Up, 2}, {XK_Up, 1}, {XK_Up, 0}, {XK_Up, 0},
                 {XK_Down, 1}, {XK_Down, 2}, {XK_Down, 3}, {XK_Down, 4}, {XK_Down, 4}};
    for (const auto& step : steps) {
        w.Key(step.key);
        EXPECT_EQ(w.form->CBTrans->ItemIndex(), step.index) << XKeysymToString(step.key);
        EXPECT_EQ(w.form->CBTrans->Text(), w.form->CBTrans->Items()->Strings(step.index));
        EXPECT_EQ(static_cast<int>(w.Mode()), step.index);
    }
    // Alt+Down opens the list at the current item: Up moves in the list, Escape closes it
    // and nothing changes; Return picks.
    w.Keys({{XK_Down, Mod1Mask}, {XK_Up, 0}, {XK_Escape, 0}});
    EXPECT_EQ(w.form->CBTrans->ItemIndex(), 4);
    w.Keys({{XK_Down, Mod1Mask}, {XK_Up, 0}, {XK_Up, 0}, {XK_Return, 0}});
    EXPECT_EQ(w.form->CBTrans->ItemIndex(), 2);
    EXPECT_EQ(w.Mode(), zyn::tmAddAlpha);
    EXPECT_TRUE(w.form->Visible());
    w.shown.Close();
}

void KeepRunningOnEscape() {
    KeyedWindow w;
    ASSERT_TRUE(w.Open());
    // The combo box has the focus at start-up; with the slider too, Escape closes nothing.
    ASSERT_EQ(w.form->ActiveControl(), w.form->CBTrans);
    w.Key(XK_Escape);
    ASSERT_TRUE(w.form->Visible());
    w.Key(XK_Tab);
    ASSERT_EQ(w.form->ActiveControl(), w.form->TrbAlpha);
    w.Key(XK_Escape);
    // A key after it shows the Escapes were handled: the slider takes Right.
    w.Key(XK_Right);
    EXPECT_EQ(w.form->TrbAlpha->Position(), 51);
    EXPECT_TRUE(w.form->Visible());
    EXPECT_FALSE(Application->Terminated());
    w.shown.Close();
}

void KeepTheRingOnTheKeys() {
    KeyedWindow w;
    ASSERT_TRUE(w.Open());
    transparency::TForm1* f = w.form;
    int presses = 0;
    f->BtnMaterial->OnClick = [&](TObject*) { ++presses; };
    // Each step: a key (XK_VoidSymbol: a click into the combo box), the control that then
    // has both the keys and the ring, and the presses of the colour button so far.
    constexpr KeySym kClick = XK_VoidSymbol;
    const struct {
        KeySym key;
        unsigned state;
        TControl* focus;
        int presses;
    } steps[] = {
        // Return in the combo box leaves the focus where it is.
        {XK_Return, 0, f->CBTrans, 0}, {XK_Return, 0, f->CBTrans, 0},
        {XK_Tab, 0, f->TrbAlpha, 0}, {XK_Tab, 0, f->BtnMaterial, 0},
        // Return and Space press the focused button.
        {XK_Return, 0, f->BtnMaterial, 1}, {XK_space, 0, f->BtnMaterial, 2},
        // After a click into the combo box and a step through its items, two Tabs lead to
        // the button.
        {kClick, 0, f->CBTrans, 2}, {XK_Down, 0, f->CBTrans, 2},
        {XK_Tab, 0, f->TrbAlpha, 2}, {XK_Tab, 0, f->BtnMaterial, 2},
        {XK_Return, 0, f->BtnMaterial, 3}, {XK_Tab, ShiftMask, f->TrbAlpha, 3},
    };
    ASSERT_EQ(f->ActiveControl(), f->CBTrans);
    EXPECT_EQ(ControlWithRing(f), f->CBTrans);
    int n = 0;
    for (const auto& step : steps) {
        if (step.key == kClick) w.ClickIntoCombo();
        else w.Key(step.key, step.state);
        TControl* keys = f->ActiveControl();
        TControl* ring = ControlWithRing(f);
        EXPECT_EQ(keys, step.focus)
            << "step " << n << ": keys go to " << (keys ? keys->Name() : "the form");
        EXPECT_EQ(ring, step.focus)
            << "step " << n << ": the ring is on " << (ring ? ring->Name() : "nothing");
        EXPECT_EQ(presses, step.presses) << "step " << n;
        ++n;
    }
    w.shown.Close();
}

void RerunOnXvfb() {
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "1024x768x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}

} // namespace

TEST(TransparencyXvfb, BlendsTheSphereOverTheBackgroundInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    RerunOnXvfb();
}

TEST(TransparencyXvfb, UpAndDownInTheComboBoxStepThroughTheModes) {
    if (zyntest::InXvfbChild(kChildVar)) return StepThroughTheModes();
    RerunOnXvfb();
}

TEST(TransparencyXvfb, EscapeClosesNothing) {
    if (zyntest::InXvfbChild(kChildVar)) return KeepRunningOnEscape();
    RerunOnXvfb();
}

TEST(TransparencyXvfb, TheFocusRingIsOnTheControlThatGetsTheKeys) {
    if (zyntest::InXvfbChild(kChildVar)) return KeepTheRingOnTheKeys();
    RerunOnXvfb();
}
