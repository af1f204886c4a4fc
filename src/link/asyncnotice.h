// The notice that a link's record queue has records: at most one is pending per queue, so a
// flood of records costs the window one message, not one per record.
#pragma once

#include <atomic>
#include <cstdint>

#include "link/asyncrecords.h"
#include "platform/messages.h"
#include "platform/notifysink.h"

class AsyncNotice {
public:
    // Producer, after each push (also a refused one): true when the caller is to post the
    // notice, that is when none is pending.
    bool Raise() { return !m_Pending.exchange(true, std::memory_order_acq_rel); }
    // Consumer, on taking the notice and before it looks at the queue: a record pushed after
    // that look raises a new one. The exchange pairs with Raise's, so a push that found the
    // notice still pending is seen by the look that follows.
    void Take() { m_Pending.exchange(false, std::memory_order_acq_rel); }
    // Producer: WM_ASYNC_DATA (code, 0) to sink unless a notice is pending. Without a sink
    // nothing is raised.
    void Post(NotifySink* sink, uintptr_t code) {
        if (sink && Raise()) sink->Post(WM_ASYNC_DATA, code, 0);
    }
    // A new window: what was posted to the old one is gone with it. Records still queued
    // bring it a notice at once.
    void Reset(NotifySink* sink, bool recordsQueued) {
        m_Pending.store(false, std::memory_order_release);
        if (recordsQueued) Post(sink, 0);
    }

private:
    std::atomic<bool> m_Pending{false};
};

// The consumer's answer to a notice on the GUI thread: takes it, then hands on at most limit
// records in their order, so that a flood cannot hold the thread; what is left brings a new
// notice, queued behind what the thread has to do meanwhile. Link offers TakeAsyncNotice,
// PopAsyncRecord, IsAsyncQueueEmpty and RenewAsyncNotice.
template <typename Link, typename Handle>
uint32_t DrainAsyncQueue(Link& link, T_AsyncDataCollector* record, uint32_t limit, Handle&& handle) {
    link.TakeAsyncNotice();
    uint32_t count = 0;
    while (count < limit && link.PopAsyncRecord(record)) {
        handle(*record);
        ++count;
    }
    if (count == limit && !link.IsAsyncQueueEmpty()) link.RenewAsyncNotice();
    return count;
}
