/*
 * Implements the form and application layer over a pluggable back end. Forms load their layout
 * from a text resource, bind named fields and fire OnCreate once. They then move through show,
 * activate, close and free, calling user handlers at each step. Because any handler may free the
 * form, each step holds it and checks Going() before going on. TApplication runs the message loop
 * that ShowModal and Run share, and frees released forms later through a posted action. TScreen
 * tracks the active form and maps cursor indices to handles, and ShellOpen hands files or
 * addresses to xdg-open in a separate process.
 */
#include "forms/Forms.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "sysutils/Exceptions.h"

// Passed to posix_spawnp so the launched opener inherits this process's environment.
extern char** environ;

namespace vcl {

// Global instances, created during static initialisation, that every form consults for the main
// form, the active form and the screen size.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// The done flag makes repeated calls harmless, so explicit calls and the static initialiser below
// may both run.
void RegisterFormsClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    for (TClass c : {TControl::StaticClass(), TWinControl::StaticClass(),
                     TCustomControl::StaticClass(), TGraphicControl::StaticClass(),
                     TCustomForm::StaticClass(), TForm::StaticClass(), TMenu::StaticClass(),
                     TMainMenu::StaticClass(), TMenuItem::StaticClass(), TLabel::StaticClass(),
                     TButton::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(),
                     TCheckBox::StaticClass(), TComboBox::StaticClass(), TPanel::StaticClass(),
                     TBevel::StaticClass(), TImage::StaticClass(), TShape::StaticClass(),
                     TTrackBar::StaticClass(), TUpDown::StaticClass(),
                     TProgressBar::StaticClass(), TOpenDialog::StaticClass(),
                     TSaveDialog::StaticClass(), TColorDialog::StaticClass()})
        RegisterClass(c);
}

namespace {
// Runs the registration when this translation unit is initialised, before any form is streamed.
const bool kFormsClassesRegistered = (RegisterFormsClasses(), true);
}

