// The 3DS importer on chunk trees written by tests/support/Writer3ds.h: materials, textures,
// lights, meshes with material groups and smoothing groups, cameras and viewports, progress,
// the import's state, and damaged files.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Writer3ds.h"
#include "Zyn3ds.h"
#include "Zyndxfimport.h"
#include "Zynattr.h"
#include "Zynmat.h"
#include "Zynprimitiveobj.h"
#include "Zyntex.h"
#include "graphics/Bitmap.h"
#include "classes/Filer.h"
#include "graphics/Picture.h"
#include "sysutils/Exceptions.h"
#include "support/FreeWatch.h"

using namespace zyn;
using namespace zyn3ds;

namespace {

// Copies the list into a vector so that whole message lists can be compared with EXPECT_EQ, and so
// that gtest prints every line when a comparison fails.
std::vector<std::string> Lines(const vcl::TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

// Collects the direct children of node that are of type T, in child order, and skips the rest. A
// null node gives an empty vector, so callers may pass objects->Anchor() even when it is null, as
// it is after Clear.
template <class T>
std::vector<T*> ItemsOf(TZynNode* node) {
    std::vector<T*> items;
    if (!node) return items;
    for (int32_t i = 0; i < node->Count(); ++i)
        if (auto* item = dynamic_cast<T*>(node->GetItems(i))) items.push_back(item);
    return items;
}

// Reads the camera's place from its transformation. When the transformation's Invert flag is set,
// every component of the translation is negated. For example, a translation of (0, -5, 0) with
// Invert set gives a position of (0, 5, 0).
TZynMathVector CameraPosition(TZynCamera* camera) {
    TZynTransformation* t = camera->Transformation();
    const double s = t->Invert ? -1 : 1;
    const TZynMathVector p = t->Translation()->GetAsMathVector();
    return {s * p.x, s * p.y, s * p.z};
}

// Compares each component on its own. The default tolerance of 1e-4 allows for float rounding in
// the importer's axis swaps and rotations.
void ExpectVector(const TZynMathVector& v, double x, double y, double z, double tol = 1e-4) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Writes a 24-bit bitmap of the given size. The texture tests tell which file the importer found
// by the width of the loaded bitmap.
void SaveBitmap(const std::string& path, int w, int h) {
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::pf24bit);
    b.SetSize(w, h);
    b.SaveToFile(path);
}

// Each test gets a new temporary folder and an importer wired to an object node, a light node and
// a perspective camera, all created with owner as their owner. Several tests free some of these
// objects themselves and watch them with TFreeWatch, so after such a free a test must not touch
// the freed pointer again.
class Importer : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in the buffer itself. The result is copied into folder
        // before the buffer leaves scope.
        char pattern[] = "/tmp/zyn3ds_test_XXXXXX";
        folder = mkdtemp(pattern);
        // Every test starts from this wiring. Tests that need other targets or a null target
        // reassign them after SetUp.
        importer->SetObjectNode(objects);
        importer->SetLightNode(lights);
        importer->SetCamera(camera);
    }
    // Removes the folder with everything the test wrote into it: scene files, textures and
    // bitmaps.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // Writes Bytes as scene.3ds in the test's folder and imports it.
    void Import(const std::string& bytes) {
        // Every import in a test writes to the same file name. The tests expect each new load to
        // replace what the previous one made; for example, a loop that imports once per case still
        // finds exactly one material in the anchor.
        Save(Path("scene.3ds"), bytes);
        importer->LoadFromFile(Path("scene.3ds"));
    }
    std::vector<std::string> Messages() const { return Lines(importer->Messages); }
    // Returns an empty string when there are no messages, so find and rfind on the result simply
    // fail rather than the call crashing.
    std::string LastMessage() const {
        const auto m = Messages();
        return m.empty() ? std::string() : m.back();
    }
    // Matches whole lines exactly, leading spaces included, so " Error: ..." must be written with
    // its space. Called with "", it is true only if some message line is empty.
    bool HasMessage(const std::string& line) const {
        for (const std::string& m : Messages())
            if (m == line) return true;
        return false;
    }
    // Counts only meshes that are direct children of the object node. Lights that a test puts into
    // the same node are not included.
    std::vector<TZynPrimitiveObj*> Meshes() const { return ItemsOf<TZynPrimitiveObj>(objects); }
    // Returns nullptr unless there is exactly one mesh, so ASSERT_NE(OnlyMesh(), nullptr) also
    // checks the mesh count.
    TZynPrimitiveObj* OnlyMesh() const {
        const auto meshes = Meshes();
        return meshes.size() == 1 ? meshes[0] : nullptr;
    }
    // Materials, attribute sets and textures are expected under the object node's anchor rather
    // than among its children.
    template <class T>
    std::vector<T*> InAnchor() const {
        return ItemsOf<T>(objects->Anchor());
    }

    std::string folder;
    // owner is declared before the four pointers, so it is already constructed when each of them
    // is created with its address.
    vcl::TComponent owner{nullptr};
    TZyn3DS* importer = new TZyn3DS(&owner);
    TZynNode* objects = new TZynNode(&owner);
    TZynNode* lights = new TZynNode(&owner);
    TZynPerspectiveCamera* camera = new TZynPerspectiveCamera(&owner);
};

// ---------------------------------------------------------------------------------------------
// The sample scene as a whole

TEST_F(Importer, ImportsTheSampleSceneWithItsMessagesInOrder) {
    Import(SampleScene());
    const std::string file = "\"" + Path("scene.3ds") + "\"";
    // The expected order shows the stages: materials first, then objects, then viewports. The
    // failed brick.bmp texture reports an error, but its material is still reported as loaded. The
    // 5 objects are the cube, the three lights and the camera.
    const std::vector<std::string> expected = {
        "     Loading file " + file,
        "      Material Red: Loading texture...",
        " Error: Cannot load .bmp file \"brick.bmp\"",
        "      Material Red loaded.",
        "      Material Blue loaded.",
        "     Materials loaded: 2 data set[s]",
        "      Object Cube: Loading triangle mesh...",
        "      Object Lamp: Loading light...",
        "      Object Spot: Loading light...",
        "      Object Off: Loading light...",
        "      Object Cam1: Loading camera...",
        "     Objects loaded: 5 objects, 8 points, 12 triangles",
        "     Viewports loaded.",
        "     File " + file + " loaded successfully",
    };
    EXPECT_EQ(Messages(), expected);

    ASSERT_NE(OnlyMesh(), nullptr);
    EXPECT_EQ(OnlyMesh()->ObjectName, "Cube");
    EXPECT_TRUE(OnlyMesh()->Inited);
    // StoreMode smAll and Inited are the state the test expects on a mesh after import.
    EXPECT_EQ(OnlyMesh()->StoreMode, smAll);
    EXPECT_EQ(InAnchor<TZynMaterial>().size(), 2u);
    // There is one attribute set per material, and only Red has a texture map, so there is a
    // single texture.
    EXPECT_EQ(InAnchor<TZynAttributes>().size(), 2u);
    EXPECT_EQ(InAnchor<TZynTexture>().size(), 1u);
    EXPECT_EQ(ItemsOf<TZynLight>(lights).size(), 3u);
    // PointTotal counts the file's vertices. The smoothing test later shows the cube's points
    // growing to 24 while this total stays at 8.
    EXPECT_EQ(importer->PointTotal(), 8);
    EXPECT_EQ(importer->TriangleTotal(), 12);
    EXPECT_EQ(importer->CameraCount(), 1);
    // The layout's default view (a top view) placed the camera above the origin.
    const TZynMathVector p = CameraPosition(camera);
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_GT(p.y, 1);
    EXPECT_NEAR(p.z, 0, 1e-4);
}

