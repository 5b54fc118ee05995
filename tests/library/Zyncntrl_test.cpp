/*
 * Tests the controller components that turn key presses and mouse drags into turns and moves of a
 * transformed component, and the binding table that maps texts such as "Ctrl+R" or "MouseLeftX" to
 * codes. Most tests place a camera and an identical twin, drive the camera through a controller,
 * apply the expected TZynTransformation calls to the twin, and compare the two placements. Further
 * sections cover the person, mouse, car and presentation subclasses. They also cover a separate
 * camera whose axes guide a controlled node, forgetting freed or removed components, notification
 * counts, Reset and Adjust snapshots, setting validation, Assign, and form streaming.
 */
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zyncomp.h"
#include "classes/Filer.h"
#include "sysutils/SysUtils.h"

using namespace zyn;

namespace {

using Op = std::function<void(TZynTransformation&)>;

// Shift states passed to HandleKey and the mouse handlers; a binding only matches when its
// modifiers are held as well.
const TShiftState kNoShift{};
const TShiftState kShift{ssShift};
const TShiftState kCtrl{ssCtrl};

// A placement with every part in use, so that turns and moves do not start from the identity.
void Place(TZynTransformed* c) {
    // Rotation (10, 20, 30) and translation (1, 2, 3): a non-identity start, so turns and moves
    // cannot pass by luck.
    TZynTransformation* t = c->Transformation();
    t->Rotation()->SetValues(10, 20, 30);
    t->Translation()->SetValues(1, 2, 3);
}

// Compares order, Invert, rotation order and the rotation and translation values. Scale is not
// compared.
void ExpectSamePlacement(TZynTransformation* actual, TZynTransformation* expected) {
    EXPECT_EQ(actual->Order(), expected->Order());
    EXPECT_EQ(actual->Invert, expected->Invert);
    EXPECT_EQ(actual->Rotation()->Order(), expected->Rotation()->Order());
    const TZynMathVector r = actual->Rotation()->GetAsMathVector();
    const TZynMathVector re = expected->Rotation()->GetAsMathVector();
    const TZynMathVector p = actual->Translation()->GetAsMathVector();
    const TZynMathVector pe = expected->Translation()->GetAsMathVector();
    EXPECT_FLOAT_EQ(r.x, re.x);
    EXPECT_FLOAT_EQ(r.y, re.y);
    EXPECT_FLOAT_EQ(r.z, re.z);
    EXPECT_FLOAT_EQ(p.x, pe.x);
    EXPECT_FLOAT_EQ(p.y, pe.y);
    EXPECT_FLOAT_EQ(p.z, pe.z);
}

// The matrix a transformation applies, for comparing placements written in different orders.
std::array<double, 16> MatrixOf(TZynTransformation* t) {
    // Applying the transformation to an identity gives exactly its own matrix, so placements in
    // different orders can be compared element by element.
    TZynMatrix m;
    m.SetIdentityMatrix();
    t->CalcMatrix(m);
    std::array<double, 16> values{};
    // Row-major flattening: i = 6 reads row 1, column 2.
    for (int i = 0; i < 16; ++i) values[i] = m.GetValue(i / 4, i % 4);
    return values;
}

void ExpectSameMatrix(const std::array<double, 16>& a, const std::array<double, 16>& b) {
    // The 1e-5 tolerance absorbs float rounding when the same placement is rebuilt in another
    // order.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << i;
}

// True when no rotation or translation component is NaN or infinite.
bool Finite(TZynTransformation* t) {
    const TZynMathVector r = t->Rotation()->GetAsMathVector();
    const TZynMathVector p = t->Translation()->GetAsMathVector();
    for (double v : {r.x, r.y, r.z, p.x, p.y, p.z})
        if (!std::isfinite(v)) return false;
    return true;
}

// Reads back the text of every binding. There are ControllerActionCount of them: the twelve
// movements, then Reset and Adjust.
std::vector<std::string> Bindings(TZynCustomController* c) {
    std::vector<std::string> texts;
    for (int i = 0; i < ControllerActionCount; ++i) texts.push_back(c->Actions()->GetAction(i));
    return texts;
}

// Everything made with Make belongs to owner and is freed with the fixture.
class ControllerTest : public ::testing::Test {
protected:
    template <class T> T* Make() { return new T(&owner); }
    TComponent owner{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Binding texts

TEST(ControllerActions, TextsMapToCodesAndBack) {
    // Mouse axes have codes 0x10000 to 0x40000, no binding is -1, and keys use virtual-key codes
    // plus 0x2000 for Shift and 0x4000 for Ctrl. Parsing ignores case, while reading back gives
    // the canonical spelling.
    struct Case { std::string text; int32_t code; std::string back; };
    const std::string ctrlR = ShortCutToText(ShortCut('R', kCtrl));
    const std::vector<Case> cases = {
        {"MouseLeftX", 0x10000, "MouseLeftX"},
        {"mouseleftx", 0x10000, "MouseLeftX"},
        {"MOUSELEFTY", 0x20000, "MouseLeftY"},
        {"MouseRightX", 0x30000, "MouseRightX"},
        {"mouseRightY", 0x40000, "MouseRightY"},
        {"", -1, "(None)"},
        {"(None)", -1, "(None)"},
        {"(none)", -1, "(None)"},
        {"Left", 37, "Left"},
        {"up", 38, "Up"},
        {"RIGHT", 39, "Right"},
        {"Down", 40, "Down"},
        {"R", 82, "R"},
        {ctrlR, 82 + 0x4000, ctrlR},
        {"Shift+Left", 37 + 0x2000, "Shift+Left"},
        {"PgUp", 33, "PgUp"},
        {"F5", 0x74, "F5"},
    };
    for (const Case& c : cases) {
        TZynControllerActions a;
        a.SetAction(caTurnDown, c.text);
        EXPECT_EQ(a.GetCode(caTurnDown), c.code) << '"' << c.text << '"';
        EXPECT_EQ(a.GetAction(caTurnDown), c.back) << '"' << c.text << '"';
        // The text read back binds the same code.
        TZynControllerActions b;
        // Feeding the canonical text into a second table must give the same code, so texts stored
        // by GetAction load back unchanged.
        b.SetAction(caMoveUp, a.GetAction(caTurnDown));
        EXPECT_EQ(b.GetCode(caMoveUp), c.code) << '"' << c.text << '"';
    }
    // The key-name function spells Ctrl+R as "Ctrl+R", so the streamed text in the last test is
    // this same binding.
    EXPECT_EQ(ctrlR, "Ctrl+R");
}

// An unparsable text leaves the previous binding in place. Note that "None" without parentheses is
// one such text.
TEST(ControllerActions, UnknownTextsAndIndicesLeaveTheTableAlone) {
    TZynControllerActions a;
    EXPECT_EQ(a.GetAction(caMoveLeft), "(None)");
    a.SetAction(caMoveLeft, "Q");
    for (const char* text : {"Bogus", "Mouse", "MouseLeftZ", "Ctrl+", "None"}) {
        a.SetAction(caMoveLeft, text);
        EXPECT_EQ(a.GetAction(caMoveLeft), "Q") << text;
    }
    // Indices outside 0 to ControllerActionCount - 1 are ignored when written. They read as an
    // empty text and code -1.
    a.SetAction(-1, "R");
    a.SetAction(ControllerActionCount, "R");
    EXPECT_EQ(a.GetAction(-1), "");
    EXPECT_EQ(a.GetAction(ControllerActionCount), "");
    EXPECT_EQ(a.GetCode(ControllerActionCount), -1);
}

// The bindings are "B", "C" and so on, so index 0, MoveLeft, holds "B".
TEST(ControllerActions, AssignCopiesTheTwelveMovementsAndKeepsResetAndAdjust) {
    TZynControllerActions source, target;
    for (int i = 0; i < ControllerActionCount; ++i)
        source.SetAction(i, std::string(1, char('B' + i)));
    target.SetReset("X");
    target.SetAdjust("Y");
    int changes = 0;
    target.OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    // Only indices below caReset are copied, so the target keeps its own Reset and Adjust. The
    // whole copy fires OnChange once.
    target.Assign(&source);
    for (int i = 0; i < caReset; ++i) EXPECT_EQ(target.GetAction(i), source.GetAction(i)) << i;
    EXPECT_EQ(target.Reset(), "X");
    EXPECT_EQ(target.Adjust(), "Y");
    EXPECT_EQ(changes, 1);

    TZynTransformation other;
    // Assign from an object of another class changes nothing.
    target.Assign(&other);  // another class: ignored
    EXPECT_EQ(target.MoveLeft(), "B");
}

// Default bindings per class. Indices 0 to 11 are the movements and 12 and 13 are Reset and
// Adjust. The mouse controller also uses its own step of 0.07 and turn of 1.6.
TEST_F(ControllerTest, EachClassStartsWithItsBindingsAndSteps) {
    using V = std::vector<std::string>;
    const std::string n = "(None)";
    struct Case { const char* name; TZynCustomController* c; V bindings; double step, turn; };
    const V base{n, n, n, n, n, n, n, n, n, n, n, n, "R", "A"};
    const std::vector<Case> cases = {
        {"custom", Make<TZynCustomController>(), base, 0.1, 1.0},
        {"car", Make<TZynCarController>(), base, 0.1, 1.0},
        {"presentation", Make<TZynPresentationController>(), base, 0.1, 1.0},
        {"person", Make<TZynPersonController>(),
         V{n, n, n, n, "Up", "Down", "Left", "Right", "PgUp", "PgDn", n, n, "R", "A"}, 0.1, 1.0},
        {"mouse", Make<TZynMouseController>(),
         V{"MouseRightX", n, "Up", "Down", n, "MouseRightY", "MouseLeftX", n, n, "MouseLeftY",
           "Left", "Right", "R", "A"}, 0.07, 1.6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bindings(c.c), c.bindings) << c.name;
        EXPECT_DOUBLE_EQ(c.c->StepLength(), c.step) << c.name;
        EXPECT_DOUBLE_EQ(c.c->TurnAngle(), c.turn) << c.name;
        EXPECT_EQ(c.c->Controlled(), nullptr);
        EXPECT_EQ(c.c->DragButton(), 0);
    }
    // PgUp and PgDn resolve to codes 33 and 34, the values the text table above gives for "PgUp".
    EXPECT_EQ(Make<TZynPersonController>()->Actions()->GetCode(caTurnUp), 33);
    EXPECT_EQ(Make<TZynPersonController>()->Actions()->GetCode(caTurnDown), 34);
}

// ---------------------------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    uint16_t key;
    TShiftState shift;
    bool handled;
    Op expected;  // what the key does to an identical transformation (empty: nothing)
};

// Runs each key on a freshly placed camera and compares it with a twin camera that receives
// the expected transformation operation directly.
template <class Controller>
void RunKeyTable(TComponent& owner, const std::vector<KeyCase>& cases) {
    // Both cameras start from the same placement, so any difference after the key comes from the
    // controller.
    for (const KeyCase& c : cases) {
        auto* camera = new TZynPerspectiveCamera(&owner);
        auto* twin = new TZynPerspectiveCamera(&owner);
        Place(camera);
        Place(twin);
        auto* controller = new Controller(&owner);
        // SetControlled also takes the Reset snapshot, here the placed state, so "R" must leave
        // the camera unchanged.
        controller->SetControlled(camera);
        EXPECT_EQ(controller->HandleKey(c.key, c.shift), c.handled) << c.name;
        // An empty Op leaves the twin as placed, which is what an unhandled key must also leave.
        if (c.expected) c.expected(*twin->Transformation());
        ExpectSamePlacement(camera->Transformation(), twin->Transformation());
        SCOPED_TRACE(c.name);
        // Each case frees what it made, so the next case starts from a fresh controller and
        // cameras.
        controller->Free();
        camera->Free();
        twin->Free();
    }
}

TEST_F(ControllerTest, PersonKeysWalkAndLook) {
    // Person bindings: Up and Down walk along z, Left and Right turn about y, and PgUp and PgDn
    // tilt about x, each by the 0.1 step or 1 degree turn. A moves the rotation's x and z to 0.
    // Modified keys and codes above 0xFF match no binding.
    RunKeyTable<TZynPersonController>(owner, {
        {"Up", VK_UP, kNoShift, true, [](TZynTransformation& t) { t.MoveZ(0.1); }},
        {"Down", VK_DOWN, kNoShift, true, [](TZynTransformation& t) { t.MoveZ(-0.1); }},
        {"Left", VK_LEFT, kNoShift, true, [](TZynTransformation& t) { t.TurnY(1.0); }},
        {"Right", VK_RIGHT, kNoShift, true, [](TZynTransformation& t) { t.TurnY(-1.0); }},
        {"PgUp", VK_PRIOR, kNoShift, true, [](TZynTransformation& t) { t.TurnX(-1.0); }},
        {"PgDn", VK_NEXT, kNoShift, true, [](TZynTransformation& t) { t.TurnX(1.0); }},
        {"A", 'A', kNoShift, true,
         [](TZynTransformation& t) { t.Rotation()->SetX(0); t.Rotation()->SetZ(0); }},
        {"R", 'R', kNoShift, true, {}},  // the snapshot is the start
        {"Shift+Up", VK_UP, kShift, false, {}},
        {"Ctrl+R", 'R', kCtrl, false, {}},
        {"Home", VK_HOME, kNoShift, false, {}},
        {"key beyond a byte", 0x1FF, kNoShift, false, {}},
    });
}

TEST_F(ControllerTest, MouseControllerKeysMoveUpAndDownAndRoll) {
    // The mouse controller binds the arrow keys to MoveUp and MoveDown (y by -/+0.07) and to the
    // two rolls (z by -/+1.6). Shift+Left and PgUp are unbound for it.
    RunKeyTable<TZynMouseController>(owner, {
        {"Up", VK_UP, kNoShift, true, [](TZynTransformation& t) { t.MoveY(-0.07); }},
        {"Down", VK_DOWN, kNoShift, true, [](TZynTransformation& t) { t.MoveY(0.07); }},
        {"Left", VK_LEFT, kNoShift, true, [](TZynTransformation& t) { t.TurnZ(-1.6); }},
        {"Right", VK_RIGHT, kNoShift, true, [](TZynTransformation& t) { t.TurnZ(1.6); }},
        {"Shift+Left", VK_LEFT, kShift, false, {}},
        {"PgUp", VK_PRIOR, kNoShift, false, {}},
    });
}

TEST_F(ControllerTest, EveryActionOfTheTableOnACamera) {
    // Each action bound to its own key, run on the camera it controls.
    const std::vector<Op> expected = {
        [](TZynTransformation& t) { t.MoveX(0.1); },  [](TZynTransformation& t) { t.MoveX(-0.1); },
        [](TZynTransformation& t) { t.MoveY(-0.1); }, [](TZynTransformation& t) { t.MoveY(0.1); },
        [](TZynTransformation& t) { t.MoveZ(0.1); },  [](TZynTransformation& t) { t.MoveZ(-0.1); },
        [](TZynTransformation& t) { t.TurnY(1.0); },  [](TZynTransformation& t) { t.TurnY(-1.0); },
        [](TZynTransformation& t) { t.TurnX(-1.0); }, [](TZynTransformation& t) { t.TurnX(1.0); },
        [](TZynTransformation& t) { t.TurnZ(-1.0); }, [](TZynTransformation& t) { t.TurnZ(1.0); },
    };
    for (int i = 0; i < caReset; ++i) {
        auto* camera = Make<TZynPerspectiveCamera>();
        auto* twin = Make<TZynPerspectiveCamera>();
        Place(camera);
        Place(twin);
        auto* c = Make<TZynCustomController>();
        c->SetControlled(camera);
        // Only action i is bound, to F2, on a custom controller whose table starts empty, so the
        // key runs exactly that action.
        c->Actions()->SetAction(i, "F2");
        EXPECT_TRUE(c->HandleKey(VK_F2, kNoShift)) << ControllerActionNames[i];
        expected[i](*twin->Transformation());
        SCOPED_TRACE(ControllerActionNames[i]);
        ExpectSamePlacement(camera->Transformation(), twin->Transformation());
    }
}

// Moves follow the camera's own heading, not the world axes.
TEST_F(ControllerTest, MovesGoWhereTheCameraLooks) {
    auto* camera = Make<TZynPerspectiveCamera>();  // at z = 2, looking down -z
    auto* person = Make<TZynPersonController>();
    person->SetControlled(camera);
    EXPECT_EQ(person->Camera(), camera);
    ASSERT_TRUE(person->HandleKey(VK_UP, kNoShift));
    TZynMathVector p = camera->Transformation()->Translation()->GetAsMathVector();
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.z, 1.9, 1e-6);