namespace {

std::vector<std::string> BorderStyleNames() {
    return {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
}
std::vector<std::string> PositionNames() {
    return {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
            "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};
}
std::vector<std::string> BorderIconNames() {
    return {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
}

// One field table per form class, filled by RegisterFields and read by BindFields after a resource
// is loaded.
std::map<TClass, std::vector<TFieldInfo>>& FieldTables() {
    static std::map<TClass, std::vector<TFieldInfo>> tables;
    return tables;
}

// Walks from the form's own class up through every ancestor class, so fields declared on base form
// classes are bound as well. Each field gets the component of the same name among those the form
// owns.
void BindFields(TCustomForm* Form) {
    for (TClass c = Form->ClassType(); c; c = c->parent) {
        auto it = FieldTables().find(c);
        if (it == FieldTables().end()) continue;
        for (const TFieldInfo& f : it->second) f.assign(Form, Form->FindComponent(f.name));
    }
}

// A menu bar is as high as FLTK's default menu bar.
constexpr int kMenuBarHeight = 25;

// A null menu, or a menu whose top-level items are all hidden, reports false.
bool HasVisibleItems(const TMainMenu* Menu) {
    for (int i = 0; Menu && i < Menu->Items()->Count(); ++i)
        if (Menu->Items()->Items(i)->Visible()) return true;
    return false;
}

} // namespace

// Entries accumulate, so calling this twice for one class appends to its table rather than
// replacing it.
void RegisterFields(TClass FormClass, std::vector<TFieldInfo> Fields) {
    auto& table = FieldTables()[FormClass];
    for (auto& f : Fields) {
        // Registering the field's class lets the reader create components of that class from the
        // resource text.
        RegisterFieldClass(FormClass, f.fieldClass);
        table.push_back(std::move(f));
    }
}

bool ReadFormResource(TCustomForm* Form) {
    const std::string name = Form->ResourceName();
    const char* text = FindFormResource(name);
    // A class-style name also matches a resource named without its leading letter, e.g.
    // "TMainForm" falls back to "MainForm"; a one-letter name is not stripped.
    if (!text && name.size() > 1 && (name[0] == 'T' || name[0] == 't'))
        text = FindFormResource(name.substr(1));
    if (!text) return false;
    // Fields are bound only after the whole text is read, so every named component already exists.
    ReadComponentFromText(Form, text);
    BindFields(Form);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TCustomForm

VCL_IMPLEMENT_CLASS_PROPS(TCustomForm, TWinControl, [](TPropertyBuilder<TCustomForm>& p) {
    p.Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
    p.Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
    p.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
           BorderStyleNames(), bsSizeable);
    p.Set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
          BorderIconNames(), 7);
    p.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition, PositionNames(),
           poDesigned);
    p.Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false);
    p.Reference("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu, TMainMenu::StaticClass());
    p.Reference("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl,
                TWinControl::StaticClass());
    p.Event("OnCreate", &TCustomForm::OnCreate);
    p.Event("OnDestroy", &TCustomForm::OnDestroy);
    p.Event("OnShow", &TCustomForm::OnShow);
    p.Event("OnHide", &TCustomForm::OnHide);
    p.Event("OnActivate", &TCustomForm::OnActivate);
    p.Event("OnDeactivate", &TCustomForm::OnDeactivate);
    p.Event("OnPaint", &TCustomForm::OnPaint);
    p.Event("OnClose", &TCustomForm::OnClose);
    p.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
})

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    // Forms start hidden at the origin with a 320x240 size until a resource or caller changes it.
    TControl::SetVisible(false);
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm() = default;

// Runs at most once per form. A resource that sets Visible is honoured only after OnCreate.
void TCustomForm::InitForm() {
    if (FCreated) return;
    ReadFormResource(this);
    FCreated = true;
    const TComponentHold hold(this);
    OnCreate(this);
    if (Going()) return;
    if (Visible()) {
        // The flag is cleared first because SetVisible returns early when the value is unchanged,
        // so Show would otherwise do nothing.
        TControl::SetVisible(false);
        Show();
    }
}

void TCustomForm::Destroying() {
    // Runs again when an owner that is being freed frees this form: OnDestroy fires once.
    if (FCreated && !ComponentState().Contains(csDestroying)) OnDestroy(this);
    // Drops every link to this form: the screen's active form, its focused control, and the menu,
    // which is told it no longer belongs to a form.
    if (Screen && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
    FActiveControl = nullptr;
    if (FMenu) {
        FMenu->SetForm(nullptr);
        RemoveFreeNotification(FMenu);
        FMenu = nullptr;
    }
    TWinControl::Destroying();
}

// Clears references to a menu or focused control that is being freed, so neither is used after it
// goes.
void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FMenu) SetMenu(nullptr);
    if (AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    // When streaming the form itself, owned components that have no parent (such as menus) are
    // reported before the controls TWinControl reports.
    if (Root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (!Components(i)->HasParent()) Proc(Components(i));
    TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (Value == FMenu) return;
    // The client area keeps its size; the window grows or shrinks by the menu bar.
    const int oldClientHeight = ClientHeight();
    if (FMenu) {
        FMenu->SetForm(nullptr);
        RemoveFreeNotification(FMenu);
    }
    FMenu = Value;
    if (FMenu) {
        FMenu->SetForm(this);
        FreeNotification(FMenu);
    }
    Backend().MenuChanged(this);
    const TComponentHold hold(this);  // OnResize may free the form
    SetClientHeight(oldClientHeight);
    Realign();
}

// The bar takes space only when the menu has a visible top-level item.
int TCustomForm::MenuHeight() const { return HasVisibleItems(FMenu) ? kMenuBarHeight : 0; }

TRect TCustomForm::ClientRect() const {
    // The height never goes negative: a 20-pixel form with a 25-pixel bar has a client height of
    // 0.
    return {0, 0, FWidth, std::max(FHeight - MenuHeight(), 0)};
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (Control == FActiveControl) return;
    // Controls on another form are ignored, leaving the focus unchanged.
    if (Control && Control->ParentForm() != this) return;
    TWinControl* old = FActiveControl;
    FActiveControl = Control;
    // While loading, only the reference is recorded, and no OnExit or OnEnter runs.
    if (ComponentState().Contains(csLoading)) return;
    if (old) {
        // OnExit may free the form or the control taking the focus, or move the focus
        // elsewhere: then no control is entered.
        const TComponentHold form(this), entering(Control);
        old->DoExit();
        if (Going() || FActiveControl != Control || (Control && Control->Going())) return;
    }
    if (!Control) return;
    const TComponentHold entering(Control);  // OnEnter may free it, or the form
    Control->DoEnter();
    if (Control->Peer()) Control->Peer()->SetFocus();
}

// Clears the focus when the control being destroyed is the focused control or any of its parents.
void TCustomForm::ControlDestroying(TControl* Control) {
    for (TWinControl* c = FActiveControl; c; c = c->Parent()) {
        if (c == Control) {
            FActiveControl = nullptr;
            break;
        }
    }
}

void TCustomForm::SetVisible(bool Value) {
    if (Value == Visible()) return;
    // The handlers its windows, its placing and its layout run may free the form.
    const TComponentHold hold(this);
    if (Value) {
        // Showing goes in this order: handle, placement, visibility, then OnShow. Hiding runs
        // OnHide first and deactivates last.
        HandleNeeded();
        PlaceOnScreen();
        TWinControl::SetVisible(true);
        OnShow(this);
    } else {
        // A form freed by its OnHide goes, which hides it.
        OnHide(this);
        if (Going()) return;
        TWinControl::SetVisible(false);
        if (FActive) Deactivate();
    }
}

// Placement happens only on the first show, so later shows keep wherever the form was moved.
void TCustomForm::PlaceOnScreen() {
    if (FPlaced) return;
    FPlaced = true;
    const TCustomForm* centerOn = nullptr;
    if (FPosition == poMainFormCenter) centerOn = Application->MainForm();
    if (FPosition == poOwnerFormCenter) {
        // A form the application owns centres on the main form.
        centerOn = dynamic_cast<const TCustomForm*>(Owner());
        if (!centerOn && Application) centerOn = Application->MainForm();
    }
    // A form never centres on itself; a main form with poMainFormCenter centres on the screen
    // instead.
    if (centerOn == this) centerOn = nullptr;
    int l = FLeft, t = FTop;
    if (centerOn) {
        // E.g. a main form at (100, 50) sized 800x600 and a 400x300 form give l = 100 + 200 = 300
        // and t = 50 + 150 = 200.
        l = centerOn->Left() + (centerOn->Width() - FWidth) / 2;
        t = centerOn->Top() + (centerOn->Height() - FHeight) / 2;
    } else if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
               FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        l = (Screen->Width() - FWidth) / 2;
        t = (Screen->Height() - FHeight) / 2;
    }
    // Negative coordinates are clamped to 0, so a form larger than its centre target stays on
    // screen at the top left.
    SetBounds(std::max(l, 0), std::max(t, 0), FWidth, FHeight);
}

void TCustomForm::Show() {
    // A form freed by its OnShow is not brought forward or activated.
    const TComponentHold hold(this);
    SetVisible(true);
    if (Going()) return;
    if (Peer()) Peer()->BringToFront();
    Activate();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Activate() {
    if (FActive) return;
    // The previous form's OnDeactivate may free this form, which is then not activated.
    const TComponentHold hold(this);
    // Only one form is active at a time: the previous one is deactivated first.
    TCustomForm* previous = Screen->ActiveForm();
    if (previous && previous != this) previous->Deactivate();
    if (Going()) return;
    FActive = true;
    Screen->SetActiveForm(this);
    // Headless, nothing else can take the focus: a form that shows makes the application
    // active. The FLTK back end follows the window manager's focus instead.
    if (Backend().IsHeadless()) Application->SetActive(true);
    // With nothing focused yet, the first tab stop in tab order takes the focus.
    if (!FActiveControl) SelectNext(true);
    OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (!FActive) return;
    FActive = false;
    // The screen is cleared only if it still names this form, so a form activated meanwhile is not
    // undone.
    if (Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
    OnDeactivate(this);
}

void TCustomForm::Close() {
    // A modal form only records mrCancel; the ShowModal loop then runs the close query and hides
    // it.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    // Captured before QueryClose, whose handlers may free the form and so clear the main form.
    const bool mainForm = Application->MainForm() == this;
    const TComponentHold hold(this);
    const TCloseAction action = QueryClose();
    if (Going()) {
        // Its handlers freed the form, which closes it; the main form so still ends the
        // application.
        if (mainForm) Application->Terminate();
        return;
    }
    if (action == caNone) return;
    // Closing the main form ends the application whatever action the handler chose, unless it
    // chose caNone.
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
    } else if (action == caFree) {
        Hide();
        Release();
    } else {
        Hide();
    }
}

// OnCloseQuery, then OnClose: the action, caNone when the form may not close. A handler may
// free the form, which closes it: OnClose then does not run, and the caller, holding the form,
// sees it Going().
TCloseAction TCustomForm::QueryClose() {
    const TComponentHold hold(this);
    bool canClose = true;
    OnCloseQuery(this, canClose);
    if (!canClose || Going()) return caNone;
    TCloseAction action = caHide;
    OnClose(this, action);
    return action;
}

TModalResult TCustomForm::ShowModal() {
    // Also refuses a disabled form or one already modal, so loops are never nested on one form.
    if (Visible() || !Enabled() || FModal)
        throw EInvalidOperation("Cannot make a visible window modal");
    // A handler may free the form while it is shown: the loop ends with the result it was
    // closing with, or mrCancel.
    const TComponentHold hold(this);
    // The form that was active gets the focus back, unless a handler freed it meanwhile: it is
    // watched, not held, so what the user deletes during the dialog goes at once.
    TComponentRef<TCustomForm> previous{this};
    // Taken before Show, since Show makes this form the active one.
    previous = Screen->ActiveForm();
    FModal = true;
    FModalResult = mrNone;
    TModalResult closing = mrCancel;
    Show();
    try {
        while (!Going()) {
            if (FModalResult != mrNone) {
                // The form may refuse to close, which continues the modal loop.
                closing = FModalResult;
                if (QueryClose() != caNone || Going()) break;
                FModalResult = mrNone;
                closing = mrCancel;
            }
            if (Application->Terminated()) {
                FModalResult = mrCancel;
                break;
            }
            // Nothing can ever end the loop (headless, no pending message, idle done).
            if (!Application->HandleMessage() && FModalResult == mrNone) FModalResult = mrCancel;
        }
    } catch (...) {
        // A throwing handler still leaves the form hidden and no longer modal, unless it was
        // freed; the exception then propagates to the caller.
        if (!Going()) {
            FModal = false;
            Hide();
        }
        throw;
    }
    // A freed form can no longer be read, so the result it was closing with is returned.
    const TModalResult result = Going() ? closing : FModalResult;
    if (!Going()) {
        FModal = false;
        Hide();
    }
    if (previous && previous != this) previous->Activate();
    return result;
}

// Freeing is deferred to the message loop, so a handler may release its own form safely.
void TCustomForm::Release() { Application->ReleaseLater(this); }

namespace {
// The label whose accelerator is Alt+Key and that names a control to focus.
TLabel* FindAccelerator(TWinControl* Parent, uint16_t Key) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        // Hidden or disabled controls and everything inside them are skipped; the first match in
        // depth-first control order wins.
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* label = dynamic_cast<TLabel*>(c);
            label && label->FocusControl() && label->Accelerator() == Key)
            return label;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TLabel* found = FindAccelerator(w, Key)) return found;
    }
    return nullptr;
}
} // namespace

