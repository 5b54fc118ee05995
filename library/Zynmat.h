// Materials: a render node that loads the OpenGL material of the front faces, the back faces
// or both. The unit remembers the material sent last and skips sending it again until another
// material is sent or a frame starts (SetLastRenderedMaterial(nullptr), called by the view).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

enum TMaterialFace : uint8_t { mfFront, mfBack, mfFrontBack };
extern const std::string TMaterialFaceStr[3];

class TZynMaterial : public TZynRender {
    VCL_CLASS(TZynMaterial, TZynRender)
public:
    explicit TZynMaterial(TComponent* AOwner);
    ~TZynMaterial() override;

    TMaterialFace Face() const { return FFace; }
    void SetFace(TMaterialFace Value);
    uint32_t GetGLFace() const;  // GL_FRONT, GL_BACK or GL_FRONT_AND_BACK

    // Index 1 ambient, 2 diffuse, 3 specular, 4 emission; nullptr for other indices.
    TZynColor* GetPartColor(int Index) const;
    void SetPartColor(int Index, TZynColor* Value);
    TZynColor* ColorAmbient() const { return FColors[0].get(); }
    TZynColor* ColorDiffuse() const { return FColors[1].get(); }
    TZynColor* ColorSpecular() const { return FColors[2].get(); }
    TZynColor* ColorEmission() const { return FColors[3].get(); }

    int32_t Shininess() const { return FShininess; }
    // Accepted in 0..128; other values are ignored.
    void SetShininess(int32_t Value);

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void ReplayList(TZynCustomView* AView) override;

private:
    TMaterialFace FFace = mfFrontBack;
    std::unique_ptr<TZynColor> FColors[4];
    int32_t FShininess = 0;
};

bool IsLastRenderedMaterial(const TZynMaterial* M);
// nullptr starts over: the next material rendered sends its values.
void SetLastRenderedMaterial(TZynMaterial* M);

void ZynmatInitialization();

} // namespace zyn
