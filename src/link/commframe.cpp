#include "link/commframe.h"

#include "platform/bytes.h"
#include "platform/trace.h"

uint16_t FrameChecksum(CommFrame* frame) {
    if (frame->Length > MAX_FRAME_LENGTH) frame->Length = MAX_FRAME_LENGTH;
    const size_t length = frame->Length;
    if (length < 3) return 0;
    const uint8_t* bytes = FrameBytes(*frame);
    uint32_t sum = 0;
    for (size_t i = 0; i < length - 2; ++i) sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

void SealFrame(CommFrame& frame) {
    const uint16_t sum = FrameChecksum(&frame);
    frame.Checksum = sum;
    PutU16LE(FrameBytes(frame) + frame.Length - 2, sum);
}

FrameAssembler::FrameAssembler(uint32_t frameTimeoutMs, uint64_t nowMs)
    : m_FrameDeadline(nowMs), m_FrameTimeoutMs(frameTimeoutMs) {}

void FrameAssembler::Feed(const uint8_t* chunk, size_t count, uint64_t nowMs, FrameSink& sink) {
    if (count == 0) return;
    if (m_RxCount != 0 && m_FrameDeadline < nowMs) m_RxCount = 0;
    if (m_RxCount == 0 && chunk[0] != FRAME_START) {
        sink.OnChunkDropped();
        return;
    }
    uint8_t* bytes = FrameBytes(m_RxFrame);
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
        if (m_RxCount < FRAME_OVERHEAD) continue;
        const size_t length = m_RxFrame.Length;
        // A length outside the frame's bounds cannot be trusted: drop the frame and look for
        // the next start byte from the following byte on.
        if (length > MAX_FRAME_LENGTH || length < FRAME_OVERHEAD) {
            m_RxCount = 0;
            continue;
        }
        if (m_RxCount < length) continue;
        m_RxCount = 0;
        const uint16_t received = GetU16LE(bytes + length - 2);
        m_RxFrame.Checksum = received;
        if (received == FrameChecksum(&m_RxFrame)) sink.OnFrame(m_RxFrame);
        else Trace("OnEvent: CRC wrong!\n");
    }
}
