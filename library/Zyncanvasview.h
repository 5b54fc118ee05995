// The canvas view and its 2D canvas. TZynCanvasView sits between the view contract and the
// concrete view: it owns the canvas and maps window pixels into the coordinates the canvas
// draws in. TZynCanvas draws overlay graphics with OpenGL into the frame being rendered, in
// window pixels (origin top left, y downwards); every call saves the OpenGL state, draws at once
// and restores what it found. TZynPen, TZynBrush and TZynFont are its drawing attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/Font.h"
#include "graphics/Types.h"
#include "Zynclass.h"
#include "Zyncustomview.h"

namespace zyn {
using namespace vcl;

class TZynCanvas;

class TZynCanvasView : public TZynCustomView {
    VCL_CLASS(TZynCanvasView, TZynCustomView)
public:
    explicit TZynCanvasView(TComponent* AOwner);
    ~TZynCanvasView() override;

    TZynCanvas* Canvas() const override { return FCanvas.get(); }

    // Window pixel (x, y from the top) to normalized device coordinates over the control.
    virtual TZynMathVector GDITo3D(double x, double y, double z);
    // Window pixel to OpenGL window coordinates (origin bottom left).
    virtual TZynMathVector GDITo3D(double x, double y);

private:
    std::unique_ptr<TZynCanvas> FCanvas;
};

// Line attributes. Fields are set directly; Alpha only through SetAlpha (0..1).
class TZynPen : public TZynProperty {
    VCL_CLASS(TZynPen, TZynProperty)
public:
    TZynPen() = default;

    int32_t Color = 0xFFFFFF;
    float Alpha = 1.0f;
    TZynLineStipple Style = lsSolid;
    float Width = 1.0f;
    int32_t StippleOffset = 0;  // left rotation of the pattern; low four bits count
    int32_t StippleFactor = 0;

    void SetAlpha(float Value);
    void DefineProperties(TFiler* Filer) override;
};

// Fill attributes.
class TZynBrush : public TZynProperty {
    VCL_CLASS(TZynBrush, TZynProperty)
public:
    TZynBrush() = default;

    int32_t Color = 0xFFFFFF;
    float Alpha = 1.0f;

    void SetAlpha(float Value);
    void DefineProperties(TFiler* Filer) override;
};

// A font with an alpha and the display lists of its bitmap glyphs (character codes 0..255,
// code page 1252). The lists live in the share group of all views; any change of the font drops
// them and the next text builds them again.
class TZynFont : public TFont {
    VCL_CLASS(TZynFont, TFont)
public:
    TZynFont();
    ~TZynFont() override;

    float Alpha() const { return FAlpha; }
    void SetAlpha(float Value);  // ignored outside 0..1, notifies nobody

    int32_t ListBase = -1;  // first of 256 glyph lists, -1 when none

    // Deletes the glyph lists through a context of the share group (also after the view).
    void Reset();
    // The glyph lists, built on first use from the font selected into DC; -1 when they cannot
    // be built.
    int32_t GetListBase(gl::HDC DC);

    void DefineProperties(TFiler* Filer) override;

protected:
    void Changed() override;

private:
    float FAlpha = 1.0f;
};

struct TPointDouble {
    double x = 0;
    double y = 0;
};
inline TPointDouble PointDouble(double x, double y) { return {x, y}; }

// Sign of the turn a -> b -> c: 1, -1 or 0.
int32_t TurnDirection(const TPointDouble& a, const TPointDouble& b, const TPointDouble& c);

// The points of an ellipse, arc or pie inscribed in Rect (angles in degrees, 0 at the bottom
// middle, 90 at the right). Empty when nothing is to be drawn. Never more than
// MaxEllipsePoints arc points, whatever the rectangle's size or the segment count.
constexpr int MaxEllipsePoints = 4096;
std::vector<TPointDouble> EllipsePoints(const TRect& Rect, double Start, double Angle,
                                        int32_t Segments);

class TZynCanvas : public TObject {
    VCL_CLASS(TZynCanvas, TObject)
public:
    explicit TZynCanvas(TZynCanvasView* AView);
    ~TZynCanvas() override;
    TZynCanvas(const TZynCanvas&) = delete;
    TZynCanvas& operator=(const TZynCanvas&) = delete;

    TZynCanvasView* View = nullptr;
    TZynTransparencyMode Transparency = tmNone;
    bool Antialiasing = false;
    TPoint PenPos{0, 0};
    TZynPen* Pen() const { return FPen.get(); }
    TZynBrush* Brush() const { return FBrush.get(); }
    TZynFont* Font() const { return FFont.get(); }
    TZynTransformation* Transformation() const { return FTransformation.get(); }
    TZynColor* DefaultColor() const { return FDefaultColor.get(); }

    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    // The closed polygon of Points[0..High], filled with the brush, outlined with the pen.
    void Polygon(const TPointDouble* Points, int32_t High);
    void Rectangle(const TRect& R);
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    void DrawFocusRect(const TRect& R);
    virtual void Ellipse(const TRect& Rect, double Start, double Angle, int32_t Segments);
    virtual void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    virtual void Ellipse(const TRect& Rect);
    virtual void DrawTexture(int32_t X, int32_t Y, TComponent* Texture);
    virtual void DrawTexture(const TRect& Dest, TComponent* Texture, const TRect& Src);
    virtual void TextOut(int32_t X, int32_t Y, const std::string& Text);
    virtual void TextOutA(int32_t X, int32_t Y, const std::string& Text);

    // State bracket around every operation.
    void SetAttribs();
    void ResetAttribs();
    void ExecuteTransparency();
    void ExecuteAntialiasing(bool On);
    void ExecutePenAttribs(bool On);
    void ExecuteBrushAttribs(bool On);
    void ExecuteFontAttribs(bool On);
    void DrawGLPoly(unsigned Mode, const TPointDouble* Points, int32_t High, bool Transform);
    void DrawGLPoly4(unsigned Mode, const TPointDouble* Points, int32_t High,
                     const TPointDouble* TexCoords, int32_t TexHigh, bool Transform);

private:
    void SetColor(int32_t Color, float Alpha);
    void SetDefaultColor();
    void ApplyTransform(const TZynMathVector& V0);
    void WidePolygon(const TPointDouble* Points, int32_t High);

    std::unique_ptr<TZynPen> FPen;
    std::unique_ptr<TZynBrush> FBrush;
    std::unique_ptr<TZynFont> FFont;
    std::unique_ptr<TZynTransformation> FTransformation;
    std::unique_ptr<TZynColor> FDefaultColor;
};

} // namespace zyn
