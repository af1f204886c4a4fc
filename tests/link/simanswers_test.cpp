// The simulated devices answer the pages' commands with state of their own, and the live
// records built from named values land in the measurement-value table where they belong.
#include <gtest/gtest.h>

#include "app/deviceevents.h"
#include "linkfixture.h"
#include "platform/bytes.h"
#include "setup/defaultsetup.h"
#include "setup/measvalues.h"
#include "simrecords.h"

namespace {

// Uses LinkFixture as it stands; the tests below reach the simulated device through its device and
// link members.
class SimAnswers : public LinkFixture {};

}  // namespace

TEST_F(SimAnswers, PageCommandsChangeAndReportTheDevicesState) {
    // With runs the lambda on the simulator's state; the values are seeded before StartIdentified
    // so the link sees them from the start.
    device->With([](sim::State& s) {
        s.Rx.BatteryTest[0] = 3712;
        s.Tx.Setup.WarningAccu = 4100;
        return 0;
    });
    StartIdentified();

    uint16_t first = 0, second = 0;
    ASSERT_TRUE(link->RunBatteryTest(&first, &second));
    EXPECT_EQ(first, 3712);
    // Only the first reading was seeded, and the second comes back as 0x8000.
    EXPECT_EQ(second, 0x8000);

    ASSERT_TRUE(link->SetRemoteTxSerial(0x89ABCDEF, 0x12));
    uint32_t serial[2] = {};
    ASSERT_TRUE(link->GetRemoteTxSerial(serial));
    EXPECT_EQ(serial[0], 0x89ABCDEFu);
    EXPECT_EQ(serial[1], 0x12u);

    const uint8_t bind = 1, quick = 2;
    EXPECT_TRUE(link->SendAction(ADDR_TX, ACTION_BIND, 1, &bind, 500));
    // With ActionResult set to zero the next action fails, yet both actions are recorded, as the
    // two-entry Actions check below expects.
    device->With([](sim::State& s) { return s.Tx.ActionResult = 0; });
    EXPECT_FALSE(link->SendAction(ADDR_TX, ACTION_BIND, 1, &quick, 500));

    std::string text1, text2;
    ASSERT_TRUE(link->GetBtmInfo(text1, text2));
    EXPECT_EQ(text1, "BT 1.04");
    EXPECT_EQ(text2, "SPP");

    ASSERT_TRUE(link->RestoreFactoryDefaults(ADDR_TX));
    // The lambda returns the state by value, so s is a copy that can be checked after With
    // returns.
    const sim::State s = device->With([](sim::State& state) { return state; });
    EXPECT_EQ(s.Tx.FactoryResets, 1);
    EXPECT_EQ(s.Rx.FactoryResets, 0);
    // A factory reset of the transmitter restores WarningAccu to the DefSetupdata value and leaves
    // the receiver's reset count at zero.
    EXPECT_EQ(s.Tx.Setup.WarningAccu, DefSetupdata().WarningAccu);
    ASSERT_EQ(s.Tx.Actions.size(), 2u);
    EXPECT_EQ(s.Tx.Actions[0].Code, ACTION_BIND);
    EXPECT_EQ(s.Tx.Actions[0].Payload, std::vector<uint8_t>{1});
    EXPECT_EQ(s.Tx.Actions[1].Payload, std::vector<uint8_t>{2});
}

TEST(SimRecords, NamedValuesLandInTheirRows) {
    MeasValueTable table;
    // The options callback always returns false, so the table is built with every option unset.
    table.BuildMeasValueTable([](const std::string&, int&) { return false; });

    sim::FixedValues fixed;
    fixed.Time = 1700000000;
    fixed.TxStatus = 0x00100020;
    fixed.Temperature = -5;
    fixed.Battery = 7400;
    fixed.Usb = 5010;
    fixed.Lqi[1] = 88;
    fixed.Rssi[0] = -40;
    fixed.Channels[3] = -1000;
    // Each field of the fixed record is expected in its own row: multi-byte values as
    // little-endian, signed bytes read back through int8_t, and channel 3 as the fourth packed
    // 12-bit entry of 0xF70D.
    StoreFixedLiveValues(table, sim::BuildFixedRecord(fixed).data());
    EXPECT_EQ(GetU32LE(table.Row(0xE905)->Value), 1700000000u);
    EXPECT_EQ(GetU32LE(table.Row(0xF005)->Value), 0x00100020u);
    EXPECT_EQ(static_cast<int8_t>(*table.Row(0xEE00)->Value), -5);
    EXPECT_EQ(GetU16LE(table.Row(0xFE03)->Value), 7400);
    EXPECT_EQ(GetU16LE(table.Row(0xE603)->Value), 5010);
    EXPECT_EQ(*table.Row(0xF810)->Value, 88);
    EXPECT_EQ(static_cast<int8_t>(*table.Row(0xFA01)->Value), -40);
    EXPECT_EQ(PackedValue12(table.Row(0xF70D)->Value, 3), -1000);

    sim::Position where{1, 2, true, 3, 4, 5};
    const auto list = sim::BuildValueList({sim::Value(0xF101, 0x01), sim::Value(0xF205, 0x12345678),
                                           sim::PositionValue(0xEB0C, where)});
    // The return value counts the stored entries; all three ids have rows, so 3.
    EXPECT_EQ(StoreMeasValueList(table, list.data(), list.size()), 3u);
    EXPECT_EQ(*table.Row(0xF101)->Value, 1);
    EXPECT_EQ(GetU32LE(table.Row(0xF205)->Value), 0x12345678u);
    // For this valid position, the test expects the 16 bits at byte 8 of the row to read 0x8003.
    EXPECT_EQ(GetU16LE(table.Row(0xEB0C)->Value + 8), 0x8003);
    EXPECT_TRUE(table.Row(0xEB0C)->Present);
}

TEST(SimRecords, LiveStatusSectionsSitAtTheirOffsets) {
    sim::LiveStatusValues v;
    v.HasA = true;
    v.A.Status = 0x00102040;
    v.A.Where.Valid = true;
    v.A.Rssi[1] = -10;
    v.HasB = true;
    v.B.Battery[1] = 6000;
    v.B.Temperature = 31;
    v.HasE = true;
    v.E.SyncProgress = 42;
    const auto r = sim::BuildLiveStatus(v);
    // The record is 164 bytes, with sections A, B and E at offsets 0, 25 and 146. Each section
    // whose flag is set has a 1 in its first byte, and its fields follow at fixed offsets.
    ASSERT_EQ(r.size(), 164u);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(GetU32LE(&r[5]), 0x00102040u);
    EXPECT_EQ(GetU16LE(&r[17]), 0x8000);
    EXPECT_EQ(static_cast<int8_t>(r[24]), -10);
    EXPECT_EQ(r[25], 1);
    EXPECT_EQ(GetU16LE(&r[40]), 6000);
    EXPECT_EQ(r[47], 31);
    EXPECT_EQ(r[48], 0);
    EXPECT_EQ(r[146], 1);
    EXPECT_EQ(r[163], 42);
}
