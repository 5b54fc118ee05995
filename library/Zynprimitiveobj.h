// The mesh object every geometric scene object builds on: a point set and a list of primitive
// arrays drawn as OpenGL vertex arrays, built lazily through Init, with its state nodes held in
// step with every array, and the algorithms on its geometry (coincident points, normals,
// texture coordinates, relief, open edges, merging).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Zynobj.h"
#include "Zynprimclasses.h"

namespace vcl {
class TBitmap;
}

namespace zyn {
using namespace vcl;

class TZynNode;

namespace detail {
struct TMeshWork;  // working storage of the coincident-point searches and the relief
}

enum TZynStoreMode { smDefault, smPoints, smAll };
extern const std::string TZynStoreModeStr[3];

// One open edge between two representative points.
struct T2DIntPoint {
    int32_t From = 0;
    int32_t To = 0;
};
using T2DIntPointArr = T2DIntPoint[];
using P2DIntPointArr = T2DIntPoint*;

class TZynPrimitiveObj : public TZynObject {
    VCL_CLASS(TZynPrimitiveObj, TZynObject)
public:
    explicit TZynPrimitiveObj(TComponent* AOwner);
    ~TZynPrimitiveObj() override;

    // A const mesh gives a const store, whose blocks are read without being handed out.
    TZynPrimitivePoints* Points() { return &FPoints; }
    const TZynPrimitivePoints* Points() const { return &FPoints; }
    TZynTextureFlags* TextureFlags() const { return &FTextureFlags; }
    void SetTextureFlags(TZynTextureFlags* Value);  // Assign; nullptr ignored

    bool Inited = false;
    bool AutoCalcNormals = true;
    TZynStoreMode StoreMode = smDefault;
    TNotifyEvent OnAfterInit;

    // Build protocol.
    virtual void Init();
    virtual void InitPoints() {}
    virtual void InitPrimitives() {}
    virtual void ClearAll();
    virtual void ClearPoints();
    virtual void ClearPrimitives();

    // Arrays.
    int32_t AddPrimitiveArray(uint32_t Type);
    TZynPrimitiveArray* GetPrimitiveArray(uint32_t Type);
    TZynPrimitiveArray* GetPrimitive(int32_t i) const;  // EListError for i < 0
    int32_t GetPrimitiveCount() const { return static_cast<int32_t>(FPrimitives.size()); }
    void AddIndex(int32_t Index) { AddIndex(Index, 0); }
    void AddIndex(int32_t Index, int32_t ArrayIndex);  // EListError for ArrayIndex < 0
    void DeletePrimitiveArray(int32_t i) { DeletePrimitiveArray(i, 1); }
    void DeletePrimitiveArray(int32_t i, int32_t n);

    // Render state, held in step with every array.
    bool GetTextured() const override;
    void SetTextured(bool Value) override;
    void SetTexture(TZynRender* Value) override;
    void SetAttributes(TZynRender* Value) override;
    void SetMaterial(TZynRender* Value) override;

    // Algorithms.
    // masters[i]: the representative of point i among the points carrying the flag bit.
    void CalcMaster(int32_t Bit, iArray& Masters) const;
    void CalcNormals();
    void CalcTexturePoint(int32_t i);
    void CalcTexture();
    void SetReliefBitmap(const TBitmap* Bitmap, float Depth, float ScaleX, float ScaleY);
    // Edges holds a new[]-allocated block of Count records (nullptr when Count is 0) that the
    // caller frees with delete[].
    void GetOpenEdges(P2DIntPointArr& Edges, int32_t& Count);
    void GetOpenEdges(P2DIntPointArr& Edges, int32_t& Count, const iArray& Masters);
    // The same as a vector (what C++ callers use).
    std::vector<T2DIntPoint> OpenEdges(const iArray& Masters) const;
    int32_t AddPrimitiveObj(TZynPrimitiveObj* Other);
    void SplitTriangle(int32_t ArrayIndex, int32_t Triangle);
    int32_t GetNearPoint(int32_t ArrayIndex, const TZynMathVector& Position) const;
    // Inverts every primitive array in list order.
    void Invert();

