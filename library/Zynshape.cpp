/*
 * Builds the vertex and index data for five mesh shapes: a sphere with two tessellations, a
 * cylinder or cone with optional end caps, a disc or ring sector, a torus, and a box with a chosen
 * set of faces. Every setter clamps or rejects bad input and clears Inited, so the mesh is
 * rebuilt. PointCount predicts the number of points, and InitPoints appends them in a fixed order
 * with a normal, a texture coordinate and weld or share-normal flags. InitPrimitives indexes that
 * order and does nothing when the stored count does not match, as after a shape with too many
 * points. ReadValues and WriteValues store each shape through an IZynExchange, and
 * ZynshapeInitialization registers the classes.
 */
#include "Zynshape.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "Zynpersist.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// Names of the sphere modes, indexed by the enum value. WriteValues and ReadValues pass the mode
// as an index into this table, so its order must follow TSphereMode.
const std::string TSphereModeStr[2] = {"smGlobal", "smRegular"};

VCL_IMPLEMENT_CLASS_PROPS(TZynSphere, TZynPrimitiveObj, [](TPropertyBuilder<TZynSphere>& p) {
    p.Integer("Slices", &TZynSphere::Slices, &TZynSphere::SetSlices);
    p.Integer("Stacks", &TZynSphere::Stacks, &TZynSphere::SetStacks);
    p.Float("Radius", &TZynSphere::Radius, &TZynSphere::SetRadius);
    p.Enum("Mode", &TZynSphere::Mode, &TZynSphere::SetMode,
           {std::begin(TSphereModeStr), std::end(TSphereModeStr)});
})

namespace {

constexpr double kPi = std::numbers::pi;

// Largest counts whose regular-mode companions (4 * (Stacks div 2), rounding Slices up to a
// multiple of 4) still fit in 32 bits.
constexpr int32_t kMaxRegularSlices = INT32_MAX - 3;             // a multiple of 4
// Worked numbers: kMaxRegularSlices is 2147483644 (536870911 * 4), so the round-up in SetSlices
// stays at that value. kMaxRegularStacks is 1073741823; half of it is 536870911, and 4 times that
// is the same 2147483644.
constexpr int32_t kMaxRegularStacks = (INT32_MAX / 4) * 2 + 1;  // 4 * (it div 2) fits

// Start of ring i within a hemisphere of the regular tessellation.
int32_t RingStart(int32_t i) { return i == 0 ? 0 : 2 * i * i - i + 3; }

// Points in one regular hemisphere with h rings below the pole. The pole ring has 4 points (j = 0
// .. 3) and ring i has 4i + 1, so the total is 4 + sum(4i + 1) = 2h^2 + 3h + 4. RingStart is the
// same sum stopped before ring i (2i^2 - i + 3). Example: h = 5 gives 69 points, and ring 2 starts
// at index 9.
int64_t HemispherePoints(int64_t h) { return 2 * h * h + 3 * h + 4; }

} // namespace

// Defaults give a unit sphere of 10 slices and 10 stacks, which in global mode makes 11 * 11 = 121
// points.
TZynSphere::TZynSphere(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {
    FRadius = 1.0;
    FSlices = 10;
    FStacks = 10;
}

// Regular mode ties the slices to the stacks: hemisphere ring i has 4i steps, so the widest ring
// has 4 * (Stacks div 2). Example: 10 stacks give 20 slices, and 7 stacks give 12. The stacks are
// clamped first so that this product fits in 32 bits.
void TZynSphere::KeepRegularSlices() {
    FStacks = std::min(FStacks, kMaxRegularStacks);
    FSlices = 4 * (FStacks / 2);
}

void TZynSphere::SetRadius(double Value) {
    // A negative radius becomes 1; so does one that is not a number or infinite.
    FRadius = (Value < 0 || !std::isfinite(Value)) ? 1.0 : Value;
    Inited = false;
}

// Slices are at least 1. In regular mode they are rounded up to a multiple of 4, and the stacks
// follow as half of them: 10 becomes 12 slices and 6 stacks, and 1 becomes 4 slices and 2 stacks.
void TZynSphere::SetSlices(int32_t Value) {
    FSlices = std::max(Value, 1);
    if (FMode == smRegular) {
        FSlices = std::min(FSlices, kMaxRegularSlices);
        FSlices = 4 * ((FSlices - 1) / 4 + 1);
        FStacks = FSlices / 2;
    }
    Inited = false;
}

// At least 2 stacks, so the global grid has a row between the poles and regular mode has at least
// one ring per hemisphere (H >= 1).
void TZynSphere::SetStacks(int32_t Value) {
    FStacks = std::max(Value, 2);
    if (FMode == smRegular) KeepRegularSlices();
    Inited = false;
}

// Switching to regular mode recomputes the slices from the stacks. Switching back to global keeps
// whatever slices regular mode left.
void TZynSphere::SetMode(TSphereMode Value) {
    FMode = Value;
    if (FMode == smRegular) KeepRegularSlices();
    Inited = false;
}

// Regular mode counts two hemispheres of HemispherePoints(Stacks div 2) each (10 stacks: 2 * 69 =
// 138). Global mode counts a (Slices + 1) by (Stacks + 1) grid, whose extra column repeats the
// seam and whose extra row holds the second pole. The count is computed in 64 bits so that large
// counts can be compared with the limit instead of wrapping.
int64_t TZynSphere::PointCount() const {
    if (FMode == smRegular) return 2 * HemispherePoints(FStacks / 2);
    return (static_cast<int64_t>(FSlices) + 1) * (static_cast<int64_t>(FStacks) + 1);
}

// Radius gets its own filer entry through DefineZeroFloat, the same step the rotation body takes
// so that a zero value is not left out of the form text.
void TZynSphere::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Radius", FRadius);
}

