// The performance counter: the monotonic clock in nanoseconds, or an installed source.
#include "sysutils/Counter.h"

#include <chrono>

namespace vcl {

namespace {
// A function-local static, so it exists on first use from any file, and an empty function means
// the steady clock.
std::function<int64_t()>& Source() {
    static std::function<int64_t()> source;
    return source;
}
} // namespace

bool QueryPerformanceCounter(int64_t& Count) {
    if (Source()) {
        Count = Source()();
    } else {
        // The steady_clock epoch is unspecified, so only differences between counts are
        // meaningful.
        Count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    return true;
}

bool QueryPerformanceFrequency(int64_t& Frequency) {
    // Fixed at nanoseconds, so an installed source must count in the same units.
    Frequency = 1000000000;
    return true;
}

void SetPerformanceCounterSource(std::function<int64_t()> NewSource) { Source() = std::move(NewSource); }
void RestorePerformanceCounter() { Source() = nullptr; }

} // namespace vcl
