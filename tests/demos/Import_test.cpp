// Import headless: the forms from their resources; 3DS, DXF and XML files of the test's own
// making chosen through the open dialog; the messages in the memo, the viewports through the
// up-down, the DXF options, and a saved scene read back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ImportMain.h"
#include "ImportProgress.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "support/Writer3ds.h"

#include "DemoHeadless.h"

using namespace vcl;
using namespace zyn;
using importdemo::TForm1;

namespace {

// A drawing of two faces on layer "Roof" and a line on layer "Edge".
std::string SmallDrawing() {
    const char* groups[] = {
        "0", "SECTION", "2", "ENTITIES",
        "0", "3DFACE", "8", "Roof", "10", "0", "20", "0", "30", "0", "11", "1", "21", "0", "31", "0",
        "12", "1", "22", "1", "32", "0", "13", "0", "23", "1", "33", "0",
        "0", "3DFACE", "8", "Roof", "10", "1", "20", "0", "30", "0", "11", "2", "21", "0", "31", "1",
        "12", "2", "22", "1", "32", "1", "13", "1", "23", "1", "33", "0",
        "0", "LINE", "8", "Edge", "10", "0", "20", "0", "30", "0", "11", "2", "21", "1", "31", "1",
        "0", "ENDSEC", "0", "EOF"};
    std::string text;
    for (const char* g : groups) text += std::string(g) + "\r\n";
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh temporary folder, the shown main form and a progress form owned by it.
// The headless hook answers the open and save dialogs with the path in chosen, so a test picks a
// file by setting chosen and then clicking a menu item.
class Import : public demotest::ShownForm<TForm1> {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array. Its
        // result is copied into folder before the array goes out of scope.
        char pattern[] = "/tmp/zyn_import_demo_XXXXXX";
        folder = mkdtemp(pattern);
        // The base SetUp must run first: Form2 needs the main form as its owner, and the program's
        // globals must point at both forms before any handler reads them.
        ShownForm::SetUp();
        importdemo::Form1 = form;
        importdemo::Form2 = NewForm<importdemo::TForm2>(form);
        // The hook returns 0 for requests other than open and save, and when chosen is empty.
        // Load("") relies on this to take the program's cancelled-dialog path.
        SetHeadlessHook([this](THeadlessRequest& r) {
            if (r.Kind != THeadlessRequest::OpenFile && r.Kind != THeadlessRequest::SaveFile) return 0;
            if (chosen.empty()) return 0;
            r.FileDialog->SetFileName(chosen);
            return 1;
        });
    }
    // The hook is dropped first, so no dialog raised while the forms close reaches this fixture.
    // The globals are cleared only after the forms are freed, and the folder is removed last.
    void TearDown() override {
        SetHeadlessHook(nullptr);
        ShownForm::TearDown();  // Form2 goes with the main form, its owner
        importdemo::Form1 = nullptr;
        importdemo::Form2 = nullptr;
        std::filesystem::remove_all(folder);
    }
    // Writes raw bytes, DXF text included, into the folder and returns the full path. The importer
    // is chosen from that path's extension.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        zyn3ds::Save(path, bytes);
        return path;
    }
    void Load(const std::string& path) {
        chosen = path;
        form->Load1->Click();
    }
    void SaveAs(const std::string& path) {
        chosen = path;
        form->Save1->Click();
    }
    // Only the primitive objects found under Objects. FindItemList yields TZynRender pointers, so
    // each one is cast back.
    std::vector<TZynPrimitiveObj*> Meshes() const {
        std::vector<TZynPrimitiveObj*> meshes;
        for (TZynRender* r : form->Objects->FindItemList(TZynPrimitiveObj::StaticClass()))
            meshes.push_back(static_cast<TZynPrimitiveObj*>(r));
        return meshes;
    }
    TZynMathVector CameraAt() const {
        return form->ZynPerspectiveCamera1->Transformation()->Translation()->GetAsMathVector();
    }

    std::string folder;
    std::string chosen;
};

TEST_F(Import, TheFormsAreBuiltFromTheirResources) {
    EXPECT_EQ(form->Caption(), "Zynar: Import 3D Object Files");
    EXPECT_EQ(form->Width(), 624);
    EXPECT_EQ(form->Panel1->Width(), 216);
    EXPECT_EQ(form->Memo1->ScrollBars(), ssBoth);
    EXPECT_EQ(form->UpDown1->Associate(), form->Edit1);
    EXPECT_TRUE(form->UpDown1->Wrap());
    EXPECT_EQ(form->UpDown1->Max(), 4);
    EXPECT_EQ(form->ZynView1->Controller(), form->ZynMouseController1);
    EXPECT_EQ(form->ZynMouseController1->Actions()->MoveBack(), "MouseRightY");
    EXPECT_EQ(form->OpenDialog1->Filter(),
              "3DS file (*.3ds)|*.3ds|DXF file (*.dxf)|*.dxf|XML file (*.xml)|*.xml|Any file (*.*)|*.*");
    EXPECT_EQ(form->SaveDialog1->Filter(), "XML file (*.xml)|*.xml|Any file (*.*)|*.*");
    EXPECT_EQ(form->Zyn3DS1->LightNode(), form->Lights);
    EXPECT_EQ(form->Zyn3DS1->Attributes(), form->ZynAttributes2);
    EXPECT_TRUE(form->ZynExchange1->NoDefaultValues);
    EXPECT_EQ(form->ZynExchange1->Decimals, 8);
    EXPECT_TRUE(form->Objects->Coordinates()->Visible());
    EXPECT_EQ(importdemo::Form2->Caption(), "Progress");
    EXPECT_EQ(importdemo::Form2->ClientWidth(), 372);
    EXPECT_EQ(importdemo::Form2->Position(), poOwnerFormCenter);
    EXPECT_EQ(importdemo::Form2->ProgressBar1->Max(), 100);
}

