// The demonstration programs headless at their forms' window sizes: the cost of one frame
// (the timer's tick and the paint it asks for) and, for the programs with a timer, the frame
// rate the timer measures (ActualRate) while the message loop runs for a few seconds.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Main.h"
#include "Mainwindow.h"
#include "Shadow.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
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

} // namespace
