// The navigation page's rules without a display: event rows, cells, status tooltips, the
// column commands, the live header and the export settings in the profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "nav/navfile.h"
#include "nav/navpage.h"
#include "nav/navtestutil.h"
#include "platform/bytes.h"
#include "platform/profile.h"
#include "setup/devicerecords.h"
#include "setup/setupdata.h"

using namespace navtest;

namespace {

NavValueText EventTexts() {
    NavValueText texts;
    texts.SetPhraseSource([](int id) -> std::string {
        switch (id) {
        case 80052: return "%02d.%02d.%04d %02d:%02d:%02d.%03d";
        case 82000: return "Reset (%s)";
        case 82020: return "RF %u %u";
        case 82021: return "Lost";
        default: return "p" + std::to_string(id);
        }
    });
    return texts;
}

// A sample whose event packet holds the entries (code, ticks, data...) at its length.
// A length of 0 takes the entries' own: the head, the entries and the two CRC bytes.
std::vector<NavEventRow> EventRows(uint16_t length, const std::vector<std::vector<uint8_t>>& entries) {
    // Builds an event sample from an empty bundle; FillEvent writes the packet head with the time
    // 1325462400, and the entries are laid out from byte 9.
    auto b = EmptyBundle();
    FillEvent(*b, 1325462400, kEventPacketSize);
    // Clears everything after the nine-byte head, so only the given entries appear in the packet.
    std::memset(b->EventPacket + 9, 0, kEventPacketSize - 9);
    // Each entry takes its vector size plus one byte (code, ticks, a count byte, then the data);
    // {17, 0} takes 3 bytes, so a lone such entry ends at 12 and the default length is 14.
    size_t at = 9;
    for (const auto& e : entries) at += e.size() + 1;
    at = std::min<size_t>(at, kEventPacketSize);
    // A given length is written as is, even one larger than the packet; 0 takes the computed end
    // plus the two CRC bytes.
    PutU16LE(b->EventPacket + 2, length ? length : uint16_t(at + 2));
    at = 9;
    for (const auto& e : entries) {
        b->EventPacket[at] = e[0];
        b->EventPacket[at + 1] = e[1];
        // The count byte always holds the entry's full data size, even where the copy below stores
        // less, so an overlong entry claims more bytes than the packet carries.
        b->EventPacket[at + 2] = uint8_t(e.size() - 2);
        if (at + 3 < kEventPacketSlot)
            std::memcpy(b->EventPacket + at + 3, e.data() + 2, std::min(e.size() - 2, kEventPacketSlot - at - 3));
        at += e.size() + 1;
    }
    NavSample sample(*b, nullptr);
    std::vector<NavEventRow> rows;
    AppendEventRows(sample, EventTexts(), rows);
    return rows;
}

// Keeps only the detail texts, in row order, for comparing with a case.
std::vector<std::string> Details(const std::vector<NavEventRow>& rows) {
    std::vector<std::string> d;
    for (const NavEventRow& r : rows) d.push_back(r.detail);
    return d;
}

}  // namespace

