// Glyph display lists: bitmap glyphs for 2D text and extruded outline glyphs for 3D text.
#include "gl/Glyphs.h"
#include "support/GLFixture.h"
#include "support/TestFont.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vcl::gl;
using zyntest::GLFixture;
using zyntest::Rgba;
using zyntest::TestFace;

namespace {

const Rgba Black{0, 0, 0, 0};

class GlyphTest : public GLFixture {
protected:
    GlyphTest() : GLFixture(128, 128) {}
    void SetUp() override {
        GLFixture::SetUp();
        lists_ = glGenLists(256);
        ASSERT_NE(lists_, 0u);
        ClearAll();
        glColor3f(1, 1, 1);
    }
    void TearDown() override {
        glDeleteLists(lists_, 256);
        GLFixture::TearDown();
    }
    // Pixel coordinates: origin bottom left, one unit a pixel.
    static void PixelProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 128, 0, 128, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Em coordinates: one em spans most of the surface, the baseline a fifth up.
    static void EmProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.1, 1.1, -0.25, 0.95, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void CallText(const char* text) const {
        glListBase(lists_);
        glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
        glFinish();
    }
    float RasterX() const {
        GLfloat position[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        return position[0];
    }
    bool BuildBitmaps(const FontDesc& font) const {
        return SelectFont(Context().DC(), font) && UseFontBitmaps(Context().DC(), 0, 256, lists_);
    }
    bool BuildOutlines(HDC dc, float deviation, float depth, int format = WGL_FONT_POLYGONS) {
        return UseFontOutlines(dc, 0, 256, lists_, deviation, depth, format, metrics_.data());
    }
    // A line segment of an outline in window coordinates.
    struct Segment {
        float x0, y0, x1, y1;
    };
    // The outline of a text drawn with WGL_FONT_LINES lists under EmProjection, caught in
    // feedback mode (exact coordinates, no rasterisation).
    std::vector<Segment> OutlineSegments(float deviation, const char* text) {
        EXPECT_TRUE(BuildOutlines(Context().DC(), deviation, 0, WGL_FONT_LINES));
        EmProjection();
        std::vector<GLfloat> buffer(1 << 20);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        CallText(text);
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GT(used, 0) << "feedback buffer too small";
        std::vector<Segment> segments;
        for (GLint i = 0; i + 4 < used; i += 5) {
            const GLfloat token = buffer[i];
            if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
            segments.push_back({buffer[i + 1], buffer[i + 2], buffer[i + 3], buffer[i + 4]});
        }
        return segments;
    }
    static double Distance(float x, float y, const Segment& s) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0;
        return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
    }
    // The largest distance of a corner of `from` to the outline `to`.
    static double FarthestCorner(const std::vector<Segment>& from, const std::vector<Segment>& to) {
        double farthest = 0;
        for (const Segment& corner : from) {
            double nearest = INFINITY;
            for (const Segment& s : to) nearest = std::min(nearest, Distance(corner.x0, corner.y0, s));
            farthest = std::max(farthest, nearest);
        }
        return farthest;
    }
    GLfloat ModelviewX() const {
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        return m[12];
    }

    GLuint lists_ = 0;
    std::vector<GLYPHMETRICSFLOAT> metrics_ = std::vector<GLYPHMETRICSFLOAT>(256);
};

} // namespace

TEST_F(GlyphTest, BitmapGlyphsDrawAtTheRasterPositionAndAdvanceIt) {
    ASSERT_TRUE(BuildBitmaps(TestFace(24)));
    PixelProjection();
    glRasterPos2i(10, 40);
    CallText("A");
    float advanceA = RasterX() - 10;
    EXPECT_GT(advanceA, 8);
    EXPECT_LT(advanceA, 24);
    int inked = CountDifferent(Black);
    EXPECT_GT(inked, 20);
    // The ink lies right of the raster position and from the baseline up.
    for (const zyntest::Rgba& c : Region(0, 0, 10, 128)) EXPECT_EQ(c, Black);
    for (const zyntest::Rgba& c : Region(0, 0, 128, 38)) EXPECT_EQ(c, Black);

    glRasterPos2i(10, 80);
    CallText("AA ");
    float advanceSpace = RasterX() - 10 - 2 * advanceA;
    EXPECT_GT(advanceSpace, 2);
    EXPECT_EQ(CountDifferent(Black), 3 * inked);  // the space draws nothing

    glRasterPos2i(10, 80);
    CallText("\n\x81");  // a control code and an undefined byte: no ink, no move
    EXPECT_EQ(RasterX(), 10);
}

