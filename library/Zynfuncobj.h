// TZynFuncObj: the function body as a component. It only publishes the parameters and the two
// handlers; its unit enters it in the render-class registry.
#pragma once

#include "Zyncustomfuncobj.h"

namespace zyn {

class TZynFuncObj : public TZynCustomFuncObj {
    VCL_CLASS(TZynFuncObj, TZynCustomFuncObj)
public:
    using TZynCustomFuncObj::TZynCustomFuncObj;
};

void ZynfuncobjInitialization();

} // namespace zyn
