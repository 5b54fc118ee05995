// Headless pixel probes: each shape, lit and with back faces culled, covers exactly the pixels
// inside its analytic outline, give or take the pixels within one pixel of that outline, at a
// few sizes and views. Culling also shows that the faces turned to the viewer wind
// counter-clockwise.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Zyngeom.h"
#include "Zynshape.h"
#include "support/RenderProbe.h"

using namespace zyn;

namespace {

constexpr int kSize = 128;              // pixels; the view shows [-1, 1] in x and y
constexpr double kPixel = 2.0 / kSize;  // one pixel in view units

using Inside = std::function<bool(double x, double y)>;

struct Point2 {
    double x, y;
};

double Cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of the points, counter-clockwise.
std::vector<Point2> Hull(std::vector<Point2> p) {
    std::sort(p.begin(), p.end(), [](const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

Inside InsideHull(const std::vector<Point2>& points) {
    return [hull = Hull(points)](double x, double y) {
        for (size_t i = 0; i < hull.size(); ++i)
            if (Cross(hull[i], hull[(i + 1) % hull.size()], {x, y}) < 0) return false;
        return true;
    };
}

class ShapePixels : public zyntest::SceneFixture {
protected:
    ShapePixels() : SceneFixture(kSize, kSize) {}

    // A cleared frame with identity matrices, one light from the viewer, depth test and back
    // faces culled; the model-view matrix is left for the caller's view of the shape.
    void Begin() {
        ResetFrame();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat towardViewer[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, towardViewer);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    void End() {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Where a model point lands in the view under the current model-view matrix.
    static Point2 Project(const TZynMathVector& v) {
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]};
    }

    // Renders the shape and compares every pixel with the outline: a pixel whose centre lies
    // inside must be lit and one outside must stay dark, unless the outline passes within a
    // pixel of its centre.
    void ExpectOutline(TZynPrimitiveObj* shape, const Inside& inside, const std::string& where) {
        shape->Render(view);
        std::vector<zyntest::Rgba> frame = Region(0, 0, kSize, kSize);
        int lit = 0, expected = 0, wrong = 0;
        std::string first;
        for (int py = 0; py < kSize; ++py)
            for (int px = 0; px < kSize; ++px) {
                const double x = (px + 0.5) * kPixel - 1, y = (py + 0.5) * kPixel - 1;
                const bool covered = frame[static_cast<size_t>(py * kSize + px)].r > 0;
                const bool in = inside(x, y);
                lit += covered;
                expected += in;
                if (covered == in || NearOutline(inside, x, y, in)) continue;
                if (++wrong == 1) first = "pixel " + std::to_string(px) + "," + std::to_string(py);
            }
        EXPECT_EQ(wrong, 0) << where << ": first " << first;
        EXPECT_GT(expected, 50) << where;
        EXPECT_NEAR(lit, expected, 4 * kSize) << where;
    }

    // Whether the outline passes within one pixel of (x, y).
    static bool NearOutline(const Inside& inside, double x, double y, bool in) {
        for (int k = 0; k < 16; ++k) {
            const double a = k * M_PI / 8;
            for (double r : {0.5, 1.0})
                if (inside(x + r * kPixel * std::cos(a), y + r * kPixel * std::sin(a)) != in) return true;
        }
        return false;
    }
};

// Seen from the side (its axis turned to the view's y, tipped toward the viewer), a cylinder or
// cone shows the hull of its two rims.
TEST_F(ShapePixels, CylindersAndCones) {
    struct Case {
        double base, top, height, tilt;
        bool closed;
    };
    for (const Case& k : {Case{0.5, 0.5, 1.2, 0, false}, Case{0.7, 0.3, 1.0, 0, true}, Case{0.2, 0.6, 1.5, 25, true},
                          Case{0.4, 0.0, 0.8, -30, true}}) {
        Begin();
        auto* c = new TZynCylinder(&owner);
        c->SetBaseRadius(k.base);
        c->SetTopRadius(k.top);
        c->SetHeight(k.height);
        c->SetClosed(k.closed);
        c->SetSlices(64);
        c->SetStacks(3);
        glRotated(k.tilt, 1, 0, 0);
        glRotated(-90, 1, 0, 0);
        glTranslated(0, 0, -k.height / 2);
        std::vector<Point2> rims;
        for (int i = 0; i < 360; ++i) {
            const double a = i * M_PI / 180;
            rims.push_back(Project({k.base * std::sin(a), k.base * std::cos(a), 0}));
            rims.push_back(Project({k.top * std::sin(a), k.top * std::cos(a), k.height}));
        }
        ExpectOutline(c, InsideHull(rims), "cylinder " + std::to_string(k.base) + "/" + std::to_string(k.top) +
                                               " tilt " + std::to_string(k.tilt));
        End();
    }
}

TEST_F(ShapePixels, DiscsRingsAndSectors) {
    struct Case {
        double inner, outer, start, sweep;
    };
    for (const Case& k : {Case{0, 0.9, 0, 360}, Case{0.3, 0.6, 0, 360}, Case{0.1, 0.8, 90, 180}, Case{0, 0.5, 300, 100}}) {
        Begin();
        auto* d = new TZynDisc(&owner);
        d->SetOuterRadius(k.outer);
        d->SetInnerRadius(k.inner);
        d->SetStartAngle(k.start);
        d->SetSweepAngle(k.sweep);
        d->SetSlices(128);
        d->SetStacks(2);
        // Angles run from +y toward +x.
        const Inside inside = [k](double x, double y) {
            const double r = std::hypot(x, y);
            if (r < k.inner || r > k.outer) return false;
            const double a = std::fmod(std::atan2(x, y) * 180 / M_PI - k.start + 720, 360.0);
            return k.sweep == 360 || a <= k.sweep;
        };
        ExpectOutline(d, inside, "disc " + std::to_string(k.inner) + "-" + std::to_string(k.outer) + " from " +
                                     std::to_string(k.start));
        End();
    }
}

// A sphere in either tessellation covers its disc.
TEST_F(ShapePixels, Spheres) {
    for (TSphereMode mode : {smGlobal, smRegular})
        for (double radius : {0.4, 0.85}) {
            Begin();
            auto* s = new TZynSphere(&owner);
            s->SetMode(mode);
            s->SetStacks(48);
            if (mode == smGlobal) s->SetSlices(96);
            s->SetRadius(radius);
            glRotated(60, 1, 0.3, 0);  // poles and seams off the axis of view
            ExpectOutline(s, [radius](double x, double y) { return std::hypot(x, y) <= radius; },
                          "sphere mode " + std::to_string(mode) + " radius " + std::to_string(radius));
            End();
        }
}

// Seen along its axis, a torus covers the ring between R - d and R + d.
TEST_F(ShapePixels, Tori) {
    struct Case {
        double radius, thickness;
    };
    for (const Case& k : {Case{0.5, 0.2}, Case{0.6, 0.3}, Case{0.3, 0.1}}) {
        Begin();
        auto* t = new TZynTorus(&owner);
        t->SetRadius(k.radius);
        t->SetThickness(k.thickness);
        t->SetSlices(96);
        t->SetStacks(24);
        const Inside inside = [k](double x, double y) {
            const double r = std::hypot(x, y);
            return r >= k.radius - k.thickness && r <= k.radius + k.thickness;
        };
        ExpectOutline(t, inside, "torus " + std::to_string(k.radius) + "/" + std::to_string(k.thickness));
        End();
    }
}

// Turned to show three faces (the front, a side and the top or bottom), a box shows the hull of
// its corners.
TEST_F(ShapePixels, Boxes) {
    struct Case {
        float w, h, d;
        double yaw, pitch;
    };
    for (const Case& k : {Case{1, 0.8f, 0.6f, 0, 0}, Case{0.8f, 0.5f, 0.7f, 30, 20}, Case{0.4f, 1, 0.5f, -40, -25}}) {
        Begin();
        auto* b = new TZynBox(&owner);
        b->SetWidth(k.w);
        b->SetHeight(k.h);
        b->SetDepth(k.d);
        b->SetDetail(0, 3);
        b->SetDetail(1, 2);
        glRotated(k.pitch, 1, 0, 0);
        glRotated(k.yaw, 0, 1, 0);
        glTranslated(0, -k.h / 2.0, -k.d / 2.0);
        std::vector<Point2> corners;
        for (double x : {-k.w / 2.0, k.w / 2.0})
            for (double y : {0.0, double(k.h)})
                for (double z : {0.0, double(k.d)}) corners.push_back(Project({x, y, z}));
        ExpectOutline(b, InsideHull(corners), "box yaw " + std::to_string(k.yaw) + " pitch " + std::to_string(k.pitch));
        End();
    }
}

// The rectangle and the triangle lie in the xz plane facing +y: turned to face the viewer.
TEST_F(ShapePixels, RectanglesAndTriangles) {
    for (double size : {0.5, 0.9}) {
        Begin();
        auto* r = new TZynRectangle(&owner);
        r->SetWidth(static_cast<float>(1.6 * size));
        r->SetHeight(static_cast<float>(size));
        r->SetDetX(4);
        r->SetDetY(3);
        glRotated(90, 1, 0, 0);  // +y toward the viewer, +z down
        std::vector<Point2> corners;
        for (double x : {-0.8 * size, 0.8 * size})
            for (double z : {0.0, size}) corners.push_back(Project({x, 0, z}));
        ExpectOutline(r, InsideHull(corners), "rectangle " + std::to_string(size));
        End();

        Begin();
        auto* t = new TZynTriangle(&owner);
        t->SetBase(static_cast<float>(1.8 * size));
        t->SetHeight(static_cast<float>(size));
        glRotated(90, 1, 0, 0);
        ExpectOutline(t,
                      InsideHull({Project({0, 0, 0}), Project({-0.9 * size, 0, size}), Project({0.9 * size, 0, size})}),
                      "triangle " + std::to_string(size));
        End();
    }
}

// A line along +z and a point at the origin, drawn unlit: the line covers its column of pixels
// from the origin, the point one pixel.
TEST_F(ShapePixels, LineAndPoint) {
    Begin();
    glDisable(GL_LIGHTING);
    auto* line = new TZynLine(&owner);
    line->SetLength(0.5f);
    glTranslated(kPixel / 2, kPixel / 2, 0);  // on pixel centres
    glRotated(-90, 1, 0, 0);                  // +z up the view
    line->Render(view);
    const int column = kSize / 2;
    int lit = 0;
    for (int y = 0; y < kSize; ++y) lit += Pixel(column, y).r > 0;
    EXPECT_NEAR(lit, 0.5 / kPixel, 1);
    EXPECT_GT(Pixel(column, kSize / 2 + 5).r, 0);
    EXPECT_EQ(Pixel(column, kSize / 2 - 5).r, 0);
    EXPECT_EQ(CountDifferent({0, 0, 0, 255}), lit);
    End();

    Begin();
    glDisable(GL_LIGHTING);
    auto* point = new TZynPoint(&owner);
    glTranslated(kPixel / 2, kPixel / 2, 0);
    point->Render(view);
    EXPECT_GT(Pixel(kSize / 2, kSize / 2).r, 0);
    EXPECT_EQ(CountDifferent({0, 0, 0, 255}), 1);
    End();
}

} // namespace
