/*
 * Implements the material node and the unit-wide memory of the material sent last. DoRender loads
 * the four colours and the shininess for the chosen faces, unless this material was already sent
 * and no display list is being compiled. DoRender and ReplayList set the memory; the destructor
 * and ZynmatInitialization clear it. The colour parts live in one array, indexed alike with the
 * name, default and GL parameter tables.
 */
#include "Zynmat.h"

#include <GL/gl.h>

#include "Zynobj.h"
#include "Zynpersist.h"
#include "Zynstate.h"
#include "classes/TypInfo.h"

namespace zyn {

const std::string TMaterialFaceStr[3] = {"mfFront", "mfBack", "mfFrontBack"};

namespace {

// Shared by every material and only ever compared here, never dereferenced; the destructor clears
// it so it never names a destroyed material.
TZynMaterial* LastRenderedMaterial = nullptr;

// These are parallel tables: index i names, defaults and loads FColors[i], so all three must keep
// the same order.
const char* const kPartNames[4] = {"Ambient", "Diffuse", "Specular", "Emission"};
const int32_t kPartDefaults[4] = {0x333333, 0xCCCCCC, 0x000000, 0x000000};
const GLenum kPartParams[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TZynMaterial, TZynRender, [](TPropertyBuilder<TZynMaterial>& p) {
    p.Enum("Face", &TZynMaterial::Face, &TZynMaterial::SetFace,
           std::vector<std::string>(std::begin(TMaterialFaceStr), std::end(TMaterialFaceStr)));
    p.Object("ColorAmbient", &TZynMaterial::ColorAmbient, TZynColor::StaticClass());
    p.Object("ColorDiffuse", &TZynMaterial::ColorDiffuse, TZynColor::StaticClass());
    p.Object("ColorSpecular", &TZynMaterial::ColorSpecular, TZynColor::StaticClass());
    p.Object("ColorEmission", &TZynMaterial::ColorEmission, TZynColor::StaticClass());
    p.Integer("Shininess", &TZynMaterial::Shininess, &TZynMaterial::SetShininess);
    p.Reference("View", &TZynMaterial::View, &TZynMaterial::SetView,
                TZynCustomView::StaticClass());
    p.Bool("Cached", &TZynMaterial::Cached, &TZynMaterial::SetCached, false);
    p.Event("OnBeforeRender", Member<TZynMaterial>(&TZynRender::OnBeforeRender));
    p.Event("OnAfterRender", Member<TZynMaterial>(&TZynRender::OnAfterRender));
})

bool IsLastRenderedMaterial(const TZynMaterial* M) { return M == LastRenderedMaterial; }
void SetLastRenderedMaterial(TZynMaterial* M) { LastRenderedMaterial = M; }

TZynMaterial::TZynMaterial(TComponent* AOwner) : TZynRender(AOwner) {
    for (int i = 0; i < 4; ++i) {
        FColors[i] = std::make_unique<TZynColor>();
        FColors[i]->SetColor(kPartDefaults[i]);
        FColors[i]->SetInitialColor(kPartDefaults[i]);
        FColors[i]->OnChange = TNotifyEvent(this, &TZynMaterial::SubChange);
    }
    SetShininess(0);
}

TZynMaterial::~TZynMaterial() {
    if (LastRenderedMaterial == this) LastRenderedMaterial = nullptr;
}

void TZynMaterial::SetFace(TMaterialFace Value) {
    if (Value == FFace) return;
    FFace = Value;
    Changed();
}

uint32_t TZynMaterial::GetGLFace() const {
    switch (FFace) {
    case mfFront: return GL_FRONT;
    case mfBack: return GL_BACK;
    case mfFrontBack: break;
    }
    return GL_FRONT_AND_BACK;
}

TZynColor* TZynMaterial::GetPartColor(int Index) const {
    // Indices are 1-based: 1 maps to FColors[0] and 4 to FColors[3], while 0 or 5 give nullptr.
    return Index >= 1 && Index <= 4 ? FColors[Index - 1].get() : nullptr;
}

void TZynMaterial::SetPartColor(int Index, TZynColor* Value) {
    AssignValues(GetPartColor(Index), Value);
}

void TZynMaterial::SetShininess(int32_t Value) {
    // GL accepts shininess only in 0..128, so 200 or -1 leaves the old value and fires no Changed.
    if (Value == FShininess || Value < 0 || Value > 128) return;
    FShininess = Value;
    Changed();
}

// Skips when this material was sent last in the frame, except while a display list is being
// recorded: the list must carry the material wherever it is replayed.
void TZynMaterial::DoRender(TZynCustomView* AView) {
    if (IsLastRenderedMaterial(this) && !IsCompiling(AView)) return;
    LastRenderedMaterial = this;
    const GLenum f = GetGLFace();
    for (int i = 0; i < 4; ++i) glMaterialfv(f, kPartParams[i], FColors[i]->GetParams().data());
    glMateriali(f, GL_SHININESS, FShininess);
}

// The material's own list sends its values too, so it is then the material sent last. Only the
// material's own sending sets the memory: a handler around it (OnAfterRender rendering another
// material) leaves the memory naming whatever was sent last.
void TZynMaterial::ReplayList(TZynCustomView* AView) {
    TZynRender::ReplayList(AView);
    LastRenderedMaterial = this;
}

void TZynMaterial::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynMaterial*>(Source)) {
        // Fields are copied directly rather than through SetFace and SetShininess, so Changed does
        // not fire for each field before the base Assign.
        FFace = source->FFace;
        for (int i = 0; i < 4; ++i) AssignValues(FColors[i].get(), source->FColors[i].get());
        FShininess = source->FShininess;
    }
    TZynRender::Assign(Source);
}

void TZynMaterial::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    Exchange->addtag("Face", FFace, TMaterialFaceStr, HighOf(TMaterialFaceStr));
    // Each colour is written as a child component under the name ReadComp looks for.
    for (int i = 0; i < 4; ++i) FColors[i]->WriteComp(Exchange, kPartNames[i]);
    persist::WriteInt(Exchange, "Shininess", FShininess, 0);
}

void TZynMaterial::ReadValues(IZynExchange* Exchange) {
    // Face and shininess are read before the base values. A missing Shininess keeps the current
    // value, and SetShininess ignores a stored one outside 0..128.
    SetFace(static_cast<TMaterialFace>(
        Exchange->getenums("Face", TMaterialFaceStr, HighOf(TMaterialFaceStr))));
    SetShininess(persist::ReadInt(Exchange, "Shininess", FShininess));
    TZynRender::ReadValues(Exchange);
}

TObject* TZynMaterial::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    // The loop stops at once for a null tag, which then goes to the base class; a matching colour
    // part is read in place and returned.
    for (int i = 0; Tag && i < 4; ++i)
        if (Tag->Name == kPartNames[i]) {
            FColors[i]->ReadValues(Exchange);
            return FColors[i].get();
        }
    return TZynRender::ReadComp(Exchange, Tag);
}

void ZynmatInitialization() {
    // Clears the memory so the first material rendered after initialisation sends its values.
    LastRenderedMaterial = nullptr;
    RegisterRenderClass(TZynMaterial::StaticClass());
}

} // namespace zyn
