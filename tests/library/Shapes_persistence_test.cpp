// The shapes and the simple geometry in scene files and form resources: every published
// property round-trips (save, load into a fresh node, save again: the same bytes) and the loaded
// object builds the same geometry; zero floats travel through the form text; bad values in a
// scene file settle on sound ones and are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zyngeom.h"
#include "Zynshape.h"
#include "Zynstartup.h"
#include "classes/Filer.h"
#include "support/MeshChecks.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"

using namespace zyn;
namespace fs = std::filesystem;

namespace {

// Each class with a value other than its default in every published property (a zero among
// them where the class has floats).
std::vector<TZynPrimitiveObj*> Configured(vcl::TComponent* owner) {
    // TopRadius 0 makes this cylinder a cone and gives the form-text test its "TopRadius = 0"
    // entry.
    auto* cylinder = new TZynCylinder(owner);
    cylinder->SetBaseRadius(0.75);
    cylinder->SetTopRadius(0);
    cylinder->SetHeight(2.5);
    cylinder->SetClosed(true);
    cylinder->SetSlices(7);
    cylinder->SetStacks(3);
    auto* disc = new TZynDisc(owner);
    disc->SetOuterRadius(2);
    disc->SetInnerRadius(0.5);
    // 350.5 already lies in [0, 360), so no settling on load can change it; the bad-value cases
    // show -10 settling on 350.
    disc->SetStartAngle(350.5);
    disc->SetSweepAngle(200);
    disc->SetSlices(9);
    disc->SetStacks(2);
    auto* torus = new TZynTorus(owner);
    torus->SetRadius(1.5);
    torus->SetThickness(0);
    torus->SetSlices(12);
    torus->SetStacks(8);
    auto* box = new TZynBox(owner);
    box->SetWidth(2);
    // Box sizes are floats, so 0.5f is exact; Depth 0 gives the "Depth = 0" entry.
    box->SetHeight(0.5f);
    box->SetDepth(0);
    box->SetFaces({bfFront, bfTop, bfBottom});
    // Each of the three detail indices gets its own count, so a load that swapped two of them
    // would build different geometry.
    box->SetDetail(0, 2);
    box->SetDetail(1, 3);
    box->SetDetail(2, 4);
    // The point has no setter here; only the name and texture ScaleX below set it apart from a new
    // one.
    auto* point = new TZynPoint(owner);
    auto* line = new TZynLine(owner);
    line->SetLength(2.5f);
    auto* triangle = new TZynTriangle(owner);
    triangle->SetBase(3);
    triangle->SetHeight(0.1f);
    auto* rectangle = new TZynRectangle(owner);
    rectangle->SetWidth(4);
    // The rectangle's zero Height is the one that can supply "Height = 0", because the cylinder
    // (2.5), box (0.5) and triangle (0.1) heights are not zero.
    rectangle->SetHeight(0);
    rectangle->SetDetX(3);
    rectangle->SetDetY(2);
    std::vector<TZynPrimitiveObj*> all{cylinder, disc, torus, box, point, line, triangle, rectangle};
    // Names Shape0 to Shape7 are distinct so that the node can save all eight side by side.
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->SetName("Shape" + std::to_string(i));
        all[i]->TextureFlags()->ScaleX = 2;
    }
    return all;
}

