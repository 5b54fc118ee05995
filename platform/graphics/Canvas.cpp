/*
 * TPen and TBrush hold drawing attributes and fire Changed only when a value actually differs,
 * except on Assign. TCanvas draws onto the TBitmap it was built for through the bitmap's PutPixel,
 * which raises no event. Drawing methods do their pixel work in the private helpers (Fill,
 * FrameBand, PenDot, StretchCopy, PutPixel) and then call Changed, which fires the canvas's
 * OnChange and then the bitmap's Changed. Rectangles are normalised and clipped to the bitmap,
 * with 64-bit or saturated arithmetic where edges could overflow.
 */
#include "graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/FontRaster.h"

namespace vcl {

namespace {
std::vector<std::string> PenStyleNames() {
    return {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
}
std::vector<std::string> BrushStyleNames() {
    return {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
            "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
}
} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TPen, TPersistent, [](TPropertyBuilder<TPen>& p) {
    p.Integer("Color", &TPen::Color, &TPen::SetColor, clBlack);
    p.Enum("Style", &TPen::Style, &TPen::SetStyle, PenStyleNames(), psSolid);
    p.Integer("Width", &TPen::Width, &TPen::SetWidth, 1);
})
VCL_IMPLEMENT_CLASS_PROPS(TBrush, TPersistent, [](TPropertyBuilder<TBrush>& p) {
    p.Integer("Color", &TBrush::Color, &TBrush::SetColor, clWhite);
    p.Enum("Style", &TBrush::Style, &TBrush::SetStyle, BrushStyleNames(), bsSolid);
})
VCL_IMPLEMENT_CLASS(TCanvas, TPersistent)

void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int32_t Value) {
    // Widths below 1 become 1, so 0 or -5 set width 1, with no event if that is already the width.
    Value = std::max<int32_t>(1, Value);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TPen::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TPen*>(Source);
    if (!other) return TPersistent::Assign(Source);
    FColor = other->FColor;
    FWidth = other->FWidth;
    FStyle = other->FStyle;
    // Assign fires Changed even when nothing differs.
    Changed();
}

void TBrush::SetColor(TColor Value) {
    // A clear brush given a colour turns bsSolid and fires, even when the colour is the same.
    if (Value == FColor && FStyle != bsClear) return;
    FColor = Value;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TBrush::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TBrush*>(Source);
    if (!other) return TPersistent::Assign(Source);
    FColor = other->FColor;
    FStyle = other->FStyle;
    Changed();
}

// The bitmap is not owned; a null one turns pixel writes and reads into no-ops.
TCanvas::TCanvas(TBitmap* Bitmap)
    : FBitmap(Bitmap), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() = default;

// The canvas's own listeners are told before the bitmap passes the change on.
void TCanvas::Changed() {
    OnChange(this);
    if (FBitmap) FBitmap->Changed(FBitmap);
}

void TCanvas::PutPixel(int32_t X, int32_t Y, TColor Color) {
    if (FBitmap) FBitmap->PutPixel(X, Y, Color);
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const { return FBitmap ? FBitmap->GetPixel(X, Y) : -1; }

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
    // Out-of-range pixels return before any event fires.
    if (!FBitmap || X < 0 || Y < 0 || X >= FBitmap->Width() || Y >= FBitmap->Height()) return;
    PutPixel(X, Y, Color);
    Changed();
}

// Reversed rectangles are normalised and clipped, with right and bottom excluded: Rect(5, 5, -3,
// 2) on a 10 x 10 bitmap fills x 0..4, y 2..4. No event; callers fire it.
void TCanvas::Fill(const TRect& R, TColor Color) {
    if (!FBitmap) return;
    const int32_t left = std::max<int32_t>(std::min(R.Left, R.Right), 0);
    const int32_t right = std::min<int32_t>(std::max(R.Left, R.Right), FBitmap->Width());
    const int32_t top = std::max<int32_t>(std::min(R.Top, R.Bottom), 0);
    const int32_t bottom = std::min<int32_t>(std::max(R.Top, R.Bottom), FBitmap->Height());
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) PutPixel(x, y, Color);
}

