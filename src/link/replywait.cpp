/*
 * Waits for the reply event; with a lost-reply count it wakes every 5 ms to re-read the count,
 * which cannot signal the event itself.
 */
#include "link/replywait.h"

#include <algorithm>
#include <chrono>

bool WaitForReplyEvent(AutoResetEvent& reply, uint32_t timeoutMs, const std::atomic<bool>* stop, const LostReplyCount& lost,
                       uint32_t countAtSend) {
    if (!lost.Count) return reply.Wait(timeoutMs, stop);
    using Clock = std::chrono::steady_clock;
    // The count has no way to wake the wait: it is looked at this often.
    constexpr auto kLook = std::chrono::milliseconds(5);
    const auto start = Clock::now();
    const auto timeout = start + std::chrono::milliseconds(timeoutMs);
    // Example: timeoutMs 200, LimitMs 5000: the wait may run to 5000 ms while the count stays
    // unmoved.
    const auto limit = start + std::chrono::milliseconds(std::max(timeoutMs, lost.LimitMs));
    for (;;) {
        const bool givenUp = lost.Count->load(std::memory_order_acquire) != countAtSend;
        const auto deadline = givenUp ? timeout : limit;
        // Each slice ends at the deadline or 5 ms on, whichever is sooner.
        if (reply.WaitUntil(std::min(deadline, Clock::now() + kLook), stop)) return true;
        if (stop && stop->load(std::memory_order_acquire)) return false;
        if (Clock::now() >= deadline) return false;
    }
}