    // Extrusion (Zynprimitiveobj_extrude.cpp): copies the points along their normals by Depth
    // (or along Vector), closes the far side with inverted copies of the faces, builds walls
    // of Steps segments along the open edges (one strip per edge, or per chain of edges), and
    // frees the points no face uses any more. Steps below 1 count as 1; an extrusion that
    // would pass kMaxExtrudedPoints points does nothing.
    static constexpr int32_t kMaxExtrudedPoints = 1 << 22;
    void Extrude(double Depth, int32_t Steps, bool Chain);
    void Extrude(double Depth, int32_t Steps, bool Chain, TZynRender* Texture);
    void ExtrudeByVec(const TZynMathVector& Vector, int32_t Steps, bool Chain);
    void ExtrudeByVec(const TZynMathVector& Vector, int32_t Steps, bool Chain, TZynRender* Texture);
    void ExtrudePrimitiveObj(double Depth, int32_t Steps, bool Chain, bool ByVector,
                             bool UseTexture, const TZynMathVector& Vector, TZynRender* Texture);

    // Point maintenance. Removing points renumbers every array; an array that used a removed
    // point is dropped from the list, so no array keeps an index to a point that is gone.
    void FreePoints(int32_t i, int32_t n);
    void FreePoint(int32_t i);
    // Removes every point that no enabled array uses.
    void FreeUnusedPoints();

    // Companions for inspection, owned by this object and put into no node: a line mesh of the
    // normals (Length long) and a node of labels numbering the points, each Offset + i * Step
    // along its point's normal.
    TZynPrimitiveObj* CreateNormalVecObj(double Length);
    TZynNode* CreateLabelNode(double Offset, double Step);

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Runs a build handler (OnConstruct) on this object; false when the handler freed it, and
    // the build must stop.
    bool RunBuildHandler(const TNotifyEvent& Handler);

private:
    void RenderArray(TZynCustomView* AView, TZynPrimitiveArray* Array, int32_t Index);
    bool IndicesValid(const TZynPrimitiveArray* Array) const;
    // Extrusion steps (Zynprimitiveobj_extrude.cpp).
    void CopyPointsAlongNormals(int32_t N, double Depth, bool ByVector, const TZynMathVector& Vector,
                                const iArray& Masters);
    void AddFarFaces(int32_t N);
    TZynPrimitiveArray* AddWallArray(bool UseTexture, TZynRender* Texture);
    int32_t AddWallPoint(int32_t p, int32_t N, int32_t r, int32_t Steps, const TZynMathVector& Texture);
    void BuildEdgeWalls(const std::vector<T2DIntPoint>& Edges, int32_t N, int32_t Steps,
                        bool UseTexture, TZynRender* Texture);
    void BuildChainWalls(const std::vector<T2DIntPoint>& Edges, int32_t N, int32_t Steps,
                         bool UseTexture, TZynRender* Texture);
    void BuildChainWall(const std::vector<int32_t>& Chain, int32_t N, int32_t Steps,
                        bool UseTexture, TZynRender* Texture);
    void DeleteLineArrays();
    // Replaces every index of every array by NewIndex(index).
    template <class F>
    void RenumberIndices(F NewIndex);
    // Drops every array that uses a point for which Removed(index) is true.
    template <class F>
    void DropArraysUsing(F Removed);
    void CheckLoadedArray(IZynExchange* Exchange, TZynPrimitiveArray* Array);
    void MatchCoincident(int32_t Bit, iArray& Masters) const;

    // Parts of the mesh object itself rather than blocks of their own: a scene of many small
    // meshes then allocates and frees fewer blocks. The texture flags are handed out from
    // const members too.
    TZynPrimitivePoints FPoints;
    std::vector<std::unique_ptr<TZynPrimitiveArray>> FPrimitives;
    mutable TZynTextureFlags FTextureFlags;
    // The relief's working memory, kept so that repeated reliefs reuse it; not part of the
    // mesh's value (neither copied nor stored).
    std::unique_ptr<detail::TMeshWork> FWork;
    detail::TMeshWork& Work();
};

void ZynprimitiveobjInitialization();

} // namespace zyn
