// The wait of a link for the reply to its request.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/autoresetevent.h"

// A count of the requests that the device on the far side left without a good reply (or
// answered later than the link waits, on purpose). Kept by a simulated device in tests; the
// program has none.
struct LostReplyCount {
    const std::atomic<uint32_t>* Count = nullptr;
    // How long a reply the device has not given up on may take: a loaded machine's slow
    // answer is no lost one.
    uint32_t LimitMs = 5000;
};

// Waits for reply, at most timeoutMs, and takes it; false at once when *stop is set. With a
// lost-reply count (countAtSend: its value as the request went out), timeoutMs ends the wait
// only once the count has moved, else lost.LimitMs does.
bool WaitForReplyEvent(AutoResetEvent& reply, uint32_t timeoutMs, const std::atomic<bool>* stop, const LostReplyCount& lost,
                       uint32_t countAtSend);

// The count's value as a request goes out (0 without one).
inline uint32_t LostRepliesNow(const LostReplyCount& lost) {
    return lost.Count ? lost.Count->load(std::memory_order_acquire) : 0;
}
