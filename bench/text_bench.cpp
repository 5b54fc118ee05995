// Cost of labels and 3D text in a frame, and of a cached 3D text against a plain display list.
//
// FrameCosts: a 640 x 480 headless view paints, in turn, an empty frame, a frame of 1000 labels,
// a frame with a 200-character cached 3D text and one with the same text uncached (its glyphs
// built and deleted in every frame). Every round times each frame once; the counters are the
// medians over the rounds of the extra cost per label and per glyph against the empty frame.
//
// CachedTextOverPlainList: the cached text rendered through the render protocol against one
// plain display list that sets the list base and calls the same glyph lists (built by the same
// outline service with the same font, deviation and depth), alternating in rounds; "ratio" is
// the median of text time / plain time, and "lit_text" / "lit_plain" show both drew alike.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Zyncam.h"
#include "Zynlabel.h"
#include "Zynstartup.h"
#include "Zyntext.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "gl/Glyphs.h"

using namespace zyn;
using namespace vcl;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr int kLabels = 1000;
constexpr int kGlyphs = 200;
constexpr int kWidth = 640, kHeight = 480;

std::string TextOf200() {
    const std::string words = "The quick brown fox jumps over the lazy dog 0123456789. ";
    std::string text;
    while (text.size() < kGlyphs) text += words;
    return text.substr(0, kGlyphs);
}

using zynbench::Median;

// The 200 characters scaled to the view's width at the origin.
void PlaceText(TZynText* text) {
    text->SetText(TextOf200());
    text->Transformation()->Translation()->SetValues(-2.5f, 0, 0);
    text->Transformation()->Scale()->SetValues(0.04f, 0.4f, 0.4f);
}

// A headless form with a view and a camera; the frame's content is chosen per paint.
class TFrameScene {
public:
    enum TContent { Empty, Labels, CachedText, UncachedText };

    TFrameScene() {
        setenv("ZYN_HEADLESS", "1", 1);
        ZynInitialize();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, kWidth, kHeight);
        view = new TZynView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, kWidth, kHeight);
        auto* camera = new TZynPerspectiveCamera(form);
        camera->Transformation()->Translation()->SetValues(0, 0, 4);
        view->SetCamera(camera);
        for (int i = 0; i < kLabels; ++i) {
            auto* label = new TZynLabel(form);
            label->SetCaption("L" + std::to_string(i));
            label->Font()->SetColor(0xFFFFFF);
            label->Transformation()->Translation()->SetValues(static_cast<float>(i % 40) * 0.12f - 2.4f,
                                                              static_cast<float>(i / 40) * 0.07f - 0.9f, 0);
            labels.push_back(label);
        }
        cached = new TZynText(form);
        PlaceText(cached);
        cached->SetCached(true);
        uncached = new TZynText(form);
        PlaceText(uncached);
        view->OnRender = [this](TZynView* v) {
            switch (content) {
            case Empty: break;
            case Labels:
                for (TZynLabel* label : labels) label->Render(v);
                break;
            case CachedText: cached->Render(v); break;
            case UncachedText: uncached->Render(v); break;
            }
        };
        form->HandleNeeded();
    }
    ~TFrameScene() { form->Free(); }

    // Seconds for one painted frame of the content, drawing finished.
    double Frame(TContent c) {
        content = c;
        const auto t0 = clock_type::now();
        view->PaintControl();
        gl::MakeCurrent(view->DeviceContext, view->RenderingContext);
        glFinish();
        gl::MakeCurrent(0, 0);
        return std::chrono::duration<double>(clock_type::now() - t0).count();
    }

    TForm* form = nullptr;
    TZynView* view = nullptr;
    std::vector<TZynLabel*> labels;
    TZynText* cached = nullptr;
    TZynText* uncached = nullptr;
    TContent content = Empty;
};

