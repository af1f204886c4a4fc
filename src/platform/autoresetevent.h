// An event that one Set releases for exactly one Wait, after which it is clear again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class AutoResetEvent {
public:
    static constexpr uint32_t kWaitForever = UINT32_MAX;

    // A waiter first polls for up to spinMicros before it sleeps: a signal that comes that
    // soon is taken without the cost of waking a sleeping thread.
    explicit AutoResetEvent(uint32_t spinMicros = 0) : m_SpinMicros(spinMicros) {}

    void Set();
    void Reset();
    // Waits at most timeoutMs (kWaitForever: no limit) for the signal and takes it. Returns
    // false on time-out, and at once when *stop is set; whoever sets it calls Wake so that
    // waiters look again.
    bool Wait(uint32_t timeoutMs, const std::atomic<bool>* stop = nullptr);
    // The same with a deadline of the monotonic clock.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop = nullptr);
    void Wake();

private:
    bool TakeSignal();
    // No deadline when null.
    bool WaitForSignal(const std::chrono::steady_clock::time_point* deadline, const std::atomic<bool>* stop);

    const uint32_t m_SpinMicros;
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bSignalled = false;
    std::atomic<bool> m_bSignalHint{false};  // mirrors m_bSignalled for the spin
};