    // Turned a quarter to the left, forward is -x.
    camera->Transformation()->Rotation()->SetY(90);
    ASSERT_TRUE(person->HandleKey(VK_UP, kNoShift));
    p = camera->Transformation()->Translation()->GetAsMathVector();
    EXPECT_NEAR(p.x, -0.1, 1e-6);
    EXPECT_NEAR(p.z, 1.9, 1e-6);
}

// Both actions run for one key, in table order: MoveUp (index 2) before TurnDown (index 9). The
// twin repeats that order because a move after a turn goes in another direction.
TEST_F(ControllerTest, AKeyBoundToTwoActionsRunsBothInIndexOrder) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* twin = Make<TZynPerspectiveCamera>();
    Place(camera);
    Place(twin);
    auto* c = Make<TZynCustomController>();
    c->SetControlled(camera);
    c->Actions()->SetTurnDown("Q");  // index 9
    c->Actions()->SetMoveUp("Q");    // index 2
    EXPECT_TRUE(c->HandleKey('Q', kNoShift));
    twin->Transformation()->MoveY(-0.1);
    twin->Transformation()->TurnX(1.0);
    ExpectSamePlacement(camera->Transformation(), twin->Transformation());
}

// ---------------------------------------------------------------------------------------------
// Mouse

struct DragCase {
    // A drag that starts at (100, 100) and ends at (x1, y1). switchButtons swaps the left and
    // right roles.
    const char* name;
    TMouseButton button;
    bool switchButtons;
    int x1, y1;
    bool handled;
    Op expected;
};

