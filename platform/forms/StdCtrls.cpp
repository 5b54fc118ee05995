/*
 * Implements the standard controls (label, button, edit, memo, check box, combo box) with their
 * published properties, default sizes and key handling. TControlStrings is the string list owned
 * by a memo or combo box; it streams itself as a "Strings" list and, on every change, calls back
 * into its control, which refreshes its peer and may raise OnChange. Key handlers run the
 * inherited handler through StaysAfter and go on only when it returns true. Most OnChange and
 * click events are skipped while the component is loading from form text.
 */
#include "forms/StdCtrls.h"

#include <algorithm>
#include <cctype>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace vcl {

namespace {
std::vector<std::string> AlignmentNames() {
    return {"taLeftJustify", "taRightJustify", "taCenter"};
}
std::vector<std::string> ScrollStyleNames() {
    return {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
}
std::vector<std::string> ComboStyleNames() {
    return {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"};
}

// Keys that move the caret within a text field; edit and combo box claim them in WantsKey, and the
// memo adds Return.
bool IsCaretKey(uint16_t Key) {
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_HOME || Key == VK_END ||
           Key == VK_UP || Key == VK_DOWN;
}
} // namespace

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TControlStrings, TStringList)

void TControlStrings::DefineProperties(TFiler* Filer) {
    TStringList::DefineProperties(Filer);
    // The list is written only when it has lines (last argument), and reading replaces any
    // existing lines instead of appending to them.
    Filer->DefineProperty(
        "Strings",
        [this](TReader* Reader) {
            BeginUpdate();
            Clear();
            Reader->ReadListBegin();
            while (!Reader->EndOfList()) Add(Reader->ReadString());
            Reader->ReadListEnd();
            EndUpdate();
        },
        [this](TWriter* Writer) {
            Writer->WriteListBegin();
            for (int i = 0; i < Count(); ++i) Writer->WriteString(Strings(i));
            Writer->WriteListEnd();
        },
        Count() > 0);
}

TComponent* TControlStrings::OwningComponent() const { return FControl; }

void TControlStrings::Changed() {
    TStringList::Changed();
    // Any other owning control gets only the base notification.
    if (auto* memo = dynamic_cast<TMemo*>(FControl)) memo->LinesChanged();
    else if (auto* combo = dynamic_cast<TComboBox*>(FControl)) combo->ItemsChanged();
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TLabel, TGraphicControl, [](TPropertyBuilder<TLabel>& p) {
    p.Enum("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, AlignmentNames(),
           taLeftJustify);
    p.Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true);
    p.Reference("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl,
                TWinControl::StaticClass());
    p.Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent, false);
    p.Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false);
})

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 13;
}

// Returns the uppercased character after the first single "&": "E&xit" gives 'X'. "&&" pairs are
// skipped, and a "&" in last place gives 0 because the loop stops one character early.
char TLabel::Accelerator() const {
    const std::string& c = Caption();
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i] != '&') continue;
        if (c[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c[i + 1])));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TButton, TWinControl, [](TPropertyBuilder<TButton>& p) {
    p.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false);
    p.Bool("Default", &TButton::Default, &TButton::SetDefault, false);
    p.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0);
})

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
    SetTabStop(true);
}

void TButton::Click() {
    // The result is set before the base Click, so OnClick sees it and may overwrite it; buttons
    // not placed on a form, or with result 0, leave modal state alone.
    if (TCustomForm* form = ParentForm(); form && FModalResult != 0)
        form->SetModalResult(FModalResult);
    TWinControl::Click();
}

void TButton::KeyPress(char& Key) {
    // Space clicks only if the button still exists after the inherited KeyPress; because Key is
    // passed by reference, a handler that changes Key also prevents the click.
    if (StaysAfter(this, [&] { TWinControl::KeyPress(Key); }) && Key == ' ') Click();
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TEdit, TWinControl, [](TPropertyBuilder<TEdit>& p) {
    p.Integer("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0);
    p.Bool("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false);
    p.String("Text", &TEdit::Text, &TEdit::SetText);
    p.Event("OnChange", &TEdit::OnChange);
})

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    SetTabStop(true);
    SetColor(clWindow);
}

void TEdit::SetMaxLength(int Value) {
    // Negative values become 0, meaning no limit; lowering the limit cuts the current text, so
    // MaxLength 3 turns "hello" into "hel".
    FMaxLength = std::max(Value, 0);
    if (FMaxLength > 0 && static_cast<int>(Text().size()) > FMaxLength)
        SetText(Text().substr(0, static_cast<size_t>(FMaxLength)));
}

void TEdit::TextChanged() {
    // An over-long text is cut to MaxLength, and this call then returns without raising OnChange
    // itself.
    if (FMaxLength > 0 && static_cast<int>(Text().size()) > FMaxLength) {
        SetText(Text().substr(0, static_cast<size_t>(FMaxLength)));
        return;
    }
    if (!ComponentState().Contains(csLoading)) OnChange(this);
}

bool TEdit::WantsKey(uint16_t Key, TShiftState) const { return IsCaretKey(Key); }

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TMemo, TWinControl, [](TPropertyBuilder<TMemo>& p) {
    p.Object("Lines", &TMemo::Lines, TControlStrings::StaticClass());
    p.Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly, false);
    p.Enum("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars, ScrollStyleNames(), ssNone);
    p.Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, true);
    p.Event("OnChange", &TMemo::OnChange);
})

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner), FLines(std::make_unique<TControlStrings>(this)) {
    FWidth = 185;
    FHeight = 89;
    SetTabStop(true);
    SetColor(clWindow);
}

