/*
 * Keeps the per-point data of a primitive object and the index arrays that draw it.
 * TZynPrimitivePoints holds parallel blocks (vertices, normals, texture coordinates, colours, edge
 * flags, flag bytes), but only for the arrays in its define set. FCount counts the points in use
 * and FSize the room reserved. TZynPrimitiveArray holds point numbers for one GL primitive type,
 * and can convert strips, fans and quads to triangles or quads. BeforeRender binds the active
 * blocks as GL client arrays, each array's ProceedDirectRendering draws with glDrawElements, and
 * AfterRender turns the client arrays off again. Points carrying the weld or share-normal bit are
 * kept in spatial cells, so a moved vertex or a changed normal can reach every point at the same
 * position; any write the cells cannot follow drops them. TZynPointItem carries one point into the
 * store and out to the scene file.
 */
#include "Zynprimclasses.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>

#include "Xmlparser.h"
#include "Zyncomp.h"
#include "Zynpersist.h"
#include "classes/TypInfo.h"
#include "classes/Variant.h"
#include "sysutils/SysUtils.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynPrimitivePoints, TZynProperty)
VCL_IMPLEMENT_CLASS(TZynPointItem, TZynProperty)
VCL_IMPLEMENT_CLASS(TZynPrimitiveArray, TZynProperty)
VCL_IMPLEMENT_CLASS_PROPS(TZynTextureFlags, TZynProperty, [](TPropertyBuilder<TZynTextureFlags>& p) {
    // Mode is stored by name from TZynTextureModeStr, with txStandard as its default.
    p.Enum("Mode", &TZynTextureFlags::Mode, &TZynTextureFlags::Mode,
           {std::begin(TZynTextureModeStr), std::end(TZynTextureModeStr)}, txStandard);
    p.Float("ShiftX", &TZynTextureFlags::ShiftX, &TZynTextureFlags::ShiftX);
    p.Float("ShiftY", &TZynTextureFlags::ShiftY, &TZynTextureFlags::ShiftY);
    p.Float("ScaleX", &TZynTextureFlags::ScaleX, &TZynTextureFlags::ScaleX);
    p.Float("ScaleY", &TZynTextureFlags::ScaleY, &TZynTextureFlags::ScaleY);
    p.Object("ParamVector", &TZynTextureFlags::ParamVector, TZynVector::StaticClass());
    p.Bool("EnvMapping", &TZynTextureFlags::EnvMapping, &TZynTextureFlags::EnvMapping, false);
})

