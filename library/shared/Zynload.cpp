// Starts the library when the shared library is loaded. Linked into the shared library only,
// after all other units, so that this runs after their static initialisation. Programs that
// link the units directly call ZynInitialize from main instead.
#include "Zynstartup.h"

namespace {
__attribute__((constructor)) void LibraryLoaded() { zyn::ZynInitialize(); }
} // namespace
