/*
 * Builds, reads and splits setup token records, the units in which a SetupData image is stored in
 * files and sent over the device link, taking each id's offset and size in the image from the
 * token table. File records carry a CRC and are read back one at a time into an image; wire
 * records have no CRC, are padded to the token's wire length and are cut from a buffer into
 * 136-byte slots. For sending, BuildChangedWireRecords picks the tokens to send, PackWireRecords
 * fills request buffers from them over repeated calls, and NoteTokensSent and
 * NoteTokensAcknowledged keep a sorted list of ids awaiting acknowledgement and the image the
 * device holds. The Rx and Tx lists, derived from the hardware record, choose the tokens
 * CompareSetupImages looks at.
 */
#include "setup/tokens.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "setup/crc16.h"
#include "setup/devicerecords.h"
#include "setup/setupdata.h"
#include "setup/tokentable.h"

namespace {

// Table offsets are byte offsets into the image, so the image is addressed as raw bytes.
const uint8_t* ImageBytes(const SetupData& image) { return reinterpret_cast<const uint8_t*>(&image); }

// Receivers whose servo and curve counts are fixed whatever the hardware record says.
bool IsFixedSixteenServoReceiver(uint16_t type) {
    return (type & 0xF000) == 0x2000 || (type & 0xFF00) == 0x1000 || (type & 0xFF00) == 0x1100;
}

constexpr uint16_t kRxUnusedTokens[] = {0x0001, 0x0002, 0x0007, 0x0011, 0x0012, 0x0013, 0x0014,
                                        0x011E, 0x011F, 0x031E, 0x031F, 0x081E, 0x081F, 0x2000,
                                        0x2001, 0x2002, 0x2003, 0x2004, 0x2005};
constexpr uint16_t kTxUnusedTokens[] = {0x0500, 0x0501, 0x0502, 0x0700, 0x001B, 0x001C, 0x001D, 0x0023,
                                        0x0024, 0x011E, 0x011F, 0x031E, 0x031F, 0x0510, 0x0600, 0x0601,
                                        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005};

// The table rows minus the struck ids; the table is sorted, so the result is ascending.
template <typename Strike>
std::vector<uint16_t> ListWithout(Strike&& struck) {
    std::vector<uint16_t> ids;
    ids.reserve(kSetupTokenCount);
    for (const SetupTokenDescriptor& row : SetupTokenRows()) {
        if (!struck(row.Id)) ids.push_back(row.Id);
    }
    return ids;
}

template <size_t N>
bool Contains(const uint16_t (&ids)[N], uint16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

bool TokenDiffers(const SetupTokenDescriptor& row, const SetupData& a, const SetupData& b) {
    // Only the token's own bytes are compared, so bytes that no token covers never count as a
    // difference.
    return std::memcmp(ImageBytes(a) + row.Offset, ImageBytes(b) + row.Offset, row.Size) != 0;
}

}  // namespace

bool IsTransmitterType(uint16_t type) { return (type & 0xF000) == 0xD000; }

bool IsReceiverType(uint16_t type) {
    uint16_t family = type & 0xF000;
    return family == 0xC000 || family == 0xF000 || family == 0x2000 || (type & 0xFF00) == 0x1000 ||
           (type & 0xFF00) == 0x1100;
}

size_t BuildFileTokenRecord(const SetupData& image, uint16_t id, uint8_t* out, uint16_t reserved) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    if (!row) return 0;
    const size_t length = row->Size + kTokenHeaderSize;
    PutU16LE(out + 2, id);
    PutU16LE(out + 4, static_cast<uint16_t>(length));
    PutU16LE(out + 6, reserved);
    std::memcpy(out + kTokenHeaderSize, ImageBytes(image) + row->Offset, row->Size);
    // The CRC goes in last because it covers the ID, Length, reserved word and data, the length -
    // 2 bytes after itself: a 4-byte token gives Length 12 and a CRC over 10 bytes.
    PutU16LE(out, CalcCrc16(out + 2, static_cast<uint32_t>(length - 2)));
    return length;
}

