// Device contexts, rendering contexts in the share group, making them current, swapping, and
// reading pixels back.
#include "gl/GLState.h"

#include <GL/gl.h>

namespace vcl::gl {

namespace {

// Largest width or height accepted for an offscreen surface or a read-back, shared by
// CreateOffscreenDC and ReadPixelsSize; at 4 bytes a pixel it caps a read at 65536 × 16384 bytes.
constexpr int MaxSurfaceSide = 16384;

// The context and device context current on this thread through MakeCurrent.
thread_local HDC currentDC = 0;
// Set only by a successful MakeCurrent and cleared together by ReleaseCurrent; ReleaseDC and
// DeleteContext compare handles against them.
thread_local HGLRC currentRC = 0;

// Unbinds whatever EGL context is current on this thread, including one bound by ShareGroupScope,
// and clears the recorded handles even when EGL is unavailable.
void ReleaseCurrent(Platform& platform) {
    if (platform.available())
        eglMakeCurrent(platform.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    currentDC = 0;
    currentRC = 0;
}

// Size known without a surface only for an offscreen context: CreateOffscreenDC(640, 480) before
// its format is set gives 640×480 and true, while a window context gives 0×0 and false until its
// surface exists.
bool SurfaceSize(const Platform& platform, const DeviceContext& dc, int* width, int* height) {
    if (dc.kind == SurfaceKind::FontOnly) return false;
    if (!dc.surface) {
        *width = dc.width;
        *height = dc.height;
        return dc.kind == SurfaceKind::Offscreen;
    }
    EGLint w = 0, h = 0;
    eglQuerySurface(platform.display(), dc.surface.get(), EGL_WIDTH, &w);
    eglQuerySurface(platform.display(), dc.surface.get(), EGL_HEIGHT, &h);
    *width = w;
    *height = h;
    return true;
}

// 0 marks a format ReadPixels does not support, which ReadPixelsSize turns into a size of 0.
int BytesPerPixel(unsigned glFormat) {
    switch (glFormat) {
    case GL_RGBA:
    case GL_BGRA: return 4;
    case GL_RGB:
    case GL_BGR: return 3;
    default: return 0;
    }
}

} // namespace

HDC CreateWindowDC(unsigned long window) {
    Platform& platform = Platform::Get();
    // Window contexts need an X window, so a zero id or a headless platform is refused.
    if (window == 0 || platform.headless() || !platform.available()) {
        NoteError(EGL_BAD_NATIVE_WINDOW);
        return 0;
    }
    DeviceContext dc;
    dc.kind = SurfaceKind::Window;
    dc.window = window;
    return platform.addDC(std::move(dc));
}

HDC CreateOffscreenDC(int width, int height) {
    Platform& platform = Platform::Get();
    if (width < 1 || height < 1 || width > MaxSurfaceSide || height > MaxSurfaceSide ||
        !platform.available()) {
        NoteError(EGL_BAD_PARAMETER);
        return 0;
    }
    DeviceContext dc;
    dc.kind = SurfaceKind::Offscreen;
    dc.width = width;
    dc.height = height;
    return platform.addDC(std::move(dc));
}

// A default DeviceContext is font-only, so this needs no EGL and succeeds even when the platform
// is unavailable.
HDC CreateFontDC() { return Platform::Get().addDC(DeviceContext{}); }

bool ReleaseDC(HDC handle) {
    Platform& platform = Platform::Get();
    if (!platform.dc(handle)) return false;
    // Releasing before removal keeps currentDC from naming a handle that no longer exists.
    if (handle == currentDC) ReleaseCurrent(platform);
    return platform.removeDC(handle);
}

bool GetDCSize(HDC handle, int* width, int* height) {
    Platform& platform = Platform::Get();
    int w = 0, h = 0;
    const DeviceContext* dc = platform.dc(handle);
    bool known = dc && SurfaceSize(platform, *dc, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return known;
}

HGLRC CreateContext(HDC handle) {
    Platform& platform = Platform::Get();
    const DeviceContext* dc = platform.dc(handle);
    const PixelFormat* format = dc ? platform.format(dc->format) : nullptr;
    if (!format || !platform.available()) {
        NoteError(EGL_BAD_MATCH);
        return 0;
    }
    // The bound API is per thread, so every call that creates or binds contexts binds it again.
    eglBindAPI(EGL_OPENGL_API);  // the bound API is per thread
    // Passing the root context as share context puts the new context into the common share group.
    EGLContext context = eglCreateContext(platform.display(), format->config, platform.root(), nullptr);
    if (context == EGL_NO_CONTEXT) {
        NoteEglError();
        return 0;
    }
    RenderingContext rc;
    rc.format = dc->format;
    rc.context = EglContext(platform.display(), context);
    return platform.addRC(std::move(rc));
}

bool DeleteContext(HGLRC handle) {
    Platform& platform = Platform::Get();
    if (!platform.rc(handle)) return false;
    if (handle == currentRC) ReleaseCurrent(platform);
    return platform.removeRC(handle);
}

bool MakeCurrent(HDC dcHandle, HGLRC rcHandle) {
    Platform& platform = Platform::Get();
    // A zero context releases the current one whatever dcHandle is.
    if (rcHandle == 0) {
        ReleaseCurrent(platform);
        return true;
    }
    const DeviceContext* dc = platform.dc(dcHandle);
    const RenderingContext* rc = platform.rc(rcHandle);
    // A format of 0 means SetPixelFormat was never called; the error is EGL_BAD_CONTEXT when the
    // context is unknown, else EGL_BAD_SURFACE.
    if (!dc || !rc || dc->format == 0) {
        NoteError(!rc ? EGL_BAD_CONTEXT : EGL_BAD_SURFACE);
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    // A context with a format but no surface is made current surfaceless.
    EGLSurface surface = dc->surface ? dc->surface.get() : EGL_NO_SURFACE;
    if (!eglMakeCurrent(platform.display(), surface, surface, rc->context.get())) {
        NoteEglError();
        return false;
    }
    // Recorded only after EGL accepted the binding, so a failure keeps the previous handles.
    currentDC = dcHandle;
    currentRC = rcHandle;
    return true;
}

HGLRC GetCurrentContext() { return currentRC; }
HDC GetCurrentDC() { return currentDC; }

bool ShareLists(HGLRC first, HGLRC second) {
    Platform& platform = Platform::Get();
    return platform.rc(first) && platform.rc(second);
}

bool SwapBuffers(HDC handle) {
    Platform& platform = Platform::Get();
    const DeviceContext* dc = platform.dc(handle);
    if (!dc || !dc->surface) {
        NoteError(EGL_BAD_SURFACE);
        return false;
    }
    // A pbuffer has nothing to show; glFinish acts on the current context, so it runs only when
    // this is the current device context.
    if (dc->kind == SurfaceKind::Offscreen) {
        if (handle == currentDC) glFinish();
        return true;
    }
    if (!eglSwapBuffers(platform.display(), dc->surface.get())) {
        NoteEglError();
        return false;
    }
    return true;
}

ShareGroupScope::ShareGroupScope() {
    Platform& platform = Platform::Get();
    if (!platform.available()) return;
    eglBindAPI(EGL_OPENGL_API);
    // A context already current is kept and not released at the end of the scope.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        current_ = true;
        return;
    }
    // madeCurrent_ tells the destructor whether it has to unbind the root again.
    madeCurrent_ = eglMakeCurrent(platform.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, platform.root());
    current_ = madeCurrent_;
}

ShareGroupScope::~ShareGroupScope() {
    if (madeCurrent_) ReleaseCurrent(Platform::Get());
}

std::size_t ReadPixelsSize(int width, int height, unsigned glFormat) {
    int bytes = BytesPerPixel(glFormat);
    if (bytes == 0 || width < 1 || height < 1 || width > MaxSurfaceSide || height > MaxSurfaceSide)
        return 0;
    // Rows are padded to a multiple of 4: width 5 in GL_RGB is 15 bytes, (15 + 3) & ~3 = 16, so
    // height 3 needs 48 bytes.
    std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes) + 3) & ~std::size_t{3};
    return stride * static_cast<std::size_t>(height);
}

bool ReadPixels(HDC handle, int x, int y, int width, int height, unsigned glFormat, void* dest,
                std::size_t destSize) {
    Platform& platform = Platform::Get();
    const DeviceContext* dc = platform.dc(handle);
    int surfaceWidth = 0, surfaceHeight = 0;
    // glReadPixels reads from the current context, so only the current device context with a
    // surface can be read.
    if (!dc || handle != currentDC || !dc->surface || !dest ||
        !SurfaceSize(platform, *dc, &surfaceWidth, &surfaceHeight))
        return false;
    std::size_t needed = ReadPixelsSize(width, height, glFormat);
    // Comparing against surfaceWidth - x avoids overflowing x + width: on a 100-pixel surface, x
    // 90 with width 20 fails since 20 > 10.
    if (needed == 0 || needed > destSize || x < 0 || y < 0 || width > surfaceWidth - x ||
        height > surfaceHeight - y)
        return false;

    GlClientAttribScope keepPixelStore;
    // Alignment 4 and tightly packed rows make glReadPixels write exactly the layout
    // ReadPixelsSize counted; keepPixelStore restores the caller's settings afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glReadPixels(x, y, width, height, glFormat, GL_UNSIGNED_BYTE, dest);
    return true;
}

} // namespace vcl::gl
