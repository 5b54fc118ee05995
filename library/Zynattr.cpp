/*
 * Turns two kinds of render node into fixed-function OpenGL state that stays set after they
 * render. An attributes node sends culling, lighting, blending, stippling and sizes, while a fog
 * node sends the fog parameters. A file-level pointer remembers the attributes node sent last, so
 * that a repeated DoRender costs nothing. Setters go through Store and call Changed only on a real
 * change; Changed also clears that pointer. Each class registers its published properties for
 * streaming, and it reads and writes its values through an exchange object, with the nested colour
 * handled by ReadComp.
 */
#include "Zynattr.h"

#include <GL/gl.h>

#include "Zynobj.h"
#include "Zynpersist.h"
#include "Zynstate.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

namespace zyn {

namespace {

// Set by DoRender and ReplayList. It is cleared by Changed, by the destructor and by
// initialization, so it only ever names a live node whose state matches what the GL holds.
TZynAttributes* LastRenderedAttributes = nullptr;

// The property builder takes enum names as a vector, so a fixed-size name table is copied into
// one, element by element.
template <size_t N>
std::vector<std::string> Names(const std::string (&table)[N]) {
    return std::vector<std::string>(std::begin(table), std::end(table));
}

// The equality gate keeps redundant sets from firing Changed. That matters here, because each
// Changed also forces the attributes node to be sent again.
template <class T>
void Store(T& Field, T Value, TZynComponent* Owner) {
    if (Field == Value) return;
    Field = Value;
    Owner->Changed();
}

// quDontCare, and any value outside the three names, maps to GL_DONT_CARE.
GLenum QualityHint(TZynQuality q) {
    switch (q) {
    case quFastest: return GL_FASTEST;
    case quNicest: return GL_NICEST;
    case quDontCare: break;
    }
    return GL_DONT_CARE;
}

void SetCapability(GLenum Cap, bool On) {
    if (On) glEnable(Cap);
    else glDisable(Cap);
}

// Switching off only disables the three smoothing capabilities. Blending is left to
// SendTransparency, which is why it gets the Antialiasing flag too.
void SendSmoothing(bool On) {
    const GLenum caps[3] = {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH};
    const GLenum hints[3] = {GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT};
    for (int i = 0; i < 3; ++i) {
        SetCapability(caps[i], On);
        if (On) glHint(hints[i], GL_NICEST);
    }
    if (On) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void SendCulling(TZynCullFace c) {
    if (c == cfNone) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(c == cfFront ? GL_FRONT : GL_BACK);
}

// Rows are indexed by the enum value in declaration order, so the table must follow the order of
// TZynTransparencyMode.
void SendTransparency(TZynTransparencyMode t, bool Antialiasing) {
    static const GLenum factors[5][2] = {{GL_ONE, GL_ZERO},
                                         {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                         {GL_SRC_ALPHA, GL_ONE},
                                         {GL_DST_COLOR, GL_SRC_COLOR},
                                         {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR}};
    // With antialiasing on, blending stays enabled with the blend function SendSmoothing just set.
    if (t == tmNone) {
        if (!Antialiasing) glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(factors[t][0], factors[t][1]);
}

GLenum PolygonModeOf(TZynPolygonMode m) {
    switch (m) {
    case pmPoint: return GL_POINT;
    case pmLine: return GL_LINE;
    case pmFill: break;
    }
    return GL_FILL;
}

GLint FogModeOf(TZynFogMode m) {
    switch (m) {
    case fmLinear: return GL_LINEAR;
    case fmExp: return GL_EXP;
    case fmExp2: break;
    }
    return GL_EXP2;
}

} // namespace

// The last argument, where given, is the default value for streaming.
VCL_IMPLEMENT_CLASS_PROPS(TZynAttributes, TZynRender, [](TPropertyBuilder<TZynAttributes>& p) {
    using A = TZynAttributes;
    p.Bool("Antialiasing", &A::Antialiasing, &A::SetAntialiasing, false);
    p.Object("ColorAmbient", &A::ColorAmbient, TZynColor::StaticClass());
    p.Enum("CullFace", &A::CullFace, &A::SetCullFace, Names(TZynCullFaceStr), cfNone);
    p.Bool("Dithering", &A::Dithering, &A::SetDithering, false);
    p.Bool("Lighting", &A::Lighting, &A::SetLighting);
    p.Bool("LightTwoSide", &A::LightTwoSide, &A::SetLightTwoSide);
    p.Enum("PolygonMode", &A::PolygonMode, &A::SetPolygonMode, Names(TZynPolygonModeStr), pmFill);
    p.Enum("PerspectiveCorrection", &A::PerspectiveCorrection, &A::SetPerspectiveCorrection,
           Names(TZynQualityStr), quDontCare);
    p.Enum("ShadeModel", &A::ShadeModel, &A::SetShadeModel, Names(TZynShadeModelStr), smSmooth);
    p.Enum("Transparency", &A::Transparency, &A::SetTransparency,
           Names(TZynTransparencyModeStr), tmNone);
    p.Enum("LineStipple", &A::LineStipple, &A::SetLineStipple, Names(TZynLineStippleStr),
           lsSolid);
    p.Float("PointSize", &A::PointSize, &A::SetPointSize);
    p.Float("LineWidth", &A::LineWidth, &A::SetLineWidth);
    p.Reference("View", &A::View, &A::SetView, TZynCustomView::StaticClass());
    p.Bool("Cached", &A::Cached, &A::SetCached, false);
    p.Event("OnBeforeRender", Member<A>(&TZynRender::OnBeforeRender));
    p.Event("OnAfterRender", Member<A>(&TZynRender::OnAfterRender));
})
VCL_IMPLEMENT_CLASS_PROPS(TZynFog, TZynRender, [](TPropertyBuilder<TZynFog>& p) {
    p.Enum("Mode", &TZynFog::Mode, &TZynFog::SetMode, Names(TZynFogModeStr), fmExp);
    p.Float("Density", &TZynFog::Density, &TZynFog::SetDensity);
    p.Float("StartDepth", &TZynFog::StartDepth, &TZynFog::SetStartDepth);
    p.Float("EndDepth", &TZynFog::EndDepth, &TZynFog::SetEndDepth);
    p.Object("Color", &TZynFog::Color, TZynColor::StaticClass());
    p.Enum("Quality", &TZynFog::Quality, &TZynFog::SetQuality, Names(TZynQualityStr), quDontCare);
    p.Reference("View", &TZynFog::View, &TZynFog::SetView, TZynCustomView::StaticClass());
    p.Bool("Cached", &TZynFog::Cached, &TZynFog::SetCached, false);
    p.Event("OnBeforeRender", Member<TZynFog>(&TZynRender::OnBeforeRender));
    p.Event("OnAfterRender", Member<TZynFog>(&TZynRender::OnAfterRender));
})

bool IsLastRenderedAttributes(const TZynAttributes* A) { return A == LastRenderedAttributes; }
void SetLastRenderedAttributes(TZynAttributes* A) { LastRenderedAttributes = A; }

// ---------------------------------------------------------------------------------------------
// TZynAttributes

TZynAttributes::TZynAttributes(TComponent* AOwner)
    : TZynRender(AOwner), FColorAmbient(std::make_unique<TZynColor>()) {
    // The same value is set as both the current and the initial colour.
    FColorAmbient->SetColor(0x333333);
    FColorAmbient->SetInitialColor(0x333333);
}

// Forget this node if it was the last one sent, so that a later node created at the same address
// is not skipped.
TZynAttributes::~TZynAttributes() {
    if (LastRenderedAttributes == this) LastRenderedAttributes = nullptr;
}

void TZynAttributes::SetAntialiasing(bool Value) { Store(FAntialiasing, Value, this); }
void TZynAttributes::SetCullFace(TZynCullFace Value) { Store(FCullFace, Value, this); }
void TZynAttributes::SetDithering(bool Value) { Store(FDithering, Value, this); }
void TZynAttributes::SetLighting(bool Value) { Store(FLighting, Value, this); }
void TZynAttributes::SetLightTwoSide(bool Value) { Store(FLightTwoSide, Value, this); }
void TZynAttributes::SetPolygonMode(TZynPolygonMode Value) { Store(FPolygonMode, Value, this); }
void TZynAttributes::SetPerspectiveCorrection(TZynQuality Value) {
    Store(FPerspectiveCorrection, Value, this);
}
void TZynAttributes::SetShadeModel(TZynShadeModel Value) { Store(FShadeModel, Value, this); }
void TZynAttributes::SetTransparency(TZynTransparencyMode Value) {
    Store(FTransparency, Value, this);
}
void TZynAttributes::SetLineStipple(TZynLineStipple Value) { Store(FLineStipple, Value, this); }

// Zero, negative values and NaN all fail the test and leave the old size. This keeps the value
// sent to glPointSize positive.
void TZynAttributes::SetPointSize(float Value) {
    if (Value > 0.0f) Store(FPointSize, Value, this);
}

void TZynAttributes::SetLineWidth(float Value) {
    if (Value > 0.0f) Store(FLineWidth, Value, this);
}

void TZynAttributes::SetAmbient(TZynColor* Value) {
    AssignValues(FColorAmbient.get(), Value);
    Changed();
}

void TZynAttributes::Changed() {
    TZynRender::Changed();
    if (LastRenderedAttributes == this) LastRenderedAttributes = nullptr;
}

// Rotates the 16-bit pattern left by the offset. For StippleOffset -3: -3 % 16 = -3, then (-3 +
// 16) % 16 = 13, so the pattern turns left by 13. For offset 20 it turns by 4. At offset 0 the
// shift is 0, and pattern >> 16 adds nothing to a 16-bit pattern.
uint16_t TZynAttributes::StipplePattern() const {
    const uint32_t pattern = Stipples[FLineStipple];
    const uint32_t shift = static_cast<uint32_t>(((StippleOffset % 16) + 16) % 16);
    return static_cast<uint16_t>(((pattern << shift) | (pattern >> (16 - shift))) & 0xFFFF);
}

// Skips when this node was sent last in the frame, except while a display list is being
// recorded: the list must carry the state wherever it is replayed.
void TZynAttributes::DoRender(TZynCustomView* AView) {
    if (IsLastRenderedAttributes(this) && !IsCompiling(AView)) return;
    // Recorded before sending, so the node counts as current even when a display list is being
    // compiled.
    LastRenderedAttributes = this;
    // Smoothing goes first because it may enable blending with its own function. SendTransparency
    // then either overrides that function or leaves it in place.
    SendSmoothing(FAntialiasing);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, FColorAmbient->GetParams().data());
    SendCulling(FCullFace);
    SetCapability(GL_DITHER, FDithering);
    SetCapability(GL_LIGHTING, FLighting);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, FLightTwoSide ? 1 : 0);
    glPolygonMode(GL_FRONT_AND_BACK, PolygonModeOf(FPolygonMode));
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, QualityHint(FPerspectiveCorrection));
    glShadeModel(FShadeModel == smFlat ? GL_FLAT : GL_SMOOTH);
    SendTransparency(FTransparency, FAntialiasing);
    if (FLineStipple == lsSolid) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        // The factor and pattern are set before the stipple is enabled, so that no line is drawn
        // with a stale pattern.
        glLineStipple(StippleFactor, StipplePattern());
        glEnable(GL_LINE_STIPPLE);
    }
    // A width of 0 means "leave the line width as it is"; the GL would reject it with an error.
    if (FLineWidth > 0.0f) glLineWidth(FLineWidth);
    // Always sent, because SetPointSize keeps the value above zero and it starts at 1.
    glPointSize(FPointSize);
}

