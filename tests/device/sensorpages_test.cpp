// The sensor list and the Climbsense settings as the two pages read and edit them.
#include <gtest/gtest.h>

#include "pages/device/sensorpages.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "setup/defaultsetup.h"

namespace {

struct DecimalSeparator {
    explicit DecimalSeparator(char c) { SetUiDecimalSeparator(c); }
    ~DecimalSeparator() { SetUiDecimalSeparator('.'); }
};

std::string PhraseNumber(int id) { return std::to_string(id); }

}  // namespace

TEST(SensorList, DefaultsShowInTheirUnits) {
    const SensorConfigRecord c = DefSetupdata().SensorConfig;
    EXPECT_EQ(GetSensorChoice(c, 0, 1), 1);
    EXPECT_EQ(GetSensorChoice(c, 1, 1), 0);
    EXPECT_EQ(GetSensorChoice(c, 5, 2), 1);
    struct Case {
        int row, column;
        const char* text;
    } cases[] = {{0, 5, "20"}, {0, 7, "180"}, {1, 5, "50"}, {1, 7, "2500"}, {3, 7, "2500"}};
    for (const Case& k : cases) {
        uint16_t raw = 0;
        ASSERT_TRUE(GetSensorLimit(c, k.row, k.column, raw)) << k.row << "," << k.column;
        EXPECT_EQ(SensorLimitText(c, k.row, raw), k.text) << k.row << "," << k.column;
    }
}

TEST(SensorList, CellsAndTheirFlagBits) {
    // Check-box bit per row and column; -1 where the cell is no check box.
    const int bits[kSensorRows][kSensorColumns] = {
        {-1, -1, 3, -1, 4, -1, 5, -1},  {-1, -1, 6, -1, 7, -1, 8, -1},   {-1, -1, 9, -1, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1, -1, 10, -1}, {-1, -1, 11, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1},
    };
    for (int r = 0; r < kSensorRows; ++r)
        for (int c = 0; c < kSensorColumns; ++c) EXPECT_EQ(SensorCheckBit(r, c), bits[r][c]) << r << "," << c;

    EXPECT_EQ(SensorCellKind(3, 3), SensorCell::Inactive);
    EXPECT_EQ(SensorCellKind(3, 5), SensorCell::Inactive);
    EXPECT_EQ(SensorCellKind(3, 7), SensorCell::Limit);
    EXPECT_EQ(SensorCellKind(4, 1), SensorCell::Text);
    EXPECT_EQ(SensorCellKind(5, 2), SensorCell::Combo);
    EXPECT_EQ(SensorCellKind(2, 5), SensorCell::Inactive);

    // Choices land in their own bits and leave the others alone.
    SensorConfigRecord c{};
    c.Flags = 0xFFFFFFFFu;
    SetSensorChoice(c, 0, 1, 2);
    SetSensorChoice(c, 1, 1, 0);
    SetSensorChoice(c, 2, 1, 1);
    SetSensorChoice(c, 3, 1, 2);
    SetSensorChoice(c, 5, 2, 0);
    EXPECT_EQ(c.Flags, 0xFFFFFFFFu & ~(0x5u | (0x3u << 13) | (0x2u << 15) | (0x1u << 17) | (1u << 12)));
    SetSensorChoice(c, 1, 1, 4);  // does not fit two bits
    EXPECT_EQ(GetSensorChoice(c, 1, 1), 0);
}

