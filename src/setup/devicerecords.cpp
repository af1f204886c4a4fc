/*
 * Converts device records between their wire bytes and their in-memory structs. The five packed
 * records move as one byte copy, which the static_assert limits to little-endian hosts. TxExtInfo
 * and VersionInfo have aligned members, so they are read and written field by field at fixed
 * little-endian offsets. Every Read function rejects null data or a short buffer before touching
 * its output. Write functions assume the output holds the record's full wire size.
 */
#include "setup/devicerecords.h"

#include <bit>
#include <cstring>

#include "platform/bytes.h"

static_assert(std::endian::native == std::endian::little, "packed records are copied as they travel");

namespace {
// The packed records have their wire layout (sizes and offsets asserted in the header),
// so on this little-endian host a byte copy is the exact wire form.
template <typename T>
bool ReadPacked(const uint8_t* data, size_t len, T& out) {
    if (!data || len < sizeof(T)) return false;
    std::memcpy(&out, data, sizeof(T));
    return true;
}
template <typename T>
void WritePacked(const T& in, uint8_t* out) {
    std::memcpy(out, &in, sizeof(T));
}
}  // namespace

bool ReadHardwareInfo(const uint8_t* d, size_t n, HardwareInfo& o) { return ReadPacked(d, n, o); }
bool ReadProductionData(const uint8_t* d, size_t n, ProductionData& o) { return ReadPacked(d, n, o); }
bool ReadSystemInfo(const uint8_t* d, size_t n, SystemInfo& o) { return ReadPacked(d, n, o); }
bool ReadMuxHardwareInfo(const uint8_t* d, size_t n, MuxHardwareInfo& o) { return ReadPacked(d, n, o); }
bool ReadMuxProductionData(const uint8_t* d, size_t n, MuxProductionData& o) { return ReadPacked(d, n, o); }

void WriteHardwareInfo(const HardwareInfo& i, uint8_t* o) { WritePacked(i, o); }
void WriteProductionData(const ProductionData& i, uint8_t* o) { WritePacked(i, o); }
void WriteSystemInfo(const SystemInfo& i, uint8_t* o) { WritePacked(i, o); }
void WriteMuxHardwareInfo(const MuxHardwareInfo& i, uint8_t* o) { WritePacked(i, o); }
void WriteMuxProductionData(const MuxProductionData& i, uint8_t* o) { WritePacked(i, o); }

// The offsets 0, 1, 5, 7, 8 and 12 with widths 1, 4, 2, 1, 4 and 2 add up to the 14 bytes of
// kTxExtInfoWireSize.
bool ReadTxExtInfo(const uint8_t* d, size_t n, TxExtInfo& o) {
    if (!d || n < kTxExtInfoWireSize) return false;
    o.Present = d[0];
    o.Value1 = GetU32LE(d + 1);
    o.Value2 = GetU16LE(d + 5);
    o.Kind = d[7];
    o.Value3 = GetU32LE(d + 8);
    o.Firmware = GetU16LE(d + 12);
    return true;
}

void WriteTxExtInfo(const TxExtInfo& i, uint8_t* o) {
    o[0] = i.Present;
    PutU32LE(o + 1, i.Value1);
    PutU16LE(o + 5, i.Value2);
    o[7] = i.Kind;
    PutU32LE(o + 8, i.Value3);
    PutU16LE(o + 12, i.Firmware);
}

// SW is not on the wire and is always set to this program's version.
bool ReadVersionInfo(const uint8_t* d, size_t n, VersionInfo& o) {
    if (!d || n < kVersionWireSize) return false;
    o.FW = GetU16LE(d);
    o.BL = GetU16LE(d + 2);
    o.SW = kProgramVersion;
    return true;
}

// Only FW and BL are sent, each cut to its low 16 bits.
void WriteVersionInfo(const VersionInfo& i, uint8_t* o) {
    PutU16LE(o, static_cast<uint16_t>(i.FW));
    PutU16LE(o + 2, static_cast<uint16_t>(i.BL));
}