// The two TComponentHold objects live until the call returns. Fields are copied directly, not
// through the setters, so no clamping or slice rounding is applied. The base Assign runs whatever
// the type of Source is.
void TZynSphere::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynSphere*>(Source)) {
        FRadius = source->FRadius;
        FStacks = source->FStacks;
        FSlices = source->FSlices;
        FMode = source->FMode;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynSphere::WriteValues(IZynExchange* Exchange) {
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    persist::WriteInt(Exchange, "stacks", FStacks, 10);
    Exchange->addtag("Mode", static_cast<int32_t>(FMode), TSphereModeStr, HighOf(TSphereModeStr));
    persist::WriteFloat(Exchange, "Radius", FRadius, 1.0);
    TZynPrimitiveObj::WriteValues(Exchange);
}

// Order matters here. Slices and stacks pass through their setters under the mode left over from
// before the read. SetMode then runs last, and in regular mode it recomputes the slices from the
// stacks just read.
void TZynSphere::ReadValues(IZynExchange* Exchange) {
    SetRadius(persist::ReadFloat(Exchange, "Radius", FRadius));
    SetSlices(persist::ReadInt(Exchange, "slices", FSlices));
    SetStacks(persist::ReadInt(Exchange, "stacks", FStacks));
    SetMode(static_cast<TSphereMode>(Exchange->getenums("Mode", TSphereModeStr, HighOf(TSphereModeStr))));
    // The check runs after SetMode, so it sees the final slices and stacks. The values are kept
    // even when they are too large; InitPoints then adds no points.
    if (PointCount() > kMaxPoints)
        Exchange->Error(20, Format("%s: %d slices and %d stacks make too many points; the sphere stays empty.",
                                   ObjectName.c_str(), FSlices, FStacks));
    TZynPrimitiveObj::ReadValues(Exchange);
}

// ---------------------------------------------------------------------------------------------
// Points

void TZynSphere::AddPoint(const TZynMathVector& Normal, double u, double v, bool Flagged) {
    // The vertex is the unit normal scaled by the radius, so every normal points straight out from
    // the centre. The third texture coordinate is 0, and Flagged sets share-normal and weld
    // together.
    TZynPrimitivePoints* points = Points();
    const TZynMathVector vertex{Normal.x * FRadius, Normal.y * FRadius, Normal.z * FRadius};
    const int32_t i = points->Add(vertex, Normal, {u, v, 0});
    points->SetFlag(i, pfShareNormal, Flagged);
    points->SetFlag(i, pfWeld, Flagged);
}

void TZynSphere::InitPoints() {
    TZynPrimitivePoints* points = Points();
    // The flag array is defined before the size check because AddPoint sets flags on every point.
    // Past kMaxPoints nothing is added, and InitPrimitives, finding no points, builds nothing.
    points->SetDefineArrays(points->DefineArrays() + TZynArrays{daFlag});
    if (PointCount() > kMaxPoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    if (FMode == smRegular) InitRegularPoints();
    else InitGlobalPoints();
}

// Points are stored column by column at index c * (Stacks + 1) + r, the layout that
// InitGlobalPrimitives indexes with S1.
void TZynSphere::InitGlobalPoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    for (int32_t c = 0; c <= S; ++c) {
        // Column angles start one step in, at 2pi / S, and column S lands a full turn later on the
        // same meridian as column 0. The seam is therefore duplicated, so it can carry both ends
        // of the texture's u range.
        const double lambda = (c + 1) * 2 * kPi / S;
        const double sl = std::sin(lambda), cl = std::cos(lambda);
        for (int32_t r = 0; r <= T; ++r) {
            // theta runs from 0 at row 0 (north pole, z = 1) to pi at row T (south pole, z = -1).
            const double theta = r * kPi / T;
            const double st = std::sin(theta);
            const TZynMathVector normal{st * sl, st * cl, std::cos(theta)};
            const double u = (1 - static_cast<double>(c) / S) * tf.ScaleX - tf.ShiftX;
            const double v = (1 - static_cast<double>(r) / T) * tf.ScaleY - tf.ShiftY;
            // Seam columns and pole rows are flagged because their points coincide with others:
            // column 0 with column S, and every point of a pole row with the rest of that row.
            AddPoint(normal, u, v, c == 0 || c == S || r == 0 || r == T);
        }
    }
}

// Each hemisphere is laid out ring by ring from its pole. Ring 0 holds 4 coincident pole points,
// one per quadrant, and ring i holds 4i + 1 points whose first and last coincide. The north half
// comes first, and the south half starts at HemispherePoints(H).
void TZynSphere::InitRegularPoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t T = FStacks, H = T / 2;
    // delta is pi / Stacks. With even Stacks, ring H lies on the equator and both halves meet
    // there. With odd Stacks, ring H stops pi / (2 * Stacks) short of the equator, leaving a band
    // that the equator strip fills. Example: 7 stacks give H = 3, with ring 3 at about 12.86
    // degrees latitude.
    const double delta = (kPi / 2) / (T / 2.0);
    // For odd Stacks the southern rings turn by pi / (4H), half a step of the widest ring. The
    // equator strip then joins each northern point to a southern one lying between two of its
    // neighbours.
    const double omega = (T % 2 == 1) ? kPi / (4.0 * std::max(1, H)) : 0.0;
    // Flagged points are those that coincide with or border others: the pole ring's four points,
    // the first and last point of every ring (alpha 2pi and 0), and ring H. For even Stacks, ring
    // H lies on the equator over the southern ring H.
    auto flagged = [H](int32_t ring, int32_t j) { return ring == 0 || ring == H || j == 0 || j == 4 * ring; };
    for (int32_t i = 0; i <= H; ++i) {
        const double phi = kPi / 2 - i * delta;
        // n is the last j. Ring 0 gets j = 0 .. 3, one pole point per quadrant, so each cap
        // triangle has its own u; ring i gets 4i steps. m is the number of steps around the ring,
        // so alpha runs from 2pi down to 0, clockwise seen from the north.
        const int32_t n = i == 0 ? 3 : 4 * i;
        const int32_t m = 4 * std::max(i, 1);
        for (int32_t j = 0; j <= n; ++j) {
            const double alpha = 2 * kPi * (m - j) / m;
            const TZynMathVector normal{std::cos(phi) * std::cos(alpha), std::cos(phi) * std::sin(alpha),
                                        std::sin(phi)};
            AddPoint(normal, (1 - static_cast<double>(j) / n) * tf.ScaleX - tf.ShiftX,
                     (1 - static_cast<double>(i) / T) * tf.ScaleY - tf.ShiftY, flagged(i, j));
        }
    }
    for (int32_t k = 0; k <= H; ++k) {
        const double phi = kPi / 2 - k * delta;
        const int32_t n = k == 0 ? 3 : 4 * k;
        for (int32_t j = 0; j <= n; ++j) {
            // The south half runs the other way round (alpha rising from omega) as well as lying
            // below the equator. Together these two mirrorings make a half turn about the x axis,
            // so the same cap and strip index pattern, offset by Nh, faces outward in both halves.
            const double alpha = 2 * kPi * j / n + omega;
            const TZynMathVector normal{std::cos(phi) * std::cos(alpha), std::cos(phi) * std::sin(alpha),
                                        -std::sin(phi)};
            // South rows take v = k / Stacks, starting at 0 at the south pole, while north rows
            // take v = 1 - i / Stacks, starting at 1 at the north pole. For even Stacks both reach
            // 0.5 at the equator.
            AddPoint(normal, (static_cast<double>(j) / n) * tf.ScaleX - tf.ShiftX,
                     (static_cast<double>(k) / T) * tf.ScaleY - tf.ShiftY, flagged(k, j));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Primitives

void TZynSphere::InitPrimitives() {
    // Nothing is built unless exactly PointCount points are stored, so the indices below, derived
    // from PointCount's layout, stay within the stored points.
    if (Points()->Count() == 0 || Points()->Count() != PointCount()) return;
    if (FMode == smRegular) InitRegularPrimitives();
    else InitGlobalPrimitives();
}

void TZynSphere::InitGlobalPrimitives() {
    // S1 is the number of points in one column (Stacks + 1), which is the stride between columns
    // in the global layout.
    const int32_t S = FSlices, T = FStacks, S1 = T + 1;
    TZynPrimitiveArray* caps = GetPrimitive(AddPrimitiveArray(GL_TRIANGLES));
    caps->SetSize(6 * S);
    for (int32_t c = 0; c < S; ++c) {
        const int32_t a = c * S1, b = (c + 1) * S1;
        // Each column adds six indices, making two triangles. The first runs from row 1 of column
        // c to the north pole and on to row 1 of column c + 1. The second runs from the south pole
        // of column c + 1 to row T - 1 of columns c and c + 1. Example with T = 10 (S1 = 11) and c
        // = 0: 1, 0, 12, 21, 9, 20.
        for (int32_t k : {a + 1, a, b + 1, b + T, a + T - 1, b + T - 1}) caps->AddIndex(k);
    }
    // One quad strip per column joins columns c and c + 1 over rows 1 .. T - 1. With T = 2 each
    // strip holds a single pair; the caps then already cover the sphere, because row 1 is both the
    // first and the last inner row.
    for (int32_t c = 0; c < S; ++c) {
        TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_QUAD_STRIP));
        strip->SetSize(2 * T - 2);
        for (int32_t r = 1; r < T; ++r) {
            strip->AddIndex(c * S1 + r);
            strip->AddIndex((c + 1) * S1 + r);
        }
    }
}

// The index layout follows InitRegularPoints: the north half starts at 0, the south half at Nh,
// and ring i of a half at RingStart(i) within it.
void TZynSphere::InitRegularPrimitives() {
    const int32_t T = FStacks, H = T / 2;
    const int32_t Nh = static_cast<int32_t>(HemispherePoints(H));
    // caps joins the four pole points (base + q) to ring 1 (base + 4 .. base + 8). Triangle q is
    // ring 1 point q, then pole point q, then ring 1 point q + 1. These indices go through the
    // object's AddIndex rather than into a strip.
    auto caps = [&](int32_t base) {
        for (int32_t q = 0; q < 4; ++q) {
            AddIndex(base + 4 + q);
            AddIndex(base + q);
            AddIndex(base + 5 + q);
        }
    };
    // For each ring i from 1 to H - 1 and each quadrant q, one triangle strip joins the quadrant's
    // i + 1 points on ring i to its i + 2 points on ring i + 1. It zig-zags outer, inner, and
    // closes on the last outer point, making 2i + 1 triangles. Example with i = 1 and q = 0: 9, 4,
    // 10, 5, 11.
    auto strips = [&](int32_t base) {
        for (int32_t i = 1; i <= H - 1; ++i) {
            for (int32_t q = 0; q < 4; ++q) {
                TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_TRIANGLE_STRIP));
                const int32_t outer = base + RingStart(i + 1) + q * (i + 1);
                const int32_t inner = base + RingStart(i) + q * i;
                for (int32_t c = 0; c <= i; ++c) {
                    strip->AddIndex(outer + c);
                    strip->AddIndex(inner + c);
                }
                strip->AddIndex(outer + i + 1);
            }
        }
    };
    AddPrimitiveArray(GL_TRIANGLES);
    caps(0);
    strips(0);
    AddPrimitiveArray(GL_TRIANGLES);  // stays empty: the south cap goes to array 0
    caps(Nh);
    strips(Nh);
    // Odd Stacks leave a band between the two rings H. This strip walks the northern ring forward
    // and the southern ring backward, pairing 4H + 1 points of each. Example with 7 stacks: H = 3,
    // last = 18 and Nh = 31; the first pair is 61 and 18, and the final pair is 49 and 30.
    if (T % 2 == 1) {
        TZynPrimitiveArray* equator = GetPrimitive(AddPrimitiveArray(GL_TRIANGLE_STRIP));
        const int32_t last = RingStart(H);
        for (int32_t c = 0; c <= 4 * H; ++c) {
            equator->AddIndex(Nh + last + 4 * H - c);
            equator->AddIndex(last + c);
        }
    }
}

