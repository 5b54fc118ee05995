// The view's context, frame sequence, write masks and stencil, bitmap rendering and repaint
// rules, on headless window surfaces.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "support/ViewFixture.h"
#include "sysutils/Exceptions.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "sysutils/Keys.h"

using namespace zyn;
using namespace vcl;
using zyntest::Rgba;
using zyntest::kBlack;
using zyntest::kBlue;
using zyntest::kGreen;
using zyntest::kRed;
using zyntest::Near;

namespace {

// Reads one integer of state from whichever GL context is current.
GLint GetInt(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

// Draws a flat quad straight in clip coordinates: both matrices are pushed and set to identity, so
// (-1, -1) to (1, 1) covers the whole viewport, then both are popped and MODELVIEW is left as the
// matrix mode.
void Quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The fixture supplies a form, a connected view and helpers to paint, read pixels, send input and
// count queued paints.
class ViewFrame : public zyntest::ViewFixture {};

} // namespace

// With the third argument false only dwFlags and the colour bits vary across the four cases; type,
// depth, stencil, size and version stay the same.
TEST(ViewPixelFormat, RequestedDescriptors) {
    struct Case {
        bool bitmap, doubleBuffer;
        uint32_t flags;
        uint8_t color;
    };
    const Case cases[] = {{false, true, 0x425, 24}, {false, false, 0x24, 24},
                          {true, true, 0x3C, 0}, {true, false, 0x3C, 0}};
    for (const Case& c : cases) {
        const gl::PIXELFORMATDESCRIPTOR pfd =
            RequestedPixelFormat(c.bitmap, c.doubleBuffer, false, gl::PIXELFORMATDESCRIPTOR{});
        EXPECT_EQ(pfd.dwFlags, c.flags);
        EXPECT_EQ(pfd.iPixelType, gl::PFD_TYPE_RGBA);
        EXPECT_EQ(pfd.cColorBits, c.color);
        EXPECT_EQ(pfd.cDepthBits, 32);
        EXPECT_EQ(pfd.cStencilBits, 1);
        EXPECT_EQ(pfd.nSize, 40);
        EXPECT_EQ(pfd.nVersion, 1);
    }
    gl::PIXELFORMATDESCRIPTOR device;
    device.cColorBits = 8;
    device.cDepthBits = 16;
    // With the third argument true on an 8-bit device the request adds PFD_NEED_PALETTE, switches
    // to colour-index pixels and takes the device's depth bits instead of 32.
    const auto window = RequestedPixelFormat(false, true, true, device);
    EXPECT_EQ(window.dwFlags, 0x425u | gl::PFD_NEED_PALETTE);
    EXPECT_EQ(window.iPixelType, gl::PFD_TYPE_COLORINDEX);
    EXPECT_EQ(window.cDepthBits, 16);  // the device's own format 1
    EXPECT_EQ(RequestedPixelFormat(true, true, true, device).dwFlags, 0xBCu);
}

// A 3-3-2 layout: red in bits 0-2, green in bits 3-5, blue in bits 6-7.
TEST(ViewPixelFormat, PaletteOf332Device) {
    gl::PIXELFORMATDESCRIPTOR pfd;
    pfd.cColorBits = 8;
    pfd.cRedBits = 3;
    pfd.cGreenBits = 3;
    pfd.cGreenShift = 3;
    pfd.cBlueBits = 2;
    pfd.cBlueShift = 6;
    const TRGBPalette p = BuildRGBPalette(pfd);
    EXPECT_EQ(p[0], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(p[255], (TPaletteEntry{255, 255, 255, 0}));
    // Levels scale to 0-255: red 5 of 7 is 5 × 255 / 7 ≈ 182, and blue 2 of 3 is 2 × 255 / 3 =
    // 170.
    EXPECT_EQ(p[5], (TPaletteEntry{182, 0, 0, 0}));     // red 5/7
    EXPECT_EQ(p[0x40 * 2], (TPaletteEntry{0, 0, 170, 0}));  // blue 2/3
    // The system colours replace their computed entries.
    EXPECT_EQ(p[3], (TPaletteEntry{128, 0, 0, 0}));
    EXPECT_EQ(p[173], (TPaletteEntry{192, 192, 192, 0}));
    EXPECT_EQ(p[91], (TPaletteEntry{128, 128, 128, 0}));
    // A 4-4 split that is no 3-3-2 keeps its computed entries.
    pfd.cRedBits = 4;
    EXPECT_EQ(BuildRGBPalette(pfd)[3].peRed, 51);
    // A 16-bit device gets no palette: the entries stay zero.
    pfd.cColorBits = 16;
    EXPECT_EQ(BuildRGBPalette(pfd)[255], (TPaletteEntry{}));
}

TEST(ViewContext, ConstructorCreatesNothing) {
    ZynInitialize();
    // Without a parent the view only holds its defaults; the DrawValues and ClearBufferSet shown
    // here are what later frames use unless they are changed.
    TZynView view(nullptr);
    EXPECT_EQ(view.Width(), 400);
    EXPECT_EQ(view.Height(), 250);
    EXPECT_EQ(view.Color(), clWindow);
    EXPECT_FALSE(view.TabStop());
    EXPECT_FALSE(view.Active());
    EXPECT_EQ(view.DeviceContext, 0u);
    EXPECT_TRUE(view.DoubleBuffer());
    EXPECT_EQ(view.SelectWidth, 5);
    EXPECT_EQ(view.StencilTest(), 0x0202u);
    EXPECT_EQ(view.DrawValues(), (TZynDrawValues{dvRed, dvBlue, dvGreen, dvAlpha, dvDepth}));
    EXPECT_EQ(view.ClearBufferSet, (TZynBufferType{btColor, btDepth}));
    // Without a window nothing renders and the setters only store.
    view.SetDepthTestEnabled(false);
    // SetDepthTestEnabled only stores the value and RenderScene does nothing, so no context
    // becomes current.
    view.RenderScene();
    EXPECT_FALSE(view.DepthTestEnabled());
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
}

// The view publishes its own properties (Active read-only), the properties of every control
// and the listed ones of the control base; Color with its default clWindow.
TEST_F(ViewFrame, PublishesItsOwnAndTheListedControlProperties) {
    std::vector<std::string> names;
    // Both lists are sorted, so the comparison ignores declaration order.
    for (const TPropInfo* p : TZynView::StaticClass()->AllProperties()) names.push_back(p->name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {
        "Tag", "Left", "Top", "Width", "Height",
        "Align", "Color", "TabStop", "TabOrder", "Visible", "OnClick", "OnDblClick", "OnEnter",
        "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove",
        "OnMouseUp", "OnMouseWheel", "OnMouseWheelDown", "OnMouseWheelUp", "OnResize",
        "Active", "BackgroundColor", "Coordinates", "Camera", "DoubleBuffer", "OnRender",
        "Controller", "OnSetPixelFormat", "SelectWidth", "SelectHeight"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    const TPropInfo* active = TZynView::StaticClass()->FindProperty("Active");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->kind, tkBool);
    EXPECT_TRUE(active->readOnly);
    // The fixture's view is connected, so the read-only Active reads 1, while a new view without a
    // parent reads 0.
    EXPECT_EQ(active->getOrd(view), 1);
    EXPECT_EQ(active->getOrd(new TZynView(form)), 0);  // no window yet
    const TPropInfo* color = TZynView::StaticClass()->FindProperty("Color");
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->hasDefault);
    EXPECT_EQ(color->defaultOrd, clWindow);

    // A view in form text stores only what differs from its defaults.
    view->SetName("V");
    // Searched with the two-space indent, so that Color is not found inside BackgroundColor.
    const std::string text = WriteComponentToText(view);
    for (const char* absent : {"Active", "Color", "Font", "Caption", "Enabled", "Anchors",
                               "ShowHint", "DoubleBuffer", "SelectWidth", "Visible", "Align"})
        EXPECT_EQ(text.find(std::string("  ") + absent), std::string::npos) << absent << "\n" << text;
    // Values that differ from the defaults are written and read back into a fresh view.
    view->SetColor(clRed);
    view->SetAlign(alClient);
    const std::string changed = WriteComponentToText(view);
    auto* back = new TZynView(form);
    ReadComponentFromText(back, changed);
    EXPECT_EQ(back->Color(), clRed);
    EXPECT_EQ(back->Align(), alClient);
    // Active is read-only, so a form text that sets it fails to load with EReadError.
    EXPECT_THROW(ReadComponentFromText(back, "object V: TZynView\n  Active = True\nend\n"),
                 EReadError);
}

TEST_F(ViewFrame, DesignModeCreatesNoContext) {
    auto* designed = new TZynView(nullptr);
    // In design mode the form gets its window handle, yet the view connects no context.
    designed->SetDesigning(true);
    designed->SetParent(form);
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_FALSE(designed->Active());
    EXPECT_EQ(designed->DeviceContext, 0u);
    EXPECT_EQ(designed->RenderingContext, 0u);
    // A bitmap needs a context: the failed connection is reported.
    TBitmap bmp;
    bmp.SetSize(8, 8);
    // GetImage needs a rendering context and reports false when it cannot connect one.
    EXPECT_FALSE(designed->GetImage(&bmp));
    designed->Free();
}

TEST_F(ViewFrame, ConnectedViewJoinsTheListAndSharesLists) {
    // Connecting registers the view in ViewList and leaves no context current.
    EXPECT_GE(ViewList->IndexOf(view), 0);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);  // released after the connection
    auto* second = NewView(64, 64);
    ASSERT_TRUE(second->Active());
    // A later connection is appended right after the fixture's view.
    EXPECT_EQ(ViewList->IndexOf(second), ViewList->IndexOf(view) + 1);

    view->SetCurrent(true);
    // A display list compiled in the first view's context is called from the second, and the blue
    // centre pixel shows that the contexts share lists.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    Quad(-1, -1, 1, 1, 0, 0, 1);
    glEndList();
    view->SetCurrent(false);
    second->OnRender = [&](TZynView*) { glCallList(list); };
    Paint(second);
    EXPECT_TRUE(Near(PixelAt(second, 32, 32), kBlue));

    // Freeing a view takes it out of ViewList.
    second->Free();
    EXPECT_EQ(ViewList->IndexOf(second), -1);
}

TEST_F(ViewFrame, PixelFormatHandlerPicksWithinTheList) {
    struct Case {
        int offset;  // from the chosen index; out of range keeps the chosen format
        bool inRange;
    };
    const gl::PIXELFORMATDESCRIPTOR want =
        RequestedPixelFormat(false, true, false, gl::PIXELFORMATDESCRIPTOR{});
    // ChoosePixelFormat returns a 1-based format number, and the handler sees it as the 0-based
    // list index chosen - 1.
    const int chosen = gl::ChoosePixelFormat(view->DeviceContext, want);
    ASSERT_GT(chosen, 0);
    int count = 0;
    // -1 and 100000 fall outside the list and keep the chosen format; 0 picks list entry 0, which
    // is format 1.
    for (int pick : {-1, 100000, 0}) {
        auto* v = new TZynView(form);
        int seen = -5;
        v->OnSetPixelFormat = [&](TPixelFormatDescriptorArray& list, int32_t& num) {
            count = static_cast<int>(list.size());
            seen = num;
            num = pick;
        };
        v->SetParent(form);
        ASSERT_TRUE(v->Active());
        EXPECT_EQ(seen, chosen - 1);
        EXPECT_EQ(gl::GetPixelFormat(v->DeviceContext), pick == 0 ? 1 : chosen) << pick;
        v->Free();
    }
    // The handler received every format the device describes.
    EXPECT_EQ(count, gl::DescribePixelFormat(0, 1, nullptr));
}

TEST_F(ViewFrame, DoubleBufferToggleRecreatesTheContext) {
    const gl::HGLRC before = view->RenderingContext;
    // Changing DoubleBuffer on a connected view replaces the rendering context while the view
    // stays active; setting the same value again keeps the context.
    view->SetDoubleBuffer(false);
    EXPECT_TRUE(view->Active());
    EXPECT_NE(view->RenderingContext, before);
    const gl::HGLRC after = view->RenderingContext;
    view->SetDoubleBuffer(false);  // unchanged: nothing happens
    EXPECT_EQ(view->RenderingContext, after);
}

TEST_F(ViewFrame, FrameSequence) {
    // TColor is BGR, so 0x0000FF is red.
    view->SetBackgroundColor(0x0000FF);
    std::vector<std::string> log;
    // Inside OnRender: window mode, the view's context current, depth test with GL_LESS, one
    // attribute push made by the frame, MODELVIEW, and a viewport the size of the 400 × 250 view.
    view->OnRender = [&](TZynView* v) {
        EXPECT_EQ(v->DrawMode, dmWindow);
        EXPECT_TRUE(v->GetCurrent());
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LESS);
        EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), 1);
        EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(v->ViewportWidth, 400);
        EXPECT_EQ(v->ViewportHeight, 250);
        // State changed inside the render must not outlive the frame.
        glEnable(GL_LIGHTING);
        glEnable(GL_STENCIL_TEST);
        log.push_back("render");
    };
    Paint();
    ASSERT_EQ(log.size(), 1u);
    // After the frame DrawMode is reset, no context is current, and the pushed attributes are
    // popped.
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
    EXPECT_TRUE(Near(PixelAt(10, 10), kRed));
    view->SetCurrent(true);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));  // popped at the end of the frame
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), 0);
    view->SetCurrent(false);

    // Depth test off: GL_ALWAYS each frame; colour mask from DrawValues.
    view->SetDepthTestEnabled(false);
    // Dropping dvGreen and dvBlue leaves only the red and alpha channels writable.
    view->SetDrawValues(TZynDrawValues{dvRed, dvAlpha, dvDepth});
    view->OnRender = [&](TZynView*) {
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_ALWAYS);
        Quad(-1, -1, 1, 1, 1, 1, 1);
    };
    Paint();
    // Cleared red stays red; white drawn through the red-only mask is red too.
    EXPECT_TRUE(Near(PixelAt(10, 10), kRed));
}

