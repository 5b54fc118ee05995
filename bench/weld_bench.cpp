// The first weld and the first normals of a big mesh, against the peer library, and what a
// mesh keeps after them:
//   scripts/bench weld_bench
//
// The mesh is a triangle soup: a side x side grid of points (a gentle wave, spacing 0.001)
// drawn as separate triangles, every triangle with three points of its own, all welded and
// sharing normals, tolerance 1e-5. At side 1000 that is 5,988,006 points, about six at every
// grid point.
//
// FirstWeldOverPeer: CalcMaster(pfWeld) against the peer's static cleaning filter (absolute
// tolerance 1e-5); FirstNormalsOverPeer: CalcNormals (its coincident-point search included)
// against the cleaning filter followed by the peer's normals filter (no splitting, no
// reordering or flipping: each point gets the normalised sum of its faces' unit normals, as
// ours does). Every run starts afresh: a new mesh, new peer filters and a new input for them,
// made before the clock starts, and the C library hands the memory freed so far back to the
// system (malloc_trim) before each side runs, so both fetch fresh pages for all they allocate
// (that is what a first call pays). The peer runs on one thread, as ours. The sides alternate
// in one process; "ratio" is the median of the per-round ratios ours / peer. Both must do the
// same work: the number of distinct masters equals the points the peer keeps, and the normals
// of the masters equal the peer's normals of its points.
//
// LaterCall/call: the same calls again on one mesh, with memory kept in the heap.
//
// KeptAfterFirstCall/call: the heap bytes (mallinfo2) a fresh mesh holds after its first
// CalcMaster (call 0, the masters handed back not counted) or CalcNormals (call 1) beyond what
// it held before, per point.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Zynprimitiveobj.h"

#ifdef ZYN_HAVE_VTK
#include "VtkThreads.h"

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkStaticCleanPolyData.h>
#endif

