// TZynTube: a circle of varying radius swept along a path of straight sections and circular
// bends. Each section becomes a run of rings (segments), each with its own centre step, radius
// and in-plane axes; at build time every ring gives Slices + 1 points and neighbouring rings
// are joined by triangle strips. A tube can continue another one (AddTube).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

enum TZynTubeSectionType { stLine, stBend };
extern const std::string ZynTubeSectionTypeStr[2];

enum TRadChange { rcLinear, rcSmooth, rcStartSmooth, rcEndSmooth };
extern const std::string RadChangeStr[4];

// An end angle with this value adds no tilt.
inline constexpr double eaNoChange = 10000;

// One ring frame. StartPos is the absolute ring centre for the tube's first segment and the
// step from the previous ring centre for every other one.
class TZynCustomTubeSegment : public TZynProperty {
    VCL_CLASS(TZynCustomTubeSegment, TZynProperty)
public:
    TZynCustomTubeSegment();
    ~TZynCustomTubeSegment() override;

    TZynVector* VecX() const { return FVecX.get(); }
    TZynVector* VecY() const { return FVecY.get(); }
    TZynVector* StartPos() const { return FStartPos.get(); }
    int32_t SectionIndex = -1;

    // Point j of n on the ring, relative to its centre.
    virtual TZynMathVector GetSegmentPoint(int32_t j, int32_t n) const;

    void WriteValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

private:
    std::unique_ptr<TZynVector> FVecX, FVecY, FStartPos;
};

class TZynTubeSegment : public TZynCustomTubeSegment {
    VCL_CLASS(TZynTubeSegment, TZynCustomTubeSegment)
public:
    double Radius = 0;

    TZynMathVector GetSegmentPoint(int32_t j, int32_t n) const override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
};

// One section of the path.
class TZynTubeSection : public TZynProperty {
    VCL_CLASS(TZynTubeSection, TZynProperty)
public:
    TZynTubeSectionType SectionType = stLine;
    TZynMathVector EndPos{0, 0, 0};  // relative to the section's start point
    double Radius = 0;               // at the section's end
    TRadChange RadChange = rcLinear;
    int32_t Stacks = 0;
    double EndAngleX = eaNoChange, EndAngleY = eaNoChange;  // degrees
    bool NeedsRebuild = false;
    int32_t FirstSegment = 0;
    TZynMathVector StartPoint{0, 0, 0};

    // Each stores and marks the section for rebuilding (the tube is not told).
    void SetEndPos(const TZynMathVector& Value);
    void SetRadius(double Value);
    void SetRadChange(TRadChange Value);
    void SetStacks(int32_t Value);  // values <= 0 ignored
    void SetEndAngleX(double Value);
    void SetEndAngleY(double Value);
    // All nine at once, without marking.
    void SetValues(double x, double y, double z, double ARadius, int32_t AStacks, TRadChange ARadChange,
                   TZynTubeSectionType AType, double AngleX, double AngleY);

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
};

class TZynTube : public TZynPrimitiveObj {
    VCL_CLASS(TZynTube, TZynPrimitiveObj)
public:
    explicit TZynTube(TComponent* AOwner);
    ~TZynTube() override;

    // Rings beyond this are not constructed and larger meshes are not built: the points must
    // fit in memory and in 32-bit indices.
    static constexpr int64_t kMaxPoints = int64_t(1) << 22;

    int32_t Slices() const { return FSlices; }
    void SetSlices(int32_t Value);
    TNotifyEvent OnConstruct;

    virtual TZynTubeSection* AddLine(double x, double y, double z, double Radius);
    virtual TZynTubeSection* AddLine(double x, double y, double z, double Radius, int32_t Stacks);
    virtual TZynTubeSection* AddLine(double x, double y, double z, double Radius, int32_t Stacks,
                                     TRadChange Profile);
    virtual TZynTubeSection* AddBend(double x, double y, double z, double Radius);
    virtual TZynTubeSection* AddBend(double x, double y, double z, double Radius, int32_t Stacks);
    virtual TZynTubeSection* AddBend(double x, double y, double z, double Radius, int32_t Stacks,
                                     TRadChange Profile);
    TZynTubeSection* InsertLine(double x, double y, double z, double Radius, int32_t Stacks,
                                TRadChange Profile, int32_t Index);
    TZynTubeSection* InsertBend(double x, double y, double z, double Radius, int32_t Stacks,
                                TRadChange Profile, int32_t Index);
    void NewSection(int32_t Index, TZynTubeSection* Section);  // takes ownership; nil ignored

    TZynTubeSection* GetSection(int32_t i) const;  // nullptr at or past the count; EListError below 0
    void SetSection(int32_t i, TZynTubeSection* Section);
    int32_t GetSegCount() const { return static_cast<int32_t>(FSections.size()); }
    int32_t SegmentCount() const { return static_cast<int32_t>(FSegments.size()); }
    TZynTubeSegment* GetSegment(int32_t i) const;  // clamped to the segments
    TZynTubeSegment* GetStartSegment() const { return FSegments.front().get(); }
    void SetStartSegment(TZynTubeSegment* Segment);
    TZynMathVector GetSegmentPos(int32_t i) const;

    void DeleteSection(int32_t i);
    void UpdateSections(int32_t From, int32_t Keep);
    void Rebuild() { UpdateSections(0, 1); }
    void Clear();
    void AddTube(TZynTube* Other);

    static double GetRad(double r0, double r1, int32_t i, int32_t n, TRadChange Profile);
    using TZynPrimitiveObj::CalcTexture;
    TZynMathVector CalcTexture(const TZynMathVector& v, double u, double w) const;

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void InitPoints() override;
    void InitPrimitives() override;

private:
    TZynTubeSection* InsertSection(double x, double y, double z, double Radius, int32_t Stacks,
                                   TRadChange Profile, TZynTubeSectionType Type, int32_t Index);
    void ConstructSection(int32_t k);
    void ConstructStraight(int32_t k, TZynTubeSection& s, const TZynTubeSegment& last);
    void ConstructBend(int32_t k, TZynTubeSection& s, const TZynTubeSegment& last, const TZynMathVector& D0);
    TZynTubeSegment& AppendSegment(int32_t k, const TZynMathVector& Step, double Radius);
    void CalcRingNormals();

    int32_t FSlices = 10;
    std::vector<std::unique_ptr<TZynTubeSection>> FSections;
    std::vector<std::unique_ptr<TZynTubeSegment>> FSegments;
};

void ZyntubeInitialization();

} // namespace zyn
