// Parses a generated scene-like document of about 50 MB with TXMLParser, handlers reading every
// attribute by name as the scene reader does, and, for reference, the same bytes with pugixml
// walking the tree the same way. Reports throughput and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Xmlparser.h"
#include "classes/Streams.h"
#include "classes/Strings.h"

using namespace zyn;

namespace {

constexpr size_t kTargetSize = 50u << 20;

void AppendObject(std::string& out, int i) {
    const std::string n = std::to_string(i);
    out += "    <TZYNSPHERE Radius=\"0.5\" Slices=\"16\" Stacks=\"8\" ID=\"" + n +
           "\" Name=\"ZynSphere" + n + "\" ObjectName=\"ZynSphere" + n +
           "\" Material=\"2\" Texture=\"C:/scenes/tex" + n + ".bmp\">\r\n";
    out += "      <Transformation Order=\"toRST\">\r\n";
    out += "        <Rotation P=\"0,90," + n + "\"/>\r\n";
    out += "        <Translation P=\"1.25,-0.5," + n + "\"/>\r\n";
    out += "      </Transformation>\r\n";
    out += "      <Color Color=\"000000FF\" Alpha=\"0.8\"/>\r\n";
    out += "    </TZYNSPHERE>\r\n";
}

const std::string& SceneDocument() {
    static const std::string doc = [] {
        std::string out;
        out.reserve(kTargetSize + 4096);
        out += "<ZYNGL version=\"Version 3.2, Build 180\" program=\"bench\">\r\n";
        out += "  <Objects ID=\"0\" Name=\"ZynNode1\">\r\n";
        for (int i = 1; out.size() < kTargetSize; ++i) AppendObject(out, i);
        out += "  </Objects>\r\n</ZYNGL>\r\n";
        return out;
    }();
    return doc;
}

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TXMLParser(benchmark::State& state) {
    const std::string& doc = SceneDocument();
    TXMLParser parser(nullptr);
    size_t sink = 0;
    parser.OnTag = [&](TXMLTag*& tag) {
        tag->UserObject = tag->Parent->UserObject;
        TStringList* list = parser.ParamList();
        for (int i = 0; i < list->Count(); ++i) sink += list->Values(list->Names(i)).size();
    };
    for (auto _ : state) {
        // Fill the buffer the way the exchange loads a file: one allocation, one copy.
        parser.Buffer()->SetSize(static_cast<int64_t>(doc.size()));
        std::memcpy(parser.Buffer()->Memory(), doc.data(), doc.size());
        parser.execute(&parser);
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["peak_rss_MB"] = PeakResidentMB();
}

size_t WalkPugi(const pugi::xml_node& root) {
    size_t sink = 0;
    pugi::xml_node node = root.first_child();
    while (node) {  // iterative pre-order walk
        for (pugi::xml_attribute a : node.attributes())
            sink += std::char_traits<char>::length(node.attribute(a.name()).value());
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling()) node = node.parent();
        node = (node && node != root) ? node.next_sibling() : pugi::xml_node();
    }
    return sink;
}

void BM_PugiXmlReference(benchmark::State& state) {
    const std::string& doc = SceneDocument();
    size_t sink = 0;
    for (auto _ : state) {
        pugi::xml_document xml;
        xml.load_buffer(doc.data(), doc.size());
        sink += WalkPugi(xml);
    }
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["peak_rss_MB"] = PeakResidentMB();
}

} // namespace

// Ours first, so its peak is not inflated by the reference's document tree.
BENCHMARK(BM_TXMLParser)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PugiXmlReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