// =============================================================================================
// Shared pieces

namespace {

// Appends a point with its normal and texture coordinate (z = 0) and sets or clears its
// share-normal and weld bits (the flag array is defined: the shapes define it first).
void AddFlaggedPoint(TZynPrimitivePoints* Points, const TZynMathVector& Vertex, const TZynMathVector& Normal,
                     double u, double v, bool ShareNormal, bool Weld) {
    const int32_t i = Points->Add(Vertex, Normal, {u, v, 0});
    Points->SetFlag(i, pfShareNormal, ShareNormal);
    Points->SetFlag(i, pfWeld, Weld);
}

void DefineFlags(TZynPrimitivePoints* Points) {
    Points->SetDefineArrays(Points->DefineArrays() + TZynArrays{daFlag});
}

} // namespace

// =============================================================================================
// Cylinder

VCL_IMPLEMENT_CLASS_PROPS(TZynCylinder, TZynPrimitiveObj, [](TPropertyBuilder<TZynCylinder>& p) {
    p.Float("BaseRadius", &TZynCylinder::BaseRadius, &TZynCylinder::SetBaseRadius);
    p.Float("TopRadius", &TZynCylinder::TopRadius, &TZynCylinder::SetTopRadius);
    p.Float("Height", &TZynCylinder::Height, &TZynCylinder::SetHeight);
    p.Bool("Closed", &TZynCylinder::Closed, &TZynCylinder::SetClosed);
    p.Integer("Slices", &TZynCylinder::Slices, &TZynCylinder::SetSlices);
    p.Integer("Stacks", &TZynCylinder::Stacks, &TZynCylinder::SetStacks);
})

