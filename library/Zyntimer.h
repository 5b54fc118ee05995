// The frame timer: a component that runs from the application's idle event, measures time with
// the performance counter and fires OnTimer each time its interval has passed. Further timers
// run as children of the timer that owns the idle event.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/Component.h"
#include "classes/Events.h"

namespace zyn {
using namespace vcl;

// LagCount: whole intervals elapsed since the previous firing (at least 1).
using TOnTimer = TEvent<TObject*, int32_t>;

class TZynTimer : public TComponent {
    VCL_CLASS(TZynTimer, TComponent)
public:
    explicit TZynTimer(TComponent* AOwner);
    ~TZynTimer() override;

    // Plain settings, read on every step.
    bool Enabled = true;
    bool Activeonly = false;

    int32_t Intervall() const { return FIntervall; }
    // 1..3600000 ms; other values are ignored.
    void setintervall(int32_t ms);
    int32_t Rate() const { return FRate; }
    // 1..10000 per second; other values are ignored.
    void setrate(int32_t n);
    TZynTimer* Parent() const { return FParent; }
    void SetParent(TZynTimer* T);

    int32_t ActualRate() const { return FActualRate; }
    int64_t Now() const { return FNow; }
    int64_t LastTick() const { return FLastTick; }
    int64_t Frequency() const { return FFrequency; }
    int64_t IntervalTicks() const { return FIntervalTicks; }
    bool OwnsIdle() const { return FOwnsIdle; }
    const std::vector<TZynTimer*>& Children() const { return FChildren; }

    // Takes the application's idle event when it is free.
    void setidle();
    // Gives the idle event back when this timer holds it.
    void delidle();
    // The idle handler: this timer's step, then the children's.
    void DoIdle(TObject* Sender, bool& Done);
    // One step at counter value now; true when this timer lets the application wait.
    bool DoTimer(int64_t now);
    // Restarts the interval grid at the counter now.
    void Reset();

    // Stopwatches: Start pushes the counter, Stop pops it and returns the seconds since
    // (-1.0 when none was started).
    void Start();
    double Stop();
    bool getisstarted() const { return !FStopwatches.empty(); }

    TOnTimer OnTimer;

private:
    static int64_t Counter();
    void LeaveParent();
    bool HasChild(const TZynTimer* T) const;
    void MeasureRate(int64_t now);
    void Fire(int32_t LagCount);

    int32_t FActualRate = 0;
    int64_t FNow = 0;
    int64_t FLastTick = 0;
    int64_t FFrequency = 1;
    int64_t FRateStart = 0;
    int64_t FRatePeriod = 0;
    int64_t FIntervalTicks = 1;
    int32_t FTickCount = 0;
    int32_t FIntervall = 0;
    int32_t FRate = 0;
    std::vector<uint32_t> FStopwatches;
    TZynTimer* FParent = nullptr;
    bool FOwnsIdle = false;
    std::vector<TZynTimer*> FChildren;
    bool FFiring = false;  // its OnTimer handler is running
};

// Start-up: enters TZynTimer in the class registry, so form files can create timers.
void ZyntimerInitialization();
void ZyntimerFinalization();

} // namespace zyn
