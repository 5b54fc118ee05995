// Frame cost of the view against a plain render loop of the same OpenGL calls, and the cost of
// one selection click, for a scene of 1000 objects on a 640 x 480 headless view.
//
// The view's frame: TZynView::Paint (camera, per-frame resets, clear, attribute push/pop,
// OnRender rendering 1000 render nodes, swap). The plain frame: the same clear, projection,
// per-object matrix push, translation, colour, quad and pop, flush and swap, written directly.
// PaintOverPlain alternates them frame by frame and reports the median per-frame ratio.
//
// ViewCycleResident: what a view that opens and closes leaves behind. Each cycle opens a form with
// a 160 x 120 view, renders a cached sphere textured with a 256 x 256 picture twice, and closes
// the form (the view goes before the sphere and the texture); the view of the scene above stays
// open throughout. Counter kB_per_cycle: the growth of the resident set over the measured cycles,
// after warm-up cycles, per cycle. The label says which heap settings the process ran with.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "forms/Backend.h"
#include "forms/Forms.h"
#include "BenchSupport.h"
#include "support/RenderProbe.h"
#include "Zyncam.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zyntex.h"
#include "Zynview.h"

using namespace zyn;
using namespace vcl;

namespace {

constexpr int kObjects = 1000;
constexpr int kWidth = 640, kHeight = 480;

// A headless form with a view, a camera and 1000 small quads on a grid.
class TScene {
public:
    TScene() {
        setenv("ZYN_HEADLESS", "1", 1);
        ZynInitialize();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, kWidth, kHeight);
        view = new TZynView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, kWidth, kHeight);
        camera = new TZynPerspectiveCamera(form);
        camera->Transformation()->Translation()->SetValues(0, 0, 4);
        view->SetCamera(camera);
        for (int i = 0; i < kObjects; ++i) {
            auto* p = new zyntest::RenderProbe(form);
            const float x = static_cast<float>(i % 40) * 0.1f - 2.0f;
            const float y = static_cast<float>(i / 40) * 0.1f - 1.25f;
            p->Transformation()->Translation()->SetValues(x, y, 0);
            p->Transformation()->Scale()->SetValues(0.08f, 0.08f, 1);
            positions.push_back({x, y});
            probes.push_back(p);
        }
        view->OnRender = [this](TZynView* v) {
            for (auto* p : probes) p->Render(v);
        };
        form->HandleNeeded();
    }
    ~TScene() { form->Free(); }

    // The same OpenGL calls as a frame of the view, without the view.
    void PlainFrame() {
        gl::MakeCurrent(view->DeviceContext, view->RenderingContext);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(kWidth) / kHeight, 0.1, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -4);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        for (const auto& pos : positions) {
            glPushMatrix();
            glTranslatef(pos[0], pos[1], 0);
            glScalef(0.08f, 0.08f, 1);
            glColor3f(1, 0, 0);
            glBegin(GL_QUADS);
            glVertex2f(-0.5f, -0.5f);
            glVertex2f(0.5f, -0.5f);
            glVertex2f(0.5f, 0.5f);
            glVertex2f(-0.5f, 0.5f);
            glEnd();
            glPopMatrix();
        }
        glFlush();
        gl::SwapBuffers(view->DeviceContext);
        glFinish();
        gl::MakeCurrent(0, 0);
    }

    void ViewFrame() {
        view->PaintControl();
        gl::MakeCurrent(view->DeviceContext, view->RenderingContext);
        glFinish();  // both loops wait for the drawing to end
        gl::MakeCurrent(0, 0);
    }

    TForm* form = nullptr;
    TZynView* view = nullptr;
    TZynPerspectiveCamera* camera = nullptr;
    std::vector<zyntest::RenderProbe*> probes;
    std::vector<std::array<float, 2>> positions;
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

// The view's frame and the plain loop, alternating frame by frame: the median of the per-frame
// ratios is the counter "ratio".
void PaintOverPlain(benchmark::State& state) {
    TScene& s = Scene();
    if (!s.view->Active()) return state.SkipWithError("no OpenGL context");
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round([&] { s.ViewFrame(); }, [&] { s.PlainFrame(); });
    rounds.Report(state, "paint", "plain");
}
BENCHMARK(PaintOverPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void SelectionClick(benchmark::State& state) {
    TScene& s = Scene();
    if (!s.view->Active()) return state.SkipWithError("no OpenGL context");
    TObject* obj = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(s.view->GetObj(kWidth / 2, kHeight / 2, obj));
    if (!obj) state.SkipWithError("the click hit nothing");
}
BENCHMARK(SelectionClick)->Unit(benchmark::kMillisecond);

// The resident set of this process in kB.
double ResidentKB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A 256 x 256 picture of stripes.
std::unique_ptr<TBitmap> StripedPicture() {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) b->PutPixel(x, y, (x / 16 + y / 16) % 2 ? 0x00FFFF : 0xFF0000);
    return b;
}

// A form with a view opens, renders a cached textured sphere twice and closes.
void ViewCycle(TBitmap& picture) {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 200, 160);
    auto* view = new TZynView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 160, 120);
    auto* texture = new TZynTexture(form);
    texture->SetBitmap(&picture);
    auto* sphere = new TZynSphere(form);
    sphere->SetCached(true);
    sphere->SetTexture(texture);
    sphere->SetTextured(true);
    view->OnRender = [sphere](TZynView* v) { sphere->Render(v); };
    form->HandleNeeded();
    view->PaintControl();
    view->PaintControl();
    form->Free();
    Backend().ProcessMessages();
}

void ViewCycleResident(benchmark::State& state) {
    TScene& s = Scene();
    if (!s.view->Active()) return state.SkipWithError("no OpenGL context");
    const std::unique_ptr<TBitmap> picture = StripedPicture();
    for (int i = 0; i < 20; ++i) ViewCycle(*picture);
    const double before = ResidentKB();
    int cycles = 0;
    for (auto _ : state) {
        ViewCycle(*picture);
        ++cycles;
    }
    state.counters["kB_per_cycle"] = (ResidentKB() - before) / cycles;
    state.counters["cycles"] = cycles;
    state.SetLabel(zynbench::HeapKept() ? zynbench::kHeapKeptLabel : "default heap settings");
}
BENCHMARK(ViewCycleResident)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
