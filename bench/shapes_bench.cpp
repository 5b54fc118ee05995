// Building and drawing a 256 x 256 torus and a 64 x 64 x 64 box:
//   scripts/bench shapes_bench
// Build: the shape's Init (points with their normals, texture coordinates and flags, then the
// strips) against the mesh core's plain point insertion (Add of vertex, normal and texture) of as
// many points into an emptied point store that reserved room for them. Draw: the built shape through the render protocol
// against a plain vertex-array draw of the same arrays. Each benchmark alternates its two
// variants round by round (the order flips every round), checks that both did the same work, and
// reports the median time per point or per frame of each and "ratio", the median of the
// per-round ratios (shape over plain).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Zynshape.h"
#include "Zynstartup.h"

namespace {

using namespace zyn;
using zynbench::Median;
using zynbench::Seconds;

enum Kind { kTorus, kBox };

constexpr int kFrame = 256;

// Times of the two variants, round by round.
struct Rounds {
    std::vector<double> shape, plain, ratio;
    void Add(double s, double p) {
        shape.push_back(s);
        plain.push_back(p);
        ratio.push_back(p > 0 ? s / p : 0);
    }
    void Report(benchmark::State& state, const char* unit, double per) const {
        state.counters[std::string("shape_") + unit] = Median(shape) / per;
        state.counters[std::string("plain_") + unit] = Median(plain) / per;
        state.counters["ratio"] = Median(ratio);
    }
};

struct Scene {
    explicit Scene(Kind kind) : view(new zynbench::BenchView(&owner, nullptr)) {
        label = kind == kTorus ? "torus 256x256" : "box 64x64x64";
        if (kind == kTorus) {
            auto* torus = new TZynTorus(&owner);
            torus->SetSlices(256);
            torus->SetStacks(256);
            torus->SetRadius(0.6);
            torus->SetThickness(0.25);
            shape = torus;
            points = torus->PointCount();
        } else {
            auto* box = new TZynBox(&owner);
            for (int32_t axis = 0; axis < 3; ++axis) box->SetDetail(axis, 64);
            shape = box;
            points = box->PointCount();
        }
    }
    ~Scene() { owner.DestroyComponents(); }
    // Marks the shape as not built (a setter with the value it has).
    void Touch() {
        if (auto* torus = dynamic_cast<TZynTorus*>(shape)) torus->SetSlices(torus->Slices());
        else if (auto* box = dynamic_cast<TZynBox*>(shape)) box->SetFaces(box->Faces());
    }

    vcl::TComponent owner{nullptr};
    zynbench::BenchView* view;
    TZynPrimitiveObj* shape = nullptr;
    int64_t points = 0;
    const char* label = "";
};

// The mesh core's plain insertion: n points appended one by one to an emptied store that
// reserved room for them (as the shapes do).
void InsertPlain(TZynPrimitivePoints& store, int64_t n) {
    store.SetSize(0);
    store.SetSize(static_cast<int32_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        store.Add({x, 0.5, 0.25}, {0, 0, 1}, {x, 0, 0});
    }
}

void BM_Build(benchmark::State& state) {
    ZynInitialize();
    // Both variants release and allocate their arrays every round. Served from the heap and
    // never handed back to the system, the memory is reused instead of faulted in afresh, which
    // would otherwise weigh on whichever variant the allocator happens to give fresh pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    Scene scene(static_cast<Kind>(state.range(0)));
    TZynPrimitivePoints plain;
    Rounds rounds;
    bool shapeFirst = true;
    for (auto _ : state) {
        double s = 0, p = 0;
        auto build = [&] { s = Seconds([&] { scene.Touch(); scene.shape->Init(); }); };
        auto insert = [&] { p = Seconds([&] { InsertPlain(plain, scene.points); }); };
        if (shapeFirst) { build(); insert(); } else { insert(); build(); }
        shapeFirst = !shapeFirst;
        benchmark::DoNotOptimize(std::as_const(*scene.shape).Points()->Vertices());
        benchmark::DoNotOptimize(std::as_const(plain).Vertices());
        rounds.Add(s, p);
    }
    if (scene.shape->Points()->Count() != scene.points || plain.Count() != scene.points)
        return state.SkipWithError("the variants built different numbers of points");
    state.SetLabel(scene.label);
    state.counters["points"] = static_cast<double>(scene.points);
    rounds.Report(state, "ns_per_point", static_cast<double>(scene.points) * 1e-9);
}

// A cleared frame with depth test, one light and the same view of the shape for both variants.
void BeginFrame() {
    zynbench::BeginLitFrame();
    glRotated(30, 1, 1, 0);
}

void BM_Draw(benchmark::State& state) {
    ZynInitialize();
    zynbench::Surface surface(kFrame, kFrame, 24);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    Scene scene(static_cast<Kind>(state.range(0)));
    scene.shape->Init();
    auto render = [&] {
        BeginFrame();
        scene.shape->Render(scene.view);
        glFinish();
    };
    auto plain = [&] {
        BeginFrame();
        zynbench::DrawArraysPlainly(*scene.shape);
        glFinish();
    };
    render();
    const double litShape = zynbench::LitPixels(kFrame, kFrame, 0);
    plain();
    const double litPlain = zynbench::LitPixels(kFrame, kFrame, 0);
    if (litShape != litPlain || litShape == 0) return state.SkipWithError("the variants drew different pictures");
    Rounds rounds;
    bool shapeFirst = true;
    for (auto _ : state) {
        double s = 0, p = 0;
        if (shapeFirst) {
            s = Seconds(render);
            p = Seconds(plain);
        } else {
            p = Seconds(plain);
            s = Seconds(render);
        }
        shapeFirst = !shapeFirst;
        rounds.Add(s, p);
    }
    state.SetLabel(scene.label);
    state.counters["lit"] = litShape;
    state.counters["points"] = static_cast<double>(scene.points);
    rounds.Report(state, "ms_per_frame", 1e-3);
}

BENCHMARK(BM_Build)->Arg(kTorus)->Arg(kBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Draw)->Arg(kTorus)->Arg(kBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
