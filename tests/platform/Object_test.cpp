#include <gtest/gtest.h>

#include "classes/Component.h"
#include "classes/Object.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

class TShapeBase : public TComponent {
    VCL_CLASS(TShapeBase, TComponent)
public:
    using TComponent::TComponent;
    virtual double Area() const = 0;
    int32_t Width = 0;
};
VCL_IMPLEMENT_CLASS_PROPS(TShapeBase, TComponent, [](TPropertyBuilder<TShapeBase>& p) {
    p.Integer("Width", &TShapeBase::Width, &TShapeBase::Width);
})

class TSquare : public TShapeBase {
    VCL_CLASS(TSquare, TShapeBase)
public:
    using TShapeBase::TShapeBase;
    double Area() const override { return double(Width) * Width; }
    int32_t Height = 0;
};
VCL_IMPLEMENT_CLASS_PROPS(TSquare, TShapeBase, [](TPropertyBuilder<TSquare>& p) {
    p.Integer("Height", &TSquare::Height, &TSquare::Height);
})

} // namespace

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
    EXPECT_EQ(square->FindProperty("WIDTH"), square->AllProperties()[1]);
    EXPECT_EQ(square->FindProperty("Depth"), nullptr);

    TComponent owner(nullptr);
    TObject* made = square->Create(&owner);
    EXPECT_EQ(made->ClassName(), "TSquare");
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_THROW(TShapeBase::StaticClass()->Create(&owner), EInvalidOperation);
}