// Binary mode reads the whole file unchanged, so the byte comparisons include line ends.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds both and compares points (positions, normals, texture coordinates, flags) and arrays.
// Points read back from a file carry single precision: tol is then the single's resolution.
void ExpectSameGeometry(TZynPrimitiveObj& a, TZynPrimitiveObj& b, double tol = 0) {
    // Init runs only on a shape that has not been built, so stored or edited points are never
    // rebuilt here.
    if (!a.Inited) a.Init();
    if (!b.Inited) b.Init();
    const TZynPrimitivePoints &p = *a.Points(), &q = *b.Points();
    // An ASSERT leaves the helper on a count mismatch, so the loop never indexes past the shorter
    // set.
    ASSERT_EQ(p.Count(), q.Count()) << a.ClassName();
    for (int32_t i = 0; i < p.Count(); ++i) {
        for (int32_t kind = 0; kind < 3; ++kind) {
            const TZynMathVector u = p.GetVector(i, kind), v = q.GetVector(i, kind);
            // tol scales with |x| above 1 and is absolute below it. With tol 1e-7, x = 5 allows
            // 5e-7 and x = 0.2 allows 1e-7. With tol 0 the values must be equal.
            auto near = [tol](double x, double y) { return std::fabs(x - y) <= tol * std::max(1.0, std::fabs(x)); };
            ASSERT_TRUE(near(u.x, v.x) && near(u.y, v.y) && near(u.z, v.z))
                << a.ClassName() << " point " << i << " kind " << kind << ": " << u.x << "," << u.y << "," << u.z
                << " / " << v.x << "," << v.y << "," << v.z;
        }
        ASSERT_EQ(p.GetFlag(i, pfWeld), q.GetFlag(i, pfWeld)) << a.ClassName() << " point " << i;
        ASSERT_EQ(p.GetFlag(i, pfShareNormal), q.GetFlag(i, pfShareNormal)) << a.ClassName() << " point " << i;
    }
    EXPECT_EQ(zyntest::ArraysOf(a), zyntest::ArraysOf(b)) << a.ClassName();
    // Primitive types are compared only over the indices both shapes have.
    for (int32_t i = 0; i < a.GetPrimitiveCount() && i < b.GetPrimitiveCount(); ++i)
        EXPECT_EQ(a.GetPrimitive(i)->Type(), b.GetPrimitive(i)->Type()) << a.ClassName();
}

// Each test gets a directory named by process id and test name, so runs and tests never read each
// other's files.
class ShapeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ZynInitialize();
        dir = fs::temp_directory_path() / ("zyn_shapes_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes files left by an earlier run with the same pid and test name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
    vcl::TComponent owner{nullptr};
    // This initializer uses &owner, and owner is declared above it, so owner is constructed first.
    TZynExchange* exchange = new TZynExchange(&owner);
};

TEST_F(ShapeFiles, EveryPublishedPropertyRoundTripsAndTheCopiesBuildTheSameGeometry) {
    auto* scene = new TZynNode(&owner);
    scene->SetName("Scene");
    const std::vector<TZynPrimitiveObj*> shapes = Configured(&owner);
    for (TZynPrimitiveObj* s : shapes) scene->Add(s);
    for (bool lean : {false, true}) {
        // The same checks run with and without NoDefaultValues, so both file forms must
        // round-trip.
        exchange->NoDefaultValues = lean;
        ASSERT_TRUE(exchange->SaveToFile(Path("first.xml"), scene));
        // A new form each pass gives a fresh copy, and the copy goes with the form at the end of
        // the pass.
        vcl::TComponent form(nullptr);
        auto* copy = new TZynNode(&form);
        copy->SetName("Scene");
        // Settled values are reported as "... became ...", so any such message means a saved value
        // was not taken as written.
        exchange->LoadFromFile(Path("first.xml"), copy);
        for (int i = 0; i < exchange->Messages.Count(); ++i)
            EXPECT_EQ(exchange->Messages.Strings(i).find("became"), std::string::npos) << exchange->Messages.Strings(i);
        ASSERT_TRUE(exchange->SaveToFile(Path("second.xml"), copy));
        EXPECT_EQ(ReadText(Path("second.xml")), ReadText(Path("first.xml"))) << "lean " << lean;

        // The copy holds the shapes in saved order, so item i is compared with shape i.
        ASSERT_EQ(copy->Count(), static_cast<int32_t>(shapes.size()));
        for (size_t i = 0; i < shapes.size(); ++i) {
            auto* loaded = dynamic_cast<TZynPrimitiveObj*>(copy->GetItems(static_cast<int32_t>(i)));
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->ClassType(), shapes[i]->ClassType());
            // Both objects build from their parameters here, so no tolerance is given.
            ExpectSameGeometry(*shapes[i], *loaded);
        }
    }
}

