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
class TPointCells;  // where the flagged points lie, for the propagation of SetVector
}

class TZynPrimitivePoints : public TZynProperty {
    VCL_CLASS(TZynPrimitivePoints, TZynProperty)
public:
    TZynPrimitivePoints();
    ~TZynPrimitivePoints() override;

    int32_t Size() const { return FSize; }
    int32_t Count() const { return FCount; }
    // n < 0 ignored. Defined arrays keep their first min(Size, n) entries; new flag entries 0.
    void SetSize(int32_t n);
    void SetCount(int32_t n);  // n < 0 ignored; SetSize(n), Count := n

    TZynArrays DefineArrays() const { return FDefineArrays; }
    void SetDefineArrays(const TZynArrays& Value);
    // Arrays handed to OpenGL; daTexture is the mesh's textured state, daFlag switches the
    // coincident-point propagation of SetVector on.
    TZynArrays ActiveArrays;

    bool Defined(TZynArray a) const { return FDefineArrays.Contains(a); }

    // Appending: each returns the index of the (first) new point.
    virtual int32_t Add(double x, double y, double z);  // -1 without a vertex array
    virtual int32_t Add(const TZynMathVector& Vertex, const TZynMathVector& Normal,
                        const TZynMathVector& Texture);
    virtual int32_t Add(const TZynPointItem* Item);
    virtual int32_t Add(const TZynPrimitivePoints* Points);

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

    // Direct access to the arrays (Size entries each when defined). Handing out the position or
    // flag block for writing drops the store's index of coincident points (rebuilt when
    // propagation needs it again); a block kept while SetVector propagates must not be written.
    TZynMathVector* Vertices() {
        DropCells();
        return FVertices.data();
    }
    TZynMathVector* Normals() { return FNormals.data(); }
    TZynMathVector* Textures() { return FTextures.data(); }
    TZynColorParams* Colors() { return FColors.data(); }
    uint8_t* EdgeFlags() { return FEdgeFlags.data(); }
    uint8_t* PointFlags() {
        DropCells();
        return FFlags.data();
    }
    const TZynMathVector* Vertices() const { return FVertices.data(); }
    const TZynMathVector* Normals() const { return FNormals.data(); }
    const TZynMathVector* Textures() const { return FTextures.data(); }
    const uint8_t* PointFlags() const { return FFlags.data(); }

    // Copies array sets and appends the source's points after the first min(Count, source
    // Size) points kept here.
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;  // one "Point" element per point
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

private:
    void Grow();                         // one growth step when Count >= Size
    void ResizeDefined(int32_t n);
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
    const int32_t* Indices() const { return FIndices.data(); }
    int32_t* Indices() { return FIndices.data(); }

    void AddIndex(int32_t v);
    void Insert(int32_t pos, int32_t v);
    void Delete(int32_t pos, int32_t n);
    // Appends Offset + each index of Array when it has this array's Type.
    void Add(const TZynPrimitiveArray* Array, int32_t Offset);

    void ProceedDirectRendering();
    void Invert();
    void SetType(uint32_t t);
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

    TZynTextureMode Mode = txStandard;
    double ShiftX = 0, ShiftY = 0, ScaleX = 1, ScaleY = 1;
    bool EnvMapping = false;
    TZynVector* ParamVector() const { return FParamVector.get(); }
    void SetParamVec(TZynVector* Value);  // copies; nullptr ignored

    // From texture flags only (EnvMapping is not copied); anything else does nothing at all.
    void Assign(TPersistent* Source) override;
    void Clear() override;
    void WriteValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void ReadValues(IZynExchange* Exchange) override;

private:
    std::unique_ptr<TZynVector> FParamVector;
};

} // namespace zyn
