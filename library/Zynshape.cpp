#include "Zynshape.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Zynpersist.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "sysutils/SysUtils.h"

namespace zyn {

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
constexpr int32_t kMaxRegularStacks = (INT32_MAX / 4) * 2 + 1;  // 4 * (it div 2) fits

// Start of ring i within a hemisphere of the regular tessellation.
int32_t RingStart(int32_t i) { return i == 0 ? 0 : 2 * i * i - i + 3; }

int64_t HemispherePoints(int64_t h) { return 2 * h * h + 3 * h + 4; }

} // namespace

TZynSphere::TZynSphere(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {
    FRadius = 1.0;
    FSlices = 10;
    FStacks = 10;
}

void TZynSphere::KeepRegularSlices() {
    FStacks = std::min(FStacks, kMaxRegularStacks);
    FSlices = 4 * (FStacks / 2);
}

void TZynSphere::SetRadius(double Value) {
    // A negative radius becomes 1; so does one that is not a number or infinite.
    FRadius = (Value < 0 || !std::isfinite(Value)) ? 1.0 : Value;
    Inited = false;
}

void TZynSphere::SetSlices(int32_t Value) {
    FSlices = std::max(Value, 1);
    if (FMode == smRegular) {
        FSlices = std::min(FSlices, kMaxRegularSlices);
        FSlices = 4 * ((FSlices - 1) / 4 + 1);
        FStacks = FSlices / 2;
    }
    Inited = false;
}

void TZynSphere::SetStacks(int32_t Value) {
    FStacks = std::max(Value, 2);
    if (FMode == smRegular) KeepRegularSlices();
    Inited = false;
}

void TZynSphere::SetMode(TSphereMode Value) {
    FMode = Value;
    if (FMode == smRegular) KeepRegularSlices();
    Inited = false;
}

int64_t TZynSphere::PointCount() const {
    if (FMode == smRegular) return 2 * HemispherePoints(FStacks / 2);
    return (static_cast<int64_t>(FSlices) + 1) * (static_cast<int64_t>(FStacks) + 1);
}

void TZynSphere::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Radius", FRadius);
}

void TZynSphere::Assign(TPersistent* Source) {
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

void TZynSphere::ReadValues(IZynExchange* Exchange) {
    SetRadius(persist::ReadFloat(Exchange, "Radius", FRadius));
    SetSlices(persist::ReadInt(Exchange, "slices", FSlices));
    SetStacks(persist::ReadInt(Exchange, "stacks", FStacks));
    SetMode(static_cast<TSphereMode>(Exchange->getenums("Mode", TSphereModeStr, HighOf(TSphereModeStr))));
    if (PointCount() > kMaxPoints)
        Exchange->Error(20, Format("%s: %d slices and %d stacks make too many points; the sphere stays empty.",
                                   ObjectName.c_str(), FSlices, FStacks));
    TZynPrimitiveObj::ReadValues(Exchange);
}

// ---------------------------------------------------------------------------------------------
// Points

void TZynSphere::AddPoint(const TZynMathVector& Normal, double u, double v, bool Flagged) {
    TZynPrimitivePoints* points = Points();
    const TZynMathVector vertex{Normal.x * FRadius, Normal.y * FRadius, Normal.z * FRadius};
    const int32_t i = points->Add(vertex, Normal, {u, v, 0});
    points->SetFlag(i, pfShareNormal, Flagged);
    points->SetFlag(i, pfWeld, Flagged);
}

void TZynSphere::InitPoints() {
    TZynPrimitivePoints* points = Points();
    points->SetDefineArrays(points->DefineArrays() + TZynArrays{daFlag});
    if (PointCount() > kMaxPoints) return;
    points->SetSize(static_cast<int32_t>(PointCount()));
    if (FMode == smRegular) InitRegularPoints();
    else InitGlobalPoints();
}

void TZynSphere::InitGlobalPoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t S = FSlices, T = FStacks;
    for (int32_t c = 0; c <= S; ++c) {
        const double lambda = (c + 1) * 2 * kPi / S;
        const double sl = std::sin(lambda), cl = std::cos(lambda);
        for (int32_t r = 0; r <= T; ++r) {
            const double theta = r * kPi / T;
            const double st = std::sin(theta);
            const TZynMathVector normal{st * sl, st * cl, std::cos(theta)};
            const double u = (1 - static_cast<double>(c) / S) * tf.ScaleX - tf.ShiftX;
            const double v = (1 - static_cast<double>(r) / T) * tf.ScaleY - tf.ShiftY;
            AddPoint(normal, u, v, c == 0 || c == S || r == 0 || r == T);
        }
    }
}

void TZynSphere::InitRegularPoints() {
    const TZynTextureFlags& tf = *TextureFlags();
    const int32_t T = FStacks, H = T / 2;
    const double delta = (kPi / 2) / (T / 2.0);
    const double omega = (T % 2 == 1) ? kPi / (4.0 * std::max(1, H)) : 0.0;
    auto flagged = [H](int32_t ring, int32_t j) { return ring == 0 || ring == H || j == 0 || j == 4 * ring; };
    for (int32_t i = 0; i <= H; ++i) {
        const double phi = kPi / 2 - i * delta;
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
            const double alpha = 2 * kPi * j / n + omega;
            const TZynMathVector normal{std::cos(phi) * std::cos(alpha), std::cos(phi) * std::sin(alpha),
                                        -std::sin(phi)};
            AddPoint(normal, (static_cast<double>(j) / n) * tf.ScaleX - tf.ShiftX,
                     (static_cast<double>(k) / T) * tf.ScaleY - tf.ShiftY, flagged(k, j));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Primitives

void TZynSphere::InitPrimitives() {
    if (Points()->Count() == 0 || Points()->Count() != PointCount()) return;
    if (FMode == smRegular) InitRegularPrimitives();
    else InitGlobalPrimitives();
}

void TZynSphere::InitGlobalPrimitives() {
    const int32_t S = FSlices, T = FStacks, S1 = T + 1;
    TZynPrimitiveArray* caps = GetPrimitive(AddPrimitiveArray(GL_TRIANGLES));
    caps->SetSize(6 * S);
    for (int32_t c = 0; c < S; ++c) {
        const int32_t a = c * S1, b = (c + 1) * S1;
        for (int32_t k : {a + 1, a, b + 1, b + T, a + T - 1, b + T - 1}) caps->AddIndex(k);
    }
    for (int32_t c = 0; c < S; ++c) {
        TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_QUAD_STRIP));
        strip->SetSize(2 * T - 2);
        for (int32_t r = 1; r < T; ++r) {
            strip->AddIndex(c * S1 + r);
            strip->AddIndex((c + 1) * S1 + r);
        }
    }
}

void TZynSphere::InitRegularPrimitives() {
    const int32_t T = FStacks, H = T / 2;
    const int32_t Nh = static_cast<int32_t>(HemispherePoints(H));
    auto caps = [&](int32_t base) {
        for (int32_t q = 0; q < 4; ++q) {
            AddIndex(base + 4 + q);
            AddIndex(base + q);
            AddIndex(base + 5 + q);
        }
    };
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
    if (T % 2 == 1) {
        TZynPrimitiveArray* equator = GetPrimitive(AddPrimitiveArray(GL_TRIANGLE_STRIP));
        const int32_t last = RingStart(H);
        for (int32_t c = 0; c <= 4 * H; ++c) {
            equator->AddIndex(Nh + last + 4 * H - c);
            equator->AddIndex(last + c);
        }
    }
}

void ZynshapeInitialization() { RegisterRenderClass(TZynSphere::StaticClass()); }

} // namespace zyn
