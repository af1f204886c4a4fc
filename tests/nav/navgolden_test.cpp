// A long log of varied seconds, written, read back and shown in every way the program shows
// it: the five export formats, the table's texts, the values the plots read at any instant and
// in any window, the extremes and the 3D path. Each comes down to one MD5 digest, taken from
// the decoder and store as they were when the test was written: whatever the store becomes,
// none of these may change by a byte. (Taken again when relative times came to count from the
// first sample: both logs jump a day.)
#include <gtest/gtest.h>
#include <md5.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/lang.h"
#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navpage.h"
#include "nav/navplot.h"
#include "nav/navsamplelist.h"
#include "nav/navscene.h"
#include "navtestutil.h"
#include "setup/measvalues.h"

using namespace navtest;

namespace {

// 2400 one-second samples: SetUp asserts the read-back list holds exactly this many, and the spans
// and views in the tests below are set around this length, so changing it changes every digest.
constexpr uint32_t kSeconds = 2400;
// Base time of second 0 in seconds since the epoch; GoldenTrack passes it to gmtime_r, and
// NavStartInfo's expected 13.05.2014 16:53:20 is this value shown in UTC.
constexpr uint32_t kStart = 1400000000;

// Feeds one MD5 context piece by piece; Hex finishes the context, so each Digest yields one digest
// and every test builds a fresh one per stream it checks.
class Digest {
public:
    Digest() { MD5Init(&m_ctx); }
    void Add(const void* p, size_t n) { MD5Update(&m_ctx, static_cast<const uint8_t*>(p), n); }
    // Strings are hashed with their terminating null (size + 1), so "ab" then "c" and "a" then
    // "bc" give different digests, and an empty string still adds one byte.
    void Add(const std::string& s) { Add(s.data(), s.size() + 1); }
    // Doubles go in as raw bytes, so values must match bit for bit, down to the sign of a zero.
    void Add(double v) { Add(&v, sizeof v); }
    std::string Hex() {
        char out[MD5_DIGEST_STRING_LENGTH];
        MD5End(&m_ctx, out);
        return out;
    }

private:
    MD5_CTX m_ctx;
};

// Hashes the file's bytes exactly as read, with no terminator added, unlike Digest::Add for
// strings.
std::string FileDigest(const std::string& path) {
    Digest d;
    const std::string bytes = ReadAll(path);
    d.Add(bytes.data(), bytes.size());
    return d.Hex();
}

// A small generator of its own, so that the log never depends on the random library.
class Lcg {
public:
    // One 64-bit linear congruential step; shifting the new state right by 33 keeps its top 31
    // bits, so every result is below 2^31.
    uint32_t Next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_state >> 33);
    }
    // Reduces by modulo. Each digest rests on this exact sequence, so changing the arithmetic or
    // the order or number of calls on a generator changes them.
    uint32_t Below(uint32_t n) { return Next() % n; }
    // One draw per byte, keeping only its low 8 bits.
    void Fill(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(Next());
    }

private:
    // Every Lcg starts from this one seed, so SetUp and GoldenTrack each produce the same data on
    // every run.
    uint64_t m_state = 0x5EED;
};

// Consumes exactly `bytes` draws from r.
std::vector<uint8_t> Block(Lcg& r, size_t bytes) {
    std::vector<uint8_t> b(bytes);
    r.Fill(b.data(), b.size());
    return b;
}

