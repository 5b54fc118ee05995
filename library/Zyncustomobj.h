// TZynCustomObj: a mesh the application builds from triangles and quads given by their corner
// positions, normally in its OnConstruct handler, which runs at every build. Corners that
// coincide within tolerance become one welded point, so neighbouring faces share vertices and
// normals; CloseEdges ends that sharing for the points made so far.
//
// TZynPrimitiveInterface reads and moves the corners of the n-th triangle or quad.
#pragma once

#include <cstdint>
#include <memory>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

class TZynPrimitiveInterface {
public:
    explicit TZynPrimitiveInterface(TZynPrimitiveObj* AOwner) : Owner(AOwner) {}

    int32_t VertexCount = 0;  // 3 (triangle), 4 (quad), 0 (another mode)
    TZynPrimitiveObj* Owner;
    int32_t ArrayIndex = 0;
    int32_t FirstPosition = 0;

    // Corner k (1 .. VertexCount) of the selected face; the zero vector outside the face.
    TZynMathVector GetPoint(int32_t k) const;
    // Moves corner k and the points welded to it; nothing outside the face.
    void SetPoint(int32_t k, const TZynMathVector& v);

private:
    int32_t PointOf(int32_t k) const;  // the point index of corner k, or -1
};

class TZynCustomObj : public TZynPrimitiveObj {
    VCL_CLASS(TZynCustomObj, TZynPrimitiveObj)
public:
    explicit TZynCustomObj(TComponent* AOwner);
    ~TZynCustomObj() override;

    TNotifyEvent OnConstruct;
    TZynPrimitiveInterface* FaceInterface() const { return FFaceInterface.get(); }

    // Corners go, in the order given, to the first GL_TRIANGLES (GL_QUADS) array, which is
    // added on first use.
    void AddTriangle(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c);
    void AddQuad(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c,
                 const TZynMathVector& d);
    // The most recently made point at v (every axis within tolerance) behind the last closed
    // point, else a new welded point at v.
    int32_t GetPointIndex(const TZynMathVector& v);
    // Marks every existing point closed: later faces make their own points.
    void CloseEdges();
    // Selects face n (from 1) of the first array of mode Type and returns FaceInterface, or
    // nullptr when there is no such face. Every call retargets the same interface.
    TZynPrimitiveInterface* GetInterface(int32_t n, uint32_t Type);

    void InitPoints() override {}
    void InitPrimitives() override;

private:
    class TOpenPoints;

    int32_t FirstArrayIndex(uint32_t Type) const;  // the first array of mode Type, or -1
    TOpenPoints& OpenPoints();                     // brought up to date with the points

    std::unique_ptr<TZynPrimitiveInterface> FFaceInterface;
    std::unique_ptr<TOpenPoints> FOpenPoints;
};

void ZyncustomobjInitialization();

} // namespace zyn
