// Gridroam: a first-person walk through a fixed 22 x 22 maze, drawn cell by cell with one box
// that is moved to every floor tile and wall face, under a black fog, with an alpha-masked
// minimap in the top-left corner. The arrow keys turn and step; every key repaints once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zynview.h"
#include "forms/Forms.h"
#include "forms/Menus.h"

namespace gridroam {

constexpr int kMazeSize = 22;
// Row r, column c: 1 = corridor, 0 = wall. The outer ring is all wall.
using TMazeRow = std::array<int32_t, kMazeSize>;
extern const std::array<TMazeRow, kMazeSize> Maze;
// The edge of a cell in scene units.
extern const float CellSize;

class TForm1 : public vcl::TForm {
    VCL_CLASS(TForm1, vcl::TForm)
public:
    explicit TForm1(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "Mainwindow"; }

    zyn::TZynView* MazeView = nullptr;
    zyn::TZynPerspectiveCamera* mazeCamera = nullptr;
    zyn::TZynBox* Box = nullptr;
    zyn::TZynTexture* GroundTex = nullptr;
    zyn::TZynTexture* WallTex = nullptr;
    zyn::TZynTexture* MapTex = nullptr;
    zyn::TZynTexture* shadowtex = nullptr;
    zyn::TZynFog* MazeFog = nullptr;
    zyn::TZynAttributes* mazeattr = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* About1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormActivate(vcl::TObject* Sender);
    void FormKeyDown(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
    void MazeViewRender(zyn::TZynView* aView);
    void Exit1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);

    void TryMove(int dRow, int dCol);
    void TurnPlayer(int delta);
    void UpdateViews();
    void SetPlayerToMaze();
    void DrawGround();
    void DrawBorders();

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    int Heading() const { return FHeading; }  // 0 north (rows down), 1 east, 2 south, 3 west

private:
    int FCol = 1;
    int FRow = 1;
    int FHeading = 2;
};

extern TForm1* Form1;

} // namespace gridroam