namespace {

// Any c other than 0 or 1 reads z, so c = 5 gives v.z. Callers check that the component lies in
// 0..2 before they get here.
double Component(const TZynMathVector& v, int32_t c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

// Unlike Component, a c outside 0..2 changes nothing.
void SetComponent(TZynMathVector& v, int32_t c, double value) {
    if (c == 0) v.x = value;
    else if (c == 1) v.y = value;
    else if (c == 2) v.z = value;
}

// The next size for an append: one growth step, never past the int32 range.
int32_t GrownSize(int32_t size) {
    // Checked before adding, so the sum itself never overflows. Any size above INT32_MAX -
    // kZynGrowStep throws instead of wrapping.
    if (size > INT32_MAX - kZynGrowStep) throw std::length_error("too many entries");
    return size + kZynGrowStep;
}

// A count of indices that must fit the int32 range, as growing the store requires.
int32_t CheckedIndexCount(int64_t n) {
    // Callers do the arithmetic in int64_t, so a value such as 3 * (n - 2) for a huge n is caught
    // here before it is narrowed.
    if (n > INT32_MAX) throw std::length_error("too many entries");
    return static_cast<int32_t>(n);
}

// True when p points into Block's entries (std::less orders any two pointers).
template <class T>
bool Within(const std::vector<T>& Block, const void* p) {
    // Comparing unrelated pointers with < is unspecified, while std::less gives a total order, so
    // the test is well defined for any p. The range is half-open, so an empty block never contains
    // p.
    const std::less<const void*> less;
    return !less(p, Block.data()) && less(p, Block.data() + Block.size());
}

// Block holds n entries; a block of none gives its room back. New entries are zero.
template <class T>
void Fit(std::vector<T>& Block, int32_t n) {
    // resize value-initialises new entries: vectors, colours and flag bytes come out zero.
    const auto size = static_cast<size_t>(n);
    Block.resize(size);
    if (size == 0) Block.shrink_to_fit();
}

} // namespace


// ---------------------------------------------------------------------------------------------
// TZynPrimitivePoints

TZynPrimitivePoints::TZynPrimitivePoints()
    : ActiveArrays{daVertex, daNormal, daFlag},
      FDefineArrays{daVertex, daNormal, daTexture, daFlag} {}

// Empties every defined block and drops the cells through SetSize.
TZynPrimitivePoints::~TZynPrimitivePoints() { SetSize(0); }

template <class F>
void TZynPrimitivePoints::ForEachDefined(F Visit) {
    // Only the defined blocks are visited. A block that is not defined keeps whatever size and
    // entries it had.
    if (Defined(daVertex)) Visit(FVertices);
    if (Defined(daNormal)) Visit(FNormals);
    if (Defined(daTexture)) Visit(FTextures);
    if (Defined(daColor)) Visit(FColors);
    if (Defined(daEdgeFlag)) Visit(FEdgeFlags);
    if (Defined(daFlag)) Visit(FFlags);
}

// Every defined block holds n entries, each keeping its first min(Size, n); flag entries past
// the old size start at 0. The blocks handed out end here, whether or not their memory moved:
// what was written through them is in the points.
void TZynPrimitivePoints::ResizeDefined(int32_t n) {
    // Cuts surplus flag entries back to the old size first, so that the resize below fills the
    // entries past it with 0 instead of keeping older bytes. The other blocks are not trimmed.
    if (Defined(daFlag) && FFlags.size() > static_cast<size_t>(FSize)) FFlags.resize(static_cast<size_t>(FSize));
    ForEachDefined([n](auto& block) { Fit(block, n); });
    FOutVertices = false;
    FOutFlags = false;
}

void TZynPrimitivePoints::SetSize(int32_t n) {
    // Negative sizes are ignored.
    if (n < 0) return;
    // Points past n vanish, and the cells may hold them, so the cells go.
    if (n < FCount) DropCells();
    ResizeDefined(n);
    // The count never exceeds the room: with 10 points, SetSize(4) leaves 4.
    FCount = std::min(FCount, n);
    FSize = n;
}

void TZynPrimitivePoints::SetCount(int32_t n) {
    // Negative counts are ignored.
    if (n < 0) return;
    if (n > FCount) DropCells();  // the new points carry whatever flags their entries hold
    // The size becomes exactly n, so the reserved room shrinks or grows to match. With size 16,
    // SetCount(3) leaves size 3 and count 3.
    SetSize(n);
    FCount = n;
}

void TZynPrimitivePoints::SetDefineArrays(const TZynArrays& Value) {
    // An array that becomes defined is sized afresh; its flag entries start at 0.
    if (Value.Contains(daFlag) && !FDefineArrays.Contains(daFlag)) FFlags.clear();
    FDefineArrays = Value;
    // Blocks may be cleared or resized here, which the cells cannot follow.
    DropCells();
    // Resizing to the current size gives every newly defined block FSize entries.
    SetSize(FSize);
}

void TZynPrimitivePoints::Grow() {
    // Grows only when full, so an empty store of size 0 gets one step of room on its first append.
    if (FCount >= FSize) SetSize(GrownSize(FSize));
}

int32_t TZynPrimitivePoints::Add(double x, double y, double z) {
    // Grow runs before the vertex test, so a store without a vertex block still gains room but
    // adds no point and returns -1.
    Grow();
    if (!Defined(daVertex)) return -1;
    FVertices[static_cast<size_t>(FCount)] = {x, y, z};
    PlacePoint(FCount++);
    return FCount - 1;
}

int32_t TZynPrimitivePoints::Add(const TZynMathVector& Vertex, const TZynMathVector& Normal,
                                 const TZynMathVector& Texture) {
    const TZynMathVector vertex = Vertex, normal = Normal, texture = Texture;  // may lie in the blocks
    // Grow may reallocate the blocks; the local copies above stay valid whatever it moves.
    Grow();
    const auto i = static_cast<size_t>(FCount);
    if (Defined(daVertex)) FVertices[i] = vertex;
    if (Defined(daNormal)) FNormals[i] = normal;
    if (Defined(daTexture)) FTextures[i] = texture;
    // The post-increment takes effect before PlacePoint runs, so the new point already counts as i
    // < FCount there and can become a cell member.
    PlacePoint(FCount++);
    return FCount - 1;
}

int32_t TZynPrimitivePoints::Add(const TZynPointItem* Item) {
    Grow();
    const int32_t index = FCount++;
    // With a nil item the point keeps whatever entries the grown blocks hold at that index.
    // SetPoint places the point in the cells itself.
    if (Item) SetPoint(index, Item);
    else PlacePoint(index);
    return index;
}

// Grows in the usual steps, all at once.
void TZynPrimitivePoints::GrowFor(int32_t n) {
    // n <= 0 skips the overflow test. The loop below then leaves the size as it is, because the
    // count already fits.
    if (n > 0 && FCount > INT32_MAX - n) throw std::length_error("too many points");
    int32_t size = FSize;
    while (size < FCount + n) size = GrownSize(size);
    if (size != FSize) SetSize(size);
}

int32_t TZynPrimitivePoints::AddPoints(const TZynMathVector* Vertices, int32_t Count,
                                       const TZynColorParams& Color, uint8_t Flags) {
    // Without a vertex block this only grows by one step and returns -1; nothing is appended.
    if (!Defined(daVertex)) {
        Grow();
        return -1;
    }
    const int32_t first = FCount;
    // Returns the index the first point would have taken, which equals the unchanged count.
    if (Count <= 0 || !Vertices) return first;  // nothing to copy, as for a nil store
    // The copies lie outside the blocks, so the recursive call takes the direct path exactly once.
    if (InBlocks(Vertices) || InBlocks(&Color)) {
        // Growing may move the blocks they lie in: append copies.
        const std::vector<TZynMathVector> copy(Vertices, Vertices + Count);
        const TZynColorParams color = Color;
        return AddPoints(copy.data(), Count, color, Flags);
    }
    // Only vertices and, if defined, colours are written. Normals and texture coordinates keep
    // whatever the grown blocks hold at those indices.
    GrowFor(Count);
    const auto at = static_cast<size_t>(first);
    std::copy_n(Vertices, Count, FVertices.begin() + at);
    if (Defined(daColor)) std::fill_n(FColors.begin() + at, Count, Color);
    FCount += Count;
    // The bits are ORed into the existing flag bytes, and a change is counted only when some bit
    // is given.
    if (Defined(daFlag) && Flags != 0) {
        for (int32_t k = 0; k < Count; ++k) FFlags[at + static_cast<size_t>(k)] |= Flags;
        ++FChanges;
    }
    // Cells exist only after a second propagation in a row; when they do, the new points must be
    // placed, or later groups would miss them.
    if (FCells)
        for (int32_t k = first; k < FCount; ++k) PlacePoint(k);
    return first;
}

// Points may be this store: its entries are read from its blocks after they have grown, which
// keeps them, and land behind them.
int32_t TZynPrimitivePoints::Add(const TZynPrimitivePoints* Points) {
    const int32_t first = FCount;
    if (!Points) return first;
    const int32_t n = Points->FCount;
    GrowFor(n);
    // An array is copied only when both stores define it. Where either lacks it, the target
    // entries stay as they were. Flag bytes are not among the copied blocks.
    auto both = [&](TZynArray a) { return Defined(a) && Points->Defined(a); };
    auto copy = [&](auto& to, const auto& from) {
        std::copy_n(from.begin(), n, to.begin() + FCount);
    };
    if (both(daVertex)) copy(FVertices, Points->FVertices);
    if (both(daNormal)) copy(FNormals, Points->FNormals);
    if (both(daTexture)) copy(FTextures, Points->FTextures);
    if (both(daColor)) copy(FColors, Points->FColors);
    if (both(daEdgeFlag)) copy(FEdgeFlags, Points->FEdgeFlags);
    FCount += n;
    if (FCells)
        for (int32_t k = first; k < FCount; ++k) PlacePoint(k);
    return first;
}

// All six blocks are checked, including ones that are no longer defined.
bool TZynPrimitivePoints::InBlocks(const void* p) const {
    return Within(FVertices, p) || Within(FNormals, p) || Within(FTextures, p) || Within(FColors, p) ||
           Within(FEdgeFlags, p) || Within(FFlags, p);
}

// Kinds 0, 1 and 2 select the vertex, normal and texture blocks. An undefined block or any other
// kind gives nullptr.
const std::vector<TZynMathVector>* TZynPrimitivePoints::VectorArray(int32_t kind) const {
    switch (kind) {
    case 0: return Defined(daVertex) ? &FVertices : nullptr;
    case 1: return Defined(daNormal) ? &FNormals : nullptr;
    case 2: return Defined(daTexture) ? &FTextures : nullptr;
    default: return nullptr;
    }
}

std::vector<TZynMathVector>* TZynPrimitivePoints::VectorArray(int32_t kind) {
    // Reuses the const lookup, then lifts the constness from a block this object owns.
    return const_cast<std::vector<TZynMathVector>*>(std::as_const(*this).VectorArray(kind));
}

bool TZynPrimitivePoints::HasVector(int32_t i, int32_t kind) const {
    // The check is against FSize, not FCount, so entries in the reserved room past the count can
    // be read and written.
    return i >= 0 && i < FSize && VectorArray(kind) != nullptr;
}

TZynMathVector TZynPrimitivePoints::GetVector(int32_t i, int32_t kind) const {
    if (!HasVector(i, kind)) return ZEROVEC;
    return (*VectorArray(kind))[static_cast<size_t>(i)];
}

bool TZynPrimitivePoints::NearVertex(int32_t j, const TZynMathVector& p) const {
    // The match uses SamePosition, so nearby points count as well as identical ones. j is not
    // range-checked here.
    return SamePosition(FVertices[static_cast<size_t>(j)], p);
}

// Gives v to every other point below Count that carries the bit and lies where point i lies
// now (the unchanged position, so the whole group is found).
void TZynPrimitivePoints::Propagate(int32_t i, int32_t bit, std::vector<TZynMathVector>& target,
                                    const TZynMathVector& v) {
    // Cleared first, so SetVector's cell update afterwards sees only this call's group, and an
    // early return leaves an empty group.
    FGroup.clear();
    // Nothing propagates while flags are inactive, without vertices, or when point i itself lacks
    // the bit.
    if (!ActiveArrays.Contains(daFlag) || !Defined(daVertex) || !GetFlag(i, bit)) return;
    const auto mask = static_cast<uint8_t>(1u << bit);
    if (UseCells()) {
        const TZynMathVector p = FVertices[static_cast<size_t>(i)];
        // The cells yield the candidates near p. Each is then checked for the bit, for lying below
        // the count and for an exact tolerance match.
        FCells->ForEachNear(p, [&](int32_t j) {
            if (j != i && j < FCount && (FFlags[static_cast<size_t>(j)] & mask) && NearVertex(j, p))
                FGroup.push_back(j);
        });
    } else {
        ScanGroup(i, mask);
    }
    // The group gets v here, before the caller writes point i, because the search needs i's old
    // position.
    for (int32_t j : FGroup) target[static_cast<size_t>(j)] = v;
}

void TZynPrimitivePoints::ScanGroup(int32_t i, uint8_t mask) {
    const TZynMathVector p = FVertices[static_cast<size_t>(i)];
    // A linear pass over every point in use, checking the bit and then the position.
    for (int32_t j = 0; j < FCount; ++j)
        if (j != i && (FFlags[static_cast<size_t>(j)] & mask) && NearVertex(j, p)) FGroup.push_back(j);
}

// A single propagation scans the points; the second one in a row places the flagged points in
// cells, which the store then keeps up to date until something drops them. Cells laid out for
// another tolerance are dropped; while a block is out the points are scanned.
bool TZynPrimitivePoints::UseCells() {
    // Example: when the tolerance changes, the cells go and FScans restarts at 0, so the next
    // propagation scans again.
    if (FCells && FCells->Tolerance() != tolerance) DropCells();
    // While a block is handed out for writing, the positions in the cells may be stale.
    if (BlocksOut()) return false;
    if (FCells) return true;
    // The post-increment makes the first call since the last drop return false (a scan), and the
    // second call build the cells.
    if (FScans++ == 0) return false;
    // Every point is offered to the cells; PlacePoint decides which become members.
    FCells = std::make_unique<detail::TPointCells>(FCount);
    for (int32_t j = 0; j < FCount; ++j) PlacePoint(j);
    return true;
}

// Every write the cells cannot follow comes here, so it also counts as a change.
void TZynPrimitivePoints::DropCells() {
    // The scan counter restarts too, so cells are rebuilt only after two more propagations in a
    // row.
    ++FChanges;
    FCells.reset();
    FScans = 0;
}

// A block goes out for writing: the index of the points no longer holds.
void TZynPrimitivePoints::HandOut(bool& Out) {
    // The caller may write positions or flags directly through the block, which would bypass
    // PlacePoint.
    DropCells();
    Out = true;
}

TZynPrimitivePoints& TZynPrimitivePoints::BeginWrite() {
    // Direct writes bypass PlacePoint, so the cells are dropped on entry and again in EndWrite.
    // FWrites counts nested writers.
    DropCells();
    ++FWrites;
    return *this;
}

void TZynPrimitivePoints::EndWrite() {
    --FWrites;
    DropCells();
}

// Brings point i's place in the cells up to date with its position, flags and index.
void TZynPrimitivePoints::PlacePoint(int32_t i) {
    if (!FCells || i < 0) return;
    // Only these two bits make a point take part in propagation, so only they decide membership.
    constexpr uint8_t kPropagating = (1u << pfWeld) | (1u << pfShareNormal);
    const auto k = static_cast<size_t>(i);
    // A point becomes a member only if it is in use, carries one of the two bits, and has a finite
    // position. Any other point is placed with nullptr.
    const bool member = i < FCount && Defined(daVertex) && Defined(daFlag) && (FFlags[k] & kPropagating) &&
                        FiniteVector(FVertices[k]);
    FCells->Place(i, member ? &FVertices[k] : nullptr);
}

void TZynPrimitivePoints::SetVector(int32_t i, int32_t kind, const TZynMathVector& v) {
    // An index beyond FSize or an undefined block makes this a no-op.
    if (!HasVector(i, kind)) return;
    std::vector<TZynMathVector>& target = *VectorArray(kind);
    if (kind == 0) {
        // Only vertex writes count as changes here. Normal writes propagate to the points that
        // share normals but leave FChanges alone.
        ++FChanges;
        Propagate(i, pfWeld, target, v);
    } else if (kind == 1) Propagate(i, pfShareNormal, target, v);
    // Point i is written last, after Propagate has found its group at the old position.
    target[static_cast<size_t>(i)] = v;
    if (kind == 0 && FCells) {
        // The group moved together: only members that changed cells are placed anew.
        const detail::TPointCells::TKey key = FCells->KeyOf(v);
        PlacePoint(i);
        // A non-finite v makes every member leave the cells, so each one is placed again without a
        // key test.
        const bool finite = FiniteVector(v);
        for (int32_t j : FGroup)
            if (!finite || !FCells->PlacedIn(j, key)) PlacePoint(j);
    }
}

double TZynPrimitivePoints::GetValues(int32_t i, int32_t component, int32_t kind) const {
    // Indices past the reserved room read 0.
    if (i < 0 || i >= FSize) return 0;
    // Kind 3 reads a colour component, 0..3. Kinds 0..2 read a vector component, 0..2. Anything
    // else reads 0.
    if (kind == 3) {
        if (!Defined(daColor) || component < 0 || component > 3) return 0;
        return FColors[static_cast<size_t>(i)][static_cast<size_t>(component)];
    }
    if (!HasVector(i, kind) || component < 0 || component > 2) return 0;
    return Component(GetVector(i, kind), component);
}

void TZynPrimitivePoints::SetValues(int32_t i, int32_t component, int32_t kind, double value) {
    if (i < 0 || i >= FSize) return;
    if (kind == 3) {
        if (Defined(daColor) && component >= 0 && component <= 3)
            FColors[static_cast<size_t>(i)][static_cast<size_t>(component)] = static_cast<float>(value);
        return;
    }
    if (!HasVector(i, kind) || component < 0 || component > 2) return;
    TZynMathVector v = GetVector(i, kind);
    SetComponent(v, component, value);
    // Texture coordinates are written directly: they never propagate, and they do not touch the
    // cells.
    if (kind == 2) FTextures[static_cast<size_t>(i)] = v;
    else SetVector(i, kind, v);
}

// Moves point i by d along its own normal. Example: p = (1,0,0), n = (0,1,0) and d = 2 give
// (1,2,0). Going through SetVector makes welded points follow.
void TZynPrimitivePoints::LiftPoint(int32_t i, double d) {
    if (i < 0 || i >= FSize || !Defined(daVertex) || !Defined(daNormal)) return;
    const TZynMathVector p = FVertices[static_cast<size_t>(i)];
    const TZynMathVector n = FNormals[static_cast<size_t>(i)];
    SetVector(i, 0, {p.x + n.x * d, p.y + n.y * d, p.z + n.z * d});
}

void TZynPrimitivePoints::ScalePoints(double sx, double sy, double sz) {
    if (!Defined(daVertex)) return;
    // Every position moves at once, so the cells are dropped, which also counts a change. The
    // reserved room past the count is left untouched.
    DropCells();
    for (int32_t i = 0; i < FCount; ++i) {
        TZynMathVector& p = FVertices[static_cast<size_t>(i)];
        p = {p.x * sx, p.y * sy, p.z * sz};
    }
}

void TZynPrimitivePoints::MovePoints(double dx, double dy, double dz) {
    if (!Defined(daVertex)) return;
    // Same as ScalePoints: the cells go and only points below FCount move.
    DropCells();
    for (int32_t i = 0; i < FCount; ++i) {
        TZynMathVector& p = FVertices[static_cast<size_t>(i)];
        p = {p.x + dx, p.y + dy, p.z + dz};
    }
}

bool TZynPrimitivePoints::EqualPos(int32_t i, int32_t j) const {
    // Uses the same tolerance test as NearVertex, with no range check on i or j.
    return SamePosition(FVertices[static_cast<size_t>(i)], FVertices[static_cast<size_t>(j)]);
}

bool TZynPrimitivePoints::GetFlag(int32_t i, int32_t bit) const {
    // Bits outside 0..7, points outside the count, or a store without flags all read false.
    if (!Defined(daFlag) || i < 0 || i >= FCount || bit < 0 || bit > 7) return false;
    return (FFlags[static_cast<size_t>(i)] >> bit) & 1u;
}

void TZynPrimitivePoints::SetFlag(int32_t i, int32_t bit, bool value) {
    if (!Defined(daFlag) || i < 0 || i >= FCount || bit < 0 || bit > 7) return;
    uint8_t& f = FFlags[static_cast<size_t>(i)];
    const auto mask = static_cast<uint8_t>(1u << bit);
    f = value ? static_cast<uint8_t>(f | mask) : static_cast<uint8_t>(f & ~mask);
    ++FChanges;
    // The weld and share-normal bits decide cell membership, so the point is placed again.
    PlacePoint(i);
}

uint8_t TZynPrimitivePoints::GetEdgeFlag(int32_t i) const {
    // 255 is also a cleared item's edge flag, so a store without edge flags reads as edges on.
    if (!Defined(daEdgeFlag) || i < 0 || i >= FCount) return 255;
    return FEdgeFlags[static_cast<size_t>(i)];
}

void TZynPrimitivePoints::SetEdgeFlag(int32_t i, uint8_t value) {
    if (Defined(daEdgeFlag) && i >= 0 && i < FCount) FEdgeFlags[static_cast<size_t>(i)] = value;
}

void TZynPrimitivePoints::GetPoint(int32_t i, TZynPointItem* Item) const {
    // Only the defined arrays are written into Item. Its other fields keep whatever they held
    // before.
    if (!Item || i < 0 || i >= FSize) return;
    const auto k = static_cast<size_t>(i);
    if (Defined(daVertex)) Item->Point()->SetAsMathVector(FVertices[k]);
    if (Defined(daNormal)) Item->Normal()->SetAsMathVector(FNormals[k]);
    if (Defined(daTexture)) Item->Texture()->SetAsMathVector(FTextures[k]);
    if (Defined(daColor)) {
        const TZynColorParams& c = FColors[k];
        Item->Color()->SetParams(c[0], c[1], c[2], c[3]);
    }
    // Any nonzero byte reads as an edge flag set; SetPoint stores true as 255.
    if (Defined(daEdgeFlag)) Item->EdgeFlag = FEdgeFlags[k] != 0;
    if (Defined(daFlag)) Item->Flags = FFlags[k];
}

void TZynPrimitivePoints::SetPoint(int32_t i, const TZynPointItem* Item) {
    if (!Item || i < 0 || i >= FSize) return;
    const auto k = static_cast<size_t>(i);
    if (Defined(daVertex)) FVertices[k] = Item->Point()->GetAsMathVector();
    if (Defined(daNormal)) FNormals[k] = Item->Normal()->GetAsMathVector();
    if (Defined(daTexture)) FTextures[k] = Item->Texture()->GetAsMathVector();
    if (Defined(daColor)) FColors[k] = Item->Color()->GetParams();
    if (Defined(daEdgeFlag)) FEdgeFlags[k] = Item->EdgeFlag ? 255 : 0;
    if (Defined(daFlag)) FFlags[k] = Item->Flags;
    ++FChanges;
    PlacePoint(i);
}

void TZynPrimitivePoints::Delete(int32_t i, int32_t n) {
    // i == FCount is accepted but removes nothing. Example: with 10 points, Delete(8, 5) trims n
    // to 2 and leaves 8.
    if (i < 0 || i > FCount || n <= 0) return;
    n = std::min(n, FCount - i);
    DropCells();
    ForEachDefined([&](auto& array) {
        // Shifts the tail down in each defined block. The block sizes stay the same, so the room
        // after the count is kept.
        std::copy(array.begin() + i + n, array.begin() + FCount, array.begin() + i);
    });
    FCount -= n;
}

void TZynPrimitivePoints::ClearArrays(const TZynArrays& Arrays) {
    // Only arrays that are both asked for and defined are touched.
    const TZynArrays set = Arrays * FDefineArrays;
    // Only positions and flags decide cell membership, so only clearing those drops the cells.
    if (set.Contains(daVertex) || set.Contains(daFlag)) DropCells();
    auto fill = [](auto& array) {
        // The whole block is zeroed, including the reserved room past the count.
        std::fill(array.begin(), array.end(), typename std::decay_t<decltype(array)>::value_type{});
    };
    if (set.Contains(daVertex)) fill(FVertices);
    if (set.Contains(daNormal)) fill(FNormals);
    if (set.Contains(daTexture)) fill(FTextures);
    if (set.Contains(daColor)) fill(FColors);
    if (set.Contains(daEdgeFlag)) fill(FEdgeFlags);
    if (set.Contains(daFlag)) fill(FFlags);
}

void TZynPrimitivePoints::BeforeRender(TZynCustomView*) {
    // An array is bound only if it is active, defined and non-empty; its data pointer must stay
    // valid until drawing is done.
    auto active = [this](TZynArray a) { return ActiveArrays.Contains(a) && Defined(a) && FSize > 0; };
    if (active(daNormal)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_DOUBLE, 0, FNormals.data());
    }
    if (active(daTexture)) {
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_DOUBLE, 0, FTextures.data());
    } else {
        // Texturing is switched off when no coordinates are bound, so a texture left enabled
        // earlier is not applied.
        glDisable(GL_TEXTURE_2D);
    }
    if (active(daColor)) {
        glEnableClientState(GL_COLOR_ARRAY);
        // Four float components per colour, matching the four components GetValues reads for kind
        // 3.
        glColorPointer(4, GL_FLOAT, 0, FColors.data());
    }
    if (active(daEdgeFlag)) {
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        glEdgeFlagPointer(0, FEdgeFlags.data());
    }
    if (active(daVertex)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_DOUBLE, 0, FVertices.data());
    }
}

