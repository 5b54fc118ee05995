// The DXF importer: splitting the text into groups, extents and scale, layers and their
// meshes, every entity reader, blocks and their references, messages, progress, and drawings
// that are broken or hostile.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Zyndxfimport.h"
#include "Zynexchange.h"
#include "Zynstartup.h"
#include "support/RenderProbe.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"
#include "support/FreeWatch.h"

using namespace zyn;
namespace fs = std::filesystem;

namespace {

using Group = std::pair<int, std::string>;
using Groups = std::vector<Group>;

// A drawing as text: each group a code line and a value line.
std::string Text(const Groups& groups, const char* lineEnd = "\r\n") {
    std::string text;
    for (const auto& [code, value] : groups) text += std::to_string(code) + lineEnd + value + lineEnd;
    return text;
}

Groups Section(const std::string& name, const Groups& body) {
    Groups g{{0, "SECTION"}, {2, name}};
    g.insert(g.end(), body.begin(), body.end());
    g.push_back({0, "ENDSEC"});
    return g;
}

Groups Drawing(const Groups& entities, const Groups& blocks = {}, const Groups& header = {}) {
    Groups g;
    auto append = [&g](const Groups& part) { g.insert(g.end(), part.begin(), part.end()); };
    if (!header.empty()) append(Section("HEADER", header));
    if (!blocks.empty()) append(Section("BLOCKS", blocks));
    append(Section("ENTITIES", entities));
    g.push_back({0, "EOF"});
    return g;
}

Groups Line(const std::string& layer, double x0, double y0, double z0, double x1, double y1, double z1) {
    return {{0, "LINE"}, {8, layer},
            {10, std::to_string(x0)}, {20, std::to_string(y0)}, {30, std::to_string(z0)},
            {11, std::to_string(x1)}, {21, std::to_string(y1)}, {31, std::to_string(z1)}};
}

Groups Join(std::initializer_list<Groups> parts) {
    Groups g;
    for (const Groups& p : parts) g.insert(g.end(), p.begin(), p.end());
    return g;
}

// A message line as the message list holds it for a level.
std::string Msg(int level, const std::string& text) {
    const char* prefix = level == 10 ? " Error:" : level == 20 ? "  Warning:" : level == 30 ? "   Hint:" : "    ";
    return std::string(prefix) + " " + text;
}

// A directory of the running test's own, removed with everything in it afterwards.
struct ScratchDir {
    ScratchDir()
        : path(fs::temp_directory_path() / ("zyn_dxf_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path path;
};

class DxfImport : public ::testing::Test {
protected:
    void SetUp() override {
        ZynInitialize();
        node = new TZynNode(&owner);
        node->ObjectName = "Objects";
        importer = new TZynDXFImport(&owner);
        importer->SetObjectNode(node);
    }

    std::string Write(const std::string& text) {
        const std::string path = (dir / ("drawing" + std::to_string(files++) + ".dxf")).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void Import(const Groups& groups) { importer->LoadFromFile(Write(Text(groups))); }

    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (int i = 0; i < importer->Messages.Count(); ++i) lines.push_back(importer->Messages[i]);
        return lines;
    }
    bool HasMessage(const std::string& line) const {
        for (const std::string& m : Messages())
            if (m == line) return true;
        return false;
    }
    TZynPrimitiveObj* Mesh(const std::string& name, TZynNode* in = nullptr) const {
        return dynamic_cast<TZynPrimitiveObj*>((in ? in : node)->FindItem(name));
    }
    static TZynMathVector Vertex(TZynPrimitiveObj* mesh, int i) { return mesh->Points()->GetVector(i, 0); }
    static std::vector<int32_t> Indices(TZynPrimitiveArray* a) {
        return std::vector<int32_t>(a->Indices(), a->Indices() + a->Count());
    }

    ScratchDir scratch;
    const fs::path& dir = scratch.path;
    TComponent owner{nullptr};
    TZynNode* node = nullptr;
    TZynDXFImport* importer = nullptr;
    int files = 0;
};

void ExpectNear(const TZynMathVector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

} // namespace

TEST_F(DxfImport, AnEmptyDrawingReportsItsKeysDimensionsAndScale) {
    Import({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
    const std::vector<std::string> expected{
        Msg(40, "8 Key(s) found"), Msg(40, "Dimensions: 0.00 0.00 0.00"),
        Msg(40, "SetOptimalScale to 0.00 0.00 0.00"), Msg(40, "0 Layers found"),
        Msg(40, "0 SubItems"), Msg(40, "0 AnchorItems")};
    EXPECT_EQ(Messages(), expected);
    TZynScale* s = node->Transformation()->Scale();
    EXPECT_EQ(s->X(), 1.0f);
    EXPECT_EQ(s->Y(), 1.0f);
    EXPECT_EQ(s->Z(), 1.0f);
    EXPECT_FALSE(importer->ScalesFound);
}

TEST_F(DxfImport, GroupsSplitAlikeForEveryLineEndAndCodeLinesAreChecked) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        TZynDXFImport split(nullptr);
        const std::string text = Text(Join({Line("0", 0, 0, 0, 1, 2, 3), {{0, "EOF"}}}), end);
        split.ParseStructure(text.c_str(), text.size());
        ASSERT_EQ(split.getcount(), 9) << "line end " << int(end[0]);
        EXPECT_EQ(split.getkey(1), 8);
        EXPECT_EQ(split.getstr(1), "0");
        EXPECT_EQ(split.getkey(8), 0);
        EXPECT_EQ(split.getstr(8), "EOF");

        // A zero byte ends the text, wherever it stands.
        for (size_t cut : {size_t(5), size_t(70), text.size() - 1}) {
            std::string cutText = text;
            cutText[cut] = '\0';
            TZynDXFImport part(nullptr);
            part.ParseStructure(cutText.c_str(), cutText.size());
            TZynDXFImport whole(nullptr);
            whole.ParseStructure(text.c_str(), cut);
            ASSERT_EQ(part.KeyCount(), whole.KeyCount()) << cut;
            for (int32_t g = 0; g < part.getcount(); ++g) EXPECT_EQ(part.getstr(g), whole.getstr(g));
        }
    }

    TZynDXFImport split(nullptr);
    // "1 0" is code 10; "-1" and "1x" are refused and the line after each is read as a code
    // line; a code beyond 32 bits is refused too; a final code without value is no group.
    const std::string text = "1 0\n  2.5 \n-1\n20\n7\n1x\n30\n9\n99999999999\n0\nEND\n40";
    split.ParseStructure(text.c_str(), text.size());
    ASSERT_EQ(split.getcount(), 4);
    EXPECT_EQ(split.getkey(0), 10);
    EXPECT_EQ(split.getstr(0), "  2.5 ");
    EXPECT_EQ(split.getkey(1), 20);
    EXPECT_EQ(split.getkey(2), 30);
    EXPECT_EQ(split.getkey(3), 0);
    EXPECT_EQ(split.KeyCount(), 9);
    const std::vector<std::string> expected{Msg(10, "Invalid Line 2 ; Number expected->Ignored."),
                                            Msg(10, "Invalid Line 4 ; Number expected->Ignored."),
                                            Msg(10, "Invalid Line 6 ; Number expected->Ignored.")};
    std::vector<std::string> got;
    for (int i = 0; i < split.Messages.Count(); ++i) got.push_back(split.Messages[i]);
    EXPECT_EQ(got, expected);
}

TEST_F(DxfImport, GroupsBuiltByHandAreSearchedAndReadLikeSplitOnes) {
    TZynDXFImport groups(nullptr);
    const std::string text = "0\nSECTION\n2\nENTITIES\n";
    groups.ParseStructure(text.c_str(), text.size());
    // Appended after the split text: a code, then its value (only Length bytes are taken).
    ASSERT_TRUE(groups.AddKey(10, false));
    groups.addstr("2.5 and more", 3);
    EXPECT_FALSE(groups.AddKey(-1, false));
    ASSERT_TRUE(groups.AddKey(8, false));
    const std::string layer(150000, 'L');  // past a growth step of the buffer
    groups.addstr(layer.data(), layer.size());
    ASSERT_TRUE(groups.AddKey(0, false));
    groups.addstr("EOF", 3);

    ASSERT_EQ(groups.getcount(), 5);
    EXPECT_EQ(groups.getstr(0), "SECTION");
    EXPECT_EQ(groups.getstr(1), "ENTITIES");
    EXPECT_EQ(groups.getkey(2), 10);
    EXPECT_EQ(groups.getstr(2), "2.5");
    EXPECT_EQ(groups.FloatOf(2), 2.5);
    EXPECT_EQ(groups.getstr(3), layer);
    EXPECT_TRUE(groups.FindnrbyValue("EOF", 0, -1, 0));
    EXPECT_EQ(groups.FoundIndex, 4);
    groups.setoptimalsize();
    EXPECT_EQ(groups.getstr(3), layer);
    EXPECT_EQ(groups.getstr(4), "EOF");

    groups.cleararrays();
    EXPECT_EQ(groups.getcount(), 0);
    groups.AddKey(0, false);
    groups.addstr("SECTION", 7);
    EXPECT_EQ(groups.getstr(0), "SECTION");
}

TEST_F(DxfImport, HeaderExtentsScaleTheDrawingToAUnitCube) {
    const Groups header{{9, "$EXTMIN"}, {10, "-5"}, {20, "0"}, {30, "0"},
                        {9, "$EXTMAX"}, {10, "5"}, {20, "2"}, {30, "1"}};
    Import(Drawing(Line("0", 0, 0, 0, 1, 1, 1), {}, header));
    EXPECT_TRUE(HasMessage(Msg(40, "Dimensions: 10.00 2.00 1.00")));
    EXPECT_TRUE(importer->ScalesFound);
    for (const std::string& m : Messages()) EXPECT_EQ(m.find("SetOptimalScale"), std::string::npos);
    EXPECT_FLOAT_EQ(node->Transformation()->Scale()->X(), 0.1f);
    EXPECT_FLOAT_EQ(node->Transformation()->Scale()->Z(), 0.1f);
}

TEST_F(DxfImport, WithoutUsableExtentsTheCoordinatesGiveTheScale) {
    // Coordinates between 10 and 12: the extents include the origin, so the size is 12.
    Import(Drawing(Line("0", 10, 10, 10, 12, 11, 11)));
    EXPECT_TRUE(HasMessage(Msg(40, "SetOptimalScale to 12.00 11.00 11.00")));
    EXPECT_FLOAT_EQ(node->Transformation()->Scale()->X(), 1.0f / 12);

    // Reversed extents would give a negative scale: they are reported and not used.
    importer->Messages.Clear();
    const Groups reversed{{9, "$EXTMIN"}, {10, "5"}, {20, "5"}, {30, "5"},
                          {9, "$EXTMAX"}, {10, "-5"}, {20, "-5"}, {30, "-5"}};
    Import(Drawing(Line("0", 0, 0, 0, 4, 0, 0), {}, reversed));
    EXPECT_FALSE(importer->ScalesFound);
    EXPECT_TRUE(HasMessage(Msg(20, "The drawing extents are reversed or invalid; the drawing is scaled to its coordinates.")));
    EXPECT_GT(node->Transformation()->Scale()->X(), 0.0f);
}

TEST_F(DxfImport, LinesOfALayerShareOneMeshAndOneArray) {
    Import(Drawing(Join({Line("WALLS", 0, 0, 0, 1, 2, 3), Line("WALLS", 4, 5, 6, 7, 8, 9),
                         Line("0", 0, 0, 0, 1, 1, 1)})));
    TZynPrimitiveObj* walls = Mesh("WALLSObjects");
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->Color()->Color(), ColorArray[0]);
    EXPECT_EQ(walls->StoreMode, smAll);
    EXPECT_TRUE(walls->Inited);
    ASSERT_EQ(walls->GetPrimitiveCount(), 1);
    EXPECT_EQ(walls->GetPrimitive(0)->Type(), uint32_t(GL_LINES));
    EXPECT_EQ(Indices(walls->GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2, 3}));
    ExpectNear(Vertex(walls, 1), 1, 2, 3);
    // Point colours are the layer colour: red in the low byte.
    EXPECT_FLOAT_EQ(walls->Points()->GetValues(0, 0, 3), 128 / 255.0f);
    EXPECT_FLOAT_EQ(walls->Points()->GetValues(0, 2, 3), 0.0f);

