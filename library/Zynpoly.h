// TZynPolygon: one primitive array (array 0) over points given by the application: a filled
// polygon, a closed line loop or an open line strip. Points are added directly or by the
// OnConstruct handler, which runs at every build.
#pragma once

#include <cstdint>
#include <memory>

#include "Zynprimitiveobj.h"

namespace zyn {
using namespace vcl;

class TZynPolygon : public TZynPrimitiveObj {
    VCL_CLASS(TZynPolygon, TZynPrimitiveObj)
public:
    explicit TZynPolygon(TComponent* AOwner);
    ~TZynPolygon() override;

    // The normal AddValues and InsertValues give every point they add.
    TZynNormal* Normal() const { return FNormal.get(); }
    void SetNormal(TZynNormal* Value);  // copies a non-nil value; Changed in any case
    // Array 0's mode: GL_POLYGON when Filled, else GL_LINE_LOOP when Closed, else
    // GL_LINE_STRIP. The setters relabel array 0 at once, without a rebuild.
    bool Closed() const { return FClosed; }
    bool Filled() const { return FFilled; }
    void SetClosed(bool Value);
    void SetFilled(bool Value);
    // Points survive a rebuild unless this is set; a handler's points never do (it makes them
    // again), points read from a scene file do until a handler is set.
    bool InitClearPoints = false;
    TNotifyEvent OnConstruct;

    // Positions are positions in array 0 (0 .. GetCount() - 1), not point numbers.
    int32_t GetCount() const;
    void ChangePrimitiveType();
    void AddValues(float x, float y, float z, float u, float v);
    void InsertValues(int32_t pos, float x, float y, float z, float u, float v);
    void Add(const TZynMathVector& Vertex, const TZynMathVector& Normal, const TZynMathVector& Texture);
    // Appends a point (sharing normals, not welded) and inserts its number at pos of array 0.
    void Insert(int32_t pos, const TZynMathVector& Vertex, const TZynMathVector& Normal,
                const TZynMathVector& Texture);
    // Removes position pos from array 0; the point stays.
    void Delete(int32_t pos);
    // kind 0 vertex, 1 normal, 2 texture of the point at position pos; other kinds do nothing
    // (read the zero vector).
    void SetValues(int32_t pos, int32_t kind, const TZynMathVector& v);
    TZynMathVector GetValues(int32_t pos, int32_t kind) const;

    // From a polygon: its normal and the mesh; the copies go onto an emptied point store.
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void InitPrimitives() override;
    void ClearPoints() override;

private:
    TZynPrimitiveArray* Outline() const;  // array 0, or nullptr
    // The point at position pos of array 0; -1 outside the positions in use.
    int32_t PointAt(int32_t pos) const;

    std::unique_ptr<TZynNormal> FNormal;
    bool FClosed = true;
    bool FFilled = true;
    // Points read from a scene file are the polygon's geometry: builds keep them until a
    // handler makes the points.
    bool FKeepLoadedPoints = false;
    bool FArraysRead = false;  // an array of the element being read replaced array 0
};

void ZynpolyInitialization();

} // namespace zyn
