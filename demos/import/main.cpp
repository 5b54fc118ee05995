// Import: loads 3DS, DXF and XML scene files into one scene and saves it as XML.
#include <exception>

#include "ImportMain.h"
#include "ImportProgress.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(importdemo::Form1);
        vcl::Application->CreateForm(importdemo::Form2);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
