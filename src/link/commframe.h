// The frame of the device link: start byte, source, destination, command, length of the
// whole frame, data, 16-bit additive checksum. Also the assembler that cuts frames out of
// the byte stream of the port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/frameassembler.h"

enum DeviceAddress : uint8_t {
    ADDR_PC = 1,
    ADDR_RX = 2,
    ADDR_TX = 3,
    ADDR_USB = 4,
    ADDR_MUX = 0x10,
};

// Request codes of the link; a reply carries the code of its request.
enum CommCommand : uint16_t {
    CMD_ACTION = 0x0006,
    CMD_0008 = 0x0008,
    CMD_GET_SYSTEM_INFO = 0x0100,
    CMD_RESTORE_DEFAULTS = 0x0101,
    CMD_UPDATE = 0x0102,  // MUX boards
    CMD_READ_TOKENS = 0x0110,
    CMD_WRITE_TOKENS = 0x0111,
    CMD_GET_HARDWARE_INFO = 0x0120,
    CMD_SET_HARDWARE_INFO = 0x0121,
    CMD_GET_PRODUCTION_DATA = 0x0130,
    CMD_SET_PRODUCTION_DATA = 0x0131,
    CMD_GET_DYNAMIC_DATA = 0x0140,
    CMD_SET_DYNAMIC_DATA = 0x0141,
    CMD_GET_REMOTE_TX_SERIAL = 0x0142,
    CMD_SET_REMOTE_TX_SERIAL = 0x0143,
    CMD_GET_VERSION = 0x0150,
    CMD_SCAN_MODE = 0x0160,
    CMD_CLEAR_MIN_MAX = 0x0161,
    CMD_GET_TX_EXT_INFO = 0x0170,
    CMD_GET_BTM_INFO = 0x0171,
    CMD_SET_TIME = 0x0350,
    CMD_GET_TIME = 0x0351,
    CMD_0360 = 0x0360,
    CMD_0370 = 0x0370,
    CMD_BATTERY_TEST = 0x0380,
    CMD_0381 = 0x0381,
    CMD_SERVO_SYNC_START = 0x0390,
    CMD_SERVO_SYNC_ABORT = 0x0391,
    CMD_03A0 = 0x03A0,
    CMD_03A1 = 0x03A1,
};

// Action codes of CMD_ACTION.
enum ActionCode : uint16_t {
    ACTION_BIND = 5,            // one payload byte: 1 bind, 2 quick bind
    ACTION_SAY_VALUE = 17,      // u16 voice action id
    ACTION_PLAY_SEQUENCE = 18,  // u32 parameter, u16 count, u16 phrase ids
};

constexpr size_t FRAME_HEADER_LENGTH = 7;    // Start .. Length
constexpr size_t FRAME_OVERHEAD = 9;         // header and checksum
constexpr size_t MAX_FRAME_DATA = 270;
constexpr size_t MAX_FRAME_LENGTH = 279;
constexpr uint32_t FRAME_TIMEOUT = 50;       // ms from the start byte to the frame's last byte

#pragma pack(push, 1)
// In memory the checksum has a field of its own behind the largest data; on the wire it
// stands at Length - 2.
struct CommFrame {
    uint8_t Start;
    uint8_t Source;
    uint8_t Dest;
    uint16_t Cmd;
    uint16_t Length;
    uint8_t Data[MAX_FRAME_DATA];
    uint16_t Checksum;
};
#pragma pack(pop)

static_assert(sizeof(CommFrame) == MAX_FRAME_LENGTH);
static_assert(offsetof(CommFrame, Cmd) == 3);
static_assert(offsetof(CommFrame, Length) == 5);
static_assert(offsetof(CommFrame, Data) == FRAME_HEADER_LENGTH);

inline uint8_t* FrameBytes(CommFrame& frame) { return reinterpret_cast<uint8_t*>(&frame); }
inline const uint8_t* FrameBytes(const CommFrame& frame) { return reinterpret_cast<const uint8_t*>(&frame); }

// Sum of the bytes before the checksum, low 16 bits. A Length above 279 is cut to 279 in
// the frame itself; a Length below 3 gives 0.
uint16_t FrameChecksum(CommFrame* frame);

// Data bytes of a frame whose Length has been checked to lie within 9..279.
inline size_t FrameDataLength(const CommFrame& frame) { return static_cast<size_t>(frame.Length) - FRAME_OVERHEAD; }

// Writes the checksum at Length - 2 (and into the Checksum field); Length must be 9..279.
void SealFrame(CommFrame& frame);

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A complete frame whose checksum is right; Length lies within 9..279.
    virtual void OnFrame(const CommFrame& frame) = 0;
    // A chunk that arrived while no frame was open and did not begin with the start byte:
    // the driver's receive buffer is to be thrown away.
    virtual void OnChunkDropped() {}
};

// Cuts frames out of chunks as the port delivers them.
class FrameAssembler : public BasicFrameAssembler<CommFrame, FrameSink, FRAME_OVERHEAD, MAX_FRAME_LENGTH> {
public:
    explicit FrameAssembler(uint32_t frameTimeoutMs = FRAME_TIMEOUT, uint64_t nowMs = 0)
        : BasicFrameAssembler("OnEvent: CRC wrong!\n", frameTimeoutMs, nowMs) {}
};
