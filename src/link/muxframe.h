// The frame of the MUX boards: the device link's frame with the board index, twice, behind
// the length. Also the assembler that cuts such frames out of the MUX port's byte stream and
// the decoding of the boards' unsolicited frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/asyncrecords.h"
#include "link/commframe.h"

constexpr size_t MUX_FRAME_HEADER_LENGTH = 9;  // Start .. both board indexes
constexpr size_t MUX_FRAME_OVERHEAD = 11;      // header and checksum
constexpr size_t MAX_MUX_FRAME_DATA = 270;
constexpr size_t MAX_MUX_FRAME_LENGTH = 281;

#pragma pack(push, 1)
// In memory the checksum has a field of its own behind the largest data; on the wire it
// stands at Length - 2.
struct MuxFrame {
    uint8_t Start;
    uint8_t Source;
    uint8_t Dest;
    uint16_t Cmd;
    uint16_t Length;
    uint8_t BoardIndex[2];  // the same board 0..3 in both
    uint8_t Data[MAX_MUX_FRAME_DATA];
    uint16_t Checksum;
};
#pragma pack(pop)

static_assert(sizeof(MuxFrame) == MAX_MUX_FRAME_LENGTH);
static_assert(offsetof(MuxFrame, Length) == 5);
static_assert(offsetof(MuxFrame, BoardIndex) == 7);
static_assert(offsetof(MuxFrame, Data) == MUX_FRAME_HEADER_LENGTH);

inline uint8_t* FrameBytes(MuxFrame& frame) { return reinterpret_cast<uint8_t*>(&frame); }
inline const uint8_t* FrameBytes(const MuxFrame& frame) { return reinterpret_cast<const uint8_t*>(&frame); }

// Sum of the bytes before the checksum, low 16 bits. A Length above 281 is cut to 281 in the
// frame itself; a Length below 3 gives 0.
uint16_t FrameChecksum(MuxFrame* frame);

// Data bytes of a frame, never more than its buffer holds; 0 for a Length below the header
// and checksum (a reply that came through the tunnel is only known to be 9..279 bytes long).
inline size_t FrameDataLength(const MuxFrame& frame) {
    if (frame.Length <= MUX_FRAME_OVERHEAD) return 0;
    const size_t length = static_cast<size_t>(frame.Length) - MUX_FRAME_OVERHEAD;
    return length < MAX_MUX_FRAME_DATA ? length : MAX_MUX_FRAME_DATA;
}

// Writes the checksum at Length - 2 (and into the Checksum field); Length must be 11..281.
void SealFrame(MuxFrame& frame);

class MuxFrameSink {
public:
    virtual ~MuxFrameSink() = default;
    // A complete frame whose checksum is right; Length lies within 11..281.
    virtual void OnFrame(const MuxFrame& frame) = 0;
    // A chunk that arrived while no frame was open and did not begin with the start byte:
    // the driver's receive buffer is to be thrown away.
    virtual void OnChunkDropped() {}
};

// Cuts MUX frames out of chunks as the port delivers them.
class MuxFrameAssembler : public BasicFrameAssembler<MuxFrame, MuxFrameSink, MUX_FRAME_OVERHEAD, MAX_MUX_FRAME_LENGTH> {
public:
    explicit MuxFrameAssembler(uint32_t frameTimeoutMs = FRAME_TIMEOUT, uint64_t nowMs = 0)
        : BasicFrameAssembler("OnEvent: MUX CRC wrong!\n", frameTimeoutMs, nowMs) {}
};

// What an unsolicited frame of the boards carries.
enum class MuxAsync {
    Reply,       // not unsolicited: a reply to a request
    DebugText,   // traced only
    BoardCount,  // the number of boards, in boardCount
    MeasValues,  // a measurement-value list, in record
    Dropped,     // unsolicited but unusable (too short)
};

// Decodes an unsolicited frame. The measurement list is copied as far as its own length says
// but never beyond the frame's data; a list cut so is handed on with its length set to what
// was copied. Debug texts are traced, bounded by the frame's data.
MuxAsync DecodeMuxAsyncFrame(const MuxFrame& frame, T_AsyncDataCollector& record, uint8_t& boardCount);
