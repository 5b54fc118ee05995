/*
 * Tests the texture component: conversion of 32-, 24- and 8-bit pictures into an RGBA buffer with
 * bottom-up rows and the texture's alpha, masks and grey-level alpha, and power-of-two scaling on
 * first render. Also covered are the OpenGL environment, filter, wrap and texture-matrix state a
 * render sets, and which changes force a new upload. Further tests cover skipping a rebind of the
 * texture bound last in a frame, eviction of the longest unbound texture beyond a limit, display
 * lists pinning textures, exception safety, form streaming, picture files and scene values. Each
 * test starts a new texture frame and the limit is put back to 4 afterwards. File tests run in a
 * fresh temporary folder made the current directory.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/GLState.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "Zynexchange.h"
#include "Zynobj.h"
#include "Zynstartup.h"
#include "Zyntex.h"

using namespace zyn;
using zyntest::GetInt;

namespace {

// A bitmap of W x H in the given format whose pixel (x, y from the top) is Colors(x, y).
template <class F>
std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TPixelFormat format, F&& Colors) {
    // The format is set before the size. Pixels are written one by one with y counted from the top
    // row.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(format);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->PutPixel(x, y, Colors(x, y));
    return b;
}

// Top row red, green; bottom row blue, white ($00BBGGRR).
int32_t Quad(int x, int y) {
    // Valid only for x and y of 0 or 1; NewTexture wraps larger sizes with % 2.
    static const int32_t c[2][2] = {{0x0000FF, 0x00FF00}, {0xFF0000, 0xFFFFFF}};
    return c[y][x];
}

class TextureTest : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Starts a new texture frame, so no texture from an earlier test counts as bound last.
        RedrawTextures();
    }
    void TearDown() override {
        // Restores the resident limit of 4 that the residency test changes, both before and after
        // the base teardown.
        SetMaxTexture(4);
        SceneFixture::TearDown();
        SetMaxTexture(4);
    }
    TZynTexture* NewTexture(int w = 2, int h = 2) {
        auto* t = new TZynTexture(&owner);
        // The bitmap dies when this helper returns, yet later tests read Bitmap() from the
        // texture, so SetBitmap keeps a picture of its own.
        auto b = MakeBitmap(w, h, pf32bit, [](int x, int y) { return Quad(x % 2, y % 2); });
        t->SetBitmap(b.get());
        return t;
    }
    static GLint Bound() { return GetInt(GL_TEXTURE_BINDING_2D); }
};

TEST_F(TextureTest, PixelBufferIsRGBARowsBottomUpWithTheTextureAlpha) {
    for (TPixelFormat format : {pf32bit, pf24bit, pf8bit}) {
        auto* t = new TZynTexture(&owner);
        t->SetAlpha(0.5f);
        // All three formats must give the same buffer. Alpha 0.5 becomes 128, i.e. 127.5 rounded
        // up.
        auto b = MakeBitmap(2, 2, format, Quad);
        t->SetBitmap(b.get());
        ASSERT_TRUE(t->HasPixelBuffer()) << format;
        const std::vector<uint8_t> expected = {0, 0, 255, 128, 255, 255, 255, 128,   // bottom row
                                               255, 0, 0, 128, 0, 255, 0, 128};      // top row
        EXPECT_EQ(t->PixelBuffer(), expected) << format;
    }
    auto* odd = new TZynTexture(&owner);
    auto b = MakeBitmap(3, 2, pf32bit, [](int, int) { return 0; });
    odd->SetBitmap(b.get());
    EXPECT_FALSE(odd->HasPixelBuffer());  // not a power of two: built on the first render
}

TEST_F(TextureTest, AlphaMaskAndGreyLevelAlpha) {
    auto* t = NewTexture();
    auto alphas = [t] {
        std::vector<int> a;
        for (size_t i = 3; i < t->PixelBuffer().size(); i += 4) a.push_back(t->PixelBuffer()[i]);
        return a;
    };
    // The buffer runs blue, white (bottom row), then red, green. With white made transparent, the
    // alphas are 255, 0, 255, 255.
    EXPECT_TRUE(t->SetMaskAlpha(1.0, 0xFFFFFF, 0.0));  // white transparent
    EXPECT_EQ(alphas(), (std::vector<int>{255, 0, 255, 255}));
    t->SetAlpha(0.5f);
    // SetAlpha overwrites the mask: every alpha becomes 128. A value above 1 is then ignored and
    // 0.5 stays.
    EXPECT_EQ(alphas(), (std::vector<int>{128, 128, 128, 128}));
    t->SetAlpha(1.5f);
    EXPECT_FLOAT_EQ(t->Alpha(), 0.5f);
    // Grey levels from a 1 x 4 bitmap: rows top to bottom 255, 170, 85, 0.
    auto grey = MakeBitmap(1, 4, pf24bit, [](int, int y) {
        const int g = 255 - 85 * y;
        return g | (g << 8) | (g << 16);
    });
    t->SetAlphaBitmap(grey.get());
    // The 1 x 4 grey picture is sampled at the texture's 2 rows: top row 0 gives 255 and bottom
    // row 2 gives 85, and the buffer lists the bottom row first.
    EXPECT_EQ(alphas(), (std::vector<int>{85, 85, 255, 255}));  // bottom row samples row 2
    auto* empty = new TZynTexture(&owner);
    EXPECT_FALSE(empty->SetMaskAlpha(1.0, 0, 0.0));
    auto* designed = new TZynTexture(&owner);
    designed->SetDesigning(true);
    designed->SetBitmap(grey.get());
    EXPECT_FALSE(designed->HasPixelBuffer());  // no pixel buffer at design time
    EXPECT_FALSE(designed->SetMaskAlpha(1.0, 0, 0.0));
}

TEST_F(TextureTest, SidesThatAreNoPowerOfTwoAreScaledUpOnFirstRender) {
    struct Case { int w, h, nw, nh; };
    // Each side rounds up to the next power of two: 100 to 128, 3 to 4, 1 to 2. Sides that already
    // are powers, like 64, stay.
    for (const Case& c : {Case{100, 64, 128, 64}, Case{1, 3, 2, 4}, Case{64, 64, 64, 64}}) {
        auto* t = NewTexture(c.w, c.h);
        t->Render(view);
        EXPECT_EQ(t->Bitmap()->Width(), c.nw);
        EXPECT_EQ(t->Bitmap()->Height(), c.nh);
        EXPECT_TRUE(t->HasPixelBuffer());
        EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(t->TextureName()));
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, c.nw);
        // Render enables 2D texturing; it is switched off so the next case starts from the same
        // state.
        glDisable(GL_TEXTURE_2D);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, EnvironmentFiltersWrapAndTextureMatrix) {
    struct Case { TZynTexMode mode; GLint env; TZynTexFilter filter; GLint min, mag; bool clamp; };
    // tfMinFilter picks linear minification and tfMagFilter linear magnification. tfMipMapping
    // switches minification to a mipmap mode, whose level choice turns linear with tfMipMapFilter.
    // So {tfMipMapping, tfMinFilter} gives GL_LINEAR_MIPMAP_NEAREST.
    const Case cases[] = {
        {tmModulate, GL_MODULATE, {}, GL_NEAREST, GL_NEAREST, false},
        {tmDecal, GL_DECAL, {tfMinFilter, tfMagFilter}, GL_LINEAR, GL_LINEAR, true},
        {tmBlend, GL_BLEND, {tfMipMapping}, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, false},
        {tmReplace, GL_REPLACE, {tfMipMapping, tfMinFilter}, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, false},
        {tmModulate, GL_MODULATE, {tfMipMapping, tfMipMapFilter}, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, true},
        {tmModulate, GL_MODULATE, {tfMipMapping, tfMipMapFilter, tfMinFilter}, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, false},
    };
    for (const Case& c : cases) {
        auto* t = NewTexture();
        t->SetMode(c.mode);
        t->SetFilter(c.filter);
        t->ClampX = c.clamp;
        // Colours are $00BBGGRR, so 0x00FF00 is green, read back as 1 in the green channel and 0
        // in red.
        t->BlendColor()->SetColor(0x00FF00);
        t->Transformation()->Translation()->SetValues(0.5f, 0, 0);
        t->Render(view);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
        EXPECT_EQ(v, c.env);
        float color[4];
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        EXPECT_EQ(color[1], 1.0f);
        EXPECT_EQ(color[0], 0.0f);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(v, c.min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
        EXPECT_EQ(v, c.mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
        EXPECT_EQ(v, c.clamp ? GL_CLAMP : GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
        EXPECT_EQ(v, GL_REPEAT);
        // A 2 x 2 picture has a level 1 of width 1 only when a mipmap chain was uploaded,
        // otherwise its width reads 0.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &v);
        EXPECT_EQ(v, c.filter.Contains(tfMipMapping) ? 1 : 0);  // the mipmap chain
        // Element 12 of the column-major texture matrix is the x translation. Render must leave
        // the matrix mode on the modelview stack.
        EXPECT_FLOAT_EQ(zyntest::GetMatrix(GL_TEXTURE_MATRIX)[12], 0.5f);
        EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
        glDisable(GL_TEXTURE_2D);
    }
    // Resets the texture matrix so later tests do not inherit the 0.5 shift.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(TextureTest, FilterAndClampChangesResendWithoutUploadButMipmappingUploads) {
    auto* t = NewTexture();
    t->Render(view);
    EXPECT_FALSE(t->UploadNeeded());
    EXPECT_FALSE(t->EnvironmentDirty());
    t->SetFilter({tfMagFilter});
    // A new magnification filter only marks the environment to be sent again. Adding mipmapping
    // needs the mipmap chain, hence a new upload.
    EXPECT_FALSE(t->UploadNeeded());
    EXPECT_TRUE(t->EnvironmentDirty());
    t->Render(view);
    t->SetFilter({tfMagFilter, tfMipMapping});
    EXPECT_TRUE(t->UploadNeeded());
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TextureTest, TheTextureBoundLastIsSkippedUntilTheNextFrame) {
    auto* a = NewTexture();
    auto* b = NewTexture();
    a->Render(view);
    b->Render(view);
    a->Render(view);
    EXPECT_EQ(Bound(), static_cast<GLint>(a->TextureName()));
    glBindTexture(GL_TEXTURE_2D, 0);
    // A was bound last in this frame, so it skips glBindTexture even though the binding was
    // cleared behind its back.
    a->Render(view);  // A, B, A, A: the last one is skipped
    EXPECT_EQ(Bound(), 0);
    RedrawTextures();  // a new frame
    a->Render(view);
    EXPECT_EQ(Bound(), static_cast<GLint>(a->TextureName()));
    glDisable(GL_TEXTURE_2D);
}

// A handler of A that binds B leaves B bound: A is bound again afterwards, also when A replays
// its own list.
TEST_F(TextureTest, ATextureBoundFromAHandlerIsTheOneBoundLast) {
    for (bool cached : {false, true}) {
        RedrawTextures();
        auto* a = NewTexture();
        auto* b = NewTexture();
        a->SetCached(cached);
        // The first render builds A (and records A's list when cached). The handler is added only
        // after that.
        a->Render(view);
        a->OnAfterRender = [b](TZynCustomView* v) { b->Render(v); };
        a->Render(view);
        EXPECT_EQ(Bound(), static_cast<GLint>(b->TextureName())) << cached;
        // The resident list keeps the most recently bound texture at its back; B bound last means
        // A cannot skip its next bind.
        EXPECT_EQ(ResidentTextureList().back(), b) << cached;
        a->OnAfterRender.Clear();
        a->Render(view);
        EXPECT_EQ(Bound(), static_cast<GLint>(a->TextureName())) << cached;
    }
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TextureTest, ResidencyEvictsTheTextureBoundLongestAgo) {
    std::vector<TZynTexture*> t;
    for (int i = 0; i < 5; ++i) t.push_back(NewTexture());
    for (auto* x : t) x->Render(view);
    // With the limit 4, the fifth render evicts the texture bound longest ago. That texture loses
    // its name and needs a new upload. The list runs from oldest to newest.
    EXPECT_EQ(t[0]->TextureName(), 0u);
    EXPECT_TRUE(t[0]->UploadNeeded());
    EXPECT_EQ(ResidentTextureList(), (std::vector<TZynTexture*>{t[1], t[2], t[3], t[4]}));
    t[0]->Render(view);  // comes back with a new name and a new upload
    EXPECT_NE(t[0]->TextureName(), 0u);
    EXPECT_FALSE(t[0]->UploadNeeded());
    EXPECT_EQ(t[1]->TextureName(), 0u);

    // SetMaxTexture returns the limit in force after the call: 0 leaves it at 4, and lowering it
    // to 2 evicts all but the two newest, t[4] and t[0].
    EXPECT_EQ(SetMaxTexture(0), 4);
    EXPECT_EQ(SetMaxTexture(2), 2);
    EXPECT_EQ(ResidentTextureList(), (std::vector<TZynTexture*>{t[4], t[0]}));
    EXPECT_EQ(t[2]->TextureName(), 0u);
    EXPECT_EQ(SetMaxTexture(10), 10);
    // Deleting a resident texture takes it out of the list.
    delete t[4];
    EXPECT_EQ(ResidentTextureList(), (std::vector<TZynTexture*>{t[0]}));
    glDisable(GL_TEXTURE_2D);
}

// A list that binds a texture keeps naming that texture object: it is not evicted.
TEST_F(TextureTest, TexturesRecordedInDisplayListsStayResident) {
    auto* kept = NewTexture();
    auto* node = new TZynNode(&owner);
    node->Add(kept);
    node->SetCached(true);
    kept->Render(view);  // bound last: the memory alone would skip it in the list
    node->Render(view);
    ASSERT_NE(node->DisplayList(), 0u);
    EXPECT_TRUE(kept->InDisplayList());
    const uint32_t name = kept->TextureName();
    // Six more textures go past the limit of 4, yet the texture a display list names keeps its
    // name and stays a valid texture object.
    for (int i = 0; i < 6; ++i) NewTexture()->Render(view);
    EXPECT_EQ(kept->TextureName(), name);
    EXPECT_TRUE(glIsTexture(name));
    glBindTexture(GL_TEXTURE_2D, 0);
    node->Render(view);  // replay
    EXPECT_EQ(Bound(), static_cast<GLint>(name));
    // After the replay the kept texture is expected first in the resident list.
    EXPECT_EQ(ResidentTextureList().front(), kept);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TextureTest, TexturedQuadShowsTheFourCorners) {
    auto* t = NewTexture();
    // Replace mode shows the texture colours unchanged, whatever the current colour.
    t->SetMode(tmReplace);
    t->Render(view);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // Pixels count y from the bottom, and texture coordinate 1 meets the top row of the picture
    // (red, green) since the buffer stores rows bottom up. Each probe sits 2 pixels inside a
    // corner of the quad.
    EXPECT_TRUE(zyntest::Near(Pixel(2, 61), {255, 0, 0, 255}));    // top left
    EXPECT_TRUE(zyntest::Near(Pixel(61, 61), {0, 255, 0, 255}));   // top right
    EXPECT_TRUE(zyntest::Near(Pixel(2, 2), {0, 0, 255, 255}));     // bottom left
    EXPECT_TRUE(zyntest::Near(Pixel(61, 2), {255, 255, 255, 255})); // bottom right
}

TEST_F(TextureTest, AnExceptionDuringRenderLeavesTheMatrixStateAsFound) {
    auto* t = NewTexture();
    // The exception must pass through Render, while the matrix stack depth and the matrix mode are
    // put back as they were.
    t->OnBeforeRender = [](TZynCustomView*) { throw std::runtime_error("boom"); };
    const GLint depth = StackDepth();
    EXPECT_THROW(t->Render(view), std::runtime_error);
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(TextureTest, PictureFilterAndZeroAlphaSurviveFormStreaming) {
    auto* t = NewTexture(4, 2);
    t->SetName("Tex");
    t->SetAlpha(0);
    t->SetFilter({tfMagFilter, tfMipMapping});
    t->ClampX = true;
    // Writes the texture as form text and reads it into a fresh one. The picture, alpha 0, the
    // filter set and the clamp must all come back.
    auto* loaded = zyntest::StreamThroughForm(t, new TZynTexture(&owner), [](TZynTexture*) {});
    EXPECT_EQ(loaded->Bitmap()->Width(), 4);
    EXPECT_EQ(loaded->Bitmap()->GetPixel(1, 0), 0x00FF00);
    EXPECT_FLOAT_EQ(loaded->Alpha(), 0);
    EXPECT_TRUE(loaded->Filter() == (TZynTexFilter{tfMagFilter, tfMipMapping}));
    EXPECT_TRUE(loaded->ClampX);
    ASSERT_TRUE(loaded->HasPixelBuffer());
    // The first pixel's alpha, read from the rebuilt buffer, shows alpha 0 reached the pixels, not
    // only the property.
    EXPECT_EQ(loaded->PixelBuffer()[3], 0);
}

class TextureFiles : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        // The random seed and the fixture's address make the folder name distinct between runs and
        // fixtures.
        dir = std::filesystem::temp_directory_path() /
              ("zyntex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        previous = std::filesystem::current_path();
        // Relative file names in these tests then land in the temporary folder.
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        // The old current directory is restored before the folder is removed, so the folder is no
        // longer in use.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        TextureTest::TearDown();
    }
    std::filesystem::path dir, previous;
};

TEST_F(TextureFiles, BitmapFilesLoadAtRunTimeAndBadFilesAreReported) {
    auto b = MakeBitmap(2, 2, pf24bit, Quad);
    b->SaveToFile("pic.bmp");
    auto* t = new TZynTexture(&owner);
    t->SetFileName("pic.bmp");
    EXPECT_EQ(t->Bitmap()->Width(), 2);
    EXPECT_TRUE(t->HasPixelBuffer());
    // A file that is no picture raises and changes nothing: picture and name stay.
    std::ofstream("bad.bmp") << "BM this is no bitmap";
    EXPECT_THROW(t->SetFileName("bad.bmp"), std::exception);
    EXPECT_EQ(t->FileName(), "pic.bmp");
    EXPECT_EQ(t->Bitmap()->Width(), 2);
    // A missing file neither throws nor changes the picture; only the name is stored.
    t->SetFileName("missing.bmp");  // keeps the picture, stores the name
    EXPECT_EQ(t->FileName(), "missing.bmp");
    EXPECT_EQ(t->Bitmap()->Width(), 2);

    // Read from a scene, each file that gives no picture is reported; an unreadable one leaves
    // the texture's name as it was, a missing one's name is kept for a later save.
    std::filesystem::create_directory("folder.bmp");
    const struct {
        const char* file;
        const char* reason;
        const char* name;
    } cases[] = {{"bad.bmp", "", "old.bmp"},
                 {"missing.bmp", "file not found", "missing.bmp"},
                 {"folder.bmp", "is a folder, not a picture", "folder.bmp"}};
    for (const auto& c : cases) {
        zyntest::RecordingExchange::Element e;
        e.Name = "TZYNTEXTURE";
        e.Attributes.push_back({"Bitmap", c.file});
        zyntest::RecordingExchange in;
        auto* u = new TZynTexture(&owner);
        u->SetFileName("old.bmp");  // no such file: only the name
        EXPECT_NO_THROW(zyntest::LoadScene(&in, e, u));
        EXPECT_EQ(u->FileName(), c.name);
        ASSERT_EQ(in.Messages().size(), 1u) << c.file;
        EXPECT_EQ(in.Messages()[0].rfind(std::string(" Error: Texture ") + c.file + ": ", 0), 0u)
            << in.Messages()[0];
        EXPECT_NE(in.Messages()[0].find(c.reason), std::string::npos) << in.Messages()[0];
    }
}

// A picture found beside the scene keeps the name the scene gives it: loading a scene from
// another folder and saving it again writes the same name.
TEST_F(TextureFiles, ASceneKeepsThePictureNameItWasGiven) {
    ZynInitialize();
    std::filesystem::create_directory("sub");
    auto* node = new TZynNode(&owner);
    node->Add(NewTexture(4, 4));
    auto* exchange = new TZynExchange(&owner);
    // The picture has no file name, so saving writes it beside the scene as scene0.bmp in sub.
    ASSERT_TRUE(exchange->SaveToFile("sub/scene.xml", node));
    auto* back = new TZynNode(&owner);
    // Loading uses the full path while the current directory is one level up, yet the picture must
    // load with no messages and keep its relative name.
    exchange->LoadFromFile((dir / "sub" / "scene.xml").string(), back);
    ASSERT_EQ(back->Count(), 1) << exchange->Messages.Text();
    auto* t = dynamic_cast<TZynTexture*>(back->GetItems(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->FileName(), "scene0.bmp");
    EXPECT_EQ(t->Bitmap()->Width(), 4);
    EXPECT_EQ(exchange->Messages.Text(), "");
    ASSERT_TRUE(exchange->SaveToFile("sub/again.xml", back));
    std::ifstream again("sub/again.xml");
    const std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    // Saving again must write the same relative name, not one resolved against the scene's folder.
    EXPECT_NE(text.find("Bitmap=\"scene0.bmp\""), std::string::npos) << text;
}

TEST_F(TextureFiles, SceneValuesNameTheFileOrWriteASideFile) {
    auto* named = NewTexture();
    named->SetFileName("given.bmp");
    named->SetMode(tmDecal);
    named->SetFilter({tfMinFilter, tfMipMapping});
    named->ClampY = true;
    zyntest::RecordingExchange out;
    named->WriteComp(&out, "TZYNTEXTURE");
    const auto& e = *out.Root().Children.at(0);
    ASSERT_NE(e.Attribute("Bitmap"), nullptr);
    EXPECT_EQ(*e.Attribute("Bitmap"), "given.bmp");
    ASSERT_NE(e.Attribute("Filter"), nullptr);
    // A given file name is written as the Bitmap value, and the filter set as a comma-separated
    // list. Transformation and BlendColor are written as children in that order.
    EXPECT_EQ(*e.Attribute("Filter"), "tfMinFilter,tfMipMapping");
    EXPECT_EQ(zyntest::ChildNames(e), (std::vector<std::string>{"Transformation", "BlendColor"}));

    auto* back = new TZynTexture(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Mode(), tmDecal);
    EXPECT_TRUE(back->Filter() == (TZynTexFilter{tfMinFilter, tfMipMapping}));
    EXPECT_TRUE(back->ClampY);
    EXPECT_EQ(back->FileName(), "given.bmp");

    // Without a file name: an empty bitmap writes no name but uses up a side-file number.
    zyntest::RecordingExchange side;
    // The side files take their base name from this exchange file name.
    side.FileName = "scene.xml";
    (new TZynTexture(&owner))->WriteComp(&side, "A");
    NewTexture()->WriteComp(&side, "B");
    EXPECT_EQ(side.Root().Children.at(0)->Attribute("Bitmap"), nullptr);
    ASSERT_NE(side.Root().Children.at(1)->Attribute("Bitmap"), nullptr);
    EXPECT_EQ(*side.Root().Children.at(1)->Attribute("Bitmap"), "scene1.bmp");
    EXPECT_TRUE(std::filesystem::exists("scene1.bmp"));
}

} // namespace
