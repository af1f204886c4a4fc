// The MUX board page's rules: sensor rows and their choices, digital outputs, the copy's
// normalisation, column widths and the status refresh.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "link/muxpccomm.h"
#include "pages/device/muxboardmodel.h"
#include "platform/bytes.h"
#include "setup/defaultsetup.h"
#include "setup/measvalues.h"

namespace {

std::string TestPhrase(int id) {
    if (id == 150001) return "%.2f V";
    if (id >= 141000 && id < 145000) return "V" + std::to_string(id) + "/%d";
    return "P" + std::to_string(id);
}

class MuxBoardRules : public ::testing::Test {
protected:
    void SetUp() override {
        values.SetPhraseSource(TestPhrase);
        values.BuildMeasValueTable([](const std::string& key, int& value) {
            // Names and formats as the options give them; every MUX value logs at bit 31 and 4..10.
            const unsigned row = static_cast<unsigned>(std::stoul(key.substr(19, 3), nullptr, 16));
            if (key.ends_with("_name")) value = static_cast<int>(141000 + row);
            else if (key.ends_with("_format")) value = 150001;
            else if (row == 0x5C0) value = static_cast<int>(0x80000000u);  // a single rate
            else if (row == 0x5D0) value = 0;                                // no rate at all
            else value = static_cast<int>(0x800007F0u);
            return true;
        });
        board = std::make_unique<MuxBoardRecord>();
        board->Status = BOARD_READY;
        board->Valid = MUXBLOCK_VERSION | MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION | MUXBLOCK_SETUP;
        board->HardwareInfo.DeviceType = 0x300A;
        board->HardwareInfo.DigitalOutputs = 3;
        board->SetupData = DefSetupdata();
    }
    SetupData& Image() { return board->SetupData; }
    // The 13 ports of a 0x300A board in table order, each with its first variant, rate 0x00.
    void AllPorts() {
        const MuxSensorPort* table = MuxPortTable(0x300A);
        Image().MuxSensorList.Count = 13;
        for (int k = 0; k < 13; ++k) {
            Image().MuxSensorList.Entry[k].MeasId = static_cast<uint16_t>(table[k].Variants[0].MeasId);
            Image().MuxSensorList.Entry[k].Option = 0x00;
        }
    }
    int RowOfEntry(int entry) {
        for (size_t r = 0; r < model.SensorRows().size(); ++r)
            if (model.SensorRows()[r].Entry == entry) return static_cast<int>(r);
        return -1;
    }

