/*
 * TZynClip is a render node that loads its four plane coefficients into the OpenGL clip plane
 * chosen by ID and enables that plane, and DoDisable turns it off again. ID and the coefficients
 * are published as properties for form streaming and are also written to and read from an
 * exchange, with 1, 0, 0, 1 as the coefficient defaults.
 */
#include "Zynclip.h"

#include <GL/gl.h>

#include "Zynobj.h"
#include "Zynpersist.h"
#include "Zynstate.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

namespace zyn {

// The index of each string equals its enum value, so the same table serves the ID property and the
// exchange tag.
const std::string TZynClipIdsStr[6] = {"idClipPlane0", "idClipPlane1", "idClipPlane2",
                                       "idClipPlane3", "idClipPlane4", "idClipPlane5"};

VCL_IMPLEMENT_CLASS_PROPS(TZynClip, TZynRender, [](TPropertyBuilder<TZynClip>& p) {
    p.Enum("ID", &TZynClip::GetID, &TZynClip::SetID,
           std::vector<std::string>(std::begin(TZynClipIdsStr), std::end(TZynClipIdsStr)));
    p.Float("x", &TZynClip::x, &TZynClip::Setx);
    p.Float("y", &TZynClip::y, &TZynClip::Sety);
    p.Float("z", &TZynClip::z, &TZynClip::Setz);
    p.Float("w", &TZynClip::w, &TZynClip::Setw);
    p.Object("Transformation", &TZynClip::Transformation, TZynTransformation::StaticClass());
    p.Reference("View", &TZynClip::View, &TZynClip::SetView, TZynCustomView::StaticClass());
    p.Bool("Cached", &TZynClip::Cached, &TZynClip::SetCached, false);
})

namespace {
const char* const kPlaneNames[4] = {"x", "y", "z", "w"};
// These equal the initial FPlane values, so WriteFloat is given each coefficient's true default.
const double kPlaneDefaults[4] = {1.0, 0.0, 0.0, 1.0};
} // namespace

TZynClip::TZynClip(TComponent* AOwner) : TZynRender(AOwner) {}

// For example, idClipPlane2 gives GL_CLIP_PLANE0 + 2.
uint32_t TZynClip::GetClipID() const { return GL_CLIP_PLANE0 + ID; }

double TZynClip::GetPlane(int Index) const {
    return Index >= 0 && Index < 4 ? FPlane[Index] : -1.0;
}

void TZynClip::SetPlane(int Index, double Value) {
    if (Index >= 0 && Index < 4) FPlane[Index] = Value;
}

void TZynClip::DoRender(TZynCustomView*) {
    // OpenGL transforms the equation by the modelview matrix current at this call, so the plane
    // follows whatever transform is in effect when DoRender runs.
    glClipPlane(GetClipID(), FPlane);
    glEnable(GetClipID());
}

void TZynClip::DoDisable(TZynCustomView*) { glDisable(GetClipID()); }

void TZynClip::DefineProperties(TFiler* Filer) {
    TZynRender::DefineProperties(Filer);
    // Only x (index 0) and w (index 3) get this extra entry.
    for (int i : {0, 3}) {
        const double v = FPlane[i];
        // There is no reader, and the last argument is true only for a zero coefficient.
        Filer->DefineProperty(kPlaneNames[i], nullptr, [v](TWriter* w) { w->WriteFloat(v); },
                              v == 0.0);
    }
}

void TZynClip::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    Exchange->addtag("ID", ID, TZynClipIdsStr, HighOf(TZynClipIdsStr));
    for (int i = 0; i < 4; ++i)
        persist::WriteFloat(Exchange, kPlaneNames[i], FPlane[i], kPlaneDefaults[i]);
}

void TZynClip::ReadValues(IZynExchange* Exchange) {
    TZynRender::ReadValues(Exchange);
    ID = static_cast<TZynClipIds>(ReadNamedEnum(Exchange, "ID", TZynClipIdsStr, ID));
    for (int i = 0; i < 4; ++i)
        SetPlane(i, persist::ReadFloat(Exchange, kPlaneNames[i], FPlane[i]));
}

void ZynclipInitialization() { RegisterRenderClass(TZynClip::StaticClass()); }

} // namespace zyn
