// The rules of the transmitter and receiver pages that need no display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/device/devicepages.h"
#include "platform/format.h"

namespace {

// Phrase source for these tests: fixed texts for the ids the page functions ask for, and "#" plus
// the id for any other, so an unexpected id shows up in a failed comparison.
std::string TestPhrase(int id) {
    switch (id) {
        case 20040: return "N";
        case 20041: return "S";
        case 20042: return "E";
        case 20043: return "W";
        // The position phrase takes the latitude with its letter, the longitude with its letter,
        // then altitude, speed and course, split by ";".
        case 20045: return "%.5f %s; %.5f %s; %.1f m; %.1f km/h; %.0f";
        case 60400: return "Module: ";
        case 60401: return "none";
        case 60410: return "unknown";
        case 60411: return "Telemetry";
        case 60412: return "Bluetooth";
        case 62010: return "No module";
        case 62011: return "Present ";
        case 62012: return "Version ";
        default: return "#" + std::to_string(id);
    }
}

}  // namespace

TEST(DevicePageRules, SliderReadouts) {
    // 1023 is full scale, so 512 gives 512 × 100 / 1023 ≈ 50. The value is right-aligned in three
    // places, as 5 % and 0 % show.
    EXPECT_EQ(VolumeText(1023), "100 %");
    EXPECT_EQ(VolumeText(512), " 50 %");
    EXPECT_EQ(VolumeText(0), "  0 %");
    EXPECT_EQ(PercentText(5), "  5 %");
    // The battery warning value counts tenths of a volt, so 46 gives 4.60 V. The power text always
    // shows its sign, +0 for zero.
    EXPECT_EQ(WarningAccuText(46), "4.60 V");
    EXPECT_EQ(TemperatureText(60), " +60 \u00B0C");
    EXPECT_EQ(TxPowerText(-3), "-3 dB");
    EXPECT_EQ(TxPowerText(0), "+0 dB");
    // Power-off: minutes by integer division; the phrase says "off" at 0.
    EXPECT_EQ(AutoPowerOffPosition(90000), 1);
    EXPECT_EQ(AutoPowerOffPosition(0), 0);
    EXPECT_EQ(AutoPowerOffPosition(3600000), 60);
    EXPECT_EQ(AutoPowerOffPhrase(0), 20257);
    EXPECT_EQ(AutoPowerOffPhrase(1), 20256);
    EXPECT_EQ(ThresholdBatTestPhrase(0), 20308);
}

TEST(DevicePageRules, SerialTextIsEmptyWhileUnknown) {
    // Zero means unknown and gives an empty text. Any other value, negative or INT64_MAX, is
    // printed in full decimal.
    EXPECT_EQ(SerialText(0), "");
    EXPECT_EQ(SerialText(1), "1");
    EXPECT_EQ(SerialText(-4711), "-4711");
    EXPECT_EQ(SerialText(INT64_MAX), "9223372036854775807");
}

TEST(DevicePageRules, FirmwareText) {
    // The high byte is the major number and the low byte gives the two minor digits in decimal:
    // 0x0305 reads 3.05, 0x0102 reads 1.02 and 0x010A reads 1.10.
    const VersionInfo v{0x0305, 0x0102, 0};
    TxExtInfo ext{};
    // Without an extension record there is no module part, and the flag adds the bootloader
    // version. A record with Present 0 reads "none".
    EXPECT_EQ(FirmwareText(v, nullptr, false, TestPhrase), "3.05");
    EXPECT_EQ(FirmwareText(v, nullptr, true, TestPhrase), "3.05 (BL:1.02)");
    EXPECT_EQ(FirmwareText(v, &ext, false, TestPhrase), "3.05 (Module: none)");
    ext.Present = 1;
    ext.Firmware = 0x010A;
    // Module kind 0 is telemetry, 1 is Bluetooth, and any other kind, here 9, is unknown.
    for (auto [kind, name] : {std::pair{0, "Telemetry"}, {1, "Bluetooth"}, {9, "unknown"}}) {
        ext.Kind = uint8_t(kind);
        EXPECT_EQ(FirmwareText(v, &ext, true, TestPhrase), std::string("3.05 (BL:1.02) (Module: ") + name + ", 1.10)");
    }
    // Arguments are version, minimum and maximum. Both bounds belong to the range, so 0x0400 at
    // the maximum passes, while a version below the minimum or above the maximum is out.
    EXPECT_TRUE(FirmwareOutOfRange(0x0305, 0x0306, 0x0400));
    EXPECT_TRUE(FirmwareOutOfRange(0x0401, 0x0306, 0x0400));
    EXPECT_FALSE(FirmwareOutOfRange(0x0400, 0x0306, 0x0400));
}

