#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Zynobj.h"
#include "Zynstartup.h"

using namespace zyn;

namespace {

// The render classes of a complete library, in registration order. Units that are not part of
// the build register nothing; those that are must appear in this order.
const std::vector<std::string> kRegistrationOrder = {
    "TZynTexture", "TZynMaterial", "TZynNode",      "TZynAttributes", "TZynFog",
    "TZynPrimitiveObj", "TZyn3dObj", "TZynClip",     "TZynFuncObj",    "TZynPoint",
    "TZynLine",    "TZynTriangle", "TZynRectangle", "TZynLight",      "TZynPointSet",
    "TZynPolygon", "TZynSphere",   "TZynCylinder",  "TZynDisc",       "TZynTorus",
    "TZynBox",     "TZynText",     "TZynTube",      "TZynCustomObj"};

std::vector<std::string> RegisteredNames() {
    TZynRenderClassList list;
    GetRenderClassList(list);
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.Name);
    return names;
}

// A render class that no unit registers, for the registration tests.
class TZynRegistryProbe : public TZynRender {
    VCL_CLASS(TZynRegistryProbe, TZynRender)
public:
    using TZynRender::TZynRender;
};
VCL_IMPLEMENT_CLASS(TZynRegistryProbe, TZynRender)

TEST(RenderClassRegistry, StartUpRegistersTheBuiltClassesInTheLibraryOrder) {
    ZynInitialize();
    ZynInitialize();  // runs once
    const std::vector<std::string> names = RegisteredNames();

    std::vector<std::string> expected;
    for (const std::string& name : kRegistrationOrder)
        if (std::find(names.begin(), names.end(), name) != names.end()) expected.push_back(name);
    std::vector<std::string> ours(names.begin(), names.begin() + static_cast<long>(expected.size()));
    EXPECT_EQ(ours, expected);
    EXPECT_NE(std::find(names.begin(), names.end(), "TZynNode"), names.end());
    for (const std::string& name : expected) {
        EXPECT_EQ(vcl::GetClass(name), GetRenderClass(name)) << name;  // also in the class registry
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    // Property classes go to the class registry only.
    EXPECT_NE(vcl::GetClass("TZynTransformation"), nullptr);
    EXPECT_EQ(GetRenderClass("TZynTransformation"), nullptr);
}

TEST(RenderClassRegistry, LookUpIgnoresCaseAndUnknownNamesGiveNothing) {
    ZynInitialize();
    EXPECT_EQ(GetRenderClass("tzynnode"), TZynNode::StaticClass());
    EXPECT_EQ(GetRenderClass("TZYNNODE"), TZynNode::StaticClass());
    for (const char* name : {"TZynLabel", "TZynVolume", "TZynRotObj", "TZynAnchor", ""})
        EXPECT_EQ(GetRenderClass(name), nullptr) << name;
}

TEST(RenderClassRegistry, RegisteringTwiceAddsOneLineSilently) {
    ZynInitialize();
    const size_t before = RegisteredNames().size();
    RegisterRenderClass(TZynRegistryProbe::StaticClass());
    EXPECT_NO_THROW(RegisterRenderClass(TZynRegistryProbe::StaticClass()));
    EXPECT_NO_THROW(RegisterRenderClass(TZynNode::StaticClass()));
    EXPECT_NO_THROW(RegisterRenderClass(nullptr));
    const std::vector<std::string> names = RegisteredNames();
    ASSERT_EQ(names.size(), before + 1);
    EXPECT_EQ(names.back(), "TZynRegistryProbe");
    EXPECT_EQ(GetRenderClass("tzynregistryprobe"), TZynRegistryProbe::StaticClass());

    // The copy is a snapshot: changing it leaves the registry alone.
    TZynRenderClassList copy;
    GetRenderClassList(copy);
    copy.clear();
    EXPECT_EQ(RegisteredNames().size(), before + 1);
}

} // namespace
