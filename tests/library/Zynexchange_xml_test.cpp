// The XML scene exchange: the byte layout of saved files, reference numbering and the final
// "Anchor", side files, reading with element routing, reference resolution and messages,
// failures that leave the exchange ready, and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zynexchange_classes.h"
#include "Zynattr.h"
#include "Zynclip.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "Zyntex.h"
#include "Zynpersist.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
namespace fs = std::filesystem;

namespace zyntest {

// The class records for the three test classes declared in Zynexchange_classes.h, which
// StaticClass and ClassType below rely on.
VCL_IMPLEMENT_CLASS(TTestPaint, zyn::TZynRender)
VCL_IMPLEMENT_CLASS(TTestBall, zyn::TZynObject)
VCL_IMPLEMENT_CLASS(TTestSphere, zyn::TZynObject)

void TTestSphere::WriteValues(IZynExchange* ex) {
    // Radius goes out before the base's values, so in the file it stands before ID and Name. Under
    // NoDefaultValues a radius equal to 1 is left out, given the default passed here.
    persist::WriteFloat(ex, "Radius", Radius, 1);
    TZynObject::WriteValues(ex);
}

void TTestSphere::ReadValues(IZynExchange* ex) {
    // Reads in the same order as the writer. An absent attribute keeps the current Radius, because
    // that value is passed in as the fallback.
    Radius = persist::ReadFloat(ex, "Radius", Radius);
    TZynObject::ReadValues(ex);
}

void TTestPaint::WriteValues(IZynExchange* ex) {
    // Throws before anything of the paint is written; AFailedSaveLeavesNoStaleDocumentBehind sets
    // failWrite to force a save to fail part-way.
    if (failWrite) throw vcl::Exception("paint cannot be written");
    // The base is written first, so ID and Name come before Shine, as in kWorkedFile's paint
    // element.
    TZynRender::WriteValues(ex);
    persist::WriteFloat(ex, "Shine", Shine, 0);
    // Gives the referenced paint a number. A paint reached only through this reference is still
    // written into the Anchor (ObjectsFirstReferencedInsideTheAnchorAreWrittenToo).
    ex->AddRef("Next", Next);
}

void TTestPaint::ReadValues(IZynExchange* ex) {
    TZynRender::ReadValues(ex);
    Shine = persist::ReadFloat(ex, "Shine", Shine);
    // Only notes that this object holds a reference. The number is turned into an object in
    // ReadRef, after the file is read, so a paint written later in the file can still be found.
    ex->GetRef("Next", this);
}

void TTestPaint::ReadRef(IZynExchange* ex) {
    // GetRefObj looks up the read number and checks it against TTestPaint. In the routing test, a
    // number naming a ball yields a class warning and a null reference. The dynamic_cast also
    // yields null for anything that is not a TZynRender.
    Next = dynamic_cast<TZynRender*>(ex->GetRefObj("Next", this, TTestPaint::StaticClass()));
}

void TTestBall::WriteValues(IZynExchange* ex) {
    persist::WriteFloat(ex, "Radius", Radius, 1);
    TZynObject::WriteValues(ex);
    // References are added after the object base's values, so they appear last on the element,
    // e.g. Paint="2" after ObjectName.
    ex->AddRef("Paint", Paint);
    ex->AddRef("Shade", Shade);
    // Extra may point at any TObject; a non-component is still numbered, but reported as an error
    // (AReferenceToANonComponentIsReportedAndTheMessageOutlivesTheSave).
    ex->AddRef("Extra", Extra);
    if (!GridData.empty()) {
        // The name is derived from the scene file and numbered within one save: for
        // "house.final.xml" the first ball gets "house0.int" and the second "house1.int".
        GridName = ex->GetAFilename("int");
        // SideFilePath places the file beside the scene file, and the Grid attribute stores only
        // the bare name.
        std::ofstream(ex->SideFilePath(GridName), std::ios::binary) << GridData;
        persist::WriteString(ex, "Grid", GridName, "");
    }
}

void TTestBall::ReadValues(IZynExchange* ex) {
    Radius = persist::ReadFloat(ex, "Radius", Radius);
    TZynObject::ReadValues(ex);
    ex->GetRef("Paint", this);
    ex->GetRef("Shade", this);
    // An empty name means no side file was written, so GridData keeps its value.
    GridName = persist::ReadString(ex, "Grid", "");
    if (!GridName.empty()) {
        // The path is resolved beside the scene file, not the working folder, so loading from
        // another folder still finds the data.
        std::ifstream in(ex->SideFilePath(GridName), std::ios::binary);
        GridData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

void TTestBall::ReadRef(IZynExchange* ex) {
    // The base goes first and resolves the object base's own references; the "not found" warnings
    // for Attributes, Texture and Material that OwnMessages filters out arise there.
    TZynObject::ReadRef(ex);
    Paint = dynamic_cast<TZynRender*>(ex->GetRefObj("Paint", this, TTestPaint::StaticClass()));
    Shade = dynamic_cast<TZynRender*>(ex->GetRefObj("Shade", this, TTestPaint::StaticClass()));
}

void RegisterExchangeTestClasses() {
    // Initialization precedes registration; SetUp calls this function, so it runs once for every
    // test.
    ZynInitialize();
    RegisterRenderClass(TTestPaint::StaticClass());
    RegisterRenderClass(TTestBall::StaticClass());
    RegisterRenderClass(TTestSphere::StaticClass());
}

} // namespace zyntest

namespace {

using zyntest::TTestBall;
using zyntest::TTestPaint;

std::string Doc(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one too, ends in "\r\n", matching the saved files' line endings byte
    // for byte.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string ReadText(const fs::path& path) {
    // Read in binary so the "\r\n" pairs reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
    // Binary, so the exact bytes of the string reach the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const vcl::TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

// The messages without the warnings of the object base's own references (attributes,
// texture, material), which every object without them reports.
std::vector<std::string> OwnMessages(const vcl::TStringList& list) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(list)) {
        // A line counts as one of the base's own references if it names one of these three IDs,
        // wherever it appears in the message.
        const bool baseRef = line.find(R"(ID "Attributes")") != std::string::npos ||
                             line.find(R"(ID "Texture")") != std::string::npos ||
                             line.find(R"(ID "Material")") != std::string::npos;
        if (!baseRef) lines.push_back(line);
    }
    return lines;
}

class XmlExchange : public ::testing::Test {
protected:
    void SetUp() override {
        zyntest::RegisterExchangeTestClasses();
        // The process id and the test name keep concurrent runs and separate tests from sharing
        // files.
        dir = fs::temp_directory_path() /
              ("zyn_exchange_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left in the folder by an earlier run before it is used.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // The worked scene: a node holding a ball whose paint lies outside the node.
    TZynNode* BuildScene() {
        auto* node = new TZynNode(&owner);
        node->SetName("Scene");
        auto* ball = new TTestBall(&owner);
        ball->SetName("Ball1");
        ball->Radius = 0.5;
        ball->Transformation()->Translation()->SetY(0.5f);
        ball->Color()->SetColor(0x0000FF);
        // The paint is owned by owner, not added to the node, so it lies outside the node and is
        // written into the Anchor. It is kept in paint so that tests can chain further paints or
        // make it fail.
        paint = new TTestPaint(&owner);
        paint->SetName("Paint1");
        paint->Shine = 40;
        ball->Paint = paint;
        node->Add(ball);
        return node;
    }

    static TTestBall* BallOf(TZynNode* node, int32_t index = 0) {
        // Null when the item at index is not a TTestBall, which the ASSERT_NE checks rely on.
        return dynamic_cast<TTestBall*>(node->GetItems(index));
    }

    vcl::TComponent owner{nullptr};
    // Created after owner, which is declared just above, and owned by it.
    TZynExchange* exchange = new TZynExchange(&owner);
    TTestPaint* paint = nullptr;
    fs::path dir;
};

// Numbers follow the order of writing: the node 0, the ball 1, and the paint 2, which is written
// into the Anchor after Objects because the node does not hold it. Only values differing from
// their defaults appear, as written under NoDefaultValues with Decimals 8.
const std::string kWorkedFile = Doc({
    R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar ">)",
    R"(  <Objects ID="0" Name="Scene">)",
    R"(    <TTESTBALL Radius="0.5" ID="1" Name="Ball1" ObjectName="Ball1" Paint="2">)",
    R"(      <Transformation>)",
    R"(        <Translation P="0,0.5,0"/>)",
    R"(      </Transformation>)",
    R"(      <Color Color="000000FF"/>)",
    R"(    </TTESTBALL>)",
    R"(  </Objects>)",
    R"(  <Anchor>)",
    R"(    <TTESTPAINT ID="2" Name="Paint1" Shine="40"/>)",
    R"(  </Anchor>)",
    R"(</ZYNGL>)",
});

// ---------------------------------------------------------------------------------------------
// The worked example: a node with a sphere whose material lies outside the node

// The worked example with the library's sphere, and with a sphere-like object of the tests
// whose element name differs.
struct WorkedCase {
    // The element name expected in the saved file.
    const char* element;
    // Builds the sphere with radius 0.5 under the given owner.
    std::function<TZynObject*(vcl::TComponent*)> make;
    // Reads the radius back from a loaded object of the same class.
    std::function<double(TZynObject*)> radius;
};

// The library's sphere and a test class with its own Radius must give the same file apart from the
// element name.
std::vector<WorkedCase> WorkedCases() {
    return {
        {"TZYNSPHERE",
         [](vcl::TComponent* owner) {
             auto* s = new TZynSphere(owner);
             s->SetRadius(0.5);
             return static_cast<TZynObject*>(s);
         },
         [](TZynObject* o) { return dynamic_cast<TZynSphere*>(o)->Radius(); }},
        {"TTESTSPHERE",
         [](vcl::TComponent* owner) {
             auto* s = new zyntest::TTestSphere(owner);
             s->Radius = 0.5;
             return static_cast<TZynObject*>(s);
         },
         [](TZynObject* o) { return dynamic_cast<zyntest::TTestSphere*>(o)->Radius; }},
    };
}

TEST_F(XmlExchange, TheWorkedExampleSavesByteForByteAndLoadsBackWithItsMessages) {
    for (const WorkedCase& c : WorkedCases()) {
        SCOPED_TRACE(c.element);
        vcl::TComponent scene(nullptr);
        auto* node = new TZynNode(&scene);
        node->SetName("ZynNode1");
        TZynObject* sphere = c.make(&scene);
        sphere->SetName("ZynSphere1");
        sphere->Transformation()->Translation()->SetY(0.5f);
        sphere->Color()->SetColor(0x0000FF);
        auto* material = new TZynMaterial(&scene);
        material->SetName("ZynMaterial1");
        material->SetShininess(40);
        sphere->SetMaterial(material);
        node->Add(sphere);

        // Both settings are needed for the exact bytes compared below.
        exchange->NoDefaultValues = true;
        exchange->Decimals = 8;
        ASSERT_TRUE(exchange->SaveToFile(Path("example.xml"), node));
        const std::string element = c.element;
        const std::string expected = Doc({
            R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar ">)",
            R"(  <Objects ID="0" Name="ZynNode1">)",
            "    <" + element + R"( Radius="0.5" ID="1" Name="ZynSphere1" ObjectName="ZynSphere1" Material="2">)",
            R"(      <Transformation>)",
            R"(        <Translation P="0,0.5,0"/>)",
            R"(      </Transformation>)",
            R"(      <Color Color="000000FF"/>)",
            "    </" + element + ">",
            R"(  </Objects>)",
            R"(  <Anchor>)",
            R"(    <TZYNMATERIAL ID="2" Name="ZynMaterial1" Face="mfFrontBack" Shininess="40">)",
            R"(      <Ambient Color="00333333"/>)",
            R"(      <Diffuse Color="00CCCCCC"/>)",
            R"(      <Specular Color="00000000"/>)",
            R"(      <Emission Color="00000000"/>)",
            R"(    </TZYNMATERIAL>)",
            R"(  </Anchor>)",
            R"(</ZYNGL>)",
        });
        EXPECT_EQ(ReadText(Path("example.xml")), expected);

        vcl::TComponent form(nullptr);
        auto* target = new TZynNode(&form);
        // Each load adds to the same target, so load n leaves n spheres and n materials. Each
        // sphere must get the material of its own load.
        for (int load = 1; load <= 2; ++load) {
            exchange->LoadFromFile(Path("example.xml"), target);
            // The hint lists the references the object read ("Material=2;"). Each reference of the
            // object base that the list lacks gives one warning.
            EXPECT_EQ(Lines(exchange->Messages),
                      (std::vector<std::string>{"   Hint: Material=2;",
                                                R"(  Warning: ID "Attributes" not found in "Material=2;")",
                                                R"(  Warning: ID "Texture" not found in "Material=2;")"}));
            ASSERT_EQ(target->Count(), load);
            ASSERT_EQ(target->Anchor()->Count(), load);
            auto* read = dynamic_cast<TZynObject*>(target->GetItems(load - 1));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->ClassType(), sphere->ClassType());
            auto* readMaterial = dynamic_cast<TZynMaterial*>(target->Anchor()->GetItems(load - 1));
            ASSERT_NE(readMaterial, nullptr);
            EXPECT_EQ(read->Material(), readMaterial);
            EXPECT_EQ(c.radius(read), 0.5);
            EXPECT_EQ(readMaterial->Shininess(), 40);
            EXPECT_EQ(readMaterial->Face(), material->Face());
        }
        // Empty because the saved file carries no description attribute.
        EXPECT_EQ(exchange->FileDescription, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(XmlExchange, NodeSaveWritesTheExactLayoutWithReferencedObjectsInTheAnchor) {
    TZynNode* node = BuildScene();
    exchange->NoDefaultValues = true;
    exchange->Decimals = 8;
    EXPECT_TRUE(exchange->SaveToFile(Path("scene.xml"), node));
    EXPECT_EQ(ReadText(Path("scene.xml")), kWorkedFile);
    EXPECT_EQ(exchange->State(), stReady);

    // Saving again gives the same bytes: numbering restarts with every save.
    ASSERT_TRUE(exchange->SaveToFile(Path("again.xml"), node));
    EXPECT_EQ(ReadText(Path("again.xml")), kWorkedFile);
}

TEST_F(XmlExchange, DefaultValuesAndEmptyElementsStayWithoutNoDefaultValues) {
    auto* node = new TZynNode(&owner);
    ASSERT_TRUE(exchange->SaveToFile(Path("plain.xml"), node));
    const std::string text = ReadText(Path("plain.xml"));
    // Without NoDefaultValues the frame carries an empty description, and the node writes Enabled,
    // Cached and its default rotation.
    EXPECT_EQ(text.rfind(R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar " description="">)", 0), 0u);
    EXPECT_NE(text.find(R"(<Objects ID="0" Name="" Enabled="true" Cached="false")"), std::string::npos);
    EXPECT_NE(text.find("      <Rotation P=\"0,0,0\" Order=\"roXYZ\"/>\r\n"), std::string::npos);
    // An empty Anchor is still written as <Anchor/> in this mode.
    EXPECT_NE(text.find("  </Objects>\r\n  <Anchor/>\r\n</ZYNGL>\r\n"), std::string::npos);

    // The same node under NoDefaultValues: only the frame and the ID are left.
    exchange->NoDefaultValues = true;
    ASSERT_TRUE(exchange->SaveToFile(Path("lean.xml"), node));
    // Here the Anchor disappears, and the frame has no description attribute.
    EXPECT_EQ(ReadText(Path("lean.xml")),
              Doc({R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar ">)",
                   R"(  <Objects ID="0"/>)", "</ZYNGL>"}));
}

TEST_F(XmlExchange, ParamNewLineStartsLaterAttributesOnALineOfTheirOwnAndReadsBack) {
    TZynNode* node = BuildScene();
    exchange->NoDefaultValues = true;
    exchange->ParamNewLine = true;
    ASSERT_TRUE(exchange->SaveToFile(Path("lines.xml"), node));
    const std::string text = ReadText(Path("lines.xml"));
    // The first attribute stays on the element's line. Each later one starts a new line with one
    // space before it.
    EXPECT_NE(text.find("    <TTESTBALL Radius=\"0.5\"\r\n ID=\"1\"\r\n Name=\"Ball1\"\r\n"),
              std::string::npos);

    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(Path("lines.xml"), target);
    TTestBall* ball = BallOf(target);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->Radius, 0.5);
    EXPECT_EQ(ball->ObjectName, "Ball1");
    ASSERT_NE(ball->Paint.Get(), nullptr);
    EXPECT_EQ(static_cast<TTestPaint*>(ball->Paint.Get())->Shine, 40);
}

TEST_F(XmlExchange, AComponentOrPropertySavedAloneIsNamedByItsClassInsideObjects) {
    TZynNode* node = BuildScene();
    exchange->NoDefaultValues = true;
    // The ball saved alone sits in an Objects without ID, under its class name as written rather
    // than upper-cased. It is numbered 0 and the paint 1, and no Anchor is written.
    ASSERT_TRUE(exchange->SaveToFile(Path("ball.xml"), BallOf(node)));
    EXPECT_EQ(ReadText(Path("ball.xml")),
              Doc({R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar ">)",
                   R"(  <Objects>)",
                   R"(    <TTestBall Radius="0.5" ID="0" Name="Ball1" ObjectName="Ball1" Paint="1">)",
                   R"(      <Transformation>)",
                   R"(        <Translation P="0,0.5,0"/>)",
                   R"(      </Transformation>)",
                   R"(      <Color Color="000000FF"/>)",
                   R"(    </TTestBall>)",
                   R"(  </Objects>)",
                   R"(</ZYNGL>)"}));

    TZynColor color;
    color.SetColor(0x00FF8000);
    color.SetAlpha(0.5f);
    // A plain property object can be saved too; it is named by its class just the same.
    ASSERT_TRUE(exchange->SaveToFile(Path("color.xml"), &color));
    EXPECT_NE(ReadText(Path("color.xml")).find(R"(    <TZynColor Color="00FF8000" Alpha="0.5"/>)"),
              std::string::npos);

    // Nothing that can be saved: no file.
    vcl::TComponent plain(nullptr);
    // A component of no scene class gives false, and no file is created.
    EXPECT_FALSE(exchange->SaveToFile(Path("none.xml"), &plain));
    EXPECT_FALSE(fs::exists(Path("none.xml")));
}

TEST_F(XmlExchange, ObjectsFirstReferencedInsideTheAnchorAreWrittenToo) {
    TZynNode* node = BuildScene();
    auto* second = new TTestPaint(&owner);
    second->SetName("Paint2");
    auto* third = new TTestPaint(&owner);
    third->SetName("Paint3");
    paint->Next = second;
    second->Next = third;
    exchange->NoDefaultValues = true;
    ASSERT_TRUE(exchange->SaveToFile(Path("chain.xml"), node));
    const std::string text = ReadText(Path("chain.xml"));
    // Paint2 and Paint3 are reached only from inside the Anchor, yet each is written there. They
    // take numbers 3 and 4 in the order first referenced.
    EXPECT_NE(text.find(Doc({R"(  <Anchor>)",
                             R"(    <TTESTPAINT ID="2" Name="Paint1" Shine="40" Next="3"/>)",
                             R"(    <TTESTPAINT ID="3" Name="Paint2" Next="4"/>)",
                             R"(    <TTESTPAINT ID="4" Name="Paint3"/>)",
                             R"(  </Anchor>)"})),
              std::string::npos);

    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(Path("chain.xml"), target);
    auto* p1 = dynamic_cast<TTestPaint*>(BallOf(target)->Paint.Get());
    ASSERT_NE(p1, nullptr);
    auto* p2 = dynamic_cast<TTestPaint*>(p1->Next.Get());
    ASSERT_NE(p2, nullptr);
    ASSERT_NE(p2->Next.Get(), nullptr);
    EXPECT_EQ(p2->Next.Get()->Name(), "Paint3");
    // Loaded paints belong to the target's Anchor, not to the target itself.
    EXPECT_EQ(p1->Owner(), target->Anchor());
}

TEST_F(XmlExchange, AReferenceToANonComponentIsReportedAndTheMessageOutlivesTheSave) {
    TZynNode* node = BuildScene();
    TZynColor stray;
    BallOf(node)->Extra = &stray;
    ASSERT_TRUE(exchange->SaveToFile(Path("stray.xml"), node));
    // The save still succeeds, and its message list keeps the error after the save returns.
    EXPECT_EQ(Lines(exchange->Messages),
              std::vector<std::string>{" Error: Class TZynColor is not a TZynComponent"});
    // The color object still takes the next number, 3, after node 0, ball 1 and paint 2.
    EXPECT_NE(ReadText(Path("stray.xml")).find(R"(Extra="3")"), std::string::npos);
}

TEST_F(XmlExchange, ValuesAreEscapedAndDecimalsZeroKeepsEveryBit) {
    TZynNode* node = BuildScene();
    // Quotes, angle brackets and ampersands must be escaped; the slash is kept as it is.
    node->ObjectName = R"(a "b" <c> & d/e)";
    BallOf(node)->Radius = 1.0 / 3.0;
    ASSERT_TRUE(exchange->SaveToFile(Path("escape.xml"), node));
    EXPECT_NE(ReadText(Path("escape.xml")).find(R"(ObjectName="a &quot;b&quot; &lt;c&gt; &amp; d/e")"),
              std::string::npos);

    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(Path("escape.xml"), target);
    // With Decimals left unset, 1/3 reads back exactly.
    EXPECT_EQ(BallOf(target)->Radius, 1.0 / 3.0);
    // The saved node's own attributes are not read: they stand on "Objects".
    EXPECT_EQ(target->ObjectName, "");
}

TEST_F(XmlExchange, SideFilesGoBesideTheSceneAndNumberingRestartsWithEachSave) {
    TZynNode* node = BuildScene();
    BallOf(node)->GridData = "grid one";
    auto* other = new TTestBall(&owner);
    other->GridData = "grid two";
    node->Add(other);
    const std::string scene = Path("house.final.xml");
    // Saved twice: the names are the same on the second pass, because numbering restarts with each
    // save.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(exchange->SaveToFile(scene, node));
        EXPECT_EQ(BallOf(node, 0)->GridName, "house0.int");
        EXPECT_EQ(BallOf(node, 1)->GridName, "house1.int");
    }
    EXPECT_EQ(ReadText(Path("house1.int")), "grid two");
    EXPECT_NE(ReadText(scene).find(R"(Grid="house0.int")"), std::string::npos);

    // Read back from another working folder: the names resolve beside the scene file.
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir / "elsewhere");
    fs::current_path(dir / "elsewhere");
    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(scene, target);
    // The working folder is restored before the checks, so a failure below cannot leave later
    // tests in the wrong folder.
    fs::current_path(cwd);
    EXPECT_EQ(BallOf(target, 0)->GridData, "grid one");
    EXPECT_EQ(BallOf(target, 1)->GridData, "grid two");
}

TEST_F(XmlExchange, SavesAndLoadsReportTheirProgress) {
    TZynNode* node = BuildScene();
    node->Add(new TZynNode(&owner));
    std::vector<std::pair<std::string, double>> reported;
    exchange->OnProgress = TZynProgressEvent([&](double p, const std::string& msg) {
        reported.emplace_back(msg, p);
    });
    ASSERT_TRUE(exchange->SaveToFile(Path("progress.xml"), node));
    // For a node with two children the save reports "SaveXML" at 0, one unnamed report per child
    // with values 1 and 2, then "SaveXML finished" at 1.
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, double>>{
                            {"SaveXML", 0}, {"", 1}, {"", 2}, {"SaveXML finished", 1}}));

    reported.clear();
    exchange->LoadFromFile(Path("progress.xml"), new TZynNode(&owner));
    ASSERT_GE(reported.size(), 3u);
    EXPECT_EQ(reported.front(), (std::pair<std::string, double>{"LoadXML", 0}));
    EXPECT_EQ(reported.back(), (std::pair<std::string, double>{"LoadXML finished", 1}));
    // The unnamed load reports between the first and last must rise strictly and stay below 1.
    for (size_t i = 1; i + 1 < reported.size(); ++i) {
        EXPECT_EQ(reported[i].first, "");
        EXPECT_GT(reported[i].second, reported[i - 1].second);
        EXPECT_LT(reported[i].second, 1.0);
    }
}

TEST_F(XmlExchange, NoSaveWithoutAFileNameAndNoneDuringAnotherSave) {
    TZynNode* node = BuildScene();
    std::vector<std::string> progress;
    exchange->OnProgress = TZynProgressEvent([&](double, const std::string& msg) {
        progress.push_back(msg);
    });
    // An empty name is refused before any progress is reported.
    EXPECT_FALSE(exchange->SaveToFile("", node));
    EXPECT_TRUE(progress.empty());

    // A handler that asks for a save while one runs, from its first report on, is refused; the
    // running save completes into its own file.
    exchange->NoDefaultValues = true;
    exchange->Decimals = 8;
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "at the first report" : "while the document is built");
        bool nested = true, tried = false;
        exchange->OnProgress = TZynProgressEvent([&](double, const std::string& msg) {
            // In the first case the handler fires at the "SaveXML" report; in the second it fires
            // at the first report made while State is stZYNGLSave. tried limits it to one nested
            // attempt.
            if ((first ? msg != "SaveXML" : exchange->State() != stZYNGLSave) || tried) return;
            tried = true;
            nested = exchange->SaveToFile(Path("nested.xml"), node);
        });
        ASSERT_TRUE(exchange->SaveToFile(Path("outer.xml"), node));
        EXPECT_TRUE(tried);
        EXPECT_FALSE(nested);
        EXPECT_FALSE(fs::exists(Path("nested.xml")));
        EXPECT_EQ(ReadText(Path("outer.xml")), kWorkedFile);
        // A node save empties the list as it starts building, after its first report.
        const std::vector<std::string> refused{" Error: Save refused: the exchange is busy with another save or load."};
        // A refusal at the first report is wiped when the running save empties the list. A refusal
        // made later stays in the messages.
        EXPECT_EQ(Lines(exchange->Messages), first ? std::vector<std::string>{} : refused);
    }
}

