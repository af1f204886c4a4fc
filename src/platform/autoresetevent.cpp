#include "platform/autoresetevent.h"

#include <chrono>

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(m_Mutex);
        m_bSignalled = true;
    }
    m_Cond.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_Mutex);
    m_bSignalled = false;
}

bool AutoResetEvent::Wait(uint32_t timeoutMs, const std::atomic<bool>* stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_Mutex);
    const auto ready = [&] { return m_bSignalled || (stop && stop->load(std::memory_order_acquire)); };
    m_Cond.wait_until(lock, deadline, ready);
    if (!m_bSignalled) return false;
    if (stop && stop->load(std::memory_order_acquire)) return false;
    m_bSignalled = false;
    return true;
}

void AutoResetEvent::Wake() {
    // Taking the mutex orders the caller's flag store before any waiter's next look at it.
    { std::lock_guard lock(m_Mutex); }
    m_Cond.notify_all();
}