TZynCylinder::TZynCylinder(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

// There is no sign check here, unlike in SetHeight. A zero radius removes that end's cap through
// HasCap.
void TZynCylinder::SetBaseRadius(double Value) {
    FBaseRadius = FiniteOr(Value, 1.0);
    Inited = false;
}

void TZynCylinder::SetTopRadius(double Value) {
    FTopRadius = FiniteOr(Value, 1.0);
    Inited = false;
}

void TZynCylinder::SetHeight(double Value) {
    // A negative height becomes 1 rather than being mirrored.
    FHeight = Value < 0 ? 1.0 : FiniteOr(Value, 1.0);
    Inited = false;
}

void TZynCylinder::SetClosed(bool Value) {
    FClosed = Value;
    Inited = false;
}

void TZynCylinder::SetSlices(int32_t Value) {
    FSlices = std::max(Value, 1);
    Inited = false;
}

void TZynCylinder::SetStacks(int32_t Value) {
    FStacks = std::max(Value, 1);
    Inited = false;
}

// A cap closes an end whose radius is not 0.
bool TZynCylinder::HasCap(bool Top) const { return FClosed && (Top ? FTopRadius : FBaseRadius) != 0; }

// The count is the side grid plus one grid of the same size for each cap that HasCap allows;
// AddPoints combines the counts.
int64_t TZynCylinder::PointCount() const {
    const int64_t block = GridPoints(FSlices, FStacks);
    int64_t n = block;
    for (bool top : {false, true})
        if (HasCap(top)) n = AddPoints(n, block);
    return n;
}

void TZynCylinder::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "BaseRadius", FBaseRadius);
    DefineZeroFloat(Filer, "TopRadius", FTopRadius);
    DefineZeroFloat(Filer, "Height", FHeight);
}

void TZynCylinder::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynCylinder*>(Source)) {
        FBaseRadius = source->FBaseRadius;
        FTopRadius = source->FTopRadius;
        FHeight = source->FHeight;
        FClosed = source->FClosed;
        FSlices = source->FSlices;
        FStacks = source->FStacks;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynCylinder::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    persist::WriteInt(Exchange, "stacks", FStacks, 10);
    persist::WriteFloat(Exchange, "BaseRadius", FBaseRadius, 1.0);
    persist::WriteFloat(Exchange, "TopRadius", FTopRadius, 1.0);
    persist::WriteFloat(Exchange, "Height", FHeight, 1.0);
    persist::WriteBool(Exchange, "Closed", FClosed, false);
}

void TZynCylinder::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynCylinder> read(Exchange, this);
    read.Value("slices", &TZynCylinder::Slices, &TZynCylinder::SetSlices);
    read.Value("stacks", &TZynCylinder::Stacks, &TZynCylinder::SetStacks);
    read.Value("BaseRadius", &TZynCylinder::BaseRadius, &TZynCylinder::SetBaseRadius);
    read.Value("TopRadius", &TZynCylinder::TopRadius, &TZynCylinder::SetTopRadius);
    read.Value("Height", &TZynCylinder::Height, &TZynCylinder::SetHeight);
    read.Value("Closed", &TZynCylinder::Closed, &TZynCylinder::SetClosed);
    read.CheckPoints(PointCount());
    // The mesh's values come last, so that a cylinder stored with its built geometry (which
    // states "Inited") keeps it instead of having its setters discard it.
    TZynPrimitiveObj::ReadValues(Exchange);
}

// Points go in the order side, base cap, top cap. InitPrimitives relies on that order when it
// offsets each cap by one side grid. The flags are defined even when the count is over
// kMaxShapePoints and nothing is added.
void TZynCylinder::InitPoints() {
    TZynPrimitivePoints* points = Points();
    DefineFlags(points);
    if (PointCount() > kMaxShapePoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    AddSidePoints();
    if (HasCap(false)) AddCapPoints(false);
    if (HasCap(true)) AddCapPoints(true);
}

void TZynCylinder::AddSidePoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    // slope is the radius lost from bottom to top, and the side normal is (Height, slope)
    // normalised in the radial-axial plane. Example: base 1, top 0 and height 1 give L = 1.414 and
    // a normal that is 0.707 outward and 0.707 up.
    const double slope = FBaseRadius - FTopRadius;
    // With no height and equal radii the side shrinks to a circle: its normals point outward
    // from the axis, the limit of a short side.
    const double L = std::hypot(FHeight, slope);
    const double radial = L == 0 ? 1.0 : FHeight / L, axial = L == 0 ? 0.0 : slope / L;
    for (int32_t j = 0; j <= S; ++j) {
        // As in the global sphere, the angle starts one step in, so column S repeats column 0 on
        // the seam.
        const double lambda = (j + 1) * 2 * kPi / S;
        const double sl = std::sin(lambda), cl = std::cos(lambda);
        const TZynMathVector normal{sl * radial, cl * radial, axial};
        // Seam points share normals with their twin column. The top and bottom rows get only the
        // weld flag, so they keep the slanted side normal where they meet a cap's flat one.
        const bool seam = j == 0 || j == S;
        const double u = (1 - static_cast<double>(j + 1) / S) * tf.ScaleX - tf.ShiftX;
        for (int32_t r = 0; r <= T; ++r) {
            // Row 0 is the top (radius FTopRadius at z = Height) and row T is the base
            // (FBaseRadius at z = 0).
            const double rho = FTopRadius + slope * r / T;
            const double v = (1 - static_cast<double>(r) / T);
            AddFlaggedPoint(Points(), {sl * rho, cl * rho, v * FHeight}, normal, u, v * tf.ScaleY - tf.ShiftY,
                            seam, seam || r == 0 || r == T);
        }
    }
}

