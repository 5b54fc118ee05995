// Extrusion headless: the form from its resource, the six-step cycle driven through the button,
// the wire-frame switch, the turning timer and frames read back from the view.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "ExtrusionMain.h"
#include "Zynstartup.h"
#include "forms/Backend.h"

#include "DemoHeadless.h"

using namespace vcl;
using namespace zyn;
using demotest::ViewPixel;
using extrusion::TForm1;
using zyntest::Rgba;

namespace {

using ExtrusionDemo = demotest::ShownForm<TForm1>;

// Faces of an object's enabled arrays: triangles, quads, one per strip or fan segment, and one
// for each polygon; lines count none.
int32_t FaceCount(TZynPrimitiveObj* Obj) {
    int32_t faces = 0;
    for (int32_t i = 0; i < Obj->GetPrimitiveCount(); ++i) {
        const TZynPrimitiveArray* a = Obj->GetPrimitive(i);
        if (!a->Enabled) continue;
        const int32_t n = a->Count();
        switch (a->Type()) {
        case GL_TRIANGLES: faces += n / 3; break;
        case GL_QUADS: faces += n / 4; break;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN: faces += n > 2 ? n - 2 : 0; break;
        case GL_QUAD_STRIP: faces += n > 3 ? (n - 2) / 2 : 0; break;
        case GL_POLYGON: faces += n > 2 ? 1 : 0; break;
        default: break;
        }
    }
    return faces;
}

TEST_F(ExtrusionDemo, TheFormIsBuiltFromItsResource) {
    EXPECT_EQ(form->Caption(), "Zynar: Extrusion");
    EXPECT_EQ(form->Width(), 379);
    EXPECT_EQ(form->Position(), poScreenCenter);
    EXPECT_EQ(form->Panel2->Height(), 63);
    EXPECT_EQ(form->ZynView1->Parent(), form->Panel1);
    EXPECT_EQ(form->ZynView1->Camera(), form->ZynPerspectiveCamera1);
    EXPECT_EQ(form->ZynView1->BackgroundColor(), clNavy);
    EXPECT_TRUE(form->Edit1->ReadOnly());
    EXPECT_EQ(form->Button1->Caption(), "Do next step:");
    EXPECT_EQ(form->MainMenu1->Items()->Items(1)->Items(0)->Caption(), "About...");
    // The light, the polygon and the sphere render through the node, in this order.
    ASSERT_EQ(form->ZynNode1->Count(), 3);
    EXPECT_EQ(form->ZynNode1->GetItems(0), form->ZynLight1);
    EXPECT_EQ(form->ZynNode1->GetItems(1), form->Polygon);
    EXPECT_EQ(form->ZynNode1->GetItems(2), form->Sphere);
    EXPECT_EQ(form->Sphere->Attributes(), form->ZynAttributes2);
    EXPECT_EQ(form->ZynAttributes2->Transparency(), tmAddAlpha);
    EXPECT_EQ(form->ZynTimer1->Intervall(), 33);
    // Step 0 ran at creation: the outline of four points is built, the sphere hidden.
    EXPECT_EQ(form->Step(), 1);
    EXPECT_EQ(form->Edit1->Text(), "Polygon->Extrude(0.2, 3, false);");
    EXPECT_EQ(form->Edit2->Text(), "<reset scene>");
    EXPECT_EQ(form->Polygon->Points()->Count(), 4);
    EXPECT_FLOAT_EQ(form->Polygon->Points()->Normals()[2].z, 1);
}

TEST_F(ExtrusionDemo, TheCycleBuildsEachStepAndReturnsToItsStart) {
    struct After {
        const char* next;
        int32_t polyPoints, polyFaces, spherePoints;
        bool sphereShown, polyLit;
        TZynCullFace sphereCull;
    };
    // After each press: the walls of the outline (4 strips of 3 quads), the walls of those
    // walls with their far faces, the whole sphere, the sphere with the points of its cap and
    // of the first rings removed, the open rest extruded into a shell.
    const std::vector<After> cycle = {
        {"Polygon->Extrude(0.15, 3, false);", 32, 12, 0, false, true, cfBack},
        {"Sphere->Enabled=true;  Sphere->Init();", 128, 48, 0, false, true, cfBack},
        {"Sphere->FreePoints(10,150);", 128, 48, 468, true, true, cfNone},
        {"Sphere->Extrude(-0.1, 3, false);", 128, 48, 318, true, true, cfNone},
        {"<reset scene>", 128, 48, 948, true, true, cfBack},
        {"Polygon->Extrude(0.2, 3, false);", 4, 0, 948, false, false, cfBack},
    };
    std::vector<int32_t> sphereFaces;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cycle.size(); ++i) {
            const std::string previous = form->Edit1->Text();
            form->Button1->Click();
            const After& a = cycle[i];
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(i + 1));
            EXPECT_EQ(form->Edit2->Text(), previous);
            EXPECT_EQ(form->Edit1->Text(), a.next);
            EXPECT_EQ(form->Step(), int((i + 2) % 6));
            EXPECT_EQ(form->Polygon->Points()->Count(), a.polyPoints);
            EXPECT_EQ(FaceCount(form->Polygon), a.polyFaces);
            // The hidden sphere keeps its last mesh until step 3 builds it anew.
            if (a.sphereShown || round == 0) {
                EXPECT_EQ(form->Sphere->Points()->Count(), a.spherePoints);
            }
            if (round == 0) {
                sphereFaces.push_back(FaceCount(form->Sphere));
            } else if (a.sphereShown) {
                EXPECT_EQ(FaceCount(form->Sphere), sphereFaces[i]);
            }
            EXPECT_EQ(form->Sphere->Enabled(), a.sphereShown);
            EXPECT_EQ(form->ZynAttributes1->Lighting(), a.polyLit);
            EXPECT_EQ(form->ZynAttributes2->CullFace(), a.sphereCull);
        }
    // Removing points drops the sphere's arrays that used them; the extrusion adds faces.
    EXPECT_LT(sphereFaces[3], sphereFaces[2]);
    EXPECT_GT(sphereFaces[4], sphereFaces[3]);
}

