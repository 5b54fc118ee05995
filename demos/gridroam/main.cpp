// Gridroam: a walk through a maze with the arrow keys.
#include <exception>

#include "Mainwindow.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(gridroam::Form1);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
