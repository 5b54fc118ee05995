// 3D text: lazy glyph sets per view and draw mode, their lifetime around renders, and the
// letters on screen. Any outline font will do: the tests look at properties every face has.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zyntext.h"
#include "graphics/Font.h"
#include "support/RenderProbe.h"
#include "support/SceneLoad.h"

using namespace zyn;
using zyntest::Rgba;
using zyntest::TestView;

namespace {

TEST(Text, QualityGivesTheChordDeviation) {
    TZynText text(nullptr);
    EXPECT_EQ(text.Font()->Name(), "Arial");
    EXPECT_FLOAT_EQ(text.Depth, 0.15f);
    EXPECT_EQ(text.Deviation(), 0.0f);
    text.SetQuality(2);
    EXPECT_FLOAT_EQ(text.Deviation(), 0.005f);
    for (float bad : {-1.0f, NAN}) {
        text.SetQuality(bad);
        EXPECT_EQ(text.Quality(), 2.0f);
    }
    text.SetQuality(0);
    EXPECT_EQ(text.Deviation(), 0.0f);
}

std::vector<std::string> AttributeNames(const zyntest::RecordingExchange::Element& e) {
    std::vector<std::string> names;
    for (const auto& a : e.Attributes) names.push_back(a.first);
    return names;
}

TEST(Text, SceneFileHoldsFontNameTextDepthAndQualityAfterTheObjectsValues) {
    vcl::TComponent owner(nullptr);
    auto* text = new TZynText(&owner);
    text->Font()->SetName("Courier");
    text->SetText("a&b");
    text->Depth = 0.5f;
    text->SetQuality(3);
    zyntest::RecordingExchange out;
    text->WriteComp(&out, "Object");
    const auto& e = *out.Root().Children.at(0);
    const std::vector<std::string> names = AttributeNames(e);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"FontName", "Text", "Depth", "Quality"}));

    auto* back = new TZynText(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Font()->Name(), "Courier");
    EXPECT_EQ(back->Text(), "a&b");
    EXPECT_FLOAT_EQ(back->Depth, 0.5f);
    EXPECT_FLOAT_EQ(back->Quality(), 3);
}

class TextScene : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        text = new TZynText(&owner);
        text->SetText("HI");
    }
    // Em units over the surface: "HI" fills most of it.
    static void Projection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.1, 1.5, -0.5, 1.1, -5, 5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    int Count(bool (*Test)(const Rgba&)) {
        glFinish();
        int n = 0;
        for (const Rgba& c : Context().Region(0, 0, Context().Width(), Context().Height())) n += Test(c);
        return n;
    }
    static bool White(const Rgba& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    static bool Red(const Rgba& c) { return c.r > 200 && c.g < 50; }
    static bool Blue(const Rgba& c) { return c.b > 200 && c.r < 50; }
    int Drawn(TZynCustomView* v) {
        ResetFrame();
        Projection();
        text->Render(v);
        return Count(White);
    }

    TZynText* text = nullptr;
};

TEST_F(TextScene, BuildsEachNeededGlyphOnceIntoTheSetOfTheView) {
    text->SetText("AAB");
    text->SetView(view);
    text->CreateMetrics(view);
    EXPECT_EQ(text->GlyphCount, 2);
    EXPECT_TRUE(text->GlyphBuilt[0]['A']);
    EXPECT_TRUE(text->GlyphBuilt[0]['B']);
    EXPECT_FALSE(text->GlyphBuilt[0]['C']);
    EXPECT_FALSE(text->GlyphBuilt[1]['A']);
    ASSERT_GT(text->ListBase[0], 0);
    EXPECT_GT(text->GlyphMetrics[0]['A'].gmfCellIncX, 0);
    view->DrawMode = dmBitmap;  // every other draw mode uses set 1
    EXPECT_EQ(text->GlyphSet(view), 1);
    auto* other = new TestView(&owner, &Context());
    EXPECT_EQ(text->GlyphSet(other), 1);
}

TEST_F(TextScene, UncachedTextDrawsAndDeletesItsGlyphsAfterEachRender) {
    glListBase(7);
    EXPECT_GT(Drawn(view), 20);
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    EXPECT_EQ(text->ListBase[1], 0);
    EXPECT_EQ(text->GlyphCount, 0);
    EXPECT_FALSE(text->GlyphBuilt[1]['H']);
}

TEST_F(TextScene, CachedTextKeepsTheBoundSetAndBuildsAnotherViewsSetPerRender) {
    text->SetCached(true);
    const int first = Drawn(view);
    EXPECT_GT(first, 20);
    ASSERT_GT(text->ListBase[0], 0);
    EXPECT_TRUE(text->GlyphBuilt[0]['H']);
    EXPECT_EQ(Drawn(view), first);  // replayed from the cache

    auto* other = new TestView(&owner, &Context());
    EXPECT_EQ(Drawn(other), first);
    EXPECT_EQ(text->ListBase[1], 0);
    EXPECT_GT(text->ListBase[0], 0);
}

