// Property base, vectors, directions, normals and colours; the shared tables and the unit's
// class registration.
#include "Zynclass.h"

#include "Xmlparser.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "classes/Variant.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// ---------------------------------------------------------------------------------------------
// Tables

const std::string TZynPolygonModeStr[3] = {"pmPoint", "pmLine", "pmFill"};
// Each table holds one name per enumerator, indexed by its ordinal.
const std::string TZynCullFaceStr[3] = {"cfNone", "cfFront", "cfBack"};
const std::string TZynShadeModelStr[2] = {"smFlat", "smSmooth"};
const std::string TZynTransparencyModeStr[5] = {"tmNone", "tmAlpha", "tmAddAlpha", "tmAddColor",
                                                "tmSubColor"};
const std::string TZynDepthAlignStr[3] = {"daStandard", "daForeground", "daBackground"};
const std::string TZynLineStippleStr[6] = {"lsClear",   "lsDash",       "lsDot",
                                           "lsDashDot", "lsDashDotDot", "lsSolid"};
const std::string TZynQualityStr[3] = {"quFastest", "quNicest", "quDontCare"};
const std::string TZynFogModeStr[3] = {"fmLinear", "fmExp", "fmExp2"};
const std::string TZynTextureModeStr[8] = {"txStandard", "txLinearX",  "txLinearY",
                                           "txLinearZ",  "txLinearXY", "txLinearYZ",
                                           "txLinearZX", "txSphereZ"};
// Values 3, 4, 5 are stored under the names of 4, 5, 3.
const std::string TZynRotationOrderStr[6] = {"roXYZ", "roXZY", "roYXZ",
                                             "roYZX", "roZXY", "roZYX"};
const std::string TZynTransformationOrderStr[6] = {"toRotTraSca", "toRotScaTra", "toTraRotSca",
                                                   "toTraScaRot", "toScaRotTra", "toScaTraRot"};

// One 16-bit line pattern per TZynLineStipple value, in the same order as TZynLineStippleStr. The
// canvas rotates the entry for the pen style and hands it to glLineStipple.
const uint16_t Stipples[6] = {0x0000, 0xF0F0, 0x5555, 0x7272, 0xEAEA, 0xFFFF};

float tolerance = 0.001f;

void DefineZeroFloat(TFiler* Filer, const std::string& Name, float Value) {
    // Value is captured by copy, so the writer stores the value at definition time. The float
    // overload writes a single; the double overload below writes a full float.
    Filer->DefineProperty(Name, nullptr, [Value](TWriter* w) { w->WriteSingle(Value); },
                          Value == 0.0f);
}

void DefineZeroFloat(TFiler* Filer, const std::string& Name, double Value) {
    Filer->DefineProperty(Name, nullptr, [Value](TWriter* w) { w->WriteFloat(Value); },
                          Value == 0.0);
}

// ---------------------------------------------------------------------------------------------
// IZynExchange

std::vector<std::string> IZynExchange::getvalues(const std::string& Name) {
    // A single-element list holding getvalue's result, with an empty string as the default.
    return {getvalue(Name, Variant(std::string())).AsString()};
}

// ---------------------------------------------------------------------------------------------
// TZynProperty

VCL_IMPLEMENT_CLASS(TZynProperty, TPersistent)

// Values only: a property keeps its own change handler, so it never ends up notifying the
// owner of the object it was copied from (which may be freed first).
void TZynProperty::Assign(TPersistent*) {}

// Only drops the change handler; the values stay as they are.
void TZynProperty::Clear() { OnChange.Clear(); }

void TZynProperty::Changed() {
    // With no handler assigned, changes go unnoticed.
    if (OnChange.Assigned()) OnChange(this);
}

// Subclasses fill the tag by overriding WriteValues. The base class writes an empty tag.
void TZynProperty::WriteComp(IZynExchange* Exchange, const std::string& TagName) {
    Exchange->StartTag(TagName);
    WriteValues(Exchange);
    Exchange->EndTag();
}

void TZynProperty::WriteValues(IZynExchange*) {}

// The base class reads nothing and returns no object.
TObject* TZynProperty::ReadComp(IZynExchange*, TXMLTag*) { return nullptr; }

void TZynProperty::ReadValues(IZynExchange*) {}

void TZynProperty::ReadRef(IZynExchange*) {}

VCL_IMPLEMENT_CLASS(TZynRenderProperty, TZynProperty)

// ---------------------------------------------------------------------------------------------
// TZynVector