void TZynPrimitivePoints::AfterRender(TZynCustomView*) {
    // All five client arrays are turned off whether or not BeforeRender enabled them.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The current edge flag is reset to true, so later drawing without an edge-flag array shows
    // every edge.
    glEdgeFlag(GL_TRUE);
}

void TZynPrimitivePoints::Assign(TPersistent* Source) {
    // A source of another class or this store itself copies nothing here; only the base assign
    // runs.
    if (auto* source = dynamic_cast<TZynPrimitivePoints*>(Source); source && source != this) {
        SetDefineArrays(source->FDefineArrays);
        ActiveArrays = source->ActiveArrays;
        // Sizes the blocks to the source's room before appending. Each point then passes through
        // one point item, so only arrays both stores define carry over.
        SetSize(source->FSize);
        TZynPointItem item;
        for (int32_t i = 0; i < source->FCount; ++i) {
            source->GetPoint(i, &item);
            Add(&item);
        }
    }
    TZynProperty::Assign(Source);
}

void TZynPrimitivePoints::WriteValues(IZynExchange* Exchange) {
    // Each point in use is written as a "Point" element, which ReadComp reads back one at a time.
    TZynProperty::WriteValues(Exchange);
    TZynPointItem item;
    for (int32_t i = 0; i < FCount; ++i) {
        GetPoint(i, &item);
        item.WriteComp(Exchange, "Point");
    }
}