// Drags are measured in units of 30 pixels. With the left button, 60 pixels right gives TurnY(-2 ×
// 1.6) and 30 down gives TurnX(1 × 1.6). With the right button, 30 left gives MoveX(1 × 0.07) and
// 45 up gives MoveZ(1.5 × 0.07).
TEST_F(ControllerTest, MouseDragsTurnAndMove) {
    // The drag starts at (100, 100).
    const std::vector<DragCase> cases = {
        {"left, 60 to the right", mbLeft, false, 160, 100, true,
         [](TZynTransformation& t) { t.TurnY(-2.0 * 1.6); t.TurnX(0.0 * 1.6); }},
        {"left, 30 down", mbLeft, false, 100, 130, true,
         [](TZynTransformation& t) { t.TurnY(0.0 * 1.6); t.TurnX(1.0 * 1.6); }},
        {"right, 30 to the left", mbRight, false, 70, 100, true,
         [](TZynTransformation& t) { t.MoveX(1.0 * 0.07); t.MoveZ(-0.0 * 0.07); }},
        {"right, 45 up", mbRight, false, 100, 55, true,
         [](TZynTransformation& t) { t.MoveX(0.0 * 0.07); t.MoveZ(1.5 * 0.07); }},
        {"switched left acts as right", mbLeft, true, 70, 100, true,
         [](TZynTransformation& t) { t.MoveX(1.0 * 0.07); t.MoveZ(-0.0 * 0.07); }},
        {"switched right acts as left", mbRight, true, 160, 100, true,
         [](TZynTransformation& t) { t.TurnY(-2.0 * 1.6); t.TurnX(0.0 * 1.6); }},
        {"middle button drags nothing", mbMiddle, false, 160, 130, false, {}},
    };
    for (const DragCase& c : cases) {
        auto* camera = Make<TZynPerspectiveCamera>();
        auto* twin = Make<TZynPerspectiveCamera>();
        Place(camera);
        Place(twin);
        auto* m = Make<TZynMouseController>();
        m->SetControlled(camera);
        m->SetSwitchButtons(c.switchButtons);
        // Pressing a button only records it and the position, so it reports false. Each move
        // updates LastMouseX and LastMouseY whether or not it was handled.
        EXPECT_FALSE(m->HandleMouseDown(c.button, kNoShift, 100, 100)) << c.name;
        EXPECT_EQ(m->HandleMouseMove(kNoShift, c.x1, c.y1), c.handled) << c.name;
        EXPECT_EQ(m->LastMouseX(), c.x1);
        EXPECT_EQ(m->LastMouseY(), c.y1);
        if (c.expected) c.expected(*twin->Transformation());
        SCOPED_TRACE(c.name);
        ExpectSamePlacement(camera->Transformation(), twin->Transformation());
    }
}

