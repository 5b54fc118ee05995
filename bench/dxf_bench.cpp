// Importing generated DXF drawings.
//
// BM_DxfImport/n: a drawing of n entities (a third each of lines, four-corner faces and open
// five-vertex polylines, on eight layers). BM_DxfFaces/n: n 3D faces (every eighth a triangle
// written with its fourth corner repeating the third) on 1000 layers. Both run the DXF importer
// against the peer library's DXF reader on the same file, alternating the two in every round;
// counters: the median per-round time ratio ours / peer ("ratio") and each side's median time.
// Each side's output is checked against the drawing in that side's own form: for the faces
// drawing both must give the same meshes, faces and vertices; for the mixed drawing the peer
// keeps lines as two-vertex faces and splits an open polyline into two segments of two
// vertices, while we keep each polyline's five points.
//
// BM_DxfScale/kind/n: our importer alone on drawings of n lines each on its own layer, n blocks
// each inserted once, or n inserts of one block, alternating n, 2n and 4n in every round; the
// counters give the median time of each size and the median growth per doubling.
//
// Memory: every benchmark first keeps freed memory in the heap (no mmap for large blocks, no
// trimming), then runs each variant once unmeasured, so that the rounds reuse memory for both
// sides instead of faulting in fresh pages. Without the peer library only our side runs, and
// the label says that the peer is missing.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "Zyndxfimport.h"
#include "Zynstartup.h"

#ifdef ZYN_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

using namespace zyn;
namespace fs = std::filesystem;

