// What MUX boards send: the byte stream through the MUX frame assembler into the decoding of
// unsolicited frames, and token-read replies of any length walked into slots. Nothing may
// read or write outside the frame, the record or the slots.
#include <cstdint>
#include <cstring>
#include <memory>

#include "link/muxframe.h"
#include "setup/tokens.h"

namespace {

struct DecodingSink : MuxFrameSink {
    std::unique_ptr<T_AsyncDataCollector> record = std::make_unique<T_AsyncDataCollector>();
    SetupToken slots[16];
    void OnFrame(const MuxFrame& frame) override {
        uint8_t count = 0;
        if (DecodeMuxAsyncFrame(frame, *record, count) != MuxAsync::Reply) return;
        // A reply to a token read: records behind a leading word, walked within the data.
        const size_t length = FrameDataLength(frame);
        if (length >= 2) SplitWireTokenRecords(frame.Data + 2, length - 2, slots, 16);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    DecodingSink sink;
    if ((data[0] & 1) == 0) {
        // Stream: each chunk is preceded by a byte giving its length and the time that passed.
        MuxFrameAssembler assembler(50, 0);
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
    // Frames as a tunnel may hand them over: code, 16-bit Length field as sent, then the data.
    auto frame = std::make_unique<MuxFrame>();
    size_t pos = 1;
    constexpr uint16_t kCodes[] = {0x0004, 0x1011, 0x1018, 0x0110, 0x0150};
    while (size - pos >= 4) {
        std::memset(frame.get(), 0, sizeof *frame);
        frame->Start = 0xEF;
        frame->Cmd = kCodes[data[pos] % 5];
        frame->Length = static_cast<uint16_t>(data[pos + 1] | (data[pos + 2] << 8));
        const size_t take = data[pos + 3];
        pos += 4;
        const size_t n = take < size - pos ? take : size - pos;
        std::memcpy(frame->Data, data + pos, n < MAX_MUX_FRAME_DATA ? n : MAX_MUX_FRAME_DATA);
        pos += n;
        sink.OnFrame(*frame);
    }
    return 0;
}
