// TPersistent: objects that can be assigned from one another and stream extra data through
// DefineProperties.
#pragma once

#include "classes/Object.h"

namespace vcl {

class TFiler;

class TPersistent : public TObject {
    VCL_CLASS(TPersistent, TObject)
public:
    // Copies Source into this object. The default asks Source->AssignTo(this); a null source
    // or one that cannot assign raises EConvertError "Cannot assign a %s to a %s".
    virtual void Assign(TPersistent* Source);

    // Streaming hook: called by the form writer and reader after the published properties.
    virtual void DefineProperties(TFiler* Filer);

protected:
    // Default raises EConvertError "Cannot assign a %s to a %s" (nil for a null source).
    virtual void AssignTo(TPersistent* Dest);
};

} // namespace vcl
