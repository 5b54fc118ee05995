/*
 * Implements the menu tree. Each TMenuItem keeps an ordered list of sub-items and a pointer back
 * to its parent, and each TMenu holds an ownerless root item whose sub-items are the top-level
 * entries. Setters that change what is shown call Changed, which climbs to the root, finds the
 * menu and, unless the item is loading, has the menu tell the back end to refresh the bar of the
 * form showing it. Shortcut lookup walks the tree depth first, and Click runs AutoCheck before
 * OnClick.
 */
#include "forms/Menus.h"

#include <algorithm>

#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "sysutils/Exceptions.h"

namespace vcl {

// Each lone "&" is dropped and "&&" yields one "&": "Save &As" gives "Save As", "R&&D" gives
// "R&D", and a trailing "&" is dropped.
std::string StripHotkey(const std::string& Caption) {
    std::string r;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            if (i + 1 < Caption.size() && Caption[i + 1] == '&') r += '&', ++i;
            continue;
        }
        r += Caption[i];
    }
    return r;
}

VCL_IMPLEMENT_CLASS_PROPS(TMenuItem, TComponent, [](TPropertyBuilder<TMenuItem>& p) {
    p.String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    p.Bool("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck, false);
    p.Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false);
    p.Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true);
    p.Integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, 0);
    p.Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false);
    p.Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, 0);
    p.Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true);
    p.Event("OnClick", &TMenuItem::OnClick);
})

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Unlinks on both sides, so neither the parent's list nor any child's FParent keeps this pointer;
// after Destroying has run, FParent is null and FItems is empty, so both steps do nothing.
TMenuItem::~TMenuItem() {
    if (FParent) FParent->Remove(this);
    for (TMenuItem* item : FItems) item->FParent = nullptr;
}

void TMenuItem::Destroying() {
    TComponent::Destroying();
    if (FParent) FParent->Remove(this);
    // Sub-items belong to their owner, which frees them; here they only lose their parent.
    for (TMenuItem* item : std::vector<TMenuItem*>(FItems)) Remove(item);
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    // Walking up from this rejects inserting an item into itself or into one of its own ancestors,
    // which would form a cycle; the next check rejects an item already in some list.
    for (TMenuItem* p = this; p; p = p->FParent)
        if (p == Item) throw EInvalidOperation("Menu inserted twice");
    if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
    // Index may equal Count, which appends; Add relies on this.
    if (Index < 0 || Index > Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Item->FParent = nullptr;
    Changed();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Only a menu's root item has FMenu set, so an item whose chain of parents ends outside any menu
// gives nullptr.
TMenu* TMenuItem::Menu() const {
    const TMenuItem* root = this;
    while (root->FParent) root = root->FParent;
    return root->FMenu;
}

std::string TMenuItem::PlainCaption() const { return StripHotkey(FCaption); }

void TMenuItem::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    Changed();
}

void TMenuItem::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    // Radio groups span only the siblings under one parent.
    if (Value && FRadioItem) UncheckGroup();
    Changed();
}

void TMenuItem::UncheckGroup() {
    if (!FParent) return;
    // Siblings are unchecked through their fields, not SetChecked, so they raise no Changed of
    // their own; the caller's single Changed covers the group.
    for (TMenuItem* sibling : FParent->FItems)
        if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex)
            sibling->FChecked = false;
}

void TMenuItem::SetRadioItem(bool Value) {
    if (Value == FRadioItem) return;
    FRadioItem = Value;
    if (FChecked && FRadioItem) UncheckGroup();
    Changed();
}

void TMenuItem::SetGroupIndex(uint8_t Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    // Moving a checked radio item into another group unchecks that group's other radio siblings.
    if (FChecked && FRadioItem) UncheckGroup();
}

void TMenuItem::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void TMenuItem::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
    if (Value == FShortCut) return;
    FShortCut = Value;
    Changed();
}

void TMenuItem::Click() {
    // A disabled item ignores clicks. With AutoCheck, a radio item always ends checked (its
    // siblings are cleared), while a plain item toggles.
    if (!FEnabled) return;
    if (FAutoCheck) SetChecked(FRadioItem ? true : !FChecked);
    OnClick(this);
}

void TMenuItem::Changed() {
    // While the item is loading, its property changes are not passed on, so reading form text does
    // not refresh the bar once per property.
    if (TMenu* menu = Menu(); menu && !ComponentState().Contains(csLoading)) menu->Changed();
}

TComponent* TMenuItem::GetParentComponent() const {
    // A top-level item names the menu, not the invisible root, as its parent, so form text nests
    // it directly under the menu.
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    if (FParent) FParent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(Value)) menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(Value)) item->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
    for (TMenuItem* item : FItems) Proc(item);
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TMenu, TComponent)

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {
    // The root has no owner, so the destructor frees it; FMenu on the root is what lets
    // TMenuItem::Menu find this menu.
    FItems->FMenu = this;
}

TMenu::~TMenu() { FItems->Free(); }

void TMenu::Destroying() {
    TComponent::Destroying();
    // A form that still shows this menu drops it, so the form keeps no pointer to the freed menu.
    if (auto* form = dynamic_cast<TCustomForm*>(FForm); form && form->Menu() == this)
        form->SetMenu(nullptr);
    FForm = nullptr;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    FItems->GetChildren(Proc, Root);
}

namespace {
// Depth first, in item order; the first match wins. A disabled or hidden item is skipped together
// with its whole subtree. A separator is never returned, but its sub-items are still searched.
TMenuItem* FindShortCut(TMenuItem* Item, TShortCut ShortCut) {
    for (int i = 0; i < Item->Count(); ++i) {
        TMenuItem* child = Item->Items(i);
        if (!child->Enabled() || !child->Visible()) continue;
        if (child->ShortCut() == ShortCut && !child->IsLine()) return child;
        if (TMenuItem* found = FindShortCut(child, ShortCut)) return found;
    }
    return nullptr;
}
} // namespace

TMenuItem* TMenu::FindItem(TShortCut ShortCut) const {
    // Shortcut 0 means none, so items without a shortcut can never match.
    return ShortCut == 0 ? nullptr : FindShortCut(FItems, ShortCut);
}

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift) {
    TMenuItem* item = FindItem(vcl::ShortCut(Key, Shift));
    if (!item) return false;
    item->Click();
    return true;
}

void TMenu::Changed() {
    // Only a form whose current menu is this one is refreshed.
    if (auto* form = dynamic_cast<TCustomForm*>(FForm); form && form->Menu() == this)
        Backend().MenuChanged(form);
}

VCL_IMPLEMENT_CLASS(TMainMenu, TMenu)
TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

} // namespace vcl
