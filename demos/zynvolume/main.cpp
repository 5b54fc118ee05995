// ZynVolume: an animated iso-surface of three moving sources.
#include <exception>

#include "VolumeMain.h"
#include "Zynstartup.h"

int main() {
    zyn::ZynInitialize();
    vcl::Application->Initialize();
    try {
        vcl::Application->CreateForm(zynvolume::Form1);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        vcl::Application->ShowException(e);
    }
    return 0;
}