TEST_F(ViewFrame, ExceptionInOnRenderStillReleasesEverything) {
    // The exception leaves Paint, but the frame still pops its attributes, resets DrawMode and
    // releases the context.
    view->OnRender = [](TZynView*) {
        glEnable(GL_LIGHTING);
        throw Exception("boom");
    };
    EXPECT_THROW(Paint(), Exception);
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
    view->SetCurrent(true);
    EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    view->SetCurrent(false);
}

TEST_F(ViewFrame, StencilModesMaskDrawing) {
    // Frame 1: draw the left half into the stencil only.
    view->OnRender = [&](TZynView* v) {
        // ClearBuffers clears the stencil inside the frame, and smDrawStencil then writes only the
        // stencil for the left half.
        v->ClearBuffers(TZynBufferType{btStencil});
        v->SetStencilMode(smDrawStencil);
        Quad(-1, -1, 0, 1, 0, 0, 1);
    };
    Paint();
    EXPECT_TRUE(Near(PixelAt(50, 100), kBlack));  // no colour written
    // Frame 2 (the stencil is never cleared by the frame, even when asked for): apply it.
    view->ClearBufferSet = TZynBufferType{btColor, btDepth, btStencil};
    // btStencil in ClearBufferSet is not acted on by the frame, so frame 1's mask survives into
    // this frame.
    view->OnRender = [&](TZynView* v) {
        // Applying turns the stencil test on with GL_EQUAL and switches alpha writes off.
        v->SetStencilMode(smApplyStencil);
        EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
        EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_EQUAL);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_FALSE(mask[3]);  // alpha writes off
        Quad(-1, -1, 1, 1, 0, 1, 0);
        v->SetStencilMode(smIgnoreStencil);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    };
    Paint();
    // The full-screen green quad shows only where the stencil was set: at x = 50 in the left half,
    // not at x = 350 in the right.
    EXPECT_TRUE(Near(PixelAt(50, 100), kGreen));
    EXPECT_TRUE(Near(PixelAt(350, 100), kBlack));
}