// The template material and the template attributes supply whatever the file does not set. The
// emission colour 0x123456 and back-face culling show up on every imported material and attribute
// set.
TEST_F(Importer, MaterialsTakeColoursShininessAndTemplates) {
    auto* templateMaterial = new TZynMaterial(&owner);
    templateMaterial->ColorEmission()->SetColor(0x123456);
    auto* templateAttributes = new TZynAttributes(&owner);
    templateAttributes->SetCullFace(cfBack);
    importer->SetMaterial(templateMaterial);
    importer->SetAttributes(templateAttributes);
    Import(SampleScene());
    const auto materials = InAnchor<TZynMaterial>();
    ASSERT_EQ(materials.size(), 2u);
    TZynMaterial* red = materials[0];
    // Colours read as 0xBBGGRR. The material Red has a diffuse colour of 0x0000FF and Blue has
    // 0xFF0000.
    EXPECT_EQ(red->ColorAmbient()->Color(), 0x000040);
    EXPECT_EQ(red->ColorDiffuse()->Color(), 0x0000FF);
    EXPECT_EQ(red->ColorSpecular()->Color(), 0xFFFFFF);
    EXPECT_EQ(red->Shininess(), 64);
    EXPECT_EQ(red->ColorEmission()->Color(), 0x123456);
    EXPECT_EQ(materials[1]->ColorDiffuse()->Color(), 0xFF0000);
    for (TZynAttributes* a : InAnchor<TZynAttributes>()) EXPECT_EQ(a->CullFace(), cfBack);
    EXPECT_EQ(importer->MaterialNames().Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Colours and percentages

TEST_F(Importer, ColourChunksFollowTheirPrecedence) {
    // Each case fills a material's 0xA020 chunk with the given colour sub-chunks. With 24-bit
    // colours, an 0x0012 chunk wins over an 0x0011 chunk in either order. With float colours, an
    // 0x0013 chunk wins over an 0x0010 chunk. A float of 0.5 reads as 0x80, so (0, 0.5, 1) gives
    // 0xFF8000.
    const struct {
        std::vector<Chunk> parts;
        int32_t color;
    } cases[] = {
        {{Color24(255, 0, 0, 0x0012), Color24(0, 0, 255, 0x0011)}, 0x0000FF},
        {{Color24(0, 0, 255, 0x0011), Color24(255, 0, 0, 0x0012)}, 0x0000FF},
        {{ColorF(0, 0.5f, 1, 0x0013), ColorF(1, 1, 1, 0x0010)}, 0xFF8000},
        {{ColorF(0, 0.5f, 1)}, 0xFF8000},
        {{ColorF(2, -1, 0.5f)}, 0x8000FF},  // channels outside 0..1 are clamped
        {{Chunk(0x0099).Byte(1)}, 0xFFFFFF},  // no colour: the material keeps its own
    };
    // Each case installs a new white template, so the case with no colour chunk shows the
    // template's 0xFFFFFF rather than a colour left over from an earlier case.
    for (const auto& c : cases) {
        Chunk diffuse(0xA020);
        for (const Chunk& part : c.parts) diffuse.Add(part);
        auto* white = new TZynMaterial(&owner);
        white->ColorDiffuse()->SetColor(0xFFFFFF);
        importer->SetMaterial(white);
        Import(File({Material("M").Add(diffuse)}));
        ASSERT_EQ(InAnchor<TZynMaterial>().size(), 1u);
        // std::hex prints the expected colour in hexadecimal when a case fails, which shows which
        // case it was.
        EXPECT_EQ(InAnchor<TZynMaterial>()[0]->ColorDiffuse()->Color(), c.color) << std::hex << c.color;
    }
}

// As the expectations show, the word 25 gives alpha 0.75 (1 - 0.25) on the ambient, diffuse and
// specular colours, and the float 0.5 gives shininess 64 (half of 128). A percentage of 0 leaves
// alpha at 1 and transparency at tmNone. The bare 0xA085 chunk turns the polygon mode to lines.
TEST_F(Importer, PercentagesSetShininessAndTransparency) {
    Import(File({Material("Glass").Add(Chunk(0xA050).Add(PercentWord(25))).Add(Chunk(0xA040).Add(PercentFloat(0.5f))),
                 Material("Plain").Add(Chunk(0xA050).Add(PercentWord(0))).Add(Chunk(0xA085))}));
    const auto materials = InAnchor<TZynMaterial>();
    const auto attributes = InAnchor<TZynAttributes>();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0]->Shininess(), 64);
    EXPECT_FLOAT_EQ(materials[0]->ColorAmbient()->Alpha(), 0.75f);
    EXPECT_FLOAT_EQ(materials[0]->ColorDiffuse()->Alpha(), 0.75f);
    EXPECT_FLOAT_EQ(materials[0]->ColorSpecular()->Alpha(), 0.75f);
    EXPECT_EQ(attributes[0]->Transparency(), tmAlpha);
    EXPECT_FLOAT_EQ(materials[1]->ColorDiffuse()->Alpha(), 1.0f);
    EXPECT_EQ(attributes[1]->Transparency(), tmNone);
    EXPECT_EQ(attributes[1]->PolygonMode(), pmLine);
}

// ---------------------------------------------------------------------------------------------
// Textures

TEST_F(Importer, TextureFilesAreFoundBesideTheFileInTheirOrder) {
    // brick.BMP is a real bitmap 4 pixels wide, brick.JPG holds bytes that are no picture, and
    // wall.bmp is 8 pixels wide. The width of the loaded bitmap therefore tells which file each
    // stored name led to.
    SaveBitmap(Path("brick.BMP"), 4, 2);
    Save(Path("brick.JPG"), "not a picture");
    SaveBitmap(Path("wall.bmp"), 8, 8);
    const struct {
        const char* stored;
        int width;          // of the loaded bitmap; 0: none
        const char* error;  // message, or ""
    } cases[] = {
        {"brick.gif", 4, ""},                               // BMP before JPG
        {"brick.bmp", 4, ""},                               // another extension: brick.BMP tried
        {"C:\\MAPS\\brick.BMP", 4, ""},                     // folder dropped
        {"WALL.BMP", 8, ""},                                // another case on disk
        {"stone.gif", 0, " Error: Cannot load .gif file \"stone.gif\""},
        {"stone.JPG", 0, " Error: Texture stone.JPG not found."},
    };
    // Each import replaces the previous one, so there is exactly one texture each time, even when
    // no file was found.
    for (const auto& c : cases) {
        Import(File({Material("M").Add(TextureMap(c.stored))}));
        const auto textures = InAnchor<TZynTexture>();
        ASSERT_EQ(textures.size(), 1u) << c.stored;
        EXPECT_EQ(textures[0]->Bitmap()->Width(), c.width) << c.stored;
        // For the successful cases error is "", and no message line may be empty. For the other
        // cases the exact error line must appear.
        EXPECT_EQ(HasMessage(c.error), *c.error != 0) << c.stored;
        if (!*c.error) {
            // Message 0 is the loading line and message 1 is the texture line. The material's
            // loaded line must come next, so no error line may come between them.
            EXPECT_EQ(Messages()[2], "      Material M loaded.") << c.stored;
        }
    }
    // The last case in the loop stays loaded. The texture takes its name from the stored name
    // without the extension: stone.JPG gives stone.
    EXPECT_EQ(InAnchor<TZynTexture>()[0]->ObjectName, "stone");
}

// The handler receives the stored name unchanged, drive and folder included. A bitmap it puts into
// the picture becomes the texture, and no error is reported even though no Marble.tga exists
// anywhere.
TEST_F(Importer, LoadTextureHandlerSeesTheStoredNameAndMaySupplyTheImage) {
    std::vector<std::string> offered;
    importer->OnLoadTexture = TZynLoadTextureEvent([&](const std::string& name, vcl::TPicture* picture) {
        offered.push_back(name);
        vcl::TBitmap b;
        b.SetPixelFormat(vcl::pf24bit);
        b.SetSize(16, 16);
        picture->SetBitmap(&b);
    });
    Import(File({Material("M").Add(TextureMap("C:\\maps\\Marble.tga"))}));
    EXPECT_EQ(offered, std::vector<std::string>{"C:\\maps\\Marble.tga"});
    ASSERT_EQ(InAnchor<TZynTexture>().size(), 1u);
    EXPECT_EQ(InAnchor<TZynTexture>()[0]->Bitmap()->Width(), 16);
    for (const std::string& m : Messages()) EXPECT_EQ(m.find("Error"), std::string::npos) << m;
}