// A shape stored with its built (and since edited) geometry loads it as it was, the cylinder
// included, whose parameters are read before the mesh's values say it is built.
TEST_F(ShapeFiles, AShapeStoredWithItsGeometryKeepsItsEdits) {
    auto* scene = new TZynNode(&owner);
    scene->SetName("Scene");
    for (TZynPrimitiveObj* s : Configured(&owner)) {
        s->Init();
        s->Points()->SetVector(0, 0, {5, 6, 7});  // an edit a rebuild would lose
        // smAll saves the built points, which carry the edit above, along with the parameters.
        s->StoreMode = smAll;
        scene->Add(s);
    }
    ASSERT_TRUE(exchange->SaveToFile(Path("built.xml"), scene));
    vcl::TComponent form(nullptr);
    auto* copy = new TZynNode(&form);
    copy->SetName("Scene");
    exchange->LoadFromFile(Path("built.xml"), copy);
    for (int32_t i = 0; i < copy->Count(); ++i) {
        auto* loaded = dynamic_cast<TZynPrimitiveObj*>(copy->GetItems(i));
        ASSERT_NE(loaded, nullptr);
        // Inited being true shows the loaded points were taken as built and will not be replaced
        // by a rebuild.
        EXPECT_TRUE(loaded->Inited) << loaded->ClassName();
        // Items are compared in scene order; 1e-7 covers the single-precision rounding of stored
        // points.
        ExpectSameGeometry(*dynamic_cast<TZynPrimitiveObj*>(scene->GetItems(i)), *loaded, 1e-7);
        // 6 is exact in single precision, so an exact match shows the edited value came back
        // instead of the built one.
        EXPECT_EQ(loaded->Points()->GetVector(0, 0).y, 6.0) << loaded->ClassName();
    }
    ASSERT_TRUE(exchange->SaveToFile(Path("again.xml"), copy));
    EXPECT_EQ(ReadText(Path("again.xml")), ReadText(Path("built.xml")));
}

TEST_F(ShapeFiles, FormTextKeepsEveryPublishedPropertyAndItsZeroFloats) {
    const std::vector<TZynPrimitiveObj*> shapes = Configured(&owner);
    for (TZynPrimitiveObj* s : shapes) {
        const std::string text = vcl::WriteComponentToText(s);
        vcl::TComponent form(nullptr);
        // Create makes a new object of the same class holding its defaults; the form owns it.
        auto* back = dynamic_cast<TZynPrimitiveObj*>(s->ClassType()->Create(&form));
        ASSERT_NE(back, nullptr);
        vcl::ReadComponentFromText(back, text);
        EXPECT_EQ(vcl::WriteComponentToText(back), text) << text;
        ExpectSameGeometry(*s, *back);
    }
    // The zero floats of the configured shapes are written by the extra entries.
    for (const char* entry : {"TopRadius = 0", "Thickness = 0", "Depth = 0", "Height = 0"}) {
        bool found = false;
        // The search runs over every shape because each entry comes from a different class.
        for (TZynPrimitiveObj* s : shapes) found |= vcl::WriteComponentToText(s).find(entry) != std::string::npos;
        EXPECT_TRUE(found) << entry;
    }
}

// One float property of a class set to 0 on a new object, and read back.
struct ZeroCase {
    const char* name;
    // make builds the object with the property already set to 0.
    std::function<TZynPrimitiveObj*(vcl::TComponent*)> make;
    std::function<double(TZynPrimitiveObj*)> get;
};

// V is deduced from both the setter and the getter, so they must agree: double for the cylinder's
// and float for the box's. The literal 0 converts to V, and the getter's result is widened to
// double.
template <class C, class V>
ZeroCase Zero(const char* name, void (C::*set)(V), V (C::*get)() const) {
    return {name,
            [set](vcl::TComponent* owner) {
                // The object belongs to the fixture's owner and goes with it.
                auto* c = new C(owner);
                (c->*set)(0);
                return c;
            },
            [get](TZynPrimitiveObj* o) { return double((static_cast<C*>(o)->*get)()); }};
}

