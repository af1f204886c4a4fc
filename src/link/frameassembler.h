// What the two links' frames have in common: the additive checksum and cutting frames out of
// the chunks a port delivers. Each frame type names its header size and largest length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "platform/trace.h"

constexpr uint8_t FRAME_START = 0xEF;

// Sum of the bytes before the checksum, low 16 bits. A Length above maxLength is cut to
// maxLength in the frame itself; a Length below 3 gives 0.
template <typename Frame>
uint16_t SumFrameBytes(Frame* frame, size_t maxLength) {
    if (frame->Length > maxLength) frame->Length = static_cast<decltype(frame->Length)>(maxLength);
    const size_t length = frame->Length;
    if (length < 3) return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame);
    uint32_t sum = 0;
    for (size_t i = 0; i < length - 2; ++i) sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

// Cuts frames out of chunks. A frame is abandoned when the chunk that would continue it
// arrives more than the frame time-out after its start byte; a frame whose Length lies
// outside Overhead..MaxLength is dropped as soon as its header is in, and the search for the
// next start byte goes on from the following byte.
template <typename Frame, typename Sink, size_t Overhead, size_t MaxLength>
class BasicFrameAssembler {
public:
    BasicFrameAssembler(const char* crcTrace, uint32_t frameTimeoutMs, uint64_t nowMs)
        : m_FrameDeadline(nowMs), m_FrameTimeoutMs(frameTimeoutMs), m_CrcTrace(crcTrace) {}

    void Feed(const uint8_t* chunk, size_t count, uint64_t nowMs, Sink& sink) {
        if (count == 0) return;
        if (m_RxCount != 0 && m_FrameDeadline < nowMs) m_RxCount = 0;
        // Frames arrive whole: a chunk that starts elsewhere is the tail of something lost,
        // and so is whatever the driver still holds behind it.
        if (m_RxCount == 0 && chunk[0] != FRAME_START) {
            sink.OnChunkDropped();
            return;
        }
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&m_RxFrame);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t byte = chunk[i];
            if (m_RxCount == 0) {
                if (byte != FRAME_START) continue;
                bytes[0] = byte;
                m_RxCount = 1;
                m_FrameDeadline = nowMs + m_FrameTimeoutMs;
                continue;
            }
            bytes[m_RxCount++] = byte;
            if (m_RxCount < Overhead) continue;
            const size_t length = m_RxFrame.Length;
            if (length > MaxLength || length < Overhead) {
                m_RxCount = 0;
                continue;
            }
            if (m_RxCount < length) continue;
            m_RxCount = 0;
            const uint16_t received = GetU16LE(bytes + length - 2);
            m_RxFrame.Checksum = received;
            if (received == SumFrameBytes(&m_RxFrame, MaxLength)) sink.OnFrame(m_RxFrame);
            else Trace("%s", m_CrcTrace);
        }
    }

    bool IsFrameOpen() const { return m_RxCount != 0; }

private:
    Frame m_RxFrame{};
    size_t m_RxCount = 0;
    uint64_t m_FrameDeadline;
    uint32_t m_FrameTimeoutMs;
    const char* m_CrcTrace;
};
