/*
 * Builds a tube mesh from a start ring and a chain of sections, each a straight line or a circular
 * bend. Constructing a section appends segments whose StartPos holds the step from the previous
 * ring centre, together with a radius and in-plane axes VecX and VecY. GetSegmentPos sums those
 * steps from the section's StartPoint to find each ring centre. InitPoints turns every ring into
 * FSlices + 1 vertices, CalcRingNormals derives normals from neighbouring vertices, and
 * InitPrimitives joins each pair of adjacent rings with a triangle strip. Section setters set
 * NeedsRebuild, and InitPoints reconstructs the chain from the first flagged section on.
 */
#include "Zyntube.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "Zynpersist.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

// Name tables handed to the exchange for SectionType and RadChange, in the order of the enum
// values that the casts in WriteValues and ReadValues use.
const std::string ZynTubeSectionTypeStr[2] = {"stLine", "stBend"};
const std::string RadChangeStr[4] = {"rcLinear", "rcSmooth", "rcStartSmooth", "rcEndSmooth"};

VCL_IMPLEMENT_CLASS(TZynCustomTubeSegment, TZynProperty)
VCL_IMPLEMENT_CLASS(TZynTubeSegment, TZynCustomTubeSegment)
VCL_IMPLEMENT_CLASS(TZynTubeSection, TZynProperty)
VCL_IMPLEMENT_CLASS_PROPS(TZynTube, TZynPrimitiveObj, [](TPropertyBuilder<TZynTube>& p) {
    p.Integer("Slices", &TZynTube::Slices, &TZynTube::SetSlices);
    p.Event("OnConstruct", &TZynTube::OnConstruct);
})