// Without a pressed button a move is not handled and only records the pointer position.
TEST_F(ControllerTest, MovingWithoutAButtonOnlyFollowsThePointer) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* twin = Make<TZynPerspectiveCamera>();
    auto* m = Make<TZynMouseController>();
    m->SetControlled(camera);
    EXPECT_FALSE(m->HandleMouseMove(kNoShift, 50, 60));
    EXPECT_EQ(m->LastMouseX(), 50);
    EXPECT_EQ(m->LastMouseY(), 60);
    ExpectSamePlacement(camera->Transformation(), twin->Transformation());

    EXPECT_FALSE(m->HandleMouseDown(mbLeft, kNoShift, 50, 60));
    // DragButton is 1 for the left button. A second button pressed during a drag updates the
    // position but keeps the drag.
    EXPECT_EQ(m->DragButton(), 1);
    EXPECT_FALSE(m->HandleMouseDown(mbMiddle, kNoShift, 55, 65));  // keeps the drag
    EXPECT_EQ(m->DragButton(), 1);
    EXPECT_EQ(m->LastMouseX(), 55);
    // Releasing sets DragButton back to 0, so the large move after it changes nothing.
    EXPECT_FALSE(m->HandleMouseUp(mbLeft, kNoShift, 55, 65));
    EXPECT_EQ(m->DragButton(), 0);
    EXPECT_FALSE(m->HandleMouseMove(kNoShift, 500, 600));
    ExpectSamePlacement(camera->Transformation(), twin->Transformation());
}

// Huge steps and turns, and pointer jumps from INT_MIN to INT_MAX whose difference exceeds an int,
// must not leave NaN or infinity in the placement.
TEST_F(ControllerTest, ExtremePointerPositionsAndStepsStayFinite) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* m = Make<TZynMouseController>();
    m->SetControlled(camera);
    m->SetStepLength(1e300);
    m->SetTurnAngle(1e300);
    for (TMouseButton b : {mbLeft, mbRight}) {
        m->HandleMouseDown(b, kNoShift, INT_MIN, INT_MIN);
        m->HandleMouseMove(kNoShift, INT_MAX, INT_MAX);
        m->HandleMouseMove(kNoShift, INT_MIN, INT_MAX);
        m->HandleMouseUp(b, kNoShift, 0, 0);
        EXPECT_TRUE(Finite(camera->Transformation()));
    }
    // A step that fits is still taken.
    m->SetStepLength(3.0);
    m->HandleMouseDown(mbRight, kNoShift, 0, 0);
    m->HandleMouseMove(kNoShift, 0, -30);
    EXPECT_TRUE(Finite(camera->Transformation()));
    EXPECT_NE(camera->Transformation()->Translation()->Z(), 2.0f);
}

// 1e39 is larger than the largest float, while the rotation is stored as float. The turn must
// arrive as 1e39 mod 360 rather than overflow.
TEST_F(ControllerTest, TurnsBeyondTheSingleRangeCountModuloOneRevolution) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* ctl = Make<TZynMouseController>();
    ctl->SetControlled(camera);
    ctl->SetTurnAngle(1e39);  // more than a single holds
    EXPECT_TRUE(ctl->HandleKey(VK_RIGHT, kNoShift));  // RollRight
    EXPECT_FLOAT_EQ(camera->Transformation()->Rotation()->Z(),
                    static_cast<float>(std::fmod(1e39, 360.0)));
}

// ---------------------------------------------------------------------------------------------
// Controlled components that are not cameras

TEST_F(ControllerTest, ANodeTurnsAndMovesAboutTheCameraAxes) {
    // The camera is turned 90 degrees about y, so its axes differ from the world's.
    // GetMoveVector(0, 1, 2) gives its x, y and z axes.
    auto* camera = Make<TZynPerspectiveCamera>();
    camera->Transformation()->Rotation()->SetValues(0, 90, 0);
    struct Case { const char* name; int action; Op expected; };
    const TZynMathVector camX = camera->Transformation()->GetMoveVector(0);
    const TZynMathVector camY = camera->Transformation()->GetMoveVector(1);
    const TZynMathVector camZ = camera->Transformation()->GetMoveVector(2);
    // A node turns about the camera's axes with the signs shown, for example TurnLeft as -1 about
    // the camera's y. It moves along the camera's axes by the 0.1 step.
    const std::vector<Case> cases = {
        {"TurnLeft", caTurnLeft, [&](TZynTransformation& t) { t.TurnVec(-1.0, camY); }},
        {"TurnUp", caTurnUp, [&](TZynTransformation& t) { t.TurnVec(-1.0, camX); }},
        {"TurnDown", caTurnDown, [&](TZynTransformation& t) { t.TurnVec(1.0, camX); }},
        {"RollRight", caRollRight, [&](TZynTransformation& t) { t.TurnVec(-1.0, camZ); }},
        {"MoveLeft", caMoveLeft, [&](TZynTransformation& t) { t.MoveVec(0.1, camX); }},
        {"MoveForward", caMoveForward, [&](TZynTransformation& t) { t.MoveVec(0.1, camZ); }},
    };
    for (const Case& c : cases) {
        auto* node = Make<TZynRender>();
        auto* twin = Make<TZynRender>();
        Place(node);
        Place(twin);
        auto* ctl = Make<TZynCustomController>();
        ctl->SetControlled(node);
        // Controlling a component that is not a camera leaves Camera empty, and SetCamera
        // afterwards keeps the controlled node.
        EXPECT_EQ(ctl->Camera(), nullptr);  // a node does not become the camera
        ctl->SetCamera(camera);
        EXPECT_EQ(ctl->Controlled(), node);
        // DoAction runs one table action with the given factor, 1 here, so amounts are the plain
        // step and turn.
        EXPECT_TRUE(ctl->DoAction(c.action, 1.0)) << c.name;
        c.expected(*twin->Transformation());
        SCOPED_TRACE(c.name);
        ExpectSamePlacement(node->Transformation(), twin->Transformation());
    }
}

