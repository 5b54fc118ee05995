/*
 * Tests the mesh object and its point table: the build through Init, the list of primitive arrays
 * and their state nodes, rendering and selection names, coincident-point masters, normals, texture
 * coordinates, relief from a bitmap, open edges, merging and splitting, copying and scene-file
 * storage. TestMesh lets each test plug its own point and array builders into InitPoints and
 * InitPrimitives and counts the builds, while CountingNode and SubIdView record renders and
 * selection sub-identifiers. Several tests compare the mesh against a plain reference written out
 * here, such as a pairwise coincidence search or a per-point relief, down to the bit. Storage goes
 * through a recording exchange that keeps written elements in memory and feeds them back to the
 * loader.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Xmlparser.h"
#include "Zynmat.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"
#include "graphics/Bitmap.h"
#include "sysutils/Exceptions.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"

using namespace zyn;

namespace {

// Only the direct children's names, in written order, which is what the store-mode test looks for.
std::vector<std::string> ChildNames(const zyntest::RecordingExchange::Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.Children) names.push_back(c->Name);
    return names;
}

// A tighter default than the extrusion tests use: most values here are exact or the result of one
// normalisation.
void ExpectVec(const TZynMathVector& a, const TZynMathVector& b, double eps = 1e-12) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Copies the array's indices out, so results can be compared as vectors.
std::vector<int32_t> IndicesOf(const TZynPrimitiveArray* a) {
    return std::vector<int32_t>(a->Indices(), a->Indices() + a->Count());
}

// A mesh whose build steps are set by the test.
class TestMesh : public TZynPrimitiveObj {
public:
    using TZynPrimitiveObj::TZynPrimitiveObj;
    // Builders set by the test; either may be empty, and then its step adds nothing.
    std::function<void(TestMesh&)> points, primitives;
    // Counts InitPoints calls, that is how often the mesh was built.
    int builds = 0;
    void InitPoints() override {
        ++builds;
        if (points) points(*this);
    }
    void InitPrimitives() override {
        if (primitives) primitives(*this);
    }
    using TZynPrimitiveObj::DoRender;
};

// A state node that counts how often it is rendered.
class CountingNode : public TZynRender {
public:
    using TZynRender::TZynRender;
    // Counts DoRender calls, so a test sees whether and how often a state node was applied.
    int renders = 0;

protected:
    void DoRender(TZynCustomView*) override { ++renders; }
};

// A view that records the sub-identifiers of the names it hands out.
class SubIdView : public zyntest::TestView {
public:
    using zyntest::TestView::TestView;
    std::vector<int32_t> subIds;
    // Records each sub-identifier, then hands out the same name the base view would.
    int32_t GetNextID(vcl::TObject* Obj, int32_t SubId) override {
        subIds.push_back(SubId);
        return zyntest::TestView::GetNextID(Obj, SubId);
    }
};

// Unit cube from six quads with their own corners, every point welded and sharing normals.
void BuildBox(TZynPrimitiveObj& m, bool weld) {
    // Each face lists its corners counter-clockwise seen from outside, so the face normals point
    // away from the centre.
    static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    // Bit 1 gives y and bit 2 gives z; x is bit 0 xor bit 1, which orders corners 0..3 round the
    // bottom square as (0,0), (1,0), (1,1), (0,1).
    auto corner = [](int c) {
        return TZynMathVector{(c & 1) ^ ((c >> 1) & 1) ? 1.0 : 0.0, (c >> 1) & 1 ? 1.0 : 0.0,
                              (c >> 2) & 1 ? 1.0 : 0.0};
    };
    int32_t quads = m.AddPrimitiveArray(GL_QUADS);
    for (const auto& f : faces)
        for (int c : f) {
            const TZynMathVector p = corner(c);
            // Every face adds its own four points, so each corner exists three times, 24 points in
            // all, centred on the origin by the -0.5 shift.
            const int32_t i = m.Points()->Add(p.x - 0.5, p.y - 0.5, p.z - 0.5);
            // With the weld flag the three copies of a corner count as one point where edges are
            // matched.
            m.Points()->SetFlag(i, pfWeld, weld);
            m.AddIndex(i, quads);
        }
}

class MeshTest : public ::testing::Test {
protected:
    vcl::TComponent owner{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Build protocol and arrays

TEST_F(MeshTest, BuildsOnceAtTheFirstRenderAndAgainAfterAParameterChange) {
    auto* m = new TestMesh(&owner);
    EXPECT_EQ(m->GetPrimitiveCount(), 0);
    EXPECT_EQ(m->Points()->Count(), 0);
    EXPECT_FALSE(m->Inited);
    EXPECT_TRUE(m->AutoCalcNormals);
    EXPECT_EQ(m->StoreMode, smDefault);
    // Counts the OnAfterInit notifications, each of which must name the mesh as sender.
    int afterInit = 0;
    m->OnAfterInit = vcl::TNotifyEvent([&](vcl::TObject* s) {
        EXPECT_EQ(s, m);
        ++afterInit;
    });
    m->points = [](TestMesh& t) { t.Points()->Add(1, 2, 3); };
    m->primitives = [](TestMesh& t) {
        t.AddIndex(0, t.AddPrimitiveArray(GL_POINTS));
        t.StoreMode = smAll;  // set while building: kept
    };
    // Set before Init; after the build, the value assigned inside the build is the one that
    // stands.
    m->StoreMode = smPoints;
    m->Init();
    EXPECT_TRUE(m->Inited);
    EXPECT_EQ(afterInit, 1);
    EXPECT_EQ(m->StoreMode, smAll);
    EXPECT_EQ(m->Points()->Count(), 1);
    // After the build the texture array is defined although no builder asked for it.
    EXPECT_TRUE(m->Points()->Defined(daTexture));
    // A second Init clears points and arrays before the builders run again, so the counts stay at
    // 1 rather than doubling.
    m->Init();  // starts from scratch
    EXPECT_EQ(m->Points()->Count(), 1);
    EXPECT_EQ(m->GetPrimitiveCount(), 1);
}

TEST_F(MeshTest, ArrayListOperationsAndTheirLimits) {
    TZynPrimitiveObj m(&owner);
    m.AddPrimitiveArray(GL_TRIANGLES);
    m.AddPrimitiveArray(GL_QUADS);
    // Without an array number the index goes to array 0 in this mesh.
    m.AddIndex(5);
    EXPECT_EQ(IndicesOf(m.GetPrimitive(0)), std::vector<int32_t>{5});
    m.AddIndex(5, 3);  // no such array: nothing
    EXPECT_EQ(m.GetPrimitive(1)->Count(), 0);
    // A negative array number throws, while one past the end is quietly ignored.
    EXPECT_THROW(m.AddIndex(5, -1), vcl::EListError);
    EXPECT_THROW(m.GetPrimitive(-1), vcl::EListError);
    // Reading past the end gives null, while reading below zero throws.
    EXPECT_EQ(m.GetPrimitive(2), nullptr);
    EXPECT_EQ(m.GetPrimitiveArray(GL_QUADS), m.GetPrimitive(1));
    // Asking for a type no array has appends a new one, so the count grows to 3.
    TZynPrimitiveArray* lines = m.GetPrimitiveArray(GL_LINES);
    EXPECT_EQ(m.GetPrimitiveCount(), 3);
    EXPECT_EQ(lines, m.GetPrimitive(2));
    // A count reaching past the end deletes to the end, leaving only array 0.
    m.DeletePrimitiveArray(1, 5);
    EXPECT_EQ(m.GetPrimitiveCount(), 1);
    EXPECT_EQ(m.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_TRIANGLES));
}

TEST_F(MeshTest, RenderStateReachesEveryArrayAndLaterOnes) {
    TZynPrimitiveObj m(&owner);
    auto* material = new CountingNode(&owner);
    m.AddPrimitiveArray(GL_TRIANGLES);
    m.SetTextured(true);
    m.SetMaterial(material);
    // Added after texture and material were set, this array still gets both, so the object's state
    // applies to later arrays as well.
    m.AddPrimitiveArray(GL_QUADS);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(m.GetPrimitive(i)->Textured);
        EXPECT_EQ(m.GetPrimitive(i)->Material(), material);
    }
    EXPECT_TRUE(m.GetTextured());
    // Turning texturing on activates the point table's texture array, and turning it off
    // deactivates it again.
    EXPECT_TRUE(m.Points()->ActiveArrays.Contains(daTexture));
    m.SetTextured(false);
    EXPECT_FALSE(m.GetPrimitive(1)->Textured);
    EXPECT_FALSE(m.Points()->ActiveArrays.Contains(daTexture));
}

TEST_F(MeshTest, DestroyedStateNodesLeaveEveryArray) {
    TZynPrimitiveObj m(&owner);
    auto* material = new CountingNode(&owner);
    auto* texture = new CountingNode(&owner);
    m.AddPrimitiveArray(GL_TRIANGLES);
    m.SetMaterial(material);
    m.SetMaterial(nullptr);  // the object forgets it, the array keeps its copy
    m.GetPrimitive(0)->SetMaterial(material);
    m.GetPrimitive(0)->SetTexture(texture);  // set on the array alone
    // Freeing a state node removes it from every array that refers to it, whether it came from the
    // object or was set on the array alone.
    material->Free();
    texture->Free();
    EXPECT_EQ(m.GetPrimitive(0)->Material(), nullptr);
    EXPECT_EQ(m.GetPrimitive(0)->Texture(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rendering

class MeshRender : public zyntest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The fixture provides the GL context; the sub-view shares it and records the names it
        // hands out.
        subView = new SubIdView(&owner, &Context());
    }
    SubIdView* subView = nullptr;
};

TEST_F(MeshRender, SelectionPassesNameEachEnabledArrayByItsListPosition) {
    auto* m = new TestMesh(&owner);
    auto* material = new CountingNode(&owner);
    m->points = [](TestMesh& t) {
        t.Points()->Add(-1, -1, 0);
        t.Points()->Add(1, -1, 0);
        t.Points()->Add(0, 1, 0);
    };
    m->primitives = [&](TestMesh& t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t a = t.AddPrimitiveArray(GL_TRIANGLES);
            for (int i = 0; i < 3; ++i) t.AddIndex(i, a);
        }
        // Array 1 is disabled and array 2 has its own material, so the selection pass should name
        // only arrays 0 and 2.
        t.GetPrimitive(1)->Enabled = false;
        t.GetPrimitive(2)->SetMaterial(material);
    };
    subView->DrawMode = dmSelection;
    m->Render(subView);
    EXPECT_EQ(m->builds, 1);
    // The first name, -1, comes before the arrays; then each enabled array is named by its
    // position in the list, so the disabled one leaves a gap at 1.
    EXPECT_EQ(subView->subIds, (std::vector<int32_t>{-1, 0, 2}));
    // The array's material is applied once per pass.
    EXPECT_EQ(material->renders, 1);
    subView->subIds.clear();
    subView->DrawMode = dmWindow;
    // A window pass after the selection pass neither rebuilds the mesh nor asks for names, but
    // still applies the material.
    m->Render(subView);
    EXPECT_EQ(m->builds, 1);
    EXPECT_TRUE(subView->subIds.empty());
    EXPECT_EQ(material->renders, 2);
    EXPECT_NE(Centre(), (zyntest::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint depth = 0;
    // The name stack must be back at depth 0, so every name pushed was popped again.
    glGetIntegerv(GL_NAME_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

TEST_F(MeshRender, EachArrayDrawsWithItsOwnMaterialUntilThatIsFreed) {
    SetLastRenderedMaterial(nullptr);
    glEnable(GL_LIGHTING);  // no light: the emission shows
    auto* red = new TZynMaterial(&owner);
    auto* green = new TZynMaterial(&owner);
    // 0x0000FF shows as red and 0x00FF00 as green: red sits in the low byte.
    red->ColorEmission()->SetColor(0x0000FF);
    green->ColorEmission()->SetColor(0x00FF00);
    TZynPrimitiveObj* m = new TZynPrimitiveObj(&owner);
    // Each pair adds a point and its neighbour one to the right, so points 2k and 2k + 1 sit at x
    // and x + 1 at each of the four corners.
    for (auto [x, y] : {std::pair{-1.0, -1.0}, {0.0, -1.0}, {0.0, 1.0}, {-1.0, 1.0}}) {
        m->Points()->Add(x, y, 0);
        m->Points()->Add(x + 1, y, 0);
    }
    for (int half = 0; half < 2; ++half) {
        const int32_t a = m->AddPrimitiveArray(GL_QUADS);
        // Even points give the left quad from x = -1 to 0, odd points the right one from 0 to 1.
        for (int corner : {0, 2, 4, 6}) m->AddIndex(corner + half, a);
        m->GetPrimitive(a)->SetMaterial(half ? green : red);
    }
    // Marked as built, so Render draws these hand-made arrays without running a build first.
    m->Inited = true;
    m->Render(view);
    // Sampled in the middle of the left and the right half.
    const zyntest::Rgba left = Pixel(16, 32), right = Pixel(48, 32);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 60);
    EXPECT_GT(right.g, 200);
    EXPECT_LT(right.r, 60);

    green->Free();
    // Freeing green clears array 1's material; the next render must still draw array 0 in red.
    EXPECT_EQ(m->GetPrimitive(1)->Material(), nullptr);
    ResetFrame();
    m->Render(view);  // draws on without it
    EXPECT_GT(Pixel(16, 32).r, 200);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// Coincident points

// The lowest-numbered earlier flagged point at the same position, by comparing all pairs.
int32_t BruteMatch(const TZynPrimitivePoints& p, int32_t i, int32_t bit) {
    // Reference search in O(i): the lowest-numbered earlier flagged point that EqualPos calls
    // coincident.
    for (int32_t j = 0; j < i; ++j)
        if (p.GetFlag(j, bit) && p.EqualPos(i, j)) return j;
    return -1;
}

TEST_F(MeshTest, MastersFindEveryCoincidentPairWhateverTheLayout) {
    const double tol = tolerance;
    // A fixed seed keeps every run on the same layout.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_real_distribution<double> jitter(-0.9 * tol, 0.9 * tol);
    for (int round = 0; round < 4; ++round) {
        TZynPrimitiveObj m(&owner);
        // Points clustered on a coarse lattice near multiples of the hashing cells, so that
        // near neighbours straddle cell borders, plus exact duplicates, unflagged points and a
        // large class (300 points within 1e-12 of a lattice point, straddling cells too).
        const double base = 3 * tol * round + 1.5 * tol * (round % 2), tiny = 1e-12 / tol;
        for (int i = 0; i < 300; ++i) {
            const int32_t k = m.Points()->Add(base + tiny * jitter(rng), 3 * tol + tiny * jitter(rng), 0);
            m.Points()->SetFlag(k, pfWeld, true);
        }
        // Lattice steps of 1.5 tolerances in x and 3 in y, plus jitter; each point with i % 7 == 3
        // is unflagged, and only odd points get a z offset.
        for (int i = 0; i < 1500; ++i) {
            const int32_t k = m.Points()->Add(3 * tol * round + cell(rng) * 1.5 * tol + jitter(rng),
                                              cell(rng) * 3 * tol + jitter(rng), jitter(rng) * (i % 2));
            m.Points()->SetFlag(k, pfWeld, i % 7 != 3);
        }
        // Exact copies of points 0, 3, up to 597, all flagged.
        for (int i = 0; i < 200; ++i) {
            const TZynMathVector p = m.Points()->GetVector(i * 3, 0);
            m.Points()->SetFlag(m.Points()->Add(p.x, p.y, p.z), pfWeld, true);
        }
        iArray masters;
        m.CalcMaster(pfWeld, masters);
        ASSERT_EQ(masters.size(), static_cast<size_t>(m.Points()->Count()));
        for (int32_t i = 0; i < m.Points()->Count(); ++i) {
            const int32_t master = masters[i];
            // A master is its own master, so one lookup reaches the group's representative.
            ASSERT_EQ(masters[master], master) << i;  // idempotent
            const int32_t match = m.Points()->GetFlag(i, pfWeld) ? BruteMatch(*m.Points(), i, pfWeld) : -1;
            // An unflagged or unmatched point is its own master; a matched one shares the master
            // of its lowest earlier match.
            if (match < 0) EXPECT_EQ(master, i) << i;
            else EXPECT_EQ(master, masters[match]) << i;
        }
    }
}

// Every master follows the rule checked pair by pair: a flagged point takes the master of the
// lowest-numbered earlier flagged point at its position, or is its own.
void ExpectMastersOfTheRule(const TZynPrimitiveObj& m, const char* layout) {
    iArray masters;
    m.CalcMaster(pfWeld, masters);
    ASSERT_EQ(masters.size(), static_cast<size_t>(m.Points()->Count())) << layout;
    for (int32_t i = 0; i < m.Points()->Count(); ++i) {
        const int32_t match = m.Points()->GetFlag(i, pfWeld) ? BruteMatch(*m.Points(), i, pfWeld) : -1;
        ASSERT_EQ(masters[i], match < 0 ? i : masters[match]) << layout << ", point " << i;
    }
}

// Layouts that take the search's other paths: clusters spread over a box wide enough for many
// buckets of the sort (their borders cut through clusters as cells do), the same with points so
// far away that the box's cells cannot be numbered, and two large classes a tolerance and a half
// apart within one cell, numbered alternately, with a third class overlapping both.
TEST_F(MeshTest, MastersFollowThePairwiseRuleInWideAndCrowdedLayouts) {
    const double tol = tolerance;
    enum Layout { kWide, kTooLargeToNumber, kCrowded };
    for (Layout layout : {kWide, kTooLargeToNumber, kCrowded}) {
        const char* name = layout == kWide ? "wide" : layout == kTooLargeToNumber ? "too large to number" : "crowded";
        // Each layout draws from its own seed.
        std::mt19937 rng(13 + layout);
        std::uniform_int_distribution<int> lattice(0, 40);
        std::uniform_real_distribution<double> jitter(-0.9 * tol, 0.9 * tol);
        TZynPrimitiveObj m(&owner);
        TZynPrimitivePoints* p = m.Points();
        auto add = [&](double x, double y, double z, bool flagged) { p->SetFlag(p->Add(x, y, z), pfWeld, flagged); };
        if (layout == kCrowded) {
            for (int i = 0; i < 900; ++i) {
                // The three classes sit at x = 0.25, 1 and 1.75 tolerances: the middle one is 0.75
                // from both outer ones, which are 1.5 apart; each point with i % 11 == 0 is
                // unflagged.
                const double x = i % 3 == 0 ? 0.25 * tol : i % 3 == 1 ? 1.75 * tol : tol;
                add(x + jitter(rng) * 0.1, 0.5 * tol + jitter(rng) * 0.1, 0, i % 11 != 0);
            }
        } else {
            // Cluster centres on cell borders (multiples of two tolerances) and between them.
            for (int i = 0; i < 3000; ++i)
                add(lattice(rng) * 25 * tol + jitter(rng), lattice(rng) * 2 * tol + (i % 2) * tol + jitter(rng),
                    lattice(rng) * 7 * tol + jitter(rng) * (i % 3), i % 9 != 4);
            // Exact flagged copies of every seventh of the first 2100 points.
            for (int i = 0; i < 300; ++i) {
                const TZynMathVector q = p->GetVector(i * 7, 0);
                add(q.x, q.y, q.z, true);
            }
            if (layout == kTooLargeToNumber) {
                // Coordinates of ±1e12 stretch the box beyond what its cells can number; the two
                // points at (1e12,0,0) must still pair.
                add(1e12, 0, 0, true);
                add(-1e12, 1, 0, true);
                add(1e12, 0, 0, true);
            }
        }
        ExpectMastersOfTheRule(m, name);
    }
}

TEST_F(MeshTest, MastersOfFewFlaggedOrUnusualPointsAreThemselves) {
    TZynPrimitiveObj m(&owner);
    m.Points()->Add(0, 0, 0);
    m.Points()->Add(0, 0, 0);
    m.Points()->Add(NAN, 0, 0);
    m.Points()->Add(NAN, 0, 0);
    m.Points()->Add(1e308, -1e308, 0);
    m.Points()->Add(1e308, -1e308, 0);
    iArray masters;
    m.CalcMaster(pfWeld, masters);
    // No point is flagged, so even the coincident pair 0 and 1 stays apart.
    EXPECT_EQ(masters, (iArray{0, 1, 2, 3, 4, 5}));
    m.Points()->SetFlag(0, pfWeld, true);
    m.CalcMaster(pfWeld, masters);
    // With only point 0 flagged, point 1 has no flagged partner.
    EXPECT_EQ(masters, (iArray{0, 1, 2, 3, 4, 5}));
    for (int i = 1; i < 6; ++i) m.Points()->SetFlag(i, pfWeld, true);
    m.CalcMaster(pfWeld, masters);
    // With all flagged, 1 joins 0 and 5 joins 4, but the NaN points never compare equal and stay
    // their own.
    EXPECT_EQ(masters, (iArray{0, 0, 2, 3, 4, 4}));
}

// ---------------------------------------------------------------------------------------------
// Normals

TEST_F(MeshTest, SharedNormalsAverageTheFacesAndUnsharedOnesKeepTheirOwn) {
    for (bool share : {true, false}) {
        TZynPrimitiveObj m(&owner);
        TZynPrimitivePoints* p = m.Points();
        // Two triangles meeting at the origin, one in the xy plane, one in the xz plane.
        p->Add(0, 0, 0); p->Add(1, 0, 0); p->Add(0, 1, 0);
        // The second triangle winds (0,0,0), (0,0,1), (1,0,0), giving (0,0,1)×(1,0,0) = (0,1,0),
        // while the first gives (0,0,1).
        p->Add(0, 0, 0); p->Add(0, 0, 1); p->Add(1, 0, 0);
        p->SetFlag(0, pfShareNormal, share);
        p->SetFlag(3, pfShareNormal, share);
        const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
        for (int i = 0; i < 6; ++i) m.AddIndex(i, a);
        p->Add(5, 5, 5);  // used by nothing
        m.CalcNormals();
        const TZynMathVector n0 = p->GetVector(0, 1), n3 = p->GetVector(3, 1);
        // Shared, the two face normals add to (0,1,1), normalised to (0, r, r) with r = √0.5.
        const double r = std::sqrt(0.5);
        if (share) {
            ExpectVec(n0, {0, r, r});
            ExpectVec(n3, {0, r, r});
        } else {
            ExpectVec(n0, {0, 0, 1});
            ExpectVec(n3, {0, 1, 0});
        }
        // A point that no face uses gets the fallback normal (0,0,1).
        ExpectVec(p->GetVector(6, 1), {0, 0, 1});
        EXPECT_TRUE(p->ActiveArrays.Contains(daFlag));  // restored
    }
}

// Large meshes sum their normals in passes over blocks of triangles. Their normals must keep
// every bit of the plain sum: each normal the sum of its faces in triangle order, then
// normalised. The mesh has scattered corners, more points than a cache holds and more triangles
// than one block, bad indices, a disabled array and, in one round, coincident points that share
// their normals.
TEST_F(MeshTest, LargeMeshesGetTheNormalsOfThePlainSumBitForBit) {
    for (bool share : {false, true}) {
        TZynPrimitiveObj m(&owner);
        TZynPrimitivePoints* p = m.Points();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-1, 1);
        const int32_t n = 40000;
        for (int32_t i = 0; i < n; ++i) {
            // In the sharing round every fifth point copies the position of the point three before
            // it, so coincident pairs exist; the share flag is on except where i % 3 == 0.
            const int32_t k = i % 5 == 4 && share ? p->Add(p->GetVector(i - 3, 0), {}, {}) : p->Add(u(rng), u(rng), u(rng));
            p->SetFlag(k, pfShareNormal, share && i % 3 != 0);
        }
        std::uniform_int_distribution<int32_t> corner(0, n - 1);
        for (int32_t faces : {150000, 2000, 500}) {
            const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
            // Where c % 9999 == 5 the index is n + c % 3, past the last point, so that triangle
            // must be skipped.
            for (int32_t c = 0; c < 3 * faces; ++c) m.AddIndex(c % 9999 == 5 ? n + c % 3 : corner(rng), a);
        }
        // The third array, of 500 faces, is disabled and must add nothing.
        m.GetPrimitive(2)->Enabled = false;

        iArray masters;
        m.CalcMaster(pfShareNormal, masters);
        int32_t merged = 0;
        for (int32_t i = 0; i < n; ++i) merged += masters[i] != i;
        // Merged points occur exactly when sharing is on.
        ASSERT_EQ(share, merged > 0);
        std::vector<TZynMathVector> sum(n);
        // The reference sums over arrays 0 and 1 only, the enabled ones.
        for (int32_t a = 0; a < 2; ++a) {
            const TZynPrimitiveArray* array = m.GetPrimitive(a);
            for (int32_t t = 0; t + 2 < array->Count(); t += 3) {
                const int32_t* c = array->Indices() + t;
                // A triangle with any index past the end contributes to no point.
                if (std::max({c[0], c[1], c[2]}) >= n) continue;
                TZynMathVector f;
                ZynMathNormalVector(p->GetVector(c[0], 0), p->GetVector(c[1], 0), p->GetVector(c[2], 0), true, f);
                for (int k = 0; k < 3; ++k) {
                    // Each corner adds to its master's sum, so coincident sharing points build one
                    // total in triangle order.
                    TZynMathVector& s = sum[masters[c[k]]];
                    s = {s.x + f.x, s.y + f.y, s.z + f.z};
                }
            }
        }
        for (int32_t j = 0; j < n; ++j) {
            TZynMathVector v = sum[masters[j]];
            // A zero sum, as for an unused point, falls back to (0,0,1) before normalising.
            if (v.x == 0 && v.y == 0 && v.z == 0) v = {0, 0, 1};
            ZynMathNormalize(v);
            sum[j] = v;
        }

        m.CalcNormals();
        // memcmp compares the bits, so even a different order of additions would show up as a
        // failure.
        ASSERT_EQ(0, std::memcmp(sum.data(), p->Normals(), sizeof(TZynMathVector) * n)) << share;
    }
}

struct NormalCase {
    const char* name;
    uint32_t type;
    std::vector<int32_t> indices;
    std::vector<TZynMathVector> expected;  // normals of points 0..3
};

class NormalsPerMode : public ::testing::TestWithParam<NormalCase> {};

TEST_P(NormalsPerMode, FollowTheFacesOfEachMode) {
    const NormalCase& c = GetParam();
    vcl::TComponent owner(nullptr);
    TZynPrimitiveObj m(&owner);
    // A unit square in the xy plane, counter-clockwise seen from +z, and a point on top of 2.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) m.Points()->Add(x, y, 0);
    // Point 4 coincides with point 2, letting one strip start with a triangle of no area.
    m.Points()->Add(1, 1, 0);
    const int32_t a = m.AddPrimitiveArray(c.type);
    for (int32_t i : c.indices) m.AddIndex(i, a);
    m.CalcNormals();
    // Only the listed points are checked against the expected normals.
    for (size_t i = 0; i < c.expected.size(); ++i) ExpectVec(m.Points()->GetVector(static_cast<int32_t>(i), 1), c.expected[i]);
}

const TZynMathVector kUp{0, 0, 1};
// Lines have no faces, so their points fall back to up; the reversed triangle winds clockwise from
// +z and faces down, while point 3, unused there, stays up.
INSTANTIATE_TEST_SUITE_P(
    Mesh, NormalsPerMode,
    ::testing::Values(NormalCase{"quads", GL_QUADS, {0, 1, 2, 3}, {kUp, kUp, kUp, kUp}},
                      NormalCase{"fan", GL_TRIANGLE_FAN, {0, 1, 2, 3}, {kUp, kUp, kUp, kUp}},
                      NormalCase{"polygon", GL_POLYGON, {0, 1, 2, 3}, {kUp, kUp, kUp, kUp}},
                      NormalCase{"strip", GL_TRIANGLE_STRIP, {0, 1, 3, 2}, {kUp, kUp, kUp, kUp}},
                      // The degenerate first triangle (points 2 and 4 coincide) adds nothing.
                      NormalCase{"degenerate_strip", GL_TRIANGLE_STRIP, {2, 4, 1, 0}, {kUp, {0, 0, 1}, kUp, kUp}},
                      NormalCase{"quad_strip", GL_QUAD_STRIP, {3, 0, 2, 1}, {kUp, kUp, kUp, kUp}},
                      NormalCase{"lines", GL_LINES, {0, 1, 2, 3}, {kUp, kUp, kUp, kUp}},
                      NormalCase{"reversed", GL_TRIANGLES, {0, 2, 1}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, kUp}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Texture coordinates

TEST_F(MeshTest, TextureModesComputeFromPositions) {
    TZynPrimitiveObj m(&owner);
    // Texture (7,7,7) marks coordinates that no mode has touched.
    m.Points()->Add(TZynMathVector{0.5, 0.25, 0}, {}, TZynMathVector{7, 7, 7});
    TZynTextureFlags* f = m.TextureFlags();
    m.CalcTexture();
    ExpectVec(m.Points()->GetVector(0, 2), {7, 7, 7});  // txStandard leaves them
    f->Mode = txLinearXY;
    f->ScaleX = 2;
    f->ShiftX = 1;
    // Linear XY: u = x·ScaleX + ShiftX = 0.5·2 + 1 = 2, and v = y = 0.25.
    m.CalcTexture();
    ExpectVec(m.Points()->GetVector(0, 2), {2, 0.25, 0});
    f->Mode = txLinearZX;
    // Linear ZX takes u from z, 0·2 + 1 = 1, and v from x, 0.5; CalcTexturePoint recomputes this
    // one point only.
    m.CalcTexturePoint(0);
    ExpectVec(m.Points()->GetVector(0, 2), {1, 0.5, 0});
    f->Mode = txSphereZ;
    f->ScaleX = 1;
    f->ShiftX = 0;
    f->ParamVector()->SetValues(0.5, 0.25, 1);
    // Sphere mode, with ScaleX and ShiftX back at 1 and 0 and the parameter vector set.
    m.CalcTexturePoint(0);
    ExpectVec(m.Points()->GetVector(0, 2), {1, 0, 0});
    m.CalcTexturePoint(1);  // outside Count: nothing
}

// ---------------------------------------------------------------------------------------------
// Relief

TEST_F(MeshTest, ReliefLiftsByBrightnessAlongTheNormals) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) bmp.PutPixel(x, y, x == 1 ? 0xFFFFFF : 0);
    TZynPrimitiveObj m(&owner);
    m.AutoCalcNormals = false;
    // u = 1.25 samples column round(5) - 4 = 1, the white one; u = 0.5 column 2, black.
    m.Points()->Add(TZynMathVector{0, 0, 0}, {0, 0, 1}, TZynMathVector{1.25, 0, 0});
    m.Points()->Add(TZynMathVector{1, 0, 0}, {0, 0, 1}, TZynMathVector{0.5, 0, 0});
    // Extreme texture coordinates must still leave this point at a finite height.
    m.Points()->Add(TZynMathVector{2, 0, 0}, {0, 0, 1}, TZynMathVector{-1e300, NAN, 0});
    m.SetReliefBitmap(&bmp, 1, 1, 1);
    // White sums to 3·255 = 765 and lifts by 765/(3·256) = 765/768 along the normal, at scale 1.
    EXPECT_DOUBLE_EQ(m.Points()->GetVector(0, 0).z, 765.0 / 768.0);
    EXPECT_DOUBLE_EQ(m.Points()->GetVector(1, 0).z, 0.0);
    EXPECT_TRUE(std::isfinite(m.Points()->GetVector(2, 0).z));

    // A bitmap without pixels.
    vcl::TBitmap empty;
    m.SetReliefBitmap(&empty, 1, 1, 1);  // nothing to sample: nothing happens
    EXPECT_DOUBLE_EQ(m.Points()->GetVector(0, 0).z, 765.0 / 768.0);
}

TEST_F(MeshTest, ReliefMovesAWeldedGroupAsOnePoint) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(1, 1);
    bmp.PutPixel(0, 0, 0xFFFFFF);
    TZynPrimitiveObj m(&owner);
    m.AutoCalcNormals = false;
    // Point 0 is not welded and its normal is +x, so it moves on its own, along x.
    m.Points()->Add(TZynMathVector{9, 9, 9}, {1, 0, 0}, {});  // index 0, alone
    for (int i = 0; i < 3; ++i) {
        const int32_t k = m.Points()->Add(TZynMathVector{0, 0, 0}, {0, 0, 1}, {});
        m.Points()->SetFlag(k, pfWeld, true);
    }
    // The factor 3 triples the lift to 3·765/768 for every point.
    m.SetReliefBitmap(&bmp, 3, 1, 1);
    // Each member adds its third of the lift to the group.
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(m.Points()->GetVector(i, 0).z, 3 * 765.0 / 768.0, 1e-12);
    EXPECT_NEAR(m.Points()->GetVector(0, 0).x, 9 + 3 * 765.0 / 768.0, 1e-12);
}

// The relief moves whole groups at once; the outcome must be that of the rule point by point:
// groups (size, representative) counted over all welded points, then for each point in order
// its share added to its representative's position through SetVector. Two layouts: positions
// snapped to 0.0006, so that groups touch within tolerance, merge as they move, and some points
// are not finite; and large classes (many points within 1e-12 of a few centres, as at a
// sphere's poles) among points scattered up to 1.6 tolerances around the centres, so that a
// class's neighbourhood is partly at its position and partly not. Some normals carry points
// onto each other.
TEST_F(MeshTest, ReliefMovesGroupsAsThePointByPointRuleDoes) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(4, 1);
    // Column x has grey 0x404040·x, so its lift is 3·64x/3/256 = x/4.
    for (int x = 0; x < 4; ++x) bmp.PutPixel(x, 0, 0x404040 * x);
    std::mt19937 rng(11);
    // pick(n) draws 0..n-1; each value is drawn once and given to both meshes.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    std::uniform_real_distribution<double> unit(-1, 1);
    const double tol = tolerance;
    auto snapped = [&](int) {
        // Positions on a 0.0006 grid; about one in 30 has x set to NaN.
        TZynMathVector at{pick(5) * 0.0006, pick(3) * 0.0006, 0};
        if (pick(30) == 0) at.x = NAN;
        return at;
    };
    auto clustered = [&](int i) {
        // Three centres 2.5 tolerances apart in x, the third raised by 0.7 tolerances in z.
        const TZynMathVector centre{(i % 3) * 2.5 * tol, 0, (i % 3 == 2) * 0.7 * tol};
        // Every fourth point spreads up to 1.6 tolerances, the others within 1e-12; points with i
        // % 7 == 1 sit exactly on the centre.
        const double spread = i % 4 == 0 ? 1.6 * tol : 1e-12;
        if (i % 7 == 1) return centre;
        return TZynMathVector{centre.x + unit(rng) * spread, centre.y + unit(rng) * spread,
                              centre.z + (i % 5 == 0 ? 0 : unit(rng) * spread)};
    };
    struct Layout {
        std::function<TZynMathVector(int)> at;
        int points, rounds;
    };
    int round = 0;
    for (const Layout& layout : {Layout{snapped, 60, 40}, Layout{clustered, 600, 6}}) {
        for (int r = 0; r < layout.rounds; ++r, ++round) {
            TZynPrimitiveObj m(&owner), expected(&owner);
            m.AutoCalcNormals = expected.AutoCalcNormals = false;
            for (int i = 0; i < layout.points; ++i) {
                const TZynMathVector at = layout.at(i);
                // Normals in x of 0, 0.0003 or 0.0006 can carry a point half or a whole grid step,
                // onto another point.
                const TZynMathVector normal{pick(3) * 0.0003, 0, pick(2) * 1.0};
                const TZynMathVector texture{pick(4) * 0.25, 0.5, 0};
                // Three points in four on average are welded.
                const bool welded = pick(4) != 0;
                for (auto* mesh : {&m, &expected}) {
                    const int32_t k = mesh->Points()->Add(at, normal, texture);
                    mesh->Points()->SetFlag(k, pfWeld, welded);
                    if (r % 5 == 4) mesh->Points()->ActiveArrays.Exclude(daFlag);  // no propagation
                }
            }

            // The rule, point by point.
            TZynPrimitivePoints& e = *expected.Points();
            const int32_t n = e.Count();
            auto same = [&](int32_t a, int32_t b) { return e.EqualPos(a, b); };
            // Per point, the size of its group of coincident welded points and the point whose
            // position the group moves.
            std::vector<int32_t> size(n, 1), rep(n);
            for (int32_t q = 0; q < n; ++q) {
                rep[q] = q;
                if (!e.GetFlag(q, pfWeld)) continue;
                std::vector<int32_t> at;
                for (int32_t i = 0; i < n; ++i)
                    if (e.GetFlag(i, pfWeld) && same(q, i)) at.push_back(i);
                if (at.empty()) continue;
                size[q] = static_cast<int32_t>(at.size());
                rep[q] = at[0] == 0 && at.size() > 1 ? at[1] : at[0];
            }
            for (int32_t q = 0; q < n; ++q) {
                const TZynMathVector t = e.GetVector(q, 2);
                // The column is nearbyint(4u) mod 4, e.g. u = 0.75 picks column 3, grey 0xC0C0C0,
                // lift 576/3/256 = 0.75 before dividing by the group size.
                const int64_t px = static_cast<int64_t>(std::nearbyint(4 * t.x)) % 4;
                const TColor c = bmp.GetPixel(static_cast<int32_t>(px), 0);
                const int32_t sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
                // Each member adds its 1/size share, so a group of three with equal normals moves
                // by one full lift.
                const double lift = sum / 3.0 / 256.0 * 1.0f / size[q];
                const TZynMathVector normal = e.GetVector(q, 1), at = e.GetVector(rep[q], 0);
                // Writing through SetVector onto the representative lets later members build on
                // the moved position.
                e.SetVector(rep[q], 0, {at.x + normal.x * lift, at.y + normal.y * lift, at.z + normal.z * lift});
            }
            TZynMathVector* v = e.Vertices();
            // Members of a group then take their representative's final position.
            for (int32_t q = 0; q < n; ++q)
                if (size[q] > 1) v[q] = v[rep[q]];

            // Scale 1, as in the reference.
            m.SetReliefBitmap(&bmp, 1, 1, 1);
            for (int32_t q = 0; q < n; ++q) {
                const TZynMathVector a = m.Points()->GetVector(q, 0), b = e.GetVector(q, 0);
                // NaN counts as equal to NaN here, since points with NaN positions must stay NaN
                // in both meshes.
                auto eq = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
                ASSERT_TRUE(eq(a.x, b.x) && eq(a.y, b.y) && eq(a.z, b.z)) << "round " << round << " point " << q;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Open edges

std::vector<std::pair<int32_t, int32_t>> EdgesOf(TZynPrimitiveObj& m) {
    // GetOpenEdges allocates the edge array; it is freed with delete[] once the From and To pairs
    // are copied in order.
    P2DIntPointArr edges = nullptr;
    int32_t count = -1;
    m.GetOpenEdges(edges, count);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(edges[i].From, edges[i].To);
    delete[] edges;
    return out;
}

using EdgeList = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(MeshTest, OpenEdgesAreTheEdgesUsedOnce) {
    struct Case {
        uint32_t type;
        std::vector<int32_t> indices;
        EdgeList expected;
    };
    // Quads and triangles list edges the way the faces wind; the two triangles share 0–2 in
    // opposite directions, so that edge is not open.
    for (const Case& c : {Case{GL_QUADS, {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
                          Case{GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
                          Case{GL_LINE_LOOP, {0, 1, 2}, {{0, 2}, {1, 0}, {2, 1}}},
                          // Every open edge runs the way its face winds, also at the end of an
                          // even-length strip.
                          Case{GL_TRIANGLE_STRIP, {0, 1, 3, 2}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
                          Case{GL_TRIANGLE_STRIP, {0, 1, 3}, {{0, 1}, {1, 3}, {3, 0}}},
                          Case{GL_QUAD_STRIP, {0, 1, 3, 2}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
                          Case{GL_POINTS, {0, 1, 2}, {}}}) {
        TZynPrimitiveObj m(&owner);
        for (int i = 0; i < 4; ++i) m.Points()->Add(i, 0, 0);
        const int32_t a = m.AddPrimitiveArray(c.type);
        for (int32_t i : c.indices) m.AddIndex(i, a);
        // A line loop lists its edges backwards, (0,2), (1,0), (2,1) for the loop 0, 1, 2, and
        // points give no edges at all.
        EXPECT_EQ(EdgesOf(m), c.expected) << c.type;
    }
}

TEST_F(MeshTest, AClosedWeldedBoxHasNoOpenEdgesAndOutwardNormals) {
    TZynPrimitiveObj welded(&owner), loose(&owner);
    BuildBox(welded, true);
    BuildBox(loose, false);
    EXPECT_TRUE(EdgesOf(welded).empty());
    // Unwelded, each of the 6 faces keeps its 4 edges open, 24 in all.
    EXPECT_EQ(EdgesOf(loose).size(), 24u);
    // Every corner lies at ±0.5 on each axis, so an outward unit face normal meets its position
    // with a dot product of 0.5.
    welded.CalcNormals();
    for (int32_t i = 0; i < welded.Points()->Count(); ++i) {
        const TZynMathVector p = welded.Points()->GetVector(i, 0);
        const TZynMathVector n = welded.Points()->GetVector(i, 1);
        EXPECT_GT(ZynMathDotProduct(p, n), 0.49) << i;  // the face normal points away from the centre
    }
    // The open edges of a growing mesh outgrow the table's three slots per point.
    TZynPrimitiveObj fan(&owner);
    fan.Points()->Add(0, 0, 0);
    const int32_t lines = fan.AddPrimitiveArray(GL_LINES);
    // Fifty lines from point 0, all meeting there.
    for (int i = 1; i <= 50; ++i) {
        fan.Points()->Add(i, 0, 0);
        fan.AddIndex(0, lines);
        fan.AddIndex(i, lines);
    }
    const EdgeList edges = EdgesOf(fan);
    ASSERT_EQ(edges.size(), 50u);
    // Edges come out in the order their lines were added.
    EXPECT_EQ(edges.back(), (std::pair<int32_t, int32_t>{0, 50}));
}

// ---------------------------------------------------------------------------------------------
// Merging, splitting, nearest point

TEST_F(MeshTest, AddPrimitiveObjBuildsTheOtherAndOffsetsItsIndices) {
    auto* other = new TestMesh(&owner);
    // The other mesh's points and arrays come from its own build, which AddPrimitiveObj runs.
    other->points = [](TestMesh& t) { BuildBox(t, true); };
    auto* texture = new CountingNode(&owner);
    other->primitives = [&](TestMesh& t) {
        t.GetPrimitive(0)->Enabled = false;
        t.GetPrimitive(0)->SetTexture(texture);
    };
    TZynPrimitiveObj m(&owner);
    m.Points()->Add(0, 0, 0);
    EXPECT_EQ(m.AddPrimitiveObj(other), 1);
    EXPECT_TRUE(other->Inited);
    // The 1 point already in m plus the box's 24.
    EXPECT_EQ(m.Points()->Count(), 25);
    ASSERT_EQ(m.GetPrimitiveCount(), 1);
    // The copied array is enabled although its source is disabled, and it keeps the source's
    // texture.
    EXPECT_TRUE(m.GetPrimitive(0)->Enabled);
    EXPECT_EQ(m.GetPrimitive(0)->Texture(), texture);
    // Indices shift by the 1 point already in m.
    EXPECT_EQ(m.GetPrimitive(0)->GetIndices(0), other->GetPrimitive(0)->GetIndices(0) + 1);
    EXPECT_FALSE(m.Points()->GetFlag(1, pfWeld));  // flag bytes are not copied
}

TEST_F(MeshTest, SplitTriangleMakesFourAndGetNearPointFindsTheFirstNearest) {
    TZynPrimitiveObj m(&owner);
    m.Points()->Add(TZynMathVector{0, 0, 0}, {0, 0, 1}, {0, 0, 0});
    m.Points()->Add(TZynMathVector{2, 0, 0}, {0, 0, 1}, {1, 0, 0});
    m.Points()->Add(TZynMathVector{0, 2, 0}, {0, 0, 1}, {0, 1, 0});
    const int32_t a = m.AddPrimitiveArray(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) m.AddIndex(i, a);
    m.SplitTriangle(a, 1);  // no such triangle
    EXPECT_EQ(m.Points()->Count(), 3);
    m.SplitTriangle(a, 0);
    // Points 3, 4, 5 are the midpoints of edges 0–1, 1–2 and 2–0; the corner triangles are
    // (0,3,5), (3,1,4), (4,2,5), and (5,3,4) is the middle one.
    EXPECT_EQ(IndicesOf(m.GetPrimitive(a)), (std::vector<int32_t>{0, 3, 5, 3, 1, 4, 4, 2, 5, 5, 3, 4}));
    ExpectVec(m.Points()->GetVector(3, 0), {1, 0, 0});
    ExpectVec(m.Points()->GetVector(4, 0), {1, 1, 0});
    // Texture and normal are interpolated as well: point 4's texture is the mean of (1,0) and
    // (0,1).
    ExpectVec(m.Points()->GetVector(4, 2), {0.5, 0.5, 0});
    ExpectVec(m.Points()->GetVector(5, 1), {0, 0, 1});

    // A mesh with positions only splits as well.
    TZynPrimitiveObj bare(&owner);
    bare.Points()->SetDefineArrays({daVertex});
    for (int i = 0; i < 3; ++i) bare.Points()->Add(i, i * i, 0);
    const int32_t b = bare.AddPrimitiveArray(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) bare.AddIndex(i, b);
    bare.SplitTriangle(b, 0);
    EXPECT_EQ(bare.Points()->Count(), 6);
    // The midpoint of (1,1) and (2,4).
    ExpectVec(bare.Points()->GetVector(4, 0), {1.5, 2.5, 0});

    // The nearest among the array's points: (1,0.1,0) is 0.1 from point 3.
    EXPECT_EQ(m.GetNearPoint(a, {1, 0.1, 0}), 3);
    EXPECT_EQ(m.GetNearPoint(a, {1, 1, 0}), 4);
    EXPECT_EQ(m.GetNearPoint(7, {0, 0, 0}), -1);
    // An infinite query point matches no point, just as an array that does not exist matches none.
    EXPECT_EQ(m.GetNearPoint(a, {INFINITY, 0, 0}), -1);
}

// ---------------------------------------------------------------------------------------------
// Copy and persistence

TEST_F(MeshTest, ACopyOfABuiltMeshDrawsTheSameArraysWithTheirStateNodes) {
    TZynPrimitiveObj src(&owner);
    auto* material = new CountingNode(&owner);
    auto* attributes = new CountingNode(&owner);
    BuildBox(src, true);
    src.GetPrimitive(0)->SetMaterial(material);
    src.GetPrimitive(0)->SetAttributes(attributes);
    src.GetPrimitive(0)->Textured = true;
    src.Inited = true;
    src.TextureFlags()->Mode = txLinearX;
    TZynPrimitiveObj copy(&owner);
    // The copy starts with an array of its own, which Assign replaces.
    copy.AddPrimitiveArray(GL_POINTS);
    copy.Assign(&src);
    EXPECT_TRUE(copy.Inited);
    ASSERT_EQ(copy.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(copy.GetPrimitive(0)), IndicesOf(src.GetPrimitive(0)));
    EXPECT_EQ(copy.GetPrimitive(0)->Material(), material);
    EXPECT_EQ(copy.GetPrimitive(0)->Attributes(), attributes);
    EXPECT_TRUE(copy.GetPrimitive(0)->Textured);
    EXPECT_EQ(copy.Points()->Count(), 24);
    // Unlike AddPrimitiveObj, Assign carries the weld flags over.
    EXPECT_TRUE(copy.Points()->GetFlag(5, pfWeld));
    EXPECT_EQ(copy.TextureFlags()->Mode, txLinearX);
    material->Free();  // the copy watches it too
    EXPECT_EQ(copy.GetPrimitive(0)->Material(), nullptr);
}

// The exchange that recorded m's element (its first child of the root).
std::unique_ptr<zyntest::RecordingExchange> Saved(TZynPrimitiveObj& m) {
    // Writes the mesh as an element named Object into an in-memory exchange.
    auto out = std::make_unique<zyntest::RecordingExchange>();
    m.WriteComp(out.get(), "Object");
    return out;
}

TEST_F(MeshTest, StoreModesDecideWhatTheSceneFileHolds) {
    struct Case {
        TZynStoreMode mode;
        bool points, primitives, inited;
    };
    // smDefault writes neither points nor arrays; smPoints adds the points; smAll adds the arrays
    // and the Inited attribute as well.
    for (const Case& c : {Case{smDefault, false, false, false}, Case{smPoints, true, false, false},
                          Case{smAll, true, true, true}}) {
        TZynPrimitiveObj m(&owner);
        BuildBox(m, true);
        m.Inited = true;
        m.StoreMode = c.mode;
        const auto saved = Saved(m);
        const zyntest::RecordingExchange::Element& e = *saved->Root().Children.at(0);
        const std::vector<std::string> names = ChildNames(e);
        auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
        EXPECT_TRUE(has("TextureFlags"));
        EXPECT_EQ(has("Points"), c.points) << c.mode;
        EXPECT_EQ(has("Primitive"), c.primitives) << c.mode;
        EXPECT_EQ(e.Attribute("Inited") != nullptr, c.inited) << c.mode;
        // StoreMode is written in every mode, by its name from TZynStoreModeStr.
        EXPECT_EQ(*e.Attribute("StoreMode"), TZynStoreModeStr[c.mode]);
    }
}

TEST_F(MeshTest, AMeshSavedWithAllItsDataLoadsBuiltAndDrawsWithoutRebuilding) {
    TZynPrimitiveObj src(&owner);
    BuildBox(src, true);
    src.GetPrimitive(0)->Enabled = false;
    src.Inited = true;
    src.StoreMode = smAll;
    const auto saved = Saved(src);
    const zyntest::RecordingExchange::Element& e = *saved->Root().Children.at(0);

    TZynPrimitiveObj back(&owner);
    zyntest::RecordingExchange in;
    // Reads the element back into a fresh mesh; no messages means nothing was rejected.
    zyntest::LoadScene(&in, e, &back);
    EXPECT_TRUE(in.Messages().empty());
    EXPECT_TRUE(back.Inited);
    EXPECT_EQ(back.StoreMode, smAll);
    ASSERT_EQ(back.GetPrimitiveCount(), 1);
    EXPECT_EQ(back.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_QUADS));
    // The disabled state survives the round trip.
    EXPECT_FALSE(back.GetPrimitive(0)->Enabled);
    EXPECT_EQ(IndicesOf(back.GetPrimitive(0)), IndicesOf(src.GetPrimitive(0)));
    EXPECT_EQ(back.Points()->Count(), 24);
}

TEST_F(MeshTest, APlainMeshSavedWithOnlyItsPointsKeepsThem) {
    TZynPrimitiveObj src(&owner);
    // An unwelded box, never marked built, saved with its points only.
    BuildBox(src, false);
    src.StoreMode = smPoints;
    const auto saved = Saved(src);
    const zyntest::RecordingExchange::Element& e = *saved->Root().Children.at(0);
    TZynPrimitiveObj back(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, &back);
    EXPECT_TRUE(back.Inited);  // nothing could rebuild them
    EXPECT_EQ(back.Points()->Count(), 24);

    // A subclass rebuilds from its parameters instead.
    TestMesh sub(&owner);
    // The same element read into a TestMesh.
    zyntest::LoadScene(&in, e, &sub);
    EXPECT_FALSE(sub.Inited);
}

TEST_F(MeshTest, ArraysKeepTheirOwnStateNodesThroughASceneFile) {
    ZynInitialize();
    auto* root = new TZynNode(&owner);
    auto* material = new TZynMaterial(&owner);
    material->ObjectName = "red";
    // The material belongs to the root's anchor, so it is written with the scene and read back
    // there.
    root->GetAnchor()->Add(material);
    auto* m = new TZynPrimitiveObj(&owner);
    BuildBox(*m, true);
    m->AddPrimitiveArray(GL_POINTS);
    m->GetPrimitive(0)->SetMaterial(material);  // the array's own, not the object's
    m->Inited = true;
    m->StoreMode = smAll;
    root->Add(m);
    zyntest::RecordingExchange out;
    root->WriteComp(&out, "TZYNNODE");

    auto* back = new TZynNode(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, *out.Root().Children.at(0), back);
    EXPECT_TRUE(in.Messages().empty());
    ASSERT_EQ(back->Count(), 1);
    auto* mesh = dynamic_cast<TZynPrimitiveObj*>(back->GetItems(0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPrimitiveCount(), 2);
    // The scene reader resolves the references of every object that registered some, the
    // arrays after their mesh (the shared test loader does so for components only).
    for (int32_t i = 0; i < mesh->GetPrimitiveCount(); ++i) mesh->GetPrimitive(i)->ReadRef(&in);
    ASSERT_NE(back->Anchor(), nullptr);
    ASSERT_EQ(back->Anchor()->Count(), 1);
    // The loaded array refers to the loaded material, not to the original one.
    EXPECT_EQ(mesh->GetPrimitive(0)->Material(), back->Anchor()->GetItems(0));
    EXPECT_EQ(mesh->GetPrimitive(1)->Material(), nullptr);
    EXPECT_EQ(mesh->Material(), nullptr);
    // Freeing the loaded material clears the array's reference to it.
    back->Anchor()->GetItems(0)->Free();
    EXPECT_EQ(mesh->GetPrimitive(0)->Material(), nullptr);
}

TEST_F(MeshTest, LoadedArraysWithBadIndicesOrModesAreReportedAndEmptied) {
    zyntest::RecordingExchange::Element e;
    e.Name = "Object";
    e.Attributes = {{"Inited", "true"}, {"StoreMode", "smAll"}};
    auto points = std::make_unique<zyntest::RecordingExchange::Element>();
    points->Name = "Points";
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<zyntest::RecordingExchange::Element>();
        p->Name = "Point";
        p->Attributes = {{"P", std::to_string(i) + ",0,0"}};
        points->Children.push_back(std::move(p));
    }
    e.Children.push_back(std::move(points));
    for (auto [type, indices] : std::vector<std::pair<std::string, std::string>>{
             {"4", "0,1,2"}, {"4", "0,1,3"}, {"4", "0,-1,2"}, {"12", "0,1,2"}, {"-1", "0"}}) {
        auto p = std::make_unique<zyntest::RecordingExchange::Element>();
        p->Name = "Primitive";
        p->Attributes = {{"Type", type}, {"Indices", indices}};
        e.Children.push_back(std::move(p));
    }
    TZynPrimitiveObj m(&owner);
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, &m);
    // All five arrays are kept, but only the first keeps its indices; each of the other four is
    // reported once.
    ASSERT_EQ(m.GetPrimitiveCount(), 5);
    EXPECT_EQ(m.GetPrimitive(0)->Count(), 3);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(m.GetPrimitive(i)->Count(), 0) << i;
    EXPECT_EQ(in.Messages().size(), 4u);
    // Whatever survived is safe to compute with.
    m.CalcNormals();
    // The lone valid triangle has three open edges.
    EXPECT_EQ(EdgesOf(m).size(), 3u);
}

} // namespace