    TZynPrimitiveObj* zero = Mesh("0Objects");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->Color()->Color(), ColorArray[1]);
    EXPECT_TRUE(HasMessage(Msg(40, "2 Layers found")));

    // A second import finds the layer's mesh among the node's items and adds to it.
    Import(Drawing(Line("WALLS", 0, 0, 0, 1, 1, 1)));
    EXPECT_EQ(node->Count(), 2);
    EXPECT_EQ(walls->Points()->Count(), 6);
}

TEST_F(DxfImport, AProgressHandlerThatFreesTheImporterFreesItOnceTheImportHasEnded) {
    const std::string file = Write(Text(Drawing(Join({Line("WALLS", 0, 0, 0, 1, 2, 3), Line("0", 0, 0, 0, 1, 1, 1)}))));
    const TFreeWatch importerFreed(importer);
    importer->OnProgress = [this](double, const std::string&) { importer->Free(); };
    importer->LoadFromFile(file);
    EXPECT_TRUE(importerFreed.Freed());
    EXPECT_NE(Mesh("WALLSObjects"), nullptr);
    EXPECT_NE(Mesh("0Objects"), nullptr);
}

TEST_F(DxfImport, ArcsAndCirclesRunFromTheEndAngleBackToTheStart) {
    const Groups circle{{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "2"}};
    const Groups quarter{{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "0"}, {51, "90"}};
    const Groups wrapped{{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "270"}, {51, "90"}};
    const Groups equal{{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "45"}, {51, "45"}};
    const Groups noCentre{{0, "ARC"}, {8, "0"}, {40, "1"}};
    Import(Drawing(Join({circle, quarter, wrapped, equal, noCentre})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPrimitiveCount(), 5);  // a new strip for every arc
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mesh->GetPrimitive(i)->Type(), uint32_t(GL_LINE_STRIP));
    EXPECT_EQ(mesh->GetPrimitive(0)->Count(), 31);
    ExpectNear(Vertex(mesh, 0), 3, 1, 0);
    ExpectNear(Vertex(mesh, 15), -1, 1, 0);
    ExpectNear(Vertex(mesh, 30), 3, 1, 0);
    ExpectNear(Vertex(mesh, 31), 0, 1, 0);
    ExpectNear(Vertex(mesh, 61), 1, 0, 0);
    // 270 to 90: half a turn from 90 back through 0 to -90.
    ExpectNear(Vertex(mesh, 62), 0, 1, 0);
    ExpectNear(Vertex(mesh, 62 + 15), 1, 0, 0);
    ExpectNear(Vertex(mesh, 62 + 30), 0, -1, 0);
    // Equal start and end angles: a full turn from 45 degrees back to 45 degrees.
    const double h = std::sqrt(0.5);
    ExpectNear(Vertex(mesh, 93), h, h, 0);
    ExpectNear(Vertex(mesh, 93 + 15), -h, -h, 0);
    ExpectNear(Vertex(mesh, 93 + 30), h, h, 0);
    EXPECT_EQ(mesh->GetPrimitive(4)->Count(), 0);
}

