// The canvas view, pen, brush and font, and the 2D canvas drawing into a headless view's frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "graphics/Canvas.h"
#include "support/ViewFixture.h"
#include "Zyntex.h"

using namespace zyn;
using namespace vcl;
using zyntest::kBlack;
using zyntest::kBlue;
using zyntest::kRed;
using zyntest::Near;
using zyntest::Rgba;

namespace {

// A component that publishes a TZynFont as an object property, so a form writer and reader can
// stream the font's values.
class TFontHolder : public TComponent {
    VCL_CLASS(TFontHolder, TComponent)
public:
    explicit TFontHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TZynFont* Font() const { return FFont.get(); }

private:
    // The holder owns its font for its whole lifetime.
    std::unique_ptr<TZynFont> FFont = std::make_unique<TZynFont>();
};

// Reads one integer of GL state, and returns 0 if the query writes nothing.
GLint GetInt(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

} // namespace

// Registering the Font property is what makes the writer emit nested entries such as Font.Alpha.
VCL_IMPLEMENT_CLASS_PROPS(TFontHolder, TComponent, [](TPropertyBuilder<TFontHolder>& p) {
    p.Object("Font", &TFontHolder::Font, TZynFont::StaticClass());
})

namespace {

TEST(CanvasView, GDITo3DOnA400x250View) {
    TZynView view(nullptr);
    // With three arguments the pixel corners map to normalised coordinates with y flipped: (0, 0)
    // becomes (-1, 1) and (400, 250) becomes (1, -1), so the default view is 400 by 250.
    const TZynMathVector a = view.GDITo3D(0, 0, 0), b = view.GDITo3D(400, 250, 0);
    EXPECT_DOUBLE_EQ(a.x, -1);
    EXPECT_DOUBLE_EQ(a.y, 1);
    EXPECT_DOUBLE_EQ(b.x, 1);
    EXPECT_DOUBLE_EQ(b.y, -1);
    // With two arguments the result stays in pixels with only y flipped: 250 - 20 = 230.
    const TZynMathVector c = view.GDITo3D(10, 20);
    EXPECT_DOUBLE_EQ(c.x, 10);
    EXPECT_DOUBLE_EQ(c.y, 230);
    EXPECT_DOUBLE_EQ(c.z, 0);
    ASSERT_NE(view.Canvas(), nullptr);
    // The view's canvas points back at the view it draws into.
    EXPECT_EQ(view.Canvas()->View, &view);
}

TEST(CanvasAttributes, AlphaAcceptsOnlyTheUnitRange) {
    TZynPen pen;
    TZynBrush brush;
    TZynFont font;
    // Each lambda sets the alpha and reads it back, so one loop checks all three classes.
    const std::function<float(float)> setters[] = {
        [&](float v) { pen.SetAlpha(v); return pen.Alpha; },
        [&](float v) { brush.SetAlpha(v); return brush.Alpha; },
        [&](float v) { font.SetAlpha(v); return font.Alpha(); },
    };
    for (const auto& set : setters) {
        // Values outside 0..1, NaN included, are refused and keep the previous 0.5, while both
        // ends of the range are accepted.
        EXPECT_EQ(set(0.5f), 0.5f);
        EXPECT_EQ(set(1.5f), 0.5f);
        EXPECT_EQ(set(-0.1f), 0.5f);
        EXPECT_EQ(set(NAN), 0.5f);
        EXPECT_EQ(set(0.0f), 0.0f);
        EXPECT_EQ(set(1.0f), 1.0f);
    }
    EXPECT_EQ(font.Color(), 0xFFFFFF);
    // A ListBase of -1 means no glyph lists are built yet, as the text test shows.
    EXPECT_EQ(font.ListBase, -1);
    EXPECT_EQ(pen.Style, lsSolid);
}

TEST(CanvasAttributes, ZeroFontAlphaSurvivesFormStreaming) {
    TFontHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Font()->SetAlpha(0);
    TWriter writer;
    writer.WriteRootComponent(&holder);
    const std::string text = writer.Text();
    // Zero is written out explicitly, so reading it back must give 0 rather than a default.
    EXPECT_NE(text.find("Font.Alpha = 0"), std::string::npos) << text;
    TFontHolder back(nullptr);
    TReader reader(text);
    reader.ReadRootComponent(&back);
    EXPECT_EQ(back.Font()->Alpha(), 0.0f);
}

TEST(CanvasEllipse, PointsStepsAndClosing) {
    // Full ellipse: step 400 / sqrt(5000), 64 points, no closing point, no centre.
    auto full = EllipsePoints(TRect{0, 0, 100, 50}, 0, 360, 0);
    // sqrt(5000) ≈ 70.71, so the step is about 5.66 degrees, and 360 / 5.66 ≈ 63.6 gives the 64
    // points.
    ASSERT_EQ(full.size(), 64u);
    EXPECT_DOUBLE_EQ(full[0].x, 50);  // angle 0: bottom middle
    EXPECT_DOUBLE_EQ(full[0].y, 50);
    // Pie of 90 degrees in 9 segments: centre, 9 points 10 degrees apart, the end point.
    auto pie = EllipsePoints(TRect{0, 0, 100, 100}, 0, 90, 9);
    ASSERT_EQ(pie.size(), 11u);
    EXPECT_DOUBLE_EQ(pie[0].x, 50);
    EXPECT_DOUBLE_EQ(pie[0].y, 50);
    EXPECT_NEAR(pie[10].x, 100, 1e-9);  // 90 degrees: the right
    EXPECT_NEAR(pie[10].y, 50, 1e-9);
    // A flat rectangle steps by 180 degrees.
    EXPECT_EQ(EllipsePoints(TRect{0, 0, 100, 0}, 0, 360, 0).size(), 2u);
    // Nothing for a non-positive angle or a negative segment count.
    EXPECT_TRUE(EllipsePoints(TRect{0, 0, 10, 10}, 0, 0, 0).empty());
    EXPECT_TRUE(EllipsePoints(TRect{0, 0, 10, 10}, 0, 90, -1).empty());
    EXPECT_TRUE(EllipsePoints(TRect{0, 0, 10, 10}, 0, NAN, 0).empty());
}

TEST(CanvasEllipse, DegenerateInputsStayBounded) {
    // The extra 2 leaves room for the centre and the end point a pie adds, as in the 11-point case
    // above.
    const size_t limit = MaxEllipsePoints + 2;
    struct Case {
        TRect rect;
        double start, angle;
        int32_t segments;
    };
    // The cases cover a reversed side, the whole int range, a huge segment count, a start so large
    // that adding a step no longer changes it, an infinite angle, and a huge angle split into 3
    // segments.
    const Case cases[] = {
        {{100, 0, 0, 50}, 0, 360, 0},                               // one reversed side
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 360, 0},          // huge
        {{0, 0, 100, 100}, 0, 360, INT_MAX},                        // huge segment count
        {{0, 0, 100, 100}, 1e300, 90, 0},                           // start beyond precision
        {{0, 0, 100, 100}, 0, INFINITY, 0},
        {{0, 0, 100, 100}, 0, 1e12, 3},
    };
    for (const Case& c : cases) {
        const auto pts = EllipsePoints(c.rect, c.start, c.angle, c.segments);
        // Whatever the input, the point count stays bounded and every point is finite.
        EXPECT_LE(pts.size(), limit);
        for (const TPointDouble& p : pts) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // The reversed rectangle gets the step of its size: 64 points like the upright one.
    EXPECT_EQ(EllipsePoints(TRect{100, 0, 0, 50}, 0, 360, 0).size(), 64u);
}

class CanvasDraw : public zyntest::ViewFixture {
protected:
    // Draws with the canvas inside one frame.
    void Draw(const std::function<void(TZynCanvas*)>& f) {
        // f is captured by reference, which works because Paint renders the frame before Draw
        // returns.
        view->OnRender = [&](TZynView* v) { f(v->Canvas()); };
        Paint();
    }
    int CountNonBlack(int x0, int y0, int x1, int y1) {
        int n = 0;
        // Pixels are read from the view's context, so it is made current for the reads and
        // released afterwards.
        view->SetCurrent(true);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgba c;
                // GL rows count from the bottom, so canvas row y is ClientHeight - 1 - y.
                glReadPixels(x, view->ClientHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
                // A pixel counts as drawn once it is more than 8 per channel away from black.
                if (!Near(c, kBlack, 8)) ++n;
            }
        view->SetCurrent(false);
        return n;
    }
};

TEST_F(CanvasDraw, FillRectAndFrameRect) {
    Draw([](TZynCanvas* c) {
        // Colours are 0xBBGGRR, so 0x0000FF fills red, as the check at (20, 20) expects.
        c->Brush()->Color = 0x0000FF;
        c->FillRect(TRect{10, 10, 30, 30});
        c->Brush()->Color = 0xFF0000;
        // FrameRect takes its outline colour from the brush.
        c->FrameRect(TRect{100, 100, 120, 120});
    });
    EXPECT_TRUE(Near(PixelAt(20, 20), kRed));
    EXPECT_TRUE(Near(PixelAt(5, 5), kBlack));
    EXPECT_TRUE(Near(PixelAt(31, 31), kBlack));
    // The frame: a one-pixel line round (100,100)-(119,119), the inside empty.
    EXPECT_GT(CountNonBlack(98, 98, 122, 122), 40);
    EXPECT_EQ(CountNonBlack(103, 103, 117, 117), 0);
    EXPECT_TRUE(Near(PixelAt(110, 110), kBlack));
}

TEST_F(CanvasDraw, PolygonMovesWithTheTranslation) {
    for (float dx : {0.0f, 5.0f}) {
        Draw([&](TZynCanvas* c) {
            c->Brush()->Color = 0xFF0000;  // blue fill
            c->Pen()->Color = 0x0000FF;    // red outline
            c->Transformation()->Translation()->SetValues(dx, 0, 0);
            c->Rectangle(100, 100, 140, 140);
        });
        // The blue fill follows the translation, so its centre moves from x = 120 to 125.
        EXPECT_TRUE(Near(PixelAt(120 + int(dx), 120), kBlue)) << dx;
        // With dx = 5, the left outline leaves columns 100..103 and the right outline reaches into
        // 141..145.
        EXPECT_EQ(CountNonBlack(100, 110, 104, 130) == 0, dx == 5.0f) << dx;
        EXPECT_EQ(CountNonBlack(141, 110, 146, 130) > 0, dx == 5.0f) << dx;
    }
}

TEST_F(CanvasDraw, WidePenOutlinesAndEllipses) {
    Draw([](TZynCanvas* c) {
        c->Brush()->Color = 0xFF0000;
        c->Pen()->Color = 0x0000FF;
        // A 4-pixel pen draws a band across the outline, so x = 50 shows the pen's red.
        c->Pen()->Width = 4;
        c->Rectangle(50, 50, 150, 150);
        c->Pen()->Width = 1;
        c->Ellipse(200, 50, 300, 150);
        c->Ellipse(TRect{300, 50, 200, 150});  // reversed: drawn all the same, bounded
        c->Ellipse(TRect{0, 0, 10, 10}, 0, 0, 0);  // nothing
    });
    EXPECT_TRUE(Near(PixelAt(100, 100), kBlue));
    EXPECT_TRUE(Near(PixelAt(50, 100), kRed));  // the band spans the corner line
    EXPECT_TRUE(Near(PixelAt(250, 100), kBlue));
    EXPECT_TRUE(Near(PixelAt(203, 53), kBlack));  // outside the ellipse
    // The zero-angle ellipse leaves its 10 by 10 box black.
    EXPECT_EQ(CountNonBlack(0, 0, 12, 12), 0);
}

TEST_F(CanvasDraw, EveryCallRestoresTheStateItFound) {
    GLint before[4] = {}, after[4] = {};
    bool depthAfter = false;
    int lsDashAfter = -1;
    view->OnRender = [&](TZynView* v) {
        TZynCanvas* c = v->Canvas();
        // Depth test off and lighting on beforehand show which state the canvas resets and which
        // it keeps: depth test is on afterwards, and lighting is still on.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glMatrixMode(GL_MODELVIEW);
        // Equal stack depths before and after show that every push inside the canvas calls is
        // matched by a pop.
        before[0] = GetInt(GL_MODELVIEW_STACK_DEPTH);
        before[1] = GetInt(GL_PROJECTION_STACK_DEPTH);
        before[2] = GetInt(GL_ATTRIB_STACK_DEPTH);
        c->Pen()->Style = lsDot;
        c->MoveTo(0, 0);
        c->LineTo(50, 50);
        c->DrawFocusRect(TRect{5, 5, 40, 40});
        c->FillRect(TRect{60, 60, 70, 70});
        c->TextOut(10, 200, "Abc");
        // A null texture must be accepted without disturbing the state.
        c->DrawTexture(0, 0, nullptr);
        after[0] = GetInt(GL_MODELVIEW_STACK_DEPTH);
        after[1] = GetInt(GL_PROJECTION_STACK_DEPTH);
        after[2] = GetInt(GL_ATTRIB_STACK_DEPTH);
        after[3] = GetInt(GL_MATRIX_MODE);
        depthAfter = glIsEnabled(GL_DEPTH_TEST);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        // The pen style set before the calls must still be lsDot afterwards.
        lsDashAfter = c->Pen()->Style;
        // LineTo leaves the pen at its end point.
        EXPECT_EQ(c->PenPos, (TPoint{50, 50}));
    };
    Paint();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(before[2], after[2]);
    EXPECT_EQ(after[3], GL_MODELVIEW);
    EXPECT_TRUE(depthAfter);  // on after every canvas call
    EXPECT_EQ(lsDashAfter, lsDot);
    // The dotted line from (0, 0) to (50, 50) must still reach the frame.
    EXPECT_GT(CountNonBlack(0, 0, 60, 60), 0);
}

TEST_F(CanvasDraw, BlendFunctionsOfTransparencyAndSmoothing) {
    struct Case {
        TZynTransparencyMode mode;
        bool antialiasing, smoothCall;
        bool blend;
        GLint src, dst;
    };
    const Case cases[] = {
        {tmAddAlpha, true, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // LineTo
        {tmAddAlpha, true, false, true, GL_SRC_ALPHA, GL_ONE},                 // FillRect
        {tmAlpha, false, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {tmAddColor, false, false, true, GL_DST_COLOR, GL_SRC_COLOR},
        {tmSubColor, false, false, true, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
        {tmNone, false, false, false, -1, -1},
    };
    for (const Case& k : cases) {
        // k is captured by reference, and Paint runs the frame within the same iteration.
        view->OnRender = [&](TZynView* v) {
            TZynCanvas* c = v->Canvas();
            c->Transparency = k.mode;
            c->Antialiasing = k.antialiasing;
            // Blending is switched on first, so the tmNone case proves ExecuteTransparency turns
            // it off.
            glEnable(GL_BLEND);
            c->ExecuteTransparency();
            // The smoothing call runs after transparency. When it enables smoothing, it replaces
            // tmAddAlpha's GL_ONE destination with GL_ONE_MINUS_SRC_ALPHA, as the first two cases
            // show.
            c->ExecuteAntialiasing(k.smoothCall);
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, k.blend) << k.mode;
            // Line smoothing needs both the Antialiasing flag and a true argument.
            EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, k.antialiasing && k.smoothCall);
            if (k.blend) {
                EXPECT_EQ(GetInt(GL_BLEND_SRC), k.src) << k.mode;
                EXPECT_EQ(GetInt(GL_BLEND_DST), k.dst) << k.mode;
            }
        };
        Paint();
    }
}

TEST_F(CanvasDraw, TextUsesTheFontAndRebuildsAfterAChange) {
    TZynFont* font = view->Canvas()->Font();
    font->SetColor(0x0000FF);
    font->SetHeight(-20);
    Draw([](TZynCanvas* c) { c->TextOut(20, 60, "Hello"); });
    // Drawing text builds the glyph lists, so ListBase now holds a real list number.
    EXPECT_GE(font->ListBase, 0);
    int red = 0;
    view->SetCurrent(true);
    for (int y = 30; y < 70; ++y)
        for (int x = 15; x < 120; ++x) {
            Rgba c;
            // 249 - y flips the row for the 250-high view.
            glReadPixels(x, 249 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
            if (Near(c, kRed, 8)) ++red;
        }
    // The colour change happens while the context is still current, before SetCurrent(false), so
    // the glyph lists are dropped inside it.
    font->SetColor(0x00FF00);  // drops the glyph lists
    view->SetCurrent(false);
    EXPECT_GT(red, 20);
    EXPECT_EQ(font->ListBase, -1);
    // More ink lies in rows 30..60 than in rows 61..69, so the y of 60 works as the baseline, with
    // most of each glyph above it.
    EXPECT_EQ(CountNonBlack(15, 61, 120, 70) < CountNonBlack(15, 30, 120, 61), true);
    Draw([](TZynCanvas* c) { c->TextOut(20, 60, "Hello"); });
    // The next draw builds the lists again with the new colour.
    EXPECT_GE(font->ListBase, 0);
}

TEST_F(CanvasDraw, TexturesWithoutPixelsDrawNothing) {
    auto* texture = new TZynTexture(form);  // an empty bitmap
    auto* other = new TComponent(form);
    Draw([&](TZynCanvas* c) {
        // An empty bitmap, and a component that is not a texture, both draw nothing and raise no
        // GL error.
        c->DrawTexture(10, 10, texture);
        c->DrawTexture(TRect{0, 0, 100, 100}, texture, TRect{0, 0, 10, 10});
        c->DrawTexture(TRect{0, 0, 100, 100}, other, TRect{0, 0, 10, 10});
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    EXPECT_EQ(CountNonBlack(0, 0, 110, 110), 0);

    texture->Bitmap()->SetSize(4, 4);
    texture->Bitmap()->Canvas()->Brush()->SetColor(0x00FF00);
    texture->Bitmap()->Canvas()->FillRect(TRect{0, 0, 4, 4});
    // The 4 by 4 green source is stretched over 10..50, so (30, 30) is green and (60, 60), outside
    // it, stays black.
    Draw([&](TZynCanvas* c) { c->DrawTexture(TRect{10, 10, 50, 50}, texture, TRect{0, 0, 4, 4}); });
    EXPECT_TRUE(Near(PixelAt(30, 30), zyntest::kGreen, 8)) << PixelAt(30, 30);
    EXPECT_TRUE(Near(PixelAt(60, 60), kBlack));
}

} // namespace
