// The About dialog: its layout from the form resource, the product texts, the web label, and
// closing it with OK, headless and (in a child process on a private Xvfb) in a real window.
#include <gtest/gtest.h>

#include "support/Xvfb.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Zynabout.h"
#include "Zyndefs.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "graphics/Bitmap.h"
#include "graphics/Font.h"
#include "graphics/FontRaster.h"
#include "graphics/Picture.h"
#include "sysutils/Keys.h"

// After the forms headers: Xlib defines macros that clash with names.
#include "support/XEvents.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace zyn;

namespace {

// Frees the dialog at the end of a test.
struct TDialog {
    TDialog() { ZynInitialize(); dialog = NewForm<TAboutDialog>(Application); }
    ~TDialog() { dialog->Free(); }
    TAboutDialog* operator->() const { return dialog; }
    TAboutDialog* dialog;
};

TEST(AboutDialog, LayoutComesFromItsFormResource) {
    TDialog d;
    EXPECT_EQ(d->ClientWidth(), 366);
    EXPECT_EQ(d->ClientHeight(), 280);
    EXPECT_EQ(d->BorderStyle(), bsDialog);
    EXPECT_EQ(d->BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(d->Position(), poOwnerFormCenter);
    EXPECT_EQ(d->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(d->Font()->Height(), -11);

    const struct {
        TControl* control;
        int left, top;
    } places[] = {{d->Panel1, 8, 12},     {d->LProduct, 124, 12}, {d->LVersion, 124, 40},
                  {d->LCopyright, 124, 56}, {d->Bevel1, 124, 80},   {d->Label1, 124, 92},
                  {d->Label2, 124, 108},  {d->Label3, 124, 124},  {d->Label4, 124, 140},
                  {d->Label7, 124, 168},  {d->Label5, 180, 168},  {d->Label8, 124, 184},
                  {d->Label6, 180, 184},  {d->Label9, 124, 200},  {d->LWeb, 180, 200},
                  {d->BtnOk, 277, 248}};
    for (const auto& p : places) {
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->Left(), p.left) << p.control->Name();
        EXPECT_EQ(p.control->Top(), p.top) << p.control->Name();
    }
    EXPECT_EQ(d->Panel1->Width(), 102);
    EXPECT_EQ(d->Panel1->Height(), 217);
    EXPECT_EQ(d->Panel1->BevelOuter(), bvLowered);
    EXPECT_EQ(d->Image1->Parent(), d->Panel1);
    EXPECT_EQ(d->Image1->Align(), alClient);
    EXPECT_EQ(d->Bevel1->Width(), 233);
    EXPECT_EQ(d->Bevel1->Shape(), bsTopLine);
    EXPECT_EQ(d->LProduct->Font()->Name(), "Arial");
    EXPECT_EQ(d->LProduct->Font()->Height(), -16);
    EXPECT_EQ(d->LProduct->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(d->Label7->Caption(), "Phone:");
    EXPECT_EQ(d->Label8->Caption(), "Fax:");
    EXPECT_EQ(d->Label9->Caption(), "Internet:");
    EXPECT_EQ(d->BtnOk->Caption(), "OK");
    EXPECT_TRUE(d->BtnOk->Default());
    EXPECT_EQ(d->BtnOk->ModalResult(), mrOk);
    EXPECT_EQ(d->BtnOk->TabOrder(), 0);
    EXPECT_EQ(d->BtnOk->Width(), 75);
    EXPECT_EQ(d->BtnOk->Height(), 23);
}

TEST(AboutDialog, ShowsTheProductTextsAndAHandOverTheWebLabel) {
    TDialog d;
    EXPECT_EQ(d->Caption(), "Marvik Zynar ");
    EXPECT_EQ(d->LProduct->Caption(), "Marvik Zynar ");
    EXPECT_EQ(d->LVersion->Caption(), "Version 3.2, Build 180");
    EXPECT_EQ(d->LCopyright->Caption(), ProductInfo->GetCopyright());
    EXPECT_EQ(d->LWeb->Caption(), ProductInfo->GetInternetaddress());
    EXPECT_EQ(d->LWeb->Font()->Color(), clBlue);
    EXPECT_TRUE(d->LWeb->Font()->Style().Contains(fsUnderline));
    EXPECT_TRUE(d->LWeb->ShowHint());
    EXPECT_FALSE(d->LWeb->Hint().empty());
    EXPECT_EQ(d->LWeb->Cursor(), 1);
    EXPECT_EQ(vcl::Screen->StockCursor(d->LWeb->Cursor()), crHandPoint);

    // The picture is ours, drawn to fill the panel, and not a flat colour.
    TBitmap* picture = d->Image1->Picture()->Bitmap();
    ASSERT_EQ(picture->Width(), 100);
    ASSERT_EQ(picture->Height(), 215);
    EXPECT_NE(picture->GetPixel(2, 2), picture->GetPixel(50, 86));
    EXPECT_NE(picture->GetPixel(2, 2), picture->GetPixel(2, 212));
}

// The texts are laid out for the classic dialog face, which is drawn in a narrow substitute.
// Checked with the substitute that scripts/setup installs; another one may be wider.
bool DialogFaceIsTheInstalledSubstitute() {
    return vcl::fontraster::FamilyFor("MS Sans Serif") == "Liberation Sans Narrow";
}

// Every label ends inside the dialog (the web address is the longest).
void ExpectTextsFit(TAboutDialog* d) {
    for (TLabel* label : {d->LProduct, d->LVersion, d->LCopyright, d->Label1, d->Label2, d->Label3,
                          d->Label4, d->Label5, d->Label6, d->Label7, d->Label8, d->Label9, d->LWeb}) {
        EXPECT_GT(label->Width(), 0) << label->Name();
        EXPECT_LE(label->Left() + label->Width(), d->ClientWidth()) << label->Caption();
    }
}

// Runs Check on a dialog made with the product information of each language (German, other).
void ForEachLanguage(const std::function<void(TAboutDialog*, const TProductInfo&)>& Check) {
    ZynInitialize();
    TProductInfo* saved = ProductInfo;
    for (int32_t language : {LANG_GERMAN, int32_t(0x09)}) {
        TProductInfo info(language);
        ProductInfo = &info;
        TDialog d;
        Check(d.dialog, info);
        ProductInfo = saved;
    }
}

TEST(AboutDialog, EveryTextFitsInsideTheDialogInBothLanguages) {
    if (!DialogFaceIsTheInstalledSubstitute())
        GTEST_SKIP() << "Liberation Sans Narrow is not installed (scripts/setup installs it)";
    ForEachLanguage([](TAboutDialog* d, const TProductInfo&) { ExpectTextsFit(d); });
}

TEST(AboutDialog, WebAddressFollowsTheUserLanguage) {
    ForEachLanguage([](TAboutDialog* d, const TProductInfo& info) {
        EXPECT_EQ(d->LWeb->Caption(), info.GetInternetaddress());
    });
    EXPECT_NE(TProductInfo(LANG_GERMAN).GetInternetaddress(),
              TProductInfo(0x09).GetInternetaddress());
}

// A stand-in for the desktop's opener on PATH, which writes its arguments to a file.
class FakeOpener {
public:
    FakeOpener() {
        dir_ = ::testing::TempDir() + "zyn_opener_" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0700);
        log_ = dir_ + "/args";
        std::ofstream script(dir_ + "/xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " << log_
               << ".tmp\n/bin/mv " << log_ << ".tmp " << log_ << "\n";
        script.close();
        chmod((dir_ + "/xdg-open").c_str(), 0700);
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", dir_.c_str(), 1);
    }
    ~FakeOpener() {
        setenv("PATH", savedPath_.c_str(), 1);
        std::remove(log_.c_str());
        std::remove((dir_ + "/xdg-open").c_str());
        rmdir(dir_.c_str());
    }
    // What the opener was given; waits (boundedly) for it to finish.
    std::string Arguments() const {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(log_);
            if (in) return std::string(std::istreambuf_iterator<char>(in), {});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(not started)";
    }

private:
    std::string dir_, log_, savedPath_;
};

TEST(AboutDialog, ClickingTheWebLabelOpensTheAddressWithoutAShell) {
    TDialog d;
    FakeOpener opener;
    d->LWeb->SetCaption("https://example.invalid/a b;$(touch x)");
    d->LWeb->OnClick(d->LWeb);
    EXPECT_EQ(opener.Arguments(), "[https://example.invalid/a b;$(touch x)]");
}

TEST(AboutDialog, TheShownAddressIsOpenedWithoutItsTrailingBlank) {
    TDialog d;
    FakeOpener opener;
    const std::string shown = d->LWeb->Caption();
    ASSERT_EQ(shown.back(), ' ');
    d->LWeb->OnClick(d->LWeb);
    EXPECT_EQ(opener.Arguments(), "[" + shown.substr(0, shown.size() - 1) + "]");
}

TEST(AboutDialog, AMissingOpenerIsSilent) {
    TDialog d;
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_NO_THROW(d->LWeb->OnClick(d->LWeb));
    setenv("PATH", saved.c_str(), 1);
}

// The About dialog among the application's components (nullptr when none).
TAboutDialog* FindDialog() {
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto* d = dynamic_cast<TAboutDialog*>(Application->Components(i))) return d;
    return nullptr;
}

TEST(AboutDialog, ShowAboutDlgClosesWithOkOrReturnAndFreesTheDialog) {
    ZynInitialize();
    const TIdleEvent savedIdle = Application->OnIdle;
    for (bool byReturn : {false, true}) {
        const int before = Application->ComponentCount();
        std::string caption;
        Application->OnIdle = [&](TObject*, bool&) {
            TAboutDialog* d = FindDialog();
            if (!d || !d->Visible()) return;
            caption = d->Caption();
            if (byReturn) d->DialogKey(VK_RETURN, {});
            else d->BtnOk->Click();
        };
        EXPECT_EQ(ShowAboutDlg(), mrOk) << byReturn;
        EXPECT_EQ(caption, "Marvik Zynar ");
        EXPECT_EQ(Application->ComponentCount(), before);
        EXPECT_EQ(FindDialog(), nullptr);
    }
    Application->OnIdle = savedIdle;
}

// ---------------------------------------------------------------------------------------------
// In a real window on a private Xvfb server. The back end is chosen once per process and the
// suite runs headless, so the test starts Xvfb and runs itself again in a child process there.

constexpr const char* kChildVar = "ZYN_ABOUT_XVFB_CHILD";

bool Viewable(Display* x, Window w) {
    XWindowAttributes attrs{};
    return w && XGetWindowAttributes(x, w, &attrs) && attrs.map_state == IsViewable;
}

void RunOnDisplay() {
    ASSERT_FALSE(Backend().IsHeadless());
    ZynInitialize();
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    std::vector<std::string> captions;
    int idleTurns = 0, clicks = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
        Done = false;  // keep turning until the dialog is closed
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TAboutDialog* d = FindDialog();
        const Window w = d && d->Visible() ? zyntest::TopLevelNamed(x, d->Caption()) : 0;
        if (!Viewable(x, w)) return;
        if (++idleTurns == 20) {  // mapped and settled: press OK where it is
            captions = {d->Caption(), d->LProduct->Caption(), d->LVersion->Caption(),
                        d->BtnOk->Caption()};
            if (DialogFaceIsTheInstalledSubstitute()) ExpectTextsFit(d);  // as FLTK measures them
            const TRect r = d->BtnOk->BoundsRect();
            const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2 + d->MenuHeight();
            zyntest::SendButton(x, w, ButtonPress, cx, cy);
            zyntest::SendButton(x, w, ButtonRelease, cx, cy);
            ++clicks;
        }
        if (idleTurns > 4000) d->Close();  // never reached when the click arrives
    };
    EXPECT_EQ(ShowAboutDlg(), mrOk);
    Application->OnIdle.Clear();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Marvik Zynar ", "Marvik Zynar ",
                                                  "Version 3.2, Build 180", "OK"}));
    EXPECT_EQ(FindDialog(), nullptr);
    Application->ProcessMessages();
    XCloseDisplay(x);
}

TEST(AboutXvfb, ClosesWithItsOkButtonInARealWindow) {
    if (zyntest::InXvfbChild(kChildVar)) return RunOnDisplay();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({kChildVar, "800x600x24", ZYN_FIXTURES_DIR "/../lsan.supp"});
}

} // namespace
