// Invariants of the cylinder, disc, torus, box, triangle and rectangle over grids of their
// parameters: finite points and indices inside the points, unit normals pointing out of the
// body, faces wound counter-clockwise seen from their normals' side, no open edges on closed
// bodies, and texture coordinates in the ranges the shapes map onto.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Zyngeom.h"
#include "Zynshape.h"
#include "support/MeshChecks.h"

using namespace zyn;
using zyntest::Violations;

namespace {

class ShapeInvariants : public ::testing::Test {
protected:
    // One owner component per test for every shape the loops create on the stack.
    vcl::TComponent owner{nullptr};
};

// Every point is finite and every normal has unit length; faces agree with the normals.
void ExpectSoundSurface(const TZynPrimitiveObj& m, const std::string& where) {
    // Requiring points first keeps an empty mesh from passing the checks below without checking
    // anything.
    EXPECT_GT(m.Points()->Count(), 0) << where;
    // Violations gives an empty string when a check finds nothing, so each EXPECT_EQ against ""
    // means no offending points or faces.
    EXPECT_EQ(Violations(zyntest::NotFiniteOrOutOfRange(m)), "") << where;
    EXPECT_EQ(Violations(zyntest::NonUnitNormals(m)), "") << where;
    EXPECT_EQ(Violations(zyntest::WindingAgainstNormals(m)), "") << where;
}

TEST_F(ShapeInvariants, Cylinders) {
    struct Size {
        double base, top, height;
    };
    // The grid includes degenerate cases on purpose: one or two slices, a zero base or top radius
    // (a cone), and zero height.
    for (bool closed : {false, true})
        for (int32_t slices : {1, 2, 3, 4, 7, 16})
            for (int32_t stacks : {1, 2, 5})
                for (const Size& z : {Size{1, 1, 1}, Size{1, 0.5, 2}, Size{0, 1, 1}, Size{1, 0, 0.5},
                                      Size{0.5, 2, 0.3}, Size{1, 1, 0}, Size{2, 0.5, 0}}) {
                    TZynCylinder c(&owner);
                    c.SetClosed(closed);
                    c.SetSlices(slices);
                    c.SetStacks(stacks);
                    c.SetBaseRadius(z.base);
                    c.SetTopRadius(z.top);
                    c.SetHeight(z.height);
                    // Init builds the mesh from the values set above, and every check reads the
                    // points it produces, so the setters come first.
                    c.Init();
                    const std::string where = "closed " + std::to_string(closed) + " " + std::to_string(slices) +
                                              "x" + std::to_string(stacks) + " radii " + std::to_string(z.base) +
                                              "/" + std::to_string(z.top) + " height " + std::to_string(z.height);
                    EXPECT_EQ(Violations(zyntest::NotFiniteOrOutOfRange(c)), "") << where;
                    EXPECT_EQ(Violations(zyntest::NonUnitNormals(c)), "") << where;
                    // The side's u range starts one slice before zero; with 4 slices the allowed
                    // range is -0.25 to 1.
                    EXPECT_EQ(Violations(zyntest::TexturesOutside(c, -1.0 / slices, 1, 0, 1)), "") << where;
                    if (slices < 3) continue;  // no volume: the side folds onto itself
                    EXPECT_EQ(Violations(zyntest::WindingAgainstNormals(c)), "") << where;
                    if (z.height == 0) continue;  // flat: no inside
                    const double mid = z.height / 2;
                    // Every normal is judged against the same point on the axis at half height,
                    // which lies inside any cylinder of non-zero height.
                    EXPECT_EQ(Violations(zyntest::NormalsNotOutward(
                                  c, [mid](const TZynMathVector&) { return TZynMathVector{0, 0, mid}; })),
                              "")
                        << where;
                    if (closed) {
                        // Only closed cylinders have caps to seal the ends, so open ones are not
                        // checked for open edges.
                        EXPECT_EQ(Violations(zyntest::OpenEdgesOf(c)), "") << where;
                    }
                }
}

TEST_F(ShapeInvariants, Discs) {
    struct Ring {
        double inner, outer, start, sweep;
    };
    for (int32_t slices : {1, 3, 8})
        for (int32_t stacks : {1, 4})
            for (const Ring& r : {Ring{0, 1, 0, 360}, Ring{0.5, 1, 0, 360}, Ring{0, 2, 90, 180}, Ring{0.25, 0.5, 350, 45},
                                  Ring{0, 1, 10, 0}}) {
                TZynDisc d(&owner);
                d.SetSlices(slices);
                d.SetStacks(stacks);
                d.SetOuterRadius(r.outer);
                d.SetInnerRadius(r.inner);
                d.SetStartAngle(r.start);
                d.SetSweepAngle(r.sweep);
                d.Init();
                const std::string where = std::to_string(slices) + "x" + std::to_string(stacks) + " ring " +
                                          std::to_string(r.inner) + "-" + std::to_string(r.outer) + " from " +
                                          std::to_string(r.start) + " by " + std::to_string(r.sweep);
                ExpectSoundSurface(d, where);
                EXPECT_EQ(Violations(zyntest::TexturesOutside(d, 0, 1, 0, 1)), "") << where;
                // A full disc is a closed ring of columns: its only open edges are the outer rim
                // (and the inner one of a ring).
                if (r.sweep == 360 && slices >= 3) {
                    // With 8 slices a full ring with a hole has 16 open edges (outer rim and inner
                    // rim) and a full disc has 8.
                    EXPECT_EQ(zyntest::OpenEdgesOf(d).size(), size_t(slices) * (r.inner > 0 ? 2 : 1)) << where;
                }
            }
}

TEST_F(ShapeInvariants, Tori) {
    struct Size {
        double radius, thickness;
    };
    // Slices and stacks start at 3, so each torus encloses a volume and the outward and
    // closed-surface checks apply.
    for (int32_t slices : {3, 4, 9, 24})
        for (int32_t stacks : {3, 4, 7, 16})
            for (const Size& z : {Size{1, 0.2}, Size{1, 0.25}, Size{0.5, 0.5}, Size{3, 1}}) {
                TZynTorus t(&owner);
                t.SetSlices(slices);
                t.SetStacks(stacks);
                t.SetRadius(z.radius);
                t.SetThickness(z.thickness);
                t.Init();
                const std::string where = std::to_string(slices) + "x" + std::to_string(stacks) + " R " +
                                          std::to_string(z.radius) + " d " + std::to_string(z.thickness);
                ExpectSoundSurface(t, where);
                const double R = z.radius;
                // The inside reference for a point is the nearest point of the ring circle in the
                // xy plane; for R 1, a point at (2, 0, z) is compared against (1, 0, 0).
                EXPECT_EQ(Violations(zyntest::NormalsNotOutward(t,
                                                                [R](const TZynMathVector& v) {
                                                                    const double a = std::atan2(v.y, v.x);
                                                                    return TZynMathVector{R * std::cos(a),
                                                                                          R * std::sin(a), 0};
                                                                })),
                          "")
                    << where;
                // A torus wraps in both directions, so no edge may belong to only one face.
                EXPECT_EQ(Violations(zyntest::OpenEdgesOf(t)), "") << where;
                EXPECT_EQ(Violations(zyntest::TexturesOutside(t, 0, 1, 0, 1)), "") << where;
            }
    // Degenerate tori (no hole, no tube, a tube wider than its ring radius, which turns inside
    // out around the axis) still build finite unit normals.
    for (const Size& z : {Size{0, 0.3}, Size{1, 0}, Size{0.1, 0.4}})
        for (int32_t count : {1, 6}) {
            // One slice and one stack, or six of each; for these tori only finiteness and unit
            // normals are required.
            TZynTorus t(&owner);
            t.SetRadius(z.radius);
            t.SetThickness(z.thickness);
            t.SetSlices(count);
            t.SetStacks(count);
            t.Init();
            EXPECT_EQ(Violations(zyntest::NotFiniteOrOutOfRange(t)), "");
            EXPECT_EQ(Violations(zyntest::NonUnitNormals(t)), "");
        }
}

TEST_F(ShapeInvariants, Boxes) {
    struct Size {
        float w, h, d;
    };
    struct Detail {
        int32_t x, y, z;
    };
    for (const Size& s : {Size{1, 1, 1}, Size{2, 3, 4}, Size{0.5f, 0.1f, 7}})
        for (const Detail& k : {Detail{1, 1, 1}, Detail{2, 3, 2}, Detail{5, 1, 3}})
            for (bool all : {true, false}) {
                TZynBox b(&owner);
                b.SetWidth(s.w);
                b.SetHeight(s.h);
                b.SetDepth(s.d);
                // The first argument picks the axis (0, 1, 2), paired with the x, y and z detail
                // counts of the grid.
                b.SetDetail(0, k.x);
                b.SetDetail(1, k.y);
                b.SetDetail(2, k.z);
                // Leaving out three faces must leave open edges, which the else branch below
                // expects.
                if (!all) b.SetFaces({bfLeft, bfTop, bfBack});
                b.Init();
                const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h) + "x" + std::to_string(s.d) +
                                          " details " + std::to_string(k.x) + "," + std::to_string(k.y) + "," +
                                          std::to_string(k.z) + (all ? " all faces" : " three faces");
                ExpectSoundSurface(b, where);
                // The reference centre lies at x zero, half the height and half the depth, and
                // every normal is judged against it.
                const TZynMathVector centre{0, s.h / 2.0, s.d / 2.0};
                EXPECT_EQ(Violations(zyntest::NormalsNotOutward(b, [centre](const TZynMathVector&) { return centre; })),
                          "")
                    << where;
                EXPECT_EQ(Violations(zyntest::TexturesOutside(b, 0, 1, 0, 1)), "") << where;
                // Each face is a grid of its own; welding its borders closes the box.
                if (all) {
                    EXPECT_EQ(Violations(zyntest::OpenEdgesOf(b)), "") << where;
                } else {
                    // Only non-emptiness is checked, since the number of open edges depends on the
                    // detail of the missing faces.
                    EXPECT_FALSE(zyntest::OpenEdgesOf(b).empty()) << where;
                }
            }
}

