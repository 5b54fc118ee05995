// Standard controls: TLabel, TButton, TEdit, TMemo, TCheckBox and TComboBox.
#pragma once

#include <memory>
#include <string>

#include "classes/Strings.h"
#include "forms/Controls.h"

// Xlib defines KeyPress (an event type) as a macro, and a program may include the X11 headers
// first: the macro is set aside for this header and restored at its end.
#pragma push_macro("KeyPress")
#undef KeyPress

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed,
                      csOwnerDrawVariable };

// The lines of a memo or the items of a combo box: a string list that streams its lines as
// "Strings" and tells its control about every change.
class TControlStrings : public TStringList {
    VCL_CLASS(TControlStrings, TStringList)
public:
    explicit TControlStrings(TControl* AControl = nullptr) : FControl(AControl) {}
    void DefineProperties(TFiler* Filer) override;

protected:
    TComponent* OwningComponent() const override;
    void Changed() override;

private:
    TControl* FControl;
};

class TLabel : public TGraphicControl {
    VCL_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent* AOwner);

    // Clicking the label's accelerator (or the label) focuses this control.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value) { FFocusControl = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; PeerChanged(); }
    // The back end sizes an AutoSize label to its text.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; PeerChanged(); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; PeerChanged(); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; PeerChanged(); }
    // The character after the caption's single '&' in upper case (0 when none).
    char Accelerator() const;

private:
    TComponentRef<TWinControl> FFocusControl{this};
    bool FTransparent = false;
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    bool FWordWrap = false;
};

class TButton : public TWinControl {
    VCL_CLASS(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner);

    // Return clicks the default button of the form; Escape its cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; PeerChanged(); }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // A non-zero result is given to the form when the button is clicked (ending ShowModal).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }

    void Click() override;

protected:
    void KeyPress(char& Key) override;  // the space bar clicks

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

class TEdit : public TWinControl {
    VCL_CLASS(TEdit, TWinControl)
public:
    explicit TEdit(TComponent* AOwner);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; PeerChanged(); }
    // Text longer than MaxLength (when not 0) is cut.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;

private:
    bool FReadOnly = false;
    int FMaxLength = 0;
};

class TMemo : public TWinControl {
    VCL_CLASS(TMemo, TWinControl)
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value) { FScrollBars = Value; PeerChanged(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; PeerChanged(); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; PeerChanged(); }
    // Whether long lines wrap at the right edge: WordWrap, unless a horizontal scroll bar
    // scrolls them into view instead.
    bool WrapsLines() const {
        return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth;
    }
    TNotifyEvent OnChange;

    // The lines changed (from code or from the user's editing).
    void LinesChanged();

protected:
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;

private:
    std::unique_ptr<TControlStrings> FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FReadOnly = false;
    bool FWordWrap = true;
};

class TCheckBox : public TWinControl {
    VCL_CLASS(TCheckBox, TWinControl)
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    // A change of the check mark fires OnClick, from code as from the user.
    void SetChecked(bool Value);
    // The user's click toggles the mark (and so fires OnClick once).
    void Click() override;

protected:
    void KeyPress(char& Key) override;  // the space bar toggles

private:
    bool FChecked = false;
};

class TComboBox : public TWinControl {
    VCL_CLASS(TComboBox, TWinControl)
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value);
    // -1 when no item is selected; setting it shows the item's text (no OnChange).
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value) { FStyle = Value; PeerChanged(); }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }

    // The user picked an item from the list: it becomes the selection; OnChange fires.
    void SelectItem(int Index);
    // The user typed text: the selection is the item with that text (without regard to
    // case), or none; OnChange fires.
    void EditText(const std::string& Value);
    void ItemsChanged();
    // Shows the list of items for the user to pick from (FLTK); headless there is none.
    void DropDown();

    TNotifyEvent OnChange;

protected:
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;
    // Up and Down select the previous and the next item (as a pick: OnChange fires) and
    // Alt+Down drops the list; the key is used up.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    // Selects the item Delta places after (before) the current one, within the list.
    void StepSelection(int Delta);

    std::unique_ptr<TControlStrings> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
};

} // namespace vcl

#pragma pop_macro("KeyPress")
