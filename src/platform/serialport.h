// A serial port for a binary protocol: raw mode, exclusive open, non-blocking reads that
// wait at most the given time (or until another thread wakes them), bounded writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class SerialPort {
public:
    static constexpr uint32_t kWaitForever = UINT32_MAX;

    virtual ~SerialPort() = default;

    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Waits up to timeoutMs (kWaitForever: no limit) for bytes and returns how many were read
    // into buffer: 0 when none came in time or WakeReader was called, -1 when the port failed
    // (device gone, not open).
    virtual int Read(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) = 0;
    // Ends a Read waiting on another thread at once; one that comes before the Read ends that
    // Read. Safe from any thread, also while the port is closed.
    virtual void WakeReader() = 0;
    // Sleeps up to timeoutMs or until WakeReader.
    virtual void WaitForWake(uint32_t timeoutMs) = 0;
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
    PosixSerialPort();
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return m_Fd >= 0; }
    int Read(uint8_t* buffer, size_t capacity, uint32_t timeoutMs) override;
    void WakeReader() override;
    void WaitForWake(uint32_t timeoutMs) override;
    size_t Write(const uint8_t* data, size_t count, uint32_t timeoutMs) override;
    void PurgeReceive() override;
    void PurgeAll() override;

private:
    // True when the wake-up descriptor was signalled; clears it.
    bool TakeWake();

    int m_Fd = -1;
    int m_WakeFd = -1;  // an eventfd that WakeReader signals
};

std::unique_ptr<SerialPort> CreateSerialPort();

// A reader thread's loop: reads the port in chunks of up to 512 bytes until stop is set and
// hands each chunk to onChunk. It sleeps until bytes come; whoever sets stop calls
// port.WakeReader. A failed port (hung up, unplugged) is not spun on: the loop calls onFailed,
// so that the port's owner learns of it at once, waits failWaitMs and tries again.
template <typename OnChunk, typename OnFailed>
void ReadPortUntilStopped(SerialPort& port, const std::atomic<bool>& stop, uint32_t failWaitMs, OnChunk&& onChunk,
                          OnFailed&& onFailed) {
    uint8_t chunk[512];
    while (!stop.load(std::memory_order_acquire)) {
        const int n = port.Read(chunk, sizeof chunk, SerialPort::kWaitForever);
        if (n > 0) {
            onChunk(chunk, n);
        } else if (n < 0) {
            onFailed();
            port.WaitForWake(failWaitMs);
        }
    }
}

// The same for an owner that notices a failed port on its own.
template <typename OnChunk>
void ReadPortUntilStopped(SerialPort& port, const std::atomic<bool>& stop, uint32_t failWaitMs, OnChunk&& onChunk) {
    ReadPortUntilStopped(port, stop, failWaitMs, std::forward<OnChunk>(onChunk), [] {});
}
