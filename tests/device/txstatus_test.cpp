// The transmitter's status word as the transmitter and RF-usage pages read it.
#include <gtest/gtest.h>

#include "pages/device/txstatus.h"

namespace {

constexpr uint32_t kBit5 = 0x20;

// Modulation code c in bits 29, 30, 31 and 27.
uint32_t Code(uint32_t c) { return (c & 1) << 29 | (c & 2) << 29 | (c & 4) << 29 | (c & 8) << 24; }

}  // namespace

TEST(TxStatus, ModulationTextFromTheCodeBits) {
    struct Case {
        uint32_t word;
        uint32_t phrase;
        uint8_t code;
    } cases[] = {
        {kBit5 | Code(0), 60216, 0},  {kBit5 | Code(1), 60211, 1},  {kBit5 | Code(8), 60221, 8},
        {kBit5 | Code(7), 60220, 7},  {kBit5 | Code(4), 60217, 4},  {kBit5 | Code(9), 60217, 9},
        {kBit5 | Code(15), 60217, 15},
        {Code(1), 60218, 1},  // bit 5 clear: inactive whatever the code
        {Code(4), 60218, 4},
    };
    for (const Case& c : cases) {
        const TxStatus s = DecodeTxStatus(c.word);
        EXPECT_TRUE(s.Known) << std::hex << c.word;
        EXPECT_EQ(s.ModulationCode, c.code) << std::hex << c.word;
        EXPECT_EQ(s.ModulationText, c.phrase) << std::hex << c.word;
        EXPECT_EQ(s.HighlightModulation, (c.word & kBit5) == 0) << std::hex << c.word;
    }
}

TEST(TxStatus, BitsAndTheUnknownWord) {
    const TxStatus all = DecodeTxStatus(0xF7FFFFFE);  // everything but bit 0 and bit 27
    EXPECT_TRUE(all.Known && all.HighlightAccu && all.HighlightLqi && all.HighlightTemp);
    EXPECT_TRUE(all.PartnerAvailable && all.ModulePresent && all.ModulationActive);
    EXPECT_FALSE(all.ScanMode);
    EXPECT_TRUE(DecodeTxStatus(0x01).ScanMode);

    const TxStatus none = DecodeTxStatus(0);
    EXPECT_TRUE(none.Known);
    EXPECT_FALSE(none.HighlightAccu || none.PartnerAvailable || none.ModulePresent || none.ScanMode);

    // No status yet: nothing highlighted, no module, no partner, scan mode off, modulation
    // unknown; also when only a scan-mode byte has come.
    for (uint32_t word : {kTxStatusUnknown, 0xFFFFFF00u, 0xFFFFFF01u}) {
        const TxStatus s = DecodeTxStatus(word);
        EXPECT_FALSE(s.Known) << std::hex << word;
        EXPECT_FALSE(s.HighlightModulation || s.HighlightAccu || s.HighlightLqi || s.HighlightTemp) << std::hex << word;
        EXPECT_FALSE(s.PartnerAvailable || s.ModulePresent) << std::hex << word;
        EXPECT_EQ(s.ModulationText, 60217u);
        EXPECT_EQ(s.ScanMode, word == 0xFFFFFF01u);
    }
    // A status without a scan-mode byte leaves the scan mode unknown, so off.
    EXPECT_FALSE(DecodeTxStatus(0x000000FF).ScanMode);
}

TEST(TxStatus, MergeOfTheTwoValues) {
    EXPECT_EQ(MergeTxStatus(true, 0x12345678, true, 0x01), 0x12345601u);
    EXPECT_EQ(MergeTxStatus(true, 0x12345678, false, 0), 0x123456FFu);
    EXPECT_EQ(MergeTxStatus(false, 0, true, 0x00), 0xFFFFFF00u);
    EXPECT_EQ(MergeTxStatus(false, 0, false, 0), kTxStatusUnknown);
}