VCL_IMPLEMENT_CLASS_PROPS(TZynVector, TZynProperty, [](TPropertyBuilder<TZynVector>& p) {
    // Each component is registered with its setter, so streamed values notify just like code
    // changes.
    p.Float("X", &TZynVector::X, &TZynVector::SetX);
    p.Float("Y", &TZynVector::Y, &TZynVector::SetY);
    p.Float("Z", &TZynVector::Z, &TZynVector::SetZ);
})

void TZynVector::SetX(float Value) {
    // Setting an equal value sends no notification.
    if (FX == Value) return;
    FX = Value;
    Changed();
}

void TZynVector::SetY(float Value) {
    if (FY == Value) return;
    FY = Value;
    Changed();
}

void TZynVector::SetZ(float Value) {
    if (FZ == Value) return;
    FZ = Value;
    Changed();
}

void TZynVector::SetValues(float x, float y, float z) {
    // The holder is kept alive for the whole call, because each of up to three Changed calls may
    // run handlers that free it. For example, (0,0,0) set to (1,2,3) notifies three times, while
    // (1,0,0) set to (1,0,0) notifies never.
    const TComponentHold hold(Holder());
    SetX(x);
    SetY(y);
    SetZ(z);
}

void TZynVector::SetAsMathVector(const TZynMathVector& v) {
    const TComponentHold hold(Holder());
    // Components are narrowed from double to float and notify one by one, as in SetValues.
    SetX(static_cast<float>(v.x));
    SetY(static_cast<float>(v.y));
    SetZ(static_cast<float>(v.z));
}

void TZynVector::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TZynVector*>(Source);
    if (!source) return;
    // Fields are copied without the setters, so a TZynDirection's range check is skipped. Changed
    // runs once, even if nothing differs. Sources that are not vectors are ignored.
    FX = source->FX;
    FY = source->FY;
    FZ = source->FZ;
    Changed();
}

void TZynVector::Clear() {
    // Zeroes the fields without notifying.
    FX = 0;
    FY = 0;
    FZ = 0;
}

void TZynVector::DefineProperties(TFiler* Filer) {
    TZynProperty::DefineProperties(Filer);
    // The lambdas capture this, so each writer stores the field's value at the time it runs.
    Filer->DefineProperty("X", nullptr, [this](TWriter* W) { W->WriteSingle(FX); }, FX == 0);
    Filer->DefineProperty("Y", nullptr, [this](TWriter* W) { W->WriteSingle(FY); }, FY == 0);
    Filer->DefineProperty("Z", nullptr, [this](TWriter* W) { W->WriteSingle(FZ); }, FZ == 0);
}

void TZynVector::WriteValues(IZynExchange* Exchange) {
    // The whole vector is written as one tag, P, with the zero vector as its default.
    Exchange->addtag("P", GetAsMathVector(), ZEROVEC);
}

void TZynVector::ReadValues(IZynExchange* Exchange) {
    // The current value is the default, so a missing P tag leaves the vector unchanged.
    SetAsMathVector(Exchange->getvalue("P", GetAsMathVector()));
}

// ---------------------------------------------------------------------------------------------
// TZynDirection, TZynNormal

VCL_IMPLEMENT_CLASS(TZynDirection, TZynVector)

namespace {
// Directions allow -1..1 per component, unlike the 0..1 alpha check of the canvas unit.
bool InUnitRange(float v) { return v >= -1 && v <= 1; }
} // namespace

void TZynDirection::SetX(float Value) {
    // Values outside -1..1, and NaN, are ignored without notifying.
    if (FX == Value || !InUnitRange(Value)) return;
    FX = Value;
    Changed();
}

void TZynDirection::SetY(float Value) {
    if (FY == Value || !InUnitRange(Value)) return;
    FY = Value;
    Changed();
}

void TZynDirection::SetZ(float Value) {
    if (FZ == Value || !InUnitRange(Value)) return;
    FZ = Value;
    Changed();
}

void TZynDirection::Clear() {
    FX = 0;
    FY = 0;
    // A cleared direction is (0, 0, 1), not zero, and nothing is notified.
    FZ = 1;
}

VCL_IMPLEMENT_CLASS(TZynNormal, TZynVector)

void TZynNormal::Normalize() {
    // Writes back through SetAsMathVector, so each component that changed notifies.
    TZynMathVector v = GetAsMathVector();
    ZynMathNormalize(v);
    SetAsMathVector(v);
}

// ---------------------------------------------------------------------------------------------
// TZynColor

VCL_IMPLEMENT_CLASS_PROPS(TZynColor, TZynProperty, [](TPropertyBuilder<TZynColor>& p) {
    p.Integer("Color", &TZynColor::Color, &TZynColor::SetColor, 0xFFFFFF);
    p.Float("Alpha", &TZynColor::Alpha, &TZynColor::SetAlpha);
})

