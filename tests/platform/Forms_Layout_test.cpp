/*
 * Checks how a form places its child controls: alignment strips and their order, panel border
 * edges, anchors, client size with a menu bar, refusal of parent loops, and clamping of extreme
 * sizes and steps. Each test builds a form, sets sizes and properties, and compares the resulting
 * BoundsRect or sizes with worked rectangles given as Left, Top, Right, Bottom.
 */
#include <gtest/gtest.h>

#include "forms/Backend.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// One alignment case: the size requested for a control and the rectangle alignment must give it.
struct Placed {
    TAlign align;
    int width, height;    // the size asked for
    TRect expected;       // where alignment puts it
};

TRect BoundsOf(const TControl* c) { return c->BoundsRect(); }

} // namespace

// The sides are served in the order top, bottom, left, right, client; each takes its strip
// out of what the earlier ones left.
TEST(FormsLayout, AlignPlacesChildrenSideBySide) {
    // In a 400x300 client, top takes rows 0 to 30 and bottom rows 280 to 300. Left and right then
    // take 50 and 60 columns between rows 30 and 280, and client fills columns 50 to 340. The
    // requested width of a top or bottom strip and the height of a side strip are ignored.
    const std::vector<Placed> cases = {
        {alTop, 10, 30, {0, 0, 400, 30}},
        {alBottom, 10, 20, {0, 280, 400, 300}},
        {alLeft, 50, 10, {0, 30, 50, 280}},
        {alRight, 60, 10, {340, 30, 400, 280}},
        {alClient, 1, 1, {50, 30, 340, 280}},
    };
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    std::vector<TControl*> controls;
    // Created in reverse, so the order of creation cannot be what decides.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(5, 5, it->width, it->height);
        panel->SetAlign(it->align);
        controls.insert(controls.begin(), panel);
    }
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(BoundsOf(controls[i]), cases[i].expected) << "case " << i;

    // Resizing the form realigns everything.
    form->SetBounds(0, 0, 500, 400);
    // At 500x400 the client control spans columns 50 to 440 and rows 30 to 380, and bottom moves
    // to rows 380 to 400.
    EXPECT_EQ(BoundsOf(controls[4]), (TRect{50, 30, 440, 380}));
    EXPECT_EQ(BoundsOf(controls[1]), (TRect{0, 380, 500, 400}));

    // A hidden control gives its strip back.
    controls[0]->SetVisible(false);
    // With the top strip hidden, the client control starts at row 0.
    EXPECT_EQ(BoundsOf(controls[4]), (TRect{50, 0, 440, 380}));
    form->Free();
}

TEST(FormsLayout, ControlsOfOneSideKeepTheirOrderAndPanelEdgesStayFree) {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 200, 200);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBevelOuter(bvLowered);
    panel->SetBorderWidth(2);  // edge 3
    panel->SetAlign(alClient);
    auto* first = new TPanel(form);
    first->SetParent(panel);
    first->SetBounds(0, 0, 10, 30);
    first->SetAlign(alTop);
    auto* second = new TPanel(form);
    second->SetParent(panel);
    second->SetBounds(0, 100, 10, 20);
    second->SetAlign(alTop);
    // Inside the panel's 3-pixel edge, first takes rows 3 to 33 and second stacks below it at 33
    // to 53. Their order follows their Top values (0 and 100).
    EXPECT_EQ(BoundsOf(first), (TRect{3, 3, 197, 33}));
    EXPECT_EQ(BoundsOf(second), (TRect{3, 33, 197, 53}));
    // Moving one above the other swaps their places on that side.
    second->SetTop(0);
    // second, at Top 0, now sorts ahead of first, so it takes rows 3 to 23 and first follows at 23
    // to 53.
    EXPECT_EQ(BoundsOf(second), (TRect{3, 3, 197, 23}));
    EXPECT_EQ(BoundsOf(first), (TRect{3, 23, 197, 53}));
    form->Free();
}

