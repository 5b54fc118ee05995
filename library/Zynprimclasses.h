// The storage of mesh objects:
//
//   TZynPrimitivePoints  parallel per-point arrays (position, normal, texture coordinate,
//                        colour, edge flag, flag byte) in the layout OpenGL reads as client
//                        arrays, with the coincident-point rules of welded and shared-normal
//                        points
//   TZynPointItem        one point as objects, for copying points and for scene files
//   TZynPrimitiveArray   the point indices of one OpenGL primitive mode with the state nodes
//                        it is drawn with, mode conversions and winding reversal
//   TZynTextureFlags     parameters of automatic texture coordinates and sphere mapping
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Zynclass.h"

namespace zyn {
using namespace vcl;

class TZynRender;

// Point flag bits (bit numbers within a point's flag byte).
enum : int32_t { pfShareNormal = 0, pfWeld = 1, pfClosed = 2 };

enum TZynArray { daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag };
using TZynArrays = TSet<TZynArray, 8>;

// Storage grows by this many entries at a time (points and indices).
inline constexpr int32_t kZynGrowStep = 120;

class TZynPointItem;

namespace detail {

// Numbered entries at finite positions (the points that may take part in a propagation, or
// groups of points), chained per cell of a hashed grid. Cells are four tolerances wide (the
// tolerance when the cells were emptied last, Tolerance()), so the
// box of one tolerance around a position touches at most two cells per axis. The box holds
// every entry at the same position: a rounded difference below tolerance means an exact one
// below it (tolerance is a double, rounding is monotone), and the rounded box ends and cell
// numbers keep that order. Each entry is found through its own cell's slot; slots shared by
// several cells only add candidates, which the caller tests anyway.
class TPointCells {
public:
    struct TKey {
        int64_t x = 0, y = 0, z = 0;
        bool operator==(const TKey&) const = default;
    };

    TKey KeyOf(const TZynMathVector& At) const { return {Cell(At.x), Cell(At.y), Cell(At.z)}; }
    // The tolerance the cells are laid out for; an owner empties them when it changes.
    float Tolerance() const { return FTolerance; }

    // True when point i is placed in the cell Key.
    bool PlacedIn(int32_t i, const TKey& Key) const {
        const auto k = static_cast<size_t>(i);
        return k < FSlot.size() && FSlot[k] >= 0 && FCellOf[k] == Key;
    }

    explicit TPointCells(int32_t Points = 0) { Reset(Points); }

    // Takes every point out, with slots for Points points, for the current tolerance; the blocks
    // are kept.
    void Reset(int32_t Points) {
        FTolerance = tolerance;
        size_t slots = 64;
        while (slots < 2 * static_cast<size_t>(std::max(Points, 1))) slots *= 2;
        FHead.assign(slots, -1);
        std::fill(FSlot.begin(), FSlot.end(), -1);
        FPlaced = 0;
        Reserve(Points);
    }

    // Puts point i in the cell of *At, or takes it out when At is nullptr.
    void Place(int32_t i, const TZynMathVector* At) {
        Reserve(i + 1);
        const auto k = static_cast<size_t>(i);
        TKey c;
        if (At) c = KeyOf(*At);
        if (FSlot[k] >= 0) {
            if (At && c == FCellOf[k]) return;
            Unlink(k);
        }
        if (!At) return;
        if (2 * (FPlaced + 1) > FHead.size()) Spread();
        FCellOf[k] = c;
        Link(k, SlotOf(c.x, c.y, c.z));
    }

