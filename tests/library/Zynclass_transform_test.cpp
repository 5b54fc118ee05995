/*
 * Tests the transformation classes: TZynRotation's angle reduction and six axis orders, TZynScale
 * and TZynTranslation, and TZynTransformation. TZynTransformation applies the three parts in one
 * of six orders and changes that sequence under its Invert and InternalInvert flags. Expected
 * matrices are built from elementary TZynMatrix turns, translations and scales, then compared with
 * CalcMatrix by their largest element difference. Moves, turns, reordering, matrix decomposition
 * and scene-file persistence are covered. The GL part checks that Execute on the modelview stack
 * agrees with CalcMatrix.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <random>

#include "Xmlparser.h"
#include "Zynclass.h"
#include "support/GLFixture.h"
#include "support/RecordingExchange.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
using zyntest::RecordingExchange;

namespace {

struct Counter {
    int count = 0;
    void Notify(TObject*) { ++count; }
    TNotifyEvent Event() { return TNotifyEvent(this, &Counter::Notify); }
};

void Identity(TZynMatrix& m) { m.SetIdentityMatrix(); }

// Largest absolute element difference, so one bound checks the whole matrix.
double MaxDiff(const TZynMatrix& a, const TZynMatrix& b) {
    double d = 0;
    for (int i = 0; i < 16; ++i) d = std::max(d, std::fabs(a.Data()[i] - b.Data()[i]));
    return d;
}

// Starts from the identity so the result is the transformation's matrix alone, and returns m for
// direct comparison.
TZynMatrix* Calc(TZynTransformation& t, TZynMatrix& m) {
    Identity(m);
    t.CalcMatrix(m);
    return &m;
}

// Axis letters of the glRotate sequence of each rotation order.
const char* const OrderAxes[6] = {"XYZ", "XZY", "YXZ", "ZYX", "YZX", "ZXY"};

// Applies one elementary turn for an axis letter. Any other letter does nothing.
void RotateAbout(TZynMatrix& m, char axis, double angle) {
    if (axis == 'X') m.RotateX(angle);
    if (axis == 'Y') m.RotateY(angle);
    if (axis == 'Z') m.RotateZ(angle);
}

// Returns the angle for X or Y, and Z's angle for any other letter.
double AngleOf(const TZynRotation& r, char axis) {
    return axis == 'X' ? r.X() : (axis == 'Y' ? r.Y() : r.Z());
}

// Angles are drawn from 0..360 and offsets from ±5. Both orders are drawn from 0..5, and scale
// factors from 0.5..2 unless unitScale is set. The draws happen in this fixed sequence, so a seed
// reproduces its cases only while the calls keep this order.
void SetUpTransformation(TZynTransformation& t, std::mt19937& gen, bool unitScale) {
    std::uniform_real_distribution<float> angle(0, 360), offset(-5, 5), factor(0.5f, 2);
    std::uniform_int_distribution<int> order(0, 5);
    t.Rotation()->SetValues(angle(gen), angle(gen), angle(gen));
    t.Rotation()->SetOrder(static_cast<TZynRotationOrder>(order(gen)));
    t.Translation()->SetValues(offset(gen), offset(gen), offset(gen));
    if (unitScale)
        t.Scale()->SetValues(1, 1, 1);
    else
        t.Scale()->SetValues(factor(gen), factor(gen), factor(gen));
    t.SetOrder(static_cast<TZynTransformationOrder>(order(gen)));
}

bool Finite(const TZynMathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// ModAngle maps an angle into [0, 360). Negatives gain a turn (-10 gives 350), large values follow
// fmod, and infinity and NaN give 0.
TEST(ZynRotation, AnglesAreReducedIntoOneTurn) {
    const std::pair<float, float> cases[] = {
        {360, 0},   {361, 1},     {720.5f, 0.5f}, {-10, 350},    {-360, 0},
        {359.5f, 359.5f}, {-720.5f, 359.5f}, {0, 0},  {1e10f, std::fmod(1e10f, 360.0f)},
        {-3e9f, static_cast<float>(std::fmod(-3e9, 360.0) + 360)},
        {std::numeric_limits<float>::infinity(), 0}, {std::nanf(""), 0},
        {std::numeric_limits<float>::max(), static_cast<float>(std::fmod(3.4028234663852886e38, 360.0))}};
    TZynRotation r;
    for (auto [angle, expected] : cases) EXPECT_FLOAT_EQ(r.ModAngle(angle), expected) << angle;
}

// A setter compares the raw argument with the stored, reduced angle. -90 stores 270, and setting
// 270 afterwards changes nothing. 360 differs from the stored 0 and notifies although it stores 0
// again.
TEST(ZynRotation, SettersCompareTheUnreducedValue) {
    TZynRotation r;
    Counter c;
    r.OnChange = c.Event();
    r.SetY(-90);
    EXPECT_EQ(r.Y(), 270);
    EXPECT_EQ(c.count, 1);
    r.SetY(270);
    EXPECT_EQ(c.count, 1);
    r.SetX(360);  // stores 0, still notifies
    EXPECT_EQ(r.X(), 0);
    EXPECT_EQ(c.count, 2);
    // SetOrder notifies only on a change, so the second roZXY adds nothing.
    r.SetOrder(roZXY);
    r.SetOrder(roZXY);
    EXPECT_EQ(c.count, 3);
    // Clear zeroes the angles, which makes GetEmpty true.
    r.Clear();
    EXPECT_EQ(r.Order(), roZXY);  // Clear keeps the order
    EXPECT_TRUE(r.GetEmpty());
}

// Assign from a rotation copies the angles and then the order. Assign from a plain vector copies
// the angles only and keeps the order.
TEST(ZynRotation, AssignCopiesAnglesAndOrder) {
    TZynRotation a, b;
    b.SetValues(10, 20, 30);
    b.SetOrder(roYZX);
    Counter ca;
    a.OnChange = ca.Event();
    a.Assign(&b);
    EXPECT_EQ(a.Z(), 30);
    EXPECT_EQ(a.Order(), roYZX);
    EXPECT_EQ(ca.count, 2);  // the vector copy, then the order
    TZynVector v;
    v.SetValues(400, 0, 0);
    a.Assign(&v);  // copied directly: no reduction
    EXPECT_EQ(a.X(), 400);
    EXPECT_EQ(a.Order(), roYZX);
}

// For each order, CalcMatrix must equal turns about the table's axes in sequence. The inverse must
// equal the reversed sequence with negated angles: for XYZ with angles 10, 20, 30 that is Z(-30),
// Y(-20), X(-10).
TEST(ZynRotation, CalcMatrixFollowsTheOrderTableBothWays) {
    for (int order = 0; order < 6; ++order) {
        TZynRotation r;
        r.SetValues(10, 20, 30);
        r.SetOrder(static_cast<TZynRotationOrder>(order));
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << OrderAxes[order] << (inverse ? " inverse" : ""));
            TZynMatrix expected, got;
            Identity(expected);
            Identity(got);
            const std::string axes = OrderAxes[order];
            if (!inverse) {
                for (char a : axes) RotateAbout(expected, a, AngleOf(r, a));
            } else {
                for (auto it = axes.rbegin(); it != axes.rend(); ++it)
                    RotateAbout(expected, *it, -AngleOf(r, *it));
            }
            r.CalcMatrix(got, inverse);
            EXPECT_LT(MaxDiff(expected, got), 1e-12);
        }
    }
}

// A new scale is (1, 1, 1), which counts as empty. The unit scale and the zero translation leave
// the constant 3s untouched.
TEST(ZynScaleTranslation, EmptyPartsAndPersistence) {
    TZynScale s;
    EXPECT_TRUE(s.GetEmpty());
    TZynTranslation t;
    TZynMatrix m;
    m.SetConstMatrix(3);
    s.CalcMatrix(m, false);
    t.CalcMatrix(m, false);
    EXPECT_EQ(m.GetValue(0, 3), 3);
    t.CalcMatrix(m, true);  // inverse of (0, 0, 0) still multiplies: by the identity
    EXPECT_EQ(m.GetValue(0, 3), 3);

    // With NoDefaultValues set, a unit scale writes no P. Once X is 2 the second write adds
    // "2,1,1" as a second child.
    RecordingExchange ex;
    ex.NoDefaultValues = true;
    s.WriteComp(&ex, "Scale");
    EXPECT_TRUE(ex.Root().Children[0]->Attributes.empty());
    TZynScale read;
    RecordingExchange::Read(&ex, *ex.Root().Children[0], &read);  // no "P": stays (1, 1, 1)
    EXPECT_TRUE(read.GetEmpty());
    s.SetValues(2, 1, 1);
    s.WriteComp(&ex, "Scale");
    EXPECT_EQ(*ex.Root().Children[1]->Attribute("P"), "2,1,1");
}

// Rotation orders are written and read by name through the table, and angles are read through the
// setters.
TEST(ZynRotation, OrderNamesInSceneFiles) {
    RecordingExchange ex;
    TZynRotation r;
    r.SetOrder(roZYX);
    r.SetValues(0, 90, 0);
    r.WriteComp(&ex, "Rotation");
    EXPECT_EQ(*ex.Root().Children[0]->Attribute("Order"), "roYZX");
    EXPECT_EQ(*ex.Root().Children[0]->Attribute("P"), "0,90,0");

    RecordingExchange::Element e;
    e.Attributes = {{"P", "-90,0,370"}, {"Order", "roZXY"}};
    TZynRotation back;
    RecordingExchange::Read(&ex, e, &back);
    EXPECT_EQ(back.Order(), roYZX);
    EXPECT_EQ(back.X(), 270);  // through the setters, so reduced
    EXPECT_EQ(back.Z(), 10);
    RecordingExchange::Element missing;
    RecordingExchange::Read(&ex, missing, &back);
    EXPECT_EQ(back.Order(), roXYZ);  // a missing order reads as index 0
}

// A new transformation is empty with order toRotTraSca, and CalcMatrix leaves the constant matrix
// unchanged.
TEST(ZynTransformation, NewIsEmptyAndPartsNotify) {
    TZynTransformation t;
    EXPECT_TRUE(t.GetEmpty());
    EXPECT_EQ(t.Order(), toRotTraSca);
    TZynMatrix m;
    m.SetConstMatrix(2);
    t.CalcMatrix(m);
    EXPECT_EQ(m.GetValue(1, 2), 2);

    Counter c;
    t.OnChange = c.Event();
    // GetMoveVector clears AxesDirty. A change in a part sets it again and passes on to the
    // transformation's OnChange.
    t.GetMoveVector(0);
    EXPECT_FALSE(t.AxesDirty);
    t.Scale()->SetX(2);
    EXPECT_EQ(c.count, 1);
    EXPECT_TRUE(t.AxesDirty);
    t.Invert = true;  // a plain field: silent
    EXPECT_EQ(c.count, 1);
    // GetTransform indexes the parts as rotation, scale, translation, and gives nullptr outside
    // 0..2.
    EXPECT_EQ(t.GetTransform(0), t.Rotation());
    EXPECT_EQ(t.GetTransform(1), t.Scale());
    EXPECT_EQ(t.GetTransform(2), t.Translation());
    EXPECT_EQ(t.GetTransform(3), nullptr);
    EXPECT_EQ(t.GetTransform(-1), nullptr);
}

// Assign copies the three parts, including the rotation order, but not the transformation's order,
// Invert or handler.
TEST(ZynTransformation, AssignCopiesThePartsOnly) {
    TZynTransformation a, b;
    b.Rotation()->SetValues(1, 2, 3);
    b.Rotation()->SetOrder(roZYX);
    b.Translation()->SetValues(4, 5, 6);
    b.Scale()->SetValues(2, 2, 2);
    b.SetOrder(toScaRotTra);
    b.Invert = true;
    Counter cb;
    b.OnChange = cb.Event();
    a.Assign(&b);
    EXPECT_EQ(a.Rotation()->Z(), 3);
    EXPECT_EQ(a.Rotation()->Order(), roZYX);
    EXPECT_EQ(a.Translation()->Y(), 5);
    EXPECT_EQ(a.Scale()->X(), 2);
    EXPECT_EQ(a.Order(), toRotTraSca);
    EXPECT_FALSE(a.Invert);
    EXPECT_FALSE(a.OnChange.Assigned());
    // A non-transformation source and a null rotation are ignored, so rotation X stays 1.
    a.Assign(b.Rotation());  // not a transformation: ignored
    a.SetRotation(nullptr);
    EXPECT_EQ(a.Rotation()->X(), 1);
}

// With toTraRotSca, roYXZ and Invert set, the parts run in reverse with negated angles and
// offsets, but the scale keeps its factors: S(2,3,4), Z(-30), X(-10), Y(-20), T(-1,-2,-3).
TEST(ZynTransformation, InvertedApplicationReversesAndNegatesButKeepsTheScale) {
    TZynTransformation t;
    t.SetOrder(toTraRotSca);
    t.Rotation()->SetOrder(roYXZ);
    t.Rotation()->SetValues(10, 20, 30);
    t.Translation()->SetValues(1, 2, 3);
    t.Scale()->SetValues(2, 3, 4);
    t.Invert = true;
    TZynMatrix expected, got;
    Identity(expected);
    expected.Scale({2, 3, 4, 1});
    expected.RotateZ(-30);
    expected.RotateX(-10);
    expected.RotateY(-20);
    expected.Translate({-1, -2, -3, 0});
    EXPECT_LT(MaxDiff(expected, *Calc(t, got)), 1e-12);

    // A camera-style transformation (InternalInvert) with Invert set applies forwards.
    t.InternalInvert = true;
    // With both flags set, the forward sequence applies: T, then Y, X, Z, then S.
    Identity(expected);
    expected.Translate({1, 2, 3, 0});
    expected.RotateY(20);
    expected.RotateX(10);
    expected.RotateZ(30);
    expected.Scale({2, 3, 4, 1});
    EXPECT_LT(MaxDiff(expected, *Calc(t, got)), 1e-12);
}

// SetDefaultOrder rewrites the default toRotTraSca into toTraRotSca with roYXZ while keeping the
// matrix within 1e-6.
TEST(ZynTransformation, SetDefaultOrderExample) {
    TZynTransformation t;
    t.Rotation()->SetValues(0, 90, 0);
    t.Translation()->SetValues(1, 2, 3);
    TZynMatrix before, after;
    Calc(t, before);
    t.SetDefaultOrder();
    EXPECT_EQ(t.Order(), toTraRotSca);
    EXPECT_EQ(t.Rotation()->Order(), roYXZ);
    EXPECT_LT(MaxDiff(before, *Calc(t, after)), 1e-6);

    // Already canonical: nothing changes, not even through rounding.
    Counter c;
    t.OnChange = c.Event();
    t.SetDefaultOrder();
    EXPECT_EQ(c.count, 0);
}

// 400 seeded cases with unit or uniform 2 scales cover all four combinations of Invert and
// InternalInvert. After SetDefaultOrder the matrix must be kept, and the orders must form one of
// the two canonical pairs.
TEST(ZynTransformation, SetDefaultOrderKeepsTheMatrixOfUniformScales) {
    std::mt19937 gen(9);
    for (int i = 0; i < 400; ++i) {
        TZynTransformation t;
        SetUpTransformation(t, gen, true);
        if (i % 3 == 1) t.Scale()->SetValues(2, 2, 2);
        t.Invert = i % 2 == 1;
        t.InternalInvert = i % 4 >= 2;
        TZynMatrix before, after;
        Calc(t, before);
        t.SetDefaultOrder();
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Cases with a non-unit scale and exactly one of the two flags set are skipped after
        // SetDefaultOrder, so only the call itself is exercised for them.
        if (!t.Scale()->GetEmpty() && t.InternalInvert != t.Invert) continue;
        EXPECT_LT(MaxDiff(before, *Calc(t, after)), 1e-4);
        const bool canonical = (t.Order() == toTraRotSca && t.Rotation()->Order() == roYXZ) ||
                               (t.Order() == toScaRotTra && t.Rotation()->Order() == roZXY);
        EXPECT_TRUE(canonical);
    }
}

// GetFromMatrix splits T · Y(40) · S(1, 1, -2) back into its parts and keeps the negative z scale.
// A singular matrix throws an Exception with the message checked below.
TEST(ZynTransformation, GetFromMatrixMirrorsAndRefusesSingularMatrices) {
    TZynTransformation t;
    TZynMatrix m;
    Identity(m);
    m.Translate({1, 2, 3, 0});
    m.RotateY(40);
    m.Scale({1, 1, -2, 1});
    t.GetFromMatrix(m);
    EXPECT_FLOAT_EQ(t.Scale()->Z(), -2);
    EXPECT_FLOAT_EQ(t.Scale()->X(), 1);
    EXPECT_EQ(t.Translation()->Z(), 3);
    EXPECT_NEAR(t.Rotation()->Y(), 40, 1e-4);

    // Row 1 becomes all zero, so the matrix cannot be inverted.
    TZynMatrix skew;  // non-orthogonal and singular
    Identity(skew);
    skew.SetValue(0, 1, 1);
    skew.SetValue(1, 1, 0);
    skew.SetValue(2, 2, 0);
    try {
        t.GetFromMatrix(skew);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Couldnot invert Matrix!");
    }

    // A scale applied after the rotation gives a non-orthogonal matrix: the scale-first form.
    TZynTransformation s;
    s.SetOrder(toScaRotTra);
    s.Scale()->SetValues(1, 2, 3);
    s.Rotation()->SetValues(30, 40, 50);
    s.SetDefaultOrder();
    EXPECT_EQ(s.Order(), toScaRotTra);
    EXPECT_EQ(s.Rotation()->Order(), roZXY);
    EXPECT_TRUE(s.Invert);
}

// MoveZ(1) on a new transformation first switches it to toTraRotSca with roYXZ, then moves along
// the local z axis. The move shows as translation z -1, and Invert is cleared.
TEST(ZynTransformation, MovesAlongTheLocalAxes) {
    TZynTransformation t;
    t.MoveZ(1);
    EXPECT_EQ(t.Order(), toTraRotSca);
    EXPECT_EQ(t.Rotation()->Order(), roYXZ);
    EXPECT_EQ(t.Translation()->Z(), -1);
    EXPECT_EQ(t.Translation()->X(), 0);

    TZynTransformation inverted;
    inverted.Invert = true;
    inverted.MoveZ(1);
    EXPECT_FALSE(inverted.Invert);
    EXPECT_EQ(inverted.Translation()->Z(), -1);

    // Moving does not mark the axes stale.
    TZynTransformation m;
    m.SetOrder(toTraRotSca);
    m.Rotation()->SetOrder(roYXZ);
    m.GetMoveVector(0);
    m.MoveX(2);
    EXPECT_FALSE(m.AxesDirty);
    // MoveX(2) follows the same sign rule: translation x becomes -2.
    EXPECT_EQ(m.Translation()->X(), -2);
}

// TurnZ adds to the Z angle and reduces it: 10 + 30 = 40, then 40 - 50 = -10 stores 350.
TEST(ZynTransformation, TurnsChangeTheRotation) {
    TZynTransformation t;
    t.Rotation()->SetZ(10);
    t.TurnZ(30);
    EXPECT_FLOAT_EQ(t.Rotation()->Z(), 40);
    t.TurnZ(-50);
    EXPECT_FLOAT_EQ(t.Rotation()->Z(), 350);

    // Turning about the local X axis by a and back by -a returns to the start.
    TZynTransformation u;
    u.Rotation()->SetValues(10, 20, 0);
    u.SetDefaultOrder();
    // GetMoveVector(2) is the local z axis. After TurnX(25) its dot product with the start is cos
    // 25°, about 0.906, and turning back restores it.
    const TZynMathVector z0 = u.GetMoveVector(2);
    u.TurnX(25);
    const TZynMathVector z1 = u.GetMoveVector(2);
    EXPECT_NEAR(ZynMathDotProduct(z0, z1), std::cos(25 * ZynDegToRad), 1e-5);
    u.TurnX(-25);
    const TZynMathVector z2 = u.GetMoveVector(2);
    EXPECT_NEAR(ZynMathDotProduct(z0, z2), 1, 1e-6);
}

// For each Invert value, 5000 seeded random turns and moves, including exact ±90 degree pitches,
// must keep the angles, the translation and all three axes finite.
TEST(ZynTransformation, ThousandsOfRandomTurnsLeaveNoNaN) {
    std::mt19937 gen(12);
    std::uniform_real_distribution<double> angle(-200, 200), dist(-3, 3), unit(-1, 1);
    std::uniform_int_distribution<int> op(0, 6);
    for (bool invert : {false, true}) {
        TZynTransformation t;
        t.Invert = invert;
        for (int i = 0; i < 5000; ++i) {
            switch (op(gen)) {
            case 0: t.TurnX(angle(gen)); break;
            case 1: t.TurnY(angle(gen)); break;
            case 2: t.TurnZ(angle(gen)); break;
            case 3: {
                TZynMathVector axis{unit(gen), unit(gen), unit(gen)};
                ZynMathNormalize(axis);
                t.TurnVec(angle(gen), axis);
                break;
            }
            case 4: t.MoveX(dist(gen)); break;
            case 5: t.MoveY(dist(gen)); break;
            default: t.TurnX(i % 2 ? 90 : -90); break;  // straight up or down
            }
            ASSERT_TRUE(Finite(t.Rotation()->GetAsMathVector())) << "step " << i;
            ASSERT_TRUE(Finite(t.Translation()->GetAsMathVector())) << "step " << i;
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_TRUE(Finite(t.GetMoveVector(axis))) << "step " << i;
        }
    }
}

// The transformation writes its order by name and one child per part: Translation, Rotation, then
// Scale. A false Invert writes no attribute. ReadComp returns nullptr for a tag named in lower
// case "scale".
TEST(ZynTransformation, SceneFilePersistence) {
    TZynTransformation t;
    t.SetOrder(toTraScaRot);
    t.Rotation()->SetValues(0, 45, 0);
    t.Translation()->SetValues(1, 2, 3);
    t.Scale()->SetValues(2, 2, 2);
    RecordingExchange ex;
    t.WriteComp(&ex, "Transformation");
    const auto& e = *ex.Root().Children[0];
    EXPECT_EQ(*e.Attribute("Order"), "toScaRotTra");  // value 4 under the name of 5
    ASSERT_EQ(e.Children.size(), 3u);
    EXPECT_EQ(e.Children[0]->Name, "Translation");
    EXPECT_EQ(e.Children[1]->Name, "Rotation");
    EXPECT_EQ(e.Children[2]->Name, "Scale");
    EXPECT_EQ(e.Attribute("Invert"), nullptr);

    TZynTransformation back;
    RecordingExchange::Read(&ex, e, &back);
    EXPECT_EQ(back.Order(), toTraScaRot);
    EXPECT_EQ(back.Rotation()->Y(), 45);
    EXPECT_EQ(back.Translation()->Z(), 3);
    EXPECT_EQ(back.Scale()->X(), 2);

    TXMLTag lower;
    lower.Name = "scale";
    EXPECT_EQ(back.ReadComp(&ex, &lower), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Against OpenGL

using GLTransform = zyntest::GLFixture;

namespace {

// Runs execute on an identity modelview and reads the GL result. It then applies calc to an
// identity TZynMatrix and requires the two to differ by less than 1e-3.
void ExpectExecuteMatchesCalc(const std::function<void()>& execute,
                              const std::function<void(TZynMatrix&)>& calc) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    execute();
    TZynMatrix gl, mine;
    gl.PickGLModelviewMatrix();
    Identity(mine);
    calc(mine);
    // Mesa builds the matrices in single precision (TransformEqual's tolerance).
    EXPECT_LT(MaxDiff(gl, mine), 1e-3);
}

} // namespace

// For every rotation order, forwards and inverted, Execute must match CalcMatrix, and
// Execute(false) followed by Execute(true) must leave the identity within 1e-5.
TEST_F(GLTransform, RotationExecuteMatchesCalcMatrixForEveryOrder) {
    for (int order = 0; order < 6; ++order)
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << OrderAxes[order] << " inverse " << inverse);
            TZynRotation r;
            r.SetValues(10, 20, 30);
            r.SetOrder(static_cast<TZynRotationOrder>(order));
            ExpectExecuteMatchesCalc([&] { r.Execute(inverse); },
                                     [&](TZynMatrix& m) { r.CalcMatrix(m, inverse); });
            // Forwards then inverted is the identity.
            glLoadIdentity();
            r.Execute(false);
            r.Execute(true);
            TZynMatrix back;
            back.PickGLModelviewMatrix();
            TZynMatrix identity;
            Identity(identity);
            EXPECT_LT(MaxDiff(back, identity), 1e-5);
        }
}

// 6 × 6 × 2 = 72 seeded transformations cover every order, every rotation order and both Invert
// values.
TEST_F(GLTransform, TransformationExecuteMatchesCalcMatrix) {
    std::mt19937 gen(21);
    for (int order = 0; order < 6; ++order)
        for (int rotationOrder = 0; rotationOrder < 6; ++rotationOrder)
            for (int inverted = 0; inverted < 2; ++inverted) {
                TZynTransformation t;
                SetUpTransformation(t, gen, false);
                t.SetOrder(static_cast<TZynTransformationOrder>(order));
                t.Rotation()->SetOrder(static_cast<TZynRotationOrder>(rotationOrder));
                t.Invert = inverted == 1;
                SCOPED_TRACE(testing::Message() << "order " << order << " rotation "
                                                << rotationOrder << " inverted " << inverted);
                ExpectExecuteMatchesCalc([&] { t.Execute(); },
                                         [&](TZynMatrix& m) { t.CalcMatrix(m); });
            }
    // Elementary parts, including the inverse translation and the reciprocal scale.
    TZynTranslation tr;
    tr.SetValues(1, -2, 3);
    ExpectExecuteMatchesCalc([&] { tr.Execute(true); }, [&](TZynMatrix& m) { tr.CalcMatrix(m, true); });
    TZynScale sc;
    sc.SetValues(2, 4, 0);
    ExpectExecuteMatchesCalc([&] { sc.Execute(true); }, [&](TZynMatrix& m) { sc.CalcMatrix(m, true); });
}

// Execute on an empty transformation, plain or inverted, changes nothing, so the earlier
// translation (1, 2, 3) remains.
TEST_F(GLTransform, EmptyTransformationLeavesTheMatrixAlone) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(1, 2, 3);
    TZynTransformation t;
    t.Execute();
    t.Invert = true;
    t.Execute();
    TZynMatrix m;
    m.PickGLModelviewMatrix();
    EXPECT_EQ(m.GetValue(0, 3), 1);
    EXPECT_EQ(m.GetValue(2, 3), 3);
    EXPECT_EQ(m.GetValue(0, 0), 1);
}
