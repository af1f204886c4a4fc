/*
 * Writes a three-second track to KML, GPX, CSV and IGC files and compares the text line by line
 * with what each format expects. The GPX file is then read back through the log loader, so
 * positions, times and speeds are checked after a full round trip. The CSV cases cover intervals
 * finer than a second, the line cap and the separator settings. The IGC cases cover the signed G
 * record and the time-zone clamp. The samples come from ThreeSamples, whose second sample has no
 * fix, so every writer's skipping of fixless seconds is exercised as well.
 */
#include <gtest/gtest.h>
#include <md5.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navsamplelist.h"
#include "navtestutil.h"
#include "platform/format.h"

using namespace navtest;

namespace {

constexpr uint32_t kStart = 1325462400;  // 2 January 2012, 00:00:00 UTC

// Packs a signed value as four little-endian bytes, the form an SCU entry carries.
std::vector<uint8_t> I32Block(int32_t v) {
    std::vector<uint8_t> b(4);
    PutU32LE(b.data(), static_cast<uint32_t>(v));
    return b;
}

// Three seconds: a fix in the south-east, a second without a fix, a fix in the north-west.
struct ThreeSamples {
    NavSampleList list;
    std::unique_ptr<NavLogHeader> header = std::make_unique<NavLogHeader>();
    NavSample* s[3];

    // Builds three seconds from kStart. Samples 0 and 2 get a fix, an SCU barometric altitude, a
    // receiver temperature of 25 and twenty transmitter voltages; sample 1 gets only its time
    // stamps.
    ThreeSamples() {
        for (int i = 0; i < 3; ++i) {
            auto b = EmptyBundle();
            FillRx(*b, kStart + i);
            FillTx(*b, kStart + i);
            if (i != 1) {
                SetRxPosition(*b, i == 0 ? -33.5 : 47.5, i == 0 ? 7.25 : -8.25, 420, 36, 45);
                FillScu(*b, kStart + i, {{0x4304, 5, I32Block(i == 0 ? 1234 : 1235)}});  // barometric altitude
                b->RxPacket[8] = 25;
                // Twenty 50-ms voltage slots: the first ten hold 11000 and the rest 12000, which
                // the CSV shows as 11.00 V and 12.00 V.
                for (int k = 0; k < 20; ++k) PutU16LE(b->TxPacket + 502 + 2 * k, k < 10 ? 11000 : 12000);
            }
            if (i == 0)  // a current of 2 A in the first half of the second, 4 A in the second
                for (int j = 0; j < 1000; ++j) PutCurrent(b->RxPacket + 1755, j, j < 500 ? 200 : 400);
            // The returned pointers let later cases change a sample in place, for example removing
            // its barometric altitude.
            s[i] = list.AppendBundle(*b);
        }
        // The extents give the IGC writer its start sample; without this call the date line is
        // left out, as the case without usable samples shows.
        list.RecalcExtents();
    }
};

// Mirrors the GPX speed text: tenths of knots times 1.85539787, divided by 10 and by 3.6, in
// to_string's six-decimal form.
std::string Speed(int knotsTenths) { return std::to_string(knotsTenths * 1.85539787 / 10 / 3.6); }

TEST(NavExport, KmlLinesOfTheSamplesWithAFix) {
    ThreeSamples f;
    TempPath path("track.kml");
    ASSERT_EQ(WriteKmlFile(path.str(), f.list), NavFileStatus::Ok);
    const std::string text = ReadAll(path.str());
    const auto lines = SplitCrLf(text);
    // 24 header lines, one coordinate line for each of the two fixes, and 5 footer lines; sample 1
    // has no fix and gives no line.
    ASSERT_EQ(lines.size(), 24u + 2 + 5);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[23], "    <coordinates>");
    EXPECT_EQ(lines[24], "     7.250000000000,-33.500000000000,420.0");
    EXPECT_EQ(lines[25], "     -8.250000000000,47.500000000000,420.0");
    EXPECT_EQ(lines[30], "</kml>");
    // The first LF sits right after the first CR LF pair, so lines end in CR LF and not in a bare
    // LF.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // CR LF line ends

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    EXPECT_STREQ(doc.child("kml").child("Document").child("Placemark").child("styleUrl").text().get(),
                 "#yellowLineGreenPoly");

    // Without any fix: header and footer only.
    NavSampleList none;
    // A single sample without a fix, so the KML keeps only its 24 header and 5 footer lines.
    auto b = EmptyBundle();
    FillRx(*b, 1);
    none.AppendBundle(*b);
    ASSERT_EQ(WriteKmlFile(path.str(), none), NavFileStatus::Ok);
    EXPECT_EQ(SplitCrLf(ReadAll(path.str())).size(), 24u + 5);
}