TEST_F(ViewFrame, StencilSettingsTable) {
    struct Case {
        TZynDrawValues values;
        bool depth, test;
        TZynStencilOp op;
        GLint func, sfail, zfail, zpass;
        bool enabled;
    };
    // Writing only the stencil without a depth test replaces it everywhere; with a depth test and
    // soInvert it inverts only where depth passes; drawing colour with the test on compares
    // GL_EQUAL and keeps values; with neither the test is off.
    const Case cases[] = {
        {{dvStencil}, false, false, soRef, GL_ALWAYS, GL_REPLACE, GL_REPLACE, GL_REPLACE, true},
        {{dvStencil}, true, false, soInvert, GL_ALWAYS, GL_KEEP, GL_KEEP, GL_INVERT, true},
        {{dvRed}, true, true, soRef, GL_EQUAL, GL_KEEP, GL_KEEP, GL_KEEP, true},
        {{dvRed}, false, false, soRef, GL_ALWAYS, GL_KEEP, GL_KEEP, GL_KEEP, false},
    };
    for (const Case& c : cases) {
        view->SetStencilOp(c.op);
        view->SetStencilTestEnabled(c.test);
        view->SetDepthTestEnabled(c.depth);
        view->SetDrawValues(c.values);
        // The setters made the view's own context current.
        ASSERT_EQ(gl::GetCurrentContext(), view->RenderingContext);
        EXPECT_EQ(GetInt(GL_STENCIL_FUNC), c.func);
        EXPECT_EQ(GetInt(GL_STENCIL_FAIL), c.sfail);
        EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_FAIL), c.zfail);
        EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), c.zpass);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, c.enabled);
        // The reference value is 1 in every row.
        EXPECT_EQ(GetInt(GL_STENCIL_REF), 1);
    }
    view->SetCurrent(false);
}

