// Mesh editing on arbitrary meshes: points (some not finite, some coincident and welded),
// arrays of every mode with indices of those points, then a sequence of extrusions and point
// removals chosen by the input. Nothing may crash, and no operation may leave an array with an
// index outside the points.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzCheck.h"
#include "Zynprimitiveobj.h"

using namespace zyn;
using zynfuzz::Check;
using zynfuzz::TBytes;

namespace {

// A coordinate: small steps, with an occasional value that is not finite.
double Coordinate(TBytes& In) {
    const uint8_t b = In.Next();
    if (b == 255) return std::numeric_limits<double>::quiet_NaN();
    if (b == 254) return std::numeric_limits<double>::infinity();
    return (static_cast<int>(b) - 128) / 16.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TBytes in(data, size);
    TZynPrimitiveObj mesh(nullptr);
    mesh.AutoCalcNormals = (in.Next() & 1) != 0;
    if (in.Next() & 1) mesh.Points()->SetDefineArrays({daVertex, daTexture});
    const int points = 1 + in.Next() % 24;
    for (int i = 0; i < points; ++i) {
        const TZynMathVector p{Coordinate(in), Coordinate(in), Coordinate(in)};
        const TZynMathVector n{Coordinate(in), Coordinate(in), Coordinate(in)};
        const int32_t k = mesh.Points()->Add(p, n, {0, 0, 0});
        const uint8_t flags = in.Next();
        mesh.Points()->SetFlag(k, pfShareNormal, flags & 1);
        mesh.Points()->SetFlag(k, pfWeld, flags & 2);
    }
    const int arrays = in.Next() % 5;
    for (int a = 0; a < arrays; ++a) {
        const int32_t array = mesh.AddPrimitiveArray(in.Next() % 10);
        const int count = in.Next() % 16;
        for (int k = 0; k < count; ++k) mesh.AddIndex(in.Next() % points, array);
        mesh.GetPrimitive(array)->Enabled = (in.Next() & 7) != 0;
    }
    for (int op = 0; op < 4 && !in.Empty(); ++op) {
        const uint8_t kind = in.Next() % 6;
        const uint8_t a = in.Next(), b = in.Next();
        switch (kind) {
        case 0: mesh.Extrude(Coordinate(in), a % 6, b & 1); break;
        case 1: mesh.ExtrudeByVec({Coordinate(in), Coordinate(in), Coordinate(in)}, a % 6, b & 1); break;
        case 2: mesh.FreePoint(static_cast<int8_t>(a)); break;
        case 3: mesh.FreePoints(static_cast<int8_t>(a), static_cast<int8_t>(b)); break;
        case 4: mesh.FreeUnusedPoints(); break;
        default: mesh.Invert(); break;
        }
        Check(zynfuzz::IndicesInRange(mesh), "indices within the points", text);
    }
    return 0;
}
