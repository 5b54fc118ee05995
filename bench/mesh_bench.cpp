// Mesh algorithms (relief included) at 10^4, 10^5 and 10^6 points, and a sphere of about 10^6
// points drawn through the render protocol against a plain vertex-array draw of the same
// arrays, alternating frame by frame:
//   scripts/bench mesh_bench
// Meshes: "grid" is a quad grid whose quads have their own corners (every inner corner four
// times at exactly the same place, welded and sharing normals), "near" the same grid with every
// corner moved by up to 0.3 tolerance (near-coincident duplicates), "sphere" the global sphere
// tessellation (seams and poles welded), "poles" a global sphere of 10 stacks and many slices,
// whose poles are two welded classes of slices + 1 points each (its size argument is the slice
// count). The growth of a time from 10^5 to 10^6 points is the ratio of the two lines;
// BM_ReliefGrowth measures it directly, both sizes relieved alternately in one process.
// Every benchmark here reuses its memory from round to round (the mesh keeps the relief's working
// blocks, and scripts/bench runs it with GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:
// glibc.malloc.trim_threshold=1073741824, so that freed blocks stay in the heap: the searches of
// CalcMaster and CalcNormals, which keep nothing, take theirs from there). The first calls on
// fresh memory are in weld_bench.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "Zynexchange.h"
#include "Zynprimitiveobj.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "graphics/Bitmap.h"

namespace {

using namespace zyn;

enum Kind { kGrid, kNear, kSphere, kPoles };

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
    if (kind == kPoles) {
        auto* s = new TZynSphere(&m->owner);
        s->SetSlices(static_cast<int32_t>(points));
        s->SetStacks(10);
        s->Init();
        m->mesh = s;
    } else if (kind == kSphere) {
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
    m->mesh->CalcMaster(pfWeld, masters);  // its working memory stays in the heap from here on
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
        benchmark::DoNotOptimize(std::as_const(*m->mesh).Points()->Normals());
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

// A mesh to relieve, with its positions before the first relief, which Restore puts back.
struct ReliefSubject {
    ReliefSubject(Kind kind, int64_t points) : m(Make(kind, points)) {
        const TZynPrimitivePoints* p = m->mesh->Points();
        m->mesh->CalcNormals();
        start.assign(p->Vertices(), p->Vertices() + p->Count());
    }
    void Restore() { std::copy(start.begin(), start.end(), m->mesh->Points()->Vertices()); }
    void Lift() { m->mesh->SetReliefBitmap(&ReliefBitmap(), 0.01f, 1, 1); }
    double Lifted() const { return m->mesh->Points()->GetVector(m->mesh->Points()->Count() / 2, 0).z; }

    std::unique_ptr<Mesh> m;
    std::vector<TZynMathVector> start;
};

// SetReliefBitmap on a mesh whose positions are put back (untimed) before every run; one
// untimed relief first, so that the mesh's working blocks exist.
void BM_Relief(benchmark::State& state) {
    ReliefSubject subject(static_cast<Kind>(state.range(0)), state.range(1));
    subject.Lift();
    for (auto _ : state) {
        state.PauseTiming();
        subject.Restore();
        state.ResumeTiming();
        subject.Lift();
    }
    benchmark::DoNotOptimize(subject.Lifted());
    Label(state, *subject.m);
}

// The relief on a mesh and on one ten times its size, alternately, each put back (untimed)
// before its relief: "ratio" is the median of the per-round ratios large / small, the growth
// per 10x. Both keep their memory from round to round.
void BM_ReliefGrowth(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    ReliefSubject small(kind, state.range(1)), large(kind, 10 * state.range(1));
    small.Lift();
    large.Lift();
    zynbench::TAlternation rounds;
    for (auto _ : state) {
        small.Restore();
        large.Restore();
        rounds.Round([&] { large.Lift(); }, [&] { small.Lift(); });
    }
    rounds.Report(state, "large", "small");
    state.counters["small_points"] = small.m->mesh->Points()->Count();
    state.counters["large_points"] = large.m->mesh->Points()->Count();
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {kGrid, kNear, kSphere})
        for (int64_t n : {10000, 100000, 1000000}) b->Args({kind, n});
    b->ArgNames({"kind", "points"})->Unit(benchmark::kMillisecond);
}

// The relief also on spheres of 10 stacks and 2,000 to 16,000 slices, and 20,000 (10x 2,000).
void ReliefSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    for (int64_t slices : {2000, 4000, 8000, 16000, 20000}) b->Args({kPoles, slices});
}

