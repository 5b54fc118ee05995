#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <pthread.h>

#include "Zynmath.h"

using namespace zyn;

namespace {

void ExpectVec(const TZynMathVector& v, double x, double y, double z, double eps = 1e-9) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Rotation matrix R = Ry(ry) Rx(rx) Rz(rz) applied to v (the roYXZ order: glRotate about Y,
// then X, then Z, so a vertex is turned about Z first).
TZynMathVector ApplyYXZ(const TZynMathVector& angles, TZynMathVector v) {
    v = ZynMathRotateVec(v, {0, 0, 1}, angles.z);
    v = ZynMathRotateVec(v, {1, 0, 0}, angles.x);
    return ZynMathRotateVec(v, {0, 1, 0}, angles.y);
}

} // namespace

TEST(ZynMath, NormalVectorOfTriangleAndDegenerateCases) {
    TZynMathVector n{7, 7, 7};
    EXPECT_DOUBLE_EQ(ZynMathNormalVector({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, true, n), 1);
    ExpectVec(n, 0, 0, 1);
    // Unnormalised: the length is returned and n keeps it.
    EXPECT_DOUBLE_EQ(ZynMathNormalVector({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, false, n), 6);
    ExpectVec(n, 0, 0, 6);
    for (bool normalize : {false, true}) {
        n = {7, 7, 7};
        EXPECT_EQ(ZynMathNormalVector({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, normalize, n), 0);
        ExpectVec(n, 0, 0, 0, 0);
    }
    // The output may be one of the inputs.
    TZynMathVector p{0, 0, 0};
    ZynMathNormalVector(p, {1, 0, 0}, {1, 1, 0}, true, p);
    ExpectVec(p, 0, 0, 1);
}

TEST(ZynMath, NormalizeLengthAndPlane) {
    TZynMathVector zero = ZEROVEC;
    ZynMathNormalize(zero);
    ExpectVec(zero, 0, 0, 0, 0);
    TZynMathVector v{3, 0, 4};
    ZynMathNormalize(v);
    ExpectVec(v, 0.6, 0, 0.8);
    EXPECT_DOUBLE_EQ(ZynMathVectorDist({1, 1, 1}, {4, 5, 1}), 5);
    ExpectVec(ZynMathVectorInterpolate({0, 2, 4}, {2, 4, 6}), 1, 3, 5);

    const TZynMathVector4d plane = ZynMathPlaneFromPoints({0, 0, 2}, {1, 0, 2}, {1, 1, 2});
    EXPECT_NEAR(plane.z, 1, 1e-12);
    EXPECT_NEAR(plane.w, 2, 1e-12);
    const TZynMathVector4d none = ZynMathPlaneFromPoints({1, 1, 1}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.z, 0);
    EXPECT_EQ(none.w, 0);
}

TEST(ZynMath, CrossProductAndAliasing) {
    TZynMathVector a{1, 0, 0};
    ZynMathCrossProduct(a, {0, 1, 0}, a);
    ExpectVec(a, 0, 0, 1, 0);
    ZynMathVectorAddition(a, a, a);
    ExpectVec(a, 0, 0, 2, 0);
    ZynMathScalarProduct(a, -0.5, a);
    ExpectVec(a, 0, 0, -1, 0);
}

TEST(ZynMath, AxisToAnglesSpecialValues) {
    struct Case {
        TZynMathVector a, b;
        bool flag;
        TZynMathVector expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, true, {0, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}, true, {0, 270, 0}},
        {{0, 0, -1}, {1, 0, 0}, false, {0, -270, 0}},
        {{0, 0, 1}, {-1, 0, 0}, true, {0, 90, 0}},
        {{1, 0, 0}, {0, 1, 0}, true, {90, 0, 0}},
        {{1, 0, 0}, {0, -1, 0}, true, {270, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << "," << c.b.y << "," << c.b.z << " flag "
                                        << c.flag);
        ExpectVec(ZynMathAxisToAngles(c.a, c.b, c.flag), c.expected.x, c.expected.y,
                  c.expected.z);
    }
}

// With flag false and a pitch within +-90 degrees, the triple turns X and Z onto a and b in
// the order roYXZ.
TEST(ZynMath, AxisToAnglesInvertsRotationYXZ) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> angle(-180, 180), pitch(-85, 85);
    for (int i = 0; i < 500; ++i) {
        const TZynMathVector r{pitch(gen), angle(gen), angle(gen)};
        const TZynMathVector a = ApplyYXZ(r, {1, 0, 0});
        const TZynMathVector b = ApplyYXZ(r, {0, 0, 1});
        const TZynMathVector got = ZynMathAxisToAngles(a, b, false);
        const TZynMathVector a2 = ApplyYXZ(got, {1, 0, 0});
        const TZynMathVector b2 = ApplyYXZ(got, {0, 0, 1});
        ExpectVec(a2, a.x, a.y, a.z, 1e-6);
        ExpectVec(b2, b.x, b.y, b.z, 1e-6);
    }
}

TEST(ZynMath, AxisToAnglesStaysFiniteWhenRoundingLeavesTheUnitRange) {
    // w . a slightly above 1 through rounding must not give NaN.
    const TZynMathVector a{1 + 1e-15, 0, 0};
    const TZynMathVector r = ZynMathAxisToAngles(a, {0, 0, 1}, true);
    EXPECT_TRUE(std::isfinite(r.z));
    EXPECT_EQ(r.z, 0);
}

TEST(ZynMath, RotateVec) {
    ExpectVec(ZynMathRotateVec({1, 0, 0}, {0, 0, 1}, 90), 0, 1, 0);
    ExpectVec(ZynMathRotateVec({0, 1, 0}, {1, 0, 0}, 90), 0, 0, 1);
    ExpectVec(ZynMathRotateVec({0, 0, 1}, {0, 1, 0}, 90), 1, 0, 0);
    ExpectVec(ZynMathRotateVec({1, 2, 3}, {0, 0, 1}, 0), 1, 2, 3);
}

TEST(ZynMath, IntLog2) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},   {1, 0},         {2, 1},  {3, 1},
                                                 {1024, 10}, {2147483647, 30}, {-5, 0},
                                                 {INT32_MIN, 0}};
    for (auto [n, expected] : cases) EXPECT_EQ(ZynMathIntLog2(n), expected) << n;
    for (int k = 0; k < 31; ++k) {
        const int32_t p = static_cast<int32_t>(1u << k);
        EXPECT_EQ(ZynMathIntLog2(p), k) << p;
        if (p > 2) {
            EXPECT_EQ(ZynMathIntLog2(p - 1), k - 1) << p - 1;
        }
        if (k < 30) {
            EXPECT_EQ(ZynMathIntLog2(p + (p - 1)), k) << 2 * p - 1;
        }
    }
}

