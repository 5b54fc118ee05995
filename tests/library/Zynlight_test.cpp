/*
 * Tests for TZynLight on a live GL context. Render enables GL_LIGHT0 + ID and sends the colours,
 * the position and the spot values for the light's kind, which the tests read back with
 * glGetLightfv. A lit sphere shows the light's direction in pixels. Other tests cover the rules
 * for kind and cut-off, change notification, Assign, and storing in scene values and form text.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "support/GLState.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "Zynlight.h"
#include "classes/Filer.h"
#include "classes/Streams.h"

using namespace zyn;
using zyntest::GetFloats4;

namespace {

class LightTest : public zyntest::SceneFixture {};

std::array<float, 4> LightParam(GLenum light, GLenum pname) {
    // Components that glGetLightfv does not fill stay -9, so a short read shows up in the compare.
    std::array<float, 4> v{-9, -9, -9, -9};
    glGetLightfv(light, pname, v.data());
    return v;
}

TEST_F(LightTest, SendsColoursPositionAndSpotParametersPerKind) {
    struct Case {
        TLightKind kind;
        TLightID id;
        std::array<float, 4> position;
        float cutOff;
        std::array<float, 3> spotDirection;  // as the GL holds it
    };
    // A direction of (0, 0.6, 0.8); GL keeps the default spot direction (0, 0, -1) unless sent.
    const Case cases[] = {
        {lkPoint, idLight0, {0, 0, 0, 1}, 180, {0, 0, -1}},
        {lkDirection, idLight3, {0, 0.6f, 0.8f, 0}, 180, {0, 0, -1}},
        {lkSpot, idLight7, {0, 0, 0, 1}, 90, {0, 0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        auto* light = new TZynLight(&owner);
        light->ID = c.id;
        light->SetKind(c.kind);
        light->Direction()->SetValues(0, 0.6f, 0.8f);
        light->ColorDiffuse()->SetColor(0x0000FF);
        light->Render(view);
        const GLenum l = GL_LIGHT0 + c.id;
        EXPECT_EQ(light->GetLightID(), l);
        EXPECT_TRUE(glIsEnabled(l));
        EXPECT_EQ(LightParam(l, GL_AMBIENT), (std::array<float, 4>{0, 0, 0, 1}));
        // Diffuse 0x0000FF reads back as (1, 0, 0, 1), so the lowest byte is red; ambient black
        // and specular white are the defaults.
        EXPECT_EQ(LightParam(l, GL_DIFFUSE), (std::array<float, 4>{1, 0, 0, 1}));
        EXPECT_EQ(LightParam(l, GL_SPECULAR), (std::array<float, 4>{1, 1, 1, 1}));
        const auto pos = LightParam(l, GL_POSITION);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(pos[i], c.position[i], 1e-6) << c.kind;
        EXPECT_FLOAT_EQ(LightParam(l, GL_SPOT_CUTOFF)[0], c.cutOff);
        const auto dir = LightParam(l, GL_SPOT_DIRECTION);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], c.spotDirection[i], 1e-6) << c.kind;
        // Switching each light off keeps it from carrying into the next case.
        glDisable(l);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightTest, PointLightSitsAtItsTransformationAndADisabledLightOnlySwitchesOff) {
    auto* light = new TZynLight(&owner);
    light->Transformation()->Translation()->SetValues(1, 2, 3);
    light->Render(view);
    // The translation becomes the point light's position with w = 1.
    EXPECT_EQ(LightParam(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{1, 2, 3, 1}));
    light->SetEnabled(false);
    light->ColorDiffuse()->SetColor(0);
    light->Render(view);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // A disabled light is only switched off: its diffuse stays white from the first render instead
    // of becoming black.
    EXPECT_EQ(LightParam(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_F(LightTest, LitSphereIsBrighterOnTheSideFacingTheLight) {
    auto* light = new TZynLight(&owner);
    light->SetKind(lkDirection);
    light->Direction()->SetValues(1, 0, 0);  // light from +x
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    light->Render(view);
    GLUquadric* q = gluNewQuadric();
    gluSphere(q, 0.8, 32, 32);
    gluDeleteQuadric(q);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // Pixel x 50 is on the sphere's +x side, facing the light, and x 14 is on the far side.
    const zyntest::Rgba lit = Pixel(50, 32), dark = Pixel(14, 32);
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(dark.r, 80);
}

TEST(LightSetters, KindAndCutOffFollowTheirRules) {
    TComponent owner(nullptr);
    auto* light = new TZynLight(&owner);
    int changes = 0;
    light->OnChange = [&](TObject*) { ++changes; };
    light->SetCutOff(45);
    // A point light ignores SetCutOff and keeps 180.
    EXPECT_FLOAT_EQ(light->CutOff(), 180);  // point light
    light->SetKind(lkSpot);
    EXPECT_FLOAT_EQ(light->CutOff(), 90);
    // A spot clamps its cut-off to [0, 90]: -5 becomes 0 and 120 becomes 90.
    const std::pair<float, float> spot[] = {{-5, 0}, {120, 90}, {45, 45}, {30, 30}};
    for (auto [in, out] : spot) {
        light->SetCutOff(in);
        EXPECT_FLOAT_EQ(light->CutOff(), out) << in;
    }
    light->SetKind(lkPoint);
    EXPECT_FLOAT_EQ(light->CutOff(), 180);
    light->SetKind(lkSpot);
    // Becoming a spot again resets the cut-off to 90 rather than restoring the earlier 30.
    EXPECT_FLOAT_EQ(light->CutOff(), 90);
    const int before = changes;
    light->SetKind(lkSpot);
    // Setting the kind it already has does not fire OnChange.
    EXPECT_EQ(changes, before);
    light->ColorAmbient()->SetColor(0x112233);  // owned parts notify the light
    EXPECT_EQ(changes, before + 1);
}

TEST(LightAssign, CopiesValuesAndEveryObjectKeepsItsOwnHandlers) {
    TComponent owner(nullptr);
    auto* a = new TZynLight(&owner);
    auto* b = new TZynLight(&owner);
    a->ID = idLight2;
    a->SetKind(lkSpot);
    a->SetCutOff(20);
    a->ColorSpecular()->SetColor(0x00FF00);
    a->Direction()->SetValues(1, 0, 0);
    int aChanges = 0, bChanges = 0;
    a->OnChange = [&](TObject*) { ++aChanges; };
    b->OnChange = [&](TObject*) { ++bChanges; };
    // Assign copies the values but not OnChange, and after it b's parts notify only b.
    b->Assign(a);
    EXPECT_EQ(b->ID, idLight2);
    EXPECT_EQ(b->Kind(), lkSpot);
    EXPECT_FLOAT_EQ(b->CutOff(), 20);
    EXPECT_EQ(b->ColorSpecular()->Color(), 0x00FF00);
    EXPECT_FLOAT_EQ(b->Direction()->X(), 1);
    aChanges = bChanges = 0;
    b->ColorSpecular()->SetColor(0);
    b->Direction()->SetX(0);
    EXPECT_EQ(aChanges, 0);
    EXPECT_EQ(bChanges, 2);
}

TEST(LightPersistence, SpotLightComesBackFromSceneValuesAndFormStreaming) {
    TComponent owner(nullptr);
    auto* light = new TZynLight(&owner);
    light->SetKind(lkSpot);
    light->SetCutOff(45);
    light->ColorAmbient()->SetColor(0x010203);
    light->Direction()->SetValues(0, 1, 0);
    zyntest::RecordingExchange out;
    light->WriteComp(&out, "TZYNLIGHT");
    const auto& e = *out.Root().Children.at(0);
    // The transformation comes first, then the three colours, then the direction.
    EXPECT_EQ(zyntest::ChildNames(e), (std::vector<std::string>{"Transformation", "Ambient", "Diffuse",
                                                        "Specular", "Direction"}));
    auto* back = new TZynLight(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Kind(), lkSpot);
    EXPECT_FLOAT_EQ(back->CutOff(), 45);
    EXPECT_EQ(back->ColorAmbient()->Color(), 0x010203);
    EXPECT_FLOAT_EQ(back->Direction()->Y(), 1);

    // A spot with cut-off 0 survives form streaming through the extra "CutOff" property.
    light->SetCutOff(0);
    light->SetName("Spot");
    // The callback makes the target a spot before the text is read into it; the result must keep
    // cut-off 0 rather than a spot's 90.
    EXPECT_FLOAT_EQ(zyntest::StreamThroughForm(light, new TZynLight(&owner), [](TZynLight* t) {
                        t->SetKind(lkSpot);
                    })->CutOff(),
                    0);
}

} // namespace
