#include "Zynrotobj.h"

#include "classes/TypInfo.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynRotObj, TZynCustomRotObj, [](TPropertyBuilder<TZynRotObj>& p) {
    p.Event("OnCalcZ", static_cast<Tfunction TZynRotObj::*>(&TZynRotObj::OnCalcZ));
    p.Float("RotStartAngle", &TZynRotObj::RotStartAngle, &TZynRotObj::SetRotStartAngle);
    p.Float("RotSweepAngle", &TZynRotObj::RotSweepAngle, &TZynRotObj::SetRotSweepAngle);
})

void TZynRotObj::DefineProperties(TFiler* Filer) {
    TZynCustomRotObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "RotStartAngle", RotStartAngle());
    DefineZeroFloat(Filer, "RotSweepAngle", RotSweepAngle());
}

} // namespace zyn