TEST(ZynMath, SortIndirectSmallCases) {
    EXPECT_EQ(SortIndirect({3, 1, 2}), (iArray{1, 2, 0}));
    EXPECT_EQ(SortIndirect({5}), (iArray{0}));
    EXPECT_TRUE(SortIndirect({}).empty());
    EXPECT_EQ(SortIndirect({2, 1}), (iArray{1, 0}));
    EXPECT_EQ(SortIndirect({1, 1}), (iArray{1, 0}));
}

// The order among equal keys is fixed by the partition steps; these were traced by hand.
TEST(ZynMath, QuickSortOrderOfEqualKeys) {
    // keys 1,1,1: mid 1 swapped to the front (1,0,2), i runs to 2, the pivot lands at 2 (2,0,1);
    // then the left pair 2,0 swaps its ends (0,2).
    EXPECT_EQ(SortIndirect({1, 1, 1}), (iArray{0, 2, 1}));
    // keys 2,1,2,1: mid 1 (key 1) to the front: idx 1,0,2,3; i=1: key 2 > 1 stops, j=3: key 1
    // stops; swap -> 1,3,2,0; i advances to 2 (key 2), j retreats to 2; swap itself; j: key 2 >
    // 1 -> j=1; pivot swapped with idx[1] -> 3,1,2,0; right part 2..3 (keys 2,2) -> 2,0 order:
    // mid 2 -> i=3,j=3, no move -> swap idx[3],idx[2] -> 0,2.
    EXPECT_EQ(SortIndirect({2, 1, 2, 1}), (iArray{3, 1, 0, 2}));
}