TMemo::~TMemo() = default;

void TMemo::SetLines(TStrings* Value) {
    if (Value) FLines->Assign(Value);
}

void TMemo::LinesChanged() {
    // Text mirrors the lines; SetText of the control itself would split them again.
    PeerChanged();
    if (!ComponentState().Contains(csLoading)) OnChange(this);
}

bool TMemo::WantsKey(uint16_t Key, TShiftState Shift) const {
    // Return is claimed only with no modifier held; Shift+Return and the like are not wanted by
    // the memo.
    return IsCaretKey(Key) || (Key == VK_RETURN && Shift.Empty());
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TCheckBox, TWinControl, [](TPropertyBuilder<TCheckBox>& p) {
    p.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false);
})

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 97;
    FHeight = 17;
    SetTabStop(true);
}

void TCheckBox::SetChecked(bool Value) {
    // Assigning the current value does nothing; a real change raises the base Click (not this
    // class's toggling Click, which would recurse), except while loading.
    if (Value == FChecked) return;
    FChecked = Value;
    PeerChanged();
    if (!ComponentState().Contains(csLoading)) TWinControl::Click();
}

void TCheckBox::Click() { SetChecked(!FChecked); }

void TCheckBox::KeyPress(char& Key) {
    // Same rule as the button: Space toggles only if the box survives the inherited KeyPress and
    // Key is still a space.
    if (StaysAfter(this, [&] { TWinControl::KeyPress(Key); }) && Key == ' ') Click();
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TComboBox, TWinControl, [](TPropertyBuilder<TComboBox>& p) {
    p.Integer("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount, 8);
    p.Object("Items", &TComboBox::Items, TControlStrings::StaticClass());
    p.Integer("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex, -1);
    p.Enum("Style", &TComboBox::Style, &TComboBox::SetStyle, ComboStyleNames(), csDropDown);
    p.String("Text", &TComboBox::Text, &TComboBox::SetText);
    p.Event("OnChange", &TComboBox::OnChange);
})

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TControlStrings>(this)) {
    FWidth = 145;
    FHeight = 21;
    SetTabStop(true);
    SetColor(clWindow);
}

TComboBox::~TComboBox() = default;

void TComboBox::SetItems(TStrings* Value) {
    if (Value) FItems->Assign(Value);
}

void TComboBox::SetItemIndex(int Value) {
    // Out-of-range values clear the selection instead of throwing: 5 with three items gives -1.
    // With -1 the displayed Text is kept.
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    FItemIndex = Value;
    if (Value >= 0) SetText(FItems->Strings(Value));
    PeerChanged();
}

void TComboBox::SelectItem(int Index) {
    // The user's path: unlike SetItemIndex called from code, it raises OnChange.
    SetItemIndex(Index);
    OnChange(this);
}

void TComboBox::EditText(const std::string& Value) {
    SetText(Value);
    // Typed text selects the item equal to it, or none (-1) when no item matches.
    FItemIndex = FItems->IndexOf(Value);
    PeerChanged();
    OnChange(this);
}

void TComboBox::ItemsChanged() {
    // A selection beyond a shrunk list is dropped, so index 4 after the list drops to three items
    // becomes -1; the Text stays.
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    PeerChanged();
}

bool TComboBox::WantsKey(uint16_t Key, TShiftState) const { return IsCaretKey(Key); }

void TComboBox::DropDown() {
    if (Peer()) Peer()->DropDown();
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (!StaysAfter(this, [&] { TWinControl::KeyDown(Key, Shift); })) return;
    if (Key != VK_UP && Key != VK_DOWN) return;
    // Alt+Down opens the list and Alt+Up does nothing; plain arrows step the selection.
    if (Shift.Contains(ssAlt)) {
        if (Key == VK_DOWN) DropDown();
    } else {
        StepSelection(Key == VK_DOWN ? 1 : -1);
    }
    Key = 0;  // the caller's: the handlers above may have freed the box
}

void TComboBox::StepSelection(int Delta) {
    // Without a selection the step starts from the item the field shows; with neither, either
    // key selects the first item.
    const int current = FItemIndex >= 0 ? FItemIndex : FItems->IndexOf(Text());
    // With items A, B, C, no selection and Text "B", current is 1 and Down selects C. At C, Down
    // clamps to 2, equal to current, so nothing happens. With an empty list, next is 0, which is
    // not below Count, so the check below returns.
    const int next = current < 0 ? 0 : std::clamp(current + Delta, 0, FItems->Count() - 1);
    if (next >= FItems->Count() || next == current) return;
    SelectItem(next);
}

} // namespace vcl