TEST(NavExport, GpxTrackPointsAndReadingThemBack) {
    ThreeSamples f;
    TempPath path("track.gpx");
    ASSERT_EQ(WriteGpxFile(path.str(), f.list), NavFileStatus::Ok);
    const std::string text = ReadAll(path.str());
    const auto lines = SplitCrLf(text);
    // 9 lines before the segment, six lines for each of the two track points, and 3 closing lines.
    ASSERT_EQ(lines.size(), 9u + 2 * 6 + 3);
    EXPECT_EQ(lines[1], "<gpx");
    EXPECT_EQ(lines[8], "  <trkseg>");
    // Speed 36 becomes int(360 / 1.85539787) = 194 tenths of a knot, the rounding the writer
    // applies before the conversion to metres per second.
    const int knotsTenths = static_cast<int>(36 * 10 / 1.85539787);
    const std::vector<std::string> point = {
        "   <trkpt lat=\"-33.500000000\" lon=\"7.250000000\">", "    <ele>420.000000</ele>",
        "    <time>2012-01-02T00:00:00Z</time>",               "    <course>45.000000</course>",
        "    <speed>" + Speed(knotsTenths) + "</speed>",       "   </trkpt>"};
    for (size_t i = 0; i < point.size(); ++i) EXPECT_EQ(lines[9 + i], point[i]);
    EXPECT_EQ(lines[15], "   <trkpt lat=\"47.500000000\" lon=\"-8.250000000\">");
    EXPECT_EQ(lines[17], "    <time>2012-01-02T00:00:02Z</time>");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    const pugi::xml_node seg = doc.child("gpx").child("trk").child("trkseg");
    EXPECT_EQ(std::distance(seg.children("trkpt").begin(), seg.children("trkpt").end()), 2);
    EXPECT_DOUBLE_EQ(seg.child("trkpt").attribute("lat").as_double(), -33.5);

    // Read back, in another time zone: the same positions, altitudes, courses, speeds, times.
    const std::string tz = getenv("TZ") ? getenv("TZ") : "";
    // A zone five hours off UTC: the read-back times must still equal the written UTC seconds, so
    // the reader may not apply local time.
    setenv("TZ", "XYZ+5", 1);
    tzset();
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList back;
    ASSERT_EQ(header->LoadFile(path.str(), "GPX", false, back, {}).status, NavFileStatus::Ok);
    // Restores the caller's zone, or clears it if none was set, so later cases see the same local
    // time.
    tz.empty() ? unsetenv("TZ") : setenv("TZ", tz.c_str(), 1);
    tzset();
    ASSERT_EQ(back.Size(), 2u);
    const NavSample* b = back.NavSampleHead();
    // Only samples 0 and 2 had a fix, so the two read-back points pair with them in order.
    for (const NavSample* a : {f.s[0], f.s[2]}) {
        EXPECT_EQ(b->value(kNavUtcTime), a->value(kNavUtcTime));
        EXPECT_NEAR(b->latitude(), a->latitude(), 1.0 / 60000);
        EXPECT_NEAR(b->longitude(), a->longitude(), 1.0 / 60000);
        EXPECT_NEAR(b->altitude(), a->altitude(), 0.1);
        EXPECT_NEAR(b->value(kNavCourse), a->value(kNavCourse), 0.01);
        EXPECT_NEAR(b->value(kNavSpeed), a->value(kNavSpeed), 0.19);
        b = b->next;
    }
}