namespace {

using namespace zyn;

constexpr float kTolerance = 1e-5f;

// Sets the global tolerance for the life of the object.
struct TToleranceScope {
    explicit TToleranceScope(float t) : saved(tolerance) { tolerance = t; }
    ~TToleranceScope() { tolerance = saved; }
    float saved;
};

// The soup's positions, three per triangle, triangle after triangle.
std::vector<TZynMathVector> Soup(int side) {
    auto at = [](int x, int y) {
        return TZynMathVector{x * 0.001, y * 0.001, 0.05 * std::sin(x * 0.01) * std::cos(y * 0.013)};
    };
    std::vector<TZynMathVector> p;
    p.reserve(static_cast<size_t>(side - 1) * (side - 1) * 6);
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            p.insert(p.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            p.insert(p.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    return p;
}

// A fresh mesh holding the soup: every point welded and sharing its normal, one triangle array.
struct TSoupMesh {
    explicit TSoupMesh(const std::vector<TZynMathVector>& soup) : mesh(new TZynPrimitiveObj(&owner)) {
        const auto n = static_cast<int32_t>(soup.size());
        mesh->Points()->AddPoints(soup.data(), n, {1, 1, 1, 1}, 1u << pfWeld | 1u << pfShareNormal);
        std::vector<int32_t> indices(soup.size());
        for (int32_t i = 0; i < n; ++i) indices[static_cast<size_t>(i)] = i;
        mesh->GetPrimitive(mesh->AddPrimitiveArray(GL_TRIANGLES))->AddIndices(indices.data(), n);
    }
    vcl::TComponent owner{nullptr};
    TZynPrimitiveObj* mesh;
};

// Distinct masters, and the masters in ascending order.
std::vector<int32_t> Masters(const iArray& masters) {
    std::vector<int32_t> own;
    for (size_t i = 0; i < masters.size(); ++i)
        if (masters[i] == static_cast<int32_t>(i)) own.push_back(static_cast<int32_t>(i));
    return own;
}

// Hands the memory freed so far back to the system, so that what follows fetches fresh pages.
void FreshMemory() { ::malloc_trim(0); }

#ifdef ZYN_HAVE_VTK

// The peer's input: the soup's points and triangles.
vtkSmartPointer<vtkPolyData> PeerSoup(const std::vector<TZynMathVector>& soup) {
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->SetNumberOfPoints(static_cast<vtkIdType>(soup.size()));
    for (size_t i = 0; i < soup.size(); ++i) points->SetPoint(static_cast<vtkIdType>(i), soup[i].x, soup[i].y, soup[i].z);
    vtkNew<vtkCellArray> triangles;
    triangles->AllocateExact(static_cast<vtkIdType>(soup.size() / 3), static_cast<vtkIdType>(soup.size()));
    for (vtkIdType t = 0; t < static_cast<vtkIdType>(soup.size() / 3); ++t) {
        const vtkIdType corners[3] = {3 * t, 3 * t + 1, 3 * t + 2};
        triangles->InsertNextCell(3, corners);
    }
    auto data = vtkSmartPointer<vtkPolyData>::New();
    data->SetPoints(points);
    data->SetPolys(triangles);
    return data;
}

// The peer's pipeline: cleaning (merging points within the tolerance), optionally followed by
// point normals.
struct TPeerRun {
    explicit TPeerRun(vtkPolyData* input, bool normals) {
        clean->SetInputData(input);
        clean->ToleranceIsAbsoluteOn();
        clean->SetAbsoluteTolerance(kTolerance);
        if (!normals) return;
        normal->SetInputConnection(clean->GetOutputPort());
        normal->SplittingOff();
        normal->ConsistencyOff();
        normal->AutoOrientNormalsOff();
        normal->ComputePointNormalsOn();
        normal->ComputeCellNormalsOff();
        withNormals = true;
    }
    void Run() {
        if (withNormals) normal->Update();
        else clean->Update();
    }
    vtkPolyData* Output() { return withNormals ? normal->GetOutput() : clean->GetOutput(); }

    vtkNew<vtkStaticCleanPolyData> clean;
    vtkNew<vtkPolyDataNormals> normal;
    bool withNormals = false;
};

// The largest difference between our normals and the peer's normals of the points at the same
// positions (the soup's groups are exact duplicates).
double NormalsDifference(const TZynPrimitiveObj& mesh, const std::vector<int32_t>& masters, vtkPolyData* peer) {
    vtkDataArray* normals = peer->GetPointData()->GetNormals();
    if (!normals || normals->GetNumberOfTuples() != static_cast<vtkIdType>(masters.size())) return INFINITY;
    const TZynMathVector* position = mesh.Points()->Vertices();
    const TZynMathVector* ours = mesh.Points()->Normals();
    auto key = [](const double* p) { return std::array<double, 3>{p[0], p[1], p[2]}; };
    std::map<std::array<double, 3>, TZynMathVector> byPosition;
    for (int32_t m : masters) byPosition[key(&position[m].x)] = ours[m];
    double worst = 0;
    for (vtkIdType j = 0; j < normals->GetNumberOfTuples(); ++j) {
        double n[3], at[3];
        normals->GetTuple(j, n);
        peer->GetPoint(j, at);
        const auto o = byPosition.find(key(at));
        if (o == byPosition.end()) return INFINITY;
        worst = std::max({worst, std::fabs(o->second.x - n[0]), std::fabs(o->second.y - n[1]), std::fabs(o->second.z - n[2])});
    }
    return worst;
}

void FirstCallOverPeer(benchmark::State& state, bool normals) {
    const TToleranceScope scope(kTolerance);
    zynbench::UseVtkThreads(false);
    const std::vector<TZynMathVector> soup = Soup(static_cast<int>(state.range(0)));
    const vtkSmartPointer<vtkPolyData> input = PeerSoup(soup);
    std::vector<double> oursTime, peerTime, ratio;
    size_t masters = 0, peerPoints = 0;
    double normalsDifference = 0;
    int round = 0;
    for (auto _ : state) {
        // A fresh mesh and a fresh peer pipeline, each run once on fresh memory, in turns first.
        TSoupMesh mesh(soup);
        TPeerRun peer(input, normals);
        iArray result;
        double o = 0, p = 0;
        auto ours = [&] {
            FreshMemory();
            o = zynbench::Seconds([&] {
                if (normals) mesh.mesh->CalcNormals();
                else mesh.mesh->CalcMaster(pfWeld, result);
            });
        };
        auto theirs = [&] {
            FreshMemory();
            p = zynbench::Seconds([&] { peer.Run(); });
        };
        if (round++ % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
        if (normals) mesh.mesh->CalcMaster(pfShareNormal, result);  // the groups whose normals are compared
        const std::vector<int32_t> own = Masters(result);
        masters = own.size();
        peerPoints = static_cast<size_t>(peer.Output()->GetNumberOfPoints());
        if (normals) normalsDifference = std::max(normalsDifference, NormalsDifference(*mesh.mesh, own, peer.Output()));
        oursTime.push_back(o);
        peerTime.push_back(p);
        ratio.push_back(o / p);
        state.SetIterationTime(o);
    }
    state.counters["points"] = static_cast<double>(soup.size());
    state.counters["masters"] = static_cast<double>(masters);
    state.counters["peer_points"] = static_cast<double>(peerPoints);
    state.counters["ours_ms"] = 1000 * zynbench::Median(oursTime);
    state.counters["peer_ms"] = 1000 * zynbench::Median(peerTime);
    state.counters["ratio"] = zynbench::Median(ratio);
    if (normals) state.counters["normals_diff"] = normalsDifference;
    if (masters != peerPoints) state.SkipWithError("the number of masters differs from the peer's points");
    if (normals && !(normalsDifference < 1e-6)) state.SkipWithError("the normals differ from the peer's");
    state.SetLabel("fresh memory for both sides (malloc_trim before each run), one thread each");
}

#else

void FirstCallOverPeer(benchmark::State& state, bool normals) {
    const TToleranceScope scope(kTolerance);
    const std::vector<TZynMathVector> soup = Soup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSoupMesh mesh(soup);
        iArray masters;
        FreshMemory();
        state.SetIterationTime(zynbench::Seconds([&] {
            if (normals) mesh.mesh->CalcNormals();
            else mesh.mesh->CalcMaster(pfWeld, masters);
        }));
    }
    state.SetLabel("peer missing: VTK not found; timing ours alone");
}

#endif

void FirstWeldOverPeer(benchmark::State& state) { FirstCallOverPeer(state, false); }
void FirstNormalsOverPeer(benchmark::State& state) { FirstCallOverPeer(state, true); }

BENCHMARK(FirstWeldOverPeer)->Arg(1000)->ArgName("side")->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstNormalsOverPeer)->Arg(1000)->ArgName("side")->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Later calls on one mesh (call 0: CalcMaster(pfWeld), call 1: CalcNormals), memory kept in
// the heap (scripts/bench's settings), one untimed call first.
void LaterCall(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const TToleranceScope scope(kTolerance);
    const bool normals = state.range(0) == 1;
    const std::vector<TZynMathVector> soup = Soup(1000);
    TSoupMesh mesh(soup);
    iArray masters;
    auto call = [&] {
        if (normals) mesh.mesh->CalcNormals();
        else mesh.mesh->CalcMaster(pfWeld, masters);
    };
    call();
    for (auto _ : state) call();
    state.counters["points"] = static_cast<double>(soup.size());
    state.SetLabel(std::string(normals ? "CalcNormals, " : "CalcMaster(pfWeld), ") + zynbench::kHeapKeptLabel);
}

BENCHMARK(LaterCall)->Arg(0)->Arg(1)->ArgName("call")->Iterations(5)->Unit(benchmark::kMillisecond);

// Heap bytes in use: the C library's allocated chunks, mapped blocks included.
size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

void KeptAfterFirstCall(benchmark::State& state) {
    const TToleranceScope scope(kTolerance);
    const bool normals = state.range(0) == 1;
    const std::vector<TZynMathVector> soup = Soup(1000);
    double kept = 0;
    for (auto _ : state) {
        TSoupMesh mesh(soup);
        const size_t before = HeapInUse();
        {
            iArray masters;
            if (normals) mesh.mesh->CalcNormals();
            else mesh.mesh->CalcMaster(pfWeld, masters);
        }
        kept = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    }
    state.counters["points"] = static_cast<double>(soup.size());
    state.counters["bytes_kept"] = kept;
    state.counters["bytes_per_point"] = kept / static_cast<double>(soup.size());
    state.SetLabel(normals ? "CalcNormals" : "CalcMaster(pfWeld)");
}

BENCHMARK(KeptAfterFirstCall)->Arg(0)->Arg(1)->ArgName("call")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
