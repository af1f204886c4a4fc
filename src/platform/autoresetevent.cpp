/*
 * Set marks the event signalled under the mutex and wakes one waiter; a successful wait clears the
 * flag again in TakeSignal, so one Set releases one waiter. Waiters first spin on an atomic copy
 * of the flag and then sleep on the condition variable. Wake lets sleeping waiters test their stop
 * flag again.
 */
#include "platform/autoresetevent.h"

#include <algorithm>
#include <chrono>
#include <thread>

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(m_Mutex);
        m_bSignalled = true;
        m_bSignalHint.store(true, std::memory_order_release);
    }
    m_Cond.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_Mutex);
    m_bSignalled = false;
    m_bSignalHint.store(false, std::memory_order_release);
}

bool AutoResetEvent::TakeSignal() {
    // Runs with m_Mutex held; the hint is cleared along with the flag so that spinners do not see
    // a signal that is already gone.
    if (!m_bSignalled) return false;
    m_bSignalled = false;
    m_bSignalHint.store(false, std::memory_order_release);
    return true;
}

bool AutoResetEvent::Wait(uint32_t timeoutMs, const std::atomic<bool>* stop) {
    if (timeoutMs == kWaitForever) return WaitForSignal(nullptr, stop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return WaitForSignal(&deadline, stop);
}

bool AutoResetEvent::WaitUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop) {
    return WaitForSignal(&deadline, stop);
}

bool AutoResetEvent::WaitForSignal(const std::chrono::steady_clock::time_point* deadline, const std::atomic<bool>* stop) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // With a spin time of zero, spinUntil equals start and the loop never runs.
    auto spinUntil = start + std::chrono::microseconds(m_SpinMicros);
    if (deadline) spinUntil = std::min(*deadline, spinUntil);
    while (Clock::now() < spinUntil && !m_bSignalHint.load(std::memory_order_acquire)) {
        if (stop && stop->load(std::memory_order_acquire)) return false;
        std::this_thread::yield();
    }
    // The spin only looks at the hint; the signal is taken under the mutex, so when two waiters
    // both saw the hint only one of them takes it.
    std::unique_lock lock(m_Mutex);
    const auto ready = [&] { return m_bSignalled || (stop && stop->load(std::memory_order_acquire)); };
    // After a time-out the predicate's result is ignored, and TakeSignal decides the outcome.
    if (deadline) m_Cond.wait_until(lock, *deadline, ready);
    else m_Cond.wait(lock, ready);
    // A stop wins over a signal, and the signal stays set for the next waiter.
    if (stop && stop->load(std::memory_order_acquire)) return false;
    return TakeSignal();
}

void AutoResetEvent::Wake() {
    // Taking the mutex orders the caller's flag store before any waiter's next look at it.
    { std::lock_guard lock(m_Mutex); }
    m_Cond.notify_all();
}