TEST_F(DxfImport, FacesDropARepeatedCornerAndWeldTheirCorners) {
    auto face = [](std::vector<std::array<double, 3>> corners) {
        Groups g{{0, "3DFACE"}, {8, "0"}};
        for (size_t k = 0; k < corners.size(); ++k)
            for (int a = 0; a < 3; ++a) g.push_back({10 * (a + 1) + int(k), std::to_string(corners[k][a])});
        return g;
    };
    Import(Drawing(Join({face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}),
                         face({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}),
                         face({{5, 5, 5}, {6, 6, 6}}),
                         face({{0, 0, 2}, {1, 0, 2}, {1, 0, 2}, {1, 1, 2}})})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    TZynPrimitiveArray* triangles = mesh->GetPrimitiveArray(GL_TRIANGLES);
    TZynPrimitiveArray* quads = mesh->GetPrimitiveArray(GL_QUADS);
    ASSERT_TRUE(triangles && quads);
    // The last face repeats its second corner as its third: a triangle of its other corners.
    EXPECT_EQ(Indices(triangles), (std::vector<int32_t>{0, 1, 2, 9, 10, 11}));
    EXPECT_EQ(Indices(quads), (std::vector<int32_t>{3, 4, 5, 6}));
    ExpectNear(Vertex(mesh, 11), 1, 1, 2);
    EXPECT_EQ(mesh->Points()->Count(), 12);  // the two-corner face keeps its points, unindexed
    EXPECT_TRUE(mesh->Points()->Defined(daFlag));
    const uint8_t flags = mesh->Points()->PointFlags()[4];
    EXPECT_EQ(flags & ((1 << pfShareNormal) | (1 << pfWeld)), (1 << pfShareNormal) | (1 << pfWeld));
}

