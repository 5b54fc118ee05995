/*
 * Implements the offscreen GL context and its GoogleTest fixture. The constructor opens the
 * surface, chooses and sets a pixel format, creates a context and makes it current, stopping at
 * the first failure with a reason in error_. The pixel readers go through ReadPixels on the same
 * surface. The fixture builds a context in SetUp and frees it in TearDown, so each test gets its
 * own.
 */
#include "support/GLFixture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <memory>

// Test programs that use OpenGL run under AddressSanitizer with the dynamic-TLS interception off:
// the leak checker otherwise records a bogus dynamic TLS range of the driver's thread-local state
// and crashes in its exit-time scan. Without the interception it scans fewer roots, so it can
// only report more, never hide a leak. ASAN_OPTIONS from the environment still take precedence.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace zyntest {

using namespace vcl::gl;

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// Channels are compared as ints so the subtraction cannot wrap; with tolerance 2, 100 against 102
// passes and 100 against 103 fails.
bool Near(const Rgba& a, const Rgba& b, int tolerance, bool withAlpha) {
    auto close = [&](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && (!withAlpha || close(a.a, b.a));
}

GLContext::GLContext(int width, int height) : width_(width), height_(height) {
    // Each early return leaves rc_ at 0, so Ok() is false and the destructor frees only what was
    // created.
    if (!Available()) {
        error_ = "OpenGL is not available: " + ErrorMessage(LastError());
        return;
    }
    dc_ = CreateOffscreenDC(width, height);
    if (dc_ == 0) {
        error_ = "no offscreen surface of that size";
        return;
    }
    PIXELFORMATDESCRIPTOR want;
    want.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 24;
    want.cAlphaBits = 8;
    want.cDepthBits = 24;
    want.cStencilBits = 8;
    format_ = ChoosePixelFormat(dc_, want);
    if (format_ == 0 || !SetPixelFormat(dc_, format_)) {
        error_ = "no pixel format: " + ErrorMessage(LastError());
        return;
    }
    rc_ = CreateContext(dc_);
    // A context that cannot be made current is deleted and rc_ cleared, so Ok() reports the
    // failure.
    if (rc_ == 0 || !MakeCurrent()) {
        error_ = "no current context: " + ErrorMessage(LastError());
        DeleteContext(rc_);
        rc_ = 0;
        return;
    }
    glViewport(0, 0, width, height);
}

GLContext::~GLContext() {
    // Unbinds only when this context is the current one, leaving any other current context on the
    // thread alone; the context is deleted before the surface it was made for.
    if (GetCurrentContext() == rc_) vcl::gl::MakeCurrent(0, 0);
    if (rc_) DeleteContext(rc_);
    if (dc_) ReleaseDC(dc_);
}

bool GLContext::MakeCurrent() const { return rc_ != 0 && vcl::gl::MakeCurrent(dc_, rc_); }

Rgba GLContext::Pixel(int x, int y) const {
    Rgba c;
    ReadPixels(dc_, x, y, 1, 1, GL_RGBA, &c, sizeof c);
    return c;
}

// Flips y for top-left coordinates: on a surface 64 pixels high, row 0 from the top reads GL row
// 63.
Rgba GLContext::PixelTopDown(int x, int y) const { return Pixel(x, height_ - 1 - y); }

std::vector<Rgba> GLContext::Region(int x, int y, int width, int height) const {
    // The buffer is sized from the byte count ReadPixelsSize reports; a zero size or a failed read
    // returns an empty vector instead of partial data.
    std::vector<Rgba> pixels(ReadPixelsSize(width, height, GL_RGBA) / sizeof(Rgba));
    if (pixels.empty() ||
        !ReadPixels(dc_, x, y, width, height, GL_RGBA, pixels.data(), pixels.size() * sizeof(Rgba)))
        return {};
    return pixels;
}

// Uses Near's default of ignoring alpha, so a surface whose format has no alpha is not counted as
// differing.
int GLContext::CountDifferent(const Rgba& background, int tolerance) const {
    int count = 0;
    for (const Rgba& c : Region(0, 0, width_, height_))
        if (!Near(c, background, tolerance)) ++count;
    return count;
}

void GLFixture::SetUp() {
    context_ = std::make_unique<GLContext>(width_, height_);
    // ASSERT_TRUE in SetUp ends the test before its body runs, with the construction error as the
    // message.
    ASSERT_TRUE(context_->Ok()) << context_->Error();
}

void GLFixture::TearDown() { context_.reset(); }

void GLFixture::ClearAll() const {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace zyntest
