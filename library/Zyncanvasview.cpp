/*
 * Implements the canvas view's pixel mapping, the pen, brush and font attributes, the ellipse
 * geometry and the canvas's drawing calls. Every drawing call is wrapped in SetAttribs and
 * ResetAttribs, which save the projection, modelview and attribute state and load identity
 * matrices, so points mapped by the three-argument GDITo3D land directly in normalized device
 * coordinates. Between the two calls, blending and smoothing are set, then the pen, brush or font
 * colour; whichever Execute call runs last sets the current colour. DrawGLPoly4 maps the points
 * and can apply the canvas transformation once, around the first vertex. Later primitives inside
 * the same bracket pass Transform false and reuse that matrix.
 */
#include "Zyncanvasview.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "gl/GLPlatform.h"
#include "gl/Glyphs.h"
#include "sysutils/SysUtils.h"
#include "Zyntex.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynCanvasView, TZynCustomView)
VCL_IMPLEMENT_CLASS(TZynPen, TZynProperty)
VCL_IMPLEMENT_CLASS(TZynBrush, TZynProperty)
VCL_IMPLEMENT_CLASS_PROPS(TZynFont, TFont, [](TPropertyBuilder<TZynFont>& p) {
    // Registers only the font's Alpha as a float property, read through Alpha and written through
    // SetAlpha, so streamed values also pass the 0..1 check.
    p.Float("Alpha", &TZynFont::Alpha, &TZynFont::SetAlpha);
})
VCL_IMPLEMENT_CLASS(TZynCanvas, TObject)

namespace {

// A NaN fails both comparisons, so it is rejected.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// Red, green, blue from the low three bytes of a colour.
void ColorBytes(int32_t Color, float& r, float& g, float& b) {
    // The low byte is red. For example, 0x0000FF gives r = 1, g = 0, b = 0.
    const uint32_t c = static_cast<uint32_t>(Color);
    r = static_cast<float>(c & 0xFF) / 255.0f;
    g = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
}

void DefineAlpha(TFiler* Filer, const float& Alpha) {
    // Alpha is captured by reference, so the writer reads the field's value when it runs, not its
    // value at definition time.
    Filer->DefineProperty("Alpha", nullptr, [&Alpha](TWriter* W) { W->WriteSingle(Alpha); },
                          Alpha == 0);
}

uint16_t RotateLeft16(uint16_t v, int32_t n) {
    // Only the low four bits of n count, so n = -1 rotates by 15. For example, v = 0x8001 and n =
    // 1 give 0x0003.
    const unsigned s = static_cast<unsigned>(n) & 15u;
    if (s == 0) return v;
    return static_cast<uint16_t>((v << s) | (v >> (16u - s)));
}

// The five points of a one-pixel frame inside R.
std::vector<TPointDouble> FramePoints(const TRect& R) {
    // Right and Bottom are pulled in by one pixel. R = {0, 0, 10, 5} gives (0,0), (9,0), (9,4),
    // (0,4), (0,1). The last point stops one pixel below the start, so the strip closes without
    // drawing the first pixel twice.
    const double l = R.Left, t = R.Top, r = double(R.Right) - 1, b = double(R.Bottom) - 1;
    return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t + 1}};
}

// Unlike FramePoints, this uses Right and Bottom unchanged, as the outer edges of a filled area.
std::vector<TPointDouble> CornerPoints(const TRect& R) {
    return {{double(R.Left), double(R.Top)},
            {double(R.Right), double(R.Top)},
            {double(R.Right), double(R.Bottom)},
            {double(R.Left), double(R.Bottom)}};
}

// Gives -1 for an empty vector, which Polygon and DrawGLPoly4 treat as nothing to draw.
int32_t HighOf(const std::vector<TPointDouble>& v) { return static_cast<int32_t>(v.size()) - 1; }

} // namespace

// ---------------------------------------------------------------------------------------------
// TZynCanvasView

TZynCanvasView::TZynCanvasView(TComponent* AOwner)
    : TZynCustomView(AOwner), FCanvas(std::make_unique<TZynCanvas>(this)) {}

TZynCanvasView::~TZynCanvasView() = default;

TZynMathVector TZynCanvasView::GDITo3D(double x, double y, double z) {
    // A width or height of zero or less is replaced by 1, so the division stays finite.
    const double w = Width() > 0 ? Width() : 1;
    const double h = Height() > 0 ? Height() : 1;
    // For example, with Width 200 and Height 100, the pixel (50, 25) maps to (-0.5, 0.5).
    return {2.0 * x / w - 1.0, 1.0 - 2.0 * y / h, z};
}

