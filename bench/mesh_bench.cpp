// Mesh algorithms (relief included) at 10^4, 10^5 and 10^6 points, and a sphere of about 10^6
// points drawn through the render protocol against a plain vertex-array draw of the same
// arrays, alternating frame by frame:
//   scripts/bench mesh_bench
// Meshes: "grid" is a quad grid whose quads have their own corners (every inner corner four
// times at exactly the same place, welded and sharing normals), "near" the same grid with every
// corner moved by up to 0.3 tolerance (near-coincident duplicates), "sphere" the global sphere
// tessellation (seams and poles welded). The growth of a time from 10^5 to 10^6 points is the
// ratio of the two lines.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "Zynprimitiveobj.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "graphics/Bitmap.h"

namespace {

using namespace zyn;

enum Kind { kGrid, kNear, kSphere };

struct Mesh {
    vcl::TComponent owner{nullptr};
    TZynPrimitiveObj* mesh = nullptr;
};

void BuildGrid(TZynPrimitiveObj& m, int64_t points, double jitter) {
    const int side = static_cast<int>(std::sqrt(static_cast<double>(points) / 4));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> d(-jitter, jitter);
    const double t = tolerance;
    TZynPrimitivePoints* p = m.Points();
    p->SetSize(4 * side * side);
    const int32_t quads = m.AddPrimitiveArray(GL_QUADS);
    TZynPrimitiveArray* a = m.GetPrimitive(quads);
    a->SetSize(4 * side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                const int32_t i = p->Add((x + dx) * 0.01 + d(rng) * t, (y + dy) * 0.01 + d(rng) * t,
                                         std::sin((x + dx) * 0.05) * 0.1);
                p->SetFlag(i, pfWeld, true);
                p->SetFlag(i, pfShareNormal, true);
                a->AddIndex(i);
            }
}

std::unique_ptr<Mesh> Make(Kind kind, int64_t points) {
    auto m = std::make_unique<Mesh>();
    if (kind == kSphere) {
        auto* s = new TZynSphere(&m->owner);
        const int side = static_cast<int>(std::sqrt(static_cast<double>(points))) - 1;
        s->SetSlices(side);
        s->SetStacks(side);
        s->Init();
        m->mesh = s;
    } else {
        m->mesh = new TZynPrimitiveObj(&m->owner);
        BuildGrid(*m->mesh, points, kind == kNear ? 0.3 : 0.0);
    }
    return m;
}

void Label(benchmark::State& state, const Mesh& m) {
    state.counters["points"] = m.mesh->Points()->Count();
    state.SetItemsProcessed(state.iterations() * m.mesh->Points()->Count());
}

void BM_CalcMaster(benchmark::State& state) {
    const auto m = Make(static_cast<Kind>(state.range(0)), state.range(1));
    iArray masters;
    m->mesh->CalcMaster(pfWeld, masters);  // the mesh keeps its working memory from here on
    for (auto _ : state) {
        m->mesh->CalcMaster(pfWeld, masters);
        benchmark::DoNotOptimize(masters.data());
    }
    Label(state, *m);
}

void BM_CalcNormals(benchmark::State& state) {
    const auto m = Make(static_cast<Kind>(state.range(0)), state.range(1));
    m->mesh->CalcNormals();
    for (auto _ : state) {
        m->mesh->CalcNormals();
        benchmark::DoNotOptimize(m->mesh->Points()->Normals());
    }
    Label(state, *m);
}

void BM_OpenEdges(benchmark::State& state) {
    const auto m = Make(static_cast<Kind>(state.range(0)), state.range(1));
    iArray masters;
    m->mesh->CalcMaster(pfWeld, masters);
    size_t edges = 0;
    for (auto _ : state) {
        edges = m->mesh->OpenEdges(masters).size();
        benchmark::DoNotOptimize(edges);
    }
    state.counters["edges"] = static_cast<double>(edges);
    Label(state, *m);
}

// A 64 x 64 grey ramp to lift the points by.
const vcl::TBitmap& ReliefBitmap() {
    static vcl::TBitmap* bitmap = [] {
        auto* b = new vcl::TBitmap();
        b->SetPixelFormat(vcl::pf24bit);
        b->SetSize(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int v = (x * 4 + y * 2) & 0xFF;
                b->PutPixel(x, y, v | (v << 8) | (v << 16));
            }
        return b;
    }();
    return *bitmap;
}

// SetReliefBitmap on a mesh whose positions are put back (untimed) before every run.
void BM_Relief(benchmark::State& state) {
    const auto m = Make(static_cast<Kind>(state.range(0)), state.range(1));
    TZynPrimitivePoints* p = m->mesh->Points();
    m->mesh->CalcNormals();
    const std::vector<TZynMathVector> start(p->Vertices(), p->Vertices() + p->Count());
    double lifted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(start.begin(), start.end(), p->Vertices());
        state.ResumeTiming();
        m->mesh->SetReliefBitmap(&ReliefBitmap(), 0.01f, 1, 1);
        lifted = p->Vertices()[p->Count() / 2].z;
    }
    benchmark::DoNotOptimize(lifted);
    Label(state, *m);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {kGrid, kNear, kSphere})
        for (int64_t n : {10000, 100000, 1000000}) b->Args({kind, n});
    b->ArgNames({"kind", "points"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CalcMaster)->Apply(Sizes);
BENCHMARK(BM_CalcNormals)->Apply(Sizes);
BENCHMARK(BM_OpenEdges)->Apply(Sizes);
BENCHMARK(BM_Relief)->Apply(Sizes);

// ---------------------------------------------------------------------------------------------
// Drawing

constexpr int kSize = 256;

constexpr int kSphereSide = 999;  // (999 + 1)^2 = 10^6 points

using zynbench::BeginLitFrame;

struct SphereScene {
    SphereScene() : view(new zynbench::BenchView(&owner, nullptr)), sphere(new TZynSphere(&owner)) {
        sphere->SetSlices(kSphereSide);
        sphere->SetStacks(kSphereSide);
        sphere->SetRadius(0.9);
    }
    ~SphereScene() { owner.DestroyComponents(); }
    vcl::TComponent owner{nullptr};
    zynbench::BenchView* view;
    TZynSphere* sphere;
};

// The built sphere through the render protocol against the same arrays handed to OpenGL by a
// plain loop, alternating frame by frame (median of the per-frame ratios: "ratio"); both
// frames must light the same pixels.
void BM_SphereRenderOverPlain(benchmark::State& state) {
    ZynInitialize();
    zynbench::Surface surface(kSize, kSize, 24);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    SphereScene scene;
    BeginLitFrame();
    scene.sphere->Render(scene.view);  // builds
    glFinish();
    const double litProtocol = zynbench::LitPixels(kSize, kSize, 0);
    auto protocol = [&] {
        BeginLitFrame();
        scene.sphere->Render(scene.view);
        glFinish();
    };
    auto plain = [&] {
        BeginLitFrame();
        zynbench::DrawArraysPlainly(*scene.sphere);
        glFinish();
    };
    plain();
    if (zynbench::LitPixels(kSize, kSize, 0) != litProtocol) state.SkipWithError("the frames differ");
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round(protocol, plain);
    rounds.Report(state, "protocol", "plain");
    state.counters["lit"] = litProtocol;
    state.counters["points"] = scene.sphere->Points()->Count();
}

// Building the sphere (points and arrays) and drawing it, every frame.
void BM_SphereBuildAndRender(benchmark::State& state) {
    ZynInitialize();
    zynbench::Surface surface(kSize, kSize, 24);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    SphereScene scene;
    for (auto _ : state) {
        scene.sphere->SetRadius(0.9);  // marks it as not built
        BeginLitFrame();
        scene.sphere->Render(scene.view);
        glFinish();
    }
    state.counters["lit"] = zynbench::LitPixels(kSize, kSize, 0);
}

BENCHMARK(BM_SphereRenderOverPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SphereBuildAndRender)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
