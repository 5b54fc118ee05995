// Arguments that a caller gets wrong are taken as calmly as their neighbours take theirs: nothing
// is copied from nil, a nil tube section is not kept, and a strip, fan or quad array too long to
// become triangles raises the error that growing the store raises.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "classes/Variant.h"
#include "Zynexchange.h"
#include "Zynprimclasses.h"
#include "Zynstartup.h"
#include "Zyntube.h"

using namespace zyn;

namespace {

TEST(BadArguments, AreTakenAsTheirNeighboursTakeTheirs) {
    // The library is set up once here, before any row builds its objects.
    ZynInitialize();
    struct Row {
        const char* call;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"AddPoints(nullptr, 5) adds nothing, as a nil store",
         [] {
             TZynPrimitivePoints points;
             points.Add(1, 2, 3);
             // A nil source leaves the store as it was: the expected return of 1 is the point
             // count from the single Add above.
             EXPECT_EQ(points.AddPoints(nullptr, 5, TZynColorParams{1, 1, 1, 1}, 0), 1);
             EXPECT_EQ(points.Count(), 1);
         }},
        {"AddIndices(nullptr, 3) adds nothing, as a count of 0",
         [] {
             TZynPrimitiveArray array(GL_TRIANGLES);
             array.AddIndex(7);
             // A nil pointer with a count of 3 must leave only the index 7 added above.
             array.AddIndices(nullptr, 3);
             EXPECT_EQ(array.Count(), 1);
         }},
        {"toStr of nil array data is empty, as a negative count",
         [] {
             TZynExchange exchange(nullptr);
             // Both an integer and a floating Variant are tried with nil data, so each kind of
             // element yields empty text.
             EXPECT_EQ(exchange.toStr(nullptr, 3, Variant(int32_t(0))), "");
             EXPECT_EQ(exchange.toStr(nullptr, 2, Variant(0.0)), "");
         }},
        {"NewSection(i, nullptr) is ignored, the tube still builds",
         [] {
             TComponent owner(nullptr);
             // The tube is owned by owner, so it is not deleted in this row.
             auto* tube = new TZynTube(&owner);
             tube->AddLine(0, 0, 1, 1, 2);
             // This count is taken before the nil section, to show afterwards that nothing was
             // kept.
             const int32_t sections = tube->GetSegCount();
             tube->NewSection(0, nullptr);
             EXPECT_EQ(tube->GetSegCount(), sections);
             EXPECT_NE(tube->GetSection(0), nullptr);
             tube->Init();
             tube->Rebuild();
             EXPECT_GT(tube->Points()->Count(), 0);
         }},
        {"more than ~715 million strip, fan or quad indices as triangles: too many entries",
         [] {
             using A = TZynPrimitiveArray;
             for (uint32_t type : {GL_TRIANGLE_STRIP, GL_QUAD_STRIP, GL_TRIANGLE_FAN})
                 EXPECT_THROW(A::TriangleIndexCount(type, 800'000'000), std::length_error) << type;
             // A strip of 715,827,884 indices gives 715,827,882 triangles, and times 3 that is
             // 2,147,483,646, one below INT32_MAX; with 800,000,000 indices the product passes
             // INT32_MAX and throws.
             EXPECT_EQ(A::TriangleIndexCount(GL_TRIANGLE_STRIP, 715'827'884), INT32_MAX - 1);
             // Quads give 1.5 indices each: counted without overflowing 3 * n.
             EXPECT_EQ(A::TriangleIndexCount(GL_QUADS, 800'000'000), 1'200'000'000);
             // Here 1.5 times 1,500,000,000 is 2,250,000,000, which passes INT32_MAX.
             EXPECT_THROW(A::TriangleIndexCount(GL_QUADS, 1'500'000'000), std::length_error);
             // Eight indices make two quads, so four triangles and 12 indices.
             EXPECT_EQ(A::TriangleIndexCount(GL_QUADS, 8), 12);
             TZynPrimitiveArray fan(GL_TRIANGLE_FAN);
             for (int32_t i = 0; i < 5; ++i) fan.AddIndex(i);
             fan.SwitchToTriangles();
             // Five fan indices make three triangles, so the converted array should match the
             // count that TriangleIndexCount gives.
             EXPECT_EQ(fan.Count(), A::TriangleIndexCount(GL_TRIANGLE_FAN, 5));
         }},
    };
    // Each row runs under its own trace label, so a failure names the call it came from.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        row.check();
    }
}

} // namespace
