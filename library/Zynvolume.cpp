/*
 * Builds an isosurface mesh from a 3D grid of node values using marching cubes. Each cube's eight
 * corners are compared with the level RefValue to form an 8-bit case; EdgeTable gives the crossed
 * edges and TriangleTable the triangles over those edges. Volumes can chain through ParentVolume,
 * and only the chain's root (GridOwner) holds grid values, normals and the cube cache; a child
 * contours the root's grid at its own level into its own mesh. Setters only mark FInvalid, and
 * DoRender contours when a volume, or its owner, has become invalid or has been contoured since.
 * Mesh array 0 holds the surface triangles and array 1 the grid's points, whose W*H*D points
 * precede the surface points whenever ShowGrid is on.
 */
#include "Zynvolume.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "classes/Filer.h"
#include "classes/TypInfo.h"

namespace zyn {

// Streamed properties and their accessors; the trailing values are the defaults, so each grid
// dimension defaults to 10, ShowGrid to false and AutoCalcNormals to true.
VCL_IMPLEMENT_CLASS_PROPS(TZynVolume, TZynPrimitiveObj, [](TPropertyBuilder<TZynVolume>& p) {
    p.Float("RefValue", &TZynVolume::RefValue, &TZynVolume::SetReference);
    p.Integer("GridWidth", &TZynVolume::GridWidth, &TZynVolume::SetGridWidth, 10);
    p.Integer("GridHeight", &TZynVolume::GridHeight, &TZynVolume::SetGridHeight, 10);
    p.Integer("GridDepth", &TZynVolume::GridDepth, &TZynVolume::SetGridDepth, 10);
    // ObjSize has no setter: the vector is edited in place, and its OnChange reaches
    // ObjSizeChanged.
    p.Object("ObjSize", &TZynVolume::ObjSize, TZynVector::StaticClass());
    p.Bool("ShowGrid", &TZynVolume::ShowGrid, &TZynVolume::SetShowGrid, false);
    // Goes through SetParent, which ignores any value that would put this volume into its own
    // parent chain.
    p.Reference("ParentVolume", &TZynVolume::ParentVolume, &TZynVolume::SetParent, TZynVolume::StaticClass());
    p.Bool("AutoCalcNormals", &TZynVolume::GetAutoCalcNormals, &TZynVolume::SetAutoCalcNormals, true);
})

// Crossed edges per case (bit e: edge e joins a corner below the level to one at or above).
const uint16_t TZynVolume::EdgeTable[256] = {
    0x000, 0x109, 0x203, 0x30A, 0x406, 0x50F, 0x605, 0x70C,
    0x80C, 0x905, 0xA0F, 0xB06, 0xC0A, 0xD03, 0xE09, 0xF00,
    0x190, 0x099, 0x393, 0x29A, 0x596, 0x49F, 0x795, 0x69C,
    0x99C, 0x895, 0xB9F, 0xA96, 0xD9A, 0xC93, 0xF99, 0xE90,
    0x230, 0x339, 0x033, 0x13A, 0x636, 0x73F, 0x435, 0x53C,
    0xA3C, 0xB35, 0x83F, 0x936, 0xE3A, 0xF33, 0xC39, 0xD30,
    0x3A0, 0x2A9, 0x1A3, 0x0AA, 0x7A6, 0x6AF, 0x5A5, 0x4AC,
    0xBAC, 0xAA5, 0x9AF, 0x8A6, 0xFAA, 0xEA3, 0xDA9, 0xCA0,
    0x460, 0x569, 0x663, 0x76A, 0x066, 0x16F, 0x265, 0x36C,
    0xC6C, 0xD65, 0xE6F, 0xF66, 0x86A, 0x963, 0xA69, 0xB60,
    0x5F0, 0x4F9, 0x7F3, 0x6FA, 0x1F6, 0x0FF, 0x3F5, 0x2FC,
    0xDFC, 0xCF5, 0xFFF, 0xEF6, 0x9FA, 0x8F3, 0xBF9, 0xAF0,
    0x650, 0x759, 0x453, 0x55A, 0x256, 0x35F, 0x055, 0x15C,
    0xE5C, 0xF55, 0xC5F, 0xD56, 0xA5A, 0xB53, 0x859, 0x950,
    0x7C0, 0x6C9, 0x5C3, 0x4CA, 0x3C6, 0x2CF, 0x1C5, 0x0CC,
    0xFCC, 0xEC5, 0xDCF, 0xCC6, 0xBCA, 0xAC3, 0x9C9, 0x8C0,
    0x8C0, 0x9C9, 0xAC3, 0xBCA, 0xCC6, 0xDCF, 0xEC5, 0xFCC,
    0x0CC, 0x1C5, 0x2CF, 0x3C6, 0x4CA, 0x5C3, 0x6C9, 0x7C0,
    0x950, 0x859, 0xB53, 0xA5A, 0xD56, 0xC5F, 0xF55, 0xE5C,
    0x15C, 0x055, 0x35F, 0x256, 0x55A, 0x453, 0x759, 0x650,
    0xAF0, 0xBF9, 0x8F3, 0x9FA, 0xEF6, 0xFFF, 0xCF5, 0xDFC,
    0x2FC, 0x3F5, 0x0FF, 0x1F6, 0x6FA, 0x7F3, 0x4F9, 0x5F0,
    0xB60, 0xA69, 0x963, 0x86A, 0xF66, 0xE6F, 0xD65, 0xC6C,
    0x36C, 0x265, 0x16F, 0x066, 0x76A, 0x663, 0x569, 0x460,
    0xCA0, 0xDA9, 0xEA3, 0xFAA, 0x8A6, 0x9AF, 0xAA5, 0xBAC,
    0x4AC, 0x5A5, 0x6AF, 0x7A6, 0x0AA, 0x1A3, 0x2A9, 0x3A0,
    0xD30, 0xC39, 0xF33, 0xE3A, 0x936, 0x83F, 0xB35, 0xA3C,
    0x53C, 0x435, 0x73F, 0x636, 0x13A, 0x033, 0x339, 0x230,
    0xE90, 0xF99, 0xC93, 0xD9A, 0xA96, 0xB9F, 0x895, 0x99C,
    0x69C, 0x795, 0x49F, 0x596, 0x29A, 0x393, 0x099, 0x190,
    0xF00, 0xE09, 0xD03, 0xC0A, 0xB06, 0xA0F, 0x905, 0x80C,
    0x70C, 0x605, 0x50F, 0x406, 0x30A, 0x203, 0x109, 0x000,
};

// Per case up to five triangles as triples of edge numbers, ended by -1.
const int8_t TZynVolume::TriangleTable[256][16] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 8, 3, 9, 8, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 1, 2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 2, 10, 0, 2, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 8, 3, 2, 10, 8, 10, 9, 8, -1, -1, -1, -1, -1, -1, -1},
    {3, 11, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 11, 2, 8, 11, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 11, 2, 1, 9, 11, 9, 8, 11, -1, -1, -1, -1, -1, -1, -1},
    {3, 10, 1, 11, 10, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 10, 1, 0, 8, 10, 8, 11, 10, -1, -1, -1, -1, -1, -1, -1},
    {3, 9, 0, 3, 11, 9, 11, 10, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 8, 10, 10, 8, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 3, 0, 7, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 1, 9, 4, 7, 1, 7, 3, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 4, 7, 3, 0, 4, 1, 2, 10, -1, -1, -1, -1, -1, -1, -1},
    {9, 2, 10, 9, 0, 2, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1},
    {2, 10, 9, 2, 9, 7, 2, 7, 3, 7, 9, 4, -1, -1, -1, -1},
    {8, 4, 7, 3, 11, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 4, 7, 11, 2, 4, 2, 0, 4, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 1, 8, 4, 7, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1},
    {4, 7, 11, 9, 4, 11, 9, 11, 2, 9, 2, 1, -1, -1, -1, -1},
    {3, 10, 1, 3, 11, 10, 7, 8, 4, -1, -1, -1, -1, -1, -1, -1},
    {1, 11, 10, 1, 4, 11, 1, 0, 4, 7, 11, 4, -1, -1, -1, -1},
    {4, 7, 8, 9, 0, 11, 9, 11, 10, 11, 0, 3, -1, -1, -1, -1},
    {4, 7, 11, 4, 11, 9, 9, 11, 10, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, 0, 8, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 5, 4, 1, 5, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 5, 4, 8, 3, 5, 3, 1, 5, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 9, 5, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 1, 2, 10, 4, 9, 5, -1, -1, -1, -1, -1, -1, -1},
    {5, 2, 10, 5, 4, 2, 4, 0, 2, -1, -1, -1, -1, -1, -1, -1},
    {2, 10, 5, 3, 2, 5, 3, 5, 4, 3, 4, 8, -1, -1, -1, -1},
    {9, 5, 4, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 11, 2, 0, 8, 11, 4, 9, 5, -1, -1, -1, -1, -1, -1, -1},
    {0, 5, 4, 0, 1, 5, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1},
    {2, 1, 5, 2, 5, 8, 2, 8, 11, 4, 8, 5, -1, -1, -1, -1},
    {10, 3, 11, 10, 1, 3, 9, 5, 4, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 5, 0, 8, 1, 8, 10, 1, 8, 11, 10, -1, -1, -1, -1},
    {5, 4, 0, 5, 0, 11, 5, 11, 10, 11, 0, 3, -1, -1, -1, -1},
    {5, 4, 8, 5, 8, 10, 10, 8, 11, -1, -1, -1, -1, -1, -1, -1},
    {9, 7, 8, 5, 7, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 3, 0, 9, 5, 3, 5, 7, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 7, 8, 0, 1, 7, 1, 5, 7, -1, -1, -1, -1, -1, -1, -1},
    {1, 5, 3, 3, 5, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 7, 8, 9, 5, 7, 10, 1, 2, -1, -1, -1, -1, -1, -1, -1},
    {10, 1, 2, 9, 5, 0, 5, 3, 0, 5, 7, 3, -1, -1, -1, -1},
    {8, 0, 2, 8, 2, 5, 8, 5, 7, 10, 5, 2, -1, -1, -1, -1},
    {2, 10, 5, 2, 5, 3, 3, 5, 7, -1, -1, -1, -1, -1, -1, -1},
    {7, 9, 5, 7, 8, 9, 3, 11, 2, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 7, 9, 7, 2, 9, 2, 0, 2, 7, 11, -1, -1, -1, -1},
    {2, 3, 11, 0, 1, 8, 1, 7, 8, 1, 5, 7, -1, -1, -1, -1},
    {11, 2, 1, 11, 1, 7, 7, 1, 5, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 8, 8, 5, 7, 10, 1, 3, 10, 3, 11, -1, -1, -1, -1},
    {5, 7, 0, 5, 0, 9, 7, 11, 0, 1, 0, 10, 11, 10, 0, -1},
    {11, 10, 0, 11, 0, 3, 10, 5, 0, 8, 0, 7, 5, 7, 0, -1},
    {11, 10, 5, 7, 11, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {10, 6, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 1, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 8, 3, 1, 9, 8, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 5, 2, 6, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 5, 1, 2, 6, 3, 0, 8, -1, -1, -1, -1, -1, -1, -1},
    {9, 6, 5, 9, 0, 6, 0, 2, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 9, 8, 5, 8, 2, 5, 2, 6, 3, 2, 8, -1, -1, -1, -1},
    {2, 3, 11, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 0, 8, 11, 2, 0, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 2, 3, 11, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 1, 9, 2, 9, 11, 2, 9, 8, 11, -1, -1, -1, -1},
    {6, 3, 11, 6, 5, 3, 5, 1, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 11, 0, 11, 5, 0, 5, 1, 5, 11, 6, -1, -1, -1, -1},
    {3, 11, 6, 0, 3, 6, 0, 6, 5, 0, 5, 9, -1, -1, -1, -1},
    {6, 5, 9, 6, 9, 11, 11, 9, 8, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 4, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 3, 0, 4, 7, 3, 6, 5, 10, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 5, 10, 6, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1},
    {10, 6, 5, 1, 9, 7, 1, 7, 3, 7, 9, 4, -1, -1, -1, -1},
    {6, 1, 2, 6, 5, 1, 4, 7, 8, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 5, 5, 2, 6, 3, 0, 4, 3, 4, 7, -1, -1, -1, -1},
    {8, 4, 7, 9, 0, 5, 0, 6, 5, 0, 2, 6, -1, -1, -1, -1},
    {7, 3, 9, 7, 9, 4, 3, 2, 9, 5, 9, 6, 2, 6, 9, -1},
    {3, 11, 2, 7, 8, 4, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 4, 7, 2, 4, 2, 0, 2, 7, 11, -1, -1, -1, -1},
    {0, 1, 9, 4, 7, 8, 2, 3, 11, 5, 10, 6, -1, -1, -1, -1},
    {9, 2, 1, 9, 11, 2, 9, 4, 11, 7, 11, 4, 5, 10, 6, -1},
    {8, 4, 7, 3, 11, 5, 3, 5, 1, 5, 11, 6, -1, -1, -1, -1},
    {5, 1, 11, 5, 11, 6, 1, 0, 11, 7, 11, 4, 0, 4, 11, -1},
    {0, 5, 9, 0, 6, 5, 0, 3, 6, 11, 6, 3, 8, 4, 7, -1},
    {6, 5, 9, 6, 9, 11, 4, 7, 9, 7, 11, 9, -1, -1, -1, -1},
    {10, 4, 9, 6, 4, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 10, 6, 4, 9, 10, 0, 8, 3, -1, -1, -1, -1, -1, -1, -1},
    {10, 0, 1, 10, 6, 0, 6, 4, 0, -1, -1, -1, -1, -1, -1, -1},
    {8, 3, 1, 8, 1, 6, 8, 6, 4, 6, 1, 10, -1, -1, -1, -1},
    {1, 4, 9, 1, 2, 4, 2, 6, 4, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 1, 2, 9, 2, 4, 9, 2, 6, 4, -1, -1, -1, -1},
    {0, 2, 4, 4, 2, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 3, 2, 8, 2, 4, 4, 2, 6, -1, -1, -1, -1, -1, -1, -1},
    {10, 4, 9, 10, 6, 4, 11, 2, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 2, 2, 8, 11, 4, 9, 10, 4, 10, 6, -1, -1, -1, -1},
    {3, 11, 2, 0, 1, 6, 0, 6, 4, 6, 1, 10, -1, -1, -1, -1},
    {6, 4, 1, 6, 1, 10, 4, 8, 1, 2, 1, 11, 8, 11, 1, -1},
    {9, 6, 4, 9, 3, 6, 9, 1, 3, 11, 6, 3, -1, -1, -1, -1},
    {8, 11, 1, 8, 1, 0, 11, 6, 1, 9, 1, 4, 6, 4, 1, -1},
    {3, 11, 6, 3, 6, 0, 0, 6, 4, -1, -1, -1, -1, -1, -1, -1},
    {6, 4, 8, 11, 6, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 10, 6, 7, 8, 10, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1},
    {0, 7, 3, 0, 10, 7, 0, 9, 10, 6, 7, 10, -1, -1, -1, -1},
    {10, 6, 7, 1, 10, 7, 1, 7, 8, 1, 8, 0, -1, -1, -1, -1},
    {10, 6, 7, 10, 7, 1, 1, 7, 3, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 6, 1, 6, 8, 1, 8, 9, 8, 6, 7, -1, -1, -1, -1},
    {2, 6, 9, 2, 9, 1, 6, 7, 9, 0, 9, 3, 7, 3, 9, -1},
    {7, 8, 0, 7, 0, 6, 6, 0, 2, -1, -1, -1, -1, -1, -1, -1},
    {7, 3, 2, 6, 7, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 11, 10, 6, 8, 10, 8, 9, 8, 6, 7, -1, -1, -1, -1},
    {2, 0, 7, 2, 7, 11, 0, 9, 7, 6, 7, 10, 9, 10, 7, -1},
    {1, 8, 0, 1, 7, 8, 1, 10, 7, 6, 7, 10, 2, 3, 11, -1},
    {11, 2, 1, 11, 1, 7, 10, 6, 1, 6, 7, 1, -1, -1, -1, -1},
    {8, 9, 6, 8, 6, 7, 9, 1, 6, 11, 6, 3, 1, 3, 6, -1},
    {0, 9, 1, 11, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 8, 0, 7, 0, 6, 3, 11, 0, 11, 6, 0, -1, -1, -1, -1},
    {7, 11, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 6, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 1, 9, 8, 3, 1, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1},
    {10, 1, 2, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 3, 0, 8, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1},
    {2, 9, 0, 2, 10, 9, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1},
    {6, 11, 7, 2, 10, 3, 10, 8, 3, 10, 9, 8, -1, -1, -1, -1},
    {7, 2, 3, 6, 2, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 0, 8, 7, 6, 0, 6, 2, 0, -1, -1, -1, -1, -1, -1, -1},
    {2, 7, 6, 2, 3, 7, 0, 1, 9, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 2, 1, 8, 6, 1, 9, 8, 8, 7, 6, -1, -1, -1, -1},
    {10, 7, 6, 10, 1, 7, 1, 3, 7, -1, -1, -1, -1, -1, -1, -1},
    {10, 7, 6, 1, 7, 10, 1, 8, 7, 1, 0, 8, -1, -1, -1, -1},
    {0, 3, 7, 0, 7, 10, 0, 10, 9, 6, 10, 7, -1, -1, -1, -1},
    {7, 6, 10, 7, 10, 8, 8, 10, 9, -1, -1, -1, -1, -1, -1, -1},
    {6, 8, 4, 11, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 6, 11, 3, 0, 6, 0, 4, 6, -1, -1, -1, -1, -1, -1, -1},
    {8, 6, 11, 8, 4, 6, 9, 0, 1, -1, -1, -1, -1, -1, -1, -1},
    {9, 4, 6, 9, 6, 3, 9, 3, 1, 11, 3, 6, -1, -1, -1, -1},
    {6, 8, 4, 6, 11, 8, 2, 10, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 3, 0, 11, 0, 6, 11, 0, 4, 6, -1, -1, -1, -1},
    {4, 11, 8, 4, 6, 11, 0, 2, 9, 2, 10, 9, -1, -1, -1, -1},
    {10, 9, 3, 10, 3, 2, 9, 4, 3, 11, 3, 6, 4, 6, 3, -1},
    {8, 2, 3, 8, 4, 2, 4, 6, 2, -1, -1, -1, -1, -1, -1, -1},
    {0, 4, 2, 4, 6, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 2, 3, 4, 2, 4, 6, 4, 3, 8, -1, -1, -1, -1},
    {1, 9, 4, 1, 4, 2, 2, 4, 6, -1, -1, -1, -1, -1, -1, -1},
    {8, 1, 3, 8, 6, 1, 8, 4, 6, 6, 10, 1, -1, -1, -1, -1},
    {10, 1, 0, 10, 0, 6, 6, 0, 4, -1, -1, -1, -1, -1, -1, -1},
    {4, 6, 3, 4, 3, 8, 6, 10, 3, 0, 3, 9, 10, 9, 3, -1},
    {10, 9, 4, 6, 10, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 5, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 4, 9, 5, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 0, 1, 5, 4, 0, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1},
    {11, 7, 6, 8, 3, 4, 3, 5, 4, 3, 1, 5, -1, -1, -1, -1},
    {9, 5, 4, 10, 1, 2, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1},
    {6, 11, 7, 1, 2, 10, 0, 8, 3, 4, 9, 5, -1, -1, -1, -1},
    {7, 6, 11, 5, 4, 10, 4, 2, 10, 4, 0, 2, -1, -1, -1, -1},
    {3, 4, 8, 3, 5, 4, 3, 2, 5, 10, 5, 2, 11, 7, 6, -1},
    {7, 2, 3, 7, 6, 2, 5, 4, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, 0, 8, 6, 0, 6, 2, 6, 8, 7, -1, -1, -1, -1},
    {3, 6, 2, 3, 7, 6, 1, 5, 0, 5, 4, 0, -1, -1, -1, -1},
    {6, 2, 8, 6, 8, 7, 2, 1, 8, 4, 8, 5, 1, 5, 8, -1},
    {9, 5, 4, 10, 1, 6, 1, 7, 6, 1, 3, 7, -1, -1, -1, -1},
    {1, 6, 10, 1, 7, 6, 1, 0, 7, 8, 7, 0, 9, 5, 4, -1},
    {4, 0, 10, 4, 10, 5, 0, 3, 10, 6, 10, 7, 3, 7, 10, -1},
    {7, 6, 10, 7, 10, 8, 5, 4, 10, 4, 8, 10, -1, -1, -1, -1},
    {6, 9, 5, 6, 11, 9, 11, 8, 9, -1, -1, -1, -1, -1, -1, -1},
    {3, 6, 11, 0, 6, 3, 0, 5, 6, 0, 9, 5, -1, -1, -1, -1},
    {0, 11, 8, 0, 5, 11, 0, 1, 5, 5, 6, 11, -1, -1, -1, -1},
    {6, 11, 3, 6, 3, 5, 5, 3, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 9, 5, 11, 9, 11, 8, 11, 5, 6, -1, -1, -1, -1},
    {0, 11, 3, 0, 6, 11, 0, 9, 6, 5, 6, 9, 1, 2, 10, -1},
    {11, 8, 5, 11, 5, 6, 8, 0, 5, 10, 5, 2, 0, 2, 5, -1},
    {6, 11, 3, 6, 3, 5, 2, 10, 3, 10, 5, 3, -1, -1, -1, -1},
    {5, 8, 9, 5, 2, 8, 5, 6, 2, 3, 8, 2, -1, -1, -1, -1},
    {9, 5, 6, 9, 6, 0, 0, 6, 2, -1, -1, -1, -1, -1, -1, -1},
    {1, 5, 8, 1, 8, 0, 5, 6, 8, 3, 8, 2, 6, 2, 8, -1},
    {1, 5, 6, 2, 1, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 3, 6, 1, 6, 10, 3, 8, 6, 5, 6, 9, 8, 9, 6, -1},
    {10, 1, 0, 10, 0, 6, 9, 5, 0, 5, 6, 0, -1, -1, -1, -1},
    {0, 3, 8, 5, 6, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {10, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 5, 10, 7, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 5, 10, 11, 7, 5, 8, 3, 0, -1, -1, -1, -1, -1, -1, -1},
    {5, 11, 7, 5, 10, 11, 1, 9, 0, -1, -1, -1, -1, -1, -1, -1},
    {10, 7, 5, 10, 11, 7, 9, 8, 1, 8, 3, 1, -1, -1, -1, -1},
    {11, 1, 2, 11, 7, 1, 7, 5, 1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 1, 2, 7, 1, 7, 5, 7, 2, 11, -1, -1, -1, -1},
    {9, 7, 5, 9, 2, 7, 9, 0, 2, 2, 11, 7, -1, -1, -1, -1},
    {7, 5, 2, 7, 2, 11, 5, 9, 2, 3, 2, 8, 9, 8, 2, -1},
    {2, 5, 10, 2, 3, 5, 3, 7, 5, -1, -1, -1, -1, -1, -1, -1},
    {8, 2, 0, 8, 5, 2, 8, 7, 5, 10, 2, 5, -1, -1, -1, -1},
    {9, 0, 1, 5, 10, 3, 5, 3, 7, 3, 10, 2, -1, -1, -1, -1},
    {9, 8, 2, 9, 2, 1, 8, 7, 2, 10, 2, 5, 7, 5, 2, -1},
    {1, 3, 5, 3, 7, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 7, 0, 7, 1, 1, 7, 5, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 3, 9, 3, 5, 5, 3, 7, -1, -1, -1, -1, -1, -1, -1},
    {9, 8, 7, 5, 9, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {5, 8, 4, 5, 10, 8, 10, 11, 8, -1, -1, -1, -1, -1, -1, -1},
    {5, 0, 4, 5, 11, 0, 5, 10, 11, 11, 3, 0, -1, -1, -1, -1},
    {0, 1, 9, 8, 4, 10, 8, 10, 11, 10, 4, 5, -1, -1, -1, -1},
    {10, 11, 4, 10, 4, 5, 11, 3, 4, 9, 4, 1, 3, 1, 4, -1},
    {2, 5, 1, 2, 8, 5, 2, 11, 8, 4, 5, 8, -1, -1, -1, -1},
    {0, 4, 11, 0, 11, 3, 4, 5, 11, 2, 11, 1, 5, 1, 11, -1},
    {0, 2, 5, 0, 5, 9, 2, 11, 5, 4, 5, 8, 11, 8, 5, -1},
    {9, 4, 5, 2, 11, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 5, 10, 3, 5, 2, 3, 4, 5, 3, 8, 4, -1, -1, -1, -1},
    {5, 10, 2, 5, 2, 4, 4, 2, 0, -1, -1, -1, -1, -1, -1, -1},
    {3, 10, 2, 3, 5, 10, 3, 8, 5, 4, 5, 8, 0, 1, 9, -1},
    {5, 10, 2, 5, 2, 4, 1, 9, 2, 9, 4, 2, -1, -1, -1, -1},
    {8, 4, 5, 8, 5, 3, 3, 5, 1, -1, -1, -1, -1, -1, -1, -1},
    {0, 4, 5, 1, 0, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 4, 5, 8, 5, 3, 9, 0, 5, 0, 3, 5, -1, -1, -1, -1},
    {9, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 11, 7, 4, 9, 11, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 4, 9, 7, 9, 11, 7, 9, 10, 11, -1, -1, -1, -1},
    {1, 10, 11, 1, 11, 4, 1, 4, 0, 7, 4, 11, -1, -1, -1, -1},
    {3, 1, 4, 3, 4, 8, 1, 10, 4, 7, 4, 11, 10, 11, 4, -1},
    {4, 11, 7, 9, 11, 4, 9, 2, 11, 9, 1, 2, -1, -1, -1, -1},
    {9, 7, 4, 9, 11, 7, 9, 1, 11, 2, 11, 1, 0, 8, 3, -1},
    {11, 7, 4, 11, 4, 2, 2, 4, 0, -1, -1, -1, -1, -1, -1, -1},
    {11, 7, 4, 11, 4, 2, 8, 3, 4, 3, 2, 4, -1, -1, -1, -1},
    {2, 9, 10, 2, 7, 9, 2, 3, 7, 7, 4, 9, -1, -1, -1, -1},
    {9, 10, 7, 9, 7, 4, 10, 2, 7, 8, 7, 0, 2, 0, 7, -1},
    {3, 7, 10, 3, 10, 2, 7, 4, 10, 1, 10, 0, 4, 0, 10, -1},
    {1, 10, 2, 8, 7, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 1, 4, 1, 7, 7, 1, 3, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 1, 4, 1, 7, 0, 8, 1, 8, 7, 1, -1, -1, -1, -1},
    {4, 0, 3, 7, 4, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 8, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 10, 8, 10, 11, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 9, 3, 9, 11, 11, 9, 10, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 10, 0, 10, 8, 8, 10, 11, -1, -1, -1, -1, -1, -1, -1},
    {3, 1, 10, 11, 3, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 11, 1, 11, 9, 9, 11, 8, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 9, 3, 9, 11, 1, 2, 9, 2, 11, 9, -1, -1, -1, -1},
    {0, 2, 11, 8, 0, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 2, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 8, 2, 8, 10, 10, 8, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 10, 2, 0, 9, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 8, 2, 8, 10, 0, 1, 8, 1, 10, 8, -1, -1, -1, -1},
    {1, 10, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 3, 8, 9, 1, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 9, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 3, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

namespace {

// Corners of cube (x, y, z) as node offsets: 0 (x, y, z+1), 1 (x+1, y, z+1), 2 (x+1, y, z),
// 3 (x, y, z), and 4..7 the same at y + 1.
constexpr int kCornerX[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kCornerY[8] = {0, 0, 0, 0, 1, 1, 1, 1};
constexpr int kCornerZ[8] = {1, 1, 0, 0, 1, 1, 0, 0};
// Edge e runs from corner kEdgeCorners[e][0] to kEdgeCorners[e][1], and the interpolation t in
// CalcDestCubes is measured in that direction. Edges 0..3 circle the face at y, edges 4..7 the
// face at y + 1, and edges 8..11 run along y. CalcDestCubes, SharedEdge and the tables all rely on
// this numbering.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Edges a cube computes itself, by its position code (x > 0) * 4 + (y > 0) * 2 + (z > 0); the
// others were computed by an earlier neighbour.
constexpr uint16_t kCreateEdges[8] = {0xFFF, 0x3BB, 0xFF0, 0x3B0, 0x677, 0x233, 0x670, 0x230};

// The earlier cube that holds a shared edge: offsets in x, y, z and its edge number.
struct TShare {
    // The offsets are 0 or -1, so the named cube comes earlier in the scan order (z outer, then y,
    // then x). `edge` is that segment's number inside that cube.
    int dx, dy, dz, edge;
};

// Called only for an edge that the current cube does not create itself. px, py and pz tell whether
// x, y and z are above 0; at a border the choice falls back to a neighbour that exists. Example
// for edge 3, the z edge at (x, y): it is edge 5 of cube (x-1, y-1), edge 7 of cube (x, y-1), or
// edge 1 of cube (x-1, y).
TShare SharedEdge(int e, bool px, bool py, bool pz) {
    switch (e) {
    case 0: return {0, -1, 0, 4};
    case 1: return {0, -1, 0, 5};
    // Edge 2, the x edge at (y, z), is edge 4 of (x, y-1, z-1), edge 0 of (x, y, z-1) or edge 6 of
    // (x, y-1, z). The diagonal neighbour is tried first.
    case 2: return py && pz ? TShare{0, -1, -1, 4} : pz ? TShare{0, 0, -1, 0} : TShare{0, -1, 0, 6};
    case 3: return px && py ? TShare{-1, -1, 0, 5} : py ? TShare{0, -1, 0, 7} : TShare{-1, 0, 0, 1};
    case 6: return {0, 0, -1, 4};
    case 7: return {-1, 0, 0, 5};
    case 8: return {-1, 0, 0, 9};
    case 10: return {0, 0, -1, 9};
    // Edge 11 is the y edge at corner (x, z). It is edge 9 of (x-1, y, z-1), edge 8 of (x, y, z-1)
    // or edge 10 of (x-1, y, z).
    default: return px && pz ? TShare{-1, 0, -1, 9} : pz ? TShare{0, 0, -1, 8} : TShare{-1, 0, 0, 10};  // 11
    }
}

// Only whether each coordinate is zero matters, so every interior cube gets 7 and the cube at the
// origin gets 0; for example (0, 3, 0) gives 2.
int PositionCode(int x, int y, int z) { return (x > 0) * 4 + (y > 0) * 2 + (z > 0); }

// The values of a row below the level. Written with four sums of 0 and 1 so that the compiler
// turns it into vector compares: every node of the grid passes through here once a contouring.
int CountBelow(const double* row, int n, double level) {
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    int x = 0;
    // The four accumulators take four values per step, and the tail loop handles the last n % 4
    // values. For n = 6 there is one step of four plus two tail values. Sums of ones in double
    // stay exact far beyond any row length.
    for (; x + 4 <= n; x += 4) {
        a0 += row[x] < level ? 1.0 : 0.0;
        a1 += row[x + 1] < level ? 1.0 : 0.0;
        a2 += row[x + 2] < level ? 1.0 : 0.0;
        a3 += row[x + 3] < level ? 1.0 : 0.0;
    }
    double sum = a0 + a1 + a2 + a3;
    for (; x < n; ++x) sum += row[x] < level ? 1.0 : 0.0;
    return static_cast<int>(sum);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and settings

TZynVolume::TZynVolume(TComponent* AOwner) : TZynPrimitiveObj(AOwner), FObjSize(std::make_unique<TZynVector>()) {
    StoreMode = smAll;
    FObjSize->SetHolder(this);
    FObjSize->SetValues(1, 1, 1);
    // Any change of the size vector moves every point, so it invalidates the surface through
    // ObjSizeChanged.
    FObjSize->OnChange = TNotifyEvent(this, &TZynVolume::ObjSizeChanged);
    // Arrays 0 and 1 must exist before any contouring or grid build writes into them. InitGrid
    // then allocates the zeroed grid for the current dimensions.
    EnsureArrays();
    InitGrid();
}

TZynVolume::~TZynVolume() {
    // Drops the free notification that SetParent registered on the parent.
    if (FParent) FParent->RemoveFreeNotification(this);
}

void TZynVolume::DefineProperties(TFiler* Filer) {
    TZynPrimitiveObj::DefineProperties(Filer);
    DefineZeroFloat(Filer, "RefValue", FRefValue);
}

// The grid points are rebuilt at once, since their positions scale with ObjSize, and they are
// built from the owner's dimensions into this volume's own points. The surface waits for the next
// render.
void TZynVolume::ObjSizeChanged(TObject*) {
    FInvalid = true;
    if (FShowGrid) AddPointGrid(*GridOwner());
}

void TZynVolume::SetReference(double Value) {
    // An unchanged level leaves the surface valid and avoids a new contouring.
    if (Value == FRefValue) return;
    FRefValue = Value;
    FInvalid = true;
}

void TZynVolume::SetGridDim(int32_t Index, int32_t Value) {
    // A dimension must exceed 1, since spacing divides by dimension - 1. The node count with the
    // other two dimensions must also stay within kMaxNodes, computed in 64 bits so large values
    // cannot overflow; otherwise the dimension stays. Example: 10x10x10 with Index 0 set to 50
    // gives 5000 nodes.
    if (Value > 1 && Index >= 0 && Index <= 2) {
        int64_t nodes = Value;
        for (int k = 0; k < 3; ++k)
            if (k != Index) nodes *= FDim[k];
        if (nodes <= kMaxNodes) FDim[Index] = Value;
    }
    // Runs even when the value was rejected, so every call resets all node values to zero.
    InitGrid();
}

void TZynVolume::SetShowGrid(bool Value) {
    // Turning the grid on rebuilds its points. Turning it off only disables array 1; the next
    // contouring then writes surface points from index 0, over the old grid points.
    if (Value) {
        AddPointGrid(*GridOwner());
    } else if (GetPrimitiveCount() > 1) {
        GetPrimitive(1)->Enabled = false;
    }
    // The surface must be rebuilt because the writer's first point index depends on FShowGrid
    // (W*H*D or 0).
    FInvalid = true;
    FShowGrid = Value;
}

TZynVolume* TZynVolume::GridOwner() {
    TZynVolume* v = this;
    while (v->FParent) v = v->FParent;
    return v;
}

void TZynVolume::SetParent(TZynVolume* Value) {
    // Walks Value's chain, including Value itself. Finding this volume there would make GridOwner
    // loop forever, so the call then changes nothing.
    for (TZynVolume* v = Value; v; v = v->FParent)
        if (v == this) return;  // would contour a chain without a grid
    if (FParent) FParent->RemoveFreeNotification(this);
    FParent = Value;
    if (FParent) FParent->FreeNotification(this);
    FInvalid = true;
    // A volume that gets a parent drops its grid arrays; one that gets nullptr becomes a root with
    // a fresh zeroed grid.
    InitGrid();
}

void TZynVolume::SetInvalid(bool Value) {
    FInvalid = Value;
    // Every call advances the count, including the SetInvalid(false) that ends each contouring.
    // DoRender of a child compares this count with its own FParentChangeCount to see that the
    // owner has been contoured again. SetGrid sets FInvalid directly and does not advance the
    // count.
    ++FChangeCount;
}

// The index of node (x, y, z) in FGrid; -1 outside the grid or without one.
ptrdiff_t TZynVolume::NodeIndex(int32_t x, int32_t y, int32_t z) const {
    if (FGrid.empty() || x < 0 || y < 0 || z < 0 || x >= FDim[0] || y >= FDim[1] || z >= FDim[2]) return -1;
    // Row-major with x fastest: x + W * (y + H * z). For a 10x10x10 grid, (2, 3, 4) gives 2 + 10 *
    // (3 + 40) = 432.
    return static_cast<ptrdiff_t>(static_cast<size_t>(x) + static_cast<size_t>(FDim[0]) * (y + static_cast<size_t>(FDim[1]) * z));
}

void TZynVolume::SetGrid(int32_t x, int32_t y, int32_t z, double Value) {
    const ptrdiff_t i = NodeIndex(x, y, z);
    // Writes to a child, which has no grid, or outside the grid are ignored.
    if (i < 0) return;
    FGrid[static_cast<size_t>(i)] = Value;
    FInvalid = true;
}

double TZynVolume::GetGrid(int32_t x, int32_t y, int32_t z) const {
    const ptrdiff_t i = NodeIndex(x, y, z);
    // Reads outside the grid, or on a child, give 0.
    return i < 0 ? 0 : FGrid[static_cast<size_t>(i)];
}

void TZynVolume::InitGrid() {
    FGrid.clear();
    FGridNormals.clear();
    FNormalStamps.clear();
    FCubeCache.clear();
    if (!FParent) {
        // Only a root gets arrays. The node values are zeroed. Normals and their stamps cover just
        // two planes, alternating by z parity. The cube cache holds two layers of (W-1)*(H-1)
        // cubes, one for the current layer and one for the previous.
        const size_t nodes = static_cast<size_t>(FDim[0]) * FDim[1] * FDim[2];
        FGrid.assign(nodes, 0.0);
        const size_t plane = static_cast<size_t>(FDim[0]) * FDim[1];
        FGridNormals.assign(2 * plane, ZEROVEC);
        FNormalStamps.assign(2 * plane, 0);
        FCubeCache.assign(2 * static_cast<size_t>(FDim[0] - 1) * (FDim[1] - 1), TCubeEntry{});
    }
    // Asks the vectors to release memory when they were cleared for a child or shrank.
    FGrid.shrink_to_fit();
    FGridNormals.shrink_to_fit();
    FNormalStamps.shrink_to_fit();
    FCubeCache.shrink_to_fit();
    if (FShowGrid) AddPointGrid(*GridOwner());
    FInvalid = true;
    // Together with FInvalid this makes the next DoRender contour again.
    FParentChangeCount = 0;
}

// A child whose parent goes keeps the parent's grid, so it still shows its surface.
void TZynVolume::AdoptGrid(const TZynVolume& From) {
    // Callers must clear FParent first. InitGrid then allocates root-sized arrays, including the
    // cube cache and normal planes, before the values are copied in. Without them, CalcDestCubes
    // would index empty caches next to a full grid.
    std::copy(std::begin(From.FDim), std::end(From.FDim), std::begin(FDim));
    FObjSize->SetAsMathVector(From.FObjSize->GetAsMathVector());
    InitGrid();
    FGrid = From.FGrid;
}

void TZynVolume::Notification(TComponent* AComponent, TOperation Operation) {
    TZynPrimitiveObj::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FParent) return;
    // The owner is taken before FParent is cleared, because GridOwner would return this volume
    // afterwards. The grid comes from the chain's root, which is the removed parent only when that
    // parent was itself a root.
    TZynVolume* owner = GridOwner();
    FParent = nullptr;
    AdoptGrid(*owner);
}

// Array 0 holds the surface's triangles, array 1 the grid's points.
void TZynVolume::EnsureArrays() {
    while (GetPrimitiveCount() < 2) AddPrimitiveArray(GetPrimitiveCount() == 0 ? GL_TRIANGLES : GL_POINTS);
}

void TZynVolume::AddPointGrid(const TZynVolume& Owner) {
    // Dimensions and size come from Owner, but the points go into this volume's mesh.
    const int32_t W = Owner.FDim[0], H = Owner.FDim[1], D = Owner.FDim[2];
    const TZynMathVector size = Owner.FObjSize->GetAsMathVector();
    TZynPrimitivePoints* points = Points();
    points->SetSize(0);
    points->SetSize(W * H * D);
    EnsureArrays();
    TZynPrimitiveArray* grid = GetPrimitive(1);
    grid->SetCount(0);
    grid->Enabled = true;
    grid->SetType(GL_POINTS);
    grid->SetSize(W * H * D);
    // Points are added with z outer and x inner, so point k lies at node k in NodeIndex order.
    // Positions are x / (W - 1) * size.x, which puts the first node at 0 and the last at size;
    // with W = 10 and size.x = 2 the spacing is 2 / 9.
    for (int32_t z = 0; z < D; ++z)
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                grid->AddIndex(points->Add({static_cast<double>(x) / (W - 1) * size.x,
                                            static_cast<double>(y) / (H - 1) * size.y,
                                            static_cast<double>(z) / (D - 1) * size.z},
                                           ZEROVEC, ZEROVEC));
}

// ---------------------------------------------------------------------------------------------
// Contouring

void TZynVolume::CalcCubes() {
    // The root's grid is contoured at this volume's RefValue into this volume's mesh.
    GridOwner()->CalcDestCubes(*this);
}

void TZynVolume::InitPoints() {
    EnsureArrays();
    CalcCubes();
}

void TZynVolume::DoRender(TZynCustomView* AView) {
    // A root contours only when it is invalid.
    if (!FParent) {
        if (FInvalid) CalcCubes();
    } else {
        TZynVolume* owner = GridOwner();
        // A child contours when its owner is invalid, when the owner's change count differs from
        // the one the child recorded, or when the child itself is invalid. An invalid owner is
        // contoured first, so the child reads an up-to-date owner.
        if (owner->FInvalid || owner->FChangeCount != FParentChangeCount || FInvalid) {
            FParentChangeCount = owner->FChangeCount;
            if (owner->FInvalid) owner->CalcCubes();
            owner->CalcDestCubes(*this);
        }
    }
    // The base class draws whatever mesh the contouring left.
    TZynPrimitiveObj::DoRender(AView);
}

namespace {

// Appends points and triangle indices straight into the mesh's blocks, growing them by
// doubling; Finish sets the counts.
class TSurfaceWriter {
public:
    // FirstPoint is where surface points begin: after the grid points when the grid is shown,
    // otherwise 0. Triangle indices always restart at 0.
    TSurfaceWriter(TZynPrimitivePoints& Points, TZynPrimitiveArray& Triangles, int32_t FirstPoint)
        : FPoints(Points), FTriangles(Triangles), FCount(FirstPoint) {
        FPoints.SetSize(std::max(FPoints.Size(), FirstPoint));
        FTriangles.SetCount(0);
        FTriangles.SetType(GL_TRIANGLES);
    }

    int32_t Count() const { return FCount; }

    int32_t AddPoint(const TZynMathVector& Position, const TZynMathVector& Normal) {
        // Capacity starts at 1024 points and then doubles. The block's Size is capacity; Finish
        // sets the real count.
        if (FCount >= FPoints.Size()) FPoints.SetSize(std::max(1024, FPoints.Size() * 2));
        FPoints.WriteVertices()[FCount] = Position;
        FPoints.Normals()[FCount] = Normal;
        FPoints.Textures()[FCount] = ZEROVEC;
        return FCount++;
    }

    void AddTriangle(int32_t a, int32_t b, int32_t c) {
        // Capacity starts at 3072 indices (1024 triangles) and then doubles.
        if (FIndex + 3 > FTriangles.Size()) FTriangles.SetSize(std::max(3072, FTriangles.Size() * 2));
        int32_t* p = FTriangles.Indices() + FIndex;
        p[0] = a;
        p[1] = b;
        p[2] = c;
        FIndex += 3;
    }

    void Finish() {
        // Until this runs, the blocks' counts do not reflect what was written.
        FPoints.SetCount(FCount);
        FTriangles.SetCount(FIndex);
    }

private:
    TZynPrimitivePoints& FPoints;
    TZynPrimitiveArray& FTriangles;
    int32_t FCount;
    int32_t FIndex = 0;
};

} // namespace

// Runs on the grid's owner. Dest may be the owner itself or a child, and only Dest's level, its
// AutoCalcNormals setting and its mesh are used.
void TZynVolume::CalcDestCubes(TZynVolume& Dest) {
    const int32_t W = FDim[0], H = FDim[1], D = FDim[2];
    // Nothing happens without a grid; Dest then keeps its old mesh and its invalid flag.
    if (FGrid.empty()) return;
    const double level = Dest.FRefValue;
    const bool normals = Dest.AutoCalcNormals;

    const size_t WH = static_cast<size_t>(W) * H;
    // Node offsets of corners 0..7 from node (x, y, z), matching kCornerX/Y/Z. Corner 0 (x, y,
    // z+1) is WH away, and corner 5 (x+1, y+1, z+1) is WH + W + 1.
    const size_t offset[8] = {WH, WH + 1, 1, 0, WH + W, WH + W + 1, static_cast<size_t>(W) + 1, static_cast<size_t>(W)};
    const TZynMathVector size = FObjSize->GetAsMathVector();
    // Node spacing per axis; with W = 10 and size.x = 1, sx is 1/9.
    const double sx = size.x / (W - 1), sy = size.y / (H - 1), sz = size.z / (D - 1);
    const double* grid = FGrid.data();

    // The gradient of a node, per unit of length along each axis, pointing towards lower
    // values; computed once per node and contouring, for the nodes next to the surface.
    ++FContouring;
    auto nodeNormal = [&](size_t i, int x, int y, int z) -> const TZynMathVector& {
        // A node of plane z uses its position within the plane, in the half chosen by z's parity.
        // A layer of cubes touches only planes z and z+1, so two halves suffice.
        const size_t slot = (z & 1) * WH + (i - static_cast<size_t>(z) * WH);
        // The stamp combines the contouring number and z, so both a new contouring and plane z + 2
        // reusing the slot force a recomputation. With D = 10 and contouring 3, plane 4 gets 38
        // and plane 6 gets 40; z + 1 stays below D + 1, so stamps never collide.
        const uint64_t stamp = FContouring * static_cast<uint64_t>(D + 1) + static_cast<uint64_t>(z) + 1;
        TZynMathVector& g = FGridNormals[slot];
        if (FNormalStamps[slot] == stamp) return g;
        FNormalStamps[slot] = stamp;
        // Central difference inside the grid (nodes c-1 and c+1 over 2 * spacing) and a one-sided
        // difference at a border (x = 0 uses nodes 0 and 1 over sx). Subtracting the upper from
        // the lower value makes the result point toward lower values, and any non-finite result
        // becomes 0.
        auto diff = [&](int c, int n, size_t step, double spacing) {
            const int lo = std::max(c - 1, 0), hi = std::min(c + 1, n - 1);
            const double dist = (hi - lo) * spacing;
            const double d = dist != 0 ? (grid[i - (c - lo) * step] - grid[i + (hi - c) * step]) / dist : 0.0;
            return std::isfinite(d) ? d : 0.0;
        };
        g = {diff(x, W, 1, sx), diff(y, H, static_cast<size_t>(W), sy), diff(z, D, WH, sz)};
        ZynMathNormalize(g);
        return g;
    };

    // The grid points are written first, so the surface writer can start after them.
    if (Dest.FShowGrid) Dest.AddPointGrid(*this);
    Dest.EnsureArrays();
    TZynPrimitivePoints& points = *Dest.Points();
    // Vertex, normal and texture arrays are added because AddPoint writes all three.
    points.SetDefineArrays(points.DefineArrays() + TZynArrays{daVertex, daNormal, daTexture});
    TSurfaceWriter out(points, *Dest.GetPrimitive(0), Dest.FShowGrid ? static_cast<int32_t>(W * H * D) : 0);

    // For each row of nodes of the two planes of the current layer: the side of the level at
    // its two ends and the first and last of its x edges that the surface crosses. Cubes of a
    // row whose four node rows are not crossed there and agree on their side hold no surface
    // and are passed over.
    struct TRowSpan {
        int first, last;       // crossed x edges; first > last when none
        bool belowLeft, belowRight;
    };
    // Two halves, one per plane, selected by z parity as with the normals.
    std::vector<TRowSpan> rowSpan(2 * static_cast<size_t>(H));
    auto classifyPlane = [&](int z) {
        TRowSpan* span = rowSpan.data() + (z & 1) * H;
        for (int y = 0; y < H; ++y) {
            const double* row = grid + static_cast<size_t>(z) * WH + static_cast<size_t>(y) * W;
            // The default first = W, last = -1 means no crossed x edge.
            TRowSpan r{W, -1, row[0] < level, row[W - 1] < level};
            const int below = CountBelow(row, W, level);
            // The row has nodes on both sides, so both scans stop inside it. Example W = 5 with
            // sides below, below, above, above, below: the left scan stops at first = 1, and the
            // right scan stops at once at last = 3, the edge joining nodes 3 and 4.
            if (below != 0 && below != W) {
                int x = 0;
                while ((row[x + 1] < level) == r.belowLeft) ++x;
                r.first = x;
                x = W - 2;
                while ((row[x] < level) == r.belowRight) --x;
                r.last = x;
            }
            span[y] = r;
        }
    };
    // Plane 0 is classified once here; each layer then classifies only plane z + 1 and reuses
    // plane z's half.
    classifyPlane(0);

    const size_t layer = static_cast<size_t>(W - 1) * (H - 1);
    TCubeEntry* cache = FCubeCache.data();
    for (int z = 0; z + 1 < D; ++z) {
        classifyPlane(z + 1);
        const TRowSpan* spanLow = rowSpan.data() + (z & 1) * H;
        const TRowSpan* spanHigh = rowSpan.data() + ((z + 1) & 1) * H;
        // cur and prev swap halves each layer, so prev still holds layer z - 1, which SharedEdge
        // neighbours with dz = -1 read.
        TCubeEntry* cur = cache + (z % 2 == 0 ? 0 : layer);
        TCubeEntry* prev = cache + (z % 2 == 0 ? layer : 0);
        int prevFirst = W, prevLast = -1;  // the cubes of the row below that were processed
        for (int y = 0; y + 1 < H; ++y) {
            TCubeEntry* row = cur + static_cast<size_t>(y) * (W - 1);
            const TRowSpan* rows[4] = {&spanLow[y], &spanLow[y + 1], &spanHigh[y], &spanHigh[y + 1]};
            // Joins the crossed ranges of the four node rows that bound this row of cubes. Outside
            // that range, each node row keeps the side of its own end. So when the four rows also
            // agree at an end, the cubes beyond the range lie wholly on one side.
            int xa = W, xb = -1;
            bool leftSame = true, rightSame = true;
            for (const TRowSpan* r : rows) {
                xa = std::min(xa, r->first);
                xb = std::max(xb, r->last);
                leftSame = leftSame && r->belowLeft == rows[0]->belowLeft;
                rightSame = rightSame && r->belowRight == rows[0]->belowRight;
            }
            // Ends that disagree give the end cube mixed corners, so the range is widened to the
            // border.
            if (!leftSame) xa = 0;
            if (!rightSame) xb = W - 2;
            // Cubes outside [xa, xb] hold no surface: their cache entries are not written (no
            // crossed edge is ever looked up in them, and their case is read from the grid).
            if (xa > xb) {
                // The next row must not take cases from this row's entries, which were not
                // written.
                prevFirst = W;
                prevLast = -1;
                continue;
            }
            for (int x = xa; x <= xb; ++x) {
                const size_t base = static_cast<size_t>(x) + W * (static_cast<size_t>(y) + static_cast<size_t>(H) * z);
                const double* v = grid + base;
                TCubeEntry& entry = row[x];
                int c;
                // The low four bits come from corners 0..3 (the y face), the high four from
                // corners 4..7. The cube at (x, y-1) had this cube's corners 0..3 as its 4..7, in
                // the same order. Its entry is reused only when it was written, that is for y > 0
                // with x inside the previous row's processed range.
                if (y == 0 || x < prevFirst || x > prevLast) {
                    c = (v[offset[0]] < level) | (v[offset[1]] < level) << 1 | (v[offset[2]] < level) << 2 |
                        (v[offset[3]] < level) << 3;
                } else {
                    c = row[x - static_cast<ptrdiff_t>(W - 1)].Case >> 4;  // the cube below's top
                }
                c |= (v[offset[4]] < level) << 4 | (v[offset[5]] < level) << 5 | (v[offset[6]] < level) << 6 |
                     (v[offset[7]] < level) << 7;
                // First is the index of the first point this cube adds. Neighbours find a shared
                // vertex by adding to it the number of created, crossed edges numbered below that
                // edge.
                entry.First = out.Count();
                entry.Case = c;
                const uint16_t edges = EdgeTable[c];
                if (edges == 0) continue;

                const int code = PositionCode(x, y, z);
                int32_t vertex[12];
                for (int e = 0; e < 12; ++e) {
                    if (!(edges >> e & 1)) continue;
                    if (kCreateEdges[code] >> e & 1) {
                        const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
                        const double va = v[offset[a]], vb = v[offset[b]];
                        // Example va = 0, vb = 2, level = 0.5 gives t = 0.25. A NaN or infinite t,
                        // as from equal values, falls to the midpoint 0.5, and other values
                        // outside 0..1 are clamped.
                        double t = (level - va) / (vb - va);
                        if (!(t >= 0 && t <= 1)) t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.5;
                        const int ax = x + kCornerX[a], ay = y + kCornerY[a], az = z + kCornerZ[a];
                        const int bx = x + kCornerX[b], by = y + kCornerY[b], bz = z + kCornerZ[b];
                        const TZynMathVector position{(ax + t * (bx - ax)) * sx, (ay + t * (by - ay)) * sy,
                                                      (az + t * (bz - az)) * sz};
                        TZynMathVector normal = ZEROVEC;
                        if (normals) {
                            const TZynMathVector& ga = nodeNormal(base + offset[a], ax, ay, az);
                            const TZynMathVector& gb = nodeNormal(base + offset[b], bx, by, bz);
                            // The normal is a linear blend of the two node gradients and is not
                            // normalised again.
                            normal = {ga.x + t * (gb.x - ga.x), ga.y + t * (gb.y - ga.y), ga.z + t * (gb.z - ga.z)};
                        }
                        // Points are added in increasing edge number within each cube, which the
                        // popcount lookup below depends on.
                        vertex[e] = out.AddPoint(position, normal);
                    } else {
                        const TShare sh = SharedEdge(e, x > 0, y > 0, z > 0);
                        // Entries with dz < 0 lie in the previous layer's half, all others in the
                        // current layer's half.
                        const TCubeEntry& n = (sh.dz < 0 ? prev : cur)[static_cast<size_t>(y + sh.dy) * (W - 1) + (x + sh.dx)];
                        const int ncode = PositionCode(x + sh.dx, y + sh.dy, z + sh.dz);
                        // Counts the neighbour's edges below sh.edge that it both created and
                        // found crossed. For example, if it created crossed edges 0, 3 and 8 with
                        // First = 100, its edge 8 is point 100 + 2 = 102.
                        const unsigned below = EdgeTable[n.Case] & kCreateEdges[ncode] & ((1u << sh.edge) - 1);
                        vertex[e] = n.First + std::popcount(below);
                    }
                }
                // Triangles are read as triples until the -1 end mark. Each triple names crossed
                // edges of this cube, whose slots in vertex were filled above.
                for (const int8_t* t = TriangleTable[c]; *t >= 0; t += 3)
                    out.AddTriangle(vertex[t[0]], vertex[t[1]], vertex[t[2]]);
            }
            // The next row may reuse cases only within this processed range.
            prevFirst = xa;
            prevLast = xb;
        }
    }
    // Sets the point and index counts to what was written.
    out.Finish();
    // Clears Dest's invalid flag and advances its change count, which children of Dest compare in
    // DoRender.
    Dest.SetInvalid(false);
    Dest.Inited = true;
}

} // namespace zyn