// Zero floats of every class, one at a time, read back as 0 into an object holding its default.
TEST_F(ShapeFiles, EachZeroFloatTravelsThroughTheFormText) {
    // Names repeat ("Height" four times) because each entry belongs to a different class.
    const std::vector<ZeroCase> cases = {
        Zero("BaseRadius", &TZynCylinder::SetBaseRadius, &TZynCylinder::BaseRadius),
        Zero("TopRadius", &TZynCylinder::SetTopRadius, &TZynCylinder::TopRadius),
        Zero("Height", &TZynCylinder::SetHeight, &TZynCylinder::Height),
        Zero("InnerRadius", &TZynDisc::SetInnerRadius, &TZynDisc::InnerRadius),
        Zero("StartAngle", &TZynDisc::SetStartAngle, &TZynDisc::StartAngle),
        Zero("SweepAngle", &TZynDisc::SetSweepAngle, &TZynDisc::SweepAngle),
        Zero("Radius", &TZynTorus::SetRadius, &TZynTorus::Radius),
        Zero("Thickness", &TZynTorus::SetThickness, &TZynTorus::Thickness),
        Zero("Width", &TZynBox::SetWidth, &TZynBox::Width),
        Zero("Height", &TZynBox::SetHeight, &TZynBox::Height),
        Zero("Depth", &TZynBox::SetDepth, &TZynBox::Depth),
        Zero("Length", &TZynLine::SetLength, &TZynLine::Length),
        Zero("Base", &TZynTriangle::SetBase, &TZynTriangle::Base),
        Zero("Height", &TZynTriangle::SetHeight, &TZynTriangle::Height),
        Zero("Width", &TZynRectangle::SetWidth, &TZynRectangle::Width),
        Zero("Height", &TZynRectangle::SetHeight, &TZynRectangle::Height),
    };
    for (const ZeroCase& k : cases) {
        TZynPrimitiveObj* zero = k.make(&owner);
        // This checks that the setter kept a zero, which the rest of the case relies on.
        ASSERT_EQ(k.get(zero), 0.0) << k.name;
        const std::string text = vcl::WriteComponentToText(zero);
        EXPECT_NE(text.find(std::string(k.name) + " = 0"), std::string::npos) << text;
        vcl::TComponent form(nullptr);
        // back starts from its class default, so reading 0 proves that the text carried the zero.
        auto* back = dynamic_cast<TZynPrimitiveObj*>(zero->ClassType()->Create(&form));
        vcl::ReadComponentFromText(back, text);
        EXPECT_EQ(k.get(back), 0.0) << zero->ClassName() << " " << k.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Bad values in scene files

struct BadCase {
    // className is both the class looked up by GetRenderClass and the element name.
    const char* className;
    std::vector<std::pair<std::string, std::string>> attributes;
    // The expected messages must match exactly and in order, including their two leading blanks.
    std::vector<std::string> messages;
    std::function<void(TZynPrimitiveObj*)> check;
};

class BadSceneValues : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSceneValues, SettleOnSoundValuesAndAreReported) {
    // This suite does not use the ShapeFiles fixture, so it initializes for itself.
    ZynInitialize();
    const BadCase& k = GetParam();
    vcl::TComponent owner(nullptr);
    auto* shape = dynamic_cast<TZynPrimitiveObj*>(GetRenderClass(k.className)->Create(&owner));
    ASSERT_NE(shape, nullptr);
    // The element is built in memory, so LoadScene reads it without a file.
    zyntest::RecordingExchange::Element in;
    in.Name = k.className;
    in.Attributes = k.attributes;
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, shape);
    EXPECT_EQ(ex.Messages(), k.messages);
    k.check(shape);
    // The typed check runs first, then Init builds; an empty Violations string means nothing built
    // is non-finite or out of range.
    shape->Init();
    EXPECT_EQ(zyntest::Violations(zyntest::NotFiniteOrOutOfRange(*shape)), "");
}

