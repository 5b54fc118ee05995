// The high-resolution performance counter over the monotonic clock (nanoseconds, frequency
// 10^9). Tests may install their own count source and restore the clock afterwards.
#pragma once

#include <cstdint>
#include <functional>

namespace vcl {

// Both always succeed and return true.
bool QueryPerformanceCounter(int64_t& Count);
bool QueryPerformanceFrequency(int64_t& Frequency);

// Installs a function that returns the counter value (in units of the frequency, 10^9 per
// second); an empty function restores the monotonic clock.
void SetPerformanceCounterSource(std::function<int64_t()> Source);
void RestorePerformanceCounter();

} // namespace vcl
