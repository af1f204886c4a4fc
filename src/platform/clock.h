// A 64-bit monotonic millisecond clock: never wraps, unlike the 32-bit tick count.
#pragma once

#include <cstdint>

// Milliseconds of std::chrono::steady_clock since its epoch, so that a value converts back
// to a steady_clock time point for timed waits.
uint64_t MonotonicMs();
// The same clock in microseconds, for deadlines that a millisecond would blur.
uint64_t MonotonicUs();
