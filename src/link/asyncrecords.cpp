/*
 * Sorts frames from the device link into asynchronous records. IsAsyncCode tells them apart from
 * replies. AsyncRecordDecoder::Decode checks each payload against the size its code expects and
 * copies it into the caller's record. DecodeLogChunk rebuilds log packets from chunks in per-type
 * buffers held by the decoder, and only a packet that passes its type and CRC checks becomes a
 * record. ConnectionLiveStatus keeps the latest live-status sections. A frame that fails a check
 * is traced where shown and returned as Consumed, so it never becomes a record.
 */
#include "link/asyncrecords.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/trace.h"
#include "setup/crc16.h"

// These are exactly the codes Decode handles; any other code comes back from Decode as Reply.
bool IsAsyncCode(uint16_t code) {
    switch (code) {
        case ASYNC_DEBUG_TEXT:
        case ASYNC_MEASVALUES_FIXED:
        case ASYNC_SPECTRUM_1:
        case ASYNC_SPECTRUM_2:
        case ASYNC_MAX_SPECTRUM_1:
        case ASYNC_MAX_SPECTRUM_2:
        case ASYNC_CHANNEL_MAP:
        case ASYNC_LIVE_STATUS:
        case ASYNC_SYSTEM_INFO:
        case ASYNC_MEASVALUES:
        case ASYNC_LOG_TX:
        case ASYNC_LOG_RX:
        case ASYNC_LOG_EVENT:
        case ASYNC_LOG_SCU:
            return true;
        default:
            return false;
    }
}

// Only sections flagged present overwrite the stored ones. Each copy starts at the presence byte
// and runs 1 + the section's size, so the flag and its section stay together until Forget clears
// them.
void ConnectionLiveStatus::Take(const uint8_t* payload) {
    using namespace LiveStatus;
    if (payload[PresenceA]) std::memcpy(Payload + PresenceA, payload + PresenceA, 1 + SectionASize);
    if (payload[PresenceB]) std::memcpy(Payload + PresenceB, payload + PresenceB, 1 + SectionBSize);
}

// Reports whether section A or B was held, then clears the whole payload, flags included.
bool ConnectionLiveStatus::Forget() {
    const bool kept = Payload[LiveStatus::PresenceA] || Payload[LiveStatus::PresenceB];
    std::memset(Payload, 0, sizeof Payload);
    return kept;
}

namespace {

// The data bytes that the frame's own Length covers.
size_t PayloadLength(const CommFrame& frame) {
    // Length includes the frame overhead. A Length outside FRAME_OVERHEAD..MAX_FRAME_LENGTH yields
    // 0 data bytes, so callers read nothing rather than going past the frame.
    const size_t length = frame.Length;
    if (length < FRAME_OVERHEAD || length > MAX_FRAME_LENGTH) return 0;
    return length - FRAME_OVERHEAD;
}

}  // namespace

void TraceDebugText(const CommFrame& frame) {
    if (!TraceEnabled()) return;
    const size_t length = PayloadLength(frame);
    const char* text = reinterpret_cast<const char*>(frame.Data);
    // The device text need not end in a NUL; strnlen stops at the payload's end.
    const size_t n = strnlen(text, length);
    Trace("device: %.*s\n", static_cast<int>(n), text);
}

AsyncRecordDecoder::Outcome AsyncRecordDecoder::Decode(const CommFrame& frame, T_AsyncDataCollector& record) {
    const uint16_t code = frame.Cmd;
    // A non-async frame is returned as Reply, and the record is left untouched.
    if (!IsAsyncCode(code)) return Outcome::Reply;
    const uint8_t* payload = frame.Data;
    const size_t length = PayloadLength(frame);

    // A fixed record shorter than its size is malformed; it is dropped rather than padded
    // with whatever an earlier frame left in the buffer.
    auto copyFixed = [&](size_t size, size_t at) {
        if (length < size) {
            Trace("async %04X: %u bytes, %u expected\n", code, static_cast<unsigned>(length), static_cast<unsigned>(size));
            return Outcome::Consumed;
        }
        std::memcpy(record.Data + at, payload, size);
        record.Cmd = code;
        return Outcome::Record;
    };

    switch (code) {
        case ASYNC_DEBUG_TEXT:
            TraceDebugText(frame);
            return Outcome::Consumed;
        case ASYNC_MEASVALUES_FIXED:
            return copyFixed(kMeasValuesFixedSize, 0);
        case ASYNC_SPECTRUM_1:
        case ASYNC_MAX_SPECTRUM_1:
            return copyFixed(kSpectrumSize, 0);
        case ASYNC_SPECTRUM_2:
        case ASYNC_MAX_SPECTRUM_2:
            // The second spectrum is copied at offset kSpectrumSize, just after the place where
            // the first one goes.
            return copyFixed(kSpectrumSize, kSpectrumSize);
        case ASYNC_CHANNEL_MAP:
            return copyFixed(kChannelMapSize, 0);
        case ASYNC_SYSTEM_INFO:
            return copyFixed(kSystemInfoSize, 0);
        case ASYNC_MEASVALUES: {
            // The list's first u32 counts its bytes, itself included.
            const uint32_t size = length >= 4 ? GetU32LE(payload) : 0;
            if (size < 4 || size > length) {
                Trace("async %04X: list of %u bytes in %u\n", code, size, static_cast<unsigned>(length));
                return Outcome::Consumed;
            }
            return copyFixed(size, 0);
        }
        case ASYNC_LIVE_STATUS:
            return DecodeLiveStatus(payload, length, record);
        default:
            return DecodeLogChunk(code, payload, length, record);
    }
}

