// Shared by the demos' windowed tests: each shows its program's main form on a private Xvfb
// server (see support/Xvfb.h), lets it run some frames and reads pixels back from the X server.
// Include after the library and demo headers: Xlib's macros clash with names used there.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <chrono>
#include <functional>
#include <thread>

#include "forms/Forms.h"
#include "support/XEvents.h"

namespace demotest {

// Runs the message loop, idle time included (the programs' timers run there), until Done
// holds; false when it never did within about ten seconds.
inline bool PumpUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 1000; ++i) {
        if (Done()) return true;
        vcl::Application->ProcessMessages();
        vcl::Application->Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

// Sends the keys queued so far to the program and lets it handle them all: once the server has
// them (XSync on the test's connection), a few turns of the loop read and dispatch them.
inline void DeliverKeys(Display* x) {
    XSync(x, False);
    for (int i = 0; i < 5; ++i) {
        vcl::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The control under Root whose window shows the focus ring: FLTK's focus widget or the
// nearest of its parents that is a control's own (nullptr when no control has it).
inline vcl::TControl* ControlWithRing(vcl::TWinControl* Root) {
    std::function<vcl::TControl*(vcl::TWinControl*, const void*)> find =
        [&](vcl::TWinControl* parent, const void* peer) -> vcl::TControl* {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            vcl::TControl* c = parent->Controls(i);
            if (c->Peer() == peer) return c;
            if (auto* w = dynamic_cast<vcl::TWinControl*>(c))
                if (vcl::TControl* inner = find(w, peer)) return inner;
        }
        return nullptr;
    };
    for (Fl_Widget* w = Fl::focus(); w; w = w->parent())
        if (vcl::TControl* c = find(Root, w->user_data())) return c;
    return nullptr;
}

using zyntest::Rgb;
using zyntest::WindowPixel;

// The top-level window that holds the child window w.
inline Window TopLevelOf(Display* x, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
}

// The menu bar along the top of a form's window is drawn in the light grey of the controls.
inline bool LooksLikeMenuBar(const Rgb& c) {
    return c.r > 150 && c.r < 250 && std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
}

} // namespace demotest