TEST(SensorList, LimitsAndNumbersAsTyped) {
    DecimalSeparator comma(',');
    SensorConfigRecord c = DefSetupdata().SensorConfig;
    struct Case {
        uint32_t flags;  // units of rows 0 and 1
        int row, column;
        const char* typed;
        int raw;          // -1: not read, -2: out of range; nothing changes
        const char* shown;
    } cases[] = {
        {0x0000, 0, 5, "12,5", 242, "12,5"},
        {0x0000, 0, 5, "12.5", 242, "12,5"},  // a point is a decimal mark too
        {0x0000, 0, 5, ",5", -1, nullptr},
        {0x0000, 0, 5, "1.234,5", -1, nullptr},
        {0x0000, 0, 7, "12,5,3", -1, nullptr},
        {0x0000, 0, 7, "12,5 km/h", -1, nullptr},
        {0x0001, 0, 7, "20,4", 110, "20"},  // the fraction counts where the unit shows none
        {0x0005, 0, 5, "77,5", -1, nullptr},  // a raw value has no fraction
        {0x0001, 0, 7, "20", 108, "20"},
        {0x2000, 1, 5, "100", 305, "100"},
        {0x0000, 1, 7, "010", 100, "10"},
        // Beyond what the raw field holds: refused, not stored as another limit.
        {0x0000, 0, 7, "3377,6", 65535, "3377,6"},
        {0x0000, 0, 7, "3377,7", -2, nullptr},
        {0x0000, 0, 7, "-0,5", -2, nullptr},
        {0x0000, 0, 7, "-0.5", -2, nullptr},
        {0x0000, 0, 7, "0", 0, "0,1"},
        {0x0000, 1, 5, "6553", 65530, "6553"},
        {0x0000, 1, 5, "7000", -2, nullptr},
        {0x0000, 1, 7, "-5", -2, nullptr},
        {0x0000, 1, 7, "99999999999999999999999", -2, nullptr},
        {0x4000, 1, 5, "65536", -2, nullptr},
        {0x0000, 3, 7, "abc", -1, nullptr},
        {0x4000, 1, 5, "1234", 1234, "1234"},  // a unit without a factor takes the raw value
        {0x0005, 0, 5, "77", 77, "77"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        c.Flags = k.flags;
        c.Row0Limit1 = c.Row0Limit2 = c.Row1Limit1 = c.Row1Limit2 = c.Row3Limit2 = 4321;
        TypedNumber read = TypedNumber::Taken;
        EXPECT_EQ(SetSensorLimitText(c, k.row, k.column, k.typed, &read), k.raw >= 0);
        EXPECT_EQ(read == TypedNumber::Taken, k.raw >= 0);
        if (k.raw == -2) {
            EXPECT_EQ(read, TypedNumber::OutOfRange);
        }
        uint16_t raw = 0;
        ASSERT_TRUE(GetSensorLimit(c, k.row, k.column, raw));
        EXPECT_EQ(raw, k.raw >= 0 ? k.raw : 4321);
        if (k.shown) {
            EXPECT_EQ(SensorLimitText(c, k.row, raw), k.shown);
        }
    }
    // The same raw value in row 1's other unit.
    c.Flags = 0;
    EXPECT_EQ(SensorLimitText(c, 1, 305), "31");
    EXPECT_FALSE(SetSensorLimitText(c, 2, 5, "10"));

    // Below 10 the sensor takes 10, and says so; above 255 the field would hold another number.
    struct Number {
        const char* typed;
        int number;
        TypedNumber read;
        bool limited;
    } numbers[] = {{"5", 10, TypedNumber::Taken, true},         {"010", 10, TypedNumber::Taken, false},
                   {"-7", 10, TypedNumber::Taken, true},        {"42", 42, TypedNumber::Taken, false},
                   {"255", 255, TypedNumber::Taken, false},     {"256", 60, TypedNumber::OutOfRange, false},
                   {"300", 60, TypedNumber::OutOfRange, false}, {"x", 60, TypedNumber::NotANumber, false},
                   {"42,0", 42, TypedNumber::Taken, false},     {"42,5", 60, TypedNumber::NotWhole, false},
                   {"42.5", 60, TypedNumber::NotWhole, false},  {"", 60, TypedNumber::NotANumber, false}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.typed);
        c.Row2Number = 60;
        TypedNumber read = TypedNumber::Taken;
        bool limited = !n.limited;
        SetSensorNumberText(c, 2, n.typed, &read, &limited);
        EXPECT_EQ(c.Row2Number, n.number);
        EXPECT_EQ(read, n.read);
        EXPECT_EQ(limited, n.limited);
    }
    EXPECT_FALSE(SetSensorNumberText(c, 3, "20"));
}