namespace {

constexpr double kPi = std::numbers::pi;

// Componentwise vector helpers, local to this file, so the construction code below reads as vector
// algebra.
TZynMathVector operator+(const TZynMathVector& a, const TZynMathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TZynMathVector operator-(const TZynMathVector& a, const TZynMathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TZynMathVector operator*(double s, const TZynMathVector& a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(const TZynMathVector& a, const TZynMathVector& b) { return ZynMathDotProduct(a, b); }
double Length(const TZynMathVector& a) { return ZynMathVectorLength(a); }

TZynMathVector Cross(const TZynMathVector& a, const TZynMathVector& b) {
    TZynMathVector r;
    ZynMathCrossProduct(a, b, r);
    return r;
}

// The unit vector along a; a zero vector stays zero.
TZynMathVector Unit(TZynMathVector a) {
    ZynMathNormalize(a);
    return a;
}

// The angle of an end tilt per ring (0 for no tilt).
double AngleStep(double Degrees, int32_t n) { return Degrees == eaNoChange ? 0.0 : Degrees * kPi / 180 / n; }

// The ring of From (radius and in-plane axes) given to To; To's centre step stays.
void CopyRing(TZynTubeSegment& To, const TZynTubeSegment& From) {
    To.Radius = From.Radius;
    To.VecX()->SetAsMathVector(From.VecX()->GetAsMathVector());
    To.VecY()->SetAsMathVector(From.VecY()->GetAsMathVector());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Segments

TZynCustomTubeSegment::TZynCustomTubeSegment()
    : FVecX(std::make_unique<TZynVector>()), FVecY(std::make_unique<TZynVector>()),
      FStartPos(std::make_unique<TZynVector>()) {}

TZynCustomTubeSegment::~TZynCustomTubeSegment() = default;

// The base segment has no ring shape: every one of its points sits on the ring centre.
TZynMathVector TZynCustomTubeSegment::GetSegmentPoint(int32_t, int32_t) const { return ZEROVEC; }

void TZynCustomTubeSegment::WriteValues(IZynExchange* Exchange) {
    TZynProperty::WriteValues(Exchange);
    FVecX->WriteComp(Exchange, "VecX");
    FVecY->WriteComp(Exchange, "VecY");
    FStartPos->WriteComp(Exchange, "StartPos");
}

TObject* TZynCustomTubeSegment::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    // The three vector tags are read into the existing members; a null Tag or any other tag goes
    // to the base class.
    TZynVector* vector = !Tag                       ? nullptr
                         : Tag->Name == "VecX"     ? FVecX.get()
                         : Tag->Name == "VecY"     ? FVecY.get()
                         : Tag->Name == "StartPos" ? FStartPos.get()
                                                   : nullptr;
    if (!vector) return TZynProperty::ReadComp(Exchange, Tag);
    vector->ReadValues(Exchange);
    return vector;
}

TZynMathVector TZynTubeSegment::GetSegmentPoint(int32_t j, int32_t n) const {
    // j runs over 0..n, so j = n gives the same point as j = 0 and closes the seam. For example, n
    // = 4 and j = 1 give a = π/2 and the point Radius·VecX. With n = 0 the point is Radius·VecY.
    const double a = n != 0 ? 2 * kPi * j / n : 0.0;
    return Radius * (std::sin(a) * VecX()->GetAsMathVector() + std::cos(a) * VecY()->GetAsMathVector());
}

void TZynTubeSegment::WriteValues(IZynExchange* Exchange) {
    // Radius is written before the base values and read after them.
    persist::WriteFloat(Exchange, "Radius", Radius, 0);
    TZynCustomTubeSegment::WriteValues(Exchange);
}

void TZynTubeSegment::ReadValues(IZynExchange* Exchange) {
    TZynCustomTubeSegment::ReadValues(Exchange);
    Radius = persist::ReadFloat(Exchange, "Radius", Radius);
}

// ---------------------------------------------------------------------------------------------
// Sections

void TZynTubeSection::SetEndPos(const TZynMathVector& Value) {
    // Each setter sets NeedsRebuild so that InitPoints rebuilds the chain from this section on.
    EndPos = Value;
    NeedsRebuild = true;
}

void TZynTubeSection::SetRadius(double Value) {
    Radius = Value;
    NeedsRebuild = true;
}

void TZynTubeSection::SetRadChange(TRadChange Value) {
    RadChange = Value;
    NeedsRebuild = true;
}

void TZynTubeSection::SetStacks(int32_t Value) {
    // Stacks stays positive; zero or negative values are ignored.
    if (Value <= 0) return;
    Stacks = Value;
    NeedsRebuild = true;
}

void TZynTubeSection::SetEndAngleX(double Value) {
    EndAngleX = Value;
    NeedsRebuild = true;
}

void TZynTubeSection::SetEndAngleY(double Value) {
    EndAngleY = Value;
    NeedsRebuild = true;
}

// Unlike the setters, SetValues leaves NeedsRebuild as it is; InsertSection builds the section
// directly instead.
void TZynTubeSection::SetValues(double x, double y, double z, double ARadius, int32_t AStacks,
                                TRadChange ARadChange, TZynTubeSectionType AType, double AngleX, double AngleY) {
    EndPos = {x, y, z};
    Radius = ARadius;
    Stacks = AStacks;
    RadChange = ARadChange;
    SectionType = AType;
    EndAngleX = AngleX;
    EndAngleY = AngleY;
}

void TZynTubeSection::Assign(TPersistent* Source) {
    // Only a section source copies the fields, but the base Assign runs for any source.
    if (auto* s = dynamic_cast<TZynTubeSection*>(Source))
        SetValues(s->EndPos.x, s->EndPos.y, s->EndPos.z, s->Radius, s->Stacks, s->RadChange, s->SectionType,
                  s->EndAngleX, s->EndAngleY);
    TZynProperty::Assign(Source);
}

void TZynTubeSection::WriteValues(IZynExchange* Exchange) {
    Exchange->addtag("SectionType", static_cast<int32_t>(SectionType), ZynTubeSectionTypeStr,
                     HighOf(ZynTubeSectionTypeStr));
    persist::WriteFloat(Exchange, "Radius", Radius, -1e10);
    Exchange->addtag("EndPos", EndPos, ZEROVEC);
    persist::WriteInt(Exchange, "Stacks", Stacks, 0);
    persist::WriteFloat(Exchange, "EndAngleX", EndAngleX, eaNoChange);
    persist::WriteFloat(Exchange, "EndAngleY", EndAngleY, eaNoChange);
    Exchange->addtag("RadChange", static_cast<int32_t>(RadChange), RadChangeStr, HighOf(RadChangeStr));
}

// A section that has been read always counts as changed, so the next build constructs it.
void TZynTubeSection::ReadValues(IZynExchange* Exchange) {
    SectionType = static_cast<TZynTubeSectionType>(
        Exchange->getenums("SectionType", ZynTubeSectionTypeStr, HighOf(ZynTubeSectionTypeStr)));
    Radius = persist::ReadFloat(Exchange, "Radius", Radius);
    EndPos = Exchange->getvalue("EndPos", EndPos);
    Stacks = persist::ReadInt(Exchange, "Stacks", Stacks);
    EndAngleX = persist::ReadFloat(Exchange, "EndAngleX", EndAngleX);
    EndAngleY = persist::ReadFloat(Exchange, "EndAngleY", EndAngleY);
    RadChange = static_cast<TRadChange>(Exchange->getenums("RadChange", RadChangeStr, HighOf(RadChangeStr)));
    NeedsRebuild = true;
}

// ---------------------------------------------------------------------------------------------
// Tube: sections

TZynTube::TZynTube(TComponent* AOwner) : TZynPrimitiveObj(AOwner) {
    // The start segment carries the tube's origin in StartPos and the first ring. SectionIndex -1
    // ties it to no section. FSegments always keeps at least this segment, because Clear,
    // DeleteSection and UpdateSections never cut below one.
    auto start = std::make_unique<TZynTubeSegment>();
    start->Radius = 1.0;
    start->VecX()->SetValues(1, 0, 0);
    start->VecY()->SetValues(0, 1, 0);
    start->SectionIndex = -1;
    FSegments.push_back(std::move(start));
}

TZynTube::~TZynTube() = default;

// Inited is cleared even when Value is rejected.
void TZynTube::SetSlices(int32_t Value) {
    if (Value > 0) FSlices = Value;
    Inited = false;
}

TZynTubeSection* TZynTube::AddLine(double x, double y, double z, double Radius) {
    // The short overloads default to 10 stacks and the linear radius profile.
    return AddLine(x, y, z, Radius, 10, rcLinear);
}
TZynTubeSection* TZynTube::AddLine(double x, double y, double z, double Radius, int32_t Stacks) {
    return AddLine(x, y, z, Radius, Stacks, rcLinear);
}
TZynTubeSection* TZynTube::AddLine(double x, double y, double z, double Radius, int32_t Stacks, TRadChange Profile) {
    // Index -1 lies out of range and therefore appends.
    return InsertLine(x, y, z, Radius, Stacks, Profile, -1);
}
TZynTubeSection* TZynTube::AddBend(double x, double y, double z, double Radius) {
    return AddBend(x, y, z, Radius, 10, rcLinear);
}
TZynTubeSection* TZynTube::AddBend(double x, double y, double z, double Radius, int32_t Stacks) {
    return AddBend(x, y, z, Radius, Stacks, rcLinear);
}
TZynTubeSection* TZynTube::AddBend(double x, double y, double z, double Radius, int32_t Stacks, TRadChange Profile) {
    return InsertBend(x, y, z, Radius, Stacks, Profile, -1);
}

TZynTubeSection* TZynTube::InsertLine(double x, double y, double z, double Radius, int32_t Stacks,
                                      TRadChange Profile, int32_t Index) {
    return InsertSection(x, y, z, Radius, Stacks, Profile, stLine, Index);
}

TZynTubeSection* TZynTube::InsertBend(double x, double y, double z, double Radius, int32_t Stacks,
                                      TRadChange Profile, int32_t Index) {
    return InsertSection(x, y, z, Radius, Stacks, Profile, stBend, Index);
}

TZynTubeSection* TZynTube::InsertSection(double x, double y, double z, double Radius, int32_t Stacks,
                                         TRadChange Profile, TZynTubeSectionType Type, int32_t Index) {
    // An out-of-range Index becomes an append at the end.
    if (Index < 0 || Index > GetSegCount()) Index = GetSegCount();
    auto section = std::make_unique<TZynTubeSection>();
    // Stacks is raised to at least 1, and both end tilts start as eaNoChange.
    section->SetValues(x, y, z, Radius, std::max(Stacks, 1), Profile, Type, eaNoChange, eaNoChange);
    TZynTubeSection* result = section.get();
    // atEnd is taken before the insertion raises the count.
    const bool atEnd = Index == GetSegCount();
    NewSection(Index, section.release());
    // A section inserted before others moves them: the path is built again in its new order.
    if (atEnd) ConstructSection(Index);
    else UpdateSections(0, 1);
    Inited = false;
    return result;
}

void TZynTube::NewSection(int32_t Index, TZynTubeSection* Section) {
    // A null section is ignored, so every index below GetSegCount holds a section.
    if (!Section) return;  // every section below the count is a real one
    const auto at = static_cast<size_t>(std::clamp(Index, 0, GetSegCount()));
    FSections.insert(FSections.begin() + static_cast<long>(at), std::unique_ptr<TZynTubeSection>(Section));
}

TZynTubeSection* TZynTube::GetSection(int32_t i) const {
    // A negative index throws; an index past the last section returns nullptr.
    if (i < 0) throw EListError(Format("List index out of bounds (%d)", i));
    return i < GetSegCount() ? FSections[static_cast<size_t>(i)].get() : nullptr;
}

void TZynTube::SetSection(int32_t i, TZynTubeSection* Section) {
    // Only type, end position, radius, profile and stacks are copied here; the end angles stay as
    // they were.
    if (i < 0 || i >= GetSegCount() || !Section) return;
    TZynTubeSection& s = *FSections[static_cast<size_t>(i)];
    s.SectionType = Section->SectionType;
    s.EndPos = Section->EndPos;
    s.Radius = Section->Radius;
    s.RadChange = Section->RadChange;
    s.Stacks = Section->Stacks;
    s.NeedsRebuild = true;
    Inited = false;
}

TZynTubeSegment* TZynTube::GetSegment(int32_t i) const {
    // The index is clamped, so values out of range give the start segment or the last one.
    return FSegments[static_cast<size_t>(std::clamp(i, 0, SegmentCount() - 1))].get();
}

// The start ring and origin are replaced, but no section is rebuilt here.
void TZynTube::SetStartSegment(TZynTubeSegment* Segment) {
    if (!Segment) return;
    TZynTubeSegment& s = *FSegments.front();
    CopyRing(s, *Segment);
    s.StartPos()->SetAsMathVector(Segment->StartPos()->GetAsMathVector());
}

// The centre of ring i is the StartPoint of its section plus the steps of that section's segments
// up to i. For example, with StartPoint (0,0,0), FirstSegment 1 and steps (0,0,1), i = 3 gives
// (0,0,3).
TZynMathVector TZynTube::GetSegmentPos(int32_t i) const {
    i = std::min(i, SegmentCount() - 1);
    if (i <= 0) return FSegments.front()->StartPos()->GetAsMathVector();
    const TZynTubeSegment& seg = *FSegments[static_cast<size_t>(i)];
    const TZynTubeSection* section = seg.SectionIndex >= 0 && seg.SectionIndex < GetSegCount()
                                         ? FSections[static_cast<size_t>(seg.SectionIndex)].get()
                                         : nullptr;
    // A segment always has its section; the sum from the start segment is only a fallback.
    TZynMathVector p = section ? section->StartPoint : FSegments.front()->StartPos()->GetAsMathVector();
    // k starts at 1 at the lowest, because the start segment's StartPos is an absolute origin
    // rather than a step.
    for (int32_t k = section ? std::max(section->FirstSegment, 1) : 1; k <= i; ++k)
        p = p + FSegments[static_cast<size_t>(k)]->StartPos()->GetAsMathVector();
    return p;
}

void TZynTube::DeleteSection(int32_t i) {
    if (i < 0 || i >= GetSegCount()) return;
    // When the first section goes and others follow, the ring of its last segment (the one before
    // section 1's FirstSegment, e.g. 10 when that is 11) becomes the start ring, so the next
    // section starts with the same ring.
    if (i == 0 && GetSegCount() > 1) {
        const int32_t last = FSections[1]->FirstSegment - 1;
        if (last > 0 && last < SegmentCount()) CopyRing(*FSegments.front(), *FSegments[static_cast<size_t>(last)]);
    }
    FSections.erase(FSections.begin() + i);
    // The section that now sits at i, or else the first section, is flagged so the next InitPoints
    // rebuilds from there. Only when no section is left are the segments cut back to the start
    // segment.
    if (i > 0 && i < GetSegCount()) FSections[static_cast<size_t>(i)]->NeedsRebuild = true;
    else if (!FSections.empty()) FSections.front()->NeedsRebuild = true;
    if (FSections.empty()) FSegments.resize(1);
    Inited = false;
}

// Keeps the first Keep segments (at least 1) and then constructs sections From onward in order,
// each one appending after the current last ring. From must therefore be the section whose first
// segment is Keep, as InitPoints passes it.
void TZynTube::UpdateSections(int32_t From, int32_t Keep) {
    if (From > GetSegCount()) return;
    From = std::max(From, 0);
    const auto keep = static_cast<size_t>(std::max(Keep, 1));
    if (FSegments.size() > keep) FSegments.resize(keep);
    for (int32_t k = From; k < GetSegCount(); ++k) {
        ConstructSection(k);
        FSections[static_cast<size_t>(k)]->NeedsRebuild = false;
    }
    Inited = false;
}

void TZynTube::Clear() {
    // Afterwards only the start segment remains.
    FSections.clear();
    UpdateSections(0, 1);
}

void TZynTube::AddTube(TZynTube* Other) {
    if (!Other || Other == this) return;
    // Other's start ring takes this tube's last ring and is placed at this tube's translation plus
    // its end centre, so Other continues where this tube ends.
    TZynTubeSegment& start = *Other->FSegments.front();
    CopyRing(start, *FSegments.back());
    start.StartPos()->SetAsMathVector(Transformation()->Translation()->GetAsMathVector() +
                                      GetSegmentPos(SegmentCount() - 1));
    Other->Rebuild();
}

// ---------------------------------------------------------------------------------------------
// Construction of rings

double TZynTube::GetRad(double r0, double r1, int32_t i, int32_t n, TRadChange Profile) {
    if (n == 0) return r1;
    const double t = static_cast<double>(i) / n, d = r1 - r0;
    switch (Profile) {
    case rcLinear: return r0 + d * t;
    case rcSmooth: return r1 - d * (std::cos(kPi * t) + 1) / 2;
    case rcStartSmooth: {
        const double s = std::sqrt(std::fabs(d * d - (d * t) * (d * t)));
        return r1 >= r0 ? r1 - s : r1 + s;
    }
    case rcEndSmooth: {
        const double e = d * (n - i) / n;
        const double s = std::sqrt(std::fabs(d * d - e * e));
        return r1 >= r0 ? r0 + s : r0 - s;
    }
    }
    return 1.0;
}

TZynTubeSegment& TZynTube::AppendSegment(int32_t k, const TZynMathVector& Step, double Radius) {
    auto seg = std::make_unique<TZynTubeSegment>();
    seg->StartPos()->SetAsMathVector(Step);
    seg->Radius = Radius;
    seg->SectionIndex = k;
    FSegments.push_back(std::move(seg));
    return *FSegments.back();
}

void TZynTube::ConstructSection(int32_t k) {
    if (k < 0 || k >= GetSegCount()) return;
    TZynTubeSection& s = *FSections[static_cast<size_t>(k)];
    // FirstSegment and StartPoint are recorded before any segment is appended, even when the size
    // check below stops the section, so GetSegmentPos still finds a start for it.
    s.FirstSegment = SegmentCount();
    s.StartPoint = GetSegmentPos(SegmentCount() - 1);
    // A tube whose rings would not fit stops growing (it is then not built either).
    if (s.Stacks <= 0 || int64_t(SegmentCount()) + s.Stacks > kMaxPoints / 2) return;
    const TZynTubeSegment& last = *FSegments.back();
    // D0 is the direction the last ring faces, VecX × VecY. It is zero when those axes are
    // parallel, and the section then counts as straight.
    const TZynMathVector D0 = Unit(Cross(last.VecX()->GetAsMathVector(), last.VecY()->GetAsMathVector()));
    const TZynMathVector& E = s.EndPos;
    const double len = Length(E);
    // A bend needs a tangent and an end point off the tangent's line; anything else is a line.
    const double cosine = len > 0 ? Dot(D0, E) / len : 1.0;
    const bool straight = s.SectionType == stLine || len == 0 || Length(D0) == 0 ||
                          std::fabs(std::fabs(cosine) - 1) == 0 || !std::isfinite(len);
    if (straight) ConstructStraight(k, s, last);
    else ConstructBend(k, s, last, D0);
}

void TZynTube::ConstructStraight(int32_t k, TZynTubeSection& s, const TZynTubeSegment& last) {
    const int32_t n = s.Stacks;
    const double r0 = last.Radius;
    const TZynMathVector X0 = last.VecX()->GetAsMathVector(), Y0 = last.VecY()->GetAsMathVector();
    // Each of the n segments steps EndPos / n; for example, EndPos (0,0,10) with n = 10 gives
    // steps of (0,0,1).
    const TZynMathVector S = (1.0 / n) * s.EndPos, D = Unit(s.EndPos);
    const double ax = AngleStep(s.EndAngleX, n), ay = AngleStep(s.EndAngleY, n);
    for (int32_t i = 1; i <= n; ++i) {
        TZynTubeSegment& seg = AppendSegment(k, S, GetRad(r0, s.Radius, i, n, s.RadChange));
        // Each ring's axes tilt toward the path direction by i times the step, so the full end
        // angle is reached at i = n.
        seg.VecX()->SetAsMathVector(std::cos(i * ax) * X0 + std::sin(i * ax) * D);
        seg.VecY()->SetAsMathVector(std::cos(i * ay) * Y0 + std::sin(i * ay) * D);
    }
}

void TZynTube::ConstructBend(int32_t k, TZynTubeSection& s, const TZynTubeSegment& last, const TZynMathVector& D0) {
    const int32_t n = s.Stacks;
    const double r0 = last.Radius;
    const TZynMathVector X0 = last.VecX()->GetAsMathVector(), Y0 = last.VecY()->GetAsMathVector();
    const TZynMathVector& E = s.EndPos;
    const TZynMathVector N = Unit(E);
    const TZynMathVector B = Unit(Cross(D0, N));  // the bend axis
    // phi is the angle between the tangent and the chord to E. The arc turns by 2·phi, and |E| =
    // 2·Rb·sin(phi). Example: D0 (0,0,1) and E (1,0,1) give phi = 45°, alpha = 90° and Rb = 1, a
    // quarter circle.
    const double phi = std::acos(std::clamp(Dot(D0, N), -1.0, 1.0));
    const double alpha = 2 * phi;                                // turning angle
    const double Rb = (Length(E) / 2) / std::sin(alpha / 2);     // arc radius
    const double da = alpha / n;
    const double ax = AngleStep(s.EndAngleX, n);
    // With a Y end angle set, that angle replaces the turning angle in the ring's tilt, spread
    // evenly over the n rings.
    const double ay = s.EndAngleY == eaNoChange ? 0.0 : (s.EndAngleY * kPi / 180 - alpha) / n;
    const double beta = kPi / 2 - phi;
    const double q = std::cos(beta) != 0 ? 1 / std::cos(beta) : 0.0;
    // M points from the section's start to the arc centre. In the example above it is (1,0,0), at
    // distance 1 from both the origin and E.
    const TZynMathVector M = (Rb * q) * (N - std::sin(beta) * D0);  // start point -> arc centre
    TZynMathVector U = Unit(M), D = D0;
    const double chord = 2 * std::sin(da / 2) * Rb;
    // Each step is a chord of angle da: a1 of it runs toward the centre and a2 along the tangent.
    // With n = 2 (da = 45°), chord = 0.765, a1 = 0.293 and a2 = 0.707, so the first step
    // (0.293,0,0.707) lies on the circle around (1,0,0).
    const double a1 = std::cos(kPi / 2 - da / 2) * chord, a2 = std::sin(kPi / 2 - da / 2) * chord;
    // The start axes' components along U and B are kept and carried into each rotated frame, which
    // holds the ring's orientation as the path turns.
    const double xu = Dot(U, X0), xb = Dot(B, X0), yu = Dot(U, Y0), yb = Dot(B, Y0);
    TZynMathVector P{0, 0, 0};
    for (int32_t i = 1; i <= n; ++i) {
        TZynTubeSegment& seg = AppendSegment(k, a1 * U + a2 * D, GetRad(r0, s.Radius, i, n, s.RadChange));
        // P is the sum of the steps so far, so U aims again from the current point to the centre
        // and D stays tangent.
        P = P + seg.StartPos()->GetAsMathVector();  // as stored
        U = Unit(M - P);
        D = Unit(Cross(U, B));
        const TZynMathVector u = std::cos(i * ay) * U - std::sin(i * ay) * D;
        const TZynMathVector b = std::cos(i * ax) * B + std::sin(i * ax) * U;
        seg.VecX()->SetAsMathVector(Unit(xu * u + xb * b));
        seg.VecY()->SetAsMathVector(Unit(yu * u + yb * b));
    }
}

// ---------------------------------------------------------------------------------------------
// Build

TZynMathVector TZynTube::CalcTexture(const TZynMathVector&, double u, double w) const {
    const TZynTextureFlags& tf = *TextureFlags();
    // Only standard mode maps u around the ring and w along the tube through scale and shift.
    // Other modes give zero here, and InitPoints then calls CalcTexturePoint.
    if (tf.Mode != txStandard) return ZEROVEC;
    return {u / tf.ScaleX - tf.ShiftX, w / tf.ScaleY - tf.ShiftY, 0};
}

void TZynTube::InitPoints() {
    // When RunBuildHandler returns false, no points are built.
    if (OnConstruct && !RunBuildHandler(OnConstruct)) return;
    // Sections exist but only the start segment does, as after reading: all sections are
    // constructed.
    if (SegmentCount() == 1 && GetSegCount() > 0) UpdateSections(0, 1);
    if (SegmentCount() < 2) return;
    TZynPrimitivePoints* points = Points();
    const int32_t ring = FSlices + 1;
    if (int64_t(SegmentCount()) * ring > kMaxPoints) return;
    points->SetSize(SegmentCount() * ring);
    // daFlag is added so that the seam flags below can be stored.
    points->SetDefineArrays(points->DefineArrays() + TZynArrays{daFlag});
    for (int32_t i = 0; i < SegmentCount(); ++i) {
        const TZynTubeSegment& seg = *FSegments[static_cast<size_t>(i)];
        if (i > 0 && seg.SectionIndex >= 0 && seg.SectionIndex < GetSegCount() &&
            FSections[static_cast<size_t>(seg.SectionIndex)]->NeedsRebuild) {
            // A changed section is rebuilt from its first segment i, and everything before it is
            // kept. The chain may come out shorter, hence the break.
            UpdateSections(seg.SectionIndex, i);
            if (i >= SegmentCount()) break;
            if (int64_t(SegmentCount()) * ring > kMaxPoints) {
                points->SetSize(0);
                return;
            }
        }
        const TZynMathVector C = GetSegmentPos(i);
        const TZynTubeSegment& s = *FSegments[static_cast<size_t>(i)];
        for (int32_t j = 0; j <= FSlices; ++j) {
            const TZynMathVector v = C + s.GetSegmentPoint(j, FSlices);
            const int32_t p = points->Add(v, ZEROVEC,
                                          CalcTexture(v, static_cast<double>(FSlices - j) / FSlices,
                                                      static_cast<double>(i) / SegmentCount()));
            if (TextureFlags()->Mode != txStandard) CalcTexturePoint(p);
            // Vertices 0 and FSlices coincide, so they share a normal and are welded.
            const bool seam = j == 0 || j == FSlices;
            points->SetFlag(p, pfShareNormal, seam);
            points->SetFlag(p, pfWeld, seam);
        }
    }
    CalcRingNormals();
}

// Normals from the ring geometry: across the rings (along the tube) and around each ring.
void TZynTube::CalcRingNormals() {
    TZynPrimitivePoints* points = Points();
    const int32_t ring = FSlices + 1;
    const int32_t rings = points->Count() / ring;
    const TZynMathVector* v = std::as_const(*points).Vertices();
    auto at = [&](int32_t b, int32_t i) { return v[b * ring + i]; };
    for (int32_t b = 0; b < rings; ++b)
        for (int32_t i = 0; i <= FSlices; ++i) {
            // Along the tube the normal uses the next ring minus the previous one, with a
            // one-sided difference at the first and last ring.
            const TZynMathVector A = at(std::min(b + 1, rings - 1), i) - at(std::max(b - 1, 0), i);
            // Around the ring the neighbours wrap past the duplicated seam vertex: with FSlices =
            // 8, i = 0 uses 7 and 1, and i = 8 uses 7 and 1.
            const int32_t before = i - 1 < 0 ? FSlices - 1 : i - 1;
            const int32_t after = i + 1 > FSlices ? 1 : i + 1;
            const TZynMathVector Bv = at(b, std::max(before, 0)) - at(b, std::min(after, FSlices));
            points->Normals()[b * ring + i] = Unit(Cross(Bv, A));
        }
}

void TZynTube::InitPrimitives() {
    const int32_t ring = FSlices + 1;
    const int32_t rings = Points()->Count() / ring;
    // Each pair of adjacent rings becomes one strip of 2·(FSlices + 1) indices that alternates
    // between the two rings.
    for (int32_t a = 0; a + 1 < rings; ++a) {
        TZynPrimitiveArray* strip = GetPrimitive(AddPrimitiveArray(GL_TRIANGLE_STRIP));
        strip->SetSize(2 * ring);
        for (int32_t c = 0; c <= FSlices; ++c) {
            strip->AddIndex(a * ring + c);
            strip->AddIndex((a + 1) * ring + c);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Copying and persistence

void TZynTube::Assign(TPersistent* Source) {
    // Both objects are held so that neither is freed while Assign runs.
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    // Sections are copied and the tube rebuilt; assigning a tube to itself skips that, while the
    // base Assign runs in every case.
    if (auto* source = dynamic_cast<TZynTube*>(Source); source && source != this) {
        FSlices = source->FSlices;
        FSections.clear();
        for (const auto& s : source->FSections) {
            auto copy = std::make_unique<TZynTubeSection>();
            copy->Assign(s.get());
            FSections.push_back(std::move(copy));
        }
        Rebuild();
    }
    TZynPrimitiveObj::Assign(Source);
}

void TZynTube::WriteValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::WriteValues(Exchange);
    persist::WriteInt(Exchange, "slices", FSlices, 10);
    // The start segment is written before the sections, and ReadComp appends each Section tag in
    // the order read.
    FSegments.front()->WriteComp(Exchange, "StartSegment");
    for (const auto& s : FSections) s->WriteComp(Exchange, "Section");
}

void TZynTube::ReadValues(IZynExchange* Exchange) {
    TZynPrimitiveObj::ReadValues(Exchange);
    // Slices is kept positive: a ring needs at least one step around. Stored as it is: a tube
    // saved with its mesh (smAll) keeps that mesh instead of being built again.
    const int32_t slices = persist::ReadInt(Exchange, "slices", FSlices);
    if (slices > 0) FSlices = slices;
}

TObject* TZynTube::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "StartSegment") {
        FSegments.front()->ReadValues(Exchange);
        return FSegments.front().get();
    }
    if (Tag && Tag->Name == "Section") {
        auto section = std::make_unique<TZynTubeSection>();
        section->ReadValues(Exchange);
        FSections.push_back(std::move(section));
        return FSections.back().get();
    }
    return TZynPrimitiveObj::ReadComp(Exchange, Tag);
}

// Enters TZynTube in the render class registry.
void ZyntubeInitialization() { RegisterRenderClass(TZynTube::StaticClass()); }

} // namespace zyn
