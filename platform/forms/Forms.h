// Forms and the application: TCustomForm/TForm, TApplication with its message loop and idle
// handling, TScreen with the cursor table, message boxes, and form resources (form text
// embedded in the program and read when a form is created).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/Controls.h"

namespace vcl {

class TMainMenu;
class TButton;
class Exception;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9,
                       mrYesToAll = 10;

// Message box flags and answers (the Windows values).
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
              MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10,
              MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
              IDNO = 7;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 4>;

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;
using TIdleEvent = TEvent<TObject*, bool&>;
using TExceptionEvent = TEvent<TObject*, const std::exception&>;

class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Reads the form resource registered for the form's class (when there is one), binds the
    // published fields and fires OnCreate. Application.CreateForm and NewForm call it once the
    // object is fully constructed (a C++ base constructor cannot see the derived class).
    void InitForm();
    // The name its form resource is registered under: the class name unless a form says
    // otherwise (programs whose forms share a class name, linked into one test, name theirs
    // after their units).
    virtual std::string ResourceName() const { return ClassName(); }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; PeerChanged(); }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    // Height of the menu bar above the client area (0 without a menu).
    int MenuHeight() const;
    TRect ClientRect() const override;

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    bool Active() const { return FActive; }

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Modal() const { return FModal; }

    void SetVisible(bool Value) override;
    // Shows the form and makes it active.
    void Show();
    void Hide();
    // OnCloseQuery, then OnClose with caHide (caFree... as the handler decides); a modal form
    // gets mrCancel; closing the main form ends the application, also when a handler frees it.
    void Close();
    // Shows the form modally and runs the message loop until ModalResult is set (a button
    // with a ModalResult, Close, or code); returns it and hides the form.
    TModalResult ShowModal();
    // Frees the form from the message loop, after the current handler returns.
    void Release();

    // The form's menu shortcut for Key: clicks the matching menu item. True when one ran.
    bool IsShortCut(uint16_t Key, TShiftState Shift);
    // Return clicks the default button, Escape the cancel button, Tab moves the focus.
    bool DialogKey(uint16_t Key, TShiftState Shift);
    // Moves the focus to the next (or previous) control with TabStop in tab order.
    void SelectNext(bool Forward = true);

    // Activation, as the window manager reports it (the headless back end: Show).
    void Activate();
    void Deactivate();

    // Called by every control of the form that leaves it or is freed.
    void ControlDestroying(TControl* Control);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void PaintControl() override { OnPaint(this); }
    // Streaming: as root, the owned components without a parent first (menus, dialogs,
    // scene components), then the child controls.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    friend bool SendKeyDown(TWinControl*, uint16_t, TShiftState);
    friend void SendKeyUp(TWinControl*, uint16_t, TShiftState);
    friend void SendKeyPress(TWinControl*, char);
    void Destroying() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PlaceOnScreen();

private:
    TCloseAction QueryClose();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    bool FKeyPreview = false;
    TMainMenu* FMenu = nullptr;
    TWinControl* FActiveControl = nullptr;
    bool FActive = false;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FCreated = false;
    bool FPlaced = false;
};

class TForm : public TCustomForm {
    VCL_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* AOwner);
};

// Creates a form of class T owned by AOwner and initialises it from its form resource.
template <class T>
T* NewForm(TComponent* AOwner) {
    T* form = new T(AOwner);
    try {
        form->InitForm();
    } catch (...) {
        form->Free();
        throw;
    }
    return form;
}

// Published fields of a form class: after the form resource is read, each field points at the
// component of its name (as the class library fills published fields).
struct TFieldInfo {
    std::string name;
    std::function<void(TObject* form, TComponent* component)> assign;
    TClass fieldClass = nullptr;  // the field's class, which the form's text may then create
};
void RegisterFields(TClass FormClass, std::vector<TFieldInfo> Fields);
template <class C, class T>
TFieldInfo PublishedField(const std::string& Name, T* C::*Field) {
    return {Name, [Field](TObject* form, TComponent* component) {
                static_cast<C*>(form)->*Field = dynamic_cast<T*>(component);
            },
            T::StaticClass()};
}