// Only y is flipped. With Height 100, the pixel (x, 25) maps to (x, 75).
TZynMathVector TZynCanvasView::GDITo3D(double x, double y) { return {x, Height() - y, 0.0}; }

// ---------------------------------------------------------------------------------------------
// Pen, brush and font

void TZynPen::SetAlpha(float Value) {
    if (InUnitRange(Value)) Alpha = Value;
}

void TZynPen::DefineProperties(TFiler* Filer) {
    TZynProperty::DefineProperties(Filer);
    DefineAlpha(Filer, Alpha);
}

void TZynBrush::SetAlpha(float Value) {
    if (InUnitRange(Value)) Alpha = Value;
}

void TZynBrush::DefineProperties(TFiler* Filer) {
    TZynProperty::DefineProperties(Filer);
    DefineAlpha(Filer, Alpha);
}

// ListBase -1 means no glyph lists exist yet. The first GetListBase builds them.
TZynFont::TZynFont() {
    FAlpha = 1.0f;
    SetColor(0xFFFFFF);
    ListBase = -1;
}

TZynFont::~TZynFont() { Reset(); }

void TZynFont::SetAlpha(float Value) {
    if (InUnitRange(Value)) FAlpha = Value;
}

void TZynFont::Reset() {
    // The lists are deleted only when a context of the share group is current. ListBase is cleared
    // in either case, so the next text builds new lists.
    if (ListBase < 0) return;
    const gl::ShareGroupScope group;
    if (group.current()) glDeleteLists(static_cast<GLuint>(ListBase), 256);
    ListBase = -1;
}

int32_t TZynFont::GetListBase(gl::HDC DC) {
    if (ListBase >= 0) return ListBase;
    // glGenLists returns 0 when it cannot reserve the 256 names, and nothing is built then.
    const GLuint base = glGenLists(256);
    if (base == 0) return -1;
    ListBase = static_cast<int32_t>(base);
    bool built = false;
    // Up to 11 attempts are made to build the glyph bitmaps from the font selected into DC.
    for (int attempt = 0; attempt < 11 && !built; ++attempt)
        built = gl::UseFontBitmaps(DC, 0, 256, base);
    // On failure the reserved lists are released and ListBase goes back to -1, so the next call
    // tries again from the start.
    if (!built) {
        glDeleteLists(base, 256);
        ListBase = -1;
    }
    return ListBase;
}

void TZynFont::DefineProperties(TFiler* Filer) {
    TFont::DefineProperties(Filer);
    DefineAlpha(Filer, FAlpha);
}

void TZynFont::Changed() {
    // The old glyph lists are dropped before the font's own change handling runs. The next text
    // then builds them from the new font.
    Reset();
    TFont::Changed();
}

// ---------------------------------------------------------------------------------------------
// Geometry helpers

int32_t TurnDirection(const TPointDouble& a, const TPointDouble& b, const TPointDouble& c) {
    // This is the z component of the cross product of (b - a) and (c - b). For a = (0,0), b =
    // (1,0), c = (1,1): d = 1·1 - 0·0 = 1, so the result is 1.
    const double d = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

std::vector<TPointDouble> EllipsePoints(const TRect& Rect, double Start, double Angle,
                                        int32_t Segments) {
    std::vector<TPointDouble> points;
    // A NaN or non-positive Angle, a negative Segments value or a non-finite Start gives an empty
    // result.
    if (!(Angle > 0) || Segments < 0 || !std::isfinite(Start)) return points;
    const double L = Rect.Left, T = Rect.Top;
    const double W = double(Rect.Right) - L, H = double(Rect.Bottom) - T;
    // For a partial arc the centre comes first, so the closed polygon becomes a pie. A full 360
    // leaves it out.
    if (Angle != 360.0) points.push_back({W / 2 + L, H / 2 + T});
    double step;
    if (Segments > 1) {
        step = Angle / Segments;
    } else {
        // A reversed side gives a negative product; its size counts all the same.
        const double area = std::fabs(W * H);
        // With Segments of 0 or 1, the step comes from the rectangle's size. A 100 x 100 rectangle
        // has area 10000, which gives a step of 400/100 = 4 degrees, or 90 points for a full
        // circle.
        step = area == 0 ? 180.0 : 400.0 / std::sqrt(area);
    }
    // However small the step, the arc gets at most MaxEllipsePoints points.
    const double limit = std::isfinite(Angle) ? Angle : 360.0;
    // A step too small to cover limit in MaxEllipsePoints points is widened to
    // limit/MaxEllipsePoints. A zero or NaN step is widened the same way.
    if (!(step > 0) || limit / step > MaxEllipsePoints) step = limit / MaxEllipsePoints;
    auto pointAt = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        // 0 degrees gives (W/2 + L, H + T), the bottom middle. For Rect {0, 0, 100, 50}, 90
        // degrees gives (100, 25).
        return TPointDouble{(std::sin(a) + 1) * W / 2 + L, (std::cos(a) + 1) * H / 2 + T};
    };
    for (int k = 0; k < MaxEllipsePoints; ++k) {
        const double a = Start + k * step;
        // Points stop before Start + limit, so the end of the arc is never reached inside the
        // loop.
        if (!(a < Start + limit)) break;
        points.push_back(pointAt(a));
    }
    const double turns = limit / 360.0;
    // An arc that is not a whole number of turns gets its exact end point. For whole turns the end
    // equals the start, and the polygon closes by itself.
    if (turns != std::floor(turns)) points.push_back(pointAt(Start + limit));
    return points;
}

