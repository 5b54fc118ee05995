// Mouse buttons of the input events; key codes and shift states come from sysutils/Keys.h.
#pragma once

#include "sysutils/Keys.h"

namespace vcl {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

} // namespace vcl