    // Calls Visit(j) once for every placed point whose cell's slot the box around p touches
    // (each slot is walked once, also when several of the box's cells share it).
    template <class F>
    void ForEachNear(const TZynMathVector& p, F Visit) const {
        const double m = static_cast<double>(FTolerance);
        const int64_t x0 = Cell(p.x - m), x1 = Cell(p.x + m);
        const int64_t y0 = Cell(p.y - m), y1 = Cell(p.y + m);
        const int64_t z0 = Cell(p.z - m), z1 = Cell(p.z + m);
        size_t seen[8];
        int count = 0;
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t z = z0; z <= z1; ++z) {
                    const size_t slot = SlotOf(x, y, z);
                    if (std::find(seen, seen + count, slot) != seen + count) continue;
                    seen[count++] = slot;
                    for (int32_t j = FHead[slot]; j >= 0; j = FNext[static_cast<size_t>(j)]) Visit(j);
                }
    }

private:
    // Cells stay far from the ends of int64, so that the box's neighbours exist.
    int64_t Cell(double v) const {
        const double c = std::floor(v / (4.0 * static_cast<double>(FTolerance)));
        constexpr double kLimit = 4.0e18;
        if (!(c > -kLimit)) return static_cast<int64_t>(-kLimit);
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        return static_cast<int64_t>(c);
    }

    // Neighbouring cells along z take neighbouring slots, so that points met in index order,
    // which mostly lie near each other, meet their slots in memory near each other too.
    size_t SlotOf(int64_t x, int64_t y, int64_t z) const {
        const uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                           static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + static_cast<uint64_t>(z);
        return static_cast<size_t>(h) & (FHead.size() - 1);
    }

    void Reserve(int32_t Points) {
        const auto n = static_cast<size_t>(std::max(Points, 0));
        if (n <= FSlot.size()) return;
        const size_t size = std::max(n, 2 * FSlot.size());
        FNext.resize(size, -1);
        FPrev.resize(size, -1);
        FSlot.resize(size, -1);
        FCellOf.resize(size);
    }

    void Link(size_t k, size_t slot) {
        const auto i = static_cast<int32_t>(k);
        FSlot[k] = static_cast<int64_t>(slot);
        FPrev[k] = -1;
        FNext[k] = FHead[slot];
        if (FHead[slot] >= 0) FPrev[static_cast<size_t>(FHead[slot])] = i;
        FHead[slot] = i;
        ++FPlaced;
    }

    void Unlink(size_t k) {
        const auto slot = static_cast<size_t>(FSlot[k]);
        if (FPrev[k] >= 0) FNext[static_cast<size_t>(FPrev[k])] = FNext[k];
        else FHead[slot] = FNext[k];
        if (FNext[k] >= 0) FPrev[static_cast<size_t>(FNext[k])] = FPrev[k];
        FSlot[k] = -1;
        --FPlaced;
    }

    // Twice the slots, every placed point linked anew from the cell it was placed in.
    void Spread() {
        FHead.assign(2 * FHead.size(), -1);
        FPlaced = 0;
        for (size_t k = 0; k < FSlot.size(); ++k) {
            if (FSlot[k] < 0) continue;
            const TKey& c = FCellOf[k];
            Link(k, SlotOf(c.x, c.y, c.z));
        }
    }

    std::vector<int32_t> FHead;        // per slot: the first point, -1 when none
    std::vector<int32_t> FNext, FPrev; // per point: the chain of its slot
    std::vector<int64_t> FSlot;        // per point: its slot, -1 when not placed
    std::vector<TKey> FCellOf;         // per point: the cell it was placed in
    size_t FPlaced = 0;
    float FTolerance = 0;
};

} // namespace detail

// Same position: every coordinate difference strictly below tolerance. Inline: the searches for
// coincident points call it in their inner loops.
inline bool SamePosition(const TZynMathVector& a, const TZynMathVector& b) {
    const auto tol = static_cast<double>(tolerance);
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}
// Every coordinate finite (neither infinite nor a NaN).
inline bool FiniteVector(const TZynMathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}


class TZynPrimitivePoints : public TZynProperty {
    VCL_CLASS(TZynPrimitivePoints, TZynProperty)
public:
    TZynPrimitivePoints();
    ~TZynPrimitivePoints() override;

    int32_t Size() const { return FSize; }
    int32_t Count() const { return FCount; }
    // n < 0 ignored. Every defined array holds n entries, keeping its first min(Size, n); new
    // flag entries 0.
    void SetSize(int32_t n);
    void SetCount(int32_t n);  // n < 0 ignored; SetSize(n), Count := n

    TZynArrays DefineArrays() const { return FDefineArrays; }
    void SetDefineArrays(const TZynArrays& Value);
    // Arrays handed to OpenGL; daTexture is the mesh's textured state, daFlag switches the
    // coincident-point propagation of SetVector on.
    TZynArrays ActiveArrays;

