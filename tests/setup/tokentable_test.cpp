/*
 * Tests the setup token table against the SetupData image. The rows must tile the image without
 * overlap, leaving free only a listed set of gaps. Size and wire-length lookups must return zero
 * for ids without a row. PutTokenData must write only the bytes of its own token.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "setup/setupdata.h"
#include "setup/tokentable.h"

TEST(TokenTable, RowsCoverTheImageExceptHeaderGapsAndUntokenedBytes) {
    std::vector<int> owner(sizeof(SetupData), -1);
    for (const SetupTokenDescriptor& row : SetupTokenRows()) {
        ASSERT_LE(row.Offset + row.Size, sizeof(SetupData)) << std::hex << row.Id;
        // The wire length is the size plus 8, rounded up to a multiple of 16: size 1 gives 9 and
        // then 16, and size 128 gives 136 and then 144.
        EXPECT_EQ(+row.WireLength, (row.Size + 8 + 15) / 16 * 16);
        EXPECT_EQ(+row.Flag, 1);
        for (int i = 0; i < row.Size; ++i) {
            // Each byte may belong to only one row; owner keeps the id of the row that claimed it.
            EXPECT_EQ(owner[row.Offset + i], -1) << "tokens overlap at " << row.Offset + i;
            owner[row.Offset + i] = row.Id;
        }
    }
    // These are offsets with byte counts that no token claims. Their total must equal every free
    // byte found below, so no other byte can be left unowned.
    const std::vector<std::pair<int, int>> uncovered = {
        {0x0000, 5}, {0x0007, 1}, {0x00A9, 3}, {0x00B1, 3}, {0x011A, 2}, {0x0DB6, 2}, {0x6189, 1}, {0x61F2, 2}};
    int expectedFree = 0;
    for (auto [offset, count] : uncovered) {
        expectedFree += count;
        for (int i = 0; i < count; ++i) EXPECT_EQ(owner[offset + i], -1) << offset + i;
    }
    int free = 0;
    for (int o : owner) free += o == -1;
    EXPECT_EQ(free, expectedFree);
    EXPECT_EQ(SetupTokenRows().size(), 479u);
    // The table holds one entry past the rows, with id 0xFFFF, which ends it.
    EXPECT_EQ(+SetupTokenTable[479].Id, 0xFFFF);
}

TEST(TokenTable, SizeAndWireLengthLookups) {
    struct Case {
        uint16_t id, size, wire;
    };
    const Case cases[] = {
        {0x0001, 1, 16},  {0x0003, 128, 144}, {0x1000, 70, 80}, {0x0030, 22, 32}, {0x0007, 33, 48},
        {0x2015, 2, 16},  {0x0000, 0, 0},     {0x0004, 0, 0},   {0x0015, 0, 0},   {0x0025, 0, 0},
        {0x0120, 0, 0},   {0x2006, 0, 0},     {0x2016, 0, 0},   {0xFF00, 0, 0},   {0xFF01, 0, 0},
        {0xFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTokenSize(c.id), c.size) << std::hex << c.id;
        EXPECT_EQ(GetTokenWireLength(c.id), c.wire) << std::hex << c.id;
    }
    const SetupTokenDescriptor* last = FindSetupToken(0x2015);
    ASSERT_NE(last, nullptr);
    // The row for 0x2015 ends exactly where the last uncovered gap, two bytes at 0x61F2, begins.
    EXPECT_EQ(last->Offset + last->Size, 0x61F2);
}

TEST(TokenTable, PuttingATokenTouchesOnlyItsBytes) {
    SetupData image;
    // The image is filled with 0xA5 first, so any stray write shows up as a difference from the
    // snapshot.
    std::memset(&image, 0xA5, sizeof image);
    SetupData before = image;
    const uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_TRUE(PutTokenData(image, 0x0010, data));
    // The four bytes land in order, so on a little-endian host they read back as 0x04030201.
    EXPECT_EQ(+image.Debugmask, 0x04030201u);
    // Putting the original four bytes back lets the memcmp prove that every other byte is
    // unchanged.
    std::memcpy(&image.Debugmask, &before.Debugmask, 4);
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    // The lookup test shows 0x0004 has size 0, so there is no row for it and the put fails.
    EXPECT_FALSE(PutTokenData(image, 0x0004, data));
}
