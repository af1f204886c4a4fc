// An event that one Set releases for exactly one Wait, after which it is clear again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AutoResetEvent {
public:
    void Set();
    void Reset();
    // Waits at most timeoutMs for the signal and takes it. Returns false on time-out, and at
    // once when *stop is set; whoever sets it calls Wake so that waiters look again.
    bool Wait(uint32_t timeoutMs, const std::atomic<bool>* stop = nullptr);
    void Wake();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bSignalled = false;
};