// The stack helpers that StartTag and EndTag build on, as a class writing its own elements
// would use them.
TEST_F(XmlExchange, TheElementStackHelpersFollowTheOpenElements) {
    auto* ex = new TZynExchange(&owner);
    // The current element with nothing open is a root at Level -1.
    TXMLTag* root = ex->GetAktTag();
    EXPECT_EQ(root->Level, -1);
    EXPECT_EQ(ex->lastbefore(), root);
    ex->StartTag("a");
    TXMLTag* a = ex->GetAktTag();
    // lastbefore returns the root until two elements are open; then it returns the one below the
    // innermost.
    EXPECT_EQ(ex->lastbefore(), root);  // fewer than two open
    ex->StartTag("b");
    EXPECT_EQ(ex->lastbefore(), a);
    TXMLTag* fresh = ex->getnew();
    // A new tag starts with no name, level 0 and no parent.
    EXPECT_TRUE(fresh->Name.empty() && fresh->Level == 0 && fresh->Parent == nullptr);
    ex->pushstack(fresh);
    EXPECT_EQ(ex->GetDepth(), 3);
    EXPECT_EQ(ex->GetAktTag(), fresh);
    // Three elements are open; the fourth pop finds nothing left and changes nothing.
    for (int i = 0; i < 4; ++i) ex->popstack();  // one more than open: nothing happens
    EXPECT_EQ(ex->GetDepth(), 0);
    EXPECT_EQ(ex->GetAktTag(), root);
}

