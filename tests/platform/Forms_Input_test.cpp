/*
 * Checks how keyboard, mouse and wheel input reaches controls on a form. Most tests build an
 * InputForm: a shown form holding a view that takes every key, an edit, and OK and Cancel buttons
 * whose handlers append to one shared log. Each test drives input through the back end's Send
 * helpers and compares the logged order of events with the expected one. Key tests cover key
 * preview, dialog keys, Tab order, menu shortcuts, label accelerators and keys zeroed by a
 * handler. Other tests cover click rules, double clicks, wheel routing, memo wrapping, and value
 * changes in check, up-down and combo boxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Backend.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

using namespace vcl;

namespace {

// A control that, like the 3D view, takes every key itself.
class TKeyHungry : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Holds each key in the order KeyDown receives it, recorded before the base class runs, so a
    // test can check what reached the control itself and not only its OnKeyDown handler.
    std::vector<uint16_t> keys;

protected:
    // Claims every key, Return, Escape and Tab included, so the default and cancel buttons and Tab
    // navigation never take a key from this control.
    bool WantsKey(uint16_t, TShiftState) const override { return true; }
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        keys.push_back(Key);
        TCustomControl::KeyDown(Key, Shift);
    }
};

// Each control is created with the form as its owner, and the destructor only frees the form.
struct InputForm {
    TForm* form = new TForm(nullptr);
    TKeyHungry* view = new TKeyHungry(form);
    TEdit* edit = new TEdit(form);
    TButton* ok = new TButton(form);
    TButton* cancel = new TButton(form);
    // Entries are "ok", "cancel", or the handler's name and the key code in decimal, so 'A' from
    // the form handler logs as "form 65".
    std::vector<std::string> log;

    InputForm() {
        // The constructor argument only names the owner, so each control is parented here to put
        // it on the form.
        for (TControl* c : std::initializer_list<TControl*>{view, edit, ok, cancel})
            c->SetParent(form);
        // Return goes to OK as the default button and Escape to Cancel as the cancel button; the
        // dialog-key test depends on both.
        ok->SetDefault(true);
        cancel->SetCancel(true);
        ok->OnClick = [this](TObject*) { log.push_back("ok"); };
        cancel->OnClick = [this](TObject*) { log.push_back("cancel"); };
        // Zeroing 'X' (88) uses the key up, so with key preview on it never reaches the focused
        // control's handler.
        form->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            log.push_back("form " + std::to_string(key));
            if (key == 'X') key = 0;
        };
        view->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            log.push_back("view " + std::to_string(key));
        };
        edit->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
            log.push_back("edit " + std::to_string(key));
        };
        form->Show();
    }
    ~InputForm() { form->Free(); }
};

} // namespace

// With preview on, the form's handler runs before the view's: 'A' logs "form 65" then "view 65",
// while 'X' is zeroed by the form and stops there. With preview off the form handler is skipped,
// so 'X' reaches the view.
TEST(FormsInput, KeyPreviewLetsTheFormSeeKeysFirst) {
    InputForm f;
    f.form->SetKeyPreview(true);
    SendKeyDown(f.view, 'A', {});
    SendKeyDown(f.view, 'X', {});  // the form swallows it
    EXPECT_EQ(f.log, (std::vector<std::string>{"form 65", "view 65", "form 88"}));

    f.log.clear();
    f.form->SetKeyPreview(false);
    SendKeyDown(f.view, 'X', {});
    EXPECT_EQ(f.log, (std::vector<std::string>{"view 88"}));
}

TEST(FormsInput, ReturnAndEscapeActAsDialogKeysUnlessTheControlWantsThem) {
    InputForm f;
    // The edit does not claim Return or Escape, so they act as dialog keys and click OK and
    // Cancel, and no "edit" entry appears in the log.
    SendKeyDown(f.edit, VK_RETURN, {});
    SendKeyDown(f.edit, VK_ESCAPE, {});
    EXPECT_EQ(f.log, (std::vector<std::string>{"ok", "cancel"}));

    // A view takes Return, Escape and Tab like any key: they reach its handler.
    f.log.clear();
    f.form->SetKeyPreview(true);
    // The view claims both keys, so no button is clicked; in the log VK_RETURN shows as 13 and
    // VK_TAB as 9.
    SendKeyDown(f.view, VK_RETURN, {});
    SendKeyDown(f.view, VK_TAB, {});
    EXPECT_EQ(f.log, (std::vector<std::string>{"form 13", "view 13", "form 9", "view 9"}));
    EXPECT_EQ(f.view->keys, (std::vector<uint16_t>{VK_RETURN, VK_TAB}));
}

TEST(FormsInput, TabMovesTheFocusInTabOrder) {
    InputForm f;
    std::vector<std::string> focus;
    // The tab order is ok (0), cancel (1), edit (2): Tab from ok goes to cancel, Tab from cancel
    // goes to edit, and Shift+Tab from edit goes back to cancel.
    f.edit->SetTabOrder(2);
    f.ok->SetTabOrder(0);
    f.cancel->SetTabOrder(1);
    for (TWinControl* c : std::initializer_list<TWinControl*>{f.edit, f.ok, f.cancel}) {
        // ClassName is "TButton" for both buttons, so the log tells ok and cancel apart only by
        // their place in the sequence; each move logs the exit of the old control before the entry
        // of the new one.
        c->OnEnter = [&focus, c](TObject*) { focus.push_back("enter " + c->ClassName()); };
        c->OnExit = [&focus, c](TObject*) { focus.push_back("exit " + c->ClassName()); };
    }
    f.ok->SetFocus();
    EXPECT_TRUE(f.ok->Focused());
    focus.clear();
    SendKeyDown(f.ok, VK_TAB, {});
    SendKeyDown(f.cancel, VK_TAB, {});
    SendKeyDown(f.edit, VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(focus, (std::vector<std::string>{"exit TButton", "enter TButton", "exit TButton",
                                               "enter TEdit", "exit TEdit", "enter TButton"}));
    EXPECT_TRUE(f.cancel->Focused());
}

TEST(FormsInput, MenuShortcutsComeFirstAndSkipDisabledItems) {
    InputForm f;
    f.form->SetKeyPreview(true);
    auto* menu = new TMainMenu(f.form);
    auto* file = new TMenuItem(f.form);
    auto* save = new TMenuItem(f.form);
    menu->Items()->Add(file);
    file->Add(save);
    save->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
    save->OnClick = [&f](TObject*) { f.log.push_back("save"); };
    f.form->SetMenu(menu);

    // Ctrl+S fires the save item before key preview or the view see the key, so only "save" is
    // logged and the send returns true.
    EXPECT_TRUE(SendKeyDown(f.view, 'S', TShiftState{ssCtrl}));
    file->SetEnabled(false);  // a disabled parent hides the item's shortcut
    // With the parent item disabled the shortcut is not found, so the key takes the normal path
    // (form 83, then view 83) and the send reports false.
    EXPECT_FALSE(SendKeyDown(f.view, 'S', TShiftState{ssCtrl}));
    EXPECT_EQ(f.log, (std::vector<std::string>{"save", "form 83", "view 83"}));
}

TEST(FormsInput, MouseClicksNeedPressAndReleaseInside) {
    InputForm f;
    std::vector<std::string> events;
    f.ok->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                         std::to_string(y) + (s.Contains(ssShift) ? " shift" : ""));
    };
    f.ok->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    f.ok->OnClick = [&](TObject*) { events.push_back("click"); };

    // A click needs a left press and a left release inside the control: the release at x=300 is
    // outside, the lone release has no press before it, and the right-button pair only logs down
    // and up. In the down entries mbLeft prints as 0 and mbRight as 1.
    SendMouseDown(f.ok, mbLeft, TShiftState{ssShift}, 3, 4);
    SendMouseUp(f.ok, mbLeft, {}, 3, 4);
    SendMouseDown(f.ok, mbLeft, {}, 3, 4);
    SendMouseUp(f.ok, mbLeft, {}, 300, 4);  // released outside: no click
    SendMouseUp(f.ok, mbLeft, {}, 3, 4);    // no press before: no click
    SendMouseDown(f.ok, mbRight, {}, 1, 1);
    SendMouseUp(f.ok, mbRight, {}, 1, 1);   // right button: no click
    EXPECT_EQ(events, (std::vector<std::string>{"down 0 3,4 shift", "up", "click", "down 0 3,4",
                                                "up", "up", "down 1 1,1", "up"}));
    EXPECT_TRUE(f.ok->Focused());  // a press focuses a control with a tab stop

    events.clear();
    // A disabled control gets no mouse events at all, not even down or up.
    f.ok->SetEnabled(false);
    SendMouseDown(f.ok, mbLeft, {}, 3, 4);
    SendMouseUp(f.ok, mbLeft, {}, 3, 4);
    EXPECT_TRUE(events.empty());
}

// The second press of two quick ones comes as a double click: its release still clicks, so a
// button pressed twice runs its handler twice.
TEST(FormsInput, EveryClickOfADoubleClickClicks) {
    InputForm f;
    std::vector<std::string> events;
    f.ok->OnClick = [&](TObject*) { events.push_back("click"); };
    f.ok->OnDblClick = [&](TObject*) { events.push_back("double"); };
    f.ok->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) {
        events.push_back(s.Contains(ssDouble) ? "down double" : "down");
    };
    // The first press logs "down" and its release "click". The double click then arrives as a
    // press carrying ssDouble, fires OnDblClick, and its release fires OnClick again.
    SendMouseDown(f.ok, mbLeft, {}, 3, 4);
    SendMouseUp(f.ok, mbLeft, {}, 3, 4);
    SendDblClick(f.ok, mbLeft, {}, 3, 4);
    SendMouseUp(f.ok, mbLeft, {}, 3, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "down double", "double", "click"}));
}

TEST(FormsInput, MemosWrapOnlyWithoutAHorizontalScrollBar) {
    TMemo memo(nullptr);
    // WrapsLines is true only when WordWrap is on and the bars include no horizontal one, so only
    // the first two of the six cases give true. One memo is reused, and each case sets both
    // properties.
    const struct { bool wordWrap; TScrollStyle bars; bool wraps; } cases[] = {
        {true, ssNone, true}, {true, ssVertical, true}, {true, ssHorizontal, false},
        {true, ssBoth, false}, {false, ssNone, false}, {false, ssVertical, false},
    };
    for (const auto& c : cases) {
        memo.SetWordWrap(c.wordWrap);
        memo.SetScrollBars(c.bars);
        EXPECT_EQ(memo.WrapsLines(), c.wraps) << c.wordWrap << " " << c.bars;
    }
}

TEST(FormsInput, ControlsChangeTheirValuesFromInput) {
    InputForm f;
    auto* check = new TCheckBox(f.form);
    check->SetParent(f.form);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    // A left click toggles the check box on and fires OnClick. SetChecked from code fires OnClick
    // too, which makes two clicks in all.
    SendMouseDown(check, mbLeft, {}, 1, 1);
    SendMouseUp(check, mbLeft, {}, 1, 1);
    EXPECT_TRUE(check->Checked());
    check->SetChecked(false);  // from code too, as the class library does
    EXPECT_EQ(clicks, 2);

    auto* edit = new TEdit(f.form);
    edit->SetParent(f.form);
    auto* updown = new TUpDown(f.form);
    updown->SetParent(f.form);
    edit->SetBounds(10, 10, 100, 21);
    updown->SetMin(0);
    updown->SetMax(4);
    updown->SetWrap(true);
    // The association narrows the edit by the up-down's width and puts the up-down against the
    // edit's right edge, so together they still span the edit's original 100 pixels.
    updown->SetAssociate(edit);
    EXPECT_EQ(edit->Width(), 100 - updown->Width());
    EXPECT_EQ(updown->Left(), edit->Left() + edit->Width());
    std::vector<int> seen;
    updown->OnClick = [&](TObject*, TUDBtnType) { seen.push_back(updown->Position()); };
    // With Min 0, Max 4 and Wrap on, five Next clicks give 1, 2, 3, 4 and then wrap to 0, and Prev
    // from 0 wraps to 4. OnClick sees the position after each step, and the edit's text follows
    // it.
    for (int i = 0; i < 5; ++i) updown->ClickButton(btNext);
    updown->ClickButton(btPrev);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0, 4}));
    EXPECT_EQ(edit->Text(), "4");
    updown->SetWrap(false);
    // Without wrap, Next at Max leaves the position at 4.
    updown->ClickButton(btNext);
    EXPECT_EQ(updown->Position(), 4);
}

TEST(FormsInput, LabelAcceleratorsAndTheSpaceBar) {
    InputForm f;
    auto* label = new TLabel(f.form);
    label->SetParent(f.form);
    label->SetCaption("&Name");
    label->SetFocusControl(f.edit);
    auto* other = new TLabel(f.form);
    other->SetParent(f.form);
    other->SetCaption("R&&D");  // no accelerator: "&&" is a plain ampersand
    other->SetFocusControl(f.ok);

    f.cancel->SetFocus();
    // Alt+N matches the label's "&N" accelerator and moves focus from cancel to the label's
    // FocusControl, the edit; "R&&D" has no accelerator, so Alt+D goes unhandled.
    EXPECT_TRUE(SendKeyDown(f.cancel, 'N', TShiftState{ssAlt}));
    EXPECT_TRUE(f.edit->Focused());
    EXPECT_FALSE(SendKeyDown(f.edit, 'D', TShiftState{ssAlt}));
    EXPECT_FALSE(SendKeyDown(f.edit, 'N', {}));  // without Alt it is a plain key
    EXPECT_TRUE(f.edit->Focused());

    f.log.clear();
    // A space key press sent to a button clicks it, as a mouse click would.
    SendKeyPress(f.ok, ' ');
    EXPECT_EQ(f.log, (std::vector<std::string>{"ok"}));
}

TEST(FormsInput, WheelTurnsGoToTheFirstControlThatTakesThem) {
    InputForm f;
    std::vector<std::string> log;
    f.form->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint p, bool& handled) {
        log.push_back("form down " + std::to_string(p.x) + "," + std::to_string(p.y));
        handled = true;
    };
    f.view->SetBounds(10, 20, 50, 50);
    // The view has no wheel handler yet, so the turn goes on to the form, whose handler gets the
    // point in form coordinates: (1,2) in a view placed at (10,20) becomes (11,22).
    EXPECT_TRUE(SendMouseWheel(f.view, {}, -120, 1, 2));
    f.view->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        log.push_back("view " + std::to_string(delta));
        handled = delta > 0;
    };
    // The view now handles only positive turns, so +120 stops at the view and -120 goes on to the
    // form.
    EXPECT_TRUE(SendMouseWheel(f.view, {}, 120, 1, 2));
    EXPECT_TRUE(SendMouseWheel(f.view, {}, -120, 1, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"form down 11,22", "view 120", "view -120",
                                             "form down 11,22"}));
}

TEST(FormsInput, ArrowKeysStepThroughAComboBoxsItems) {
    // Each case: the items, the field's text (selected when it names an item), the keys, the
    // selection and text afterwards and how often OnChange fired.
    const struct {
        std::vector<std::string> items;
        std::string text;
        std::vector<uint16_t> keys;
        int index;
        std::string shown;
        int changes;
    } cases[] = {
        {{"a", "b", "c"}, "b", {VK_DOWN}, 2, "c", 1},
        {{"a", "b", "c"}, "b", {VK_UP, VK_UP, VK_UP}, 0, "a", 1},  // stays at the first
        {{"a", "b", "c"}, "c", {VK_DOWN}, -1, "c", 0},             // and at the last
        {{"a", "b", "c"}, "B", {VK_DOWN}, 2, "c", 1},              // the text names it in any case
        {{"a", "b", "c"}, "typed", {VK_DOWN}, 0, "a", 1},          // no item shown: the first
        {{"a", "b", "c"}, "typed", {VK_UP}, 0, "a", 1},
        {{}, "typed", {VK_DOWN, VK_UP}, -1, "typed", 0},
    };
    for (const auto& c : cases) {
        InputForm f;
        auto* combo = new TComboBox(f.form);
        combo->SetParent(f.form);
        for (const std::string& item : c.items) combo->Items()->Add(item);
        combo->SetText(c.text);
        int changes = 0;
        // OnChange is attached after SetText, so only changes made by the arrow keys are counted:
        // "b" with Down moves to "c" and fires once, while "c" with Down changes nothing and fires
        // nothing.
        combo->OnChange = [&](TObject*) { ++changes; };
        // Arrow keys count as handled even when the selection cannot move or the list is empty.
        for (uint16_t key : c.keys) EXPECT_TRUE(SendKeyDown(combo, key, {})) << key;
        EXPECT_EQ(combo->ItemIndex(), c.index) << c.text;
        EXPECT_EQ(combo->Text(), c.shown) << c.text;
        EXPECT_EQ(changes, c.changes) << c.text;
    }
}

TEST(FormsInput, AKeyTheControlsHandlerSetsToZeroIsUsedUp) {
    // A used-up key goes no further: the back end's own widget never sees it.
    InputForm f;
    f.edit->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
        if (key == 'Z') key = 0;
    };
    // SendKeyDown returns true when the handler zeroed the key, and false for 'Y', which the
    // handler leaves unchanged.
    EXPECT_TRUE(SendKeyDown(f.edit, 'Z', {}));
    EXPECT_FALSE(SendKeyDown(f.edit, 'Y', {}));
}
