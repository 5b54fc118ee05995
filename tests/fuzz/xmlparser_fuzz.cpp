// Feeds arbitrary bytes to the XML parser with handlers that behave like the scene reader:
// each start tag hands its parent's object down and reads attributes by name from the
// attribute list; a few names ask for CloseMode. After every input a small balanced document
// must parse from a clean root record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Xmlparser.h"
#include "classes/Streams.h"
#include "classes/Strings.h"

using namespace zyn;

namespace {

void ReadLikeTheExchange(TXMLParser& parser, TXMLTag* tag, size_t& sink) {
    tag->UserObject = tag->Parent ? tag->Parent->UserObject : nullptr;
    TStringList* list = parser.ParamList();
    static const char* const names[] = {"ID", "Name", "ObjectName", "Color", "P", "Radius",
                                        "description", "FileName", "Material"};
    for (const char* name : names) sink += list->Values(name).size();
    for (int i = 0; i < list->Count(); ++i) sink += list->Names(i).size();
    sink += tag->Params.size();
    if (!tag->Name.empty() && tag->Name[0] == 'c') tag->CloseMode = 1;
}

void Feed(TXMLParser& parser, const uint8_t* data, size_t size) {
    parser.Buffer()->Write(data, static_cast<int64_t>(size));
    parser.execute(&parser);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXMLParser parser(nullptr);
    size_t sink = 0;
    parser.OnTag = [&](TXMLTag*& t) { ReadLikeTheExchange(parser, t, sink); };
    parser.OnEndTag = [&](TXMLTag*& t) {
        if (!t->Name.empty() && t->Name[0] == 'k') t->CloseMode = 2;
    };
    parser.OnParam = [&](TXMLTag*& t) { sink += t->Level; };
    parser.OnValue = [&](TXMLTag*& t) { sink += t->Value.size(); };
    parser.OnComment = [&](const std::string& s) { sink += s.size(); };
    parser.OnSpecial = [&](const std::string& s) { sink += s.size(); };
    parser.OnProgress = [&](const double p) {
        if (!(p >= 0.0 && p < 1.0)) std::abort();
    };
    // An empty buffer would make the parser read its (empty) FileName instead.
    if (size > 0) Feed(parser, data, size);

    static const uint8_t balanced[] = "<r a=\"1\"><s/></r>";
    Feed(parser, balanced, sizeof balanced - 1);
    if (parser.CurrentTag()->Level != 0 || parser.CurrentTag()->Parent != nullptr) std::abort();
    return sink == SIZE_MAX ? 1 : 0;
}
