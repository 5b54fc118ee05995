// X helpers for the windowed tests on Xvfb: finding a top-level window, clicking into it, typing
// into it and reading its pixels.
// Include after the library headers: Xlib defines macros (None, Bool, KeyPress) that clash
// with names used there.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace zyntest {

struct Rgb {
    int r, g, b;
};

// A pixel of an X window as the server shows it; -1s when it cannot be read.
Rgb WindowPixel(Display* x, Window w, int px, int py);

// Presses and releases the key `sym` with the modifier mask `state` (ShiftMask, Mod1Mask for
// Alt ...) in `w` and flushes.
void SendKey(Display* x, Window w, KeySym sym, unsigned int state = 0);

// Sends a ButtonPress or ButtonRelease of the first button at (px, py) of `w` and flushes.
void SendButton(Display* x, Window w, int type, int px, int py);

// The top-level window with the given title, 0 when there is none (there is no window
// manager on the server, so top-level windows are the root's children).
Window TopLevelNamed(Display* x, const std::string& title);

} // namespace zyntest
