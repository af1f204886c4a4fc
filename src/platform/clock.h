// A 64-bit monotonic millisecond clock: never wraps, unlike the 32-bit tick count.
#pragma once

#include <cstdint>

uint64_t MonotonicMs();
