// Feeds arbitrary bytes to the 3DS importer as a file, with a light node and a camera so that
// every stage runs. Every run must end without a crash, hang, leak or an allocation the input
// does not justify; the import must end idle with a last message that says how it ended, and
// what it built must be sound to work with: every index of every triangle array names a point
// of its mesh, and every viewport can place the camera.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FuzzCheck.h"
#include "Zyn3ds.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"

using namespace zyn;

namespace {

// A folder of its own, so that the texture look-up beside the file sees only the input.
const std::string& InputPath() {
    static const std::string path = [] {
        const std::string folder = "/tmp/zyn_importer3ds_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        return folder + "/input.3ds";
    }();
    return path;
}

bool EndsAsExpected(const vcl::TStringList& messages) {
    if (messages.Count() == 0) return false;
    const std::string last = messages.Strings(messages.Count() - 1);
    // A file without an editor chunk ends after its first line, or after the warning that the
    // main chunk claims more than the file holds.
    return last.rfind(" Error: 3DS chunk ", 0) == 0 || last.rfind("Critical: File ", 0) == 0 ||
           last.find("loaded successfully") != std::string::npos || last.rfind("     Loading file ", 0) == 0 ||
           last.rfind("  Warning: 3DS chunk 4D4D at offset 0: ", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZynInitialize();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(InputPath(), std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    vcl::TComponent owner(nullptr);
    auto* importer = new TZyn3DS(&owner);
    auto* objects = new TZynNode(&owner);
    auto* lights = new TZynNode(&owner);
    auto* camera = new TZynPerspectiveCamera(&owner);
    importer->SetObjectNode(objects);
    importer->SetLightNode(lights);
    importer->SetCamera(camera);
    importer->LoadFromFile(InputPath());

    zynfuzz::Check(!importer->Loading(), "Idle after the import", text);
    zynfuzz::Check(EndsAsExpected(importer->Messages), "A closing message", text);
    for (int32_t i = 0; i < objects->Count(); ++i)
        if (auto* mesh = dynamic_cast<TZynPrimitiveObj*>(objects->GetItems(i)))
            zynfuzz::Check(zynfuzz::IndicesInRange(*mesh), "Indices inside the points", text);
    for (TZynViewportID id : {vpAutomatic, vpViewport0, vpViewport1, vpViewport2, vpViewport3, vpViewport4}) {
        importer->ActiveViewport = id;
        importer->SetCameraViewport();
    }
    return 0;
}
