// Cost of building glyph lists (done once per font change by 2D and 3D text) and of a frame's
// clear and read-back on the headless display.
#include "gl/Glyphs.h"
#include "support/GLFixture.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

using namespace vcl::gl;

// The font is selected and the 256 lists reserved before the loop, so each iteration times only
// the rebuild of glyph codes 0 to 255 into the same lists.
static void BitmapGlyphs256(benchmark::State& state) {
    zyntest::GLContext context(64, 64);
    // Without a context the benchmark is skipped with the fixture's message before any list is
    // generated.
    if (!context.Ok()) return state.SkipWithError(context.Error().c_str());
    GLuint lists = glGenLists(256);
    SelectFont(context.DC(), FontDesc{"Arial", 16, false, false});
    for (auto _ : state) benchmark::DoNotOptimize(UseFontBitmaps(context.DC(), 0, 256, lists));
    glDeleteLists(lists, 256);
}
BENCHMARK(BitmapGlyphs256)->Unit(benchmark::kMillisecond);

static void OutlineGlyphs256(benchmark::State& state) {
    zyntest::GLContext context(64, 64);
    if (!context.Ok()) return state.SkipWithError(context.Error().c_str());
    GLuint lists = glGenLists(256);
    std::vector<GLYPHMETRICSFLOAT> metrics(256);
    SelectFont(context.DC(), FontDesc{"Arial", 16, false, false});
    // The argument is in ten-thousandths: Arg(100) gives a chord deviation of 0.01, and Arg(0)
    // gives 0.
    const float deviation = static_cast<float>(state.range(0)) / 10000.0f;
    for (auto _ : state)
        benchmark::DoNotOptimize(UseFontOutlines(context.DC(), 0, 256, lists, deviation, 0.15f,
                                                 WGL_FONT_POLYGONS, metrics.data()));
    glDeleteLists(lists, 256);
}
BENCHMARK(OutlineGlyphs256)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

static void ClearAndReadBack(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    zyntest::GLContext context(side, side);
    if (!context.Ok()) return state.SkipWithError(context.Error().c_str());
    // The buffer is sized once for a BGRA frame of side x side, so the loop measures only the
    // clear and the read-back, not the allocation.
    std::vector<unsigned char> pixels(ReadPixelsSize(side, side, GL_BGRA));
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ReadPixels(context.DC(), 0, 0, side, side, GL_BGRA, pixels.data(), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
}
// Sides of 256 and 1024 show how the read-back cost grows with the pixel count.
BENCHMARK(ClearAndReadBack)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
