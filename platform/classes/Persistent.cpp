#include "classes/Persistent.h"

#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TPersistent, TObject)

void TPersistent::Assign(TPersistent* Source) {
    if (!Source) throw EConvertError("Cannot assign a nil to a " + ClassName());
    Source->AssignTo(this);
}

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::AssignTo(TPersistent* Dest) {
    // Reports the pair the way the class library does: the source's class, then the target's.
    const std::string source = ClassName();
    const std::string target = Dest ? Dest->ClassName() : std::string("nil");
    throw EConvertError("Cannot assign a " + source + " to a " + target);
}

} // namespace vcl
