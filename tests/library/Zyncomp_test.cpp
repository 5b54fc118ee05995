/*
 * Tests the library's node render protocol and its component behaviour. The tests use a
 * RenderProbe, which appends its DoRender and DoDisable calls to a shared log and counts renders,
 * and a SceneFixture that provides a view, an owner, a GL context and pixel readback. They cover
 * event order and matrix-stack balance, and disabled nodes. They also cover capturing the
 * transformation into the modelview matrix, vector projection between frames, and axis drawing.
 * The display-list cache is checked for binding, deletion, name passes and exceptions, followed by
 * Assign, change notification and form streaming.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/RenderProbe.h"
#include "Zyncomp.h"
#include "classes/Filer.h"
#include "classes/Streams.h"

using namespace zyn;
using zyntest::RenderProbe;
using zyntest::Rgba;

namespace {

// Each probe is created with the fixture's owner, so the owner frees it and the tests never delete
// probes themselves.
class RenderProtocol : public zyntest::SceneFixture {
protected:
    // All probes point at the same log, so calls from several probes land in one sequence and
    // their relative order can be compared.
    RenderProbe* NewProbe(const std::string& name = "") {
        auto* p = new RenderProbe(&owner);
        p->ObjectName = name;
        p->log = &log;
        return p;
    }
    std::vector<std::string> log;
};

// The depth check inside OnBeforeRender proves the matrix push happens before the first event, and
// the final depth proves the pop happens after the last one.
TEST_F(RenderProtocol, EventsAndDrawingRunInOrderInsideOneMatrixPush) {
    RenderProbe* p = NewProbe("p");
    GLint depthBefore = -1;
    p->OnBeforeRender = [&](TZynCustomView* v) {
        EXPECT_EQ(v, view);
        log.push_back("before");
        depthBefore = StackDepth();
    };
    p->OnAfterRender = [&](TZynCustomView*) { log.push_back("after"); };
    const GLint base = StackDepth();

    p->Render(view);

    EXPECT_EQ(log, (std::vector<std::string>{"before", "DoRender p", "after"}));
    EXPECT_EQ(depthBefore, base + 1);
    EXPECT_EQ(p->depthInRender, base + 1);
    EXPECT_EQ(StackDepth(), base);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Both Render and Disable on a disabled node reach only DoDisable. No event fires and no matrix is
// pushed.
TEST_F(RenderProtocol, DisabledNodeOnlySwitchesItselfOff) {
    RenderProbe* p = NewProbe("p");
    bool eventFired = false;
    p->OnBeforeRender = [&](TZynCustomView*) { eventFired = true; };
    p->OnAfterRender = [&](TZynCustomView*) { eventFired = true; };
    p->OnTransform = [&](TObject*) { eventFired = true; };
    // The axes are made visible so that the blank frame also proves a disabled node suppresses
    // them.
    p->Coordinates()->SetVisible(true);
    p->SetEnabled(false);
    const GLint base = StackDepth();

    p->Render(view);
    p->Disable(view);

    EXPECT_EQ(log, (std::vector<std::string>{"DoDisable p", "DoDisable p"}));
    EXPECT_FALSE(eventFired);
    EXPECT_EQ(StackDepth(), base);
    EXPECT_EQ(CountDifferent({0, 0, 0, 255}), 0);  // no axes either
}

// OpenGL matrices are column-major, so the translation (1,2,3) appears in elements 12 to 14. Once
// OnTransform is set, its glTranslatef(5,0,0) replaces the node's own translation rather than
// adding to it, giving (5,0,0) instead of (6,2,3).
TEST_F(RenderProtocol, TransformationIsAppliedAndCapturedUnlessOnTransformReplacesIt) {
    RenderProbe* p = NewProbe();
    p->SetProjectionEnabled(true);
    ASSERT_NE(p->ModelviewMatrix(), nullptr);
    p->Transformation()->Translation()->SetValues(1, 2, 3);

    p->Render(view);
    // m is read again after the second render, so the test relies on the captured matrix keeping
    // the same storage between renders.
    const double* m = p->ModelviewMatrix()->Data();
    EXPECT_DOUBLE_EQ(m[12], 1);
    EXPECT_DOUBLE_EQ(m[13], 2);
    EXPECT_DOUBLE_EQ(m[14], 3);

    p->OnTransform = [](TObject*) { glTranslatef(5, 0, 0); };
    p->Render(view);
    EXPECT_DOUBLE_EQ(m[12], 5);
    EXPECT_DOUBLE_EQ(m[13], 0);
    EXPECT_DOUBLE_EQ(m[14], 0);

    // The current matrix is back where it was.
    GLdouble current[16];
    // After the protocol's pop the current modelview has no translation left, so element 12 is
    // back to 0.
    glGetDoublev(GL_MODELVIEW_MATRIX, current);
    EXPECT_DOUBLE_EQ(current[12], 0);
}

// The matrix is allocated when projection is enabled and released when it is disabled. In design
// mode the flag is still stored but no matrix is made.
TEST_F(RenderProtocol, ProjectionMatrixExistsOnlyWhileEnabledAndNotInDesignMode) {
    RenderProbe* p = NewProbe();
    EXPECT_EQ(p->ModelviewMatrix(), nullptr);
    p->SetProjectionEnabled(true);
    EXPECT_NE(p->ModelviewMatrix(), nullptr);
    p->SetProjectionEnabled(false);
    EXPECT_EQ(p->ModelviewMatrix(), nullptr);

    RenderProbe* designed = NewProbe();
    designed->SetDesigning(true);
    designed->SetProjectionEnabled(true);
    EXPECT_TRUE(designed->ProjectionEnabled());
    EXPECT_EQ(designed->ModelviewMatrix(), nullptr);
}

// With a at (1,0,0) and b at (0,2,0), b's origin seen from a is (0,2,0) minus (1,0,0), which gives
// (-1,2,0).
TEST_F(RenderProtocol, ProjectVectorExpressesAnotherFramesPointInOwnFrame) {
    RenderProbe* a = NewProbe();
    RenderProbe* b = NewProbe();
    const TZynMathVector origin{0, 0, 0};
    // Before either node has a matrix, the projection yields the zero vector.
    EXPECT_EQ(a->ProjectVector(b, origin).x, 0);  // no matrices yet

    a->SetProjectionEnabled(true);
    b->SetProjectionEnabled(true);
    a->Transformation()->Translation()->SetValues(1, 0, 0);
    b->Transformation()->Translation()->SetValues(0, 2, 0);
    a->Render(view);
    b->Render(view);

    const TZynMathVector v = a->ProjectVector(b, origin);
    EXPECT_NEAR(v.x, -1, 1e-9);
    EXPECT_NEAR(v.y, 2, 1e-9);
    EXPECT_NEAR(v.z, 0, 1e-9);

    // Disabling b's projection drops its matrix, so the result falls back to zero.
    b->SetProjectionEnabled(false);
    const TZynMathVector none = a->ProjectVector(b, origin);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    // Through a view: its camera's frame; without a camera the result is zero.
    EXPECT_EQ(a->ProjectVector(static_cast<TZynCustomView*>(view), origin).y, 0);
    // With a as the view's camera, the view's frame is a's own, so (1,1,1) maps to itself and y
    // stays 1.
    view->camera = a;
    EXPECT_NEAR(a->ProjectVector(static_cast<TZynCustomView*>(view), TZynMathVector{1, 1, 1}).y, 1, 1e-9);
}

// The probe's own colour is black so that only the axes can give the red and green pixels sampled
// below.
TEST_F(RenderProtocol, VisibleAxesDrawPositiveHalvesInTheirColours) {
    RenderProbe* p = NewProbe();
    p->rgb = {0, 0, 0};
    p->Coordinates()->SetVisible(true);
    p->Coordinates()->SetLength(0.9f);
    p->Render(view);

    // Lines through the centre land on one of the two middle rows (columns).
    const int w = Context().Width(), h = Context().Height();
    // A one-pixel line through the centre of an even-sized window can rasterize on either middle
    // row or column, so either may match, within a tolerance of 8.
    auto near = [](Rgba a, Rgba b, Rgba want) {
        return zyntest::Near(a, want, 8) || zyntest::Near(b, want, 8);
    };
    // The sample points sit a quarter of the window plus 4 pixels out along the positive X and Y
    // halves, which is within the 0.9 length. Row h-2 lies past the end of the Y axis.
    const int x = w / 2 + w / 4 + 4, y = h / 2 + h / 4 + 4;
    EXPECT_TRUE(near(Pixel(x, h / 2 - 1), Pixel(x, h / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(near(Pixel(w / 2 - 1, y), Pixel(w / 2, y), {0, 255, 0, 255}));
    EXPECT_TRUE(near(Pixel(w / 2 - 1, h - 2), Pixel(w / 2, h - 2), {0, 0, 0, 255}));  // beyond Length
    // The state the axes change is restored.
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

// ---------------------------------------------------------------------------------------------
// Display-list cache

class DisplayListCache : public RenderProtocol {};

// The first view that renders a cached node binds it and compiles a list there. renders counts the
// DoRender calls actually made.
TEST_F(DisplayListCache, CompilesInFirstViewAndReplaysOnlyThere) {
    auto* other = new zyntest::TestView(&owner, &Context());
    RenderProbe* p = NewProbe();
    p->SetCached(true);

    p->Render(view);
    ASSERT_EQ(p->View(), view);
    const uint32_t list = p->DisplayList();
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(p->renders, 1);

    // Replayed: DoRender is skipped and the recorded colour comes back.
    p->rgb = {0, 1, 0};
    // The frame is cleared so that the centre pixel shows only the replay. It stays red even
    // though rgb is now green, which proves the list was replayed.
    ResetFrame();
    p->Render(view);
    EXPECT_EQ(p->renders, 1);
    EXPECT_TRUE(zyntest::Near(Centre(), {255, 0, 0, 255})) << Centre();

    // Another view draws directly, every time, and does not rebind.
    p->Render(other);
    p->Render(other);
    // Two direct draws in the other view raise the count from 1 to 3, and the binding and list
    // handle stay unchanged.
    EXPECT_EQ(p->renders, 3);
    EXPECT_EQ(p->View(), view);
    EXPECT_EQ(p->DisplayList(), list);
}

// Turning the cache off deletes the list but keeps the view binding. Turning it back on compiles
// on the next render, which makes the count 3, and replays on the one after, which leaves the
// count at 3.
TEST_F(DisplayListCache, SwitchingCacheOffDeletesListAndOnRecompiles) {
    RenderProbe* p = NewProbe();
    p->SetCached(true);
    p->Render(view);
    const uint32_t list = p->DisplayList();

    p->SetCached(false);
    EXPECT_EQ(p->DisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(p->View(), view);  // the binding stays
    p->Render(view);
    EXPECT_EQ(p->renders, 2);
    EXPECT_EQ(p->DisplayList(), 0u);

    p->SetCached(true);
    p->Render(view);
    p->Render(view);
    EXPECT_EQ(p->renders, 3);
    EXPECT_NE(p->DisplayList(), 0u);
}

// The list belongs to the share group: it goes outside a pass even when the bound view has no
// context to offer, and no context is left current afterwards.
TEST_F(DisplayListCache, ClearingOutsideAPassDeletesThroughTheShareGroup) {
    RenderProbe* p = NewProbe();
    p->SetCached(true);
    p->Render(view);
    const uint32_t list = p->DisplayList();

    // No context is current and the view refuses to become current. The deletion must therefore
    // not go through the view's SetCurrent, and it leaves no context current afterwards.
    vcl::gl::MakeCurrent(0, 0);
    view->refuseCurrent = true;
    p->SetCached(false);
    EXPECT_EQ(p->DisplayList(), 0u);
    EXPECT_EQ(view->setCurrentTrue, 0);
    EXPECT_EQ(vcl::gl::GetCurrentContext(), 0u);

    // The fixture's context is made current again because glIsList needs a current context to
    // answer.
    Context().MakeCurrent();
    view->refuseCurrent = false;
    EXPECT_FALSE(glIsList(list));
}

// Freeing the bound view deletes the list and clears the binding, so the next rendering view
// becomes the new owner.
TEST_F(DisplayListCache, FreeingTheBoundViewUnbindsTheNode) {
    auto* other = new zyntest::TestView(&owner, &Context());
    RenderProbe* p = NewProbe();
    p->SetCached(true);
    p->Render(other);
    ASSERT_EQ(p->View(), other);
    const uint32_t list = p->DisplayList();

    other->Free();
    EXPECT_EQ(p->View(), nullptr);
    EXPECT_FALSE(glIsList(list));
    p->Render(view);  // binds to the next view that renders it
    EXPECT_EQ(p->View(), view);
}

// Selection, pick and nothing passes call DoRender directly without compiling. Even after a list
// exists, a selection pass draws directly, raising renders to 5, and names the node exactly once.
TEST_F(DisplayListCache, NamePassesNeitherCompileNorReplay) {
    RenderProbe* p = NewProbe();
    p->SetCached(true);
    for (TZynDrawMode mode : {dmSelection, dmPick, dmNothing}) {
        view->DrawMode = mode;
        p->Render(view);
        EXPECT_EQ(p->DisplayList(), 0u) << mode;
    }
    EXPECT_EQ(p->renders, 3);

    view->DrawMode = dmWindow;
    p->Render(view);
    ASSERT_NE(p->DisplayList(), 0u);
    view->DrawMode = dmSelection;
    view->named.clear();
    p->Render(view);
    EXPECT_EQ(p->renders, 5);
    EXPECT_EQ(view->named.size(), 1u);
}

// An exception thrown from DoRender during compilation must end the open glNewList, drop the
// handle and clear the view's CompilingList.
TEST_F(DisplayListCache, ExceptionWhileCompilingClosesAndDropsTheList) {
    RenderProbe* p = NewProbe();
    p->SetCached(true);
    p->duringRender = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(p->Render(view), std::runtime_error);
    glPopMatrix();  // the protocol's push, left by the exception

    // GL_LIST_INDEX is 0 only when no display list is being compiled.
    GLint open = -1;
    glGetIntegerv(GL_LIST_INDEX, &open);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(p->DisplayList(), 0u);
    EXPECT_EQ(view->CompilingList, 0u);

    // With the handler removed, the next render compiles a fresh list without leaving a GL error
    // behind.
    p->duringRender = nullptr;
    p->Render(view);
    EXPECT_NE(p->DisplayList(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// Component basics

TEST(ZynComponent, AssignCopiesValuesButNotHandlerCacheOrParent) {
    // A bare owner is used here, without a scene, because only non-drawing members are exercised.
    vcl::TComponent owner(nullptr);
    auto* source = new RenderProbe(&owner);
    auto* target = new RenderProbe(&owner);
    int sourceChanges = 0, targetChanges = 0;
    source->OnChange = [&](TObject*) { ++sourceChanges; };
    target->OnChange = [&](TObject*) { ++targetChanges; };
    // The target's handler is saved to show that Assign leaves OnChange on the target untouched.
    const TNotifyEvent targetHandler = target->OnChange;
    source->ObjectName = "box";
    source->SetEnabled(false);
    source->SetCached(true);
    source->Transformation()->Translation()->SetValues(4, 5, 6);
    // The counter is reset so that only changes caused by Assign are counted.
    sourceChanges = 0;

    target->Assign(source);
    EXPECT_EQ(target->ObjectName, "box");
    EXPECT_FALSE(target->Enabled());
    // The cache flag is not copied, even though the source has it on.
    EXPECT_FALSE(target->Cached());
    EXPECT_FLOAT_EQ(target->Transformation()->Translation()->Y(), 5);
    EXPECT_EQ(target->OnChange, targetHandler);
    EXPECT_EQ(sourceChanges, 0);
    EXPECT_GE(targetChanges, 1);

    // Anything that is not a component of the library is ignored.
    target->Assign(nullptr);
    target->Assign(target->Coordinates());
    EXPECT_EQ(target->ObjectName, "box");
}

// SetEnabled(true) on an already enabled node raises no change. Only real value changes fire
// OnChange.
TEST(ZynComponent, SettersNotifyOnlyRealChanges) {
    vcl::TComponent owner(nullptr);
    auto* p = new RenderProbe(&owner);
    int changes = 0;
    p->OnChange = [&](TObject*) { ++changes; };
    p->SetEnabled(true);
    EXPECT_EQ(changes, 0);
    p->SetEnabled(false);
    EXPECT_EQ(changes, 1);
    p->Transformation()->Translation()->SetX(2);
    EXPECT_EQ(changes, 2);
    // The cache, projection and axis setters change state without firing the node's OnChange.
    p->SetCached(true);
    p->SetProjectionEnabled(true);
    p->Coordinates()->SetVisible(true);  // the axes notify nobody
    EXPECT_EQ(changes, 2);
    // SetTransformation copies the values into the node's own object and does not hook t's
    // OnChange.
    TZynTransformation t;
    t.Scale()->SetValues(2, 2, 2);
    p->SetTransformation(&t);
    EXPECT_FLOAT_EQ(p->Transformation()->Scale()->X(), 2);
    EXPECT_EQ(t.OnChange.Assigned(), false);  // copied, not taken over
    EXPECT_GT(changes, 2);
}

// Setting the same colour twice notifies only once. Indices 3 and -1 are ignored, and reading
// index 7 returns 0.
TEST(ZynCoordinates, SettersAssignAndIndexedColours) {
    TZynCoordinates a;
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    a.SetColor(1, 0x123456);
    a.SetColor(1, 0x123456);
    a.SetColor(3, 1);   // no such axis
    a.SetColor(-1, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(a.GetColor(1), 0x123456);
    EXPECT_EQ(a.GetColor(7), 0);

    TZynCoordinates b;
    b.SetLength(0);
    b.SetVisible(true);
    // Assign copies the length, visibility and colours, including b's default 0x00FF00 for index
    // 1, and counts as a single change.
    a.Assign(&b);
    EXPECT_EQ(a.Length(), 0);
    EXPECT_TRUE(a.Visible());
    EXPECT_EQ(a.GetColor(1), 0x00FF00);
    EXPECT_TRUE(a.OnChange.Assigned());  // keeps its own handler
    EXPECT_EQ(changes, 2);
}

// The written form text must state a zero length explicitly, and reading it back must restore both
// length 0 and visibility.
TEST(ZynCoordinates, ZeroLengthSurvivesFormStreaming) {
    vcl::TComponent owner(nullptr);
    auto* source = new RenderProbe(&owner);
    source->SetName("Probe");
    source->Coordinates()->SetLength(0);
    source->Coordinates()->SetVisible(true);
    vcl::TStringStream stream;
    {
        // The inner block ends the writer's lifetime before the stream text is inspected and
        // reread.
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(source);
    }
    EXPECT_NE(stream.DataString().find("Coordinates.Length = 0"), std::string::npos)
        << stream.DataString();

    auto* target = new RenderProbe(&owner);
    // The stream is rewound so that the reader starts at the beginning of what was written.
    stream.SetPosition(0);
    vcl::TReader reader(&stream);
    reader.ReadRootComponent(target);
    EXPECT_EQ(target->Coordinates()->Length(), 0);
    EXPECT_TRUE(target->Coordinates()->Visible());
}

} // namespace
