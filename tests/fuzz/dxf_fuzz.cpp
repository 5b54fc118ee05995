// Feeds arbitrary bytes to the DXF importer as a drawing imported into a node. Every run must end
// without a crash, hang or leak; a malformed number may end the import with the class library's
// conversion error, which names the line. Afterwards the importer must be idle (a second import
// runs), every index of every mesh must name one of its points, and blocks must stay within their
// nesting and instance bounds.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

#include "FuzzCheck.h"
#include "Zyndxfimport.h"
#include "Zynstartup.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

std::string TempPath(const char* name) {
    return "/tmp/zyn_dxf_fuzz_" + std::to_string(::getpid()) + "_" + name;
}

// Every node below Node and Node itself, following links and anchors, each once: a block
// reached by many references is visited once.
void Collect(TZynNode* Node, std::unordered_set<TZynNode*>& Nodes) {
    if (!Nodes.insert(Node).second) return;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i))) Collect(child, Nodes);
    if (TZynAnchor* anchor = Node->Anchor()) Collect(anchor, Nodes);
}

// Height of the scene below Node, following links; stops counting past Limit. Shared nodes are
// measured once.
int32_t Height(TZynNode* Node, int32_t Limit, std::unordered_map<TZynNode*, int32_t>& Known) {
    if (Limit <= 0) return 1;
    if (auto k = Known.find(Node); k != Known.end()) return k->second;
    int32_t h = 1;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i))) h = std::max(h, 1 + Height(child, Limit - 1, Known));
    Known[Node] = h;
    return h;
}

// Links reached from Node, each counted once for every path to it; shared nodes are counted once.
int64_t Links(TZynNode* Node, std::unordered_map<TZynNode*, int64_t>& Known) {
    if (auto k = Known.find(Node); k != Known.end()) return k->second;
    int64_t links = 0;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i)))
            links = std::min<int64_t>(links + Links(child, Known) + (Node->IsIndirect(i) ? 1 : 0), INT64_MAX / 4);
    Known[Node] = links;
    return links;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZynInitialize();
    const std::string input = TempPath("input.dxf");
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string text(reinterpret_cast<const char*>(data), size);

    TComponent owner(nullptr);
    auto* importer = new TZynDXFImport(&owner);
    auto* node = new TZynNode(&owner);
    node->ObjectName = "Objects";
    importer->SetObjectNode(node);
    for (int round = 0; round < 2; ++round) {
        try {
            importer->LoadFromFile(input);
        } catch (const EConvertError& e) {
            // A malformed number ends the import; what was made so far stays.
            zynfuzz::Check(std::string(e.what()).find("(line ") != std::string::npos, "conversion errors name the line", text);
        }
    }

    // Each mesh once, however many references reach its block.
    std::unordered_set<TZynNode*> nodes;
    Collect(node, nodes);
    for (TZynNode* n : nodes)
        for (int32_t i = 0; i < n->Count(); ++i)
            if (auto* mesh = dynamic_cast<TZynPrimitiveObj*>(n->GetItems(i)); mesh && !n->IsIndirect(i)) {
                zynfuzz::Check(zynfuzz::IndicesInRange(*mesh), "indices within the points", text);
                mesh->CalcNormals();
            }
    const int32_t bound = TZynDXFImport::MaxBlockDepth + 8;
    std::unordered_map<TZynNode*, int32_t> heights;
    zynfuzz::Check(Height(node, bound + 1, heights) <= bound, "bounded block nesting", text);
    // Each of the two imports counts the blocks it defines and the drawing's references.
    std::unordered_map<TZynNode*, int64_t> known;
    int64_t instances = Links(node, known);
    if (TZynAnchor* anchor = node->Anchor())
        for (int32_t i = 0; i < anchor->Count(); ++i)
            if (auto* block = dynamic_cast<TZynNode*>(anchor->GetItems(i))) instances += Links(block, known);
    zynfuzz::Check(instances <= 2 * TZynDXFImport::MaxBlockInstances, "bounded block instances", text);
    ::unlink(input.c_str());
    return 0;
}