void TCanvas::FillRect(const TRect& R) {
    // A clear brush draws nothing and fires no event.
    if (FBrush->Style() == bsClear) return;
    Fill(R, FBrush->Color());
    Changed();
}

namespace {

// Clamps to the int32 range so edges near the limits do not wrap.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

// Four bands of width W inside R (top, bottom, left, right), corners painted twice; Rect(0, 0, 10,
// 6) with W 2 paints rows 0-1 and 4-5 and columns 0-1 and 8-9. When W passes half the size the
// bands cover everything.
void TCanvas::FrameBand(const TRect& R, int32_t W, TColor Color) {
    const int64_t l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
    Fill(Rect(R.Left, R.Top, R.Right, Sat(t + W)), Color);
    Fill(Rect(R.Left, Sat(b - W), R.Right, R.Bottom), Color);
    Fill(Rect(R.Left, R.Top, Sat(l + W), R.Bottom), Color);
    Fill(Rect(Sat(r - W), R.Top, R.Right, R.Bottom), Color);
}

void TCanvas::FrameRect(const TRect& R) {
    // Uses the brush colour at width 1, and draws even when the brush is clear.
    FrameBand(R, 1, FBrush->Color());
    Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    // Corners are sorted, and the fill comes first so the outline lies on top of it.
    const TRect r = Rect(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
    if (FBrush->Style() != bsClear) Fill(r, FBrush->Color());
    // The outline lies inside the rectangle, as wide as the pen.
    if (FPen->Style() != psClear) FrameBand(r, FPen->Width(), FPen->Color());
    Changed();
}

void TCanvas::PenDot(int32_t X, int32_t Y) {
    const int32_t w = FPen->Width();
    // Width 1 plots one pixel.
    if (w <= 1) return PutPixel(X, Y, FPen->Color());
    // Wider pens paint a w x w square: w 3 at X 10 covers 9..11, and w 4 covers 8..11, one pixel
    // more to the left and top.
    const int32_t half = w / 2;
    Fill(Rect(X - half, Y - half, X - half + w, Y - half + w), FPen->Color());
}

namespace {

// Liang-Barsky: clips the segment a-b to the box; false when nothing of it is inside.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, double minX, double minY,
                 double maxX, double maxY) {
    // t0 and t1 bound the kept part of a to b; p is the step toward each edge and q the room
    // inside it, so p 0 with negative q is parallel and outside. Example: a (-10, 5), b (10, 5) in
    // a 0..20 box gives t0 0.5, moving a to (0, 5).
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - minX, maxX - ax, ay - minY, maxY - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double sx = ax, sy = ay;
    ax = sx + t0 * dx; ay = sy + t0 * dy;
    bx = sx + t1 * dx; by = sy + t1 * dy;
    return true;
}

} // namespace

void TCanvas::LineTo(int32_t X, int32_t Y) {
    if (FPen->Style() != psClear && FBitmap) {
        // Clip to the bitmap (widened by the pen), then Bresenham up to, but not including,
        // the end point when it lies inside.
        const double margin = FPen->Width() + 1;
        double ax = FPenPos.x, ay = FPenPos.y, bx = X, by = Y;
        if (ClipSegment(ax, ay, bx, by, -margin, -margin, FBitmap->Width() + margin,
                        FBitmap->Height() + margin)) {
            int64_t x = std::llround(ax), y = std::llround(ay);
            const int64_t ex = std::llround(bx), ey = std::llround(by);
            // Only the real target is left unpainted; when clipping cut the segment short, its
            // last point is painted.
            const bool endIsTarget = ex == X && ey == Y;
            // dy is negative so err combines both axes; each step moves x, y or both.
            const int64_t dx = std::llabs(ex - x), dy = -std::llabs(ey - y);
            const int64_t sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
            int64_t err = dx + dy;
            for (;;) {
                const bool atEnd = x == ex && y == ey;
                if (atEnd && endIsTarget) break;
                PenDot(static_cast<int32_t>(x), static_cast<int32_t>(y));
                if (atEnd) break;
                const int64_t e2 = 2 * err;
                if (e2 >= dy) { err += dy; x += sx; }
                if (e2 <= dx) { err += dx; y += sy; }
            }
            // Changed fires only when the segment reached the clip box; the pen position moves in
            // every case, even with a clear pen.
            Changed();
        }
    }
    FPenPos = Point(X, Y);
}

TSize TCanvas::TextExtent(const std::string& Text) const {
    const fontraster::TextMetrics m = fontraster::MeasureText(FFont->Description(), Text);
    return TSize{m.width, m.height};
}

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    const TFontDescription font = FFont->Description();
    const fontraster::TextMetrics m = fontraster::MeasureText(font, Text);
    // The background box is the text's measured size, clamped at INT32_MAX.
    if (FBrush->Style() != bsClear)
        Fill(Rect(X, Y, static_cast<int32_t>(std::min<int64_t>(int64_t(X) + m.width, INT32_MAX)),
                  static_cast<int32_t>(std::min<int64_t>(int64_t(Y) + m.height, INT32_MAX))),
             FBrush->Color());
    // The callback captures nothing and gets the canvas and font colour through the context
    // pointer.
    struct Target { TCanvas* canvas; TColor color; } target{this, FFont->Color()};
    fontraster::RenderText(font, FFont->Style().Contains(fsUnderline), FFont->Style().Contains(fsStrikeOut),
                           Text, X, Y,
                           [](void* context, int32_t x, int32_t y) {
                               auto* t = static_cast<Target*>(context);
                               t->canvas->PutPixel(x, y, t->color);
                           },
                           &target);
    // The pen position moves to the end of the text on the same Y.
    FPenPos = Point(static_cast<int32_t>(std::min<int64_t>(int64_t(X) + m.width, INT32_MAX)), Y);
    Changed();
}

