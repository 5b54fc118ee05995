/*
 * Tests for TZynPolygon, a body that draws its points through primitive array 0. Init builds that
 * array, either from points added directly or from those an OnConstruct handler adds. Later edits
 * change array 0 in place, and Filled and Closed only relabel its GL mode. The polygon is also
 * checked through Assign, scene-file and form-text round trips, and rendered pixels.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "BodiesSupport.h"
#include "Zynpoly.h"
#include "classes/Filer.h"

using namespace zyn;
using bodies::IndicesOf;

namespace {

// Each test builds its polygons under this fixture's owner. AddSquare gives four corners at (±a,
// ±a, 0), and their last two values run from 0 to 1 with the corner.
class PolygonTest : public ::testing::Test {
protected:
    // The unit square, counter-clockwise seen from +z.
    static void AddSquare(TZynPolygon& p, float a = 1) {
        p.AddValues(-a, -a, 0, 0, 0);
        p.AddValues(a, -a, 0, 1, 0);
        p.AddValues(a, a, 0, 1, 1);
        p.AddValues(-a, a, 0, 0, 1);
    }
    // Every polygon in this file is created with this component as its owner.
    vcl::TComponent owner{nullptr};
};

// The mode is GL_POLYGON whenever Filled is set, whatever Closed says. Unfilled, it is
// GL_LINE_LOOP when closed and GL_LINE_STRIP when open.
TEST_F(PolygonTest, ModeFollowsFilledAndClosedAtOnce) {
    TZynPolygon p(&owner);
    ASSERT_EQ(p.GetPrimitiveCount(), 1);
    EXPECT_EQ(p.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_POLYGON));
    EXPECT_EQ(p.GetCount(), 0);
    AddSquare(p);
    p.Init();
    p.SetFilled(false);
    EXPECT_EQ(p.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINE_LOOP));
    p.SetClosed(false);
    EXPECT_EQ(p.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINE_STRIP));
    p.SetFilled(true);
    EXPECT_EQ(p.GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_POLYGON));
    // Inited is still true after the three setters, so they changed only the array's type and left
    // its indices alone.
    EXPECT_TRUE(p.Inited);  // relabelled, not rebuilt
    EXPECT_EQ(IndicesOf(p.GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2, 3}));
}

// With no array yet, InsertValues at position 0 just adds the point, so the first build indexes it
// as 0. After a build, each edit goes through positions in array 0.
TEST_F(PolygonTest, FirstBuildIndexesThePointsInOrderThenEditsChangeArrayZeroDirectly) {
    TZynPolygon p(&owner);
    p.InsertValues(0, 5, 5, 5, 0, 0);  // before the first build positions do not count
    p.Init();
    EXPECT_EQ(IndicesOf(p.GetPrimitive(0)), (std::vector<int32_t>{0}));

    TZynPolygon q(&owner);
    AddSquare(q);
    q.Init();
    EXPECT_EQ(q.StoreMode, smPoints);
    EXPECT_EQ(IndicesOf(q.GetPrimitive(0)), (std::vector<int32_t>{0, 1, 2, 3}));
    // The build gave each corner of the counter-clockwise square the normal (0, 0, 1) and the
    // share-normal flag, but not the weld flag.
    for (int32_t i = 0; i < 4; ++i) bodies::ExpectVec(q.Points()->GetVector(i, 1), {0, 0, 1});
    EXPECT_TRUE(q.Points()->GetFlag(2, pfShareNormal));
    EXPECT_FALSE(q.Points()->GetFlag(2, pfWeld));

    // The new point goes to the end of the store as point 4, and its index goes in at position 1:
    // {0, 4, 1, 2, 3}. Delete(0) then drops the array entry but keeps point 0 in the store, which
    // is why Count stays 5.
    q.InsertValues(1, 0, -2, 0, 0, 0);
    EXPECT_EQ(IndicesOf(q.GetPrimitive(0)), (std::vector<int32_t>{0, 4, 1, 2, 3}));
    q.Delete(0);
    EXPECT_EQ(IndicesOf(q.GetPrimitive(0)), (std::vector<int32_t>{4, 1, 2, 3}));
    EXPECT_EQ(q.Points()->Count(), 5);
    bodies::ExpectVec(q.GetValues(0, 0), {0, -2, 0});
    q.SetValues(0, 2, {0.5, 0.25, 0});
    bodies::ExpectVec(q.Points()->GetVector(4, 2), {0.5, 0.25, 0});
    const std::vector<TZynMathVector> before = bodies::Vertices(q);
    // Kind 5 names no vector, so the write changes nothing and the read gives ZEROVEC. Position 99
    // is past the array and also reads zero.
    q.SetValues(2, 5, {9, 9, 9});
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(q), before));
    bodies::ExpectVec(q.GetValues(2, 5), ZEROVEC);
    bodies::ExpectVec(q.GetValues(99, 0), ZEROVEC);

    // Without array 0 (an explicit ClearAll before the next build).
    q.ClearAll();
    // ClearAll also removes array 0, so the add, delete and set that follow have no array to act
    // on.
    EXPECT_EQ(q.GetCount(), 0);
    q.AddValues(1, 1, 1, 0, 0);
    EXPECT_EQ(q.GetPrimitiveCount(), 0);
    q.Delete(0);
    q.SetValues(0, 0, {1, 2, 3});
    bodies::ExpectVec(q.GetValues(0, 0), ZEROVEC);
}

// The handler adds the square at every build. Whatever InitClearPoints says, a rebuild leaves
// exactly the handler's points, indexed in order; without a handler InitClearPoints decides.
TEST_F(PolygonTest, RebuildsNeverPileUpTheHandlersPoints) {
    struct Case {
        bool handler, clear;
        int32_t points;
    };
    // Each case is {handler, InitClearPoints, points left after three builds}. Only directly added
    // points with clearing on end at 0, because each build empties them and nothing adds them
    // back.
    for (const Case& c : {Case{true, false, 4}, Case{true, true, 4}, Case{false, false, 4}, Case{false, true, 0}}) {
        TZynPolygon p(&owner);
        p.InitClearPoints = c.clear;
        int runs = 0;
        if (c.handler) {
            p.OnConstruct = [&](vcl::TObject* sender) {
                ++runs;
                AddSquare(*dynamic_cast<TZynPolygon*>(sender));
            };
        } else {
            AddSquare(p);
        }
        for (int build = 0; build < 3; ++build) p.Init();
        const std::string where = std::to_string(c.handler) + "/" + std::to_string(c.clear);
        EXPECT_EQ(runs, c.handler ? 3 : 0) << where;
        EXPECT_EQ(p.Points()->Count(), c.points) << where;
        EXPECT_EQ(p.GetCount(), c.points) << where;
    }
}

// The target starts with five points of its own, yet afterwards it holds exactly the source's
// vertices. Assign must therefore empty the target's store before it copies.
TEST_F(PolygonTest, AssignCopiesOntoAnEmptiedPointStore) {
    TZynPolygon source(&owner);
    source.Normal()->SetValues(0, 0, 1);
    AddSquare(source, 0.5f);
    source.Init();
    TZynPolygon target(&owner);
    AddSquare(target, 3);
    target.AddValues(7, 7, 7, 0, 0);
    target.Init();
    int changes = 0;
    target.OnChange = [&](vcl::TObject*) { ++changes; };
    target.Assign(&source);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(target.Normal()->Z(), 1.0f);
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(target), bodies::Vertices(source)));
    EXPECT_EQ(IndicesOf(target.GetPrimitive(0)), IndicesOf(source.GetPrimitive(0)));
    // Rebuilt, it still draws the copied points.
    target.Init();
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(target), bodies::Vertices(source)));
    // Assigned to itself, it keeps its points and its outline, as every mesh does.
    target.Assign(&target);
    EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(target), bodies::Vertices(source)));
    ASSERT_EQ(target.GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(target.GetPrimitive(0)), IndicesOf(source.GetPrimitive(0)));
}

// Every scene value survives save, load and save; the loaded polygon builds the same outline,
// also when it clears its points at every build (its handler is not in the file).
TEST_F(PolygonTest, SceneFileRoundTripKeepsValuesAndGeometry) {
    // trip.first and trip.second are the two saved texts, which must match. The handler is not
    // saved, so the loaded polygon has to rebuild from the points it read.
    for (bool clear : {false, true}) {
        auto* p = new TZynPolygon(&owner);
        p->SetName(clear ? "Cleared" : "Kept");
        p->Normal()->SetValues(0, 0, 1);
        p->SetFilled(false);
        p->SetClosed(false);
        p->InitClearPoints = clear;
        p->OnConstruct = [this](vcl::TObject* sender) { AddSquare(*dynamic_cast<TZynPolygon*>(sender), 0.5f); };
        p->Init();
        bodies::RoundTrip trip(p);
        EXPECT_EQ(trip.first, trip.second) << clear;
        EXPECT_NE(trip.first.find("InitClearPoints=\"" + std::string(clear ? "true" : "false") + "\""),
                  std::string::npos);
        auto* back = dynamic_cast<TZynPolygon*>(trip.loadedBody);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Normal()->Z(), 1.0f);
        EXPECT_FALSE(back->Filled());
        EXPECT_FALSE(back->Closed());
        EXPECT_EQ(back->InitClearPoints, clear);
        back->Init();
        EXPECT_TRUE(bodies::SameVectors(bodies::Vertices(*back), bodies::Vertices(*p))) << clear;
        EXPECT_EQ(IndicesOf(back->GetPrimitive(0)), IndicesOf(p->GetPrimitive(0)));
        // Both Filled and Closed were saved as false, so the loaded outline is an open line strip.
        EXPECT_EQ(back->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINE_STRIP));
        back->Init();  // a second build loses nothing either
        EXPECT_EQ(back->GetCount(), 4);
        EXPECT_EQ(back->Points()->Count(), 4);
    }
}

// Stored with its arrays, a polygon edited after its build loads with array 0 as it was.
TEST_F(PolygonTest, APolygonStoredWithItsArraysLoadsItsOwnArrayZero) {
    // Starting from {0, 1, 2, 3}, the insert at position 2 gives {0, 1, 4, 2, 3}, and Delete(0)
    // gives {1, 4, 2, 3}. With smAll that array is saved as it stands, rather than rebuilt in
    // order.
    auto* p = new TZynPolygon(&owner);
    p->SetName("Edited");
    AddSquare(*p);
    p->Init();
    p->InsertValues(2, 2, 0, 0, 0, 0);
    p->Delete(0);
    p->StoreMode = smAll;
    bodies::RoundTrip trip(p);
    EXPECT_EQ(trip.first, trip.second);
    auto* back = dynamic_cast<TZynPolygon*>(trip.loadedBody);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetPrimitiveCount(), 1);
    EXPECT_EQ(IndicesOf(back->GetPrimitive(0)), (std::vector<int32_t>{1, 4, 2, 3}));
    // GetCount counts the entries of array 0, so the four loaded entries plus this one make 5.
    back->AddValues(0, 3, 0, 0, 0);
    EXPECT_EQ(back->GetCount(), 5);
}

// Closed was left at its default and must read back as true. Because Filled is false, the loaded
// array shows GL_LINE_LOOP without any build.
TEST_F(PolygonTest, PublishedPropertiesTravelThroughTheFormText) {
    auto* p = new TZynPolygon(&owner);
    p->SetName("Outline");
    p->Normal()->SetValues(0, 1, 0);
    p->SetFilled(false);
    p->InitClearPoints = true;
    p->AutoCalcNormals = false;
    const std::string text = vcl::WriteComponentToText(p);
    auto* back = new TZynPolygon(&owner);
    vcl::ReadComponentFromText(back, text);
    EXPECT_EQ(back->Normal()->Y(), 1.0f);
    EXPECT_FALSE(back->Filled());
    EXPECT_TRUE(back->Closed());
    EXPECT_TRUE(back->InitClearPoints);
    EXPECT_FALSE(back->AutoCalcNormals);
    EXPECT_EQ(back->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_LINE_LOOP));
}

using PolygonPixels = bodies::LitFrame;

// Three sizes of square are each rendered with no explicit Init. The lit silhouette must match
// InSquare for that size, and the bright red centre shows the square's face turned toward the
// light.
TEST_F(PolygonPixels, AFilledSquareCoversItsOutline) {
    for (float a : {0.25f, 0.5f, 0.875f}) {
        Light();
        auto* p = new TZynPolygon(&owner);
        p->AddValues(-a, -a, 0, 0, 0);
        p->AddValues(a, -a, 0, 1, 0);
        p->AddValues(a, a, 0, 1, 1);
        p->AddValues(-a, a, 0, 0, 1);
        p->Render(view);
        ExpectSilhouette([&](double x, double y) { return InSquare(x, y, a); }, std::to_string(a));
        EXPECT_GT(Centre().r, 150);  // faces the light
        p->Free();
    }
    // After all three renders and frees, no GL error may be pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
