// Peak memory of reading scene files, against the file's size: one element with a 200 MB
// attribute value (through the XML exchange, and through the parser with a handler that reads
// every attribute by name), and 10^6 small elements through the parser. Each read runs in a
// child process so that its peak resident size is its own (wait4 reports it):
//   scripts/bench memory_bench
// Counters: file_MB, peak_MB and peak_per_file. While a start tag is handled, the long value
// stands in the file's buffer, in the attribute list (twice when it is the last attribute), in
// the element's Params (as often as in the list) and in what the handler makes of it (the node's
// name): 4 times the file when another attribute follows it, 6 times when it is the last.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Xmlparser.h"
#include "Zynexchange.h"
#include "Zynobj.h"
#include "Zynstartup.h"
#include "classes/Strings.h"

using namespace zyn;

namespace {

std::string FileName(const char* what) {
    return "/tmp/zyn_memory_bench_" + std::to_string(::getpid()) + "_" + what + ".xml";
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

BENCHMARK(BM_BigValueThroughExchange)->Arg(kLast)->Arg(kBeforeAnother)->ArgName("before_another")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigValueThroughParser)->Arg(kLast)->Arg(kBeforeAnother)->ArgName("before_another")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallElementsThroughParser)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
