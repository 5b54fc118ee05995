/*
 * Checks how parent and child controls track each other as children are added, re-added and freed,
 * and that sizes follow the bounds and are clamped at zero.
 */
#include <gtest/gtest.h>

#include "forms/Controls.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

TEST(Controls, ParentKeepsItsChildrenAndForgetsThemWhenEitherIsFreed) {
    TComponent owner(nullptr);
    auto* parent = new TWinControl(&owner);
    auto* a = new TControl(&owner);
    auto* b = new TCustomControl(&owner);
    a->SetParent(parent);
    b->SetParent(parent);
    // Setting the same parent again adds no second entry, so there are still 2 children and b
    // stays at index 1.
    a->SetParent(parent);
    ASSERT_EQ(parent->ControlCount(), 2);
    EXPECT_EQ(parent->Controls(1), b);
    EXPECT_THROW(parent->Controls(2), EListError);

    a->Free();
    EXPECT_EQ(parent->ControlCount(), 1);
    parent->Free();
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST(Controls, ClientAreaIsTheBoundsAndSizesAreNeverNegative) {
    TControl c(nullptr);
    c.SetBounds(1, 2, 30, 40);
    EXPECT_EQ(c.ClientWidth(), 30);
    EXPECT_EQ(c.ClientHeight(), 40);
    // A negative client width is stored as a width of 0, and the left edge does not move.
    c.SetClientWidth(-5);
    EXPECT_EQ(c.Width(), 0);
    EXPECT_EQ(c.Left(), 1);
    EXPECT_TRUE(c.Visible());
}
