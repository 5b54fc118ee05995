// Textures of 256 to 2048 pixels square: the conversion of a bitmap into the RGBA pixel buffer,
// measured against a plain memcpy of the same bytes, alternating run by run (the counter
// "ratio" is the median of the per-run ratios), and the upload and bind of the texture on a
// headless offscreen context.
//   scripts/bench texture_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Zynstartup.h"
#include "Zyntex.h"

namespace {

using namespace zyn;
using zynbench::BenchView;
using zynbench::Surface;

// A texture with an n x n bitmap of varied pixels.
TZynTexture* MakeTexture(TComponent* owner, int n) {
    auto* t = new TZynTexture(owner);
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(n, n);
    uint8_t* bits = b.Bits();
    for (size_t i = 0; i < static_cast<size_t>(n) * n * 4; ++i) bits[i] = static_cast<uint8_t>(i * 7);
    t->SetBitmap(&b);
    return t;
}

// The conversion against a plain memcpy of the same bytes, alternating run by run; "ratio" is
// the median of the per-run ratios conversion / memcpy.
void BM_PixelBuffer(benchmark::State& state) {
    ZynInitialize();
    const int n = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    TZynTexture* t = MakeTexture(&owner, n);
    const size_t bytes = static_cast<size_t>(n) * n * 4;
    std::vector<uint8_t> copy(bytes);
    const uint8_t* source = t->Bitmap()->Bits();
    zynbench::TAlternation rounds;
    for (auto _ : state)
        rounds.Round(
            [&] {
                t->BitmapChange(nullptr);
                benchmark::DoNotOptimize(t->PixelBuffer().data());
            },
            [&] {
                std::memcpy(copy.data(), source, bytes);
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    rounds.Report(state, "convert", "memcpy");
}

void BM_UploadAndBind(benchmark::State& state) {
    ZynInitialize();
    Surface surface(64, 64, 0);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    const int n = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    auto* view = new BenchView(&owner, &surface);
    TZynTexture* t = MakeTexture(&owner, n);
    for (auto _ : state) {
        RedrawTextures();
        t->Invalidate();
        t->Render(view);
        glFinish();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * n * 4);
    owner.DestroyComponents();
}

BENCHMARK(BM_PixelBuffer)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadAndBind)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);

} // namespace
