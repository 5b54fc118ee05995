#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "forms/Backend.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

class TCountingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int paints = 0;
    int created = 0;
    int destroyed = 0;
    bool useCanvas = false;

protected:
    void Paint() override {
        ++paints;
        if (!useCanvas) return;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
    }
    void CreateWnd() override {
        TCustomControl::CreateWnd();
        ++created;
    }
    void DestroyWnd() override {
        ++destroyed;
        TCustomControl::DestroyWnd();
    }
};

// Every test runs with an application of its own (Terminate cannot be undone) and an empty
// message queue.
class FormsLoop : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Application;
        Application = new TApplication(nullptr);
        Application->ProcessMessages();
    }
    void TearDown() override {
        SetHeadlessHook(nullptr);
        Application->OnIdle.Clear();
        Application->ProcessMessages();
        Application->Free();
        Application = saved_;
    }

private:
    TApplication* saved_ = nullptr;
};

} // namespace

TEST_F(FormsLoop, PaintsWaitForTheLoopAndRunOnce) {
    auto* form = new TForm(nullptr);
    auto* view = new TCountingControl(form);
    view->SetParent(form);
    view->Invalidate();  // no window yet: nothing to paint
    EXPECT_EQ(view->created, 0);
    form->Show();
    EXPECT_EQ(view->created, 1);
    EXPECT_EQ(view->paints, 0);
    Application->ProcessMessages();
    EXPECT_EQ(view->paints, 1);

    view->Invalidate();
    view->Invalidate();
    EXPECT_EQ(PendingPaints(), 1);
    Application->ProcessMessages();
    EXPECT_EQ(view->paints, 2);

    view->Repaint();  // paints now
    EXPECT_EQ(view->paints, 3);
    EXPECT_EQ(PendingPaints(), 0);

    form->Hide();
    view->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(view->paints, 3);  // a hidden window is not painted

    // A control that paints on its canvas gets a bitmap of its client size.
    EXPECT_EQ(view->CanvasBitmap(), nullptr);
    view->useCanvas = true;
    view->SetBounds(0, 0, 30, 20);
    form->Show();
    Application->ProcessMessages();
    ASSERT_NE(view->CanvasBitmap(), nullptr);
    EXPECT_EQ(view->CanvasBitmap()->Width(), 30);
    EXPECT_EQ(view->CanvasBitmap()->GetPixel(29, 19), clRed);
    view->SetBounds(0, 0, 40, 10);
    view->Repaint();
    EXPECT_EQ(view->CanvasBitmap()->Height(), 10);

    // Moving a container moves the windows inside it: they are made again under the new one.
    auto* box = new TPanel(form);
    box->SetParent(form);
    auto* inner = new TCountingControl(form);
    inner->SetParent(box);
    EXPECT_EQ(inner->created, 1);
    auto* other = new TPanel(form);
    other->SetParent(form);
    box->SetParent(other);
    EXPECT_EQ(inner->destroyed, 1);
    EXPECT_EQ(inner->created, 2);
    EXPECT_TRUE(inner->HandleAllocated());

    view->RecreateWnd();
    EXPECT_EQ(view->destroyed, 1);
    EXPECT_EQ(view->created, 2);
    view->Invalidate();
    form->Free();  // the view's window goes with it; its queued paint too
    EXPECT_EQ(PendingPaints(), 0);
}

TEST_F(FormsLoop, IdleDoneFalseKeepsTheLoopBusy) {
    int calls = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        done = false;
        if (++calls == 5) Application->Terminate();
    };
    Application->Run();
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormsLoop, IdleDoneTrueWaitsForTheNextMessage) {
    std::vector<std::string> log;
    Application->OnIdle = [&](TObject*, bool& done) {
        log.push_back("idle");
        done = true;
    };
    // Without messages the loop waits after one idle call; headless, nothing can arrive.
    EXPECT_FALSE(Application->HandleMessage() && Application->HandleMessage());
    EXPECT_EQ(log, (std::vector<std::string>{"idle"}));

    log.clear();
    Backend().PostAction([&] {
        log.push_back("message");
        Backend().PostAction([&] { log.push_back("posted by a message"); });
    });
    while (Application->HandleMessage()) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"message", "posted by a message", "idle"}));
}

