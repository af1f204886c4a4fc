// MUX board files: the exact text, the round trip and every way a file is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "link/muxpccomm.h"
#include "pages/device/muxfile.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/devicetypes.h"
#include "setup/setupdata.h"
#include "setup/tokens.h"
#include "filesizelimit.h"
#include "setupfilefaulttest.h"

namespace fs = std::filesystem;

namespace {

// Returns the two uppercase hex digits of a byte, high nibble first; 0x2A gives "2A". The record
// variants below are spelled with it.
std::string Format2(uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    return {hex[b >> 4], hex[b & 0xF]};
}

// Each test gets its own board file, a five-row type table and a setup image that differs from
// DefSetupdata in a few fields, so a read that falls back to the defaults cannot pass for a round
// trip.
class MuxFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name holds the process id and the test name, so concurrent runs and
        // separate tests never share a file; TearDown removes the whole directory.
        dir = fs::temp_directory_path() / ("vorlanta_muxfile_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "board.mux").string();
        types[0] = {"MUX sensor board", 1, {}};
        types[0].Hardware.DeviceType = 0x300A;
        // The source spells the name in UTF-8; TypeNamesInWindows1252 expects the file to carry
        // the single byte 0xF6 in its place.
        types[1] = {"MUX cell m\xc3\xb6nitor", 1, {}};  // written in Windows-1252
        types[1].Hardware.DeviceType = 0x3014;
        // This row's second field is 0; the "invalid row" case expects a file naming it to be
        // refused as an unknown type.
        types[2] = {"Gone", 0, {}};
        types[2].Hardware.DeviceType = 0x3001;
        image = std::make_unique<SetupData>(DefSetupdata());
        image->RPMDivide = 1;
        image->ValueOption_5502 = 0x13;
        image->MuxSensorList.Count = 2;
        image->MuxSensorList.Entry[1].MeasId = 0x5502;
        image->MuxDigitalOut[2].Function = 1;
        image->DevName[0] = u'B';
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Text() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // Reads the fixture's file against all five type rows; the board type decides between Good and
    // TypeDiffers.
    MuxFileStatus Read(uint16_t type, SetupData& out) { return ReadMuxFile(path, types, 5, type, out); }
    // The saved text with one line replaced by another.
    std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
        // Only the first match is replaced; if the text is absent the test fails and the text
        // comes back unchanged.
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    }

    fs::path dir;
    std::string path;
    AccessoryTypeRecord types[5];
    std::unique_ptr<SetupData> image;
};

TEST_F(MuxFiles, WrittenTextAndRoundTrip) {
    std::vector<int> progress;
    ASSERT_EQ(WriteMuxFile(path, "MUX sensor board", -42, *image, [&](int p) { progress.push_back(p); }),
              MuxFileStatus::Good);
    const std::string text = Text();
    // rfind at position 0 checks that the text begins with the three header lines.
    EXPECT_EQ(text.rfind("DevType: MUX sensor board\r\nSerial: -42\r\nConfig:\r\n", 0), 0u);
    // The sixth record in hex: CRC 51DA, token bytes 03 20 (0x2003 little-endian), length 0A 00
    // (10, the whole record), then four payload bytes.
    EXPECT_NE(text.find("\r\n51DA03200A00CCCC0100\r\n"), std::string::npos);
    // Three header lines plus fourteen record lines, each ended by a line feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 14);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 0);

    auto read = std::make_unique<SetupData>();
    ASSERT_EQ(Read(0x300A, *read), MuxFileStatus::Good);
    // The read image must match the written one byte for byte.
    EXPECT_EQ(std::memcmp(read.get(), image.get(), sizeof(SetupData)), 0);

    // LF alone reads the same; so does a file written with blanks around the type.
    std::string lf = text;
    // Removing every carriage return turns CRLF into LF.
    std::erase(lf, '\r');
    Put(Replaced(lf, "DevType: MUX sensor board", "DevType:   MUX sensor board  \t"));
    auto again = std::make_unique<SetupData>();
    ASSERT_EQ(Read(0x300A, *again), MuxFileStatus::Good);
    EXPECT_EQ(std::memcmp(again.get(), image.get(), sizeof(SetupData)), 0);
}

