// Back end selection and the headless back end.
#include "forms/Backend.h"

#include <algorithm>
#include <deque>
#include <string>

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "gl/GLPlatform.h"

namespace vcl {

namespace {

// A function-local static holds the single backend. Backend() fills it on first use, and
// SetBackend replaces (and destroys) it.
std::unique_ptr<TBackend>& BackendSlot() {
    static std::unique_ptr<TBackend> backend;
    return backend;
}

// FLTK ends the process when it cannot open the display, so the process's X connection is
// opened first; FLTK is later handed that same connection.
bool WantHeadless() { return gl::HeadlessRequested() || !gl::X11Display(); }

// Forward declared because the peer keeps a reference to its backend, and the peer's out-of-line
// methods call QueuePaint and TakePaint.
class THeadlessBackend;

// Draws nothing itself. Invalidate queues its control for a later paint, Update paints it at once
// if it was queued, and window creation only notifies the control.
class THeadlessPeer final : public TControlPeer {
public:
    THeadlessPeer(THeadlessBackend& Owner, TControl* Control) : FOwner(Owner), FControl(Control) {}
    ~THeadlessPeer() override;
    void Sync() override {}
    void Invalidate() override;
    void Update() override;
    void CreateWindow() override {
        if (auto* w = dynamic_cast<TWinControl*>(FControl)) w->WindowCreated();
    }
    void DestroyWindow() override {
        if (auto* w = dynamic_cast<TWinControl*>(FControl)) w->WindowDestroyed();
    }

private:
    THeadlessBackend& FOwner;
    TControl* FControl;
};

class THeadlessBackend final : public TBackend {
public:
    bool IsHeadless() const override { return true; }

    std::unique_ptr<TControlPeer> CreatePeer(TControl* Control) override {
        return std::make_unique<THeadlessPeer>(*this, Control);
    }

    bool ProcessMessage() override {
        // Posted actions first, then paints, as paint messages come last on the original
        // platform. Each is taken off its queue before it runs, so a handler may post more.
        if (!FActions.empty()) {
            std::function<void()> action = std::move(FActions.front());
            FActions.pop_front();
            action();
            return true;
        }
        if (!FPaints.empty()) {
            TControl* control = FPaints.front();
            FPaints.pop_front();
            // A control that is not Showing is still taken off the queue, just not painted.
            if (control->Showing()) control->PaintControl();
            return true;
        }
        return false;
    }

    // Never blocks: with both queues empty it returns at once.
    void WaitMessage() override { ProcessMessage(); }
    bool HasMessages() const override { return !FActions.empty() || !FPaints.empty(); }
    void PostAction(std::function<void()> Action) override {
        FActions.push_back(std::move(Action));
    }

    int MessageBox(const std::string& Text, const std::string& Caption, int Flags) override {
        THeadlessRequest request;
        request.Kind = THeadlessRequest::MessageBox;
        request.Text = Text;
        request.Caption = Caption;
        request.Flags = Flags;
        // With no hook installed, every message box answers IDOK.
        return FHook ? FHook(request) : IDOK;
    }

    bool ExecuteFileDialog(TOpenDialog* Dialog, bool Save) override {
        THeadlessRequest request;
        request.Kind = Save ? THeadlessRequest::SaveFile : THeadlessRequest::OpenFile;
        request.Caption = Dialog->Title();
        request.FileDialog = Dialog;
        // No hook, or a hook returning 0, counts as a cancelled dialog. On success, the default
        // extension is applied to the file name the hook left in the dialog.
        if (!FHook || FHook(request) == 0) return false;
        Dialog->SetFileName(Dialog->WithDefaultExt(Dialog->FileName()));
        return true;
    }

    bool ExecuteColorDialog(TColorDialog* Dialog) override {
        THeadlessRequest request;
        request.Kind = THeadlessRequest::Color;
        request.ColorDialog = Dialog;
        return FHook && FHook(request) != 0;
    }

    // A fixed screen size, so layout without a display is repeatable.
    int ScreenWidth() const override { return 1024; }
    int ScreenHeight() const override { return 768; }

    // Each control is queued at most once, so repeated Invalidate calls before processing give one
    // paint.
    void QueuePaint(TControl* Control) {
        if (std::find(FPaints.begin(), FPaints.end(), Control) == FPaints.end())
            FPaints.push_back(Control);
    }
    // Reports whether the control was queued and removes it. Update and the peer's destructor both
    // rely on this.
    bool TakePaint(TControl* Control) {
        auto it = std::find(FPaints.begin(), FPaints.end(), Control);
        if (it == FPaints.end()) return false;
        FPaints.erase(it);
        return true;
    }
    int PaintCount() const { return static_cast<int>(FPaints.size()); }
    void SetHook(THeadlessHook Hook) { FHook = std::move(Hook); }

private:
    std::deque<std::function<void()>> FActions;
    std::deque<TControl*> FPaints;
    THeadlessHook FHook;
};

// Drops any queued paint for the control, so ProcessMessage does not paint it after its peer is
// gone.
THeadlessPeer::~THeadlessPeer() { FOwner.TakePaint(FControl); }

void THeadlessPeer::Invalidate() { FOwner.QueuePaint(FControl); }

void THeadlessPeer::Update() {
    if (FOwner.TakePaint(FControl) && FControl->Showing()) FControl->PaintControl();
}

} // namespace

TBackend& Backend() {
    auto& slot = BackendSlot();
    // The first call decides: headless when it is requested or no X display opened, FLTK
    // otherwise.
    if (!slot) slot = WantHeadless() ? CreateHeadlessBackend() : CreateFltkBackend();
    return *slot;
}

void SetBackend(std::unique_ptr<TBackend> NewBackend) { BackendSlot() = std::move(NewBackend); }

std::unique_ptr<TBackend> CreateHeadlessBackend() { return std::make_unique<THeadlessBackend>(); }

// Calling Backend() here may create the backend. The hook is ignored unless the current backend is
// the headless one.
void SetHeadlessHook(THeadlessHook Hook) {
    if (auto* headless = dynamic_cast<THeadlessBackend*>(&Backend()))
        headless->SetHook(std::move(Hook));
}

// Non-headless backends always report 0.
int PendingPaints() {
    auto* headless = dynamic_cast<THeadlessBackend*>(&Backend());
    return headless ? headless->PaintCount() : 0;
}

} // namespace vcl
