// Helpers of the link tests: a sink that records posted messages, and waiting for a
// condition with a generous bound (sanitizer builds run slowly).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/notifysink.h"

struct PostedMessage {
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
};

class RecordingSink : public NotifySink {
public:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(m_Mutex);
        m_Messages.push_back({message, wParam, lParam});
    }
    std::vector<PostedMessage> Messages() const {
        std::lock_guard lock(m_Mutex);
        return m_Messages;
    }
    size_t Count(uint32_t message, uintptr_t wParam, intptr_t lParam) const {
        std::lock_guard lock(m_Mutex);
        size_t n = 0;
        for (const auto& m : m_Messages) n += m.Message == message && m.WParam == wParam && m.LParam == lParam;
        return n;
    }
    size_t Count(uint32_t message) const {
        std::lock_guard lock(m_Mutex);
        size_t n = 0;
        for (const auto& m : m_Messages) n += m.Message == message;
        return n;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<PostedMessage> m_Messages;
};

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
