// Menus: TMainMenu and TMenuItem (captions with & accelerators, separators "-", check marks,
// radio groups by GroupIndex, shortcuts, enabled and visible states).
#pragma once

#include <string>
#include <vector>

#include "classes/Component.h"
#include "classes/Events.h"
#include "forms/Input.h"

namespace vcl {

class TMenu;

class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // A caption of "-" makes the item a separator line.
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the other radio items of its group in the same menu.
    void SetChecked(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    // Clicking an item that AutoCheck marks toggles its check (radio items: checks it).
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const;   // EListError when out of range
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    int IndexOf(const TMenuItem* Item) const;
    // The menu this item belongs to (through its parents), or nullptr.
    TMenu* Menu() const;
    // The caption without the & accelerator marks ("&&" stays one "&").
    std::string PlainCaption() const;

    // Runs the item as a user's choice: AutoCheck, then OnClick.
    virtual void Click();

    TNotifyEvent OnClick;

    // Streaming: items are written nested in their parent item or menu.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void Destroying() override;

private:
    friend class TMenu;
    void Changed();
    void UncheckGroup();

    std::string FCaption;
    bool FChecked = false;
    bool FRadioItem = false;
    uint8_t FGroupIndex = 0;
    bool FEnabled = true;
    bool FVisible = true;
    bool FAutoCheck = false;
    TShortCut FShortCut = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;
    std::vector<TMenuItem*> FItems;
};

class TMenu : public TComponent {
    VCL_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The invisible root whose sub-items are the menu's top-level items.
    TMenuItem* Items() const { return FItems; }
    // The enabled, visible item (with enabled parents) whose shortcut is ShortCut.
    TMenuItem* FindItem(TShortCut ShortCut) const;
    // Runs the item of a shortcut; true when one ran.
    bool IsShortCut(uint16_t Key, TShiftState Shift);
    // Called when an item changes (the form's menu bar follows).
    void Changed();
    // The form that shows this menu (set by the form's SetMenu).
    void SetForm(TComponent* Form) { FForm = Form; }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void Destroying() override;

private:
    TMenuItem* FItems;
    TComponent* FForm = nullptr;
};

class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu, TMenu)
public:
    explicit TMainMenu(TComponent* AOwner);
};

// Removes the & accelerator marks of a caption ("&&" becomes "&").
std::string StripHotkey(const std::string& Caption);

} // namespace vcl