// A cap is a polar grid with the same Slices by Stacks layout as the side. Row 0 is the centre and
// row T is the rim at that end's radius, and every point has the flat normal along +z or -z.
void TZynCylinder::AddCapPoints(bool Top) {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    const double radius = Top ? FTopRadius : FBaseRadius;
    const double z = Top ? FHeight : 0.0;
    const TZynMathVector normal{0, 0, Top ? 1.0 : -1.0};
    for (int32_t j = 0; j <= S; ++j) {
        // Cap angles start two steps in, one step ahead of the side's columns.
        const double lambda = (j + 2) * 2 * kPi / S;
        const double sl = std::sin(lambda), cl = std::cos(lambda);
        const bool seam = j == 0 || j == S;
        for (int32_t r = 0; r <= T; ++r) {
            const double f = static_cast<double>(r) / T;
            const double rho = radius * r / T;
            // The texture is a planar projection: u and v map the cap's -1 .. 1 extent to 0 .. 1,
            // so the centre sits at (0.5, 0.5) before scaling and shifting. The centre row shares
            // normals and welds because all its points coincide; the rim row only welds.
            AddFlaggedPoint(Points(), {sl * rho, cl * rho, z}, normal, (sl * f + 1) / 2 * tf.ScaleX + tf.ShiftX,
                            (cl * f + 1) / 2 * tf.ScaleY + tf.ShiftY, seam || r == 0, seam || r == 0 || r == T);
        }
    }
}

void TZynCylinder::InitPrimitives() {
    if (Points()->Count() != PointCount()) return;  // too many points: nothing was built
    const int32_t S = FSlices, T = FStacks;
    const int32_t block = static_cast<int32_t>(GridPoints(S, T));
    AddColumnStrips(this, GL_QUAD_STRIP, 0, S, T, false);
    // base tracks where each cap's block starts: after the side, and also after the base cap when
    // that cap exists, matching the order used in InitPoints.
    int32_t base = block;
    if (HasCap(false)) {
        AddColumnStrips(this, GL_QUAD_STRIP, base, S, T, true);  // faces -z
        base += block;
    }
    if (HasCap(true)) AddColumnStrips(this, GL_QUAD_STRIP, base, S, T, false);
}

// =============================================================================================
// Disc

VCL_IMPLEMENT_CLASS_PROPS(TZynDisc, TZynPrimitiveObj, [](TPropertyBuilder<TZynDisc>& p) {
    p.Float("OuterRadius", &TZynDisc::OuterRadius, &TZynDisc::SetOuterRadius);
    p.Float("InnerRadius", &TZynDisc::InnerRadius, &TZynDisc::SetInnerRadius);
    p.Float("StartAngle", &TZynDisc::StartAngle, &TZynDisc::SetStartAngle);
    p.Float("SweepAngle", &TZynDisc::SweepAngle, &TZynDisc::SetSweepAngle);
    p.Integer("Slices", &TZynDisc::Slices, &TZynDisc::SetSlices);
    p.Integer("Stacks", &TZynDisc::Stacks, &TZynDisc::SetStacks);
})

TZynDisc::TZynDisc(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

// Non-positive or non-finite values are ignored and the old radius stays, but Inited is still
// cleared.
void TZynDisc::SetOuterRadius(double Value) {
    if (Value > 0 && std::isfinite(Value)) FOuterRadius = Value;
    Inited = false;
}

// Zero is accepted, giving a full disc rather than a ring. Negative or non-finite values are
// ignored.
void TZynDisc::SetInnerRadius(double Value) {
    if (Value >= 0 && std::isfinite(Value)) FInnerRadius = Value;
    Inited = false;
}

void TZynDisc::SetStartAngle(double Value) {
    // The remainder is exact, so the stored angle points where the given one does; a negative
    // angle keeps the (0, 360] range (-360 is stored as 360, -359.9 as 0.1).
    if (std::isfinite(Value)) {
        const double r = std::fmod(Value, 360.0);
        // For non-negative values the result lies in [0, 360); for example, 725 becomes 5. fabs
        // only matters for -0.0, which passes the >= 0 test and gives fmod a result of -0.
        FStartAngle = Value >= 0 ? std::fabs(r) : 360.0 + r;
    }
    Inited = false;
}

void TZynDisc::SetSweepAngle(double Value) {
    // NaN is ignored. Any other value, infinities included, is clamped to 0 .. 360.
    if (!std::isnan(Value)) FSweepAngle = std::clamp(Value, 0.0, 360.0);
    Inited = false;
}

void TZynDisc::SetSlices(int32_t Value) {
    FSlices = std::max(Value, 1);
    Inited = false;
}

void TZynDisc::SetStacks(int32_t Value) {
    FStacks = std::max(Value, 1);
    Inited = false;
}

int64_t TZynDisc::PointCount() const { return GridPoints(FSlices, FStacks); }

void TZynDisc::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "OuterRadius", FOuterRadius);
    DefineZeroFloat(Filer, "InnerRadius", FInnerRadius);
    DefineZeroFloat(Filer, "StartAngle", FStartAngle);
    DefineZeroFloat(Filer, "SweepAngle", FSweepAngle);
}

