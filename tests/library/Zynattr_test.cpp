/*
 * Tests for the attributes node and the fog node against the GL context of the scene fixture,
 * which also supplies the owner and view used throughout. Each test builds nodes with that owner,
 * sets properties, calls Render(view) and reads the result back with glGet, glIsEnabled or pixels.
 * An attributes node is not sent again while it is the last one remembered and unchanged. Tests
 * therefore clear that memory with SetLastRenderedAttributes(nullptr) whenever a send must happen.
 * Persistence tests write a node into a recording exchange and load the entry into a fresh node.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "support/GLState.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "Zynattr.h"
#include "Zynmat.h"
#include "Zynobj.h"

using namespace zyn;
using zyntest::GetInt;

namespace {

class AttributesTest : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        // Clearing the memory makes the first Render in every test actually send. Draining the
        // error queue means the later glGetError checks see only errors raised by the test itself,
        // since each glGetError call returns and clears one flag.
        SceneFixture::SetUp();
        SetLastRenderedAttributes(nullptr);
        while (glGetError() != GL_NO_ERROR) {}
    }
    // Nodes are made with the fixture's owner; the fixture tests never delete them.
    TZynAttributes* NewAttributes() { return new TZynAttributes(&owner); }
};

TEST_F(AttributesTest, NewNodeSendsItsDefaultsWithoutAGLError) {
    // Setting width 3 first makes the default visible: the node's default line width is 0, which
    // must not be sent. glLineWidth(0) would raise GL_INVALID_VALUE, and the width would no longer
    // read 3.
    glLineWidth(3);
    NewAttributes()->Render(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // a width of 0 is not sent
    float width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 3);
    float size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(size, 1);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(GetInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_DONT_CARE);
    // These are GL's own defaults for the light model ambient, so the expectation is that the node
    // leaves them untouched.
    EXPECT_EQ(zyntest::GetFloats4(GL_LIGHT_MODEL_AMBIENT),
              (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}));
    // GL_POLYGON_MODE returns two values, front and back, hence the two-element array.
    GLint poly[2];
    glGetIntegerv(GL_POLYGON_MODE, poly);
    EXPECT_EQ(poly[0], GL_FILL);
}

TEST_F(AttributesTest, SwitchesReachTheirGLState) {
    auto* a = NewAttributes();
    a->SetCullFace(cfFront);
    a->SetDithering(true);
    a->SetLighting(true);
    a->SetLightTwoSide(true);
    a->SetPolygonMode(pmLine);
    a->SetPerspectiveCorrection(quNicest);
    a->SetShadeModel(smFlat);
    a->SetLineWidth(2.5f);
    a->SetPointSize(4);
    a->Render(view);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(GetInt(GL_LIGHT_MODEL_TWO_SIDE), 1);
    GLint poly[2];
    glGetIntegerv(GL_POLYGON_MODE, poly);
    EXPECT_EQ(poly[0], GL_LINE);
    EXPECT_EQ(poly[1], GL_LINE);
    EXPECT_EQ(GetInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_FLAT);
    float v = 0;
    glGetFloatv(GL_LINE_WIDTH, &v);
    EXPECT_FLOAT_EQ(v, 2.5f);
    glGetFloatv(GL_POINT_SIZE, &v);
    EXPECT_FLOAT_EQ(v, 4);
    a->SetCullFace(cfBack);
    a->Render(view);
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    // Puts back the GL defaults that this test switched, so later tests start from them.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(AttributesTest, BlendTableWithAndWithoutAntialiasing) {
    struct Case { bool aa; TZynTransparencyMode t; bool blend; GLint src, dst; };
    // A src and dst of -1 are never read, because factors are only checked when blending is on.
    // Antialiasing alone, with no transparency, turns blending on with the plain alpha factors.
    const Case cases[] = {
        {false, tmNone, false, -1, -1},
        {true, tmNone, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {false, tmAlpha, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {true, tmAddAlpha, true, GL_SRC_ALPHA, GL_ONE},
        {false, tmAddColor, true, GL_DST_COLOR, GL_SRC_COLOR},
        {false, tmSubColor, true, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
    };
    for (const Case& c : cases) {
        auto* a = NewAttributes();
        a->SetAntialiasing(c.aa);
        a->SetTransparency(c.t);
        a->Render(view);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend) << c.t;
        // Line smoothing follows the antialiasing switch in every case, independent of the
        // transparency mode.
        EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, c.aa) << c.t;
        if (c.blend) {
            EXPECT_EQ(GetInt(GL_BLEND_SRC), c.src) << c.t;
            EXPECT_EQ(GetInt(GL_BLEND_DST), c.dst) << c.t;
        }
        if (c.aa) {
            EXPECT_EQ(GetInt(GL_POLYGON_SMOOTH_HINT), GL_NICEST);
        }
    }
}

TEST_F(AttributesTest, StipplePatternRotatesByTheOffsetModulo16) {
    struct Case { TZynLineStipple s; int offset; int factor; GLint pattern; };
    // Worked numbers: the dash pattern 0xF0F0 with offset 4 becomes 0x0F0F, and offset 20 gives
    // the same pattern since 20 mod 16 is 4. Offsets -1 and -17 also agree, since they are equal
    // modulo 16. lsClear still enables stippling, with an all-zero pattern.
    const Case cases[] = {
        {lsDash, 0, 1, 0xF0F0},  {lsDash, 4, 2, 0x0F0F},   {lsDash, 20, 1, 0x0F0F},
        {lsDot, 1, 1, 0xAAAA},   {lsDashDot, -1, 1, 0x3939}, {lsDashDot, -17, 1, 0x3939},
        {lsClear, 5, 3, 0x0000}, {lsDashDotDot, 15, 1, 0x7575},
    };
    for (const Case& c : cases) {
        auto* a = NewAttributes();
        a->SetLineStipple(c.s);
        // Offset and factor are plain fields, set directly without a setter.
        a->StippleOffset = c.offset;
        a->StippleFactor = c.factor;
        a->Render(view);
        EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
        EXPECT_EQ(GetInt(GL_LINE_STIPPLE_PATTERN), c.pattern) << c.s << " " << c.offset;
        EXPECT_EQ(GetInt(GL_LINE_STIPPLE_REPEAT), c.factor);
    }
    // A node left at its default stipple turns stippling off.
    auto* solid = NewAttributes();
    solid->Render(view);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(AttributesTest, RepeatedNodeIsSentOnceUnlessItChangedOrTheFrameRestarted) {
    auto* a = NewAttributes();
    a->Render(view);
    // Enabled culling acts as a marker. Each time the node is really sent, its default cull
    // setting disables culling again.
    glEnable(GL_CULL_FACE);
    a->Render(view);  // skipped
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // False is already the lighting value, so this counts as no change.
    a->SetLighting(false);  // unchanged: still skipped
    a->Render(view);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    a->SetDithering(true);  // changed: sent again in the same frame
    a->Render(view);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glEnable(GL_CULL_FACE);
    // Forgetting the last node forces a send, even though the node itself did not change.
    SetLastRenderedAttributes(nullptr);
    a->Render(view);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Disabled: nothing is sent.
    glEnable(GL_CULL_FACE);
    SetLastRenderedAttributes(nullptr);
    // A disabled node sends nothing, even when the memory has just been cleared.
    a->SetEnabled(false);
    a->Render(view);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);
}

TEST_F(AttributesTest, ListRecordedWhileTheMemoryWouldSkipHoldsTheState) {
    auto* a = NewAttributes();
    auto* node = new TZynNode(&owner);
    node->Add(a);
    node->SetCached(true);
    // Rendering a first makes it the remembered node, so a plain send of it while the list is
    // recorded would be skipped. The replay below turning culling off again shows the list holds
    // a's state anyway.
    a->Render(view);
    node->Render(view);
    ASSERT_NE(node->DisplayList(), 0u);
    glEnable(GL_CULL_FACE);
    node->Render(view);  // replay
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// A handler of A that renders B leaves B's state in place: A is sent again afterwards.
TEST_F(AttributesTest, NodeRenderedFromAHandlerIsTheOneRememberedLast) {
    // Run once with a plain node and once with a cached one; the outcome must be the same.
    for (bool cached : {false, true}) {
        SetLastRenderedAttributes(nullptr);
        auto* a = NewAttributes();
        auto* b = NewAttributes();
        a->SetCullFace(cfFront);
        a->SetCached(cached);
        a->Render(view);
        // The handler runs after a's own state is sent, so b's state overwrites it and b becomes
        // the remembered node.
        a->OnAfterRender = [b](TZynCustomView* v) { b->Render(v); };
        a->Render(view);
        EXPECT_TRUE(IsLastRenderedAttributes(b)) << cached;
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << cached;  // B culls nothing
        a->OnAfterRender.Clear();
        // Because b, not a, is remembered, this render must send a again and restore front
        // culling.
        a->Render(view);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << cached;
    }
    glDisable(GL_CULL_FACE);
}

TEST(AttributesSetters, SizesMustBePositiveAndDestructionClearsTheMemory) {
    TComponent owner(nullptr);
    auto* a = new TZynAttributes(&owner);
    // Zero and negative point sizes are both refused, so the default of 1 remains. A line width of
    // 0 is accepted, since 0 is the unsent default.
    a->SetPointSize(0);
    a->SetPointSize(-2);
    EXPECT_FLOAT_EQ(a->PointSize(), 1);
    a->SetLineWidth(0);
    EXPECT_FLOAT_EQ(a->LineWidth(), 0);
    // Deleting the remembered node must reset the memory, so it never points at a freed node.
    SetLastRenderedAttributes(a);
    delete a;
    EXPECT_TRUE(IsLastRenderedAttributes(nullptr));
}

TEST(AttributesPersistence, ValuesRoundTrip) {
    TComponent owner(nullptr);
    auto* a = new TZynAttributes(&owner);
    a->SetAntialiasing(true);
    a->SetCullFace(cfBack);
    a->SetLineStipple(lsDot);
    a->SetLineWidth(2);
    a->SetTransparency(tmAddColor);
    a->ColorAmbient()->SetColor(0x102030);
    zyntest::RecordingExchange out;
    a->WriteComp(&out, "TZYNATTRIBUTES");
    const auto& e = *out.Root().Children.at(0);
    // Only Transformation and ColorAmbient appear as child entries. The other values set above are
    // still expected to round-trip through the fresh node.
    EXPECT_EQ(zyntest::ChildNames(e), (std::vector<std::string>{"Transformation", "ColorAmbient"}));
    auto* back = new TZynAttributes(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_TRUE(back->Antialiasing());
    EXPECT_EQ(back->CullFace(), cfBack);
    EXPECT_EQ(back->LineStipple(), lsDot);
    EXPECT_FLOAT_EQ(back->LineWidth(), 2);
    EXPECT_EQ(back->Transparency(), tmAddColor);
    EXPECT_EQ(back->ColorAmbient()->Color(), 0x102030);
}

// Fog

class FogTest : public AttributesTest {};

TEST_F(FogTest, EveryModeSendsAllItsValues) {
    struct Case { TZynFogMode mode; GLint gl; TZynQuality q; GLint hint; };
    const Case cases[] = {{fmLinear, GL_LINEAR, quFastest, GL_FASTEST},
                          {fmExp, GL_EXP, quNicest, GL_NICEST},
                          {fmExp2, GL_EXP2, quDontCare, GL_DONT_CARE}};
    for (const Case& c : cases) {
        auto* fog = new TZynFog(&owner);
        fog->SetMode(c.mode);
        fog->SetQuality(c.q);
        fog->SetDensity(0.7f);
        fog->SetStartDepth(2);
        fog->SetEndDepth(5);
        // 0x0000FF reads back as pure red (1, 0, 0, 1) in the colour check below.
        fog->Color()->SetColor(0x0000FF);
        fog->Render(view);
        EXPECT_TRUE(glIsEnabled(GL_FOG));
        EXPECT_EQ(GetInt(GL_FOG_MODE), c.gl);
        EXPECT_EQ(GetInt(GL_FOG_HINT), c.hint);
        float v = 0;
        glGetFloatv(GL_FOG_DENSITY, &v);
        EXPECT_FLOAT_EQ(v, 0.7f);
        glGetFloatv(GL_FOG_START, &v);
        EXPECT_FLOAT_EQ(v, 2);
        glGetFloatv(GL_FOG_END, &v);
        EXPECT_FLOAT_EQ(v, 5);
        EXPECT_EQ(zyntest::GetFloats4(GL_FOG_COLOR), (std::array<float, 4>{1, 0, 0, 1}));
        // Disabling the node and rendering again must switch GL fog off.
        fog->SetEnabled(false);
        fog->Render(view);
        EXPECT_FALSE(glIsEnabled(GL_FOG));
    }
}

TEST_F(FogTest, FarQuadIsFoggedAndNearQuadIsNot) {
    auto* fog = new TZynFog(&owner);
    fog->SetMode(fmLinear);
    // Linear fog from depth 1 to 5: the near quad at depth 0.5 lies before the start, and the far
    // one at 20 lies beyond the end.
    fog->SetStartDepth(1);
    fog->SetEndDepth(5);
    fog->Render(view);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, 0, 30);  // eye depth = distance along -z
    glMatrixMode(GL_MODELVIEW);
    auto* nearQuad = new zyntest::RenderProbe(&owner);
    nearQuad->Transformation()->Translation()->SetValues(-0.5f, 0, -0.5f);
    auto* farQuad = new zyntest::RenderProbe(&owner);
    farQuad->Transformation()->Translation()->SetValues(0.5f, 0, -20);  // beyond the end
    nearQuad->Render(view);
    farQuad->Render(view);
    // Fog is turned off only after both quads are drawn. The near pixel must stay the probe's red,
    // while the far one is expected fully white.
    glDisable(GL_FOG);
    EXPECT_TRUE(zyntest::Near(Pixel(16, 32), {255, 0, 0, 255}, 4)) << Pixel(16, 32);
    EXPECT_TRUE(zyntest::Near(Pixel(48, 32), {255, 255, 255, 255}, 4)) << Pixel(48, 32);
}

TEST(FogAssign, TakesOnlyFogValuesAndKeepsItsHandler) {
    TComponent owner(nullptr);
    auto* a = new TZynFog(&owner);
    auto* b = new TZynFog(&owner);
    a->SetDensity(0.9f);
    a->SetMode(fmExp2);
    int aChanges = 0, bChanges = 0;
    a->OnChange = [&](TObject*) { ++aChanges; };
    b->OnChange = [&](TObject*) { ++bChanges; };
    // Assign copies the fog values but not the handler. Afterwards a change to b fires no handler
    // of a, so aChanges stays 0.
    b->Assign(a);
    EXPECT_FLOAT_EQ(b->Density(), 0.9f);
    EXPECT_EQ(b->Mode(), fmExp2);
    aChanges = 0;
    b->SetDensity(0.1f);
    EXPECT_EQ(aChanges, 0);
    auto* m = new TZynMaterial(&owner);
    // Assigning a material changes nothing, so b's density stays at 0.1.
    b->Assign(m);  // ignored
    EXPECT_FLOAT_EQ(b->Density(), 0.1f);
}

TEST(FogPersistence, SceneValuesAndZeroDensityThroughFormStreaming) {
    TComponent owner(nullptr);
    auto* fog = new TZynFog(&owner);
    fog->SetMode(fmLinear);
    fog->SetEndDepth(7);
    fog->Color()->SetColor(0x00FF00);
    zyntest::RecordingExchange out;
    fog->WriteComp(&out, "TZYNFOG");
    auto* back = new TZynFog(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, *out.Root().Children.at(0), back);
    EXPECT_EQ(back->Mode(), fmLinear);
    EXPECT_FLOAT_EQ(back->EndDepth(), 7);
    EXPECT_EQ(back->Color()->Color(), 0x00FF00);

    // A density of zero must also survive form streaming; the node is named before it is streamed.
    fog->SetDensity(0);
    fog->SetName("Fog");
    auto* loaded = zyntest::StreamThroughForm(fog, new TZynFog(&owner), [](TZynFog*) {});
    EXPECT_FLOAT_EQ(loaded->Density(), 0);
}

} // namespace
