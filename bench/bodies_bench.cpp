// A 512 x 512 function surface (a saddle over [-1, 1]^2), built and drawn, each against its
// plain counterpart in the same run, the two variants alternating round by round:
//   BM_FuncSurfaceBuild  Init of the function body against the mesh core's plain point
//                        insertion (TZynPrimitivePoints::Add) of the same number of points,
//                        growing as it goes and into a store sized beforehand (as the body's);
//   BM_FuncSurfaceDraw   the built body through the render protocol against a plain
//                        vertex-array draw of the same arrays.
// Each reports the median of the per-round ratios (body / plain) and the time per point or
// per frame of both, and checks that the two did the same work (points, lit pixels).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Zynfuncobj.h"
#include "Zynstartup.h"

using namespace zyn;

namespace {

constexpr int32_t kSide = 512;  // points along each parameter
constexpr int kFrame = 256;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }
using zynbench::Median;

struct Surface {
    Surface() : view(new zynbench::BenchView(&owner, nullptr)), body(new TZynFuncObj(&owner)) {
        body->SetSlices(kSide - 1);
        body->SetStacks(kSide - 1);
        body->OnCalcZ = [](const TZynMathVector&, double v, TZynMathVector& r) { r = {0, 2 * v - 1, 0}; };
        body->OnCalcXY = [](const TZynMathVector& base, double u, TZynMathVector& r) {
            const double x = 1 - 2 * u, y = base.y;
            r = {0.9 * x, 0.9 * y, 0.25 * (x * x - y * y)};
        };
    }
    ~Surface() { owner.DestroyComponents(); }
    vcl::TComponent owner{nullptr};
    zynbench::BenchView* view;
    TZynFuncObj* body;
};

// What the plain insertion appends: the body's own built points.
struct PointData {
    std::vector<TZynMathVector> vertices, normals, textures;
};

PointData CopyPoints(const TZynPrimitivePoints& p) {
    PointData d;
    d.vertices.assign(p.Vertices(), p.Vertices() + p.Count());
    d.normals.assign(p.Normals(), p.Normals() + p.Count());
    d.textures.assign(p.Textures(), p.Textures() + p.Count());
    return d;
}

void BM_FuncSurfaceBuild(benchmark::State& state) {
    ZynInitialize();
    Surface s;
    s.body->Init();
    const PointData data = CopyPoints(*s.body->Points());
    const double points = static_cast<double>(data.vertices.size());
    std::vector<double> ratios, presizedRatios, bodyTimes, plainTimes, presizedTimes;
    bool same = true;
    auto insert = [&](bool presize) {
        const Clock::time_point t = Clock::now();
        TZynPrimitivePoints plain;
        if (presize) plain.SetSize(static_cast<int32_t>(data.vertices.size()));
        for (size_t i = 0; i < data.vertices.size(); ++i)
            plain.Add(data.vertices[i], data.normals[i], data.textures[i]);
        benchmark::DoNotOptimize(std::as_const(plain).Vertices());
        same = same && plain.Count() == s.body->Points()->Count();
        return Seconds(t);
    };
    for (auto _ : state) {
        const Clock::time_point t = Clock::now();
        s.body->Init();
        const double body = Seconds(t);
        const double plain = insert(false);
        const double presized = insert(true);
        ratios.push_back(body / plain);
        presizedRatios.push_back(body / presized);
        bodyTimes.push_back(body);
        plainTimes.push_back(plain);
        presizedTimes.push_back(presized);
    }
    if (!same) state.SkipWithError("the variants built different point counts");
    state.counters["ratio_median"] = Median(ratios);
    state.counters["ratio_presized_median"] = Median(presizedRatios);
    state.counters["body_ns_per_point"] = Median(bodyTimes) / points * 1e9;
    state.counters["insert_ns_per_point"] = Median(plainTimes) / points * 1e9;
    state.counters["presized_ns_per_point"] = Median(presizedTimes) / points * 1e9;
    state.counters["points"] = points;
}

void BM_FuncSurfaceDraw(benchmark::State& state) {
    ZynInitialize();
    zynbench::Surface surface(kFrame, kFrame, 24);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    Surface s;
    zynbench::BeginLitFrame();
    s.body->Render(s.view);  // builds
    glFinish();
    std::vector<double> ratios, bodyTimes, plainTimes;
    double litBody = 0, litPlain = 0;
    for (auto _ : state) {
        zynbench::BeginLitFrame();
        Clock::time_point t = Clock::now();
        s.body->Render(s.view);
        glFinish();
        const double body = Seconds(t);
        litBody = zynbench::LitPixels(kFrame, kFrame, 0);

        zynbench::BeginLitFrame();
        t = Clock::now();
        zynbench::DrawArraysPlainly(*s.body);
        glFinish();
        const double plain = Seconds(t);
        litPlain = zynbench::LitPixels(kFrame, kFrame, 0);

        ratios.push_back(body / plain);
        bodyTimes.push_back(body);
        plainTimes.push_back(plain);
    }
    if (litBody != litPlain || litBody == 0) state.SkipWithError("the variants drew different pictures");
    state.counters["ratio_median"] = Median(ratios);
    state.counters["body_ms"] = Median(bodyTimes) * 1e3;
    state.counters["plain_ms"] = Median(plainTimes) * 1e3;
    state.counters["lit"] = litBody;
}

} // namespace

BENCHMARK(BM_FuncSurfaceBuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FuncSurfaceDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);
