#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Xmlparser.h"
#include "Zynprimclasses.h"
#include "support/GLFixture.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"

using namespace zyn;

namespace {

std::vector<std::string> ChildNames(const zyntest::RecordingExchange::Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.Children) names.push_back(c->Name);
    return names;
}

TZynMathVector V(double x, double y, double z) { return {x, y, z}; }

// Equal to the bit.
bool Same(const TZynMathVector& a, const TZynMathVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void ExpectVec(const TZynMathVector& a, const TZynMathVector& b, double eps = 0) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

std::vector<int32_t> IndicesOf(const TZynPrimitiveArray& a) {
    return std::vector<int32_t>(a.Indices(), a.Indices() + a.Count());
}

void Fill(TZynPrimitiveArray& a, const std::vector<int32_t>& indices) {
    for (int32_t i : indices) a.AddIndex(i);
}

// ---------------------------------------------------------------------------------------------
// Point store

TEST(PointStore, StartsEmptyAndGrowsInStepsOf120) {
    TZynPrimitivePoints p;
    EXPECT_EQ(p.Size(), 0);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_TRUE(p.DefineArrays() == (TZynArrays{daVertex, daNormal, daTexture, daFlag}));
    EXPECT_TRUE(p.ActiveArrays == (TZynArrays{daVertex, daNormal, daFlag}));

    for (int i = 0; i < 120; ++i) EXPECT_EQ(p.Add(i, 0, 0), i);
    EXPECT_EQ(p.Size(), 120);
    EXPECT_EQ(p.Add(1, 2, 3), 120);
    EXPECT_EQ(p.Size(), 240);
    EXPECT_EQ(p.Count(), 121);
    ExpectVec(p.GetVector(120, 0), V(1, 2, 3));
    // Fresh flag entries are zero; flags beyond Count are out of reach, vectors below Size not.
    EXPECT_FALSE(p.GetFlag(119, pfWeld));
    p.SetFlag(130, pfWeld, true);
    EXPECT_FALSE(p.GetFlag(130, pfWeld));
    EXPECT_NO_FATAL_FAILURE(p.GetVector(200, 0));
    ExpectVec(p.GetVector(240, 0), ZEROVEC);
    ExpectVec(p.GetVector(0, 3), ZEROVEC);

    p.SetSize(10);
    EXPECT_EQ(p.Count(), 10);
    p.SetSize(-1);
    EXPECT_EQ(p.Size(), 10);
    p.SetCount(4);
    EXPECT_EQ(p.Size(), 4);
    EXPECT_EQ(p.Count(), 4);
}

TEST(PointStore, EntriesBetweenCountAndSizeReadZeroUntilWrittenAndSetSizeOpensThemAll) {
    TZynPrimitivePoints p;
    p.SetDefineArrays({daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag});
    p.Add(1, 2, 3);
    ASSERT_EQ(p.Size(), 120);
    // Past Count: unwritten entries read zero, written ones read back.
    ExpectVec(p.GetVector(50, 1), ZEROVEC);
    EXPECT_EQ(p.GetValues(60, 3, 3), 0);
    p.SetVector(50, 1, V(0, 0, 1));
    p.SetValues(60, 3, 3, 0.5);
    p.SetValues(70, 1, 2, 0.25);
    ExpectVec(p.GetVector(50, 1), V(0, 0, 1));
    EXPECT_EQ(p.GetValues(60, 3, 3), 0.5);
    EXPECT_EQ(p.GetValues(70, 1, 2), 0.25);
    TZynPointItem item;
    p.GetPoint(90, &item);
    ExpectVec(item.Point()->GetAsMathVector(), ZEROVEC);
    EXPECT_EQ(item.Flags, 0);
    EXPECT_FALSE(item.EdgeFlag);
    // Points given up by Delete keep their entries.
    p.Add(4, 5, 6);
    p.Delete(0, 2);
    ExpectVec(p.GetVector(1, 0), V(4, 5, 6));

    // SetSize and SetCount open every entry up to the size for direct writes.
    for (auto resize : {+[](TZynPrimitivePoints& q) { q.SetSize(130); }, +[](TZynPrimitivePoints& q) { q.SetCount(130); }}) {
        TZynPrimitivePoints q;
        q.SetDefineArrays({daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag});
        q.Add(1, 1, 1);
        resize(q);
        q.Vertices()[129] = V(7, 8, 9);
        q.Normals()[129] = V(0, 1, 0);
        q.Textures()[129] = V(1, 0, 0);
        q.Colors()[129] = {1, 1, 1, 1};
        q.EdgeFlags()[129] = 255;
        q.PointFlags()[129] = 1;
        ExpectVec(q.GetVector(129, 0), V(7, 8, 9));
        ExpectVec(q.GetVector(1, 0), ZEROVEC);
    }

    // An array defined later stores the points in use; its other entries read zero.
    TZynPrimitivePoints r;
    r.SetDefineArrays({daVertex});
    r.Add(1, 1, 1);
    r.Add(2, 2, 2);
    r.SetDefineArrays({daVertex, daColor});
    r.Colors()[1] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(r.GetValues(1, 0, 3), 0.5);
    EXPECT_EQ(r.GetValues(100, 0, 3), 0);
}

// Every defined array is one block of Size entries, whatever made the store its size: the last
// entry of every block can be written through the block and read back through the block and
// the accessors.
TEST(PointStore, EveryDefinedBlockHoldsSizeEntries) {
    const TZynArrays all{daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag};
    auto source = [&] {
        auto q = std::make_unique<TZynPrimitivePoints>();
        q->SetDefineArrays(all);
        for (int i = 0; i < 3; ++i) q->Add(i, 0, 0);
        return q;
    };
    const std::vector<TZynMathVector> run(5, V(1, 1, 1));
    const struct {
        const char* what;
        std::function<void(TZynPrimitivePoints&)> make;
    } cases[] = {
        {"one point", [](TZynPrimitivePoints& p) { p.Add(1, 2, 3); }},
        {"a vector set past Count",
         [](TZynPrimitivePoints& p) {
             for (int i = 0; i < 3; ++i) p.Add(i, 0, 0);
             p.SetVector(100, 0, V(9, 9, 9));
         }},
        {"SetSize past the points", [](TZynPrimitivePoints& p) { p.Add(1, 2, 3); p.SetSize(250); }},
        {"SetCount", [](TZynPrimitivePoints& p) { p.SetCount(130); }},
        {"arrays defined after the points",
         [&](TZynPrimitivePoints& p) {
             p.SetDefineArrays({daVertex});
             p.Add(1, 2, 3);
             p.SetDefineArrays(all);
         }},
        {"a run of points", [&](TZynPrimitivePoints& p) { p.AddPoints(run.data(), 5, {1, 1, 1, 1}, 0); }},
        {"another store's points", [&](TZynPrimitivePoints& p) { p.Add(source().get()); }},
        {"a copy", [&](TZynPrimitivePoints& p) { p.Assign(source().get()); }},
        {"a point item", [](TZynPrimitivePoints& p) { TZynPointItem item; p.Add(&item); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynPrimitivePoints p;
        p.SetDefineArrays(all);
        c.make(p);
        ASSERT_GT(p.Size(), 0);
        const int32_t last = p.Size() - 1;
        p.Vertices()[last] = V(4, 5, 6);
        p.Normals()[last] = V(0, 1, 0);
        p.Textures()[last] = V(0.5, 0, 0);
        p.Colors()[last] = {0.25f, 0.5f, 0.75f, 1};
        p.EdgeFlags()[last] = 255;
        p.PointFlags()[last] = 1u << pfWeld;
        const TZynPrimitivePoints& read = p;
        ExpectVec(read.Vertices()[last], V(4, 5, 6));
        ExpectVec(read.Normals()[last], V(0, 1, 0));
        ExpectVec(p.GetVector(last, 2), V(0.5, 0, 0));
        EXPECT_EQ(p.GetValues(last, 2, 3), 0.75);
        EXPECT_EQ(read.PointFlags()[last], 1u << pfWeld);
        TZynPointItem item;
        p.GetPoint(last, &item);
        ExpectVec(item.Point()->GetAsMathVector(), V(4, 5, 6));
        EXPECT_TRUE(item.EdgeFlag);
    }
}

// Appending entries that lie in the store's own blocks: growing moves the blocks, the input is
// copied first (also for a single point, whose vectors are references).
TEST(PointStore, AppendsTakeTheirInputFromTheStoresOwnBlocks) {
    TZynPrimitivePoints p;
    for (int i = 0; i < kZynGrowStep; ++i) p.Add(i, 1, 2);
    ASSERT_EQ(p.Count(), p.Size());
    EXPECT_EQ(p.AddPoints(std::as_const(p).Vertices(), p.Count(), {1, 1, 1, 1}, 0), kZynGrowStep);
    ASSERT_EQ(p.Count(), 2 * kZynGrowStep);
    for (int i = 0; i < 2 * kZynGrowStep; ++i) ExpectVec(p.GetVector(i, 0), V(i % kZynGrowStep, 1, 2));

    p.SetCount(p.Size());
    p.SetVector(0, 1, V(0, 0, 1));
    const TZynPrimitivePoints& read = p;
    const int32_t added = p.Add(read.Vertices()[0], read.Normals()[0], read.Textures()[0]);
    ExpectVec(p.GetVector(added, 0), V(0, 1, 2));
    ExpectVec(p.GetVector(added, 1), V(0, 0, 1));
}

// Every entry of every defined array below Count, with Size, Count and the array sets.
void ExpectSameStore(const TZynPrimitivePoints& a, const TZynPrimitivePoints& b) {
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Size(), b.Size());
    EXPECT_TRUE(a.DefineArrays() == b.DefineArrays());
    for (int32_t i = 0; i < a.Count(); ++i) {
        for (int32_t kind = 0; kind < 3; ++kind)
            ASSERT_TRUE(Same(a.GetVector(i, kind), b.GetVector(i, kind))) << "point " << i << " kind " << kind;
        for (int32_t c = 0; c < 4; ++c) ASSERT_EQ(a.GetValues(i, c, 3), b.GetValues(i, c, 3)) << "point " << i;
        ASSERT_EQ(a.GetEdgeFlag(i), b.GetEdgeFlag(i)) << "point " << i;
        for (int32_t bit = 0; bit < 8; ++bit) ASSERT_EQ(a.GetFlag(i, bit), b.GetFlag(i, bit)) << "point " << i;
    }
}

// An append whose input lies in any of the store's own blocks, made when Count == Size so that
// the append grows the store and its blocks move, gives what appending a copy of the input
// gives (the address sanitizer reports a read of a moved block).
TEST(PointStore, AppendsFromAnyOfTheStoresBlocksGiveWhatACopyGives) {
    // Appends Source's entries to Target; Source is Target itself or a copy of it.
    using TAppend = std::function<void(TZynPrimitivePoints& Target, TZynPrimitivePoints& Source)>;
    const uint8_t weld = static_cast<uint8_t>(1u << pfWeld);
    const struct {
        const char* what;
        TAppend append;
    } cases[] = {
        {"AddPoints of positions",
         [](auto& t, auto& s) { t.AddPoints(std::as_const(s).Vertices() + 3, 100, {1, 1, 1, 1}, 0); }},
        {"AddPoints of normals", [](auto& t, auto& s) { t.AddPoints(s.Normals(), s.Count(), {1, 1, 1, 1}, 0); }},
        {"AddPoints of texture coordinates",
         [&](auto& t, auto& s) { t.AddPoints(s.Textures() + 10, 50, {1, 1, 1, 1}, weld); }},
        {"AddPoints in a point's colour",
         [&](auto& t, auto& s) { t.AddPoints(std::as_const(s).Vertices(), 7, s.Colors()[5], weld); }},
        {"Add of the store", [](auto& t, auto& s) { t.Add(&s); }},
        {"Add of a point's vectors",
         [](auto& t, auto& s) { t.Add(s.Normals()[4], s.Textures()[8], std::as_const(s).Vertices()[9]); }},
    };
    // A store of every array, full: Count == Size.
    auto fill = [](TZynPrimitivePoints& p) {
        p.SetDefineArrays({daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag});
        for (int i = 0; i < kZynGrowStep; ++i) {
            p.Add(V(i, 1, 2), V(0, i, 3), V(4, 5, i));
            for (int32_t k = 0; k < 4; ++k) p.SetValues(i, k, 3, 0.125 * (i % 8) + 0.01 * k);
            p.SetEdgeFlag(i, static_cast<uint8_t>(i % 2 ? 255 : 0));
            p.SetFlag(i, pfShareNormal, i % 3 == 0);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynPrimitivePoints p, expected, source;
        for (TZynPrimitivePoints* store : {&p, &expected, &source}) fill(*store);
        ASSERT_EQ(p.Count(), p.Size());
        c.append(expected, source);
        c.append(p, p);
        ExpectSameStore(p, expected);
    }
}

TEST(PointStore, TheFourAddFormsWriteOnlyDefinedArrays) {
    TZynPrimitivePoints p;
    p.SetDefineArrays({daNormal, daTexture, daColor, daEdgeFlag, daFlag});
    EXPECT_EQ(p.Add(1, 2, 3), -1);  // no vertex array
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.Size(), 120);       // the growth stays

    EXPECT_EQ(p.Add(V(1, 1, 1), V(0, 0, 1), V(0.5, 0.5, 0)), 0);
    EXPECT_EQ(p.Count(), 1);
    ExpectVec(p.GetVector(0, 1), V(0, 0, 1));
    ExpectVec(p.GetVector(0, 0), ZEROVEC);  // undefined array

    TZynPointItem item;
    item.Point()->SetValues(4, 5, 6);
    item.Color()->SetParams(1, 0, 0, 0.5f);
    item.EdgeFlag = false;
    item.Flags = 3;
    p.SetDefineArrays(p.DefineArrays() + TZynArrays{daVertex});
    EXPECT_EQ(p.Add(&item), 1);
    ExpectVec(p.GetVector(1, 0), V(4, 5, 6));
    EXPECT_DOUBLE_EQ(p.GetValues(1, 0, 3), 1.0);
    EXPECT_DOUBLE_EQ(p.GetValues(1, 3, 3), 0.5);
    EXPECT_EQ(p.GetEdgeFlag(1), 0);
    EXPECT_TRUE(p.GetFlag(1, pfShareNormal));
    EXPECT_TRUE(p.GetFlag(1, pfWeld));

    // Appending another store copies what both define, but never flag bytes.
    TZynPrimitivePoints q;
    q.Add(&item);
    EXPECT_EQ(q.Add(&p), 1);
    EXPECT_EQ(q.Count(), 3);
    ExpectVec(q.GetVector(2, 0), V(4, 5, 6));
    EXPECT_FALSE(q.GetFlag(2, pfWeld));
    EXPECT_EQ(q.GetEdgeFlag(2), 255);  // q has no edge-flag array
}

struct WeldCase {
    double second_x;
    bool weld_active;
    bool moves_both;
};

class WeldPropagation : public ::testing::TestWithParam<WeldCase> {};

TEST_P(WeldPropagation, MovesCoincidentWeldedPointsOnlyWithinTolerance) {
    const WeldCase c = GetParam();
    TZynPrimitivePoints p;
    p.Add(0, 0, 0);
    p.Add(c.second_x, 0, 0);
    p.Add(0, 0, 0);  // coincident but not welded
    p.SetFlag(0, pfWeld, true);
    p.SetFlag(1, pfWeld, true);
    if (!c.weld_active) p.ActiveArrays.Exclude(daFlag);
    p.SetVector(0, 0, V(1, 1, 1));
    ExpectVec(p.GetVector(0, 0), V(1, 1, 1));
    ExpectVec(p.GetVector(1, 0), c.moves_both ? V(1, 1, 1) : V(c.second_x, 0, 0));
    ExpectVec(p.GetVector(2, 0), ZEROVEC);
}

INSTANTIATE_TEST_SUITE_P(Points, WeldPropagation,
                         ::testing::Values(WeldCase{0.0005, true, true}, WeldCase{0.002, true, false},
                                           WeldCase{0.001, true, true},  // below the single 0.001
                                           WeldCase{0.0005, false, false}));

TEST(PointStore, SharedNormalsPropagateOnlyAmongFlaggedPoints) {
    TZynPrimitivePoints p;
    for (int i = 0; i < 4; ++i) p.Add(1, 1, 1);
    p.SetFlag(0, pfShareNormal, true);
    p.SetFlag(1, pfShareNormal, true);
    p.SetFlag(3, pfWeld, true);
    p.SetVector(0, 1, V(0, 1, 0));
    ExpectVec(p.GetVector(1, 1), V(0, 1, 0));
    ExpectVec(p.GetVector(2, 1), ZEROVEC);
    ExpectVec(p.GetVector(3, 1), ZEROVEC);

    // Components go through SetVector (propagating); texture components never propagate.
    p.SetFlag(1, pfWeld, true);
    p.SetFlag(0, pfWeld, true);
    p.SetValues(0, 2, 0, 5.0);
    EXPECT_DOUBLE_EQ(p.GetValues(1, 2, 0), 5.0);
    EXPECT_DOUBLE_EQ(p.GetValues(3, 2, 0), 5.0);  // welded too
    EXPECT_DOUBLE_EQ(p.GetValues(2, 2, 0), 1.0);  // coincident, not welded
    p.SetValues(0, 0, 2, 0.25);
    EXPECT_DOUBLE_EQ(p.GetValues(0, 0, 2), 0.25);
    EXPECT_DOUBLE_EQ(p.GetValues(1, 0, 2), 0.0);

    p.LiftPoint(0, 2);  // along its normal (0, 1, 0), welded partner too
    ExpectVec(p.GetVector(0, 0), V(1, 3, 5));
    ExpectVec(p.GetVector(1, 0), V(1, 3, 5));
    ExpectVec(p.GetVector(2, 0), V(1, 1, 1));
}

// Long runs of propagating calls go through the store's cells of flagged points; the cells
// must follow every other change of positions, flags and Count. A plain model of the
// propagation rule (every flagged point at point i's old position gets the vector) runs the
// same random operations, on positions snapped to a grid of 0.0006 so that groups meet,
// touch within tolerance and part again, also across x = 0.004 (a border of the store's cells,
// which are four tolerances wide).
class PropagationModel {
public:
    std::vector<TZynMathVector> v, n;
    std::vector<uint8_t> f;

    void SetVector(int32_t i, int32_t kind, const TZynMathVector& to) {
        const int bit = kind == 0 ? pfWeld : pfShareNormal;
        auto& target = kind == 0 ? v : n;
        if (f[static_cast<size_t>(i)] >> bit & 1) {
            const TZynMathVector p = v[static_cast<size_t>(i)];
            for (size_t j = 0; j < v.size(); ++j)
                if (static_cast<int32_t>(j) != i && (f[j] >> bit & 1) && Near(v[j], p)) target[j] = to;
        }
        target[static_cast<size_t>(i)] = to;
    }

private:
    static bool Near(const TZynMathVector& a, const TZynMathVector& b) {
        const double t = tolerance;
        return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t && std::fabs(a.z - b.z) < t;
    }
};

// Restores the global tolerance a test changes.
struct TKeptTolerance {
    const float saved = tolerance;
    ~TKeptTolerance() { tolerance = saved; }
};

// Positions are written through a position block in one of two ways: through the store's
// write handle, which ends with each write, or through a block taken once and kept across the
// propagations that follow (taken anew after an append that grows the store). The tolerance
// also changes now and then, so that groups form and part without any point moving.
class PropagationFollows : public ::testing::TestWithParam<bool> {};

TEST_P(PropagationFollows, EveryChangeOfPositionsFlagsCountAndTolerance) {
    const bool keptBlock = GetParam();
    const TKeptTolerance keptTolerance;
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    auto place = [&] { return V(0.0024 + pick(6) * 0.0006, pick(3) * 0.0006, pick(2) * 0.0006); };
    TZynPrimitivePoints p;
    PropagationModel m;
    TZynMathVector* block = nullptr;
    auto writePosition = [&](int32_t i, const TZynMathVector& to) {
        if (!keptBlock) {
            p.WriteVertices()[i] = to;
            return;
        }
        if (!block) block = p.Vertices();
        block[i] = to;
    };
    // An appended point keeps the normal and flags its entry held (Delete leaves them behind).
    // An append that grows the store ends the kept block.
    auto add = [&](const TZynMathVector& at) {
        const int32_t size = p.Size();
        const int32_t i = p.Add(at.x, at.y, at.z);
        if (p.Size() != size) block = nullptr;
        m.v.push_back(at);
        m.n.push_back(p.GetVector(i, 1));
        m.f.push_back(static_cast<uint8_t>(p.GetFlag(i, pfShareNormal) | p.GetFlag(i, pfWeld) << 1));
    };
    for (int i = 0; i < 40; ++i) add(place());
    for (int step = 0; step < 4000; ++step) {
        const int32_t i = pick(static_cast<int>(m.v.size()));
        switch (pick(12)) {
        case 0: {
            const int bit = pick(2) == 0 ? pfWeld : pfShareNormal;
            const bool on = pick(3) != 0;
            p.SetFlag(i, bit, on);
            uint8_t& f = m.f[static_cast<size_t>(i)];
            f = on ? static_cast<uint8_t>(f | 1u << bit) : static_cast<uint8_t>(f & ~(1u << bit));
            break;
        }
        case 1: add(place()); break;
        case 2:
            if (m.v.size() > 20) {
                p.Delete(i, 1);
                m.v.erase(m.v.begin() + i);
                m.n.erase(m.n.begin() + i);
                m.f.erase(m.f.begin() + i);
            }
            break;
        case 3: writePosition(i, m.v[static_cast<size_t>(i)] = place()); break;
        case 4: {
            TZynPointItem item;
            p.GetPoint(i, &item);
            item.Point()->SetAsMathVector(place());
            item.Flags = static_cast<uint8_t>(pick(4) << pfShareNormal);
            p.SetPoint(i, &item);
            m.v[static_cast<size_t>(i)] = item.Point()->GetAsMathVector();
            m.n[static_cast<size_t>(i)] = item.Normal()->GetAsMathVector();
            m.f[static_cast<size_t>(i)] = item.Flags;
            break;
        }
        case 5: tolerance = pick(2) == 0 ? keptTolerance.saved : 0.0013f; break;
        default: {
            const int32_t kind = pick(2);
            const TZynMathVector to = kind == 0 ? place() : V(pick(9), 1, 0);
            p.SetVector(i, kind, to);
            m.SetVector(i, kind, to);
            break;
        }
        }
        ASSERT_EQ(p.Count(), static_cast<int32_t>(m.v.size()));
        for (int32_t j = 0; j < p.Count(); ++j) {
            ASSERT_TRUE(Same(p.GetVector(j, 0), m.v[static_cast<size_t>(j)])) << "step " << step << " point " << j;
            ASSERT_TRUE(Same(p.GetVector(j, 1), m.n[static_cast<size_t>(j)])) << "step " << step << " point " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, PropagationFollows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ABlockKept" : "TheWriteHandle"; });

// After two propagations in a row the store indexes its welded points; the third must still
// find every welded point where it lies now, whether it got there through a block taken before
// the index was made or by the tolerance alone. Points 0 and 1 lie at the origin, 2 at (2, 0,
// 0), 3 at the origin without the weld bit, 4 to 7 at 0.0009 from it (apart from it at the
// tolerance of 0.0005 the store starts with, within 0.001).
TEST(PointStore, PropagationFindsThePointsWhereTheyLieNow) {
    const TKeptTolerance kept;
    using TChange = std::function<void(TZynMathVector* positions, uint8_t* flags)>;
    const struct {
        const char* what;
        bool blocksTaken;  // before the indexing propagations
        TChange change;
        std::vector<int32_t> moved;
    } cases[] = {
        {"a point moved through a kept position block", true, [](TZynMathVector* v, uint8_t*) { v[2] = V(0, 0, 0); },
         {0, 1, 2}},
        {"a point welded through a kept flag block", true, [](TZynMathVector*, uint8_t* f) { f[3] |= 1u << pfWeld; },
         {0, 1, 3}},
        {"the tolerance raised", false, [](TZynMathVector*, uint8_t*) { tolerance = 0.001f; }, {0, 1, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tolerance = 0.0005f;
        TZynPrimitivePoints p;
        for (const TZynMathVector& at : {V(0, 0, 0), V(0, 0, 0), V(2, 0, 0), V(0, 0, 0), V(0.0009, 0, 0),
                                         V(-0.0009, 0, 0), V(0, 0.0009, 0), V(0, -0.0009, 0)})
            p.Add(at.x, at.y, at.z);
        for (int32_t i = 0; i < p.Count(); ++i) p.SetFlag(i, pfWeld, i != 3);
        TZynMathVector* positions = c.blocksTaken ? p.Vertices() : nullptr;
        uint8_t* flags = c.blocksTaken ? p.PointFlags() : nullptr;
        for (int round = 0; round < 2; ++round) p.SetVector(0, 0, V(0, 0, 0));
        c.change(positions, flags);
        p.SetVector(0, 0, V(1, 1, 1));
        for (int32_t i = 0; i < p.Count(); ++i) {
            const bool moves = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
            EXPECT_EQ(Same(p.GetVector(i, 0), V(1, 1, 1)), moves) << "point " << i;
        }
    }
}

// A block handed out for writing is out until the store next resizes, whether or not its
// memory moves; the const accessors hand nothing out. Each resize below keeps the memory of
// the blocks in place (none grows).
TEST(PointStore, ABlockIsOutUntilTheStoreNextResizesWhetherOrNotItMoves) {
    const struct {
        const char* what;
        std::function<void(TZynPrimitivePoints&)> resize;
    } cases[] = {
        {"SetSize to its size", [](TZynPrimitivePoints& p) { p.SetSize(p.Size()); }},
        {"SetSize below it", [](TZynPrimitivePoints& p) { p.SetSize(p.Size() - 1); }},
        {"SetCount", [](TZynPrimitivePoints& p) { p.SetCount(p.Count() - 1); }},
        {"SetDefineArrays", [](TZynPrimitivePoints& p) { p.SetDefineArrays(p.DefineArrays()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynPrimitivePoints p;
        for (int i = 0; i < 10; ++i) p.Add(i, 0, 0);
        const TZynPrimitivePoints& read = p;
        read.Vertices();
        read.PointFlags();
        EXPECT_FALSE(p.BlocksOut());
        const TZynMathVector* positions = p.Vertices();
        const uint8_t* flags = p.PointFlags();
        EXPECT_TRUE(p.BlocksOut());
        c.resize(p);
        ASSERT_EQ(read.Vertices(), positions);
        ASSERT_EQ(read.PointFlags(), flags);
        EXPECT_FALSE(p.BlocksOut());
    }
}

TEST(PointStore, AddPointsAppendsWhatThePointByPointFormsGive) {
    const TZynColorParams colour{0.25f, 0.5f, 0.75f, 1.0f};
    const uint8_t weld = static_cast<uint8_t>(1u << pfWeld);
    std::vector<TZynMathVector> run;
    for (int i = 0; i < 130; ++i) run.push_back(V(i % 7, 1, 0));
    // Each store holds 5 points and 3 more whose entries (flags included) stay behind.
    auto prepared = [](const TZynArrays& arrays) {
        auto p = std::make_unique<TZynPrimitivePoints>();
        p->SetDefineArrays(arrays);
        for (int i = 0; i < 8; ++i) {
            p->Add(i, 0, 0);
            p->SetFlag(i, pfShareNormal, i % 2 == 0);
        }
        p->SetCount(5);
        return p;
    };
    for (const TZynArrays& arrays : {TZynArrays{daVertex, daNormal, daColor, daFlag}, TZynArrays{daVertex},
                                     TZynArrays{daVertex, daColor}}) {
        auto bulk = prepared(arrays), single = prepared(arrays);
        EXPECT_EQ(bulk->AddPoints(run.data(), 130, colour, weld), 5);
        for (const TZynMathVector& v : run) {
            const int32_t i = single->Add(v.x, v.y, v.z);
            for (int k = 0; k < 4; ++k) single->SetValues(i, k, 3, colour[static_cast<size_t>(k)]);
            single->SetFlag(i, pfWeld, true);
        }
        ASSERT_EQ(bulk->Count(), single->Count());
        EXPECT_EQ(bulk->Size(), single->Size());
        for (int32_t i = 0; i < bulk->Count(); ++i) {
            ExpectVec(bulk->GetVector(i, 0), single->GetVector(i, 0));
            for (int k = 0; k < 4; ++k) EXPECT_EQ(bulk->GetValues(i, k, 3), single->GetValues(i, k, 3)) << i;
            for (int bit : {pfShareNormal, pfWeld}) EXPECT_EQ(bulk->GetFlag(i, bit), single->GetFlag(i, bit)) << i;
        }
    }

    // Welded points added in bulk move together, also once the store keeps its cells.
    TZynPrimitivePoints p;
    p.AddPoints(run.data(), 130, colour, weld);
    for (int i = 0; i < 2; ++i) p.SetVector(1, 0, V(1, 1, 0));
    p.AddPoints(run.data(), 7, colour, weld);
    p.SetVector(0, 0, V(9, 9, 9));
    for (int32_t i : {7, 126, 130}) ExpectVec(p.GetVector(i, 0), V(9, 9, 9));
    ExpectVec(p.GetVector(131, 0), V(1, 1, 0));

    // Without a vertex array nothing is added, and the store grows as Add grows it.
    TZynPrimitivePoints none;
    none.SetDefineArrays({daNormal});
    EXPECT_EQ(none.AddPoints(run.data(), 130, colour, weld), -1);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Size(), 120);
}

TEST(PointStore, DeleteClearScaleMoveAndPointItems) {
    TZynPrimitivePoints p;
    p.SetDefineArrays(p.DefineArrays() + TZynArrays{daColor});
    for (int i = 0; i < 5; ++i) p.Add(i, 0, 0);
    p.Delete(1, 2);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Size(), 120);
    EXPECT_DOUBLE_EQ(p.GetValues(1, 0, 0), 3);
    p.Delete(2, 10);  // clipped to Count
    EXPECT_EQ(p.Count(), 2);

    p.ScalePoints(2, 1, 1);
    p.MovePoints(0, 1, 0);
    ExpectVec(p.GetVector(1, 0), V(6, 1, 0));

    p.SetValues(0, 1, 3, 0.5);
    p.ClearArrays({daColor});
    EXPECT_DOUBLE_EQ(p.GetValues(0, 1, 3), 0.0);

    TZynPointItem item;
    item.Color()->SetColor(0x0000FF);
    p.GetPoint(1, &item);
    ExpectVec(item.Point()->GetAsMathVector(), V(6, 1, 0));
    EXPECT_EQ(item.Color()->Color(), 0);  // the colour array was cleared
    EXPECT_TRUE(item.EdgeFlag);           // no edge-flag array: the item keeps its value
}

TEST(PointStore, AssignAppendsBehindTheKeptPoints) {
    TZynPrimitivePoints src;
    src.SetDefineArrays({daVertex, daFlag});
    src.ActiveArrays = {daVertex};
    src.Add(7, 7, 7);
    src.SetFlag(0, pfWeld, true);
    TZynPrimitivePoints dst;
    dst.Add(1, 1, 1);
    dst.Assign(&src);
    EXPECT_TRUE(dst.DefineArrays() == (TZynArrays{daVertex, daFlag}));
    EXPECT_TRUE(dst.ActiveArrays == TZynArrays{daVertex});
    ASSERT_EQ(dst.Count(), 2);
    ExpectVec(dst.GetVector(0, 0), V(1, 1, 1));
    ExpectVec(dst.GetVector(1, 0), V(7, 7, 7));
    EXPECT_TRUE(dst.GetFlag(1, pfWeld));
}

// ---------------------------------------------------------------------------------------------
// Client arrays

class ClientArrays : public zyntest::GLFixture {};

TEST_F(ClientArrays, BeforeRenderHandsTheArraysOverUnchangedAndAfterRenderWithdrawsThem) {
    TZynPrimitivePoints p;
    p.SetDefineArrays({daVertex, daNormal, daTexture, daColor, daEdgeFlag, daFlag});
    p.ActiveArrays = {daVertex, daNormal, daTexture, daColor, daEdgeFlag};
    p.Add(1, 2, 3);
    glEdgeFlag(GL_FALSE);
    p.BeforeRender(nullptr);
    struct Client {
        GLenum state, pointer;
        const void* data;
    };
    for (const Client& c : {Client{GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, p.Vertices()},
                            Client{GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, p.Normals()},
                            Client{GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, p.Textures()},
                            Client{GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, p.Colors()},
                            Client{GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, p.EdgeFlags()}}) {
        EXPECT_TRUE(glIsEnabled(c.state)) << c.state;
        void* ptr = nullptr;
        glGetPointerv(c.pointer, &ptr);
        EXPECT_EQ(ptr, c.data) << c.state;
    }
    GLint type = 0, size = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
    EXPECT_EQ(type, GL_DOUBLE);
    EXPECT_EQ(size, 3);
    glGetIntegerv(GL_COLOR_ARRAY_TYPE, &type);
    EXPECT_EQ(type, GL_FLOAT);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    p.AfterRender(nullptr);
    for (GLenum s : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY,
                     GL_EDGE_FLAG_ARRAY})
        EXPECT_FALSE(glIsEnabled(s)) << s;
    GLboolean edge = GL_FALSE;
    glGetBooleanv(GL_EDGE_FLAG, &edge);
    EXPECT_EQ(edge, GL_TRUE);

    // Without daTexture active, texturing is switched off.
    p.ActiveArrays = {daVertex};
    p.BeforeRender(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    p.AfterRender(nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// Primitive arrays

TEST(PrimitiveArray, IndexStorageInsertAndDelete) {
    TZynPrimitiveArray a(GL_TRIANGLES);
    a.AddIndex(4);
    EXPECT_EQ(a.Size(), 120);
    for (int i = 1; i < 121; ++i) a.AddIndex(i);
    EXPECT_EQ(a.Size(), 240);
    EXPECT_EQ(a.GetIndices(240), -1);
    EXPECT_EQ(a.GetIndices(-1), -1);

    // AddIndices appends as AddIndex does, in the same growth steps.
    TZynPrimitiveArray bulk(GL_TRIANGLES);
    std::vector<int32_t> run(250);
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<int32_t>(i * 3);
    bulk.AddIndex(4);
    bulk.AddIndices(run.data(), 0);
    bulk.AddIndices(run.data(), 250);
    EXPECT_EQ(bulk.Size(), 360);
    ASSERT_EQ(bulk.Count(), 251);
    EXPECT_EQ(bulk.GetIndices(0), 4);
    EXPECT_EQ(bulk.GetIndices(250), 747);

    struct Case {
        std::vector<int32_t> start;
        int op;  // 0 insert, 1 delete
        int32_t pos, value;
        std::vector<int32_t> expected;
    };
    for (const Case& c : {Case{{4, 5, 6}, 0, 1, 9, {4, 9, 5, 6}}, Case{{4, 5, 6}, 0, 10, 9, {4, 5, 6, 9}},
                          Case{{4, 5, 6}, 0, -3, 9, {9, 4, 5, 6}}, Case{{1, 2, 3, 4}, 1, -1, 3, {3, 4}},
                          Case{{1, 2, 3, 4}, 1, 2, 9, {1, 2}}, Case{{1, 2, 3, 4}, 1, 5, 1, {1, 2, 3, 4}},
                          Case{{1, 2, 3, 4}, 1, -5, 3, {1, 2, 3, 4}}}) {
        TZynPrimitiveArray b(GL_TRIANGLES);
    Fill(b, c.start);
        if (c.op == 0) b.Insert(c.pos, c.value);
        else b.Delete(c.pos, c.value);
        EXPECT_EQ(IndicesOf(b), c.expected) << c.op << " " << c.pos;
    }
}

TEST(PrimitiveArray, IndicesPastCountReadZeroUntilWrittenAndSetSizeOpensThemAll) {
    TZynPrimitiveArray a(GL_TRIANGLES);
    a.AddIndex(4);
    ASSERT_EQ(a.Size(), 120);
    EXPECT_EQ(a.GetIndices(60), 0);
    a.SetIndices(60, 9);
    EXPECT_EQ(a.GetIndices(60), 9);
    a.AddIndex(5);
    a.Delete(0, 2);
    EXPECT_EQ(a.GetIndices(1), 5);

    for (auto resize : {+[](TZynPrimitiveArray& b) { b.SetSize(130); }, +[](TZynPrimitiveArray& b) { b.SetCount(130); }}) {
        TZynPrimitiveArray b(GL_LINES);
        b.AddIndex(1);
        resize(b);
        b.Indices()[129] = 3;
        EXPECT_EQ(b.GetIndices(129), 3);
    }

    // A copy has the source's size and indices, and keeps its own entries past the source's
    // count.
    TZynPrimitiveArray source(GL_LINES), copy(GL_LINES);
    Fill(source, {1, 2});
    Fill(copy, {7, 8, 9});
    copy.Assign(&source);
    EXPECT_EQ(IndicesOf(copy), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(copy.Size(), 120);
    EXPECT_EQ(copy.GetIndices(2), 9);
    EXPECT_EQ(copy.GetIndices(3), 0);
}

// The index block holds Size indices, and appending indices that lie in it copies them first.
TEST(PrimitiveArray, TheBlockHoldsSizeIndicesAndAppendsMayComeFromIt) {
    const struct {
        const char* what;
        std::function<void(TZynPrimitiveArray&)> make;
    } cases[] = {
        {"one index", [](TZynPrimitiveArray& a) { a.AddIndex(7); }},
        {"a run", [](TZynPrimitiveArray& a) { const int32_t run[] = {1, 2, 3}; a.AddIndices(run, 3); }},
        {"an insertion", [](TZynPrimitiveArray& a) { a.Insert(0, 4); }},
        {"a copy",
         [](TZynPrimitiveArray& a) {
             TZynPrimitiveArray source(GL_LINES);
             Fill(source, {1, 2});
             a.Assign(&source);
         }},
        {"a strip made quads", [](TZynPrimitiveArray& a) { Fill(a, {0, 1, 2, 3, 4}); a.SetType(GL_QUADS); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynPrimitiveArray a(GL_QUAD_STRIP);
        c.make(a);
        ASSERT_GT(a.Size(), 0);
        a.Indices()[a.Size() - 1] = 9;
        EXPECT_EQ(a.GetIndices(a.Size() - 1), 9);
    }

    TZynPrimitiveArray a(GL_POINTS);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < kZynGrowStep; ++i) expected.push_back(i);
    Fill(a, expected);
    ASSERT_EQ(a.Count(), a.Size());
    a.AddIndices(a.Indices(), a.Count());
    const std::vector<int32_t> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(IndicesOf(a), expected);
}

struct Conversion {
    const char* name;
    uint32_t type;
    std::vector<int32_t> indices;
    int op;  // 0 triangles, 1 quads, 2 invert
    uint32_t expected_type;
    std::vector<int32_t> expected;
};

class PrimitiveConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(PrimitiveConversion, RewritesInPlace) {
    const Conversion& c = GetParam();
    // At the tightest storage, and with room to spare: a switch to triangles resizes the
    // storage to the new count either way.
    for (bool tight : {true, false}) {
        SCOPED_TRACE(tight ? "tight" : "roomy");
        TZynPrimitiveArray a(c.type);
        Fill(a, c.indices);
        a.SetSize(tight ? a.Count() : 100);
        if (c.op == 0) a.SwitchToTriangles();
        else if (c.op == 1) a.SwitchToQuads();
        else a.Invert();
        EXPECT_EQ(a.Type(), c.expected_type);
        EXPECT_EQ(IndicesOf(a), c.expected);
        if (c.op == 0 && c.type != c.expected_type) {
            EXPECT_EQ(a.Size(), a.Count());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PrimitiveArray, PrimitiveConversion,
    ::testing::Values(
        Conversion{"strip", GL_TRIANGLE_STRIP, {0, 1, 2, 3, 4}, 0, GL_TRIANGLES, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        Conversion{"quadstrip_odd", GL_QUAD_STRIP, {0, 1, 2, 3, 4}, 0, GL_TRIANGLES, {0, 1, 2, 2, 1, 3}},
        Conversion{"quads6", GL_QUADS, {0, 1, 2, 3, 4, 5}, 0, GL_TRIANGLES, {0, 1, 3, 1, 2, 3}},
        Conversion{"quads8", GL_QUADS, {0, 1, 2, 3, 4, 5, 6, 7}, 0, GL_TRIANGLES,
                   {0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}},
        Conversion{"fan", GL_TRIANGLE_FAN, {0, 1, 2, 3}, 0, GL_TRIANGLES, {0, 1, 2, 2, 3, 0}},
        Conversion{"fan5", GL_TRIANGLE_FAN, {9, 1, 2, 3, 4}, 0, GL_TRIANGLES, {9, 1, 2, 2, 3, 9, 3, 4, 9}},
        Conversion{"short_strip", GL_TRIANGLE_STRIP, {0, 1}, 0, GL_TRIANGLE_STRIP, {0, 1}},
        Conversion{"quadstrip_quads", GL_QUAD_STRIP, {0, 1, 2, 3, 4, 5}, 1, GL_QUADS,
                   {0, 1, 3, 2, 2, 3, 5, 4}},
        Conversion{"quadstrip_padded", GL_QUAD_STRIP, {0, 1, 2, 3, 4}, 1, GL_QUADS, {0, 1, 3, 2, 2, 3, 4, 4}},
        Conversion{"fan_no_quads", GL_TRIANGLE_FAN, {0, 1, 2, 3}, 1, GL_TRIANGLE_FAN, {0, 1, 2, 3}},
        Conversion{"inv_strip_even", GL_TRIANGLE_STRIP, {0, 1, 2, 3}, 2, GL_TRIANGLE_STRIP, {3, 3, 2, 1, 0}},
        Conversion{"inv_strip_odd", GL_TRIANGLE_STRIP, {0, 1, 2}, 2, GL_TRIANGLE_STRIP, {2, 1, 0}},
        Conversion{"inv_triangles", GL_TRIANGLES, {0, 1, 2, 3, 4, 5, 6}, 2, GL_TRIANGLES, {1, 0, 2, 4, 3, 5, 6}},
        Conversion{"inv_fan", GL_TRIANGLE_FAN, {0, 1, 2, 3}, 2, GL_TRIANGLE_FAN, {0, 3, 2, 1}},
        Conversion{"inv_quads", GL_QUADS, {0, 1, 2, 3}, 2, GL_QUADS, {0, 3, 2, 1}},
        Conversion{"inv_quadstrip", GL_QUAD_STRIP, {0, 1, 2, 3, 4}, 2, GL_QUAD_STRIP, {1, 0, 3, 2, 4}},
        Conversion{"inv_polygon", GL_POLYGON, {0, 1, 2}, 2, GL_POLYGON, {2, 1, 0}},
        Conversion{"inv_lines", GL_LINES, {0, 1}, 2, GL_LINES, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrimitiveArray, SetTypeConvertsOrRelabelsOnlyWhereItApplies) {
    TZynPrimitiveArray a(GL_TRIANGLES);
    Fill(a, {0, 1, 2});
    a.SetType(GL_POINTS);
    EXPECT_EQ(a.Type(), static_cast<uint32_t>(GL_TRIANGLES));
    TZynPrimitiveArray empty(GL_TRIANGLES);
    empty.SetType(GL_POINTS);
    EXPECT_EQ(empty.Type(), static_cast<uint32_t>(GL_POINTS));
    TZynPrimitiveArray loop(GL_LINE_LOOP);
    Fill(loop, {0, 1, 2});
    loop.SetType(GL_POLYGON);
    EXPECT_EQ(loop.Type(), static_cast<uint32_t>(GL_POLYGON));
    TZynPrimitiveArray strip(GL_TRIANGLE_STRIP);
    Fill(strip, {0, 1, 2, 3});
    strip.SetType(GL_QUAD_STRIP);
    EXPECT_EQ(IndicesOf(strip), (std::vector<int32_t>{0, 1, 2, 3}));
    strip.SetType(GL_TRIANGLES);
    EXPECT_EQ(IndicesOf(strip), (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    TZynPrimitiveArray qs(GL_TRIANGLE_STRIP);
    Fill(qs, {0, 1, 2, 3});
    qs.SetType(GL_QUADS);
    EXPECT_EQ(IndicesOf(qs), (std::vector<int32_t>{0, 1, 3, 2}));

    // Merging appends offset indices of arrays of the same mode only.
    TZynPrimitiveArray tri(GL_TRIANGLES);
    Fill(tri, {0, 1, 2});
    tri.Add(&tri, 3);
    EXPECT_EQ(IndicesOf(tri), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    tri.Add(&qs, 10);
    EXPECT_EQ(tri.Count(), 6);
}

TEST(PrimitiveArray, AssignCopiesIndicesTypeEnabledAndTextureOnly) {
    TZynPrimitiveArray src(GL_QUADS);
    Fill(src, {3, 2, 1, 0});
    src.Enabled = false;
    src.Textured = true;
    TZynPrimitiveArray dst(GL_POINTS);
    dst.Assign(&src);
    EXPECT_EQ(IndicesOf(dst), IndicesOf(src));
    EXPECT_EQ(dst.Type(), static_cast<uint32_t>(GL_QUADS));
    EXPECT_FALSE(dst.Enabled);
    EXPECT_FALSE(dst.Textured);
}

// ---------------------------------------------------------------------------------------------
// Scene-file values

TEST(PrimitiveArray, IndicesTextRoundTripsAndAppends) {
    zyntest::RecordingExchange out;
    TZynPrimitiveArray a(GL_TRIANGLE_FAN);
    Fill(a, {5, 6, 7});
    a.WriteComp(&out, "Primitive");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    ASSERT_NE(e.Attribute("Indices"), nullptr);
    EXPECT_EQ(*e.Attribute("Indices"), "5,6,7");
    EXPECT_EQ(*e.Attribute("Type"), "6");

    for (const auto& [text, count] : std::vector<std::pair<std::string, int>>{
             {"1,2,3", 3}, {"1,2,", 2}, {"", 0}, {"4", 1}}) {
        zyntest::RecordingExchange::Element in;
        in.Name = "Primitive";
        in.Attributes = {{"Type", "4"}, {"Indices", text}};
        TZynPrimitiveArray b(GL_POINTS);
        zyntest::RecordingExchange ex;
        zyntest::LoadScene(&ex, in, &b);
        EXPECT_EQ(b.Count(), count) << text;
        EXPECT_EQ(b.Type(), static_cast<uint32_t>(GL_TRIANGLES));
    }
}

TEST(PointItem, ReadsMissingKeysAsTheirDefaults) {
    zyntest::RecordingExchange::Element in;
    in.Name = "Point";
    in.Attributes = {{"P", "1,2,3"}};
    TZynPointItem item;
    item.Normal()->SetValues(5, 5, 5);
    item.EdgeFlag = false;
    zyntest::RecordingExchange ex;
    zyntest::LoadScene(&ex, in, &item);
    ExpectVec(item.Point()->GetAsMathVector(), V(1, 2, 3));
    ExpectVec(item.Normal()->GetAsMathVector(), V(0, 1, 0));
    ExpectVec(item.Texture()->GetAsMathVector(), ZEROVEC);
    EXPECT_TRUE(item.EdgeFlag);
    EXPECT_EQ(item.Flags, 0);
    EXPECT_EQ(item.Color()->Color(), 0xFFFFFF);
    EXPECT_FLOAT_EQ(item.Color()->Alpha(), 1.0f);
}

TEST(PointStore, PointsRoundTripThroughPointElements) {
    TZynPrimitivePoints p;
    p.Add(V(1, 2, 3), V(0, 0, 1), V(0.5, 0.25, 0));
    p.Add(V(-1, 0, 0), V(1, 0, 0), V(0, 1, 0));
    p.SetFlag(1, pfWeld, true);
    zyntest::RecordingExchange out;
    p.WriteComp(&out, "Points");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Point", "Point"}));

    TZynPrimitivePoints back;
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, &back);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i)
        for (int kind = 0; kind < 3; ++kind) ExpectVec(back.GetVector(i, kind), p.GetVector(i, kind), 1e-6);
    EXPECT_TRUE(back.GetFlag(1, pfWeld));
    EXPECT_FALSE(back.GetFlag(0, pfWeld));
}

// For an array a point set does not define, the writer writes what a cleared point item holds.
// A point element that carries another value there defines the array: the points read before it
// take the cleared item's entry in it, and writing the points back gives the elements read. A
// colour array defined so is drawn too; no other array becomes active.
TEST(PointStore, AValueOfAnUndefinedArrayDefinesItWhenRead) {
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    // What a cleared item writes, written in full.
    const Attributes cleared{{"P", "0,0,0"}, {"T", "0,0,0"}, {"N", "0,0,0"}, {"E", "true"},
                             {"F", "0"},     {"Color", "00FFFFFF"}, {"Alpha", "1"}};
    struct Case {
        std::string key, value;  // changed in the third of four cleared points; "" drops the key
        TZynArrays defined;      // after reading
    };
    const std::vector<Case> cases{
        {"F", "0", {}},  // cleared points only: nothing defined
        {"P", "1,2,3", {daVertex}},
        {"T", "0.5,0.25,0", {daTexture}},
        {"N", "0,0,1", {daNormal}},
        {"N", "", {daNormal}},  // a missing "N" reads as (0,1,0)
        {"E", "false", {daEdgeFlag}},
        {"F", "2", {daFlag}},
        {"Color", "00000080", {daColor}},
        {"Alpha", "0.5", {daColor}},
    };
    for (const Case& c : cases) {
        const std::string name = c.key + "=" + c.value;
        Attributes changed;
        for (const auto& [key, value] : cleared)
            if (key != c.key) changed.emplace_back(key, value);
            else if (!c.value.empty()) changed.emplace_back(key, c.value);
        zyntest::RecordingExchange::Element points;
        points.Name = "Points";
        for (const Attributes* a : {&cleared, &cleared, const_cast<const Attributes*>(&changed), &cleared}) {
            auto point = std::make_unique<zyntest::RecordingExchange::Element>();
            point->Name = "Point";
            point->Attributes = *a;
            points.Children.push_back(std::move(point));
        }
        TZynPrimitivePoints p;
        p.SetDefineArrays({});
        p.ActiveArrays = {daVertex};
        zyntest::RecordingExchange in;
        zyntest::LoadScene(&in, points, &p);
        ASSERT_EQ(p.Count(), 4) << name;
        EXPECT_TRUE(p.DefineArrays() == c.defined) << name;
        EXPECT_TRUE(p.ActiveArrays == TZynArrays{daVertex} + (c.defined * TZynArrays{daColor})) << name;

        zyntest::RecordingExchange out;
        p.WriteComp(&out, "Points");
        const zyntest::RecordingExchange::Element& back = *out.Root().Children.at(0);
        ASSERT_EQ(back.Children.size(), 4u) << name;
        if (c.value.empty()) changed.insert(changed.begin() + 2, {"N", "0,1,0"});
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(back.Children[i]->Attributes, i == 2 ? changed : cleared) << name << ", point " << i;
    }
}

TEST(TextureFlags, AssignSkipsEnvMappingAndRoundTrips) {
    TZynTextureFlags a, b;
    a.Mode = txLinearZX;
    a.ScaleX = 2;
    a.ShiftY = -1;
    a.EnvMapping = true;
    a.ParamVector()->SetValues(1, 2, 3);
    b.Assign(&a);
    EXPECT_EQ(b.Mode, txLinearZX);
    EXPECT_EQ(b.ScaleX, 2);
    EXPECT_FALSE(b.EnvMapping);
    ExpectVec(b.ParamVector()->GetAsMathVector(), V(1, 2, 3));
    b.Assign(nullptr);
    EXPECT_EQ(b.Mode, txLinearZX);
    // Clear is the property base's: it lets go of the change handler and keeps the values.
    b.OnChange = [](vcl::TObject*) {};
    b.Clear();
    EXPECT_FALSE(b.OnChange.Assigned());
    EXPECT_EQ(b.Mode, txLinearZX);
    EXPECT_EQ(b.ScaleX, 2);

    zyntest::RecordingExchange out;
    a.WriteComp(&out, "TextureFlags");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    EXPECT_EQ(ChildNames(e), std::vector<std::string>{"ParamVector"});
    EXPECT_EQ(*e.Attribute("Mode"), "txLinearZX");
    TZynTextureFlags c;
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, &c);
    EXPECT_EQ(c.Mode, txLinearZX);
    EXPECT_EQ(c.ShiftY, -1);
    EXPECT_TRUE(c.EnvMapping);
    ExpectVec(c.ParamVector()->GetAsMathVector(), V(1, 2, 3));
}

} // namespace