void FrameCosts(benchmark::State& state) {
    static TFrameScene scene;
    if (!scene.view->Active()) return state.SkipWithError("no OpenGL context");
    scene.Frame(TFrameScene::Labels);  // bitmaps and the text's cache are built once
    scene.Frame(TFrameScene::CachedText);
    std::vector<double> label, cachedGlyph, uncachedGlyph, empty;
    for (auto _ : state) {
        const double e = scene.Frame(TFrameScene::Empty);
        const double l = scene.Frame(TFrameScene::Labels);
        const double c = scene.Frame(TFrameScene::CachedText);
        const double u = scene.Frame(TFrameScene::UncachedText);
        empty.push_back(e * 1e3);
        label.push_back((l - e) / kLabels * 1e6);
        cachedGlyph.push_back((c - e) / kGlyphs * 1e6);
        uncachedGlyph.push_back((u - e) / kGlyphs * 1e6);
    }
    state.counters["empty_ms"] = Median(empty);
    state.counters["label_us"] = Median(label);
    state.counters["glyph_cached_us"] = Median(cachedGlyph);
    state.counters["glyph_uncached_us"] = Median(uncachedGlyph);
}
BENCHMARK(FrameCosts)->Unit(benchmark::kMillisecond)->Iterations(30);

// The cached text and a plain list of the same glyphs on one offscreen surface.
class TListScene {
public:
    TListScene() : surface(kWidth, kHeight, 24), view(new zynbench::BenchView(&owner, &surface)) {
        if (!surface.Ok()) return;
        text = new TZynText(&owner);
        PlaceText(text);
        text->SetCached(true);
        // The same glyph geometry: the text's font, deviation and depth, through the same
        // outline service, called from one list.
        const gl::HDC dc = gl::CreateFontDC();
        gl::SelectFont(dc, text->Font()->Description());
        glyphs = glGenLists(256);
        gl::UseFontOutlines(dc, 0, 256, glyphs, text->Deviation(), text->Depth, gl::WGL_FONT_POLYGONS, nullptr);
        gl::ReleaseDC(dc);
        const std::string s = text->Text();
        plain = glGenLists(1);
        glNewList(plain, GL_COMPILE);
        glPushMatrix();
        glTranslatef(-2.5f, 0, 0);
        glScalef(0.04f, 0.4f, 0.4f);
        glListBase(glyphs);
        glCallLists(static_cast<GLsizei>(s.size()), GL_UNSIGNED_BYTE, s.data());
        glListBase(0);
        glPopMatrix();
        glEndList();
    }
    ~TListScene() {
        if (!surface.Ok()) return;
        glDeleteLists(glyphs, 256);
        glDeleteLists(plain, 1);
        owner.DestroyComponents();
    }

    static void Projection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.1 * kWidth / kHeight, 0.1 * kWidth / kHeight, -0.1, 0.1, 0.1, 10);
        glMatrixMode(GL_MODELVIEW);
    }
    // Seconds for `frames` frames of the text (or of the plain list), drawing finished.
    double Frames(bool useText, int frames) {
        const auto t0 = clock_type::now();
        for (int f = 0; f < frames; ++f) {
            zynbench::BeginFrame();
            glTranslatef(0, 0, -4);
            glColor3f(1, 1, 1);
            if (useText) text->Render(view);
            else glCallList(plain);
            glFinish();
        }
        return std::chrono::duration<double>(clock_type::now() - t0).count();
    }

    TComponent owner{nullptr};
    zynbench::Surface surface;
    zynbench::BenchView* view;  // owned by owner
    TZynText* text = nullptr;
    GLuint glyphs = 0, plain = 0;
};

void CachedTextOverPlainList(benchmark::State& state) {
    static TListScene scene;
    if (!scene.surface.Ok()) return state.SkipWithError("no OpenGL context");
    glEnable(GL_DEPTH_TEST);
    TListScene::Projection();
    scene.Frames(true, 1);  // the text's glyphs and cache are built once
    const double litText = zynbench::LitPixels(kWidth, kHeight, 0);
    scene.Frames(false, 1);
    const double litPlain = zynbench::LitPixels(kWidth, kHeight, 0);
    std::vector<double> ratios;
    for (auto _ : state) {
        const double t = scene.Frames(true, 10);
        const double p = scene.Frames(false, 10);
        ratios.push_back(t / p);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["lit_text"] = litText;
    state.counters["lit_plain"] = litPlain;
}
BENCHMARK(CachedTextOverPlainList)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
