// Cameras. A camera is a transformed component whose transformation, always applied inverted,
// is the viewing transformation. The view renders its camera at the start of every pass:
// viewport, projection (with a pick matrix in selection and pick passes) and the modelview
// matrix. Cameras are not render nodes and are not in the render-class registry.
#pragma once

#include <cstdint>

#include "Zyncomp.h"
#include "graphics/Types.h"

namespace zyn {
using namespace vcl;

// A viewport rectangle in window pixels, y measured from the top. Changes notify nobody.
class TZynRect : public TZynProperty {
    VCL_CLASS(TZynRect, TZynProperty)
public:
    TZynRect() = default;

    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 100;
    int32_t Bottom = 100;

    void SetRect(const TRect& r);
    TRect GetRect() const { return {Left, Top, Right, Bottom}; }
    // Sums and differences are clamped to the 32-bit range rather than overflow.
    int32_t GetWidth() const { return Clamp(int64_t(Right) - Left); }
    void SetWidth(int32_t w) { Right = Clamp(int64_t(Left) + w); }
    int32_t GetHeight() const { return Clamp(int64_t(Bottom) - Top); }
    void SetHeight(int32_t h) { Bottom = Clamp(int64_t(Top) + h); }

    // From another rectangle: the four sides. Other sources are ignored.
    void Assign(TPersistent* Source) override;

private:
    static int32_t Clamp(int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    }
};

class TZynCamera : public TZynTransformed {
    VCL_CLASS(TZynCamera, TZynTransformed)
public:
    explicit TZynCamera(TComponent* AOwner);
    ~TZynCamera() override;

    float ViewNear() const { return FViewNear; }
    float ViewFar() const { return FViewFar; }
    // Accepted only when > 0; other values are ignored silently.
    void SetViewNear(float Value);
    void SetViewFar(float Value);
    TZynRect* Viewport() const { return FViewport.get(); }
    void SetViewport(TZynRect* Value);
    bool EnableViewport = false;
    bool GetEnableViewport() const { return EnableViewport; }
    void SetEnableViewport(bool Value) { EnableViewport = Value; }

    // Viewport, projection (pick matrix in selection and pick passes), inverse camera
    // transformation; captures the viewing matrix. Nothing without a view.
    virtual void Render(TZynCustomView* AView);
    // Loads the projection for a view of Width x Height pixels.
    virtual void Adjust(int32_t Width, int32_t Height) = 0;

    // Places the camera at Position looking at Target, rolled by Roll degrees.
    void LookAt(const TZynMathVector& Position, const TZynMathVector& Target, double Roll);
    // Turns the camera (without moving it) to look along Direction with Side as its x axis.
    void TurnAt(const TZynMathVector& Side, const TZynMathVector& Direction);

    // Other's local point v in scene coordinates, from the matrices captured in the same frame;
    // the zero vector when either has none.
    TZynMathVector ProjectVector(TZynTransformed* Other, const TZynMathVector& v) const;

    // From another camera: ViewNear and ViewFar (plain stores), then the transformation.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

protected:
    float FViewNear = 0.1f;
    float FViewFar = 10.0f;

private:
    std::unique_ptr<TZynRect> FViewport;
};

class TZynPerspectiveCamera : public TZynCamera {
    VCL_CLASS(TZynPerspectiveCamera, TZynCamera)
public:
    explicit TZynPerspectiveCamera(TComponent* AOwner) : TZynCamera(AOwner) {}

    float ViewAngle() const { return FViewAngle; }
    // Degrees of the vertical field of view, accepted in 0..180.
    void SetViewAngle(float Value);

    void Adjust(int32_t Width, int32_t Height) override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

private:
    float FViewAngle = 45.0f;
};

class TZynOrthographicCamera : public TZynCamera {
    VCL_CLASS(TZynOrthographicCamera, TZynCamera)
public:
    explicit TZynOrthographicCamera(TComponent* AOwner) : TZynCamera(AOwner) {}

    float ViewWidth() const { return FViewWidth; }
    float ViewHeight() const { return FViewHeight; }
    // Accepted when >= 0.
    void SetViewWidth(float Value);
    void SetViewHeight(float Value);

    // The visible height is ViewHeight; the width follows the view's aspect ratio.
    void Adjust(int32_t Width, int32_t Height) override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;

private:
    float FViewWidth = 2.0f;
    float FViewHeight = 2.0f;
};

} // namespace zyn
