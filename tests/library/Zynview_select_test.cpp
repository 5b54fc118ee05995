// Selection hit records, the selection and numbering passes of GetObj, depth picking and the
// window/scene conversions, through the application's OnRender on a headless view.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/RenderProbe.h"
#include "support/ViewFixture.h"
#include "sysutils/Exceptions.h"
#include "Zyncam.h"

using namespace zyn;
using namespace vcl;

namespace {

GLint GetInt(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

TEST(ViewSelectionList, HitRecords) {
    // Two hits: names (3, 7) at depth 0.25..0.5, then an unnamed one; count 2.
    const uint32_t q = 0x40000000u;  // about 0.25
    const uint32_t buffer[] = {2, q, 2 * q, 3, 7, 0, 0, 0};
    TZynSelectionList list;
    list.SetHitRecords(buffer, 2, 8);
    ASSERT_EQ(list.GetCount(), 2);
    TZynSelection* first = list.GetItems(0);
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(first->GetNames(0), 3u);
    EXPECT_EQ(first->GetNames(1), 7u);
    EXPECT_NEAR(first->ZMin, 0.25, 1e-6);
    EXPECT_NEAR(first->ZMax, 0.5, 1e-6);
    EXPECT_TRUE(list.IsSelected(7));
    EXPECT_FALSE(list.IsSelected(4));
    // A record without names keeps the depths 1.
    EXPECT_EQ(list.GetItems(1)->GetCount(), 0);
    EXPECT_EQ(list.GetItems(1)->ZMin, 1.0f);
    EXPECT_THROW(list.GetItems(2), EListError);
    EXPECT_THROW(first->GetNames(2), EListError);

    // Overflow (-1) and zero give an empty list.
    for (int count : {-1, 0}) {
        list.SetHitRecords(buffer, count, 8);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetTopMost(), nullptr);
    }
    // A record that claims more names than the buffer holds stops at its end.
    const uint32_t broken[] = {1000, 0, 0, 5};
    list.SetHitRecords(broken, 3, 4);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItems(0)->GetCount(), 1);
}

TEST(ViewSelectionList, TopMostPrefersTheEarlierOnTies) {
    const uint32_t q = 0x40000000u;
    const uint32_t buffer[] = {1, q, q, 1, 1, q, q, 2, 1, q - 100, q, 3};
    TZynSelectionList list;
    list.SetHitRecords(buffer, 2, 12);
    EXPECT_EQ(list.GetTopMost()->GetNames(0), 1u);
    list.SetHitRecords(buffer, 3, 12);
    EXPECT_EQ(list.GetTopMost()->GetNames(0), 3u);
}

// Two quads side by side at z = 0 seen by the default camera from z = 2: the left one at pixel
// x 79, the right one at 321, both around y 125 of the 400 x 250 view.
class ViewPick : public zyntest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        camera = new TZynPerspectiveCamera(form);
        view->SetCamera(camera);
        left = new zyntest::RenderProbe(form);
        left->Transformation()->Translation()->SetValues(-0.8f, 0, 0);
        right = new zyntest::RenderProbe(form);
        right->Transformation()->Translation()->SetValues(0.8f, 0, 0);
        view->OnRender = [this](TZynView* v) {
            ++renders;
            left->Render(v);
            right->Render(v);
            if (during) during(v);
        };
    }

    TZynPerspectiveCamera* camera = nullptr;
    zyntest::RenderProbe* left = nullptr;
    zyntest::RenderProbe* right = nullptr;
    int renders = 0;
    std::function<void(TZynView*)> during;
};

TEST_F(ViewPick, SelectionHitsAndObjects) {
    TZynSelectionList list;
    view->GetSelection(321, 125, &list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.IsSelected(2));  // second in render order
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(view->PickPoint.x, 321);

    std::vector<int32_t> ids;
    view->OnNextID = [&](TObject*, int32_t sub) { ids.push_back(sub); };
    const TZynNotifyNextID mine = view->OnNextID;
    TObject* obj = nullptr;
    EXPECT_EQ(view->GetObj(321, 125, obj), -1);
    EXPECT_EQ(obj, right);
    EXPECT_EQ(view->GetObj(79, 125, obj), -1);
    EXPECT_EQ(obj, left);
    EXPECT_EQ(view->GetObj(200, 10, obj), -2);  // background
    EXPECT_EQ(obj, nullptr);
    EXPECT_TRUE(view->OnNextID == mine);
    EXPECT_TRUE(ids.empty());  // the application's handler was out of the way
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
}

TEST_F(ViewPick, ExceptionDuringSelectionLeavesNothingBehind) {
    const TZynNotifyNextID mine = [](TObject*, int32_t) {};
    view->OnNextID = mine;
    during = [](TZynView*) { throw Exception("handler failed"); };
    TObject* obj = nullptr;
    EXPECT_THROW(view->GetObj(321, 125, obj), Exception);
    EXPECT_TRUE(view->OnNextID == mine);
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);
    view->SetCurrent(true);
    EXPECT_EQ(GetInt(GL_RENDER_MODE), GL_RENDER);
    EXPECT_EQ(GetInt(GL_ATTRIB_STACK_DEPTH), 0);
    view->SetCurrent(false);

    // The view works normally afterwards.
    during = nullptr;
    EXPECT_EQ(view->GetObj(321, 125, obj), -1);
    EXPECT_EQ(obj, right);
}

