/*
 * Stores four angles in degrees for a body turned about the z axis, turns a profile point into a
 * point on that turned surface, and writes and reads the angles. The public setters and ReadValues
 * both store through setangle, which takes only non-negative values within single range. When
 * ReadValues gets a value it refuses, it reports it through the exchange and keeps the angle
 * already held.
 */
#include "Zyncustomrotobj.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "Zynpersist.h"
#include "sysutils/SysUtils.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynCustomRotObj, TZynCustomFuncObj)

TZynCustomRotObj::TZynCustomRotObj(TComponent* AOwner) : TZynCustomFuncObj(AOwner) {
    // Start at 0 and sweep 360 on both pairs, so by default the body makes one full turn.
    FAngles[0] = 0;
    FAngles[1] = 360;
    FAngles[2] = 0;
    FAngles[3] = 360;
}

void TZynCustomRotObj::setangle(int32_t Index, float Value) {
    if (!AngleAccepted(Value) || Index < 0 || Index > 3) return;
    FAngles[Index] = Value;
}

TZynMathVector TZynCustomRotObj::calcxy(const TZynMathVector& p, double u) {
    // u runs the angle from the start across the sweep. With start 0, sweep 360 and u = 0.25, phi
    // = 2π·0.25 = π/2, so sin is 1 and cos is 0, and the point becomes (p.x, 0, p.z). With u = 0
    // it becomes (0, p.x, p.z).
    const double phi = 2 * std::numbers::pi *
                       (static_cast<double>(FAngles[0]) / 360 + u * static_cast<double>(FAngles[1]) / 360);
    return {std::sin(phi) * p.x, std::cos(phi) * p.x, p.z};
}

void TZynCustomRotObj::WriteValues(IZynExchange* Exchange) {
    TZynCustomFuncObj::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "FuncStartAngle", FAngles[2], 0);
    persist::WriteFloat(Exchange, "FuncSweepAngle", FAngles[3], 360);
    persist::WriteFloat(Exchange, "RotStartAngle", FAngles[0], 0);
    persist::WriteFloat(Exchange, "RotSweepAngle", FAngles[1], 360);
}

// NaN fails the comparison and infinity exceeds the maximum, so both give false, as does 1e39.
bool TZynCustomRotObj::FiniteSingle(double Value) {
    return std::fabs(Value) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool TZynCustomRotObj::ReadSingle(IZynExchange* Exchange, const std::string& Name, float Current,
                                  bool (*Accept)(double), float& Value) const {
    const double read = persist::ReadFloat(Exchange, Name, Current);
    if (!Accept(read)) {
        Exchange->Error(20, Format("%s: %s %s is out of range; %s is kept.", ObjectName, Name,
                                   FloatToStr(read), FloatToStr(Current)));
        return false;
    }
    // The narrowing to float cannot overflow here, because Accept has already refused any value
    // outside single range.
    Value = static_cast<float>(read);
    return true;
}

void TZynCustomRotObj::ReadValues(IZynExchange* Exchange) {
    // "FuncStartAngle", "FuncSweepAngle", "RotStartAngle", "RotSweepAngle" through setangle.
    static const char* const names[4] = {"FuncStartAngle", "FuncSweepAngle", "RotStartAngle", "RotSweepAngle"};
    // Maps each entry of names to its FAngles slot, the same pairing WriteValues uses. The angles
    // are read before the base class values.
    static const int32_t indices[4] = {2, 3, 0, 1};
    for (int k = 0; k < 4; ++k) {
        float value = 0;
        if (ReadSingle(Exchange, names[k], FAngles[indices[k]], AngleAccepted, value)) setangle(indices[k], value);
    }
    TZynCustomFuncObj::ReadValues(Exchange);
}

} // namespace zyn
