// An imported model, lit: the 3DS importer reads a file (box.3ds beside the program, or the
// file named on the command line) into a node, giving every material of the file render
// attributes and a material copied from two templates. The templates switch lighting on; without
// them the model is drawn unlit, in flat white. The program renders one frame into a bitmap
// (model.bmp), saves the scene to a scene file (model.xml), both in the current folder, and shows
// the model in a window (offscreen with ZYN_HEADLESS=1 or without DISPLAY, ending at once).
// When the file holds nothing to import, the program says so with the importer's messages and
// ends with status 1, writing nothing.
#include <cstdio>
#include <exception>

#include "Zyn3ds.h"
#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynexchange.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynstartup.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "graphics/Bitmap.h"

using namespace zyn;

int main(int argc, char** argv) {
    ZynInitialize();
    const char* file = argc > 1 ? argv[1] : "box.3ds";

    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption(file);
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    auto* view = new TZynView(form);
    view->SetParent(form);
    view->SetAlign(alClient);
    view->SetBackgroundColor(0x402020);

    auto* camera = new TZynPerspectiveCamera(form);
    camera->LookAt({2.2, 1.9, 1.4}, {0.5, 0.5, -0.5}, 0);  // box.3ds spans 0..1 (z 0..-1 here)
    view->SetCamera(camera);

    // The templates: every material of the file gets render attributes copied from the first
    // (here: lighting on) and a material copied from the second (its colours then come from the
    // file).
    auto* lit = new TZynAttributes(form);
    lit->SetLighting(true);
    auto* material = new TZynMaterial(form);

    auto* model = new TZynNode(form);
    auto* fileLights = new TZynNode(form);
    auto* importer = new TZyn3DS(form);
    importer->SetObjectNode(model);      // meshes; materials and attributes in its anchor
    importer->SetLightNode(fileLights);  // the file's own lights, if it has any
    importer->SetAttributes(lit);
    importer->SetMaterial(material);
    // A file that cannot be read raises; anything else the importer meets (not a 3DS file, a file
    // cut short, a broken chunk) goes into its messages, and what it read is in the nodes.
    try {
        importer->LoadFromFile(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s cannot be read: %s\n", file, e.what());
        return 1;
    }
    if (model->Count() == 0 && fileLights->Count() == 0) {
        std::fprintf(stderr, "%s: nothing was imported.\n%s", file, importer->Messages.Text().c_str());
        return 1;
    }
    std::printf("%s", importer->Messages.Text().c_str());  // what the importer found

    // A light of our own, shining from the upper right front (the direction points towards it).
    auto* light = new TZynLight(form);
    light->SetKind(lkDirection);
    light->Direction()->SetX(0.6f);
    light->Direction()->SetY(0.8f);
    light->Direction()->SetZ(0.5f);

    view->OnRender = [&](TZynView* v) {
        light->Render(v);
        fileLights->Render(v);
        model->Render(v);
    };

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(320, 240);
    if (!view->GetImage(&bitmap)) {
        std::fprintf(stderr, "No OpenGL context for the bitmap\n");
        return 1;
    }
    bitmap.SaveToFile("model.bmp");
    std::printf("model.bmp: centre pixel %06X ($00BBGGRR)\n", static_cast<unsigned>(bitmap.GetPixel(160, 120)));

    // The model with its materials (in the node's "Anchor") to a scene file.
    auto* exchange = new TZynExchange(form);
    if (!exchange->SaveToFile("model.xml", model)) {
        std::fprintf(stderr, "model.xml was not written:\n%s", exchange->Messages.Text().c_str());
        return 1;
    }
    std::printf("model.xml: %d meshes saved\n", model->Count());

    Application->Run();
    return 0;
}
