// What objects keep on the heap before they hold geometry, or with the little geometry an
// import gives them: point stores and index arrays hold nothing before the first entry and one
// growth step of every defined array after it, and the objects that imports make stay below
// 2 KB each besides the growth step of their points and indices. The program counts the bytes
// of every operator new that is alive, so it is a test program of its own.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "Zyn3ds.h"
#include "Zyndxfimport.h"
#include "Zynobj.h"
#include "Zynprimclasses.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"
#include "support/Writer3ds.h"

namespace {

size_t gLiveBytes = 0;  // the usable size of every block operator new handed out and not freed

void* Allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    gLiveBytes += malloc_usable_size(p);
    return p;
}

void Release(void* p) noexcept {
    if (!p) return;
    gLiveBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

using namespace zyn;
namespace fs = std::filesystem;

namespace {

// The bytes that Make leaves alive.
size_t BytesKept(const std::function<void()>& Make) {
    const size_t before = gLiveBytes;
    Make();
    return gLiveBytes - before;
}

std::string TempFile(const std::string& name) {
    return (fs::temp_directory_path() / ("zyn_object_cost_" + std::to_string(::getpid()) + "_" + name)).string();
}

template <class TImporter>
void Import(TComponent& Owner, TZynNode* Node, const std::string& Path) {
    auto* importer = new TImporter(&Owner);
    importer->SetObjectNode(Node);
    importer->LoadFromFile(Path);
    importer->Free();
}

// Per object: what an import of Count objects from the file Bytes keeps in a node, the
// importer freed.
template <class TImporter>
double BytesPerImportedObject(const std::string& Bytes, int Count, const std::string& Extension) {
    const std::string path = TempFile("import" + Extension);
    std::ofstream(path, std::ios::binary) << Bytes;
    TComponent owner(nullptr);
    auto* node = new TZynNode(&owner);
    const size_t kept = BytesKept([&] { Import<TImporter>(owner, node, path); });
    fs::remove(path);
    return static_cast<double>(kept) / Count;
}

constexpr int kObjects = 200;
constexpr double kObjectLimit = 2048;

std::string LayersDrawing(int Layers) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < Layers; ++i)
        text += "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

std::string Materials3ds(int Count) {
    std::vector<zyn3ds::Chunk> chunks;
    for (int i = 0; i < Count; ++i) chunks.push_back(zyn3ds::Material("M" + std::to_string(i)));
    return zyn3ds::File(chunks);
}

std::string EmptyObjects3ds(int Count) {
    std::vector<zyn3ds::Chunk> chunks;
    for (int i = 0; i < Count; ++i) chunks.push_back(zyn3ds::Object("O" + std::to_string(i), zyn3ds::Mesh{}.Build()));
    return zyn3ds::File(chunks);
}

class ObjectCost : public ::testing::Test {
protected:
    void SetUp() override { ZynInitialize(); }
};

// The bytes of one point in the default arrays, and with colours instead of texture coordinates
// and flags.
constexpr size_t kPoint = 3 * sizeof(TZynMathVector) + 1;
constexpr size_t kColouredPoint = 2 * sizeof(TZynMathVector) + sizeof(TZynColorParams);

TEST_F(ObjectCost, AStoreHoldsOneGrowthStepOfEveryDefinedArray) {
    // An empty store and array hold nothing; the first point or index takes a growth step of
    // 120 entries in every defined array, and no more than that (a block's head and rounding
    // aside).
    constexpr size_t kBlockSlack = 64;
    const struct {
        const char* what;
        std::function<void(TZynPrimitivePoints&, TZynPrimitiveArray&)> fill;
        size_t bytes;  // the entries of the defined arrays
        size_t blocks;
    } cases[] = {
        {"nothing", [](TZynPrimitivePoints&, TZynPrimitiveArray&) {}, 0, 0},
        {"one point", [](TZynPrimitivePoints& p, TZynPrimitiveArray&) { p.Add(1, 2, 3); }, kZynGrowStep * kPoint, 4},
        {"one index", [](TZynPrimitivePoints&, TZynPrimitiveArray& a) { a.AddIndex(7); }, kZynGrowStep * 4, 1},
        {"two points with colours",
         [](TZynPrimitivePoints& p, TZynPrimitiveArray&) {
             p.SetDefineArrays({daVertex, daNormal, daColor});
             p.Add(0, 0, 0);
             p.Add(1, 0, 0);
         },
         kZynGrowStep * kColouredPoint, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynPrimitivePoints points;
        TZynPrimitiveArray array(GL_LINES);
        const size_t kept = BytesKept([&] { c.fill(points, array); });
        EXPECT_GE(kept, c.bytes);
        EXPECT_LE(kept, c.bytes + c.blocks * kBlockSlack);
        EXPECT_EQ(points.Size(), points.Count() > 0 ? kZynGrowStep : 0);
    }
}

TEST_F(ObjectCost, ObjectsAnImportMakesStayBelowTwoKilobytesBesidesTheirGrowthSteps) {
    const struct {
        const char* what;
        std::function<double()> bytesPerObject;
        double limit;
    } cases[] = {
        {"scene node",
         [] {
             TComponent owner(nullptr);
             auto* parent = new TZynNode(&owner);
             const size_t kept = BytesKept([&] {
                 for (int i = 0; i < kObjects; ++i) (new TZynNode(parent))->SetNode(parent);
             });
             return static_cast<double>(kept) / kObjects;
         },
         kObjectLimit},
        {"empty 3DS object", [] { return BytesPerImportedObject<TZyn3DS>(EmptyObjects3ds(kObjects), kObjects, ".3ds"); },
         kObjectLimit},
        {"bare 3DS material (material and attributes)",
         [] { return BytesPerImportedObject<TZyn3DS>(Materials3ds(kObjects), kObjects, ".3ds"); }, 2 * kObjectLimit},
        // The mesh of a layer with one line: an empty mesh and a growth step of points and indices.
        {"DXF layer mesh with one line",
         [] { return BytesPerImportedObject<TZynDXFImport>(LayersDrawing(kObjects), kObjects, ".dxf"); },
         kObjectLimit + kZynGrowStep * (kPoint + sizeof(int32_t))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double perObject = c.bytesPerObject();
        EXPECT_LE(perObject, c.limit);
        RecordProperty(c.what, static_cast<int>(perObject));
    }
}

} // namespace