TEST_F(ShapeInvariants, TrianglesAndRectangles) {
    for (float w : {1.0f, 2.5f, 0.01f})
        for (float h : {1.0f, 3.0f})
            for (int32_t dx : {1, 2, 5})
                for (int32_t dy : {1, 3}) {
                    const std::string where = std::to_string(w) + "x" + std::to_string(h) + " details " +
                                              std::to_string(dx) + "x" + std::to_string(dy);
                    // The rectangle is built for every grid cell; the triangle below is built only
                    // when both details are 1.
                    TZynRectangle r(&owner);
                    r.SetWidth(w);
                    r.SetHeight(h);
                    r.SetDetX(dx);
                    r.SetDetY(dy);
                    r.Init();
                    ExpectSoundSurface(r, where);
                    EXPECT_EQ(Violations(zyntest::TexturesOutside(r, 0, 1, 0, 1)), "") << where;
                    // Each side is split into its detail count of edges, so details 5 by 3 give 2
                    // * (5 + 3) = 16 border edges.
                    EXPECT_EQ(zyntest::OpenEdgesOf(r).size(), size_t(2 * (dx + dy))) << where;  // the border
                    if (dx != 1 || dy != 1) continue;
                    TZynTriangle t(&owner);
                    t.SetBase(w);
                    t.SetHeight(h);
                    t.Init();
                    ExpectSoundSurface(t, where);
                    EXPECT_EQ(Violations(zyntest::TexturesOutside(t, 0, 1, 0, 1)), "") << where;
                }
}

