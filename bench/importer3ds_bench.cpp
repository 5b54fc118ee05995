// Imports generated 3DS files with TZyn3DS and, for reference, with assimp, alternating the two
// in the same rounds; reports each one's median time and the median of the per-round ratio
// ours / assimp.
//   BM_Import3DS: bumpy grids of 64800 triangles each (four materials, texture coordinates,
//     smoothing groups that split every grid along three seams) at about 10^5 and 10^6
//     triangles.
//   BM_Import3DSManyObjects: many small meshes (a cube of 12 triangles each, two material groups)
//     and many materials, from 2,500 meshes / 625 materials to 20,000 / 5,000 in doublings.
//   BM_Import3DSTextureNames (ours alone): one texture map naming the same picture (a 768 KB
//     bitmap) or a missing one (in a folder of 2,000 files) 1,000 to 100,000 times.
// Growth is read off between the sizes (ns per triangle or per mesh).
//
// Memory treatment, the same for both importers: the process keeps freed memory in its heap
// (mmap and trim thresholds of 1 GiB through GLIBC_TUNABLES, see zynbench::RequireHeapKept;
// the label names the treatment), and each importer runs one
// untimed warm round before the timed ones, so that both reuse memory they already had rather
// than fault fresh pages in. The warm rounds also check that both read the same model: the same
// triangles and the same set of distinct vertex positions.
//
// Without assimp (scripts/bench-peers installs it) only our import runs, and the label says that
// the peer is missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "Zyn3ds.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"
#include "graphics/Bitmap.h"
#include "support/Writer3ds.h"

#ifdef ZYN_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

using namespace zyn;
using namespace zyn3ds;
using zynbench::TAlternation;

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

std::string SavedModel(const std::string& tag, const std::vector<Chunk>& chunks) {
    const std::string path = "/tmp/zyn_importer3ds_bench_" + std::to_string(::getpid()) + "_" + tag + ".3ds";
    Save(path, File(chunks));
    return path;
}

// The grid model of about Triangles triangles (whole grids).
std::string GridModel(int64_t Triangles) {
    const int objects = std::max<int>(1, static_cast<int>(std::lround(double(Triangles) / kTrianglesPerObject)));
    std::vector<Chunk> chunks;
    for (const char* name : kMaterials) {
        Chunk mat = Material(name);
        mat.Add(MatColor(0xA020, Color24(200, 150, 100))).Add(Chunk(0xA040).Add(PercentWord(40)));
        chunks.push_back(mat);
    }
    for (int i = 0; i < objects; ++i) chunks.push_back(GridObject(i));
    return SavedModel("grids" + std::to_string(objects), chunks);
}

// Meshes cubes side by side, each with two of the Materials materials.
std::string ManyObjectsModel(int Meshes, int Materials) {
    std::vector<Chunk> chunks;
    for (int i = 0; i < Materials; ++i) {
        Chunk mat = Material("Mat" + std::to_string(i));
        mat.Add(MatColor(0xA020, Color24(static_cast<uint8_t>(i), 100, 50)));
        chunks.push_back(mat);
    }
    for (int i = 0; i < Meshes; ++i) {
        Mesh cube = Cube({"Mat" + std::to_string(i % Materials), "Mat" + std::to_string((i * 7 + 3) % Materials)});
        for (size_t k = 0; k < cube.xyz.size(); k += 3) cube.xyz[k] += static_cast<float>(2 * i);
        chunks.push_back(Object("Cube" + std::to_string(i), cube.Build()));
    }
    return SavedModel("cubes" + std::to_string(Meshes), chunks);
}

// What an import read: triangles and distinct vertex positions (which neither axis order nor
// the splitting of vertices along smoothing seams changes).
struct Outcome {
    int64_t triangles = 0;
    int64_t positions = 0;
    bool operator==(const Outcome&) const = default;
};

struct PositionHash {
    size_t operator()(const std::array<float, 3>& p) const {
        size_t h = 0;
        for (float f : p) h = h * 1000003u ^ std::hash<float>()(f);
        return h;
    }
};
using PositionSet = std::unordered_set<std::array<float, 3>, PositionHash>;

class OurImport {
public:
    OurImport() {
        ZynInitialize();
        importer_->SetObjectNode(node_);
    }
    void Run(const std::string& path) { importer_->LoadFromFile(path); }
    Outcome Read() const {
        Outcome o;
        PositionSet positions;
        for (int32_t i = 0; i < node_->Count(); ++i) {
            const auto* mesh = dynamic_cast<const TZynPrimitiveObj*>(node_->GetItems(i));
            if (!mesh) continue;
            for (int32_t k = 0; k < mesh->GetPrimitiveCount(); ++k) o.triangles += mesh->GetPrimitive(k)->Count() / 3;
            const TZynMathVector* v = mesh->Points()->Vertices();
            for (int32_t k = 0; k < mesh->Points()->Count(); ++k)
                positions.insert({static_cast<float>(v[k].x), static_cast<float>(v[k].y), static_cast<float>(v[k].z)});
        }
        o.positions = static_cast<int64_t>(positions.size());
        return o;
    }

private:
    vcl::TComponent owner_{nullptr};
    TZyn3DS* importer_ = new TZyn3DS(&owner_);
    TZynNode* node_ = new TZynNode(&owner_);
};