// One second: noisy packets with absent fields, fixes that come and go, sparse currents, SCU
// directories of every kind of entry, events, and now and then a packet missing or a day's
// jump in time.
void FillGoldenSecond(PacketBundle& b, Lcg& r, uint32_t second) {
    // Clears the whole bundle so fields skipped this second stay zero instead of carrying over:
    // SetUp reuses one bundle for all 2400 seconds.
    std::memset(&b, 0, sizeof b);
    // Second 1999 maps to kStart + 1999 and second 2000 to kStart + 102000, a forward step of
    // 100001 seconds.
    const uint32_t t = kStart + second + (second >= 2000 ? 100000 : 0);
    // Seconds 7, 38, 69, … have no rx packet; the tx condition below is forced true on exactly
    // those seconds, so rx and tx are never both absent.
    if (second % 31 != 7) {
        FillRx(b, t);
        uint8_t* rx = b.RxPacket;
        r.Fill(rx + 8, 1);
        // Each modulus picks the seconds that carry a block; here bytes 27..34 stay zero on
        // seconds 0, 5, 10, ….
        if (second % 5) r.Fill(rx + 27, 8);
        for (int k = 0; k < 20; ++k) {
            if (second % 3) r.Fill(rx + 35 + 24 * k, 18);
            if (second % 4) r.Fill(rx + 595 + 48 * k, 42);
            if (second % 6 != 1) r.Fill(rx + 1555 + 10 * k, 10);
            // About three times in four a value in 6000..8999 is written; the inner draw happens
            // only then, so later draws depend on the outer one.
            if (r.Below(4)) PutU16LE(rx + 515 + 4 * k, static_cast<uint16_t>(6000 + r.Below(3000)));
            if (r.Below(4)) PutU16LE(rx + 517 + 4 * k, static_cast<uint16_t>(6000 + r.Below(3000)));
            // When written, the byte lies in 0..63.
            if (r.Below(5)) rx[3255 + k] = static_cast<uint8_t>(r.Below(64));
        }
        // These 1500 bytes are zeroed apart from four 12-bit readings on seconds divisible by 9 (9
        // included, though odd), filled at random on other odd seconds, and left zero from the
        // memset on the rest.
        uint8_t* current = rx + 1755;
        if (second % 9 == 0) {
            std::memset(current, 0, 1500);  // lone readings that the filler spreads
            for (int i : {5, 100, 400, 980}) navtest::Put12(current, i, 0x123);
        } else if (second % 2) {
            r.Fill(current, 1500);
        }
        // A fix on seconds ending 0..7 of each ten. The position runs round an ellipse of ±0.02 by
        // ±0.03 about 47.5, 8.25 at 0.01 rad per second, about 24 rad over the log; the next three
        // values cycle through 400..699, 20..69 and 0..359.
        if (second % 10 < 8) {
            const double angle = second * 0.01;
            SetRxPosition(b, 47.5 + 0.02 * std::sin(angle), 8.25 + 0.03 * std::cos(angle), 400 + second % 300,
                          20 + second % 50, second % 360);
        }
    }
    if (second % 17 != 3 || second % 31 == 7) {
        FillTx(b, t);
        uint8_t* tx = b.TxPacket;
        r.Fill(tx + 8, 1);
        if (second % 7) r.Fill(tx + 13, 9);
        for (int k = 0; k < 20; ++k) {
            if (second % 2) r.Fill(tx + 22 + 24 * k, 18);
            if (r.Below(3)) PutU16LE(tx + 502 + 2 * k, static_cast<uint16_t>(7000 + r.Below(1000)));
            if (r.Below(3)) tx[542 + k] = static_cast<uint8_t>(r.Below(64));
        }
    }
    if (second % 4 != 2) {
        static const uint16_t kIds[] = {0xFD03, 0x4003, 0x4304, 0x4402, 0x4603, 0xEB0A, 0xF101, 0xF301, 0xF70D,
                                        0xF50E, 0xF40E, 0xE80B, 0xE802, 0xFE03, 0xFF13, 0xEF00, 0xFA01, 0x7502,
                                        0x5003, 0xE003, 0x1234};
        std::vector<ScuEntry> entries;
        size_t bytes = 0;
        // One to six entries, each id drawn independently, so a directory may hold the same id
        // twice.
        const int n = 1 + static_cast<int>(r.Below(6));
        for (int e = 0; e < n; ++e) {
            const uint16_t id = kIds[r.Below(std::size(kIds))];
            // For 0xFD03 the rate is 10 or 19, and kCount gives 1000 for both; other ids take
            // rates 0..9, counts 50 down to 1.
            const uint8_t rate = static_cast<uint8_t>(id == 0xFD03 ? (r.Below(2) ? 19 : 10) : r.Below(10));
            static constexpr int kCount[] = {50, 20, 10, 5, 2, 1, 4, 1, 1, 1, 1000, 500, 200, 100, 20, 50, 100, 200, 500, 1000};
            const size_t size = static_cast<size_t>(kCount[rate]) * MeasTypeSize(id);
            // Stops once blocks, 4 bytes per entry and 10 more would pass kScuPacketSize; the
            // break drops the rest of the directory, though the id and rate of the rejected entry
            // were already drawn.
            if (bytes + size + 4 * (entries.size() + 1) + 10 > kScuPacketSize) break;
            bytes += size;
            std::vector<uint8_t> block = Block(r, size);
            // Overwrites bytes 0..7 with 47.4 and 8.3 scaled by 6000000 and truncated to int32,
            // and bytes 10..11 with 4100; bytes 8..9 and from 12 on stay random.
            if (id == 0xEB0A && block.size() >= 14) {
                PutU32LE(block.data(), static_cast<uint32_t>(static_cast<int32_t>(47.4 * 6000000)));
                PutU32LE(block.data() + 4, static_cast<uint32_t>(static_cast<int32_t>(8.3 * 6000000)));
                PutU16LE(block.data() + 10, 4100);
            }
            entries.push_back({id, rate, std::move(block)});
        }
        FillScu(b, t, entries);
    }
    // Events on 105 seconds: 0, 23, …, 2392.
    if (second % 23 == 0) {
        FillEvent(b, t, static_cast<uint16_t>(11 + r.Below(129)));
        uint8_t* ev = b.EventPacket;
        static const uint8_t kCodes[] = {1, 2, 16, 17, 34, 64, 69, 200};
        // Writes whole 11-byte records from offset 9 while one still fits: a first byte drawn from
        // kCodes, then ten random bytes.
        for (size_t at = 9; at + 11 <= kEventPacketSize; at += 11) {
            ev[at] = kCodes[r.Below(std::size(kCodes))];
            r.Fill(ev + at + 1, 10);
        }
    }
}

