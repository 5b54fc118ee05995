// Parses a generated scene-like document of about 50 MB with TXMLParser and, for reference, the
// same bytes with pugixml walking its tree, alternating run by run in one process. Both sides
// read the same attributes by name (or only count the elements), and the sums of what each
// read must agree. Peak memory of reading is measured by memory_bench.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include "BenchSupport.h"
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

// What a side read: the bytes of every attribute value it looked up, and how many there were.
struct TRead {
    size_t bytes = 0, values = 0;
    bool operator==(const TRead&) const = default;
};

// Our parser, the handler reading each distinct attribute of an element once by name (the
// parser's list holds the last attribute twice; reading by name finds the first).
TRead ParseOurs(TXMLParser& parser, const std::string& doc, bool readValues) {
    TRead read;
    parser.OnTag = [&](TXMLTag*& tag) {
        tag->UserObject = tag->Parent->UserObject;
        if (!readValues) {
            ++read.values;
            return;
        }
        TStringList* list = parser.ParamList();
        const int distinct = list->Count() > 1 ? list->Count() - 1 : list->Count();
        for (int i = 0; i < distinct; ++i) {
            read.bytes += list->Values(list->Names(i)).size();
            ++read.values;
        }
    };
    // Fill the buffer the way the exchange loads a file: one allocation, one copy.
    parser.Buffer()->SetSize(static_cast<int64_t>(doc.size()));
    std::memcpy(parser.Buffer()->Memory(), doc.data(), doc.size());
    parser.execute(&parser);
    return read;
}

// pugixml: load the same bytes and walk the tree, reading each attribute by name. Elements
// with attributes count once without values, as our parser's OnTag fires only for them.
TRead ParsePugi(const std::string& doc, bool readValues) {
    TRead read;
    pugi::xml_document xml;
    xml.load_buffer(doc.data(), doc.size());
    pugi::xml_node node = xml.first_child();
    while (node) {  // iterative pre-order walk
        if (node.first_attribute()) {
            if (!readValues) ++read.values;
            else
                for (pugi::xml_attribute a : node.attributes()) {
                    read.bytes += std::char_traits<char>::length(node.attribute(a.name()).value());
                    ++read.values;
                }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return read;
}

// Our parser against pugixml on the 50 MB document, alternating run by run; "ratio" is the
// median of the per-run ratios ours / pugixml. range(0): 1 reads every attribute by name (the
// scene-like handler), 0 only counts the elements (the counting handler).
void BM_ParserOverPugi(benchmark::State& state) {
    const std::string& doc = SceneDocument();
    const bool readValues = state.range(0) != 0;
    TXMLParser parser(nullptr);
    TRead ours, theirs;
    zynbench::TAlternation rounds;
    for (auto _ : state)
        rounds.Round([&] { ours = ParseOurs(parser, doc, readValues); },
                     [&] { theirs = ParsePugi(doc, readValues); });
    if (!(ours == theirs)) state.SkipWithError("the two sides read different values");
    rounds.Report(state, "ours", "pugixml");
    state.counters["values"] = static_cast<double>(ours.values);
    state.counters["value_bytes"] = static_cast<double>(ours.bytes);
}

} // namespace

BENCHMARK(BM_ParserOverPugi)->Arg(0)->Arg(1)->ArgName("read")->Unit(benchmark::kMillisecond)->MinTime(5.0);
