/*
 * Computes a reflected 16-bit CRC with a 256-entry table built at compile time. Each entry is its
 * byte value shifted eight times through the polynomial, so CalcCrc16 handles one byte per lookup.
 * AppendCrc16 seals a buffer by writing the CRC of all but its last two bytes into those two
 * bytes, low byte first.
 */
#include "setup/crc16.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> BuildCrcTable() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : (crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr auto kCrcTable = BuildCrcTable();
// This pins two entries, so a change to the generator fails the build rather than the checks at
// run time.
static_assert(kCrcTable[1] == 0x1189 && kCrcTable[255] == 0x0F78);
}  // namespace

uint16_t CalcCrc16(const uint8_t* data, uint32_t length) {
    uint16_t crc = 0;
    // The CRC starts from 0, so an empty range gives 0.
    for (uint32_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

uint16_t AppendCrc16(uint8_t* buffer, uint32_t length) {
    // A buffer too short to hold the CRC is left untouched, and 0 is returned.
    if (length < 2) return 0;
    uint16_t crc = CalcCrc16(buffer, length - 2);
    buffer[length - 2] = static_cast<uint8_t>(crc);
    buffer[length - 1] = static_cast<uint8_t>(crc >> 8);
    return crc;
}