void TZynDisc::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynDisc*>(Source)) {
        FOuterRadius = source->FOuterRadius;
        FInnerRadius = source->FInnerRadius;
        FStartAngle = source->FStartAngle;
        FSweepAngle = source->FSweepAngle;
        FSlices = source->FSlices;
        FStacks = source->FStacks;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynDisc::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    persist::WriteInt(Exchange, "stacks", FStacks, 10);
    persist::WriteFloat(Exchange, "OuterRadius", FOuterRadius, 1.0);
    persist::WriteFloat(Exchange, "InnerRadius", FInnerRadius, 0.0);
    persist::WriteFloat(Exchange, "StartAngle", FStartAngle, 0.0);
    persist::WriteFloat(Exchange, "SweepAngle", FSweepAngle, 360.0);
}

void TZynDisc::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynDisc> read(Exchange, this);
    read.Value("OuterRadius", &TZynDisc::OuterRadius, &TZynDisc::SetOuterRadius);
    read.Value("InnerRadius", &TZynDisc::InnerRadius, &TZynDisc::SetInnerRadius);
    read.Angle("StartAngle", &TZynDisc::StartAngle, &TZynDisc::SetStartAngle);
    read.Value("SweepAngle", &TZynDisc::SweepAngle, &TZynDisc::SetSweepAngle);
    read.Value("slices", &TZynDisc::Slices, &TZynDisc::SetSlices);
    read.Value("stacks", &TZynDisc::Stacks, &TZynDisc::SetStacks);
    read.CheckPoints(PointCount());
    TZynPrimitiveObj::ReadValues(Exchange);
}

void TZynDisc::InitPoints() {
    TZynPrimitivePoints* points = Points();
    // Flags are needed only where points coincide: the inner row when InnerRadius is 0, and the
    // first and last columns when the sweep closes a full turn. Otherwise no flag array is defined
    // and no flags are set.
    const bool flagged = FInnerRadius == 0 || FSweepAngle == 360;
    if (flagged) DefineFlags(points);
    if (PointCount() > kMaxShapePoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    const double R = FOuterRadius;
    // Angles are converted from degrees to radians. The Slices steps cover the sweep, so column S
    // ends at StartAngle + SweepAngle.
    const double start = FStartAngle * kPi / 180, step = (FSweepAngle * kPi / 180) / S;
    for (int32_t j = 0; j <= S; ++j) {
        const double a = start + j * step;
        const double sa = std::sin(a), ca = std::cos(a);
        for (int32_t r = 0; r <= T; ++r) {
            const double rho = FInnerRadius + (FOuterRadius - FInnerRadius) * r / T;
            // x takes the sine and y the cosine, so angle 0 points along +y and angles grow toward
            // +x. The texture is planar over the outer radius: (x + R) / 2R runs 0 .. 1 across the
            // whole disc even when only a sector is built.
            const double x = sa * rho, y = ca * rho;
            const int32_t i = points->Add({x, y, 0}, {0, 0, 1},
                                          {(x + R) / 2 / R * tf.ScaleX + tf.ShiftX,
                                           (y + R) / 2 / R * tf.ScaleY + tf.ShiftY, 0});
            if (!flagged) continue;
            // r == 0 is the inner row, which is the centre when InnerRadius is 0.
            const bool edge = j == 0 || j == S || r == 0;
            points->SetFlag(i, pfShareNormal, edge);
            points->SetFlag(i, pfWeld, edge);
        }
    }
}

void TZynDisc::InitPrimitives() {
    if (Points()->Count() != PointCount()) return;
    AddColumnStrips(this, GL_QUAD_STRIP, 0, FSlices, FStacks, false);
}

// =============================================================================================
// Torus

VCL_IMPLEMENT_CLASS_PROPS(TZynTorus, TZynPrimitiveObj, [](TPropertyBuilder<TZynTorus>& p) {
    p.Float("Radius", &TZynTorus::Radius, &TZynTorus::SetRadius);
    p.Float("Thickness", &TZynTorus::Thickness, &TZynTorus::SetThickness);
    p.Integer("Slices", &TZynTorus::Slices, &TZynTorus::SetSlices);
    p.Integer("Stacks", &TZynTorus::Stacks, &TZynTorus::SetStacks);
})

TZynTorus::TZynTorus(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {}

// Negative values become 0 here, whereas the cylinder's setters turn them into 1.
void TZynTorus::SetRadius(double Value) {
    FRadius = Value < 0 ? 0.0 : FiniteOr(Value, 0.0);
    Inited = false;
}

void TZynTorus::SetThickness(double Value) {
    FThickness = Value < 0 ? 0.0 : FiniteOr(Value, 0.0);
    Inited = false;
}

void TZynTorus::SetSlices(int32_t Value) {
    FSlices = std::max(Value, 1);
    Inited = false;
}

void TZynTorus::SetStacks(int32_t Value) {
    FStacks = std::max(Value, 1);
    Inited = false;
}

int64_t TZynTorus::PointCount() const { return GridPoints(FSlices, FStacks); }

void TZynTorus::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Radius", FRadius);
    DefineZeroFloat(Filer, "Thickness", FThickness);
}

void TZynTorus::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynTorus*>(Source)) {
        FRadius = source->FRadius;
        FThickness = source->FThickness;
        FSlices = source->FSlices;
        FStacks = source->FStacks;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynTorus::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    persist::WriteInt(Exchange, "stacks", FStacks, 10);
    persist::WriteFloat(Exchange, "Radius", FRadius, 1.0);
    persist::WriteFloat(Exchange, "Thickness", FThickness, 0.2);
}

void TZynTorus::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynTorus> read(Exchange, this);
    read.Value("slices", &TZynTorus::Slices, &TZynTorus::SetSlices);
    read.Value("stacks", &TZynTorus::Stacks, &TZynTorus::SetStacks);
    read.Value("Radius", &TZynTorus::Radius, &TZynTorus::SetRadius);
    read.Value("Thickness", &TZynTorus::Thickness, &TZynTorus::SetThickness);
    read.CheckPoints(PointCount());
    TZynPrimitiveObj::ReadValues(Exchange);
}