TEST_F(XmlExchange, AFailedSaveLeavesNoStaleDocumentBehind) {
    TZynNode* node = BuildScene();
    exchange->NoDefaultValues = true;
    exchange->Decimals = 8;
    // The folder does not exist, so creating the file fails; State must still return to stReady.
    EXPECT_THROW(exchange->SaveToFile(Path("missing/scene.xml"), node), vcl::EFCreateError);
    EXPECT_EQ(exchange->State(), stReady);

    paint->failWrite = true;
    // The paint throws while the document is built; no file may be created.
    EXPECT_THROW(exchange->SaveToFile(Path("broken.xml"), node), vcl::Exception);
    EXPECT_EQ(exchange->State(), stReady);
    EXPECT_FALSE(fs::exists(Path("broken.xml")));

    paint->failWrite = false;
    auto* small = new TZynNode(&owner);
    // The next save must produce exactly the lean file of an empty node, with nothing left over
    // from the failed one.
    ASSERT_TRUE(exchange->SaveToFile(Path("next.xml"), small));
    EXPECT_EQ(ReadText(Path("next.xml")),
              Doc({R"(<ZYNGL version="Version 3.2, Build 180" program="Marvik Zynar ">)",
                   R"(  <Objects ID="0"/>)", "</ZYNGL>"}));
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(XmlExchange, LoadingTheWorkedFileBuildsTheSceneAndResolvesReferences) {
    WriteText(Path("scene.xml"), kWorkedFile);
    auto* target = new TZynNode(&owner);
    auto* existing = new TZynNode(&owner);
    target->Add(existing);
    exchange->SetObjectNode(target);
    // Without a node argument the load goes into the node set by SetObjectNode.
    exchange->LoadFromFile(Path("scene.xml"));

    ASSERT_EQ(target->Count(), 2);  // nothing cleared: the new ball follows the old child
    EXPECT_EQ(target->GetItems(0), existing);
    TTestBall* ball = BallOf(target, 1);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->Owner(), target);
    EXPECT_EQ(ball->Name(), "Ball1");
    EXPECT_EQ(ball->Radius, 0.5);
    EXPECT_EQ(ball->Transformation()->Translation()->Y(), 0.5f);
    EXPECT_EQ(ball->Color()->Color(), 0x0000FF);
    ASSERT_NE(target->Anchor(), nullptr);
    ASSERT_EQ(target->Anchor()->Count(), 1);
    EXPECT_EQ(ball->Paint.Get(), target->Anchor()->GetItems(0));
    EXPECT_EQ(static_cast<TTestPaint*>(ball->Paint.Get())->Shine, 40);
    // Once the base's own reference warnings are filtered out, what is left are the hint listing
    // the read references and the warning for Shade, which the file lacks.
    EXPECT_EQ(OwnMessages(exchange->Messages),
              (std::vector<std::string>{"   Hint: Paint=2;",
                                        R"(  Warning: ID "Shade" not found in "Paint=2;")"}));
    EXPECT_EQ(exchange->State(), stReady);

    // A second load registers its numbers afresh: the second ball gets the second paint.
    exchange->LoadFromFile(Path("scene.xml"));
    ASSERT_EQ(target->Count(), 3);
    ASSERT_EQ(target->Anchor()->Count(), 2);
    EXPECT_EQ(BallOf(target, 2)->Paint.Get(), target->Anchor()->GetItems(1));
    // "Ball1" is already taken by the first ball, so the second keeps an empty name.
    EXPECT_EQ(BallOf(target, 2)->Name(), "");  // the name is taken by the first ball
}