TEST(DevicePageRules, ReceiverFamiliesAndHighlights) {
    struct Case {
        uint16_t type;
        bool noBatteryTest, noTemperature, second, noLiveTemp;
    } cases[] = {
        {0xC012, false, false, true, false}, {0xF016, true, false, false, false}, {0x2006, true, false, false, false},
        {0x1008, true, true, false, true},    {0x1112, true, true, false, true},   {0x1208, false, false, false, true},
    };
    // Each receiver type maps to its family's flags; 0xC012 is the only listed type with a second
    // battery.
    for (const Case& c : cases) {
        const RxFamily f = RxFamilyOf(c.type);
        EXPECT_EQ(f.NoBatteryTest, c.noBatteryTest) << std::hex << c.type;
        EXPECT_EQ(f.NoTemperature, c.noTemperature) << std::hex << c.type;
        EXPECT_EQ(f.SecondBattery, c.second) << std::hex << c.type;
        EXPECT_EQ(f.NoLiveTemperature, c.noLiveTemp) << std::hex << c.type;
    }
    // With bits 0x40, 0x2000 and 0x100000 set, a 0xC012 receiver lights both batteries, the link
    // quality and the battery test, but not the temperature. On 0xF016, which has no second
    // battery, 0x40 lights no second battery.
    const RxHighlights c = DecodeRxStatus(0x40 | 0x2000 | 0x100000, 0xC012);
    EXPECT_TRUE(c.Akku1 && c.Akku2 && c.Lqi && c.BatTest);
    EXPECT_FALSE(c.Temp);
    EXPECT_FALSE(DecodeRxStatus(0x40, 0xF016).Akku2);
}

TEST(DevicePageRules, LiveStatusWithSectionAOnly) {
    // Byte 0 set to 1 marks section A present. The clock and status words are copied to bytes 1
    // and 5 in host order, and byte 23 is read as a signed RSSI.
    uint8_t p[164] = {};
    p[0] = 1;
    const uint32_t clock = 1700000000, status = 0x00102040;
    std::memcpy(p + 1, &clock, 4);
    std::memcpy(p + 5, &status, 4);
    p[23] = 0xEC;  // -20
    p[38] = 0x34;  // section B's bytes without its presence byte
    const LiveStatusView v = ReadLiveStatus(p);
    // Section B stays absent although byte 38 holds data, because only its presence byte decides.
    EXPECT_TRUE(v.HasA);
    EXPECT_FALSE(v.HasB);
    EXPECT_EQ(v.Clock, clock);
    EXPECT_EQ(v.Status, status);
    EXPECT_EQ(v.Rssi[0], -20);
    // Both points fit dBm = raw / 2 − 72: −20 gives −82.0 and −3 gives −73.5.
    EXPECT_DOUBLE_EQ(RssiDbm(v.Rssi[0]), -82.0);
    EXPECT_DOUBLE_EQ(RssiDbm(-3), -73.5);
}