// However often a file names a texture, each name is looked for and each picture decoded once
// per import: a file that appears, or changes, after its first look-up is not seen.
TEST_F(Importer, EachTextureNameIsLookedUpAndEachPictureDecodedOncePerImport) {
    SaveBitmap(Path("brick.BMP"), 4, 2);
    // Records each offered name together with the width of the picture at the moment the handler
    // is called. A width of 0 means that no picture was found for that name. After the second
    // offer, the handler rewrites brick.BMP at 8x8 and creates stone.BMP.
    std::vector<std::pair<std::string, int>> offered;
    importer->OnLoadTexture = TZynLoadTextureEvent([&](const std::string& name, vcl::TPicture* picture) {
        offered.push_back({name, picture->Width()});
        if (offered.size() == 2) {
            SaveBitmap(Path("brick.BMP"), 8, 8);
            SaveBitmap(Path("stone.BMP"), 8, 8);
        }
    });
    Chunk map = TextureMap("stone.gif");
    // The map's first name is stone.gif, and each added chunk offers one more name. Trace:
    // stone.gif is not found (0); brick.gif finds brick.BMP (4); stone.gif is not looked up again,
    // so stone.BMP stays unseen (0); BRICK.BMP is a new name but its picture is not decoded again,
    // so it keeps width 4 and not 8; material N's brick.gif gets 4.
    for (const char* name : {"brick.gif", "stone.gif", "BRICK.BMP"}) map.Add(Chunk(0xA300).Str(name));
    Import(File({Material("M").Add(map), Material("N").Add(TextureMap("brick.gif"))}));
    const std::vector<std::pair<std::string, int>> expected = {
        {"stone.gif", 0}, {"brick.gif", 4}, {"stone.gif", 0}, {"BRICK.BMP", 4}, {"brick.gif", 4}};
    EXPECT_EQ(offered, expected);
    int missing = 0;
    for (const std::string& m : Messages()) missing += m == " Error: Cannot load .gif file \"stone.gif\"";
    // stone.gif is offered twice and fails twice, so its error line appears twice even though the
    // look-up ran only once.
    EXPECT_EQ(missing, 2);
    const auto textures = InAnchor<TZynTexture>();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->Bitmap()->Width(), 4);  // the map's last name
    EXPECT_EQ(textures[0]->ObjectName, "BRICK");
    EXPECT_EQ(textures[1]->Bitmap()->Width(), 4);
}

TEST_F(Importer, ADamagedTextureFileIsReportedAndTheImportGoesOn) {
    // The file begins like a bitmap but cannot be decoded. The error becomes the third message,
    // and the cube and the success line still follow.
    Save(Path("bad.BMP"), "BM garbage");
    Import(File({Material("M").Add(TextureMap("bad.BMP")), Object("Cube", Cube().Build())}));
    EXPECT_NE(Messages()[2].find(" Error: Cannot load texture file"), std::string::npos) << Messages()[2];
    EXPECT_EQ(Meshes().size(), 1u);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
}

TEST_F(Importer, TextureMapTransformationAndSwitches) {
    Chunk map = TextureMap("none.gif");
    // The chunks carry the values 2, 3, 0.25, 0.5 and π/2. The expectations show 0xA358 going to
    // translation Y and 0xA35A to translation X. The angle is read in radians and stored in
    // degrees, so π/2 becomes 90.
    map.Add(Chunk(0xA354).Float(2)).Add(Chunk(0xA356).Float(3)).Add(Chunk(0xA358).Float(0.25f));
    map.Add(Chunk(0xA35A).Float(0.5f)).Add(Chunk(0xA35C).Float(static_cast<float>(M_PI / 2)));
    // The second map chunk 0xA200 sets only 0xA356 to 4. That value overwrites the 3 from the
    // first map, which is why Scale Y is expected to be 4.
    Import(File({Material("M").Add(map).Add(Chunk(0xA200).Add(Chunk(0xA356).Float(4)))}));
    const auto textures = InAnchor<TZynTexture>();
    ASSERT_EQ(textures.size(), 1u);  // a second map of the material reads into the same texture
    TZynTransformation* t = textures[0]->Transformation();
    EXPECT_FLOAT_EQ(t->Scale()->X(), 2);
    EXPECT_FLOAT_EQ(t->Scale()->Y(), 4);
    EXPECT_FLOAT_EQ(t->Translation()->X(), 0.5f);
    EXPECT_FLOAT_EQ(t->Translation()->Y(), 0.25f);
    EXPECT_NEAR(t->Rotation()->Z(), 90, 1e-4);

    // This set leaves out acTextures. The map is then skipped completely: no texture object is
    // made and no texture message is written.
    importer->Actions = TZyn3DSActionSet{acSmoothSplit, acSmoothMerge, acCameras, acLights, acTriangles};
    Import(File({Material("M").Add(map)}));
    EXPECT_TRUE(InAnchor<TZynTexture>().empty());
    EXPECT_FALSE(HasMessage("      Material M: Loading texture..."));
}

// ---------------------------------------------------------------------------------------------
// Lights

TEST_F(Importer, LightsOfEachKind) {
    Import(SampleScene());
    const auto list = ItemsOf<TZynLight>(lights);
    ASSERT_EQ(list.size(), 3u);
    // The IDs are handed out in file order: idLight0, idLight1, idLight2.
    TZynLight* lamp = list[0];
    EXPECT_EQ(lamp->ObjectName, "Lamp");
    EXPECT_EQ(lamp->ID, idLight0);
    EXPECT_EQ(lamp->Kind(), lkDirection);
    // In 0xBBGGRR order, 0xC8FFFF is red 255, green 255 and blue 200. Diffuse and specular both
    // take the file colour, and ambient stays 0.
    EXPECT_EQ(lamp->ColorDiffuse()->Color(), 0xC8FFFF);
    EXPECT_EQ(lamp->ColorAmbient()->Color(), 0);
    EXPECT_EQ(lamp->ColorSpecular()->Color(), 0xC8FFFF);
    ExpectVector(lamp->Transformation()->Translation()->GetAsMathVector(), 0, 10, 0);
    ExpectVector(lamp->Direction()->GetAsMathVector(), 0, 1, 0);

    TZynLight* spot = list[1];
    EXPECT_EQ(spot->ID, idLight1);
    EXPECT_EQ(spot->Kind(), lkDirection);
    EXPECT_FLOAT_EQ(spot->CutOff(), 180);
    ExpectVector(spot->Direction()->GetAsMathVector(), 0, 1, 0);
    EXPECT_TRUE(spot->Enabled());

    EXPECT_EQ(list[2]->ID, idLight2);
    EXPECT_FALSE(list[2]->Enabled());
    // The third light is disabled, and its direction is expected along +x.
    ExpectVector(list[2]->Direction()->GetAsMathVector(), 1, 0, 0);
    EXPECT_EQ(importer->LightCount(), 3);
}

TEST_F(Importer, NinthAndTenthLightsAreRefused) {
    std::vector<Chunk> chunks;
    // All ten light objects are identical apart from their names.
    for (int i = 0; i < 10; ++i) chunks.push_back(Object("L" + std::to_string(i), Light(1, 0, 0, Color24(1, 2, 3))));
    Import(File(chunks));
    const auto list = ItemsOf<TZynLight>(lights);
    ASSERT_EQ(list.size(), 8u);
    // Only the first eight lights are kept, with IDs 0 to 7 in file order. Each light past the
    // eighth adds its own refusal line.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list[static_cast<size_t>(i)]->ID, static_cast<TLightID>(i));
    int refused = 0;
    for (const std::string& m : Messages()) refused += m == " Error: Too many (>8) light sources in File.";
    EXPECT_EQ(refused, 2);
}

TEST_F(Importer, EveryMeshAndMaterialOfALargeFileIsImported) {
    std::vector<Chunk> chunks;
    for (int i = 0; i < 600; ++i) chunks.push_back(Material("M" + std::to_string(i)));
    // The cube's groups name M1 and M599. The later material m1 equals M1 apart from case, and the
    // expectations show that the group uses M1, which is anchor item 1, and not m1, which is item
    // 600.
    chunks.push_back(Material("m1"));  // a later name equal but for case: groups take the first
    const Chunk mesh = Cube({"M1", "M599"}).Build();
    // All 1100 objects share the name O and the same mesh chunk. Every one of them must become a
    // mesh of its own.
    for (int i = 0; i < 1100; ++i) chunks.push_back(Object("O", mesh));
    Import(File(chunks));
    EXPECT_EQ(InAnchor<TZynMaterial>().size(), 601u);
    ASSERT_EQ(Meshes().size(), 1100u);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
    for (const std::string& m : Messages()) EXPECT_EQ(m.find("Error"), std::string::npos) << m;
    TZynPrimitiveObj* last = Meshes().back();
    ASSERT_EQ(last->GetPrimitiveCount(), 2);
    EXPECT_EQ(last->GetPrimitive(0)->Material(), InAnchor<TZynMaterial>()[1]);
    EXPECT_EQ(last->GetPrimitive(1)->Material(), InAnchor<TZynMaterial>()[599]);
}

TEST_F(Importer, LightsInTheObjectNodeStandBeforeTheMeshesLastFirst) {
    // Lights and meshes now share one node. Expected: B, A, M. The lights come first, and the
    // light read later stands first.
    importer->SetLightNode(objects);
    Import(File({Object("A", Light(1, 0, 0, Color24(1, 1, 1))), Object("M", Cube().Build()),
                 Object("B", Light(2, 0, 0, Color24(1, 1, 1)))}));
    ASSERT_EQ(objects->Count(), 3);
    EXPECT_EQ(objects->GetItems(0)->ObjectName, "B");
    EXPECT_EQ(objects->GetItems(1)->ObjectName, "A");
    EXPECT_EQ(objects->GetItems(2)->ObjectName, "M");
}

