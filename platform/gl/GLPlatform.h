// The OpenGL platform: pixel formats, device and rendering contexts, the display-list share group,
// window and offscreen surfaces, and reading pixels back. Built on EGL with desktop OpenGL.
//
// One EGL display serves the whole process, chosen on first use:
//   - headless (ZYN_HEADLESS=1, or no DISPLAY): the surfaceless Mesa platform; every surface is a
//     pbuffer, including the ones that stand in for windows;
//   - windowed: the X11 platform on the process's X connection (X11Display); windows are X windows
//     created with the X visual of the chosen pixel format.
//
// Handles are small positive integers of our own (0 = none), so they print as numbers. A device
// context (HDC) wraps a surface: a window, an offscreen pbuffer, or none (a font-only context used
// for glyph outlines). A rendering context (HGLRC) wraps an EGL context. Every rendering context is
// created sharing with a hidden root context, so display lists and textures are shared by all of
// them and survive any one of them.
//
// Everything here runs on the GUI thread; the current context is per thread, as in EGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _XDisplay;  // Xlib's Display, without pulling Xlib's macros into every unit

namespace vcl::gl {

using HDC = std::uint32_t;    // device context handle, 0 = none
using HGLRC = std::uint32_t;  // rendering context handle, 0 = none

// PIXELFORMATDESCRIPTOR: a pixel format as the view sees it (field names and flags as callers
// know them). The 40-byte layout is kept so code that passes its size keeps working.
struct PIXELFORMATDESCRIPTOR {
    std::uint16_t nSize = 40;
    std::uint16_t nVersion = 1;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0;
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0;
    std::uint8_t cRedShift = 0;
    std::uint8_t cGreenBits = 0;
    std::uint8_t cGreenShift = 0;
    std::uint8_t cBlueBits = 0;
    std::uint8_t cBlueShift = 0;
    std::uint8_t cAlphaBits = 0;
    std::uint8_t cAlphaShift = 0;
    std::uint8_t cAccumBits = 0;
    std::uint8_t cAccumRedBits = 0;
    std::uint8_t cAccumGreenBits = 0;
    std::uint8_t cAccumBlueBits = 0;
    std::uint8_t cAccumAlphaBits = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t cAuxBuffers = 0;
    std::uint8_t iLayerType = 0;
    std::uint8_t bReserved = 0;
    std::uint32_t dwLayerMask = 0;
    std::uint32_t dwVisibleMask = 0;
    std::uint32_t dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr std::uint32_t PFD_STEREO = 0x00000002;
constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr std::uint32_t PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr std::uint32_t PFD_SUPPORT_GDI = 0x00000010;
constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr std::uint32_t PFD_GENERIC_FORMAT = 0x00000040;
constexpr std::uint32_t PFD_NEED_PALETTE = 0x00000080;
constexpr std::uint32_t PFD_NEED_SYSTEM_PALETTE = 0x00000100;
constexpr std::uint32_t PFD_SWAP_EXCHANGE = 0x00000200;
constexpr std::uint32_t PFD_SWAP_COPY = 0x00000400;
constexpr std::uint32_t PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
constexpr std::uint8_t PFD_TYPE_RGBA = 0;
constexpr std::uint8_t PFD_TYPE_COLORINDEX = 1;
constexpr std::uint8_t PFD_MAIN_PLANE = 0;

// ---- The display -------------------------------------------------------------------------------

// True when the environment asks for headless running: ZYN_HEADLESS=1, or no DISPLAY. Reads only
// the environment.
bool HeadlessRequested();

// The process's one X connection, shared by the forms layer (FLTK is handed it) and the OpenGL
// platform: the one handed in with UseX11Display, else opened here on the first call and kept until
// the process ends. A program thus connects once, and never closes a connection that a fresh server
// would answer with a reset. nullptr when headless is requested or DISPLAY names no reachable
// server; the latter is said once on standard error.
_XDisplay* X11Display();

// Hands in the X connection to use in place of opening one. Must come before the first
// X11Display() and before the first use of anything below; returns false otherwise.
bool UseX11Display(_XDisplay* display);

// True when the process runs headless. Opens the display: after UseX11Display, if at all. Also
// true when a DISPLAY was named but no X server could be reached.
bool IsHeadless();

// True when EGL and desktop OpenGL could be opened; everything below fails softly otherwise.
bool Available();

// Text of the last EGL failure of this thread's platform calls (for messages), and its code.
std::uint32_t LastError();
std::string ErrorMessage(std::uint32_t code);

// ---- Pixel formats -----------------------------------------------------------------------------

// Describes pixel format `format` (1..n) into *pfd (may be null). Returns n, the number of formats
// of the display, or 0 when `format` is out of range (then *pfd is untouched).
int DescribePixelFormat(HDC dc, int format, PIXELFORMATDESCRIPTOR* pfd);

// The format (1..n) closest to `desired`, or 0 when none has the surface kinds the flags ask for
// or the pixel type. Surface flags are requirements; bit depths are matched as closely as possible,
// a missing stencil or depth weighing most; double buffering is a preference. A request for 0
// colour bits gets the device's depth: true colour, 24 bits.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& desired);

// Gives `dc` its pixel format and creates its surface. A device context takes one format for its
// life: setting the same one again succeeds, a different one fails.
bool SetPixelFormat(HDC dc, int format);
int GetPixelFormat(HDC dc);

// The X visual id of a format's config (windowed display), 0 when it has none.
unsigned long GetX11VisualID(int format);

// ---- Device contexts ---------------------------------------------------------------------------

// A device context for an X window (windowed display only; its visual must match the format that
// SetPixelFormat later gives). 0 when headless or `window` is 0.
HDC CreateWindowDC(unsigned long window);

// A device context for an offscreen surface (pbuffer) of the given size in pixels, created when
// its pixel format is set. 0 for sizes outside 1..16384.
HDC CreateOffscreenDC(int width, int height);

// A device context without a surface, like a display context that fonts are selected into.
HDC CreateFontDC();

// Releases a device context and its surface; a context current on it is released first.
bool ReleaseDC(HDC dc);

// The surface size in pixels (0, 0 for a font-only context or an unknown handle).
bool GetDCSize(HDC dc, int* width, int* height);

// ---- Rendering contexts ------------------------------------------------------------------------

// A desktop OpenGL context for `dc`'s pixel format, in the share group. 0 when `dc` has no format.
HGLRC CreateContext(HDC dc);

// Deletes a context; when it is current on this thread it is released first.
bool DeleteContext(HGLRC rc);

// Makes `rc` current on `dc` for this thread; MakeCurrent(0, 0) releases the current context.
bool MakeCurrent(HDC dc, HGLRC rc);

HGLRC GetCurrentContext();
HDC GetCurrentDC();

// Every context already shares lists with every other one; true when both handles are valid.
bool ShareLists(HGLRC first, HGLRC second);

// Shows the back buffer of a window surface. Depth and stencil survive; colour too where the
// format offers preserved swaps (PFD_SWAP_COPY). An offscreen surface has nothing to show and
// only finishes its drawing.
bool SwapBuffers(HDC dc);

// ---- The share group ---------------------------------------------------------------------------

// A context of the share group current on this thread for the life of the scope, so that display
// lists and textures can be deleted outside any pass (a view gone, an object freed between
// frames). A context already current is used as it is; otherwise the hidden root context is made
// current without a surface and released again when the scope ends. current() is false only when
// the platform is not available: then the group holds no objects and there is nothing to delete.
class ShareGroupScope {
public:
    ShareGroupScope();
    ~ShareGroupScope();
    ShareGroupScope(const ShareGroupScope&) = delete;
    ShareGroupScope& operator=(const ShareGroupScope&) = delete;

    bool current() const { return current_; }

private:
    bool current_ = false;
    bool madeCurrent_ = false;
};

// ---- Reading pixels ----------------------------------------------------------------------------

// Copies a rectangle of `dc`'s colour buffer into `dest`: `glFormat` GL_RGBA, GL_BGRA (4 bytes a
// pixel) or GL_RGB, GL_BGR (3 bytes), rows bottom-up, each row padded to 4 bytes (the layout of a
// bottom-up bitmap). `dc` must be the current device context; the rectangle must lie inside the
// surface and `destSize` must hold it. Returns false and copies nothing otherwise.
bool ReadPixels(HDC dc, int x, int y, int width, int height, unsigned glFormat, void* dest,
                std::size_t destSize);

// Bytes that ReadPixels writes for a rectangle of that size in that format (0 when invalid).
std::size_t ReadPixelsSize(int width, int height, unsigned glFormat);

} // namespace vcl::gl