TEST_F(ControllerTest, AComponentOfAnyTransformedClassCanBeControlled) {
    // Neither a camera nor a render node: moved along the camera's axes all the same.
    auto* plain = Make<TZynTransformed>();
    auto* ctl = Make<TZynPersonController>();
    ctl->SetControlled(plain);
    // Without a camera the key is still reported as handled, but no direction is known, so nothing
    // moves. Out-of-range action numbers return false.
    EXPECT_TRUE(ctl->HandleKey(VK_UP, kNoShift));  // no camera: nothing moves
    EXPECT_FALSE(ctl->DoAction(-1, 1.0));
    EXPECT_FALSE(ctl->DoAction(ControllerActionCount, 1.0));
    EXPECT_EQ(plain->Transformation()->Translation()->Z(), 0.0f);

    auto* camera = Make<TZynPerspectiveCamera>();
    ctl->SetCamera(camera);
    EXPECT_TRUE(ctl->HandleKey(VK_UP, kNoShift));
    // The default camera looks down -z, so moving forward takes the plain component to z = -0.1
    // while the camera itself stays at z = 2.
    EXPECT_NEAR(plain->Transformation()->Translation()->Z(), -0.1, 1e-6);
    EXPECT_TRUE(ctl->HandleKey(VK_LEFT, kNoShift));
    EXPECT_TRUE(Finite(plain->Transformation()));
    EXPECT_EQ(camera->Transformation()->Translation()->Z(), 2.0f);  // the camera stays
}

// A freed camera or controlled component is cleared from the controller. With nothing controlled,
// keys and actions report false, but the bindings remain.
TEST_F(ControllerTest, ADestroyedControlledOrCameraIsForgotten) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* node = Make<TZynRender>();
    auto* ctl = Make<TZynPersonController>();
    ctl->SetControlled(node);
    ctl->SetCamera(camera);
    camera->Free();
    EXPECT_EQ(ctl->Camera(), nullptr);
    node->Free();
    EXPECT_EQ(ctl->Controlled(), nullptr);
    EXPECT_FALSE(ctl->HandleKey(VK_UP, kNoShift));
    EXPECT_FALSE(ctl->DoAction(caReset, 1));
    EXPECT_EQ(ctl->Actions()->GetCode(caMoveForward), VK_UP);
}

// Removing the camera from the owner the controller shares with it clears both references. The
// camera must then be freed here, since no owner frees it anymore.
TEST_F(ControllerTest, TakingTheControlledOutOfTheSharedOwnerForgetsIt) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* ctl = Make<TZynMouseController>();
    ctl->SetControlled(camera);
    owner.RemoveComponent(camera);
    EXPECT_EQ(ctl->Controlled(), nullptr);
    EXPECT_EQ(ctl->Camera(), nullptr);
    camera->Free();
}

// The node's handler frees the node at the first notification. Each key must then stop at once:
// one notification, Controlled cleared, and the same key unhandled afterwards.
TEST_F(ControllerTest, AHandlerMayFreeTheControlledComponent) {
    // Up: a move, then a turn; Left: Reset; A: Adjust; PgUp: a turn.
    for (uint16_t key : {uint16_t(VK_UP), uint16_t(VK_LEFT), uint16_t('A'), uint16_t(VK_PRIOR)}) {
        auto* camera = Make<TZynPerspectiveCamera>();
        auto* node = Make<TZynRender>();
        Place(node);
        node->Transformation()->SetOrder(toScaRotTra);  // each move first reorders
        int notifications = 0;
        node->OnChange = TNotifyEvent([&notifications, node](TObject*) {
            ++notifications;
            node->Free();
        });
        auto* ctl = Make<TZynPersonController>();
        ctl->SetCamera(camera);
        ctl->SetControlled(node);
        // Up now runs MoveForward and then TurnLeft. Left is taken from TurnLeft and given to
        // Reset alone.
        ctl->Actions()->SetTurnLeft("Up");  // a second action on the same key
        ctl->Actions()->SetReset("Left");
        EXPECT_TRUE(ctl->HandleKey(key, kNoShift)) << key;
        EXPECT_EQ(notifications, 1) << key;
        EXPECT_EQ(ctl->Controlled(), nullptr) << key;
        EXPECT_FALSE(ctl->HandleKey(key, kNoShift));
    }
}

// A step that changes several parts still notifies the controlled component only once.
TEST_F(ControllerTest, OneNotificationPerStepAndNoneWhenNothingChanges) {
    auto* camera = Make<TZynPerspectiveCamera>();
    int notifications = 0;
    camera->OnChange = TNotifyEvent([&](TObject*) { ++notifications; });
    auto* ctl = Make<TZynMouseController>();
    ctl->SetControlled(camera);
    ctl->HandleKey(VK_UP, kNoShift);  // reorders and moves: several part changes
    EXPECT_EQ(notifications, 1);
    ctl->HandleMouseDown(mbRight, kNoShift, 10, 10);
    // Pressing and moving at the same point handles the move but changes nothing, so no
    // notification is sent.
    EXPECT_TRUE(ctl->HandleMouseMove(kNoShift, 10, 10));  // two moves by zero
    EXPECT_EQ(notifications, 1);
}

// The key throws Exception, yet the change already made is reported once.
TEST_F(ControllerTest, AFailedStepStillReportsItsChangesAndKeepsTheHandler) {
    // A flat scale after the rotation: no canonical form exists, reordering raises.
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* node = Make<TZynRender>();
    TZynTransformation* t = node->Transformation();
    t->Rotation()->SetValues(30, 40, 0);
    t->Scale()->SetValues(1, 0, 1);
    t->Translation()->SetValues(1, 2, 3);
    t->SetOrder(toScaRotTra);
    int notifications = 0;
    node->OnChange = TNotifyEvent([&](TObject*) { ++notifications; });
    auto* ctl = Make<TZynPersonController>();
    ctl->SetCamera(camera);
    ctl->SetControlled(node);
    EXPECT_THROW(ctl->HandleKey(VK_UP, kNoShift), Exception);
    EXPECT_EQ(notifications, 1);  // the translation was rewritten before the failure
    const TNotifyEvent own(static_cast<TZynTransformed*>(node), &TZynTransformed::SubChange);
    // After the throw the transformation's OnChange is again the node's SubChange, so a later
    // scale change still reaches the node's handler.
    EXPECT_EQ(t->OnChange, own);
    t->Scale()->SetValues(1, 1, 1);
    EXPECT_EQ(notifications, 2);
}

// ---------------------------------------------------------------------------------------------
// Reset and Adjust

TEST_F(ControllerTest, ResetRestoresThePlacementInItsOwnOrder) {
    // A camera placed as the demos place theirs: turned, moved, toRotTraSca, Invert set.
    auto* camera = Make<TZynPerspectiveCamera>();
    TZynTransformation* t = camera->Transformation();
    t->Rotation()->SetX(30);
    t->Translation()->SetValues(0, -3.5f, -5.5f);
    t->SetOrder(toRotTraSca);
    t->Invert = true;
    const auto start = MatrixOf(t);

    auto* m = Make<TZynMouseController>();
    m->SetControlled(camera);
    m->HandleKey(VK_UP, kNoShift);
    m->HandleMouseDown(mbLeft, kNoShift, 0, 0);
    m->HandleMouseMove(kNoShift, 45, 20);
    EXPECT_NE(t->Order(), toRotTraSca);  // moves work in the canonical order
    EXPECT_TRUE(m->HandleKey('R', kNoShift));
    EXPECT_EQ(t->Order(), toRotTraSca);
    EXPECT_TRUE(t->Invert);
    ExpectSameMatrix(MatrixOf(t), start);
}

