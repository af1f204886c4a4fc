// Records that the devices send on their own (live values, spectra, live status, system
// info, log packets, debug texts) and their decoding into the record handed to the GUI.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/commframe.h"

enum AsyncCode : uint16_t {
    ASYNC_DEBUG_TEXT = 0x0004,
    ASYNC_MEASVALUES_FIXED = 0x1000,
    ASYNC_SPECTRUM_1 = 0x1001,
    ASYNC_SPECTRUM_2 = 0x1002,
    ASYNC_MAX_SPECTRUM_1 = 0x1003,
    ASYNC_MAX_SPECTRUM_2 = 0x1004,
    ASYNC_CHANNEL_MAP = 0x1005,
    ASYNC_LIVE_STATUS = 0x1010,
    ASYNC_SYSTEM_INFO = 0x1011,
    ASYNC_MEASVALUES = 0x1018,
    ASYNC_LOG_TX = 0x1100,
    ASYNC_LOG_RX = 0x1101,
    ASYNC_LOG_EVENT = 0x1102,
    ASYNC_LOG_SCU = 0x1103,
};

constexpr size_t kAsyncDataSize = 6400;

struct T_AsyncDataCollector {
    uint16_t Cmd;  // AsyncCode
    uint8_t Data[kAsyncDataSize];
};
static_assert(sizeof(T_AsyncDataCollector) == 6402);

// Payload sizes of the fixed records.
constexpr size_t kMeasValuesFixedSize = 51;
constexpr size_t kSpectrumSize = 255;
constexpr size_t kChannelMapSize = 85;
constexpr size_t kSystemInfoSize = 20;

// The live-status payload: five sections, each behind a presence byte. Section C's values
// and section D overlap on payload bytes 113 to 116.
namespace LiveStatus {
constexpr size_t PresenceA = 0, SectionA = 1, SectionASize = 24;
constexpr size_t PresenceB = 25, SectionB = 26, SectionBSize = 22;
constexpr size_t PresenceC = 48, MaskC = 49, ValuesC = 53, ValuesCCount = 32;
constexpr size_t PresenceD = 113, SectionD = 114, SectionDSize = 32;
constexpr size_t PresenceE = 146, SectionE = 147, SectionESize = 17;
constexpr size_t PayloadSize = 164;
}  // namespace LiveStatus

// What the receiver's live status has told of its present connection: sections A and B as the
// last record that carried each left them, their presence bytes set only once one came.
struct ConnectionLiveStatus {
    uint8_t Payload[LiveStatus::PayloadSize] = {};

    // Takes the sections A and B that a live-status payload carries.
    void Take(const uint8_t* payload);
    // The connection has ended: nothing of it is kept. True when something was.
    bool Forget();
};

// Log packets arrive in chunks: u16 total size, u16 offset, then the chunk.
constexpr size_t kLogChunkHeader = 4;
constexpr size_t kTxLogPacketSize = 564;
constexpr size_t kRxLogPacketSize = 3277;
constexpr size_t kEventLogBufferSize = 144;
constexpr size_t kEventLogRecordSize = 139;
constexpr size_t kScuLogBufferSize = 6400;
constexpr uint16_t kLogTypeTx = 1, kLogTypeRx = 2, kLogTypeEvent = 16, kLogTypeScu = 48;

bool IsAsyncCode(uint16_t code);

// Writes a debug-text payload to the trace, bounded by the frame's data.
void TraceDebugText(const CommFrame& frame);

// Turns checked frames into records. Keeps the log-packet reassembly buffers; owned by the
// reader thread alone.
class AsyncRecordDecoder {
public:
    enum class Outcome {
        Reply,     // not an unsolicited record
        Consumed,  // taken, nothing to hand on (partial or bad log packet, short record)
        Record,    // the record is ready to be queued
    };

    // Fills record for Outcome::Record. Bytes a record of one code does not write keep
    // what earlier records left in them.
    Outcome Decode(const CommFrame& frame, T_AsyncDataCollector& record);

private:
    Outcome DecodeLiveStatus(const uint8_t* payload, size_t length, T_AsyncDataCollector& record);
    Outcome DecodeLogChunk(uint16_t code, const uint8_t* payload, size_t length, T_AsyncDataCollector& record);

    uint8_t m_TxLogPacket[kTxLogPacketSize] = {};
    uint8_t m_RxLogPacket[kRxLogPacketSize] = {};
    uint8_t m_EventLogPacket[kEventLogBufferSize] = {};
    uint8_t m_ScuLogPacket[kScuLogBufferSize] = {};
};
