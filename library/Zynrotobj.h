// TZynRotObj: the rotation body with a user profile (OnCalcZ). It is not entered in the
// render-class registry, so scene files write it but cannot create it on reading.
#pragma once

#include "Zyncustomrotobj.h"

namespace zyn {

class TZynRotObj : public TZynCustomRotObj {
    VCL_CLASS(TZynRotObj, TZynCustomRotObj)
public:
    using TZynCustomRotObj::TZynCustomRotObj;

    void DefineProperties(TFiler* Filer) override;
};

} // namespace zyn