// SetCamera makes the camera the controlled component but takes no snapshot. Reset then returns to
// a new controller's snapshot, the default placement.
TEST_F(ControllerTest, SetCameraControlsItWithoutASnapshot) {
    auto* camera = Make<TZynPerspectiveCamera>();
    Place(camera);
    auto* ctl = Make<TZynPersonController>();
    ctl->SetCamera(camera);
    EXPECT_EQ(ctl->Controlled(), camera);
    ctl->HandleKey(VK_UP, kNoShift);
    ctl->Reset();  // back to the snapshot of a new controller: the default placement
    TZynTransformation defaults;
    ExpectSamePlacement(camera->Transformation(), &defaults);

    // SetControlled takes one; Reset returns to it.
    Place(camera);
    // SetControlled does take a snapshot, so Left and then R bring back the placed state exactly.
    ctl->SetControlled(camera);
    ctl->HandleKey(VK_LEFT, kNoShift);
    ctl->HandleKey('R', kNoShift);
    auto* twin = Make<TZynPerspectiveCamera>();
    Place(twin);
    ExpectSamePlacement(camera->Transformation(), twin->Transformation());
}

// Adjust moves the rotation's x and z to 0 and keeps y, the heading: 20 from Place.
TEST_F(ControllerTest, AdjustLevelsAndKeepsTheHeading) {
    auto* camera = Make<TZynPerspectiveCamera>();
    Place(camera);
    auto* ctl = Make<TZynCustomController>();
    ctl->SetControlled(camera);
    EXPECT_TRUE(ctl->HandleKey('A', kNoShift));
    EXPECT_EQ(camera->Transformation()->Rotation()->GetAsMathVector().x, 0);
    EXPECT_EQ(camera->Transformation()->Rotation()->GetAsMathVector().y, 20);
    EXPECT_EQ(camera->Transformation()->Rotation()->GetAsMathVector().z, 0);
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST_F(ControllerTest, SettingsAreStoredWithoutNotification) {
    // No setter here fires OnChange, whether on the controller or on its binding table.
    auto* car = Make<TZynCarController>();
    auto* pres = Make<TZynPresentationController>();
    int notifications = 0;
    car->OnChange = TNotifyEvent([&](TObject*) { ++notifications; });
    pres->OnChange = car->OnChange;
    car->Actions()->OnChange = car->OnChange;
    car->SetStepLength(0.5);
    // The car controller has its own float TurnAngle next to the base class's double one. The
    // qualified calls reach the base value, and 2.0 and 4.0 are kept apart.
    car->TZynCustomController::SetTurnAngle(2.0);
    car->SetSwitchButtons(true);
    car->SetMaxSpeed(3);
    car->SetCurrentSpeed(2);
    car->SetReverseSpeed(-1);
    car->SetAcceleration(0.2f);
    car->SetBraking(0.3f);
    car->SetTurnAngle(4.0f);
    car->Actions()->SetMoveLeft("Q");
    pres->SetDistanceStep(0.5f);
    pres->SetTurnAngle(2.0f);
    pres->SetMode(pmLeft);
    EXPECT_EQ(notifications, 0);
    EXPECT_DOUBLE_EQ(car->StepLength(), 0.5);
    EXPECT_DOUBLE_EQ(car->TZynCustomController::TurnAngle(), 2.0);
    EXPECT_EQ(car->TurnAngle(), 4.0f);
}

TEST_F(ControllerTest, StepAndTurnMustBePositiveAndFinite) {
    auto* ctl = Make<TZynCustomController>();
    // Zero, negative, NaN and infinite values are ignored and the defaults of 0.1 and 1.0 stay.
    // Any small positive finite value is taken.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        ctl->SetStepLength(bad);
        ctl->SetTurnAngle(bad);
    }
    EXPECT_DOUBLE_EQ(ctl->StepLength(), 0.1);
    EXPECT_DOUBLE_EQ(ctl->TurnAngle(), 1.0);
    ctl->SetStepLength(1e-9);
    EXPECT_DOUBLE_EQ(ctl->StepLength(), 1e-9);
}

TEST_F(ControllerTest, AssignCopiesSettingsControlledSnapshotAndBindings) {
    auto* camera = Make<TZynPerspectiveCamera>();
    auto* other = Make<TZynPerspectiveCamera>();
    Place(camera);
    auto* source = Make<TZynMouseController>();
    source->SetControlled(camera);
    source->SetSwitchButtons(true);
    source->Actions()->SetReset("Q");
    auto* target = Make<TZynPersonController>();
    target->SetCamera(other);
    // Assign copies the controlled component, its snapshot, SwitchButtons, step, turn and movement
    // bindings. It keeps the target's own camera and its Reset binding "R", though the source's is
    // "Q".
    target->Assign(source);
    EXPECT_EQ(target->Controlled(), camera);
    EXPECT_EQ(target->Camera(), other);  // not copied
    EXPECT_TRUE(target->SwitchButtons());
    EXPECT_DOUBLE_EQ(target->StepLength(), 0.07);
    EXPECT_DOUBLE_EQ(target->TurnAngle(), 1.6);
    EXPECT_EQ(target->Actions()->MoveLeft(), "MouseRightX");
    EXPECT_EQ(target->Actions()->MoveForward(), "(None)");
    EXPECT_EQ(target->Actions()->Reset(), "R");
    ExpectSamePlacement(target->ResetTransformation(), source->ResetTransformation());
}

// ---------------------------------------------------------------------------------------------
// Car