TEST_F(ViewPick, GetPointOutsideAndInsideAPass) {
    zyn::TZynMathVector v{9, 9, 9};
    ASSERT_TRUE(view->GetPoint(321, 125, v));
    EXPECT_NEAR(v.z, 0.0, 1e-3);
    EXPECT_NEAR(v.x, 0.8, 0.05);
    EXPECT_EQ(view->DrawMode, dmNothing);
    EXPECT_EQ(gl::GetCurrentContext(), 0u);

    // Inside OnRender: the depth drawn so far, under the camera's matrices.
    bool ok = false;
    zyn::TZynMathVector inside{9, 9, 9};
    during = [&](TZynView* view) { ok = view->GetPoint(79, 125, inside); };
    Paint();
    EXPECT_TRUE(ok);
    EXPECT_NEAR(inside.z, 0.0, 1e-3);
    EXPECT_NEAR(inside.x, -0.8, 0.05);
    EXPECT_NEAR(inside.y, 0.0, 0.05);

    // Where nothing was drawn the point lies on the far plane.
    ASSERT_TRUE(view->GetPoint(200, 5, v));
    EXPECT_NEAR(v.z, 2.0 - camera->ViewFar(), 0.05);
}

TEST_F(ViewPick, WindowAndSceneConversionsRoundTrip) {
    struct Case {
        bool ownViewport;
    };
    for (bool ownViewport : {false, true}) {
        camera->SetEnableViewport(ownViewport);
        camera->Viewport()->SetRect(TRect{50, 20, 250, 220});
        std::vector<zyn::TZynMathVector> back;
        during = [&](TZynView* v) {
            for (const zyn::TZynMathVector& w : {zyn::TZynMathVector{60, 30, 0.5},
                                                  zyn::TZynMathVector{200, 100, 0.9}}) {
                const zyn::TZynMathVector p = v->WinTo3D(w.x, w.y, w.z);
                const zyn::TZynMathVector r = v->WinFrom3D(p);
                EXPECT_NEAR(r.x, w.x, 1e-3) << ownViewport;
                EXPECT_NEAR(r.y, w.y, 1e-3) << ownViewport;
                EXPECT_NEAR(r.z, w.z, 1e-6) << ownViewport;
            }
            // The scene origin shows at the middle of the camera's viewport.
            back.push_back(v->WinFrom3D({0, 0, 0}));
        };
        Paint();
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NEAR(back[0].x, ownViewport ? 150 : 200, 1e-3);
        EXPECT_NEAR(back[0].y, ownViewport ? 120 : 125, 1e-3);
    }
}

// A camera drawing into (10, 20, 110, 70) of the 400 x 250 view, with one named quad filling
// its picture and nothing around it: window points are in view coordinates, so the middle of that rectangle hits and
// a point above the view does not.
TEST_F(ViewPick, SelectionThroughACameraWithItsOwnViewport) {
    camera->SetEnableViewport(true);
    camera->Viewport()->SetRect(TRect{10, 20, 110, 70});
    right->SetEnabled(false);
    left->Transformation()->Translation()->SetValues(0, 0, 0);
    // The camera at z = 2 sees 1.33 x 0.83 to each side of the origin (45 degrees, aspect 1.6):
    // the quad covers just inside that, and nothing of the scene lies outside the picture.
    left->Transformation()->Scale()->SetValues(2.6f, 1.65f, 1);
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{60, 45, true}, {12, 22, true}, {108, 68, true},
                 {60, -155, false}, {60, 100, false}, {200, 45, false}};
    for (const auto& c : cases) {
        TZynSelectionList list;
        view->GetSelection(c.x, c.y, &list);
        EXPECT_EQ(list.IsSelected(1), c.hit) << c.x << "," << c.y;
        TObject* obj = nullptr;
        EXPECT_EQ(view->GetObj(c.x, c.y, obj), c.hit ? -1 : -2) << c.x << "," << c.y;
        EXPECT_EQ(obj, c.hit ? left : nullptr);
    }
    // Depth picking reads the same pixel: the quad's plane at the middle of the viewport.
    zyn::TZynMathVector v{9, 9, 9};
    ASSERT_TRUE(view->GetPoint(60, 45, v));
    EXPECT_NEAR(v.z, 0.0, 1e-3);
}

TEST_F(ViewPick, NumbersRestartEachPass) {
    Paint();
    EXPECT_EQ(view->ObjectCounter, 0);  // window passes push no names
    TZynSelectionList list;
    view->GetSelection(79, 125, &list);
    EXPECT_EQ(view->ObjectCounter, 2);
    view->GetSelection(79, 125, &list);
    EXPECT_EQ(view->ObjectCounter, 2);
    EXPECT_TRUE(list.IsSelected(1));
}

} // namespace