// Reads the form resource of Form's class into Form and fills its published fields. The
// resource is looked up under the form's ResourceName (by default the class name,
// "TAboutDialog"), then under that name without its leading T ("AboutDialog"). False when
// there is none.
bool ReadFormResource(TCustomForm* Form);

// Enters every control, menu and dialog class of the forms layer in the class registry, so
// form text can create them. Runs once by itself when the program starts; calling it again
// does nothing.
void RegisterFormsClasses();

class TApplication : public TComponent {
    VCL_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize();
    // Creates a form of class T owned by the application, initialised from its resource; the
    // first form created becomes the main form.
    template <class T>
    void CreateForm(T*& Reference) {
        Reference = nullptr;
        T* form = new T(this);
        Reference = form;
        if (!FMainForm) FMainForm = form;
        try {
            form->InitForm();
        } catch (...) {
            if (FMainForm == form) FMainForm = nullptr;
            Reference = nullptr;
            form->Free();
            throw;
        }
    }
    // Shows the main form and runs the message loop until Terminate (or the main form
    // closes). Exceptions that escape a handler are shown by HandleException.
    void Run();
    // One turn of the loop: runs the pending messages, or, when there are none, the idle
    // handler, and waits for a message when it reports Done. Returns false when there is
    // nothing left that could ever arrive (headless, nothing pending and the idle handler
    // done) or the application is terminated.
    bool HandleMessage();
    // Runs every pending message and returns (without calling OnIdle).
    void ProcessMessages();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Calls OnIdle (Done starts true); returns Done.
    bool Idle();

    TCustomForm* MainForm() const { return FMainForm; }
    // The application's window: the main form's, 0 without one.
    THandle Handle() const;
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }

    // OnException when assigned, else ShowException.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);
    int MessageBox(const std::string& Text, const std::string& Caption, int Flags = MB_OK);

    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;

    // Forms ask the application to free them later (Release).
    void ReleaseLater(TCustomForm* Form);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void FreeReleased();

    TCustomForm* FMainForm = nullptr;
    std::vector<TCustomForm*> FReleased;
    bool FTerminated = false;
    bool FActive = false;
    std::string FTitle;
};

class TScreen : public TComponent {
    VCL_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner);
    int Width() const;
    int Height() const;
    // The application-wide cursor (crDefault: each control's own).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor table: stock cursors at crDefault and below, application cursors at
    // positive indices (set with SetCursors). Unknown indices give the default cursor.
    uintptr_t Cursors(int Index) const;
    void SetCursors(int Index, uintptr_t Handle);
    // The stock cursor a control's cursor index shows (application cursors resolve through
    // the table; unknown ones give crDefault).
    TCursor StockCursor(TCursor Index) const;
    // The form that was activated last (nullptr when none is active).
    TCustomForm* ActiveForm() const { return FActiveForm; }
    void SetActiveForm(TCustomForm* Form) { FActiveForm = Form; }

private:
    TCursor FCursor = crDefault;
    TCustomForm* FActiveForm = nullptr;
    std::map<int, uintptr_t> FCursors;
};

// The process's application and screen (created on first use, as the class library's unit
// initialisation does).
extern TApplication* Application;
extern TScreen* Screen;

// Loads a cursor resource of the library by name ("CURHAND": the hand pointer). Returns the
// cursor's handle for Screen->SetCursors, or 0 when there is no such resource.
uintptr_t LoadCursor(const std::string& ResName);
// The handle of a stock cursor, as Screen->Cursors gives it.
uintptr_t StockCursorHandle(TCursor Cursor);

// Opens a document or web address with the desktop's handler (xdg-open), without a shell.
// Returns false when the program could not be started; the caller may ignore it.
bool ShellOpen(const std::string& FileOrAddress);

// The system's ShellExecute as the class library calls it: the verb "open" (or an empty verb)
// opens File through ShellOpen; Parameters, Directory and ShowCmd are accepted and not used.
// Returns a value above 32 on success, as the original does; 2 (file not found) when the
// opener could not be started, 31 (no association) for any other verb.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
intptr_t ShellExecute(THandle Wnd, const std::string& Operation, const std::string& File,
                      const std::string& Parameters, const std::string& Directory, int ShowCmd);

} // namespace vcl