TEST_F(Importer, ActionsSwitchEachStage) {
    const struct {
        TZyn3DSActions off;
        size_t meshes, lightCount, cameras;
    } cases[] = {
        {acLights, 1, 0, 1},
        {acTriangles, 0, 3, 1},
        {acCameras, 1, 3, 0},
    };
    for (const auto& c : cases) {
        // Actions keep their value between imports, so each case restores the full set before it
        // leaves out one stage.
        importer->Actions = TZyn3DSActionSet{acSmoothSplit, acSmoothMerge, acTextures, acCameras, acLights, acTriangles};
        importer->Actions.Exclude(c.off);
        Import(SampleScene());
        EXPECT_EQ(Meshes().size(), c.meshes);
        EXPECT_EQ(ItemsOf<TZynLight>(lights).size(), c.lightCount);
        EXPECT_EQ(static_cast<size_t>(importer->CameraCount()), c.cameras);
        for (const std::string& m : Messages()) {
            // The acCameras case has no loading message to look for, so an empty stage skips the
            // check.
            const char* stage = c.off == acLights ? "Loading light" : c.off == acTriangles ? "Loading triangle" : "";
            if (*stage) {
                EXPECT_EQ(m.find(stage), std::string::npos) << m;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST_F(Importer, FacesGoIntoOneTriangleArrayPerMaterial) {
    Mesh m;
    m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // There are five texture coordinate pairs for four vertices. The extra pair (9, 9) must be
    // ignored, and the mesh still has four points.
    m.uv = {0, 0, 1, 0, 0, 1, 1, 1, 9, 9};  // one pair more than there are vertices
    m.faces = {{0, 1, 2}, {1, 3, 2}, {0, 3, 2}, {0, 1, 3}};
    // Names match without case; face numbers from the face count on are ignored.
    m.groups = {{"red", {0}}, {"Red", {1, 4, 40}}, {"Nowhere", {3}}};
    // Both red and Red match the material Red, so faces 0 and 1 share a single triangle array of 6
    // indices. Index 3 is the first vertex of face 1, which is 1.
    Import(File({Material("Red").Add(TextureMap("none.gif")), Object("M", m.Build())}));
    TZynPrimitiveObj* mesh = OnlyMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPrimitiveCount(), 2);
    TZynPrimitiveArray* red = mesh->GetPrimitive(0);
    TZynPrimitiveArray* rest = mesh->GetPrimitive(1);
    EXPECT_EQ(red->Type(), uint32_t(GL_TRIANGLES));
    EXPECT_EQ(red->Count(), 6);
    EXPECT_EQ(red->GetIndices(3), 1);
    EXPECT_EQ(red->Material(), InAnchor<TZynMaterial>()[0]);
    EXPECT_EQ(red->Attributes(), InAnchor<TZynAttributes>()[0]);
    EXPECT_EQ(red->Texture(), InAnchor<TZynTexture>()[0]);
    EXPECT_TRUE(red->Textured);
    EXPECT_EQ(rest->Count(), 6);  // face 2 without group, face 3 of an unknown material
    EXPECT_EQ(rest->Material(), nullptr);
    EXPECT_FALSE(rest->Textured);
    // A group naming an unknown material writes an error line, and its faces fall into the array
    // without a material.
    EXPECT_TRUE(HasMessage(" Error: 3DS-Material Nowhere not found."));
    EXPECT_EQ(mesh->Points()->Count(), 4);
    EXPECT_DOUBLE_EQ(mesh->Points()->GetValues(3, 1, 2), 1.0);
    EXPECT_TRUE(mesh->Points()->ActiveArrays.Contains(daTexture));
    // Vertex 3 is (1, 1, 0) in the file. Its x stays 1, the file z of 0 becomes y, and the file y
    // of 1 becomes z as -1.
    ExpectVector(mesh->Points()->GetVector(3, 0), 1, 0, -1);  // file y becomes -z
}

TEST_F(Importer, SmoothingGroupsSplitTheCubeCornersIntoThreePointsEach) {
    // Every face of the cube carries its own smoothing group, so each of the 8 corners is split
    // into one point per side it touches: 8 × 3 = 24 points.
    Import(File({Object("Cube", Cube().Build())}));
    TZynPrimitiveObj* mesh = OnlyMesh();
    ASSERT_NE(mesh, nullptr);
    TZynPrimitivePoints* points = mesh->Points();
    EXPECT_EQ(points->Count(), 24);
    EXPECT_EQ(importer->PointTotal(), 8);
    for (int32_t i = 0; i < 24; ++i) {
        // The first 8 points are the file's vertices. The copies added after them carry pfWeld.
        EXPECT_EQ(points->GetFlag(i, pfWeld), i >= 8) << i;
        EXPECT_FALSE(points->GetFlag(i, pfShareNormal)) << i;
        // Every point belongs to one side only, so its normal is that side's.
        const TZynMathVector n = points->GetVector(i, 1);
        // For a normal with one non-zero component, the sum of absolute values is 1. This shows
        // that each point's normal is its side's axis normal and not an average.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0, 1e-9) << i;
    }
    // Copies keep the position and texture coordinate of their file vertex.
    const TZynPrimitiveArray* faces = mesh->GetPrimitive(0);
    // Every face index must stay below 24, so no face refers past the point list once the copies
    // have been added.
    for (int32_t k = 0; k < faces->Count(); ++k) EXPECT_LT(faces->GetIndices(k), 24);
}

TEST_F(Importer, SmoothingStagesFollowTheActions) {
    // Two triangles sharing an edge through duplicated, coincident vertices 1/3 and 2/4.
    Mesh m;
    // Vertex 5 at (1, 1, 0.5) tilts the second triangle out of the first one's plane. Their
    // normals therefore differ unless points 1 and 3 are given a shared normal.
    m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};
    m.faces = {{0, 1, 2}, {3, 5, 4}};
    const struct {
        std::vector<uint32_t> words;
        TZyn3DSActionSet actions;
        bool shared;  // points 1 and 3 share a normal
    } cases[] = {
        {{1, 1}, {acSmoothSplit, acSmoothMerge}, true},
        {{1, 2}, {acSmoothSplit, acSmoothMerge}, false},
        {{1, 2}, {acSmoothMerge}, true},  // without the split every coincident point merges
        {{1, 1}, {acSmoothSplit}, false},
        {{}, {acSmoothSplit, acSmoothMerge}, false},
    };
    for (const auto& c : cases) {
        m.smoothing = c.words;
        // acTriangles is added to each case, since without it no mesh is loaded at all.
        importer->Actions = c.actions + TZyn3DSActionSet{acTriangles};
        Import(File({Object("M", m.Build())}));
        ASSERT_NE(OnlyMesh(), nullptr);
        TZynPrimitivePoints* p = OnlyMesh()->Points();
        EXPECT_EQ(p->Count(), 6);
        EXPECT_EQ(p->GetFlag(1, pfShareNormal), c.shared);
        EXPECT_EQ(p->GetFlag(3, pfShareNormal), c.shared);
        EXPECT_FALSE(p->GetFlag(0, pfShareNormal));
        const TZynMathVector n1 = p->GetVector(1, 1), n3 = p->GetVector(3, 1);
        // Treats the normals as equal when the sum of the absolute differences of their components
        // is below 1e-9.
        const bool same = std::fabs(n1.x - n3.x) + std::fabs(n1.y - n3.y) + std::fabs(n1.z - n3.z) < 1e-9;
        EXPECT_EQ(same, c.shared);
    }
}

TEST_F(Importer, TransparentMeshesFollowTheOpaqueOnesInFileOrder) {
    // A transparency of 50 percent makes Glass transparent. Stone sets no transparency, so it
    // stays opaque.
    Chunk glass = Material("Glass").Add(Chunk(0xA050).Add(PercentWord(50)));
    Import(File({glass, Material("Stone"), Object("A", Cube({"Stone"}).Build()), Object("B", Cube({"Glass"}).Build()),
                 Object("C", Cube({"Stone"}).Build()), Object("D", Cube({"Glass", "Stone"}).Build()),
                 Object("E", Cube().Build())}));
    std::vector<std::string> order;
    for (TZynPrimitiveObj* m : Meshes()) order.push_back(m->ObjectName);
    // A mesh with any transparent group moves behind all the opaque meshes. D is moved even though
    // it also holds Stone faces. Within each half the file order is kept.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "E", "B", "D"}));
    EXPECT_EQ(importer->TransparentCount(), 2);

    // A transparent template makes every mesh with a material group transparent.
    auto* clear = new TZynAttributes(&owner);
    clear->SetTransparency(tmAddAlpha);
    importer->SetAttributes(clear);
    // With the transparent template, A's Stone group becomes transparent. E has no material group,
    // stays opaque and so comes first.
    Import(File({Material("Stone"), Object("A", Cube({"Stone"}).Build()), Object("E", Cube().Build())}));
    order.clear();
    for (TZynPrimitiveObj* m : Meshes()) order.push_back(m->ObjectName);
    EXPECT_EQ(order, (std::vector<std::string>{"E", "A"}));
}

// ---------------------------------------------------------------------------------------------
// Cameras and viewports

TEST_F(Importer, ViewportRecordsFillTheSlots) {
    View a;
    a.type = 3;
    a.zoom = 2;
    a.cx = 1;
    a.cy = 2;
    a.cz = 3;
    a.camera = "LongCameraName";
    View b;
    b.type = 5;
    Chunk layout = Layout(1);
    // Layout(1) makes slot 1 the default. Once 0x7012 records exist, the 0x7011 records between
    // them are skipped, so a fills slot 0 and b fills slot 1.
    layout.Add(ViewRecord(b, 0x7011)).Add(ViewRecord(a)).Add(ViewRecord(b, 0x7011)).Add(ViewRecord(b));
    layout.Add(ViewRecord(b, 0x7011));
    Import(File({layout}));
    EXPECT_EQ(importer->DefaultViewport(), 1);
    const T3DSViewportData* v = importer->GetViewportData(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ViewType, 3);
    EXPECT_DOUBLE_EQ(v->Zoom, 2);
    // The centre (1, 2, 3) is stored as (1, 3, -2), with the same swap of y and z as mesh
    // vertices.
    ExpectVector(v->Center, 1, 3, -2);
    EXPECT_EQ(v->CameraName, "LongCameraN");  // 11 characters
    EXPECT_EQ(importer->GetViewportData(1)->ViewType, 5);
    EXPECT_EQ(importer->GetViewportData(2)->ViewType, 0);  // 0x7011 records are not read
    EXPECT_EQ(importer->GetViewportData(2)->Width, 10);
    EXPECT_EQ(importer->GetViewportData(5), nullptr);
    EXPECT_EQ(importer->GetViewportData(-1), nullptr);

    // The layout names default 7, and only five of its six records fit into slots 0 to 4. The
    // default keeps the 1 set by the previous import, so it survives a new import.
    Chunk six = Layout(7);  // a default view beyond the slots leaves the default unchanged
    for (uint16_t t = 1; t <= 6; ++t) {
        View v6;
        v6.type = t;
        six.Add(ViewRecord(v6));
    }
    Import(File({six}));
    EXPECT_EQ(importer->DefaultViewport(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(importer->GetViewportData(i)->ViewType, i + 1);

    // A layout with no 0x7012 record at all falls back to its 0x7011 records.
    Import(File({Layout(0).Add(ViewRecord(b, 0x7011))}));  // no 0x7012: the 0x7011 records
    EXPECT_EQ(importer->GetViewportData(0)->ViewType, 5);
}

TEST_F(Importer, SetCameraViewportPlacesTheCamera) {
    // The orthographic cases each expect the camera one unit from the view's centre, on the side
    // that the view type selects.
    auto* ortho = new TZynOrthographicCamera(&owner);
    const struct {
        TZynCamera* cam;
        View view;
        TZynMathVector at;
    } cases[] = {
        {camera, {1, 1, 0, 0, 0, 0, 0, "", 10, 8}, {0, 11.9533, 0}},
        {ortho, {1, 1, 0, 0, 0, 0, 0, "", 10, 8}, {0, 1, 0}},
        {ortho, {2, 1, 0, 0, 0, 0, 0, "", 10, 8}, {0, -1, 0}},
        {ortho, {3, 1, 0, 0, 0, 0, 0, "", 10, 8}, {1, 0, 0}},
        {ortho, {4, 1, 0, 0, 0, 0, 0, "", 10, 8}, {-1, 0, 0}},
        {ortho, {5, 1, 1, -3, 2, 0, 0, "", 10, 8}, {1, 2, 4}},
        {ortho, {6, 1, 0, 0, 0, 0, 0, "", 10, 8}, {0, 0, -1}},
        {ortho, {7, 1, 0, 0, 0, static_cast<float>(M_PI / 2), 0, "", 10, 8}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        // Each case points the importer at its own camera before the import, and the import itself
        // places that camera.
        importer->SetCamera(c.cam);
        Import(File({Layout(0).Add(ViewRecord(c.view))}));
        ExpectVector(CameraPosition(c.cam), c.at.x, c.at.y, c.at.z);
    }
}

TEST_F(Importer, CameraViewsUseTheFileCameras) {
    const TZynMathVector start = CameraPosition(camera);
    // A is at (1, 2, 3) with bank 10, near 2 and far 50. Its stored position (1, 3, -2) follows
    // the same y and z swap as the vertices.
    Import(File({Object("A", Camera(1, 2, 3, 0, 0, 0, 10, 2, 50)), Object("B", Camera(4, 5, 6, 0, 0, 0, 0, 1, 9))}));
    ASSERT_EQ(importer->CameraCount(), 2);
    const T3DSCameraData* a = importer->GetCameraData(0);
    EXPECT_EQ(a->Name, "A");
    ExpectVector(a->Position, 1, 3, -2);
    EXPECT_DOUBLE_EQ(a->Bank, 10);
    EXPECT_DOUBLE_EQ(a->ViewNear, 2);
    EXPECT_DOUBLE_EQ(a->ViewFar, 50);
    // There are two cameras, so indices 0 and 1 are valid and 2 returns nullptr.
    EXPECT_EQ(importer->GetCameraData(2), nullptr);
    // Without a layout slot 0 becomes a view through the first camera; the camera waits.
    EXPECT_EQ(importer->GetViewportData(0)->ViewType, 0xFFFF);
    EXPECT_EQ(importer->GetViewportData(0)->CameraName, "A");
    // The import leaves the camera at start. Only the explicit SetCameraViewport below moves it to
    // A.
    ExpectVector(CameraPosition(camera), start.x, start.y, start.z);
    importer->SetCameraViewport();
    ExpectVector(CameraPosition(camera), 1, 3, -2);
    EXPECT_FLOAT_EQ(camera->ViewNear(), 2);
    EXPECT_FLOAT_EQ(camera->ViewFar(), 50);

    // Slot choice: vpViewportN is slot N whatever the default; unknown names, cleared slots and
    // a zero width leave the camera where it is.
    T3DSViewportData* slot4 = importer->GetViewportData(4);
    slot4->ViewType = 0xFFFF;
    slot4->CameraName = "B";
    importer->SetDefaultViewport(0);
    importer->ActiveViewport = vpViewport4;
    importer->SetCameraViewport();
    ExpectVector(CameraPosition(camera), 4, 6, -5);
    // Camera names are matched with case. Unlike the material groups, b does not find B.
    slot4->CameraName = "b";
    importer->GetViewportData(3)->ViewType = 1;
    importer->GetViewportData(3)->Width = 0;
    // Slot 4 now names no known camera, slot 1 was cleared by the import, and slot 3 has a width
    // of 0. In each of these cases the camera stays at B's (4, 6, -5).
    for (TZynViewportID id : {vpViewport4, vpViewport1, vpViewport3}) {
        importer->ActiveViewport = id;
        importer->SetCameraViewport();
        ExpectVector(CameraPosition(camera), 4, 6, -5);
    }
    importer->ActiveViewport = vpAutomatic;
    importer->SetDefaultViewport(4);
    EXPECT_EQ(importer->DefaultViewport(), 4);
    importer->SetDefaultViewport(0);
    // Only defaults 0 to 4 are accepted, so the default stays 0, and vpAutomatic uses slot 0,
    // which is the view through A.
    importer->SetDefaultViewport(9);  // ignored
    importer->SetCameraViewport();
    ExpectVector(CameraPosition(camera), 1, 3, -2);
}

// ---------------------------------------------------------------------------------------------
// Progress, state and Clear

TEST_F(Importer, ProgressIsReportedAtEveryHundredThousandBytesAndEndsAtOne) {
    Mesh big;
    // 20000 vertices take far more than 100000 bytes, so reading the mesh crosses several progress
    // thresholds.
    for (int i = 0; i < 20000; ++i) big.xyz.insert(big.xyz.end(), {float(i), 0, float(i % 7)});
    big.groups.push_back({"M", {}});
    // This makes 6666 faces, all in group M. Their smoothing words cycle through five single bits.
    for (uint16_t i = 0; i + 2 < 20000; i += 3) {
        big.groups[0].second.push_back(static_cast<uint16_t>(big.faces.size()));
        big.smoothing.push_back(1u << (i % 5));
        big.faces.push_back({i, uint16_t(i + 1), uint16_t(i + 2)});
    }
    View top;
    top.type = 1;
    const std::string bytes = File({Material("M"), Object("Big", big.Build()), Layout(0).Add(ViewRecord(top)).Add(ViewRecord(top))});
    std::vector<std::pair<double, std::string>> reports;
    // The handler only records each report. The checks run after the import has ended.
    importer->OnProgress = TZynProgressEvent([&](double p, const std::string& text) { reports.push_back({p, text}); });
    Import(bytes);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[0], (std::pair<double, std::string>{0, "Loading Materials..."}));
    EXPECT_EQ(reports[1], (std::pair<double, std::string>{0, "Loading Objects..."}));
    // The first two reports are the fixed stage starts at 0. After them comes about one report per
    // 100000 bytes of file, plus the closing report at exactly 1; the bounds allow one crossing
    // more or less.
    const size_t crossings = bytes.size() / 100000;
    EXPECT_GE(reports.size(), 2 + crossings - 1);
    EXPECT_LE(reports.size(), 2 + crossings + 1);  // and the closing 1
    // Every report after the stage starts must be higher than the one before it, so the first
    // crossing must already be above 0.
    for (size_t i = 2; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, "Loading Objects...");
        EXPECT_GT(reports[i].first, reports[i - 1].first);
        EXPECT_LE(reports[i].first, 1.0);
    }
    EXPECT_EQ(reports.back().first, 1.0);
    // The test expects StepTotal to be the file's length less 16 bytes.
    EXPECT_EQ(importer->StepTotal, static_cast<int32_t>(bytes.size() - 6 - 10));
}

TEST_F(Importer, ANestedImportOrClearDoesNothing) {
    Save(Path("other.3ds"), File({Object("Other", Cube().Build())}));
    int nested = 0;
    // While the import runs, Loading() is true. The nested LoadFromFile and Clear must then leave
    // the running import alone, so the result is still only the sample scene.
    importer->OnProgress = TZynProgressEvent([&](double, const std::string&) {
        EXPECT_TRUE(importer->Loading());
        importer->LoadFromFile(Path("other.3ds"));
        importer->Clear();
        ++nested;
    });
    Import(SampleScene());
    EXPECT_GT(nested, 0);
    EXPECT_FALSE(importer->Loading());
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0]->ObjectName, "Cube");
    EXPECT_EQ(InAnchor<TZynMaterial>().size(), 2u);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
}

TEST_F(Importer, AProgressHandlerThatFreesTheImporterFreesItOnceTheImportHasEnded) {
    const TFreeWatch importerFreed(importer);
    // The handler frees the importer in the middle of the import. The free takes effect only after
    // the import has ended, and the mesh is still delivered. From here on the fixture's importer
    // pointer is not used again; Meshes reads the object node only.
    importer->OnProgress = TZynProgressEvent([this](double, const std::string&) { importer->Free(); });
    Import(SampleScene());
    EXPECT_TRUE(importerFreed.Freed());
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0]->ObjectName, "Cube");
}