TEST_F(MuxFiles, TypeNamesInWindows1252) {
    ASSERT_EQ(WriteMuxFile(path, types[1].Name, 7, *image), MuxFileStatus::Good);
    EXPECT_EQ(Text().rfind("DevType: MUX cell m\xf6nitor\r\n", 0), 0u);
    auto read = std::make_unique<SetupData>();
    EXPECT_EQ(Read(0x3014, *read), MuxFileStatus::Good);
}

TEST_F(MuxFiles, RefusedFilesLeaveTheImage) {
    ASSERT_EQ(WriteMuxFile(path, "MUX sensor board", 1, *image), MuxFileStatus::Good);
    const std::string good = Text();
    // The record of token 0x2003 with Length 7, 137 and one short of its size (8 + 2 - 1).
    auto withLength = [&](uint16_t length) {
        uint8_t rec[8 + 2] = {0, 0, 0x03, 0x20, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              0xCC, 0xCC, 0x01, 0x00};
        // The CRC covers the bytes after itself, length minus 2 of them, clamped to the 8 the
        // buffer has: 5 bytes for 7, 8 for 137, 7 for 9. Each variant thus carries a matching CRC
        // and fails on its length alone.
        const uint16_t crc = CalcCrc16(rec + 2, std::min<uint32_t>(length >= 2 ? length - 2 : 0, sizeof rec - 2));
        rec[0] = static_cast<uint8_t>(crc);
        rec[1] = static_cast<uint8_t>(crc >> 8);
        std::string hex;
        for (uint8_t b : rec) hex += Format2(b);
        return Replaced(good, "51DA03200A00CCCC0100", hex);
    };
    // The 0x2003 record is the sixth, on line 9; the last record line is line 17.
    const size_t lastLine = good.rfind("\r\n", good.size() - 3) + 2;
    using R = SetupFileReason;
    struct Case {
        const char* what;
        std::string text;
        uint16_t boardType;
        MuxFileStatus status;
        SetupFileFault fault;
    } cases[] = {
        {"other known type", good, 0x3014, MuxFileStatus::TypeDiffers, {R::TypeDiffers, 0, 1, 0, 0, "MUX sensor board"}},
        {"other case", Replaced(good, "MUX sensor board", "MUX Sensor board"), 0x300A, MuxFileStatus::BadFile,
         {R::UnknownType, 0, 1, 0, 0, "MUX Sensor board"}},
        {"invalid row", Replaced(good, "MUX sensor board", "Gone"), 0x3001, MuxFileStatus::BadFile,
         {R::UnknownType, 0, 1, 0, 0, "Gone"}},
        {"no type line", Replaced(good, "DevType: MUX sensor board\r\n", ""), 0x300A, MuxFileStatus::BadFile,
         {R::NoBoardType}},
        {"empty", "", 0x300A, MuxFileStatus::BadFile, {R::NoBoardType}},
        {"one digit", Replaced(good, "51DA03200A00CCCC0100", "51B3A5576C1DB59401FA"), 0x300A, MuxFileStatus::BadFile,
         {R::RecordCrc, 0, 9}},
        {"length 7", withLength(7), 0x300A, MuxFileStatus::BadFile, {R::RecordLength, 0, 9, 10, 7}},
        {"length 137", withLength(137), 0x300A, MuxFileStatus::BadFile, {R::RecordLength, 0, 9, 10, 137}},
        {"length short", withLength(9), 0x300A, MuxFileStatus::BadFile, {R::RecordLength, 0, 9, 10, 9}},
        {"record line cut", Replaced(good, "51DA03200A00CCCC0100", "51DA03200A00CC"), 0x300A, MuxFileStatus::BadFile,
         {R::RecordCut, 0, 9, 7, 10}},
        {"file cut in its last record", good.substr(0, lastLine + 12), 0x300A, MuxFileStatus::BadFile,
         {R::RecordCut, 0, 17, 6, 0}},
        // A lone digit is a byte of its own.
        {"file cut in a record's header", good.substr(0, lastLine + 5), 0x300A, MuxFileStatus::BadFile,
         {R::RecordCut, 0, 17, 3, kTokenHeaderSize}},
    };
    // Every case uses a fresh image filled with 0x5A, so any field a refused read wrote would show
    // in RPMDivide.
    for (const Case& c : cases) {
        Put(c.text);
        auto out = std::make_unique<SetupData>();
        std::memset(out.get(), 0x5A, sizeof(SetupData));
        SetupFileFault fault;
        EXPECT_EQ(ReadMuxFile(path, types, 5, c.boardType, *out, {}, &fault), c.status) << c.what;
        EXPECT_EQ(out->RPMDivide, 0x5A5A) << c.what;
        ExpectFault(fault, c.fault, c.what);
    }
    // Files that do not open or cannot be read give the system's reason.
    SetupFileFault fault;
    // A missing file fails at open, with ENOENT.
    EXPECT_EQ(ReadMuxFile((dir / "none.mux").string(), types, 5, 0x300A, *image, {}, &fault),
              MuxFileStatus::CannotOpen);
    EXPECT_EQ(fault.reason, R::System);
    EXPECT_EQ(fault.systemError, ENOENT);
    // A directory opens but cannot be read, with EISDIR.
    EXPECT_EQ(ReadMuxFile(dir.string(), types, 5, 0x300A, *image, {}, &fault), MuxFileStatus::CannotRead);
    EXPECT_EQ(fault.reason, R::System);
    EXPECT_EQ(fault.systemError, EISDIR);
    // Writing into a folder that does not exist fails with ENOENT.
    EXPECT_EQ(WriteMuxFile((dir / "no folder" / "x.mux").string(), "MUX sensor board", 1, *image, {}, &fault),
              MuxFileStatus::CannotWrite);
    EXPECT_EQ(fault.systemError, ENOENT);
}

