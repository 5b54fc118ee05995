// Pieces shared by the parametric meshes (shapes and simple geometry): the bound on the points
// one of them builds, the strips over a grid of points, and the reading of their parameters
// from scene files through their setters, with a warning for every value a setter did not keep
// as the file gave it.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Zynpersist.h"
#include "Zynprimitiveobj.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// A parametric mesh whose parameters ask for more points than this builds nothing (it stays
// empty): the points of one mesh must fit in memory and in the 32-bit indices.
inline constexpr int64_t kMaxShapePoints = int64_t(1) << 22;

// Points of a grid of (a + 1) x (b + 1), without overflow.
inline int64_t GridPoints(int32_t a, int32_t b) { return (int64_t(a) + 1) * (int64_t(b) + 1); }

// A sum of point counts that stops at the int64 maximum instead of overflowing.
inline int64_t AddPoints(int64_t a, int64_t b) {
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

// A double as a single: values beyond the single range become infinities (which the setters
// then refuse) instead of an undefined conversion.
inline float ToSingle(double v) {
    if (std::isnan(v)) return NAN;
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

// Value, or Fallback when Value is not finite (infinite or not a number).
template <class T>
T FiniteOr(T Value, T Fallback) {
    return std::isfinite(Value) ? Value : Fallback;
}

// One strip of Type per column c = 0 .. Columns-1 of a grid whose columns hold Rows + 1 points
// each, the first at index Base: row by row the pair (column c, column c + 1), or (column c + 1,
// column c) when Swapped.
inline void AddColumnStrips(TZynPrimitiveObj* Mesh, uint32_t Type, int32_t Base, int32_t Columns,
                            int32_t Rows, bool Swapped) {
    const int32_t stride = Rows + 1;
    for (int32_t c = 0; c < Columns; ++c) {
        TZynPrimitiveArray* strip = Mesh->GetPrimitive(Mesh->AddPrimitiveArray(Type));
        strip->SetSize(2 * stride);
        const int32_t left = Base + c * stride, right = left + stride;
        for (int32_t r = 0; r <= Rows; ++r) {
            strip->AddIndex(Swapped ? right + r : left + r);
            strip->AddIndex(Swapped ? left + r : right + r);
        }
    }
}

namespace persist {

// Reads the parameters of Shape, each key with the current value as its default, through the
// shape's own getter and setter:
//
//   TParamReader<TZynTorus> read(Exchange, this);
//   read.Value("slices", &TZynTorus::Slices, &TZynTorus::SetSlices);
//
// When the setter keeps another value than the file gave (a clamp, a reduction, an ignored
// value), a warning "NAME: KEY VALUE became KEPT." goes to the exchange's messages.
template <class C>
class TParamReader {
public:
    TParamReader(IZynExchange* Exchange, C* Shape) : FExchange(Exchange), FShape(Shape) {}

    template <class V>
    void Value(const std::string& Key, V (C::*Get)() const, void (C::*Set)(V)) {
        const V current = (FShape->*Get)();
        if constexpr (std::is_same_v<V, bool>) {
            (FShape->*Set)(ReadBool(FExchange, Key, current));
        } else if constexpr (std::is_integral_v<V>) {
            const int32_t v = ReadInt(FExchange, Key, current);
            (FShape->*Set)(v);
            if ((FShape->*Get)() != v) Changed(Key, IntToStr(v), IntToStr((FShape->*Get)()));
        } else {
            const double read = ReadFloat(FExchange, Key, current);
            const V v = std::is_same_v<V, float> ? ToSingle(read) : static_cast<V>(read);
            (FShape->*Set)(v);
            const V kept = (FShape->*Get)();
            if (!(kept == v)) Changed(Key, FloatToStr(read), FloatToStr(kept));
        }
    }

    // An angle in degrees: a kept value a whole number of turns from the read one points the
    // same way and is no change (a disc's start angle of 360 reads back as 0).
    void Angle(const std::string& Key, double (C::*Get)() const, void (C::*Set)(double)) {
        const double read = ReadFloat(FExchange, Key, (FShape->*Get)());
        (FShape->*Set)(read);
        const double kept = (FShape->*Get)();
        if (!(std::fmod(read - kept, 360.0) == 0)) Changed(Key, FloatToStr(read), FloatToStr(kept));
    }

    // Warns when the parameters just read ask for more points than kMaxShapePoints.
    void CheckPoints(int64_t Points) {
        if (Points <= kMaxShapePoints) return;
        FExchange->Error(20, Format("%s: the parameters ask for more than %s points; it stays empty.", Who(),
                                    IntToStr(kMaxShapePoints)));
    }

private:
    // The shape's object name; the file's, since the shapes read their base values last.
    std::string Who() const {
        const std::string name = ReadString(FExchange, "ObjectName", FShape->ObjectName);
        return name.empty() ? FShape->ClassName() : name;
    }
    void Changed(const std::string& Key, const std::string& From, const std::string& To) {
        FExchange->Error(20, Format("%s: %s %s became %s.", Who(), Key, From, To));
    }

    IZynExchange* FExchange;
    C* FShape;
};

} // namespace persist
} // namespace zyn