    MeasValueTable values;
    MuxBoardModel model{values, TestPhrase};
    std::unique_ptr<MuxBoardRecord> board;
};

TEST_F(MuxBoardRules, PortTablesAndLookups) {
    uint32_t code = 0;
    const MuxSensorPort* t = MuxPortTable(0x300A);
    EXPECT_EQ(FindSensorPort(t, 0x5502, code), &t[4]);
    EXPECT_EQ(code, 0x02u);
    EXPECT_EQ(FindSensorPort(t, 0xEB0C, code), &t[12]);
    // Neither the end mark nor the empty places behind it are variants.
    EXPECT_EQ(FindSensorPort(t, 0xFFFF, code), nullptr);
    EXPECT_EQ(FindSensorPort(t, 0x0000, code), nullptr);
    EXPECT_EQ(FindSensorPort(MuxPortTable(0x3014), 0x5203, code), nullptr);
    EXPECT_NE(FindSensorPort(MuxPortTable(0x3014), 0x7B09, code), nullptr);
    const MuxSensorPort* other = MuxPortTable(0x3001);
    EXPECT_EQ(other[6].Port, 10u);
    EXPECT_EQ(other[7].Port, 12u);
    EXPECT_EQ(other[8].Port, kPortEnd);
    EXPECT_EQ(GetVariantPhrase(0), 130200u);
    EXPECT_EQ(GetVariantPhrase(19), 130219u);
    EXPECT_EQ(GetVariantPhrase(20), 130299u);
}

TEST_F(MuxBoardRules, SensorRowsOfAllPortsAndTheirVariantChoices) {
    AllPorts();
    model.Fill(*board, 1);
    ASSERT_EQ(model.SensorRows().size(), 13u);
    const MuxSensorRow& port2 = model.SensorRows()[2];
    EXPECT_EQ(port2.ItemData, 0x5213);
    EXPECT_EQ(port2.Cells[1].Text, "V" + std::to_string(141000 + 0x520) + "/2");
    ASSERT_EQ(port2.Cells[2].Choices.size(), 5u);
    EXPECT_EQ(port2.Cells[3].Choices.size(), 8u);  // bit 31 and bits 4..10
    EXPECT_TRUE(model.SensorRows()[0].Cells[2].Choices.empty());  // one variant: read-only text
    EXPECT_EQ(model.SensorRows()[0].Cells[2].Look, MuxCellLook::ReadOnly);

    // The third variant of port 2 is code 0x04.
    EXPECT_TRUE(model.ChooseSensorCell(*board, 2, 2, port2.Cells[2].Choices[2]));
    EXPECT_EQ(Image().ValueOption_5203, 0x04);
    EXPECT_EQ(+Image().MuxSensorList.Entry[2].MeasId, 0x5203);
    // Variant 0x13 of port 4 switches the value and sets its variant field.
    EXPECT_TRUE(model.ChooseSensorCell(*board, 4, 2, "P" + std::to_string(130200 + 0x13)));
    EXPECT_EQ(+Image().MuxSensorList.Entry[4].MeasId, 0x5502);
    EXPECT_EQ(Image().ValueOption_5502, 0x13);
    // Shown again, port 4 offers its variant field's choice.
    model.Fill(*board, 1);
    EXPECT_EQ(model.SensorRows()[4].Cells[2].Choice, 2);
    // A log rate, and a text that is no choice.
    EXPECT_TRUE(model.ChooseSensorCell(*board, 4, 3, "P130306"));
    EXPECT_EQ(Image().MuxSensorList.Entry[4].Option, 0x01);
    EXPECT_FALSE(model.ChooseSensorCell(*board, 4, 3, "nothing"));
    EXPECT_EQ(Image().MuxSensorList.Entry[4].Option, 0x01);
}

TEST_F(MuxBoardRules, EntriesNoPortOffersAndValuesWithFewRates) {
    AllPorts();
    Image().MuxSensorList.Entry[1].MeasId = 0x4003;  // no port of the board offers it
    Image().MuxSensorList.Entry[5].MeasId = 0x5C03;  // only bit 31: "not logged"
    Image().MuxSensorList.Entry[5].Option = 0x01;
    Image().MuxSensorList.Entry[6].MeasId = 0x5D02;  // no bit at all
    Image().MuxSensorList.Entry[6].Option = 0x06;
    Image().MuxSensorList.Entry[7].MeasId = 0x5D02;
    Image().MuxSensorList.Entry[7].Option = kLogRateNone;
    Image().MuxSensorList.Entry[8].Option = 0x42;  // no rate has this code
    const auto before = std::make_unique<SetupData>(Image());
    // Entry 6 shows at port 5 since that port offers 0x5D02 first.
    model.Fill(*board, 0);
    ASSERT_EQ(model.SensorRows().size(), 12u);
    EXPECT_EQ(RowOfEntry(1), -1);
    // Each shows the rate the board holds beside those offered, and the fill keeps it.
    struct {
        int entry;
        std::vector<std::string> choices;  // empty: read-only
        std::string text;
    } rates[] = {
        {5, {"P130300", "P130306"}, "P130306"},
        {6, {}, "P130309"},
        {7, {}, "P130300"},
        {8, {"P130300", "P130305", "P130306", "P130307", "P130308", "P130309", "P130310", "P130311", "0x42"}, "0x42"},
    };
    for (const auto& c : rates) {
        const MuxListCell& cell = model.SensorRows()[static_cast<size_t>(RowOfEntry(c.entry))].Cells[3];
        EXPECT_EQ(cell.Choices, c.choices) << c.entry;
        EXPECT_EQ(cell.Text, c.text) << c.entry;
        EXPECT_EQ(cell.Look, c.choices.empty() ? MuxCellLook::ReadOnly : MuxCellLook::Editable) << c.entry;
    }
    EXPECT_EQ(std::memcmp(before.get(), &Image(), sizeof(SetupData)), 0);

    // Rows below the missing entry still edit their own entries.
    const int row = RowOfEntry(2);
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(model.ChooseSensorCell(*board, row, 3, "P130307"));
    EXPECT_EQ(Image().MuxSensorList.Entry[2].Option, 0x02);
    EXPECT_EQ(Image().MuxSensorList.Entry[1].Option, 0x00);

    // The copy sent: the unknown entry not logged, the name ended, at most 13 entries.
    Image().MuxSensorList.Count = 40;
    for (char16_t& c : Image().DevName) c = u'x';
    PrepareBoardData(Image(), model.m_pPortTable);
    EXPECT_EQ(Image().MuxSensorList.Entry[1].Option, kLogRateNone);
    EXPECT_EQ(Image().MuxSensorList.Entry[2].Option, 0x02);
    EXPECT_EQ(Image().MuxSensorList.Count, 13);
    EXPECT_EQ(BoardName(Image()), std::string(63, 'x'));
}

TEST_F(MuxBoardRules, DigitalOutputs) {
    AllPorts();
    Image().MuxSensorList.Entry[3].Option = kLogRateNone;  // 0x5303 not delivered
    MuxDigitalOutRecord& out0 = Image().MuxDigitalOut[0];
    out0.Function = kDigitalOutOff;
    out0.MeasId = 0x6305;
    out0.Selection = 2;
    std::memset(out0.Parameters, 0x55, sizeof out0.Parameters);
    Image().MuxDigitalOut[1].Function = 1;
    Image().MuxDigitalOut[1].MeasId = 0x5303;
    Image().MuxDigitalOut[1].Selection = 3;
    Image().MuxDigitalOut[2].Function = 0;
    Image().MuxDigitalOut[2].MeasId = 0x5003;
    Image().MuxDigitalOut[2].Selection = 1;
    PutU16LE(Image().MuxDigitalOut[2].Parameters, 4500);
    board->HardwareInfo.DigitalOutputs = 4;  // the image holds three
    model.Fill(*board, 0);
    const auto& rows = model.DigitalRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Cells[1].Choice, 2);
    EXPECT_EQ(rows[0].Cells[2].Look, MuxCellLook::NoValue);
    EXPECT_EQ(rows[1].Cells[2].Look, MuxCellLook::RangeError);
    EXPECT_EQ(rows[1].Cells[3].Choice, 3);
    EXPECT_EQ(rows[2].Cells[2].Look, MuxCellLook::Editable);
    EXPECT_EQ(rows[2].Cells[4].Text, "4.50 V");
    EXPECT_TRUE(rows[2].Cells[4].Edit);

