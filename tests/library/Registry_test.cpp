/*
 * Tests of the render-class registry that start-up fills, plus one check of the floating-point
 * state that start-up leaves behind. ZynInitialize registers the library's classes,
 * GetRenderClassList copies the registry into a list, and GetRenderClass looks a class up by name.
 * RegisteredNames turns that copy into plain names in registry order. The registry is shared by
 * every test in the process, and one test appends a probe class, so the order checks look only at
 * the library's prefix or at relative positions. Each test calls ZynInitialize itself so it does
 * not depend on which test runs first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "Zyngl.h"
#include "Zynobj.h"
#include "Zynstartup.h"

using namespace zyn;

namespace {

// The render classes of the library, in registration order.
const std::vector<std::string> kRegistrationOrder = {
    "TZynTexture", "TZynMaterial", "TZynNode",      "TZynAttributes", "TZynFog",
    "TZynPrimitiveObj", "TZyn3dObj", "TZynClip",     "TZynFuncObj",    "TZynPoint",
    "TZynLine",    "TZynTriangle", "TZynRectangle", "TZynLight",      "TZynPointSet",
    "TZynPolygon", "TZynSphere",   "TZynCylinder",  "TZynDisc",       "TZynTorus",
    "TZynBox",     "TZynText",     "TZynTube",      "TZynCustomObj"};

// Builds the names from a fresh copy of the registry, in registry order, so a result taken earlier
// is not changed by classes registered later.
std::vector<std::string> RegisteredNames() {
    TZynRenderClassList list;
    GetRenderClassList(list);
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.Name);
    return names;
}

// A render class that no unit registers, for the registration tests.
class TZynRegistryProbe : public TZynRender {
    // Together with VCL_IMPLEMENT_CLASS below, this gives the probe the StaticClass() that the
    // last registry test passes to RegisterRenderClass.
    VCL_CLASS(TZynRegistryProbe, TZynRender)
public:
    using TZynRender::TZynRender;
};
VCL_IMPLEMENT_CLASS(TZynRegistryProbe, TZynRender)

TEST(RenderClassRegistry, StartUpRegistersTheBuiltClassesInTheLibraryOrder) {
    // Calling start-up a second time lets the count-of-one check in the loop below catch a
    // start-up that registers its classes again.
    ZynInitialize();
    ZynInitialize();  // runs once
    const std::vector<std::string> names = RegisteredNames();

    // Tests may register classes of their own after start-up: the library's come first.
    ASSERT_GE(names.size(), kRegistrationOrder.size());
    // The ASSERT_GE above keeps this prefix inside the list; the cast turns the size into the
    // signed type that iterator arithmetic expects.
    const std::vector<std::string> ours(names.begin(), names.begin() + static_cast<long>(kRegistrationOrder.size()));
    EXPECT_EQ(ours, kRegistrationOrder);
    const std::vector<std::string>& expected = kRegistrationOrder;
    EXPECT_NE(std::find(names.begin(), names.end(), "TZynNode"), names.end());
    for (const std::string& name : expected) {
        // Each library class must resolve to the same class object through the general class
        // registry and through the render registry.
        EXPECT_EQ(vcl::GetClass(name), GetRenderClass(name)) << name;  // also in the class registry
        // Exactly one entry per name, even after the doubled start-up.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    // Property classes go to the class registry only.
    EXPECT_NE(vcl::GetClass("TZynTransformation"), nullptr);
    // The class is known to vcl::GetClass, but GetRenderClass returns null for it, so render
    // lookups cover a narrower set of classes.
    EXPECT_EQ(GetRenderClass("TZynTransformation"), nullptr);
}

// The state nodes are part of every build; cameras are components but not render classes.
TEST(RenderClassRegistry, StateNodesAreRegisteredInTheirUnitsOrderAndCamerasAreNot) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    const std::vector<std::string> stateNodes = {"TZynTexture", "TZynMaterial", "TZynAttributes",
                                                 "TZynFog", "TZynClip", "TZynLight"};
    std::vector<long> positions;
    for (const std::string& name : stateNodes) {
        const auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        // Stores each state node's index; in the library order these are 0, 1, 3, 4, 7 and 13,
        // which is sorted even though other classes sit between them.
        positions.push_back(it - names.begin());
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // Fixed indexes hold only because the library's classes come before any class a test
    // registers.
    EXPECT_EQ(names.at(0), "TZynTexture");
    EXPECT_EQ(names.at(1), "TZynMaterial");
    EXPECT_EQ(names.at(2), "TZynNode");
    for (const char* camera : {"TZynCamera", "TZynPerspectiveCamera", "TZynOrthographicCamera"})
        EXPECT_EQ(GetRenderClass(camera), nullptr) << camera;
}

TEST(RenderClassRegistry, MeshObjectsComeAfterTheNodeAndBeforeTheShapes) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    // Gives a name's index, or names.size() when the name is absent, which is why the ASSERTs
    // below make sure each class exists before the comparisons.
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    for (const char* name : {"TZynPrimitiveObj", "TZynSphere"})
        ASSERT_NE(GetRenderClass(name), nullptr) << name;
    EXPECT_LT(at("TZynNode"), at("TZynPrimitiveObj"));
    EXPECT_LT(at("TZynPrimitiveObj"), at("TZynSphere"));
    // Scene files create them by name.
    vcl::TComponent owner(nullptr);
    // The lower-case name goes through the case-insensitive lookup, and Create builds the instance
    // with the stack component as its owner.
    vcl::TObject* sphere = GetRenderClass("tzynsphere")->Create(&owner);
    EXPECT_EQ(sphere->ClassType(), GetRenderClass("TZynSphere"));
}

// Scene files name the shapes and the simple geometry; the registry creates them.
TEST(RenderClassRegistry, ShapesAndSimpleGeometryAreRegisteredInTheirUnitsOrder) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    const std::vector<std::string> geometry = {"TZynPoint", "TZynLine", "TZynTriangle", "TZynRectangle"};
    const std::vector<std::string> shapes = {"TZynSphere", "TZynCylinder", "TZynDisc", "TZynTorus", "TZynBox"};
    // Iterates over pointers so both groups share one loop without copying the vectors.
    for (const std::vector<std::string>* unit : {&geometry, &shapes}) {
        const auto first = std::find(names.begin(), names.end(), unit->front());
        ASSERT_NE(first, names.end()) << unit->front();
        // Each unit must be a contiguous run starting at its first name, for example geometry at
        // indexes 9 to 12 of the library order.
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(unit->size())), *unit);
    }
    vcl::TComponent owner(nullptr);
    for (const std::vector<std::string>* unit : {&geometry, &shapes})
        for (const std::string& name : *unit) {
            std::string lower = name;
            // Lower-casing makes creation go through the case-insensitive lookup; ClassName must
            // still give the registered spelling.
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            vcl::TObject* made = GetRenderClass(lower)->Create(&owner);
            EXPECT_EQ(made->ClassName(), name);
        }
}

// The 3D object, the function body, the polygon and the custom mesh load from scene files;
// the abstract bases and the rotation body do not.
TEST(RenderClassRegistry, BodiesAreRegisteredInTheirUnitsOrderAndTheirBasesAreNot) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    for (const char* name : {"TZyn3dObj", "TZynFuncObj", "TZynPolygon", "TZynCustomObj"})
        ASSERT_NE(GetRenderClass(name), nullptr) << name;
    EXPECT_LT(at("TZynPrimitiveObj"), at("TZyn3dObj"));
    EXPECT_LT(at("TZyn3dObj"), at("TZynFuncObj"));
    EXPECT_LT(at("TZynFuncObj"), at("TZynPolygon"));
    EXPECT_LT(at("TZynPolygon"), at("TZynCustomObj"));
    // Abstract bases and the rotation body exist as classes but must not be creatable from scene
    // files, so lookup must give null.
    for (const char* name : {"TZynCustomFuncObj", "TZynCustomRotObj", "TZynRotObj"})
        EXPECT_EQ(GetRenderClass(name), nullptr) << name;
    vcl::TComponent owner(nullptr);
    vcl::TObject* body = GetRenderClass("tzyn3dobj")->Create(&owner);
    EXPECT_EQ(body->ClassType(), GetRenderClass("TZyn3dObj"));
}

// 3D text registers in its unit's place, after the shapes; labels are never registered.
TEST(RenderClassRegistry, TextComesAfterTheShapes) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_NE(GetRenderClass("TZynText"), nullptr);
    EXPECT_LT(at("TZynSphere"), at("TZynText"));
    EXPECT_EQ(GetRenderClass("TZynLabel"), nullptr);
}

// Point sets and tubes are read from scene files by name; volumes are not render classes.
TEST(RenderClassRegistry, PointSetsAndTubesAreRegisteredAndVolumesAreNot) {
    ZynInitialize();
    const std::vector<std::string> names = RegisteredNames();
    auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    for (const char* name : {"TZynPointSet", "TZynTube"})
        ASSERT_NE(GetRenderClass(name), nullptr) << name;
    EXPECT_LT(at("TZynLight"), at("TZynPointSet"));
    EXPECT_LT(at("TZynPointSet"), at("TZynSphere"));
    EXPECT_LT(at("TZynSphere"), at("TZynTube"));
    EXPECT_EQ(GetRenderClass("TZynVolume"), nullptr);
}

// Lookup ignores case; unknown names and the empty name give null rather than failing.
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
    // The first call appends the probe at the end; the repeated probe, the already-registered
    // TZynNode and the null class are then ignored without throwing, so the list grows by exactly
    // one.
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
    // Clearing the caller's copy must leave the registry's own list untouched.
    GetRenderClassList(copy);
    copy.clear();
    EXPECT_EQ(RegisteredNames().size(), before + 1);
}

} // namespace

TEST(LibraryStartUp, MasksEveryFloatingPointException) {
    ZynInitialize();
    // volatile forces the division to happen at run time, so an unmasked divide-by-zero trap would
    // fire here.
    volatile double zero = 0.0;
    const double inf = 1.0 / zero;  // would trap if division by zero were unmasked
    EXPECT_TRUE(std::isinf(inf));
#if defined(__GLIBC__)
    // fegetexcept reports the exceptions that trap; zero means start-up left every one of them
    // masked.
    EXPECT_EQ(fegetexcept() & FE_ALL_EXCEPT, 0);
#endif
#if defined(__x86_64__) || defined(__i386__)
    unsigned short controlWord = 0;
    // Reads the x87 control word and compares only the bits selected by the mask with the
    // library's ZynFPUControlWord.
    __asm__ volatile("fnstcw %0" : "=m"(controlWord));
    EXPECT_EQ(controlWord & 0x0F3F, ZynFPUControlWord & 0x0F3F);
#endif
}