namespace {

Groups VertexRecord(double x, double y, double z, int flags = 0, const std::string& layer = "0") {
    return {{0, "VERTEX"}, {8, layer}, {10, std::to_string(x)}, {20, std::to_string(y)},
            {30, std::to_string(z)}, {70, std::to_string(flags)}};
}

Groups Polyline(int flags, const Groups& records, int colour = -1, bool seqend = true) {
    Groups g{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, std::to_string(flags)}};
    if (colour >= 0) g.push_back({62, std::to_string(colour)});
    g.insert(g.end(), records.begin(), records.end());
    if (seqend) g.insert(g.end(), {{0, "SEQEND"}, {8, "0"}});
    return g;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(DxfImport, PolylinesChooseTheirArrayByVertexCount) {
    const Groups five = Join({VertexRecord(0, 0, 0), VertexRecord(1, 0, 0), VertexRecord(1, 1, 0), VertexRecord(0, 1, 0), VertexRecord(0, 2, 0)});
    const Groups three = Join({VertexRecord(0, 0, 1), VertexRecord(1, 0, 1), VertexRecord(1, 1, 1)});
    Import(Drawing(Join({Polyline(1, five, 11), Polyline(0, three), Polyline(0, three), Polyline(16, five)})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPrimitiveCount(), 3);
    EXPECT_EQ(mesh->GetPrimitive(0)->Type(), uint32_t(GL_LINE_LOOP));
    EXPECT_EQ(Indices(mesh->GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(mesh->GetPrimitive(1)->Type(), uint32_t(GL_TRIANGLES));
    EXPECT_EQ(Indices(mesh->GetPrimitive(1)), (std::vector<int32_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(mesh->GetPrimitive(2)->Type(), uint32_t(GL_POLYGON));
    // Colour number 11 is (255, 144, 144).
    EXPECT_FLOAT_EQ(mesh->Points()->GetValues(0, 0, 3), 1.0f);
    EXPECT_FLOAT_EQ(mesh->Points()->GetValues(0, 1, 3), 144 / 255.0f);
    EXPECT_FLOAT_EQ(mesh->Points()->GetValues(5, 2, 3), mesh->Color()->GetParams()[2]);
}

TEST_F(DxfImport, PolyfacesIndexTheirVertexRecordsAndCheckTheFaceNumbers) {
    const Groups records = Join({VertexRecord(0, 0, 0, 192), VertexRecord(1, 0, 0, 192), VertexRecord(1, 1, 0, 192),
                                 VertexRecord(0, 1, 0, 192),
                                 {{0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"},
                                  {71, "1"}, {72, "2"}, {73, "-3"}},
                                 {{0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"},
                                  {71, "1"}, {72, "9"}, {73, "-2147483648"}, {74, "4"}}});
    Import(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), Polyline(64, records)})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Points()->Count(), 2 + 4);
    EXPECT_EQ(Indices(mesh->GetPrimitiveArray(GL_TRIANGLES)), (std::vector<int32_t>{2, 3, 4}));
    // Face numbers beyond the polyline's vertices are left out and reported.
    EXPECT_EQ(Indices(mesh->GetPrimitiveArray(GL_QUADS)), (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(HasMessage(Msg(20, "Face vertex 9 of a polyline is out of range.")));
}

TEST_F(DxfImport, TwoDimensionalVerticesTakeTheNegatedElevation) {
    const Groups records{{0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "2"}, {0, "VERTEX"}, {8, "0"}, {10, "3"}, {20, "4"}};
    Groups poly{{0, "POLYLINE"}, {8, "0"}, {30, "5"}, {70, "0"}};
    poly.insert(poly.end(), records.begin(), records.end());
    poly.insert(poly.end(), {{0, "SEQEND"}});
    Import(Drawing(Join({poly, Line("0", 7, 7, 7, 8, 8, 8)})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    ExpectNear(Vertex(mesh, 0), 1, 2, -5);
    ExpectNear(Vertex(mesh, 1), 3, 4, -5);
    // A SEQEND without further groups still lets the next entity be read.
    ASSERT_EQ(mesh->Points()->Count(), 4);
    ExpectNear(Vertex(mesh, 2), 7, 7, 7);
}

TEST_F(DxfImport, APolylineWithoutSeqendEndsAtTheNextEntity) {
    const Groups records = Join({VertexRecord(0, 0, 0), VertexRecord(1, 0, 0), VertexRecord(2, 0, 0), VertexRecord(3, 0, 0), VertexRecord(4, 0, 0)});
    Import(Drawing(Join({Polyline(0, records, -1, false), Line("0", 9, 9, 9, 8, 8, 8)})));
    TZynPrimitiveObj* mesh = Mesh("0Objects");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Points()->Count(), 7);
    EXPECT_TRUE(HasMessage(Msg(20, "POLYLINE without SEQEND.")));
    EXPECT_EQ(Indices(mesh->GetPrimitiveArray(GL_LINES)), (std::vector<int32_t>{5, 6}));
}

TEST_F(DxfImport, InsertsLinkTheirBlockWithTheFilesTransformation) {
    const Groups blocks = Join({{{0, "BLOCK"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}},
                                Line("0", 0, 0, 0, 1, 0, 0),
                                {{0, "ENDBLK"}},
                                {{0, "BLOCK"}, {8, "0"}, {2, "EMPTY"}, {0, "ENDBLK"}}});
    const Groups inserts{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "2"}, {20, "3"}, {30, "4"}, {41, "2"},
                         {0, "INSERT"}, {8, "L"}, {2, "B"}, {50, "30"},
                         {0, "INSERT"}, {8, "0"}, {2, "MISSING"}};
    Import(Drawing(inserts, blocks));

    TZynAnchor* anchor = node->Anchor();
    ASSERT_NE(anchor, nullptr);
    auto* block = dynamic_cast<TZynNode*>(anchor->FindItem("B"));
    ASSERT_NE(block, nullptr);
    EXPECT_NE(Mesh("0B", block), nullptr);
    EXPECT_TRUE(HasMessage(Msg(30, "Blocknode EMPTY has no Items.")));

    ASSERT_EQ(node->Count(), 2);  // the missing block adds nothing
    auto* first = dynamic_cast<TZynNode*>(node->GetItems(0));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->ObjectName.rfind("0_#", 0), 0u);
    const int number = std::stoi(first->ObjectName.substr(3));
    EXPECT_EQ(first->Tag() + 1, number);
    ASSERT_EQ(first->Count(), 1);
    EXPECT_EQ(first->GetItems(0), block);
    EXPECT_TRUE(first->IsIndirect(0));
    TZynTransformation* t = first->Transformation();
    EXPECT_EQ(t->Order(), toScaTraRot);
    EXPECT_FLOAT_EQ(t->Scale()->X(), 2);
    EXPECT_FLOAT_EQ(t->Scale()->Y(), 1);
    EXPECT_FLOAT_EQ(t->Translation()->X(), -2);
    EXPECT_FLOAT_EQ(t->Translation()->Y(), -3);
    EXPECT_FLOAT_EQ(t->Translation()->Z(), 4);

    auto* second = dynamic_cast<TZynNode*>(node->GetItems(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ObjectName, "L_#" + std::to_string(number + 2));
    EXPECT_EQ(second->Transformation()->Order(), toTraScaRot);
    EXPECT_FLOAT_EQ(second->Transformation()->Rotation()->Z(), 30);
    EXPECT_EQ(second->Transformation()->Rotation()->Order(), roXYZ);
}

TEST_F(DxfImport, BlocksThatInsertThemselvesAreRefusedAndDeepNestingIsCut) {
    Groups blocks = Join({{{0, "BLOCK"}, {2, "SELF"}, {0, "INSERT"}, {8, "0"}, {2, "SELF"}, {0, "ENDBLK"}},
                          {{0, "BLOCK"}, {2, "A"}, {0, "INSERT"}, {8, "0"}, {2, "B"}, {0, "ENDBLK"}},
                          {{0, "BLOCK"}, {2, "B"}, {0, "INSERT"}, {8, "0"}, {2, "A"}, {0, "ENDBLK"}}});
    // A chain of blocks, each inserting the next.
    const int chain = 3 * TZynDXFImport::MaxBlockDepth;
    for (int i = 0; i < chain; ++i) {
        blocks.insert(blocks.end(), {{0, "BLOCK"}, {2, "C" + std::to_string(i)}});
        if (i + 1 < chain) blocks.insert(blocks.end(), {{0, "INSERT"}, {8, "0"}, {2, "C" + std::to_string(i + 1)}});
        else blocks = Join({blocks, Line("0", 0, 0, 0, 1, 1, 1)});
        blocks.push_back({0, "ENDBLK"});
    }
    Import(Drawing({{0, "INSERT"}, {8, "0"}, {2, "C0"}}, blocks));
    EXPECT_TRUE(HasMessage(Msg(10, "Insert of block SELF refused: Can not create a link to myself.")));
    EXPECT_TRUE(HasMessage(Msg(10, "Insert of block A refused: Can not create a link to myself.")));

    // The scene below the drawing stays within the nesting bound.
    std::function<int(TZynNode*)> height = [&](TZynNode* n) {
        int h = 1;
        for (int i = 0; i < n->Count(); ++i)
            if (auto* c = dynamic_cast<TZynNode*>(n->GetItems(i))) h = std::max(h, 1 + height(c));
        return h;
    };
    EXPECT_LE(height(node), TZynDXFImport::MaxBlockDepth + 2);
    bool cut = false;
    for (const std::string& m : Messages()) cut = cut || m.find("nested too deeply") != std::string::npos;
    EXPECT_TRUE(cut);
}

namespace {

Groups Block(const std::string& name, const Groups& body) {
    return Join({{{0, "BLOCK"}, {2, name}}, body, {{0, "ENDBLK"}}});
}

Groups Inserts(const std::string& block, int count) {
    Groups g;
    for (int i = 0; i < count; ++i) g.insert(g.end(), {{0, "INSERT"}, {8, "0"}, {2, block}});
    return g;
}

void Append(Groups& g, const Groups& part) { g.insert(g.end(), part.begin(), part.end()); }

// Block i inserts block i + 1 Copies times, for i < Length; the last block holds a line.
Groups BlockChain(const std::string& prefix, int Length, int Copies) {
    Groups g;
    for (int i = 0; i < Length; ++i)
        Append(g, Block(prefix + std::to_string(i), Inserts(prefix + std::to_string(i + 1), Copies)));
    Append(g, Block(prefix + std::to_string(Length), Line("0", 0, 0, 0, 1, 1, 1)));
    return g;
}

// Links reached from Node, once for every path to each; each node is counted once.
int64_t LinksBelow(TZynNode* Node, std::unordered_map<TZynNode*, int64_t>& Known) {
    if (auto k = Known.find(Node); k != Known.end()) return k->second;
    int64_t links = 0;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i)))
            links = std::min<int64_t>(links + LinksBelow(child, Known) + (Node->IsIndirect(i) ? 1 : 0), INT64_MAX / 4);
    return Known[Node] = links;
}

// The drawing and the block nodes in its anchor.
std::vector<TZynNode*> DrawingAndBlocks(TZynNode* Drawing) {
    std::vector<TZynNode*> nodes{Drawing};
    TZynAnchor* anchor = Drawing->GetAnchor();
    for (int32_t i = 0; i < anchor->Count(); ++i)
        if (auto* block = dynamic_cast<TZynNode*>(anchor->GetItems(i))) nodes.push_back(block);
    return nodes;
}

// The block instances of the scene: the links below the drawing and below every block.
int64_t BlockInstances(TZynNode* Drawing) {
    std::unordered_map<TZynNode*, int64_t> known;
    int64_t instances = 0;
    for (TZynNode* n : DrawingAndBlocks(Drawing)) instances += LinksBelow(n, known);
    return instances;
}

// Height of the scene below Node (1 for a node without child nodes), links followed.
int32_t HeightBelow(TZynNode* Node, std::unordered_map<TZynNode*, int32_t>& Known) {
    if (auto k = Known.find(Node); k != Known.end()) return k->second;
    int32_t h = 1;
    for (int32_t i = 0; i < Node->Count(); ++i)
        if (auto* child = dynamic_cast<TZynNode*>(Node->GetItems(i))) h = std::max(h, 1 + HeightBelow(child, Known));
    return Known[Node] = h;
}

// The largest height below the drawing and below its blocks.
int32_t SceneHeight(TZynNode* Drawing) {
    std::unordered_map<TZynNode*, int32_t> known;
    int32_t height = 0;
    for (TZynNode* n : DrawingAndBlocks(Drawing)) height = std::max(height, HeightBelow(n, known));
    return height;
}

} // namespace

TEST_F(DxfImport, AnImportDrivenByHandReadsBlocksAndTheirReferences) {
    // The steps of LoadFromFile called one by one: split a text, then execute.
    const std::string text = Text(Drawing(Inserts("A", 2), Join({Block("A", Inserts("B", 1)), Block("B", Line("0", 0, 0, 0, 1, 1, 1))})));
    importer->ParseStructure(text.c_str(), text.size());
    importer->execute(node);
    EXPECT_EQ(node->Count(), 2);
    EXPECT_EQ(BlockInstances(node), 2 * 2 + 1);
}

TEST_F(DxfImport, ImportsDrivenByHandKeepNothingOfTheLastOne) {
    // The second import by hand finds none of the meshes the first one made, which were freed
    // in between: it makes its layer's mesh anew.
    const std::string text = Text(Drawing(Line("0", 0, 0, 0, 1, 1, 1)));
    for (int round = 0; round < 2; ++round) {
        node->Clear();
        importer->ParseStructure(text.c_str(), text.size());
        importer->execute(node);
        ASSERT_EQ(node->Count(), 1);
    }
}

TEST_F(DxfImport, AFreeThatWaitedForAnImportByHandMayThrowAsItEnds) {
    // The node's handler frees the layer's mesh as it comes in (it waits for the import to end)
    // and refuses to hear it leave: the import by hand raises that as it ends.
    const std::string text = Text(Drawing(Line("0", 0, 0, 0, 1, 1, 1)));
    importer->ParseStructure(text.c_str(), text.size());
    bool refuse = true;
    node->OnItemNotification = [&](TComponent* item, TOperation op) {
        if (op == opInsert && item && node->IndexOf(dynamic_cast<TZynRender*>(item)) >= 0) item->Free();
        if (op == opRemove && std::exchange(refuse, false)) throw EComponentError("refused");
    };
    EXPECT_THROW(importer->execute(node), EComponentError);
    node->OnItemNotification = nullptr;
}

TEST_F(DxfImport, TheBlockBoundsHoldHoweverTheReadingStops) {
    // P and Q insert each other, Q also a chain of 17 doubling blocks; R inserts P. A LINE whose
    // x is no number raises the conversion error when it is read: in a block Z after the others,
    // or in R after its references.
    const Groups nan{{0, "LINE"}, {8, "0"}, {10, "nan"}, {20, "0"}, {30, "0"}};
    const Groups ring = Join({Block("P", Inserts("Q", 1)), Block("Q", Join({Inserts("P", 1), Inserts("B0", 1)})),
                              BlockChain("B", 16, 2)});
    struct Case {
        const char* what;
        Groups blocks;
        Groups entities;
        bool raises;  // the reading stops at the bad number, else at the bound or its end
    };
    const std::vector<Case> cases{
        {"R inserts P 1000 times, then Z", Join({ring, Block("R", Inserts("P", 1000)), Block("Z", nan)}),
         Inserts("R", 1), false},
        {"R inserts P 3 times, then its bad line", Join({ring, Block("R", Join({Inserts("P", 3), nan}))}),
         Inserts("R", 1), true},
        {"a chain of 1400 single references, then Z", Join({BlockChain("C", 1400, 1), Block("Z", nan)}),
         Inserts("C0", 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->Clear();
        node->GetAnchor()->Clear();
        bool raised = false;
        try {
            Import(Drawing(c.entities, c.blocks));
        } catch (const EConvertError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_LE(BlockInstances(node), TZynDXFImport::MaxBlockInstances);
        EXPECT_LE(SceneHeight(node), TZynDXFImport::MaxBlockDepth + 2);
        EXPECT_GT(BlockInstances(node), 0);
    }
}

TEST_F(DxfImport, ABlockWithoutEndblkEndsAtTheNextBlockOrTheSectionsEnd) {
    // Each case lists its blocks in file order, with whether each has an ENDBLK. Every block
    // holds one line on its own layer; the ENTITIES section after them one more.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> blocks;
    };
    std::vector<Case> cases{{"the first of two", {{"A", false}, {"B", true}}},
                            {"the last, before ENDSEC", {{"A", true}, {"C", false}}},
                            {"every one of many", {}}};
    for (int i = 0; i < 300; ++i) cases.back().blocks.push_back({"M" + std::to_string(i), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Groups blocks;
        std::vector<std::string> expected;
        for (const auto& [name, ended] : c.blocks) {
            Append(blocks, Join({{{0, "BLOCK"}, {2, name}}, Line("L" + name, 0, 0, 0, 1, 1, 1)}));
            if (ended) blocks.push_back({0, "ENDBLK"});
            else expected.push_back(Msg(20, "Block " + name + " has no ENDBLK."));
        }
        node->Clear();
        node->GetAnchor()->Clear();
        importer->LoadFromFile(Write(Text(Drawing(Line("E", 0, 0, 0, 1, 1, 1), blocks))));
        // One warning for each block without ENDBLK, and each block read once: no block takes
        // in the BLOCK groups after it or the entities.
        std::vector<std::string> warnings;
        for (const std::string& m : Messages())
            if (m.find("Warning:") != std::string::npos) warnings.push_back(m);
        EXPECT_EQ(warnings, expected);
        for (const auto& [name, ended] : c.blocks) {
            auto* block = dynamic_cast<TZynNode*>(node->GetAnchor()->FindItem(name));
            ASSERT_NE(block, nullptr) << name;
            ASSERT_EQ(block->Count(), 1) << name;
            EXPECT_EQ(block->GetItems(0)->ObjectName, "L" + name + name);
        }
        ASSERT_EQ(node->Count(), 1);
        EXPECT_EQ(node->GetItems(0)->ObjectName, "EObjects");
    }
}

TEST_F(DxfImport, BlockReferencesStopAtTheInstanceBoundAndTheTotalsCountEveryPath) {
    // Block i inserts block i + 1 twice, 60 deep: 2^60 paths. Nesting ends C0's chain at C31
    // (which keeps no reference to C32), so C1 holds 2^31 - 2 instances: C0, read first, passes
    // the bound with its first reference, and nothing is inserted at all.
    Import(Drawing(Inserts("C0", 1), BlockChain("C", 60, 2)));
    EXPECT_TRUE(HasMessage(Msg(10, "Block C1 would take the drawing beyond 1000000 block instances; the import stops here.")));
    EXPECT_EQ(node->Count(), 0);
    EXPECT_EQ(BlockInstances(node), 0);

    // X and Y insert each other, and Y a chain of 17 doubling blocks (131070 instances). X comes
    // first, so Y's reference back to X, which would close the ring, is refused. Z's fourth
    // reference to X passes the bound and is dropped with the rest.
    Groups ring = Join({Block("X", Inserts("Y", 1)), Block("Y", Join({Inserts("X", 1), Inserts("B0", 1)})),
                        BlockChain("B", 16, 2), Block("Z", Inserts("X", 10))});
    node->Clear();
    importer->LoadFromFile(Write(Text(Drawing({}, ring))));
    EXPECT_TRUE(HasMessage(Msg(10, "Insert of block X refused: Can not create a link to myself.")));
    EXPECT_TRUE(HasMessage(Msg(10, "Block X would take the drawing beyond 1000000 block instances; the import stops here.")));
    auto* z = dynamic_cast<TZynNode*>(node->GetAnchor()->FindItem("Z"));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Count(), 3);

    // Block W holds 2400 layer meshes, block M inserts W 30 times, block T inserts M 30 times:
    // as blocks they count 30 and 930 instances, and each reference to T 931. The drawing's
    // 1074th reference to T passes the bound; what came before stays, what comes after is not
    // read.
    // The blocks count alike whether they come before or after the blocks they insert.
    Groups wide;
    for (int i = 0; i < 2400; ++i) Append(wide, Line("L" + std::to_string(i), 0, 0, 0, 1, 1, 1));
    const Groups w = Block("W", wide), m = Block("M", Inserts("W", 30)), t = Block("T", Inserts("M", 30));
    for (const Groups& blocks : {Join({w, m, t}), Join({t, m, w})}) {
        node->Clear();
        node->GetAnchor()->Clear();
        importer->LoadFromFile(Write(Text(Drawing(Join({Inserts("T", 1100), Line("AFTER", 0, 0, 0, 1, 1, 1)}), blocks))));
        EXPECT_TRUE(HasMessage(Msg(10, "Block T would take the drawing beyond 1000000 block instances; the import stops here.")));
        EXPECT_EQ(node->Count(), 1073);
        EXPECT_EQ(Mesh("AFTERObjects"), nullptr);
        // 1073 * 900 * 2400 meshes through the references, (1 + 30 + 900) * 2400 in the blocks.
        EXPECT_TRUE(HasMessage(Msg(40, "2319914400 SubItems")));
        EXPECT_TRUE(HasMessage(Msg(40, "2234400 AnchorItems")));
        EXPECT_EQ(BlockInstances(node), 1073 * 931 + 930 + 30);
    }
}

TEST_F(DxfImport, BlocksAreReadInTheFilesOrderForLayersAndMessages) {
    // Block Q (inserting P) stands before block P: Q's layer comes first, whatever Q inserts,
    // then P's, then the drawing's; each layer's colour follows its place.
    const Groups blocks = Join({Block("Q", Join({Line("LQ", 0, 0, 0, 1, 1, 1), {{0, "TQ"}}, Inserts("P", 1)})),
                                Block("P", Join({Line("LP", 0, 0, 0, 1, 1, 1), {{0, "TP"}}}))});
    Import(Drawing(Join({Line("LE", 0, 0, 0, 1, 1, 1), Inserts("Q", 1)}), blocks));
    ASSERT_EQ(importer->Layers.Count(), 3);
    const struct {
        const char* layer;
        const char* block;  // nullptr: the drawing
    } layers[] = {{"LQQ", "Q"}, {"LPP", "P"}, {"LEObjects", nullptr}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(layers[i].layer);
        EXPECT_EQ(importer->Layers[i], layers[i].layer);
        TZynNode* in = layers[i].block ? dynamic_cast<TZynNode*>(node->GetAnchor()->FindItem(layers[i].block)) : node;
        ASSERT_NE(in, nullptr);
        TZynPrimitiveObj* mesh = Mesh(layers[i].layer, in);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Color()->Color(), ColorArray[i]);
    }
    std::vector<std::string> unparsed;
    for (const std::string& m : Messages())
        if (m.find("is not parsed") != std::string::npos) unparsed.push_back(m);
    EXPECT_EQ(unparsed, (std::vector<std::string>{Msg(20, "Section TQ is not parsed."), Msg(20, "Section TP is not parsed.")}));
}

TEST_F(DxfImport, TheNestingBoundRefusesTheReferencesTheFilesOrderMeetsDeepest) {
    // Blocks D0, D1, ... each insert the next, defined after it; the drawing inserts D0. Read in
    // the file's order, a block keeps the budget of the first block to reach it: D31 cannot take
    // D32 (each reference nests two levels), and D32 starts a chain of its own.
    const struct {
        int blocks;
        std::vector<std::string> refused;
    } cases[] = {{40, {"D32"}}, {70, {"D32", "D64"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        node->Clear();
        node->GetAnchor()->Clear();
        Import(Drawing(Inserts("D0", 1), BlockChain("D", c.blocks - 1, 1)));
        std::vector<std::string> expected, refused;
        for (const std::string& name : c.refused)
            expected.push_back(Msg(10, "Block " + name + " is nested too deeply; a reference to it is dropped."));
        for (const std::string& m : Messages())
            if (m.find("nested too deeply") != std::string::npos) refused.push_back(m);
        EXPECT_EQ(refused, expected);
        auto* d31 = dynamic_cast<TZynNode*>(node->GetAnchor()->FindItem("D31"));
        ASSERT_NE(d31, nullptr);
        EXPECT_EQ(d31->Count(), 0);
        EXPECT_TRUE(HasMessage(Msg(30, "Blocknode D31 has no Items.")));
        EXPECT_EQ(SceneHeight(node), 2 + TZynDXFImport::MaxBlockDepth - 1);  // the drawing, its reference and D0's 63 levels
    }
}

TEST_F(DxfImport, ARefusedReferenceUsesUpItsNumbers) {
    // Block S inserts itself, and the drawing inserts S: the refused reference draws two numbers
    // as a made one does, so the drawing's reference takes the fourth after the import begins.
    const std::string corpus = std::string(ZYN_FIXTURES_DIR) + "/../fuzz/corpus/dxf/selfinsert.dxf";
    const int32_t before = getunifiedId();
    importer->LoadFromFile(corpus);
    EXPECT_TRUE(HasMessage(Msg(10, "Insert of block S refused: Can not create a link to myself.")));
    ASSERT_EQ(node->Count(), 1);
    EXPECT_EQ(node->GetItems(0)->ObjectName, "_#" + std::to_string(before + 4));
    EXPECT_EQ(node->GetItems(0)->Tag(), before + 3);
}

namespace {

// G with Numbers added to its first INSERT of Block (after the block's name).
Groups WithNumbers(Groups g, const std::string& Block, const Groups& Numbers) {
    for (size_t i = 1; i < g.size(); ++i)
        if (g[i] == Group{2, Block} && g[i - 1].first == 8) {
            g.insert(g.begin() + std::ptrdiff_t(i) + 1, Numbers.begin(), Numbers.end());
            return g;
        }
    ADD_FAILURE() << "no INSERT of " << Block;
    return g;
}

// The line (counted from 1) that holds the value of the first such group of G.
int ValueLine(const Groups& g, const Group& group) {
    return 2 * int(std::find(g.begin(), g.end(), group) - g.begin()) + 2;
}

} // namespace

TEST_F(DxfImport, ARefusedReferenceReadsItsNumbersAsAnyInsertDoes) {
    // Each kind of refused reference, beside a line from (0,0,0) to (1,1,0); the refused INSERT
    // places its block at x = 40 with the direction (0,0,3): both enter the extents. A reference
    // that the instance bound refuses stops the import before the drawing's line.
    const Groups line = Line("0", 0, 0, 0, 1, 1, 0);
    const struct {
        const char* what;
        Groups blocks, entities;
        std::string refused;  // the block whose first INSERT is refused, and its message
        std::string message;
        std::string scale;
    } cases[] = {
        {"a block inserting itself", Block("S", Inserts("S", 1)), line, "S",
         "Insert of block S refused: Can not create a link to myself.", "40.00 1.00 3.00"},
        {"a ring of two blocks", Join({Block("P", Inserts("Q", 1)), Block("Q", Inserts("P", 1))}), line, "P",
         "Insert of block P refused: Can not create a link to myself.", "40.00 1.00 3.00"},
        {"the nesting bound", BlockChain("D", 39, 1), Join({Inserts("D0", 1), line}), "D32",
         "Block D32 is nested too deeply; a reference to it is dropped.", "40.00 1.00 3.00"},
        {"the instance bound", BlockChain("C", 60, 2), Join({Inserts("C0", 1), line}), "C1",
         "Block C1 would take the drawing beyond 1000000 block instances; the import stops here.",
         "40.00 0.00 3.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node->Clear();
        node->GetAnchor()->Clear();
        Import(Drawing(c.entities, WithNumbers(c.blocks, c.refused, {{10, "40"}, {230, "3"}})));
        EXPECT_TRUE(HasMessage(Msg(10, c.message)));
        EXPECT_TRUE(HasMessage(Msg(40, "SetOptimalScale to " + c.scale)));

        // A number that cannot be read raises before the reference is refused, naming its line.
        node->Clear();
        node->GetAnchor()->Clear();
        const Groups drawing = Drawing(c.entities, WithNumbers(c.blocks, c.refused, {{41, "2"}, {10, "4O"}}));
        try {
            Import(drawing);
            ADD_FAILURE() << "4O read as a number";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'4O' is not a valid floating point value (line " +
                                                 std::to_string(ValueLine(drawing, {10, "4O"})) + ", group code 10)");
        }
        EXPECT_FALSE(HasMessage(Msg(10, c.message)));
    }
}

TEST_F(DxfImport, AnEntityWhoseNumberCannotBeReadLeavesNothingOfItself) {
    // Each entity on its own layer fails at its last number: nothing of it stays, neither the
    // points read before (a line's first point), nor an array, a mesh, a layer or a reference.
    const Groups bad{{10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "x"}};
    const struct {
        const char* what;
        Groups entity;
    } cases[] = {
        {"line", Join({{{0, "LINE"}, {8, "BAD"}}, bad})},
        {"arc", {{0, "ARC"}, {8, "BAD"}, {40, "1"}, {10, "0"}, {20, "y"}}},
        {"face", Join({{{0, "3DFACE"}, {8, "BAD"}}, bad})},
        {"polyline", Join({{{0, "POLYLINE"}, {8, "BAD"}, {70, "0"}}, VertexRecord(0, 0, 0, 0, "BAD"),
                           {{0, "VERTEX"}, {8, "BAD"}, {10, "z"}}, {{0, "SEQEND"}}})},
        {"insert", {{0, "INSERT"}, {8, "BAD"}, {2, "B"}, {41, "2"}, {42, "w"}}},
    };
    const Groups block = Block("B", Line("0", 0, 0, 0, 1, 1, 1));
    Import(Drawing(Line("0", 0, 0, 0, 1, 1, 1), block));
    const int components = node->ComponentCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node->Clear();
        node->GetAnchor()->Clear();
        EXPECT_THROW(Import(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), c.entity}), block)), EConvertError);
        ASSERT_EQ(node->Count(), 1);
        TZynPrimitiveObj* mesh = Mesh("0Objects");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Points()->Count(), 2);
        EXPECT_EQ(mesh->GetPrimitiveCount(), 1);
        EXPECT_EQ(importer->Layers.IndexOf("BADObjects"), -1);
        EXPECT_EQ(node->ComponentCount(), components);  // no reference node left unplaced either
    }
}

TEST_F(DxfImport, AFileTooLargeForItsOffsetsIsRefused) {
    // A sparse file: no disk space is used.
    const std::string path = (dir / "huge.dxf").string();
    std::ofstream(path, std::ios::binary) << Text(Drawing(Line("0", 0, 0, 0, 1, 1, 1)));
    fs::resize_file(path, uint64_t(TZynDXFImport::MaxFileSize) + 1);
    importer->LoadFromFile(path);
    const std::vector<std::string> expected{
        Msg(10, path + " has 2147483647 bytes; drawings of more than 2147483646 bytes are not read.")};
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(node->Count(), 0);

    Import(Drawing(Line("0", 0, 0, 0, 1, 1, 1)));  // the importer is ready again
    EXPECT_NE(Mesh("0Objects"), nullptr);
}

TEST_F(DxfImport, UnknownEntitiesAreReportedAndSolidsAccepted) {
    Import(Drawing({{0, "TEXT"}, {8, "0"}, {1, "hello"}, {0, "SOLID"}, {8, "0"}, {10, "0"}}));
    EXPECT_TRUE(HasMessage(Msg(20, "Section TEXT is not parsed.")));
    for (const std::string& m : Messages()) EXPECT_EQ(m.find("SOLID"), std::string::npos);
}

TEST_F(DxfImport, FailuresLeaveTheImporterReadyAndKeepWhatWasMade) {
    EXPECT_THROW(importer->LoadFromFile((dir / "missing.dxf").string()), EFOpenError);

    // A malformed number names its line and group code.
    const struct {
        Groups entity;
        std::string message;
    } numbers[] = {
        {{{0, "LINE"}, {8, "0"}, {10, "nan"}}, "'nan' is not a valid floating point value (line 26, group code 10)"},
        {{{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "abc"}}, "'abc' is not a valid floating point value (line 28, group code 20)"},
        {{{0, "POLYLINE"}, {8, "0"}, {62, "7x"}}, "'7x' is not a valid integer value (line 26, group code 62)"},
    };
    for (const auto& [entity, message] : numbers) {
        // The bad value is the value line of group 12: Section's two groups and the line's eight
        // come before the entity's head and layer.
        try {
            Import(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), entity})));
            ADD_FAILURE() << message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_NE(Mesh("0Objects"), nullptr);  // the first line stays
    }
    // Line numbers count the dropped code lines too.
    try {
        importer->LoadFromFile(Write("0\nSECTION\n2\nENTITIES\n-1\n0\nLINE\n8\n0\n10\ninf\n0\nENDSEC\n0\nEOF\n"));
        ADD_FAILURE() << "inf read as a number";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'inf' is not a valid floating point value (line 11, group code 10)");
    }

    Import(Drawing(Line("X", 0, 0, 0, 1, 1, 1)));
    EXPECT_NE(Mesh("XObjects"), nullptr);
}