// A generated flight through every unit's fractions: its export read back gives each second's
// position, altitude, course, speed and time unit for unit, as the writer rounded them.
TEST(NavExport, GpxExportOfAFlightReadsBackUnitForUnit) {
    NavSampleList flight;
    // 3000 seconds whose position, altitude and course fields change each second, so the written
    // decimals pass through many fractions of their units.
    for (uint32_t s = 0; s < 3000; ++s) {
        auto b = EmptyBundle();
        uint8_t* rx = b->RxPacket;
        PutU16LE(rx, kNavPacketRx);
        PutU32LE(rx + 4, kStart + s);
        PutU32LE(rx + 13, static_cast<uint32_t>(static_cast<int32_t>(2880000 - 1931 * s)));  // from 48 N southward
        PutU32LE(rx + 17, static_cast<uint32_t>(static_cast<int32_t>(-540000 + s * s)));
        PutU16LE(rx + 21, static_cast<uint16_t>(0x8000 | (233 + 11 * s) % 0x8000));
        PutU16LE(rx + 23, static_cast<uint16_t>(static_cast<int16_t>(int(s * 19 % 60000) - 30000)));
        PutU16LE(rx + 25, static_cast<uint16_t>(s * 37 % 36000));
        b->HasRx = 1;
        flight.AppendBundle(*b);
    }
    TempPath path("flight.gpx");
    ASSERT_EQ(WriteGpxFile(path.str(), flight), NavFileStatus::Ok);
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList back;
    const NavLoadResult result = header->LoadFile(path.str(), "gpx", false, back, {});
    ASSERT_EQ(result.status, NavFileStatus::Ok);
    EXPECT_EQ(result.skippedPoints, 0u);
    ASSERT_EQ(back.Size(), flight.Size());
    int differ = 0;
    // Walks both lists in step; the size check above ensures that b does not run out before a.
    for (const NavSample *a = flight.NavSampleHead(), *b = back.NavSampleHead(); a; a = a->next, b = b->next) {
        // Whole packets: a sample keeps its receiver packet without the zero tail.
        const PacketBundle wrote = a->bundle(), read = b->bundle();
        // Three four-byte fields at 4, 13 and 17 and three two-byte fields at 21, 23 and 25 are
        // compared byte for byte.
        for (size_t at : {4, 13, 17, 21, 23, 25}) {
            const size_t n = at == 4 || at == 13 || at == 17 ? 4 : 2;
            // Every mismatch is counted, but only the first five are reported, so a broken writer
            // does not flood the output.
            if (std::memcmp(wrote.RxPacket + at, read.RxPacket + at, n) != 0 && ++differ <= 5)
                ADD_FAILURE() << "second " << a->value(kNavUtcTime) - kStart << ", byte " << at;
        }
    }
    EXPECT_EQ(differ, 0);
}

struct CsvRun {
    std::vector<std::string> lines;
    std::vector<int> progress;
};

// Writes the ThreeSamples list as CSV with the given settings into a temporary file. It returns
// the CR LF lines together with every progress value the writer reported.
CsvRun Csv(const ThreeSamples& f, CsvExportSettings settings) {
    std::array<uint8_t, kNavValueCount> columns{};
    // Five value columns are chosen; together with value 0 the header has six cells.
    for (int i : {1, 3, 12, 21, 76}) columns[i] = 1;  // value 0 is always written
    TempPath path("table.csv");
    CsvRun run;
    const NavValueText texts = TestTexts();
    EXPECT_EQ(WriteCsvFile(path.str(), f.list, *f.header, texts, settings, columns,
                           [&](int p) { run.progress.push_back(p); }),
              NavFileStatus::Ok);
    run.lines = SplitCrLf(ReadAll(path.str()));
    return run;
}

// The CSV time column is local time, so the expected text is built with the machine's own zone.
std::string LocalTime(uint32_t t) {
    std::time_t when = t;
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

TEST(NavExport, CsvOneLinePerSecond) {
    ThreeSamples f;
    // The user's separator is set to a comma; the lines below still carry '.' decimals, and the
    // check after the call shows the writer puts the comma back.
    SetUiDecimalSeparator(',');
    const CsvRun run = Csv(f, {});
    EXPECT_EQ(UiDecimalSeparator(), ',');  // the user's separator is back
    SetUiDecimalSeparator('.');
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "Time , UTC , TxV , p80140 , p80149 , p80103 ");
    // 50-ms values: the mean of the first half second; 1-ms values: the first 500 ms.
    EXPECT_EQ(run.lines[1], "0.000 s, " + LocalTime(kStart) + ", 11.00 V, 25 \xB0" "C, 2.00 A, 420.0 m");
    // Second 1 has neither voltages, temperature nor current, so its value cells are empty.
    EXPECT_EQ(run.lines[2], "1.000 s, " + LocalTime(kStart + 1) + ", , , , ");
    EXPECT_EQ(run.progress.front(), 0);
    // Progress rises through the three seconds, 33 after the first of three, and ends on 0.
    EXPECT_EQ(run.progress[2], 33);
    EXPECT_EQ(run.progress.back(), 0);

    CsvExportSettings plain;
    plain.OuputUnits = 0;
    plain.OnlyValidGPS = 1;
    // Only the first character of the separator setting is used: the cells are split by ';'.
    plain.SeperationChar = ";x";
    const CsvRun bare = Csv(f, plain);
    // OnlyValidGPS drops second 1, which has no fix, leaving a header and two lines.
    ASSERT_EQ(bare.lines.size(), 3u);
    EXPECT_EQ(bare.lines[0], "Time ; UTC ; TxV ; p80140 ; p80149 ; p80103 ");
    // The UTC cell is a date and a time: it keeps its blank.
    EXPECT_EQ(bare.lines[1], "0.000; " + LocalTime(kStart) + "; 11.00; 25; 2.00; 420.0");
    // The second data line is second 2, because second 1 was left out.
    EXPECT_EQ(bare.lines[2].substr(0, 6), "2.000;");
}

