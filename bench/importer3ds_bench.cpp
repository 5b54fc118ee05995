// Imports a generated 3DS model (bumpy grids of 64800 triangles each, four materials, texture
// coordinates and smoothing groups that split every grid along three seams) with TZyn3DS and,
// for reference, the same file with assimp, alternating the two in the same rounds. Reports the
// median time of each and the median of the per-round ratio ours / assimp, at about 10^5 and
// 10^6 triangles, so both the ratio and the growth between the sizes can be read off.
// Without assimp (scripts/bench-peers installs it) only our import runs, and the benchmark says
// that the peer is missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Zyn3ds.h"
#include "Zynstartup.h"
#include "support/Writer3ds.h"

#ifdef ZYN_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

using namespace zyn;
using namespace zyn3ds;

namespace {

constexpr int kGrid = 181;  // vertices per side: 32761 vertices, 64800 triangles per object
constexpr int kTrianglesPerObject = 2 * (kGrid - 1) * (kGrid - 1);
const char* const kMaterials[] = {"Stone", "Wood", "Metal", "Glass"};

Chunk GridObject(int index) {
    Mesh m;
    const float offset = static_cast<float>(index) * (kGrid + 10);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const float x = offset + static_cast<float>(i), y = static_cast<float>(j);
            m.xyz.insert(m.xyz.end(), {x, y, 2.0f * std::sin(0.2f * x) * std::cos(0.3f * y)});
            m.uv.insert(m.uv.end(), {static_cast<float>(i) / (kGrid - 1), static_cast<float>(j) / (kGrid - 1)});
        }
    std::vector<uint16_t> groups[4];
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            const auto a = static_cast<uint16_t>(j * kGrid + i);
            const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + kGrid),
                       d = static_cast<uint16_t>(a + kGrid + 1);
            const uint32_t word = 1u << (i / 45);  // four smoothing groups, three seams
            const int material = j * 4 / (kGrid - 1);
            for (const Face& f : {Face{a, b, d}, Face{a, d, c}}) {
                groups[material].push_back(static_cast<uint16_t>(m.faces.size()));
                m.faces.push_back(f);
                m.smoothing.push_back(word);
            }
        }
    for (int k = 0; k < 4; ++k) m.groups.push_back({kMaterials[k], groups[k]});
    return Object("Grid" + std::to_string(index), m.Build());
}

// The model file for about Triangles triangles (whole grids), written once per size.
std::string ModelFile(int64_t Triangles, int64_t& Actual) {
    const int objects = std::max<int>(1, static_cast<int>(std::lround(double(Triangles) / kTrianglesPerObject)));
    Actual = int64_t(objects) * kTrianglesPerObject;
    const std::string path = "/tmp/zyn_importer3ds_bench_" + std::to_string(::getpid()) + "_" +
                             std::to_string(objects) + ".3ds";
    std::vector<Chunk> chunks;
    for (const char* name : kMaterials) {
        Chunk mat = Material(name);
        mat.Add(MatColor(0xA020, Color24(200, 150, 100))).Add(Chunk(0xA040).Add(PercentWord(40)));
        chunks.push_back(mat);
    }
    for (int i = 0; i < objects; ++i) chunks.push_back(GridObject(i));
    Save(path, File(chunks));
    return path;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double Seconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class OurImport {
public:
    OurImport() {
        ZynInitialize();
        importer_->SetObjectNode(node_);
    }
    // Triangles imported.
    int64_t Run(const std::string& path, double& seconds) {
        importer_->Clear();
        seconds = Seconds([&] { importer_->LoadFromFile(path); });
        return importer_->TriangleTotal();
    }

private:
    vcl::TComponent owner_{nullptr};
    TZyn3DS* importer_ = new TZyn3DS(&owner_);
    TZynNode* node_ = new TZynNode(&owner_);
};

#ifdef ZYN_HAVE_ASSIMP
class PeerImport {
public:
    int64_t Run(const std::string& path, double& seconds) {
        importer_.FreeScene();
        const aiScene* scene = nullptr;
        seconds = Seconds([&] { scene = importer_.ReadFile(path, 0); });
        int64_t faces = 0;
        if (scene)
            for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
        return faces;
    }

private:
    Assimp::Importer importer_;
};
#endif

void BM_Import3DS(benchmark::State& state) {
    int64_t triangles = 0;
    const std::string path = ModelFile(state.range(0), triangles);
    OurImport ours;
    std::vector<double> oursTimes, peerTimes, ratios;
#ifdef ZYN_HAVE_ASSIMP
    PeerImport peer;
#endif
    bool same = true;
    int round = 0;
    for (auto _ : state) {
        double t = 0, p = 0;
        auto runOurs = [&] { same &= ours.Run(path, t) == triangles; };
#ifdef ZYN_HAVE_ASSIMP
        auto runPeer = [&] { same &= peer.Run(path, p) == triangles; };
        if (round++ % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
        peerTimes.push_back(p);
        ratios.push_back(t / p);
#else
        runOurs();
        (void)round;
        (void)p;
#endif
        oursTimes.push_back(t);
    }
    std::remove(path.c_str());
    if (!same) state.SkipWithError("the imports did not read the same triangles");
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["ours_ms"] = Median(oursTimes) * 1e3;
    state.counters["ours_ns_per_triangle"] = Median(oursTimes) * 1e9 / static_cast<double>(triangles);
#ifdef ZYN_HAVE_ASSIMP
    state.counters["assimp_ms"] = Median(peerTimes) * 1e3;
    state.counters["median_ratio_ours_to_assimp"] = Median(ratios);
    state.SetLabel("ours vs assimp, interleaved");
#else
    state.SetLabel("peer missing: assimp (scripts/bench-peers installs libassimp-dev)");
#endif
}

BENCHMARK(BM_Import3DS)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
