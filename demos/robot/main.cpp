// Robot: a vehicle that steers by three depth-picked distances.
#include <exception>

#include "Main.h"
#include "Unit2.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(robot::Form1);
        vcl::Application->CreateForm(robot::Form2);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