bool TCustomForm::IsShortCut(uint16_t Key, TShiftState Shift) {
    // Menu shortcuts take precedence over label accelerators.
    if (FMenu && FMenu->IsShortCut(Key, Shift)) return true;
    // Only Alt alone with a key code from '0' to 'Z' is tried as an accelerator.
    if (Shift == TShiftState{ssAlt} && Key >= '0' && Key <= 'Z') {
        TLabel* label = FindAccelerator(this, Key);
        if (label && label->FocusControl()->CanFocus()) {
            label->FocusControl()->SetFocus();
            return true;
        }
    }
    return false;
}

namespace {
template <class Pred>
TButton* FindButton(TWinControl* Parent, Pred pred) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        // Searches depth first in control order, skipping hidden or disabled controls and their
        // contents; the first button that satisfies the predicate is returned.
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* b = dynamic_cast<TButton*>(c); b && pred(b)) return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(w, pred)) return b;
    }
    return nullptr;
}

void CollectTabStops(TWinControl* Parent, std::vector<TWinControl*>& list) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < Parent->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i)); w && w->Visible() && w->Enabled())
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(), [](TWinControl* a, TWinControl* b) {
        // A negative tab order sorts last. The stable sort keeps control order among equal values,
        // so orders 2, -1, 0 are visited as 0, 2, -1.
        const int ta = a->TabOrder() < 0 ? 0x7FFFFFFF : a->TabOrder();
        const int tb = b->TabOrder() < 0 ? 0x7FFFFFFF : b->TabOrder();
        return ta < tb;
    });
    for (TWinControl* w : children) {
        if (w->TabStop()) list.push_back(w);
        // Children are always searched, even inside containers that are not tab stops themselves,
        // and each follows its parent in the list.
        CollectTabStops(w, list);
    }
}
} // namespace