#ifdef ZYN_HAVE_ASSIMP
class PeerImport {
public:
    void Run(const std::string& path) {
        importer_.FreeScene();
        scene_ = importer_.ReadFile(path, 0);
    }
    Outcome Read() const {
        Outcome o;
        if (!scene_) return o;
        PositionSet positions;
        for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
            const aiMesh* mesh = scene_->mMeshes[i];
            o.triangles += mesh->mNumFaces;
            for (unsigned k = 0; k < mesh->mNumVertices; ++k) {
                const aiVector3D& p = mesh->mVertices[k];
                positions.insert({p.x, p.y, p.z});
            }
        }
        o.positions = static_cast<int64_t>(positions.size());
        return o;
    }

private:
    Assimp::Importer importer_;
    const aiScene* scene_ = nullptr;
};
#endif

// Runs the timed rounds on the model at Path (after one warm round each) and reports; Units
// is what the per-unit time is counted in (triangles or meshes), UnitName its counter's name.
void ImportRounds(benchmark::State& state, const std::string& path, double Units, const std::string& UnitName) {
    OurImport ours;
    ours.Run(path);
    const Outcome read = ours.Read();
    TAlternation rounds;
    std::vector<double> oursTimes;
#ifdef ZYN_HAVE_ASSIMP
    PeerImport peer;
    peer.Run(path);
    const Outcome peerRead = peer.Read();
    for (auto _ : state) rounds.Round([&] { ours.Run(path); }, [&] { peer.Run(path); });
    if (!(read == peerRead))
        state.SkipWithError(("the imports differ: ours " + std::to_string(read.triangles) + " triangles, " +
                             std::to_string(read.positions) + " positions; assimp " +
                             std::to_string(peerRead.triangles) + " triangles, " +
                             std::to_string(peerRead.positions) + " positions").c_str());
    rounds.Report(state, "ours", "assimp");
    state.SetLabel("ours vs assimp, interleaved, warm; " + zynbench::kHeapKeptLabel);
#else
    for (auto _ : state) oursTimes.push_back(zynbench::Seconds([&] { ours.Run(path); }));
    state.counters["ours_ms"] = zynbench::Median(oursTimes) * 1e3;
    state.SetLabel("peer missing: assimp (scripts/bench-peers installs libassimp-dev)");
#endif
    std::remove(path.c_str());
    state.counters["triangles"] = static_cast<double>(read.triangles);
    state.counters["positions"] = static_cast<double>(read.positions);
    state.counters["ours_ns_per_" + UnitName] = state.counters["ours_ms"] * 1e6 / Units;
}

void BM_Import3DS(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const std::string path = GridModel(state.range(0));
    const double triangles = static_cast<double>(
        std::max<int64_t>(1, std::lround(double(state.range(0)) / kTrianglesPerObject)) * kTrianglesPerObject);
    ImportRounds(state, path, triangles, "triangle");
}

void BM_Import3DSManyObjects(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto meshes = static_cast<int>(state.range(0));
    const std::string path = ManyObjectsModel(meshes, static_cast<int>(state.range(1)));
    ImportRounds(state, path, meshes, "mesh");
}

// A texture map naming one name Names times, beside the picture it names (Found) or, in a
// folder of 2,000 other files, a name that none of them has.
void BM_Import3DSTextureNames(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const auto names = static_cast<int>(state.range(0));
    const bool found = state.range(1) != 0;
    const std::string folder = "/tmp/zyn_importer3ds_bench_" + std::to_string(::getpid()) + "_textures";
    std::filesystem::create_directories(folder);
    if (found) {
        vcl::TBitmap picture;
        picture.SetPixelFormat(vcl::pf24bit);
        picture.SetSize(512, 512);
        picture.SaveToFile(folder + "/picture.bmp");
    } else {
        for (int i = 0; i < 2000; ++i) Save(folder + "/other" + std::to_string(i) + ".txt", "");
    }
    const std::string name = found ? "picture.bmp" : "missing.gif";
    Chunk map = TextureMap(name);
    for (int i = 1; i < names; ++i) map.Add(Chunk(0xA300).Str(name));
    const std::string path = folder + "/model.3ds";
    const std::string bytes = File({Material("M").Add(map)});
    Save(path, bytes);

    OurImport ours;
    ours.Run(path);
    std::vector<double> times;
    for (auto _ : state) times.push_back(zynbench::Seconds([&] { ours.Run(path); }));
    std::filesystem::remove_all(folder);
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["ours_ms"] = zynbench::Median(times) * 1e3;
    state.counters["ours_ns_per_name"] = zynbench::Median(times) * 1e9 / names;
    state.SetLabel(std::string(found ? "one picture" : "a missing name") + ", warm; " + zynbench::kHeapKeptLabel);
}

BENCHMARK(BM_Import3DS)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_Import3DSManyObjects)
    ->Args({2500, 625})
    ->Args({5000, 1250})
    ->Args({10000, 2500})
    ->Args({20000, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_Import3DSTextureNames)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
