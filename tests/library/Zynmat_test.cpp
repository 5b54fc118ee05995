#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "support/GLState.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "Zynmat.h"
#include "Zynobj.h"

using namespace zyn;

namespace {

std::array<float, 4> MaterialParam(GLenum face, GLenum pname) {
    std::array<float, 4> v{-9, -9, -9, -9};
    glGetMaterialfv(face, pname, v.data());
    return v;
}

class MaterialTest : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SetLastRenderedMaterial(nullptr);
    }
    // Overwrites the GL diffuse of both faces, so that a skipped material shows.
    static void Scribble() {
        const float red[4] = {1, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    }
    static float FrontDiffuseGreen() { return MaterialParam(GL_FRONT, GL_DIFFUSE)[1]; }
};

TEST_F(MaterialTest, NewMaterialLoadsTheGLDefaultsForTheChosenFaces) {
    auto* m = new TZynMaterial(&owner);
    Scribble();
    m->Render(view);
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        EXPECT_EQ(MaterialParam(face, GL_AMBIENT), (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}));
        EXPECT_EQ(MaterialParam(face, GL_DIFFUSE), (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1}));
        EXPECT_EQ(MaterialParam(face, GL_SPECULAR), (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(MaterialParam(face, GL_EMISSION), (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(MaterialParam(face, GL_SHININESS)[0], 0);
    }
    struct Case { TMaterialFace face; bool front; bool back; };
    for (const Case& c : {Case{mfFront, true, false}, Case{mfBack, false, true}}) {
        auto* f = new TZynMaterial(&owner);
        f->SetFace(c.face);
        f->ColorDiffuse()->SetColor(0x00FF00);
        f->SetShininess(64);
        Scribble();
        f->Render(view);
        EXPECT_EQ(MaterialParam(GL_FRONT, GL_DIFFUSE)[1] == 1.0f, c.front) << c.face;
        EXPECT_EQ(MaterialParam(GL_BACK, GL_DIFFUSE)[1] == 1.0f, c.back) << c.face;
        EXPECT_EQ(MaterialParam(c.front ? GL_FRONT : GL_BACK, GL_SHININESS)[0], 64);
    }
}

TEST_F(MaterialTest, RepeatedMaterialIsSentOnceUntilAnotherOrANewFrame) {
    auto* a = new TZynMaterial(&owner);
    auto* b = new TZynMaterial(&owner);
    a->ColorDiffuse()->SetColor(0x00FF00);
    a->Render(view);
    Scribble();
    a->Render(view);  // skipped
    EXPECT_EQ(FrontDiffuseGreen(), 0.0f);
    b->Render(view);
    a->Render(view);  // A, B, A sends A twice
    EXPECT_EQ(FrontDiffuseGreen(), 1.0f);
    Scribble();
    SetLastRenderedMaterial(nullptr);  // a new frame
    a->Render(view);
    EXPECT_EQ(FrontDiffuseGreen(), 1.0f);
    // A disabled material sends nothing and keeps the memory.
    b->SetEnabled(false);
    b->Render(view);
    EXPECT_TRUE(IsLastRenderedMaterial(a));
}

// A list recorded while the material was the one sent last must still carry the material.
TEST_F(MaterialTest, DisplayListsRecordedWhileTheMemoryWouldSkipHoldTheMaterial) {
    auto* m = new TZynMaterial(&owner);
    m->ColorDiffuse()->SetColor(0x00FF00);
    auto* node = new TZynNode(&owner);
    node->Add(m);
    node->SetCached(true);
    m->Render(view);  // m is now the material sent last
    node->Render(view);  // records the list
    ASSERT_NE(node->DisplayList(), 0u);
    Scribble();
    node->Render(view);  // replays it
    EXPECT_EQ(FrontDiffuseGreen(), 1.0f);

    // The material's own list likewise, and a replay counts as sending it.
    auto* own = new TZynMaterial(&owner);
    own->ColorDiffuse()->SetColor(0x00FF00);
    own->SetCached(true);
    own->Render(view);
    own->Render(view);
    ASSERT_NE(own->DisplayList(), 0u);
    SetLastRenderedMaterial(own);
    auto* other = new TZynMaterial(&owner);
    other->Render(view);
    Scribble();
    own->Render(view);
    EXPECT_EQ(FrontDiffuseGreen(), 1.0f);
    EXPECT_TRUE(IsLastRenderedMaterial(own));
}

// The memory follows what reached OpenGL: a handler of A that renders B leaves B's values in
// place, so A must be sent again afterwards, whether A sends directly or replays its own list.
TEST_F(MaterialTest, AMaterialRenderedFromAHandlerIsTheOneRememberedLast) {
    for (bool cached : {false, true}) {
        SetLastRenderedMaterial(nullptr);
        auto* a = new TZynMaterial(&owner);
        auto* b = new TZynMaterial(&owner);
        a->ColorDiffuse()->SetColor(0x00FF00);
        a->SetCached(cached);
        a->Render(view);  // records A's list when cached
        a->OnAfterRender = [b](TZynCustomView* v) { b->Render(v); };
        a->Render(view);  // A's own list (cached) or skipped, then B from the handler
        EXPECT_TRUE(IsLastRenderedMaterial(b)) << cached;
        EXPECT_EQ(FrontDiffuseGreen(), 0.8f) << cached;  // B's default diffuse is in place
        a->OnAfterRender.Clear();
        a->Render(view);
        EXPECT_EQ(FrontDiffuseGreen(), 1.0f) << cached;
        EXPECT_TRUE(IsLastRenderedMaterial(a)) << cached;
    }
}

TEST(MaterialMemory, DestroyingTheLastMaterialClearsTheMemory) {
    TComponent owner(nullptr);
    auto* m = new TZynMaterial(&owner);
    SetLastRenderedMaterial(m);
    delete m;
    EXPECT_TRUE(IsLastRenderedMaterial(nullptr));
}

TEST(MaterialSetters, ShininessAcceptsOnly0To128) {
    TComponent owner(nullptr);
    auto* m = new TZynMaterial(&owner);
    int changes = 0;
    m->OnChange = [&](TObject*) { ++changes; };
    const std::tuple<int, int, int> cases[] = {{129, 0, 0}, {-1, 0, 0}, {128, 128, 1}, {128, 128, 1}, {0, 0, 2}};
    for (auto [in, out, n] : cases) {
        m->SetShininess(in);
        EXPECT_EQ(m->Shininess(), out) << in;
        EXPECT_EQ(changes, n) << in;
    }
    m->ColorEmission()->SetAlpha(0.5f);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(m->GetPartColor(0), nullptr);
    EXPECT_EQ(m->GetPartColor(5), nullptr);
}

TEST(MaterialPersistence, ValuesAndColoursRoundTrip) {
    TComponent owner(nullptr);
    auto* m = new TZynMaterial(&owner);
    m->SetFace(mfBack);
    m->SetShininess(77);
    m->ColorSpecular()->SetColor(0x0A0B0C);
    zyntest::RecordingExchange out;
    m->WriteComp(&out, "TZYNMATERIAL");
    const auto& e = *out.Root().Children.at(0);
    EXPECT_EQ(zyntest::ChildNames(e), (std::vector<std::string>{"Transformation", "Ambient", "Diffuse",
                                                        "Specular", "Emission"}));
    auto* back = new TZynMaterial(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Face(), mfBack);
    EXPECT_EQ(back->Shininess(), 77);
    EXPECT_EQ(back->ColorSpecular()->Color(), 0x0A0B0C);

    auto* c = new TZynMaterial(&owner);
    int mChanges = 0;
    m->OnChange = [&](TObject*) { ++mChanges; };
    c->Assign(m);
    EXPECT_EQ(c->Shininess(), 77);
    mChanges = 0;
    c->ColorSpecular()->SetColor(0);
    EXPECT_EQ(mChanges, 0);  // the copy's colours notify the copy only
}

} // namespace