    bool Defined(TZynArray a) const { return FDefineArrays.Contains(a); }
    // Counts the writes that may have changed the positions or flags of points below Count, or
    // Count itself downwards (appending does not count), so that an index over the points can
    // tell whether it still holds.
    uint64_t Changes() const { return FChanges; }

    // Appending: each returns the index of the (first) new point.
    virtual int32_t Add(double x, double y, double z);  // -1 without a vertex array
    virtual int32_t Add(const TZynMathVector& Vertex, const TZynMathVector& Normal,
                        const TZynMathVector& Texture);
    virtual int32_t Add(const TZynPointItem* Item);
    virtual int32_t Add(const TZynPrimitivePoints* Points);
    // Appends Count positions, each with the colour Color and the flag bits Flags where those
    // arrays are defined: what Add(x, y, z), the colour's SetValues and SetFlag give point by
    // point, growing once. -1 without a vertex array. Vertices and Color may lie in any block
    // of this store: they are copied before the store grows. Nil Vertices add nothing.
    int32_t AddPoints(const TZynMathVector* Vertices, int32_t Count, const TZynColorParams& Color,
                      uint8_t Flags);

    // kind: 0 vertex, 1 normal, 2 texture (3 colour for GetValues / SetValues).
    TZynMathVector GetVector(int32_t i, int32_t kind) const;
    void SetVector(int32_t i, int32_t kind, const TZynMathVector& v);
    double GetValues(int32_t i, int32_t component, int32_t kind) const;
    void SetValues(int32_t i, int32_t component, int32_t kind, double value);
    void LiftPoint(int32_t i, double d);
    void ScalePoints(double sx, double sy, double sz);
    void MovePoints(double dx, double dy, double dz);
    // Same position: every coordinate difference strictly below tolerance. i, j < Size.
    bool EqualPos(int32_t i, int32_t j) const;

    bool GetFlag(int32_t i, int32_t bit) const;
    void SetFlag(int32_t i, int32_t bit, bool value);
    uint8_t GetEdgeFlag(int32_t i) const;
    void SetEdgeFlag(int32_t i, uint8_t value);

    void GetPoint(int32_t i, TZynPointItem* Item) const;
    void SetPoint(int32_t i, const TZynPointItem* Item);

    // Removes n points from i (clipped to Count); Size stays.
    void Delete(int32_t i, int32_t n);
    // Zeroes the given arrays over Size entries.
    void ClearArrays(const TZynArrays& Arrays);

    void BeforeRender(TZynCustomView* AView);
    void AfterRender(TZynCustomView* AView);

    // Direct access to the arrays: every defined array is one block of Size entries, in the
    // layout OpenGL reads. A block lives until the store next resizes (an append that grows
    // Size, SetSize, SetCount, SetDefineArrays), whether or not its memory moves.
    //
    // The position and flag blocks may be written at any time while they live: from the call
    // that hands one out for writing (the non-const Vertices(), PointFlags()) until the store
    // next resizes, the block is out, and the searches for coincident points (SetVector's
    // propagation, the corner search of a custom mesh) scan the points themselves instead of
    // using an index of them. Code that only reads takes the blocks from a const store (a const
    // mesh gives one), which hands nothing out.
    TZynMathVector* Vertices() {
        HandOut(FOutVertices);
        return FVertices.data();
    }
    uint8_t* PointFlags() {
        HandOut(FOutFlags);
        return FFlags.data();
    }
    TZynMathVector* Normals() { return FNormals.data(); }
    TZynMathVector* Textures() { return FTextures.data(); }
    TZynColorParams* Colors() { return FColors.data(); }
    uint8_t* EdgeFlags() { return FEdgeFlags.data(); }
    const TZynMathVector* Vertices() const { return FVertices.data(); }
    const TZynMathVector* Normals() const { return FNormals.data(); }
    const TZynMathVector* Textures() const { return FTextures.data(); }
    const TZynColorParams* Colors() const { return FColors.data(); }
    const uint8_t* EdgeFlags() const { return FEdgeFlags.data(); }
    const uint8_t* PointFlags() const { return FFlags.data(); }
    // True while a position or flag block is out (above) or being written (TBlockWrite).
    bool BlocksOut() const { return FOutVertices || FOutFlags || FWrites > 0; }

