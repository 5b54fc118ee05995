// Shared by the windowed tests of the programs: the main form created through the application
// (as the program's entry does), shown on the Xvfb display until its view draws into an X
// window, and closed and freed again. Include after DemoXvfb.h.
#pragma once

#include <gtest/gtest.h>

#include "Zynstartup.h"
#include "forms/Backend.h"
#include "forms/Menus.h"

namespace demotest {

template <class TForm>
struct ShownWindow {
    Display* x = nullptr;
    TForm* form = nullptr;
    Window view = 0;  // the view's X window
    int width = 0, height = 0;

    // Creates the form into Global and shows it; true once its view (ZynView1 unless named)
    // draws into an X window.
    bool Open(TForm*& Global, zyn::TZynView* TForm::*View = &TForm::ZynView1) {
        if (vcl::Backend().IsHeadless()) return false;
        zyn::ZynInitialize();
        x = XOpenDisplay(nullptr);
        if (!x) return false;
        vcl::Application->CreateForm(Global);
        form = Global;
        form->Show();
        zyn::TZynView* v = form->*View;
        if (!PumpUntil([&] { return v->Active() && v->NativeWindow() != 0; })) return false;
        view = v->NativeWindow();
        width = v->ClientWidth();
        height = v->ClientHeight();
        return true;
    }
    // The menu bar along the top of the form's window.
    bool MenuBarShown() {
        return LooksLikeMenuBar(WindowPixel(x, TopLevelOf(x, view), form->Width() - 10, 5));
    }
    // Closes the form (through its Exit menu item when one is given), waits until it is
    // hidden, frees it and the display connection.
    void Close(vcl::TMenuItem* Exit = nullptr) {
        if (form) {
            if (Exit) Exit->Click();
            else form->Close();
            EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
            form->Free();
            vcl::Application->ProcessMessages();
        }
        if (x) XCloseDisplay(x);
    }
};

} // namespace demotest