TEST_F(DxfImport, ValuesReadAsTheClassLibraryReadsThem) {
    // Plain decimals are read in place; every other text must give what StrToFloat and StrToInt
    // give, or fail as they do.
    const char* texts[] = {"0", "-0", "7", "-12.25", "0.1", "1.", ".5", "-.5", "  3.25", "3.25  ", "\t4",
                           "+5", "1e5", "2.5E-3", "0.0000000000000000000001", "12345678901234567",
                           "9007199254740993", "123456789012345678901", "1.7976931348623157e308", "1e400",
                           "1e-400", "-", ".", "", " ", "1 2", "5x", "$1F", "0x10", "2147483647",
                           "-2147483648", "2147483648", "  -42", "-42 ", "007"};
    for (const char* value : texts) {
        const std::string text = std::string("10\n") + value + "\n";
        TZynDXFImport split(nullptr);
        split.ParseStructure(text.c_str(), text.size());
        ASSERT_EQ(split.getcount(), 1) << value;
        double expected = 0;
        if (TryStrToFloat(value, expected)) {
            const double got = split.FloatOf(0);
            EXPECT_EQ(got, expected) << value;
            EXPECT_EQ(std::signbit(got), std::signbit(expected)) << value;
        } else {
            EXPECT_THROW(split.FloatOf(0), EConvertError) << value;
        }
        int32_t integer = 0;
        if (TryStrToInt(value, integer)) EXPECT_EQ(split.IntegerOf(0), integer) << value;
        else EXPECT_THROW(split.IntegerOf(0), EConvertError) << value;
    }
}

