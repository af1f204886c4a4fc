/*
 * Turns named test values into the byte records the devices send, all little-endian. Each builder
 * starts from a zero-filled buffer of the record's size and writes fields at fixed offsets through
 * PutLE. A list value's width comes from MeasTypeSize, so Value, RawValue and PositionValue always
 * produce exactly the bytes the MEASID's type has.
 */
#include "simrecords.h"

#include <algorithm>
#include <cstring>

#include "setup/measvalues.h"

namespace sim {

namespace {

// Writes width bytes, low byte first: 0x1234 with width 2 gives 0x34, 0x12.
void PutLE(uint8_t* at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Lays out 14 bytes: latitude, longitude, speed word, altitude and course. Valid sets bit 15 of
// the speed word and Speed keeps only bits 0 to 14, so a valid speed of 300 is written as 0x812C.
void PutPosition(uint8_t* at, const Position& p) {
    PutLE(at, static_cast<uint32_t>(p.Latitude), 4);
    PutLE(at + 4, static_cast<uint32_t>(p.Longitude), 4);
    PutLE(at + 8, (p.Valid ? 0x8000u : 0u) | (p.Speed & 0x7FFFu), 2);
    PutLE(at + 10, static_cast<uint16_t>(p.Altitude), 2);
    PutLE(at + 12, p.Course, 2);
}

}  // namespace

std::vector<uint8_t> BuildFixedRecord(const FixedValues& v) {
    // Bytes 14 and 16 are never written and stay zero; the 16 channels end exactly at byte 51.
    std::vector<uint8_t> r(51, 0);
    PutLE(&r[0], v.Time, 4);
    PutLE(&r[4], v.TxStatus, 4);
    r[8] = static_cast<uint8_t>(v.Temperature);
    PutLE(&r[9], v.Battery, 2);
    PutLE(&r[11], v.Usb, 2);
    r[13] = v.Lqi[0];
    r[15] = v.Lqi[1];
    r[17] = static_cast<uint8_t>(v.Rssi[0]);
    r[18] = static_cast<uint8_t>(v.Rssi[1]);
    for (size_t i = 0; i < 16; ++i) PutLE(&r[19 + 2 * i], static_cast<uint16_t>(v.Channels[i]), 2);
    return r;
}

ListValue Value(uint16_t measId, int64_t value) {
    ListValue v{measId, std::vector<uint8_t>(MeasTypeSize(measId), 0)};
    // Writes at most 8 bytes; a negative value keeps its two's-complement low bytes, so -1 in a
    // 2-byte type gives FF FF, and a type wider than 8 bytes keeps zeros above.
    PutLE(v.Bytes.data(), static_cast<uint64_t>(value), std::min<size_t>(v.Bytes.size(), 8));
    return v;
}

ListValue RawValue(uint16_t measId, std::vector<uint8_t> bytes) {
    bytes.resize(MeasTypeSize(measId), 0);
    return ListValue{measId, std::move(bytes)};
}

ListValue PositionValue(uint16_t measId, const Position& position) {
    std::vector<uint8_t> bytes(MeasTypeSize(measId), 0);
    // A type shorter than 14 bytes gets an all-zero value; for the 18-byte 0xEB0C the last 4 bytes
    // stay zero.
    if (bytes.size() >= 14) PutPosition(bytes.data(), position);
    return ListValue{measId, std::move(bytes)};
}

std::vector<uint8_t> BuildValueList(std::initializer_list<ListValue> values) {
    return BuildValueList(std::vector<ListValue>(values));
}

std::vector<uint8_t> BuildValueList(const std::vector<ListValue>& values) {
    // The 8-byte head is followed by every id in order, then every value's bytes in the same
    // order. Two values of 2 and 4 bytes give 8 + 4 + 6 = 18 bytes.
    std::vector<uint8_t> list(8 + 2 * values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) PutLE(&list[8 + 2 * i], values[i].Id, 2);
    for (const ListValue& v : values) list.insert(list.end(), v.Bytes.begin(), v.Bytes.end());
    // Set after the values are appended, so the length counts the head, ids and values.
    PutLE(&list[0], list.size(), 4);
    PutLE(&list[4], values.size(), 4);
    return list;
}

std::vector<uint8_t> BuildLiveStatus(const LiveStatusValues& v) {
    std::vector<uint8_t> r(164, 0);
    // Each section starts with a presence byte set to 1; bytes 26 to 35 and 46 are never written.
    if (v.HasA) {
        r[0] = 1;
        PutLE(&r[1], v.A.Clock, 4);
        PutLE(&r[5], v.A.Status, 4);
        const Position& p = v.A.Where;
        // Same field layout as PutPosition, here at offset 9.
        PutLE(&r[9], static_cast<uint32_t>(p.Latitude), 4);
        PutLE(&r[13], static_cast<uint32_t>(p.Longitude), 4);
        PutLE(&r[17], (p.Valid ? 0x8000u : 0u) | (p.Speed & 0x7FFFu), 2);
        PutLE(&r[19], static_cast<uint16_t>(p.Altitude), 2);
        PutLE(&r[21], p.Course, 2);
        r[23] = static_cast<uint8_t>(v.A.Rssi[0]);
        r[24] = static_cast<uint8_t>(v.A.Rssi[1]);
    }
    if (v.HasB) {
        r[25] = 1;
        PutLE(&r[36], v.B.TotalCurrent, 2);
        PutLE(&r[38], v.B.Battery[0], 2);
        PutLE(&r[40], v.B.Battery[1], 2);
        PutLE(&r[42], v.B.Usb, 2);
        r[44] = v.B.Lqi[0];
        r[45] = v.B.Lqi[1];
        r[47] = static_cast<uint8_t>(v.B.Temperature);
    }
    if (v.HasC) {
        r[48] = 1;
        PutLE(&r[49], v.C.Mask, 4);
        for (size_t i = 0; i < 32; ++i) PutLE(&r[53 + 2 * i], v.C.Values[i], 2);
    }
    // Section D lies over C's last two values; a record carries one or the other there.
    if (v.HasD) {
        // Written after section C, so where the two overlap D's values are the ones left when both
        // are present.
        r[113] = 1;
        for (size_t i = 0; i < 16; ++i) PutLE(&r[114 + 2 * i], v.D[i], 2);
    }
    if (v.HasE) {
        r[146] = 1;
        // E fills bytes 147 to 162 and SyncProgress takes the last byte of the record.
        std::memcpy(&r[147], v.E.Bytes, sizeof v.E.Bytes);
        r[163] = v.E.SyncProgress;
    }
    return r;
}

}  // namespace sim