namespace {

// The partition steps written as plain recursion (right part first), for comparison.
void ReferenceQuickSort(const iArray& keys, iArray& idx, int32_t lo, int32_t hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    std::swap(idx[static_cast<size_t>(mid)], idx[static_cast<size_t>(lo)]);
    auto key = [&](int32_t i) { return keys[static_cast<size_t>(idx[static_cast<size_t>(i)])]; };
    const int32_t pivot = key(lo);
    int32_t i = lo + 1, j = hi;
    if (i < j) {
        do {
            while (key(i) <= pivot && i < j) ++i;
            while (key(j) > pivot && j > i) --j;
            std::swap(idx[static_cast<size_t>(i)], idx[static_cast<size_t>(j)]);
        } while (i < j);
    }
    if (key(j) > pivot) --j;
    std::swap(idx[static_cast<size_t>(j)], idx[static_cast<size_t>(lo)]);
    if (hi - j >= 2) ReferenceQuickSort(keys, idx, j + 1, hi);
    if (j - lo >= 2) ReferenceQuickSort(keys, idx, lo, j - 1);
}

} // namespace

TEST(ZynMath, QuickSortMatchesTheRecursiveStepsIncludingEqualKeys) {
    std::mt19937 gen(11);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + round % 60;
        std::uniform_int_distribution<int32_t> key(0, 1 + round % 7);
        iArray keys(static_cast<size_t>(n));
        for (auto& k : keys) k = key(gen);
        iArray expected(keys.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int32_t>(i);
        ReferenceQuickSort(keys, expected, 0, n - 1);
        ASSERT_EQ(SortIndirect(keys), expected) << "round " << round;
    }
}

TEST(ZynMath, QuickSortSortsAndKeepsAPermutation) {
    std::mt19937 gen(3);
    for (int n : {2, 3, 10, 100, 1000}) {
        for (int range : {2, 10, 1000000}) {
            std::uniform_int_distribution<int32_t> key(-range, range);
            iArray keys(static_cast<size_t>(n));
            for (auto& k : keys) k = key(gen);
            const iArray idx = SortIndirect(keys);
            iArray sorted = idx;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
            for (int i = 1; i < n; ++i)
                ASSERT_LE(keys[static_cast<size_t>(idx[static_cast<size_t>(i - 1)])],
                          keys[static_cast<size_t>(idx[static_cast<size_t>(i)])]);
        }
    }
}

// Equal keys all stay left of the pivot, so every partition leaves an empty right side. The
// sort runs on a thread with a small stack: recursing once per key would overflow it.
TEST(ZynMath, QuickSortOfManyEqualKeysRunsOnASmallStack) {
    struct Job {
        iArray keys = iArray(20000, 42);
        iArray idx;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr,
                             [](void* p) -> void* {
                                 auto* j = static_cast<Job*>(p);
                                 j->idx = SortIndirect(j->keys);
                                 return nullptr;
                             },
                             &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(job.idx.size(), job.keys.size());
    iArray sorted = job.idx;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], static_cast<int32_t>(i));
}

TEST(ZynMath, QuickSortRangeLeavesOutsideUntouched) {
    const iArray keys{9, 8, 7, 6, 5};
    iArray idx{0, 1, 2, 3, 4};
    QuickSort(keys, idx, 1, 3);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[4], 4);
    EXPECT_EQ(keys[static_cast<size_t>(idx[1])], 6);
    EXPECT_EQ(keys[static_cast<size_t>(idx[3])], 8);
}
