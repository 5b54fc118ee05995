// The windowing back end behind the forms classes. Two exist: FLTK (real X11 windows) and
// headless (no X server: windows are records, paints wait in a queue that ProcessMessages
// runs, message boxes and dialogs go to a hook). One is chosen at the first use: ZYN_HEADLESS=1
// or a missing DISPLAY selects the headless one.
//
// This header is for the forms units and for tests that drive the headless back end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/Controls.h"

namespace vcl {

class TOpenDialog;
class TColorDialog;
class TMainMenu;
class TCustomForm;

// The back end's mirror of one control: a widget or window in FLTK, nothing headless.
class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    // Position, size, caption, colours, visibility, enabled state or the control's own values
    // (check mark, position, items ...) changed: bring the mirror up to date.
    virtual void Sync() = 0;
    virtual void Invalidate() = 0;
    // Windowed controls: makes the native window (TWinControl::WindowCreated follows, at
    // once or when the top-level window is first shown) and destroys it again
    // (TWinControl::WindowDestroyed runs first).
    virtual void CreateWindow() = 0;
    virtual void DestroyWindow() = 0;
    // Runs a pending paint now.
    virtual void Update() {}
    virtual void BringToFront() {}
    // The X11 window of a windowed peer (0 when it has none, or none yet).
    virtual unsigned long NativeWindow() const { return 0; }
    virtual void SetFocus() {}
    // A combo box's peer shows its list of items.
    virtual void DropDown() {}
};

// What the headless back end hands to the hook for a message box or a dialog.
struct THeadlessRequest {
    enum TKind { MessageBox, OpenFile, SaveFile, Color } Kind = MessageBox;
    std::string Text;         // message box text
    std::string Caption;      // message box caption
    int Flags = 0;            // message box flags (MB_*)
    TOpenDialog* FileDialog = nullptr;    // OpenFile/SaveFile: the hook sets FileName
    TColorDialog* ColorDialog = nullptr;  // Color: the hook sets Color
};
// Returns the message box's button (IDOK ...) or, for a dialog, non-zero when it was confirmed.
using THeadlessHook = std::function<int(THeadlessRequest&)>;

class TBackend {
public:
    virtual ~TBackend() = default;
    virtual bool IsHeadless() const = 0;

    // Creates the mirror of a control that gets a parent, or of a form.
    virtual std::unique_ptr<TControlPeer> CreatePeer(TControl* Control) = 0;
    // Runs the next pending message (input, a posted action, a paint); returns whether one
    // ran. ProcessMessages runs them all.
    virtual bool ProcessMessage() = 0;
    bool ProcessMessages() {
        bool any = false;
        while (ProcessMessage()) any = true;
        return any;
    }
    // Blocks until a message arrives (headless: returns at once) and runs it.
    virtual void WaitMessage() = 0;
    // Whether messages are pending.
    virtual bool HasMessages() const = 0;
    // Queues an action that the message loop runs later, in order (like a posted message).
    virtual void PostAction(std::function<void()> Action) = 0;
    virtual int MessageBox(const std::string& Text, const std::string& Caption, int Flags) = 0;
    virtual bool ExecuteFileDialog(TOpenDialog* Dialog, bool Save) = 0;
    virtual bool ExecuteColorDialog(TColorDialog* Dialog) = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The cursor shown over the whole application (crDefault: each control's own).
    virtual void SetScreenCursor(TCursor) {}
    // Rebuilds a form's menu bar after its items changed.
    virtual void MenuChanged(TCustomForm*) {}
};

// The back end of this process (created on first use).
TBackend& Backend();
// Replaces the back end (tests; nullptr restores the automatic choice). The caller frees
// every form first.
void SetBackend(std::unique_ptr<TBackend> NewBackend);
std::unique_ptr<TBackend> CreateHeadlessBackend();
std::unique_ptr<TBackend> CreateFltkBackend();

// Headless back end: where message boxes and dialogs go. Without a hook a message box answers
// IDOK and every dialog is cancelled.
void SetHeadlessHook(THeadlessHook Hook);
// Headless back end: number of paints waiting.
int PendingPaints();

} // namespace vcl
