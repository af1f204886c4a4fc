/*
 * Seals MUX frames with the shared additive checksum, capped at 281 bytes, and sorts the boards'
 * unsolicited frames. Debug texts are traced, system info yields the board count, and measurement
 * lists are copied into the GUI record. Any other command code is left to the caller to handle as
 * a reply.
 */
#include "link/muxframe.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/trace.h"

uint16_t FrameChecksum(MuxFrame* frame) { return SumFrameBytes(frame, MAX_MUX_FRAME_LENGTH); }

void SealFrame(MuxFrame& frame) {
    const uint16_t sum = FrameChecksum(&frame);
    frame.Checksum = sum;
    PutU16LE(FrameBytes(frame) + frame.Length - 2, sum);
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
            // The board count is the first data byte; a frame with no data bytes cannot carry it.
            if (length < 1) return MuxAsync::Dropped;
            boardCount = frame.Data[0];
            return MuxAsync::BoardCount;
        case ASYNC_MEASVALUES: {
            if (length < 4) return MuxAsync::Dropped;
            // The list's own length may claim more than the frame carries.
            const size_t own = GetU32LE(frame.Data);
            // Example: a list claiming 300 bytes in a frame with 120 data bytes copies 120 bytes
            // and rewrites its length field to 120.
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