    // Off to mode 1: the output starts afresh; between 1 and 0 it keeps its settings.
    const std::string& mode1 = model.m_SourceTexts[0];
    EXPECT_TRUE(model.ChooseDigitalCell(*board, 0, 1, mode1));
    EXPECT_EQ(out0.Function, 1);
    EXPECT_EQ(+out0.MeasId, 0x5003);
    EXPECT_EQ(out0.Selection, 0);
    EXPECT_EQ(std::count(std::begin(out0.Parameters), std::end(out0.Parameters), 0), 24);
    EXPECT_TRUE(model.ChooseDigitalCell(*board, 2, 1, mode1));
    EXPECT_EQ(+Image().MuxDigitalOut[2].MeasId, 0x5003);
    EXPECT_EQ(Image().MuxDigitalOut[2].Selection, 1);
    EXPECT_EQ(GetU16LE(Image().MuxDigitalOut[2].Parameters), 4500);
    // Another measurement clears the value; a condition.
    EXPECT_TRUE(model.ChooseDigitalCell(*board, 2, 2, model.m_MeasTexts[9]));
    EXPECT_EQ(+Image().MuxDigitalOut[2].MeasId, 0x6305);
    EXPECT_EQ(GetU16LE(Image().MuxDigitalOut[2].Parameters), 0);
    EXPECT_TRUE(model.ChooseDigitalCell(*board, 1, 3, model.m_ConditionTexts[2]));
    EXPECT_EQ(Image().MuxDigitalOut[1].Selection, 2);

    // Values typed in: one that reads, one that does not.
    model.Fill(*board, 0);
    EXPECT_TRUE(model.EditDigitalValue(*board, 0, "3.3"));
    EXPECT_EQ(GetU16LE(out0.Parameters), 3300);
    EXPECT_FALSE(model.EditDigitalValue(*board, 0, "abc"));
    EXPECT_EQ(GetU16LE(out0.Parameters), 3300);
}