// Times are written in the machine's zone by some exports: the digests are taken in UTC.
class InUtc : public ::testing::Test {
protected:
    // Records whether TZ was set, apart from its value, so TearDown can restore an unset TZ as
    // unset rather than empty; tzset makes the C library reread it.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_oldTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string m_oldTz;
    bool m_hadTz = false;
};

class NavGolden : public InUtc {
protected:
    void SetUp() override {
        InUtc::SetUp();
        // Exports and table texts take phrases from this file, so their digests rest on its
        // content as well.
        m_lang.Load(std::string(VORLANTA_DATA_DIR) + "/Lang.txt");
        // The source reaches m_lang through this, so m_texts works only while the fixture lives.
        m_texts.SetPhraseSource([this](int id) { return m_lang.GetPhrase(id); });

        // Written from the live path, then read back as a user opens a log.
        NavSampleList live;
        // One generator for the whole log: seconds must be built in order, since each one's
        // content depends on the draws made before it.
        Lcg r;
        auto b = EmptyBundle();
        for (uint32_t s = 0; s < kSeconds; ++s) {
            FillGoldenSecond(*b, r, s);
            live.AppendBundle(*b);
        }
        // All tests read m_list, the copy loaded back from the written file, not the live list.
        ASSERT_EQ(WriteNavFile(m_log.str(), *m_header, live), NavFileStatus::Ok);
        ASSERT_EQ(m_header->LoadFile(m_log.str(), "nav", false, m_list, {}).status, NavFileStatus::Ok);
        ASSERT_EQ(m_list.Size(), kSeconds);
    }

    // EXPECT rather than ASSERT, so a failed store is reported and the test still compares the
    // digests of the remaining formats.
    std::string Export(const char* extension, const NavExportSettings& settings) {
        TempPath out(std::string("golden.") + extension);
        EXPECT_EQ(m_header->StoreFile(out.str(), extension, m_list, settings, m_texts), NavFileStatus::Ok);
        return FileDigest(out.str());
    }

    CLang m_lang;
    NavValueText m_texts;
    TempPath m_log{"golden.nav"};
    std::unique_ptr<NavLogHeader> m_header = std::make_unique<NavLogHeader>();
    NavSampleList m_list;
};

