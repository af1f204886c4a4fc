// A serial port for a binary protocol: raw mode, exclusive open, non-blocking reads that
// wait at most the given time, bounded writes.
#pragma once

#include <cstddef>
#include <cstdint>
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
