/*
 * Tests the model file: saving and reopening it for each receiver family, the status and fault
 * details of damaged files, the hex codes of descriptions, which picture paths are kept, how a
 * failed write leaves things, and what a new model holds. Each test gets its own temporary
 * directory, and an app with three receiver rows of different device types and names. TokenLine
 * builds a token line as hex with a chosen Length and a matching CRC, so that damaged or unusual
 * records can be put in place of lines of a file that WriteModelFile wrote. Most checks write
 * through WriteModelFile, read back through ReadModelFile, and then compare the app's fields or
 * the file's text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/testapp.h"
#include "filesizelimit.h"
#include "platform/bytes.h"
#include "setup/crc16.h"
#include "setup/modelfile.h"
#include "setupfilefaulttest.h"

namespace fs = std::filesystem;

namespace {

struct ModelFiles : ::testing::Test, AppFixtureBase {
    fs::path dir;
    void SetUp() override {
        // The process id and the test name keep the directories of parallel runs and of different
        // tests apart.
        dir = fs::temp_directory_path() / ("vorlanta_models_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        StartApp(ReceiverHardware(0xC001, 12, 5, 96));
        // Rows 1 and 2 get their own names and hardware; row 0 keeps the hardware StartApp gave
        // it, and its name, "Rx 0", appears in the file texts below.
        app.m_RxTypes[1].Name = "Rx Two";
        app.m_RxTypes[1].Hardware = ReceiverHardware(0x2001, 8, 2, 96);
        app.m_RxTypes[2].Name = "Rx Three";
        app.m_RxTypes[2].Hardware = ReceiverHardware(0xF002, 16, 4, 256);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Binary mode writes the "\r\n" of each test text exactly as given.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
};

// A token line with the given Length and data; its CRC covers Length - 2 bytes from the id,
// as far as the record has them.
std::string TokenLine(uint16_t id, uint16_t length, const std::vector<uint8_t>& data) {
    // The layout is CRC at 0, id at 2, Length at 4, two zero bytes and then the data from 8. Id
    // 0x0020 with Length 10 and data F8 11 gives 3E2C 2000 0A00 0000 F811, whose CRC 0x2C3E covers
    // the 8 bytes from offset 2.
    std::vector<uint8_t> record(8 + data.size());
    PutU16LE(&record[2], id);
    PutU16LE(&record[4], length);
    std::copy(data.begin(), data.end(), record.begin() + 8);
    // A Length beyond the bytes present is clamped, so the CRC covers only what the record holds;
    // a Length within the record covers Length - 2 bytes.
    const size_t covered = std::min<size_t>(length, record.size());
    PutU16LE(&record[0], CalcCrc16(&record[2], static_cast<uint32_t>(covered - 2)));
    static const char hex[] = "0123456789ABCDEF";
    std::string line;
    // Each byte becomes two uppercase hex digits, high nibble first.
    for (uint8_t b : record) line += {hex[b >> 4], hex[b & 15]};
    return line;
}

}  // namespace

TEST_F(ModelFiles, SaveAndOpenRoundTripPerFamily) {
    for (int row : {0, 1, 2}) {
        app.ApplyNewModel(row, 0);
        // A different timeout for each row shows that the file read back is the one just written
        // for that row.
        app.m_RxSetupData.FailSafeTimeout = static_cast<uint16_t>(500 + row);
        app.m_TxSetupData.Country = 1;
        app.m_RxDynamicData.Country = 4;
        // A negative 64-bit serial checks that the sign and the high bits survive the file.
        app.m_RxProductionData.Serial = -1234567890123LL;
        app.m_strDescription = "Glider\nwith \xc3\xa9 and \xe2\x82\xac";  // Latin-1 and beyond
        app.m_strModelImagePath = "/home/pilot/glider.jpg";
        // The change marks the model as modified, and a good write must then clear that mark.
        app.OnRxSetupChanged();
        const std::string path = Path("model.kst");
        ASSERT_EQ(WriteModelFile(app, path), ModelFileStatus::Good) << row;
        EXPECT_FALSE(app.m_bModified);

        const SetupData rx = app.m_RxSetupData, tx = app.m_TxSetupData;
        // Resetting to row 0 and clearing the description means that every value checked below
        // must come from the file.
        app.ApplyNewModel(0, 0);
        app.m_strDescription.clear();
        ASSERT_EQ(ReadModelFile(app, path, true), ModelFileStatus::Good) << row;
        EXPECT_TRUE(app.m_bModelOpen);
        EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[row]);
        EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, 500 + row);
        // CompareSetupImages compares the images as the given hardware and role see them, not byte
        // for byte.
        EXPECT_TRUE(CompareSetupImages(app.m_RxHardwareInfo, app.m_RxSetupData, rx, SetupRole::Receiver)) << row;
        EXPECT_TRUE(CompareSetupImages(app.m_TxHardwareInfo, app.m_TxSetupData, tx, SetupRole::Transmitter)) << row;
        EXPECT_EQ(app.m_RxDynamicData.Country, 4);
        EXPECT_EQ(+app.m_RxProductionData.Serial, -1234567890123LL);
        EXPECT_EQ(app.m_strDescription, "Glider\nwith \xc3\xa9 and \xe2\x82\xac");
        EXPECT_EQ(app.m_strModelImagePath, "/home/pilot/glider.jpg");
    }
    // The known line of a two-byte token, and CR LF line ends.
    const std::string text = Read(Path("model.kst"));
    // Row 2 was the last one saved, so its name appears; every line ends in CR LF.
    EXPECT_NE(text.find("RxType: Rx Three\r\nTxType: Tx 0\r\n"), std::string::npos);
    // The description is written as hex codes, its "\n" becoming 0D 0A.
    EXPECT_NE(text.find("Description: 476C696465720D0A77697468"), std::string::npos);
    // The free function searches a directory for the file with that serial and returns "" when
    // there is none. The app's member searches m_strConfigPath and changes m_strModelPath only
    // when it finds one.
    EXPECT_EQ(FindModelFileBySerial(dir.string(), -1234567890123LL), Path("model.kst"));
    EXPECT_EQ(FindModelFileBySerial(dir.string(), 5), "");
    app.m_strConfigPath = dir.string();
    app.m_strModelPath = "unchanged";
    EXPECT_FALSE(app.FindModelFileBySerial(5));
    EXPECT_EQ(app.m_strModelPath, "unchanged");
    EXPECT_TRUE(app.FindModelFileBySerial(-1234567890123LL));
    EXPECT_EQ(app.m_strModelPath, Path("model.kst"));

    // Saving over a file keeps its permissions.
    fs::permissions(Path("model.kst"), fs::perms::owner_read | fs::perms::owner_write);
    // The file being saved over has had its mode narrowed; the new write must keep that mode.
    ASSERT_EQ(WriteModelFile(app, Path("model.kst")), ModelFileStatus::Good);
    EXPECT_EQ(fs::status(Path("model.kst")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ModelFiles, DamagedFilesGiveTheirStatus) {
    app.ApplyNewModel(0, 0);
    ASSERT_EQ(WriteModelFile(app, Path("good.kst")), ModelFileStatus::Good);
    const std::string good = Read(Path("good.kst"));
    // Each pattern must occur in the good file; the lambda replaces its first occurrence.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const size_t tokenLine = good.find("3E2C20000A000000F811");  // 0x0020 holding 4600
    std::string damagedToken = good;
    // Position 17 is the '8' of the data F811; changing it to '2' leaves the stored CRC wrong for
    // the bytes.
    damagedToken[tokenLine + 17] = '2';
    using R = SetupFileReason;
    struct Case {
        const char* what;
        std::string text;
        ModelFileStatus status;
        SetupFileFault fault;  // line, have and need checked when not 0
    };
    const Case cases[] = {
        {"empty", "", ModelFileStatus::BadFile, {R::NoRxType}},
        {"no transmitter type", replaced("TxType: Tx 0\r\n", ""), ModelFileStatus::BadFile, {R::NoTxType}},
        {"unknown receiver type", replaced("RxType: Rx 0", "RxType: unknown (C001)"), ModelFileStatus::BadFile,
         {R::UnknownType, 0, 1, 0, 0, "unknown (C001)"}},
        {"serial without number", replaced("Serial: 0", "Serial: x"), ModelFileStatus::BadFile, {R::BadLine, 0, 3}},
        {"picture without closing quote", replaced("kestrova.jpg\"", "kestrova.jpg"), ModelFileStatus::BadFile,
         {R::BadLine, 0, 4}},
        {"short dynamic data", replaced("RxDData: 5AA5", "RxDData: "), ModelFileStatus::BadFile, {R::BadLine, 0, 6}},
        {"altered token digit", damagedToken, ModelFileStatus::BadFile, {R::RecordCrc}},
        {"token Length beyond the line", replaced("3E2C20000A000000F811", "3E2C20000A000000"), ModelFileStatus::BadFile,
         {R::RecordCut, 0, 0, 8, 10}},
        {"token Length short of the token", replaced("RxConfig:\r\n", "RxConfig:\r\n" + TokenLine(0x0020, 9, {0x10, 0x20}) + "\r\n"),
         ModelFileStatus::BadFile, {R::RecordLength, 0, 9, 0, 9}},
        {"token Length above a slot", replaced("RxConfig:\r\n", "RxConfig:\r\n" + TokenLine(0x0020, 137, std::vector<uint8_t>(129, 1)) + "\r\n"),
         ModelFileStatus::BadFile, {R::RecordLength, 0, 9, 0, 137}},
        {"text before the first section is skipped", replaced("RxType:", "hello\r\nRxType:"), ModelFileStatus::Good, {}},
        {"a blank line in a section is skipped", replaced("TxConfig:\r\n", "\r\nTxConfig:\r\n"), ModelFileStatus::Good, {}},
    };
    for (const Case& c : cases) {
        Write(Path("bad.kst"), c.text);
        // The model is marked open first, so a failed read can be seen to clear that mark while
        // leaving the working setup image as it was.
        app.m_bModelOpen = 1;
        const SetupData working = app.m_RxSetupData;
        SetupFileFault fault;
        // The fault is preset to System so that the test sees the reader set each fault's fields
        // itself.
        fault.reason = R::System;
        EXPECT_EQ(ReadModelFile(app, Path("bad.kst"), true, &fault), c.status) << c.what;
        EXPECT_EQ(app.m_bModelOpen != 0, c.status == ModelFileStatus::Good) << c.what;
        if (c.status != ModelFileStatus::Good) {
            EXPECT_EQ(std::memcmp(&working, &app.m_RxSetupData, sizeof working), 0) << c.what;
        }
        ExpectFault(fault, c.fault, c.what);
    }
    SetupFileFault fault;
    // A missing file fails at open with ENOENT; a directory opens but fails at read with EISDIR.
    EXPECT_EQ(ReadModelFile(app, Path("missing.kst"), true, &fault), ModelFileStatus::CannotOpen);
    EXPECT_EQ(fault.reason, R::System);
    EXPECT_EQ(fault.systemError, ENOENT);
    EXPECT_EQ(ReadModelFile(app, dir.string(), true, &fault), ModelFileStatus::CannotRead);
    EXPECT_EQ(fault.systemError, EISDIR);

    // A longer Length within a slot, under its CRC, is read: the token's own bytes are taken.
    Write(Path("long.kst"), replaced("3E2C20000A000000F811", TokenLine(0x0020, 14, {0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD})));
    ASSERT_EQ(ReadModelFile(app, Path("long.kst"), true), ModelFileStatus::Good);
    EXPECT_EQ(+app.m_TxSetupData.WarningAccu, 0x1234);  // that line is the transmitter's
    // An id that no table row has is skipped.
    Write(Path("unknown.kst"), replaced("3E2C20000A000000F811", TokenLine(0x7FF0, 10, {1, 2})));
    EXPECT_EQ(ReadModelFile(app, Path("unknown.kst"), true), ModelFileStatus::Good);

    // A connected receiver of type 0x2001 does not match the file's "Rx 0", so the read gives
    // TypeDiffers with the file's type name.
    app.m_bRxConnected = 1;
    app.m_RxHardwareInfo.DeviceType = 0x2001;
    EXPECT_EQ(ReadModelFile(app, Path("good.kst"), true, &fault), ModelFileStatus::TypeDiffers);
    EXPECT_EQ(fault.reason, R::TypeDiffers);
    EXPECT_EQ(fault.name, "Rx 0");
}

TEST_F(ModelFiles, DescriptionCodes) {
    // Codes below 0x100 take two hex digits; any other takes 00 and then four digits, so the euro
    // sign, 0x20AC, gives "0020AC".
    EXPECT_EQ(EncodeDescription(u"A\r\n\u00e9"), "410D0AE9");
    EXPECT_EQ(EncodeDescription(u"\u20ac"), "0020AC");
    EXPECT_EQ(DecodeDescription("410D0AE90020AC"), u"A\n\u00e9\u20ac");
    // A line break is stored as its codes and read back as one, whichever codes a file holds.
    EXPECT_EQ(EncodeDescription(u"A\nB\n\nC\n"), "410D0A420D0A0D0A430D0A");
    EXPECT_EQ(DecodeDescription("410D0A420D0A0D0A430D0A"), u"A\nB\n\nC\n");
    // A lone 0A is also read as a line break, but a lone 0D stays a carriage return.
    EXPECT_EQ(DecodeDescription("410A42"), u"A\nB");
    EXPECT_EQ(DecodeDescription("410D42"), u"A\rB");
    // A unit of 0 takes the wide form, so the units after it are not read as its code.
    const std::u16string withNul(u"A\0B", 3);
    // The NUL is written as 00 followed by 0000, so "4100000042" reads back as A, NUL, B.
    EXPECT_EQ(EncodeDescription(withNul), "4100000042");
    EXPECT_EQ(DecodeDescription(EncodeDescription(withNul)), withNul);
    const std::u16string surrogates = u"\U0001F600 \uFFFF";
    // A surrogate pair and U+FFFF round-trip as separate 16-bit units.
    EXPECT_EQ(DecodeDescription(EncodeDescription(surrogates)), surrogates);
    // A two-digit code of 80 or more is read as Windows-1252, where 0x80 is the euro sign.
    EXPECT_EQ(DecodeDescription("80"), u"\u20ac");  // an 8-bit code of older files
    EXPECT_EQ(DecodeDescription("4x41"), u"A");  // no hex value at a position: skip one character
}

TEST_F(ModelFiles, PicturesAreLocalFilesOnly) {
    app.ApplyNewModel(0, 0);
    ASSERT_EQ(WriteModelFile(app, Path("m.kst")), ModelFileStatus::Good);
    const std::string text = Read(Path("m.kst"));
    // Absolute, relative and drive-letter paths are kept; URL schemes, file:, both UNC forms, a
    // mixed-slash start and a leading ':' are dropped.
    const std::pair<const char*, bool> paths[] = {
        {"/home/pilot/x.jpg", true},          {"pictures/x.jpg", true},
        {"C:\\Models\\x.jpg", true},        {"http://example.org/x.jpg", false},
        {"file:/etc/x.jpg", false},           {"//server/share/x.jpg", false},
        {"\\\\server\\share\\x.jpg", false}, {"\\/server/x.jpg", false},
        {":/x.jpg", false},
    };
    for (auto [path, kept] : paths) {
        std::string t = text;
        // 14 is the length of "./kestrova.jpg", the picture path that ApplyNewModel gives.
        t.replace(t.find("./kestrova.jpg"), 14, path);
        Write(Path("m.kst"), t);
        app.m_strModelImagePath = "before";
        ASSERT_EQ(ReadModelFile(app, Path("m.kst"), true), ModelFileStatus::Good) << path;
        // A path that is dropped leaves the path empty; it does not keep "before".
        EXPECT_EQ(app.m_strModelImagePath, kept ? path : "") << path;
    }
}

// The picture path comes back as chosen. One that the Image line holds in Windows-1252 is
// written there as before and nowhere else; any other is written there with '?' where the line
// cannot hold it, and whole in a line that other readers of model files skip.
TEST_F(ModelFiles, PicturePathsComeBackAsChosen) {
    struct Case {
        const char* name;
        std::string path;
        std::string imageLine;  // as the file holds it
        const char* whole;      // the line beside it, or null
    };
    const Case cases[] = {
        {"ASCII", "/home/pilot/glider.jpg", "Image: \"/home/pilot/glider.jpg\"\r\nDescription: ", nullptr},
        {"umlaut and euro sign", "/home/pilot/Fl\xc3\xbcgel/\xe2\x82\xac.jpg",
         "Image: \"/home/pilot/Fl\xfcgel/\x80.jpg\"\r\nDescription: ", nullptr},
        {"CJK", "/home/pilot/\xe5\x86\x99\xe7\x9c\x9f/a.jpg", "Image: \"/home/pilot/?\?/a.jpg\"\r\n",
         "ImageUtf8: 2F686F6D652F70696C6F742FE58699E79C9F2F612E6A7067\r\nDescription: "},
        {"double quote", "/home/\"x\".jpg", "Image: \"/home/?x?.jpg\"\r\n",
         "ImageUtf8: 2F686F6D652F2278222E6A7067\r\n"},
        {"line break", "/home/a\nb.jpg", "Image: \"/home/a?b.jpg\"\r\n", "ImageUtf8: 2F686F6D652F610A622E6A7067\r\n"},
        {"broken UTF-8", "/home/\xff.jpg", "Image: \"/home/?.jpg\"\r\n", "ImageUtf8: 2F686F6D652FFF2E6A7067\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.ApplyNewModel(0, 0);
        app.m_strModelImagePath = c.path;
        ASSERT_EQ(WriteModelFile(app, Path("m.kst")), ModelFileStatus::Good);
        const std::string text = Read(Path("m.kst"));
        // The Image line and the ImageUtf8 line must stand together, in this order, as written.
        EXPECT_NE(text.find(c.imageLine + (c.whole ? c.whole : "")), std::string::npos) << text;
        // ImageUtf8 is written only when the Image line cannot hold the path.
        EXPECT_EQ(text.find("ImageUtf8: ") != std::string::npos, c.whole != nullptr);
        app.m_strModelImagePath = "before";
        ASSERT_EQ(ReadModelFile(app, Path("m.kst"), true), ModelFileStatus::Good);
        EXPECT_EQ(app.m_strModelImagePath, c.path);
    }

    // The whole path is read beside the Image line it was written with, wherever it stands; once
    // a program that knows only the Image line has changed that, or when it is not whole hex, the
    // Image line stands.
    app.ApplyNewModel(0, 0);
    ASSERT_EQ(WriteModelFile(app, Path("m.kst")), ModelFileStatus::Good);
    const std::string text = Read(Path("m.kst"));
    const std::string image = "Image: \"./kestrova.jpg\"\r\n";
    const size_t at = text.find(image);
    ASSERT_NE(at, std::string::npos);
    const std::string cjk = "ImageUtf8: 2F686F6D652F70696C6F742FE58699E79C9F2F612E6A7067\r\n";
    // The first Image line is the one written with this ImageUtf8 line, so the whole CJK path
    // wins. The second has been changed, so its own path is used.
    const std::pair<std::string, std::string> files[] = {
        {"Image: \"/home/pilot/?\?/a.jpg\"\r\n", "/home/pilot/\xe5\x86\x99\xe7\x9c\x9f/a.jpg"},
        {"Image: \"/home/pilot/b.jpg\"\r\n", "/home/pilot/b.jpg"},
    };
    for (const auto& [imageLine, expected] : files) {
        std::string t = text;
        t.replace(at, image.size(), imageLine);
        // ImageUtf8 is placed before RxConfig, away from the Image line, and is still matched to
        // it.
        t.insert(t.find("RxConfig:"), cjk);
        Write(Path("m.kst"), t);
        ASSERT_EQ(ReadModelFile(app, Path("m.kst"), true), ModelFileStatus::Good);
        EXPECT_EQ(app.m_strModelImagePath, expected);
    }
    // An odd count of hex digits and a non-hex digit each leave the Image line's path in place.
    for (const char* broken : {"ImageUtf8: 2F686F6D652\r\n", "ImageUtf8: 2F686F6D65XX\r\n"}) {
        std::string t = text;
        t.replace(at, image.size(), "Image: \"/home/???\"\r\n" + std::string(broken));
        Write(Path("m.kst"), t);
        ASSERT_EQ(ReadModelFile(app, Path("m.kst"), true), ModelFileStatus::Good);
        EXPECT_EQ(app.m_strModelImagePath, "/home/???");
    }
}

TEST_F(ModelFiles, AFailedWriteKeepsTheOldFileAndTheModifiedMark) {
    app.ApplyNewModel(0, 0);
    const std::string path = Path("keep.kst");
    ASSERT_EQ(WriteModelFile(app, path), ModelFileStatus::Good);
    const std::string before = Read(path);
    app.m_RxSetupData.FailSafeTimeout = 777;
    app.OnRxSetupChanged();
    ASSERT_TRUE(app.m_bModified);

    SetupFileFault fault;
    ModelFileStatus status;
    {
        // The limit lasts only to the closing brace, so later writes in this test can grow files
        // freely.
        FileSizeLimit fullDisk(200);
        status = WriteModelFile(app, path, nullptr, &fault);
    }

    EXPECT_EQ(status, ModelFileStatus::CannotWrite);
    EXPECT_EQ(fault.systemError, EFBIG);
    // After the failed write, the old file is byte for byte as before, the model stays modified,
    // and the directory holds only that one file.
    EXPECT_EQ(Read(path), before);
    EXPECT_TRUE(app.m_bModified);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(ModelFiles, NewModelPerFamily) {
    struct Case {
        int row;
        uint16_t type;
        uint16_t warning;
        int outputServo;  // -1: the default record
    };
    // Rows 3 and 4 get the two other device types that the cases below need.
    app.m_RxTypes[3].Hardware = ReceiverHardware(0x1105, 8, 2, 96);
    app.m_RxTypes[4].Hardware = ReceiverHardware(0x1234, 8, 2, 96);
    // Type 0xC001 gets a warning voltage of 6000 and every other type 4600. OutputServo is 7 for
    // 0x2001, 0 for 0xF002 and 4 for 0x1105, while 0xC001 and 0x1234 keep the default record's 7.
    for (const Case& c : {Case{0, 0xC001, 6000, -1}, Case{1, 0x2001, 4600, 7}, Case{2, 0xF002, 4600, 0},
                          Case{3, 0x1105, 4600, 4}, Case{4, 0x1234, 4600, -1}}) {
        // With the receiver marked as connected and the write log cleared, the first write after
        // ApplyNewModel must be the new setup image.
        app.m_bRxConnected = 1;
        link.writes.clear();
        app.ApplyNewModel(c.row, 0);
        EXPECT_EQ(+app.m_RxHardwareInfo.DeviceType, c.type);
        EXPECT_EQ(+app.m_RxSetupData.WarningAccu, c.warning) << c.type;
        EXPECT_EQ(app.m_RxSetupData.SumServoConfig.OutputServo, c.outputServo < 0 ? 7 : c.outputServo) << c.type;
        EXPECT_TRUE(app.m_bModelOpen);
        EXPECT_FALSE(app.m_bModified);
        EXPECT_EQ(std::memcmp(&app.m_RxSetupData, &app.m_RxSetupDataSaved, sizeof(SetupData)), 0);
        EXPECT_EQ(link.writes.front(), "rx setup");  // a connected receiver gets the new image
    }
    // The receiver is marked as disconnected again so that nothing later in the fixture writes to
    // it.
    app.m_bRxConnected = 0;
}