// The node's own list sends its state too; only the node's own sending sets the memory.
void TZynAttributes::ReplayList(TZynCustomView* AView) {
    TZynRender::ReplayList(AView);
    // The replay has put this node's state into the GL, so the memory is updated after it.
    LastRenderedAttributes = this;
}

// Fields are copied directly rather than through the setters, so no Changed fires per field. The
// base Assign runs for any source; a source that is not an attributes node only supplies the base
// values.
void TZynAttributes::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* s = dynamic_cast<TZynAttributes*>(Source)) {
        FAntialiasing = s->FAntialiasing;
        AssignValues(FColorAmbient.get(), s->FColorAmbient.get());
        FCullFace = s->FCullFace;
        FDithering = s->FDithering;
        FLighting = s->FLighting;
        FLightTwoSide = s->FLightTwoSide;
        FPolygonMode = s->FPolygonMode;
        FPerspectiveCorrection = s->FPerspectiveCorrection;
        FShadeModel = s->FShadeModel;
        FTransparency = s->FTransparency;
        FLineStipple = s->FLineStipple;
        FPointSize = s->FPointSize;
        FLineWidth = s->FLineWidth;
    }
    TZynRender::Assign(Source);
}

void TZynAttributes::DefineProperties(TFiler* Filer) {
    TZynRender::DefineProperties(Filer);
    DefineZeroFloat(Filer, "PointSize", FPointSize);
    DefineZeroFloat(Filer, "LineWidth", FLineWidth);
}