TEST_F(MuxBoardRules, OnlyAReadyCopyWithItsSetupHasRows) {
    AllPorts();
    board->Status = BOARD_WRITING;
    model.Fill(*board, 0);
    EXPECT_TRUE(model.SensorRows().empty());
    board->Status = BOARD_READY;
    board->Valid &= ~MUXBLOCK_HARDWARE;
    model.Fill(*board, 0);
    EXPECT_EQ(model.SensorRows().size(), 13u);
    EXPECT_TRUE(model.DigitalRows().empty());
    // Type 0x3014 uses its own table.
    board->HardwareInfo.DeviceType = 0x3014;
    model.Fill(*board, 0);
    EXPECT_EQ(model.SensorRows().size(), 1u);
}

// An entry made in a cell belongs to its row while a new read shows the rest of that row the same.
TEST_F(MuxBoardRules, ARowShowsTheSameButTheEditedCell) {
    AllPorts();
    Image().MuxDigitalOut[0].Function = 1;
    model.Fill(*board, 0);
    const std::vector<std::string> rate = model.ShownRow(true, 2, 3), variant = model.ShownRow(true, 2, 2);
    const std::vector<std::string> output = model.ShownRow(false, 0, 4);
    ASSERT_EQ(rate.size(), 3u);  // the live column is no part of it
    ASSERT_EQ(output.size(), 4u);
    EXPECT_TRUE(model.ShownRow(true, 13, 3).empty());
    EXPECT_TRUE(model.ShownRow(false, 3, 1).empty());

    Image().MuxSensorList.Entry[2].Option = 0x01;  // another rate: the rate's row still stands
    model.Fill(*board, 0);
    EXPECT_EQ(model.ShownRow(true, 2, 3), rate);
    EXPECT_NE(model.ShownRow(true, 2, 2), variant);
    Image().MuxDigitalOut[0].Function = kDigitalOutOff;  // an output switched off: its row is another
    model.Fill(*board, 0);
    EXPECT_NE(model.ShownRow(false, 0, 4), output);
}

TEST_F(MuxBoardRules, LiveValuesOfLoggedRows) {
    AllPorts();
    Image().MuxSensorList.Entry[1].Option = kLogRateNone;
    Image().MuxSensorList.Count = 2;
    model.Fill(*board, 1);
    uint8_t v[2];
    PutU16LE(v, 4600);
    values.StoreMeasValue(0x5013, v);
    std::string text;
    bool present = false;
    ASSERT_TRUE(model.LiveValue(*board, 0, text, present));
    EXPECT_TRUE(present);
    EXPECT_EQ(text, "4.60 V");
    EXPECT_FALSE(model.LiveValue(*board, 1, text, present));
}

// Only values of several fields may be cut in the live column: the position and the cell lists.
TEST_F(MuxBoardRules, LiveValuesThatMayBeCut) {
    AllPorts();
    model.Fill(*board, 2);
    ASSERT_EQ(model.SensorRows().size(), 13u);
    for (int r = 0; r < 13; ++r) EXPECT_EQ(model.LiveValueMayBeCut(r), r == 12) << r;  // the GPS port
    board->HardwareInfo.DeviceType = 0x3014;
    const uint16_t cellMonitor[4] = {0x5003, 0x7909, 0x7A09, 0x7B09};
    Image().MuxSensorList.Count = 4;
    for (int k = 0; k < 4; ++k) Image().MuxSensorList.Entry[k].MeasId = cellMonitor[k];
    model.Fill(*board, 3);
    ASSERT_EQ(model.SensorRows().size(), 4u);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(model.LiveValueMayBeCut(r), r > 0) << r;
    EXPECT_FALSE(model.LiveValueMayBeCut(4));
}

