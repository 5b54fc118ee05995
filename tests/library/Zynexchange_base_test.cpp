// The exchange base: message lines by level, progress in steps and sub-steps, object look-up
// below the node.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Zynexchange.h"
#include "support/FreeWatch.h"

using namespace zyn;

namespace {

// The base with its file operations left empty.
class PlainExchange : public TZynCustomExchange {
public:
    // The file operations do nothing, which makes the class concrete while only the base's
    // message, progress and object look-up parts are exercised.
    explicit PlainExchange(vcl::TComponent* owner) : TZynCustomExchange(owner) {}
    void LoadFromFile(const std::string&) override {}
    void SaveToFile(const std::string&) override {}
};

// Copies the string list into a vector so that EXPECT_EQ can compare whole lists and print both
// sides when they differ.
std::vector<std::string> Lines(const vcl::TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

class ExchangeBase : public ::testing::Test {
protected:
    // Declared before exchange, so the owner already exists when exchange's initializer runs and
    // hands it over as the owner.
    vcl::TComponent owner{nullptr};
    // Created with owner as its owner; no test deletes it.
    PlainExchange* exchange = new PlainExchange(&owner);
    std::vector<double> reported;
    // Hooks OnProgress to keep only the reported fraction and drop the message text; call it
    // before the steps whose reports are measured.
    void Record() {
        exchange->OnProgress = TZynProgressEvent([this](double p, const std::string&) {
            reported.push_back(p);
        });
    }
};

// The named levels 0, 10, 20 and 30 indent by one space per ten before their name. Level 40 has
// five spaces and no name. A level off those steps, such as 5 or -1, prints its own number
// followed by a space.
TEST_F(ExchangeBase, MessageLinesCarryTheLevelPrefix) {
    const struct {
        int32_t level;
        const char* line;
    } cases[] = {
        {0, "Critical: T"}, {10, " Error: T"}, {20, "  Warning: T"}, {30, "   Hint: T"},
        {40, "     T"},      {5, "5 T"},       {-1, "-1 T"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        exchange->Error(c.level, "T");
        expected.push_back(c.line);
    }
    // 41 lies above the threshold of 40, so no line is added, and the comparison below holds only
    // the seven cases.
    exchange->Error(41, "dropped");
    EXPECT_EQ(Lines(exchange->Messages), expected);
    EXPECT_EQ(exchange->MessageThreshold(), 40);
}

// With StepTotal 4 and StepCount 1, sub-step k reports (1 + 1 - 1/k) / 4. That traces to 0.25,
// then 0.375, then (2 - 1/3) / 4, so each report closes more of the step without reaching 2/4.
// ProgressStep then reports 2/4 and sets SubStepCount back to 0.
TEST_F(ExchangeBase, SubStepsApproachTheEndOfTheStepAndAStepResetsThem) {
    Record();
    exchange->StepTotal = 4;
    exchange->StepCount = 1;
    for (int i = 0; i < 3; ++i) exchange->SubProgressStep();
    exchange->ProgressStep();
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_DOUBLE_EQ(reported[0], 0.25);
    EXPECT_DOUBLE_EQ(reported[1], 0.375);
    EXPECT_DOUBLE_EQ(reported[2], (2.0 - 1.0 / 3.0) / 4.0);
    EXPECT_DOUBLE_EQ(reported[3], 0.5);
    EXPECT_EQ(exchange->SubStepCount, 0);
    EXPECT_EQ(exchange->StepCount, 2);
}

// Clear is expected to leave the node and the step counters alone, so the next step reports 3/3 =
// 1.0.
TEST_F(ExchangeBase, ClearEmptiesOnlyTheMessages) {
    auto* node = new TZynNode(&owner);
    exchange->SetObjectNode(node);
    Record();
    exchange->StepTotal = 3;
    exchange->StepCount = 2;
    exchange->Error(10, "x");
    exchange->Clear();
    EXPECT_EQ(exchange->Messages.Count(), 0);
    EXPECT_EQ(exchange->ObjectNode(), node);
    EXPECT_EQ(exchange->StepCount, 2);
    exchange->ProgressStep();
    EXPECT_EQ(reported, std::vector<double>{1.0});
}

// With no node set, the look-up returns an empty array.
TEST_F(ExchangeBase, ObjectsSearchBelowTheNodeAndForgetAFreedNode) {
    EXPECT_TRUE(exchange->Objects("Box").empty());
    auto* root = new TZynNode(&owner);
    auto* inner = new TZynNode(&owner);
    auto* box = new TZynNode(&owner);
    box->ObjectName = "Box";
    inner->Add(box);
    root->Add(inner);
    exchange->SetObjectNode(root);
    // box lies two levels below root and is still found, so the search covers the whole subtree.
    EXPECT_EQ(exchange->Objects("Box"), TZynRenderArray{box});
    EXPECT_EQ(exchange->Objects(TZynNode::StaticClass(), "Box"), TZynRenderArray{box});
    // Two nodes, inner and box, lie below root; root itself is not counted.
    EXPECT_EQ(exchange->Objects(TZynNode::StaticClass()).size(), 2u);
    // Freeing the node must clear the exchange's pointer, so the later look-up cannot reach freed
    // memory.
    root->Free();
    EXPECT_EQ(exchange->ObjectNode(), nullptr);
    EXPECT_TRUE(exchange->Objects(TZynNode::StaticClass()).empty());
}

} // namespace

namespace {

// A component whose Free raises until it is told not to.
class RaisingOnFree : public vcl::TComponent {
public:
    explicit RaisingOnFree(const char* message) : TComponent(nullptr), FMessage(message) {}
    // While true, Destroying throws before TComponent::Destroying runs, so a Free fails with the
    // base teardown undone.
    bool raise = true;

protected:
    void Destroying() override {
        if (raise) throw std::runtime_error(FMessage);
        TComponent::Destroying();
    }

private:
    const char* FMessage;
};

} // namespace

// Holds end last taken first, each running the Free that waited for it. One that raises keeps
// no other held: every hold ends, then the first exception comes out.
TEST(HeldComponents, EveryHoldEndsAndTheFirstFailedFreeIsRaised) {
    auto* first = new RaisingOnFree("first");
    auto* second = new RaisingOnFree("second");
    auto* plain = new vcl::TComponent(nullptr);
    const TFreeWatch plainFreed(plain);
    THeldComponents held;
    for (vcl::TComponent* c : {static_cast<vcl::TComponent*>(first), static_cast<vcl::TComponent*>(second), plain}) {
        held.Add(c);
        c->Free();
    }
    EXPECT_FALSE(plainFreed.Freed());
    try {
        // Release ends the holds from last to first: plain is freed, then "second" throws, then
        // "first" throws. The exception that comes out is "second", the first failure in that
        // order.
        held.Release();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_TRUE(plainFreed.Freed());
    // Neither is held any more: a Free that succeeds now frees at once.
    for (RaisingOnFree* c : {first, second}) {
        const TFreeWatch freed(c);
        c->raise = false;
        c->Free();
        EXPECT_TRUE(freed.Freed());
    }
    // The second Release finds nothing held and throws nothing.
    held.Release();  // nothing is left to end
}