// ---------------------------------------------------------------------------------------------
// TZynCanvas

TZynCanvas::TZynCanvas(TZynCanvasView* AView)
    : View(AView),
      FPen(std::make_unique<TZynPen>()),
      FBrush(std::make_unique<TZynBrush>()),
      FFont(std::make_unique<TZynFont>()),
      FTransformation(std::make_unique<TZynTransformation>()),
      FDefaultColor(std::make_unique<TZynColor>()) {
    // Holder is the view, so changes to the canvas transformation go to the view. The order
    // translates first, then rotates, then scales.
    FTransformation->SetHolder(View);
    FTransformation->SetOrder(toTraRotSca);
    // The default colour, opaque white, is what the pen, brush and font fall back to when switched
    // off.
    FDefaultColor->SetColor(0xFFFFFF);
    FDefaultColor->SetAlpha(1.0f);
}

TZynCanvas::~TZynCanvas() = default;

void TZynCanvas::SetAttribs() {
    // Identity matrices let the normalized coordinates from GDITo3D be drawn without any camera or
    // scene transformation. ResetAttribs must follow, since the two matrix pushes and the
    // attribute push are popped only there.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The viewport covers the whole view, so normalized device coordinates -1..1 span all of its
    // pixels.
    glViewport(0, 0, View->ViewportWidth, View->ViewportHeight);
    // The overlay must not be depth-tested, clipped, culled, lit or textured by whatever state the
    // scene left behind.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    for (GLenum i = 0; i < 6; ++i) glDisable(GL_CLIP_PLANE0 + i);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_DITHER);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glShadeModel(GL_FLAT);
}

void TZynCanvas::ResetAttribs() {
    // The attributes are popped first, then both matrices, the reverse of SetAttribs. Depth
    // testing is left enabled after the pop.
    glPopAttrib();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void TZynCanvas::ExecuteTransparency() {
    switch (Transparency) {
    case tmNone:
        // Blending stays on when Antialiasing is set, because the smoothing that follows needs it.
        if (!Antialiasing) glDisable(GL_BLEND);
        return;
    case tmAlpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case tmAddAlpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case tmAddColor: glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); break;
    case tmSubColor: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR); break;
    }
    glEnable(GL_BLEND);
}

void TZynCanvas::ExecuteAntialiasing(bool On) {
    // Called after ExecuteTransparency. When it switches smoothing on, it replaces the
    // transparency blend function with standard alpha blending.
    if (On && Antialiasing) {
        glEnable(GL_POINT_SMOOTH);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POLYGON_SMOOTH);
    }
}

void TZynCanvas::SetColor(int32_t Color, float Alpha) {
    float r, g, b;
    ColorBytes(Color, r, g, b);
    glColor4f(r, g, b, Alpha);
}

// Used whenever an attribute is switched off, so the current colour never keeps the previous
// attribute's colour.
void TZynCanvas::SetDefaultColor() { SetColor(FDefaultColor->Color(), FDefaultColor->Alpha()); }