// The base values come first. For each bool and float, the last argument is the default written
// against, matching the field initializers, except for Lighting, which is published without one.
// Enums are written by name from their tables, bounded by the table's high index.
void TZynAttributes::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    persist::WriteBool(Exchange, "Antialiasing", FAntialiasing, false);
    Exchange->addtag("CullFace", FCullFace, TZynCullFaceStr, HighOf(TZynCullFaceStr));
    persist::WriteBool(Exchange, "Dithering", FDithering, false);
    persist::WriteBool(Exchange, "Lighting", FLighting, false);
    persist::WriteBool(Exchange, "LightTwoSide", FLightTwoSide, false);
    Exchange->addtag("LineStipple", FLineStipple, TZynLineStippleStr,
                     HighOf(TZynLineStippleStr));
    persist::WriteFloat(Exchange, "LineWidth", FLineWidth, 0.0);
    Exchange->addtag("PerspectiveCorrection", FPerspectiveCorrection, TZynQualityStr,
                     HighOf(TZynQualityStr));
    persist::WriteFloat(Exchange, "PointSize", FPointSize, 1.0);
    Exchange->addtag("PolygonMode", FPolygonMode, TZynPolygonModeStr,
                     HighOf(TZynPolygonModeStr));
    Exchange->addtag("ShadeModel", FShadeModel, TZynShadeModelStr, HighOf(TZynShadeModelStr));
    Exchange->addtag("Transparency", FTransparency, TZynTransparencyModeStr,
                     HighOf(TZynTransparencyModeStr));
    FColorAmbient->WriteComp(Exchange, "ColorAmbient");
}

