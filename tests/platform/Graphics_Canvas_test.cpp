// TCanvas on a bitmap: fills, outlines, lines, pixels, text and drawing other graphics.
#include <gtest/gtest.h>

#include "graphics/Graphics.h"

using namespace vcl;

namespace {

// A 24-bit bitmap of the given size filled with one colour.
void Prepare(TBitmap& b, int32_t w, int32_t h, TColor fill = clWhite) {
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    // This leaves the canvas brush set to fill, so tests that draw later set their own brush
    // colour first.
    b.Canvas()->Brush()->SetColor(fill);
    b.Canvas()->FillRect(Rect(0, 0, w, h));
}

// Reads each pixel through the canvas. r is half-open, with Right and Bottom excluded, so Rect(0,
// 0, 10, 10) checks exactly 100 pixels.
int CountColor(TBitmap& b, TColor c, const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += b.Canvas()->Pixels(x, y) == c;
    return n;
}

} // namespace

TEST(Canvas, FillRectCoversExactlyTheRectangleAndClips) {
    TBitmap b;
    Prepare(b, 10, 10);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(2, 3, 5, 7));
    // Rect(2, 3, 5, 7) covers columns 2 to 4 and rows 3 to 6, which is 3 x 4 = 12 pixels.
    EXPECT_EQ(CountColor(b, clRed, Rect(0, 0, 10, 10)), 3 * 4);
    EXPECT_EQ(c->Pixels(2, 3), clRed);
    EXPECT_EQ(c->Pixels(5, 3), clWhite) << "the right edge is excluded";
    // Bounds far outside the bitmap, up to INT32_MAX, must be clipped to the 10 x 10 area; only
    // row 0 is inside the rectangle, so exactly that row turns red.
    c->FillRect(Rect(-100, -100, INT32_MAX, 1));
    EXPECT_EQ(CountColor(b, clRed, Rect(0, 0, 10, 1)), 10);
    // bsClear is set first so that the next line can show SetColor switching the style back.
    c->Brush()->SetStyle(bsClear);
    c->Brush()->SetColor(clBlue);
    EXPECT_EQ(c->Brush()->Style(), bsSolid) << "choosing a colour makes the brush solid again";
}

TEST(Canvas, PixelsOutsideTheBitmap) {
    TBitmap b;
    Prepare(b, 2, 2);
    // Reads outside the bitmap, on either side, return -1 instead of a colour.
    EXPECT_EQ(b.Canvas()->Pixels(2, 0), -1);
    EXPECT_EQ(b.Canvas()->Pixels(0, -1), -1);
    b.Canvas()->SetPixels(5, 5, clRed);  // nothing happens
    b.Canvas()->SetPixels(1, 1, clRed);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
}

TEST(Canvas, RectangleFillsWithTheBrushAndOutlinesWithThePen) {
    TBitmap b;
    Prepare(b, 10, 10);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clLime);
    c->Pen()->SetColor(clBlue);
    // The pen outlines columns and rows 1 to 5 and the brush fills the inside; column and row 6
    // stay untouched, as with FillRect's excluded edge.
    c->Rectangle(1, 1, 6, 6);
    EXPECT_EQ(c->Pixels(1, 1), clBlue);
    EXPECT_EQ(c->Pixels(5, 5), clBlue);
    EXPECT_EQ(c->Pixels(3, 3), clLime);
    EXPECT_EQ(c->Pixels(6, 6), clWhite);
    // Drawn one pixel beyond every side, as a label's background is: only the brush shows.
    c->Brush()->SetColor(clYellow);
    // The outline falls on -1 and 10, just outside the bitmap, so all 100 visible pixels take the
    // brush colour.
    c->Rectangle(-1, -1, 11, 11);
    EXPECT_EQ(CountColor(b, clYellow, Rect(0, 0, 10, 10)), 100);
}

TEST(Canvas, LineToStopsBeforeTheEndPoint) {
    TBitmap b;
    Prepare(b, 10, 10);
    TCanvas* c = b.Canvas();
    c->MoveTo(0, 0);
    // From (0,0) to (5,5) this sets (0,0) through (4,4), five pixels in the default black pen, and
    // leaves the pen position at (5,5).
    c->LineTo(5, 5);
    EXPECT_EQ(CountColor(b, clBlack, Rect(0, 0, 10, 10)), 5);
    EXPECT_EQ(c->Pixels(4, 4), clBlack);
    EXPECT_EQ(c->Pixels(5, 5), clWhite);
    EXPECT_EQ(c->PenPos(), Point(5, 5));
    // A line from far outside ends in bounded time and draws only its visible part.
    c->MoveTo(INT32_MIN, 2);
    c->LineTo(INT32_MAX, 2);
    EXPECT_EQ(CountColor(b, clBlack, Rect(0, 2, 10, 3)), 10);
}

