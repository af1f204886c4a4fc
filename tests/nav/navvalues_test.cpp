#include <gtest/gtest.h>

#include <memory>

#include "nav/navfile.h"
#include "nav/navvalues.h"
#include "navtestutil.h"
#include "platform/utf.h"

namespace {

TEST(NavValueTable, RowsAndEndRow) {
    for (int r = 0; r < kNavValueCount; ++r) {
        EXPECT_EQ(NavValueTable[r].index, r);
        EXPECT_NE(NavValueTable[r].shortTextId, 0) << r;
    }
    EXPECT_EQ(NavValueTable[kNavValueCount].index, 107);
    EXPECT_EQ(NavValueTable[kNavValueCount].shortTextId, 0);
    // Channel 16 and servo 30 close their generated blocks.
    EXPECT_EQ(NavValueTable[38].nameToken, 0x20F);
    EXPECT_EQ(NavValueTable[38].key, 32851);
    EXPECT_EQ(NavValueTable[68].nameToken, 0x11D);
    EXPECT_EQ(NavValueTable[68].key, 32795);
    EXPECT_EQ(NavValueTable[68].number, 30);
    EXPECT_EQ(NavValueTable[69].shortTextId, 80170);
}

TEST(NavValueTable, Lookups) {
    struct Case {
        int (*find)(int);
        int argument;
        int expected;
    };
    const Case cases[] = {
        {FindNavValue, 107, -1},          {FindNavValue, -1, -1},          {FindNavValue, 106, 106},
        {FindNavValueByCommand, 0x7502, 103}, {FindNavValueByCommand, 32845, 35}, {FindNavValueByCommand, 0, 0},
        {FindNavValueByCommand, 12345, -1},  {FindSubSampleSlot, 103, 85},    {FindSubSampleSlot, 0, -1},
        {FindSubSampleSlot, 21, -1},       {FindSubSampleSlot, 74, -1},     {FindSubSampleSlot, 3, 0},
        {FindSubSampleSlot, 106, 84},      {FindSubSampleSlot, 107, -1},    {FindSubSampleSlot1ms, 21, 0},
        {FindSubSampleSlot1ms, 3, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.find(c.argument), c.expected) << c.argument;
    for (int s = 0; s < kSubSampleSlots50ms; ++s) EXPECT_EQ(FindSubSampleSlot(SubSampleTable50ms[s]), s);
}

// Label records of a log's setup section: id and name only, as the tests need.
void AddLabel(NavLogHeader& h, size_t slot, uint16_t id, const std::string& name) {
    SetupToken& t = h.Tokens[slot];
    t.ID = id;
    t.Length = 8 + 40;
    Utf8ToUtf16Field(name, t.Data + 8, 16);
}

TEST(NavValueNames, LabelsOfTheLogElsePhrases) {
    const NavValueText texts = navtest::TestTexts();
    auto h = std::make_unique<NavLogHeader>();
    std::string name;

    // Without a SetupData section no label is used, even when the tokens hold one.
    AddLabel(*h, 0, 0x100 + 4, "Gear");
    h->GetValueName(name, 43, true, texts);
    EXPECT_EQ(name, "S%d");
    EXPECT_EQ(h->GetDisplayName(43, true, texts), "S5");
    EXPECT_EQ(h->GetDisplayName(43, false, texts), "Servo 5");

    h->SetupData.Present = 1;
    PutU16LE(h->SetupData.Data + 8, 3);
    AddLabel(*h, 1, 0x100 + 5, "");           // servo 6: empty label, phrase
    AddLabel(*h, 2, 0x200 + 1, "Rate %d%");   // channel 2: a label that is no valid format
    h->GetValueName(name, 43, true, texts);
    EXPECT_EQ(name, "Gear");
    EXPECT_EQ(h->GetDisplayName(43, false, texts), "Gear");
    EXPECT_EQ(h->GetDisplayName(44, true, texts), "S6");
    // The checked formatter takes the label: the number fills its conversion, the stray
    // '%' shows up as a placeholder instead of reading a missing argument.
    const std::string rate = h->GetDisplayName(24, true, texts);
    EXPECT_EQ(rate.rfind("Rate 2", 0), 0u) << rate;
    // A label beyond the token count is not looked at.
    AddLabel(*h, 3, 0x100 + 6, "Flaps");
    EXPECT_EQ(h->GetDisplayName(45, true, texts), "S7");
    // Values without a name token use the phrase; the MUX rows carry number 1.
    EXPECT_EQ(h->GetDisplayName(88, true, texts), "p141280");
}

TEST(NavValueNames, PluggedInDefaultNames) {
    NavValueText texts = navtest::TestTexts();
    texts.SetDefaultNameSource([](int index, bool shortName) {
        return std::string(shortName ? "s" : "l") + std::to_string(index);
    });
    auto h = std::make_unique<NavLogHeader>();
    EXPECT_EQ(h->GetDisplayName(40, true, texts), "s40");
    EXPECT_EQ(texts.FormatValue(3, 7.126), "7.13 V");
    EXPECT_EQ(texts.FormatValue(107, 1.0), "");
}

}  // namespace