namespace {

// A point item after Clear: position, normal and texture coordinate (0,0,0), white with alpha 1,
// edge flag set, no flag bits. These are the entries a point takes in an array that becomes
// defined while points are read.
bool ClearedVector(const TZynMathVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// White with alpha 1, as TZynPointItem::Clear sets it.
constexpr TZynColorParams kClearedColor{1, 1, 1, 1};
// Edge flag set, stored as 255 just as SetPoint stores true.
constexpr uint8_t kClearedEdgeFlag = 255;

// The arrays in which Item holds another entry than a cleared item.
TZynArrays ArraysApartFromCleared(const TZynPointItem& Item) {
    // The test is exact. A point read with no N tag gets the read default (0,1,0), which differs
    // from the cleared (0,0,0), so the normal array is included.
    TZynArrays arrays;
    if (!ClearedVector(Item.Point()->GetAsMathVector())) arrays.Include(daVertex);
    if (!ClearedVector(Item.Normal()->GetAsMathVector())) arrays.Include(daNormal);
    if (!ClearedVector(Item.Texture()->GetAsMathVector())) arrays.Include(daTexture);
    if (Item.Color()->GetParams() != kClearedColor) arrays.Include(daColor);
    if (!Item.EdgeFlag) arrays.Include(daEdgeFlag);
    if (Item.Flags != 0) arrays.Include(daFlag);
    return arrays;
}

// Defines the arrays Added, which Points does not define yet, and gives every point it holds a
// cleared item's entry in them.
void DefineCleared(TZynPrimitivePoints& Points, const TZynArrays& Added) {
    // Newly defined blocks are sized afresh here. The fills below give the in-use points the
    // cleared entries, notably white colours and an edge flag of 255, which the zero fill would
    // not produce.
    Points.SetDefineArrays(Points.DefineArrays() + Added);
    const int32_t n = Points.Count();
    // WriteVertices and WritePointFlags hand a block out, which drops the cells before the entries
    // change.
    if (Added.Contains(daVertex)) std::fill_n(Points.WriteVertices().Data(), n, ZEROVEC);
    if (Added.Contains(daNormal)) std::fill_n(Points.Normals(), n, ZEROVEC);
    if (Added.Contains(daTexture)) std::fill_n(Points.Textures(), n, ZEROVEC);
    if (Added.Contains(daColor)) std::fill_n(Points.Colors(), n, kClearedColor);
    if (Added.Contains(daEdgeFlag)) std::fill_n(Points.EdgeFlags(), n, kClearedEdgeFlag);
    if (Added.Contains(daFlag)) std::fill_n(Points.WritePointFlags().Data(), n, uint8_t{0});
}

} // namespace

// The writer writes a cleared item's entry for every array its point set does not define, so an
// element whose entry differs from it there comes from a point set that defined the array: the
// array becomes defined here too, instead of losing the value. Colours are kept to be drawn, so a
// colour array defined here becomes active as well; ActiveArrays stays as it is otherwise.
TObject* TZynPrimitivePoints::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "Point") {
        // One item is created once and reused for every point read.
        if (!FReadItem) FReadItem = std::make_unique<TZynPointItem>();
        FReadItem->Clear();
        FReadItem->ReadValues(Exchange);
        // Example: a store defining vertex, normal and flag reads a point coloured (1,0,0,1). Then
        // added is {daColor}, the colour block becomes defined with every earlier point white, and
        // colours become active.
        if (const TZynArrays added = ArraysApartFromCleared(*FReadItem) - FDefineArrays; !added.Empty()) {
            DefineCleared(*this, added);
            if (added.Contains(daColor)) ActiveArrays.Include(daColor);
        }
        // Appended after any array definitions, so the new point's entries land in every block the
        // item now maps to.
        Add(FReadItem.get());
        return FReadItem.get();
    }
    return TZynProperty::ReadComp(Exchange, Tag);
}

