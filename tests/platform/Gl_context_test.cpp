// Contexts, the share group, offscreen surfaces and reading pixels back, on the headless display.
#include "gl/GLPlatform.h"
#include "support/GLFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace vcl::gl;
using zyntest::GLContext;
using zyntest::GLFixture;
using zyntest::Near;
using zyntest::Rgba;

namespace {

// Fills the whole viewport with one colour, with identity matrices.
void FillViewport(float r, float g, float b) {
    // Loading identity into both matrices makes the rectangle from -1 to 1 cover exactly the
    // viewport, whatever the caller left in them; inside a display list these calls are recorded
    // too, so each playback resets the matrices as well.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(r, g, b);
    glRectf(-1, -1, 1, 1);
}

// A list that fills the viewport with green.
GLuint CompileGreenList() {
    // GL_COMPILE records the commands without running them, so compiling draws nothing on the
    // current surface; the name stays valid until glDeleteLists.
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    FillViewport(0, 1, 0);
    glEndList();
    return list;
}

// Full alpha, as glColor3f draws with an alpha of one.
const Rgba Green{0, 255, 0, 255};

} // namespace

TEST_F(GLFixture, ClearsToAColourAndReadsItBack) {
    // Each case is a clear colour and the bytes expected back; 0.5 and 0.25 give 127.5 and 63.75
    // on the 0 to 255 scale, so the tolerance of 1 in Near accepts either rounding to 128 and 64.
    struct Case { float r, g, b; Rgba expected; };
    const Case cases[] = {
        {1, 0, 0, {255, 0, 0, 255}},
        {0, 0, 1, {0, 0, 255, 255}},
        {0.5f, 0.25f, 1, {128, 64, 255, 255}},
    };
    for (const Case& c : cases) {
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Pixels 0,0 and 63,63 are opposite corners of the fixture's 64 by 64 surface, so the
        // clear reached all of it.
        EXPECT_TRUE(Near(Pixel(0, 0), c.expected, 1)) << Pixel(0, 0);
        EXPECT_TRUE(Near(Pixel(63, 63), c.expected, 1)) << Pixel(63, 63);
    }
    // Checked once after every case: no call in the loop raised a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLFixture, FrameReadsBackTheColoursDrawnWhereTheyWereDrawn) {
    ClearAll();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the bottom left, so rectangle corners are pixel
    // coordinates.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glRectf(0, 0, 32, 32);  // bottom left
    glColor3f(0, 0, 1);
    glRectf(32, 32, 64, 64);  // top right
    glFinish();

    EXPECT_EQ(Pixel(5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(50, 50), (Rgba{0, 0, 255, 255}));
    // The bottom right was never drawn and keeps what ClearAll left, zero in every channel
    // including alpha.
    EXPECT_EQ(Pixel(50, 5), (Rgba{0, 0, 0, 0}));
    // Top-down coordinates see the red square at the bottom.
    EXPECT_EQ(PixelTopDown(5, 58), (Rgba{255, 0, 0, 255}));

    // Three bytes a pixel: rows bottom-up, padded to four bytes, blue first for GL_BGR.
    std::vector<unsigned char> bgr(ReadPixelsSize(3, 2, GL_BGR), 0xAA);
    // Three pixels of three bytes make nine bytes a row, padded to twelve, and two rows make 24.
    ASSERT_EQ(bgr.size(), 24u);
    ASSERT_TRUE(ReadPixels(Context().DC(), 30, 31, 3, 2, GL_BGR, bgr.data(), bgr.size()));
    // The block spans x 30 to 32 and y 31 to 32, across the corner where the squares meet: at y
    // 31, x 30 and 31 lie in the red square and x 32 in neither; at y 32, only x 32 is in the blue
    // one. Each row's three padding bytes keep the 0xAA fill, so ReadPixels writes no padding.
    const unsigned char expected[24] = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0xAA, 0xAA, 0xAA,  // y 31
                                        0, 0, 0, 0, 0, 0, 255, 0, 0, 0xAA, 0xAA, 0xAA};  // y 32
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bgr[i], expected[i]) << "byte " << i;
}

TEST_F(GLFixture, ReadPixelsRefusesWhatItCannotCopy) {
    HDC dc = Context().DC();
    std::array<unsigned char, 64 * 4> buffer{};
    // Eight pixels from x 60 run to x 67 on a surface 64 wide.
    EXPECT_FALSE(ReadPixels(dc, 60, 0, 8, 1, GL_RGBA, buffer.data(), buffer.size()));  // past the edge
    EXPECT_FALSE(ReadPixels(dc, -1, 0, 1, 1, GL_RGBA, buffer.data(), buffer.size()));
    // 64 by 2 RGBA pixels need 512 bytes and the buffer holds 256.
    EXPECT_FALSE(ReadPixels(dc, 0, 0, 64, 2, GL_RGBA, buffer.data(), buffer.size()));  // too small
    EXPECT_FALSE(ReadPixels(dc, 0, 0, 1, 1, GL_DEPTH_COMPONENT, buffer.data(), buffer.size()));
    EXPECT_FALSE(ReadPixels(dc, 0, 0, 1, 1, GL_RGBA, nullptr, 4));
    // 64 by 1 RGBA needs exactly the buffer's 256 bytes, so an exact fit is taken.
    EXPECT_TRUE(ReadPixels(dc, 0, 0, 64, 1, GL_RGBA, buffer.data(), buffer.size()));

    GLContext other(8, 8);  // now current instead
    ASSERT_TRUE(other.Ok()) << other.Error();
    // The fixture's DC is no longer the current one, and reading through it is refused.
    EXPECT_FALSE(ReadPixels(dc, 0, 0, 1, 1, GL_RGBA, buffer.data(), buffer.size()));
}