bool TCustomForm::DialogKey(uint16_t Key, TShiftState Shift) {
    if (Key == VK_RETURN && Shift.Empty()) {
        // A focused button takes Return itself; otherwise the default button does.
        TButton* target = dynamic_cast<TButton*>(FActiveControl);
        if (!target) target = FindButton(this, [](TButton* b) { return b->Default(); });
        if (!target) return false;
        target->Click();
        return true;
    }
    if (Key == VK_ESCAPE && Shift.Empty()) {
        TButton* target = FindButton(this, [](TButton* b) { return b->Cancel(); });
        if (!target) return false;
        target->Click();
        return true;
    }
    // Tab and Shift+Tab move the focus forward and back; combinations with Ctrl or Alt are left to
    // other handlers.
    if (Key == VK_TAB && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
        SelectNext(!Shift.Contains(ssShift));
        return true;
    }
    return false;
}

void TCustomForm::SelectNext(bool Forward) {
    std::vector<TWinControl*> list;
    CollectTabStops(this, list);
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), FActiveControl);
    size_t index;
    // With no focused control in the list, forward starts at the first stop and backward at the
    // last. Otherwise the index wraps: with three stops, backward from index 0 gives (0 + 3 - 1) %
    // 3 = 2.
    if (it == list.end()) index = Forward ? 0 : list.size() - 1;
    else if (Forward) index = (static_cast<size_t>(it - list.begin()) + 1) % list.size();
    else index = (static_cast<size_t>(it - list.begin()) + list.size() - 1) % list.size();
    SetActiveControl(list[index]);
}