TEST_F(GlyphTest, BitmapGlyphsFollowTheSelectedFont) {
    auto inkOf = [&](const FontDesc& font) {
        ClearAll();
        EXPECT_TRUE(BuildBitmaps(font));
        PixelProjection();
        glRasterPos2i(4, 40);
        CallText("WMW");
        return CountDifferent(Black);
    };
    int small = inkOf(TestFace(12));
    int regular = inkOf(TestFace(24));
    int bold = inkOf(TestFace(24, true));
    int negative = inkOf(TestFace(-24));
    EXPECT_GT(regular, small);
    EXPECT_GT(bold, regular);
    EXPECT_EQ(negative, regular);
}

TEST_F(GlyphTest, GlyphServicesRefuseBadRequests) {
    HDC dc = Context().DC();
    EXPECT_FALSE(UseFontBitmaps(dc, 200, 57, lists_));  // past code 255
    EXPECT_FALSE(UseFontBitmaps(dc, 0, 1, 0));
    EXPECT_FALSE(UseFontOutlines(dc, 0, 1, lists_, -0.1f, 0, WGL_FONT_POLYGONS, nullptr));
    EXPECT_FALSE(UseFontOutlines(dc, 0, 1, lists_, 0, -1, WGL_FONT_POLYGONS, nullptr));
    EXPECT_FALSE(UseFontOutlines(dc, 0, 1, lists_, 0, 0, 7, nullptr));
    EXPECT_FALSE(UseFontOutlines(dc, 0, 300, lists_, 0, 0, WGL_FONT_POLYGONS, nullptr));

    MakeCurrent(0, 0);
    EXPECT_FALSE(UseFontBitmaps(dc, 0, 1, lists_));
    EXPECT_FALSE(UseFontOutlines(dc, 0, 1, lists_, 0, 0, WGL_FONT_POLYGONS, nullptr));
    Context().MakeCurrent();
}

TEST_F(GlyphTest, OutlineGlyphsFillMetricsAndAdvanceByThem) {
    HDC fontDC = CreateFontDC();
    ASSERT_TRUE(SelectFont(fontDC, TestFace(16)));
    ASSERT_TRUE(BuildOutlines(fontDC, 0.01f, 0.15f));
    ReleaseDC(fontDC);

    const GLYPHMETRICSFLOAT& a = metrics_['A'];
    EXPECT_GT(a.gmfCellIncX, 0.4f);
    EXPECT_LT(a.gmfCellIncX, 1.0f);
    EXPECT_GT(a.gmfBlackBoxX, 0.4f);
    EXPECT_GT(a.gmfBlackBoxY, 0.6f);
    EXPECT_LT(a.gmfBlackBoxY, 0.8f);
    EXPECT_NEAR(a.gmfptGlyphOrigin.y, a.gmfBlackBoxY, 0.01f);  // from the baseline up
    EXPECT_EQ(metrics_[' '].gmfBlackBoxX, 0);
    EXPECT_GT(metrics_[' '].gmfCellIncX, 0.2f);
    EXPECT_EQ(metrics_[10].gmfCellIncX, 0);

    EmProjection();
    CallText("A");
    EXPECT_NEAR(ModelviewX(), a.gmfCellIncX, 1e-5);
    EXPECT_GT(CountDifferent(Black), 500);
    glLoadIdentity();
    CallText("A \n");
    EXPECT_NEAR(ModelviewX(), a.gmfCellIncX + metrics_[' '].gmfCellIncX, 1e-5);
}