TEST_F(XmlExchange, RoutingSkipsWhatNoObjectClaimsWithTheMessagesOfTheirLevels) {
    // Elements before Objects are not read, so the ball in Before is not created. An unknown class
    // is reported and skipped with its children. The Gadget child of a ball is skipped silently. A
    // paint placed inside Objects is loaded there, and Paint="8" resolves to it.
    WriteText(Path("odd.xml"),
              Doc({R"(<ZYNGL description="the &quot;odd&quot; one">)",
                   R"(  <Before><TTESTBALL Name="Hidden"/></Before>)",
                   R"(  <Objects>)",
                   R"(    <TUNKNOWN Name="U"><TTESTBALL Name="Inner"/></TUNKNOWN>)",
                   R"(    <TTESTBALL Name="B" Shade="7" Paint="8">)",
                   R"(      <Gadget><Color Color="000000FF"/></Gadget>)",
                   R"(    </TTESTBALL>)",
                   R"(    <TTESTPAINT ID="8" Name="NotAPaintRef"/>)",
                   R"(    <TTESTBALL ID="9" Name="C" Paint="9"/>)",
                   R"(  </Objects>)",
                   R"(</ZYNGL>)"}));
    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(Path("odd.xml"), target);
    EXPECT_EQ(exchange->FileDescription, R"(the "odd" one)");
    // The three children are ball B, the paint with ID 8 and ball C.
    ASSERT_EQ(target->Count(), 3);
    TTestBall* b = BallOf(target, 0);
    EXPECT_EQ(b->Name(), "B");
    EXPECT_EQ(b->Shade.Get(), nullptr);
    EXPECT_EQ(b->Paint.Get(), target->GetItems(1));
    // Paint="9" names ball C itself, a TTestBall; the class check fails with a warning and the
    // reference stays null.
    EXPECT_EQ(BallOf(target, 2)->Paint.Get(), nullptr);
    EXPECT_EQ(OwnMessages(exchange->Messages),
              (std::vector<std::string>{
                  " Error: Class TUNKNOWN not found.",
                  "   Hint: Paint=8;Shade=7;",
                  R"(  Warning: ID "Shade" not found in "Paint=8;Shade=7;")",
                  "   Hint: Paint=9;",
                  "  Warning: RefClass(TTestPaint,TTestBall)is not equal.",
                  R"(  Warning: ID "Shade" not found in "Paint=9;")",
              }));
}

