#include "Zynabout.h"

#include <algorithm>
#include <cmath>

#include "Zyndefs.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/Picture.h"

// The dialog's form text, compiled in from AboutDialog.form (see zyn_embed_forms).
const char* vcl_form_AboutDialog();

namespace zyn {

namespace {

constexpr int kHandCursor = 1;  // the dialog's entry in the screen's cursor table

// Publishes the dialog's fields and handlers for its form text, and makes sure the form text
// itself is linked in. Runs once.
void RegisterAboutDialog() {
    static const bool done = [] {
        if (!FindFormResource("AboutDialog"))
            RegisterFormResource("AboutDialog", vcl_form_AboutDialog());
        using D = TAboutDialog;
        RegisterFields(D::StaticClass(),
                       {PublishedField("Panel1", &D::Panel1), PublishedField("Image1", &D::Image1),
                        PublishedField("LProduct", &D::LProduct),
                        PublishedField("LVersion", &D::LVersion),
                        PublishedField("LCopyright", &D::LCopyright),
                        PublishedField("Bevel1", &D::Bevel1), PublishedField("Label1", &D::Label1),
                        PublishedField("Label2", &D::Label2), PublishedField("Label3", &D::Label3),
                        PublishedField("Label4", &D::Label4), PublishedField("Label5", &D::Label5),
                        PublishedField("Label6", &D::Label6), PublishedField("Label7", &D::Label7),
                        PublishedField("Label8", &D::Label8), PublishedField("Label9", &D::Label9),
                        PublishedField("LWeb", &D::LWeb), PublishedField("BtnOk", &D::BtnOk)});
        RegisterMethods(D::StaticClass(), {PublishedMethod("FormCreate", &D::FormCreate),
                                           PublishedMethod("LWebClick", &D::LWebClick)});
        return true;
    }();
    (void)done;
}

uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

TColor Rgb(double r, double g, double b) {
    return static_cast<TColor>(Channel(r) | (Channel(g) << 8) | (Channel(b) << 16));
}

} // namespace

VCL_IMPLEMENT_CLASS(TAboutDialog, TForm)

TAboutDialog::TAboutDialog(TComponent* AOwner) : TForm(AOwner) { RegisterAboutDialog(); }

void TAboutDialog::FormCreate(TObject*) {
    const TProductInfo fallback;
    const TProductInfo& info = ProductInfo ? *ProductInfo : fallback;
    LProduct->SetCaption(info.GetName());
    LVersion->SetCaption(info.GetVersionString());
    LCopyright->SetCaption(info.GetCopyright());
    SetCaption(info.GetName());
    LWeb->SetCaption(info.GetInternetaddress());
    // Without the cursor resource the label keeps the cursor the table gives for its index.
    if (const uintptr_t hand = LoadCursor("CURHAND")) Screen->SetCursors(kHandCursor, hand);
    LWeb->SetCursor(kHandCursor);

    TBitmap picture;
    const TRect inside = Panel1->ClientRect();
    DrawAboutPicture(&picture, std::max(1, inside.Right - inside.Left - 2),
                     std::max(1, inside.Bottom - inside.Top - 2));
    Image1->Picture()->SetBitmap(&picture);
}

void TAboutDialog::LWebClick(TObject*) { OpenWebAddress(LWeb->Caption()); }

TModalResult ShowAboutDlg() {
    TAboutDialog* dialog = NewForm<TAboutDialog>(Application);
    TModalResult result = mrNone;
    try {
        result = dialog->ShowModal();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return result;
}

void OpenWebAddress(const std::string& Address) {
    // The address ends in the product word's blank; the launcher gets the address alone.
    std::string target = Address;
    while (!target.empty() && target.back() == ' ') target.pop_back();
    try {
        ShellOpen(target);
    } catch (...) {
        // Opening the site is a courtesy: nothing to report.
    }
}

void DrawAboutPicture(TBitmap* Bitmap, int Width, int Height) {
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Width, Height);
    // A night-blue gradient with three rings around a bright core, drawn per pixel.
    const double cx = Width / 2.0, cy = Height * 0.4, unit = std::max(1, Width) / 2.0;
    for (int y = 0; y < Height; ++y) {
        const double t = Height > 1 ? double(y) / (Height - 1) : 0.0;
        for (int x = 0; x < Width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / unit;
            double r = 10 + 40 * t, g = 20 + 60 * t, b = 70 + 120 * t;
            const double ring = std::fabs(std::fmod(d * 3.0, 1.0) - 0.5);
            if (d < 0.95 && ring < 0.08) { r += 120; g += 150; b += 60; }
            if (d < 0.25) { const double k = 1 - d / 0.25; r += 230 * k; g += 200 * k; b += 90 * k; }
            Bitmap->PutPixel(x, y, Rgb(r, g, b));
        }
    }
}

} // namespace zyn