TEST_F(GLFixture, TwoContextsShareDisplayLists) {
    GLuint list = CompileGreenList();
    {
        GLContext second(16, 16);
        ASSERT_TRUE(second.Ok()) << second.Error();
        // Sharing joins the fixture's context and the second one, which its constructor made
        // current, so the list compiled before is called here.
        EXPECT_TRUE(ShareLists(Context().RC(), second.RC()));

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(glIsList(list));
        glCallList(list);
        glFinish();
        EXPECT_EQ(second.Pixel(8, 8), Green);
    }
    // The fixture's context is made current again after the second one's scope, so glDeleteLists
    // has a context of the group to act on.
    ASSERT_TRUE(Context().MakeCurrent());
    glDeleteLists(list, 1);
}

TEST(GlShareGroup, ListOutlivesTheContextAndSurfaceThatCompiledIt) {
    GLuint list = 0;
    {
        GLContext first(16, 16);
        ASSERT_TRUE(first.Ok()) << first.Error();
        list = CompileGreenList();
    }  // context and pbuffer destroyed
    // No ShareLists call here: a new context still sees the list compiled by one already
    // destroyed, as the platform keeps its contexts in one share group.
    GLContext second(16, 16);
    ASSERT_TRUE(second.Ok()) << second.Error();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(glIsList(list));
    glCallList(list);
    glFinish();
    // Any point works, as the list fills the whole viewport.
    EXPECT_EQ(second.Pixel(3, 12), Green);
    glDeleteLists(list, 1);
}

// Outside every context the scope lends the group's own context and takes it back; inside one it
// uses that one and leaves it current.
TEST(GlShareGroup, ScopeDeletesOutsideEveryContextAndKeepsTheCurrentOne) {
    GLContext context(16, 16);
    ASSERT_TRUE(context.Ok()) << context.Error();
    GLuint list = CompileGreenList();
    // Nothing is current from here, the case the outer scope below is for.
    ASSERT_TRUE(MakeCurrent(0, 0));
    {
        const ShareGroupScope group;
        ASSERT_TRUE(group.current());
        {
            // The nested scope finds the outer one's lent context current and uses it rather than
            // lending another.
            const ShareGroupScope nested;
            EXPECT_TRUE(nested.current());
        }
        glDeleteLists(list, 1);  // still through the outer scope's context
    }
    // Ending the outer scope took the lent context back, so nothing is current again.
    EXPECT_EQ(GetCurrentContext(), 0u);
    ASSERT_TRUE(context.MakeCurrent());
    // The list deleted through the group's context is gone from this one too, which shares with
    // it.
    EXPECT_FALSE(glIsList(list));

    list = CompileGreenList();
    {
        const ShareGroupScope group;
        EXPECT_TRUE(group.current());
    }
    EXPECT_EQ(GetCurrentContext(), context.RC());
    EXPECT_TRUE(glIsList(list));
    glDeleteLists(list, 1);
}

TEST_F(GLFixture, StencilAndDepthSurviveASwap) {
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    ASSERT_GE(stencilBits, 1);
    ClearAll();
    glEnable(GL_STENCIL_TEST);
    // With GL_ALWAYS and GL_REPLACE on pass, every fragment drawn writes the reference value 1
    // into the stencil.
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    // Colour writes are off, so the first rectangle marks only the stencil and leaves the colour
    // buffer as cleared.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRectf(0, 0, 16, 64);  // stencil 1 in the left quarter
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The swap sits between marking the stencil and testing it, so the reads below show whether
    // the marks survived it.
    ASSERT_TRUE(SwapBuffers(Context().DC()));

    // Now only fragments with stencil 1 pass and nothing changes the stencil, so the full white
    // rectangle lands in the left quarter alone.
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColor3f(1, 1, 1);
    glRectf(0, 0, 64, 64);
    glFinish();
    EXPECT_EQ(Pixel(8, 30), (Rgba{255, 255, 255, 255}));
    // x 40 lies outside the marked quarter, x 0 to 15, and keeps the cleared zeros.
    EXPECT_EQ(Pixel(40, 30), (Rgba{0, 0, 0, 0}));
}

