// Headless OpenGL for tests and benchmarks: an offscreen surface of a given size with a desktop
// OpenGL context in the platform's share group, made current, plus pixel read-back helpers.
//
//   TEST_F(GLFixture, Something) { glClear(...); EXPECT_TRUE(Near(Pixel(0, 0), {255, 0, 0, 255})); }
//
//   class BigView : public GLFixture { protected: BigView() : GLFixture(400, 250) {} };
//
// GLContext is the same without GoogleTest, for benchmarks and helpers.
#pragma once

#include "gl/GLPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zyntest {

// One pixel as read back, 8 bits a channel.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// True when every channel differs by at most `tolerance`; alpha is compared only when
// `withAlpha` (formats without alpha read back 255).
bool Near(const Rgba& a, const Rgba& b, int tolerance = 2, bool withAlpha = false);

// An offscreen surface and a context for it, current on this thread while it lives.
class GLContext {
public:
    // A pixel format with RGBA 8-bit colour, depth and stencil.
    explicit GLContext(int width = 64, int height = 64);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool Ok() const { return rc_ != 0; }
    // Why construction failed (empty when Ok).
    const std::string& Error() const { return error_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    vcl::gl::HDC DC() const { return dc_; }
    vcl::gl::HGLRC RC() const { return rc_; }
    int Format() const { return format_; }

    bool MakeCurrent() const;

    // A pixel in OpenGL window coordinates (origin at the bottom left).
    Rgba Pixel(int x, int y) const;
    // A pixel in window pixel coordinates (origin at the top left, y downwards).
    Rgba PixelTopDown(int x, int y) const;
    // A rectangle in OpenGL window coordinates, rows bottom-up; empty when outside the surface.
    std::vector<Rgba> Region(int x, int y, int width, int height) const;
    // Pixels of the whole surface that differ from `background` by more than `tolerance`.
    int CountDifferent(const Rgba& background, int tolerance = 2) const;

private:
    int width_;
    int height_;
    int format_ = 0;
    vcl::gl::HDC dc_ = 0;
    vcl::gl::HGLRC rc_ = 0;
    std::string error_;
};

// GoogleTest fixture: the context of GLContext, current for the test body. Fails the test in
// SetUp when OpenGL cannot be opened.
class GLFixture : public ::testing::Test {
protected:
    explicit GLFixture(int width = 64, int height = 64) : width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;

    GLContext& Context() const { return *context_; }
    Rgba Pixel(int x, int y) const { return context_->Pixel(x, y); }
    Rgba PixelTopDown(int x, int y) const { return context_->PixelTopDown(x, y); }
    std::vector<Rgba> Region(int x, int y, int w, int h) const { return context_->Region(x, y, w, h); }
    int CountDifferent(const Rgba& background, int tolerance = 2) const {
        return context_->CountDifferent(background, tolerance);
    }
    // Clears colour, depth and stencil to black, 1.0 and 0.
    void ClearAll() const;

private:
    int width_;
    int height_;
    std::unique_ptr<GLContext> context_;
};

} // namespace zyntest
