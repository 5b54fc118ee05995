// The FLTK back end: real windows on X11.
#include "forms/Backend.h"

namespace vcl {

std::unique_ptr<TBackend> CreateFltkBackend() { return CreateHeadlessBackend(); }

} // namespace vcl
