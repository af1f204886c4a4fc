// What a device sends: the byte stream through the frame assembler into the record decoder,
// and frames of every record code with any length and payload. Nothing may read or write
// outside the frame, the record or the reassembly buffers.
#include <cstdint>
#include <cstring>
#include <memory>

#include "link/asyncrecords.h"
#include "link/commframe.h"

namespace {

struct DecodingSink : FrameSink {
    AsyncRecordDecoder decoder;
    std::unique_ptr<T_AsyncDataCollector> record = std::make_unique<T_AsyncDataCollector>();
    void OnFrame(const CommFrame& frame) override { decoder.Decode(frame, *record); }
};

constexpr uint16_t kCodes[] = {ASYNC_DEBUG_TEXT,     ASYNC_MEASVALUES_FIXED, ASYNC_SPECTRUM_1, ASYNC_SPECTRUM_2,
                               ASYNC_MAX_SPECTRUM_1, ASYNC_MAX_SPECTRUM_2,   ASYNC_CHANNEL_MAP, ASYNC_LIVE_STATUS,
                               ASYNC_SYSTEM_INFO,    ASYNC_MEASVALUES,       ASYNC_LOG_TX,     ASYNC_LOG_RX,
                               ASYNC_LOG_EVENT,      ASYNC_LOG_SCU,          0x0150};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    DecodingSink sink;
    if ((data[0] & 1) == 0) {
        // Stream: each chunk is preceded by a byte giving its length and the time that passed.
        FrameAssembler assembler(FRAME_TIMEOUT, 0);
        uint64_t now = 0;
        size_t pos = 1;
        while (pos < size) {
            const uint8_t control = data[pos++];
            size_t n = 1 + (control & 0x3F) * 8;
            if (n > size - pos) n = size - pos;
            now += (control >> 6) * 30;
            assembler.Feed(data + pos, n, now, sink);
            pos += n;
        }
        return 0;
    }
    // Frames: code index, 16-bit Length field as sent, then the payload up to the next frame.
    size_t pos = 1;
    auto frame = std::make_unique<CommFrame>();
    while (size - pos >= 4) {
        std::memset(frame.get(), 0, sizeof *frame);
        frame->Start = FRAME_START;
        frame->Cmd = kCodes[data[pos] % (sizeof kCodes / sizeof kCodes[0])];
        frame->Length = static_cast<uint16_t>(data[pos + 1] | (data[pos + 2] << 8));
        const size_t take = data[pos + 3];
        pos += 4;
        const size_t n = take < size - pos ? take : size - pos;
        std::memcpy(frame->Data, data + pos, n < MAX_FRAME_DATA ? n : MAX_FRAME_DATA);
        pos += n;
        sink.decoder.Decode(*frame, *sink.record);
        TraceDebugText(*frame);
    }
    return 0;
}