    // Writes to the position or flag block by code that knows where its writes end: the
    // block is out while the handle lives, and when the handle ends the writes count as one
    // change (Changes) and the store indexes its points afresh when a search needs them.
    template <class T>
    class TBlockWrite {
    public:
        TBlockWrite(const TBlockWrite&) = delete;
        TBlockWrite& operator=(const TBlockWrite&) = delete;
        ~TBlockWrite() { FPoints.EndWrite(); }
        T& operator[](std::ptrdiff_t i) const { return FBlock[i]; }
        T* Data() const { return FBlock; }

    private:
        friend class TZynPrimitivePoints;
        TBlockWrite(TZynPrimitivePoints& Points, T* Block) : FPoints(Points), FBlock(Block) {}
        TZynPrimitivePoints& FPoints;
        T* FBlock;
    };
    TBlockWrite<TZynMathVector> WriteVertices() { return {BeginWrite(), FVertices.data()}; }
    TBlockWrite<uint8_t> WritePointFlags() { return {BeginWrite(), FFlags.data()}; }

    // Copies array sets and appends the source's points after the first min(Count, source
    // Size) points kept here.
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;  // one "Point" element per point
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

private:
    void Grow();                         // one growth step when Count >= Size
    void GrowFor(int32_t n);             // the growth steps that n more points take
    template <class F>
    void ForEachDefined(F Visit);
    void ResizeDefined(int32_t n);
    void HandOut(bool& Out);
    TZynPrimitivePoints& BeginWrite();
    void EndWrite();
    bool InBlocks(const void* p) const;  // p points into an entry of one of the blocks
    bool HasVector(int32_t i, int32_t kind) const;
    std::vector<TZynMathVector>* VectorArray(int32_t kind);
    const std::vector<TZynMathVector>* VectorArray(int32_t kind) const;
    bool NearVertex(int32_t j, const TZynMathVector& p) const;
    void Propagate(int32_t i, int32_t bit, std::vector<TZynMathVector>& target,
                   const TZynMathVector& v);
    void ScanGroup(int32_t i, uint8_t mask);
    bool UseCells();
    void DropCells();
    void PlacePoint(int32_t i);

    int32_t FSize = 0;
    int32_t FCount = 0;
    TZynArrays FDefineArrays;
    std::vector<TZynMathVector> FVertices, FNormals, FTextures;
    std::vector<TZynColorParams> FColors;
    std::vector<uint8_t> FEdgeFlags, FFlags;
    std::unique_ptr<TZynPointItem> FReadItem;  // the element object ReadComp hands back
    // Propagation: the cells of the flagged points, kept up to date by the store's own
    // operations once a second propagating SetVector in a row asks for them (a single one
    // scans); FGroup holds the points a propagation reached.
    std::unique_ptr<detail::TPointCells> FCells;
    int32_t FScans = 0;
    std::vector<int32_t> FGroup;
    uint64_t FChanges = 0;
    // Whether the position and flag blocks are out (handed out for writing since the store
    // last resized), and the TBlockWrite handles alive.
    bool FOutVertices = false;
    bool FOutFlags = false;
    int32_t FWrites = 0;
};

class TZynPointItem : public TZynProperty {
    VCL_CLASS(TZynPointItem, TZynProperty)
public:
    TZynPointItem();
    ~TZynPointItem() override;

    TZynVector* Point() const { return FPoint.get(); }
    TZynNormal* Normal() const { return FNormal.get(); }
    TZynVector* Texture() const { return FTexture.get(); }
    TZynColor* Color() const { return FColor.get(); }
    uint8_t Flags = 0;
    bool EdgeFlag = true;

    // Copy into the owned objects; nullptr ignored.
    void SetPoint(TZynVector* Value);
    void SetNormal(TZynVector* Value);
    void SetTexture(TZynVector* Value);
    void SetColor(TZynColor* Value);