TEST(MuxBoardEdits, NameRpmAndFirmware) {
    auto setup = std::make_unique<SetupData>(DefSetupdata());
    SetBoardName(*setup, std::string(64, 'n'));
    PrepareBoardData(*setup, MuxPortTable(0x300A));
    EXPECT_EQ(BoardName(*setup), std::string(63, 'n'));
    struct {
        const char* text;
        bool ok;
        uint16_t value;
    } rpm[] = {{"12", true, 12}, {"  7", true, 7}, {"", false, 0}, {"x1", false, 0}, {"99999", true, 34463}};
    for (const auto& c : rpm) {
        uint16_t value = 0;
        EXPECT_EQ(ParseRpmDivider(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(MuxFirmwareText(0x0203, 0x0110, false), "2.03");
    EXPECT_EQ(MuxFirmwareText(0x0203, 0x0110, true), "2.03 (BL:1.16)");
}

TEST(MuxBoardEdits, ColumnWidths) {
    const std::array<int, 5> defaults = {60, 200, 120, 120, 120};
    // The defaults fill the list; none narrower than its heading and texts.
    EXPECT_EQ(SensorColumnWidths(620, {}), defaults);
    EXPECT_EQ(SensorColumnWidths(310, {})[1], 100);
    // The 65 pixels the first column gains come from the others, in proportion to their room.
    EXPECT_EQ(SensorColumnWidths(310, {}, {95, 0, 0, 0, 0}), (std::array<int, 5>{95, 76, 46, 46, 47}));
    // What rounding leaves goes to the last column: the columns end where the list does.
    for (int client : {969, 988, 1364}) {
        const std::array<int, 5> w = SensorColumnWidths(client, {}, {60, 200, 120, 90, 300});
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4], client) << client;
    }
    // Where every column is at its least already, the list scrolls.
    EXPECT_EQ(SensorColumnWidths(100, {}, {50, 50, 50, 50, 50}), (std::array<int, 5>{50, 50, 50, 50, 50}));
    // A text that may be cut gives way before the list scrolls: the others keep their minimum
    // and the live column has the rest, or its least where even that does not fit.
    const std::array<int, 5> needs = {130, 220, 150, 140, 600}, whole = {130, 220, 150, 140, 150};
    EXPECT_EQ(SensorColumnWidths(974, {}, needs, whole), (std::array<int, 5>{130, 220, 150, 140, 334}));
    EXPECT_GE(SensorColumnWidths(1364, {}, needs, whole)[4], 600);  // room enough: whole
    EXPECT_EQ(SensorColumnWidths(700, {}, needs, whole), whole);
    // Several columns give way in proportion to what they may lose, never past their least.
    for (int client : {700, 701, 799}) {
        const std::array<int, 5> w = SensorColumnWidths(client, {}, {100, 200, 100, 100, 300}, {100, 100, 100, 100, 100});
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4], client) << client;
        EXPECT_GE(w[1], 100);
        EXPECT_GE(w[4], 100);
        EXPECT_LE(std::abs((300 - w[4]) - 2 * (200 - w[1])), 2) << client;
    }
    EXPECT_EQ(DigitalColumnWidths({}, {0, 84, 0, 0, 0}), (std::array<int, 5>{80, 84, 200, 80, 120}));
    const std::vector<uint8_t> stored = SensorColumnDetails(1000, {100, 300, 200, 200, 200});
    ASSERT_EQ(stored.size(), 24u);
    EXPECT_EQ(SensorColumnWidths(500, stored), (std::array<int, 5>{50, 150, 100, 100, 100}));
    EXPECT_EQ(SensorColumnWidths(500, stored, {95, 0, 0, 0, 0})[0], 50);  // the user's widths win
    // Another size, or a stored client width of 0: the defaults.
    EXPECT_EQ(SensorColumnWidths(620, std::vector<uint8_t>(stored.begin(), stored.end() - 4)), defaults);
    EXPECT_EQ(SensorColumnWidths(620, SensorColumnDetails(0, {1, 2, 3, 4, 5})), defaults);
    EXPECT_EQ(DigitalColumnWidths({}), (std::array<int, 5>{80, 60, 200, 80, 120}));
    EXPECT_EQ(DigitalColumnWidths(DigitalColumnDetails({20, 30, 40, 50, 60})), (std::array<int, 5>{20, 30, 40, 50, 60}));
    // Damaged values keep a heading to drag in every column, and none wider than a screen.
    EXPECT_EQ(DigitalColumnWidths(DigitalColumnDetails({0, -5, 0x7FFFFFFF, 3, 2000})),
              (std::array<int, 5>{16, 16, 2048, 16, 2000}));
    EXPECT_EQ(SensorColumnWidths(500, SensorColumnDetails(1000, {0, -100, 0x7FFFFFFF, 2, 200})),
              (std::array<int, 5>{16, 16, 2048, 16, 100}));
    EXPECT_EQ(DigitalColumnWidths(DigitalColumnDetails({1, 2, 3, 4})), (std::array<int, 5>{80, 60, 200, 80, 120}));
}

