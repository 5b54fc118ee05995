/*
 * Runs each library unit's start-up function once, in the fixed order of the kUnits table, and the
 * shutdown functions in the reverse order. ZynInitialize walks the table forward, skipping empty
 * entries, then registers ZynFinalize with atexit. ZynFinalize walks the table backward. Both
 * share one state flag, which turns a repeated call into a no-op.
 */
#include "Zynstartup.h"

#include <cstddef>
#include <cstdlib>

#include "Zyn3dobj.h"
#include "Zynattr.h"
#include "Zynclass.h"
#include "Zynclip.h"
#include "Zyncustomobj.h"
#include "Zyndefs.h"
#include "Zyndxfimport.h"
#include "Zynfuncobj.h"
#include "Zyngeom.h"
#include "Zyngl.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zynobj.h"
#include "Zynpointset.h"
#include "Zynpoly.h"
#include "Zynprimitiveobj.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntext.h"
#include "Zyntimer.h"
#include "Zyntube.h"
#include "Zynview.h"

namespace zyn {

namespace {

// One row of the start-up table; either function pointer may be null, and a null one is skipped in
// both directions.
struct TUnitStart {
    const char* unit;
    void (*initialization)();
    void (*finalization)();
};

// Every unit of the library in start-up order. A unit with start-up or shutdown code fills in
// its two functions on its own line; the others stay empty.
const TUnitStart kUnits[] = {
    {"Zyndefs", ZyndefsInitialization, ZyndefsFinalization},
    {"Xmlparser", nullptr, nullptr},
    {"Zynmath", nullptr, nullptr},
    {"Zyngl", ZynglInitialization, nullptr},
    {"Zynclass", ZynclassInitialization, ZynclassFinalization},
    {"Zynglu", nullptr, nullptr},
    {"Zynwgl", nullptr, nullptr},
    {"Zyndebug", nullptr, nullptr},
    {"Zyntex", ZyntexInitialization, ZyntexFinalization},
    {"Zynmat", ZynmatInitialization, nullptr},
    {"Zynabout", nullptr, nullptr},
    {"Zyncanvasview", nullptr, nullptr},
    {"Zyncam", nullptr, nullptr},
    {"Zyncntrl", nullptr, nullptr},
    {"Zynview", ZynviewInitialization, ZynviewFinalization},
    {"Zyncomp", nullptr, nullptr},
    {"Zynexchange", nullptr, nullptr},
    {"Zynobj", ZynobjInitialization, ZynobjFinalization},
    {"Zynattr", ZynattrInitialization, nullptr},
    {"Zynlabel", nullptr, nullptr},
    {"Zynprimclasses", nullptr, nullptr},
    {"Zynprimitiveobj", ZynprimitiveobjInitialization, nullptr},
    {"Zyncustomfuncobj", nullptr, nullptr},
    {"Zyncustomrotobj", nullptr, nullptr},
    {"Zyn3dobj", Zyn3dobjInitialization, nullptr},
    {"Zynclip", ZynclipInitialization, nullptr},
    {"Zynfuncobj", ZynfuncobjInitialization, nullptr},
    {"Zyngeom", ZyngeomInitialization, nullptr},
    {"Zynlight", ZynlightInitialization, nullptr},
    {"Zynpointset", ZynpointsetInitialization, nullptr},
    {"Zynpoly", ZynpolyInitialization, nullptr},
    {"Zynrotobj", nullptr, nullptr},
    {"Zynshape", ZynshapeInitialization, nullptr},
    {"Zyntext", ZyntextInitialization, nullptr},
    {"Zyntimer", ZyntimerInitialization, ZyntimerFinalization},
    {"Zyndxfimport", ZyndxfimportInitialization, nullptr},
    {"Zyntube", ZyntubeInitialization, nullptr},
    {"Zyncustomobj", ZyncustomobjInitialization, nullptr},
    {"Zynvolume", nullptr, nullptr},
    {"Zyn3ds", nullptr, nullptr},
};

// Running is set before the first unit starts, so a nested call to ZynInitialize from a unit's
// start-up returns at once. Finished lets shutdown run only once.
enum class TStartState { NotStarted, Running, Finished };
TStartState gState = TStartState::NotStarted;

} // namespace

// A program that calls ZynFinalize itself leaves the state Finished, so the later call registered
// with atexit returns at once.
void ZynInitialize() {
    if (gState != TStartState::NotStarted) return;
    gState = TStartState::Running;
    for (const TUnitStart& u : kUnits)
        if (u.initialization) u.initialization();
    // Registered last, so shutdown runs before the destruction of anything start-up created
    // (for the shared library: when it is unloaded).
    std::atexit(ZynFinalize);
}

// The countdown tests i-- > 0 before the body, so with 40 entries the body sees indices 39 down to
// 0, and the unsigned i never reaches the body after wrapping.
void ZynFinalize() {
    if (gState != TStartState::Running) return;
    gState = TStartState::Finished;
    for (size_t i = std::size(kUnits); i-- > 0;)
        if (kUnits[i].finalization) kUnits[i].finalization();
}

} // namespace zyn
