// Live records as the devices send them, built from named values: the fixed live-value
// record, measurement-value lists and live-status records. Send them with
// Device::SendFrame(kUsb, code, bytes.data(), bytes.size()).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sim {

// The fixed live-value record (ASYNC_MEASVALUES_FIXED, 51 bytes). Every value counts as
// present; a field left as its type's no-value pattern reads as absent.
struct FixedValues {
    uint32_t Time = 0;        // 0xE905, UTC seconds
    uint32_t TxStatus = 0;    // 0xF005, the transmitter's status word
    int8_t Temperature = 0;   // 0xEE00, degrees C
    uint16_t Battery = 0;     // 0xFE03, mV
    uint16_t Usb = 0;         // 0xE603, mV
    uint8_t Lqi[2] = {};      // 0xF800, 0xF810
    int8_t Rssi[2] = {};      // 0xFA01, 0xFA11, raw (dBm = value / 2 - 72)
    int16_t Channels[16] = {};  // the live channel array 0xF70D, 12-bit values
};
std::vector<uint8_t> BuildFixedRecord(const FixedValues& values);

// One value of a measurement-value list: its MEASID and bytes (as many as its type has).
struct ListValue {
    uint16_t Id = 0;
    std::vector<uint8_t> Bytes;
};
// An integer value, little-endian in the width of the MEASID's type.
ListValue Value(uint16_t measId, int64_t value);
// A value given byte for byte (records such as a GPS position), cut or zero-padded to the
// type's width.
ListValue RawValue(uint16_t measId, std::vector<uint8_t> bytes);
// A measurement-value list (ASYNC_MEASVALUES): length, count, ids, values.
std::vector<uint8_t> BuildValueList(std::initializer_list<ListValue> values);
std::vector<uint8_t> BuildValueList(const std::vector<ListValue>& values);

// The GPS position value of 0xEB0C (18 bytes) and the same fields in a live status.
struct Position {
    int32_t Latitude = 0;   // 1/6,000,000 degree in 0xEB0C, 1/60,000 degree in a live status
    int32_t Longitude = 0;
    bool Valid = false;     // bit 15 of the speed word
    uint16_t Speed = 0;     // bits 0-14
    int16_t Altitude = 0;   // x 10
    uint16_t Course = 0;    // x 100
};
ListValue PositionValue(uint16_t measId, const Position& position);

// A live-status record (ASYNC_LIVE_STATUS, 164 bytes) by sections; absent sections are
// zero with their presence byte clear.
struct LiveStatusValues {
    struct SectionA {
        uint32_t Clock = 0;     // UTC seconds
        uint32_t Status = 0;    // the receiver's status word
        Position Where;
        int8_t Rssi[2] = {};    // raw (dBm = value / 2 - 72)
    };
    struct SectionB {
        uint16_t TotalCurrent = 0;  // x 100
        uint16_t Battery[2] = {};   // mV
        uint16_t Usb = 0;           // mV
        uint8_t Lqi[2] = {};
        int8_t Temperature = 0;
    };
    struct SectionC {
        uint32_t Mask = 0;  // bit i: value i is sent
        uint16_t Values[32] = {};
    };
    struct SectionE {
        uint8_t Bytes[16] = {};
        uint8_t SyncProgress = 0;  // payload byte 163
    };
    bool HasA = false, HasB = false, HasC = false, HasD = false, HasE = false;
    SectionA A;
    SectionB B;
    SectionC C;
    uint16_t D[16] = {};  // overlaps C's values 30 and 31 on the wire
    SectionE E;
};
std::vector<uint8_t> BuildLiveStatus(const LiveStatusValues& values);

}  // namespace sim
