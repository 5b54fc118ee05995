// Render attributes and fog: two render nodes that set global OpenGL state and leave it set.
// The unit remembers the attributes node sent last and skips sending it again until another
// is sent, it changes, or a frame starts (SetLastRenderedAttributes(nullptr), called by the
// view). Fog is sent every time.
#pragma once

#include <cstdint>
#include <memory>

#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

class TZynAttributes : public TZynRender {
    VCL_CLASS(TZynAttributes, TZynRender)
public:
    explicit TZynAttributes(TComponent* AOwner);
    ~TZynAttributes() override;

    bool Antialiasing() const { return FAntialiasing; }
    void SetAntialiasing(bool Value);
    TZynColor* ColorAmbient() const { return FColorAmbient.get(); }
    // Copies the value in, then Changed (also when nothing differs).
    void SetAmbient(TZynColor* Value);
    TZynCullFace CullFace() const { return FCullFace; }
    void SetCullFace(TZynCullFace Value);
    bool Dithering() const { return FDithering; }
    void SetDithering(bool Value);
    bool Lighting() const { return FLighting; }
    void SetLighting(bool Value);
    bool LightTwoSide() const { return FLightTwoSide; }
    void SetLightTwoSide(bool Value);
    TZynPolygonMode PolygonMode() const { return FPolygonMode; }
    void SetPolygonMode(TZynPolygonMode Value);
    TZynQuality PerspectiveCorrection() const { return FPerspectiveCorrection; }
    void SetPerspectiveCorrection(TZynQuality Value);
    TZynShadeModel ShadeModel() const { return FShadeModel; }
    void SetShadeModel(TZynShadeModel Value);
    TZynTransparencyMode Transparency() const { return FTransparency; }
    void SetTransparency(TZynTransparencyMode Value);
    TZynLineStipple LineStipple() const { return FLineStipple; }
    void SetLineStipple(TZynLineStipple Value);
    // Rotation of the dash pattern (taken modulo 16, negative values turn the other way) and
    // its repeat factor. Plain fields: neither published nor stored.
    int32_t StippleOffset = 0;
    int32_t StippleFactor = 1;
    // The 16-bit pattern sent for the current LineStipple and StippleOffset.
    uint16_t StipplePattern() const;
    float PointSize() const { return FPointSize; }
    float LineWidth() const { return FLineWidth; }
    // Accepted when > 0; other values are ignored.
    void SetPointSize(float Value);
    void SetLineWidth(float Value);

    // The change event; a changed node is sent again even within the same frame.
    void Changed() override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void ReplayList(TZynCustomView* AView) override;

private:
    bool FAntialiasing = false;
    std::unique_ptr<TZynColor> FColorAmbient;
    TZynCullFace FCullFace = cfNone;
    bool FDithering = false;
    bool FLighting = false;
    bool FLightTwoSide = false;
    TZynPolygonMode FPolygonMode = pmFill;
    TZynQuality FPerspectiveCorrection = quDontCare;
    TZynShadeModel FShadeModel = smSmooth;
    TZynTransparencyMode FTransparency = tmNone;
    TZynLineStipple FLineStipple = lsSolid;
    float FPointSize = 1.0f;
    float FLineWidth = 0.0f;
};

bool IsLastRenderedAttributes(const TZynAttributes* A);
// nullptr starts over: the next attributes node rendered sends its state.
void SetLastRenderedAttributes(TZynAttributes* A);

class TZynFog : public TZynRender {
    VCL_CLASS(TZynFog, TZynRender)
public:
    explicit TZynFog(TComponent* AOwner);
    ~TZynFog() override;

    TZynFogMode Mode() const { return FMode; }
    void SetMode(TZynFogMode Value);
    float Density() const { return FDensity; }
    void SetDensity(float Value);
    float StartDepth() const { return FStartDepth; }
    void SetStartDepth(float Value);
    float EndDepth() const { return FEndDepth; }
    void SetEndDepth(float Value);
    TZynColor* Color() const { return FColor.get(); }
    // Copies the value in, then Changed.
    void SetColor(TZynColor* Value);
    TZynQuality Quality() const { return FQuality; }
    void SetQuality(TZynQuality Value);

    // From another fog only (anything else is ignored): its render-node values and fog
    // values, then Changed. The fog keeps its own change handler.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void DoDisable(TZynCustomView* AView) override;

private:
    TZynFogMode FMode = fmExp;
    float FDensity = 0.2f;
    float FStartDepth = 0.0f;
    float FEndDepth = 1.0f;
    std::unique_ptr<TZynColor> FColor;
    TZynQuality FQuality = quDontCare;
};

void ZynattrInitialization();

} // namespace zyn
