// Owning wrappers for EGL and OpenGL resources: each destroys what it holds exactly once.
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>

#include <utility>

namespace vcl::gl {

// An EGL surface (window or pbuffer) of a display.
class EglSurface {
public:
    EglSurface() = default;
    EglSurface(EGLDisplay display, EGLSurface surface) : display_(display), surface_(surface) {}
    EglSurface(EglSurface&& other) noexcept { swap(other); }
    EglSurface& operator=(EglSurface&& other) noexcept {
        EglSurface(std::move(other)).swap(*this);
        return *this;
    }
    EglSurface(const EglSurface&) = delete;
    EglSurface& operator=(const EglSurface&) = delete;
    ~EglSurface() {
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    }

    EGLSurface get() const { return surface_; }
    explicit operator bool() const { return surface_ != EGL_NO_SURFACE; }

private:
    void swap(EglSurface& other) noexcept {
        std::swap(display_, other.display_);
        std::swap(surface_, other.surface_);
    }
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

// An EGL rendering context of a display.
class EglContext {
public:
    EglContext() = default;
    EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    EglContext(EglContext&& other) noexcept { swap(other); }
    EglContext& operator=(EglContext&& other) noexcept {
        EglContext(std::move(other)).swap(*this);
        return *this;
    }
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext() {
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    }

    EGLContext get() const { return context_; }
    explicit operator bool() const { return context_ != EGL_NO_CONTEXT; }

private:
    void swap(EglContext& other) noexcept {
        std::swap(display_, other.display_);
        std::swap(context_, other.context_);
    }
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

// A range of display lists of the current context (glGenLists / glDeleteLists). The context, or
// one sharing with it, must be current when the range is destroyed.
class GlListRange {
public:
    GlListRange() = default;
    explicit GlListRange(GLsizei count) : count_(count), base_(count > 0 ? glGenLists(count) : 0) {}
    GlListRange(GlListRange&& other) noexcept { swap(other); }
    GlListRange& operator=(GlListRange&& other) noexcept {
        GlListRange(std::move(other)).swap(*this);
        return *this;
    }
    GlListRange(const GlListRange&) = delete;
    GlListRange& operator=(const GlListRange&) = delete;
    ~GlListRange() {
        if (base_ != 0) glDeleteLists(base_, count_);
    }

    GLuint base() const { return base_; }
    GLsizei count() const { return count_; }
    explicit operator bool() const { return base_ != 0; }
    // Gives up ownership; the caller deletes the lists.
    GLuint release() { return std::exchange(base_, 0); }

private:
    void swap(GlListRange& other) noexcept {
        std::swap(count_, other.count_);
        std::swap(base_, other.base_);
    }
    GLsizei count_ = 0;
    GLuint base_ = 0;
};

// Saves the client pixel-store state and restores it on destruction.
class GlClientAttribScope {
public:
    GlClientAttribScope() { glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT); }
    ~GlClientAttribScope() { glPopClientAttrib(); }
    GlClientAttribScope(const GlClientAttribScope&) = delete;
    GlClientAttribScope& operator=(const GlClientAttribScope&) = delete;
};

} // namespace vcl::gl