TEST_F(DxfImport, ProgressRisesToOneAndANestedImportDoesNothing) {
    std::vector<double> progress;
    const std::string nested = Write(Text(Drawing(Line("NESTED", 0, 0, 0, 1, 1, 1))));
    importer->OnProgress = [&](double p, const std::string& msg) {
        progress.push_back(p);
        EXPECT_EQ(msg, "");
        importer->LoadFromFile(nested);
    };
    Import(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), Line("0", 0, 0, 0, 1, 1, 1), Line("0", 0, 0, 0, 1, 1, 1)})));
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_DOUBLE_EQ(progress[0], 0.5);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        EXPECT_LT(progress[i], 1.0);
    }
    EXPECT_EQ(Mesh("NESTEDObjects"), nullptr);
}

// A progress handler that frees the node imported into ends the import with a message: at the
// report after the split, and at the first entity's.
TEST_F(DxfImport, AProgressHandlerThatFreesTheObjectNodeStopsTheImport) {
    const std::string file = Write(Text(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), Line("1", 0, 0, 0, 1, 1, 1)}))));
    for (const int report : {0, 1}) {
        SCOPED_TRACE(report);
        auto* target = new TZynNode(&owner);
        const TFreeWatch targetFreed(target);
        importer->SetObjectNode(target);
        int reports = 0;
        importer->OnProgress = [&](double, const std::string&) {
            if (reports++ == report) target->Free();
        };
        importer->LoadFromFile(file);
        EXPECT_TRUE(targetFreed.Freed());
        EXPECT_EQ(Messages().back(), Msg(10, "Load of " + file + " stopped: the object it was read into was freed."));
    }
    importer->OnProgress = nullptr;
    importer->SetObjectNode(node);
    importer->LoadFromFile(file);
    EXPECT_EQ(node->Count(), 2);
}