namespace {

// What an import made: meshes, faces (triangles and quads), points or vertices, the items of
// the object node and the items of its anchor.
// Both readers run with freed memory kept in the heap (see zynbench::RequireHeapKept).
struct TCounts {
    int64_t Meshes = 0, Faces = 0, Vertices = 0, Nodes = 0, Blocks = 0;
    bool operator==(const TCounts&) const = default;
};

std::string TempPath(const std::string& name) {
    return (fs::temp_directory_path() / ("zyn_dxf_bench_" + std::to_string(::getpid()) + "_" + name + ".dxf")).string();
}

class TDrawing {
public:
    explicit TDrawing(const std::string& name) : FPath(TempPath(name)), FOut(FPath, std::ios::binary) {}
    ~TDrawing() { fs::remove(FPath); }
    const std::string& Path() { FOut.flush(); return FPath; }
    template <class... Args>
    void Put(const char* format, Args... args) {
        char buf[512];
        std::snprintf(buf, sizeof buf, format, args...);
        FOut << buf;
    }
    void Face(const std::string& layer, double x, double y, double z, bool triangle) {
        Put("0\n3DFACE\n8\n%s\n10\n%g\n20\n%g\n30\n%g\n11\n%g\n21\n%g\n31\n%g\n12\n%g\n22\n%g\n32\n%g\n"
            "13\n%g\n23\n%g\n33\n%g\n",
            layer.c_str(), x, y, z, x + 1, y, z, x + 1, y + 1, z + 0.5, triangle ? x + 1 : x, y + 1, z + 0.5);
    }
    void Line(const std::string& layer, double x, double y, double z) {
        Put("0\nLINE\n8\n%s\n10\n%g\n20\n%g\n30\n%g\n11\n%g\n21\n%g\n31\n%g\n", layer.c_str(), x, y, z, x + 1, y + 0.5, z);
    }

private:
    std::string FPath;
    std::ofstream FOut;
};

void Mixed(TDrawing& d, int64_t entities) {
    d.Put("0\nSECTION\n2\nENTITIES\n");
    for (int64_t i = 0; i < entities; ++i) {
        const double x = double(i % 1000), y = double(i / 1000 % 1000), z = double(i % 7);
        const std::string layer = "L" + std::to_string(i % 8);
        switch (i % 3) {
        case 0: d.Line(layer, x, y, z); break;
        case 1: d.Face(layer, x, y, z, false); break;
        default:
            d.Put("0\nPOLYLINE\n8\n%s\n66\n1\n70\n0\n", layer.c_str());
            for (int v = 0; v < 5; ++v)
                d.Put("0\nVERTEX\n8\n%s\n10\n%g\n20\n%g\n30\n%g\n", layer.c_str(), x + v, y + (v & 1), z);
            d.Put("0\nSEQEND\n8\n%s\n", layer.c_str());
            break;
        }
    }
    d.Put("0\nENDSEC\n0\nEOF\n");
}

constexpr int64_t kFaceLayers = 1000;

void Faces(TDrawing& d, int64_t faces) {
    d.Put("0\nSECTION\n2\nENTITIES\n");
    for (int64_t i = 0; i < faces; ++i)
        d.Face("FACES" + std::to_string(i % kFaceLayers), double(i % 1000), double(i / 1000 % 1000), double(i % 5), i % 8 == 0);
    d.Put("0\nENDSEC\n0\nEOF\n");
}

enum TScaleKind { skLayers, skBlocks, skInserts };
const char* const kScaleNames[] = {"layers", "blocks", "inserts"};

void Scaled(TDrawing& d, TScaleKind kind, int64_t n) {
    if (kind != skLayers) {
        d.Put("0\nSECTION\n2\nBLOCKS\n");
        for (int64_t i = 0; i < (kind == skBlocks ? n : 1); ++i) {
            d.Put("0\nBLOCK\n2\nB%lld\n", static_cast<long long>(i));
            d.Line("0", 0, 0, 0);
            d.Put("0\nENDBLK\n");
        }
        d.Put("0\nENDSEC\n");
    }
    d.Put("0\nSECTION\n2\nENTITIES\n");
    for (int64_t i = 0; i < n; ++i) {
        if (kind == skLayers) d.Line("L" + std::to_string(i), double(i % 1000), 0, 0);
        else d.Put("0\nINSERT\n8\n0\n2\nB%lld\n10\n%g\n20\n0\n30\n0\n", static_cast<long long>(kind == skBlocks ? i : 0), double(i % 1000));
    }
    d.Put("0\nENDSEC\n0\nEOF\n");
}

TCounts ImportOurs(const std::string& path) {
    TComponent owner(nullptr);
    auto* node = new TZynNode(&owner);
    auto* importer = new TZynDXFImport(&owner);
    importer->SetObjectNode(node);
    importer->LoadFromFile(path);
    TCounts c;
    for (TZynRender* item : node->FindItemList(TZynPrimitiveObj::StaticClass())) {
        auto* mesh = static_cast<TZynPrimitiveObj*>(item);
        ++c.Meshes;
        c.Vertices += mesh->Points()->Count();
        for (int32_t a = 0; a < mesh->GetPrimitiveCount(); ++a) {
            const TZynPrimitiveArray* array = mesh->GetPrimitive(a);
            if (array->Type() == GL_TRIANGLES) c.Faces += array->Count() / 3;
            if (array->Type() == GL_QUADS) c.Faces += array->Count() / 4;
        }
    }
    c.Nodes = node->Count();
    c.Blocks = node->Anchor() ? node->Anchor()->Count() : 0;
    return c;
}

#ifdef ZYN_HAVE_ASSIMP
// Reads the drawing with the peer library, without post-processing.
TCounts ImportPeer(const std::string& path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    TCounts c;
    if (!scene) return c;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        ++c.Meshes;
        c.Vertices += scene->mMeshes[m]->mNumVertices;
        c.Faces += scene->mMeshes[m]->mNumFaces;
    }
    return c;
}
#endif

