// The demonstration programs headless at their forms' window sizes: the cost of one frame
// (the timer's tick and the paint it asks for) and, for the programs with a timer, the frame
// rate the timer measures (ActualRate) while the message loop runs for a few seconds.
//
// VolumeContour/N: one contouring pass of ZynVolume's surface at each grid resolution its menu
// offers (N nodes per axis), on the field of the first animation step.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "ExtrusionMain.h"
#include "ImportMain.h"
#include "ImportProgress.h"
#include "Main.h"
#include "Mainwindow.h"
#include "Shadow.h"
#include "TransparencyMain.h"
#include "VolumeMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/Writer3ds.h"
#include "sysutils/Keys.h"

namespace {

template <class TForm>
TForm* ShowForm() {
    zyn::ZynInitialize();
    auto* form = vcl::NewForm<TForm>(nullptr);
    form->Show();
    return form;
}

template <class TForm>
void Close(TForm* form) {
    form->Free();
    vcl::Backend().ProcessMessages();
}

// Runs the message loop (idle time included) for `seconds` and returns the timer's rate.
int32_t LoopRate(zyn::TZynTimer* timer, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) vcl::Application->HandleMessage();
    return timer->ActualRate();
}

void BM_GridroamKeyFrame(benchmark::State& state) {
    auto* form = ShowForm<gridroam::TForm1>();
    uint16_t key = vcl::VK_LEFT;
    for (auto _ : state) {
        form->FormKeyDown(form, key, {});
        form->MazeView->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_GridroamKeyFrame)->Unit(benchmark::kMillisecond);

void BM_ProjectTickFrame(benchmark::State& state) {
    auto* form = ShowForm<project::TForm1>();
    for (auto _ : state) {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_ProjectTickFrame)->Unit(benchmark::kMillisecond);

void BM_ProjectActualRate(benchmark::State& state) {
    auto* form = ShowForm<project::TForm1>();
    for (auto _ : state) state.counters["ActualRate"] = LoopRate(form->ZynTimer1, 3);
    Close(form);
}
BENCHMARK(BM_ProjectActualRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Robot camera (mirror, instruments, sensors from the frame's depth) or overview camera
// (sensors by three pick passes on every decision tick).
void BM_RobotTickFrame(benchmark::State& state) {
    robot::StencilDrawn = false;
    auto* form = ShowForm<robot::TForm1>();
    if (state.range(0)) form->OverviewCam1->Click();
    for (auto _ : state) {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_RobotTickFrame)->Arg(0)->Arg(1)->ArgName("overview")->Unit(benchmark::kMillisecond);

void BM_RobotActualRate(benchmark::State& state) {
    robot::StencilDrawn = false;
    auto* form = ShowForm<robot::TForm1>();
    for (auto _ : state) state.counters["ActualRate"] = LoopRate(form->ZynTimer1, 3);
    Close(form);
}
BENCHMARK(BM_RobotActualRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Extrusion at the end of its cycle: the extruded sphere and the twice extruded outline.
void BM_ExtrusionTickFrame(benchmark::State& state) {
    auto* form = ShowForm<extrusion::TForm1>();
    for (int i = 0; i < 5; ++i) form->DoNextStep();
    for (auto _ : state) {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_ExtrusionTickFrame)->Unit(benchmark::kMillisecond);

void BM_ExtrusionActualRate(benchmark::State& state) {
    auto* form = ShowForm<extrusion::TForm1>();
    for (auto _ : state) state.counters["ActualRate"] = LoopRate(form->ZynTimer1, 3);
    Close(form);
}
BENCHMARK(BM_ExtrusionActualRate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TransparencyTickFrame(benchmark::State& state) {
    auto* form = ShowForm<transparency::TForm1>();
    for (auto _ : state) {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_TransparencyTickFrame)->Unit(benchmark::kMillisecond);

void BM_TransparencyActualRate(benchmark::State& state) {
    auto* form = ShowForm<transparency::TForm1>();
    for (auto _ : state) state.counters["ActualRate"] = LoopRate(form->ZynTimer1, 3);
    Close(form);
}
BENCHMARK(BM_TransparencyActualRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each tick computes the field anew and the frame contours it.
void BM_ZynVolumeTickFrame(benchmark::State& state) {
    zynvolume::GridChanged = false;
    auto* form = ShowForm<zynvolume::TForm1>();
    for (auto _ : state) {
        form->ZynTimer1Timer(form->ZynTimer1, 1);
        form->ZynView1->PaintControl();
    }
    Close(form);
}
BENCHMARK(BM_ZynVolumeTickFrame)->Unit(benchmark::kMillisecond);

void BM_ZynVolumeActualRate(benchmark::State& state) {
    zynvolume::GridChanged = false;
    auto* form = ShowForm<zynvolume::TForm1>();
    for (auto _ : state) state.counters["ActualRate"] = LoopRate(form->ZynTimer1, 3);
    Close(form);
}
BENCHMARK(BM_ZynVolumeActualRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Import has no timer: a frame of the test suite's 3DS sample scene (a cube with two
// materials under its lights), as a repaint after a mouse move draws it.
void BM_ImportFrame(benchmark::State& state) {
    auto* form = ShowForm<importdemo::TForm1>();
    importdemo::Form2 = vcl::NewForm<importdemo::TForm2>(form);
    char pattern[] = "/tmp/zyn_import_bench_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    zyn3ds::Save(folder + "/scene.3ds", zyn3ds::SampleScene());
    form->Zyn3DS1->LoadFromFile(folder + "/scene.3ds");
    std::filesystem::remove_all(folder);
    for (auto _ : state) form->ZynView1->PaintControl();
    Close(form);
    importdemo::Form2 = nullptr;
}
BENCHMARK(BM_ImportFrame)->Unit(benchmark::kMillisecond);

void BM_VolumeContour(benchmark::State& state) {
    auto* form = ShowForm<zynvolume::TForm1>();
    const auto n = static_cast<int32_t>(state.range(0));
    for (int32_t axis = 0; axis < 3; ++axis) form->ZynVolume->SetGridDim(axis, n);
    zynvolume::MoveCenters(0);
    form->FillField();
    for (auto _ : state) {
        form->ZynVolume->CalcCubes();
        benchmark::DoNotOptimize(form->ZynVolume->Points()->Count());
    }
    state.counters["points"] = form->ZynVolume->Points()->Count();
    Close(form);
}
BENCHMARK(BM_VolumeContour)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