// Each destination pixel inside both Dest and the bitmap takes the source pixel under its centre.
// Signed widths let reversed rectangles mirror the picture. No event here; callers fire it.
void TCanvas::StretchCopy(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect) {
    if (!FBitmap) return;
    const int64_t dl = Dest.Left, dt = Dest.Top;
    const int64_t dw = int64_t(Dest.Right) - dl, dh = int64_t(Dest.Bottom) - dt;
    const int64_t sl = SourceRect.Left, st = SourceRect.Top;
    const int64_t sw = int64_t(SourceRect.Right) - sl, sh = int64_t(SourceRect.Bottom) - st;
    if (dw == 0 || dh == 0) return;
    const int64_t left = std::max<int64_t>(std::min(dl, dl + dw), 0);
    const int64_t right = std::min<int64_t>(std::max(dl, dl + dw), FBitmap->Width());
    const int64_t top = std::max<int64_t>(std::min(dt, dt + dh), 0);
    const int64_t bottom = std::min<int64_t>(std::max(dt, dt + dh), FBitmap->Height());
    // Drawing a bitmap onto itself reads from a copy.
    TBitmap copy;
    const TBitmap* from = &Source;
    // Copying first keeps reads on the original pixels when source and target overlap.
    if (&Source == FBitmap) {
        copy.Assign(const_cast<TBitmap*>(&Source));
        from = &copy;
    }
    for (int64_t y = top; y < bottom; ++y) {
        // Centre of the destination pixel mapped into the source rectangle.
        const int64_t sy = st + ((2 * (y - dt) + 1) * sh) / (2 * dh);
        for (int64_t x = left; x < right; ++x) {
            const int64_t sx = sl + ((2 * (x - dl) + 1) * sw) / (2 * dw);
            // Points outside the source bitmap leave the destination pixel unchanged.
            if (sx < 0 || sy < 0 || sx >= from->Width() || sy >= from->Height()) continue;
            PutPixel(static_cast<int32_t>(x), static_cast<int32_t>(y),
                     from->GetPixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // Drawn at natural size, with right and bottom edges clamped to int32.
    StretchDraw(Rect(X, Y, clamp(int64_t(X) + Graphic->Width()), clamp(int64_t(Y) + Graphic->Height())), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    // The graphic's own Draw does the pixel work; Changed fires once afterwards.
    Graphic->Draw(this, R);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas || !Canvas->FBitmap) return;
    // The source canvas's bitmap is scaled from Source into Dest.
    StretchCopy(Dest, *Canvas->FBitmap, Source);
    Changed();
}

} // namespace vcl
