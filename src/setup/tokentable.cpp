/*
 * Expands a list of id runs into the sorted table of token rows at compile time and answers
 * lookups on it. Each run names its first id, count, starting offset in SetupData and element
 * size; BuildTable turns every element into a row with its own offset and wire length and ends the
 * table with an end row. Static assertions tie the run list to kSetupTokenCount and check that ids
 * rise strictly and that byte ranges do not overlap, which the binary search in FindSetupToken and
 * the copy helpers rely on.
 */
#include "setup/tokentable.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "setup/setupdata.h"

namespace {

// Header plus data, rounded up to 16 bytes: size 1 gives 16, size 35 gives 48 and size 128 gives
// 144, more than a 136-byte slot.
constexpr uint16_t WireLengthOf(uint16_t size) { return static_cast<uint16_t>((size + 8 + 15) / 16 * 16); }

struct TokenRun {
    uint16_t FirstId;
    uint16_t Count;
    size_t Offset;
    uint16_t Size;
};

// Arrays are runs of consecutive ids; element i lies at Offset + i * Size.
constexpr TokenRun kRuns[] = {
    {0x0001, 1, offsetof(SetupData, Country), 1},
    {0x0002, 1, offsetof(SetupData, Setting0002), 1},
    {0x0003, 1, offsetof(SetupData, DevName), 128},
    {0x0007, 1, offsetof(SetupData, BTModule), 33},
    {0x0010, 1, offsetof(SetupData, Debugmask), 4},
    {0x0011, 1, offsetof(SetupData, Modulation), 1},
    {0x0012, 1, offsetof(SetupData, SoundVolume), 4},
    {0x0013, 1, offsetof(SetupData, Setting0013), 4},
    {0x0014, 1, offsetof(SetupData, Setting0014), 4},
    {0x001B, 3, offsetof(SetupData, GyroSettings), 28},
    {0x0020, 1, offsetof(SetupData, WarningAccu), 2},
    {0x0021, 1, offsetof(SetupData, WarningRange), 1},
    {0x0022, 1, offsetof(SetupData, WarningTemperature), 1},
    {0x0023, 1, offsetof(SetupData, ThresholdBattTest), 2},
    {0x0024, 1, offsetof(SetupData, ServoHiLo), 4},
    {0x0030, 1, offsetof(SetupData, ClimbsenseConfig), 22},
    {0x0031, 1, offsetof(SetupData, SensorConfig), 24},
    {0x0040, 1, offsetof(SetupData, SlaveMode), 1},
    {0x0050, 1, offsetof(SetupData, SumServoConfig), 21},
    {0x0060, 1, offsetof(SetupData, ServoSync), 1},
    {0x0100, 32, offsetof(SetupData, Servoname), 40},
    {0x0200, 16, offsetof(SetupData, Channelname), 40},
    {0x0300, 32, offsetof(SetupData, ServoConfig), 35},
    {0x0400, 5, offsetof(SetupData, GyroConfig), 6},
    {0x0500, 1, offsetof(SetupData, FailsafeChannel), 1},
    {0x0501, 1, offsetof(SetupData, FailSafeType), 16},
    {0x0502, 1, offsetof(SetupData, FailSafeTimeout), 2},
    {0x0510, 1, offsetof(SetupData, ServoSpeed), 60},
    {0x0600, 1, offsetof(SetupData, SyncCurrentlimit), 2},
    {0x0601, 1, offsetof(SetupData, SyncDistancelimit), 2},
    {0x0700, 1, offsetof(SetupData, AutoPowerOff), 4},
    {0x0701, 1, offsetof(SetupData, LocalTimeOffset), 4},
    {0x0800, 32, offsetof(SetupData, MSServoConfig), 45},
    {0x1000, 256, offsetof(SetupData, Curve), 70},
    {0x1800, 64, offsetof(SetupData, MeasValueConfig), 32},
    {0x2000, 1, offsetof(SetupData, MuxSensorList), 41},
    {0x2001, 1, offsetof(SetupData, ValueOption_5203), 2},
    {0x2002, 1, offsetof(SetupData, ValueOption_6305), 2},
    {0x2003, 1, offsetof(SetupData, RPMDivide), 2},
    {0x2004, 1, offsetof(SetupData, ValueOption_5B03), 2},
    {0x2005, 1, offsetof(SetupData, MuxDigitalOut), 84},
    {0x2010, 6, offsetof(SetupData, ValueOption_5502), 2},
};

constexpr std::array<SetupTokenDescriptor, kSetupTokenCount + 1> BuildTable() {
    std::array<SetupTokenDescriptor, kSetupTokenCount + 1> rows{};
    size_t n = 0;
    for (const TokenRun& run : kRuns) {
        for (uint16_t i = 0; i < run.Count; ++i) {
            // Element i of a run lies i * Size past its start: id 0x0303, the fourth servo config,
            // is at the ServoConfig offset + 105.
            rows[n++] = {static_cast<uint16_t>(run.FirstId + i), static_cast<uint16_t>(run.Offset + i * run.Size),
                         run.Size, WireLengthOf(run.Size), 1};
        }
    }
    // The end row is kept in the exported array but left out of SetupTokenRows.
    rows[n] = {kTokenEndId, 0, 0, 0, 0};
    return rows;
}

constexpr size_t CountRows() {
    size_t n = 0;
    for (const TokenRun& run : kRuns) n += run.Count;
    return n;
}
// A run list whose counts differ from kSetupTokenCount fails here rather than overrunning or
// underfilling rows.
static_assert(CountRows() == kSetupTokenCount);

constexpr auto kTable = BuildTable();

constexpr bool TableIsOrdered() {
    for (size_t i = 1; i < kSetupTokenCount; ++i) {
        if (kTable[i].Id <= kTable[i - 1].Id) return false;
        // Each row must start at or after the previous row's end, so no two tokens share bytes.
        if (kTable[i].Offset < kTable[i - 1].Offset + kTable[i - 1].Size) return false;
    }
    return kTable[kSetupTokenCount - 1].Offset + kTable[kSetupTokenCount - 1].Size == 0x61F2;
}
static_assert(TableIsOrdered());

}  // namespace