TEST_F(ViewFrame, SettersReachTheirOwnViewOnly) {
    auto* other = NewView(32, 32);
    // Each setter switches to its own view's context, not to the one that happens to be current.
    other->SetCurrent(true);  // another view's context is current
    view->SetDepthTestEnabled(false);
    EXPECT_EQ(gl::GetCurrentContext(), view->RenderingContext);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_ALWAYS);
    other->SetCurrent(true);
    // The other view's depth function stays GL_LESS.
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LESS);
    other->SetCurrent(false);
}

TEST_F(ViewFrame, GetImageRendersIntoTheBitmap) {
    view->SetBackgroundColor(0x00FF00);
    TZynDrawMode seen = dmNothing;
    // GetImage renders in dmBitmap mode with a viewport the size of the bitmap, 40 pixels wide.
    view->OnRender = [&](TZynView* v) {
        seen = v->DrawMode;
        EXPECT_TRUE(v->GetCurrent());
        EXPECT_EQ(v->ViewportWidth, 40);
        Quad(-1, 0, 1, 1, 0, 0, 1);  // top half blue
    };
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(40, 20);
    ASSERT_TRUE(view->GetImage(&bmp));
    EXPECT_EQ(seen, dmBitmap);
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
    // Bitmap row 2 is near the top and shows the top-half quad, so the read-back image comes out
    // upright.
    EXPECT_EQ(bmp.GetPixel(5, 2), 0xFF0000);   // blue (BGR TColor)
    EXPECT_EQ(bmp.GetPixel(5, 17), 0x00FF00);  // green background
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);

    TBitmap empty;
    bool rendered = false;
    view->OnRender = [&](TZynView*) { rendered = true; };
    // A zero-size bitmap or a null one returns false without calling OnRender.
    EXPECT_FALSE(view->GetImage(&empty));
    EXPECT_FALSE(view->GetImage(nullptr));
    EXPECT_FALSE(rendered);
}

