// Gridroam headless: the form from its resource, keys through the form's preview, frames
// painted into the view's offscreen surface and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mainwindow.h"
#include "Zynstartup.h"
#include "forms/Backend.h"
#include "forms/Controls.h"
#include "support/GLFixture.h"

#include "DemoHeadless.h"
#include "sysutils/Keys.h"

using namespace vcl;
using namespace zyn;
using gridroam::TForm1;
using zyntest::Rgba;

namespace {

class Gridroam : public demotest::ShownForm<TForm1, &TForm1::MazeView> {
protected:
    void Press(uint16_t key) { SendKeyDown(form->MazeView, key, {}); }
    // Paints a frame and keeps its pixels for PixelAt.
    void Paint() { frame = demotest::PaintAndRead(form->MazeView); }
    Rgba PixelAt(int x, int y) const { return frame[size_t(y) * form->MazeView->ClientWidth() + x]; }
    std::vector<Rgba> frame;
};

TEST_F(Gridroam, TheFormIsBuiltFromItsResource) {
    EXPECT_EQ(form->Caption(), "Form1");
    EXPECT_EQ(form->Width(), 696);
    EXPECT_EQ(form->ClientHeight(), 480);  // the menu bar comes on top
    EXPECT_EQ(form->MazeView->Camera(), form->mazeCamera);
    EXPECT_EQ(form->MainMenu1->Items()->Items(1)->Items(0)->Caption(), "About...");
    EXPECT_EQ(form->GroundTex->Bitmap()->Width(), 128);
    EXPECT_EQ(form->WallTex->Bitmap()->Width(), 256);
    // The player stands in the middle of cell (1, 1), eye at half a cell, facing south.
    TZynTransformation* t = form->mazeCamera->Transformation();
    EXPECT_FLOAT_EQ(t->Translation()->X(), -0.75);
    EXPECT_FLOAT_EQ(t->Translation()->Y(), -0.25);
    EXPECT_FLOAT_EQ(t->Translation()->Z(), -0.75);
    EXPECT_FLOAT_EQ(t->Rotation()->Y(), 180);
    EXPECT_FLOAT_EQ(form->Box->Transformation()->Scale()->X(), 0.5);
}

TEST_F(Gridroam, ArrowKeysStepOnlyIntoCorridorCells) {
    struct Step {
        uint16_t key;
        int row, col, heading;
    };
    // Three steps south, the fourth into the wall at (5, 1); back north; a turn to the east
    // and along row 1; turns all the way round.
    const std::vector<Step> steps = {
        {VK_DOWN, 1, 1, 2}, {VK_UP, 2, 1, 2},  {VK_UP, 3, 1, 2},    {VK_UP, 4, 1, 2},
        {VK_UP, 4, 1, 2},   {VK_DOWN, 3, 1, 2}, {VK_LEFT, 3, 1, 1}, {VK_UP, 3, 1, 1},
        {VK_RIGHT, 3, 1, 2}, {VK_RIGHT, 3, 1, 3}, {VK_RIGHT, 3, 1, 0}, {VK_UP, 2, 1, 0},
        {VK_UP, 1, 1, 0},   {VK_UP, 1, 1, 0},   {VK_RIGHT, 1, 1, 1}, {VK_UP, 1, 2, 1},
        {'A', 1, 2, 1},     {VK_LEFT, 1, 2, 0}, {VK_LEFT, 1, 2, 3},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Press(steps[i].key);
        EXPECT_EQ(form->Row(), steps[i].row) << "step " << i;
        EXPECT_EQ(form->Col(), steps[i].col) << "step " << i;
        EXPECT_EQ(form->Heading(), steps[i].heading) << "step " << i;
        EXPECT_EQ(gridroam::Maze[form->Row()][form->Col()], 1);
    }
    TZynTransformation* t = form->mazeCamera->Transformation();
    EXPECT_FLOAT_EQ(t->Rotation()->Y(), 270);
    EXPECT_FLOAT_EQ(t->Translation()->X(), -1.25);
    EXPECT_FLOAT_EQ(t->Translation()->Z(), -0.75);
}

TEST_F(Gridroam, TheMazeHasItsShape) {
    int corridors = 0;
    for (int i = 0; i < gridroam::kMazeSize; ++i) {
        EXPECT_EQ(gridroam::Maze[0][i] + gridroam::Maze[21][i] + gridroam::Maze[i][0] + gridroam::Maze[i][21], 0);
        for (int j = 0; j < gridroam::kMazeSize; ++j) corridors += gridroam::Maze[i][j];
    }
    EXPECT_GT(corridors, 150);
    // (7, 19) is a crossing: corridors on all four sides.
    EXPECT_EQ(gridroam::Maze[6][19] + gridroam::Maze[8][19] + gridroam::Maze[7][18] + gridroam::Maze[7][20], 4);
}

bool Reddish(const Rgba& c) { return c.r > c.g + 8 && c.g >= c.b; }

TEST_F(Gridroam, AFrameShowsTheCorridorAndTheMinimapWithThePlayerAtItsCentre) {
    TZynView* view = form->MazeView;
    const int w = view->ClientWidth(), h = view->ClientHeight();
    Paint();
    // Facing south down the corridor of column 1: brick walls left and right, the stone floor
    // below, the far end lost in the black fog.
    const Rgba left = PixelAt(w / 16, h / 2), right = PixelAt(w - w / 16, h / 2);
    const Rgba far = PixelAt(w / 2, h / 2), floor = PixelAt(w / 2 - 20, h - 10);
    EXPECT_TRUE(Reddish(left)) << int(left.r) << "," << int(left.g);
    EXPECT_TRUE(Reddish(right)) << int(right.r) << "," << int(right.g);
    EXPECT_LT(far.r, 50);
    EXPECT_LT(far.r, left.r - 40);
    EXPECT_TRUE(floor.r >= floor.g && floor.g >= floor.b && floor.r < floor.g + 8 && floor.r > far.r)
        << int(floor.r) << "," << int(floor.g) << "," << int(floor.b);

    // The minimap (20..148): the player's corridor cell at its centre shows clear, a wall
    // cell two to the right black, and a corridor cell near the rim fades into the shade.
    EXPECT_GT(PixelAt(86, 86).r, 230);
    EXPECT_LT(PixelAt(107, 86).r, 20);
    EXPECT_LT(PixelAt(30, 84).r, 128);

    // Turned to the east, a wall stands a cell and a half ahead: near, so hardly fogged.
    Press(VK_LEFT);
    Paint();
    const Rgba ahead = PixelAt(w / 2, h / 2);
    EXPECT_GT(ahead.r, far.r + 30);

    // Three steps south: the minimap moves with the player, whose cell stays at its centre.
    Press(VK_RIGHT);
    for (int i = 0; i < 3; ++i) Press(VK_UP);
    ASSERT_EQ(form->Row(), 4);
    Paint();
    EXPECT_GT(PixelAt(86, 86).r, 230);
}

} // namespace