TEST(SensorList, ChoicesAndHeaderWidths) {
    EXPECT_EQ(SplitChoices("m/s;;km/h;"), (std::vector<std::string>{"m/s", "km/h"}));
    EXPECT_TRUE(SplitChoices("").empty());

    std::vector<uint8_t> stored(32);
    for (int c = 0; c < 8; ++c) stored[4 * c] = uint8_t(50 + c);
    const auto widths = SensorHeaderWidths(stored, {130, 0, 0, 0, 0, 0, 0, 0});  // the user's widths win
    EXPECT_EQ(widths[0], 50);
    EXPECT_EQ(widths[7], 57);
    stored.resize(28);  // seven words: the defaults
    const auto defaults = SensorHeaderWidths(stored);
    EXPECT_EQ(defaults[0], 150);
    EXPECT_EQ(defaults[7], 120);
    // A default narrower than its heading grows to it.
    EXPECT_EQ(SensorHeaderWidths(stored, {0, 0, 0, 0, 0, 0, 0, 135})[7], 135);

    // Damaged words: every column keeps a heading to drag, none pushes the others out of sight.
    const struct {
        uint32_t word;
        int width;
    } damaged[] = {{0x7FFFFFFF, 2048}, {0xFFFFFFFF, 16}, {0x80000000, 16}, {0, 16}, {3, 16}, {2048, 2048}, {2049, 2048}};
    for (const auto& d : damaged) {
        std::vector<uint8_t> words(32);
        for (int c = 0; c < 8; ++c) PutU32LE(words.data() + 4 * c, d.word);
        EXPECT_EQ(SensorHeaderWidths(words), (std::array<int, 8>{d.width, d.width, d.width, d.width, d.width, d.width,
                                                                 d.width, d.width}))
            << std::hex << d.word;
    }
}

// Ticks stand at least 5 pixels apart: every position where there is room, else every 2nd,
// 5th, 10th, ... position, with the maximum's own tick apart from the last; the motor-battery
// alarm (445 steps) and the capacity alarm (198) on a handle's travel of 160 pixels among them.
TEST(Climbsense, TicksKeepAReadableInterval) {
    const struct {
        int steps, span, interval;
    } cases[] = {
        {11, 160, 1}, {94, 160, 5}, {198, 160, 10}, {60, 160, 2},
        // Every 2nd of 55 or 20th of 445 would leave the maximum's tick too near the last.
        {55, 160, 5}, {445, 160, 50}, {445, 400, 50}, {445, 2000, 5},
        {445, 0, 445}, {1, 160, 1}, {0, 160, 1}, {3, 10, 3}, {12, 10, 12}, {12, 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.steps << " steps over " << c.span);
        const int interval = ReadableTickInterval(c.steps, c.span);
        EXPECT_EQ(interval, c.interval);
        if (interval >= c.steps) continue;
        EXPECT_GE(c.span * interval, kMinTickSpacing * c.steps);
        const int rest = c.steps % interval;
        if (rest != 0) {
            EXPECT_GE(c.span * rest, kMinTickSpacing * c.steps);
        }
    }
}

TEST(Climbsense, SlidersAtTheDefaultsAndMoved) {
    ClimbsenseConfigRecord c = DefSetupdata().ClimbsenseConfig;
    const int positions[kClimbsenseSliders] = {6, 2, 4, 47, 20, 14, 75, 3, 40, 80, 5};
    for (int i = 0; i < kClimbsenseSliders; ++i) {
        EXPECT_EQ(ClimbsenseSliderPosition(c, i), positions[i]) << i;
        const ClimbsenseSliderDef& s = ClimbsenseSlider(i);
        EXPECT_GE(positions[i], s.min);
        EXPECT_LE(positions[i], s.max);
        // Every position within the range stores a value that gives the same position back.
        ClimbsenseConfigRecord moved = c;
        for (int p = s.min; p <= s.max; ++p) {
            SetClimbsenseSliderPosition(moved, i, p);
            EXPECT_EQ(ClimbsenseSliderPosition(moved, i), p) << i;
        }
    }
    EXPECT_EQ(ClimbsenseValueText(c, 3, "%.1lf V"), "4.7 V");
    SetClimbsenseSliderPosition(c, 4, 5);
    EXPECT_EQ(c.SinkThreshold, -15);
    EXPECT_EQ(ClimbsenseValueText(c, 4, "%.1lf m/s"), "-1.5 m/s");
    SetClimbsenseSliderPosition(c, 8, 40);
    EXPECT_EQ(c.MotorBattCap, 4000);
    SetClimbsenseSliderPosition(c, 5, 25);
    EXPECT_EQ(c.TempAlarm, 125);
    EXPECT_EQ(ClimbsenseValueText(c, 5, "%.0lf"), "125");
}

