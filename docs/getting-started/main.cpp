// A lit sphere: a view with a camera, a light, render attributes that switch lighting on, a
// material and a sphere. The program renders one frame into a bitmap (sphere.bmp), saves the
// scene to a scene file (sphere.xml), both in the current folder, loads it back and shows what
// it loaded in a window.
// Without a display (ZYN_HEADLESS=1, or no DISPLAY) the window is offscreen and the program ends
// as soon as it has been painted.
#include <cstdio>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynexchange.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "graphics/Bitmap.h"

using namespace zyn;

int main() {
    // Starts the units (the shared library has done so when it was loaded; once is enough).
    ZynInitialize();

    // The window: the application's main form with a view filling it.
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Sphere");
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    auto* view = new TZynView(form);
    view->SetParent(form);
    view->SetAlign(alClient);
    view->SetBackgroundColor(0x402020);  // dark blue ($00BBGGRR)

    auto* camera = new TZynPerspectiveCamera(form);
    camera->LookAt({0, 0, 4}, {0, 0, 0}, 0);
    view->SetCamera(camera);

    // The scene: state nodes first (they stay in effect for what follows), then the sphere.
    // Without render attributes that switch lighting on, OpenGL draws the sphere in flat
    // white, and the light and the material have nothing to act on.
    auto* scene = new TZynNode(form);
    auto* attributes = new TZynAttributes(form);
    attributes->SetLighting(true);
    scene->Add(attributes);

    auto* light = new TZynLight(form);
    // A directional light's Direction points from the scene towards the light: this one shines
    // from the upper left front.
    light->SetKind(lkDirection);
    light->Direction()->SetX(-0.5f);
    light->Direction()->SetY(0.5f);
    light->Direction()->SetZ(1.0f);
    scene->Add(light);

    auto* material = new TZynMaterial(form);
    material->ColorDiffuse()->SetColor(0x0000C0);  // red
    material->ColorSpecular()->SetColor(0xFFFFFF);  // with a white highlight
    material->SetShininess(40);

    auto* sphere = new TZynSphere(form);
    sphere->SetRadius(1.2);
    sphere->SetSlices(32);
    sphere->SetStacks(24);
    sphere->SetMaterial(material);  // a reference: the material is not a child of the scene
    scene->Add(sphere);

    // What the view draws in every frame.
    TZynNode* shown = scene;
    view->OnRender = [&shown](TZynView* v) { shown->Render(v); };

    // One frame into a bitmap.
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(320, 240);
    if (!view->GetImage(&bitmap)) {
        std::fprintf(stderr, "No OpenGL context for the bitmap\n");
        return 1;
    }
    bitmap.SaveToFile("sphere.bmp");
    std::printf("sphere.bmp: centre pixel %06X, corner %06X ($00BBGGRR)\n",
                static_cast<unsigned>(bitmap.GetPixel(160, 120)),
                static_cast<unsigned>(bitmap.GetPixel(2, 2)));

    // The scene to a scene file and back into a new node.
    auto* exchange = new TZynExchange(form);
    if (!exchange->SaveToFile("sphere.xml", scene)) {
        std::fprintf(stderr, "sphere.xml was not written:\n%s", exchange->Messages.Text().c_str());
        return 1;
    }
    auto* loaded = new TZynNode(form);
    exchange->LoadFromFile("sphere.xml", loaded);
    std::printf("sphere.xml: saved %d objects, loaded %d back\n", scene->Count(), loaded->Count());

    // The loaded scene in the window, until it is closed.
    shown = loaded;
    Application->Run();
    return 0;
}