TEST(NavPage, EventRowsByCodeWithinThePacket) {
    // A row's time is formatted in the local zone, so UTC fixes the expected "when" text.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char* name;
        uint16_t length;
        std::vector<std::vector<uint8_t>> entries;
        std::vector<std::string> details;
    };
    // Reason bytes 1 and 4 look up phrases 82001 and 82004, while reason 5 and a missing reason
    // byte show "-"; code 16 reads its eight data bytes as two little-endian numbers and shows "-"
    // with fewer; an unphrased code still gives a row, with an empty detail; a length of 10 gives
    // no rows.
    const Case cases[] = {
        {"reset reasons", 0, {{1, 5, 1}, {1, 5, 4}, {1, 5, 5}, {1, 5}}, {"Reset (p82001)", "Reset (p82004)", "Reset (-)", "Reset (-)"}},
        {"two numbers, unknown code, no text", 0, {{16, 0, 7, 0, 0, 0, 9, 0, 0, 0}, {99, 0}, {17, 0}}, {"RF 7 9", "", "Lost"}},
        {"two numbers cut short", 0, {{16, 0, 7, 0}}, {"-"}},
        {"length below 11", 10, {{17, 0}}, {}},
        // A length past the carried bytes: the entry that would run beyond 139 ends the walk.
        {"overlong packet", 400, {{17, 0}, {17, 0, 0}, std::vector<uint8_t>(130, 0)},
         {"Lost", "Lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Details(EventRows(c.length, c.entries)), c.details);
    }
    // With the packet time from FillEvent, 25 ticks show as 100 ms past the second, four
    // milliseconds a tick.
    const std::vector<NavEventRow> rows = EventRows(0, {{17, 25}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].when, "02.01.2012 00:00:00.100");
    // Drops the UTC setting so later tests start from the environment's zone.
    unsetenv("TZ");
    tzset();
}

TEST(NavPage, CellsAndStatusTooltips) {
    setenv("TZ", "UTC", 1);
    tzset();
    // A missing value, NaN, shows "-" instead of going through the format.
    EXPECT_EQ(NavCellText(3, std::nan(""), "%.2f V"), "-");
    EXPECT_EQ(NavCellText(3, 11.5, "%.2f V"), "11.50 V");
    // The UTC-time column formats its value as a time with strftime-style fields, here in UTC.
    EXPECT_EQ(NavCellText(kNavUtcTime, 1325462400, "%Y-%m-%d %H:%M:%S"), "2012-01-02 00:00:00");
    unsetenv("TZ");
    tzset();

    NavValueText texts;
    // Phrase 150104 is the one empty text; every other id comes back as "p" and its number.
    texts.SetPhraseSource([](int id) { return id == 150104 ? std::string() : "p" + std::to_string(id); });
    // Status "1" selects seven phrases, each ending in a newline; 150104 is not among them.
    EXPECT_EQ(NavStatusTooltip(true, "1", texts), "p150101\np150106\np150108\np150110\np150112\np150114\np150116\n");
    // Hexadecimal status text is read too; only the first two lines are checked.
    EXPECT_EQ(NavStatusTooltip(false, "0x81", texts).substr(0, 16), "p150117\np150120\n");
    EXPECT_EQ(NavStatusTooltip(true, "-", texts), "");
}

TEST(NavPage, ColumnCommands) {
    // The hardware record for the device command: device type 0xD013, twelve servos and a gyro
    // type in slot 2.
    HardwareInfo hw{};
    hw.DeviceType = 0xD013;
    hw.Servos = 12;
    hw.GyroTypes[2] = 1;
    NavColumnFlags v;
    v.fill(0);
    // Command 0 is refused, and the device command needs a hardware record; neither changes a
    // flag.
    EXPECT_FALSE(ApplyColumnCommand(v, 0, &hw));
    EXPECT_FALSE(ApplyColumnCommand(v, kColumnsOfDevice, nullptr));
    EXPECT_EQ(v[0], 0);  // nothing done

    // For this device the columns follow the record: the twelfth servo on and the thirteenth off,
    // gyro slot 2 on and slot 3 off, north and course off, channel 16 on.
    ASSERT_TRUE(ApplyColumnCommand(v, kColumnsOfDevice, &hw));
    EXPECT_EQ(v[13] + v[15] + v[21], 0);  // a transmitter log
    EXPECT_EQ(v[kNavFirstServo + 11], 1);
    EXPECT_EQ(v[kNavFirstServo + 12], 0);
    EXPECT_EQ(v[kNavFirstGyro + 2], 1);
    EXPECT_EQ(v[kNavFirstGyro + 3], 0);
    EXPECT_EQ(v[kNavNorth] + v[kNavCourse], 0);
    EXPECT_EQ(v[kNavFirstChannel + 15], 1);

    // Clearing leaves exactly one flag set, column 0.
    ASSERT_TRUE(ApplyColumnCommand(v, kColumnsNone, nullptr));
    EXPECT_EQ(std::count(v.begin(), v.end(), 1), 1);  // value 0 stays
    ASSERT_TRUE(ApplyColumnCommand(v, kColumnUtc, nullptr));
    ASSERT_TRUE(ApplyColumnCommand(v, 0x7502, nullptr));
    EXPECT_EQ(v[1] + v[103], 2);
    // A second 0x7502 turns column 103 off again, so that command toggles its column.
    ASSERT_TRUE(ApplyColumnCommand(v, 0x7502, nullptr));
    EXPECT_EQ(v[103], 0);

    // A 106-byte value gives column 50 on although every stored byte is 0.
    EXPECT_EQ(ColumnFlagsFromProfile(std::vector<uint8_t>(106, 0))[50], 1);
    std::vector<uint8_t> stored(107, 0);
    stored[5] = 1;
    // A 107-byte value with only byte 5 set gives two flags among columns 0, 5 and 6.
    const NavColumnFlags read = ColumnFlagsFromProfile(stored);
    EXPECT_EQ(read[0] + read[5] + read[6], 2);
}

TEST(NavPage, LiveHeaderNamesTheDevicesChannelsAndServos) {
    HardwareInfo hw{};
    hw.DeviceType = 0xC012;
    hw.Servos = 40;
    ProductionData production{};
    production.Serial = 77;
    DynamicData dynamic{};
    dynamic.ConDeviceType = 0xD013;
    auto setup = std::make_unique<SetupData>();
    std::memset(setup.get(), 0, sizeof(SetupData));
    setup->Servoname[2].Name[0] = u'Q';
    auto header = std::make_unique<NavLogHeader>();
    // Set beforehand so the check below shows FillLiveHeader clears it.
    header->Versions.Present = 1;
    FillLiveHeader(*header, hw, production, dynamic, *setup);
    EXPECT_EQ(header->Versions.Present, 0);
    // The device type lands at byte 10 of the hardware data, the serial as a 64-bit value at byte
    // 10 of the production data and the connected device type at byte 66 of the dynamic data.
    EXPECT_EQ(GetU16LE(header->Hardwaredata.Data + 10), 0xC012);
    EXPECT_EQ(GetU64LE(header->ProductionData.Data + 10), 77u);
    EXPECT_EQ(GetU16LE(header->DynamicData.Data + 8 + 58), 0xD013);
    ASSERT_EQ(header->TokenCount(), 16u + 30u);
    // A servo named in the setup shows that name; servo 4 has none and falls back to "S4", counted
    // from one.
    EXPECT_EQ(header->GetDisplayName(kNavFirstServo + 2, true, TestTexts()), "Q");
    EXPECT_EQ(header->GetDisplayName(kNavFirstServo + 3, true, TestTexts()), "S4");
}

TEST(NavPage, ExportSettingsInTheProfile) {
    MemoryProfile profile;
    // An empty profile yields the defaults: Sample 1000, units 1 and a comma as separator.
    const CsvExportSettings csv = LoadCsvSettings(profile);
    EXPECT_EQ(csv.Sample, 1000);
    EXPECT_EQ(csv.OuputUnits, 1);
    EXPECT_EQ(csv.SeperationChar, ",");
    CsvExportSettings changed = csv;
    changed.Sample = 20;
    changed.SeperationChar = ";";
    changed.MAX64K = 1;
    // Saving and loading again returns each changed field.
    SaveCsvSettings(profile, changed);
    const CsvExportSettings back = LoadCsvSettings(profile);
    EXPECT_EQ(back.Sample, 20);
    EXPECT_EQ(back.SeperationChar, ";");
    EXPECT_EQ(back.MAX64K, 1);

    IgcExportSettings igc = LoadIgcSettings(profile);
    EXPECT_EQ(igc.ModelType, "SPW 5000mm");
    EXPECT_EQ(igc.Timezone, DefaultIgcTimezone());
    igc.Pilot = "Erika";
    igc.Class = "Open";
    // "15" comes back as 12 after the round trip, as "-13" gives -12, so the zone is held to
    // -12..12.
    igc.Timezone = ParseTimezoneText("15", igc.Timezone);
    SaveIgcSettings(profile, igc);
    const IgcExportSettings igcBack = LoadIgcSettings(profile);
    EXPECT_EQ(igcBack.Pilot, "Erika");
    EXPECT_EQ(igcBack.Class, "Open");
    EXPECT_EQ(igcBack.Timezone, 12);
    EXPECT_EQ(ParseTimezoneText("-13", 0), -12);
    // A leading signed number is taken and the rest ignored; text without a number returns the
    // fallback.
    EXPECT_EQ(ParseTimezoneText("+3h", 0), 3);
    EXPECT_EQ(ParseTimezoneText("east", 5), 5);
}

TEST(NavPage, StoreDefaultNameFromTheStartSample) {
    // The default name starts with the first sample's date in the local zone, so UTC fixes it.
    setenv("TZ", "UTC", 1);
    tzset();
    NavSampleList list;
    auto b = EmptyBundle();
    FillRx(*b, 1325462400);
    list.AppendBundle(*b);
    list.RecalcExtents(nullptr);
    EXPECT_EQ(NavStoreDefaultName(list), "2012-01-02-XKV-259-01");
    unsetenv("TZ");
    tzset();
}

// The file name box names the file whose samples the table shows: the new one when something
// of it was loaded, the old one while its samples still show, else nothing.
TEST(NavPage, FileNameAfterALoad) {
    TempPath header("header.nav"), empty("empty.gpx"), track("track.gpx");
    {
        NavSampleList list;
        auto log = std::make_unique<NavLogHeader>();
        // A header whose only part is a version entry, written with no samples, makes the
        // header-only log.
        log->Versions.Present = 1;
        PutU16LE(log->Versions.Data + 2, 23);
        ASSERT_EQ(WriteNavFile(header.str(), *log, list), NavFileStatus::Ok);
    }
    // One track with an empty segment and one with a single point.
    WriteAll(empty.str(), "<gpx><trk><trkseg></trkseg></trk></gpx>");
    WriteAll(track.str(), "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>");
    struct Case {
        const char* what;
        std::string path, extension;
        bool loaded;
        std::string nameWithoutSamples;  // the box's text when no samples were shown before
    };
    const Case loads[] = {
        {"a track", track.str(), "gpx", true, track.str()},
        {"a log of its header alone", header.str(), "nav", true, header.str()},
        {"a track without points", empty.str(), "gpx", false, ""},
        {"a file that is not there", "no/such.gpx", "gpx", false, "old.nav"},
    };
    for (const Case& c : loads) {
        auto log = std::make_unique<NavLogHeader>();
        NavSampleList list;
        const NavLoadResult result = log->LoadFile(c.path, c.extension, false, list, {});
        EXPECT_EQ(result.loaded, c.loaded) << c.what;
        // While samples show, the box takes the new path only when something was loaded, otherwise
        // it keeps the old one.
        EXPECT_EQ(NavFileNameAfterLoad(result, c.path, "old.nav", true), c.loaded ? c.path : "old.nav") << c.what;
        // Without shown samples, a failed load clears the name for a pointless track but keeps
        // "old.nav" for a missing file.
        EXPECT_EQ(NavFileNameAfterLoad(result, c.path, "old.nav", false), c.nameWithoutSamples) << c.what;
    }
    // A damaged file keeps the old name whether or not samples show.
    EXPECT_EQ(NavFileNameAfterLoad({NavFileStatus::Damaged}, "new.nav", "old.nav", true), "old.nav");
    // A log of its header alone stays in effect (and is what Import takes) after a failed read.
    EXPECT_EQ(NavFileNameAfterLoad({NavFileStatus::Damaged}, "new.nav", "old.nav", false), "old.nav");
}
