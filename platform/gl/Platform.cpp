// The process's EGL display: choosing headless or windowed, opening it with desktop OpenGL, the
// pixel-format list, the hidden root context of the share group, and the handle tables.
#include "gl/GLState.h"

#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vcl::gl {

namespace {

// Set by the Platform constructor; from then on UseX11Display refuses to change the connection.
bool platformOpened = false;
// Each thread keeps its own last error, which LastError reads.
thread_local std::uint32_t lastError = EGL_SUCCESS;

// value stays 0 when the query fails, so a missing attribute reads as 0.
EGLint ConfigAttrib(EGLDisplay display, EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

// Descriptor fields are bytes, so values are clamped: 300 gives 255 and -1 gives 0. Callers also
// pass sums such as red + green + blue through it.
std::uint8_t ClampBits(EGLint bits) { return static_cast<std::uint8_t>(bits < 0 ? 0 : bits > 255 ? 255 : bits); }

} // namespace

void NoteError(std::uint32_t code) { lastError = code; }
// Reads EGL's error for the calling thread, so it must come right after the failing EGL call.
void NoteEglError() { lastError = static_cast<std::uint32_t>(eglGetError()); }

// ZYN_HEADLESS forces headless only when it is exactly "1". Otherwise headless follows from
// DISPLAY being unset or empty.
bool HeadlessRequested() {
    const char* headless = std::getenv("ZYN_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return true;
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

namespace {

struct XConnection {
    bool chosen = false;  // opened, handed in, or found unreachable: decided for good
    _XDisplay* display = nullptr;
};

// The connection is created on first use, so the choice can be made before the platform exists.
XConnection& Connection() {
    static XConnection connection;
    return connection;
}

// XOpenDisplay(nullptr) connects to the server named by DISPLAY. A failure is reported on stderr
// and returns null, which Platform::open treats as headless.
_XDisplay* OpenX11Display() {
    if (HeadlessRequested()) return nullptr;
    _XDisplay* display = XOpenDisplay(nullptr);
    if (!display)
        std::fprintf(stderr, "Cannot open the X display \"%s\": running without windows.\n",
                     std::getenv("DISPLAY"));
    return display;
}

} // namespace

_XDisplay* X11Display() {
    XConnection& connection = Connection();
    // The connection is decided at most once. A failed open is not retried, and later calls return
    // the same null.
    if (!connection.chosen) {
        connection.display = OpenX11Display();
        connection.chosen = true;
    }
    return connection.display;
}

// Succeeds only before the first X11Display call and before the platform is constructed. A null
// display handed in leads Platform::open into headless mode.
bool UseX11Display(_XDisplay* display) {
    XConnection& connection = Connection();
    if (connection.chosen || platformOpened) return false;
    connection.display = display;
    connection.chosen = true;
    return true;
}

bool IsHeadless() { return Platform::Get().headless(); }
bool Available() { return Platform::Get().available(); }
std::uint32_t LastError() { return lastError; }

// Turns codes from LastError into messages; an unknown code is reported with its number.
std::string ErrorMessage(std::uint32_t code) {
    switch (code) {
    case EGL_SUCCESS: return "The operation completed successfully.";
    case EGL_NOT_INITIALIZED: return "The OpenGL display is not initialized.";
    case EGL_BAD_ACCESS: return "The context or surface is in use by another thread.";
    case EGL_BAD_ALLOC: return "Not enough resources for the OpenGL surface or context.";
    case EGL_BAD_ATTRIBUTE: return "An attribute is not valid for the OpenGL display.";
    case EGL_BAD_CONFIG: return "The pixel format is invalid.";
    case EGL_BAD_CONTEXT: return "The rendering context is invalid.";
    case EGL_BAD_CURRENT_SURFACE: return "The current surface is no longer valid.";
    case EGL_BAD_DISPLAY: return "The OpenGL display is invalid.";
    case EGL_BAD_MATCH: return "The pixel format does not match the surface or context.";
    case EGL_BAD_NATIVE_PIXMAP: return "The native pixmap is invalid.";
    case EGL_BAD_NATIVE_WINDOW: return "The window handle is invalid.";
    case EGL_BAD_PARAMETER: return "The parameter is incorrect.";
    case EGL_BAD_SURFACE: return "The surface is invalid.";
    case EGL_CONTEXT_LOST: return "The OpenGL context was lost.";
    default: return "Unknown OpenGL platform error " + std::to_string(code) + ".";
    }
}

// The platform lives until the process ends and is never destroyed: closing the display at exit
// would race the driver's own exit handlers and unload it with its per-process allocations.
Platform& Platform::Get() {
    // Initialising a function-local static is thread-safe in C++11, and this object is never
    // deleted.
    static Platform* platform = new Platform();
    return *platform;
}

Platform::Platform() {
    // Marked before open, so a UseX11Display call made from here on cannot swap the connection.
    platformOpened = true;
    // headless_ can still turn true inside open when no X server is reachable.
    headless_ = HeadlessRequested();
    open();
}

void Platform::open() {
    if (!headless_) {
        if (_XDisplay* x = X11Display())
            display_ = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x, nullptr);
        else
            headless_ = true;  // DISPLAY names no reachable server: carry on without windows
    }
    // This is not an else branch: it also runs when the windowed path has just fallen back to
    // headless.
    if (headless_)
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // On failure display_ stays EGL_NO_DISPLAY and the error is recorded; no formats or root
    // context are made.
    if (display_ == EGL_NO_DISPLAY) return NoteEglError();

    EGLint major = 0, minor = 0;
    // A failure of either call terminates the display and leaves display_ unset, so no half-opened
    // display is kept.
    if (!eglInitialize(display_, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
        NoteEglError();
        eglTerminate(display_);
        display_ = EGL_NO_DISPLAY;
        return;
    }
    // Formats load before the root context, because its config may be the first format.
    loadFormats();

    // The root of the share group, never deleted before the display closes. It is current only
    // inside a ShareGroupScope, without a surface, to delete objects of the group outside a pass.
    const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
    // With EGL_KHR_no_config_context the root needs no config. Otherwise it takes the first
    // format's config, or a null config when the list is empty.
    bool configless = extensions && std::strstr(extensions, "EGL_KHR_no_config_context");
    EGLConfig config = configless ? EGL_NO_CONFIG_KHR
                                  : (formats_.empty() ? nullptr : formats_.front().config);
    EGLContext root = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    // A failed root leaves root_ unset but keeps the display and the formats.
    if (root == EGL_NO_CONTEXT) return NoteEglError();
    root_ = EglContext(display_, root);
}

// The usable configs, numbered from 1: desktop OpenGL, fixed-point RGB, single-sampled.
void Platform::loadFormats() {
    // The first call asks only for the count and the second fills the vector. The second may write
    // fewer configs, so the vector is shrunk to what was written.
    EGLint count = 0;
    eglGetConfigs(display_, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count > 0 ? count : 0));
    if (configs.empty() || !eglGetConfigs(display_, configs.data(), count, &count)) return;
    configs.resize(static_cast<std::size_t>(count));

    for (EGLConfig config : configs) {
        auto attrib = [&](EGLint a) { return ConfigAttrib(display_, config, a); };
        // Each of these tests drops a config: one without desktop OpenGL, one not RGB, one
        // multisampled, or one with floating-point components.
        if (!(attrib(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)) continue;
        if (attrib(EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
        if (attrib(EGL_SAMPLES) != 0) continue;
        if (attrib(EGL_COLOR_COMPONENT_TYPE_EXT) == EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT) continue;
        EGLint surfaces = attrib(EGL_SURFACE_TYPE);
        // Window surfaces count only when an X display is open; a headless config must offer
        // pbuffers.
        bool window = !headless_ && (surfaces & EGL_WINDOW_BIT);
        bool pbuffer = surfaces & EGL_PBUFFER_BIT;
        if (!window && !pbuffer) continue;

        PixelFormat format;
        format.config = config;
        PIXELFORMATDESCRIPTOR& pfd = format.pfd;
        pfd.dwFlags = PFD_SUPPORT_OPENGL;
        if (headless_) {
            // Headless windows are pbuffers: they keep every buffer across a swap.
            format.preservedSwap = true;
            // Headless, every format claims both windows and bitmaps and sets no PFD_DOUBLEBUFFER.
            pfd.dwFlags |= PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SWAP_COPY;
        } else {
            if (window) pfd.dwFlags |= PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
            if (pbuffer) pfd.dwFlags |= PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI;
            // PFD_SWAP_COPY is set only for window formats whose config can preserve buffers on
            // swap. CreateSurface then asks for that behaviour.
            format.preservedSwap = surfaces & EGL_SWAP_BEHAVIOR_PRESERVED_BIT;
            if (window && format.preservedSwap) pfd.dwFlags |= PFD_SWAP_COPY;
        }
        pfd.iPixelType = PFD_TYPE_RGBA;
        EGLint red = attrib(EGL_RED_SIZE), green = attrib(EGL_GREEN_SIZE), blue = attrib(EGL_BLUE_SIZE);
        EGLint alpha = attrib(EGL_ALPHA_SIZE);
        pfd.cRedBits = ClampBits(red);
        pfd.cGreenBits = ClampBits(green);
        pfd.cBlueBits = ClampBits(blue);
        pfd.cAlphaBits = ClampBits(alpha);
        // Colour bits exclude alpha: 8/8/8/8 gives 24, matching the depth ChoosePixelFormat
        // assumes when none is requested.
        pfd.cColorBits = ClampBits(red + green + blue);
        // Channel order of a 32-bit pixel as blue, green, red, alpha from the low bits up.
        pfd.cBlueShift = 0;
        // Example for 8-bit channels: green shifts by 8, red by 16 and alpha by 24.
        pfd.cGreenShift = ClampBits(blue);
        pfd.cRedShift = ClampBits(blue + green);
        pfd.cAlphaShift = ClampBits(blue + green + red);
        pfd.cDepthBits = ClampBits(attrib(EGL_DEPTH_SIZE));
        pfd.cStencilBits = ClampBits(attrib(EGL_STENCIL_SIZE));
        pfd.iLayerType = PFD_MAIN_PLANE;
        // A format's position in formats_ plus one is its index.
        formats_.push_back(format);
    }
}

const PixelFormat* Platform::format(int index) const {
    // Indices are 1-based: 0, negative values or anything past the end give null.
    if (index < 1 || index > static_cast<int>(formats_.size())) return nullptr;
    return &formats_[static_cast<std::size_t>(index - 1)];
}

DeviceContext* Platform::dc(HDC handle) {
    auto it = dcs_.find(handle);
    return it == dcs_.end() ? nullptr : &it->second;
}

RenderingContext* Platform::rc(HGLRC handle) {
    auto it = rcs_.find(handle);
    return it == rcs_.end() ? nullptr : &it->second;
}

HDC Platform::addDC(DeviceContext dc) {
    // One counter numbers both device and rendering contexts, so a handle never appears in both
    // tables.
    HDC handle = nextHandle_++;
    dcs_.emplace(handle, std::move(dc));
    return handle;
}

HGLRC Platform::addRC(RenderingContext rc) {
    HGLRC handle = nextHandle_++;
    rcs_.emplace(handle, std::move(rc));
    return handle;
}

// True only when the handle existed.
bool Platform::removeDC(HDC handle) { return dcs_.erase(handle) > 0; }
bool Platform::removeRC(HGLRC handle) { return rcs_.erase(handle) > 0; }

} // namespace vcl::gl
