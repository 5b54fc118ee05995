// Feeds arbitrary bytes to the XML exchange as a scene file loaded into a node. Every run must
// end without a crash, hang or leak; a malformed number may end the load with the class
// library's conversion error. Afterwards the exchange must be ready, and whatever was loaded
// must save and load again without an error.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zynstartup.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

std::string TempPath(const char* name) {
    return "/tmp/zyn_exchange_fuzz_" + std::to_string(::getpid()) + "_" + name;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZynInitialize();
    const std::string input = TempPath("input.xml");
    const std::string resaved = TempPath("resaved.xml");
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    TComponent owner(nullptr);
    auto* exchange = new TZynExchange(&owner);
    auto* node = new TZynNode(&owner);
    exchange->SetObjectNode(node);
    try {
        exchange->LoadFromFile(input);
    } catch (const EConvertError&) {
        // A malformed number ends the load; what was read so far stays in the node.
    }
    Require(exchange->State() == stReady);

    // The exchange works on: what the node holds now saves, and the saved file reads back
    // without a conversion error.
    Require(exchange->SaveToFile(resaved, node));
    auto* copy = new TZynNode(&owner);
    exchange->LoadFromFile(resaved, copy);
    Require(exchange->State() == stReady);

    ::unlink(input.c_str());
    ::unlink(resaved.c_str());
    return 0;
}
