/*
 * Loads a scene file into the Objects and Lights nodes and shows it in ZynView1. Load1Click clears
 * the scene, asks for a file and picks 3DS, XML or DXF import by the file extension. Each import
 * runs with the Form2 progress window shown, fed by Zyn3DS1Progress, and afterwards the importer's
 * messages are copied into Memo1. Save1Click writes through ZynExchange1 in the same way. Form2
 * must exist before any load or save, because TProgressShown shows it directly.
 */
#include "ImportMain.h"

#include <algorithm>
#include <cmath>

#include "ImportProgress.h"
#include "Zynabout.h"
#include "Zynprimitiveobj.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

// The form text, compiled in from ImportMain.form.
const char* vcl_form_ImportMain();

namespace importdemo {

using namespace vcl;
using namespace zyn;

namespace {

// Runs once per process: it registers the form text if that text is absent, then binds fields and
// handlers under their names.
void RegisterForm1() {
    static const bool done = [] {
        if (!FindFormResource("ImportMain")) RegisterFormResource("ImportMain", vcl_form_ImportMain());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("Panel1", &F::Panel1), PublishedField("Bevel1", &F::Bevel1),
                        PublishedField("Label1", &F::Label1), PublishedField("Edit1", &F::Edit1),
                        PublishedField("UpDown1", &F::UpDown1), PublishedField("Memo1", &F::Memo1),
                        PublishedField("ZynView1", &F::ZynView1),
                        PublishedField("ZynPerspectiveCamera1", &F::ZynPerspectiveCamera1),
                        PublishedField("ZynMouseController1", &F::ZynMouseController1),
                        PublishedField("ZynLight1", &F::ZynLight1), PublishedField("Objects", &F::Objects),
                        PublishedField("Lights", &F::Lights), PublishedField("Zyn3DS1", &F::Zyn3DS1),
                        PublishedField("ZynMaterial1", &F::ZynMaterial1),
                        PublishedField("ZynAttributes2", &F::ZynAttributes2),
                        PublishedField("ZynAttributes1", &F::ZynAttributes1),
                        PublishedField("ZynDXFImport1", &F::ZynDXFImport1),
                        PublishedField("ZynExchange1", &F::ZynExchange1),
                        PublishedField("OpenDialog1", &F::OpenDialog1),
                        PublishedField("SaveDialog1", &F::SaveDialog1),
                        PublishedField("MainMenu1", &F::MainMenu1), PublishedField("Load1", &F::Load1),
                        PublishedField("Save1", &F::Save1), PublishedField("Exit1", &F::Exit1),
                        PublishedField("Lighting1", &F::Lighting1),
                        PublishedField("FilledPolgons1", &F::FilledPolgons1),
                        PublishedField("About1", &F::About1)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("Load1Click", &F::Load1Click),
                         PublishedMethod("Save1Click", &F::Save1Click),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click),
                         PublishedMethod("Lighting1Click", &F::Lighting1Click),
                         PublishedMethod("UpDown1Click", &F::UpDown1Click),
                         PublishedMethod("Zyn3DS1Progress", &F::Zyn3DS1Progress)});
        return true;
    }();
    (void)done;
}

// Shows the progress window for one read or write and hides it again however that ends: a
// failed load does not leave a window claiming progress behind the error message.
class TProgressShown {
public:
    TProgressShown() { Form2->Show(); }
    // The destructor runs on normal exit and also while an exception from the read or write
    // unwinds. Copying is deleted so that each Show is paired with exactly one Hide.
    ~TProgressShown() { Form2->Hide(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;
};

} // namespace

TForm1* Form1 = nullptr;

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) { Objects->Coordinates()->SetVisible(true); }

void TForm1::ZynView1Render(TZynView* aView) {
    ZynLight1->Render(aView);
    ZynAttributes1->Render(aView);
    ZynMaterial1->Render(aView);
    Lights->Render(aView);
    Objects->Render(aView);
}

// Objects loses both its children and its transformation, and the camera returns to no rotation at
// 2 units along Z.
void TForm1::ClearScene() {
    Objects->Transformation()->Clear();
    Objects->Clear();
    Lights->Clear();
    ZynPerspectiveCamera1->Transformation()->Rotation()->SetValues(0, 0, 0);
    ZynPerspectiveCamera1->Transformation()->Translation()->SetValues(0, 0, 2);
}