// The picture has 8 bits a channel: a background reads back exactly, and a smooth black-to-white
// ramp across 256 pixels shows (nearly) every level of each channel, not the 32 or 64 of 16 bits.
TEST_F(ViewFrame, GetImageKeepsEveryColourLevel) {
    view->SetBackgroundColor(0x402020);
    // Black at the left edge to white at the right across the top half of the viewport, so 256
    // columns step about one level per pixel.
    view->OnRender = [](TZynView*) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glShadeModel(GL_SMOOTH);
        glBegin(GL_QUADS);
        glColor3f(0, 0, 0);
        glVertex2f(-1, 0);
        glColor3f(1, 1, 1);
        glVertex2f(1, 0);
        glVertex2f(1, 1);
        glColor3f(0, 0, 0);
        glVertex2f(-1, 1);
        glEnd();
    };
    TBitmap bmp;
    bmp.SetSize(256, 8);
    ASSERT_TRUE(view->GetImage(&bmp));
    // Row 6 lies in the bottom half, which shows only the background.
    EXPECT_EQ(bmp.GetPixel(10, 6), 0x402020);
    for (int shift : {0, 8, 16}) {
        std::vector<bool> seen(256);
        // Row 1 lies in the ramp; each channel's byte is marked, and more than 200 of the 256
        // levels must appear.
        for (int x = 0; x < 256; ++x) seen[(bmp.GetPixel(x, 1) >> shift) & 0xFF] = true;
        EXPECT_GT(std::count(seen.begin(), seen.end(), true), 200) << "channel at bit " << shift;
    }
}