TEST(NavExport, CsvFinerIntervals) {
    ThreeSamples f;
    CsvExportSettings tenth;
    tenth.Sample = 100;
    const CsvRun run = Csv(f, tenth);
    // An interval of 100 ms gives 11 lines for each of the three seconds.
    ASSERT_EQ(run.lines.size(), 1u + 3 * 11);
    const auto cell = [&](int line, int column) {
        std::string l = run.lines[line];
        for (int c = 0; c < column; ++c) l = l.substr(l.find(", ") + 2);
        return l.substr(0, l.find(", "));
    };
    // k50 = 0, 2, 4, ... 14, 15, 17, 19: the line at k50 10 averages slots 9 and 10.
    EXPECT_EQ(cell(1, 2), "11.00 V");
    // The sixth line averages 50-ms slots 9 and 10: (11000 + 12000) / 2 gives 11.50 V.
    EXPECT_EQ(cell(6, 2), "11.50 V");
    EXPECT_EQ(cell(8, 2), "12.00 V");
    // The one-second value is written in the first line of its sample only.
    EXPECT_EQ(cell(1, 3), "25 \xB0" "C");
    EXPECT_EQ(cell(2, 3), "");
    // k1 = 799 in the ninth line: sub-samples 749..848.
    EXPECT_EQ(cell(9, 4), "4.00 A");
    // The last line lies just below the next second.
    EXPECT_EQ(cell(11, 0), "1.000 s");

    CsvExportSettings fifty;
    fifty.Sample = 20;
    const CsvRun twenty = Csv(f, fifty);
    // An interval of 20 ms gives 50 lines per second.
    ASSERT_EQ(twenty.lines.size(), 1u + 3 * 50);
    int printed = 0;
    for (int line = 1; line <= 50; ++line) printed += twenty.lines[line].find(" V,") != std::string::npos;
    // The voltage changes only every 50 ms, so 20 of the first 50 lines carry a value and the rest
    // are empty.
    EXPECT_EQ(printed, 20);  // one line per 50-ms slot

    CsvExportSettings odd;
    odd.Sample = 0;  // not an interval of the dialog: one line per second, never a stall
    EXPECT_EQ(Csv(f, odd).lines.size(), 4u);
}

TEST(NavExport, CsvStopsAt64kLines) {
    NavSampleList list;
    for (uint32_t t = 0; t < 70; ++t) {
        auto b = EmptyBundle();
        FillRx(*b, t);
        list.AppendBundle(*b);
    }
    list.RecalcExtents();
    auto header = std::make_unique<NavLogHeader>();
    CsvExportSettings settings;
    // An interval of 1 ms would give 1000 lines a second, 70000 for 70 seconds. MAX64K stops the
    // file at 65535 lines, header included.
    settings.Sample = 1;
    settings.MAX64K = 1;
    std::array<uint8_t, kNavValueCount> columns{};
    TempPath path("long.csv");
    ASSERT_EQ(WriteCsvFile(path.str(), list, *header, TestTexts(), settings, columns, {}), NavFileStatus::Ok);
    EXPECT_EQ(SplitCrLf(ReadAll(path.str())).size(), 65535u);
}

// Computes MD5 over the key followed by the text and returns the 16 digest bytes as 32 upper-case
// hex digits. This is the form the IGC G record is expected to carry.
std::string Md5Hex(const std::string& key, const std::string& text) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const uint8_t*>(key.data()), key.size());
    MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    std::string hex;
    char two[3];
    for (uint8_t b : digest) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