// Column c runs around the main axis (theta) and row r runs around the tube (phi). Row 0 meets row
// T and column 0 meets column S, which is why every border point is flagged.
void TZynTorus::InitPoints() {
    TZynPrimitivePoints* points = Points();
    DefineFlags(points);
    if (PointCount() > kMaxShapePoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    // The ring around the tube is the same for every column.
    std::vector<double> cosPhi(static_cast<size_t>(T) + 1), sinPhi(static_cast<size_t>(T) + 1);
    for (int32_t r = 0; r <= T; ++r) {
        const double phi = r * 2 * kPi / T;
        cosPhi[static_cast<size_t>(r)] = std::cos(phi);
        sinPhi[static_cast<size_t>(r)] = std::sin(phi);
    }
    for (int32_t c = 0; c <= S; ++c) {
        const double theta = c * 2 * kPi / S;
        const double ct = std::cos(theta), st = std::sin(theta);
        const double u = static_cast<double>(c) / S * tf.ScaleX + tf.ShiftX;
        const bool seam = c == 0 || c == S;
        for (int32_t r = 0; r <= T; ++r) {
            const double cp = cosPhi[static_cast<size_t>(r)], sp = sinPhi[static_cast<size_t>(r)];
            // ring is the point's distance from the main axis, and the normal follows the tube
            // direction alone (cos phi outward, sin phi up), independent of the radii. Example:
            // radius 1, thickness 0.2 and phi = 0 put the point 1.2 from the axis.
            const double ring = FRadius + FThickness * cp;
            const bool edge = seam || r == 0 || r == T;
            AddFlaggedPoint(points, {ring * ct, ring * st, FThickness * sp}, {ct * cp, st * cp, sp}, u,
                            static_cast<double>(r) / T * tf.ScaleY + tf.ShiftY, edge, edge);
        }
    }
}

// This uses triangle strips, where the disc and cylinder use quad strips, over the same column
// layout.
void TZynTorus::InitPrimitives() {
    if (Points()->Count() != PointCount()) return;
    AddColumnStrips(this, GL_TRIANGLE_STRIP, 0, FSlices, FStacks, false);
}

// =============================================================================================
// Box

const std::string TBoxFaceStr[6] = {"bfFront", "bfLeft", "bfRight", "bfBack", "bfTop", "bfBottom"};

VCL_IMPLEMENT_CLASS_PROPS(TZynBox, TZynPrimitiveObj, [](TPropertyBuilder<TZynBox>& p) {
    p.Float("Width", &TZynBox::Width, &TZynBox::SetWidth);
    p.Float("Height", &TZynBox::Height, &TZynBox::SetHeight);
    p.Float("Depth", &TZynBox::Depth, &TZynBox::SetDepth);
    p.Set("Faces", &TZynBox::Faces, &TZynBox::SetFaces, {std::begin(TBoxFaceStr), std::end(TBoxFaceStr)});
    p.Integer("DetailX", &TZynBox::DetailX, &TZynBox::SetDetailX);
    p.Integer("DetailY", &TZynBox::DetailY, &TZynBox::SetDetailY);
    p.Integer("DetailZ", &TZynBox::DetailZ, &TZynBox::SetDetailZ);
})

namespace {

const TBoxFaces kAllFaces{bfFront, bfLeft, bfRight, bfBack, bfTop, bfBottom};

// One face of the box as a grid: columns a = 0 .. A along U, rows b = 0 .. B along V from
// Origin. Reversed faces pair (b + 1, b) in their strips, the others (b, b + 1).
struct TFaceGrid {
    TBoxFace face;
    int32_t A, B;
    TZynMathVector origin, U, V, normal;
    // reversed is set on the faces where U x V already points along the normal (front, left,
    // bottom). Pairing (b + 1, b) then makes each quad run counterclockwise seen from outside,
    // while the other faces reach the same result with (b, b + 1).
    bool reversed;
};

// The faces in the order they are built, which is not the order of the enumeration.
std::array<TFaceGrid, 6> FaceGrids(double W, double H, double D, int32_t X, int32_t Y, int32_t Z) {
    // The box spans x from -W/2 to W/2, y from 0 to H and z from 0 to D. Each selected face's
    // point block follows the previous one in this order, in PointCount, InitPoints and
    // InitPrimitives alike.
    return {{
        {bfFront, X, Y, {-W / 2, 0, D}, {W, 0, 0}, {0, H, 0}, {0, 0, 1}, true},
        {bfLeft, Z, Y, {-W / 2, 0, 0}, {0, 0, D}, {0, H, 0}, {-1, 0, 0}, true},
        {bfBack, X, Y, {-W / 2, 0, 0}, {W, 0, 0}, {0, H, 0}, {0, 0, -1}, false},
        {bfRight, Z, Y, {W / 2, 0, 0}, {0, 0, D}, {0, H, 0}, {1, 0, 0}, false},
        {bfTop, X, Z, {-W / 2, H, 0}, {W, 0, 0}, {0, 0, D}, {0, 1, 0}, false},
        {bfBottom, X, Z, {-W / 2, 0, 0}, {W, 0, 0}, {0, 0, D}, {0, -1, 0}, true},
    }};
}

} // namespace

// All six faces start selected.
TZynBox::TZynBox(TComponent* AOwner) : TZynPrimitiveObj(AOwner) { SetFaces(kAllFaces); }

void TZynBox::SetWidth(float Value) {
    FWidth = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynBox::SetHeight(float Value) {
    FHeight = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynBox::SetDepth(float Value) {
    FDepth = FiniteOr(Value, 1.0f);
    Inited = false;
}

void TZynBox::SetFaces(TBoxFaces Value) {
    FFaces = Value * kAllFaces;
    Inited = false;
}

// A detail below 1 is ignored without clearing Inited. An index other than 0, 1 or 2 changes no
// detail but still clears Inited.
void TZynBox::SetDetail(int32_t Index, int32_t Value) {
    if (Value < 1) return;
    if (Index == 0) FDetailX = Value;
    else if (Index == 1) FDetailY = Value;
    else if (Index == 2) FDetailZ = Value;
    Inited = false;
}

// The count is one GridPoints block per selected face, in FaceGrids order; with no faces selected
// it is 0.
int64_t TZynBox::PointCount() const {
    int64_t n = 0;
    for (const TFaceGrid& f : FaceGrids(FWidth, FHeight, FDepth, FDetailX, FDetailY, FDetailZ))
        if (FFaces.Contains(f.face)) n = AddPoints(n, GridPoints(f.A, f.B));
    return n;
}

void TZynBox::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Width", FWidth);
    DefineZeroFloat(Filer, "Height", FHeight);
    DefineZeroFloat(Filer, "Depth", FDepth);
}

void TZynBox::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynBox*>(Source)) {
        FWidth = source->FWidth;
        FHeight = source->FHeight;
        FDepth = source->FDepth;
        FFaces = source->FFaces;
        FDetailX = source->FDetailX;
        FDetailY = source->FDetailY;
        FDetailZ = source->FDetailZ;
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynBox::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "DetailX", FDetailX, 1);
    persist::WriteInt(Exchange, "DetailY", FDetailY, 1);
    persist::WriteInt(Exchange, "DetailZ", FDetailZ, 1);
    persist::WriteFloat(Exchange, "Width", FWidth, 1.0);
    persist::WriteFloat(Exchange, "Height", FHeight, 1.0);
    persist::WriteFloat(Exchange, "Depth", FDepth, 1.0);
    // TBoxFaces is copied bit by bit into a TZynSet keyed by position in TBoxFaceStr, so the
    // written names follow that table's order.
    TZynSet faces;
    for (uint8_t i = 0; i <= HighOf(TBoxFaceStr); ++i)
        if (FFaces.Contains(static_cast<TBoxFace>(i))) faces.Include(i);
    Exchange->addtag("Faces", &faces, TBoxFaceStr, HighOf(TBoxFaceStr));
}