AsyncRecordDecoder::Outcome AsyncRecordDecoder::DecodeLiveStatus(const uint8_t* p, size_t length,
                                                                T_AsyncDataCollector& record) {
    using namespace LiveStatus;
    if (length < PayloadSize) {
        Trace("async %04X: %u bytes, %u expected\n", ASYNC_LIVE_STATUS, static_cast<unsigned>(length),
              static_cast<unsigned>(PayloadSize));
        return Outcome::Consumed;
    }
    uint8_t* d = record.Data;
    // Only present sections are copied, so an absent section keeps whatever record.Data held
    // before. Values C are copied one 2-byte slot per set mask bit: mask 0b101 copies slots 0 and
    // 2.
    if (p[PresenceA]) std::memcpy(d + SectionA, p + SectionA, SectionASize);
    if (p[PresenceB]) std::memcpy(d + SectionB, p + SectionB, SectionBSize);
    if (p[PresenceC]) {
        const uint32_t mask = GetU32LE(p + MaskC);
        for (size_t i = 0; i < ValuesCCount; ++i) {
            if (mask & (1u << i)) std::memcpy(d + ValuesC + 2 * i, p + ValuesC + 2 * i, 2);
        }
    }
    if (p[PresenceD]) std::memcpy(d + SectionD, p + SectionD, SectionDSize);
    if (p[PresenceE]) std::memcpy(d + SectionE, p + SectionE, SectionESize);
    d[PresenceA] = p[PresenceA];
    d[PresenceB] = p[PresenceB];
    d[PresenceC] = p[PresenceC];
    d[PresenceE] = p[PresenceE];
    record.Cmd = ASYNC_LIVE_STATUS;
    return Outcome::Record;
}

AsyncRecordDecoder::Outcome AsyncRecordDecoder::DecodeLogChunk(uint16_t code, const uint8_t* p, size_t length,
                                                              T_AsyncDataCollector& record) {
    // Each chunk starts with a header holding the total packet size (u16) and the chunk's offset
    // into the packet (u16).
    if (length < kLogChunkHeader) return Outcome::Consumed;
    const uint16_t total = GetU16LE(p);
    const size_t offset = GetU16LE(p + 2);
    const uint8_t* chunk = p + kLogChunkHeader;
    const size_t chunkLength = length - kLogChunkHeader;

    uint8_t* buffer;
    size_t bufferSize, recordSize;
    uint16_t type;
    switch (code) {
        case ASYNC_LOG_TX:
            // TX and RX packets have one fixed size, and a chunk announcing any other total is
            // dropped.
            if (total != kTxLogPacketSize) {
                Trace("Invalid TX-logdata size! Wrong FWVersion?\n");
                return Outcome::Consumed;
            }
            buffer = m_TxLogPacket, bufferSize = recordSize = kTxLogPacketSize, type = kLogTypeTx;
            break;
        case ASYNC_LOG_RX:
            if (total != kRxLogPacketSize) {
                Trace("Invalid RX-logdata size! Wrong FWVersion?\n");
                return Outcome::Consumed;
            }
            buffer = m_RxLogPacket, bufferSize = recordSize = kRxLogPacketSize, type = kLogTypeRx;
            break;
        case ASYNC_LOG_EVENT:
            // The event buffer is kEventLogBufferSize long, but only kEventLogRecordSize bytes are
            // copied into the record.
            buffer = m_EventLogPacket, bufferSize = kEventLogBufferSize, recordSize = kEventLogRecordSize;
            type = kLogTypeEvent;
            break;
        default:
            // This case is reached only for ASYNC_LOG_SCU, the one async code that Decode's other
            // cases leave.
            buffer = m_ScuLogPacket, bufferSize = recordSize = kScuLogBufferSize, type = kLogTypeScu;
            break;
    }
    // The check is written so that offset + chunkLength cannot overflow. With bufferSize 64,
    // offset 60 and an 8-byte chunk, 8 > 4, so the chunk is dropped.
    if (offset > bufferSize || chunkLength > bufferSize - offset) {
        Trace("async %04X: chunk %u+%u past the packet\n", code, static_cast<unsigned>(offset),
              static_cast<unsigned>(chunkLength));
        return Outcome::Consumed;
    }
    // Chunks build up in the decoder's buffer from frame to frame; nothing here clears it.
    std::memcpy(buffer + offset, chunk, chunkLength);

    // Event and SCU packets carry their own length; it must hold its CRC and fit the buffer.
    size_t packetLength = bufferSize;
    if (code == ASYNC_LOG_EVENT || code == ASYNC_LOG_SCU) {
        // The packet length sits at bytes 2..3, after the 2-byte type. Six is the least length
        // that holds the type, the length and a 2-byte CRC.
        packetLength = GetU16LE(buffer + 2);
        if (packetLength < 6 || packetLength > bufferSize) return Outcome::Consumed;
    }
    // Completion is judged by the current chunk's end alone: the packet is checked as soon as a
    // chunk reaches packetLength.
    if (offset + chunkLength < packetLength) return Outcome::Consumed;
    if (GetU16LE(buffer) != type) return Outcome::Consumed;
    // The CRC runs over the whole packet, its own trailing CRC included, and gives 0 when the
    // packet is intact.
    if (CalcCrc16(buffer, static_cast<uint32_t>(packetLength)) != 0) return Outcome::Consumed;
    std::memcpy(record.Data, buffer, recordSize);
    record.Cmd = code;
    return Outcome::Record;
}