// ---------------------------------------------------------------------------------------------
// TZynPointItem

TZynPointItem::TZynPointItem()
    : FPoint(std::make_unique<TZynVector>()),
      FNormal(std::make_unique<TZynNormal>()),
      FTexture(std::make_unique<TZynVector>()),
      FColor(std::make_unique<TZynColor>()) {
    // The qualified call runs this class's Clear, even if a derived class overrides it.
    TZynPointItem::Clear();
}

TZynPointItem::~TZynPointItem() = default;

// Nil values are ignored, and the others are copied in with Assign, so the item keeps its own
// objects.
void TZynPointItem::SetPoint(TZynVector* Value) { if (Value) FPoint->Assign(Value); }
void TZynPointItem::SetNormal(TZynVector* Value) { if (Value) FNormal->Assign(Value); }
void TZynPointItem::SetTexture(TZynVector* Value) { if (Value) FTexture->Assign(Value); }
void TZynPointItem::SetColor(TZynColor* Value) { if (Value) FColor->Assign(Value); }

// The reference state that ArraysApartFromCleared and DefineCleared compare against; changing it
// changes which arrays a read defines.
void TZynPointItem::Clear() {
    FPoint->SetAsMathVector(ZEROVEC);
    FNormal->SetAsMathVector(ZEROVEC);
    FTexture->SetAsMathVector(ZEROVEC);
    FColor->SetParams(1, 1, 1, 1);
    Flags = 0;
    EdgeFlag = true;
}