TEST_F(NavGolden, ExportsAreByteForByteTheSame) {
    NavExportSettings settings;
    settings.igc.SecurityKey = "Vk7rQ2mZ9x";
    EXPECT_EQ(FileDigest(m_log.str()), "89f2369331936cbf365f3918a1f7b45b");
    // Same digest as the log written in SetUp: loading and storing again reproduces the file byte
    // for byte.
    EXPECT_EQ(Export("nav", settings), "89f2369331936cbf365f3918a1f7b45b");
    EXPECT_EQ(Export("kml", settings), "24636fc41cc01df25d86fda8a5c28560");
    EXPECT_EQ(Export("gpx", settings), "6f1152ddbca78da549a31de86841a967");
    EXPECT_EQ(Export("igc", settings), "5b7a1ce516ce1a6908e2b484ecf2da5b");
    EXPECT_EQ(Export("csv", settings), "00a42c0b813fc3cee94fb37b415d9406");
    // Every 50-ms and 1-ms row, without units, only where there is a fix.
    settings.csv.Sample = 1;
    settings.csv.MAX64K = 1;
    EXPECT_EQ(Export("csv", settings), "aa6272e850937c5b23ee544bfd180ced");
    settings.csv.Sample = 20;
    settings.csv.MAX64K = 0;
    settings.csv.OuputUnits = 0;
    settings.csv.OnlyValidGPS = 1;
    EXPECT_EQ(Export("csv", settings), "4ddfdda20541c514f70a58de7b6a6992");
}

TEST_F(NavGolden, TableTextsAndEventsAreTheSame) {
    Digest cells, events;
    std::string formats[kNavValueCount];
    // Each column's format phrase is looked up once, not once per cell.
    for (int i = 0; i < kNavValueCount; ++i) formats[i] = m_texts.Phrase(NavValueTable[i].formatTextId);
    std::vector<NavEventRow> rows;
    for (const NavSample* s = m_list.NavSampleHead(); s; s = s->next) {
        // Every sample adds kNavValueCount strings, each with its null, so even an empty cell
        // moves the digest.
        for (int i = 0; i < kNavValueCount; ++i) cells.Add(NavCellText(i, s->value(i), formats[i]));
        AppendEventRows(*s, m_texts, rows);
    }
    for (const NavEventRow& row : rows) {
        events.Add(&row.sequence, sizeof row.sequence);
        events.Add(row.when);
        events.Add(row.detail);
    }
    EXPECT_EQ(cells.Hex(), "9d1c49480afe818f6a667d58ede2aac4");
    EXPECT_EQ(rows.size(), 54u);
    EXPECT_EQ(events.Hex(), "6430ad3c510343e1b1b6341f3f2d4f49");
    const NavDeviceNames names{[](uint16_t t) { return "tx" + std::to_string(t); },
                               [](uint16_t t) { return "rx" + std::to_string(t); }};
    // The time is kStart in UTC, which is why the fixture sets TZ; the first position comes from
    // second 0, angle 0.
    EXPECT_EQ(NavStartInfo(m_list, *m_header, m_texts, names),
              "Start: 13.05.2014 16:53:20\r\nErste Position: 47.500000\xC2\xB0" " N, 8.279983\xC2\xB0" " E\r\n");
}

TEST_F(NavGolden, PlotReadingsAndExtremesAreTheSame) {
    Digest at, windows, extremes;
    for (const NavSample* s = m_list.NavSampleHead(); s; s = s->next) {
        for (int i = 0; i < kNavValueCount; ++i) {
            // A step of 7 gives offsets 0..994 (143 of them), 25 gives 0..975 (40), and 500 gives
            // 0 and 500.
            const int step = FindSubSampleSlot1ms(i) >= 0 ? 7 : FindSubSampleSlot(i) >= 0 ? 25 : 500;
            for (int32_t offset = 0; offset < 1000; offset += step) {
                for (bool exact : {true, false}) {
                    // o is reset before each call and hashed after it, so any change the call
                    // makes to the offset counts too.
                    int32_t o = offset;
                    at.Add(s->GetValueAtOffset(i, o, exact));
                    at.Add(&o, sizeof o);
                }
                int32_t o = offset;
                double v = 0;
                // The returned code and v are both hashed, so a differing code fails the test even
                // when v agrees.
                const int result = m_list.FormatValueAt(i, s, o, true, v);
                at.Add(&result, sizeof result);
                at.Add(v);
            }
        }
    }
    // Includes a span starting below zero and one reaching past 2399999.
    const int64_t spans[][2] = {{0, 2399999}, {1500, 2500}, {60020, 61970}, {-500, 180000}, {2398999, 2500000}};
    for (const auto& span : spans) {
        double mn[kNavValueCount], mx[kNavValueCount];
        m_list.GetMinMaxInWindow(span[0], span[1], mn, mx);
        windows.Add(mn, sizeof mn);
        windows.Add(mx, sizeof mx);
    }
    // The four extreme records are each hashed as their value array plus position.
    for (const NavSampleData* d : {&m_list.NavMinValues(), &m_list.NavMaxValues(), &m_list.NavPossibleMinValues(),
                                   &m_list.NavPossibleMaxValues()}) {
        extremes.Add(d->value, sizeof d->value);
        extremes.Add(d->longitude);
        extremes.Add(d->latitude);
        extremes.Add(d->altitude);
    }
    EXPECT_EQ(at.Hex(), "c4aeba44641663c5df58cec7b66c86a3");
    EXPECT_EQ(windows.Hex(), "f46d7a398e87f390f1db92fc35ff224b");
    EXPECT_EQ(extremes.Hex(), "d84b38e431ebac8a3f39c3454967eea4");
}

