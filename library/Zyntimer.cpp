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

// Handlers may free or reparent any timer. This one is held meanwhile; once it is going, its
// children (which it lets go as it goes) do not run. The others run over a copy, each only
// while it is still a child.
void TZynTimer::DoIdle(TObject*, bool& Done) {
    const TComponentHold hold(this);
    FNow = Counter();
    Done = DoTimer(FNow) && Done;
    const std::vector<TZynTimer*> children = FChildren;
    for (TZynTimer* child : children) {
        if (Going()) return;
        if (HasChild(child)) child->DoIdle(this, Done);
    }
}

bool TZynTimer::DoTimer(int64_t now) {
    if (!Enabled || (Activeonly && !Application->Active())) return true;
    // A step run by a handler of this timer (one that pumps messages or shows a modal dialog)
    // does not fire it again before the handler returns.
    if (FFiring) return false;
    const int64_t elapsed = now - FLastTick;
    if (elapsed > FIntervalTicks) {
        ++FTickCount;
        // The grid point is known before the handler runs, and a step the handler runs finds
        // this interval taken.
        FLastTick = now - elapsed % FIntervalTicks;
        if (OnTimer.Assigned()) Fire(static_cast<int32_t>(std::min<int64_t>(elapsed / FIntervalTicks, INT32_MAX)));
    }
    MeasureRate(now);
    return false;
}

void TZynTimer::Fire(int32_t LagCount) {
    const TComponentHold hold(this);
    FFiring = true;
    try {
        OnTimer(this, LagCount);
    } catch (...) {
        FFiring = false;
        throw;
    }
    FFiring = false;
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