void TZynPointItem::WriteValues(IZynExchange* Exchange) {
    Exchange->addtag("P", FPoint->GetAsMathVector(), ZEROVEC);
    Exchange->addtag("T", FTexture->GetAsMathVector(), ZEROVEC);
    // The default written for the normal is (0,1,0), not Clear's (0,0,0), so a cleared normal is
    // always written out explicitly.
    Exchange->addtag("N", FNormal->GetAsMathVector(), TZynMathVector{0, 1, 0});
    persist::WriteBool(Exchange, "E", EdgeFlag, true);
    persist::WriteInt(Exchange, "F", Flags, 0);
    FColor->WriteValues(Exchange);
    TZynProperty::WriteValues(Exchange);
}

void TZynPointItem::ReadValues(IZynExchange* Exchange) {
    // Each default here matches the one WriteValues leaves out, so omitted tags come back
    // unchanged.
    FPoint->SetAsMathVector(Exchange->getvalue("P", ZEROVEC));
    FTexture->SetAsMathVector(Exchange->getvalue("T", ZEROVEC));
    FNormal->SetAsMathVector(Exchange->getvalue("N", TZynMathVector{0, 1, 0}));
    EdgeFlag = persist::ReadBool(Exchange, "E", true);
    // Only the low 8 bits of the stored integer are kept.
    Flags = static_cast<uint8_t>(persist::ReadInt(Exchange, "F", 0));
    FColor->ReadValues(Exchange);
    TZynProperty::ReadValues(Exchange);
}

// ---------------------------------------------------------------------------------------------
// TZynPrimitiveArray

TZynPrimitiveArray::TZynPrimitiveArray(uint32_t AType, TComponent* Holder)
    : FType(AType), FHolder(Holder) {}

// Releases the index storage.
TZynPrimitiveArray::~TZynPrimitiveArray() { SetSize(0); }

void TZynPrimitiveArray::SetSize(int32_t n) {
    // A negative size becomes 0, and the count is clamped to the new size.
    n = std::max(n, 0);
    Fit(FIndices, n);
    FSize = n;
    FCount = std::min(FCount, n);
}

// Grows in the usual steps, all at once, until n more indices fit.
void TZynPrimitiveArray::GrowFor(int32_t n) {
    // Checked before the addition, so the sum cannot overflow.
    if (FCount > INT32_MAX - n) throw std::length_error("too many entries");
    int32_t size = FSize;
    while (size < FCount + n) size = GrownSize(size);
    if (size != FSize) SetSize(size);
}

// Negative counts are ignored; otherwise the size becomes exactly n.
void TZynPrimitiveArray::SetCount(int32_t n) {
    if (n < 0) return;
    SetSize(n);
    FCount = n;
}

int32_t TZynPrimitiveArray::GetIndices(int32_t i) const {
    // Reads up to FSize, so the reserved slots past the count are visible. Anything outside gives
    // -1.
    if (i < 0 || i >= FSize) return -1;
    return FIndices[static_cast<size_t>(i)];
}

void TZynPrimitiveArray::SetIndices(int32_t i, int32_t v) {
    if (i >= 0 && i < FSize) FIndices[static_cast<size_t>(i)] = v;
}

void TZynPrimitiveArray::AddIndex(int32_t v) {
    // Growing first makes room for slot FCount.
    GrowFor(1);
    FIndices[static_cast<size_t>(FCount++)] = v;
}

void TZynPrimitiveArray::AddIndices(const int32_t* v, int32_t Count) {
    if (Count <= 0 || !v) return;
    // A source inside this array's own storage could move when it grows, so a copy is appended
    // instead.
    if (Within(FIndices, v)) {
        // Growing may move the block they lie in: append a copy.
        const std::vector<int32_t> copy(v, v + Count);
        AddIndices(copy.data(), Count);
        return;
    }
    GrowFor(Count);
    std::copy_n(v, Count, FIndices.begin() + FCount);
    FCount += Count;
}

void TZynPrimitiveArray::Insert(int32_t pos, int32_t v) {
    // The position is clamped: Insert(-3, v) puts v first, and with 5 indices Insert(100, v)
    // appends it.
    pos = std::clamp(pos, 0, FCount);
    // Grows before the shift, because copy_backward writes one slot past the current count.
    GrowFor(1);
    std::copy_backward(FIndices.begin() + pos, FIndices.begin() + FCount,
                       FIndices.begin() + FCount + 1);
    FIndices[static_cast<size_t>(pos)] = v;
    ++FCount;
}

void TZynPrimitiveArray::Delete(int32_t pos, int32_t n) {
    // Works in 64 bits, so pos + n cannot overflow. Example: with 10 indices, Delete(-2, 5)
    // removes the first 3, and Delete(8, 5) removes the last 2.
    int64_t start = pos, length = n;
    if (start < 0) {
        length += start;
        start = 0;
    }
    length = std::min<int64_t>(length, FCount - start);
    if (length <= 0) return;
    std::copy(FIndices.begin() + start + length, FIndices.begin() + FCount,
              FIndices.begin() + start);
    FCount -= static_cast<int32_t>(length);
}

void TZynPrimitiveArray::Add(const TZynPrimitiveArray* Array, int32_t Offset) {
    // Only arrays of the same primitive type are merged.
    if (!Array || Array->FType != FType) return;
    // Reading the count first makes a self-append copy each index once. Each source index is read
    // by position after any growth.
    const int32_t n = Array->FCount;  // the source may be this array
    for (int32_t i = 0; i < n; ++i)
        AddIndex(static_cast<int32_t>(static_cast<uint32_t>(Array->FIndices[static_cast<size_t>(i)]) +
                                      static_cast<uint32_t>(Offset)));
}

void TZynPrimitiveArray::ProceedDirectRendering() {
    // The classic GL primitive modes run from GL_POINTS up to GL_POLYGON; an empty array or any
    // other type draws nothing.
    if (FCount <= 0 || FType > GL_POLYGON) return;
    // The int32 indices are handed to GL as unsigned ints.
    glDrawElements(FType, FCount, GL_UNSIGNED_INT, FIndices.data());
}

void TZynPrimitiveArray::Reverse(int32_t from) {
    // Reverses the indices from position from up to the count; a start at or past the count does
    // nothing.
    if (from < FCount) std::reverse(FIndices.begin() + from, FIndices.begin() + FCount);
}