TEST_F(ControllerTest, CarKeysChangeSpeedAndHeading) {
    // Car keys change speed in steps of 0.05 up to a maximum of 1.0, and into reverse by 0.1 down
    // to the reverse limit. Left and Right change the heading by 1 degree, kept in 0 to 360, so
    // Left from 0 gives 359. Shift and Ctrl variants are handled too, while R and End are not.
    struct Case {
        const char* name; float speed, reverse; uint16_t key; TShiftState shift;
        bool handled; float speedAfter, headingAfter;
    };
    const std::vector<Case> cases = {
        {"Up to the limit", 0.98f, 0, VK_UP, kNoShift, true, 1.0f, 0},
        {"Up", 0.2f, 0, VK_UP, kNoShift, true, 0.25f, 0},
        {"Shift+Up", 0, 0, VK_UP, kShift, true, 0.05f, 0},
        {"Down stops at zero", 0.05f, 0, VK_DOWN, kNoShift, true, 0, 0},
        {"Down into reverse", 0, -0.5f, VK_DOWN, kNoShift, true, -0.1f, 0},
        {"Down at the reverse limit", -0.45f, -0.5f, VK_DOWN, kNoShift, true, -0.5f, 0},
        {"Left", 0, 0, VK_LEFT, kNoShift, true, 0, 359},
        {"Ctrl+Right", 0, 0, VK_RIGHT, kCtrl, true, 0, 1},
        {"R is no key of a car", 0, 0, 'R', kNoShift, false, 0, 0},
        {"End", 0, 0, VK_END, kNoShift, false, 0, 0},
    };
    for (const Case& c : cases) {
        auto* node = Make<TZynRender>();
        auto* car = Make<TZynCarController>();
        car->SetControlled(node);
        // Setting the reverse limit before the speed keeps a negative start speed from being
        // clamped.
        car->SetReverseSpeed(c.reverse);
        car->SetCurrentSpeed(c.speed);
        EXPECT_EQ(car->HandleKey(c.key, c.shift), c.handled) << c.name;
        EXPECT_FLOAT_EQ(car->CurrentSpeed(), c.speedAfter) << c.name;
        EXPECT_FLOAT_EQ(node->Transformation()->Rotation()->Y(), c.headingAfter) << c.name;
    }
}

// Lowering the maximum below the current speed pulls the speed down, 0.8 to 0.5. A negative
// maximum, a positive reverse speed, NaN and infinity are ignored.
TEST_F(ControllerTest, CarSpeedLimits) {
    auto* car = Make<TZynCarController>();
    car->SetCurrentSpeed(0.8f);
    car->SetMaxSpeed(0.5f);
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), 0.5f);
    car->SetMaxSpeed(-1);
    car->SetReverseSpeed(0.2f);
    car->SetCurrentSpeed(NAN);
    car->SetMaxSpeed(INFINITY);
    EXPECT_FLOAT_EQ(car->MaxSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(car->ReverseSpeed(), 0);
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), 0.5f);
    // Speeds beyond either limit are clamped: 7 becomes 0.5 and -5 becomes -2.
    car->SetCurrentSpeed(7);
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), 0.5f);
    car->SetReverseSpeed(-2);
    car->SetCurrentSpeed(-5);
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), -2);
    car->SetReverseSpeed(-1);  // above the speed: pulls it up
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), -1);
    // Accelerate uses the amount's magnitude toward faster forward: -1 + 0.25 gives -0.75.
    car->Accelerate(-0.25f);   // the magnitude counts
    EXPECT_FLOAT_EQ(car->CurrentSpeed(), -0.75f);
    car->Stop();
    EXPECT_EQ(car->CurrentSpeed(), 0);
}

// Move advances by the current speed along the heading. Heading 0 goes +z, 90 goes -x, 180 goes -z
// and 270 goes +x, and y is untouched.
TEST_F(ControllerTest, CarDrivesAlongItsHeading) {
    struct Case { float heading; float x, z; };
    const std::vector<Case> cases = {{0, 0, 0.5f}, {90, -0.5f, 0}, {180, 0, -0.5f}, {270, 0.5f, 0}};
    for (const Case& c : cases) {
        auto* node = Make<TZynRender>();
        auto* car = Make<TZynCarController>();
        car->SetControlled(node);
        car->SetCurrentSpeed(0.5f);
        car->Turn(c.heading);
        car->Move();
        const TZynMathVector p = node->Transformation()->Translation()->GetAsMathVector();
        EXPECT_NEAR(p.x, c.x, 1e-6) << c.heading;
        EXPECT_NEAR(p.z, c.z, 1e-6) << c.heading;
        EXPECT_EQ(p.y, 0);
    }
}

// Taking control sets the component's order and that of the snapshot: toRotTraSca for the car,
// toTraRotSca for the presentation.
TEST_F(ControllerTest, CarAndPresentationTakeOverTheOrderOfWhatTheyControl) {
    auto* a = Make<TZynRender>();
    a->Transformation()->SetOrder(toScaRotTra);
    auto* car = Make<TZynCarController>();
    car->SetControlled(a);
    EXPECT_EQ(a->Transformation()->Order(), toRotTraSca);
    EXPECT_EQ(car->ResetTransformation()->Order(), toRotTraSca);

    auto* b = Make<TZynRender>();
    auto* pres = Make<TZynPresentationController>();
    pres->SetControlled(b);
    EXPECT_EQ(b->Transformation()->Order(), toTraRotSca);
    pres->SetControlled(nullptr);
    EXPECT_EQ(pres->Controlled(), nullptr);
}

// Without a controlled component, eye height and distance read 0 and setting them is ignored.
// Turn, Move, NodHead and Present then do nothing.
TEST_F(ControllerTest, EyeHeightAndDistanceNeedAControlledComponent) {
    auto* car = Make<TZynCarController>();
    auto* person = Make<TZynPersonController>();
    auto* pres = Make<TZynPresentationController>();
    car->SetEyeHeight(2);
    person->SetEyeHeight(2);
    pres->SetEyeHeight(2);
    pres->SetDistance(3);
    EXPECT_EQ(car->EyeHeight(), 0);
    EXPECT_EQ(person->EyeHeight(), 0);
    EXPECT_EQ(pres->EyeHeight(), 0);
    EXPECT_EQ(pres->Distance(), 0);
    car->Turn(10);
    car->Move();
    person->NodHead(5);
    pres->Present();

    auto* node = Make<TZynRender>();
    person->SetControlled(node);
    person->SetEyeHeight(1.75);
    EXPECT_DOUBLE_EQ(person->EyeHeight(), 1.75);
    // Values a float cannot hold, and NaN, are ignored, so 1.75 stays.
    person->SetEyeHeight(1e300);  // beyond a single: ignored
    person->SetEyeHeight(NAN);
    EXPECT_DOUBLE_EQ(person->EyeHeight(), 1.75);
    // Distance is the node's translation z and eye height its translation y. Both controllers
    // share the node, so each sees the other's values.
    pres->SetControlled(node);
    pres->SetDistance(-4);
    EXPECT_EQ(node->Transformation()->Translation()->Z(), -4);
    EXPECT_EQ(pres->EyeHeight(), 1.75f);
}

