// A form from a form file: Scene.form, compiled into the program by zyn_embed_forms, holds a
// view, a camera and a green sphere. The program fills a form from it, draws the sphere in the
// view, renders one frame into a bitmap (form.bmp, in the current folder) and shows the form in a
// window (offscreen with ZYN_HEADLESS=1 or without DISPLAY, ending at once).
#include <cstdio>
#include <exception>

#include "Zyncam.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zynview.h"
#include "classes/Filer.h"
#include "forms/Forms.h"
#include "graphics/Bitmap.h"

using namespace zyn;

int main() {
    ZynInitialize();

    // The form reader creates each component of the file from its class name, looked up in the
    // class registry. ZynInitialize registers the render classes (nodes, shapes, lights,
    // materials, ...); the view, the cameras, the controllers and the timer are registered by
    // the program that reads them from a form file. (A form class of one's own may instead
    // publish them as fields: the reader finds a field's class without the registry.)
    RegisterClass(TZynView::StaticClass());
    RegisterClass(TZynPerspectiveCamera::StaticClass());

    TForm* form = nullptr;
    Application->CreateForm(form);
    try {
        ReadComponentRes("Scene", form);  // the resource is named after the file
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Scene.form cannot be read: %s\n", e.what());
        return 1;
    }
    auto* view = dynamic_cast<TZynView*>(form->FindComponent("View"));
    auto* ball = dynamic_cast<TZynSphere*>(form->FindComponent("Ball"));
    if (!view || !ball) {
        std::fprintf(stderr, "Scene.form holds no view named View or no sphere named Ball\n");
        return 1;
    }
    // Handlers are code: the view draws the sphere in every frame.
    view->OnRender = [ball](TZynView* v) { ball->Render(v); };

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(form->ClientWidth(), form->ClientHeight());
    if (!view->GetImage(&bitmap)) {
        std::fprintf(stderr, "No OpenGL context for the bitmap\n");
        return 1;
    }
    bitmap.SaveToFile("form.bmp");
    std::printf("form.bmp: centre pixel %06X, corner %06X ($00BBGGRR)\n",
                static_cast<unsigned>(bitmap.GetPixel(bitmap.Width() / 2, bitmap.Height() / 2)),
                static_cast<unsigned>(bitmap.GetPixel(2, 2)));

    Application->Run();
    return 0;
}
