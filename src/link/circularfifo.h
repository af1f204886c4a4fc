// Single-producer single-consumer ring buffer of fixed-size records. No lock: each index is
// written by one side only and published after its slot has been copied.
#pragma once

#include <atomic>
#include <cstdint>

template <typename T, uint32_t Size>
class CircularFifo {
public:
    CircularFifo() = default;
    virtual ~CircularFifo() = default;
    CircularFifo(const CircularFifo&) = delete;
    CircularFifo& operator=(const CircularFifo&) = delete;

    static constexpr uint32_t NextIndex(uint32_t i) { return (i + 1) % (Size + 1); }

    // Producer. False when full: the record is dropped, the producer never waits.
    bool Push(const T* record) {
        const uint32_t write = m_WriteIndex.load(std::memory_order_relaxed);
        const uint32_t next = NextIndex(write);
        if (next == m_ReadIndex.load(std::memory_order_acquire)) return false;
        m_Slots[write] = *record;
        m_WriteIndex.store(next, std::memory_order_release);
        return true;
    }

    // Consumer. False when empty.
    bool Pop(T* out) {
        const uint32_t read = m_ReadIndex.load(std::memory_order_relaxed);
        if (read == m_WriteIndex.load(std::memory_order_acquire)) return false;
        *out = m_Slots[read];
        m_ReadIndex.store(NextIndex(read), std::memory_order_release);
        return true;
    }

    bool IsEmpty() const {
        return m_ReadIndex.load(std::memory_order_acquire) == m_WriteIndex.load(std::memory_order_acquire);
    }

private:
    std::atomic<uint32_t> m_WriteIndex{0};
    T m_Slots[Size + 1];  // one stays free, so that full and empty differ
    std::atomic<uint32_t> m_ReadIndex{0};
};