TEST_F(ViewFrame, GetImageConnectsAViewWithoutWindowForTheCall) {
    // A view without a parent: GetImage connects it only for the call and leaves it disconnected
    // afterwards.
    TZynView loose(nullptr);
    loose.SetBackgroundColor(0x0000FF);
    TBitmap bmp;
    bmp.SetSize(8, 8);
    ASSERT_TRUE(loose.GetImage(&bmp));
    EXPECT_EQ(bmp.GetPixel(3, 3), 0x0000FF);
    EXPECT_FALSE(loose.Active());
    EXPECT_EQ(loose.DeviceContext, 0u);
}

TEST_F(ViewFrame, RepaintRules) {
    auto* camera = new TZynPerspectiveCamera(form);
    Backend().ProcessMessages();
    // PendingPaints counts queued repaints and ProcessMessages drains them, so each step below
    // starts from zero.
    ASSERT_EQ(PendingPaints(), 0);
    view->SetBackgroundColor(0x123456);
    EXPECT_EQ(PendingPaints(), 1);
    Backend().ProcessMessages();

    // Assigning a camera and then changing its transformation each queue one repaint.
    view->SetCamera(camera);
    EXPECT_EQ(PendingPaints(), 1);
    Backend().ProcessMessages();
    camera->Transformation()->Translation()->SetZ(3.0f);
    EXPECT_EQ(PendingPaints(), 1);
    Backend().ProcessMessages();

    // During a pass a camera change schedules nothing.
    view->OnRender = [&](TZynView*) { camera->Transformation()->Translation()->SetZ(4.0f); };
    // A camera change made from inside OnRender queues nothing.
    Paint();
    EXPECT_EQ(PendingPaints(), 0);

    // A second view sharing the camera takes its changes; freeing the first view leaves them
    // with the second.
    view->OnRender = nullptr;
    TZynView* second = NewView();
    second->SetCamera(camera);
    // The camera keeps reporting its changes to the second view after the first is freed.
    view->Free();
    Backend().ProcessMessages();
    camera->Transformation()->Translation()->SetZ(5.0f);
    EXPECT_EQ(PendingPaints(), 1);
    Backend().ProcessMessages();

    // Freeing the camera clears the view's reference.
    camera->Free();
    EXPECT_EQ(second->Camera(), nullptr);
}

