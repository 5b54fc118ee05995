// Clip planes: a render node that switches on one of the six OpenGL user clip planes. Points
// with x*X + y*Y + z*Z + w >= 0 in the node's own frame stay visible.
#pragma once

#include <cstdint>
#include <string>

#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

enum TZynClipIds : uint8_t {
    idClipPlane0, idClipPlane1, idClipPlane2, idClipPlane3, idClipPlane4, idClipPlane5
};
extern const std::string TZynClipIdsStr[6];

class TZynClip : public TZynRender {
    VCL_CLASS(TZynClip, TZynRender)
public:
    explicit TZynClip(TComponent* AOwner);

    // Names the GL plane directly; written without notification.
    TZynClipIds ID = idClipPlane0;
    TZynClipIds GetID() const { return ID; }
    void SetID(TZynClipIds Value) { ID = Value; }
    uint32_t GetClipID() const;  // GL_CLIP_PLANE0 + ID

    // Index 0 x, 1 y, 2 z, 3 w. Reading another index gives -1, writing one does nothing.
    // Stored without notification.
    double GetPlane(int Index) const;
    void SetPlane(int Index, double Value);
    double x() const { return FPlane[0]; }
    double y() const { return FPlane[1]; }
    double z() const { return FPlane[2]; }
    double w() const { return FPlane[3]; }
    void Setx(double v) { SetPlane(0, v); }
    void Sety(double v) { SetPlane(1, v); }
    void Setz(double v) { SetPlane(2, v); }
    void Setw(double v) { SetPlane(3, v); }

    // Form streaming drops zero floats; x and w, whose defaults are not 0, store a zero here.
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void DoDisable(TZynCustomView* AView) override;

private:
    double FPlane[4] = {1.0, 0.0, 0.0, 1.0};
};

void ZynclipInitialization();

} // namespace zyn
