/*
 * Tests a clip component that turns four stored coefficients into an OpenGL clip plane. The
 * fixture tests render the plane into the fixture's view and read it back through GL. They check
 * the enable state, the equation moved by the node's translation, and that geometry behind the
 * plane is cut away. The plain tests cover coefficient index bounds, the scene exchange round trip
 * with its doubled "ID" attribute, and form streaming of zero coefficients.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "support/GLState.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "Zynclip.h"

using namespace zyn;

namespace {

// The scene fixture supplies the owner, the view and the Pixel reader these tests use.
class ClipTest : public zyntest::SceneFixture {};

// GL keeps a clip plane in eye coordinates, so the value read here already includes whatever
// modelview was current when the plane was set.
std::array<double, 4> PlaneOf(GLenum plane) {
    std::array<double, 4> eq{};
    glGetClipPlane(plane, eq.data());
    return eq;
}

TEST_F(ClipTest, RendersThePlaneInItsFrameAndEnablesIt) {
    // plane is what SetPlane receives, shift is the node's x translation, and eye is the equation
    // GL must report afterwards.
    struct Case { TZynClipIds id; std::array<double, 4> plane; float shift; std::array<double, 4> eye; };
    const Case cases[] = {
        {idClipPlane0, {1, 0, 0, 1}, 0, {1, 0, 0, 1}},
        {idClipPlane5, {0, 1, 0, 0}, 0, {0, 1, 0, 0}},
        {idClipPlane3, {1, 0, 0, 0}, 2, {1, 0, 0, -2}},  // the node's translation moves it
    };
    // With no shift the eye equation equals the plane. With shift 2 the plane x = 0 moves to x =
    // 2, which is x - 2 = 0, so (1, 0, 0, 0) becomes (1, 0, 0, -2).
    for (const Case& c : cases) {
        auto* clip = new TZynClip(&owner);
        clip->ID = c.id;
        for (int i = 0; i < 4; ++i) clip->SetPlane(i, c.plane[i]);
        clip->Transformation()->Translation()->SetX(c.shift);
        clip->Render(view);
        // The GL enum is derived by adding the plane number to GL_CLIP_PLANE0, so idClipPlane3
        // names the fourth plane.
        const GLenum gl = GL_CLIP_PLANE0 + c.id;
        EXPECT_EQ(clip->GetClipID(), gl);
        EXPECT_TRUE(glIsEnabled(gl));
        const auto eq = PlaneOf(gl);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(eq[i], c.eye[i], 1e-6) << c.id << " " << i;
        // Rendering while disabled only switches the GL capability off; the equation loaded
        // earlier is not cleared.
        clip->SetEnabled(false);
        clip->Render(view);
        EXPECT_FALSE(glIsEnabled(gl));
        EXPECT_NEAR(PlaneOf(gl)[0], c.eye[0], 1e-6);  // the plane itself stays
    }
    // Pins the consecutive enum values that the addition above depends on.
    EXPECT_EQ(GL_CLIP_PLANE5, 0x3005);
}

TEST_F(ClipTest, CutsAwayTheHalfBehindThePlane) {
    auto* clip = new TZynClip(&owner);
    // The default equation is (1, 0, 0, 1), so zeroing w alone leaves x >= 0. The default plane
    // number is 0, which is why GL_CLIP_PLANE0 is disabled at the end.
    clip->SetPlane(3, 0);  // x >= 0 stays
    auto* quad = new zyntest::RenderProbe(&owner);
    quad->Transformation()->Scale()->SetValues(2, 2, 1);  // covers the whole view
    clip->Render(view);
    quad->Render(view);
    // A pixel on the kept side shows the probe's red, and one on the cut side shows the black
    // clear colour.
    EXPECT_TRUE(zyntest::Near(Pixel(48, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(zyntest::Near(Pixel(16, 32), {0, 0, 0, 255}));
    // Render leaves the plane enabled in the shared GL context, so it is switched off here to keep
    // later tests unclipped.
    glDisable(GL_CLIP_PLANE0);
}

// Indices 0 to 3 address x, y, z and w. Anything else reads -1 and writes nothing. Even the
// in-range write fires no OnChange.
TEST(ClipPlane, IndexOutsideThePlaneReadsMinusOneAndWritesNothing) {
    TComponent owner(nullptr);
    auto* clip = new TZynClip(&owner);
    EXPECT_EQ(clip->GetPlane(4), -1.0);
    EXPECT_EQ(clip->GetPlane(-1), -1.0);
    int changes = 0;
    clip->OnChange = [&](TObject*) { ++changes; };
    clip->SetPlane(4, 9);
    clip->SetPlane(2, 9);
    EXPECT_EQ((std::array<double, 4>{clip->x(), clip->y(), clip->z(), clip->w()}),
              (std::array<double, 4>{1, 0, 9, 1}));
    EXPECT_EQ(changes, 0);
}

// The written element carries two "ID" attributes: first the component's reference number, then
// the plane number.
TEST(ClipPlane, SceneValuesRoundTripAndMissingValuesKeepTheDefaults) {
    TComponent owner(nullptr);
    auto* clip = new TZynClip(&owner);
    clip->ID = idClipPlane4;
    clip->SetPlane(0, 0.5);
    clip->SetPlane(1, -2);
    zyntest::RecordingExchange out;
    clip->WriteComp(&out, "TZYNCLIP");
    const auto& e = *out.Root().Children.at(0);
    std::vector<std::string> ids;
    for (const auto& [key, value] : e.Attributes)
        if (key == "ID") ids.push_back(value);
    // The component's reference number, then the plane's own number under the same name.
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "idClipPlane4"}));

    auto* back = new TZynClip(&owner);
    zyntest::RecordingExchange in;
    // The reader takes the first "ID", which names no plane, so ID keeps its default of
    // idClipPlane0. The coefficients still load, and w keeps its default of 1.
    zyntest::LoadScene(&in, e, back);
    // The first "ID" is the reference number, which is no plane name: the plane number stays.
    EXPECT_EQ(back->ID, idClipPlane0);
    EXPECT_EQ(back->x(), 0.5);
    EXPECT_EQ(back->y(), -2.0);
    EXPECT_EQ(back->w(), 1.0);

    // An element with no attributes at all leaves x and w at their defaults of 1.
    zyntest::RecordingExchange::Element bare;
    bare.Name = "TZYNCLIP";
    auto* fresh = new TZynClip(&owner);
    zyntest::LoadScene(&in, bare, fresh);
    EXPECT_EQ(fresh->x(), 1.0);
    EXPECT_EQ(fresh->w(), 1.0);
}

// x and w default to 1, so writing 0 into them makes values that differ from the defaults; the
// stream must carry them back as written.
TEST(ClipPlane, ZeroComponentsSurviveFormStreaming) {
    TComponent owner(nullptr);
    auto* clip = new TZynClip(&owner);
    clip->SetName("Clip");
    clip->SetPlane(0, 0);
    clip->SetPlane(2, 0.25);
    clip->SetPlane(3, 0);
    auto* loaded = zyntest::StreamThroughForm(clip, new TZynClip(&owner), [](TZynClip*) {});
    EXPECT_EQ(loaded->x(), 0.0);
    EXPECT_EQ(loaded->z(), 0.25);
    EXPECT_EQ(loaded->w(), 0.0);
}

} // namespace