TEST_F(GLFixture, CurrentContextIsTrackedAndReleased) {
    HDC dc = Context().DC();
    HGLRC rc = Context().RC();
    EXPECT_EQ(GetCurrentContext(), rc);
    EXPECT_EQ(GetCurrentDC(), dc);
    EXPECT_NE(dc, rc);  // one numbering for both kinds of handle

    EXPECT_TRUE(MakeCurrent(0, 0));
    EXPECT_EQ(GetCurrentContext(), 0u);
    EXPECT_EQ(GetCurrentDC(), 0u);

    // Neither unknown handle is taken, and a refused call leaves nothing current.
    EXPECT_FALSE(MakeCurrent(dc, 999999));
    EXPECT_FALSE(MakeCurrent(999999, rc));
    EXPECT_EQ(GetCurrentContext(), 0u);
    EXPECT_TRUE(Context().MakeCurrent());
    EXPECT_EQ(GetCurrentContext(), rc);
}

TEST(GlContexts, DeletingOrReleasingWhatIsCurrentReleasesIt) {
    GLContext a(8, 8);
    ASSERT_TRUE(a.Ok()) << a.Error();
    HGLRC extra = CreateContext(a.DC());
    ASSERT_NE(extra, 0u);
    ASSERT_TRUE(MakeCurrent(a.DC(), extra));
    // Deleting the current context also releases it, and a second delete of the same handle fails.
    EXPECT_TRUE(DeleteContext(extra));
    EXPECT_EQ(GetCurrentContext(), 0u);
    EXPECT_FALSE(DeleteContext(extra));

    HDC dc = CreateOffscreenDC(4, 4);
    // The offscreen DC takes the format of a's DC so that a's context can be made current on it.
    ASSERT_TRUE(SetPixelFormat(dc, a.Format()));
    ASSERT_TRUE(MakeCurrent(dc, a.RC()));
    // Releasing the current DC likewise clears it, and releasing it again fails.
    EXPECT_TRUE(ReleaseDC(dc));
    EXPECT_EQ(GetCurrentDC(), 0u);
    EXPECT_FALSE(ReleaseDC(dc));
}

TEST(GlContexts, DeviceContextTakesOnePixelFormat) {
    HDC dc = CreateOffscreenDC(32, 16);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(CreateContext(dc), 0u);  // no format yet
    int w = 0, h = 0;
    EXPECT_TRUE(GetDCSize(dc, &w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);

    GLContext reference(4, 4);
    ASSERT_TRUE(reference.Ok()) << reference.Error();
    int format = reference.Format();
    // Any format other than the reference: 2 when that is 1, else 1.
    int other = format == 1 ? 2 : 1;
    EXPECT_EQ(GetPixelFormat(dc), 0);
    // Zero names no format and is refused.
    EXPECT_FALSE(SetPixelFormat(dc, 0));
    EXPECT_TRUE(SetPixelFormat(dc, format));
    // Setting the same format twice is accepted; a different one after it is refused and the first
    // stays.
    EXPECT_TRUE(SetPixelFormat(dc, format));
    EXPECT_FALSE(SetPixelFormat(dc, other));
    EXPECT_EQ(GetPixelFormat(dc), format);
    // Setting a format leaves the surface at the size it was created with.
    EXPECT_TRUE(GetDCSize(dc, &w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(ReleaseDC(dc));
}

TEST(GlContexts, OffscreenSizesOutsideTheLimitsAreRefused) {
    // Zero and negative sides, a width of 16385 even with a height of 1, and a height of 1 shifted
    // left by 30 are all refused.
    const std::array<std::array<int, 2>, 5> bad = {{{0, 10}, {10, 0}, {-5, 10}, {16385, 1}, {1, 1 << 30}}};
    for (auto [w, h] : bad) EXPECT_EQ(CreateOffscreenDC(w, h), 0u) << w << " x " << h;
}

TEST(GlContexts, WindowContextsNeedTheWindowedDisplay) {
    ASSERT_TRUE(IsHeadless());
    // In headless mode no window DC is made, and the failure leaves a readable message behind
    // LastError.
    EXPECT_EQ(CreateWindowDC(0x1234), 0u);
    EXPECT_FALSE(ErrorMessage(LastError()).empty());
}

TEST(GlDisplay, EnvironmentChoosesHeadless) {
    struct Case { const char* headless; const char* display; bool expected; };
    // Headless when ZYN_HEADLESS is 1, whatever DISPLAY says, or when DISPLAY is unset or empty; a
    // ZYN_HEADLESS of 0 forces nothing.
    const Case cases[] = {
        {"1", ":0", true}, {nullptr, ":0", false}, {"0", ":1", false},
        {nullptr, nullptr, true}, {"0", "", true},
    };
    // An optional tells an unset variable from one set to an empty string, so either can be put
    // back as it was.
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    };
    // Saved before the cases change them, so the real environment returns for the tests that run
    // later in the process.
    const auto headless = saved("ZYN_HEADLESS"), display = saved("DISPLAY");
    for (const Case& c : cases) {
        restore("ZYN_HEADLESS", c.headless ? std::optional<std::string>(c.headless) : std::nullopt);
        restore("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
        EXPECT_EQ(HeadlessRequested(), c.expected)
            << (c.headless ? c.headless : "unset") << ", " << (c.display ? c.display : "unset");
    }
    restore("ZYN_HEADLESS", headless);
    restore("DISPLAY", display);
}
