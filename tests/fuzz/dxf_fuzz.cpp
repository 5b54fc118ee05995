// Feeds arbitrary bytes to the DXF importer as a drawing imported into a node. Every run must end
// without a crash, hang or leak; a malformed number may end the import with the class library's
// conversion error. Afterwards the importer must be idle (a second import runs), every index of
// every mesh must name one of its points, and blocks must stay within their nesting bound.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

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

// Height of the scene below Node, following links; stops counting past Limit.
int32_t Height(TZynNode* Node, int32_t Limit) {
    if (Limit <= 0) return 1;
    int32_t h = 1;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i))) h = std::max(h, 1 + Height(child, Limit - 1));
    return h;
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
        } catch (const EConvertError&) {
            // A malformed number ends the import; what was made so far stays.
        }
    }

    for (TZynRender* item : node->FindItemList(TZynPrimitiveObj::StaticClass())) {
        auto* mesh = static_cast<TZynPrimitiveObj*>(item);
        zynfuzz::Check(zynfuzz::IndicesInRange(*mesh), "indices within the points", text);
        mesh->CalcNormals();
    }
    const int32_t bound = TZynDXFImport::MaxBlockDepth + 8;
    zynfuzz::Check(Height(node, bound + 1) <= bound, "bounded block nesting", text);
    ::unlink(input.c_str());
    return 0;
}