TEST(MuxBoardEdits, RefreshRule) {
    const uint32_t A = BOARD_ABSENT, R = BOARD_READY, Rd = BOARD_READING, W = BOARD_WRITING;
    struct {
        uint32_t link, linkReads, copy, copyReads;
        bool refresh, waitsForEditor;
    } cases[] = {
        {R, 1, A, 0, true, false},   {A, 1, R, 1, true, false},   {R, 1, Rd, 1, true, false},  // a copy taken while reading
        {A, 1, Rd, 1, true, false},  {R, 1, R, 1, false, true},   {W, 1, R, 1, false, false},  // writes after an edit
        {Rd, 1, R, 1, false, false}, {Rd, 1, A, 1, false, false}, {A, 1, A, 1, false, false},
        {R, 2, R, 1, true, true},    // read again: restore defaults, a retried block, a board back
        {Rd, 2, R, 1, false, false}, {W, 2, R, 1, false, false},  {A, 2, A, 1, false, false},
    };
    auto link = std::make_unique<MuxBoardRecord>();
    auto copy = std::make_unique<MuxBoardRecord>();
    for (const auto& c : cases) {
        link->Status = c.link;
        link->ReadCount = c.linkReads;
        copy->Status = c.copy;
        copy->ReadCount = c.copyReads;
        EXPECT_EQ(BoardRefreshes(*link, *copy), c.refresh) << c.link << "/" << c.copy << " " << c.linkReads;
        EXPECT_EQ(RefreshWaitsForEditor(*link, *copy), c.waitsForEditor) << c.link << "/" << c.copy;
    }
    // Edits only into a ready copy that holds the setup read from the board.
    const struct {
        uint32_t status, valid;
        bool editable;
    } copies[] = {
        {R, MUXBLOCK_SETUP | MUXBLOCK_VERSION, true}, {R, MUXBLOCK_SETUP, true},
        {R, MUXBLOCK_VERSION | MUXBLOCK_HARDWARE, false},  // restore defaults: the setup read again
        {Rd, MUXBLOCK_SETUP, false}, {W, MUXBLOCK_SETUP, false}, {A, MUXBLOCK_SETUP, false},
    };
    for (const auto& c : copies) {
        copy->Status = c.status;
        copy->Valid = c.valid;
        EXPECT_EQ(BoardEditable(*copy), c.editable) << c.status << " " << c.valid;
    }
    // The board of before: a type or serial known then must stay; one read only since (its
    // first read failed) names no other board.
    constexpr uint32_t kIds = MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION;
    const MuxBoardIdentity known{0, kIds, 0x300A, 77, true};
    const MuxBoardIdentity serialLate{0, MUXBLOCK_HARDWARE, 0x300A, 0, true};
    const struct {
        MuxBoardIdentity before, now;
        bool same;
    } identities[] = {
        {known, known, true},
        {serialLate, known, true},
        {{0, 0, 0, 0, true}, known, true},
        {known, serialLate, false},
        {known, {0, kIds, 0x300A, 78, true}, false},
        {serialLate, {0, kIds, 0x3014, 77, true}, false},
        {known, {1, kIds, 0x300A, 77, true}, false},
        {known, {0, kIds, 0x300A, 77, false}, false},
    };
    for (size_t k = 0; k < std::size(identities); ++k)
        EXPECT_EQ(SameBoard(identities[k].before, identities[k].now), identities[k].same) << k;
    copy->Status = R;
    copy->Valid = MUXBLOCK_SETUP | MUXBLOCK_HARDWARE;
    copy->HardwareInfo.DeviceType = 0x300A;
    copy->ProductionData.Serial = 77;  // not read: no part of the identity
    const MuxBoardIdentity id = BoardIdentityOf(2, *copy);
    EXPECT_EQ(id.Serial, 0u);
    EXPECT_TRUE(SameBoard(id, BoardIdentityOf(2, *copy)));
    IntervalGate gate(200);
    EXPECT_TRUE(gate.Due(1000));
    EXPECT_FALSE(gate.Due(1100));
    EXPECT_TRUE(gate.Due(1200));
}

}  // namespace
