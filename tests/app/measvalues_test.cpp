/*
 * Tests the app's table of measurement values, which the fixture builds from a key lookup that
 * supplies names, formats and log flags for a few ids. Each test stores raw device bytes through
 * StoreMeasValue, reads rows back with Row(id), and then formats, parses, reads live servo values
 * or forgets values by sender. SetUiDecimalSeparator changes a setting outside the fixture, so
 * every test that changes it sets it back to '.' before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/testapp.h"
#include "platform/bytes.h"
#include "platform/format.h"

namespace {

struct MeasValues : ::testing::Test, AppFixtureBase {
    void SetUp() override {
        // Phrases 20040 to 20043 give the hemisphere letters, 90001 to 90003 the name and formats
        // used through options, and 101011/101012 the texts of state values.
        lang = MakeTestLang(
            "[20040]\n1=N\n[20041]\n1=S\n[20042]\n1=E\n[20043]\n1=W\n"
            "[90001]\n1=Voltage %i\n2=Spannung %i\n"
            "[90002]\n1=%.2f V\n2=%.2f V\n"
            "[90003]\n1=%.4f %s; %.4f %s; %.1f m\n"
            "[101011]\n1=unknown\n[101012]\n1=ready\n");
        StartApp(ReceiverHardware(0xC001, 12, 5, 96));
        // Only these four keys are answered; x500 reaches every instance row 0x5003 to 0x5033, and
        // xEB0 reaches the position value 0xEB0A.
        const std::map<std::string, int> options = {
            {"telemetrie_values_x500_name", 90001}, {"telemetrie_values_x500_format", 90002},
            {"telemetrie_values_x500_log", 1},      {"telemetrie_values_xEB0_format", 90003},
        };
        // The table asks for each key it knows; a false return means the lookup has no entry for
        // that key.
        app.BuildMeasValueTable([&](const std::string& key, int& value) {
            auto it = options.find(key);
            if (it == options.end()) return false;
            value = it->second;
            return true;
        });
    }
    // The list is copied into a vector so that StoreMeasValue gets a pointer and a length.
    void Store(uint16_t id, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> v(bytes);
        app.StoreMeasValue(id, v.data(), v.size());
    }
};

}  // namespace

TEST_F(MeasValues, RowsInstancesAndNames) {
    // The ids differ only in the instance nibble, and the options reach all four, so each gets
    // phrase 90001 and Log 1.
    for (uint16_t id : {0x5003, 0x5013, 0x5023, 0x5033}) {
        const MeasValueRow* row = app.Row(id);
        EXPECT_EQ(row->MEASID, id);
        EXPECT_NE(row->Value, nullptr);
        EXPECT_EQ(row->NamePhrase, 90001u);
        EXPECT_EQ(row->Log, 1u);
    }
    // Rows next to each other get slots in the shared buffer two bytes apart.
    EXPECT_EQ(app.Row(0xE802)->Value + 2, app.Row(0xE812)->Value);  // slots follow one another
    std::string name;
    // The name phrase's %i takes the instance plus one: nibble 2 in 0x5023 gives "Voltage 3".
    app.GetMeasValueName(0x5023, name);
    EXPECT_EQ(name, "Voltage 3");
}

TEST_F(MeasValues, StoringAndFormatting) {
    std::string text;
    // 0xFFFF is the no-value pattern: no text is produced and the call returns false.
    Store(0x5003, {0xFF, 0xFF});
    EXPECT_FALSE(app.GetMeasValueText(0x5003, text));
    EXPECT_EQ(text, "");
    // Little-endian 0x11F8 = 4600 is shown at a scale of 1/1000 through "%.2f V", which gives
    // 4.60.
    Store(0x5003, {0xF8, 0x11});  // 4600
    EXPECT_TRUE(app.GetMeasValueText(0x5003, text));
    EXPECT_EQ(text, "4.60 V");
    EXPECT_DOUBLE_EQ(app.GetMeasValueAsDouble(0x5003, app.Row(0x5003)->Value), 4.6);

    // The first byte is the cell count of 3, the next two hold 0x2D1E = 11550 mV for the total,
    // and the packed cell values of 385 each appear as 3.85 V.
    const uint8_t cells[24] = {3, 0x1E, 0x2D, 0x18, 0x11, 0x81, 0x18, 0x10};  // 11550 mV; 385, 385, 385
    std::string shown;
    app.FormatMeasValue(0x7929, cells, shown);
    EXPECT_EQ(shown, "11.55 V;   1:  3.85 V;   2:  3.85 V;   3:  3.85 V");

    uint8_t position[14] = {};
    app.FormatMeasValue(0xEB0A, position, shown);
    EXPECT_EQ(shown, "   ---   ");
    // The units are 1/6,000,000 degree: -300000000 gives 50 degrees with S for the negative sign,
    // and 60000000 gives 10 degrees E.
    const int32_t lat = -300000000, lon = 60000000;
    std::memcpy(position, &lat, 4);
    std::memcpy(position + 4, &lon, 4);
    position[9] = 0x80;
    position[10] = 100;  // 10.0 m
    app.FormatMeasValue(0xEB0A, position, shown);
    // With a point as the decimal mark, the fields appear separated by ", " and not by the "; " of
    // phrase 90003.
    EXPECT_EQ(shown, "50.0000 S, 10.0000 E, 10.0 m");
    // A German user's coordinates take the decimal comma of every other value; the fields then
    // stay apart by the phrase's ";".
    SetUiDecimalSeparator(',');
    app.FormatMeasValue(0xEB0A, position, shown);
    EXPECT_EQ(shown, "50,0000 S; 10,0000 E; 10,0 m");
    // This puts the shared separator back so that later tests format with a point.
    SetUiDecimalSeparator('.');

    EXPECT_DOUBLE_EQ(app.GetMeasValueAsDouble(0xEB04, position), 0.0);
    // The state is read one bit up: 0x02 gives 1, the phrase after 101011, so "ready"; 0x0E gives
    // 7, which has no phrase and is shown with its number.
    const uint8_t state[2] = {0x02, 0};
    // The state text is given only once the row is marked present.
    app.Row(0xE203)->Present = 1;
    app.FormatMeasValue(0xE203, state, shown);
    EXPECT_EQ(shown, "ready");
    const uint8_t badState[2] = {0x0E, 0};
    app.FormatMeasValue(0xE203, badState, shown);
    EXPECT_EQ(shown, "??? (7)");
}

TEST_F(MeasValues, SplitValuesAndBufferBounds) {
    // A value whose type is longer than its row's slot runs into the neighbouring slots...
    Store(0xE80B, {1, 0, 2, 0, 0, 0xF8, 4, 0, 5, 0});
    // The ten bytes stored for 0xE80B run on through the following slots, so the last two, 5 and
    // 0, land in the slot of 0xE842.
    EXPECT_EQ(GetU16LE(app.Row(0xE842)->Value), 5);
    // ...but never past the shared buffer, whatever type a device names.
    MeasValueRow& last = app.m_MeasValues[0xFFF];
    // Row 0xFFF, the row of id 0xFFF9, is pointed at the very last byte of the buffer; the 24-byte
    // store must not write past it.
    last.Value = app.m_pMeasValueBuffer.get() + kMeasBufferSize - 1;
    const uint8_t big[24] = {};
    app.StoreMeasValue(0xFFF9, big, sizeof big);
    // The row is reset so that no later use sees a pointer to the buffer's end.
    last = MeasValueRow{};
}

TEST_F(MeasValues, ParsingUserInput) {
    struct Case {
        uint16_t id;
        const char* text;
        char separator;
        bool ok;
        std::vector<uint8_t> stored;
    };
    // The 0x5003 values are stored in thousandths: "4.6" gives 4600 = 0x11F8 and "4,5" gives 4500
    // = 0x1194. 0x5502 uses tenths, signed: -3276.8 gives -32768 = 0x8000. 0xEE00 is one signed
    // byte, -128 to 127. 0x7D01 takes three bits, and "1 0 1" gives 5.
    const Case cases[] = {
        {0x5003, "4.6", '.', true, {0xF8, 0x11}},
        {0x5003, "4.6009", '.', true, {0xF8, 0x11}},  // truncated toward zero
        {0x5003, "4,5", ',', true, {0x94, 0x11}},
        {0x5003, "4.5", ',', true, {0x94, 0x11}},  // the point is taken as the separator
        {0x5003, "4.500", ',', false, {}},         // but before three digits it groups thousands
        {0x5003, "4.500", '.', true, {0x94, 0x11}},
        {0x5003, "4,50 V", ',', true, {0x94, 0x11}},  // shown with its unit, edited in place
        {0x5003, "4,5", '.', false, {}},    // a comma where the mark is a point: not 4
        {0x5003, "1.234,5", ',', false, {}},
        {0x5003, "4,5,3", ',', false, {}},
        {0x5003, "4,5 A", ',', false, {}},
        {0x5003, "", ',', false, {}},
        {0x4003, "4.6", '.', false, {}},
        {0x5003, "70", '.', false, {}},     // 70000 does not fit 16 bits
        {0x5502, "-3276.8", '.', true, {0x00, 0x80}},
        {0x5502, "-3276.9", '.', false, {}},
        {0xEE00, "-128", '.', true, {0x80}},
        {0xEE00, "200", '.', false, {}},
        {0x7D01, "1 0 1", '.', true, {5}},
        {0x7D01, "1 0", '.', false, {}},
        {0x7C01, "3", '.', true, {1}},
        {0x5003, "abc", '.', false, {}},
    };
    for (const Case& c : cases) {
        SetUiDecimalSeparator(c.separator);
        std::string text = c.text;
        // The buffer is prefilled with 0xAA so that a rejected parse can be seen to leave it
        // untouched.
        uint8_t value[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(app.ParseMeasValue(c.id, text, value), c.ok) << c.text;
        for (size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(value[i], c.stored[i]) << c.text << " byte " << i;
        if (!c.ok) {
            EXPECT_EQ(value[0], 0xAA) << c.text;
        }
    }
    SetUiDecimalSeparator('.');
}

TEST_F(MeasValues, LiveValues) {
    uint8_t servos[24];
    // The buffer first gets the no-value pattern of this id, and then the first three bytes hold
    // two 12-bit values: 0xFFF, which is -1, and 0x800, which is -2048.
    FillMeasNoValue(0xF50E, servos);
    servos[0] = 0xFF;
    servos[1] = 0xF8;
    servos[2] = 0x00;
    app.StoreMeasValue(0xF50E, servos, sizeof servos);
    EXPECT_EQ(app.GetLiveServoValue(0), -1);
    EXPECT_EQ(app.GetLiveServoValue(1), -2048);
    // Servo 17 is value 1 of 0xF40E, and it reads 0 while that value has never been stored.
    EXPECT_EQ(app.GetLiveServoValue(17), 0);  // 0xF40E not present
    uint8_t other[24] = {};
    other[1] = 0x00;
    other[2] = 0x07;  // value 1 = 7
    app.StoreMeasValue(0xF40E, other, sizeof other);
    EXPECT_EQ(app.GetLiveServoValue(17), 7);
    // An index beyond every bank, and a gyro value that was never stored, both read 0.
    EXPECT_EQ(app.GetLiveServoValue(99), 0);
    EXPECT_EQ(app.GetLiveGyroValue(1, 9), 0);
}

// Each id maps to one sender bit; for the MUX boards the instance nibble picks the board, so
// 0x7B39 goes to board 3.
TEST(MeasSenders, EachValueBelongsToTheDeviceThatSendsIt) {
    struct Case {
        uint16_t id;
        uint32_t sender;
    };
    const Case cases[] = {
        // The transmitter: the fixed live record's values, its status and the channels it uses.
        {0xE905, MEAS_SENDER_TX}, {0xF005, MEAS_SENDER_TX}, {0xF101, MEAS_SENDER_TX}, {0xEE00, MEAS_SENDER_TX},
        {0xFE03, MEAS_SENDER_TX}, {0xE603, MEAS_SENDER_TX}, {0xF800, MEAS_SENDER_TX}, {0xF810, MEAS_SENDER_TX},
        {0xFA01, MEAS_SENDER_TX}, {0xFA11, MEAS_SENDER_TX}, {0xEC01, MEAS_SENDER_TX}, {0xED01, MEAS_SENDER_TX},
        // The receiver: its own values, the Climbsense and sensor unit, GPS, gyros and outputs.
        {0xEA05, MEAS_SENDER_RX}, {0xEF00, MEAS_SENDER_RX}, {0xF205, MEAS_SENDER_RX}, {0xF301, MEAS_SENDER_RX},
        {0xF900, MEAS_SENDER_RX}, {0xF910, MEAS_SENDER_RX}, {0xFB11, MEAS_SENDER_RX}, {0xFF13, MEAS_SENDER_RX},
        {0xFD03, MEAS_SENDER_RX}, {0xE703, MEAS_SENDER_RX}, {0xE203, MEAS_SENDER_RX}, {0xE501, MEAS_SENDER_RX},
        {0x4003, MEAS_SENDER_RX}, {0x4013, MEAS_SENDER_RX}, {0x4603, MEAS_SENDER_RX}, {0xEB0C, MEAS_SENDER_RX},
        {0xEB61, MEAS_SENDER_RX}, {0xDF04, MEAS_SENDER_RX}, {0xE80B, MEAS_SENDER_RX}, {0xE842, MEAS_SENDER_RX},
        {0xF50E, MEAS_SENDER_RX}, {0xF40E, MEAS_SENDER_RX}, {0xF60D, MEAS_SENDER_RX}, {0xF70D, MEAS_SENDER_RX},
        // The MUX boards: the board of the instance nibble.
        {0x5003, MeasSenderOfBoard(0)}, {0x5013, MeasSenderOfBoard(1)}, {0x7E22, MeasSenderOfBoard(2)},
        {0x7B39, MeasSenderOfBoard(3)}, {0x6305, MeasSenderOfBoard(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(MeasValueSender(c.id), c.sender) << std::hex << c.id;
}

TEST_F(MeasValues, AnEndedConnectionTakesOnlyItsSendersValues) {
    const uint16_t ids[] = {0xFE03, 0xF810, 0xFF03, 0x4502, 0xEB14, 0x5003, 0x5013};
    auto present = [&] {
        std::vector<bool> flags;
        for (uint16_t id : ids) flags.push_back(app.Row(id)->Present != 0);
        return flags;
    };
    // Every id is marked present first so that the present() lambda shows which ones each forget
    // clears.
    for (uint16_t id : ids) app.SetMeasValuePresent(id, true);
    // An empty sender mask clears nothing and returns false.
    EXPECT_FALSE(app.ForgetValues(0));
    // This clears the receiver's ids and board 1's 0x5013, but keeps the transmitter's 0xFE03 and
    // 0xF810 and board 0's 0x5003; the call returns true because something was cleared.
    EXPECT_TRUE(app.ForgetValues(MEAS_SENDER_RX | MeasSenderOfBoard(1)));
    EXPECT_EQ(present(), (std::vector<bool>{true, true, false, false, false, true, false}));
    EXPECT_FALSE(app.ForgetValues(MEAS_SENDER_RX));  // nothing of it is left
    // kMeasSenderAllMux covers every board, so the transmitter and all boards together clear what
    // is left.
    EXPECT_TRUE(app.ForgetValues(MEAS_SENDER_TX | kMeasSenderAllMux));
    EXPECT_EQ(present(), std::vector<bool>(std::size(ids), false));
    // A value received, then reported absent, is still one of the connection; once the
    // connection ends nothing of it is kept for a page to show.
    Store(0x5003, {0xF8, 0x11});
    // The no-value pattern clears Present but leaves Received set.
    Store(0x5003, {0xFF, 0xFF});
    EXPECT_FALSE(app.Row(0x5003)->Present);
    EXPECT_TRUE(app.Row(0x5003)->Received);
    EXPECT_TRUE(app.ForgetValues(MeasSenderOfBoard(0)));
    EXPECT_FALSE(app.Row(0x5003)->Received);
    Store(0x5013, {0xF8, 0x11});
    app.ForgetValues(MeasSenderOfBoard(1));
    // A forgotten value's bytes go back to the no-value pattern 0xFFFF and do not keep the last
    // 4600.
    EXPECT_EQ(GetU16LE(app.Row(0x5013)->Value), 0xFFFF);
    // Board 0 was already forgotten above, so there is nothing left to clear.
    EXPECT_FALSE(app.ForgetValues(MeasSenderOfBoard(0)));
}
