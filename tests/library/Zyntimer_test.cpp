// The frame timer on a counter the tests drive by hand (frequency 10^9 counts per second).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zynstartup.h"
#include "Zyntimer.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "forms/Forms.h"
#include "sysutils/Counter.h"

using namespace zyn;

namespace {

// Every clock value in these tests is a count on the hand-driven counter: kSecond is one second
// (10^9 counts) and kMs one millisecond (10^6 counts).
constexpr int64_t kSecond = 1000000000;
constexpr int64_t kMs = kSecond / 1000;

// Each test moves time only by assigning clock. SetUp saves the application's idle handler and
// active flag and clears the handler, so the first timer a test creates is the one that takes it;
// TearDown puts both back.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedIdle = Application->OnIdle;
        savedActive = Application->Active();
        Application->OnIdle.Clear();
        Application->SetActive(true);
        // The lambda reads clock through this on every call, so the source must be removed in
        // TearDown before the fixture goes away.
        SetPerformanceCounterSource([this] { return clock; });
    }
    void TearDown() override {
        // Timers are freed first, while the fake counter and the fixture's idle state are still in
        // place; their destructors give up the idle event.
        timers.clear();
        RestorePerformanceCounter();
        Application->OnIdle = savedIdle;
        Application->SetActive(savedActive);
    }
    TZynTimer* NewTimer() {
        // Owned by the vector, so timers.clear() or TearDown frees them; erasing an element frees
        // that timer at once.
        timers.emplace_back(new TZynTimer(nullptr));
        return timers.back().get();
    }
    // Advances the clock and runs the application's idle handler; returns Done.
    bool IdleAt(int64_t t) {
        clock = t;
        return Application->Idle();
    }

    // Starts at 5 s, so a timer made without moving the clock counts its first interval from 5 s.
    int64_t clock = 5 * kSecond;
    std::vector<std::unique_ptr<TZynTimer>> timers;
    TIdleEvent savedIdle;
    bool savedActive = false;
};

TEST_F(TimerTest, IntervalAndRateSettersCouple) {
    struct Case {
        bool byRate;
        int32_t value;
        int32_t intervall, rate;
        int64_t ticks;
    };
    // Rate is 1000 / interval rounded half to even: 400 ms gives 2.5, which becomes 2, and 2000 ms
    // gives 0.5, which becomes 0. Setting the rate takes the counts from 10^9 / rate (30 gives
    // 33333333, 33.33 ms), while the stored interval is rounded to 33.
    const Case cases[] = {
        {false, 400, 400, 2, 400 * kMs},
        {false, 3000, 3000, 0, 3000 * kMs},
        {false, 2000, 2000, 0, 2000 * kMs},        // 0.5 rounds to even
        {false, 3600000, 3600000, 0, 3600 * kSecond},
        {true, 30, 33, 30, 33333333},              // from the rate, not the rounded interval
        {true, 10000, 0, 10000, kSecond / 10000},  // interval 0.1 ms rounds to 0
        {true, 1, 1000, 1, kSecond},
    };
    for (const Case& c : cases) {
        TZynTimer* t = NewTimer();
        // A fresh timer per case, so no earlier setter leaks into the expected values.
        if (c.byRate) t->setrate(c.value); else t->setintervall(c.value);
        EXPECT_EQ(t->Intervall(), c.intervall) << c.value;
        EXPECT_EQ(t->Rate(), c.rate) << c.value;
        EXPECT_EQ(t->IntervalTicks(), c.ticks) << c.value;
    }
}

TEST_F(TimerTest, OutOfRangeSettingsAreIgnored) {
    TZynTimer* t = NewTimer();
    t->setintervall(250);
    // Accepted ranges are 1 to 3600000 ms and 1 to 10000 per second. Anything outside them leaves
    // interval, rate and counts as they were: 250 ms, 4 and 250 ms in counts.
    for (int32_t ms : {0, -5, 3600001, INT32_MIN}) t->setintervall(ms);
    for (int32_t n : {0, -1, 10001}) t->setrate(n);
    EXPECT_EQ(t->Intervall(), 250);
    EXPECT_EQ(t->Rate(), 4);
    EXPECT_EQ(t->IntervalTicks(), 250 * kMs);
}

