// The rotation body: a function body whose column function is a rotation about the z axis, so
// that calcz only gives a profile point per row (x: distance from the axis, z: height).
#pragma once

#include "Zyncustomfuncobj.h"

namespace zyn {

class TZynCustomRotObj : public TZynCustomFuncObj {
    VCL_CLASS(TZynCustomRotObj, TZynCustomFuncObj)
public:
    explicit TZynCustomRotObj(TComponent* AOwner);

    // Degrees. Like the other parameters they do not mark the body for rebuilding.
    float RotStartAngle() const { return FAngles[0]; }
    float RotSweepAngle() const { return FAngles[1]; }
    float FuncStartAngle() const { return FAngles[2]; }
    float FuncSweepAngle() const { return FAngles[3]; }
    // Index 0..3: RotStartAngle, RotSweepAngle, FuncStartAngle, FuncSweepAngle. A negative
    // value, one that is not finite and any other index store nothing.
    static bool AngleAccepted(double Value) { return Value >= 0 && FiniteSingle(Value); }
    void setangle(int32_t Index, float Value);
    void SetRotStartAngle(float Value) { setangle(0, Value); }
    void SetRotSweepAngle(float Value) { setangle(1, Value); }
    void SetFuncStartAngle(float Value) { setangle(2, Value); }
    void SetFuncSweepAngle(float Value) { setangle(3, Value); }

    // The profile point p turned about z: angle 0 points along +y, the rotation runs toward +x.
    TZynMathVector calcxy(const TZynMathVector& p, double u) override;

    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    bool UsesHandler(int32_t Index) const override { return Index != 0; }  // never OnCalcXY
    // Reads the single Name (Current when it is absent) into Value and returns whether Accept
    // takes it; a refused value is reported (level 20) and the caller keeps its own.
    bool ReadSingle(IZynExchange* Exchange, const std::string& Name, float Current,
                    bool (*Accept)(double), float& Value) const;
    // Finite and within the range of a single.
    static bool FiniteSingle(double Value);

private:
    float FAngles[4] = {0, 360, 0, 360};
};

} // namespace zyn
