/*
 * Builds the maze grid at start-up, draws the form's textures in code and walks a camera through
 * the grid. FRow, FCol and FHeading hold the player: FormKeyDown turns or steps through TurnPlayer
 * and TryMove, then UpdateViews moves the camera with SetPlayerToMaze and repaints. MazeViewRender
 * draws the floor and walls with the one Box, which RenderCell places on each cell, and then the
 * minimap. FormActivate takes the edge mask from MapTex as an alpha before replacing MapTex's
 * picture with the maze map.
 */
#include "Mainwindow.h"

#include <cmath>
#include <memory>

#include "Zynabout.h"
#include "DemoPictures.h"
#include "Zyncanvasview.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "sysutils/Keys.h"

// The form text, compiled in from Mainwindow.form.
const char* vcl_form_Mainwindow();

namespace gridroam {

using namespace vcl;
using namespace zyn;
using demos::Grain;
using demos::Grey;
using demos::Rgb;

namespace {

// Each row as a mask: bit c set when column c is a corridor.
constexpr uint32_t kRowMasks[kMazeSize] = {
    0x000000, 0x1fbab6, 0x00aa92, 0x0eaafa, 0x0aae0e, 0x0aabe8, 0x0aaa2e, 0x1fefa2,
    0x08253e, 0x0bf5e0, 0x0a042e, 0x02ffaa, 0x1e8a2a, 0x10bbfa, 0x1fa00a, 0x102eba,
    0x1ffbaa, 0x14482a, 0x17ffee, 0x110202, 0x1f7fbe, 0x000000};

// Bit c of row r's mask makes column c a corridor. Only bits 0 to 21 are read, so a mask of 0x6
// would make columns 1 and 2 corridor and every other column wall.
std::array<TMazeRow, kMazeSize> BuildMaze() {
    std::array<TMazeRow, kMazeSize> maze{};
    for (int r = 0; r < kMazeSize; ++r)
        for (int c = 0; c < kMazeSize; ++c) maze[r][c] = (kRowMasks[r] >> c) & 1;
    return maze;
}

// The static local's initializer runs once per process. The form text is added only if no resource
// of that name exists yet, and then fields and handlers are bound under their names.
void RegisterForm1() {
    static const bool done = [] {
        if (!FindFormResource("Mainwindow")) RegisterFormResource("Mainwindow", vcl_form_Mainwindow());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("MazeView", &F::MazeView),
                        PublishedField("mazeCamera", &F::mazeCamera), PublishedField("Box", &F::Box),
                        PublishedField("GroundTex", &F::GroundTex),
                        PublishedField("WallTex", &F::WallTex), PublishedField("MapTex", &F::MapTex),
                        PublishedField("shadowtex", &F::shadowtex),
                        PublishedField("MazeFog", &F::MazeFog),
                        PublishedField("mazeattr", &F::mazeattr),
                        PublishedField("MainMenu1", &F::MainMenu1),
                        PublishedField("Exit1", &F::Exit1), PublishedField("About1", &F::About1)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("FormActivate", &F::FormActivate),
                         PublishedMethod("FormKeyDown", &F::FormKeyDown),
                         PublishedMethod("MazeViewRender", &F::MazeViewRender),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click)});
        return true;
    }();
    (void)done;
}

std::unique_ptr<TBitmap> NewPicture(int size) { return demos::NewPicture(size, size); }

// Square stone slabs with dark joints.
std::unique_ptr<TBitmap> FloorPicture() {
    auto bitmap = NewPicture(128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Two-pixel joints at 0-1 and 64-65 on each axis split the tile into 2 x 2 slabs, and
            // each slab takes one tone from its slab index.
            const bool joint = x % 64 < 2 || y % 64 < 2;
            const double slab = 0.45 + 0.1 * Grain(x / 64, y / 64, 7);
            const double v = joint ? 0.2 : slab + 0.12 * (Grain(x, y, 1) - 0.5);
            bitmap->PutPixel(x, y, Rgb(v, v * 0.95, v * 0.85));
        }
    return bitmap;
}

