// Setup token records in their file form (model files, MUX files, log headers) and wire
// form (device link), the token lists of a device and the token-wise image comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SetupData;
struct HardwareInfo;

// One record as held in memory: a 136-byte slot, large enough for the biggest token.
struct SetupToken {
    uint16_t Crc;       // file form: CRC-16 over ID..end of data; wire form: 0
    uint16_t ID;
    uint16_t Length;    // whole record, header included
    uint16_t Reserved;  // written as 0, ignored on reading
    uint8_t Data[128];
};
static_assert(sizeof(SetupToken) == 136);

constexpr size_t kTokenHeaderSize = 8;
constexpr size_t kTokenSlotSize = sizeof(SetupToken);

// Ids that readers pass over without looking them up.
inline bool IsIgnoredTokenId(uint16_t id) { return id == 0 || id >= 0xFF00; }

// File form: writes Length = size + 8 bytes to out (room for 136) and returns Length;
// 0 for an id that no table row has. The reserved word is covered by the CRC.
size_t BuildFileTokenRecord(const SetupData& image, uint16_t id, uint8_t* out, uint16_t reserved = 0);

enum class TokenRecordStatus {
    Placed,     // the token's bytes went into the image
    Skipped,    // valid record of an id that readers pass over
    BadLength,  // Length outside 8..136, past the bytes present, or short of the token's size + 8
    BadCrc,
};

// Reads one file-form record from the available bytes. A record is placed only when its
// Length covers the token's size + 8 (so every copied byte is under the CRC), is at most 136
// and lies within the bytes present, and its CRC matches; the table's size bytes are copied.
TokenRecordStatus ReadFileTokenRecord(const uint8_t* record, size_t available, SetupData& image);

// Wire form: Crc 0, Length = the token's wire length, fill bytes 0. Returns Length, or 0 when
// the id is unknown or the record does not fit into room.
size_t BuildWireTokenRecord(const SetupData& image, uint16_t id, uint8_t* out, size_t room);

// Copies up to maxCount back-to-back wire records from data into slots (the first 136 bytes
// of each, zero-filled behind) and returns how many it took. The walk stops at a record whose
// Length is below 8 or below its token's size + 8, or that runs past len.
size_t SplitWireTokenRecords(const uint8_t* data, size_t len, SetupToken* slots, size_t maxCount);

// Wire records (each in a slot, its fill beyond 136 bytes dropped) of the listed tokens whose
// bytes differ between the two images, and of those listed in resend (ascending ids) whatever
// their bytes, in list order.
std::vector<SetupToken> BuildChangedWireRecords(const std::vector<uint16_t>& ids, const SetupData& newImage,
                                                const SetupData& oldImage, std::span<const uint16_t> resend = {});

// Packs the wire records not yet sent (ID at most 0xFF00) that fit into budget bytes, in
// order, into out, each at its full Length (fill beyond the slot written as 0), and marks
// them sent with the ID 0xFFFF; a record shorter than its header is marked without being
// packed. Returns the count packed; used receives their bytes.
uint16_t PackWireRecords(SetupToken* records, uint32_t count, uint8_t* out, size_t budget, size_t& used);

// Lays a slot's data over the image at its token's offset; ignored and unknown ids are skipped.
bool PlaceTokenSlot(const SetupToken& slot, SetupData& image);

// The tokens (ascending ids) sent to a device without its acknowledgement, as one request
// carries them: going out, they join unacknowledged; acknowledged, they leave it and are laid
// over held, the image of what the device holds.
void NoteTokensSent(std::vector<uint16_t>& unacknowledged, const SetupToken* slots, size_t count);
void NoteTokensAcknowledged(std::vector<uint16_t>& unacknowledged, const SetupToken* slots, size_t count,
                            SetupData& held);

// Ascending ids of the tokens a receiver or transmitter of this hardware carries.
std::vector<uint16_t> BuildRxTokenList(const HardwareInfo& hw);
std::vector<uint16_t> BuildTxTokenList(const HardwareInfo& hw);

// Which list compares an image when its device type names no known family.
enum class SetupRole { Receiver, Transmitter };

// True when no token of the device's list differs between the two images. The list follows
// the device family; an unknown family falls back to the image's role, so that an edit of an
// unrecognised receiver is still noticed.
bool CompareSetupImages(const HardwareInfo& hw, const SetupData& a, const SetupData& b, SetupRole role);

// Device families by device type.
bool IsTransmitterType(uint16_t deviceType);
bool IsReceiverType(uint16_t deviceType);
