// A serial port for a binary protocol: raw mode, exclusive open, non-blocking reads that
// wait at most the given time, bounded writes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <memory>
#include <string>

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Waits up to timeoutMs for bytes and returns how many were read into buffer: 0 when
    // none came in time, -1 when the port failed (device gone, not open).
    virtual int Read(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) = 0;
    // Writes the bytes, waiting at most timeoutMs in all for room; returns how many went out.
    virtual size_t Write(const uint8_t* data, size_t count, uint32_t timeoutMs) = 0;

    // Throws away what the driver holds: received bytes only, or both directions.
    virtual void PurgeReceive() = 0;
    virtual void PurgeAll() = 0;
};

// The POSIX terminal port. Open and Close may not run while another thread reads or writes;
// Read on one thread and Write on another may.
class PosixSerialPort : public SerialPort {
public:
    ~PosixSerialPort() override;

    bool Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return m_Fd >= 0; }
    int Read(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) override;
    size_t Write(const uint8_t* data, size_t count, uint32_t timeoutMs) override;
    void PurgeReceive() override;
    void PurgeAll() override;

private:
    int m_Fd = -1;
};

std::unique_ptr<SerialPort> CreateSerialPort();

// A reader thread's loop: reads the port in chunks of up to 512 bytes until stop is set and
// hands each chunk to onChunk. A failed port is not spun on: the loop waits pollMs and tries
// again, while the port's owner notices the failure on its own.
template <typename OnChunk>
void ReadPortUntilStopped(SerialPort& port, const std::atomic<bool>& stop, uint32_t pollMs, OnChunk&& onChunk) {
    uint8_t chunk[512];
    while (!stop.load(std::memory_order_acquire)) {
        const int n = port.Read(chunk, sizeof chunk, pollMs);
        if (n > 0) onChunk(chunk, n);
        else if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}