BENCHMARK(BM_CalcMaster)->Apply(Sizes);
BENCHMARK(BM_CalcNormals)->Apply(Sizes);
BENCHMARK(BM_OpenEdges)->Apply(Sizes);
BENCHMARK(BM_Relief)->Apply(ReliefSizes);
BENCHMARK(BM_ReliefGrowth)
    ->Args({kGrid, 100000})
    ->Args({kNear, 100000})
    ->Args({kSphere, 100000})
    ->Args({kPoles, 2000})
    ->ArgNames({"kind", "small"})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Scene files

// A scene file holding one global sphere of 10 stacks and `slices` slices, relieved and stored
// with its points and arrays (so that loading gives the lifted mesh, built); the file's name.
std::string SaveSphereScene(TZynExchange* exchange, int32_t slices) {
    const std::string file = "/tmp/zyn_mesh_bench_" + std::to_string(::getpid()) + "_" +
                             std::to_string(slices) + ".xml";
    vcl::TComponent source{nullptr};
    auto* root = new TZynNode(&source);
    auto* sphere = new TZynSphere(root);
    sphere->SetSlices(slices);
    sphere->SetStacks(10);
    sphere->Init();
    sphere->SetReliefBitmap(&ReliefBitmap(), 0.01f, 1, 1);
    sphere->StoreMode = smAll;
    root->Add(sphere);
    exchange->SaveToFile(file, root);
    return file;
}

// Loads the scene file into a new form; the points of the built sphere it holds (0 when it
// holds none).
int32_t LoadSphereScene(TZynExchange* exchange, const std::string& file) {
    vcl::TComponent form{nullptr};
    auto* target = new TZynNode(&form);
    exchange->LoadFromFile(file, target);
    auto* sphere = target->Count() == 1 ? dynamic_cast<TZynSphere*>(target->GetItems(0)) : nullptr;
    return sphere && sphere->Inited ? sphere->Points()->Count() : 0;
}

// Loading the scene files of spheres of 2,000 and 20,000 slices (22,011 and 220,011 points)
// alternately in one process (freeing each loaded scene included): "ratio" is the median of
// the per-round ratios large / small, the growth per 10x. One untimed load of each first.
void BM_LoadSphereSceneGrowth(benchmark::State& state) {
    ZynInitialize();
    vcl::TComponent owner{nullptr};
    auto* exchange = new TZynExchange(&owner);
    const std::string small = SaveSphereScene(exchange, 2000), large = SaveSphereScene(exchange, 20000);
    int32_t smallPoints = LoadSphereScene(exchange, small), largePoints = LoadSphereScene(exchange, large);
    zynbench::TAlternation rounds;
    for (auto _ : state)
        rounds.Round([&] { largePoints = LoadSphereScene(exchange, large); },
                     [&] { smallPoints = LoadSphereScene(exchange, small); });
    if (smallPoints != 22011 || largePoints != 220011) state.SkipWithError("the spheres did not load built");
    rounds.Report(state, "large", "small");
    state.counters["small_points"] = smallPoints;
    state.counters["large_points"] = largePoints;
    ::unlink(small.c_str());
    ::unlink(large.c_str());
}

BENCHMARK(BM_LoadSphereSceneGrowth)->Iterations(7)->Unit(benchmark::kMillisecond);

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