// Flips the winding of every face, so front and back faces change places.
void TZynPrimitiveArray::Invert() {
    auto swap = [this](int32_t a, int32_t b) {
        std::swap(FIndices[static_cast<size_t>(a)], FIndices[static_cast<size_t>(b)]);
    };
    switch (FType) {
    case GL_TRIANGLES:
        // Swapping the first two indices of each triangle reverses it; a trailing partial triangle
        // is left alone.
        for (int32_t t = 0; t < FCount / 3; ++t) swap(3 * t, 3 * t + 1);
        break;
    case GL_TRIANGLE_STRIP:
        // Reversing an even-length strip keeps each triangle's winding. Repeating the last index
        // first shifts the parity: 0 1 2 3 becomes 3 3 2 1 0, whose first triangle is degenerate
        // and whose others are flipped.
        if (FCount % 2 == 0 && FCount > 0) AddIndex(FIndices[static_cast<size_t>(FCount - 1)]);
        Reverse(0);
        break;
    // The centre must stay first, so only the rim is reversed.
    case GL_TRIANGLE_FAN: Reverse(1); break;
    case GL_QUADS:
        if (FCount >= 4)
            for (int32_t q = 0; q < FCount / 4; ++q) swap(4 * q + 1, 4 * q + 3);
        break;
    case GL_QUAD_STRIP:
        // Swapping each pair of the quad strip reverses every quad's order.
        for (int32_t p = 0; p < FCount / 2; ++p) swap(2 * p, 2 * p + 1);
        break;
    case GL_POLYGON: Reverse(0); break;
    default: break;
    }
}

void TZynPrimitiveArray::SetType(uint32_t t) {
    // An empty array may take any type, and setting the current type is a plain relabel.
    if (t == FType || FCount < 1) {
        FType = t;
        return;
    }
    auto in = [](uint32_t v, std::initializer_list<uint32_t> set) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    // The line and polygon modes share one vertex order, so they are only relabelled.
    if (in(t, {GL_LINE_LOOP, GL_LINE_STRIP, GL_POLYGON}) &&
        in(FType, {GL_LINE_LOOP, GL_LINE_STRIP, GL_POLYGON}))
        FType = t;
    if (in(t, {GL_TRIANGLE_STRIP, GL_QUAD_STRIP}) && in(FType, {GL_TRIANGLE_STRIP, GL_QUAD_STRIP}))
        FType = t;
    if (t == GL_TRIANGLES && in(FType, {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP}))
        SwitchToTriangles();
    // Conversions not listed leave the type as it is; for example, GL_POLYGON does not become
    // GL_TRIANGLES.
    if (t == GL_QUADS && in(FType, {GL_TRIANGLE_STRIP, GL_QUAD_STRIP})) SwitchToQuads();
}

// Returns the index count after converting to triangles, or -1 when nothing converts. Examples: a
// strip of 5 gives 3 triangles, so 9; a quad strip of 7 drops to 6 and gives 12; 10 quad indices
// keep 8 and give 12.
int32_t TZynPrimitiveArray::TriangleIndexCount(uint32_t Type, int32_t Count) {
    int64_t n = Count;
    if ((Type == GL_TRIANGLE_STRIP || Type == GL_QUAD_STRIP || Type == GL_TRIANGLE_FAN) && n > 2) {
        if (Type == GL_QUAD_STRIP && n % 2 == 1) --n;
        return CheckedIndexCount(3 * (n - 2));
    }
    if (Type == GL_QUADS && n > 3) return CheckedIndexCount(3 * (n - n % 4) / 2);
    return -1;
}

void TZynPrimitiveArray::SwitchToTriangles() {
    // Counted first: a count past the int32 range raises before anything changes.
    const int32_t count = TriangleIndexCount(FType, FCount);
    if (count < 0) return;
    int32_t n = FCount;
    if (FType == GL_TRIANGLE_STRIP || FType == GL_QUAD_STRIP) {
        if (FType == GL_QUAD_STRIP && n % 2 == 1) --n;
        // The count is at least as large as n for every convertible type, so no source index is
        // lost.
        SetSize(count);  // the storage takes the new count (only lower sources are read)
        int32_t* s = FIndices.data();
        // From the last triangle backwards: triangle i reads s[i..i+2] and writes 3i..3i+2,
        // never below i, so the sources of earlier triangles stay intact.
        for (int32_t i = n - 3; i >= 0; --i) {
            const int32_t a = s[i], b = s[i + 1], c = s[i + 2];
            // Odd triangles take their first two indices swapped, which keeps one winding.
            // Example: strip 0 1 2 3 becomes 0 1 2 2 1 3.
            if (i % 2 == 0) { s[3 * i] = a; s[3 * i + 1] = b; }
            else { s[3 * i] = b; s[3 * i + 1] = a; }
            s[3 * i + 2] = c;
        }
        FCount = count;
        FType = GL_TRIANGLES;
    } else if (FType == GL_QUADS) {
        n -= n % 4;
        SetSize(count);  // the storage takes the new count (only lower sources are read)
        int32_t* s = FIndices.data();
        // Backwards for the same reason as the strip: quad q reads 4q..4q+3 and writes 6q..6q+5.
        // Example: 0 1 2 3 becomes 0 1 3 1 2 3.
        for (int32_t q = n / 4 - 1; q >= 0; --q) {
            const int32_t c = s[4 * q], d = s[4 * q + 1], e = s[4 * q + 2], f = s[4 * q + 3];
            int32_t* o = s + 6 * q;
            o[0] = c; o[1] = d; o[2] = f;
            o[3] = d; o[4] = e; o[5] = f;
        }
        FCount = count;
        FType = GL_TRIANGLES;
    } else {
        SetSize(count);  // the storage takes the new count (only lower sources are read)
        int32_t* s = FIndices.data();
        // The centre is read before any slot is overwritten.
        const int32_t centre = s[0];
        // Triangle i - 1 is built from the rim pair s[i], s[i+1] plus the centre and written at
        // 3(i - 1), never below what it reads. Example: fan 0 1 2 3 becomes 0 1 2 2 3 0.
        for (int32_t i = n - 2; i >= 2; --i) {
            const int32_t a = s[i], b = s[i + 1];
            s[3 * (i - 1)] = a; s[3 * (i - 1) + 1] = b; s[3 * (i - 1) + 2] = centre;
        }
        // Triangle 1 is (s[0], s[1], s[2]) in place.
        FCount = count;
        FType = GL_TRIANGLES;
    }
}

void TZynPrimitiveArray::SwitchToQuads() {
    // Needs at least one full quad, made of 4 strip indices.
    if ((FType != GL_TRIANGLE_STRIP && FType != GL_QUAD_STRIP) || FCount < 4) return;
    // An odd quad strip repeats its last index to become even.
    if (FType == GL_QUAD_STRIP && FCount % 2 == 1) AddIndex(FIndices[static_cast<size_t>(FCount - 1)]);
    const int32_t n = FCount;
    const int32_t quads = (n - 2) / 2;
    const int32_t count = CheckedIndexCount(2 * (int64_t(n) - 2));
    // Only grows; the storage never shrinks here.
    if (count > FSize) SetSize(count);
    int32_t* s = FIndices.data();
    // Backwards, as each quad reads 2k..2k+3 and writes 4k..4k+3. Example: strip 0 1 2 3 4 5
    // becomes 0 1 3 2 2 3 5 4, because the strip's second pair is the quad's far edge in reverse.
    for (int32_t k = quads - 1; k >= 0; --k) {
        const int32_t a = s[2 * k], b = s[2 * k + 1], c = s[2 * k + 2], d = s[2 * k + 3];
        s[4 * k] = a; s[4 * k + 1] = b; s[4 * k + 2] = d; s[4 * k + 3] = c;
    }
    FCount = count;
    FType = GL_QUADS;
}