// Scale and shift of the texture flags: the cylinder's side subtracts the shift, everything else
// adds it; the line keeps its fixed coordinates.
TEST_F(ShapeInvariants, TextureFlagsScaleAndShiftTheStandardCoordinates) {
    const double SX = 2, SY = 3, TX = 0.25, TY = -0.5;
    // Sets all four texture flags before Init, because the flags are used when the texture
    // coordinates are built.
    auto configure = [&](TZynPrimitiveObj& m) {
        m.TextureFlags()->ScaleX = SX;
        m.TextureFlags()->ScaleY = SY;
        m.TextureFlags()->ShiftX = TX;
        m.TextureFlags()->ShiftY = TY;
        m.Init();
    };
    auto added = [&](TZynPrimitiveObj& m) {
        configure(m);
        // With these values the allowed range is u from 0.25 to 2.25 and v from -0.5 to 2.5.
        return Violations(zyntest::TexturesOutside(m, TX, SX + TX, TY, SY + TY));
    };
    TZynDisc disc(&owner);
    TZynTorus torus(&owner);
    TZynBox box(&owner);
    TZynRectangle rectangle(&owner);
    TZynTriangle triangle(&owner);
    // Each shape keeps its default size and detail; only the texture flags change.
    for (TZynPrimitiveObj* m : std::initializer_list<TZynPrimitiveObj*>{&disc, &torus, &box, &rectangle, &triangle})
        EXPECT_EQ(added(*m), "") << m->ClassName();

    TZynCylinder side(&owner);
    side.SetSlices(8);
    configure(side);
    // With 8 slices the side spans u from -2/8 - 0.25 = -0.5 to 2 * 7/8 - 0.25 = 1.5, and v from
    // 0.5 to 3 + 0.5 = 3.5.
    EXPECT_EQ(Violations(zyntest::TexturesOutside(side, -SX / 8 - TX, SX * 7 / 8 - TX, -TY, SY - TY)), "");
    // Point 0 sits at the top end of both side ranges, so its slot-2 vector must be (1.5, 3.5, 0).
    zyntest::ExpectNear(side.Points()->GetVector(0, 2), {SX * 7 / 8 - TX, SY - TY, 0});
    TZynCylinder caps(&owner);
    caps.SetClosed(true);
    configure(caps);
    const int32_t firstCap = 11 * 11;
    // The caps follow the adding rule: the centre's coordinates are 0.5 * 2 + 0.25 = 1.25 and 0.5
    // * 3 - 0.5 = 1.0.
    zyntest::ExpectNear(caps.Points()->GetVector(firstCap, 2), {0.5 * SX + TX, 0.5 * SY + TY, 0});  // centre

    TZynLine line(&owner);
    configure(line);
    // Point 1 of the line keeps (0, 1, 0) even though the scale is 2 by 3 and the shift is
    // non-zero.
    zyntest::ExpectNear(line.Points()->GetVector(1, 2), {0, 1, 0});
}

} // namespace
