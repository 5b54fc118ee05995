#include "Zynrotobj.h"

#include "classes/TypInfo.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynRotObj, TZynCustomRotObj, [](TPropertyBuilder<TZynRotObj>& p) {
    p.Event("OnCalcZ", static_cast<Tfunction TZynRotObj::*>(&TZynRotObj::OnCalcZ));
    p.Float("RotStartAngle", &TZynRotObj::RotStartAngle, &TZynRotObj::SetRotStartAngle);
    p.Float("RotSweepAngle", &TZynRotObj::RotSweepAngle, &TZynRotObj::SetRotSweepAngle);
})

// A zero sweep would be left out of the form text and read back as 360 (see TZyn3dObj).
void TZynRotObj::DefineProperties(TFiler* Filer) {
    TZynCustomRotObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "RotSweepAngle", RotSweepAngle());
}

} // namespace zyn
