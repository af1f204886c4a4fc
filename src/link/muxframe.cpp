#include "link/muxframe.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/trace.h"

uint16_t FrameChecksum(MuxFrame* frame) {
    if (frame->Length > MAX_MUX_FRAME_LENGTH) frame->Length = MAX_MUX_FRAME_LENGTH;
    const size_t length = frame->Length;
    if (length < 3) return 0;
    const uint8_t* bytes = FrameBytes(*frame);
    uint32_t sum = 0;
    for (size_t i = 0; i < length - 2; ++i) sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

void SealFrame(MuxFrame& frame) {
    const uint16_t sum = FrameChecksum(&frame);
    frame.Checksum = sum;
    PutU16LE(FrameBytes(frame) + frame.Length - 2, sum);
}

MuxFrameAssembler::MuxFrameAssembler(uint32_t frameTimeoutMs, uint64_t nowMs)
    : m_FrameDeadline(nowMs), m_FrameTimeoutMs(frameTimeoutMs) {}

void MuxFrameAssembler::Feed(const uint8_t* chunk, size_t count, uint64_t nowMs, MuxFrameSink& sink) {
    if (count == 0) return;
    if (m_RxCount != 0 && m_FrameDeadline < nowMs) m_RxCount = 0;
    // The boards' frames arrive whole: a chunk that starts elsewhere is the tail of something
    // lost, and so is whatever the driver still holds behind it.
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
        if (m_RxCount < MUX_FRAME_OVERHEAD) continue;
        const size_t length = m_RxFrame.Length;
        // A Length below 11 would put the checksum inside the header (or before the frame).
        if (length > MAX_MUX_FRAME_LENGTH || length < MUX_FRAME_OVERHEAD) {
            m_RxCount = 0;
            continue;
        }
        if (m_RxCount < length) continue;
        m_RxCount = 0;
        const uint16_t received = GetU16LE(bytes + length - 2);
        m_RxFrame.Checksum = received;
        if (received == FrameChecksum(&m_RxFrame)) sink.OnFrame(m_RxFrame);
        else Trace("OnEvent: MUX CRC wrong!\n");
    }
}

MuxAsync DecodeMuxAsyncFrame(const MuxFrame& frame, T_AsyncDataCollector& record, uint8_t& boardCount) {
    const size_t length = FrameDataLength(frame);
    switch (frame.Cmd) {
        case ASYNC_DEBUG_TEXT:
            if (TraceEnabled()) {
                const auto* text = reinterpret_cast<const char*>(frame.Data);
                Trace("MUX: %.*s\n", static_cast<int>(strnlen(text, length)), text);
            }
            return MuxAsync::DebugText;
        case ASYNC_SYSTEM_INFO:
            if (length < 1) return MuxAsync::Dropped;
            boardCount = frame.Data[0];
            return MuxAsync::BoardCount;
        case ASYNC_MEASVALUES: {
            if (length < 4) return MuxAsync::Dropped;
            // The list's own length may claim more than the frame carries.
            const size_t own = GetU32LE(frame.Data);
            const size_t n = std::min(own, length);
            if (n < 4) return MuxAsync::Dropped;
            record.Cmd = ASYNC_MEASVALUES;
            std::memcpy(record.Data, frame.Data, n);
            if (n != own) PutU32LE(record.Data, static_cast<uint32_t>(n));
            return MuxAsync::MeasValues;
        }
        default:
            return MuxAsync::Reply;
    }
}
