// Pixel formats of the headless display: description and choice of the closest match.
#include "gl/GLPlatform.h"
#include "support/GLFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

using namespace vcl::gl;

namespace {

// Asking about format 1 with no descriptor to fill returns the number of formats the display
// offers, since every valid index returns that count as the first test checks.
int FormatCount() { return DescribePixelFormat(0, 1, nullptr); }

PIXELFORMATDESCRIPTOR Describe(int format) {
    // Nothing is written into pfd when the index is out of range (DescribePixelFormat then returns
    // 0), so callers pass only indices from 1 to FormatCount().
    PIXELFORMATDESCRIPTOR pfd;
    DescribePixelFormat(0, format, &pfd);
    return pfd;
}

// The request a view makes for its window: RGBA, 24 colour, 32 depth, 1 stencil bit.
PIXELFORMATDESCRIPTOR ViewRequest(std::uint32_t flags) {
    // Fields not set here keep whatever the type's construction gives them.
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = flags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.cStencilBits = 1;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// Only flags, pixel type and bit counts are compared; shifts, layer type and other fields are
// ignored, so two formats that differ only there count as equal.
bool SameDescription(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return a.dwFlags == b.dwFlags && a.iPixelType == b.iPixelType && a.cColorBits == b.cColorBits &&
           a.cRedBits == b.cRedBits && a.cGreenBits == b.cGreenBits && a.cBlueBits == b.cBlueBits &&
           a.cAlphaBits == b.cAlphaBits && a.cDepthBits == b.cDepthBits &&
           a.cStencilBits == b.cStencilBits && a.cAccumBits == b.cAccumBits;
}

} // namespace

TEST(GlPixelFormat, FormatsAreNumberedFromOneAndDescribed) {
    int count = FormatCount();
    ASSERT_GT(count, 0);
    for (int i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR pfd;
        // Every valid index, not just the first, returns the total count.
        ASSERT_EQ(DescribePixelFormat(0, i, &pfd), count);
        EXPECT_EQ(pfd.nSize, 40);
        EXPECT_EQ(pfd.nVersion, 1);
        EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL) << i;
        EXPECT_TRUE(pfd.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP)) << i;
        EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
        // The colour bits leave alpha out, and red sits above green and blue: with 8 bits each,
        // red's shift is 16.
        EXPECT_EQ(pfd.cColorBits, pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits) << i;
        EXPECT_EQ(pfd.cRedShift, pfd.cBlueBits + pfd.cGreenBits) << i;
    }

    // 77 is a sentinel: indices 0 and count + 1 must both return 0 and leave it unchanged.
    PIXELFORMATDESCRIPTOR untouched;
    untouched.cDepthBits = 77;
    EXPECT_EQ(DescribePixelFormat(0, 0, &untouched), 0);
    EXPECT_EQ(DescribePixelFormat(0, count + 1, &untouched), 0);
    EXPECT_EQ(untouched.cDepthBits, 77);
}

TEST(GlPixelFormat, ViewRequestsGetStencilDepthAndTrueColour) {
    struct Case { const char* what; std::uint32_t flags; std::uint32_t mustHave; };
    // Raw flag words are paired with the bits each chosen format must keep.
    const Case cases[] = {
        {"double-buffered window", 0x425, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL},
        {"single-buffered window", 0x24, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL},
        {"bitmap", 0x3C, PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL},
    };
    for (const Case& c : cases) {
        int format = ChoosePixelFormat(0, ViewRequest(c.flags));
        ASSERT_GT(format, 0) << c.what;
        PIXELFORMATDESCRIPTOR pfd = Describe(format);
        EXPECT_EQ(pfd.dwFlags & c.mustHave, c.mustHave) << c.what;
        EXPECT_GE(pfd.cStencilBits, 1) << c.what;
        // At least 24 depth bits although 32 were asked for, because the closest match may be
        // shallower.
        EXPECT_GE(pfd.cDepthBits, 24) << c.what;
        EXPECT_EQ(pfd.cColorBits, 24) << c.what;
    }
}

// A bitmap request leaves the colour depth open (0 bits): it gets true colour, not the shallowest
// format the display offers.
TEST(GlPixelFormat, OpenColourDepthMeansTrueColour) {
    PIXELFORMATDESCRIPTOR open = ViewRequest(0x3C);
    // A colour depth of 0 leaves the choice open.
    open.cColorBits = 0;
    int format = ChoosePixelFormat(0, open);
    ASSERT_GT(format, 0);
    EXPECT_EQ(Describe(format).cColorBits, 24);
}

TEST(GlPixelFormat, ChoosingAFormatsOwnDescriptionGivesAnEqualFormat) {
    int count = FormatCount();
    for (int i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR want = Describe(i);
        // The chosen index may differ from i when two formats describe alike; only the compared
        // fields must match.
        int chosen = ChoosePixelFormat(0, want);
        ASSERT_GT(chosen, 0) << i;
        EXPECT_TRUE(SameDescription(Describe(chosen), want)) << "format " << i << " chose " << chosen;
    }
}

TEST(GlPixelFormat, RequestsNoFormatCanMeetChooseNothing) {
    PIXELFORMATDESCRIPTOR indexed = ViewRequest(0x24);
    // Every format is RGBA (checked above), so a colour-index request has no match and the choice
    // is 0.
    indexed.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChoosePixelFormat(0, indexed), 0);
}

TEST(GlPixelFormat, ChosenViewFormatRendersWithTheDescribedBuffers) {
    HDC dc = CreateOffscreenDC(8, 8);
    int format = ChoosePixelFormat(dc, ViewRequest(0x425));
    ASSERT_TRUE(SetPixelFormat(dc, format));
    HGLRC rc = CreateContext(dc);
    ASSERT_TRUE(MakeCurrent(dc, rc));
    GLint depth = 0, stencil = 0, red = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_RED_BITS, &red);
    PIXELFORMATDESCRIPTOR pfd = Describe(format);
    EXPECT_EQ(depth, pfd.cDepthBits);
    EXPECT_EQ(stencil, pfd.cStencilBits);
    EXPECT_EQ(red, pfd.cRedBits);
    // The context is unbound before it is deleted, and the DC is released last.
    MakeCurrent(0, 0);
    DeleteContext(rc);
    ReleaseDC(dc);
}
