// The peer's thread settings live in a header that does not compile as C++20; this unit is built
// as C++17 and is the benchmark's only user of it.
#include "VtkThreads.h"

#include <string>

#include <vtkSMPTools.h>

namespace zynbench {

int UseVtkThreads(bool threaded) {
    // The back end the peer was built to use, before anything here changes it.
    static const std::string kDefaultBackend = vtkSMPTools::GetBackend();
    // Only the back end is switched: a thread limit set once would hold for every back end.
    vtkSMPTools::SetBackend(threaded ? kDefaultBackend.c_str() : "Sequential");
    return vtkSMPTools::GetEstimatedNumberOfThreads();
}

} // namespace zynbench
