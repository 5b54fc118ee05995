/*
 * Tests TZynVector, TZynDirection, TZynNormal, TZynColor and TZynProperty: which setters send
 * OnChange, how Assign copies values while keeping the target's own handler, and range limits. It
 * also covers persistence: values are written through RecordingExchange into element trees and
 * read back. A component holding a vector and a colour is streamed through TWriter and TReader as
 * form text. The last test checks the unit's class registration and its removal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Zynclass.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "support/RecordingExchange.h"

using namespace zyn;
using zyntest::RecordingExchange;

namespace {

// Counts the notifications a property sends and remembers the last sender.
struct Listener {
    int count = 0;
    TObject* sender = nullptr;
    void Notify(TObject* s) {
        ++count;
        sender = s;
    }
    // Binds Notify to this listener, so the listener must outlive any property holding the event.
    TNotifyEvent Event() { return TNotifyEvent(this, &Listener::Notify); }
};

// A component owning a vector and a colour, for form streaming.
class TVectorHolder : public TComponent {
    VCL_CLASS(TVectorHolder, TComponent)
public:
    explicit TVectorHolder(TComponent* owner) : TComponent(owner) {}
    TZynVector* Vec() const { return &FVec; }
    TZynColor* Color() const { return &FColor; }

private:
    // mutable lets the const accessors hand out writable pointers to the owned properties.
    mutable TZynVector FVec;
    mutable TZynColor FColor;
};

} // namespace

// Registers Vec and Color as object properties, so the form writer streams their inner properties
// under dotted names such as Vec.X.
VCL_IMPLEMENT_CLASS_PROPS(TVectorHolder, TComponent, [](TPropertyBuilder<TVectorHolder>& p) {
    p.Object("Vec", &TVectorHolder::Vec, TZynVector::StaticClass());
    p.Object("Color", &TVectorHolder::Color, TZynColor::StaticClass());
})

TEST(ZynVector, SettersNotifyRealChangesOnly) {
    // A setter notifies only on a real change. SetValues notifies once per changed component, so
    // changing Y and Z takes the count from 1 to 3.
    TZynVector v;
    Listener l;
    v.OnChange = l.Event();
    v.SetX(0);
    EXPECT_EQ(l.count, 0);
    v.SetX(0.5f);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.sender, &v);
    v.SetValues(0.5f, 1, 2);  // X unchanged
    EXPECT_EQ(l.count, 3);
    // incZ adds to Z, 2 + 1 = 3, and notifies once (count 4). Setting the same values again
    // through SetAsMathVector adds nothing.
    v.incZ(1);
    EXPECT_EQ(v.Z(), 3);
    v.SetAsMathVector({0.5, 1, 3});
    EXPECT_EQ(l.count, 4);
}

// Assign always notifies the target once, even for equal values, and never uses the source's
// handler. A non-vector or null source is ignored without notifying.
TEST(ZynVector, AssignCopiesAndNotifiesOnceKeepingItsHandler) {
    TZynVector a, b;
    Listener la, lb;
    a.OnChange = la.Event();
    b.OnChange = lb.Event();
    a.Assign(&b);  // equal values still notify
    EXPECT_EQ(la.count, 1);
    b.SetValues(1, 2, 3);
    // b's own SetValues notified lb, so its count is reset before checking that the copy stays
    // silent on b.
    lb.count = 0;
    a.Assign(&b);
    EXPECT_EQ(a.GetAsMathVector().z, 3);
    EXPECT_EQ(la.count, 2);
    a.SetX(7);
    EXPECT_EQ(la.count, 3);  // still its own handler
    EXPECT_EQ(lb.count, 0);

    TZynColor c;
    a.Assign(&c);  // not a vector: ignored, silent
    a.Assign(nullptr);
    EXPECT_EQ(la.count, 3);
    EXPECT_EQ(a.X(), 7);
}

// Assign writes the components directly, so a TZynDirection can hold 5 although its setters keep
// values within -1..1.
TEST(ZynVector, AssignBypassesDescendantRangeChecks) {
    TZynVector big;
    big.SetValues(5, -5, 2);
    TZynDirection d;
    d.Assign(&big);
    EXPECT_EQ(d.X(), 5);  // copied directly, no range check
}

// A new direction points along +Z. Out-of-range values are refused without notifying, and a NaN
// for X leaves X at 0.
TEST(ZynDirection, KeepsComponentsWithinUnitRange) {
    TZynDirection d;
    EXPECT_EQ(d.Z(), 1);
    Listener l;
    d.OnChange = l.Event();
    d.SetZ(1.5f);
    EXPECT_EQ(d.Z(), 1);
    EXPECT_EQ(l.count, 0);
    d.SetZ(-1);
    EXPECT_EQ(d.Z(), -1);
    EXPECT_EQ(l.count, 1);
    d.SetX(std::nanf(""));
    EXPECT_EQ(d.X(), 0);
    // Clear restores (0, 0, 1) without notifying. Here, unlike TZynProperty::Clear, the handler
    // stays.
    d.Clear();
    EXPECT_EQ(d.GetAsMathVector().z, 1);
    EXPECT_EQ(l.count, 1);
    EXPECT_TRUE(d.OnChange.Assigned());  // Clear of descendants keeps the handler
}

// (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8). A zero vector stays zero.
TEST(ZynNormal, NormalizeScalesToUnitLength) {
    TZynNormal n;
    n.SetValues(3, 0, 4);
    n.Normalize();
    EXPECT_FLOAT_EQ(n.X(), 0.6f);
    EXPECT_FLOAT_EQ(n.Z(), 0.8f);
    TZynNormal zero;
    zero.Normalize();
    EXPECT_EQ(zero.GetAsMathVector().x, 0);
}

// A new colour is white (0xFFFFFF) with alpha 1. Alpha values outside 0..1 and an unchanged alpha
// send nothing, so only the two real changes count.
TEST(ZynColor, DefaultsSettersAndParams) {
    TZynColor c;
    EXPECT_EQ(c.Color(), 0xFFFFFF);
    EXPECT_EQ(c.Alpha(), 1);
    Listener l;
    c.OnChange = l.Event();
    c.SetAlpha(1.5f);
    c.SetAlpha(-0.1f);
    c.SetAlpha(1);
    EXPECT_EQ(l.count, 0);
    c.SetAlpha(0.5f);
    c.SetColor(0x0000FF);
    EXPECT_EQ(l.count, 2);
    // GetParams gives red, green, blue and alpha as floats 0..1, with red from the low byte:
    // 0x0000FF with alpha 0.5 gives (1, 0, 0, 0.5).
    const TZynColorParams p = c.GetParams();
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 0.5f);
    float buffer[4] = {};
    c.SetColor(0x804020);
    c.GetParams(buffer);
    // 0x804020 has 0x20 in its low byte, so red is 0x20 / 255 and blue is 0x80 / 255.
    EXPECT_FLOAT_EQ(buffer[0], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(buffer[1], 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(buffer[2], 0x80 / 255.0f);
}

// SetParams scales each component by 255, rounds half to even, keeps one byte per channel and
// never notifies. Alpha is stored as given.
TEST(ZynColor, SetParamsRoundsToEvenWrapsAndStaysSilent) {
    struct Case {
        float r, g, b;
        int32_t color;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0x000080},             // 127.5 rounds to 128
        {1, 1, 1, 0xFFFFFF},
        {2, 0, 0, 0x0000FE},                // 510 wraps through the byte mask
        {-1.0f / 255, 0, 0, 0x0000FF},      // -1 wraps to 255
        {std::nanf(""), 0, 1, 0xFF0000},    // no undefined conversion on NaN
        {1e30f, 0, 0, 0x0000FF},            // clamped before the mask
    };
    for (const Case& c : cases) {
        TZynColor color;
        Listener l;
        color.OnChange = l.Event();
        color.SetParams(c.r, c.g, c.b, 0.3f);
        EXPECT_EQ(color.Color(), c.color) << c.r;
        EXPECT_EQ(color.Alpha(), 0.3f);
        EXPECT_EQ(l.count, 0);
    }
    TZynColor wild;
    wild.SetParams(0, 0, 0, 7);  // no range check on alpha either
    EXPECT_EQ(wild.Alpha(), 7);
}

// Only a's handler sees the copy. b's count was reset after b's own SetColor.
TEST(ZynColor, AssignCopiesValuesAndKeepsItsOwnHandler) {
    TZynColor a, b;
    Listener la, lb;
    a.OnChange = la.Event();
    b.OnChange = lb.Event();
    b.SetColor(0x123456);
    lb.count = 0;
    a.Assign(&b);
    EXPECT_EQ(a.Color(), 0x123456);
    EXPECT_EQ(la.count, 1);  // the copy notifies the old handler
    EXPECT_EQ(lb.count, 0);
    a.SetColor(1);
    EXPECT_EQ(la.count, 2);  // later changes still go to its own handler
    EXPECT_EQ(lb.count, 0);
    EXPECT_EQ(la.sender, &a);
}

// Assign keeps the target's handler whatever the source is, and a null source is ignored. Clear on
// TZynProperty itself drops the handler.
TEST(ZynProperty, AssignNeverTakesOverAnotherHandler) {
    TZynProperty p;
    TZynVector v;
    Listener l, own;
    v.OnChange = l.Event();
    p.OnChange = own.Event();
    p.Assign(&v);
    EXPECT_EQ(p.OnChange, own.Event());
    p.Assign(nullptr);  // ignored, no exception
    EXPECT_EQ(p.OnChange, own.Event());
    p.Clear();
    EXPECT_FALSE(p.OnChange.Assigned());
}

// Each WriteComp call adds one child element named by its second argument. A vector writes its
// components as a single P attribute in vector text, and a colour writes Color as eight hex digits
// and Alpha as shortest float text. RecordingExchange::Read feeds each element back into a fresh
// object.
TEST(ZynPersistence, VectorAndColourThroughTheExchange) {
    RecordingExchange ex;
    TZynVector v;
    v.SetValues(1, -2.5f, 0);
    v.WriteComp(&ex, "Position");
    TZynColor c;
    c.SetColor(0x00FF8000);
    c.SetAlpha(0.25f);
    c.WriteComp(&ex, "Color");
    ASSERT_EQ(ex.Root().Children.size(), 2u);
    const auto& pos = *ex.Root().Children[0];
    EXPECT_EQ(pos.Name, "Position");
    ASSERT_NE(pos.Attribute("P"), nullptr);
    EXPECT_EQ(*pos.Attribute("P"), "1,-2.5,0");
    const auto& col = *ex.Root().Children[1];
    EXPECT_EQ(*col.Attribute("Color"), "00FF8000");
    EXPECT_EQ(*col.Attribute("Alpha"), "0.25");

    TZynVector v2;
    RecordingExchange::Read(&ex, pos, &v2);
    EXPECT_EQ(v2.Y(), -2.5f);
    TZynColor c2;
    RecordingExchange::Read(&ex, col, &c2);
    EXPECT_EQ(c2.Color(), 0x00FF8000);
    EXPECT_EQ(c2.Alpha(), 0.25f);
}

// With NoDefaultValues set, a zero vector and an opaque white colour write no attributes at all.
TEST(ZynPersistence, DefaultsAreLeftOutAndAbsentAttributes) {
    RecordingExchange ex;
    ex.NoDefaultValues = true;
    TZynVector zero;
    zero.WriteComp(&ex, "V");
    TZynColor white;
    white.WriteComp(&ex, "C");
    EXPECT_TRUE(ex.Root().Children[0]->Attributes.empty());
    EXPECT_TRUE(ex.Root().Children[1]->Attributes.empty());

    // A missing "P" keeps the current value; a missing "Color"/"Alpha" reads the class
    // defaults (white, 1).
    TZynVector v;
    v.SetValues(4, 5, 6);
    RecordingExchange::Read(&ex, *ex.Root().Children[0], &v);
    EXPECT_EQ(v.X(), 4);
    TZynColor c;
    c.SetColor(0x112233);
    c.SetAlpha(0.5f);
    RecordingExchange::Read(&ex, *ex.Root().Children[1], &c);
    EXPECT_EQ(c.Color(), 0xFFFFFF);
    EXPECT_EQ(c.Alpha(), 1);
}

// Alpha 3 is outside 0..1, so the alpha setter leaves the previous 0.5, while Color 000000FF is
// read as 0xFF.
TEST(ZynPersistence, OutOfRangeAlphaInAFileIsIgnored) {
    RecordingExchange ex;
    RecordingExchange::Element e;
    e.Attributes = {{"Color", "000000FF"}, {"Alpha", "3"}};
    TZynColor c;
    c.SetAlpha(0.5f);
    RecordingExchange::Read(&ex, e, &c);
    EXPECT_EQ(c.Color(), 0xFF);
    EXPECT_EQ(c.Alpha(), 0.5f);
}

TEST(ZynFormStreaming, ZeroFloatsGoThroughTheDefinedProperties) {
    TVectorHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Vec()->SetValues(0, 2, 0);
    holder.Color()->SetColor(0);
    holder.Color()->SetAlpha(0);
    TWriter writer;
    writer.WriteRootComponent(&holder);
    const std::string text = writer.Text();
    const size_t y = text.find("Vec.Y = 2"), x = text.find("Vec.X = 0"), z = text.find("Vec.Z = 0");
    ASSERT_NE(y, std::string::npos) << text;
    ASSERT_NE(x, std::string::npos) << text;
    ASSERT_NE(z, std::string::npos) << text;
    EXPECT_LT(y, x);
    EXPECT_LT(x, z);
    EXPECT_NE(text.find("Color.Alpha = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Color.Color = 0"), std::string::npos) << text;

    TVectorHolder back(nullptr);
    back.Vec()->SetValues(9, 9, 9);
    TReader reader(text);
    reader.ReadRootComponent(&back);
    EXPECT_EQ(back.Vec()->X(), 0);
    EXPECT_EQ(back.Vec()->Y(), 2);
    EXPECT_EQ(back.Vec()->Z(), 0);
    EXPECT_EQ(back.Color()->Color(), 0);
    EXPECT_EQ(back.Color()->Alpha(), 0);
}

// ZynclassInitialization makes each listed name resolvable through GetClass, and each class
// creates an object reporting that name. Finalization removes them. Initialization runs again at
// the end so later tests in the same process still find the classes.
TEST(ZynclassUnit, RegistersItsClassesInOrder) {
    ZynclassInitialization();
    for (const char* name : {"TZynTransformation", "TZynRotation", "TZynTranslation", "TZynScale",
                             "TZynColor", "TZynMatrix"}) {
        const TClass c = GetClass(name);
        ASSERT_NE(c, nullptr) << name;
        TObject* made = c->Create(nullptr);
        EXPECT_EQ(made->ClassName(), name);
        delete made;
    }
    ZynclassFinalization();
    EXPECT_EQ(GetClass("TZynColor"), nullptr);
    ZynclassInitialization();
}
