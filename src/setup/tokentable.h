// The token table: every token id with its run of bytes in SetupData. It is the single
// source of offsets and sizes for storing, transferring and comparing setups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct SetupData;

struct SetupTokenDescriptor {
    uint16_t Id;
    uint16_t Offset;
    uint16_t Size;
    uint16_t WireLength;  // (Size + 8) rounded up to a multiple of 16
    uint16_t Flag;        // always 1
};

constexpr size_t kSetupTokenCount = 479;
constexpr uint16_t kTokenEndId = 0xFFFF;
constexpr uint16_t kMaxTokenSize = 128;

// 479 rows sorted by id and by offset, then the end row {0xFFFF, 0, 0, 0, 0}.
extern const std::array<SetupTokenDescriptor, kSetupTokenCount + 1> SetupTokenTable;

// The data rows without the end row.
std::span<const SetupTokenDescriptor> SetupTokenRows();

// The row of a token id, or null. Ids above 0xFF00 are refused before the scan.
const SetupTokenDescriptor* FindSetupToken(uint16_t id);

// Data size and wire length of a token; 0 for an id that no row has.
uint16_t GetTokenSize(uint16_t id);
uint16_t GetTokenWireLength(uint16_t id);

// Copy a token's bytes between an image and a buffer of at least its size.
// Unknown ids are skipped; the result says whether the id was known.
bool PutTokenData(SetupData& image, uint16_t id, const uint8_t* data);
bool TakeTokenData(const SetupData& image, uint16_t id, uint8_t* data);