// Runs ours against the peer on the drawing, and checks each side's counts.
void Compare(benchmark::State& state, const std::string& path, const TCounts& ours, const TCounts& peer) {
    TCounts gotOurs = ImportOurs(path);
#ifdef ZYN_HAVE_ASSIMP
    TCounts gotPeer = ImportPeer(path);
    zynbench::TAlternation rounds;
    for (auto _ : state)
        rounds.Round([&] { gotOurs = ImportOurs(path); }, [&] { gotPeer = ImportPeer(path); });
    rounds.Report(state, "ours", "peer");
    state.counters["peer_vertices"] = double(gotPeer.Vertices);
    state.SetLabel(zynbench::kHeapKeptLabel);
    if (!(gotPeer == peer)) state.SkipWithError("the peer made other meshes, faces or vertices than the drawing holds");
#else
    (void)peer;
    for (auto _ : state) gotOurs = ImportOurs(path);
    state.SetLabel("peer library missing (libassimp-dev): our side only");
#endif
    state.counters["points"] = double(gotOurs.Vertices);
    if (!(gotOurs == ours)) state.SkipWithError("the import made other meshes, faces or points than the drawing holds");
}

void BM_DxfImport(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    ZynInitialize();
    const int64_t n = state.range(0);
    TDrawing drawing("mixed" + std::to_string(n));
    Mixed(drawing, n);
    const int64_t lines = (n + 2) / 3, faces = (n + 1) / 3, polylines = n / 3;
    const TCounts ours{8, faces, lines * 2 + faces * 4 + polylines * 5, 8, 0};
    const TCounts peer{8, lines + faces + polylines * 2, lines * 2 + faces * 4 + polylines * 4, 0, 0};
    Compare(state, drawing.Path(), ours, peer);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DxfImport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_DxfFaces(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    ZynInitialize();
    const int64_t n = state.range(0);
    TDrawing drawing("faces" + std::to_string(n));
    Faces(drawing, n);
    const int64_t triangles = (n + 7) / 8;
    const int64_t layers = std::min(n, kFaceLayers);
    Compare(state, drawing.Path(), {layers, n, n * 4 - triangles, layers, 0}, {layers, n, n * 4 - triangles, 0, 0});
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DxfFaces)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_DxfScale(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    ZynInitialize();
    const auto kind = static_cast<TScaleKind>(state.range(0));
    const int64_t n = state.range(1);
    std::array<std::unique_ptr<TDrawing>, 3> drawings;
    std::array<std::vector<double>, 3> times;
    std::array<TCounts, 3> counts;
    for (size_t s = 0; s < 3; ++s) {
        drawings[s] = std::make_unique<TDrawing>(std::string(kScaleNames[kind]) + std::to_string(n << s));
        Scaled(*drawings[s], kind, n << s);
        counts[s] = ImportOurs(drawings[s]->Path());  // the unmeasured warm round
    }
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t s = (k + round) % 3;  // each size takes each place in turn
            times[s].push_back(zynbench::Seconds([&] { counts[s] = ImportOurs(drawings[s]->Path()); }));
        }
        ++round;
    }
    std::vector<double> doubling;
    for (size_t r = 0; r < times[0].size(); ++r)
        for (size_t s = 0; s + 1 < 3; ++s) doubling.push_back(times[s + 1][r] / times[s][r]);
    for (size_t s = 0; s < 3; ++s)
        state.counters["ms_" + std::to_string(n << s)] = zynbench::Median(times[s]) * 1e3;
    state.counters["per_doubling"] = zynbench::Median(doubling);
    state.SetLabel(std::string(kScaleNames[kind]) + "; " + zynbench::kHeapKeptLabel);
    for (size_t s = 0; s < 3; ++s) {
        const int64_t size = n << s;
        // Meshes are counted as the node's search finds them: through every reference and in
        // the anchor.
        const TCounts expected = kind == skLayers  ? TCounts{size, 0, 2 * size, size, 0}
                                 : kind == skBlocks ? TCounts{2 * size, 0, 4 * size, size, size}
                                                    : TCounts{size + 1, 0, 2 * (size + 1), size, 1};
        if (!(counts[s] == expected)) state.SkipWithError("the import made other meshes or nodes than the drawing holds");
    }
}
BENCHMARK(BM_DxfScale)
    ->Args({skLayers, 20000})
    ->Args({skBlocks, 20000})
    ->Args({skInserts, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
