// Building meshes from loose geometry:
//   scripts/bench meshbuild_bench
// Custom mesh: a wavy grid of 2 x side x side triangles (about 10^3, 10^4 and 10^5) added corner
// by corner to a custom mesh in its build handler (coincident corners welded by the corner
// search, then normals), against the plain reference: the same triangles as loose corners of a
// plain mesh, then CalcMaster and CalcNormals. Both welded meshes have as many distinct points.
// CustomMeshBuildReadingConst: the 10^5-triangle build whose handler reads a position through a
// const reference to the mesh after every row, against the same build reading nothing.
// Triangulation: CalcTriangulation of 10^4, 10^5 and 10^6 scattered points (the peeling, and the
// sweep where the peeling's result is not a valid triangulation) against the sweep alone on the
// same points; both give as many triangles, and "peeled" says whether the peeling's result was
// kept. TriangulationPeelingAlone: the peeling's triangles alone (TriangulateByPeeling, no mesh
// arrays or normals) against the sweep alone.
// Each benchmark alternates its two variants round by round (the order flips every round) and
// reports each one's median time and "ratio", the median of the per-round ratios (first over
// second). The memory both variants free stays in the heap (the mmap and trim thresholds are
// raised before the first round) and a warm round runs before the timed ones, so neither pays
// for fresh pages. The growth of a time per 10x is the ratio of two lines' times.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Zyncustomobj.h"
#include "Zynpointset.h"

namespace {

using namespace zyn;

// Both variants run with freed memory kept in the heap (see zynbench::RequireHeapKept).
TZynMathVector GridCorner(int x, int y) { return {x * 0.01, y * 0.01, std::sin(x * 0.05) * std::cos(y * 0.07) * 0.1}; }

// The triangles of a side x side grid of quads, two per quad, counterclockwise, row by row;
// EndOfRow runs after each row.
template <class F, class R>
void ForEachGridTriangle(int side, F Triangle, R EndOfRow) {
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            Triangle(GridCorner(x, y), GridCorner(x + 1, y), GridCorner(x + 1, y + 1));
            Triangle(GridCorner(x, y), GridCorner(x + 1, y + 1), GridCorner(x, y + 1));
        }
        EndOfRow();
    }
}

template <class F>
void ForEachGridTriangle(int side, F Triangle) {
    ForEachGridTriangle(side, Triangle, [] {});
}

void BM_CustomMeshBuild(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const int side = static_cast<int>(state.range(0));
    vcl::TComponent owner{nullptr};
    auto* custom = new TZynCustomObj(&owner);
    custom->OnConstruct = [side](vcl::TObject* sender) {
        auto* m = static_cast<TZynCustomObj*>(sender);
        ForEachGridTriangle(side, [m](const auto& a, const auto& b, const auto& c) { m->AddTriangle(a, b, c); });
    };
    auto* plain = new TZynPrimitiveObj(&owner);
    iArray masters;
    auto buildPlain = [&] {
        plain->ClearAll();
        TZynPrimitivePoints* p = plain->Points();
        TZynPrimitiveArray* triangles = plain->GetPrimitive(plain->AddPrimitiveArray(GL_TRIANGLES));
        ForEachGridTriangle(side, [&](const auto& a, const auto& b, const auto& c) {
            for (const TZynMathVector* v : {&a, &b, &c}) {
                const int32_t i = p->Add(*v, ZEROVEC, ZEROVEC);
                p->SetFlag(i, pfWeld, true);
                triangles->AddIndex(i);
            }
        });
        plain->CalcMaster(pfWeld, masters);
        plain->CalcNormals();
    };
    custom->Init();  // the warm round
    buildPlain();
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round([&] { custom->Init(); }, buildPlain);
    int32_t distinct = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(masters.size()); ++i) distinct += masters[i] == i;
    if (custom->Points()->Count() != distinct || custom->GetPrimitive(0)->Count() != plain->GetPrimitive(0)->Count())
        state.SkipWithError("the custom mesh and the plain reference differ");
    rounds.Report(state, "custom", "plain");
    state.counters["triangles"] = 2.0 * side * side;
    state.counters["points"] = custom->Points()->Count();
    state.SetLabel(zynbench::kHeapKeptLabel);
}
// 22, 71 and 224 give 968, 10,082 and 100,352 triangles.
BENCHMARK(BM_CustomMeshBuild)->Arg(22)->Arg(71)->Arg(224)->Iterations(9)->Unit(benchmark::kMillisecond);