TEST_F(TimerTest, FiresOnlyPastTheIntervalAndKeepsTheGrid) {
    TZynTimer* t = NewTimer();  // LastTick = 5 s, interval 1 s
    std::vector<int32_t> lags;
    t->OnTimer = [&](TObject* sender, int32_t lag) {
        EXPECT_EQ(sender, t);
        lags.push_back(lag);
    };
    // Idle returns Done. An elapsed time of exactly one interval is not enough to fire, yet the
    // waiting enabled timer still keeps the loop busy (false).
    EXPECT_FALSE(IdleAt(6 * kSecond));  // exactly one interval: no firing, but busy
    EXPECT_TRUE(lags.empty());
    IdleAt(6 * kSecond + 1);
    // 6 s + 1 less 5 s is one whole interval, so the lag is 1. LastTick moves to the grid point of
    // 6 s, not to the current time.
    EXPECT_EQ(lags, std::vector<int32_t>{1});
    EXPECT_EQ(t->LastTick(), 6 * kSecond);
    // 2.5 intervals later: lag 2, and the grid stays on whole seconds.
    IdleAt(8 * kSecond + kSecond / 2);
    EXPECT_EQ(lags, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(t->LastTick(), 8 * kSecond);
}

TEST_F(TimerTest, TimeSpentInTheHandlerCountsTowardTheNextInterval) {
    TZynTimer* t = NewTimer();
    std::vector<int32_t> lags;
    t->OnTimer = [&](TObject*, int32_t lag) {
        lags.push_back(lag);
        // The clock is pushed on inside the handler. The next step then sees 8.5 s + 1 against
        // LastTick 6 s, so it gets lag 2 and LastTick 8 s: the handler's own time is not taken
        // off.
        clock += 2 * kSecond + kSecond / 2;  // the handler takes 2.5 intervals
    };
    IdleAt(6 * kSecond + 1);
    IdleAt(clock);
    EXPECT_EQ(lags, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(t->LastTick(), 8 * kSecond);
}

TEST_F(TimerTest, DisabledOrInactiveTimersLetTheApplicationWait) {
    TZynTimer* t = NewTimer();
    int fired = 0;
    t->OnTimer = [&](TObject*, int32_t) { ++fired; };
    t->Enabled = false;
    // With the only timer disabled, Idle reports done (true), so the application may wait for
    // messages.
    EXPECT_TRUE(IdleAt(9 * kSecond));
    t->Enabled = true;
    t->Activeonly = true;
    Application->SetActive(false);
    // Activeonly together with an inactive application also counts as not running: no firing, and
    // no measured rate.
    EXPECT_TRUE(IdleAt(10 * kSecond));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(t->ActualRate(), 0);
    Application->SetActive(true);
    EXPECT_FALSE(IdleAt(10 * kSecond + 1));
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, APauseIsReportedUnlessReset) {
    for (bool reset : {false, true}) {
        TZynTimer* t = NewTimer();
        // Clears the handler left by the previous iteration before setidle hooks this timer into
        // the idle event; delidle unhooks it at the end of the loop.
        Application->OnIdle.Clear();
        t->setidle();
        int32_t lag = 0;
        t->OnTimer = [&](TObject*, int32_t l) { lag = l; };
        t->Enabled = false;
        // A pause of 7 s + 1 while disabled. Without Reset, the next step reports all 7 whole
        // intervals as lag. Reset starts the count again from the current time, so one further
        // second + 1 gives lag 1.
        IdleAt(clock + 7 * kSecond + 1);
        t->Enabled = true;
        if (reset) t->Reset();
        IdleAt(clock + (reset ? kSecond + 1 : 0));
        EXPECT_EQ(lag, reset ? 1 : 7) << reset;
        t->delidle();
    }
}

TEST_F(TimerTest, ActualRateIsMeasuredOnceASecond) {
    // The clock is set to zero before the timer exists, so its measuring second runs from 0 to 1
    // s.
    clock = 0;
    TZynTimer* t = NewTimer();
    t->setrate(100);
    // First step comes right after the start: nothing measured yet.
    for (int64_t c = 1; c <= kSecond; c += 10 * kMs + 1) IdleAt(c);
    EXPECT_EQ(t->ActualRate(), 0);
    // Steps every 5 ms across the next second: 100 firings per second.
    int64_t c = kSecond;
    // Steps of 5 ms against a 10 ms interval fire about once per interval. EXPECT_NEAR allows for
    // the boundary steps.
    for (; c <= 2 * kSecond + 10 * kMs; c += 5 * kMs) IdleAt(c);
    EXPECT_NEAR(t->ActualRate(), 100, 2);
}

TEST_F(TimerTest, FirstTimerOwnsTheIdleEventAndOthersRunAsChildren) {
    TZynTimer* first = NewTimer();
    TZynTimer* second = NewTimer();
    EXPECT_TRUE(first->OwnsIdle());
    EXPECT_FALSE(second->OwnsIdle());
    std::vector<std::string> order;
    first->OnTimer = [&](TObject*, int32_t) { order.push_back("first"); };
    second->OnTimer = [&](TObject*, int32_t) { order.push_back("second"); };
    // Only the first timer holds Application->OnIdle, so the second, still unattached, is never
    // reached.
    IdleAt(clock + 2 * kSecond);
    EXPECT_EQ(order, std::vector<std::string>{"first"});

    second->SetParent(first);
    EXPECT_EQ(second->Parent(), first);
    IdleAt(clock + 2 * kSecond);
    // An attached child fires after its parent in the same idle step.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "second"}));

    // A child of a child hangs below the top timer.
    TZynTimer* third = NewTimer();
    third->SetParent(second);
    // Parents always resolve to the top timer, so the tree stays one level deep and Children lists
    // timers in the order they were attached.
    EXPECT_EQ(third->Parent(), first);
    EXPECT_EQ(first->Children(), (std::vector<TZynTimer*>{second, third}));

    // The top timer cannot become a child of its own child; a timer is not its own parent.
    first->SetParent(second);
    first->SetParent(first);
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_TRUE(first->OwnsIdle());

    third->SetParent(nullptr);
    EXPECT_EQ(first->Children(), std::vector<TZynTimer*>{second});
}

TEST_F(TimerTest, OneRunningTimerInTheTreeKeepsTheLoopBusy) {
    TZynTimer* top = NewTimer();
    TZynTimer* child = NewTimer();
    child->SetParent(top);
    top->Enabled = false;
    // Idle stays busy while any timer in the tree is enabled, even when the top timer is disabled;
    // it reports done only when none is.
    EXPECT_FALSE(IdleAt(clock + 1));
    child->Enabled = false;
    EXPECT_TRUE(IdleAt(clock + 1));
}

TEST_F(TimerTest, GivingUpTheIdleEventLeavesAnotherHandlerAlone) {
    TZynTimer* t = NewTimer();
    ASSERT_TRUE(t->OwnsIdle());
    int calls = 0;
    // Another handler is assigned after the timer took the event; freeing the timer must leave
    // that handler installed and callable.
    Application->OnIdle = [&](TObject*, bool&) { ++calls; };
    timers.clear();  // the destructor gives up the idle event
    EXPECT_TRUE(Application->OnIdle.Assigned());
    Application->Idle();
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, FreeingTheOwnerOfTheIdleEventReleasesIt) {
    TZynTimer* top = NewTimer();
    TZynTimer* child = NewTimer();
    child->SetParent(top);
    // Erasing the first element frees the top timer. It releases the idle event and detaches its
    // child, and the child does not take the event over, so Idle reports done.
    timers.erase(timers.begin());
    EXPECT_FALSE(Application->OnIdle.Assigned());
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_TRUE(IdleAt(clock + 3 * kSecond));
}

TEST_F(TimerTest, HandlersMayFreeOrReparentTimersDuringATick) {
    TZynTimer* top = NewTimer();
    auto* a = new TZynTimer(nullptr);
    auto* b = new TZynTimer(nullptr);
    TZynTimer* c = NewTimer();
    a->SetParent(top);
    b->SetParent(top);
    c->SetParent(top);
    int bFired = 0, cFired = 0;
    // a's handler deletes b before b's turn, so b never fires; c's handler deletes a, which has
    // already run. top's handler detaches and reattaches c during the tick, and c still fires
    // exactly once.
    a->OnTimer = [&](TObject*, int32_t) { delete b; };   // frees a later sibling
    b->OnTimer = [&](TObject*, int32_t) { ++bFired; };
    c->OnTimer = [&](TObject*, int32_t) {  // frees an earlier one
        ++cFired;
        delete a;
        a = nullptr;
    };
    top->OnTimer = [&](TObject*, int32_t) { c->SetParent(nullptr); c->SetParent(top); };
    IdleAt(clock + 2 * kSecond);
    EXPECT_EQ(bFired, 0);
    EXPECT_EQ(cFired, 1);
    EXPECT_EQ(top->Children(), std::vector<TZynTimer*>{c});

    // A timer that frees itself in its own handler.
    auto* self = new TZynTimer(nullptr);
    self->SetParent(top);
    // A timer freeing itself from its own handler disappears from the children list without
    // disturbing the step.
    self->OnTimer = [&](TObject* sender, int32_t) { static_cast<TZynTimer*>(sender)->Free(); };
    IdleAt(clock + 2 * kSecond);
    EXPECT_EQ(top->Children(), std::vector<TZynTimer*>{c});
}

// A handler that runs the message loop does not fire its own timer again before it returns,
// however long it takes; its children still run. Before, each nested idle step found the
// interval not yet recorded: 100 firings deep for HandleMessage, a dialog in a dialog for
// ShowModal.
TEST_F(TimerTest, AHandlerThatRunsTheMessageLoopDoesNotFireItsTimerAgain) {
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "ShowModal" : "HandleMessage");
        TZynTimer* timer = NewTimer();
        TZynTimer* child = NewTimer();
        child->SetParent(timer);
        std::unique_ptr<TForm> dialog(new TForm(nullptr));
        int fired = 0, depth = 0, childFired = 0;
        // Each firing re-enters the message loop up to 99 levels deep and moves the clock 3 s. The
        // timer must not fire inside its own handler, so fired stays 1.
        timer->OnTimer = [&](TObject*, int32_t) {
            ++fired;
            if (++depth < 100) {
                clock += 3 * kSecond;  // the handler takes several intervals
                if (modal) dialog->ShowModal();
                else Application->HandleMessage();
            }
            --depth;
        };
        // The child still runs in the nested loop, and its modal result ends ShowModal in the
        // modal pass.
        child->OnTimer = [&](TObject*, int32_t) {
            ++childFired;
            dialog->SetModalResult(mrOk);
        };
        const int64_t start = clock;
        IdleAt(clock + 2 * kSecond);
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(childFired, 1);
        // LastTick is the grid point of the outer step; the nested time does not advance it.
        EXPECT_EQ(timer->LastTick(), start + 2 * kSecond);  // the grid point of that step
        IdleAt(clock + 1);
        EXPECT_EQ(fired, 2);  // the next step fires it again
        // Frees both timers, and with them the idle event, so the next pass's first timer takes
        // the event again.
        timers.clear();
    }
}

