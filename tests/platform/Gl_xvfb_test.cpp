// The windowed display under a private Xvfb server: an X window with the pixel format's visual,
// a window surface, a clear, a swap and a read-back.
//
// The display is chosen once per process, and the test process runs headless, so the test starts
// Xvfb and runs itself again in a child process on that server (ZYN_XVFB_CHILD set), where the
// windowed path is checked. Skips when Xvfb is not installed.
#include "gl/GLPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/Xvfb.h"

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace vcl::gl;

// The windowed checks, run in the child process on the Xvfb display.
void CheckWindowSurface() {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(UseX11Display(x));
    ASSERT_FALSE(IsHeadless());
    ASSERT_TRUE(Available()) << ErrorMessage(LastError());

    PIXELFORMATDESCRIPTOR want;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_COPY;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 24;
    want.cDepthBits = 32;
    want.cStencilBits = 1;
    int format = ChoosePixelFormat(0, want);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR pfd;
    DescribePixelFormat(0, format, &pfd);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_GE(pfd.cStencilBits, 1);

    XVisualInfo templ{};
    templ.visualid = GetX11VisualID(format);
    ASSERT_NE(templ.visualid, 0u);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(x, VisualIDMask, &templ, &found);
    ASSERT_TRUE(info && found > 0);
    Window root = DefaultRootWindow(x);
    XSetWindowAttributes attrs{};
    attrs.colormap = XCreateColormap(x, root, info->visual, AllocNone);
    Window window = XCreateWindow(x, root, 0, 0, 64, 48, 0, info->depth, InputOutput, info->visual,
                                  CWColormap, &attrs);
    XMapWindow(x, window);
    XSync(x, False);

    HDC dc = CreateWindowDC(window);
    ASSERT_NE(dc, 0u);
    ASSERT_TRUE(SetPixelFormat(dc, format)) << ErrorMessage(LastError());
    HGLRC rc = CreateContext(dc);
    ASSERT_NE(rc, 0u) << ErrorMessage(LastError());
    ASSERT_TRUE(MakeCurrent(dc, rc)) << ErrorMessage(LastError());
    int w = 0, h = 0;
    EXPECT_TRUE(GetDCSize(dc, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    glViewport(0, 0, 64, 48);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char rgba[4] = {};
    ASSERT_TRUE(ReadPixels(dc, 10, 10, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    ASSERT_TRUE(SwapBuffers(dc)) << ErrorMessage(LastError());
    glFinish();
    XSync(x, False);

    // The swap put the picture on the X window itself.
    XImage* image = XGetImage(x, window, 10, 10, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    unsigned long pixel = XGetPixel(image, 0, 0);
    EXPECT_EQ(pixel & info->red_mask, info->red_mask);
    EXPECT_EQ(pixel & (info->green_mask | info->blue_mask), 0u);
    XDestroyImage(image);

    // The stencil written before a swap still masks drawing after it.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glRectf(-1, -1, 0, 1);  // left half
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ASSERT_TRUE(SwapBuffers(dc));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColor3f(0, 0, 1);
    glRectf(-1, -1, 1, 1);
    glFinish();
    ASSERT_TRUE(ReadPixels(dc, 10, 20, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[2], 255) << "stencil lost in the swap";
    ASSERT_TRUE(ReadPixels(dc, 50, 20, 1, 1, GL_RGBA, rgba, sizeof rgba));
    EXPECT_EQ(rgba[2], 0);

    EXPECT_TRUE(MakeCurrent(0, 0));
    EXPECT_TRUE(DeleteContext(rc));
    EXPECT_TRUE(ReleaseDC(dc));
    XDestroyWindow(x, window);
    XFreeColormap(x, attrs.colormap);
    XFree(info);
    XSync(x, False);
}

} // namespace

TEST(Xvfb, WindowSurfaceClearsSwapsAndShowsOnTheWindow) {
    if (zyntest::InXvfbChild("ZYN_XVFB_CHILD")) return CheckWindowSurface();
    if (!zyntest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    zyntest::RerunOnXvfb({"ZYN_XVFB_CHILD", "320x240x24", ""});
}