// A handler that frees a block node while its entities are read, or a layer mesh as it goes into
// its node: each stays whole until the import has ended, which reads on; then it goes.
TEST_F(DxfImport, HandlersThatFreeABlockOrALayerMeshLetTheImportEndFirst) {
    const Groups blocks = Block("B", Join({Line("0", 0, 0, 0, 1, 1, 1), Line("0", 0, 0, 0, 2, 2, 2)}));
    const std::string file = Write(Text(Drawing(Join({Inserts("B", 1), Line("0", 0, 0, 0, 1, 1, 1)}), blocks)));
    int reports = 0;
    importer->OnProgress = [&](double, const std::string&) {
        if (reports++ == 1) node->Anchor()->FindItem("B")->Free();  // at the block's first line
    };
    importer->LoadFromFile(file);
    EXPECT_EQ(node->Anchor()->FindItem("B"), nullptr);
    ASSERT_EQ(node->Count(), 2);  // the reference, which links nothing now, and the layer mesh
    EXPECT_EQ(dynamic_cast<TZynNode*>(node->GetItems(0))->Count(), 0);
    EXPECT_TRUE(HasMessage(Msg(40, "2 Layers found")));

    importer->OnProgress = nullptr;
    auto* target = new TZynNode(&owner);
    importer->SetObjectNode(target);
    target->OnItemNotification = [](TComponent* item, TOperation op) {
        if (op == opInsert && dynamic_cast<TZynPrimitiveObj*>(item)) item->Free();
    };
    importer->LoadFromFile(Write(Text(Drawing(Join({Line("0", 0, 0, 0, 1, 1, 1), Line("0", 0, 0, 0, 2, 2, 2)})))));
    EXPECT_EQ(target->Count(), 0);
    EXPECT_TRUE(HasMessage(Msg(40, "1 Layers found")));
}

