/*
 * Thin Xlib helpers for windowed tests: read one window pixel, send synthetic key and button
 * events, and find a root child by its title; every send flushes at once.
 */
#include "support/XEvents.h"

#include <X11/Xutil.h>

namespace zyntest {

Rgb WindowPixel(Display* x, Window w, int px, int py) {
    XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    // The shifts yield 0..255 per channel only when the masks are 0xff0000, 0xff00 and 0xff, as on
    // a 24-bit TrueColor screen; then 0x336699 gives {0x33, 0x66, 0x99}.
    const Rgb rgb{int((p & image->red_mask) >> 16), int((p & image->green_mask) >> 8), int(p & image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

void SendKey(Display* x, Window w, KeySym sym, unsigned int state) {
    // Press first, then release, so the window sees one whole keystroke.
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = x;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(x);
        e.xkey.keycode = XKeysymToKeycode(x, sym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(x, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(x);
}

void SendButton(Display* x, Window w, int type, int px, int py) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = x;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(x);
    e.xbutton.x = px;
    e.xbutton.y = py;
    // Where on the screen: menus and other grabbing windows go by it.
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), px, py, &e.xbutton.x_root, &e.xbutton.y_root, &child);
    e.xbutton.button = Button1;
    // X reports the state from before the event, so Button1 counts as down on release but not on
    // press.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(x, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(x);
}

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

} // namespace

Window TopLevelNamed(Display* x, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    // A window listed may be gone by the time its name is asked for.
    XSync(x, False);
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    // Stops at the first match; XQueryTree lists children bottom to top.
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    // Errors from XFetchName are drained while IgnoreError is still installed.
    XSync(x, False);
    XSetErrorHandler(previous);
    if (children) XFree(children);
    return found;
}

} // namespace zyntest