// The current field values serve as fallbacks when an entry is missing. Everything goes through
// the setters, so Changed fires only for real differences. A LineWidth or PointSize that is zero
// or negative is dropped by the setter.
void TZynAttributes::ReadValues(IZynExchange* Exchange) {
    auto readEnum = [Exchange](const char* Name, const std::string* Table, int32_t High) {
        return Exchange->getenums(Name, Table, High);
    };
    SetAntialiasing(persist::ReadBool(Exchange, "Antialiasing", FAntialiasing));
    SetCullFace(static_cast<TZynCullFace>(
        readEnum("CullFace", TZynCullFaceStr, HighOf(TZynCullFaceStr))));
    SetDithering(persist::ReadBool(Exchange, "Dithering", FDithering));
    SetLighting(persist::ReadBool(Exchange, "Lighting", FLighting));
    SetLightTwoSide(persist::ReadBool(Exchange, "LightTwoSide", FLightTwoSide));
    SetLineStipple(static_cast<TZynLineStipple>(
        readEnum("LineStipple", TZynLineStippleStr, HighOf(TZynLineStippleStr))));
    SetLineWidth(static_cast<float>(persist::ReadFloat(Exchange, "LineWidth", FLineWidth)));
    SetPerspectiveCorrection(static_cast<TZynQuality>(
        readEnum("PerspectiveCorrection", TZynQualityStr, HighOf(TZynQualityStr))));
    SetPointSize(static_cast<float>(persist::ReadFloat(Exchange, "PointSize", FPointSize)));
    SetPolygonMode(static_cast<TZynPolygonMode>(
        readEnum("PolygonMode", TZynPolygonModeStr, HighOf(TZynPolygonModeStr))));
    SetShadeModel(static_cast<TZynShadeModel>(
        readEnum("ShadeModel", TZynShadeModelStr, HighOf(TZynShadeModelStr))));
    SetTransparency(static_cast<TZynTransparencyMode>(
        readEnum("Transparency", TZynTransparencyModeStr, HighOf(TZynTransparencyModeStr))));
    TZynRender::ReadValues(Exchange);
}

// The nested ambient colour is read into the existing object, which stays owned by this node.
// Other tags, and a null tag, go to the base class.
TObject* TZynAttributes::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "ColorAmbient") {
        FColorAmbient->ReadValues(Exchange);
        return FColorAmbient.get();
    }
    return TZynRender::ReadComp(Exchange, Tag);
}