// Red-brown bricks in half-offset courses with light mortar.
std::unique_ptr<TBitmap> WallPicture() {
    auto bitmap = NewPicture(256);
    for (int y = 0; y < 256; ++y) {
        // Courses are 32 pixels tall, and odd courses shift by 32, which is half of a 64-pixel
        // brick. At y = 40 and x = 0, bx is 32, so the pixel lies inside a brick. Because 256 is a
        // multiple of 64, the wrap keeps the tile seamless.
        const int course = y / 32;
        const int shift = course % 2 ? 32 : 0;
        for (int x = 0; x < 256; ++x) {
            const int bx = (x + shift) % 256;
            const bool mortar = y % 32 < 3 || bx % 64 < 3;
            const double tone = 0.8 + 0.2 * Grain(bx / 64, course, 3);
            const double n = 0.1 * (Grain(x, y, 5) - 0.5);
            bitmap->PutPixel(x, y, mortar ? Grey(0.7 + n) : Rgb(0.6 * tone + n, 0.25 * tone + n, 0.15 * tone + n));
        }
    }
    return bitmap;
}

// Black inside a circle, rising to white at the rim: as the minimap's shade alpha, the
// middle of the map stays clear and its edges fade out.
std::unique_ptr<TBitmap> EdgeMaskPicture() {
    auto bitmap = NewPicture(128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // r is the distance from the centre in units of 64 pixels, so the grey value is 0 at r
            // = 0.55 and 1 at r = 0.95.
            const double r = std::hypot(x - 63.5, y - 63.5) / 64.0;
            bitmap->PutPixel(x, y, Grey((r - 0.55) / 0.4));
        }
    return bitmap;
}

// The pictures the form's textures start with, drawn by code: a stone floor (128 x 128), a
// brick wall (256 x 256), the minimap's edge mask (128 x 128, dark in the middle, white at the
// rim) and a placeholder (32 x 32).
void MakePictures(TForm1* Form) {
    Form->GroundTex->SetBitmap(FloorPicture().get());
    Form->WallTex->SetBitmap(WallPicture().get());
    Form->MapTex->SetBitmap(EdgeMaskPicture().get());
    Form->shadowtex->SetBitmap(NewPicture(32).get());
}

// Draws Box on the cell at row r, column c.
void RenderCell(TZynBox* Box, TZynView* View, int r, int c) {
    // Only X and Z are set here. The scale from FormCreate, and the texture and faces the caller
    // chose, carry over from earlier calls.
    Box->Transformation()->Translation()->SetX(c + 0.5);
    Box->Transformation()->Translation()->SetZ(r);
    Box->Render(View);
}

} // namespace

const std::array<TMazeRow, kMazeSize> Maze = BuildMaze();
const float CellSize = 0.5f;
TForm1* Form1 = nullptr;

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

// Each axis of Box is scaled to one cell. The player starts at row 1, column 1 with heading 2, and
// SetPlayerToMaze places the camera there before the first frame.
void TForm1::FormCreate(TObject*) {
    MakePictures(this);
    Box->Transformation()->Scale()->SetX(CellSize);
    Box->Transformation()->Scale()->SetY(CellSize);
    Box->Transformation()->Scale()->SetZ(CellSize);
    mazeCamera->Transformation()->Translation()->SetY(-CellSize * 0.5);
    FCol = 1;
    FRow = 1;
    FHeading = 2;
    SetPlayerToMaze();
}

void TForm1::FormActivate(TObject*) {
    MazeView->SetCurrent(true);
    // The shade is plain black, with MapTex's current bitmap as its alpha. That read has to come
    // before MapTex is given the maze map at the end of this method.
    auto bitmap = NewPicture(128);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->Canvas()->FillRect(TRect{0, 0, 128, 128});
    shadowtex->SetBitmap(bitmap.get());
    shadowtex->SetAlphaBitmap(MapTex->Bitmap());
    // The same bitmap is reused at 220 x 220: 22 cells of 10 pixels each, corridors white and
    // walls black, with column j along x and row i along y.
    bitmap->SetSize(220, 220);
    for (int i = 0; i < kMazeSize; ++i)
        for (int j = 0; j < kMazeSize; ++j) {
            bitmap->Canvas()->Brush()->SetColor(Maze[i][j] == 1 ? clWhite : clBlack);
            bitmap->Canvas()->FillRect(TRect{10 * j, 10 * i, 10 * j + 10, 10 * i + 10});
        }
    MapTex->SetBitmap(bitmap.get());
}