TEST_F(TimerTest, StopwatchesNest) {
    TZynTimer* t = NewTimer();
    EXPECT_FALSE(t->getisstarted());
    // Stop with no running Start returns -1.
    EXPECT_EQ(t->Stop(), -1.0);
    t->Start();
    clock += kSecond;
    // Starts nest like a stack: the inner Stop gives 0.25 s since the inner Start, and the outer
    // gives 1.25 s.
    t->Start();
    EXPECT_TRUE(t->getisstarted());
    clock += kSecond / 4;
    EXPECT_DOUBLE_EQ(t->Stop(), 0.25);
    EXPECT_DOUBLE_EQ(t->Stop(), 1.25);
    EXPECT_FALSE(t->getisstarted());
}

TEST_F(TimerTest, StopwatchSpansAWrapOfTheLowHalf) {
    TZynTimer* t = NewTimer();
    clock = 0xFFFFFFFFLL - 100;
    t->Start();
    // The interval crosses 2^32. (2^32 + 5·10^8 - 101) - (2^32 - 101) is 5·10^8 counts, which is
    // 0.5 s.
    clock = 0x100000000LL + kSecond / 2 - 101;
    EXPECT_DOUBLE_EQ(t->Stop(), 0.5);
}

TEST_F(TimerTest, SettingsStreamThroughTheClassTable) {
    TZynTimer* t = NewTimer();
    const TPropInfo* intervall = t->ClassType()->FindProperty("Intervall");
    const TPropInfo* rate = t->ClassType()->FindProperty("Rate");
    ASSERT_TRUE(intervall && rate);
    // Read in declaration order: the rate decides the counts per interval.
    intervall->setOrd(t, 33);
    rate->setOrd(t, 30);
    EXPECT_EQ(t->IntervalTicks(), 33333333);
    EXPECT_FALSE(intervall->hasDefault);
    EXPECT_FALSE(rate->hasDefault);
}

} // namespace