VCL_IMPLEMENT_CLASS(TForm, TCustomForm)
TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---------------------------------------------------------------------------------------------
// TApplication

VCL_IMPLEMENT_CLASS(TApplication, TComponent)

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FTitle(program_invocation_short_name) {}
TApplication::~TApplication() = default;

void TApplication::Initialize() {}

// Forgets a main form or a pending release that is being freed elsewhere, so neither is used
// afterwards.
void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FMainForm) FMainForm = nullptr;
    FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), AComponent), FReleased.end());
}

void TApplication::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (Value) OnActivate(this);
    else OnDeactivate(this);
}

THandle TApplication::Handle() const {
    // Zero when there is no main form or its window has no handle yet.
    return FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : 0;
}

bool TApplication::Idle() {
    // The handler clears done to ask for more idle calls before the loop waits.
    bool done = true;
    OnIdle(this, done);
    return done;
}

// Drains everything pending without waiting or running idle handlers.
void TApplication::ProcessMessages() {
    while (Backend().ProcessMessages()) {
    }
}

// Returns whether the loop should go on. It handles one message if there is one, otherwise runs
// idle; it waits only when idle is done and nothing is pending. Headless, with nothing queued, it
// returns false because nothing more can arrive.
bool TApplication::HandleMessage() {
    if (FTerminated) return false;
    if (Backend().ProcessMessage()) return true;
    if (!Idle()) return !FTerminated;
    if (FTerminated) return false;
    if (Backend().HasMessages()) return true;
    if (Backend().IsHeadless()) return false;
    Backend().WaitMessage();
    return !FTerminated;
}

void TApplication::Run() {
    // Shows the main form if the caller has not, then loops until terminated or until nothing more
    // can arrive.
    if (FMainForm && !FMainForm->Visible()) FMainForm->Show();
    SetActive(true);
    while (!FTerminated) {
        try {
            if (!HandleMessage()) break;
        } catch (...) {
            // An exception from one message is reported and the loop continues with the next.
            HandleException(this);
        }
    }
}

void TApplication::HandleException(TObject*) {
    // Meaningful only inside a catch block; called elsewhere, there is no current exception and it
    // returns at once.
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        if (OnException) OnException(this, e);
        else ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::string message = E.what();
    // A period is appended when the last byte sorts above '.', so "Access denied" becomes "Access
    // denied." while text ending in '.', '!' or a space is left as is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    MessageBox(message, FTitle, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
    // An empty caption falls back to the application title.
    return Backend().MessageBox(Text, Caption.empty() ? FTitle : Caption, Flags);
}