void TZynCanvas::ExecutePenAttribs(bool On) {
    if (!On) {
        // Off returns the line state to plain: no stipple, the default colour and width 1.
        glDisable(GL_LINE_STIPPLE);
        SetDefaultColor();
        glLineWidth(1.0f);
        return;
    }
    if (FPen->Style == lsSolid) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glEnable(GL_LINE_STIPPLE);
        // The pattern for the pen style is rotated left by StippleOffset before use. StippleFactor
        // is passed through unchanged.
        glLineStipple(FPen->StippleFactor,
                      RotateLeft16(Stipples[FPen->Style], FPen->StippleOffset));
    }
    SetColor(FPen->Color, FPen->Alpha);
    glLineWidth(FPen->Width);
}

void TZynCanvas::ExecuteBrushAttribs(bool On) {
    if (On) SetColor(FBrush->Color, FBrush->Alpha);
    else SetDefaultColor();
}

void TZynCanvas::ExecuteFontAttribs(bool On) {
    if (On) SetColor(FFont->Color(), FFont->Alpha());
    else SetDefaultColor();
}

void TZynCanvas::ApplyTransform(const TZynMathVector& V0) {
    TZynTranslation* t = FTransformation->Translation();
    // The translation is stored in window pixels. The three-argument GDITo3D plus (1, -1) turns it
    // into an offset in device units: with Width 200, x = 50 gives 2·50/200 - 1 + 1 = 0.5.
    const TZynMathVector saved = t->GetAsMathVector();
    const TZynMathVector w = View->GDITo3D(saved.x, saved.y, 0);
    // The matrix becomes T(V0)·T(offset)·rotation·scale·T(-V0). Rotation and scale therefore act
    // around the first vertex V0, and the translation moves the result.
    glTranslated(V0.x, V0.y, 0);
    glTranslated(w.x + 1, w.y - 1, w.z);
    // The translation is zeroed while Execute runs, because it was already applied above as a
    // device offset. The saved values are restored afterwards.
    t->SetValues(0, 0, 0);
    FTransformation->Execute();
    t->SetValues(static_cast<float>(saved.x), static_cast<float>(saved.y),
                 static_cast<float>(saved.z));
    glTranslated(-V0.x, -V0.y, 0);
}

void TZynCanvas::DrawGLPoly4(unsigned Mode, const TPointDouble* Points, int32_t High,
                             const TPointDouble* TexCoords, int32_t TexHigh, bool Transform) {
    if (!Points || High < 0) return;
    // All points are mapped before ApplyTransform, which needs the mapped first vertex as its
    // pivot.
    std::vector<TZynMathVector> mapped(static_cast<size_t>(High) + 1);
    for (int32_t i = 0; i <= High; ++i) mapped[i] = View->GDITo3D(Points[i].x, Points[i].y, 0);
    if (Transform) ApplyTransform(mapped[0]);
    glBegin(Mode);
    for (int32_t i = 0; i <= High; ++i) {
        // Points without a texture coordinate, and any point past index 255, get (0, 0).
        if (TexCoords && i <= TexHigh && i <= 255) glTexCoord2d(TexCoords[i].x, TexCoords[i].y);
        else glTexCoord2d(0, 0);
        glVertex3d(mapped[i].x, mapped[i].y, mapped[i].z);
    }
    glEnd();
}

void TZynCanvas::DrawGLPoly(unsigned Mode, const TPointDouble* Points, int32_t High,
                            bool Transform) {
    DrawGLPoly4(Mode, Points, High, nullptr, -1, Transform);
}

void TZynCanvas::MoveTo(int32_t X, int32_t Y) { PenPos = {X, Y}; }

void TZynCanvas::LineTo(int32_t X, int32_t Y) {
    const TPointDouble pts[2] = {{double(PenPos.x), double(PenPos.y)}, {double(X), double(Y)}};
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(true);
    // The brush is switched off before the pen is switched on, so the line takes the pen's colour,
    // stipple and width.
    ExecuteBrushAttribs(false);
    ExecutePenAttribs(true);
    DrawGLPoly(GL_LINES, pts, 1, true);
    ResetAttribs();
    // The pen position moves only after drawing, so the next LineTo starts at this end.
    PenPos = {X, Y};
}

