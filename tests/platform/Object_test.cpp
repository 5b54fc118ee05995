/*
 * Checks the class registry and the metaclass records that VCL_CLASS and VCL_IMPLEMENT_CLASS_PROPS
 * build for a three-level component hierarchy. TShapeBase is abstract and publishes Width. TSquare
 * adds Height. TRoundSquare drops Width, declares Height again with a default and adds a
 * getter-only Rounded. The tests read each class's property table through AllProperties and
 * FindProperty, and create objects through the metaclass into an owner. They also write and read
 * form text to confirm that it holds only published, writable, non-default values.
 */
#include <gtest/gtest.h>

#include "classes/Component.h"
#include "classes/Filer.h"
#include "classes/Object.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// Abstract because of the pure Area, so its metaclass refuses Create; its Width comes right after
// the Tag inherited from TComponent.
class TShapeBase : public TComponent {
    VCL_CLASS(TShapeBase, TComponent)
public:
    using TComponent::TComponent;
    virtual double Area() const = 0;
    int32_t Width = 0;
};
// The builder lambda receives the class's TPropertyBuilder; Width uses the same member as both
// reader and writer.
VCL_IMPLEMENT_CLASS_PROPS(TShapeBase, TComponent, [](TPropertyBuilder<TShapeBase>& p) {
    p.Integer("Width", &TShapeBase::Width, &TShapeBase::Width);
})

class TSquare : public TShapeBase {
    VCL_CLASS(TSquare, TShapeBase)
public:
    using TShapeBase::TShapeBase;
    // Width squared, so a Width of 3 gives 9.0; Height plays no part.
    double Area() const override { return double(Width) * Width; }
    int32_t Height = 0;
};
// Height is appended after the inherited entries, which is why AllProperties lists Tag, Width,
// Height in that order.
VCL_IMPLEMENT_CLASS_PROPS(TSquare, TShapeBase, [](TPropertyBuilder<TSquare>& p) {
    p.Integer("Height", &TSquare::Height, &TSquare::Height);
})

// Publishes only part of its base's table: Width stays unpublished, Height is declared again
// with a default, and Rounded is read-only.
class TRoundSquare : public TSquare {
    VCL_CLASS(TRoundSquare, TSquare)
public:
    using TSquare::TSquare;
    // Getter behind the read-only Rounded property: a Width of 3 gives true, which getOrd reports
    // as 1.
    bool Rounded() const { return Width > 0; }
};
// Unpublish is given the name in lower case and still removes Width, so the match here ignores
// case as FindProperty does.
VCL_IMPLEMENT_CLASS_PROPS(TRoundSquare, TSquare, [](TPropertyBuilder<TRoundSquare>& p) {
    p.Unpublish({"width"});
    // The trailing 7 becomes the default, so hasDefault is set and a Height of 7 is left out of
    // form text.
    p.Integer("Height", &TRoundSquare::Height, &TRoundSquare::Height, 7);
    // A null setter makes the property read-only: readOnly is true and setOrd is empty.
    p.Bool("Rounded", &TRoundSquare::Rounded, nullptr);
})

} // namespace

// Lookup ignores case; for an unknown name GetClass answers nullptr while FindClass raises
// EClassNotFound.
TEST(ClassRegistry, FindsRegisteredClassesWithoutRegardToCase) {
    RegisterClass(TObject::StaticClass());
    EXPECT_EQ(GetClass("tobject"), TObject::StaticClass());
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    EXPECT_THROW(FindClass("TNothing"), EClassNotFound);
}

TEST(MetaClass, CreatesConcreteComponentsAndListsPropertiesAncestorsFirst) {
    TClass square = TSquare::StaticClass();
    EXPECT_TRUE(square->InheritsFrom(TShapeBase::StaticClass()));
    EXPECT_FALSE(TShapeBase::StaticClass()->InheritsFrom(square));
    EXPECT_EQ(square->parent->name, "TShapeBase");

    std::vector<std::string> names;
    for (const TPropInfo* p : square->AllProperties()) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Tag", "Width", "Height"}));
    // Index 1 is Width because TComponent's Tag comes first.
    EXPECT_EQ(square->FindProperty("WIDTH"), square->AllProperties()[1]);
    EXPECT_EQ(square->FindProperty("Depth"), nullptr);

    // The created object joins the owner's components, so ComponentCount reads 1; the abstract
    // class raises EInvalidOperation instead of building one.
    TComponent owner(nullptr);
    TObject* made = square->Create(&owner);
    EXPECT_EQ(made->ClassName(), "TSquare");
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_THROW(TShapeBase::StaticClass()->Create(&owner), EInvalidOperation);
}

TEST(MetaClass, ClassesPublishPartOfTheirBaseAndReadOnlyProperties) {
    TClass round = TRoundSquare::StaticClass();
    std::vector<std::string> names;
    for (const TPropInfo* p : round->AllProperties()) names.push_back(p->name);
    // Tag stays first, the redeclared Height takes Width's place, and Rounded follows.
    EXPECT_EQ(names, (std::vector<std::string>{"Tag", "Height", "Rounded"}));
    EXPECT_EQ(round->FindProperty("Width"), nullptr);
    EXPECT_NE(TSquare::StaticClass()->FindProperty("Width"), nullptr);  // the base keeps it
    ASSERT_NE(round->FindProperty("height"), nullptr);
    EXPECT_TRUE(round->FindProperty("height")->hasDefault);

    const TPropInfo* rounded = round->FindProperty("Rounded");
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(rounded->kind, tkBool);
    EXPECT_TRUE(rounded->readOnly);
    EXPECT_FALSE(rounded->setOrd);
    TComponent owner(nullptr);
    auto* r = new TRoundSquare(&owner);
    r->SetName("R");
    r->Width = 3;
    // Height equals its declared default of 7, so the form text below holds no property line at
    // all.
    r->Height = 7;
    EXPECT_EQ(rounded->getOrd(r), 1);

    // Form text holds neither the read-only nor the unpublished property, nor a default, and
    // refuses them when read.
    EXPECT_EQ(WriteComponentToText(r), "object R: TRoundSquare\nend\n");
    // Each line must raise EReadError whose message gives the reason: the unpublished Width does
    // not exist, the getter-only Rounded is read-only.
    for (const char* line : {"Rounded = True", "Width = 3"}) {
        try {
            ReadComponentFromText(r, std::string("object R: TRoundSquare\n  ") + line + "\nend\n");
            // Reached only when the read did not throw.
            ADD_FAILURE() << line;
        } catch (const EReadError& e) {
            const std::string why = std::string(line) == "Width = 3" ? "does not exist" : "is read-only";
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}
