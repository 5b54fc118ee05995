#include "Zyntimer.h"

#include <algorithm>

#include "classes/TypInfo.h"
#include "forms/Forms.h"
#include "sysutils/Counter.h"
#include "sysutils/SysUtils.h"

namespace zyn {

namespace {
constexpr int32_t kMaxIntervall = 3600000;  // one hour
constexpr int32_t kMaxRate = 10000;
} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TZynTimer, TComponent, [](TPropertyBuilder<TZynTimer>& p) {
    p.Bool("Enabled", &TZynTimer::Enabled, &TZynTimer::Enabled);
    p.Bool("Activeonly", &TZynTimer::Activeonly, &TZynTimer::Activeonly);
    p.Integer("Intervall", &TZynTimer::Intervall, &TZynTimer::setintervall);
    p.Integer("Rate", &TZynTimer::Rate, &TZynTimer::setrate);
    p.Event("OnTimer", &TZynTimer::OnTimer);
    p.Reference("Parent", &TZynTimer::Parent, &TZynTimer::SetParent, TZynTimer::StaticClass());
})

TZynTimer::TZynTimer(TComponent* AOwner) : TComponent(AOwner) {
    QueryPerformanceFrequency(FFrequency);
    if (FFrequency <= 0) FFrequency = 1;
    setintervall(1000);
    FRatePeriod = Round(static_cast<double>(FFrequency) * 1000.0 / 1000.0);
    FLastTick = Counter();
    setidle();
}

TZynTimer::~TZynTimer() {
    *FAlive = false;
    delidle();
    LeaveParent();
    for (TZynTimer* child : FChildren) child->FParent = nullptr;
    FChildren.clear();
}

int64_t TZynTimer::Counter() {
    int64_t count = 0;
    QueryPerformanceCounter(count);
    return count;
}

void TZynTimer::setintervall(int32_t ms) {
    if (ms <= 0 || ms > kMaxIntervall) return;
    FIntervall = ms;
    FRate = static_cast<int32_t>(Round(1000.0 / ms));
    // Never below one count: a step divides by it.
    FIntervalTicks = std::max<int64_t>(1, Round(static_cast<double>(ms) * FFrequency / 1000.0));
}

void TZynTimer::setrate(int32_t n) {
    if (n <= 0 || n > kMaxRate) return;
    FRate = n;
    FIntervall = static_cast<int32_t>(Round(1000.0 / n));
    FIntervalTicks = std::max<int64_t>(1, Round(static_cast<double>(FFrequency) / n));
}

bool TZynTimer::HasChild(const TZynTimer* T) const {
    return std::find(FChildren.begin(), FChildren.end(), T) != FChildren.end();
}

void TZynTimer::LeaveParent() {
    if (!FParent) return;
    auto& siblings = FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
}

void TZynTimer::SetParent(TZynTimer* T) {
    if (!T) {
        LeaveParent();
        return;
    }
    if (T == this) return;
    // The top of T's tree, or the child of this timer that T lies below.
    TZynTimer* R = T;
    while (R->FParent && R->FParent != this) R = R->FParent;
    if (HasChild(R)) return;  // T lies below this timer: a cycle
    LeaveParent();
    delidle();
    R->FChildren.push_back(this);
    R->setidle();
    FParent = R;
}

void TZynTimer::setidle() {
    if (Application->OnIdle.Assigned()) return;
    Application->OnIdle = TIdleEvent(this, &TZynTimer::DoIdle);
    FOwnsIdle = true;
}

void TZynTimer::delidle() {
    if (!FOwnsIdle) return;
    // Someone may have replaced the handler since; theirs stays.
    if (Application->OnIdle == TIdleEvent(this, &TZynTimer::DoIdle)) Application->OnIdle.Clear();
    FOwnsIdle = false;
}

void TZynTimer::DoIdle(TObject*, bool& Done) {
    const std::shared_ptr<bool> alive = FAlive;
    FNow = Counter();
    Done = DoTimer(FNow) && Done;
    if (!*alive) return;
    // Handlers may free or reparent timers: run over a copy, skipping those that left.
    const std::vector<TZynTimer*> children = FChildren;
    for (TZynTimer* child : children) {
        if (!*alive) return;
        if (HasChild(child)) child->DoIdle(this, Done);
    }
}

bool TZynTimer::DoTimer(int64_t now) {
    if (!Enabled || (Activeonly && !Application->Active())) return true;
    const int64_t elapsed = now - FLastTick;
    if (elapsed > FIntervalTicks) {
        ++FTickCount;
        if (OnTimer.Assigned()) {
            const std::shared_ptr<bool> alive = FAlive;
            OnTimer(this, static_cast<int32_t>(std::min<int64_t>(elapsed / FIntervalTicks,
                                                                  INT32_MAX)));
            if (!*alive) return false;
        }
        FLastTick = now - elapsed % FIntervalTicks;
    }
    MeasureRate(now);
    return false;
}

void TZynTimer::MeasureRate(int64_t now) {
    const int64_t span = now - FRateStart;
    if (span <= FRatePeriod || span <= 0) return;
    FActualRate = static_cast<int32_t>(
        Round(static_cast<double>(FTickCount) / static_cast<double>(span) * FFrequency));
    FTickCount = 0;
    FRateStart = now;
}

void ZyntimerInitialization() { RegisterClass(TZynTimer::StaticClass()); }

void ZyntimerFinalization() { UnRegisterClass(TZynTimer::StaticClass()); }

void TZynTimer::Reset() { FLastTick = Counter(); }

void TZynTimer::Start() {
    const uint64_t now = static_cast<uint64_t>(Counter());
    FStopwatches.push_back(static_cast<uint32_t>(now));
    FStopwatches.push_back(static_cast<uint32_t>(now >> 32));
}

double TZynTimer::Stop() {
    if (FStopwatches.size() < 2) return -1.0;
    const uint64_t high = FStopwatches.back();
    FStopwatches.pop_back();
    const uint64_t low = FStopwatches.back();
    FStopwatches.pop_back();
    const uint64_t start = (high << 32) | low;
    const uint64_t now = static_cast<uint64_t>(Counter());
    return static_cast<double>(static_cast<int64_t>(now - start)) /
           static_cast<double>(FFrequency);
}

} // namespace zyn