TEST_F(NavGolden, PlotCurvesAreTheSame) {
    std::vector<const NavSample*> rows;
    for (const NavSample* s = m_list.NavSampleHead(); s; s = s->next) rows.push_back(s);
    // Returns nullptr outside the list, so ComputeCurve can ask past either end.
    auto at = [&](int64_t k) -> const NavSample* { return k >= 0 && k < int64_t(rows.size()) ? rows[size_t(k)] : nullptr; };
    const PlotArea area = ComputePlotArea(0, 0, 600, 160, 5);
    Digest curves;
    std::vector<CurvePoint> points;
    // Each pair is passed as a signed int32_t then an unsigned uint32_t.
    const int64_t views[][2] = {{0, 640000}, {320000, 640000}, {1200500, 7000}, {2399000, 5000}, {1200000, 2400000}};
    for (const auto& view : views) {
        for (int i : {3, 4, 12, 14, 21, 23, 45, 70, 78, 80, 103}) {
            // Each curve is scaled between the list's min and max for that value.
            ComputeCurve(m_list, at, i, int32_t(view[0]), uint32_t(view[1]), area, m_list.NavMinValues().value[i],
                         m_list.NavMaxValues().value[i], points);
            for (const CurvePoint& p : points) {
                curves.Add(&p.x, sizeof p.x);
                curves.Add(&p.y, sizeof p.y);
                curves.Add(&p.startsPiece, sizeof p.startsPiece);
            }
        }
    }
    EXPECT_EQ(curves.Hex(), "aac976dba18ea6bbef0b09eb360f57d6");
}

TEST_F(NavGolden, ThreeDimensionalPathIsTheSame) {
    Digest path;
    // A fresh scene for each colour index, with the selection set to 1200 before PrepareFrame;
    // geometry, samples and ground are all hashed.
    for (int colour : {0, 21, 78}) {
        m_list.SetColourValueIndex(colour);
        NavScene scene;
        scene.LayoutSamples(m_list);
        scene.SelectSample(1200);
        scene.PrepareFrame(&m_list);
        path.Add(scene.m_Geometry.data(), scene.m_Geometry.size() * sizeof(SceneVertex));
        for (const SceneSample& s : scene.m_Samples) {
            path.Add(&s.sequence, sizeof s.sequence);
            path.Add(&s.position, sizeof s.position);
            path.Add(&s.colour, sizeof s.colour);
            path.Add(&s.flags, sizeof s.flags);
        }
        for (const auto& ground : scene.m_Ground) path.Add(ground.data(), ground.size() * sizeof(SceneVertex));
    }
    EXPECT_EQ(path.Hex(), "605147a426a4f17a2add7a6c356ce256");
}

