// Frame rates of the demonstration programs, headless, each at its form's size: every
// iteration runs one timer step of the program and paints the view, finished on the GPU.
// Reported as frames per second of wall time (items_per_second).
//
// VolumeContour/N: one contouring pass of ZynVolume's surface at each grid resolution its menu
// offers (N nodes per axis), on the field of the first animation step.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "ExtrusionMain.h"
#include "TransparencyMain.h"
#include "VolumeMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"

using namespace vcl;
using namespace zyn;

namespace {

// Creates the program's form, shows it and counts painted frames; Step advances the
// animation as the program's timer would.
template <class Form, class Step>
void RunFrames(benchmark::State& state, Step step) {
    ZynInitialize();
    Form* form = NewForm<Form>(nullptr);
    form->Show();
    TZynView* view = form->ZynView1;
    if (!view->Active()) {
        state.SkipWithError("no OpenGL");
        form->Free();
        return;
    }
    for (auto _ : state) {
        step(form);
        view->PaintControl();
        view->SetCurrent(true);
        glFinish();
        view->SetCurrent(false);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["width"] = view->ClientWidth();
    state.counters["height"] = view->ClientHeight();
    form->Free();
    Backend().ProcessMessages();
}

void Extrusion(benchmark::State& state) {
    // The last step of the cycle shows the extruded sphere with the twice extruded outline.
    RunFrames<extrusion::TForm1>(state, [once = false](extrusion::TForm1* f) mutable {
        if (!once)
            for (int i = 0; i < 5; ++i) f->DoNextStep();
        once = true;
        f->ZynTimer1Timer(f->ZynTimer1, 1);
    });
}
BENCHMARK(Extrusion)->Unit(benchmark::kMillisecond)->UseRealTime();

void Transparency(benchmark::State& state) {
    RunFrames<transparency::TForm1>(state, [](transparency::TForm1* f) { f->ZynTimer1Timer(f->ZynTimer1, 1); });
}
BENCHMARK(Transparency)->Unit(benchmark::kMillisecond)->UseRealTime();

// The field is recomputed and contoured anew in every frame, as the running program does.
void ZynVolume(benchmark::State& state) {
    RunFrames<zynvolume::TForm1>(state, [](zynvolume::TForm1* f) { f->ZynTimer1Timer(f->ZynTimer1, 1); });
}
BENCHMARK(ZynVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

void VolumeContour(benchmark::State& state) {
    ZynInitialize();
    auto* form = NewForm<zynvolume::TForm1>(nullptr);
    const auto n = static_cast<int32_t>(state.range(0));
    for (int32_t axis = 0; axis < 3; ++axis) form->ZynVolume->SetGridDim(axis, n);
    zynvolume::MoveCenters(0);
    form->FillField();
    for (auto _ : state) {
        form->ZynVolume->CalcCubes();
        benchmark::DoNotOptimize(form->ZynVolume->Points()->Count());
    }
    state.counters["points"] = form->ZynVolume->Points()->Count();
    form->Free();
}
BENCHMARK(VolumeContour)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