namespace {

TEST_F(TimerTest, TimersReadFromFormTextChainThroughParent) {
    ZynInitialize();
    TComponent root(nullptr);
    // Timer2 names Timer1 as its parent in the text, and reading resolves that name to the
    // component. Timer1 is read first and so owns the idle event.
    ReadComponentFromText(&root, "object Root: TComponent\n"
                                 "  object Timer1: TZynTimer\n"
                                 "    Intervall = 1000\n"
                                 "    Rate = 1\n"
                                 "  end\n"
                                 "  object Timer2: TZynTimer\n"
                                 "    Activeonly = True\n"
                                 "    Intervall = 33\n"
                                 "    Rate = 30\n"
                                 "    Parent = Timer1\n"
                                 "  end\n"
                                 "end\n");
    auto* first = dynamic_cast<TZynTimer*>(root.FindComponent("Timer1"));
    auto* second = dynamic_cast<TZynTimer*>(root.FindComponent("Timer2"));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->OwnsIdle());
    EXPECT_EQ(second->Parent(), first);
    EXPECT_TRUE(second->Activeonly);
    EXPECT_EQ(second->Intervall(), 33);
    EXPECT_EQ(second->IntervalTicks(), 33333333);
    const std::string text = WriteComponentToText(&root);
    EXPECT_NE(text.find("Parent = Timer1"), std::string::npos) << text;
    // Rate = 1 is written out even though it matches what interval 1000 implies, because the
    // property stores no default.
    EXPECT_NE(text.find("Rate = 1\n"), std::string::npos) << "no stored default: " << text;
}

} // namespace
