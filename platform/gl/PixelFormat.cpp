// Pixel formats: describing the display's configs, choosing the closest one, and giving a device
// context its format (which creates its surface).
#include "gl/GLState.h"

#include <array>
#include <cstdlib>

namespace vcl::gl {

namespace {

constexpr std::uint32_t SurfaceFlags =
    PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;

// The colour depth of every device context here: windows get true-colour visuals, and the bitmaps
// that receive offscreen pictures hold 8 bits a channel. A request that leaves the depth open
// (0 colour bits) means this one.
constexpr std::uint8_t DeviceColorBits = 24;

int Shortfall(int want, int have) { return have < want ? want - have : 0; }
int Excess(int want, int have) { return have > want ? have - want : 0; }

// How far a format is from the request; compared in order, smaller is closer. A missing stencil
// or depth buffer breaks rendering, so those count before colour depth and buffering.
using Distance = std::array<int, 8>;

Distance DistanceTo(const PIXELFORMATDESCRIPTOR& want, const PIXELFORMATDESCRIPTOR& have) {
    bool wantDouble = want.dwFlags & PFD_DOUBLEBUFFER;
    bool hasDouble = have.dwFlags & PFD_DOUBLEBUFFER;
    bool doubleMismatch = !(want.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) && wantDouble != hasDouble;
    return {Shortfall(want.cStencilBits, have.cStencilBits),
            Shortfall(want.cDepthBits, have.cDepthBits),
            Shortfall(want.cColorBits, have.cColorBits),
            Shortfall(want.cAlphaBits, have.cAlphaBits),
            Shortfall(want.cAccumBits, have.cAccumBits),
            doubleMismatch ? 1 : 0,
            std::abs(want.cColorBits - have.cColorBits) + Excess(want.cDepthBits, have.cDepthBits) +
                Excess(want.cStencilBits, have.cStencilBits),
            Excess(want.cAlphaBits, have.cAlphaBits)};
}

EglSurface CreateSurface(Platform& platform, const DeviceContext& dc, const PixelFormat& format) {
    EGLDisplay display = platform.display();
    EGLSurface surface = EGL_NO_SURFACE;
    if (dc.kind == SurfaceKind::Offscreen) {
        const EGLint attribs[] = {EGL_WIDTH, dc.width, EGL_HEIGHT, dc.height, EGL_NONE};
        surface = eglCreatePbufferSurface(display, format.config, attribs);
    } else if (dc.kind == SurfaceKind::Window) {
        surface = eglCreateWindowSurface(display, format.config,
                                         static_cast<EGLNativeWindowType>(dc.window), nullptr);
        if (surface != EGL_NO_SURFACE && format.preservedSwap)
            eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
    }
    if (surface == EGL_NO_SURFACE) NoteEglError();
    return EglSurface(display, surface);
}

} // namespace

int DescribePixelFormat(HDC, int format, PIXELFORMATDESCRIPTOR* pfd) {
    Platform& platform = Platform::Get();
    const PixelFormat* described = platform.format(format);
    if (!described) return 0;
    if (pfd) *pfd = described->pfd;
    return static_cast<int>(platform.formats().size());
}

int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR& request) {
    const auto& formats = Platform::Get().formats();
    PIXELFORMATDESCRIPTOR desired = request;
    if (desired.cColorBits == 0) desired.cColorBits = DeviceColorBits;
    std::uint32_t required = desired.dwFlags & SurfaceFlags;
    int best = 0;
    Distance bestDistance{};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const PIXELFORMATDESCRIPTOR& have = formats[i].pfd;
        if ((have.dwFlags & required) != required || have.iPixelType != desired.iPixelType) continue;
        Distance distance = DistanceTo(desired, have);
        if (best == 0 || distance < bestDistance) {
            best = static_cast<int>(i) + 1;
            bestDistance = distance;
        }
    }
    return best;
}

bool SetPixelFormat(HDC handle, int formatIndex) {
    Platform& platform = Platform::Get();
    DeviceContext* dc = platform.dc(handle);
    const PixelFormat* format = platform.format(formatIndex);
    if (!dc || !format) {
        NoteError(EGL_BAD_PARAMETER);
        return false;
    }
    if (dc->format != 0) {
        if (dc->format == formatIndex) return true;
        NoteError(EGL_BAD_MATCH);
        return false;
    }
    // Offscreen surfaces are pbuffers, which the formats marked for bitmaps offer.
    std::uint32_t needed = dc->kind == SurfaceKind::Window      ? PFD_DRAW_TO_WINDOW
                           : dc->kind == SurfaceKind::Offscreen ? PFD_DRAW_TO_BITMAP
                                                                : 0;
    if ((format->pfd.dwFlags & needed) != needed) {
        NoteError(EGL_BAD_MATCH);
        return false;
    }
    if (dc->kind != SurfaceKind::FontOnly) {
        dc->surface = CreateSurface(platform, *dc, *format);
        if (!dc->surface) return false;
    }
    dc->format = formatIndex;
    return true;
}

int GetPixelFormat(HDC handle) {
    DeviceContext* dc = Platform::Get().dc(handle);
    return dc ? dc->format : 0;
}

unsigned long GetX11VisualID(int formatIndex) {
    Platform& platform = Platform::Get();
    const PixelFormat* format = platform.format(formatIndex);
    if (!format || platform.headless()) return 0;
    EGLint visual = 0;
    eglGetConfigAttrib(platform.display(), format->config, EGL_NATIVE_VISUAL_ID, &visual);
    return static_cast<unsigned long>(visual);
}

} // namespace vcl::gl