// A controller that records what it was handed and reports it handled.
class TRecordingController : public TZynCustomController {
public:
    using TZynCustomController::TZynCustomController;
    // Each handler appends its event here and returns handled.
    std::vector<std::string> log;
    // Lets the mouse-down handler read which control has the focus at that moment.
    TForm* form = nullptr;
    TWinControl* focusedAtClick = nullptr;
    bool handled = true;
    // Reads the focus before logging, which shows whether the view took the focus before the
    // controller was called.
    bool HandleMouseDown(TMouseButton, TShiftState, int32_t X, int32_t) override {
        focusedAtClick = form->ActiveControl();
        log.push_back("down " + std::to_string(X));
        return handled;
    }
    bool HandleMouseMove(TShiftState, int32_t, int32_t) override {
        log.push_back("move");
        return handled;
    }
    bool HandleMouseUp(TMouseButton, TShiftState, int32_t, int32_t) override {
        log.push_back("up");
        return handled;
    }
    bool HandleKey(uint16_t Key, TShiftState) override {
        log.push_back("key " + std::to_string(Key));
        return handled;
    }
};

TEST_F(ViewFrame, InputGoesToTheControllerAfterTheFocus) {
    auto* camera = new TZynPerspectiveCamera(form);
    view->SetCamera(camera);
    auto* controller = new TRecordingController(form);
    controller->form = form;
    view->SetController(controller);
    EXPECT_EQ(controller->Camera(), camera);  // a controller without camera takes the view's

    auto* other = new TZynView(form);
    other->SetParent(form);
    form->Show();
    // The other view holds the focus before the click.
    form->SetActiveControl(other);
    Backend().ProcessMessages();
    SendMouseDown(view, mbLeft, TShiftState{}, 10, 10);
    EXPECT_EQ(controller->focusedAtClick, view);
    // A handled event queues one repaint of the view.
    EXPECT_EQ(PendingPaints(), 1);  // handled: the view repaints
    Backend().ProcessMessages();
    SendMouseMove(view, TShiftState{}, 12, 10);
    SendMouseUp(view, mbLeft, TShiftState{}, 12, 10);
    // Tab and the arrows reach the controller instead of moving the focus.
    for (uint16_t key : {uint16_t(VK_TAB), uint16_t(VK_LEFT), uint16_t(VK_RETURN)})
        SendKeyDown(view, key, TShiftState{});
    EXPECT_EQ(form->ActiveControl(), view);
    // Keys arrive as virtual-key codes: Tab 9, Left 37 and Return 13.
    EXPECT_EQ(controller->log, (std::vector<std::string>{"down 10", "move", "up", "key 9",
                                                          "key 37", "key 13"}));
    Backend().ProcessMessages();
    // When the controller reports the event as unhandled, no repaint is queued.
    controller->handled = false;
    SendMouseMove(view, TShiftState{}, 14, 10);
    EXPECT_EQ(PendingPaints(), 0);

    // Freeing the controller clears the view's reference to it.
    controller->Free();
    EXPECT_EQ(view->Controller(), nullptr);
}
