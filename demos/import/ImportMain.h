// Import: loads 3DS, DXF and XML scene files into one scene node and shows them with mouse
// navigation; switches the camera between the viewports of a 3DS file, saves the scene as an
// XML scene file and shows the messages of the last import or save.
#pragma once

#include <string>

#include "Zyn3ds.h"
#include "Zynattr.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyndxfimport.h"
#include "Zynexchange.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynview.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

namespace importdemo {

// The fields and handlers declared here are registered under the same names in RegisterForm1.
class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    // Must match the name under which RegisterForm1 registers the form text.
    std::string ResourceName() const override { return "ImportMain"; }

    vcl::TPanel* Panel1 = nullptr;
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    // Its position plus one picks the 3DS viewport that the camera takes.
    vcl::TUpDown* UpDown1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    zyn::TZynView* ZynView1 = nullptr;
    zyn::TZynPerspectiveCamera* ZynPerspectiveCamera1 = nullptr;
    zyn::TZynMouseController* ZynMouseController1 = nullptr;
    zyn::TZynLight* ZynLight1 = nullptr;
    // Cleared, together with its transformation, before each load; CalcDXFNormals looks for meshes
    // in it.
    zyn::TZynNode* Objects = nullptr;
    zyn::TZynNode* Lights = nullptr;
    zyn::TZyn3DS* Zyn3DS1 = nullptr;
    zyn::TZynMaterial* ZynMaterial1 = nullptr;
    zyn::TZynAttributes* ZynAttributes2 = nullptr;
    // Its lighting and polygon mode follow the Lighting1 and FilledPolgons1 checks.
    zyn::TZynAttributes* ZynAttributes1 = nullptr;
    zyn::TZynDXFImport* ZynDXFImport1 = nullptr;
    zyn::TZynExchange* ZynExchange1 = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* Load1 = nullptr;
    vcl::TMenuItem* Save1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* Lighting1 = nullptr;
    vcl::TMenuItem* FilledPolgons1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void ZynView1Render(zyn::TZynView* aView);
    void Load1Click(vcl::TObject* Sender);
    void Save1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);
    void Lighting1Click(vcl::TObject* Sender);
    void UpDown1Click(vcl::TObject* Sender, vcl::TUDBtnType Button);
    // Updates Form2's caption and progress bar, where Progress runs from 0 to 1.
    void Zyn3DS1Progress(double Progress, const std::string& Msg);

private:
    // Called at the start of every load, before the file dialog opens.
    void ClearScene();
    void Load3DS(const std::string& FileName);
    void LoadXML(const std::string& FileName);
    void LoadDXF(const std::string& FileName);
    // Called only during a DXF load while Lighting1 is checked.
    void CalcDXFNormals();
    // Shows the messages of the given importer or exporter in Memo1.
    void ShowMessages(const zyn::TZynCustomExchange* Source);
};

extern TForm1* Form1;

} // namespace importdemo
