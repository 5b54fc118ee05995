// Extrusion: the mesh editing operations, one step per button press.
#include <exception>

#include "ExtrusionMain.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(extrusion::Form1);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