// The position as read: the glue that keeps each field whole turned back into blanks.
std::string Plain(std::string text) {
    // The word joiner takes three bytes in UTF-8 and is removed. The no-break space takes two
    // bytes and becomes one blank.
    for (size_t at; (at = text.find("\u2060")) != std::string::npos;) text.erase(at, 3);
    for (size_t at; (at = text.find("\u00A0")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
}

// Where a wrapped position may break: after each plain blank.
std::vector<std::string> Pieces(const std::string& text) {
    // Starts with one empty piece and closes one after each blank, so "a b" gives {"a ", "b"}, and
    // a text ending in a blank leaves an empty last piece.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        pieces.back() += c;
        if (c == ' ') pieces.emplace_back();
    }
    return pieces;
}

// The status form counts 60000 units per degree: 2910000 gives 48.5 and −675000 gives 11.25 west.
// Altitude is in tenths of a metre, course in hundredths of a degree, and the speed word carries
// bit 0x8000.
TEST(DevicePageRules, PositionText) {
    // 48.5 degrees north, 11.25 degrees west, 520.5 m, speed 100, course 90.
    EXPECT_EQ(Plain(PositionText(2910000, -675000, 0x8000 | 100, 5205, 9000, kLiveStatusUnitsPerDegree, TestPhrase)),
              "48.50000 N, 11.25000 W, 520.5 m, 18.6 km/h, 90");
    // The value form counts 6000000 units per degree, so −3000000 gives 0.5 south, and a zero
    // longitude reads east.
    EXPECT_EQ(Plain(PositionText(-3000000, 0, 0x8000, 0, 0, kLiveValueUnitsPerDegree, TestPhrase)),
              "0.50000 S, 0.00000 E, 0.0 m, 0.0 km/h, 0");
    // Without bit 0x8000 in the speed word the text is the dashes, whatever the coordinates.
    EXPECT_EQ(PositionText(2910000, 0, 100, 0, 0, kLiveStatusUnitsPerDegree, TestPhrase), "   ---   ");
    // The decimal comma of the user's language, as in every other value; the fields stay apart
    // by the phrase's ";".
    SetUiDecimalSeparator(',');
    // With '.' as the decimal mark the phrase's ";" becomes ","; with ',' it stays ";".
    EXPECT_EQ(Plain(PositionText(2910000, -675000, 0x8000 | 100, 5205, 9000, kLiveStatusUnitsPerDegree, TestPhrase)),
              "48,50000 N; 11,25000 W; 520,5 m; 18,6 km/h; 90");
    // The separator setting outlives the test, so it is set back to '.' for the tests that follow.
    SetUiDecimalSeparator('.');
    uint8_t value[18] = {};
    const int32_t lat = 6000000;
    std::memcpy(value, &lat, 4);
    // Latitude 6000000 in bytes 0..3 reads as 1.0 north in the value form.
    value[9] = 0x80;
    EXPECT_EQ(Plain(PositionTextOfValue(value, TestPhrase)), "1.00000 N, 0.00000 E, 0.0 m, 0.0 km/h, 0");
}

// Inside a field each blank becomes a no-break space, and a word joiner follows "-" and "/". The
// only break points left are the plain blanks after a list separator.
TEST(DevicePageRules, PositionTextBreaksOnlyBetweenItsFields) {
    // Below sea level, and a phrase whose fields have more blanks, a "/" and a "-" inside.
    auto phrase = [](int id) { return id == 20045 ? std::string("%.5f %s;  %.5f %s ; %.1f m; %.1f km / h;%.0f deg - true") : TestPhrase(id); };
    for (char separator : {'.', ','}) {
        SetUiDecimalSeparator(separator);
        const std::string list = separator == '.' ? "," : ";";
        EXPECT_EQ(Pieces(PositionText(2910000, -675000, 0x8000 | 100, -5205, 9000, kLiveStatusUnitsPerDegree, TestPhrase)),
                  (std::vector<std::string>{"48" + std::string(1, separator) + "50000\u00A0N" + list + " ",
                                            "11" + std::string(1, separator) + "25000\u00A0W" + list + " ",
                                            "-\u2060520" + std::string(1, separator) + "5\u00A0m" + list + " ",
                                            "18" + std::string(1, separator) + "6\u00A0km/\u2060h" + list + " ", "90"}));
        // A doubled blank after ";" yields a piece of one blank, and a blank before ";" becomes a
        // break of its own. The course and its words have no blank after their ";", so they stay
        // joined to the speed.
        EXPECT_EQ(Pieces(PositionText(2910000, -675000, 0x8000 | 100, 5205, 9000, kLiveStatusUnitsPerDegree, phrase)),
                  (std::vector<std::string>{"48" + std::string(1, separator) + "50000\u00A0N" + list + " ", " ",
                                            "11" + std::string(1, separator) + "25000\u00A0W ", list + " ",
                                            "520" + std::string(1, separator) + "5\u00A0m" + list + " ",
                                            "18" + std::string(1, separator) + "6\u00A0km\u00A0/\u2060\u00A0h" + list +
                                                "90\u00A0deg\u00A0-\u2060\u00A0true"}));
    }
    // Reset so that later tests start from '.'.
    SetUiDecimalSeparator('.');
}

TEST(DevicePageRules, FitPictureRect) {
    // Arguments are frame width and height, then picture width and height; the result is left,
    // top, right, bottom. A 400 × 100 picture scales to 200 × 50 and is centred at top 25; a 100 ×
    // 200 picture scales to 50 × 100 at left 75.
    EXPECT_EQ(FitPictureRect(200, 100, 400, 100), (PictureRect{0, 25, 200, 75}));   // wider
    EXPECT_EQ(FitPictureRect(200, 100, 100, 200), (PictureRect{75, 0, 125, 100}));  // taller
    EXPECT_EQ(FitPictureRect(200, 100, 40, 20), (PictureRect{0, 0, 200, 100}));     // equal
    EXPECT_EQ(FitPictureRect(200, 100, 0, 0), (PictureRect{0, 0, 200, 100}));       // no picture
    EXPECT_EQ(FitPictureRect(0, 0, 40, 20), (PictureRect{0, 0, 0, 0}));             // no frame
}

TEST(DevicePageRules, LocalTimeAndPartnerSerial) {
    // The time zone is process-wide, so TZ is saved and put back, with tzset after each change, to
    // keep later tests unaffected.
    const char* tz = getenv("TZ");
    const std::string saved = tz ? tz : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(LocalTimeOffset(1700000000), 3600);  // November
    EXPECT_EQ(LocalTimeOffset(1690000000), 7200);  // July, daylight saving
    // 1700000000 is 22:13:20 UTC, and winter time adds one hour.
    EXPECT_EQ(FormatLocalTime(1700000000, "%d.%m.%Y, %H:%M:%S"), "14.11.2023, 23:13:20");
    if (tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();

    // Only plain decimal digits up to INT64_MAX are read, and leading zeros are allowed. On every
    // failure the serial keeps its earlier value of 7.
    int64_t serial = 7;
    EXPECT_TRUE(ParsePartnerSerial("0123", serial));
    EXPECT_EQ(serial, 123);  // decimal, not octal
    EXPECT_TRUE(ParsePartnerSerial("9223372036854775807", serial));
    EXPECT_EQ(serial, INT64_MAX);
    serial = 7;
    for (const char* bad : {"", "9223372036854775808", "12a", "-5", " 5", "0x10"}) {
        EXPECT_FALSE(ParsePartnerSerial(bad, serial)) << bad;
        EXPECT_EQ(serial, 7) << bad;
    }
}

TEST(DevicePageRules, BluetoothPinAndNameEdits) {
    BTModuleRecord r{};
    r.Pin = 1234;
    struct Case {
        const char* text;
        bool read;
        uint16_t pin;
    } cases[] = {{"0042", true, 42}, {"-7", true, 0}, {"99999", true, 9999}, {"  15x", true, 15},
                 {"abc", false, 15}, {"", false, 15}};
    // Leading blanks are skipped and digits are read up to the first other character. −7 clamps to
    // 0 and 99999 to 9999. A text with no digits fails and leaves the pin as it was. The pin text
    // pads to four digits.
    for (const Case& c : cases) {
        EXPECT_EQ(SetBtmPin(r, c.text), c.read) << c.text;
        EXPECT_EQ(r.Pin, c.pin) << c.text;
    }
    EXPECT_EQ(BtmPinText(r), "0015");

    // The marker in Reserved24, the filled name and Byte22 show which bytes a name write clears,
    // and that it touches nothing beyond them.
    r.Reserved24[0] = 0x77;
    std::memset(r.DeviceName, 'x', sizeof r.DeviceName);
    r.Byte22 = 'y';
    SetBtmName(r, "ABCDEFGHIJKLMNOPQRS");  // 19 characters: 16 kept, the 17th byte the terminator
    EXPECT_EQ(std::string(r.DeviceName, 16), "ABCDEFGHIJKLMNOP");
    // Byte22 zeroed shows that the terminator lands just after the 16-byte name.
    EXPECT_EQ(r.Byte22, 0);
    EXPECT_EQ(BtmName(r), "ABCDEFGHIJKLMNOP");
    // "ä" takes two bytes in UTF-8 but one on the device, so the six characters end with the
    // terminator at index 6.
    SetBtmName(r, "Gl\u00E4ser");  // Windows-1252 on the device
    EXPECT_EQ(static_cast<uint8_t>(r.DeviceName[2]), 0xE4);
    EXPECT_EQ(r.DeviceName[6], 0);
    EXPECT_EQ(BtmName(r), "Gl\u00E4ser");
    EXPECT_EQ(r.Reserved24[0], 0x77);
}

TEST(DevicePageRules, BluetoothModuleStateReadsItsTextsOncePerPresence) {
    // Update takes the presence from the status (none when no status is known), whether the link
    // is free, a fetch of the version and info texts, and the phrase source.
    BtmModuleState state;
    int fetches = 0;
    bool answer = false;
    auto fetch = [&](std::string& a, std::string& b) {
        ++fetches;
        a = "1.04";
        b = "SPP";
        return answer;
    };
    EXPECT_EQ(state.Update(true, false, fetch, TestPhrase), "Present ");  // link busy: later
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(state.Update(true, true, fetch, TestPhrase), "Present ");  // failed: not asked again
    EXPECT_EQ(state.Update(true, true, fetch, TestPhrase), "Present ");
    EXPECT_EQ(fetches, 1);
    // An absent module resets the state, so the next time it is present its texts are fetched
    // again.
    EXPECT_EQ(state.Update(false, true, fetch, TestPhrase), "No module");
    answer = true;
    EXPECT_EQ(state.Update(true, true, fetch, TestPhrase), "Present (Version 1.04)");
    EXPECT_EQ(state.Info(1), "SPP");
    EXPECT_EQ(fetches, 2);
    // No status known (the transmitter away, or back before its first status): nothing is
    // claimed of the module, and its texts are read anew once a status reports it.
    EXPECT_EQ(state.Update(std::nullopt, true, fetch, TestPhrase), "");
    EXPECT_FALSE(state.InfoRead());
    EXPECT_EQ(state.Info(0), "");
    EXPECT_EQ(state.Update(std::nullopt, true, fetch, TestPhrase), "");
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(state.Update(true, true, fetch, TestPhrase), "Present (Version 1.04)");
    EXPECT_EQ(fetches, 3);
}

TEST(PartnerAsk, AskedAtEachRefreshAndOnceWhenTheStatusReportsAPartnerLater) {
    // Both calls take whether the status shows a partner and whether the link is idle, and return
    // whether to ask the partner now.
    PartnerAsk ask;
    EXPECT_TRUE(ask.OnRefresh(true, true));
    EXPECT_FALSE(ask.OnLiveValues(true, true));   // the refresh has asked
    EXPECT_TRUE(ask.OnRefresh(true, true));       // every refresh asks again
    // A refresh while the link reads: the live values ask once it is idle.
    EXPECT_FALSE(ask.OnRefresh(true, false));
    EXPECT_FALSE(ask.OnLiveValues(true, false));
    EXPECT_TRUE(ask.OnLiveValues(true, true));
    EXPECT_FALSE(ask.OnLiveValues(true, true));
    // Read again before the status came (a reconnect): the first status with the partner asks.
    EXPECT_FALSE(ask.OnRefresh(false, true));
    EXPECT_FALSE(ask.OnLiveValues(false, true));
    EXPECT_FALSE(ask.OnLiveValues(true, false));  // link busy: later
    EXPECT_TRUE(ask.OnLiveValues(true, true));
    EXPECT_FALSE(ask.OnLiveValues(true, true));   // once, also when the answer failed
    // The partner gone and back: asked anew.
    EXPECT_FALSE(ask.OnLiveValues(false, true));
    EXPECT_TRUE(ask.OnLiveValues(true, true));
}