// A track as a phone or another program writes it: points in both hemispheres, fields now and
// then missing (they carry over from the point before), two points in one second and a day's
// jump. Every number lies a quarter unit above a whole one of its packet field, so that it
// reads the same whether the reader truncates or rounds.
std::string GoldenTrack() {
    // Its own generator from the shared seed, independent of SetUp's.
    Lcg r;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\">\n<trk>\n<trkseg>\n";
    char line[160];
    for (uint32_t i = 0; i < 1500; ++i) {
        const bool south = i >= 900, west = i % 400 >= 300;
        // k = 0 gives 2850000.25 / 60000 ≈ 47.5000042; points from 900 on are negated, and every
        // point with i % 400 in 300..399 has its longitude negated.
        const double lat = (2850000 + r.Below(3000) + 0.25) / 60000 * (south ? -1 : 1);
        const double lon = (495000 + r.Below(3000) + 0.25) / 60000 * (west ? -1 : 1);
        std::snprintf(line, sizeof line, "<trkpt lat=\"%.9f\" lon=\"%.9f\">\n", lat, lon);
        text += line;
        if (i % 7 != 3) {
            const bool below = i % 9 == 2;  // the Dead Sea's shore
            // Every ninth point (i % 9 == 2) lies 0.025..399.925 m below zero, the others
            // 0.025..2999.925 m above it.
            const double metres = (r.Below(below ? 4000 : 30000) + 0.25) / 10 * (below ? -1 : 1);
            std::snprintf(line, sizeof line, "<ele>%.3f</ele>\n", metres);
            text += line;
        }
        // Point 10 (and 60, 110, …) carries the same time as the point before it, e.g. kStart + 9
        // for both 9 and 10; from point 1200 on, 100000 seconds are added.
        const std::time_t t = kStart + i - (i % 50 == 10 ? 1 : 0) + (i >= 1200 ? 100000 : 0);
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(line, sizeof line, "<time>%Y-%m-%dT%H:%M:%SZ</time>\n", &tm);
        // Points with i % 13 == 5 get no time line.
        if (i % 13 != 5) text += line;
        if (i % 5) {
            // Course runs 0.0025..359.9925; this draw, like the elevation, speed and lat/lon
            // draws, is made only when its line is written, so omissions shift the values that
            // follow.
            std::snprintf(line, sizeof line, "<course>%.4f</course>\n", (r.Below(36000) + 0.25) / 100);
            text += line;
        }
        if (i % 11 != 4) {
            std::snprintf(line, sizeof line, "<speed>%.9f</speed>\n", (r.Below(2000) + 0.25) * 1.85539787 / 36);
            text += line;
        }
        text += "</trkpt>\n";
    }
    return text + "</trkseg>\n</trk>\n</gpx>\n";
}

// The track read as GPX, then saved as a log and in every export.
using NavGoldenTrack = InUtc;

TEST_F(NavGoldenTrack, WrittenByteForByteTheSame) {
    TempPath track("golden_track.gpx");
    WriteAll(track.str(), GoldenTrack());
    CLang lang;
    lang.Load(std::string(VORLANTA_DATA_DIR) + "/Lang.txt");
    NavValueText texts;
    texts.SetPhraseSource([&](int id) { return lang.GetPhrase(id); });
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    ASSERT_EQ(header->LoadFile(track.str(), "gpx", false, list, {}).status, NavFileStatus::Ok);
    // All 1500 points stay separate samples, including the pairs sharing one second.
    ASSERT_EQ(list.Size(), 1500u);
    NavExportSettings settings;
    settings.igc.SecurityKey = "Vk7rQ2mZ9x";
    auto written = [&](const char* extension) {
        TempPath out(std::string("golden_track.") + extension);
        EXPECT_EQ(header->StoreFile(out.str(), extension, list, settings, texts), NavFileStatus::Ok);
        return FileDigest(out.str());
    };
    // The log written from a list read out of GPX rather than from live packets.
    EXPECT_EQ(written("nav"), "4749a332e2122c60cbcc098e3a33e77f");
    EXPECT_EQ(written("kml"), "16717aa71a769c8250625366819b6d2c");
    EXPECT_EQ(written("gpx"), "858111c6b95203560f30dc21b93ac2f2");
    EXPECT_EQ(written("igc"), "bdecdb28f0bf41c11fc85fa5a3279c5b");
    EXPECT_EQ(written("csv"), "7c698e6f9538d672db01c95633ca3ccb");
    settings.csv.Sample = 1;
    settings.csv.MAX64K = 1;
    EXPECT_EQ(written("csv"), "30971720eb0bee0e71114a094e97c1e4");
}

}  // namespace