    void Clear() override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

private:
    std::unique_ptr<TZynVector> FPoint;
    std::unique_ptr<TZynNormal> FNormal;
    std::unique_ptr<TZynVector> FTexture;
    std::unique_ptr<TZynColor> FColor;
};

class TZynPrimitiveArray : public TZynProperty {
    VCL_CLASS(TZynPrimitiveArray, TZynProperty)
public:
    // Holder, when given, is the component that watches the state nodes this array refers to
    // (it registers for their destruction and clears the references, see ReleaseReference).
    explicit TZynPrimitiveArray(uint32_t AType = 0, TComponent* Holder = nullptr);
    ~TZynPrimitiveArray() override;

    int32_t Count() const { return FCount; }
    int32_t Size() const { return FSize; }
    uint32_t Type() const { return FType; }
    bool Enabled = true;
    bool Textured = false;

    void SetSize(int32_t n);   // n < 0 treated as 0
    void SetCount(int32_t n);  // n < 0 ignored
    int32_t GetIndices(int32_t i) const;  // -1 outside [0, Size)
    void SetIndices(int32_t i, int32_t v);
    // One block of Size indices, handed to glDrawElements.
    const int32_t* Indices() const { return FIndices.data(); }
    int32_t* Indices() { return FIndices.data(); }

    void AddIndex(int32_t v);
    // Appends Count indices, growing in the same steps as AddIndex does, at once; v may point
    // into this array; nil v adds nothing.
    void AddIndices(const int32_t* v, int32_t Count);
    void Insert(int32_t pos, int32_t v);
    void Delete(int32_t pos, int32_t n);
    // Appends Offset + each index of Array when it has this array's Type.
    void Add(const TZynPrimitiveArray* Array, int32_t Offset);

    void ProceedDirectRendering();
    void Invert();
    void SetType(uint32_t t);
    // The indices SwitchToTriangles makes of Count indices of Type, -1 when it makes no
    // triangles of them; std::length_error "too many entries" past the int32 range.
    static int32_t TriangleIndexCount(uint32_t Type, int32_t Count);
    // Strips, fans, quads and quad strips become triangles; raises as TriangleIndexCount does
    // before anything changes.
    void SwitchToTriangles();
    void SwitchToQuads();

    // State-node references: not owned; watched through the holder.
    TZynRender* Texture() const { return FTexture; }
    TZynRender* Attributes() const { return FAttributes; }
    TZynRender* Material() const { return FMaterial; }
    void SetTexture(TZynRender* Value);
    void SetAttributes(TZynRender* Value);
    void SetMaterial(TZynRender* Value);
    // Clears every reference to AComponent (it is being destroyed).
    void ReleaseReference(TComponent* AComponent);

    // Copies indices, Count, Type, Enabled and the Texture reference.
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    void ReadRef(IZynExchange* Exchange) override;

private:
    void Watch(TZynRender* Value);
    void Reverse(int32_t from);
    void GrowFor(int32_t n);

    int32_t FCount = 0;
    int32_t FSize = 0;
    uint32_t FType = 0;
    std::vector<int32_t> FIndices;
    TComponent* FHolder = nullptr;
    TZynRender* FTexture = nullptr;
    TZynRender* FAttributes = nullptr;
    TZynRender* FMaterial = nullptr;
};

class TZynTextureFlags : public TZynProperty {
    VCL_CLASS(TZynTextureFlags, TZynProperty)
public:
    TZynTextureFlags();
    ~TZynTextureFlags() override;
    // Gives the parameter vector the same holder.
    void SetHolder(vcl::TComponent* Value) override;

    TZynTextureMode Mode = txStandard;
    double ShiftX = 0, ShiftY = 0, ScaleX = 1, ScaleY = 1;
    bool EnvMapping = false;
    TZynVector* ParamVector() const { return &FParamVector; }
    void SetParamVec(TZynVector* Value);  // copies; nullptr ignored

    // From texture flags only (EnvMapping is not copied); anything else does nothing at all.
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void ReadValues(IZynExchange* Exchange) override;

private:
    mutable TZynVector FParamVector;  // a part of the flags, handed out from const members too
};

} // namespace zyn