void TZynCanvas::WidePolygon(const TPointDouble* P, int32_t High) {
    const int32_t n = High + 1;
    // Expects High >= 0. Polygon checks this before calling. A and B hold, for each vertex, the
    // point pushed one pen width to either side of it.
    std::vector<TPointDouble> A(n), B(n);
    for (int32_t i = 0; i <= High; ++i) {
        const TPointDouble& q = P[i];
        const TPointDouble& p = P[(i + 1) % n];
        const TPointDouble& s = P[(i + 2) % n];
        // a1 and a2 are the directions of the edges q→p and p→s, with dx given as atan2's first
        // argument. d is the angle at p, wrapped to at most π, and its half points along the
        // bisector.
        const double a1 = std::atan2(p.x - q.x, p.y - q.y);
        const double a2 = std::atan2(s.x - p.x, s.y - p.y);
        double d = M_PI - a1 + a2;
        if (d > M_PI) d -= 2 * M_PI;
        // The turn sign flips the offset at reflex corners so that A and B stay on consistent
        // sides. Collinear points get no offset. For the square (0,0), (10,0), (10,10), (0,10)
        // with width 2, vertex (10,0) gives offsets (1, -1): A = (11, -1) and B = (9, 1).
        const int32_t t = TurnDirection(q, p, s);
        const double ox = t * static_cast<double>(Round32(std::sin(d / 2 + a1) * FPen->Width));
        const double oy = t * static_cast<double>(Round32(std::cos(d / 2 + a1) * FPen->Width));
        A[(i + 1) % n] = {p.x + ox, p.y + oy};
        B[(i + 1) % n] = {p.x - ox, p.y - oy};
    }
    ExecuteBrushAttribs(true);
    // The fill uses the brush and applies the transformation once. The edge quads after it draw
    // with the pen colour and pass false, so they reuse the same matrix.
    DrawGLPoly(GL_POLYGON, B.data(), High, true);
    ExecutePenAttribs(true);
    for (int32_t i = 0; i <= High; ++i) {
        const int32_t j = (i + 1) % n;
        // Each edge becomes a quad between its two B points and its two A points.
        const TPointDouble quad[4] = {B[i], B[j], A[j], A[i]};
        DrawGLPoly(GL_QUADS, quad, 3, false);
    }
}

void TZynCanvas::Polygon(const TPointDouble* Points, int32_t High) {
    if (!Points || High < 0) return;
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(false);
    // Only an exact width of 1 takes the plain path of a filled polygon plus a GL line loop. Any
    // other width goes through WidePolygon.
    if (FPen->Width == 1.0f) {
        ExecuteBrushAttribs(true);
        DrawGLPoly(GL_POLYGON, Points, High, true);
        ExecutePenAttribs(true);
        // Transform is false because the fill above already put the transformation on the
        // modelview matrix.
        DrawGLPoly(GL_LINE_LOOP, Points, High, false);
    } else {
        WidePolygon(Points, High);
    }
    ResetAttribs();
}

void TZynCanvas::Rectangle(const TRect& R) {
    const std::vector<TPointDouble> pts = CornerPoints(R);
    Polygon(pts.data(), HighOf(pts));
}

void TZynCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Rectangle(TRect{X1, Y1, X2, Y2});
}

void TZynCanvas::FillRect(const TRect& R) {
    const std::vector<TPointDouble> pts = CornerPoints(R);
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(false);
    // Pen off, then brush on: the brush colour is current when the quad is drawn.
    ExecutePenAttribs(false);
    ExecuteBrushAttribs(true);
    DrawGLPoly(GL_QUADS, pts.data(), HighOf(pts), true);
    ResetAttribs();
}

void TZynCanvas::FrameRect(const TRect& R) {
    const std::vector<TPointDouble> pts = FramePoints(R);
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(true);
    ExecutePenAttribs(false);
    // The frame is drawn in the brush colour, not the pen's, because the brush is set last. The
    // pen is off, so the line is solid and one pixel wide.
    ExecuteBrushAttribs(true);
    DrawGLPoly(GL_LINE_STRIP, pts.data(), HighOf(pts), true);
    ResetAttribs();
}

void TZynCanvas::DrawFocusRect(const TRect& R) {
    const std::vector<TPointDouble> pts = FramePoints(R);
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(false);
    ExecuteBrushAttribs(false);
    const TZynLineStipple style = FPen->Style;
    // The pen style is swapped to dashed only for the stipple setup, then restored. The pen's
    // colour and width are overwritten just below, so only its stipple factor and offset carry
    // over.
    FPen->Style = lsDash;
    ExecutePenAttribs(true);
    FPen->Style = style;
    glColor4f(192.0f / 256.0f, 192.0f / 256.0f, 192.0f / 256.0f, 0.5f);
    glLineWidth(1.0f);
    DrawGLPoly(GL_LINE_STRIP, pts.data(), HighOf(pts), true);
    ResetAttribs();
}

