// Iso-surfaces and triangulations.
//
// VolumeContour: the volume contours a 256^3 field of three metaballs. With the peer library
// present, the same values are contoured in the same rounds by its flying-edges filter on one
// thread and on its default parallel back end with all its threads, and by its marching-cubes
// filter on one thread, in rotating order; each round times all four, the triangle counts are
// compared, and the median ratios (ours / peer) are reported. Ours runs on one thread. Memory is
// kept in the heap for all of them (the label says so). Without the peer the benchmark says so
// and times the volume alone.
//
// Triangulation/N: CalcTriangulation of N scattered points (10^5 and 10^6), which peels the
// hull and falls back to the sweep where the peeling gives no valid triangulation; the counter
// peeling_kept tells which result it gave. TriangulationSweep/N: the sweep alone on the same
// points (its growth per 10x shows the n log n behaviour).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "Zynpointset.h"
#include "Zynvolume.h"

#ifdef ZYN_HAVE_VTK
#include "VtkThreads.h"

#include <vtkDoubleArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#endif

using namespace zyn;

namespace {

constexpr int kN = 256;
constexpr double kLevel = 1.0;

// Three metaballs: the sum of r^2 / d^2 over the balls, on the unit cube's grid.
std::vector<double> Metaballs() {
    struct Ball {
        double x, y, z, r;
    };
    const Ball balls[] = {{0.35, 0.4, 0.45, 0.18}, {0.62, 0.55, 0.5, 0.15}, {0.5, 0.7, 0.3, 0.12}};
    std::vector<double> f(static_cast<size_t>(kN) * kN * kN);
    const double h = 1.0 / (kN - 1);
    for (int z = 0; z < kN; ++z)
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) {
                double s = 0;
                for (const Ball& b : balls) {
                    const double dx = x * h - b.x, dy = y * h - b.y, dz = z * h - b.z;
                    s += b.r * b.r / std::max(dx * dx + dy * dy + dz * dz, 1e-12);
                }
                f[static_cast<size_t>(x) + kN * (static_cast<size_t>(y) + static_cast<size_t>(kN) * z)] = s;
            }
    return f;
}

using zynbench::Median;
using zynbench::Seconds;

void VolumeContour(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const std::vector<double> field = Metaballs();
    vcl::TComponent owner(nullptr);
    auto* volume = new TZynVolume(&owner);
    volume->SetGridDim(0, kN);
    volume->SetGridDim(1, kN);
    volume->SetGridDim(2, kN);
    for (int z = 0; z < kN; ++z)
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x)
                volume->SetGrid(x, y, z, field[static_cast<size_t>(x) + kN * (static_cast<size_t>(y) + static_cast<size_t>(kN) * z)]);
    volume->SetReference(kLevel);
    // Each contouring starts afresh: gradients are computed again, as after a change of values.
    auto ours = [&] {
        volume->SetInvalid(true);
        volume->CalcCubes();
    };
    auto ourTriangles = [&] { return volume->GetPrimitive(0)->Count() / 3; };