TEST_F(ExtrusionDemo, TheCheckBoxSwitchesBothObjectsToWireFrameAndBack) {
    for (bool checked : {true, false}) {
        form->CheckBox1->Click();
        ASSERT_EQ(form->CheckBox1->Checked(), checked);
        const TZynPolygonMode mode = checked ? pmLine : pmFill;
        EXPECT_EQ(form->ZynAttributes1->PolygonMode(), mode);
        EXPECT_EQ(form->ZynAttributes2->PolygonMode(), mode);
    }
}

TEST_F(ExtrusionDemo, TheTimerTurnsBothObjects) {
    for (int i = 0; i < 10; ++i) form->ZynTimer1Timer(form->ZynTimer1, 1);
    TZynRotation* p = form->Polygon->Transformation()->Rotation();
    TZynRotation* s = form->Sphere->Transformation()->Rotation();
    EXPECT_FLOAT_EQ(p->X(), 30);
    EXPECT_FLOAT_EQ(p->Y(), 40);
    EXPECT_FLOAT_EQ(s->X(), 30);
    EXPECT_FLOAT_EQ(s->Z(), 10);
}

TEST_F(ExtrusionDemo, TheSphereAddsItsColourWithoutWritingDepth) {
    TZynView* view = form->ZynView1;
    const int w = view->ClientWidth(), h = view->ClientHeight();
    view->PaintControl();
    // The outline's corner lies off the centre: there the navy background shows.
    const Rgba before = ViewPixel(view, w / 2 + 2, h / 2 - 20);
    EXPECT_TRUE(before.r < 10 && before.g < 10 && before.b > 110) << before;

    for (int i = 0; i < 3; ++i) form->Button1->Click();
    ASSERT_TRUE(form->Sphere->Enabled());
    view->PaintControl();
    const Rgba lit = ViewPixel(view, w / 2 + 2, h / 2 - 20);
    EXPECT_GT(lit.g, before.g + 30) << lit;
    EXPECT_GE(lit.b, before.b) << lit;
    EXPECT_TRUE(view->DrawValues().Contains(dvDepth));
}

} // namespace