TEST_F(MuxFiles, WithoutConfigTheDefaults) {
    ASSERT_EQ(WriteMuxFile(path, "MUX sensor board", 1, *image), MuxFileStatus::Good);
    const std::string text = Text();
    // Renaming the Config line removes it; the read still succeeds and yields the defaults byte
    // for byte.
    Put(Replaced(text, "Config:\r\n", "Konfig:\r\n"));
    auto out = std::make_unique<SetupData>();
    ASSERT_EQ(Read(0x300A, *out), MuxFileStatus::Good);
    EXPECT_EQ(std::memcmp(out.get(), &DefSetupdata(), sizeof(SetupData)), 0);

    // A line of more than 65,534 characters arrives in pieces: the first has no record.
    Put(Replaced(text, "Config:\r\n", "Config:\r\n" + std::string(70000, 'Z') + "\r\n"));
    // The over-long line makes the read fail as BadFile.
    EXPECT_EQ(Read(0x300A, *out), MuxFileStatus::BadFile);
}

TEST_F(MuxFiles, AFailedWriteKeepsTheOldFile) {
    Put("old contents\r\n");
    SetupFileFault fault;
    MuxFileStatus status;
    {
        // The size limit lives only inside this block, so the checks after it run without it.
        FileSizeLimit fullDisk(100);
        status = WriteMuxFile(path, "MUX sensor board", 1, *image, {}, &fault);
    }
    EXPECT_EQ(status, MuxFileStatus::CannotWrite);
    EXPECT_EQ(fault.reason, SetupFileReason::System);
    // The limit makes the write fail with EFBIG.
    EXPECT_EQ(fault.systemError, EFBIG);
    // The earlier contents survive the failed write unchanged.
    EXPECT_EQ(Text(), "old contents\r\n");
    // The directory still holds exactly one entry, so the failed write left no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