TEST_F(FormsLoop, ShowModalEndsWithTheButtonsModalResult) {
    auto* dialog = new TForm(nullptr);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetModalResult(mrOk);
    int shown = 0;
    dialog->OnShow = [&](TObject*) { ++shown; };
    Backend().PostAction([&] {
        SendMouseDown(ok, mbLeft, {}, 2, 2);
        SendMouseUp(ok, mbLeft, {}, 2, 2);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(dialog->Visible());

    // Escape on a form with a cancel button; Return on the default one.
    auto* cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    ok->SetDefault(true);
    Backend().PostAction([&] { SendKeyDown(cancel, VK_ESCAPE, {}); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    Backend().PostAction([&] { SendKeyDown(cancel, VK_RETURN, {}); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);

    // A handler that refuses to close keeps the loop going.
    int asked = 0;
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    Backend().PostAction([&] { dialog->SetModalResult(mrRetry); });
    Backend().PostAction([&] { dialog->SetModalResult(mrAbort); });
    EXPECT_EQ(dialog->ShowModal(), mrAbort);
    EXPECT_EQ(asked, 2);

    // Nothing left that could end it: headless, the loop gives up with mrCancel.
    dialog->OnCloseQuery.Clear();
    EXPECT_EQ(dialog->ShowModal(), mrCancel);

    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
    dialog->Free();
}

TEST_F(FormsLoop, MessageBoxesAndDialogsGoToTheHook) {
    std::vector<THeadlessRequest> requests;
    SetHeadlessHook([&](THeadlessRequest& r) {
        requests.push_back(r);
        if (r.Kind == THeadlessRequest::OpenFile) r.FileDialog->SetFileName("/tmp/scene");
        if (r.Kind == THeadlessRequest::Color) r.ColorDialog->SetColor(0x123456);
        return r.Kind == THeadlessRequest::MessageBox ? IDNO : 1;
    });
    Application->SetTitle("Demo");
    EXPECT_EQ(Application->MessageBox("Save?", "", MB_YESNO), IDNO);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Text, "Save?");
    EXPECT_EQ(requests[0].Caption, "Demo");
    EXPECT_EQ(requests[0].Flags, MB_YESNO);

    // An exception shown by the application ends with a full stop.
    try {
        throw std::runtime_error("Cannot open file x");
    } catch (...) {
        Application->HandleException(Application);
    }
    EXPECT_EQ(requests.back().Text, "Cannot open file x.");
    EXPECT_EQ(requests.back().Flags & MB_ICONERROR, MB_ICONERROR);

    TOpenDialog open(nullptr);
    open.SetDefaultExt("xml");
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), "/tmp/scene.xml");
    TColorDialog color(nullptr);
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(color.Color(), 0x123456);

    SetHeadlessHook(nullptr);  // no hook: boxes answer OK, dialogs are cancelled
    EXPECT_EQ(Application->MessageBox("x", "y", MB_OKCANCEL), IDOK);
    EXPECT_FALSE(open.Execute());
}

TEST_F(FormsLoop, ReleaseFreesTheFormFromTheLoop) {
    auto* form = new TForm(Application);
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->InitForm();
    form->Release();
    form->Release();  // twice is fine
    EXPECT_FALSE(destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);

    // A form freed with its owner says OnDestroy once.
    auto* owner = new TComponent(nullptr);
    auto* owned = new TForm(owner);
    int destroys = 0;
    owned->OnDestroy = [&](TObject*) { ++destroys; };
    owned->InitForm();
    owner->Free();
    EXPECT_EQ(destroys, 1);

    // A form freed before the loop gets to it is simply forgotten.
    auto* other = new TForm(Application);
    other->Release();
    other->Free();
    Application->ProcessMessages();
}

// The address reaches the opener as one argument, untouched by any shell; a missing opener is
// reported, not raised.
TEST(FormsShell, ShellOpenPassesTheAddressAsOneArgument) {
    char dir[] = "/tmp/zyn_shell_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string out = folder + "/argument";
    {
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > \"" << out << ".tmp\"\nmv \"" << out
               << ".tmp\" \"" << out << "\"\n";
    }
    chmod((folder + "/xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (folder + ":/usr/bin:/bin").c_str(), 1);

    const std::string address = "https://example.org/a b?x=$(touch " + folder + "/pwned);y";
    EXPECT_TRUE(ShellOpen(address));
    std::string got;
    for (int i = 0; i < 500 && got.empty(); ++i) {  // the opener runs detached
        std::ifstream in(out);
        std::getline(in, got);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, address + "|1");
    EXPECT_FALSE(std::ifstream(folder + "/pwned").good());

    EXPECT_EQ(ShellExecute(Application->Handle(), "print", address, "", "", SW_SHOWNORMAL), 31);

    setenv("PATH", folder.c_str(), 1);
    std::remove((folder + "/xdg-open").c_str());
    EXPECT_FALSE(ShellOpen("https://example.org/"));
    EXPECT_LE(ShellExecute(0, "open", "https://example.org/", "", "", SW_SHOWNORMAL), 32);

    setenv("PATH", savedPath.c_str(), 1);
    std::remove(out.c_str());
    rmdir(folder.c_str());
}