void TZynPrimitiveArray::Watch(TZynRender* Value) {
    // Asks the holder to be told when Value is freed, so that ReleaseReference can clear the slot.
    if (Value && FHolder) FHolder->FreeNotification(Value);
}

void TZynPrimitiveArray::SetTexture(TZynRender* Value) { Watch(Value); FTexture = Value; }
void TZynPrimitiveArray::SetAttributes(TZynRender* Value) { Watch(Value); FAttributes = Value; }
void TZynPrimitiveArray::SetMaterial(TZynRender* Value) { Watch(Value); FMaterial = Value; }

void TZynPrimitiveArray::ReleaseReference(TComponent* AComponent) {
    // One component may fill several slots; each matching slot is cleared.
    if (!AComponent) return;
    if (FTexture == AComponent) FTexture = nullptr;
    if (FAttributes == AComponent) FAttributes = nullptr;
    if (FMaterial == AComponent) FMaterial = nullptr;
}

void TZynPrimitiveArray::Assign(TPersistent* Source) {
    // Copies the indices, type, enabled state and texture reference. A source of another class
    // copies nothing here.
    if (auto* source = dynamic_cast<TZynPrimitiveArray*>(Source); source && source != this) {
        SetSize(source->FSize);
        std::copy_n(source->FIndices.begin(), source->FCount, FIndices.begin());
        FCount = source->FCount;
        FType = source->FType;
        Enabled = source->Enabled;
        SetTexture(source->FTexture);
    }
    TZynProperty::Assign(Source);
}

void TZynPrimitiveArray::WriteValues(IZynExchange* Exchange) {
    TZynProperty::WriteValues(Exchange);
    persist::WriteInt(Exchange, "Type", static_cast<int32_t>(FType), 0);
    persist::WriteBool(Exchange, "Enabled", Enabled, true);
    persist::WriteBool(Exchange, "Textured", Textured, false);
    Exchange->AddRef("Attributes", FAttributes);
    Exchange->AddRef("Texture", FTexture);
    Exchange->AddRef("Material", FMaterial);
    // The indices in use are written as one text value, with an empty text as its default.
    persist::WriteString(Exchange, "Indices",
                         Exchange->toStr(FIndices.data(), FCount, Variant(int32_t(0))), "");
}

void TZynPrimitiveArray::ReadValues(IZynExchange* Exchange) {
    TZynProperty::ReadValues(Exchange);
    // Type and the flags come from the element. The index text is parsed into indices, which are
    // appended to any the array already holds.
    FType = static_cast<uint32_t>(persist::ReadInt(Exchange, "Type", 0));
    Enabled = persist::ReadBool(Exchange, "Enabled", true);
    Textured = persist::ReadBool(Exchange, "Textured", false);
    // The three references are only registered here; ReadRef resolves the same keys later.
    Exchange->GetRef("Attributes", this);
    Exchange->GetRef("Texture", this);
    Exchange->GetRef("Material", this);
    const std::string text = persist::ReadString(Exchange, "Indices", "");
    size_t start = 0;
    // Splits on commas: "3,1,2" adds 3, 1 and then 2, the last one after the loop. An empty text
    // adds nothing.
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        AddIndex(StrToInt(text.substr(start, comma - start)));
        start = comma + 1;
    }
    if (start < text.size()) AddIndex(StrToInt(text.substr(start)));
}

namespace {
TZynRender* ResolveStateNode(IZynExchange* Exchange, TObject* Holder, const std::string& Key,
                             const std::string& ClassName) {
    // A class name that is not registered yields nullptr, and so does an object that is not a
    // TZynRender.
    TClass cls = GetClass(ClassName);
    if (!cls) return nullptr;
    return dynamic_cast<TZynRender*>(Exchange->GetRefObj(Key, Holder, cls));
}
} // namespace

void TZynPrimitiveArray::ReadRef(IZynExchange* Exchange) {
    // The nodes go through the setters, so each node found is watched for being freed.
    SetAttributes(ResolveStateNode(Exchange, this, "Attributes", "TZynAttributes"));
    SetTexture(ResolveStateNode(Exchange, this, "Texture", "TZynTexture"));
    SetMaterial(ResolveStateNode(Exchange, this, "Material", "TZynMaterial"));
}

// ---------------------------------------------------------------------------------------------
// TZynTextureFlags

TZynTextureFlags::TZynTextureFlags() = default;

TZynTextureFlags::~TZynTextureFlags() = default;

void TZynTextureFlags::SetHolder(TComponent* Value) {
    // The embedded parameter vector follows the same holder.
    TZynProperty::SetHolder(Value);
    FParamVector.SetHolder(Value);
}

void TZynTextureFlags::SetParamVec(TZynVector* Value) {
    // Nil is ignored; the embedded vector is copied into, never replaced.
    if (Value) FParamVector.Assign(Value);
}

void TZynTextureFlags::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TZynTextureFlags*>(Source);
    // For a source of another class nothing changes, and the base assign is skipped as well.
    if (!source) return;
    Mode = source->Mode;
    ShiftY = source->ShiftY;
    ScaleY = source->ScaleY;
    ShiftX = source->ShiftX;
    ScaleX = source->ScaleX;
    FParamVector.Assign(&source->FParamVector);
    TZynProperty::Assign(Source);
}

void TZynTextureFlags::WriteValues(IZynExchange* Exchange) {
    TZynProperty::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "ShiftY", ShiftY, 0);
    persist::WriteFloat(Exchange, "ScaleY", ScaleY, 1);
    persist::WriteFloat(Exchange, "ShiftX", ShiftX, 0);
    persist::WriteFloat(Exchange, "ScaleX", ScaleX, 1);
    // Mode is written by its name from TZynTextureModeStr.
    Exchange->addtag("Mode", static_cast<int32_t>(Mode), TZynTextureModeStr, HighOf(TZynTextureModeStr));
    persist::WriteBool(Exchange, "EnvMapping", EnvMapping, false);
    FParamVector.WriteComp(Exchange, "ParamVector");
}

TObject* TZynTextureFlags::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    // The ParamVector element is read into the embedded vector, which is returned as the object
    // being read.
    if (Tag && Tag->Name == "ParamVector") {
        FParamVector.ReadValues(Exchange);
        return &FParamVector;
    }
    return TZynProperty::ReadComp(Exchange, Tag);
}

void TZynTextureFlags::ReadValues(IZynExchange* Exchange) {
    TZynProperty::ReadValues(Exchange);
    // The current values serve as the defaults, so a missing tag keeps the value already there.
    ShiftY = persist::ReadFloat(Exchange, "ShiftY", ShiftY);
    ScaleY = persist::ReadFloat(Exchange, "ScaleY", ScaleY);
    ShiftX = persist::ReadFloat(Exchange, "ShiftX", ShiftX);
    ScaleX = persist::ReadFloat(Exchange, "ScaleX", ScaleX);
    Mode = static_cast<TZynTextureMode>(
        Exchange->getenums("Mode", TZynTextureModeStr, HighOf(TZynTextureModeStr)));
    EnvMapping = persist::ReadBool(Exchange, "EnvMapping", EnvMapping);
}

} // namespace zyn
