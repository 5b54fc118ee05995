// Peak memory of reading scene files, against the file's size: one element with a 200 MB
// attribute value (through the XML exchange, and through the parser with a handler that reads
// every attribute by name), 10^6 small elements through the parser, and a DXF drawing of 40,000
// layers with one line each through the DXF importer. Each read runs in a child process so that
// its peak resident size is its own (wait4 reports it):
//   scripts/bench memory_bench
// Counters: file_MB, peak_MB and peak_per_file. While a start tag is handled, the long value
// stands in the file's buffer, in the attribute list (twice when it is the last attribute), in
// the element's Params (as often as in the list) and in what the handler makes of it (the node's
// name): 4 times the file when another attribute follows it, 6 times when it is the last.
//
// BM_BytesPerObject/kind: what one object that holds no geometry yet keeps on the heap, for
// 20,000 of a kind made the way an import makes them: a DXF layer mesh with one line, a bare 3DS
// material (its material and render attributes), an empty 3DS object and a scene node added to
// a node. Counter bytes_per_object: the C library's heap in use (mallinfo2) after the objects
// were made and the importer freed, less before, per object.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Xmlparser.h"
#include "Zyn3ds.h"
#include "Zyndxfimport.h"
#include "Zynexchange.h"
#include "Zynobj.h"
#include "Zynstartup.h"
#include "classes/Strings.h"
#include "support/Writer3ds.h"

using namespace zyn;

