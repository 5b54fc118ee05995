// Importing a generated DXF drawing of n entities (lines, 3D faces and polylines on eight layers):
// the DXF importer against the peer library's DXF reader on the same file, alternating the two
// in every round. Counters: the median per-round time ratio ours / peer ("ratio"), each side's
// median time, and the vertices each side produced. Our points must be exactly those
// of the drawing; the peer keeps fewer (it joins the vertices of open polylines into segments
// its own way), so its count only shows that it read the drawing. Without the peer library only
// our side runs, and the label says that the peer is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

// The drawing: a third each of lines, four-corner faces and open five-vertex polylines.
std::string WriteDrawing(int64_t entities) {
    const std::string path = (fs::temp_directory_path() /
                              ("zyn_dxf_bench_" + std::to_string(::getpid()) + "_" +
                               std::to_string(entities) + ".dxf")).string();
    std::ofstream out(path, std::ios::binary);
    char buf[512];
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int64_t i = 0; i < entities; ++i) {
        const double x = double(i % 1000), y = double(i / 1000 % 1000), z = double(i % 7);
        const int layer = int(i % 8);
        switch (i % 3) {
        case 0:
            std::snprintf(buf, sizeof buf,
                          "0\nLINE\n8\nL%d\n10\n%g\n20\n%g\n30\n%g\n11\n%g\n21\n%g\n31\n%g\n", layer,
                          x, y, z, x + 1, y + 0.5, z);
            out << buf;
            break;
        case 1:
            std::snprintf(buf, sizeof buf,
                          "0\n3DFACE\n8\nL%d\n10\n%g\n20\n%g\n30\n%g\n11\n%g\n21\n%g\n31\n%g\n"
                          "12\n%g\n22\n%g\n32\n%g\n13\n%g\n23\n%g\n33\n%g\n",
                          layer, x, y, z, x + 1, y, z, x + 1, y + 1, z + 0.5, x, y + 1, z + 0.5);
            out << buf;
            break;
        default:
            std::snprintf(buf, sizeof buf, "0\nPOLYLINE\n8\nL%d\n66\n1\n70\n0\n", layer);
            out << buf;
            for (int v = 0; v < 5; ++v) {
                std::snprintf(buf, sizeof buf, "0\nVERTEX\n8\nL%d\n10\n%g\n20\n%g\n30\n%g\n", layer,
                              x + v, y + (v & 1), z);
                out << buf;
            }
            std::snprintf(buf, sizeof buf, "0\nSEQEND\n8\nL%d\n", layer);
            out << buf;
            break;
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

// Imports the drawing; returns the number of points made.
int64_t ImportOurs(const std::string& path) {
    TComponent owner(nullptr);
    auto* node = new TZynNode(&owner);
    auto* importer = new TZynDXFImport(&owner);
    importer->SetObjectNode(node);
    importer->LoadFromFile(path);
    int64_t points = 0;
    for (TZynRender* item : node->FindItemList(TZynPrimitiveObj::StaticClass()))
        points += static_cast<TZynPrimitiveObj*>(item)->Points()->Count();
    return points;
}

#ifdef ZYN_HAVE_ASSIMP
// Reads the drawing with the peer library, without post-processing; returns its vertices.
int64_t ImportPeer(const std::string& path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    int64_t vertices = 0;
    if (scene)
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) vertices += scene->mMeshes[m]->mNumVertices;
    return vertices;
}
#endif

void BM_DxfImport(benchmark::State& state) {
    ZynInitialize();
    const int64_t entities = state.range(0);
    const std::string path = WriteDrawing(entities);
    int64_t ourPoints = 0;
    auto ours = [&] { ourPoints = ImportOurs(path); };
#ifdef ZYN_HAVE_ASSIMP
    int64_t peerVertices = 0;
    auto peer = [&] { peerVertices = ImportPeer(path); };
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round(ours, peer);
    rounds.Report(state, "ours", "peer");
    state.counters["peer_vertices"] = double(peerVertices);
    if (peerVertices == 0) state.SetLabel("the peer read nothing");
#else
    for (auto _ : state) ours();
    state.SetLabel("peer library missing (libassimp-dev): our side only");
#endif
    fs::remove(path);
    state.SetItemsProcessed(state.iterations() * entities);
    state.counters["points"] = double(ourPoints);
    // Lines give 2 points, faces 4, polylines 5.
    const int64_t expected = (entities + 2) / 3 * 2 + (entities + 1) / 3 * 4 + entities / 3 * 5;
    if (ourPoints != expected) state.SkipWithError("the import made other points than the drawing holds");
}
BENCHMARK(BM_DxfImport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