#ifdef ZYN_HAVE_VTK
    vtkNew<vtkDoubleArray> scalars;
    scalars->SetArray(const_cast<double*>(field.data()), static_cast<vtkIdType>(field.size()), 1);
    scalars->SetName("f");
    vtkNew<vtkImageData> image;
    image->SetDimensions(kN, kN, kN);
    image->SetSpacing(1.0 / (kN - 1), 1.0 / (kN - 1), 1.0 / (kN - 1));
    image->GetPointData()->SetScalars(scalars);
    vtkNew<vtkFlyingEdges3D> fe;
    fe->SetInputData(image);
    fe->SetValue(0, kLevel);
    fe->ComputeNormalsOn();
    fe->ComputeScalarsOff();
    fe->ComputeGradientsOff();
    vtkNew<vtkMarchingCubes> mc;
    mc->SetInputData(image);
    mc->SetValue(0, kLevel);
    mc->ComputeNormalsOn();
    mc->ComputeScalarsOff();
    mc->ComputeGradientsOff();
    // Each peer run chooses its threads first: one, or the default back end with all of them.
    int threads = 1;
    auto run = [&](auto& filter, bool threaded) {
        threads = std::max(threads, zynbench::UseVtkThreads(threaded));
        filter->Modified();
        filter->Update();
    };
    vtkNew<vtkFlyingEdges3D> feThreaded;
    feThreaded->SetInputData(image);
    feThreaded->SetValue(0, kLevel);
    feThreaded->ComputeNormalsOn();
    feThreaded->ComputeScalarsOff();
    feThreaded->ComputeGradientsOff();
    std::vector<double> feRatio, fetRatio, mcRatio, oursTime, feTime, fetTime, mcTime;
    int round = 0;
    for (auto _ : state) {
        double t[4] = {};
        for (int k = 0; k < 4; ++k) {
            switch ((round + k) % 4) {  // rotate the order from round to round
            case 0: t[0] = Seconds(ours); break;
            case 1: t[1] = Seconds([&] { run(fe, false); }); break;
            case 2: t[2] = Seconds([&] { run(feThreaded, true); }); break;
            default: t[3] = Seconds([&] { run(mc, false); }); break;
            }
        }
        ++round;
        oursTime.push_back(t[0]);
        feTime.push_back(t[1]);
        fetTime.push_back(t[2]);
        mcTime.push_back(t[3]);
        feRatio.push_back(t[0] / t[1]);
        fetRatio.push_back(t[0] / t[2]);
        mcRatio.push_back(t[0] / t[3]);
        state.SetIterationTime(t[0]);
    }
    const auto feTriangles = fe->GetOutput()->GetNumberOfPolys();
    const auto fetTriangles = feThreaded->GetOutput()->GetNumberOfPolys();
    const auto mcTriangles = mc->GetOutput()->GetNumberOfPolys();
    state.counters["triangles"] = ourTriangles();
    state.counters["fe_triangles"] = static_cast<double>(feTriangles);
    state.counters["mc_triangles"] = static_cast<double>(mcTriangles);
    state.counters["ours_ms"] = 1000 * Median(oursTime);
    state.counters["fe_ms"] = 1000 * Median(feTime);
    state.counters["fe_threaded_ms"] = 1000 * Median(fetTime);
    state.counters["fe_threads"] = threads;
    state.counters["mc_ms"] = 1000 * Median(mcTime);
    state.counters["ours/fe"] = Median(feRatio);
    state.counters["ours/fe_threaded"] = Median(fetRatio);
    state.counters["ours/mc"] = Median(mcRatio);
    if (feTriangles != ourTriangles() || fetTriangles != ourTriangles() || mcTriangles != ourTriangles())
        state.SkipWithError("the triangle counts differ");
    state.SetLabel(zynbench::kHeapKeptLabel);
#else
    for (auto _ : state) state.SetIterationTime(Seconds(ours));
    state.counters["triangles"] = ourTriangles();
    state.SetLabel("peer missing: VTK (flying edges, marching cubes) not found; timing the volume alone");
#endif
}
BENCHMARK(VolumeContour)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

std::vector<TZynMathVector> ScatteredPoints(int32_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<TZynMathVector> points(static_cast<size_t>(n));
    for (TZynMathVector& p : points) p = {u(rng), u(rng), u(rng)};
    return points;
}

void SetPointRate(benchmark::State& state, int32_t n) {
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Triangulation(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    const std::vector<TZynMathVector> points = ScatteredPoints(n);
    std::vector<double> data;
    data.reserve(static_cast<size_t>(n) * 3);
    for (const TZynMathVector& p : points) data.insert(data.end(), {p.x, p.y, p.z});
    vcl::TComponent owner(nullptr);
    auto* p = new TZynPointSet(&owner);
    p->ScaleMode = smNoScale;
    p->AutoCalcNormals = false;
    p->SetArray(data.data(), n, 1, mdPoints);
    for (auto _ : state) p->CalcTriangulation();
    const TZynPrimitiveArray* result = p->GetPrimitive(0);
    const std::vector<int32_t> sweep = TriangulateBySweep(points.data(), n);
    state.counters["triangles"] = result->Count() / 3;
    state.counters["peeling_kept"] = !std::equal(sweep.begin(), sweep.end(), result->Indices(), result->Indices() + result->Count());
    SetPointRate(state, n);
}
BENCHMARK(Triangulation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void TriangulationSweep(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto n = static_cast<int32_t>(state.range(0));
    const std::vector<TZynMathVector> points = ScatteredPoints(n);
    size_t triangles = 0;
    for (auto _ : state) triangles = TriangulateBySweep(points.data(), n).size() / 3;
    state.counters["triangles"] = static_cast<double>(triangles);
    SetPointRate(state, n);
}
BENCHMARK(TriangulationSweep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