// A font change drops the bound set also outside a pass, through the share group even when the
// bound view cannot make its context current, and the next render builds it with the new font.
TEST_F(TextScene, FontChangeDropsTheBoundSet) {
    text->SetCached(true);
    Drawn(view);
    ASSERT_GT(text->ListBase[0], 0);
    vcl::gl::MakeCurrent(0, 0);
    text->Font()->SetName("Courier");
    EXPECT_EQ(text->ListBase[0], 0);
    EXPECT_FALSE(text->GlyphBuilt[0]['H']);
    EXPECT_EQ(vcl::gl::GetCurrentContext(), 0u);

    Context().MakeCurrent();
    Drawn(view);
    const int32_t base = text->ListBase[0];
    ASSERT_GT(base, 0);
    vcl::gl::MakeCurrent(0, 0);
    view->refuseCurrent = true;
    text->Font()->SetHeight(-30);
    EXPECT_FALSE(text->GlyphBuilt[0]['H']);
    EXPECT_EQ(text->ListBase[0], 0);
    view->refuseCurrent = false;
    Context().MakeCurrent();
    EXPECT_FALSE(glIsList(static_cast<GLuint>(base)));
    text->ClearCache();
    EXPECT_GT(Drawn(view), 20);
    EXPECT_TRUE(text->GlyphBuilt[0]['H']);
}

// After all 256 glyphs of set 0 were built, a render that needs set 1 builds set 1.
TEST_F(TextScene, AllGlyphsOfTheBoundSetLeaveTheOtherSetBuildable) {
    text->SetCached(true);
    text->SetView(view);
    text->CreateAllMetrics();
    EXPECT_EQ(text->GlyphCount, 256);
    auto* other = new TestView(&owner, &Context());
    EXPECT_GT(Drawn(other), 20);
    EXPECT_GT(Drawn(view), 20);
}

// A set whose lists could not be made draws nothing, rather than lists 0..255 of others.
TEST_F(TextScene, ASetWithoutListsCallsNoOtherLists) {
    text->SetText("A");
    text->SetCached(true);
    text->SetView(view);
    vcl::gl::MakeCurrent(0, 0);
    text->CreateAllMetrics();  // no context: no lists
    Context().MakeCurrent();
    ASSERT_EQ(text->ListBase[0], 0);
    std::vector<GLuint> made;
    for (GLuint id = 1; id < 256; ++id) {
        if (glIsList(id)) continue;
        glNewList(id, GL_COMPILE);
        glColor3f(1, 0, 0);
        glRectf(-10, -10, 10, 10);
        glEndList();
        made.push_back(id);
    }
    ResetFrame();
    Projection();
    text->Render(view);
    EXPECT_EQ(Count(Red), 0);
    for (GLuint id : made) glDeleteLists(id, 1);
}

// Solid letters: seen from the side, the extruded walls show as wide as the depth; seen from
// the front, the letters hide a surface that lies inside their depth.
TEST_F(TextScene, ExtrudedLettersShowTheirDepthAndHideWhatIsBehind) {
    text->Transformation()->Rotation()->SetY(90);
    text->Depth = 0;
    const int flat = Drawn(view);
    text->Depth = 0.8f;
    const int deep = Drawn(view);
    EXPECT_GT(deep, flat + 50);

    text->Transformation()->Rotation()->SetY(0);
    ResetFrame();
    Projection();
    glEnable(GL_DEPTH_TEST);
    text->Render(view);
    const int letters = Count(White);
    glColor3f(0, 0, 1);
    glBegin(GL_QUADS);  // inside the letters' depth, behind their front faces
    glVertex3f(-1, -1, -0.4f);
    glVertex3f(2, -1, -0.4f);
    glVertex3f(2, 2, -0.4f);
    glVertex3f(-1, 2, -0.4f);
    glEnd();
    EXPECT_EQ(Count(White), letters);
    EXPECT_GT(Count(Blue), 0);
}

TEST_F(TextScene, AFontThatDoesNotExistFallsBackToADefaultFace) {
    text->Font()->SetName("No Such Face At All");
    EXPECT_GT(Drawn(view), 20);
}

TEST_F(TextScene, EmptyAndUnusualTextsDrawSafely) {
    text->SetText("");
    EXPECT_EQ(Drawn(view), 0);
    EXPECT_EQ(text->ListBase[1], 0);
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    text->SetText(all);
    Drawn(view);
    text->SetText(std::string(100000, 'x'));
    text->Depth = -1;
    Drawn(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
