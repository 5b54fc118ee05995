/*
 * Implements the light node. The three colours and the direction are owned sub-objects whose
 * changes reach the light through SubChange, and SetKind and SetCutOff keep the cut-off consistent
 * with the kind. DoRender enables the GL light named by ID and loads it under the current matrix,
 * and DoDisable switches it off. Assign, WriteValues, ReadValues and ReadComp copy and persist the
 * same fields, with the sub-objects handled as child parts.
 */
#include "Zynlight.h"

#include <GL/gl.h>

#include "Zynpersist.h"
#include "Zynstate.h"
#include "Zynobj.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

namespace zyn {

// Entries follow the enum order, because the exchange tags store and look up each value by its
// position in these tables.
const std::string TLightIDStr[8] = {"idLight0", "idLight1", "idLight2", "idLight3",
                                    "idLight4", "idLight5", "idLight6", "idLight7"};
const std::string TLightKindStr[3] = {"lkPoint", "lkDirection", "lkSpot"};

VCL_IMPLEMENT_CLASS_PROPS(TZynLight, TZynRender, [](TPropertyBuilder<TZynLight>& p) {
    p.Enum("ID", &TZynLight::GetID, &TZynLight::SetID,
           std::vector<std::string>(std::begin(TLightIDStr), std::end(TLightIDStr)), idLight0);
    p.Object("ColorAmbient", &TZynLight::ColorAmbient, TZynColor::StaticClass());
    p.Object("ColorDiffuse", &TZynLight::ColorDiffuse, TZynColor::StaticClass());
    p.Object("ColorSpecular", &TZynLight::ColorSpecular, TZynColor::StaticClass());
    p.Enum("Kind", &TZynLight::Kind, &TZynLight::SetKind,
           std::vector<std::string>(std::begin(TLightKindStr), std::end(TLightKindStr)));
    p.Float("CutOff", &TZynLight::CutOff, &TZynLight::SetCutOff);
    p.Object("Direction", &TZynLight::Direction, TZynDirection::StaticClass());
    p.Object("Transformation", &TZynLight::Transformation, TZynTransformation::StaticClass());
    p.Reference("View", &TZynLight::View, &TZynLight::SetView, TZynCustomView::StaticClass());
    p.Bool("Cached", &TZynLight::Cached, &TZynLight::SetCached, false);
    p.Event("OnBeforeRender", Member<TZynLight>(&TZynRender::OnBeforeRender));
    p.Event("OnAfterRender", Member<TZynLight>(&TZynRender::OnAfterRender));
})

namespace {
// Value becomes both the current and the initial colour; later edits call the owning light's
// SubChange.
std::unique_ptr<TZynColor> MakeColor(TZynLight* Owner, int32_t Value) {
    auto c = std::make_unique<TZynColor>();
    c->SetColor(Value);
    c->SetInitialColor(Value);
    c->OnChange = TNotifyEvent(Owner, &TZynLight::SubChange);
    return c;
}
} // namespace

TZynLight::TZynLight(TComponent* AOwner)
    : TZynRender(AOwner),
      FAmbient(MakeColor(this, 0x000000)),
      FDiffuse(MakeColor(this, 0xFFFFFF)),
      FSpecular(MakeColor(this, 0xFFFFFF)),
      FDirection(std::make_unique<TZynDirection>()) {
    FDirection->SetHolder(this);
    FDirection->OnChange = TNotifyEvent(this, &TZynLight::SubChange);
}

TZynLight::~TZynLight() = default;

// GL numbers its lights consecutively, so idLight3 gives GL_LIGHT3.
uint32_t TZynLight::GetLightID() const { return GL_LIGHT0 + ID; }

void TZynLight::SetAmbient(TZynColor* Value) { AssignValues(FAmbient.get(), Value); }
void TZynLight::SetDiffuse(TZynColor* Value) { AssignValues(FDiffuse.get(), Value); }
void TZynLight::SetSpecular(TZynColor* Value) { AssignValues(FSpecular.get(), Value); }
void TZynLight::SetDirection(TZynDirection* Value) { AssignValues(FDirection.get(), Value); }

void TZynLight::SetKind(TLightKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    // Switching from point to spot gives 90, and from spot back to point gives 180, discarding any
    // spot angle set before.
    FCutOff = FKind == lkSpot ? 90.0f : 180.0f;
    Changed();
}

void TZynLight::SetCutOff(float Value) {
    // The early return compares against the stored value, not the clamped one. For a point light,
    // 45 stores 180; for a spot, 120 stores 90 and -5 stores 0. NaN fails every test and keeps the
    // old value, though Changed still runs.
    if (Value == FCutOff) return;
    if (FKind != lkSpot) FCutOff = 180.0f;
    else if (Value < 0.0f) FCutOff = 0.0f;
    else if (Value > 90.0f) FCutOff = 90.0f;
    else if (Value >= 0.0f) FCutOff = Value;  // NaN is refused: it keeps the current value
    Changed();
}

void TZynLight::DoRender(TZynCustomView*) {
    const GLenum l = GetLightID();
    glEnable(l);
    glLightfv(l, GL_AMBIENT, FAmbient->GetParams().data());
    glLightfv(l, GL_DIFFUSE, FDiffuse->GetParams().data());
    glLightfv(l, GL_SPECULAR, FSpecular->GetParams().data());
    const GLfloat dir[4] = {FDirection->X(), FDirection->Y(), FDirection->Z(), 0.0f};
    const GLfloat origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // In GL_POSITION, a w of 0 makes the light directional along dir, while a w of 1 places it at
    // the origin of the current modelview.
    glLightfv(l, GL_POSITION, FKind == lkDirection ? dir : origin);
    // GL treats 180 as no spot cone, so point and directional lights, which SetCutOff holds at
    // 180, shine in every direction.
    glLightf(l, GL_SPOT_CUTOFF, FCutOff);
    if (FKind == lkSpot) glLightfv(l, GL_SPOT_DIRECTION, dir);
}

void TZynLight::DoDisable(TZynCustomView*) { glDisable(GetLightID()); }

void TZynLight::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynLight*>(Source)) {
        ID = source->ID;
        AssignValues(FAmbient.get(), source->FAmbient.get());
        AssignValues(FDiffuse.get(), source->FDiffuse.get());
        AssignValues(FSpecular.get(), source->FSpecular.get());
        // Fields are copied directly rather than through SetKind and SetCutOff, so the source's
        // cut-off survives the kind change and Changed does not fire for each field.
        FKind = source->FKind;
        FCutOff = source->FCutOff;
        AssignValues(FDirection.get(), source->FDirection.get());
    }
    TZynRender::Assign(Source);
}

