/*
 * Checksums device-link frames over at most 279 bytes, and seals them with the sum both in memory
 * and on the wire.
 */
#include "link/commframe.h"

#include "platform/bytes.h"
#include "platform/trace.h"

uint16_t FrameChecksum(CommFrame* frame) { return SumFrameBytes(frame, MAX_FRAME_LENGTH); }

void SealFrame(CommFrame& frame) {
    const uint16_t sum = FrameChecksum(&frame);
    frame.Checksum = sum;
    PutU16LE(FrameBytes(frame) + frame.Length - 2, sum);
}

