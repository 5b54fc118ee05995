// Textures of 256 to 2048 pixels square: the conversion of a bitmap into the RGBA pixel buffer,
// measured against a plain memcpy of the same bytes (the counter "x_memcpy" is the ratio of
// the two times in the same run), and the upload and bind of the texture on a headless
// offscreen context.
//   scripts/bench texture_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "Zyncustomview.h"
#include "Zynstartup.h"
#include "Zyntex.h"
#include "gl/GLPlatform.h"

namespace {

using namespace zyn;

class Surface {
public:
    Surface() {
        namespace g = vcl::gl;
        dc_ = g::CreateOffscreenDC(64, 64);
        g::PIXELFORMATDESCRIPTOR want;
        want.dwFlags = g::PFD_DRAW_TO_BITMAP | g::PFD_SUPPORT_OPENGL;
        want.cColorBits = 24;
        const int format = dc_ ? g::ChoosePixelFormat(dc_, want) : 0;
        if (format && g::SetPixelFormat(dc_, format)) rc_ = g::CreateContext(dc_);
        ok_ = rc_ && g::MakeCurrent(dc_, rc_);
    }
    ~Surface() {
        vcl::gl::MakeCurrent(0, 0);
        if (rc_) vcl::gl::DeleteContext(rc_);
        if (dc_) vcl::gl::ReleaseDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool Ok() const { return ok_; }
    vcl::gl::HDC DC() const { return dc_; }
    vcl::gl::HGLRC RC() const { return rc_; }

private:
    vcl::gl::HDC dc_ = 0;
    vcl::gl::HGLRC rc_ = 0;
    bool ok_ = false;
};

class BenchView : public TZynCustomView {
public:
    BenchView(TComponent* owner, const Surface& s) : TZynCustomView(owner), surface_(s) {
        DrawMode = dmWindow;
    }
    bool GetCurrent() override { return vcl::gl::GetCurrentContext() == surface_.RC(); }
    void SetCurrent(bool b) override {
        if (b) vcl::gl::MakeCurrent(surface_.DC(), surface_.RC());
        else vcl::gl::MakeCurrent(0, 0);
    }
    TZynTransformed* Camera() const override { return nullptr; }
    int32_t GetNextID(TObject*, int32_t) override { return 0; }
    TZynMathVector WinFrom3D(const TZynMathVector& v) override { return v; }
    vcl::gl::HDC GetHDC() override { return surface_.DC(); }
    TZynCanvas* Canvas() const override { return nullptr; }
    bool IsRenderView() const override { return true; }

private:
    const Surface& surface_;
};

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

void BM_PixelBuffer(benchmark::State& state) {
    ZynInitialize();
    const int n = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    TZynTexture* t = MakeTexture(&owner, n);
    const size_t bytes = static_cast<size_t>(n) * n * 4;
    using clock = std::chrono::steady_clock;
    clock::duration convert{};
    for (auto _ : state) {
        const auto start = clock::now();
        t->BitmapChange(nullptr);
        convert += clock::now() - start;
        benchmark::DoNotOptimize(t->PixelBuffer().data());
    }
    // The same bytes copied as many times, for the ratio.
    std::vector<uint8_t> copy(bytes);
    const uint8_t* source = t->Bitmap()->Bits();
    const auto start = clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        std::memcpy(copy.data(), source, bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    const auto copyTime = clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["x_memcpy"] = std::chrono::duration<double>(convert).count() /
                                 std::max(1e-12, std::chrono::duration<double>(copyTime).count());
}

void BM_UploadAndBind(benchmark::State& state) {
    ZynInitialize();
    Surface surface;
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    const int n = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    auto* view = new BenchView(&owner, surface);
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