constinit const std::array<SetupTokenDescriptor, kSetupTokenCount + 1> SetupTokenTable = kTable;

std::span<const SetupTokenDescriptor> SetupTokenRows() {
    return {SetupTokenTable.data(), kSetupTokenCount};
}

const SetupTokenDescriptor* FindSetupToken(uint16_t id) {
    // Ids above 0xFF00 cannot be in the table, so they are refused without a search.
    if (id > 0xFF00) return nullptr;
    // Rows are sorted by id (checked at compile time), so a binary search finds the one row.
    auto rows = SetupTokenRows();
    auto it = std::lower_bound(rows.begin(), rows.end(), id,
                               [](const SetupTokenDescriptor& row, uint16_t key) { return row.Id < key; });
    // lower_bound gives the first row not below id; it is the answer only when its id is equal.
    return (it != rows.end() && it->Id == id) ? &*it : nullptr;
}

uint16_t GetTokenSize(uint16_t id) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    return row ? row->Size : 0;
}

uint16_t GetTokenWireLength(uint16_t id) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    return row ? row->WireLength : 0;
}

bool PutTokenData(SetupData& image, uint16_t id, const uint8_t* data) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    if (!row) return false;
    // The data buffer must hold at least the row's Size bytes, which reach 128 at most.
    std::memcpy(reinterpret_cast<uint8_t*>(&image) + row->Offset, data, row->Size);
    return true;
}

bool TakeTokenData(const SetupData& image, uint16_t id, uint8_t* data) {
    const SetupTokenDescriptor* row = FindSetupToken(id);
    if (!row) return false;
    std::memcpy(data, reinterpret_cast<const uint8_t*>(&image) + row->Offset, row->Size);
    return true;
}