// Up steps one cell along the heading and down steps one cell against it; for example, heading 1
// with up calls TryMove(0, 1). Every key, handled or not, ends in one repaint.
void TForm1::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
    switch (Key) {
    case VK_LEFT: TurnPlayer(-1); break;
    case VK_RIGHT: TurnPlayer(1); break;
    case VK_UP:
    case VK_DOWN: {
        const int s = Key == VK_UP ? 1 : -1;
        switch (FHeading) {
        case 0: TryMove(-s, 0); break;
        case 1: TryMove(0, s); break;
        case 2: TryMove(s, 0); break;
        default: TryMove(0, -s); break;
        }
        break;
    }
    default: break;
    }
    UpdateViews();
}

// A step is taken only into a corridor cell. The indexes stay within 0 to 21 only while the outer
// ring is wall and the player starts inside it.
void TForm1::TryMove(int dRow, int dCol) {
    if (dRow != 0 && Maze[FRow + dRow][FCol] == 1) FRow += dRow;
    if (dCol != 0 && Maze[FRow][FCol + dCol] == 1) FCol += dCol;
}

// Adding 4 keeps the sum non-negative before the modulo: heading 0 turned by -1 gives (0 - 1 + 4)
// % 4 = 3.
void TForm1::TurnPlayer(int delta) { FHeading = (FHeading + delta + 4) % 4; }

void TForm1::UpdateViews() {
    SetPlayerToMaze();
    MazeView->InvalidateGL();
}

void TForm1::SetPlayerToMaze() {
    TZynTranslation* at = mazeCamera->Transformation()->Translation();
    // The camera moves opposite to the player: column 1 gives X = -0.5 - 0.25 = -0.75. FHeading
    // must be 0 to 3 to index kTurn.
    at->SetX(-(FCol * CellSize) - CellSize * 0.5);
    at->SetZ(-(FRow * CellSize) - CellSize * 0.5);
    static constexpr double kTurn[4] = {0, 90, 180, 270};
    mazeCamera->Transformation()->Rotation()->SetY(kTurn[FHeading]);
}

// Each texture is rendered just before the boxes that use it. The minimap is drawn last, over the
// finished 3D frame.
void TForm1::MazeViewRender(TZynView* aView) {
    MazeFog->Render(aView);
    mazeattr->Render(aView);
    GroundTex->Render(aView);
    DrawGround();
    WallTex->Render(aView);
    DrawBorders();

    TZynCanvas* canvas = aView->Canvas();
    canvas->Transparency = tmAlpha;
    // The map source is centred on the player's cell: column 5 gives x = floor(5 * 0.05 * 256) =
    // 64, so the source runs from 0 to 128. The shade then covers the same window, and the frame
    // is drawn on top.
    const int x = static_cast<int>(std::floor(FCol * 0.05 * 256));
    const int y = static_cast<int>(std::floor(FRow * 0.05 * 256));
    const TRect window{20, 20, 148, 148};
    canvas->DrawTexture(window, MapTex, TRect{x - 64, y - 64, x + 64, y + 64});
    canvas->Brush()->Color = 0x808080;
    canvas->DrawTexture(window, shadowtex, TRect{0, 0, 128, 128});
    canvas->FrameRect(window);
}

// Only the bottom face is drawn, once for each corridor cell in rows and columns 1 to 20, so the
// outer ring gets no floor.
void TForm1::DrawGround() {
    Box->SetTexture(GroundTex);
    Box->SetFaces(TBoxFaces{bfBottom});
    for (int c = 1; c <= 20; ++c)
        for (int r = 1; r <= 20; ++r)
            if (Maze[r][c] == 1) RenderCell(Box, MazeView, r, c);
}

void TForm1::DrawBorders() {
    Box->SetTexture(WallTex);
    for (int c = 1; c <= 20; ++c)
        for (int r = 1; r <= 20; ++r) {
            if (Maze[r][c] != 1) continue;
            TBoxFaces faces;
            // A face goes on each side that has a wall neighbour; for example, walls at r - 1 and
            // c - 1 only give bfBack and bfLeft. Because r and c run from 1 to 20, the neighbour
            // indexes stay within the grid.
            if (Maze[r - 1][c] == 0) faces.Include(bfBack);
            if (Maze[r][c + 1] == 0) faces.Include(bfRight);
            if (Maze[r + 1][c] == 0) faces.Include(bfFront);
            if (Maze[r][c - 1] == 0) faces.Include(bfLeft);
            Box->SetFaces(faces);
            RenderCell(Box, MazeView, r, c);
        }
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

} // namespace gridroam
