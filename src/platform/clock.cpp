/*
 * Both counts read std::chrono::steady_clock and truncate its time since epoch to whole units with
 * duration_cast.
 */
#include "platform/clock.h"

#include <chrono>

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t MonotonicUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
