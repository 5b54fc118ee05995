#include <gtest/gtest.h>

#include "classes/Object.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

TEST(ClassRegistry, FindsRegisteredClassesWithoutRegardToCase) {
    RegisterClass(TObject::StaticClass());
    EXPECT_EQ(GetClass("tobject"), TObject::StaticClass());
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    EXPECT_THROW(FindClass("TNothing"), EClassNotFound);
}