// A drawing saved as a scene file reads back with the colours of its points, so that saving what
// was read gives the same file. The mesh of layer MIXED meets its first colour after two white
// points; the points of layer PLAIN are all white (colour number 33).
TEST_F(DxfImport, AnImportSavedAsASceneReadsBackWithItsPointColours) {
    auto records = [](const std::string& layer, double z) {
        return Join({VertexRecord(0, 0, z, 0, layer), VertexRecord(1, 0, z, 0, layer)});
    };
    Import(Drawing(Join({Line("WALLS", 0, 0, 0, 1, 2, 3), Polyline(0, records("MIXED", 0), 33),
                         Polyline(0, records("MIXED", 1), 11), Polyline(0, records("PLAIN", 0), 33)})));
    auto* exchange = new TZynExchange(&owner);
    const fs::path first = dir / "first.xml", second = dir / "second.xml";
    for (bool lean : {false, true}) {
        exchange->NoDefaultValues = lean;
        ASSERT_TRUE(exchange->SaveToFile(first.string(), node));
        TComponent form(nullptr);
        auto* copy = new TZynNode(&form);
        copy->ObjectName = node->ObjectName;  // a node's own attributes are not read
        exchange->LoadFromFile(first.string(), copy);
        ASSERT_TRUE(exchange->SaveToFile(second.string(), copy));
        EXPECT_EQ(FileText(second), FileText(first)) << "lean " << lean;
        EXPECT_NE(FileText(first).find(R"(Color="00000080")"), std::string::npos);

        TZynPrimitiveObj* walls = Mesh("WALLSObjects", copy);
        TZynPrimitiveObj* mixed = Mesh("MIXEDObjects", copy);
        TZynPrimitiveObj* plain = Mesh("PLAINObjects", copy);
        ASSERT_TRUE(walls && mixed && plain);
        EXPECT_FLOAT_EQ(walls->Points()->GetValues(1, 0, 3), 128 / 255.0f);
        // Colour number 11 is (255, 144, 144); the white points before it stay white.
        const std::vector<std::array<double, 4>> colours{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 144 / 255.0, 144 / 255.0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(mixed->Points()->GetValues(i, c, 3), colours[size_t(i)][size_t(c)]) << i << " " << c;
        // The colours read are drawn. Only white points: the mesh reads as any mesh does, without
        // a colour array.
        for (TZynPrimitiveObj* mesh : {walls, mixed})
            EXPECT_TRUE(mesh->Points()->ActiveArrays == (TZynArrays{daVertex, daNormal, daColor, daFlag}));
        EXPECT_TRUE(plain->Points()->DefineArrays() == (TZynArrays{daVertex, daNormal, daTexture, daFlag}));
        EXPECT_TRUE(plain->Points()->ActiveArrays == (TZynArrays{daVertex, daNormal, daFlag}));
    }
}

namespace {

constexpr int kSide = 64;  // pixels; the view shows [-1, 1] in x and y

// Drawings imported and drawn headless, with identity matrices on a black frame.
class DxfPicture : public zyntest::SceneFixture {
protected:
    DxfPicture() : SceneFixture(kSide, kSide) {}
    void SetUp() override {
        ZynInitialize();
        SceneFixture::SetUp();
        node = new TZynNode(&owner);
        node->ObjectName = "Objects";
        importer = new TZynDXFImport(&owner);
        importer->SetObjectNode(node);
    }

    std::vector<zyntest::Rgba> Picture(TZynNode* drawing) {
        ResetFrame();
        drawing->Render(view);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Region(0, 0, kSide, kSide);
    }

    ScratchDir scratch;
    TZynNode* node = nullptr;
    TZynDXFImport* importer = nullptr;
};

} // namespace

// A drawing saved as a scene and read back draws as it did: its points keep their colours, a
// polyline of its own colour number included, instead of taking their mesh's colour.
TEST_F(DxfPicture, AnImportReadBackFromASceneDrawsAsBefore) {
    // Two quads on layer 0 (colour $000080, dark red): the left one of colour number 11
    // (255, 144, 144), the right one in the layer's colour. Extents of size 1 keep the drawing at
    // scale 1, as the node it is read back into is.
    auto quad = [](double x0, double x1) {
        return Join({VertexRecord(x0, -0.8, 0), VertexRecord(x1, -0.8, 0), VertexRecord(x1, 0.8, 0),
                     VertexRecord(x0, 0.8, 0)});
    };
    const Groups header{{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                        {9, "$EXTMAX"}, {10, "1"}, {20, "1"}, {30, "1"}};
    const fs::path drawing = scratch.path / "drawing.dxf", scene = scratch.path / "scene.xml";
    std::ofstream(drawing, std::ios::binary)
        << Text(Drawing(Join({Polyline(0, quad(-0.8, -0.1), 11), Polyline(0, quad(0.1, 0.8))}), {}, header));
    importer->LoadFromFile(drawing.string());
    ASSERT_FLOAT_EQ(node->Transformation()->Scale()->X(), 1);
    const std::vector<zyntest::Rgba> before = Picture(node);

    auto* exchange = new TZynExchange(&owner);
    ASSERT_TRUE(exchange->SaveToFile(scene.string(), node));
    auto* copy = new TZynNode(&owner);
    exchange->LoadFromFile(scene.string(), copy);
    const std::vector<zyntest::Rgba> after = Picture(copy);

    const struct {
        int x;
        zyntest::Rgba colour;
    } probes[] = {{kSide / 4, {255, 144, 144, 255}}, {3 * kSide / 4, {128, 0, 0, 255}}};
    for (const auto& p : probes) {
        const size_t at = size_t(kSide / 2 * kSide + p.x);
        EXPECT_TRUE(zyntest::Near(before[at], p.colour)) << "before: " << before[at];
        EXPECT_TRUE(zyntest::Near(after[at], p.colour)) << "after: " << after[at];
    }
    int different = 0;
    for (size_t i = 0; i < before.size(); ++i) different += !zyntest::Near(before[i], after[i]);
    EXPECT_EQ(different, 0);
}