// A file without a scene element reads nothing and says so once, naming the file; an empty scene
// says nothing.
TEST_F(XmlExchange, AFileWithoutASceneReadsNothingAndSaysSo) {
    const std::string corpus = std::string(ZYN_FIXTURES_DIR) + "/../fuzz/corpus/";
    WriteText(Path("foreign.xml"), Doc({"<Scene>", R"(  <TTESTBALL Name="B"/>)", "</Scene>"}));
    // Copies a text file, a binary file and a 3DS model from ZYN_FIXTURES_DIR into the test
    // folder, as inputs that hold no scene element.
    for (const char* seed : {"exchange/noscene-readme.txt", "exchange/noscene-random.bin", "importer3ds/cube-plain.3ds"})
        fs::copy_file(corpus + seed, dir / fs::path(seed).filename());
    WriteText(Path("empty.xml"), Doc({R"(<ZYNGL version="Version 3.2, Build 180">)", "</ZYNGL>"}));
    WriteText(Path("objects.xml"), Doc({"<Objects>", "</Objects>"}));
    const struct {
        const char* file;
        bool scene;
    } cases[] = {{"foreign.xml", false}, {"noscene-readme.txt", false}, {"noscene-random.bin", false},
                 {"cube-plain.3ds", false}, {"empty.xml", true}, {"objects.xml", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto* target = new TZynNode(&owner);
        exchange->LoadFromFile(Path(c.file), target);
        EXPECT_EQ(target->Count(), 0);
        EXPECT_EQ(exchange->State(), stReady);
        // The warning names the full path as passed to LoadFromFile.
        const std::string warning = "  Warning: " + Path(c.file) + " holds no scene: it has no ZYNGL or Objects element.";
        const std::vector<std::string> lines = Lines(exchange->Messages);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), c.scene ? 0 : 1);
        if (c.scene) {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(XmlExchange, FailedLoadsRaiseAndLeaveTheExchangeReady) {
    auto* target = new TZynNode(&owner);
    // A missing file raises EFOpenError, and State must return to stReady.
    EXPECT_THROW(exchange->LoadFromFile(Path("absent.xml"), target), vcl::EFOpenError);
    EXPECT_EQ(exchange->State(), stReady);

    // The conversion error names the attribute and the element.
    const struct {
        const char* element;
        const char* message;
    } malformed[] = {
        {R"(<TTESTBALL Radius="1.5x"/>)",
         "'1.5x' is not a valid floating point value (attribute Radius of element TTESTBALL)"},
        {R"(<TTESTBALL ObjectID="7.5"/>)", "(attribute ObjectID of element TTESTBALL)"},
        {R"(<TTESTBALL ID="99999999999"/>)", "(attribute ID of element TTESTBALL)"},
        // A class that converts an attribute's text itself: the mesh's primitive indices.
        {R"(<TZYNPRIMITIVEOBJ><Primitive Type="4" Indices="0,x"/></TZYNPRIMITIVEOBJ>)",
         "'x' is not a valid integer value (attribute Indices of element Primitive)"}};
    for (const auto& m : malformed) {
        // Each malformed element is wrapped in a minimal scene, so the conversion error is what
        // stops the load.
        WriteText(Path("bad.xml"), Doc({"<ZYNGL><Objects>", m.element, "</Objects></ZYNGL>"}));
        try {
            exchange->LoadFromFile(Path("bad.xml"), target);
            ADD_FAILURE() << m.element;
        } catch (const vcl::EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(m.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(exchange->State(), stReady);
    }

    // Infinite texts read as the default; the exchange saves and loads normally again.
    WriteText(Path("inf.xml"), Doc({R"(<ZYNGL><Objects><TTESTBALL Radius="-INF" Name="Z"/></Objects></ZYNGL>)"}));
    // The malformed loads may have added objects; clearing first keeps the count check below
    // exact.
    target->Clear();
    exchange->LoadFromFile(Path("inf.xml"), target);
    ASSERT_EQ(target->Count(), 1);
    // "-INF" leaves Radius at the ball's starting value 1.
    EXPECT_EQ(BallOf(target)->Radius, 1.0);
    exchange->NoDefaultValues = true;
    exchange->Decimals = 8;
    // A full save after the failed loads must still give the worked file byte for byte.
    ASSERT_TRUE(exchange->SaveToFile(Path("scene.xml"), BuildScene()));
    EXPECT_EQ(ReadText(Path("scene.xml")), kWorkedFile);
}

// A NaN is written as "NAN"; the file loads, each such value as the object's current value (as
// "INF" reads), with a warning naming the attribute.
TEST_F(XmlExchange, UndefinedValuesTheWriterWroteLoadWithAWarning) {
    auto* root = new TZynNode(&owner);
    root->SetName("Root");
    auto* ball = new TTestBall(&owner);
    ball->SetName("Ball");
    // A NaN in Y must come back as a new ball's 0, with X and Z read normally.
    ball->Transformation()->Translation()->SetValues(1, std::nanf(""), 3);
    root->Add(ball);
    auto* clip = new TZynClip(&owner);
    clip->SetName("Cut");
    // The clip's w is NaN, so it loads as a new plane's w, 1.0, while y is read as 0.5.
    clip->Setw(std::nan(""));
    clip->Sety(0.5);
    root->Add(clip);
    auto* texture = new TZynTexture(&owner);
    texture->SetName("Tex");
    texture->Transformation()->Translation()->SetValues(std::nanf(""), 0.25f, 0);
    root->Add(texture);
    ASSERT_TRUE(exchange->SaveToFile(Path("nan.xml"), root));
    ASSERT_NE(ReadText(Path("nan.xml")).find("NAN"), std::string::npos);

    vcl::TComponent form(nullptr);
    auto* copy = new TZynNode(&form);
    ASSERT_NO_THROW(exchange->LoadFromFile(Path("nan.xml"), copy));
    ASSERT_EQ(copy->Count(), 3);
    const TZynTranslation* t = BallOf(copy)->Transformation()->Translation();
    EXPECT_EQ((std::vector<float>{t->X(), t->Y(), t->Z()}), (std::vector<float>{1, 0, 3}));
    auto* readClip = dynamic_cast<TZynClip*>(copy->GetItems(1));
    ASSERT_NE(readClip, nullptr);
    EXPECT_EQ(readClip->w(), 1.0);  // a new plane's value
    EXPECT_EQ(readClip->y(), 0.5);
    auto* readTexture = dynamic_cast<TZynTexture*>(copy->GetItems(2));
    ASSERT_NE(readTexture, nullptr);
    EXPECT_EQ(readTexture->Transformation()->Translation()->X(), 0.0f);
    EXPECT_EQ(readTexture->Transformation()->Translation()->Y(), 0.25f);

    std::vector<std::string> warnings;
    for (const std::string& line : Lines(exchange->Messages))
        if (line.find("NAN") != std::string::npos) warnings.push_back(line);
    // One warning per attribute that holds NAN: the ball's translation, the clip's w and the
    // texture's translation, in file order.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "  Warning: Attribute P of element Translation holds NAN: that value is left as it was.",
                  "  Warning: Attribute w of element TZYNCLIP holds NAN: that value is left as it was.",
                  "  Warning: Attribute P of element Translation holds NAN: that value is left as it was."}));
}

// A file cut short (or with elements left open) loads what came before the cut and says so,
// naming the innermost open element.
TEST_F(XmlExchange, AFileEndingInsideOpenElementsIsReported) {
    // With defaults and empty elements written, the full file has many more elements than
    // kWorkedFile; it must load with no warning.
    exchange->ParamNewLine = true;  // with every default and empty element written
    ASSERT_TRUE(exchange->SaveToFile(Path("full.xml"), BuildScene()));
    const struct {
        std::string text;
        const char* open;  // nullptr: a whole file
        int balls;
    } cases[] = {
        {kWorkedFile, nullptr, 1},
        {ReadText(Path("full.xml")), nullptr, 1},
        {kWorkedFile.substr(0, kWorkedFile.find("<Transformation>")), "TTESTBALL", 1},
        {kWorkedFile.substr(0, kWorkedFile.find("0.5,0")), "Translation", 1},
        {kWorkedFile.substr(0, kWorkedFile.find("<Transformation>") + 8), "TTESTBALL", 1},
        {kWorkedFile.substr(0, kWorkedFile.find("<TTESTBALL") + 20), "TTESTBALL", 0},
        {kWorkedFile.substr(0, kWorkedFile.find("<TTESTBALL") + 5), "Objects", 0},
        {kWorkedFile.substr(0, kWorkedFile.find("<Anchor>")), "ZYNGL", 1},
    };
    for (const auto& c : cases) {
        WriteText(Path("cut.xml"), c.text);
        vcl::TComponent form(nullptr);
        auto* target = new TZynNode(&form);
        ASSERT_NO_THROW(exchange->LoadFromFile(Path("cut.xml"), target));
        EXPECT_EQ(target->Count(), c.balls) << c.text;
        std::vector<std::string> reported;
        for (const std::string& line : Lines(exchange->Messages))
            if (line.find("not closed") != std::string::npos) reported.push_back(line);
        if (!c.open) {
            // The message after << is evaluated only when the check fails, which means reported is
            // not empty and at(0) exists.
            EXPECT_TRUE(reported.empty()) << reported.at(0);
            continue;
        }
        EXPECT_EQ(reported, (std::vector<std::string>{std::string("  Warning: Element ") + c.open +
                                                      " is not closed: the file ends inside it."}))
            << c.text;
    }
}

TEST_F(XmlExchange, ElementsNestedTooDeeplyAreSkipped) {
    std::string text = "<ZYNGL><Objects>";
    // Forty levels past the limit, so some elements must be skipped.
    const int depth = TZynExchange::MaxReadDepth + 40;
    for (int i = 0; i < depth; ++i) text += "<TZYNNODE>";
    for (int i = 0; i < depth; ++i) text += "</TZYNNODE>";
    text += "</Objects></ZYNGL>";
    WriteText(Path("deep.xml"), text);
    auto* target = new TZynNode(&owner);
    exchange->LoadFromFile(Path("deep.xml"), target);
    int levels = 0;
    for (TZynNode* n = target; n->Count() > 0; n = dynamic_cast<TZynNode*>(n->GetItems(0))) ++levels;
    // ZYNGL and Objects take two levels of the limit, so MaxReadDepth - 2 nodes are built. The
    // skip is reported once, not once per skipped element.
    EXPECT_EQ(levels, TZynExchange::MaxReadDepth - 2);  // below "ZYNGL" and "Objects"
    ASSERT_EQ(exchange->Messages.Count(), 1);
    EXPECT_EQ(exchange->Messages.Strings(0), " Error: Element TZYNNODE is nested too deeply; skipped.");
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(XmlExchange, ARoundTripPreservesEveryWrittenProperty) {
    auto* root = new TZynNode(&owner);
    root->SetName("Root");
    auto* group = new TZynNode(&owner);
    group->SetName("Group");
    group->ObjectName = "group";
    group->SetCached(true);
    group->Transformation()->SetOrder(toScaRotTra);
    group->Transformation()->Rotation()->SetValues(10.5f, 20.25f, 0.1f);
    group->Transformation()->Rotation()->SetOrder(roZYX);
    group->Transformation()->Scale()->SetValues(2, 3, 0.5f);
    root->Add(group);

    auto* ball = new TTestBall(&owner);
    ball->SetName("Ball");
    ball->Radius = 2.0 / 7.0;
    ball->ObjectID = 7;
    ball->SetTextured(true);
    ball->ColorAsMaterial = cmDiffuse;
    ball->SetProjectionEnabled(true);
    ball->Color()->SetColor(0x123456);
    ball->Color()->SetAlpha(0.25f);
    // The values test precision: a float near zero, a float with many digits, a double of 2/7,
    // 1e300 and -0.0001.
    ball->Transformation()->Translation()->SetValues(-1e-7f, 12345.678f, 3);
    group->Add(ball);

    // Both paints sit in the root's Anchor and reference each other, so the Anchor's existing
    // contents are saved and rebuilt too.
    auto* shared = new TTestPaint(root->GetAnchor());
    shared->SetName("Shared");
    shared->Shine = 1e300;
    root->GetAnchor()->Add(shared);
    auto* outside = new TTestPaint(root->GetAnchor());
    outside->SetName("Outside");
    root->GetAnchor()->Add(outside);
    outside->Shine = -0.0001;
    shared->Next = outside;
    ball->Paint = shared;
    ball->Shade = outside;

    for (bool lean : {false, true}) {
        exchange->NoDefaultValues = lean;
        ASSERT_TRUE(exchange->SaveToFile(Path("first.xml"), root));
        vcl::TComponent form(nullptr);
        auto* copy = new TZynNode(&form);
        // Named like the source root, so the second save's node attributes match the first's byte
        // for byte.
        copy->SetName("Root");
        exchange->LoadFromFile(Path("first.xml"), copy);
        ASSERT_TRUE(exchange->SaveToFile(Path("second.xml"), copy));
        // A second save of the loaded copy must equal the first save, in both full and lean modes.
        EXPECT_EQ(ReadText(Path("second.xml")), ReadText(Path("first.xml"))) << "lean " << lean;

        auto* readGroup = dynamic_cast<TZynNode*>(copy->GetItems(0));
        ASSERT_NE(readGroup, nullptr);
        EXPECT_TRUE(readGroup->Cached());
        EXPECT_EQ(readGroup->Transformation()->Rotation()->Order(), roZYX);
        EXPECT_EQ(readGroup->Transformation()->Rotation()->Z(), 0.1f);
        TTestBall* readBall = BallOf(readGroup);
        EXPECT_EQ(readBall->Radius, 2.0 / 7.0);
        EXPECT_EQ(readBall->Transformation()->Translation()->X(), -1e-7f);
        EXPECT_EQ(readBall->Color()->Alpha(), 0.25f);
        EXPECT_EQ(readBall->ColorAsMaterial, cmDiffuse);
        ASSERT_NE(readBall->Shade.Get(), nullptr);
        EXPECT_EQ(static_cast<TTestPaint*>(readBall->Shade.Get())->Shine, -0.0001);
        EXPECT_EQ(static_cast<TTestPaint*>(readBall->Paint.Get())->Next.Get(), readBall->Shade.Get());
    }
}

// A lean save leaves out white colours; colours whose owner starts them from another colour
// (material parts, a light's ambient, the attributes' ambient) keep their white, which would
// otherwise read back as the owner's colour.
TEST_F(XmlExchange, WhiteColoursOfOwnersStartingElsewhereSurviveALeanSave) {
    auto* root = new TZynNode(&owner);
    auto* material = new TZynMaterial(root->GetAnchor());
    material->SetName("M");
    for (TZynColor* c : {material->ColorAmbient(), material->ColorDiffuse(), material->ColorSpecular(),
                         material->ColorEmission()})
        c->SetColor(0xFFFFFF);
    // Every material color is set to white, the value that a lean save leaves out.
    root->GetAnchor()->Add(material);
    auto* light = new TZynLight(&owner);
    light->SetName("L");
    light->ColorAmbient()->SetColor(0xFFFFFF);
    root->Add(light);
    auto* attributes = new TZynAttributes(&owner);
    attributes->SetName("A");
    attributes->ColorAmbient()->SetColor(0xFFFFFF);
    root->Add(attributes);

    exchange->NoDefaultValues = true;
    ASSERT_TRUE(exchange->SaveToFile(Path("lean.xml"), root));
    vcl::TComponent form(nullptr);
    auto* copy = new TZynNode(&form);
    exchange->LoadFromFile(Path("lean.xml"), copy);
    ASSERT_NE(copy->Anchor(), nullptr);
    auto* readMaterial = dynamic_cast<TZynMaterial*>(copy->Anchor()->GetItems(0));
    auto* readLight = dynamic_cast<TZynLight*>(copy->GetItems(0));
    auto* readAttributes = dynamic_cast<TZynAttributes*>(copy->GetItems(1));
    ASSERT_TRUE(readMaterial && readLight && readAttributes);
    // Each of these colors must read back white rather than as the color its owner starts it from.
    for (TZynColor* c : {readMaterial->ColorAmbient(), readMaterial->ColorDiffuse(),
                         readMaterial->ColorSpecular(), readMaterial->ColorEmission(),
                         readLight->ColorAmbient(), readAttributes->ColorAmbient()})
        EXPECT_EQ(c->Color(), 0xFFFFFF);
}

TEST_F(XmlExchange, LightAndClipNumbersSurviveBesideTheReferenceNumberUnderTheSameName) {
    auto* root = new TZynNode(&owner);
    root->SetName("Root");
    auto* light = new TZynLight(&owner);
    light->SetName("Lamp");
    light->ID = idLight3;
    // Light and clip numbers are set through ID, the same name as the reference number attribute,
    // yet both must come back unchanged.
    root->Add(light);
    auto* clip = new TZynClip(&owner);
    clip->SetName("Cut");
    clip->ID = idClipPlane4;
    root->Add(clip);
    ASSERT_TRUE(exchange->SaveToFile(Path("ids.xml"), root));

    vcl::TComponent form(nullptr);
    auto* copy = new TZynNode(&form);
    exchange->LoadFromFile(Path("ids.xml"), copy);
    ASSERT_EQ(copy->Count(), 2);
    auto* readLight = dynamic_cast<TZynLight*>(copy->GetItems(0));
    auto* readClip = dynamic_cast<TZynClip*>(copy->GetItems(1));
    ASSERT_NE(readLight, nullptr);
    ASSERT_NE(readClip, nullptr);
    EXPECT_EQ(readLight->ID, idLight3);
    EXPECT_EQ(readClip->ID, idClipPlane4);
}

} // namespace