TEST(NavExport, IgcRecordsAndSecurityRecord) {
    ThreeSamples f;
    IgcExportSettings settings;
    settings.Pilot = "Jane Doe";
    settings.Class = "Open";
    // A zone of 15 is beyond the range the file allows and is written as 12.
    settings.Timezone = 15;
    settings.SecurityKey = "TESTKEY123";
    TempPath path("flight.igc");
    ASSERT_EQ(WriteIgcFile(path.str(), f.list, settings), NavFileStatus::Ok);
    const auto lines = SplitCrLf(ReadAll(path.str()));
    const std::vector<std::string> expected = {
        "AXKV259FFLIGHT:1",
        "HFDTE020112",
        "HFFXA100",
        "HFPLTPILOT:Jane Doe",
        "HFGTYGLIDERTYPE:SPW 5000mm",
        "HFGIDGLIDERID:ASH-26",
        "HFDTM100GPSDATUM:WGS-1984",
        "HFFTYFRTYPE:Kestrova ZK V259",
        "HFCIDCOMPETITIONID:FAI",
        "HFCCLCOMPETITIONCLASS:Open",
        "HFTZNTIMEZONE:12",
        "B0000003330000S00715000EA0000000123",
        "B0000024730000N00815000WA0000000124",
    };
    // One line more than the expected records: the G line that closes the file.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    std::string signedText;
    // The signature covers every line before the G line with LF ends, although the file itself
    // uses CR LF.
    for (size_t i = 0; i < expected.size(); ++i) signedText += lines[i] + "\n";
    EXPECT_EQ(lines.back(), "G" + Md5Hex("TESTKEY123", signedText));

    // No barometric altitude gives 00000; a time zone below -12 is held there.
    f.s[2]->SetValue(kNavBaroAltitude, std::nan(""));
    settings.Timezone = -13;
    settings.Pilot = "two\nlines";
    ASSERT_EQ(WriteIgcFile(path.str(), f.list, settings), NavFileStatus::Ok);
    const auto again = SplitCrLf(ReadAll(path.str()));
    ASSERT_EQ(again.size(), lines.size());
    EXPECT_EQ(again[3], "HFPLTPILOT:two lines");
    EXPECT_EQ(again[10], "HFTZNTIMEZONE:-12");
    // Without a barometric altitude the last five digits of the B record become 00000; with 1234
    // and 1235 they were 00123 and 00124.
    EXPECT_EQ(again[12], "B0000024730000N00815000WA0000000000");

    // A fix whose fields do not fit the record's 35 characters is left out, and unsigned.
    f.s[0]->SetPosition(f.s[0]->longitude(), 35791.39, f.s[0]->altitude());
    f.s[2]->SetValue(kNavBaroAltitude, 123456);
    ASSERT_EQ(WriteIgcFile(path.str(), f.list, settings), NavFileStatus::Ok);
    const auto narrow = SplitCrLf(ReadAll(path.str()));
    // Both B records are dropped; the G line signs only the lines that remain.
    ASSERT_EQ(narrow.size(), lines.size() - 2);
    std::string signedNarrow;
    for (size_t i = 0; i + 1 < narrow.size(); ++i) signedNarrow += narrow[i] + "\n";
    EXPECT_EQ(narrow.back(), "G" + Md5Hex("TESTKEY123", signedNarrow));
}

TEST(NavExport, IgcWithoutUsableSamples) {
    NavSampleList list;
    auto b = EmptyBundle();
    // A fix-less sample from 1970 on a list whose extents were never computed.
    FillRx(*b, 1000);  // 1970, and without a fix
    SetRxPosition(*b, 1, 1, 1, 1, 1);
    list.AppendBundle(*b);
    IgcExportSettings settings;
    TempPath path("empty.igc");
    ASSERT_EQ(WriteIgcFile(path.str(), list, settings), NavFileStatus::Ok);
    const auto lines = SplitCrLf(ReadAll(path.str()));
    // No start sample before the extremes are computed: no date line; no B line for 1970.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], "HFFXA100");
    // The G line is "G" followed by 32 hex digits.
    EXPECT_EQ(lines.back().size(), 33u);
}

TEST(NavExport, DefaultTimezoneIsTheStandardOffset) {
    const std::string tz = getenv("TZ") ? getenv("TZ") : "";
    // POSIX TZ counts hours west of UTC, so "ABC-3DEF" is three hours east and gives 3.
    setenv("TZ", "ABC-3DEF", 1);
    EXPECT_EQ(DefaultIgcTimezone(), 3);
    setenv("TZ", "ABC+5:30", 1);
    // A zone five and a half hours west gives −5: the half hour is not kept.
    EXPECT_EQ(DefaultIgcTimezone(), -5);
    tz.empty() ? unsetenv("TZ") : setenv("TZ", tz.c_str(), 1);
    tzset();
}

}  // namespace
