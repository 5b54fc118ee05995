// Parses a generated scene-like document of about 50 MB with TXMLParser and, for reference, the
// same bytes with pugixml, alternating run by run in one process:
//   bare     our parser without handlers against pugixml's load alone;
//   counting a handler that counts the elements with attributes, against pugixml's load and a
//            walk of its tree counting the same;
//   reading  the scene-like handler, reading every attribute by name, against the walk reading
//            the same attributes by name.
// Both sides copy the document into a buffer of their own and free everything after each run.
// Memory is kept in the heap for both (the C library's settings that scripts/bench sets, see
// RequireHeapKept), so neither pays for fresh pages that the other reuses; the output's label
// names the treatment. What the two sides read must agree: before the timed runs, one untimed
// run of each side counts the elements, the attributes, their value bytes and the bytes of text
// other than blanks and line ends; the timed runs then compare what they read (counts and
// sums). Peak memory of reading is measured by memory_bench.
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

// What a side read: the bytes of every attribute value it looked up and how many there were;
// when checking, also the elements and the bytes of text other than blanks and line ends.
struct TRead {
    size_t bytes = 0, values = 0, elements = 0, text = 0;
    bool operator==(const TRead&) const = default;
};

enum TMode { kBare, kCounting, kReading, kChecking };

size_t TextBytes(const char* text) {
    size_t bytes = 0;
    for (; *text; ++text) bytes += std::strchr(" \t\r\n", *text) == nullptr;
    return bytes;
}

// Our parser. The counting handler counts the elements whose start tag fires OnTag; the reading
// handler reads each distinct attribute of an element once by name (the parser's list holds the
// last attribute twice; reading by name finds the first).
TRead ParseOurs(TXMLParser& parser, const std::string& doc, TMode mode) {
    TRead read;
    parser.OnTag = {};
    parser.OnEndTag = {};
    parser.OnValue = {};
    if (mode == kCounting) {
        parser.OnTag = [&](TXMLTag*&) { ++read.values; };
    } else if (mode == kReading || mode == kChecking) {
        parser.OnTag = [&](TXMLTag*&) {
            TStringList* list = parser.ParamList();
            const int distinct = list->Count() > 1 ? list->Count() - 1 : list->Count();
            for (int i = 0; i < distinct; ++i) {
                read.bytes += list->Values(list->Names(i)).size();
                ++read.values;
            }
        };
    }
    if (mode == kChecking) {
        parser.OnEndTag = [&](TXMLTag*&) { ++read.elements; };
        parser.OnValue = [&](TXMLTag*& tag) { read.text += TextBytes(tag->Value.c_str()); };
    }
    // The document goes into the buffer as the exchange loads a file: one allocation, one copy.
    parser.Buffer()->WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
    parser.execute(&parser);
    return read;
}

// pugixml: load a copy of the same bytes and, unless bare, walk the tree. Elements with
// attributes count once without values, as our parser's OnTag fires only for them.
TRead ParsePugi(const std::string& doc, TMode mode) {
    TRead read;
    pugi::xml_document xml;
    xml.load_buffer(doc.data(), doc.size());
    if (mode == kBare) return read;
    pugi::xml_node node = xml.first_child();
    while (node) {  // iterative pre-order walk
        if (mode == kChecking) {
            read.elements += node.type() == pugi::node_element;
            if (node.type() == pugi::node_pcdata) read.text += TextBytes(node.value());
        }
        if (node.first_attribute()) {
            if (mode == kCounting) ++read.values;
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
// median of the per-run ratios ours / pugixml. range(0): the TMode.
void BM_ParserOverPugi(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    const std::string& doc = SceneDocument();
    const auto mode = static_cast<TMode>(state.range(0));
    TXMLParser parser(nullptr);
    const TRead checked = ParseOurs(parser, doc, kChecking);
    if (!(checked == ParsePugi(doc, kChecking))) state.SkipWithError("the two sides read different documents");
    TRead ours, theirs;
    zynbench::TAlternation rounds;
    for (auto _ : state)
        rounds.Round([&] { ours = ParseOurs(parser, doc, mode); },
                     [&] { theirs = ParsePugi(doc, mode); });
    if (!(ours == theirs)) state.SkipWithError("the two sides read different values");
    rounds.Report(state, "ours", "pugixml");
    state.counters["elements"] = static_cast<double>(checked.elements);
    state.counters["values"] = static_cast<double>(checked.values);
    state.counters["value_bytes"] = static_cast<double>(checked.bytes);
    state.counters["text_bytes"] = static_cast<double>(checked.text);
    state.SetLabel(zynbench::kHeapKeptLabel);
}

} // namespace

BENCHMARK(BM_ParserOverPugi)->Arg(kBare)->Arg(kCounting)->Arg(kReading)->ArgName("bare0_count1_read2")->Unit(benchmark::kMillisecond)->MinTime(5.0);