TokenRecordStatus ReadFileTokenRecord(const uint8_t* record, size_t available, SetupData& image) {
    if (available < kTokenHeaderSize) return TokenRecordStatus::BadLength;
    const uint16_t length = GetU16LE(record + 4);
    // The bounds are checked before the CRC so that the CRC never reads past the bytes present or
    // past a slot.
    if (length < kTokenHeaderSize || length > kTokenSlotSize || length > available) return TokenRecordStatus::BadLength;
    if (GetU16LE(record) != CalcCrc16(record + 2, length - 2u)) return TokenRecordStatus::BadCrc;
    const uint16_t id = GetU16LE(record + 2);
    // Ignored and unknown ids are reported as Skipped only once their CRC has matched.
    const SetupTokenDescriptor* row = IsIgnoredTokenId(id) ? nullptr : FindSetupToken(id);
    if (!row) return TokenRecordStatus::Skipped;
    // A record shorter than its token's size + 8 would have the copy take bytes the CRC did not
    // cover.
    if (length < row->Size + kTokenHeaderSize) return TokenRecordStatus::BadLength;
    std::memcpy(reinterpret_cast<uint8_t*>(&image) + row->Offset, record + kTokenHeaderSize, row->Size);
    return TokenRecordStatus::Placed;
}

size_t BuildWireTokenRecord(const SetupData& image, uint16_t id, uint8_t* out, size_t room) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    if (!row || row->WireLength > room) return 0;
    // Zeroing first leaves the Crc word, the reserved word and the fill after the data at 0; out
    // must hold WireLength bytes, which is 144 for a 128-byte token.
    std::memset(out, 0, row->WireLength);
    PutU16LE(out + 2, id);
    PutU16LE(out + 4, row->WireLength);
    std::memcpy(out + kTokenHeaderSize, ImageBytes(image) + row->Offset, row->Size);
    return row->WireLength;
}

size_t SplitWireTokenRecords(const uint8_t* data, size_t len, SetupToken* slots, size_t maxCount) {
    size_t pos = 0;
    size_t count = 0;
    while (count < maxCount && len - pos >= kTokenHeaderSize) {
        const uint16_t id = GetU16LE(data + pos + 2);
        const uint16_t length = GetU16LE(data + pos + 4);
        // Ignored and unknown ids need only a header, so their records are stepped over by their
        // Length.
        const uint16_t size = IsIgnoredTokenId(id) ? 0 : GetTokenSize(id);
        // A Length below 8 stops the walk, which also keeps a zero Length from looping on the same
        // bytes.
        if (length < kTokenHeaderSize + size || length > len - pos) break;
        SetupToken& slot = slots[count++];
        std::memset(&slot, 0, sizeof slot);
        // A 144-byte wire record keeps only its first 136 bytes; the rest is fill.
        std::memcpy(&slot, data + pos, std::min<size_t>(length, kTokenSlotSize));
        pos += length;
    }
    return count;
}

std::vector<SetupToken> BuildChangedWireRecords(const std::vector<uint16_t>& ids, const SetupData& newImage,
                                                const SetupData& oldImage, std::span<const uint16_t> resend) {
    std::vector<SetupToken> records;
    for (uint16_t id : ids) {
        const SetupTokenDescriptor* row = FindSetupToken(id);
        if (!row) continue;
        // resend must be ascending for binary_search to find its ids.
        if (!TokenDiffers(*row, newImage, oldImage) && !std::binary_search(resend.begin(), resend.end(), id)) continue;
        // The longest wire record (144 bytes) is longer than a slot; its tail is fill.
        uint8_t wire[160];
        const size_t length = BuildWireTokenRecord(newImage, id, wire, sizeof wire);
        if (length == 0) continue;
        SetupToken& record = records.emplace_back();
        std::memset(&record, 0, sizeof record);
        std::memcpy(&record, wire, std::min(length, kTokenSlotSize));
    }
    return records;
}

uint16_t PackWireRecords(SetupToken* records, uint32_t count, uint8_t* out, size_t budget, size_t& used) {
    used = 0;
    uint16_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SetupToken& record = records[i];
        // IDs above 0xFF00, including the 0xFFFF written below, mark records already sent.
        if (record.ID > 0xFF00) continue;
        const size_t length = record.Length;
        if (length < kTokenHeaderSize) {
            record.ID = 0xFFFF;  // not a record: nothing to send
            continue;
        }
        // A record that does not fit keeps its ID for a later call and the walk goes on: with
        // budget 100 and records of 48, 64 and 32 bytes, the first and last are packed, used is 80
        // and the 64-byte one waits.
        if (length > budget - used) continue;
        const size_t inSlot = std::min(length, kTokenSlotSize);
        std::memcpy(out + used, &record, inSlot);
        std::memset(out + used + inSlot, 0, length - inSlot);
        used += length;
        ++n;
        record.ID = 0xFFFF;
    }
    return n;
}