// ---------------------------------------------------------------------------------------------
// TZynFog

TZynFog::TZynFog(TComponent* AOwner) : TZynRender(AOwner), FColor(std::make_unique<TZynColor>()) {}

TZynFog::~TZynFog() = default;

void TZynFog::SetMode(TZynFogMode Value) { Store(FMode, Value, this); }
void TZynFog::SetDensity(float Value) { Store(FDensity, Value, this); }
void TZynFog::SetStartDepth(float Value) { Store(FStartDepth, Value, this); }
void TZynFog::SetEndDepth(float Value) { Store(FEndDepth, Value, this); }
void TZynFog::SetQuality(TZynQuality Value) { Store(FQuality, Value, this); }

void TZynFog::SetColor(TZynColor* Value) {
    AssignValues(FColor.get(), Value);
    Changed();
}

// No last-sent memory applies here: fog is enabled and fully sent on every render, and DoDisable
// turns it off.
void TZynFog::DoRender(TZynCustomView*) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, FogModeOf(FMode));
    glFogf(GL_FOG_DENSITY, FDensity);
    glFogf(GL_FOG_START, FStartDepth);
    glFogf(GL_FOG_END, FEndDepth);
    glFogfv(GL_FOG_COLOR, FColor->GetParams().data());
    glHint(GL_FOG_HINT, QualityHint(FQuality));
}

void TZynFog::DoDisable(TZynCustomView*) { glDisable(GL_FOG); }

// A source that is not a fog returns before the base Assign, so nothing at all is copied from it.
void TZynFog::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    auto* s = dynamic_cast<TZynFog*>(Source);
    if (!s) return;
    TZynRender::Assign(Source);
    FMode = s->FMode;
    FDensity = s->FDensity;
    FStartDepth = s->FStartDepth;
    FEndDepth = s->FEndDepth;
    AssignValues(FColor.get(), s->FColor.get());
    Changed();
}

void TZynFog::DefineProperties(TFiler* Filer) {
    TZynRender::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Density", FDensity);
    DefineZeroFloat(Filer, "StartDepth", FStartDepth);
    DefineZeroFloat(Filer, "EndDepth", FEndDepth);
}

// The defaults 0.2, 1.0 and 0.0 match the field initializers for Density, EndDepth and StartDepth.
void TZynFog::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "Density", FDensity, 0.2);
    persist::WriteFloat(Exchange, "EndDepth", FEndDepth, 1.0);
    Exchange->addtag("Mode", FMode, TZynFogModeStr, HighOf(TZynFogModeStr));
    Exchange->addtag("Quality", FQuality, TZynQualityStr, HighOf(TZynQualityStr));
    persist::WriteFloat(Exchange, "StartDepth", FStartDepth, 0.0);
    FColor->WriteComp(Exchange, "Color");
}

// The current values serve as fallbacks, and the setters fire Changed only on a difference. The
// base class reads last.
void TZynFog::ReadValues(IZynExchange* Exchange) {
    SetDensity(static_cast<float>(persist::ReadFloat(Exchange, "Density", FDensity)));
    SetEndDepth(static_cast<float>(persist::ReadFloat(Exchange, "EndDepth", FEndDepth)));
    SetMode(static_cast<TZynFogMode>(
        Exchange->getenums("Mode", TZynFogModeStr, HighOf(TZynFogModeStr))));
    SetQuality(static_cast<TZynQuality>(
        Exchange->getenums("Quality", TZynQualityStr, HighOf(TZynQualityStr))));
    SetStartDepth(static_cast<float>(persist::ReadFloat(Exchange, "StartDepth", FStartDepth)));
    TZynRender::ReadValues(Exchange);
}

// The fog colour is read into the existing owned object; other tags go to the base.
TObject* TZynFog::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "Color") {
        FColor->ReadValues(Exchange);
        return FColor.get();
    }
    return TZynRender::ReadComp(Exchange, Tag);
}

// Resetting the memory here means the first attributes node rendered always sends its state.
void ZynattrInitialization() {
    RegisterRenderClass(TZynAttributes::StaticClass());
    RegisterRenderClass(TZynFog::StaticClass());
    LastRenderedAttributes = nullptr;
}

} // namespace zyn