namespace {

std::string FileName(const char* what, const char* extension = ".xml") {
    return "/tmp/zyn_memory_bench_" + std::to_string(::getpid()) + "_" + what + extension;
}

// Where the long value stands among its element's attributes: the parser lists the last
// attribute of a start tag twice, and its text (Params) holds every listed line.
enum TPlace { kLast, kBeforeAnother };

// A scene whose one node carries a value of `bytes` bytes as its object name, then 1 MB more.
std::string WriteBigValueFile(size_t bytes, TPlace place) {
    const std::string name = FileName("big");
    std::ofstream out(name, std::ios::binary);
    out << "<ZYNGL version=\"Version 3.2, Build 180\">\r\n  <Objects ID=\"0\">\r\n";
    out << "    <TZYNNODE ID=\"1\" ObjectName=\"";
    const std::string chunk(1 << 20, 'x');
    for (size_t done = 0; done < bytes; done += chunk.size()) out << chunk;
    out << (place == kLast ? "\"" : "\" Cached=\"false\"");
    // A long comment after the value: what follows a value must not matter to reading it.
    out << "/>\r\n  <!-- " << std::string(1 << 20, 'c') << " -->\r\n  </Objects>\r\n</ZYNGL>\r\n";
    return name;
}

// `count` small elements with three attributes each.
std::string WriteSmallElementsFile(int count) {
    const std::string name = FileName("small");
    std::ofstream out(name, std::ios::binary);
    out << "<ZYNGL>\r\n";
    for (int i = 0; i < count; ++i) out << "<Point P=\"1,2," << i << "\" F=\"3\" E=\"0\"/>\r\n";
    out << "</ZYNGL>\r\n";
    return name;
}

// Parses the file with a handler that reads every attribute by name, as the scene reader does.
void ParseReadingEveryAttribute(const std::string& file) {
    TXMLParser parser(nullptr);
    size_t sink = 0;
    parser.OnTag = [&](TXMLTag*& tag) {
        TStringList* list = parser.ParamList();
        for (int i = 0; i < list->Count(); ++i) sink += list->Values(list->Names(i)).size();
        tag->UserObject = tag->Parent->UserObject;
    };
    parser.SetFileName(file);
    parser.execute(&parser);
    benchmark::DoNotOptimize(sink);
}

// `layers` lines, each on a layer of its own.
std::string WriteLayersFile(int layers) {
    const std::string name = FileName("layers", ".dxf");
    std::ofstream out(name, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < layers; ++i)
        out << "0\nLINE\n8\nL" << i << "\n10\n" << i % 1000 << "\n20\n0\n30\n0\n11\n" << i % 1000 + 1
            << "\n21\n0.5\n31\n0\n";
    out << "0\nENDSEC\n0\nEOF\n";
    return name;
}

// `count` materials that hold only their names, or `count` objects with empty meshes.
std::string Write3dsFile(int count, bool materials) {
    std::vector<zyn3ds::Chunk> chunks;
    for (int i = 0; i < count; ++i)
        chunks.push_back(materials ? zyn3ds::Material("M" + std::to_string(i))
                                   : zyn3ds::Object("O" + std::to_string(i), zyn3ds::Mesh{}.Build()));
    const std::string name = FileName(materials ? "materials" : "objects", ".3ds");
    zyn3ds::Save(name, zyn3ds::File(chunks));
    return name;
}

template <class TImporter>
void ImportInto(TComponent& owner, TZynNode* node, const std::string& file) {
    auto* importer = new TImporter(&owner);
    importer->SetObjectNode(node);
    importer->LoadFromFile(file);
    importer->Free();
}

void ImportDxf(const std::string& file) {
    ZynInitialize();
    TComponent owner(nullptr);
    ImportInto<TZynDXFImport>(owner, new TZynNode(&owner), file);
}

void LoadThroughExchange(const std::string& file) {
    ZynInitialize();
    TComponent owner(nullptr);
    auto* exchange = new TZynExchange(&owner);
    exchange->LoadFromFile(file, new TZynNode(&owner));
}

// Runs Read(file) in a child process; its peak resident size in MB, -1 when it failed.
template <class F>
double ChildPeakMB(const std::string& file, F Read) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Read(file);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <class F>
void MeasurePeak(benchmark::State& state, const std::string& file, F Read) {
    double peak = 0;
    for (auto _ : state) peak = ChildPeakMB(file, Read);
    if (peak < 0) state.SkipWithError("reading failed");
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const double fileMB = static_cast<double>(in.tellg()) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peak;
    state.counters["peak_per_file"] = peak / fileMB;
    std::remove(file.c_str());
}

// range(0): the TPlace of the long value.
void BM_BigValueThroughExchange(benchmark::State& state) {
    MeasurePeak(state, WriteBigValueFile(200u << 20, TPlace(state.range(0))), LoadThroughExchange);
}

void BM_BigValueThroughParser(benchmark::State& state) {
    MeasurePeak(state, WriteBigValueFile(200u << 20, TPlace(state.range(0))), ParseReadingEveryAttribute);
}

void BM_SmallElementsThroughParser(benchmark::State& state) {
    MeasurePeak(state, WriteSmallElementsFile(1000000), ParseReadingEveryAttribute);
}

void BM_LayersThroughDxf(benchmark::State& state) {
    MeasurePeak(state, WriteLayersFile(40000), ImportDxf);
}

// Heap bytes in use: the C library's allocated chunks, mapped blocks included.
size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

enum TObjectKind { okDxfLayer, ok3dsMaterial, ok3dsObject, okSceneNode };
const char* const kObjectKindNames[] = {"DXF layer mesh with one line", "bare 3DS material",
                                        "empty 3DS object", "scene node"};

// Makes `count` objects of the kind in Node, reading them from File where an import makes them.
void MakeObjects(TObjectKind kind, int count, const std::string& file, TComponent& owner, TZynNode* node) {
    switch (kind) {
    case okDxfLayer: ImportInto<TZynDXFImport>(owner, node, file); break;
    case ok3dsMaterial:
    case ok3dsObject: ImportInto<TZyn3DS>(owner, node, file); break;
    case okSceneNode:
        for (int i = 0; i < count; ++i) (new TZynNode(node))->SetNode(node);
        break;
    }
}

// The objects an import made of the kind: what the node holds, or its anchor for materials.
int64_t ObjectsMade(TObjectKind kind, TZynNode* node) {
    if (kind != ok3dsMaterial) return node->Count();
    return node->Anchor() ? node->Anchor()->Count() / 2 : 0;  // a material and its attributes each
}

// range(0): the TObjectKind.
void BM_BytesPerObject(benchmark::State& state) {
    ZynInitialize();
    constexpr int kCount = 20000;
    const auto kind = static_cast<TObjectKind>(state.range(0));
    const std::string file = kind == okDxfLayer    ? WriteLayersFile(kCount)
                             : kind == okSceneNode ? std::string()
                                                   : Write3dsFile(kCount, kind == ok3dsMaterial);
    double perObject = 0;
    int64_t made = 0;
    for (auto _ : state) {
        TComponent owner(nullptr);
        auto* node = new TZynNode(&owner);
        const size_t before = HeapInUse();
        MakeObjects(kind, kCount, file, owner, node);
        perObject = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / kCount;
        made = ObjectsMade(kind, node);
    }
    if (made != kCount) state.SkipWithError("the objects made are not the ones asked for");
    state.counters["bytes_per_object"] = perObject;
    state.SetLabel(kObjectKindNames[kind]);
    if (!file.empty()) std::remove(file.c_str());
}

BENCHMARK(BM_BytesPerObject)->DenseRange(okDxfLayer, okSceneNode)->ArgName("kind")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayersThroughDxf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigValueThroughExchange)->Arg(kLast)->Arg(kBeforeAnother)->ArgName("before_another")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigValueThroughParser)->Arg(kLast)->Arg(kBeforeAnother)->ArgName("before_another")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallElementsThroughParser)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
