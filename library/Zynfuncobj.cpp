/*
 * Publishes TZynFuncObj's OverDraw parameter and its OnCalcXY and OnCalcZ handlers as properties,
 * and enters the class in the render-class registry.
 */
#include "Zynfuncobj.h"

#include "classes/TypInfo.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynFuncObj, TZynCustomFuncObj, [](TPropertyBuilder<TZynFuncObj>& p) {
    p.Integer("OverDraw", &TZynFuncObj::OverDraw, &TZynFuncObj::SetOverDraw);
    p.Event("OnCalcXY", static_cast<Tfunction TZynFuncObj::*>(&TZynFuncObj::OnCalcXY));
    p.Event("OnCalcZ", static_cast<Tfunction TZynFuncObj::*>(&TZynFuncObj::OnCalcZ));
})

void ZynfuncobjInitialization() { RegisterRenderClass(TZynFuncObj::StaticClass()); }

} // namespace zyn