TZynColor::TZynColor() {
    // Goes through the setters, so the defaults are set by the same rules as any other change.
    SetColor(0xFFFFFF);
    SetAlpha(1.0f);
}

void TZynColor::SetColor(int32_t Value) {
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}

void TZynColor::SetAlpha(float Value) {
    // Values outside 0..1, and NaN, are ignored. An equal value sends no notification.
    if (FAlpha == Value || !(Value >= 0 && Value <= 1)) return;
    FAlpha = Value;
    Changed();
}

void TZynColor::GetParams(float* Params) const {
    const TZynColorParams p = GetParams();
    // Params must have room for as many floats as TZynColorParams holds.
    for (size_t i = 0; i < p.size(); ++i) Params[i] = p[i];
}

TZynColorParams TZynColor::GetParams() const {
    // The low byte is red. 0x0000FF with alpha 0.5 gives (1, 0, 0, 0.5).
    const uint32_t c = static_cast<uint32_t>(FColor);
    return {static_cast<float>(c & 0xFF) / 255, static_cast<float>((c >> 8) & 0xFF) / 255,
            static_cast<float>((c >> 16) & 0xFF) / 255, FAlpha};
}

namespace {
// A colour channel of 0..1 as a byte: rounded half to even, then wrapped into 0..255.
uint32_t ChannelByte(float v) {
    // For example, 0.5·255 = 127.5 rounds to 128, and 1.2·255 = 306 wraps to 306 & 0xFF = 50.
    return static_cast<uint32_t>(static_cast<uint64_t>(Round(static_cast<double>(v) * 255)) & 0xFF);
}
} // namespace

void TZynColor::SetParams(float r, float g, float b, float a) {
    // Fields are written directly: no Changed call, and alpha skips SetAlpha's 0..1 check.
    FColor = static_cast<int32_t>(ChannelByte(r) | (ChannelByte(g) << 8) | (ChannelByte(b) << 16));
    FAlpha = a;
}

void TZynColor::Assign(TPersistent* Source) {
    // Copies colour and alpha and notifies once. The base Assign that follows copies nothing.
    if (auto* source = dynamic_cast<TZynColor*>(Source)) {
        FColor = source->FColor;
        FAlpha = source->FAlpha;
        Changed();
    }
    TZynProperty::Assign(Source);
}

void TZynColor::DefineProperties(TFiler* Filer) {
    TZynProperty::DefineProperties(Filer);
    Filer->DefineProperty("Alpha", nullptr, [this](TWriter* W) { W->WriteSingle(FAlpha); },
                          FAlpha == 0);
    Filer->DefineProperty("Color", nullptr, [this](TWriter* W) { W->WriteInteger(FColor); },
                          FColor == 0);
}

void TZynColor::WriteValues(IZynExchange* Exchange) {
    // When the colour is white but FInitialColor is not, the default given for Color is null
    // instead of the hex of white. Alpha's default is 1.
    const bool keepWhite = FColor == 0xFFFFFF && FInitialColor != 0xFFFFFF;
    Exchange->addtag("Color", Variant(Exchange->int2hex(FColor)),
                     keepWhite ? Variant::Null() : Variant(Exchange->int2hex(0xFFFFFF)));
    Exchange->addtag("Alpha", Variant(static_cast<double>(FAlpha)), Variant(1.0));
}

void TZynColor::ReadValues(IZynExchange* Exchange) {
    // A missing Color reads as white and a missing Alpha as 1. Both go through the setters, so
    // alpha is range-checked and changes notify.
    const Variant text = Exchange->getvalue("Color", Variant(Exchange->int2hex(0xFFFFFF)));
    SetColor(Exchange->hex2int(text.AsString()));
    SetAlpha(static_cast<float>(Exchange->getvalue("Alpha", Variant(1.0)).AsFloat()));
}

// ---------------------------------------------------------------------------------------------
// Start-up

namespace {
// The unit's streamable classes in registration order.
std::array<TClass, 6> UnitClasses() {
    // A single list serves both registration and unregistration, so the two cannot drift apart.
    return {TZynTransformation::StaticClass(), TZynRotation::StaticClass(),
            TZynTranslation::StaticClass(),    TZynScale::StaticClass(),
            TZynColor::StaticClass(),          TZynMatrix::StaticClass()};
}
} // namespace

void ZynclassInitialization() {
    for (TClass c : UnitClasses()) RegisterClass(c);
}

void ZynclassFinalization() {
    const auto classes = UnitClasses();
    // Classes are unregistered in the reverse of their registration order.
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) UnRegisterClass(*it);
}

} // namespace zyn