void TZynCanvas::Ellipse(const TRect& Rect, double Start, double Angle, int32_t Segments) {
    const std::vector<TPointDouble> pts = EllipsePoints(Rect, Start, Angle, Segments);
    // An empty point list, such as one from a zero or negative Angle, draws nothing.
    if (!pts.empty()) Polygon(pts.data(), HighOf(pts));
}

void TZynCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    // A full ellipse with Segments 0, so the step depends on the rectangle's size.
    Ellipse(TRect{X1, Y1, X2, Y2}, 0, 360, 0);
}

void TZynCanvas::Ellipse(const TRect& Rect) { Ellipse(Rect, 0, 360, 0); }

void TZynCanvas::DrawTexture(int32_t X, int32_t Y, TComponent* Texture) {
    auto* tex = dynamic_cast<TZynTexture*>(Texture);
    if (!tex || !tex->Bitmap()) return;
    const int32_t w = tex->Bitmap()->Width(), h = tex->Bitmap()->Height();
    // Draws the whole bitmap at its own size, with the top left corner at (X, Y).
    DrawTexture(TRect{X, Y, X + w, Y + h}, Texture, TRect{0, 0, w, h});
}

void TZynCanvas::DrawTexture(const TRect& Dest, TComponent* Texture, const TRect& Src) {
    auto* tex = dynamic_cast<TZynTexture*>(Texture);
    if (!tex || !tex->Bitmap()) return;
    const double w = tex->Bitmap()->Width(), h = tex->Bitmap()->Height();
    // An empty bitmap has no texels to map: nothing to draw.
    if (w <= 0 || h <= 0) return;
    const std::vector<TPointDouble> pts = CornerPoints(Dest);
    // Source pixels become texture coordinates with v flipped, since bitmap rows count from the
    // top. With a 64 x 32 bitmap, Src {0, 0, 64, 32} gives (0,1), (1,1), (1,0), (0,0), matching
    // the corners from CornerPoints.
    const TPointDouble tc[4] = {{Src.Left / w, 1 - Src.Top / h},
                                {Src.Right / w, 1 - Src.Top / h},
                                {Src.Right / w, 1 - Src.Bottom / h},
                                {Src.Left / w, 1 - Src.Bottom / h}};
    // The texture's handlers may free the view, and this canvas with it.
    const TComponentHold hold(View);
    SetAttribs();
    ExecuteTransparency();
    ExecuteAntialiasing(false);
    // The texture renders itself for the view before 2D texturing is enabled. The pen-off call
    // after it sets the default colour for the quad.
    tex->Render(View);
    glEnable(GL_TEXTURE_2D);
    ExecutePenAttribs(false);
    DrawGLPoly4(GL_QUADS, pts.data(), HighOf(pts), tc, 3, true);
    ResetAttribs();
}

void TZynCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
    SetAttribs();
    // Uses the two-argument mapping because glBitmap offsets are in window pixels from the bottom
    // left.
    const TZynMathVector p = View->GDITo3D(X, Y);
    ExecuteTransparency();
    ExecuteFontAttribs(true);
    const gl::HDC dc = View->GetHDC();
    const TFontDescription d = FFont->Description();
    // The font is selected into the device context before GetListBase, so the glyph lists are
    // built from this font.
    gl::SelectFont(dc, gl::FontDesc{d.Name, d.PixelHeight, d.Bold, d.Italic});
    // With identity matrices, (-1, -1) is the bottom left corner of the viewport. The zero-size
    // glyBitmap then moves the raster position by the rounded pixel offset, which can also reach
    // places that glRasterPos would reject.
    glRasterPos3d(-1, -1, 0);
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(Round32(p.x)), static_cast<GLfloat>(Round32(p.y)),
             nullptr);
    const int32_t base = FFont->GetListBase(dc);
    if (base >= 0 && !Text.empty()) {
        // The list bit is saved because glListBase changes it. Each byte of Text selects one of
        // the 256 glyph lists.
        glPushAttrib(GL_LIST_BIT);
        glListBase(static_cast<GLuint>(base));
        glCallLists(static_cast<GLsizei>(Text.size()), GL_UNSIGNED_BYTE, Text.data());
        glPopAttrib();
    }
    ResetAttribs();
}

// Same as TextOut.
void TZynCanvas::TextOutA(int32_t X, int32_t Y, const std::string& Text) { TextOut(X, Y, Text); }

} // namespace zyn