TEST(FormsLayout, AnchorsFollowTheParentsSize) {
    struct Case { TAnchors anchors; TRect expected; } cases[] = {
        {{akLeft, akTop}, {10, 10, 40, 40}},
        {{akRight, akTop}, {60, 10, 90, 40}},
        {{akLeft, akRight, akTop}, {10, 10, 90, 40}},
        {{akLeft, akTop, akBottom}, {10, 10, 40, 60}},
        {{akRight, akBottom}, {60, 30, 90, 60}},
    };
    for (const Case& c : cases) {
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 100, 80);
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(10, 10, 30, 30);
        panel->SetAnchors(c.anchors);
        // The form grows by 50 in width and 20 in height. An anchored right edge moves by 50 (40
        // to 90) and an anchored bottom by 20 (40 to 60). Anchoring both sides of an axis
        // stretches the control; anchoring only the far side moves it without resizing.
        form->SetBounds(0, 0, 150, 100);
        EXPECT_EQ(BoundsOf(panel), c.expected);
        form->Free();
    }
}

TEST(FormsLayout, ClientSizeExcludesTheMenuBarAndParentsCannotLoop) {
    auto* form = new TForm(nullptr);
    form->SetClientWidth(300);
    form->SetClientHeight(200);
    // Without a menu the form's height equals its client height of 200.
    EXPECT_EQ(form->Height(), 200);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    EXPECT_EQ(form->ClientHeight(), 200);
    // Adding the menu keeps the client height at 200 and grows the form's height by MenuHeight.
    EXPECT_EQ(form->Height(), 200 + form->MenuHeight());
    EXPECT_GT(form->MenuHeight(), 0);
    menu->Free();
    // Freeing the menu clears the form's reference to it.
    EXPECT_EQ(form->Menu(), nullptr);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    auto* inner = new TPanel(form);
    inner->SetParent(panel);
    // Making panel a child of its own child would form a loop, so the call throws and panel stays
    // on the form.
    EXPECT_THROW(panel->SetParent(inner), EInvalidOperation);
    EXPECT_EQ(panel->Parent(), form);
    // Freeing a parent leaves its children (owned by the form) without a parent.
    panel->Free();
    EXPECT_EQ(inner->Parent(), nullptr);
    form->Free();
}

// Sizes and steps can come from form text: extreme values are clamped, never overflow.
TEST(FormsLayout, ExtremeValuesStayDefined) {
    auto* form = new TForm(nullptr);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetAnchors({akLeft, akTop, akRight, akBottom});
    // The resulting Right is 2*kMaxCoord and Top is -kMaxCoord, with no int overflow from adding
    // INT32_MAX to INT32_MAX.
    panel->SetBounds(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(panel->BoundsRect().Right, 2 * kMaxCoord);
    EXPECT_EQ(panel->Top(), -kMaxCoord);
    // The client width clamps to kMaxCoord and the negative client height to 0, and the alClient
    // panel then fills exactly that.
    form->SetClientWidth(INT32_MAX);
    form->SetClientHeight(INT32_MIN);
    panel->SetAlign(alClient);
    EXPECT_EQ(panel->Width(), kMaxCoord);
    EXPECT_EQ(panel->Height(), 0);

    auto* updown = new TUpDown(form);
    updown->SetParent(form);
    updown->SetMin(INT32_MIN);
    updown->SetMax(INT32_MAX);
    // Prev from INT32_MAX with this increment saturates at INT32_MAX. Next then lands on -1, which
    // is INT32_MAX + INT32_MIN.
    updown->SetIncrement(INT32_MIN);
    updown->SetPosition(INT32_MAX);
    updown->ClickButton(btPrev);  // -(INT_MIN) as a step
    EXPECT_EQ(updown->Position(), INT32_MAX);
    updown->ClickButton(btNext);
    EXPECT_EQ(updown->Position(), -1);

    auto* progress = new TProgressBar(form);
    progress->SetParent(form);
    progress->SetMax(INT32_MAX);
    progress->SetPosition(INT32_MAX - 1);
    // INT32_MAX-1 plus a step of INT32_MAX would overflow, so the position stops at Max.
    progress->StepBy(INT32_MAX);
    EXPECT_EQ(progress->Position(), INT32_MAX);
    form->Free();
}
