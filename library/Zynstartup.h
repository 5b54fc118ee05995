// Library start-up and shutdown. C++ gives no order between the units' static initialisers,
// so the units' start-up code runs from one table, in the units' fixed order, exactly once;
// shutdown runs in the reverse order. The shared library calls ZynInitialize when it is
// loaded (library/shared/Zynload.cpp, linked into the shared library only, after every other
// unit, so that their static objects exist by then); programs call it first thing in main.
// A second call does nothing.
#pragma once

namespace zyn {

void ZynInitialize();
void ZynFinalize();

} // namespace zyn