template <class C>
std::function<void(TZynPrimitiveObj*)> Check(std::function<void(C*)> f) {
    // The typed check receives the shape cast to C.
    return [f](TZynPrimitiveObj* o) { f(dynamic_cast<C*>(o)); };
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BadSceneValues,
    ::testing::Values(
        BadCase{"TZynCylinder",
                {{"ObjectName", "Pipe"}, {"slices", "-3"}, {"stacks", "0"}, {"Height", "-2"}, {"Closed", "true"}},
                {"  Warning: Pipe: slices -3 became 1.", "  Warning: Pipe: stacks 0 became 1.",
                 "  Warning: Pipe: Height -2 became 1."},
                Check<TZynCylinder>([](TZynCylinder* c) {
                    // slices -3 and stacks 0 both settle on 1. Closed keeps its value because
                    // "true" is valid.
                    EXPECT_EQ(c->Slices(), 1);
                    EXPECT_EQ(c->Stacks(), 1);
                    EXPECT_EQ(c->Height(), 1.0);
                    EXPECT_TRUE(c->Closed());
                })},
        BadCase{"TZynDisc",
                {{"OuterRadius", "0"}, {"InnerRadius", "-1"}, {"StartAngle", "-10"}, {"SweepAngle", "400"}},
                // -10 and 350 point the same way: no warning for the start angle.
                {"  Warning: TZynDisc: OuterRadius 0 became 1.", "  Warning: TZynDisc: InnerRadius -1 became 0.",
                 "  Warning: TZynDisc: SweepAngle 400 became 360."},
                Check<TZynDisc>([](TZynDisc* d) {
                    EXPECT_EQ(d->OuterRadius(), 1.0);
                    // 350 is -10 + 360, the same direction, which is why no warning is given.
                    EXPECT_EQ(d->StartAngle(), 350.0);
                })},
        BadCase{"TZynDisc",
                {{"StartAngle", "360"}},
                {},  // what the writer gives a start angle of -360: reads as 0 without a word
                Check<TZynDisc>([](TZynDisc* d) { EXPECT_EQ(d->StartAngle(), 0.0); })},
        BadCase{"TZynTorus",
                {{"slices", "2000000000"}, {"stacks", "2000000000"}, {"Radius", "-1"}, {"Thickness", "1e308"}},
                {"  Warning: TZynTorus: Radius -1 became 0.",
                 "  Warning: TZynTorus: the parameters ask for more than 4194304 points; it stays empty."},
                Check<TZynTorus>([](TZynTorus* t) {
                    // Each count is 2e9, so the point total is far above 4194304. Thickness 1e308
                    // draws no message; only Radius is reported.
                    t->Init();
                    EXPECT_EQ(t->Points()->Count(), 0);
                    // Size is 0 as well as Count, so nothing is held for the refused points.
                    EXPECT_EQ(t->Points()->Size(), 0);
                    EXPECT_EQ(t->GetPrimitiveCount(), 0);
                })},
        BadCase{"TZynBox",
                {{"DetailX", "0"}, {"DetailZ", "-4"}, {"Width", "1e300"}, {"Faces", "bfTop,bfBottom"}},
                {"  Warning: TZynBox: DetailX 0 became 1.", "  Warning: TZynBox: DetailZ -4 became 1.",
                 "  Warning: TZynBox: Width 1E300 became 1."},
                Check<TZynBox>([](TZynBox* b) {
                    // 1e300 is outside the float range and settles on 1.
                    EXPECT_EQ(b->Width(), 1.0f);
                    EXPECT_TRUE(b->Faces() == (TBoxFaces{bfTop, bfBottom}));
                })},
        BadCase{"TZynRectangle",
                {{"DetailX", "100000"}, {"DetailY", "100000"}, {"Height", "-1e39"}},
                {"  Warning: TZynRectangle: Height -1E39 became 1.",
                 "  Warning: TZynRectangle: the parameters ask for more than 4194304 points; it stays empty."},
                Check<TZynRectangle>([](TZynRectangle* r) {
                    // 100000 is kept as read without a warning; only the total is refused, since
                    // 100000 × 100000 = 1e10 points exceeds 4194304.
                    EXPECT_EQ(r->DetailX(), 100000);
                    r->Init();
                    EXPECT_EQ(r->Points()->Count(), 0);
                })},
        // The largest counts: point counts that would overflow 64 bits stop at its maximum.
        BadCase{"TZynCylinder",
                {{"slices", "2147483647"}, {"stacks", "2147483647"}, {"Closed", "true"}},
                {"  Warning: TZynCylinder: the parameters ask for more than 4194304 points; it stays empty."},
                Check<TZynCylinder>([](TZynCylinder* c) { EXPECT_EQ(c->PointCount(), INT64_MAX); })},
        BadCase{"TZynBox",
                {{"DetailX", "2147483647"}, {"DetailY", "2147483647"}, {"DetailZ", "2147483647"}, {"Faces", "bfFront,bfBack"}},
                {"  Warning: TZynBox: the parameters ask for more than 4194304 points; it stays empty."},
                Check<TZynBox>([](TZynBox* b) { EXPECT_EQ(b->PointCount(), INT64_MAX); })},
        BadCase{"TZynLine", {{"Length", "-3"}}, {}, Check<TZynLine>([](TZynLine* l) { EXPECT_EQ(l->Length(), -3.0f); })},
        BadCase{"TZynTriangle", {{"Base", "5e38"}}, {"  Warning: TZynTriangle: Base 5E38 became 1."},
                Check<TZynTriangle>([](TZynTriangle* t) { EXPECT_EQ(t->Base(), 1.0f); })}));

} // namespace