TEST_F(ControllerTest, CarAssignCopiesItsOwnValues) {
    auto* n1 = Make<TZynRender>();
    auto* n2 = Make<TZynRender>();
    auto* source = Make<TZynCarController>();
    source->SetControlled(n1);
    source->SetEyeHeight(1.5f);
    source->SetMaxSpeed(4);
    source->SetReverseSpeed(-2);
    source->SetCurrentSpeed(3);
    source->SetAcceleration(0.5f);
    source->SetBraking(0.25f);
    source->SetTurnAngle(5);
    auto* target = Make<TZynCarController>();
    target->SetControlled(n2);
    // Assign first writes the source's eye height into the target's current node, n2, and only
    // then switches to n1 and copies the speeds, rates and turn angle.
    target->Assign(source);
    EXPECT_EQ(n2->Transformation()->Translation()->Y(), 1.5f);  // into its own before the copy
    EXPECT_EQ(target->Controlled(), n1);
    EXPECT_EQ(target->MaxSpeed(), 4);
    EXPECT_EQ(target->ReverseSpeed(), -2);
    EXPECT_EQ(target->CurrentSpeed(), 3);
    EXPECT_EQ(target->Acceleration(), 0.5f);
    EXPECT_EQ(target->Braking(), 0.25f);
    EXPECT_EQ(target->TurnAngle(), 5);
}

// ---------------------------------------------------------------------------------------------
// Presentation

TEST_F(ControllerTest, PresentationKeysSetModeAndDistance) {
    // Left, Right and End set the turning mode. Up and Down change the distance (translation z) by
    // the distance step. Every key here is pressed with Shift, which still matches.
    struct Case {
        const char* name; uint16_t key; bool handled; TZynPresentationMode mode; float z;
    };
    const std::vector<Case> cases = {
        {"Left", VK_LEFT, true, pmLeft, 2},
        {"Right", VK_RIGHT, true, pmRight, 2},
        {"End", VK_END, true, pmStop, 2},
        {"Up", VK_UP, true, pmRight, 2.25f},
        {"Down", VK_DOWN, true, pmRight, 2},
        {"Home", VK_HOME, false, pmRight, 2},
        {"R", 'R', false, pmRight, 2},
    };
    auto* node = Make<TZynRender>();
    node->Transformation()->Translation()->SetZ(2);
    auto* pres = Make<TZynPresentationController>();
    pres->SetControlled(node);
    pres->SetDistanceStep(0.25f);
    pres->SetMode(pmRight);
    for (const Case& c : cases) {
        // Up is run from pmRight so that the mode column stays pmRight. After End the mode is set
        // back for the following cases.
        if (c.key == VK_UP) pres->SetMode(pmRight);
        EXPECT_EQ(pres->HandleKey(c.key, kShift), c.handled) << c.name;
        EXPECT_EQ(pres->Mode(), c.mode) << c.name;
        EXPECT_FLOAT_EQ(pres->Distance(), c.z) << c.name;
        if (c.key == VK_END) pres->SetMode(pmRight);
    }
}

// Present turns rotation y by the presentation's own angle in the mode's direction and stays in 0
// to 360. Left from 0 gives 355, then two steps right give 355 + 10 = 365, which becomes 5.
// Stopped does not turn.
TEST_F(ControllerTest, PresentTurnsByItsOwnAngle) {
    auto* node = Make<TZynRender>();
    auto* pres = Make<TZynPresentationController>();
    pres->SetControlled(node);
    pres->SetTurnAngle(5);
    pres->Present();  // stopped
    EXPECT_EQ(node->Transformation()->Rotation()->Y(), 0);
    pres->HandleKey(VK_LEFT, kNoShift);
    pres->Present();
    EXPECT_FLOAT_EQ(node->Transformation()->Rotation()->Y(), 355);
    pres->HandleKey(VK_RIGHT, kNoShift);
    pres->Present();
    pres->Present();
    EXPECT_FLOAT_EQ(node->Transformation()->Rotation()->Y(), 5);

    auto* copy = Make<TZynPresentationController>();
    // Assign copies the turn angle, the mode and the controlled node.
    copy->Assign(pres);
    EXPECT_EQ(copy->TurnAngle(), 5);
    EXPECT_EQ(copy->Mode(), pmRight);
    EXPECT_EQ(copy->Controlled(), node);
}

// ---------------------------------------------------------------------------------------------
// Form streaming

TEST_F(ControllerTest, ZeroSettingsAndBindingsSurviveFormStreaming) {
    // Zeros differ from the car's defaults and must be written and read back. Bindings are
    // streamed as their texts, as the check on the written form shows.
    auto* car = Make<TZynCarController>();
    car->SetName("Car");
    car->SetMaxSpeed(0);
    car->SetAcceleration(0);
    car->SetTurnAngle(0);
    car->SetBraking(0.5f);
    car->Actions()->SetMoveLeft("MouseLeftY");
    car->Actions()->SetReset("Ctrl+R");
    TWriter writer;
    writer.WriteRootComponent(car);
    const std::string text = writer.Text();
    EXPECT_NE(text.find("Actions.MoveLeft = 'MouseLeftY'"), std::string::npos) << text;

    auto* back = Make<TZynCarController>();
    TReader reader(text);
    reader.ReadRootComponent(back);
    EXPECT_EQ(back->MaxSpeed(), 0);
    EXPECT_EQ(back->Acceleration(), 0);
    EXPECT_EQ(back->TurnAngle(), 0);
    EXPECT_EQ(back->Braking(), 0.5f);
    EXPECT_EQ(Bindings(back), Bindings(car));
}

TEST_F(ControllerTest, ReferencesAndMouseSettingsSurviveFormStreaming) {
    // The reader creates components from their class names, so both classes are registered for
    // this test and unregistered at its end.
    RegisterClass(TZynMouseController::StaticClass());
    RegisterClass(TZynPerspectiveCamera::StaticClass());
    TComponent form(nullptr);
    form.SetName("Form");
    auto* camera = new TZynPerspectiveCamera(&form);
    camera->SetName("Cam");
    auto* m = new TZynMouseController(&form);
    m->SetName("Mouse");
    m->SetControlled(camera);
    m->SetStepLength(0.5);
    m->SetSwitchButtons(true);
    TWriter writer;
    writer.WriteRootComponent(&form);

    TComponent back(nullptr);
    TReader reader(writer.Text());
    reader.ReadRootComponent(&back);
    // The controller's reference to "Cam" is resolved by name after reading, so both Controlled
    // and Camera point to the newly read camera. The turn keeps the mouse default of 1.6.
    auto* m2 = dynamic_cast<TZynMouseController*>(back.FindComponent("Mouse"));
    auto* cam2 = back.FindComponent("Cam");
    ASSERT_NE(m2, nullptr) << writer.Text();
    ASSERT_NE(cam2, nullptr);
    EXPECT_EQ(m2->Controlled(), cam2);
    EXPECT_EQ(m2->Camera(), cam2);
    EXPECT_DOUBLE_EQ(m2->StepLength(), 0.5);
    EXPECT_DOUBLE_EQ(m2->TurnAngle(), 1.6);
    EXPECT_TRUE(m2->SwitchButtons());
    EXPECT_EQ(Bindings(m2), Bindings(m));
    UnRegisterClass(TZynPerspectiveCamera::StaticClass());
    UnRegisterClass(TZynMouseController::StaticClass());
}

} // namespace