// A progress handler that frees the node imported into ends the import, with a message, at the
// first report (no material read yet) and at the second (materials read, no mesh yet).
TEST_F(Importer, AProgressHandlerThatFreesTheObjectNodeStopsTheImport) {
    for (const int report : {0, 1}) {
        SCOPED_TRACE(report);
        auto* node = new TZynNode(&owner);
        const TFreeWatch nodeFreed(node);
        importer->SetObjectNode(node);
        int reports = 0;
        importer->OnProgress = TZynProgressEvent([&](double, const std::string&) {
            // Report 0 comes before any material is read, and report 1 comes after the materials
            // but before any mesh.
            if (reports++ == report) node->Free();
        });
        Import(SampleScene());
        EXPECT_TRUE(nodeFreed.Freed());
        // After the node is freed, the importer's ObjectNode returns null and the stop message
        // names the file.
        EXPECT_EQ(importer->ObjectNode(), nullptr);
        EXPECT_EQ(LastMessage(), " Error: Load of " + Path("scene.3ds") + " stopped: the object it was read into was freed.");
        EXPECT_FALSE(importer->Loading());
    }
    // Restores a live node and shows that the same importer still imports normally afterwards.
    importer->OnProgress = nullptr;
    importer->SetObjectNode(objects);
    Import(SampleScene());
    EXPECT_EQ(Meshes().size(), 1u);
}