void TZynBox::ReadValues(IZynExchange* Exchange) {
    persist::TParamReader<TZynBox> read(Exchange, this);
    read.Value("DetailX", &TZynBox::DetailX, &TZynBox::SetDetailX);
    read.Value("DetailY", &TZynBox::DetailY, &TZynBox::SetDetailY);
    read.Value("DetailZ", &TZynBox::DetailZ, &TZynBox::SetDetailZ);
    read.Value("Width", &TZynBox::Width, &TZynBox::SetWidth);
    read.Value("Height", &TZynBox::Height, &TZynBox::SetHeight);
    read.Value("Depth", &TZynBox::Depth, &TZynBox::SetDepth);
    // The face names read back are mapped to TBoxFaces in the same way and go through SetFaces,
    // replacing the whole selection.
    TZynSet names;
    Exchange->getvalue("Faces", &names, TBoxFaceStr, HighOf(TBoxFaceStr));
    TBoxFaces faces;
    for (uint8_t i = 0; i <= HighOf(TBoxFaceStr); ++i)
        if (names.Contains(i)) faces.Include(static_cast<TBoxFace>(i));
    SetFaces(faces);
    read.CheckPoints(PointCount());
    TZynPrimitiveObj::ReadValues(Exchange);
}

void TZynBox::InitPoints() {
    TZynPrimitivePoints* points = Points();
    DefineFlags(points);
    if (PointCount() > kMaxShapePoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    const TZynTextureFlags& tf = *TextureFlags();
    std::vector<TZynMathVector> rows;  // the offset and v coordinate of every row of a face
    std::vector<double> v;
    for (const TFaceGrid& f : FaceGrids(FWidth, FHeight, FDepth, FDetailX, FDetailY, FDetailZ)) {
        if (!FFaces.Contains(f.face)) continue;
        rows.resize(static_cast<size_t>(f.B) + 1);
        v.resize(rows.size());
        for (int32_t b = 0; b <= f.B; ++b) {
            rows[static_cast<size_t>(b)] = {f.V.x * b / f.B, f.V.y * b / f.B, f.V.z * b / f.B};
            v[static_cast<size_t>(b)] = static_cast<double>(b) / f.B * tf.ScaleY + tf.ShiftY;
        }
        for (int32_t a = 0; a <= f.A; ++a) {
            const TZynMathVector col{f.origin.x + f.U.x * a / f.A, f.origin.y + f.U.y * a / f.A,
                                     f.origin.z + f.U.z * a / f.A};
            const double u = static_cast<double>(a) / f.A * tf.ScaleX + tf.ShiftX;
            for (int32_t b = 0; b <= f.B; ++b) {
                const TZynMathVector& row = rows[static_cast<size_t>(b)];
                // Border points are welded to the neighbouring faces but never share normals, so
                // every face keeps its flat normal and the box keeps sharp edges.
                const bool border = a == 0 || a == f.A || b == 0 || b == f.B;
                AddFlaggedPoint(points, {col.x + row.x, col.y + row.y, col.z + row.z}, f.normal, u,
                                v[static_cast<size_t>(b)], false, border);
            }
        }
    }
}

// base follows each selected face's block. Point (a, b) of a face sits at base + a * stride + b,
// as InitPoints laid it out. Each row band b .. b + 1 becomes one quad strip of A + 1 pairs.
void TZynBox::InitPrimitives() {
    if (Points()->Count() != PointCount()) return;
    int32_t base = 0;
    for (const TFaceGrid& f : FaceGrids(FWidth, FHeight, FDepth, FDetailX, FDetailY, FDetailZ)) {
        if (!FFaces.Contains(f.face)) continue;
        const int32_t stride = f.B + 1;
        for (int32_t b = 0; b < f.B; ++b) {
            TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_QUAD_STRIP));
            strip->SetSize(2 * (f.A + 1));
            // Example with detail 1 by 1: the front face, which is reversed, gives the strip 1, 0,
            // 3, 2, while the back face gives base + 0, 1, 2, 3.
            const int32_t lower = f.reversed ? 1 : 0;
            for (int32_t a = 0; a <= f.A; ++a) {
                strip->AddIndex(base + a * stride + b + lower);
                strip->AddIndex(base + a * stride + b + 1 - lower);
            }
        }
        base += (f.A + 1) * stride;
    }
}

// Puts the five shapes into the render-class registry, so scene files can create them by class
// when reading.
void ZynshapeInitialization() {
    RegisterRenderClass(TZynSphere::StaticClass());
    RegisterRenderClass(TZynCylinder::StaticClass());
    RegisterRenderClass(TZynDisc::StaticClass());
    RegisterRenderClass(TZynTorus::StaticClass());
    RegisterRenderClass(TZynBox::StaticClass());
}

} // namespace zyn