void TForm1::Load1Click(TObject*) {
    // The scene is cleared before the dialog opens, so cancelling still leaves it empty.
    ClearScene();
    if (!OpenDialog1->Execute()) return;
    // The extension is upper-cased, so "model.3ds" matches ".3DS". Any other extension loads
    // nothing and leaves Memo1 as it was.
    const std::string ext = UpperCase(ExtractFileExt(OpenDialog1->FileName()));
    if (ext == ".3DS") Load3DS(OpenDialog1->FileName());
    else if (ext == ".XML") LoadXML(OpenDialog1->FileName());
    else if (ext == ".DXF") LoadDXF(OpenDialog1->FileName());
}

void TForm1::Load3DS(const std::string& FileName) {
    {
        TProgressShown progress;
        Zyn3DS1->LoadFromFile(FileName);
    }
    ShowMessages(Zyn3DS1);
}

void TForm1::LoadXML(const std::string& FileName) {
    {
        TProgressShown progress;
        ZynExchange1->ObjectNode()->Clear();
        ZynExchange1->LoadFromFile(FileName);
    }
    ShowMessages(ZynExchange1);
}

void TForm1::LoadDXF(const std::string& FileName) {
    {
        TProgressShown progress;
        ZynDXFImport1->LoadFromFile(FileName);
        // Normals are worked out only when Lighting1 is checked, and inside the block so that the
        // progress window shows their caption.
        if (Lighting1->Checked()) CalcDXFNormals();
    }
    ShowMessages(ZynDXFImport1);
}

void TForm1::CalcDXFNormals() {
    const TZynRenderArray meshes = Objects->FindItemList(TZynPrimitiveObj::StaticClass());
    // The caption is set and pending messages are processed before the loop so the window
    // repaints. The cast relies on FindItemList returning only objects of the class asked for.
    Form2->Label1->SetCaption("Calculating normal vectors...");
    Application->ProcessMessages();
    for (TZynRender* mesh : meshes) static_cast<TZynPrimitiveObj*>(mesh)->CalcNormals();
}

void TForm1::ShowMessages(const TZynCustomExchange* Source) {
    // Replaces Memo1's text rather than adding to it.
    Memo1->Lines()->SetText(Source->Messages.Text());
}

void TForm1::Save1Click(TObject*) {
    if (!SaveDialog1->Execute()) return;
    {
        TProgressShown progress;
        ZynExchange1->SaveToFile(SaveDialog1->FileName());
        // Unlike the loads, the messages are shown here while the progress window is still up.
        ShowMessages(ZynExchange1);
    }
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

void TForm1::Lighting1Click(TObject* Sender) {
    // Sender must be a menu item. Its check is flipped, then both the lighting and the polygon
    // mode are set from the current checks of Lighting1 and FilledPolgons1.
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(!item->Checked());
    ZynAttributes1->SetLighting(Lighting1->Checked());
    ZynAttributes1->SetPolygonMode(FilledPolgons1->Checked() ? pmFill : pmLine);
}

void TForm1::UpDown1Click(TObject*, TUDBtnType) {
    // Up-down position 0 selects viewport ID 1, position 1 selects ID 2, and so on.
    Zyn3DS1->ActiveViewport = static_cast<TZynViewportID>(UpDown1->Position() + 1);
    Zyn3DS1->SetCameraViewport();
}

void TForm1::Zyn3DS1Progress(double Progress, const std::string& Msg) {
    Form2->Label1->SetCaption(Msg);
    // Progress runs from 0 to 1; anything else (not a number included) stays on the bar.
    const double percent = std::isfinite(Progress) ? std::clamp(Progress * 100, 0.0, 100.0) : 0.0;
    // For example, 0.42 gives 42, 1.5 gives 100, and not a number gives 0. Processing messages
    // lets the window repaint during the load.
    Form2->ProgressBar1->SetPosition(static_cast<int>(percent));
    Application->ProcessMessages();
}

} // namespace importdemo