// The custom mesh of the grid built by a handler that reads the last point's position through
// a const reference to the mesh after every row, against the same build reading nothing. A
// const mesh hands no block out, so the corner search keeps its index in both.
void BM_CustomMeshBuildReadingConst(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const int side = static_cast<int>(state.range(0));
    vcl::TComponent owner{nullptr};
    double read = 0;
    auto custom = [&](bool reading) {
        auto* m = new TZynCustomObj(&owner);
        m->OnConstruct = [side, reading, &read](vcl::TObject* sender) {
            auto* mesh = static_cast<TZynCustomObj*>(sender);
            const TZynPrimitiveObj& reader = *mesh;
            ForEachGridTriangle(
                side, [mesh](const auto& a, const auto& b, const auto& c) { mesh->AddTriangle(a, b, c); },
                [&] {
                    if (reading) read += reader.Points()->Vertices()[reader.Points()->Count() - 1].z;
                });
        };
        return m;
    };
    TZynCustomObj* reading = custom(true);
    TZynCustomObj* plain = custom(false);
    reading->Init();  // the warm round
    plain->Init();
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round([&] { reading->Init(); }, [&] { plain->Init(); });
    benchmark::DoNotOptimize(read);
    if (reading->Points()->Count() != plain->Points()->Count() ||
        reading->GetPrimitive(0)->Count() != plain->GetPrimitive(0)->Count())
        state.SkipWithError("the reading build and the plain one differ");
    rounds.Report(state, "reading", "plain");
    state.counters["triangles"] = 2.0 * side * side;
    state.counters["points"] = plain->Points()->Count();
    state.SetLabel(zynbench::kHeapKeptLabel);
}
BENCHMARK(BM_CustomMeshBuildReadingConst)->Arg(224)->Iterations(9)->Unit(benchmark::kMillisecond);

// A point set of n points scattered uniformly over the unit cube, unscaled; both triangulation
// benchmarks work on the same points.
TZynPointSet* ScatteredPointSet(vcl::TComponent& Owner, int32_t n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> xyz;
    for (int32_t i = 0; i < n; ++i) xyz.insert(xyz.end(), {u(rng), u(rng), u(rng)});
    auto* set = new TZynPointSet(&Owner);
    set->ScaleMode = smNoScale;
    set->SetArray(xyz.data(), n, 1, mdPoints);
    return set;
}

void BM_Triangulation(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vcl::TComponent owner{nullptr};
    TZynPointSet* set = ScatteredPointSet(owner, n);
    const TZynMathVector* points = std::as_const(*set->Points()).Vertices();
    std::vector<int32_t> swept;
    auto sweep = [&] { swept = TriangulateBySweep(points, n); };
    set->CalcTriangulation();  // the warm round
    sweep();
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round([&] { set->CalcTriangulation(); }, sweep);
    const TZynPrimitiveArray* triangles = set->GetPrimitive(0);
    if (triangles->Count() != static_cast<int32_t>(swept.size()))
        state.SkipWithError("CalcTriangulation and the sweep give different numbers of triangles");
    rounds.Report(state, "calc", "sweep");
    state.counters["points"] = n;
    state.counters["peeled"] = !std::equal(swept.begin(), swept.end(), triangles->Indices());
    state.SetLabel(zynbench::kHeapKeptLabel);
}
BENCHMARK(BM_Triangulation)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The triangles alone: TriangulateByPeeling against the sweep on the same scattered points.
void BM_TriangulationPeelingAlone(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    vcl::TComponent owner{nullptr};
    const TZynMathVector* points = std::as_const(*ScatteredPointSet(owner, n)->Points()).Vertices();
    std::vector<int32_t> peeled, swept;
    auto peel = [&] { peeled = TriangulateByPeeling(points, n); };
    auto sweep = [&] { swept = TriangulateBySweep(points, n); };
    peel();  // the warm round
    sweep();
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round(peel, sweep);
    if (peeled.size() != swept.size()) state.SkipWithError("the peeling and the sweep give different numbers of triangles");
    rounds.Report(state, "peel", "sweep");
    state.counters["points"] = n;
    state.SetLabel(zynbench::kHeapKeptLabel);
}
BENCHMARK(BM_TriangulationPeelingAlone)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