TEST_F(Import, A3dsFileBringsItsMeshesLightsMessagesAndViewports) {
    // The upper-case extension still reaches the 3DS importer, as the non-empty mesh list shows.
    Load(Write("scene.3DS", zyn3ds::SampleScene()));
    EXPECT_FALSE(Meshes().empty());
    EXPECT_GT(form->Lights->Count(), 0);
    ASSERT_GT(form->Zyn3DS1->Messages.Count(), 0);
    EXPECT_EQ(form->Memo1->Lines()->Text(), form->Zyn3DS1->Messages.Text());
    EXPECT_FALSE(importdemo::Form2->Visible());

    // Position 1 is the file's camera view, position 0 its top view; from 4 the up-down wraps.
    form->UpDown1->ClickButton(btNext);
    // One Next from position 0 shows 1 in the associated edit and selects viewport 1.
    EXPECT_EQ(form->Edit1->Text(), "1");
    EXPECT_EQ(form->Zyn3DS1->ActiveViewport, vpViewport1);
    const TZynMathVector cameraView = CameraAt();
    form->UpDown1->ClickButton(btPrev);
    EXPECT_EQ(form->Zyn3DS1->ActiveViewport, vpViewport0);
    const TZynMathVector topView = CameraAt();
    // The two viewports place the camera apart: the summed y and z distance between them must
    // exceed one unit.
    EXPECT_GT(std::abs(cameraView.y - topView.y) + std::abs(cameraView.z - topView.z), 1);
    // From Max (4), Next wraps to 0 because Wrap is set, and viewport 0 is selected again.
    form->UpDown1->SetPosition(4);
    form->UpDown1->ClickButton(btNext);
    EXPECT_EQ(form->UpDown1->Position(), 0);
    EXPECT_EQ(form->Zyn3DS1->ActiveViewport, vpViewport0);
}

TEST_F(Import, LoadClearsTheSceneAndDispatchesByExtension) {
    Load(Write("scene.3ds", zyn3ds::SampleScene()));
    ASSERT_FALSE(Meshes().empty());
    form->ZynPerspectiveCamera1->Transformation()->Translation()->SetValues(5, 6, 7);
    // Cancelled: the scene is empty, the camera back at (0, 0, 2).
    Load("");
    // Loading empties both nodes before the dialog's answer matters, so even a cancelled load
    // leaves no objects or lights.
    EXPECT_EQ(form->Objects->Count(), 0);
    EXPECT_EQ(form->Lights->Count(), 0);
    const TZynMathVector at = CameraAt();
    EXPECT_DOUBLE_EQ(at.x, 0);
    EXPECT_DOUBLE_EQ(at.z, 2);
    // An unknown extension loads nothing.
    Load(Write("scene.3dm", zyn3ds::SampleScene()));
    // .3dm matches none of 3ds, dxf or xml. After clearing, nothing is imported.
    EXPECT_EQ(form->Objects->Count(), 0);
}

TEST_F(Import, ADxfDrawingGetsNormalsOnlyWithLightingChecked) {
    const std::string path = Write("plan.dxf", SmallDrawing());
    Load(path);
    ASSERT_FALSE(Meshes().empty());
    EXPECT_EQ(importdemo::Form2->Label1->Caption(), "Calculating normal vectors...");
    EXPECT_EQ(form->Memo1->Lines()->Text(), form->ZynDXFImport1->Messages.Text());
    // A normal counts only when its absolute components sum past 0.5. Points left with zero
    // normals never set the flag.
    bool anyNormal = false;
    for (TZynPrimitiveObj* m : Meshes())
        for (int32_t i = 0; i < m->Points()->Count(); ++i) {
            const TZynMathVector& n = m->Points()->Normals()[i];
            anyNormal = anyNormal || std::abs(n.x) + std::abs(n.y) + std::abs(n.z) > 0.5;
        }
    EXPECT_TRUE(anyNormal);

    // Unchecked: the layer meshes are drawn unlit and get no normals.
    form->Lighting1->Click();
    EXPECT_FALSE(form->Lighting1->Checked());
    EXPECT_FALSE(form->ZynAttributes1->Lighting());
    // The caption is cleared first, so finding it still empty afterwards shows the
    // normal-calculation step never reported.
    importdemo::Form2->Label1->SetCaption("");
    Load(path);
    ASSERT_FALSE(Meshes().empty());
    EXPECT_EQ(importdemo::Form2->Label1->Caption(), "");
    for (TZynPrimitiveObj* m : Meshes())
        for (int32_t i = 0; i < m->Points()->Count(); ++i) {
            const TZynMathVector& n = m->Points()->Normals()[i];
            // With lighting off, every normal of every layer mesh stays exactly zero.
            EXPECT_EQ(std::abs(n.x) + std::abs(n.y) + std::abs(n.z), 0);
        }

    // Each click flips the mesh attributes between line and fill mode.
    form->FilledPolgons1->Click();
    EXPECT_EQ(form->ZynAttributes1->PolygonMode(), pmLine);
    form->FilledPolgons1->Click();
    EXPECT_EQ(form->ZynAttributes1->PolygonMode(), pmFill);
}

