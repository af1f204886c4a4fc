/*
 * Feeds byte streams built packet by packet, or written to temporary files, through the navigation
 * log reader and checks what it keeps. The checks cover the samples, the header sections, the
 * setup tokens, and where and why the reader stopped. NavBytes appends each packet kind in its
 * file layout, and Read runs ReadNavStream on the bytes in memory. LoadFile and StoreFile are used
 * for the round trip through the writer, for appending and replacing, for files cut short, for the
 * header dump and for full disks. The cases also check the messages built from each read or write
 * result. Legacy records take a separate path and become receiver samples.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "nav/navexport.h"
#include "nav/navfile.h"
#include "nav/navio.h"
#include "nav/navsamplelist.h"
#include "childprocess.h"
#include "filesizelimit.h"
#include "navtestutil.h"
#include "platform/utf.h"
#include "setup/crc16.h"
#include "setup/devicerecords.h"

using namespace navtest;

namespace {

// Builds the bytes of a navigation file packet by packet.
class NavBytes {
public:
    // Writes an 8-byte head with the type at 0 and the length at 2, followed by the payload. The
    // length defaults to head plus payload; an explicit length forges a head that does not match
    // the bytes.
    NavBytes& Header(uint16_t type, std::vector<uint8_t> payload, int length = -1) {
        std::vector<uint8_t> p(8, 0);
        p.insert(p.end(), payload.begin(), payload.end());
        PutU16LE(p.data(), type);
        PutU16LE(p.data() + 2, static_cast<uint16_t>(length < 0 ? p.size() : length));
        Add(p.data(), p.size());
        return *this;
    }
    // A SetupData packet with count, then the records.
    NavBytes& Setup(uint16_t count, const std::vector<std::vector<uint8_t>>& records) {
        // The SetupData packet is only its 8-byte head and a 2-byte count, 10 bytes in all. The
        // token records follow outside its length, so a token starting there sits at offset 10.
        Header(kNavPacketSetupData, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
        for (const auto& r : records) Add(r.data(), r.size());
        return *this;
    }
    NavBytes& Tx(uint32_t t, int8_t temperature = -128) {
        auto b = EmptyBundle();
        FillTx(*b, t);
        // The temperature is the transmitter packet's byte 8; −128 is used when no temperature is
        // given.
        b->TxPacket[8] = static_cast<uint8_t>(temperature);
        Add(b->TxPacket, kTxPacketSize);
        return *this;
    }
    NavBytes& Rx(uint32_t t, bool fix = false) {
        auto b = EmptyBundle();
        FillRx(*b, t);
        if (fix) SetRxPosition(*b, 47.5, 8.25, 420, 30, 45);
        Add(b->RxPacket, kRxPacketSize);
        return *this;
    }
    NavBytes& Scu(uint32_t t) {
        auto b = EmptyBundle();
        FillScu(*b, t, {{0xFE03, 5, {0xE8, 0x1C}}});
        // The SCU packet is written for the length its own head gives, which is head plus the one
        // entry.
        Add(b->ScuPacket, GetU16LE(b->ScuPacket + 2));
        return *this;
    }
    NavBytes& Event(uint32_t t, uint16_t length = 20) {
        auto b = EmptyBundle();
        FillEvent(*b, t, length);
        // Writes at most one event slot, so an event claiming more bytes than the slot is written
        // short.
        Add(b->EventPacket, std::min<size_t>(length, kEventPacketSlot));
        return *this;
    }
    NavBytes& Raw(std::vector<uint8_t> bytes) {
        Add(bytes.data(), bytes.size());
        return *this;
    }
    // Drops the last n bytes to forge a cut file; n must not exceed the bytes built so far.
    NavBytes& Cut(size_t n) {
        m_bytes.resize(m_bytes.size() - n);
        return *this;
    }
    const std::string& str() const { return m_bytes; }

private:
    void Add(const void* p, size_t n) { m_bytes.append(static_cast<const char*>(p), n); }
    std::string m_bytes;
};

// A label token record in file form with a correct CRC.
std::vector<uint8_t> LabelRecord(uint16_t id, const std::string& name) {
    // A 48-byte token: the CRC at 0, the id at 2, the length at 4, a marker at 6, a colour at 8
    // (shown as the text colour in the dump), and up to 16 UTF-16 characters of name from 16.
    std::vector<uint8_t> r(8 + 40, 0);
    PutU16LE(r.data() + 2, id);
    PutU16LE(r.data() + 4, static_cast<uint16_t>(r.size()));
    PutU16LE(r.data() + 6, 0xCCCC);
    PutU32LE(r.data() + 8, 0x00FF00FF);
    Utf8ToUtf16Field(name, r.data() + 16, 16);
    // The CRC is computed last because it covers every byte from 2 to the end, the length and name
    // included.
    PutU16LE(r.data(), CalcCrc16(r.data() + 2, static_cast<uint32_t>(r.size() - 2)));
    return r;
}

std::vector<uint8_t> Versions() {
    std::vector<uint8_t> v(15, 0);
    // Each part of the version is printed as a hex byte, so 0x0210 shows as 2.16 in the header
    // dump.
    PutU16LE(v.data(), 0x0105);      // firmware 1.05
    PutU16LE(v.data() + 2, 0x0210);  // bootloader 2.16
    PutU64LE(v.data() + 6, 123456789);
    // The last payload byte is the reset source, 3 in the dump.
    v[14] = 3;
    return v;
}

std::vector<uint8_t> Hardware(uint16_t deviceType) {
    std::vector<uint8_t> v(49, 0);
    // The device type sits at payload offset 2, which is Data + 10 once the 8-byte head is kept
    // with the section.
    PutU16LE(v.data() + 2, deviceType);
    v[5] = 12;
    v[15] = 1;
    return v;
}

std::vector<uint8_t> Dynamic(uint16_t partnerType) {
    std::vector<uint8_t> v(64, 0);
    v[4] = 1;
    // The partner device type sits at payload offset 58; a transmitter log names its receiver
    // here.
    PutU16LE(v.data() + 58, partnerType);
    return v;
}

// A log with its header and three seconds of every packet kind.
NavBytes SampleLog() {
    NavBytes f;
    f.Header(kNavPacketVersions, Versions())
        .Header(kNavPacketHardwaredata, Hardware(0xC025))
        .Header(kNavPacketProductionData, std::vector<uint8_t>(108, 7))
        .Header(kNavPacketDynamicData, Dynamic(0xD013))
        .Header(kNavPacketUpTime, {0x10, 0x0E, 0, 0, 5, 0})
        .Setup(2, {LabelRecord(0x100, "Gear"), LabelRecord(0x201, "Flaps")});
    // Each second is written in the order event, SCU, TX, RX, with a temperature of 20 and a fix.
    for (uint32_t t = 1325462400; t < 1325462403; ++t) f.Event(t).Scu(t).Tx(t, 20).Rx(t, true);
    return f;
}

// A legacy record: the marker at 0, the time at 2, whole degrees and minutes of longitude at 7 and
// 8, and the same for latitude at 11 and 12, with speed, altitude and course after them.
std::vector<uint8_t> LegacyRecord(uint32_t t, uint8_t lonDeg, uint16_t lonMin, uint8_t latDeg, uint16_t latMin) {
    std::vector<uint8_t> r(kLegacyRecordSize, 0);
    PutU16LE(r.data(), kNavPacketLegacyRecord);
    PutU32LE(r.data() + 2, t);
    r[7] = lonDeg;
    PutU16LE(r.data() + 8, lonMin);
    r[11] = latDeg;
    PutU16LE(r.data() + 12, latMin);
    r[14] = 12;                     // knots
    PutU16LE(r.data() + 15, 350);   // metres
    PutU16LE(r.data() + 17, 181);   // degrees
    return r;
}

std::vector<uint8_t> LegacyHeader() {
    // Only the marker matters: the rest of the legacy header is filler.
    std::vector<uint8_t> h(kLegacyHeaderSize, 0x55);
    PutU16LE(h.data(), kNavPacketLegacyHeader);
    return h;
}

struct Loaded {
    std::unique_ptr<NavLogHeader> header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    NavReadStop stop;
};

// Reads the bytes from memory into a fresh header and list and keeps the stop record. A dump
// target, when given, also receives the header dump.
std::unique_ptr<Loaded> Read(const std::string& bytes, NavOutFile* dump = nullptr) {
    auto r = std::make_unique<Loaded>();
    NavMemorySource in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    r->stop = ReadNavStream(in, *r->header, r->list, dump);
    return r;
}

// NaN never equals itself, so two absent values count as the same here.
bool SameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(NavFileReader, PacketsJoinTheirSecond) {
    struct Case {
        const char* what;
        NavBytes bytes;
        size_t samples;
        int code;
        NavFileStatus status;
        uint64_t offset;  // of an early stop
    };
    // Each case gives the bytes, the sample count kept, the stop code and status, and the offset
    // of an early stop. The offsets are the lengths of the whole packets before the bad one: a
    // token that is too long or cut starts at offset 10, after the SetupData head, while the
    // second token slot starts at 10 + 48 = 58. The SCU case's length bytes 0x01 0x19 read as
    // 0x1901, which is 6401, and the event case's length is 140.
    constexpr NavFileStatus kOk = NavFileStatus::Ok, kCut = NavFileStatus::Truncated;
    auto longToken = LabelRecord(0x100, "x");
    // The length field is raised to 137, one past the 136 the token head may claim.
    PutU16LE(longToken.data() + 4, 137);
    const std::vector<Case> cases = {
        {"empty file", NavBytes(), 0, kStopEndOfFile, kOk, 0},
        {"TX and RX of one second", NavBytes().Tx(5).Rx(5), 1, kStopEndOfFile, kOk, 0},
        {"RX of the next second", NavBytes().Tx(5).Rx(5).Rx(6), 2, kStopEndOfFile, kOk, 0},
        {"order event, SCU, TX, RX", NavBytes().Event(9).Scu(9).Tx(9).Rx(9), 1, kStopEndOfFile, kOk, 0},
        {"versions between packets", NavBytes().Tx(5).Header(kNavPacketVersions, Versions()).Rx(5), 1, kStopEndOfFile,
         kOk, 0},
        {"setup count 0, then a packet", NavBytes().Setup(0, {}).Rx(5), 1, kStopEndOfFile, kOk, 0},
        // Early stops keep the samples before them and say where they happened.
        {"unknown type", NavBytes().Rx(5).Rx(6).Raw({0x77, 0x00, 1, 2}), 2, kStopUnknownType, kCut, 2 * kRxPacketSize},
        {"stray last byte", NavBytes().Rx(5).Raw({1}), 1, kStopEndOfFile, kCut, kRxPacketSize},
        {"short RX", NavBytes().Rx(5).Rx(6).Cut(1), 1, kStopRxPacket, kCut, kRxPacketSize},
        {"short TX", NavBytes().Tx(5).Cut(100), 0, kStopTxPacket, kCut, 0},
        {"header head cut", NavBytes().Rx(5).Raw({32, 0, 57}), 1, kStopHeaderHead, kCut, kRxPacketSize},
        {"header body cut", NavBytes().Rx(5).Header(kNavPacketHardwaredata, Hardware(1)).Cut(5), 1, kStopHeaderBody,
         kCut, kRxPacketSize},
        {"header longer than 118", NavBytes().Header(kNavPacketDynamicData, std::vector<uint8_t>(120)), 0,
         kStopHeaderHead, kCut, 0},
        {"header shorter than its head", NavBytes().Header(kNavPacketUpTime, {}, 3), 0, kStopHeaderHead, kCut, 0},
        {"token longer than 136", NavBytes().Setup(1, {longToken}), 0, kStopTokenHead, kCut, 10},
        {"token head cut", NavBytes().Setup(2, {LabelRecord(0x100, "x")}).Raw({0, 0, 1}), 0, kStopTokenHead, kCut, 58},
        {"token body cut", NavBytes().Setup(1, {LabelRecord(0x100, "x")}).Cut(3), 0, kStopTokenBody, kCut, 10},
        {"SCU longer than 6400", NavBytes().Raw({48, 0, 0x01, 0x19}), 0, kStopScuHead, kCut, 0},
        {"SCU body cut", NavBytes().Tx(2).Scu(3).Cut(1), 1, kStopScuBody, kCut, kTxPacketSize},
        {"event longer than 139", NavBytes().Raw({16, 0, 140, 0}), 0, kStopEventHead, kCut, 0},
        {"event body cut", NavBytes().Event(3, 30).Cut(2), 0, kStopEventBody, kCut, 0},
    };
    for (const Case& c : cases) {
        const auto r = Read(c.bytes.str());
        EXPECT_EQ(r->list.Size(), c.samples) << c.what;
        EXPECT_EQ(r->stop.code, c.code) << c.what;
        EXPECT_EQ(r->stop.status, c.status) << c.what;
        EXPECT_EQ(r->stop.offset, c.offset) << c.what;
    }
}

TEST(NavFileReader, LaterPacketReplacesEarlierOneAndSectionsAreRead) {
    const auto r = Read(NavBytes().Tx(5, 10).Tx(5, 30).Setup(1, {LabelRecord(0x100, "A")})
                            .Setup(2, {LabelRecord(0x101, "B"), LabelRecord(0x102, "C")}).Rx(5).str());
    ASSERT_EQ(r->list.Size(), 1u);
    // Both TX packets belong to second 5, and the later one, with temperature 30, is the one kept.
    EXPECT_EQ(r->list.NavSampleHead()->value(2), 30);
    EXPECT_TRUE(r->header->SetupData.Present);
    EXPECT_EQ(r->header->TokenCount(), 2u);
    // The second SetupData section replaces the first, so its two tokens are the ones held.
    EXPECT_EQ(r->header->Tokens[0].ID, 0x101);
    EXPECT_EQ(r->header->Tokens[1].ID, 0x102);
    EXPECT_FALSE(r->header->Versions.Present);

    const auto unknown = Read(NavBytes().Rx(5).Rx(6).Raw({0x77, 0x00}).str());
    // The stop position is the start of the unknown packet, after two whole receiver packets.
    EXPECT_EQ(unknown->stop.position, 2u * kRxPacketSize);
}

TEST(NavFileReader, LoadReportsHowFarItHasRead) {
    TempPath path("progress.nav");
    const std::string bytes = SampleLog().str();
    WriteAll(path.str(), bytes);

    std::vector<std::pair<uint64_t, uint64_t>> reports;
    NavReadOptions options;
    // Zero means no pause between reports, so even this small file reports more than once.
    options.progressIntervalMs = 0;  // every read, so that a small file reports more than once
    options.progress = [&](uint64_t read, uint64_t size) { reports.emplace_back(read, size); };
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    ASSERT_EQ(header->LoadFile(path.str(), "nav", false, list, options).status, NavFileStatus::Ok);
    ASSERT_GE(reports.size(), 2u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, bytes.size());
        if (i) {
            EXPECT_GE(reports[i].first, reports[i - 1].first);
        }
    }
    // The last report has read the whole file, so a progress bar can close at 100 %.
    EXPECT_EQ(reports.back().first, bytes.size());  // the end is always reported

    // The default interval keeps a short read to the one report at its end.
    reports.clear();
    options.progressIntervalMs = 100;
    NavSampleList again;
    ASSERT_EQ(header->LoadFile(path.str(), "nav", false, again, options).status, NavFileStatus::Ok);
    // A read shorter than 100 ms gives only the final report.
    EXPECT_EQ(reports.size(), 1u);
}

TEST(NavFileReader, RoundTripThroughTheWriter) {
    const NavValueText texts = TestTexts();
    TempPath original("original.nav"), copy("copy.nav");
    WriteAll(original.str(), SampleLog().str());

    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    ASSERT_EQ(header->LoadFile(original.str(), "NAV", false, list, {}).status, NavFileStatus::Ok);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.NavSampleHead()->HasGpsFix());
    // Value 39 takes the name of servo token 0x100 and value 24 that of channel token 0x201.
    EXPECT_EQ(header->GetDisplayName(39, true, texts), "Gear");
    EXPECT_EQ(header->GetDisplayName(24, false, texts), "Flaps");
    EXPECT_TRUE(header->UpTime.Present);
    ASSERT_EQ(header->StoreFile(copy.str(), "nav", list, NavExportSettings{}, texts), NavFileStatus::Ok);

    auto again = std::make_unique<NavLogHeader>();
    NavSampleList back;
    ASSERT_EQ(again->LoadFile(copy.str(), "nav", false, back, {}).status, NavFileStatus::Ok);
    // The writer never stores UpTime, so the copy is the original minus its 14-byte UpTime packet.
    EXPECT_FALSE(again->UpTime.Present);  // never written
    for (uint16_t type : {kNavPacketVersions, kNavPacketHardwaredata, kNavPacketProductionData,
                          kNavPacketDynamicData, kNavPacketSetupData}) {
        EXPECT_TRUE(again->Section(type)->Present) << type;
        // Each section is compared over its whole slot, 8-byte head included.
        EXPECT_EQ(std::memcmp(again->Section(type)->Data, header->Section(type)->Data, kHeaderPacketSize), 0) << type;
    }
    EXPECT_EQ(std::memcmp(again->Tokens, header->Tokens, 2 * sizeof(SetupToken)), 0);
    ASSERT_EQ(back.Size(), 3u);
    for (const NavSample *a = list.NavSampleHead(), *b = back.NavSampleHead(); a; a = a->next, b = b->next) {
        const PacketBundle wasBundle = a->bundle(), nowBundle = b->bundle();
        // The bundles must match byte for byte, not just the values derived from them.
        EXPECT_EQ(std::memcmp(&wasBundle, &nowBundle, sizeof(PacketBundle)), 0);
        for (int i = 0; i < kNavValueCount; ++i) EXPECT_TRUE(SameValue(a->value(i), b->value(i))) << i;
        for (int slot = 0; slot < kSubSampleSlots50ms; ++slot) {
            double was[kSubSamples50ms];
            std::memcpy(was, a->sub50ms(slot), sizeof was);
            EXPECT_EQ(std::memcmp(was, b->sub50ms(slot), sizeof was), 0) << slot;
        }
    }
    // The rewritten file is the original without its UpTime packet.
    const std::string was = SampleLog().str(), now = ReadAll(copy.str());
    EXPECT_EQ(now.size(), was.size() - 14);
}

TEST(NavFileReader, FailuresLeaveListAndHeaderAsTheyWere) {
    TempPath good("good.nav"), bad("bad.nav"), missing("missing.nav"), other("other.nav");
    WriteAll(good.str(), SampleLog().str());
    // The Versions head claims 10 bytes but only 9 follow, so the first section is broken and
    // nothing is whole.
    WriteAll(bad.str(), NavBytes().Header(kNavPacketVersions, {9, 9}).Cut(1).str());  // its first section is broken
    WriteAll(other.str(), NavBytes().Header(kNavPacketHardwaredata, Hardware(0xC001)).Rx(7).str());
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    RecordingListener listener;
    ASSERT_EQ(header->LoadFile(good.str(), "nav", false, list, {}).status, NavFileStatus::Ok);
    list.SetListener(&listener);
    // Data[8] is the first payload byte of Versions, here the low byte of the firmware version.
    const uint8_t firmware = header->Versions.Data[8];

    EXPECT_EQ(header->LoadFile(bad.str(), "nav", false, list, {}).status, NavFileStatus::Damaged);
    EXPECT_EQ(header->LoadFile(missing.str(), "nav", false, list, {}).status, NavFileStatus::OpenFailed);
    EXPECT_EQ(header->LoadFile(good.str(), "txt", false, list, {}).status, NavFileStatus::UnknownExtension);
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(header->Versions.Data[8], firmware);
    // A load that fails must not notify the listener, nor touch the list or the header.
    EXPECT_TRUE(listener.changes.empty());

    // Append: the second file's samples follow; its sections replace the same ones only.
    ASSERT_EQ(header->LoadFile(other.str(), "nav", true, list, {}).status, NavFileStatus::Ok);
    EXPECT_EQ(list.Size(), 4u);
    // The appended sample keeps its own time, 7, after the three seconds of the first log.
    EXPECT_EQ(list.NavSampleTail()->value(kNavUtcTime), 7);
    EXPECT_EQ(GetU16LE(header->Hardwaredata.Data + 10), 0xC001);
    EXPECT_TRUE(header->Versions.Present);
    EXPECT_EQ(listener.changes.back(), NavSampleChange::Loaded);
    // An append recomputes the extents only once.
    EXPECT_EQ(listener.extents, 1);
    // Without append the list is replaced.
    ASSERT_EQ(header->LoadFile(other.str(), "nav", false, list, {}).status, NavFileStatus::Ok);
    EXPECT_EQ(list.Size(), 1u);
    // Replacing the list starts the numbering again at 0.
    EXPECT_EQ(list.NavSampleHead()->sequence, 0u);
}

TEST(NavFileReader, ALogCutShortKeepsWhatCameBefore) {
    const std::string gpxPoint = "<trkpt lat=\"47.5\" lon=\"8.25\">\n<time>2020-01-01T00:00:00Z</time>\n</trkpt>\n";
    const std::string gpx = "<gpx>\n" + gpxPoint + gpxPoint + "<trkpt lat=\"1\" lon=\"2\">\n<ele>5</ele>\n";
    const NavBytes log = NavBytes().Header(kNavPacketVersions, Versions()).Rx(5).Rx(6);
    struct Case {
        const char* what;
        const char* extension;
        std::string bytes;
        size_t samples;  // of the list afterwards, which held one sample before
        NavFileStatus status;
        uint64_t offset;
        uint8_t firmware;  // of the header's Versions section afterwards (5 in the log, 9 before)
        bool noSamples = false;
    };
    // Offset 23 is the whole Versions packet, so the cut logs stop at 23 plus the receiver packets
    // that are whole. In GPX, 6 is the length of the opening line. The firmware column is the
    // first Versions byte: 5 from Versions() and 9 from the file loaded before.
    const std::vector<Case> cases = {
        {"inside a packet", "nav", NavBytes(log).Rx(7).Cut(9).str(), 2, NavFileStatus::Truncated, 23 + 2 * kRxPacketSize, 5},
        {"inside a header packet", "nav", NavBytes(log).Header(kNavPacketUpTime, {1, 2, 3, 4, 5, 6}).Cut(3).str(), 2,
         NavFileStatus::Truncated, 23 + 2 * kRxPacketSize, 5},
        {"in the last GPX point", "gpx", gpx, 2, NavFileStatus::Truncated, 6 + 2 * gpxPoint.size(), 9},
        {"a short last older record", "nav",
         NavBytes().Raw(LegacyRecord(1, 1, 1, 1, 1)).Raw(LegacyRecord(2, 1, 1, 1, 1)).Cut(1).str(), 1,
         NavFileStatus::Truncated, kLegacyRecordSize, 9},
        // Only header sections before the cut: they are kept, and the list is the file's (empty).
        {"inside the first sample", "nav", NavBytes().Header(kNavPacketVersions, Versions()).Rx(5).Cut(1).str(), 0,
         NavFileStatus::Truncated, 23, 5, true},
        {"an unknown type after the header", "nav", NavBytes().Header(kNavPacketVersions, Versions()).Raw({0x99, 0}).str(),
         0, NavFileStatus::Truncated, 23, 5, true},
        // A section cut in its token records is not whole.
        {"in the tokens", "nav",
         NavBytes().Header(kNavPacketVersions, Versions()).Setup(1, {LabelRecord(0x100, "x")}).Cut(3).str(), 0,
         NavFileStatus::Truncated, 33, 5, true},
        // Nothing whole before the cut: nothing is loaded.
        {"in the first header section", "nav", NavBytes().Header(kNavPacketVersions, Versions()).Cut(1).str(), 1,
         NavFileStatus::Damaged, 0, 9},
        {"in the first sample without a header", "nav", NavBytes().Rx(5).Cut(1).str(), 1, NavFileStatus::Damaged, 0, 9},
        {"in the only GPX point", "gpx", "<trkpt lat=\"1\" lon=\"2\">\n", 1, NavFileStatus::Damaged, 0, 9},
    };
    TempPath first("first.nav"), path("cut.log");
    // The file loaded first has a Versions section whose first byte is 9, and one sample.
    WriteAll(first.str(), NavBytes().Header(kNavPacketVersions, {9, 9}).Rx(1).str());
    for (const Case& c : cases) {
        auto header = std::make_unique<NavLogHeader>();
        NavSampleList list;
        ASSERT_EQ(header->LoadFile(first.str(), "nav", false, list, {}).status, NavFileStatus::Ok);
        WriteAll(path.str(), c.bytes);
        const NavLoadResult result = header->LoadFile(path.str(), c.extension, false, list, {});
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.stopOffset, c.offset) << c.what;
        EXPECT_EQ(list.Size(), c.samples) << c.what;
        EXPECT_EQ(result.noSamples, c.noSamples) << c.what;
        // The header sections read before a cut are kept; a read that loads nothing keeps the old ones.
        EXPECT_EQ(header->Versions.Data[8], c.firmware) << c.what;
        // Neither file has a SetupData section, so none may appear from any case.
        EXPECT_FALSE(header->SetupData.Present) << c.what;
    }
}

TEST(NavFileReader, ReceiverTypeOfTheLog) {
    TempPath path("typed.nav");
    // Three rows of receiver types; two of them share 0xC025.
    HardwareInfo rows[3] = {};
    rows[0].DeviceType = 0xC025;
    rows[1].DeviceType = 0xC030;
    rows[2].DeviceType = 0xC025;
    NavReadOptions options;
    options.receiverTypes = {&rows[0], &rows[1], &rows[2]};
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;

    WriteAll(path.str(), NavBytes().Header(kNavPacketHardwaredata, Hardware(0xC025))
                             .Header(kNavPacketDynamicData, Dynamic(0xD013)).str());
    ASSERT_EQ(header->LoadFile(path.str(), "nav", false, list, options).status, NavFileStatus::Ok);
    // Two rows match 0xC025, and the later one is chosen.
    EXPECT_EQ(header->TypeHardware, &rows[2]);  // the last matching row

    // A transmitter log names its receiver as the partner device.
    header->ClearPresent();
    WriteAll(path.str(), NavBytes().Header(kNavPacketHardwaredata, Hardware(0xD013))
                             .Header(kNavPacketDynamicData, Dynamic(0xC030)).str());
    ASSERT_EQ(header->LoadFile(path.str(), "nav", false, list, options).status, NavFileStatus::Ok);
    EXPECT_EQ(header->TypeHardware, &rows[1]);

    // Without a DynamicData section there is no type.
    header->ClearPresent();
    WriteAll(path.str(), NavBytes().Header(kNavPacketHardwaredata, Hardware(0xC025)).str());
    ASSERT_EQ(header->LoadFile(path.str(), "nav", false, list, options).status, NavFileStatus::Ok);
    // The hardware section alone does not give a type.
    EXPECT_EQ(header->TypeHardware, nullptr);
}

TEST(NavFileReader, HeaderTextDump) {
    // The dump name takes the file name up to its first dot, so "flight.2.nav" gives
    // "Header_flight_.txt".
    EXPECT_EQ(HeaderDumpName("/logs/flight.2.nav"), "Header_flight_.txt");
    EXPECT_EQ(HeaderDumpName("a.b.nav"), "Header_a_.txt");

    const std::string folder = std::filesystem::temp_directory_path() / ("vorlanta_dump_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/log.1.nav";
    // The two bytes after the log stop the read, so the load is Truncated and the dump ends with
    // the stop line.
    WriteAll(log, SampleLog().Raw({0x44, 0x33}).str());
    NavReadOptions options;
    options.writeHeaderDump = true;
    options.dumpFolder = folder;
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    EXPECT_EQ(header->LoadFile(log, "nav", false, list, options).status, NavFileStatus::Truncated);
    const std::string dump = ReadAll(folder + "/Header_log_.txt");
    std::filesystem::remove_all(folder);

    const std::vector<std::string> lines = SplitCrLf(dump);
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0], "Logfile: " + log);
    // The Versions packet's length: an 8-byte head and a 15-byte payload.
    EXPECT_EQ(lines[1], "Header Packet len: 23");
    EXPECT_EQ(lines[2], "Versions:");
    EXPECT_EQ(lines[3], "\tFirmware        : 1.05");
    EXPECT_EQ(lines[4], "\tBootloader      : 2.16");
    EXPECT_EQ(lines[6], "\tOtherPCBSerial  : 123456789");
    EXPECT_EQ(lines[7], "\tReset Source    : 3");
    // The Hardwaredata packet's length: an 8-byte head and a 49-byte payload.
    EXPECT_EQ(lines[8], "Header Packet len: 57");
    EXPECT_EQ(lines[10], "\tDeviceType      : C025");
    EXPECT_EQ(lines[15], "\tServoCurves     : 0");
    EXPECT_EQ(lines[16], "\tGyroTypes       : 0 0 0 0 0 ");
    EXPECT_EQ(lines[17], "\tHas_GPS         : yes");
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("\tUpTime          : 1:00:00"));
    EXPECT_TRUE(has("\tPowerUps        : 5"));
    EXPECT_TRUE(has("SetupData: 2 Token"));
    EXPECT_TRUE(has("\t      (Servoname  1, Textcolor: 00FF00FF, Backgroundcolor: 00000000, Name: 'Gear')"));
    EXPECT_TRUE(has("\t      (Channelname  2, Textcolor: 00FF00FF, Backgroundcolor: 00000000, Name: 'Flaps')"));
    EXPECT_TRUE(has("Event Packet len: 20"));
    // The last line gives the stop code and, in eight hex digits, the offset where the read
    // stopped, the size of the whole log.
    EXPECT_EQ(lines.back(), "Cancel 13, " + [&] {
        char pos[16];
        std::snprintf(pos, sizeof pos, "%08X", static_cast<unsigned>(SampleLog().str().size()));
        return std::string(pos);
    }());
    const auto token = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(". Token") != std::string::npos; });
    ASSERT_NE(token, lines.end());
    EXPECT_EQ(token->rfind("\t   1. Token ID: 0100, Length:  48, Data: FF 00 FF 00 ", 0), 0u) << *token;
    // The TX line is a 20-character prefix followed by 24 more characters of the packet's bytes.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("TX Packet len: 564, ", 0) == 0 && l.size() == 20 + 24; }), lines.end());
}

// Older-layout records.
TEST(NavLegacyLog, RecordsBecomeReceiverSamples) {
    // A legacy header and two records: the first has a position, and the second is all zero and so
    // has no fix.
    const auto r = Read(NavBytes().Raw(LegacyHeader()).Raw(LegacyRecord(1000, 8, 30, 47, 15))
                            .Raw(LegacyRecord(1001, 0, 0, 0, 0)).str());
    EXPECT_EQ(r->stop.code, kStopLegacyLog);
    EXPECT_EQ(r->stop.status, NavFileStatus::Ok);
    ASSERT_EQ(r->list.Size(), 2u);
    const NavSample* s = r->list.NavSampleHead();
    EXPECT_TRUE(s->HasGpsFix());
    // Minutes count in whole units, so 30 minutes add 0.5 degrees to the 8 and 15 minutes add 0.25
    // to the 47.
    EXPECT_DOUBLE_EQ(s->longitude(), 8.5);
    EXPECT_DOUBLE_EQ(s->latitude(), 47.25);
    EXPECT_DOUBLE_EQ(s->altitude(), 350);
    EXPECT_DOUBLE_EQ(s->value(kNavCourse), 181);
    // Speed is stored in knots and converted with the same factor the writers use.
    EXPECT_NEAR(s->value(kNavSpeed), 12 * 1.85539787, 1e-9);
    EXPECT_EQ(GetU16LE(s->RxPacket()), kNavPacketRx);
    EXPECT_FALSE(s->next->HasGpsFix());
    EXPECT_EQ(s->next->value(kNavUtcTime), 1001);

    // Without the file header, and when the marker turns up after other packets.
    EXPECT_EQ(Read(NavBytes().Raw(LegacyRecord(1, 1, 1, 1, 1)).str())->list.Size(), 1u);
    const auto mixed = Read(NavBytes().Rx(5).Raw(LegacyRecord(1, 1, 1, 1, 1)).str());
    // A legacy record after a normal receiver packet is not read as legacy, so the read stops at
    // once.
    EXPECT_EQ(mixed->stop.status, NavFileStatus::Truncated);  // the older reader starts at the RX packet
    EXPECT_EQ(mixed->stop.offset, 0u);
}

TEST(NavLegacyLog, DamagedLogsStopAtTheirLastWholeRecord) {
    struct Case {
        const char* what;
        NavBytes bytes;
        size_t samples;
        uint64_t offset;
    };
    auto wrong = LegacyRecord(2, 1, 1, 1, 1);
    wrong[0] = 0x11;
    // Each case keeps the records up to the last whole one: a second header, a record cut by 10
    // bytes, or a marker changed to 0x11 ends the log.
    const std::vector<Case> cases = {
        {"two joined logs", NavBytes().Raw(LegacyHeader()).Raw(LegacyRecord(1, 1, 1, 1, 1))
                                .Raw(LegacyHeader()).Raw(LegacyRecord(2, 1, 1, 1, 1)), 1,
         kLegacyHeaderSize + kLegacyRecordSize},
        {"partial record", NavBytes().Raw(LegacyRecord(1, 1, 1, 1, 1)).Raw(LegacyRecord(2, 1, 1, 1, 1)).Cut(10), 1,
         kLegacyRecordSize},
        {"header cut", NavBytes().Raw(LegacyHeader()).Cut(100), 0, 0},
        {"wrong marker", NavBytes().Raw(LegacyRecord(1, 1, 1, 1, 1)).Raw(wrong), 1, kLegacyRecordSize},
    };
    for (const Case& c : cases) {
        const auto r = Read(c.bytes.str());
        EXPECT_EQ(r->stop.status, NavFileStatus::Truncated) << c.what;
        EXPECT_EQ(r->stop.offset, c.offset) << c.what;
        EXPECT_EQ(r->list.Size(), c.samples) << c.what;
    }
}

TEST(NavFileWriter, HeaderFilledInMemoryIsWrittenWellFormed) {
    const NavValueText texts = TestTexts();
    TempPath path("live.nav");
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    // A live fill: records from byte 8, lengths left at 0, labels with id and name only, and
    // a token count beyond the slots.
    header->Hardwaredata.Present = 1;
    const auto hw = Hardware(0xC025);
    // A live fill puts the record at byte 8 and leaves the head's length at 0; the writer must
    // fill it in.
    std::memcpy(header->Hardwaredata.Data + 8, hw.data(), hw.size());
    header->SetupData.Present = 1;
    // A count of 1500 is beyond the token slots, and the file gets kMaxLogTokens.
    PutU16LE(header->SetupData.Data + 8, 1500);
    for (size_t i = 0; i < kMaxLogTokens; ++i) {
        // Ids repeat every 30 tokens, so several tokens share each id.
        header->Tokens[i].ID = static_cast<uint16_t>(0x100 + i % 30);
        Utf8ToUtf16Field("L" + std::to_string(i), header->Tokens[i].Data + 8, 16);
    }
    auto b = EmptyBundle();
    FillScu(*b, 9, {});
    // The SCU head claims 9000 bytes, more than the packet holds; it is read back as
    // kScuPacketSize.
    PutU16LE(b->ScuPacket + 2, 9000);  // a live SCU packet claiming more than it carries
    FillEvent(*b, 9, 20);
    // An event length of 2 is shorter than its own head; it comes back as 8.
    PutU16LE(b->EventPacket + 2, 2);
    list.AppendBundle(*b);
    ASSERT_EQ(header->StoreFile(path.str(), "NAV", list, NavExportSettings{}, texts), NavFileStatus::Ok);

    const auto r = Read(ReadAll(path.str()));
    EXPECT_EQ(r->stop.status, NavFileStatus::Ok);
    EXPECT_EQ(r->header->TokenCount(), kMaxLogTokens);
    EXPECT_EQ(GetU16LE(r->header->SetupData.Data + 8), kMaxLogTokens);
    EXPECT_EQ(GetU16LE(r->header->Hardwaredata.Data + 10), 0xC025);
    const SetupToken& t = r->header->Tokens[999];
    // The writer fills in each token's length of 48 and a CRC over bytes 2 to 48.
    EXPECT_EQ(t.Length, 8 + 40);
    EXPECT_EQ(t.Crc, CalcCrc16(reinterpret_cast<const uint8_t*>(&t) + 2, t.Length - 2u));
    // 999 % 30 is 9, id 0x109. Tokens 9, 39, … 999 share it, and the name returned is token 9's
    // "L9", not "L999".
    EXPECT_EQ(r->header->GetDisplayName(39 + 999 % 30, true, texts), "L" + std::to_string(999 % 30));
    ASSERT_EQ(r->list.Size(), 1u);
    EXPECT_EQ(GetU16LE(r->list.NavSampleHead()->ScuPacket() + 2), kScuPacketSize);
    EXPECT_EQ(GetU16LE(r->list.NavSampleHead()->EventPacket() + 2), 8);
}

// Seconds 0 .. count - 1, each with a receiver packet.
void AppendRxSeconds(NavSampleList& list, uint32_t count) {
    auto b = EmptyBundle();
    for (uint32_t t = 0; t < count; ++t) {
        // The bundle is reused, so it is cleared before each second.
        std::memset(b.get(), 0, sizeof(PacketBundle));
        FillRx(*b, t);
        list.AppendBundle(*b);
    }
}

TEST(NavFileWriter, ErrorsAreReported) {
    const NavValueText texts = TestTexts();
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    AppendRxSeconds(list, 300);
    EXPECT_EQ(header->StoreFile("/nonexistent-folder/x.nav", "nav", list, NavExportSettings{}, texts),
              NavFileStatus::CreateFailed);
    EXPECT_EQ(header->StoreFile("/tmp/x.bin", "bin", list, NavExportSettings{}, texts),
              NavFileStatus::UnknownExtension);
    // Every write to /dev/full fails with no space, so each format must report WriteFailed.
    if (std::filesystem::exists("/dev/full")) {
        for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"})
            EXPECT_EQ(header->StoreFile("/dev/full", ext, list, NavExportSettings{}, texts), NavFileStatus::WriteFailed)
                << ext;
    }
    EXPECT_EQ(NavFileStatusPhrase(NavFileStatus::CreateFailed), kNavCreateFailedPhrase);
    // Ok has no phrase, 0.
    EXPECT_EQ(NavFileStatusPhrase(NavFileStatus::Ok), 0);
}

// An export onto a full disk over an earlier file keeps that file as it was, and leaves no
// part of the new one; the message says so and gives the reason.
TEST(NavFileWriter, AFullDiskKeepsTheEarlierFile) {
    const NavValueText texts = TestTexts();
    auto header = std::make_unique<NavLogHeader>();
    NavSampleList list;
    AppendRxSeconds(list, 300);
    const TempPath folder("full");
    std::filesystem::create_directories(folder.str());
    for (const char* ext : {"nav", "kml", "gpx", "csv", "igc"}) {
        const std::string path = folder.str() + "/track." + ext;
        WriteAll(path, "earlier export\r\n");
        int error = 0;
        NavFileStatus status;
        {
            // A 200-byte file size limit for this block only; it is lifted again when fullDisk
            // goes out of scope.
            FileSizeLimit fullDisk(200);
            status = header->StoreFile(path, ext, list, NavExportSettings{}, texts, &error);
        }
        EXPECT_EQ(status, NavFileStatus::WriteFailed) << ext;
        EXPECT_EQ(error, EFBIG) << ext;
        EXPECT_EQ(ReadAll(path), "earlier export\r\n") << ext;
        // The folder still holds only the earlier file, so no new or partial file is left beside
        // it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.str()), {}), 1) << ext;
        std::filesystem::remove(path);
    }
    std::filesystem::remove(folder.str());

    // A file in a folder that takes no new file is written in place: a failed write may have
    // cut it, and the status says so. Written as the program, by an unprivileged user.
    const TempPath locked("locked", TempFolderForChild());
    std::filesystem::create_directories(locked.str());
    const std::string path = locked.str() + "/track.kml";
    WriteAll(path, "earlier export\r\n");
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    // 0555 lets the file be written but no new file be created in the folder, so the export must
    // write in place.
    std::filesystem::permissions(locked.str(), std::filesystem::perms(0555));
    struct End {
        NavFileStatus status;
        int error;
    };
    const ChildEnd<End> child = RunAsProgram<End>({.unprivileged = true, .fileSizeLimit = 200}, [&] {
        End end{};
        end.status = header->StoreFile(path, "kml", list, NavExportSettings{}, texts, &end.error);
        return end;
    });
    ASSERT_TRUE(child.value);
    EXPECT_EQ(child.value->status, NavFileStatus::CutShort);
    EXPECT_EQ(child.value->error, EFBIG);
    // The file is cut at the 200-byte limit: the earlier content is gone and the status says
    // CutShort.
    EXPECT_EQ(std::filesystem::file_size(path), 200u);
    // Write permission comes back so the file and the folder can be removed.
    std::filesystem::permissions(locked.str(), std::filesystem::perms(0755));
    std::filesystem::remove(path);
    std::filesystem::remove(locked.str());

    // Maps phrase ids to templates so the messages can be checked without a language file.
    const auto phrase = [](int id) -> std::string {
        switch (id) {
        case kNavKeptPhrase: return "%s kept: %s";
        case kNavWriteFailedReasonPhrase: return "%s not written: %s";
        case kNavCreateFailedReasonPhrase: return "%s not created: %s";
        case 20180: return "no such file";
        default: return "?";
        }
    };
    for (NavFileStatus status : {NavFileStatus::CreateFailed, NavFileStatus::WriteFailed})
        EXPECT_EQ(NavStoreMessage(status, "y.kml", phrase, ENOENT, true), "y.kml kept: no such file");
    EXPECT_EQ(NavStoreMessage(NavFileStatus::WriteFailed, "y.kml", phrase, ENOENT), "y.kml not written: no such file");
    EXPECT_EQ(NavStoreMessage(NavFileStatus::CreateFailed, "y.kml", phrase, ENOENT), "y.kml not created: no such file");
}

}  // namespace

namespace {

// Each message names the file.
TEST(NavFileReader, MessageOfARead) {
    const auto phrase = [](int id) -> std::string {
        switch (id) {
        case 20153: return "%s damaged";
        case 20155: return "%s cut at %I64u";
        case 20156: return "%u skipped in %s";
        case 20157: return "%u skipped (one) in %s";
        case 20158: return "%s cut at %I64u, no samples";
        case kNavNoTrackPointsPhrase: return "%s: none";
        case 20150: return "%s not opened";
        case 20151: return "%s not written";
        case 20152: return "%s of an unknown type";
        case 20154: return "%s not read";
        case kNavCreateFailedPhrase: return "%s not created";
        default: return "?";
        }
    };
    // The result's fields are status, stop offset and skipped points, then the noSamples and
    // noTrackPoints flags.
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Ok, 0, 0}, "x.nav", phrase), "");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Truncated, 6577, 0}, "x.nav", phrase), "x.nav cut at 6577");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Truncated, 23, 0, true}, "x.nav", phrase), "x.nav cut at 23, no samples");
    // A cut GPX with skipped points gives two messages, joined by a line break.
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Truncated, 90, 2}, "x.gpx", phrase), "x.gpx cut at 90\n2 skipped in x.gpx");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Ok, 0, 3}, "x.gpx", phrase), "3 skipped in x.gpx");
    // One skipped point uses the singular phrase.
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Ok, 0, 1}, "x.gpx", phrase), "1 skipped (one) in x.gpx");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Damaged, 5, 0}, "x.nav", phrase), "x.nav damaged");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::Ok, 0, 0, false, true}, "x.gpx", phrase), "x.gpx: none");
    // Without the system's reason, and of a type not read.
    EXPECT_EQ(NavLoadMessage({NavFileStatus::OpenFailed, 0, 0}, "x.nav", phrase), "x.nav not opened");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::ReadFailed, 0, 0}, "x.nav", phrase), "x.nav not read");
    EXPECT_EQ(NavLoadMessage({NavFileStatus::UnknownExtension, 0, 0}, "x.txt", phrase), "x.txt of an unknown type");
    // An export's.
    EXPECT_EQ(NavStoreMessage(NavFileStatus::CreateFailed, "y.kml", phrase), "y.kml not created");
    EXPECT_EQ(NavStoreMessage(NavFileStatus::WriteFailed, "y.kml", phrase), "y.kml not written");
    EXPECT_EQ(NavStoreMessage(NavFileStatus::UnknownExtension, "y.txt", phrase), "y.txt of an unknown type");
    EXPECT_EQ(NavStoreMessage(NavFileStatus::Ok, "y.kml", phrase), "");
}

TEST(NavFileReader, AnUnreadableFileIsNamedWithTheSystemsReason) {
    const auto phrase = [](int id) -> std::string {
        if (id == kNavOpenFailedPhrase) return "open %s: %s";
        if (id == kNavReadFailedPhrase) return "read %s: %s";
        // Any other id is the system's reason, so the expected text names the phrase id the error
        // maps to.
        return "phrase " + std::to_string(id);  // the system's reason in the user's language
    };
    TempPath missing("missing.gpx"), folder("folder.gpx");
    // A folder with a GPX name opens but fails to read with EISDIR.
    std::filesystem::create_directory(folder.str());
    struct Case {
        const std::string& path;
        const char* kind;
        int error;
        const char* reason;
    };
    // For each format, a missing file fails to open with ENOENT and a folder fails to read with
    // EISDIR.
    for (const Case& c : {Case{missing.str(), "open", ENOENT, "phrase 20180"}, Case{folder.str(), "read", EISDIR, "phrase 20182"}}) {
        for (const char* extension : {"gpx", "nav"}) {
            auto header = std::make_unique<NavLogHeader>();
            NavSampleList list;
            const NavLoadResult result = header->LoadFile(c.path, extension, false, list, {});
            EXPECT_EQ(result.systemError, c.error) << c.path;
            EXPECT_EQ(NavLoadMessage(result, c.path, phrase),
                      std::string(c.kind) + " " + c.path + ": " + c.reason);
        }
    }
}

}  // namespace
