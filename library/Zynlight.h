// Lights: a render node that switches on one of the eight fixed OpenGL lights and loads its
// colours, position and spot parameters in the node's own frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

enum TLightID : uint8_t { idLight0, idLight1, idLight2, idLight3, idLight4, idLight5, idLight6, idLight7 };
enum TLightKind : uint8_t { lkPoint, lkDirection, lkSpot };
extern const std::string TLightIDStr[8];
extern const std::string TLightKindStr[3];

class TZynLight : public TZynRender {
    VCL_CLASS(TZynLight, TZynRender)
public:
    explicit TZynLight(TComponent* AOwner);
    ~TZynLight() override;

    // Names the GL light directly; written without notification.
    TLightID ID = idLight0;
    TLightID GetID() const { return ID; }
    void SetID(TLightID Value) { ID = Value; }
    uint32_t GetLightID() const;  // GL_LIGHT0 + ID

    TZynColor* ColorAmbient() const { return FAmbient.get(); }
    TZynColor* ColorDiffuse() const { return FDiffuse.get(); }
    TZynColor* ColorSpecular() const { return FSpecular.get(); }
    TZynDirection* Direction() const { return FDirection.get(); }
    void SetAmbient(TZynColor* Value);
    void SetDiffuse(TZynColor* Value);
    void SetSpecular(TZynColor* Value);
    void SetDirection(TZynDirection* Value);

    TLightKind Kind() const { return FKind; }
    // A new kind resets the cut-off: 180 for point and directional lights, 90 for spots.
    void SetKind(TLightKind Value);
    float CutOff() const { return FCutOff; }
    // 180 for point and directional lights whatever the value; 0..90 (clamped) for spots.
    void SetCutOff(float Value);

    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void DoDisable(TZynCustomView* AView) override;

private:
    std::unique_ptr<TZynColor> FAmbient;
    std::unique_ptr<TZynColor> FDiffuse;
    std::unique_ptr<TZynColor> FSpecular;
    TLightKind FKind = lkPoint;
    float FCutOff = 180.0f;
    std::unique_ptr<TZynDirection> FDirection;
};

void ZynlightInitialization();

} // namespace zyn