// Handlers that free, or empty, what the import made or works on: each is whole until the import
// has ended, which reads on as before; what was freed is gone afterwards.
TEST_F(Importer, HandlersThatFreeWhatTheImportWorksOnLetItEndFirst) {
    int reports = 0;
    importer->OnProgress = TZynProgressEvent([&](double, const std::string&) {
        // This is the second report, which comes after the materials have been read. Red stays
        // whole until the import ends, so the mesh is still built with Red's faces in an array of
        // their own.
        if (reports++ == 1) objects->Anchor()->GetItems(0)->Free();  // the material "Red"
    });
    Import(SampleScene());
    ASSERT_EQ(Meshes().size(), 1u);
    ASSERT_EQ(InAnchor<TZynMaterial>().size(), 1u);
    EXPECT_EQ(InAnchor<TZynMaterial>()[0]->ColorDiffuse()->Color(), 0xFF0000);  // "Blue"
    // After the import Red is gone, so the array that held Red's faces has no material left.
    EXPECT_EQ(Meshes()[0]->GetPrimitive(0)->Material(), nullptr);  // the "Red" faces had it
    EXPECT_EQ(Meshes()[0]->GetPrimitive(1)->Material(), InAnchor<TZynMaterial>()[0]);
    EXPECT_EQ(ItemsOf<TZynLight>(lights).size(), 3u);

    // The message list's handler frees the light node as a light is read, and empties the object
    // node between a transparent mesh and an opaque one.
    importer->OnProgress = nullptr;
    const TFreeWatch lightsFreed(lights);
    // Reacts to each new message line. It frees the light node when the Lamp line appears, and
    // empties the object node when E's mesh line appears.
    importer->Messages.OnChange = [this](TObject*) {
        const std::string last = importer->Messages.Count() ? importer->Messages[importer->Messages.Count() - 1] : "";
        if (last.find("Lamp: Loading light") != std::string::npos) lights->Free();
        if (last.find("E: Loading triangle mesh") != std::string::npos) objects->Clear();
    };
    Chunk glass = Material("Glass").Add(Chunk(0xA050).Add(PercentWord(50)));
    Import(File({glass, Object("B", Cube({"Glass"}).Build()), Object("E", Cube().Build()),
                 Object("Lamp", Light(0, 0, 10, Color24(255, 255, 200)))}));
    EXPECT_TRUE(lightsFreed.Freed());
    std::vector<std::string> order;
    for (TZynPrimitiveObj* m : Meshes()) order.push_back(m->ObjectName);
    // B was read before the clear and does not come back, even though transparent meshes are
    // placed last. E is the only mesh.
    EXPECT_EQ(order, (std::vector<std::string>{"E"}));
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
}

TEST_F(Importer, ACameraWhoseChangeHandlerFreesItIsPlacedBeforeItGoes) {
    const TFreeWatch cameraFreed(camera);
    // Every change to the camera frees it. The import must finish placing the camera and then
    // clear its own reference to it, as Camera() returning null shows.
    camera->OnChange = [this](TObject*) { camera->Free(); };
    Import(SampleScene());
    EXPECT_TRUE(cameraFreed.Freed());
    EXPECT_EQ(importer->Camera(), nullptr);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
}

TEST_F(Importer, AnUnreadableFileRaisesAndLeavesThePreviousImport) {
    Import(SampleScene());
    const auto before = Messages();
    // A file that cannot be opened raises EFOpenError. It leaves the previous import's meshes,
    // lights and messages in place.
    EXPECT_THROW(importer->LoadFromFile(Path("missing.3ds")), vcl::EFOpenError);
    EXPECT_FALSE(importer->Loading());
    EXPECT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(ItemsOf<TZynLight>(lights).size(), 3u);
    EXPECT_EQ(Messages(), before);
}

