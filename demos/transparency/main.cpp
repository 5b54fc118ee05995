// Transparency: a half-transparent sphere round a tumbling torus over a textured background.
#include <exception>

#include "TransparencyMain.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(transparency::Form1);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