void TApplication::ReleaseLater(TCustomForm* Form) {
    // A null form or one already queued is ignored, so one form is never freed twice.
    if (!Form || std::find(FReleased.begin(), FReleased.end(), Form) != FReleased.end()) return;
    FReleased.push_back(Form);
    // The free notification removes the form from the queue if something else frees it before the
    // posted action runs.
    FreeNotification(Form);
    Backend().PostAction([this] { FreeReleased(); });
}

void TApplication::FreeReleased() {
    while (!FReleased.empty()) {
        TCustomForm* form = FReleased.back();
        FReleased.pop_back();
        RemoveFreeNotification(form);
        // Its notification is removed before Free, while forms still queued keep theirs, so a form
        // freed as a side effect of freeing another is dropped from the queue and not freed again.
        form->Free();
    }
}

// ---------------------------------------------------------------------------------------------
// TScreen and cursors

VCL_IMPLEMENT_CLASS(TScreen, TComponent)

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

int TScreen::Width() const { return Backend().ScreenWidth(); }
int TScreen::Height() const { return Backend().ScreenHeight(); }

void TScreen::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    // The backend receives a stock cursor, so an index with a registered custom handle falls back
    // to crDefault.
    Backend().SetScreenCursor(StockCursor(Value));
}

uintptr_t StockCursorHandle(TCursor Cursor) {
    // Stock cursors are encoded in the low 16 bits above 0x10000, keeping them apart from small
    // custom handle values.
    return 0x10000u + static_cast<uint16_t>(Cursor);
}

uintptr_t TScreen::Cursors(int Index) const {
    // Indices from crSizeAll up to 0 are stock cursors. Other indices use a registered handle or
    // else the default cursor's handle.
    if (Index <= 0 && Index >= crSizeAll) return StockCursorHandle(static_cast<TCursor>(Index));
    auto it = FCursors.find(Index);
    return it == FCursors.end() ? StockCursorHandle(crDefault) : it->second;
}

void TScreen::SetCursors(int Index, uintptr_t Handle) {
    // A zero handle unregisters the index.
    if (Index <= 0) return;  // the stock cursors stay
    if (Handle == 0) FCursors.erase(Index);
    else FCursors[Index] = Handle;
}

TCursor TScreen::StockCursor(TCursor Index) const {
    const uintptr_t handle = Cursors(Index);
    // Handles outside the stock encoding, such as registered custom ones, map to crDefault.
    if (handle < 0x10000u || handle > 0x1FFFFu) return crDefault;
    const auto cursor = static_cast<TCursor>(static_cast<uint16_t>(handle - 0x10000u));
    return cursor <= 0 && cursor >= crSizeAll ? cursor : crDefault;
}

uintptr_t LoadCursor(const std::string& ResName) {
    // Matched case-insensitively; only "CURHAND" is known, and every other name yields 0.
    std::string upper = ResName;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "CURHAND") return StockCursorHandle(crHandPoint);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening documents

bool ShellOpen(const std::string& FileOrAddress) {
    // Started twice removed, so the launcher is never left as a zombie of this process, and
    // through an argument vector, so no shell ever parses the address.
    const pid_t child = fork();
    // The child only spawns the opener and exits, so the wait below returns quickly. The orphaned
    // grandchild is then adopted by init rather than this process.
    if (child < 0) return false;
    if (child == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The opener's standard streams go to /dev/null, so its output never mixes with this
        // program's.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char program[] = "xdg-open";
        std::string arg = FileOrAddress;
        char* argv[] = {program, arg.data(), nullptr};
        pid_t grandchild;
        const int rc = posix_spawnp(&grandchild, program, &actions, nullptr, argv, environ);
        // The exit status reports only whether the spawn succeeded, not whether the opener managed
        // to open the target.
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    // Retries a wait interrupted by a signal so the child is always reaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vcl

namespace vcl {

intptr_t ShellExecute(THandle, const std::string& Operation, const std::string& File,
                      const std::string&, const std::string&, int) {
    std::string verb = Operation;
    std::transform(verb.begin(), verb.end(), verb.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The verb is compared case-insensitively, and an empty verb counts as "open". The parameters,
    // directory and show-mode arguments are ignored. Returns 31 for any other verb, 42 when the
    // opener was started, and 2 when it was not.
    if (!verb.empty() && verb != "open") return 31;
    return ShellOpen(File) ? 42 : 2;
}

} // namespace vcl
