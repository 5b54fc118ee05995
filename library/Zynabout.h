// The library's About dialog: product name, version, copyright and the maker's address, with
// a web label that opens the maker's site.
#pragma once

#include <string>

#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace zyn {
using namespace vcl;

class TAboutDialog : public TForm {
    VCL_CLASS(TAboutDialog, TForm)
public:
    // Create with NewForm / Application->CreateForm, which read the form resource.
    explicit TAboutDialog(TComponent* AOwner);

    TPanel* Panel1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* LProduct = nullptr;
    TLabel* LVersion = nullptr;
    TLabel* LCopyright = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* LWeb = nullptr;
    TButton* BtnOk = nullptr;

    void FormCreate(TObject* Sender);
    void LWebClick(TObject* Sender);
};

// Shows the About dialog modally and frees it when it closes; returns its modal result.
TModalResult ShowAboutDlg();

// Opens a web address with the desktop's handler; failures are silent.
void OpenWebAddress(const std::string& Address);

// The dialog's picture: a small emblem drawn in code, the size of the picture panel's inside.
void DrawAboutPicture(TBitmap* Bitmap, int Width, int Height);

} // namespace zyn