TEST_F(GlyphTest, OutlineFacesPointOutwardAndHolesStayOpen) {
    ASSERT_TRUE(SelectFont(Context().DC(), TestFace(16)));
    ASSERT_TRUE(BuildOutlines(Context().DC(), 0.005f, 0.3f));
    const GLYPHMETRICSFLOAT& o = metrics_['O'];
    const int centreX = static_cast<int>((o.gmfptGlyphOrigin.x + o.gmfBlackBoxX / 2 + 0.1f) / 1.2f * 128);
    const int centreY = static_cast<int>((o.gmfptGlyphOrigin.y - o.gmfBlackBoxY / 2 + 0.25f) / 1.2f * 128);
    const int ringX = static_cast<int>((o.gmfptGlyphOrigin.x + 0.03f + 0.1f) / 1.2f * 128);

    // Seen from the front with back faces culled: the front face, hole open.
    glEnable(GL_CULL_FACE);
    EmProjection();
    CallText("O");
    EXPECT_EQ(Pixel(centreX, centreY), Black);
    EXPECT_NE(Pixel(ringX, centreY), Black);

    // Seen from behind: the back face, mirrored about the vertical through the centre.
    ClearAll();
    EmProjection();
    glTranslatef(o.gmfptGlyphOrigin.x + o.gmfBlackBoxX / 2, 0, 0);
    glRotatef(180, 0, 1, 0);
    glTranslatef(-(o.gmfptGlyphOrigin.x + o.gmfBlackBoxX / 2), 0, 0.15f);
    CallText("O");
    EXPECT_EQ(Pixel(centreX, centreY), Black);
    EXPECT_NE(Pixel(ringX, centreY), Black);

    // Seen from the side, the walls show the extrusion depth.
    ClearAll();
    EmProjection();
    glTranslatef(0.5f, 0, 0);
    glRotatef(90, 0, 1, 0);
    CallText("I");
    int side = CountDifferent(Black);
    EXPECT_GT(side, 0);
    glDisable(GL_CULL_FACE);

    ASSERT_TRUE(BuildOutlines(Context().DC(), 0.005f, 0));
    ClearAll();
    EmProjection();
    glTranslatef(0.5f, 0, 0);
    glRotatef(90, 0, 1, 0);
    CallText("I");
    EXPECT_LT(CountDifferent(Black), side / 4);  // no depth: only an edge-on face
}

TEST_F(GlyphTest, OutlinesFollowTheCurvesToTheDeviation) {
    ASSERT_TRUE(SelectFont(Context().DC(), TestFace(16)));
    constexpr double pixelsPerEm = 128 / 1.2;  // EmProjection
    constexpr double rounding = 0.01;          // pixels
    // The finest outline (one design unit) stands for the curves themselves.
    const std::vector<Segment> curves = OutlineSegments(0, "O");
    for (float deviation : {0.05f, 0.01f, 0.001f}) {
        SCOPED_TRACE(deviation);
        const std::vector<Segment> chords = OutlineSegments(deviation, "O");
        // Fewer chords the coarser the deviation; their corners lie on the curves, and no
        // point of the curves is farther from them than the deviation.
        EXPECT_LT(chords.size(), curves.size());
        EXPECT_LE(FarthestCorner(chords, curves), rounding + 1 / 2048.0 * pixelsPerEm);
        EXPECT_LE(FarthestCorner(curves, chords), deviation * pixelsPerEm + rounding);
    }
    const std::vector<Segment> coarse = OutlineSegments(0.05f, "O");
    const std::vector<Segment> fine = OutlineSegments(0.001f, "O");
    EXPECT_LT(coarse.size(), fine.size());
    EXPECT_GT(FarthestCorner(curves, coarse), FarthestCorner(curves, fine));
    // A letter of straight edges is the same at any deviation.
    EXPECT_EQ(OutlineSegments(0.1f, "I").size(), OutlineSegments(0, "I").size());
}