TEST_F(Importer, ClearEmptiesTheTargetsAndRecordsButKeepsTheDefaultViewport) {
    // A child added by hand before the import must also be removed by Clear.
    objects->Add(new TZynNode(objects));  // whatever the node held goes too
    Import(SampleScene());
    importer->SetDefaultViewport(3);
    importer->Clear();
    EXPECT_EQ(objects->Count(), 0);
    EXPECT_EQ(objects->Anchor(), nullptr);
    EXPECT_EQ(lights->Count(), 0);
    EXPECT_EQ(importer->Messages.Count(), 0);
    EXPECT_EQ(importer->CameraCount(), 0);
    EXPECT_EQ(importer->GetViewportData(0)->ViewType, 0);
    EXPECT_EQ(importer->PointTotal(), 0);
    EXPECT_EQ(importer->MaterialNames().Count(), 0);
    EXPECT_EQ(importer->DefaultViewport(), 3);
}

TEST_F(Importer, FilesThatAreNo3DSFilesOrHaveNoNode) {
    // A file whose top chunk is 0x3D3D, and an empty file, are both refused as not being 3DS
    // files.
    Import(Chunk(0x3D3D).Bytes());
    const std::string file = "\"" + Path("scene.3ds") + "\"";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"     Loading file " + file,
                                                    "Critical: File " + file + " is no valid 3DS file"}));
    Import("");
    EXPECT_EQ(LastMessage(), "Critical: File " + file + " is no valid 3DS file");
    // A top chunk of 0x4D4D with nothing inside gives only the loading line.
    Import(Chunk(0x4D4D).Bytes());  // no editor chunk: nothing more
    EXPECT_EQ(Messages().size(), 1u);

    importer->SetObjectNode(nullptr);
    Import(SampleScene());
    EXPECT_EQ(LastMessage(), "Critical: No ObjectNode assigned");
    // Without a node the file is not even opened: a missing one raises nothing.
    const std::string missing = Path("missing.3ds");
    // Without an object node the file is never opened. A file that does not exist therefore raises
    // nothing and produces only the two message lines.
    EXPECT_NO_THROW(importer->LoadFromFile(missing));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"     Loading file \"" + missing + "\"",
                                                    "Critical: No ObjectNode assigned"}));
}

TEST(ImporterSaving, BothImportersRefuseToSave) {
    vcl::TComponent owner(nullptr);
    // Both importers share the exchange base class, and both are expected to refuse SaveToFile
    // with the same message pattern.
    TZynCustomExchange* importers[] = {new TZyn3DS(&owner), new TZynDXFImport(&owner)};
    const std::string path = std::filesystem::temp_directory_path() / "zyn_importer_never_written";
    for (TZynCustomExchange* importer : importers) {
        try {
            importer->SaveToFile(path);
            ADD_FAILURE() << importer->ClassName() << " saved";
        } catch (const vcl::EInvalidOperation& e) {
            EXPECT_EQ(std::string(e.what()), importer->ClassName() + " only imports files; it cannot save them.");
        }
        // The refusal must happen before any file is created.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The published settings are written to a form even at their construction values, in order.
TEST(Importer3dsForm, PublishedSettingsAreWrittenInTheirOrder) {
    vcl::TComponent owner(nullptr);
    auto* importer = new TZyn3DS(&owner);
    importer->SetName("Probe");
    const std::string text = vcl::WriteComponentToText(importer);
    size_t at = 0;
    // Each line is searched for from where the previous line was found, so the lines must appear
    // in this order.
    for (const char* line : {"ActiveViewport = vpAutomatic",
                              "Actions = [acSmoothSplit, acSmoothMerge, acTextures, acCameras, acLights, acTriangles]"}) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        // When a line is missing, the search point stays where it was, so the remaining lines are
        // still checked.
        at = found == std::string::npos ? at : found;
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged files

// Damaged variants of one scene: a material and a cube, with one piece of the tree broken.
struct Damage {
    // The case name, which also names the fuzz seed file. reason holds the text expected in the
    // final error line.
    const char* what;
    std::string bytes;
    const char* reason;
};

std::vector<Damage> DamagedScenes() {
    const Chunk material = Material("Red");
    const Chunk cube = Cube({"Red"}).Build();  // kids: 0x4110, 0x4140, 0x4120 (0x4130, 0x4150)
    // Copies the material and the cube, builds the file, and hands the material chunk and the mesh
    // chunk to change. In the tree that Main builds here, kids[1] holds the material and then the
    // object, and the object's first kid is the mesh.
    auto with = [&](auto change) {
        Chunk m = material, c = cube;
        Chunk main = Main({m, Object("Cube", c)});
        change(main.kids[1].kids[0], main.kids[1].kids[1].kids[0]);
        return main.Bytes();
    };
    const std::string good = with([](Chunk&, Chunk&) {});
    return {
        {"length below 6", with([](Chunk&, Chunk& mesh) { mesh.kids[0].Claim(3); }), "the chunk length is below 6"},
        {"length past the parent", with([](Chunk&, Chunk& mesh) { mesh.kids[0].Claim(100000); }),
         "the chunk reaches past its parent"},
        {"truncated file", good.substr(0, good.size() - 40), "the smoothing words exceed the chunk"},
        {"vertex count", with([](Chunk&, Chunk& mesh) { mesh.kids[0].data[0] = mesh.kids[0].data[1] = '\xFF'; }),
         "the vertex count exceeds the chunk"},
        {"texture coordinate count", with([](Chunk&, Chunk& mesh) { mesh.kids[1].data[1] = '\x10'; }),
         "the texture coordinate count exceeds the chunk"},
        {"face count", with([](Chunk&, Chunk& mesh) { mesh.kids[2].data[1] = '\x7F'; }),
         "the face count exceeds the chunk"},
        {"group count", with([](Chunk&, Chunk& mesh) { mesh.kids[2].kids[0].data[4] = '\x7F'; }),
         "the face count exceeds the chunk"},
        {"smoothing words", with([](Chunk&, Chunk& mesh) { mesh.kids[2].kids[1].data.resize(20); }),
         "the smoothing words exceed the chunk"},
        {"unterminated name", with([](Chunk& m, Chunk&) { m.kids[0].data.pop_back(); }),
         "a name has no terminating zero"},
        {"header cut",
         with([](Chunk&, Chunk& mesh) {
             // The smoothing chunk claims two bytes less than it holds. The two bytes left over at
             // the end of its parent are too few for a sub-chunk header.
             Chunk& smoothing = mesh.kids[2].kids[1];
             smoothing.Claim(static_cast<uint32_t>(smoothing.Size() - 2));
         }),
         "a sub-chunk header runs past the chunk's end"},
    };
}

// Damage that is mended: one warning, and the import reads on.
const std::string kNaN("\x00\x00\xC0\x7F", 4), kInfinity("\x00\x00\x80\x7F", 4);

std::string NonFiniteScene() {
    // The camera chunk's last float, the lens, is kNaN.
    Chunk camera = Chunk(0x4700).Vec(0, -10, 0).Vec(0, 0, 0).Float(0).Raw(kNaN);  // the lens
    Mesh m;
    m.xyz = {5, 5, 5, 1, 0, 0, 0, 1, 0};
    m.faces = {{0, 1, 2}};
    Chunk mesh = m.Build();
    // The vertex data begins with a 2-byte count, so bytes 2 to 9 hold vertex 0's x and y. Vertex
    // 0 is (5, 5, 5) in the file; its x and y then read as 0, giving (0, 0, 5), which becomes (0,
    // 5, 0) after the y and z swap.
    mesh.kids[0].data.replace(2, 4, kNaN).replace(6, 4, kInfinity);  // vertex 0: x and y
    View top;
    top.type = 1;
    Chunk view = ViewRecord(top);
    // The record's bytes from 14 on hold the zoom, which is replaced by kNaN.
    view.data.replace(14, 4, kNaN);  // the zoom
    return File({Material("M").Add(TextureMap("none.gif").Add(Chunk(0xA354).Raw(kInfinity))),
                 Object("Cam", camera), Object("Tri", mesh), Layout(0).Add(view)});
}

std::string ClaimingScene() {
    Chunk main = Main({Material("Red"), Object("A", Cube({"Red"}).Build())});
    // The top chunk claims 0xFFFFFFF0 bytes, which is 4294967280, far more than the file holds.
    return main.Claim(0xFFFFFFF0u).Bytes();
}

std::string CutScene() {
    // Cutting 40 bytes from the end lands inside object B's mesh.
    const std::string whole = File({Material("Red"), Object("A", Cube({"Red"}).Build()), Object("B", Cube().Build())});
    return whole.substr(0, whole.size() - 40);
}

std::string MissingVertexScene() {
    Mesh m;
    m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Face 1 names vertex 9 and face 3 names vertex 4, while the mesh has only four vertices. Both
    // faces are skipped, and only the first is named in the warning.
    m.faces = {{0, 1, 2}, {1, 9, 2}, {1, 3, 2}, {4, 0, 1}};
    m.smoothing = {1, 2, 1, 2};
    return File({Object("A", m.Build()), Object("B", m.Build())});
}

std::vector<std::string> Warnings(const std::vector<std::string>& messages) {
    std::vector<std::string> found;
    for (const std::string& m : messages)
        if (m.rfind("  Warning: ", 0) == 0) found.push_back(m.substr(11));
    return found;
}

TEST_F(Importer, NumbersThatAreNotFiniteReadAsTheirDefaultsWithOneWarningPerChunk) {
    Import(NonFiniteScene());
    const auto warnings = Warnings(Messages());
    ASSERT_EQ(warnings.size(), 4u);
    // This is the order in which the chunks are read: the material with its map, the camera, the
    // mesh vertices and the view record. Each chunk gives one warning, however many of its numbers
    // are not finite.
    const char* chunks[] = {"A354", "4700", "4110", "7012"};  // in reading order
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(warnings[i].rfind(std::string("3DS chunk ") + chunks[i] + " at offset ", 0), 0u) << warnings[i];
        EXPECT_NE(warnings[i].find(": a number is not finite and reads as its default."), std::string::npos);
    }
    // The 2 objects are the camera and the mesh. The mesh keeps all 3 of its points and its
    // triangle, since the numbers that were not finite were replaced rather than dropped.
    EXPECT_TRUE(HasMessage("     Objects loaded: 2 objects, 3 points, 1 triangles"));
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
    ASSERT_NE(OnlyMesh(), nullptr);
    ExpectVector(OnlyMesh()->Points()->GetVector(0, 0), 0, 5, 0);
    // The infinite map scale reads as its default of 1, just as the NaN zoom reads as 1.
    EXPECT_FLOAT_EQ(InAnchor<TZynTexture>()[0]->Transformation()->Scale()->X(), 1);
    EXPECT_EQ(importer->CameraCount(), 1);
    EXPECT_DOUBLE_EQ(importer->GetViewportData(0)->Zoom, 1);
}

TEST_F(Importer, AFileShorterThanItsChunksClaimIsReadAsFarAsItHolds) {
    const std::string claiming = ClaimingScene();
    Import(claiming);
    // The claimed size is reduced to what the file holds, with a warning, and everything inside is
    // read.
    EXPECT_EQ(Warnings(Messages()),
              std::vector<std::string>{"3DS chunk 4D4D at offset 0: the chunk claims 4294967280 bytes but the file holds " +
                                       std::to_string(claiming.size()) + "; what the file holds is read."});
    EXPECT_EQ(Meshes().size(), 1u);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);

    // Cut inside the second mesh: the material and the first mesh stay; the import stops at the cut.
    Import(CutScene());
    // The cut file gives a single warning. It keeps what was read before the cut and ends with an
    // error line.
    EXPECT_EQ(Warnings(Messages()).size(), 1u);
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0]->ObjectName, "A");
    EXPECT_EQ(InAnchor<TZynMaterial>().size(), 1u);
    EXPECT_EQ(LastMessage().rfind(" Error: 3DS chunk ", 0), 0u) << LastMessage();
}