void TZynLight::DefineProperties(TFiler* Filer) {
    TZynRender::DefineProperties(Filer);
    DefineZeroFloat(Filer, "CutOff", FCutOff);
}

void TZynLight::WriteValues(IZynExchange* Exchange) {
    // Base values go first, then the parts as child components under the names ReadComp matches.
    // CutOff is written against its default of 180.
    TZynRender::WriteValues(Exchange);
    FAmbient->WriteComp(Exchange, "Ambient");
    FDiffuse->WriteComp(Exchange, "Diffuse");
    FSpecular->WriteComp(Exchange, "Specular");
    persist::WriteFloat(Exchange, "CutOff", FCutOff, 180.0);
    FDirection->WriteComp(Exchange, "Direction");
    Exchange->addtag("ID", ID, TLightIDStr, HighOf(TLightIDStr));
    Exchange->addtag("Kind", FKind, TLightKindStr, HighOf(TLightKindStr));
}

void TZynLight::ReadValues(IZynExchange* Exchange) {
    TZynRender::ReadValues(Exchange);
    // A missing ID keeps the current one.
    ID = static_cast<TLightID>(ReadNamedEnum(Exchange, "ID", TLightIDStr, ID));
    // Kind must be read before CutOff because SetKind resets the cut-off. For a stored spot with
    // CutOff 30, SetKind gives 90 and SetCutOff then restores 30; a missing CutOff falls back to
    // the value SetKind left.
    SetKind(static_cast<TLightKind>(
        Exchange->getenums("Kind", TLightKindStr, HighOf(TLightKindStr))));
    SetCutOff(static_cast<float>(persist::ReadFloat(Exchange, "CutOff", FCutOff)));
}

TObject* TZynLight::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag) {
        // A recognised tag is read into the light's existing part, and that part is returned;
        // other tags and a null tag go to the base class.
        TZynProperty* part = Tag->Name == "Direction" ? static_cast<TZynProperty*>(FDirection.get())
                             : Tag->Name == "Ambient"  ? FAmbient.get()
                             : Tag->Name == "Diffuse"  ? FDiffuse.get()
                             : Tag->Name == "Specular" ? FSpecular.get()
                                                       : nullptr;
        if (part) {
            part->ReadValues(Exchange);
            return part;
        }
    }
    return TZynRender::ReadComp(Exchange, Tag);
}

void ZynlightInitialization() { RegisterRenderClass(TZynLight::StaticClass()); }

} // namespace zyn