TEST(Climbsense, FlagFieldsCountAndMode) {
    const uint32_t flags = DefSetupdata().ClimbsenseConfig.Flags;
    EXPECT_EQ(GetFlagField(flags, kVarioSound), 1u);
    EXPECT_EQ(GetFlagField(flags, kCurrSensorType), 1u);
    EXPECT_EQ(GetFlagField(flags, kNoTempAlarm), 1u);
    EXPECT_EQ(GetFlagField(flags, kNoMotBattAlarm), 1u);
    EXPECT_EQ(GetFlagField(flags, kNoMotorBattCapAlm), 1u);
    EXPECT_EQ(GetFlagField(flags, kNoIntervalIntegral), 0u);
    EXPECT_EQ(SetFlagField(flags, kCurrSensorType, 2), (flags & ~(0xFu << 19)) | (2u << 19));
    EXPECT_EQ(SetFlagField(0, kSpeed, 9), 1u << 1);  // a value beyond the field keeps its bits

    EXPECT_EQ(IntegralCountAfterTick(0, true), 3);
    EXPECT_EQ(IntegralCountAfterTick(7, true), 7);
    EXPECT_EQ(IntegralCountAfterTick(7, false), 0);
    struct Typed {
        const char* text;
        int count;
        bool limited;  // beyond 0..10: the count says which number it took
    } typed[] = {{"25", 10, true}, {"-4", 0, true}, {"6", 6, false}, {"10", 10, false}, {"0", 0, false},
                 {"", 0, false}, {"  ", 0, false}, {"99999999999999999999999", 10, true}, {"4,0", 4, false},
                 {"x", -1, false}, {"2,5", -1, false}, {"2.5", -1, false}, {"1.234,5", -1, false}};
    {
        DecimalSeparator comma(',');
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.text);
            uint8_t count = 7;
            bool limited = !t.limited;
            const TypedNumber read = IntegralCountFromText(t.text, count, &limited);
            EXPECT_EQ(read == TypedNumber::Taken, t.count >= 0);
            EXPECT_EQ(count, t.count >= 0 ? t.count : 7);  // a text not taken keeps the count
            EXPECT_EQ(limited, t.limited);
        }
    }

    EXPECT_EQ(ClimbsenseMode(0x0006), 3);
    EXPECT_EQ(ClimbsenseModeText(ClimbsenseMode(0x0006), PhraseNumber), "101014");
    EXPECT_EQ(ClimbsenseModeText(ClimbsenseMode(0x0010), PhraseNumber), "??? (0)");
    EXPECT_EQ(ClimbsenseModeText(ClimbsenseMode(0x000E), PhraseNumber), "??? (7)");
}

TEST(Climbsense, LiveNumbers) {
    const uint8_t minus200[] = {0x38, 0xFF, 0xFF, 0xFF};
    EXPECT_DOUBLE_EQ(ClimbsenseLiveNumber(LiveConv::S16x005, minus200), -1.0);
    EXPECT_DOUBLE_EQ(ClimbsenseLiveNumber(LiveConv::S32Div10, minus200), -20.0);
    EXPECT_DOUBLE_EQ(ClimbsenseLiveNumber(LiveConv::U16Div10, minus200), 6533.6);
    EXPECT_DOUBLE_EQ(ClimbsenseLiveNumber(LiveConv::U16Div1000, minus200), 65.336);
    EXPECT_DOUBLE_EQ(ClimbsenseLiveNumber(LiveConv::S16, minus200), -200.0);
    EXPECT_EQ(ClimbsenseLive(0).measId, 0xE203);
    EXPECT_EQ(ClimbsenseLive(8).phrase, 101091);
}