TEST_F(Importer, FacesNamingMissingVerticesAreSkippedWithOneWarningPerMesh) {
    Import(MissingVertexScene());
    const auto warnings = Warnings(Messages());
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::string& w : warnings)
        EXPECT_NE(w.find(": face 1 names vertex 9 of 4; such faces of the mesh are skipped."), std::string::npos) << w;
    ASSERT_EQ(Meshes().size(), 2u);
    for (TZynPrimitiveObj* mesh : Meshes()) {
        ASSERT_EQ(mesh->GetPrimitiveCount(), 1);
        const TZynPrimitiveArray* faces = mesh->GetPrimitive(0);
        ASSERT_EQ(faces->Count(), 6);
        // What is left is faces 0 and 2, which gives the indices 0, 1, 2, 1, 3, 2.
        for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(faces->GetIndices(k), std::vector<int32_t>({0, 1, 2, 1, 3, 2})[size_t(k)]);
        EXPECT_EQ(mesh->Points()->Count(), 4);  // the skipped faces' smoothing word made no copies
    }
    // Two faces are kept in each of the two meshes, so the total is 4.
    EXPECT_EQ(importer->TriangleTotal(), 4);
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
}

TEST_F(Importer, DamagedFilesEndTheImportWithAMessage) {
    for (const Damage& d : DamagedScenes()) {
        Import(d.bytes);
        EXPECT_NE(LastMessage().find(d.reason), std::string::npos) << d.what << ": " << LastMessage();
        EXPECT_EQ(LastMessage().rfind(" Error: 3DS chunk ", 0), 0u) << d.what;
        // The error is reached after the cube's mesh has been partly read, and that partial mesh
        // must be dropped.
        EXPECT_TRUE(Meshes().empty()) << d.what;  // the mesh read in part is not kept
    }
    // Unknown chunks are skipped by their length however deep they nest.
    Import(File({Object("Deep", Nested(0x1234, 100000)), Object("Cube", Cube().Build())}));
    EXPECT_NE(LastMessage().find("loaded successfully"), std::string::npos);
    EXPECT_EQ(Meshes().size(), 1u);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The fuzz target's seed corpus (tests/fuzz/corpus/importer3ds) comes from these trees:
//   ZYN_3DS_CORPUS=tests/fuzz/corpus/importer3ds build/asan/tests/library_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WritesTheFuzzSeeds'
TEST(Importer3dsCorpus, DISABLED_WritesTheFuzzSeeds) {
    // The test writes only when the environment variable names a folder, and fails otherwise.
    const char* folder = std::getenv("ZYN_3DS_CORPUS");
    ASSERT_NE(folder, nullptr);
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        Save(std::string(folder) + "/" + name + ".3ds", bytes);
    };
    write("sample", SampleScene());
    write("sample-gif-texture", SampleScene("brick.gif"));
    Mesh plain = Cube();
    // This cube has no smoothing words and no texture coordinates, so the seed covers meshes
    // without them.
    plain.smoothing.clear();
    plain.uv.clear();
    write("cube-plain", File({Object("Cube", plain.Build())}));
    Chunk map = TextureMap("x.JPG");
    map.Add(Chunk(0xA354).Float(2)).Add(Chunk(0xA358).Float(1)).Add(Chunk(0xA35C).Float(1));
    write("materials", File({Material("Glass").Add(Chunk(0xA050).Add(PercentFloat(0.5f))).Add(Chunk(0xA085)),
                             Material("Map").Add(map).Add(Chunk(0xA040).Add(PercentFloat(0.3f))),
                             Object("A", Cube({"Glass", "Map", "Missing"}).Build())}));
    View user;
    user.type = 7;
    user.h = 0.5f;
    user.v = 0.25f;
    // Layout 2 holds only 0x7011 records, which covers the fallback that reads them.
    write("layout-7011", File({Object("C", Camera(1, 2, 3, 0, 0, 0, 5, 1, 10)),
                               Layout(2).Add(ViewRecord(user, 0x7011)).Add(ViewRecord(user, 0x7011))}));
    write("cameras", File({Object("A", Camera(1, 2, 3, 0, 0, 0, 5, 1, 10)), Object("B", Camera(0, 0, 9, 0, 0, 0, 0, 0, 0))}));
    std::vector<Chunk> many;
    // Nine spot lights, one more than the eight that are accepted.
    for (int i = 0; i < 9; ++i) many.push_back(Object("L" + std::to_string(i), SpotLight(1, 2, float(i), 0, 0, 0, 40)));
    write("lights", File(many));
    write("mended-not-finite", NonFiniteScene());
    write("mended-claim-past-the-file", ClaimingScene());
    write("mended-cut-file", CutScene());
    write("mended-missing-vertex", MissingVertexScene());
    Chunk flood = TextureMap("input.3ds");  // names the input itself: found, and no picture
    // A texture map naming 200 textures, alternating between the input file itself and a gif that
    // does not exist.
    for (int i = 0; i < 200; ++i) flood.Add(Chunk(0xA300).Str(i % 2 ? "input.3ds" : "missing.gif"));
    write("texture-name-flood", File({Material("M").Add(flood)}));
    for (const Damage& d : DamagedScenes()) {
        std::string name = d.what;
        // Spaces in the case name become dashes in the seed file name.
        for (char& c : name)
            if (c == ' ') c = '-';
        write("damaged-" + name, d.bytes);
    }
}
