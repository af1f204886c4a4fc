/*
 * Checks the window-free helpers behind the servo setup dialogs. These are the acceleration-gain
 * conversions between slider position, gain and text, and the clamping of gains to preset limits.
 * They also cover the note naming gains held beyond those limits, and preset listing and matching.
 * The rest are the voltage bank layout and mask, the copying of a servo record within the image,
 * and the mapping of sum-signal choices to records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "app/programoptions.h"
#include "pages/servo/servosetupdialogsmodel.h"
#include "platform/format.h"
#include "setup/setupdata.h"

using namespace ServoSetup;

TEST(GyroConversions, SliderGainAndText) {
    // Position 1 gives 52429 and position 10 a tenth of it, 5243. Positions of 0 and below, and
    // far past the slider's reach, all give the least gain, 256.
    struct Case { int position; uint16_t gain; } cases[] = {{10, 5243}, {1, 52429}, {0, 256}, {-5, 256}, {100000, 256}};
    for (const auto& c : cases) EXPECT_EQ(AccGainFromSlider(c.position), c.gain) << c.position;
    EXPECT_EQ(AccGainText(5243), "0.10");
    EXPECT_EQ(SliderFromAccGain(5243), 10);
    // A zero or tiny gain from a device is shown as 256, with no division by zero.
    EXPECT_EQ(SliderFromAccGain(0), SliderFromAccGain(256));
    EXPECT_EQ(AccGainText(0), AccGainText(256));
    // The separator is put back to '.' so later tests format as before.
    SetUiDecimalSeparator(',');
    EXPECT_EQ(AccGainText(5243), "0,10");
    SetUiDecimalSeparator('.');
}

TEST(GyroConversions, HugeLimitsStayInRange) {
    int low = 0, high = 0;
    // Limits far outside int range saturate to INT_MIN and INT_MAX instead of overflowing.
    SliderRange(GyroTimeLimitPair{-1e30, 1e30}, low, high);
    EXPECT_EQ(low, INT_MIN);
    EXPECT_EQ(high, INT_MAX);
    // Times in seconds map to slider steps of 0.01 s: 0.01 gives 1 and 2.0 gives 200.
    SliderRange(GyroTimeLimitPair{0.01, 2.0}, low, high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 200);
}

TEST(GyroClamps, EachGainToItsPair) {
    GyroPresetLimits limits;
    limits.Kp = {0, 512};
    limits.Ki = {0, 100};
    limits.Kd = {10, 20};
    // Kp high 600 drops to 512, Ki low 300 to 100, Ki high −4 rises to 0 and Kd low 0 to 10. Kd
    // high 15 is inside and stays. The acceleration gains are not clamped.
    GyroSettings r{300, 600, 300, -4, 0, 15, 1000, 1000};
    ClampGyroRecord(r, limits);
    EXPECT_EQ(r.KpLow, 300);
    EXPECT_EQ(r.KpHigh, 512);
    EXPECT_EQ(r.KiLow, 100);
    EXPECT_EQ(r.KiHigh, 0);
    EXPECT_EQ(r.KdLow, 10);
    EXPECT_EQ(r.KdHigh, 15);
    EXPECT_EQ(r.AccGain, 1000);
}

// Gains held beyond their limits are named with the value held, above and below apart, each
// one unbroken by a wrap; a gain the user changed is no longer held.
TEST(GyroClamps, NoteOfGainsHeldBeyond) {
    GyroPresetLimits limits;
    limits.Kd = {10, 20};
    // The texts are the above and below headings, the per-gain format (name, end label, value),
    // the gain names, the labels of the two ends and the acceleration time's name.
    const HeldGainTexts texts{"more: %s", "less: %s", "%s (%s) %d", {"Kp", "Ki", "Kd"}, {"0 %", "100 %"}, "time"};
    // Every gain here sits inside its limits or on one of them, so it yields no note.
    const GyroSettings inside{0, 512, 0, 512, 10, 20, 1000, 1000};
    struct Case {
        const char* name;
        GyroSettings held;
        unsigned touched;
        const char* note;
    } cases[] = {
        {"all inside, at the limits", inside, 0, ""},
        {"one above", {0, 1000, 0, 512, 10, 20, 0, 0}, 0, "more: Kp_(100_%)_1000"},
        {"above and below", {0, 1000, 0, 513, 9, -5, 0, 0}, 0,
         "more: Kp_(100_%)_1000, Ki_(100_%)_513\nless: Kd_(0_%)_9, Kd_(100_%)_-5"},
        {"the one above changed by the user", {0, 1000, 0, 512, 9, 20, 0, 0}, 1u << 3, "less: Kd_(0_%)_9"},
        {"all changed", {0, 1000, 0, 513, 9, -5, 0, 0}, 0x3F, ""},
        // The slider reaches 0.01 to 2.00 s; the least gain, 256, is 2.05 s.
        {"acceleration time within reach", {0, 512, 0, 512, 10, 20, 2622, 2622}, 0, ""},
        {"acceleration time beyond reach", {0, 512, 0, 512, 10, 20, 256, 256}, 0, "more: time_2.05"},
        {"acceleration gain below the least", {0, 1000, 0, 512, 10, 20, 100, 100}, 0, "more: Kp_(100_%)_1000, time_5.24"},
        {"acceleration changed by the user", {0, 512, 0, 512, 10, 20, 100, 100}, 1u << 6, ""},
    };
    for (const Case& c : cases) {
        std::string note = c.note;  // "_": a no-break space, where a wrapped line may not end
        for (size_t at = note.find('_'); at != std::string::npos; at = note.find('_', at)) note.replace(at, 1, kNoBreakSpace);
        EXPECT_EQ(HeldGainsNote(c.held, limits, c.touched, texts), note) << c.name;
    }
}

TEST(GyroPresets, GapsAndMatching) {
    GyroPreset presets[32];
    for (int n : {0, 1, 3}) {
        presets[n].Valid = 1;
        presets[n].Settings = GyroSettings{n, n, n, n, n, n, 1000, 1000};
    }
    const auto items = ValidPresets(presets, 32);
    ASSERT_EQ(items, (std::vector<int>{0, 1, 3}));
    // The match is a position in `items`, not a preset number: preset 3 is item 2.
    EXPECT_EQ(MatchPreset(presets[3].Settings, items, presets), 2);
    GyroSettings own{3, 3, 3, 3, 3, 3, 1000, 999};  // one byte apart
    // Matching compares the whole record, so a difference in the last field alone gives −1.
    EXPECT_EQ(MatchPreset(own, items, presets), -1);
}

TEST(ServoBanks, NamesAndMask) {
    // Banks 0–5 hold four servos and banks 6–7 three, 30 in all. A bank's servos lie eight apart,
    // so bank 7 is 8, 16 and 24, joined by CRLF.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(BankServos(b).size(), b < 6 ? 4u : 3u) << b;
    EXPECT_EQ(BankNames(7, [](int s) { return std::to_string(s + 1); }), "8\r\n16\r\n24");
    bool high[8] = {true, false, false, true, false, false, false, true};
    // Bit b is set for each high bank: banks 0, 3 and 7 give 0x89.
    EXPECT_EQ(BankMask(high), 0x89u);
}

TEST(ServoCopy, WholeRecordWithinTheImage) {
    auto image = std::make_unique<SetupData>();
    std::memset(image.get(), 0, sizeof *image);
    image->ServoConfig[2].Flags = 0x40 | 3;  // a synchronised member of group 3
    image->ServoConfig[2].LimitLow = -77;
    image->MSServoConfig[2].Entry[0].Kind = 5;
    // A device count of 200 must not reach past the records; 40 and the source are skipped.
    EXPECT_EQ(CopyServoConfig(*image, 2, {5, 29, 2, 40}, 200), 2);
    EXPECT_EQ(+image->ServoConfig[5].Flags, 0x43);
    EXPECT_EQ(+image->ServoConfig[29].LimitLow, -77);
    EXPECT_EQ(std::memcmp(&image->ServoConfig[5], &image->ServoConfig[2], sizeof(ServoConfig)), 0);
    EXPECT_EQ(+image->MSServoConfig[5].Entry[0].Kind, 0);
    EXPECT_EQ(CopyServoConfig(*image, 2, {5}, 4), 0);  // source beyond the present count
}

TEST(SumSignal, ChoiceRoundTrip) {
    SumServoConfigRecord r{};
    for (int count : {0, 8, 12, 10}) {
        r.ServoCount = uint8_t(count);
        // Only counts of 8 and 12 have their own choices, 1 and 2. Any other count, 10 included,
        // reads as choice 0.
        EXPECT_EQ(SumChoice(r), count == 8 ? 1 : count == 12 ? 2 : 0);
    }
    r.Value4 = 0x12345678;
    ApplySumChoice(r, 2, true);
    EXPECT_EQ(+r.Enabled, 1);
    EXPECT_EQ(+r.ServoCount, 12);
    EXPECT_EQ(+r.OffInFailsafe, 1);
    // Applying a choice leaves fields it does not own, such as Value4, untouched.
    EXPECT_EQ(+r.Value4, 0x12345678u);
    // Choice 0 turns the signal off and sets the count to 0.
    ApplySumChoice(r, 0, false);
    EXPECT_EQ(+r.Enabled, 0);
    EXPECT_EQ(+r.ServoCount, 0);
}