// The points, normals and indices of every mesh below Objects, in list order, as text.
std::string MeshText(const std::vector<TZynPrimitiveObj*>& meshes) {
    // One text line per mesh: six numbers per point, then for each array '|', its GL type, ':' and
    // its indices. Two scenes compare equal only when points, normals, array types and index order
    // all match.
    std::ostringstream s;
    for (TZynPrimitiveObj* m : meshes) {
        for (int32_t i = 0; i < m->Points()->Count(); ++i) {
            const TZynMathVector& v = m->Points()->Vertices()[i];
            const TZynMathVector& n = m->Points()->Normals()[i];
            // + 0.0 writes a negative zero (the file's axes flipped) as the zero it equals.
            for (double c : {v.x, v.y, v.z, n.x, n.y, n.z}) s << c + 0.0 << ',';
            s << ' ';
        }
        for (int32_t a = 0; a < m->GetPrimitiveCount(); ++a) {
            const TZynPrimitiveArray* array = m->GetPrimitive(a);
            s << '|' << array->Type() << ':';
            for (int32_t i = 0; i < array->Count(); ++i) s << array->Indices()[i] << ',';
        }
        s << '\n';
    }
    return s.str();
}

TEST_F(Import, ASavedSceneLoadsBackTheSame) {
    Load(Write("scene.3ds", zyn3ds::SampleScene()));
    const std::string imported = MeshText(Meshes());
    ASSERT_FALSE(imported.empty());
    const std::string first = folder + "/first.xml", second = folder + "/second.xml";
    SaveAs(first);
    EXPECT_FALSE(importdemo::Form2->Visible());
    EXPECT_EQ(form->Memo1->Lines()->Text(), form->ZynExchange1->Messages.Text());
    // The XML names the sample scene's mesh Cube, which shows the imported objects were written
    // out.
    ASSERT_NE(ReadFile(first).find("ObjectName=\"Cube\""), std::string::npos);

    // Loading clears Objects first and reads the meshes back as they were imported; saved once
    // more, the scene gives the same file, and that file loads as the same scene again.
    Load(first);
    // After this load, Objects holds only what the XML gave back, and it must match the 3DS import
    // point for point.
    EXPECT_EQ(MeshText(Meshes()), imported);
    EXPECT_EQ(form->Lights->Count(), 0);  // the lights of a 3DS file live outside Objects
    SaveAs(second);
    const std::string saved = ReadFile(second);
    Load(second);
    EXPECT_EQ(MeshText(Meshes()), imported);
    SaveAs(second);
    // Saving the reloaded scene again must give byte-identical XML, so the write is stable across
    // a load and save round trip.
    EXPECT_EQ(ReadFile(second), saved);
}

TEST_F(Import, ProgressReportsGoToTheProgressWindow) {
    // A fraction of 0.379 becomes position 37: scaled by 100 and cut, not rounded to 38.
    form->Zyn3DS1Progress(0.379, "Loading Objects...");
    EXPECT_EQ(importdemo::Form2->Label1->Caption(), "Loading Objects...");
    EXPECT_EQ(importdemo::Form2->ProgressBar1->Position(), 37);
    // NaN gives position 0, and an empty message clears the label.
    form->Zyn3DS1Progress(std::nan(""), "");
    EXPECT_EQ(importdemo::Form2->Label1->Caption(), "");
    EXPECT_EQ(importdemo::Form2->ProgressBar1->Position(), 0);
    // A huge fraction is held at the bar's Max of 100.
    form->Zyn3DS1Progress(1e300, "x");
    EXPECT_EQ(importdemo::Form2->ProgressBar1->Position(), 100);
}

TEST_F(Import, AFailedLoadHidesTheProgressWindowAndRaises) {
    // The path names a file that was never written, so opening it fails inside the 3DS load.
    chosen = folder + "/missing.3ds";
    // Calling the handler itself lets EXPECT_ANY_THROW see the raise. The progress window must
    // still end up hidden.
    EXPECT_ANY_THROW(form->Load1Click(form->Load1));
    EXPECT_FALSE(importdemo::Form2->Visible());
}

} // namespace