bool PlaceTokenSlot(const SetupToken& slot, SetupData& image) {
    if (IsIgnoredTokenId(slot.ID)) return false;
    return PutTokenData(image, slot.ID, slot.Data);
}

void NoteTokensSent(std::vector<uint16_t>& unacknowledged, const SetupToken* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto at = std::lower_bound(unacknowledged.begin(), unacknowledged.end(), slots[i].ID);
        // Sorted insertion keeps unacknowledged ascending and free of duplicates, which the
        // lower_bound searches here and in NoteTokensAcknowledged rely on.
        if (at == unacknowledged.end() || *at != slots[i].ID) unacknowledged.insert(at, slots[i].ID);
    }
}

void NoteTokensAcknowledged(std::vector<uint16_t>& unacknowledged, const SetupToken* slots, size_t count,
                            SetupData& held) {
    for (size_t i = 0; i < count; ++i) {
        // Every acknowledged slot is laid over held, whether or not its id was waiting.
        PlaceTokenSlot(slots[i], held);
        const auto at = std::lower_bound(unacknowledged.begin(), unacknowledged.end(), slots[i].ID);
        if (at != unacknowledged.end() && *at == slots[i].ID) unacknowledged.erase(at);
    }
}

std::vector<uint16_t> BuildRxTokenList(const HardwareInfo& hw) {
    const bool fixed = IsFixedSixteenServoReceiver(hw.DeviceType);
    // Fixed receivers count 16 servos and 96 curves; others take the hardware counts capped at 30
    // and 256.
    const unsigned servos = fixed ? 16 : std::min<unsigned>(hw.Servos, 30);
    const unsigned curves = fixed ? 96 : std::min<unsigned>(hw.ServoCurves, 256);
    return ListWithout([&](uint16_t id) {
        const unsigned group = id & 0xFF00, index = id & 0x00FF;
        // Servo-indexed tokens from the servo count up to index 29 are struck: with 12 servos,
        // 0x010C..0x011D, 0x030C..0x031D and 0x080C..0x081D; indices 30 and 31 are left to the
        // unused list.
        if ((group == 0x0100 || group == 0x0300 || group == 0x0800) && index >= servos && index < 30) return true;
        // A gyro token is struck when its entry in GyroTypes is 0.
        if (id >= 0x0400 && id <= 0x0404 && hw.GyroTypes[id - 0x0400] == 0) return true;
        // With 40 curves, curve ids 0x1028..0x10FF are struck.
        if (id >= 0x1000 && id <= 0x10FF && (id - 0x1000u) >= curves) return true;
        return Contains(kRxUnusedTokens, id);
    });
}

std::vector<uint16_t> BuildTxTokenList(const HardwareInfo& hw) {
    const unsigned servos = std::min<unsigned>(hw.Servos, 30);
    return ListWithout([&](uint16_t id) {
        if ((id & 0xFF00) == 0x0300 && (id & 0xFF) >= servos && (id & 0xFF) < 30) return true;
        if (id >= 0x0400 && id <= 0x0404 && hw.GyroTypes[id - 0x0400] == 0) return true;
        // Transmitters carry no curve tokens and no 0x08xx tokens, whatever the hardware says.
        if (id >= 0x1000 && id <= 0x10FF) return true;
        if (id >= 0x0800 && id <= 0x081F) return true;
        return Contains(kTxUnusedTokens, id);
    });
}

bool CompareSetupImages(const HardwareInfo& hw, const SetupData& a, const SetupData& b, SetupRole role) {
    bool transmitter = role == SetupRole::Transmitter;
    // A known device family overrides the caller's role; only an unknown type leaves the role in
    // force.
    if (IsTransmitterType(hw.DeviceType)) transmitter = true;
    else if (IsReceiverType(hw.DeviceType)) transmitter = false;
    const std::vector<uint16_t> ids = transmitter ? BuildTxTokenList(hw) : BuildRxTokenList(hw);
    for (uint16_t id : ids) {
        const SetupTokenDescriptor* row = FindSetupToken(id);
        // Ids without a row are passed over; the first differing token ends the comparison.
        if (row && TokenDiffers(*row, a, b)) return false;
    }
    return true;
}
