// Internal to platform/gl: the process's EGL display, its pixel formats, the root context of the
// share group, and the tables behind the device and rendering context handles.
#pragma once

#include "gl/EglResources.h"
#include "gl/GLPlatform.h"
#include "gl/Glyphs.h"

#include <EGL/egl.h>

#include <map>
#include <optional>
#include <vector>

namespace vcl::gl {

enum class SurfaceKind { Window, Offscreen, FontOnly };

struct DeviceContext {
    SurfaceKind kind = SurfaceKind::FontOnly;
    unsigned long window = 0;  // X window id for SurfaceKind::Window
    int width = 0;             // requested size for SurfaceKind::Offscreen
    int height = 0;
    int format = 0;            // 1..n once set
    EglSurface surface;
    std::optional<FontDesc> font;  // the font selected into the context
};

struct RenderingContext {
    int format = 0;
    EglContext context;
};

// One pixel format: the EGL config and its description.
struct PixelFormat {
    EGLConfig config = nullptr;
    PIXELFORMATDESCRIPTOR pfd;
    bool preservedSwap = false;
};

class Platform {
public:
    // The process's platform, opened on first use.
    static Platform& Get();

    bool available() const { return display_ != EGL_NO_DISPLAY && static_cast<bool>(root_); }
    bool headless() const { return headless_; }
    EGLDisplay display() const { return display_; }
    EGLContext root() const { return root_.get(); }
    const std::vector<PixelFormat>& formats() const { return formats_; }
    const PixelFormat* format(int index) const;

    DeviceContext* dc(HDC handle);
    RenderingContext* rc(HGLRC handle);
    HDC addDC(DeviceContext dc);
    HGLRC addRC(RenderingContext rc);
    bool removeDC(HDC handle);
    bool removeRC(HGLRC handle);

    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

private:
    Platform();
    void open();
    void loadFormats();

    bool headless_ = true;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    std::vector<PixelFormat> formats_;
    EglContext root_;
    std::map<HDC, DeviceContext> dcs_;
    std::map<HGLRC, RenderingContext> rcs_;
    std::uint32_t nextHandle_ = 1;
};

// Records the EGL error of a failed call for LastError.
void NoteEglError();
void NoteError(std::uint32_t code);

} // namespace vcl::gl
