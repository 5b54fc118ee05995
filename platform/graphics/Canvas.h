// TCanvas on a bitmap: pen, brush and font, and the drawing operations the library needs:
// FillRect, Rectangle, MoveTo/LineTo, TextOut with TextWidth/TextHeight, Pixels, Draw,
// StretchDraw and CopyRect. Rectangles exclude their right and bottom edges; everything is
// clipped to the bitmap. Every operation that changes pixels fires the bitmap's OnChange.
#pragma once

#include <memory>
#include <string>

#include "classes/Events.h"
#include "classes/Persistent.h"
#include "graphics/Colors.h"
#include "graphics/Font.h"
#include "graphics/Types.h"

namespace vcl {

class TBitmap;
class TGraphic;

// Pen styles: every style but psClear draws a solid line here.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Brush styles: bsClear fills nothing; the hatch styles fill solid here.
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen : public TPersistent {
    VCL_CLASS(TPen, TPersistent)
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);  // values below 1 become 1
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed() { OnChange(this); }
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
};

class TBrush : public TPersistent {
    VCL_CLASS(TBrush, TPersistent)
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);  // a brush that was bsClear becomes bsSolid
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed() { OnChange(this); }
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas, TPersistent)
public:
    explicit TCanvas(TBitmap* Bitmap);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen* Pen() { return FPen.get(); }
    TBrush* Brush() { return FBrush.get(); }
    TFont* Font() { return FFont.get(); }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TBitmap* Bitmap() const { return FBitmap; }

    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { FPenPos = Value; }

    // Pixels[X][Y]: the colour, -1 outside the bitmap; setting outside it does nothing.
    TColor Pixels(int32_t X, int32_t Y) const;
    void SetPixels(int32_t X, int32_t Y, TColor Color);

    void FillRect(const TRect& R);           // the brush over R
    void FrameRect(const TRect& R);          // a one-pixel frame in the brush colour
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);  // brush inside, pen outline
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void MoveTo(int32_t X, int32_t Y) { FPenPos = Point(X, Y); }
    void LineTo(int32_t X, int32_t Y);       // the end point itself is not drawn

    // The text with the top left of its cell at (X, Y); the cell is filled with the brush
    // first unless the brush is bsClear. The pen position moves to the end of the text.
    void TextOut(int32_t X, int32_t Y, const std::string& Text);
    TSize TextExtent(const std::string& Text) const;
    int32_t TextWidth(const std::string& Text) const { return TextExtent(Text).cx; }
    int32_t TextHeight(const std::string& Text) const { return TextExtent(Text).cy; }

    void Draw(int32_t X, int32_t Y, TGraphic* Graphic);       // at its own size
    void StretchDraw(const TRect& R, TGraphic* Graphic);      // scaled into R
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);

    // Copies Source of a bitmap scaled (nearest pixel) into Dest of this canvas; no event.
    void StretchCopy(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect);

    TNotifyEvent OnChange;

private:
    void Changed();
    void Fill(const TRect& R, TColor Color);  // clipped, no event
    void PutPixel(int32_t X, int32_t Y, TColor Color);
    void PenDot(int32_t X, int32_t Y);
    void FrameBand(const TRect& R, int32_t W, TColor Color);  // a frame W pixels wide inside R

    TBitmap* FBitmap;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    TPoint FPenPos;
};

} // namespace vcl
