/*
 * Tests the token layer that moves setup images to and from files and the device link. It checks
 * the CRC-16 helpers and the sorted token-id lists built for each device family. It also checks
 * the file form of a token record, with its Length and CRC rules, and the wire form, which is
 * split back into slots and placed into an image. Finally it checks CompareSetupImages, which only
 * looks at tokens in the device's list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/devicerecords.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"

namespace {

// Builds a hardware record with only the type, servo count, curve count and leading gyro types
// set; everything else is zero.
HardwareInfo Hardware(uint16_t type, uint8_t servos, uint16_t curves, std::initializer_list<uint8_t> gyros = {}) {
    HardwareInfo hw{};
    hw.DeviceType = type;
    hw.Servos = servos;
    hw.ServoCurves = curves;
    int i = 0;
    for (uint8_t g : gyros) hw.GyroTypes[i++] = g;
    return hw;
}

// The binary search relies on the lists being sorted, which CountsPerFamily checks.
bool Has(const std::vector<uint16_t>& ids, uint16_t id) { return std::binary_search(ids.begin(), ids.end(), id); }

}  // namespace

TEST(Crc16, KermitCheckValues) {
    const char* check = "123456789";
    // 0x2189 is the well-known CRC-16/KERMIT check value for 123456789; an empty input gives 0.
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x2189);
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const uint8_t*>("abc"), 3), 0x58E9);
    EXPECT_EQ(CalcCrc16(nullptr, 0), 0);

    uint8_t buf[10] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    // AppendCrc16 computes the CRC over all but the last two bytes and stores it low byte first,
    // so a CRC over the whole buffer comes out as 0.
    const uint16_t crc = AppendCrc16(buf, sizeof buf);
    EXPECT_EQ(crc, CalcCrc16(buf, 8));
    EXPECT_EQ(+buf[8], crc & 0xFF);
    EXPECT_EQ(+buf[9], crc >> 8);
    EXPECT_EQ(CalcCrc16(buf, sizeof buf), 0);
}

TEST(TokenLists, CountsPerFamily) {
    struct Case {
        const char* what;
        bool tx;
        HardwareInfo hw;
        size_t count;
    };
    // A 300-curve request on a 0xCxxx receiver is counted as 256 curves, and the 0x2001 family
    // uses 16 servos and 96 curves whatever its record says.
    const Case cases[] = {
        {"0xCxxx receiver, 30 servos, 256 curves, 5 gyros", false, Hardware(0xC001, 30, 300, {1, 1, 1, 1, 1}), 460},
        {"0x2001 receiver forced to 16 servos, 96 curves", false, Hardware(0x2001, 8, 200), 253},
        {"0xCxxx receiver, 12 servos, no curves", false, Hardware(0xC002, 12, 0), 145},
        {"transmitter, 16 servos, no gyros", true, Hardware(0xD001, 16, 0), 150},
        {"transmitter, 30 servos, all gyros", true, Hardware(0xD001, 30, 0, {1, 1, 1, 1, 1}), 169},
    };
    for (const Case& c : cases) {
        const auto ids = c.tx ? BuildTxTokenList(c.hw) : BuildRxTokenList(c.hw);
        EXPECT_EQ(ids.size(), c.count) << c.what;
        // Each list must be strictly ascending: sorted, with no adjacent duplicates.
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()) && std::adjacent_find(ids.begin(), ids.end()) == ids.end())
            << c.what;
        for (uint16_t never : {0x011E, 0x011F, 0x031E, 0x031F, 0x081E, 0x081F, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005})
            EXPECT_FALSE(Has(ids, never)) << c.what << std::hex << never;
    }
}

TEST(TokenLists, WhatEachListKeeps) {
    const auto fixed = BuildRxTokenList(Hardware(0x2001, 8, 200));
    // Forced to 16 servos, the per-servo ranges 0x01, 0x03 and 0x08 end at index 0x0F. The 96
    // curves give ids 0x1000 to 0x1000 + 95, that is 0x105F.
    EXPECT_TRUE(Has(fixed, 0x010F) && Has(fixed, 0x030F) && Has(fixed, 0x080F));
    EXPECT_FALSE(Has(fixed, 0x0110));
    EXPECT_TRUE(Has(fixed, 0x105F));
    EXPECT_FALSE(Has(fixed, 0x1060));

    const auto twoGyros = BuildRxTokenList(Hardware(0xC001, 30, 256, {1, 1}));
    // Two gyro types give the gyro tokens 0x0400 and 0x0401 only.
    EXPECT_TRUE(Has(twoGyros, 0x0401));
    EXPECT_FALSE(Has(twoGyros, 0x0402));

    const auto tx = BuildTxTokenList(Hardware(0xD001, 16, 0));
    EXPECT_TRUE(Has(tx, 0x011D));   // every servo name stays
    EXPECT_FALSE(Has(tx, 0x0310));  // servo configs only up to the servo count
    EXPECT_FALSE(Has(tx, 0x1000) || Has(tx, 0x0800) || Has(tx, 0x0500));
    EXPECT_TRUE(Has(tx, 0x0001) && Has(tx, 0x0007));
}

TEST(TokenRecords, FileFormMatchesTheKnownLine) {
    SetupData image = DefSetupdata();
    uint8_t rec[136];
    // A file record holds the CRC in bytes 0 and 1, the id in 2 and 3, the Length in 4 and 5, two
    // reserved bytes, then the data. Token 0x0020 carries two data bytes, 0x11F8, which is 4600,
    // the default WarningAccu the next test expects. That makes its Length 10.
    ASSERT_EQ(BuildFileTokenRecord(image, 0x0020, rec), 10u);
    const uint8_t expected[10] = {0x3E, 0x2C, 0x20, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xF8, 0x11};
    EXPECT_EQ(std::memcmp(rec, expected, 10), 0);
    // Token 0x0021 carries one data byte, giving 9 bytes; an id found in no row builds nothing.
    ASSERT_EQ(BuildFileTokenRecord(image, 0x0021, rec), 9u);
    EXPECT_EQ(BuildFileTokenRecord(image, 0x0004, rec), 0u);
}

TEST(TokenRecords, FileFormLengthAndCrcChecks) {
    SetupData source = DefSetupdata();
    source.WarningAccu = 4321;
    uint8_t good[136];
    const size_t len = BuildFileTokenRecord(source, 0x0020, good);

    // Recomputes the CRC over the record's own Length, so that only the rule under test decides.
    auto recrc = [](std::vector<uint8_t> rec) {
        // The CRC covers bytes 2 up to Length, clamped to the bytes present and never negative.
        const uint16_t length = rec[4] | (rec[5] << 8);
        const uint16_t crc = CalcCrc16(rec.data() + 2, static_cast<uint32_t>(std::max<int>(std::min<size_t>(length, rec.size()), 2) - 2));
        rec[0] = static_cast<uint8_t>(crc);
        rec[1] = static_cast<uint8_t>(crc >> 8);
        return rec;
    };
    auto withLength = [&](uint16_t length) {
        std::vector<uint8_t> rec(good, good + len);
        // A record grows to Length, and to at least the 8-byte header, padded with 0xCC.
        rec.resize(std::max<size_t>(length, 8), 0xCC);
        rec[4] = static_cast<uint8_t>(length);
        rec[5] = static_cast<uint8_t>(length >> 8);
        return recrc(rec);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> rec;
        size_t available;
        TokenRecordStatus status;
    };
    auto badCrc = std::vector<uint8_t>(good, good + len);
    // Flipping one bit of the last data byte breaks only the CRC.
    badCrc[9] ^= 1;
    auto reserved = std::vector<uint8_t>(good, good + len);
    reserved[6] = reserved[7] = 0xCC;
    auto unknown = std::vector<uint8_t>(good, good + len);
    unknown[2] = 0x04;  // id 0x0004 is in no row
    // With a token size of 2, Length must be at least 10, at most 136 and within the bytes
    // available. A Length of 20 still places only the token's two bytes.
    const Case cases[] = {
        {"valid", withLength(10), 10, TokenRecordStatus::Placed},
        {"reserved bytes are covered by the CRC and otherwise ignored", recrc(reserved), 10, TokenRecordStatus::Placed},
        {"longer Length within bounds copies the table size", withLength(20), 20, TokenRecordStatus::Placed},
        {"Length short of size + 8", withLength(9), 9, TokenRecordStatus::BadLength},
        {"Length above 136", withLength(137), 137, TokenRecordStatus::BadLength},
        {"Length past the bytes present", withLength(10), 9, TokenRecordStatus::BadLength},
        {"Length below the header", withLength(4), 8, TokenRecordStatus::BadLength},
        {"fewer bytes than a header", withLength(10), 7, TokenRecordStatus::BadLength},
        {"damaged data", badCrc, 10, TokenRecordStatus::BadCrc},
        {"unknown id", recrc(unknown), 10, TokenRecordStatus::Skipped},
    };
    for (const Case& c : cases) {
        SetupData image = DefSetupdata();
        EXPECT_EQ(ReadFileTokenRecord(c.rec.data(), c.available, image), c.status) << c.what;
        // Only a placed record turns WarningAccu from the default 4600 into 4321; the memcmp that
        // follows proves no other byte changed.
        EXPECT_EQ(+image.WarningAccu, c.status == TokenRecordStatus::Placed ? 4321 : 4600) << c.what;
        SetupData expect = DefSetupdata();
        expect.WarningAccu = image.WarningAccu;
        EXPECT_EQ(std::memcmp(&image, &expect, sizeof image), 0) << c.what << ": bytes beyond the token changed";
    }
}

TEST(TokenRecords, WireFormRoundTripAndWalkLimits) {
    SetupData source = DefSetupdata();
    source.WarningRange = 7;
    source.DevName[0] = u'R';
    std::vector<uint8_t> frame(270, 0xEE);
    size_t len = BuildWireTokenRecord(source, 0x0021, frame.data(), frame.size());
    // Token 0x0021's wire record is 16 bytes: the header, one data byte, then zero fill from byte
    // 9. Bytes 0 and 1 are written as zero.
    ASSERT_EQ(len, 16u);
    EXPECT_EQ(frame[0] | frame[1], 0);
    for (size_t i = 9; i < 16; ++i) EXPECT_EQ(frame[i], 0) << "fill byte " << i;
    len += BuildWireTokenRecord(source, 0x0003, frame.data() + len, frame.size() - len);
    // The 0x0003 record adds 144 bytes; with only 143 bytes left it builds nothing and returns 0.
    ASSERT_EQ(len, 160u);
    EXPECT_EQ(BuildWireTokenRecord(source, 0x0003, frame.data(), 143), 0u);

    std::vector<SetupToken> slots(4);
    // The two records split into two slots, and each is placed into a default image.
    ASSERT_EQ(SplitWireTokenRecords(frame.data(), len, slots.data(), slots.size()), 2u);
    SetupData image = DefSetupdata();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(PlaceTokenSlot(slots[i], image));
    EXPECT_EQ(+image.WarningRange, 7);
    EXPECT_EQ(+image.DevName[0], u'R');

    // The walk stops at a truncated record, a zero Length and a Length short of the token's size.
    EXPECT_EQ(SplitWireTokenRecords(frame.data(), len - 1, slots.data(), slots.size()), 1u);
    std::vector<uint8_t> zero(frame.begin(), frame.begin() + len);
    // The second record starts at byte 16, so its Length sits at bytes 20 and 21.
    zero[20] = zero[21] = 0;
    EXPECT_EQ(SplitWireTokenRecords(zero.data(), zero.size(), slots.data(), slots.size()), 1u);
    std::vector<uint8_t> shortRec(frame.begin(), frame.begin() + len);
    // A Length of 100 is shorter than the 144-byte record built above.
    shortRec[20] = 100;
    shortRec[21] = 0;
    EXPECT_EQ(SplitWireTokenRecords(shortRec.data(), shortRec.size(), slots.data(), slots.size()), 1u);
    // With room for only one slot, the walk stops after one record.
    EXPECT_EQ(SplitWireTokenRecords(frame.data(), len, slots.data(), 1), 1u);
}

TEST(CompareSetupImages, ComparesOnlyListedTokens) {
    // A receiver with 12 servos, 96 curves and one gyro, so servo 12 and curve slot 96 fall
    // outside its list.
    const HardwareInfo rx = Hardware(0xC001, 12, 96, {1});
    const SetupData base = DefSetupdata();
    struct Case {
        const char* what;
        void (*edit)(SetupData&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](SetupData&) {}, true},
        {"curve slot at or above the count", [](SetupData& d) { d.Curve[96].Points[0] = 5; }, true},
        {"servo at or above the count", [](SetupData& d) { d.ServoConfig[12].LimitLow = 5; }, true},
        {"header", [](SetupData& d) { d.Magic = 1; }, true},
        {"gap", [](SetupData& d) { d.Gap0DB6[0] = 1; }, true},
        {"transmitter-only token", [](SetupData& d) { d.Country = 3; }, true},
        {"listed curve", [](SetupData& d) { d.Curve[95].Mask = 1; }, false},
        {"listed servo", [](SetupData& d) { d.ServoConfig[11].Failsafe = 9; }, false},
    };
    for (const Case& c : cases) {
        SetupData edited = base;
        c.edit(edited);
        // Equal means no listed token differs, so edits to the header, gaps, unlisted slots or
        // transmitter tokens are ignored.
        EXPECT_EQ(CompareSetupImages(rx, base, edited, SetupRole::Receiver), c.equal) << c.what;
    }

    SetupData edited = base;
    edited.Channelname[3].Name[0] = u'x';
    // Channel names are among the tokens listed for the 0x2005 family.
    EXPECT_FALSE(CompareSetupImages(Hardware(0x2005, 8, 0), base, edited, SetupRole::Receiver));
}

TEST(CompareSetupImages, UnknownFamilyFollowsTheImagesRole) {
    const SetupData base = DefSetupdata();
    SetupData rxEdit = base;
    rxEdit.FailSafeTimeout = 999;  // receiver-only token
    SetupData txEdit = base;
    txEdit.Country = 2;  // transmitter-only token
    // Types 0x1234 and 0 belong to no family, so the role argument decides which tokens count.
    for (uint16_t type : {uint16_t{0x1234}, uint16_t{0}}) {
        const HardwareInfo hw = Hardware(type, 8, 0);
        EXPECT_FALSE(CompareSetupImages(hw, base, rxEdit, SetupRole::Receiver)) << type;
        EXPECT_FALSE(CompareSetupImages(hw, base, txEdit, SetupRole::Transmitter)) << type;
        EXPECT_TRUE(CompareSetupImages(hw, base, txEdit, SetupRole::Receiver)) << type;
    }
    // A known family decides whatever the role says.
    EXPECT_FALSE(CompareSetupImages(Hardware(0xD001, 8, 0), base, txEdit, SetupRole::Receiver));
}
