// Helpers of the link tests: a sink that records posted messages, a window's drain of a
// link's record queue, and waiting for a condition with a generous bound (sanitizer builds run
// slowly).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/asyncnotice.h"
#include "platform/messages.h"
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

// The window's part for a link's record queue, on a thread of its own: it listens to the link
// while it lives, takes each WM_ASYNC_DATA as the GUI thread does and hands on at most limit
// records per notice. Counts every message posted, and the notices posted and not yet taken
// at their most.
template <typename Link>
class NoticeDrainer : public NotifySink {
public:
    NoticeDrainer(Link& link, uint32_t limit, std::function<void(const T_AsyncDataCollector&)> handle)
        : m_Link(link), m_Limit(limit), m_Handle(std::move(handle)) {
        m_Thread = std::thread([this] { Run(); });
        m_Link.SetNotifyWindow(this);
    }
    ~NoticeDrainer() override {
        m_Link.SetNotifyWindow(nullptr);
        {
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_one();
        m_Thread.join();
    }
    void Post(uint32_t message, uintptr_t, intptr_t) override {
        ++m_Posts;
        if (message != WM_ASYNC_DATA) return;
        {
            std::lock_guard lock(m_Mutex);
            ++m_Outstanding;
            m_MostOutstanding = std::max(m_MostOutstanding, m_Outstanding);
        }
        m_Wake.notify_one();
    }
    size_t MostOutstanding() const {
        std::lock_guard lock(m_Mutex);
        return m_MostOutstanding;
    }
    uint64_t Delivered() const { return m_Delivered.load(); }
    uint64_t Posts() const { return m_Posts.load(); }

private:
    void Run() {
        auto record = std::make_unique<T_AsyncDataCollector>();
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Wake.wait(lock, [&] { return m_Stop || m_Outstanding != 0; });
            if (m_Stop) return;
            --m_Outstanding;
            lock.unlock();
            DrainAsyncQueue(m_Link, record.get(), m_Limit, [&](const T_AsyncDataCollector& r) {
                m_Handle(r);
                ++m_Delivered;
            });
            lock.lock();
        }
    }

    Link& m_Link;
    const uint32_t m_Limit;
    std::function<void(const T_AsyncDataCollector&)> m_Handle;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    size_t m_Outstanding = 0, m_MostOutstanding = 0;
    bool m_Stop = false;
    std::atomic<uint64_t> m_Delivered{0}, m_Posts{0};
    std::thread m_Thread;
};

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