TEST(Canvas, TextOutDrawsInTheFontColourInsideItsExtent) {
    TBitmap b;
    Prepare(b, 120, 40);
    TCanvas* c = b.Canvas();
    c->Font()->SetName("DejaVu Sans");
    // A negative height asks for a character height of 16 pixels.
    c->Font()->SetHeight(-16);
    c->Font()->SetColor(clRed);
    c->Brush()->SetColor(clBlue);
    // The extent is measured with the same font before drawing, so the checks below can bound the
    // text's cell exactly.
    const TSize extent = c->TextExtent("Hello");
    ASSERT_GT(extent.cx, 10);
    ASSERT_GT(extent.cy, 10);
    EXPECT_EQ(c->TextWidth("Hello"), extent.cx);
    EXPECT_GT(c->TextWidth("Hello, world"), extent.cx);
    EXPECT_EQ(c->TextWidth(""), 0);

    c->TextOut(5, 5, "Hello");
    const TRect cell = Rect(5, 5, 5 + extent.cx, 5 + extent.cy);
    const int ink = CountColor(b, clRed, cell);
    EXPECT_GT(ink, 20);
    // Every pixel of the cell is either red or blue, so glyph edges are not blended and the brush
    // fills the whole cell behind the text.
    EXPECT_EQ(ink + CountColor(b, clBlue, cell), extent.cx * extent.cy)
        << "text pixels are exactly the font colour, the rest of the cell the brush";
    EXPECT_EQ(CountColor(b, clRed, Rect(0, 0, 120, 40)), ink) << "nothing outside the cell";
    // TextOut advances the pen along x by the text's width and leaves y unchanged.
    EXPECT_EQ(c->PenPos(), Point(5 + extent.cx, 5));

    c->Brush()->SetStyle(bsClear);
    // With a clear brush and a start left of the bitmap, the text is clipped on both sides; the
    // test only requires that the call returns.
    c->TextOut(-3, 30, "\x80\xe9 clipped text that runs off the bitmap");  // code page 1252
}

TEST(Canvas, BoldTextIsWider) {
    TBitmap b;
    Prepare(b, 10, 10);
    TCanvas* c = b.Canvas();
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetHeight(-20);
    // The width is measured before and after SetStyle on the same canvas font, so a style change
    // must reach later measuring.
    const int32_t regular = c->TextWidth("WWWW");
    c->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_GT(c->TextWidth("WWWW"), regular);
}

TEST(Canvas, DrawAndStretchDrawCopyAnotherBitmap) {
    TBitmap src;
    Prepare(src, 2, 2, clRed);
    src.Canvas()->SetPixels(1, 1, clBlue);
    TBitmap dst;
    Prepare(dst, 8, 8);
    // Draw copies src unscaled with its top-left corner at (3,3), so the 2 x 2 image covers (3,3)
    // to (4,4).
    dst.Canvas()->Draw(3, 3, &src);
    EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);
    EXPECT_EQ(dst.Canvas()->Pixels(4, 4), clBlue);
    EXPECT_EQ(dst.Canvas()->Pixels(5, 5), clWhite);

    // Stretching 2 x 2 to 8 x 8 makes each source pixel a 4 x 4 block, so the blue pixel becomes
    // the 16 pixels from (4,4) to (7,7).
    dst.Canvas()->StretchDraw(Rect(0, 0, 8, 8), &src);
    EXPECT_EQ(CountColor(dst, clBlue, Rect(0, 0, 8, 8)), 16);
    EXPECT_EQ(dst.Canvas()->Pixels(7, 7), clBlue);
    EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);

    // This copies the blue bottom-right quarter onto the top-left quarter of the same canvas; the
    // two areas do not overlap.
    dst.Canvas()->CopyRect(Rect(0, 0, 4, 4), dst.Canvas(), Rect(4, 4, 8, 8));  // onto itself
    EXPECT_EQ(CountColor(dst, clBlue, Rect(0, 0, 4, 4)), 16);
    // A null graphic is accepted and draws nothing.
    dst.Canvas()->Draw(0, 0, nullptr);
}
