// The voice-data image, its files and the generator's readers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/filewrite.h"
#include "setup/crc16.h"
#include "voice/voicedata.h"
#include "voice/voicelist.h"
#include "voice/voicepool.h"
#include "childprocess.h"
#include "filesizelimit.h"
#include "voicetestutil.h"

using namespace voicetest;
namespace H = VoiceDataHeader;

namespace {
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
}  // namespace

// Empty settings give the 64-byte header plus a 2-byte trailing CRC over those 64 bytes.
TEST(VoiceData, EmptyImageIsHeaderAndCrc) {
    Messages m;
    std::vector<uint8_t> img;
    ASSERT_EQ(BuildVoiceData(VoiceSettings{}, img, m), 66u);
    ASSERT_EQ(img.size(), 66u);
    EXPECT_EQ(GetU32LE(&img[H::TotalLength]), 66u);
    EXPECT_EQ(GetU16LE(&img[H::Version]), 0x100);
    EXPECT_EQ(GetU16LE(&img[H::DataCRC]), 0);  // over no bytes
    for (uint32_t i = 0; i < kVoiceReservedBytes; ++i) EXPECT_EQ(img[H::Reserved + i], 0xFF);
    // HeaderCRC covers bytes 0 to 61, everything before itself.
    EXPECT_EQ(GetU16LE(&img[H::HeaderCRC]), CalcCrc16(img.data(), 62));
    const uint16_t crc = CalcCrc16(img.data(), 64);
    EXPECT_EQ(img[64], crc & 0xFF);  // low byte first
    EXPECT_EQ(img[65], crc >> 8);
    EXPECT_TRUE(m.texts.empty());
}

// A formula takes 18 bytes: a 2-byte id, then m and n as 8-byte doubles with their 32-bit halves
// exchanged.
TEST(VoiceData, DoublesHaveTheirHalvesExchanged) {
    VoiceSettings s;
    s.formulas.push_back({5, 1.0, -0.1, ""});
    Messages m;
    std::vector<uint8_t> img;
    ASSERT_EQ(BuildVoiceData(s, img, m), 66u + 18);
    // 1.0 is 0x3FF0000000000000, stored little-endian as 00 00 00 00 00 00 F0 3F; exchanging the
    // halves gives the bytes after the id.
    const uint8_t expected[] = {5, 0, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(expected, expected + 10, img.begin() + 64));
    EXPECT_EQ(GetSwappedDouble(&img[64 + 10]), -0.1);
}

TEST(VoiceData, BuiltImageHoldsItsInvariantsAndCrcs) {
    TempDir temp(TestName());
    const VoicePaths paths = MakeFixture(temp.dir);
    VoiceAliases aliases;
    Messages m;
    CVoicePool pool;
    ASSERT_TRUE(GenerateVoiceFiles(paths, aliases, pool, m));
    EXPECT_TRUE(m.texts.empty()) << m.texts[0];
    const std::string file = ReadFile(paths.voc);
    const std::vector<uint8_t> img(file.begin(), file.end());
    EXPECT_EQ(img, pool.Image());

    const uint32_t total = GetU32LE(&img[0]);
    ASSERT_EQ(total, img.size());
    // The fixture has 1 formula, 2 actions, 13 phrases of 8 samples each and 3 sequence entries
    // over both actions.
    const uint32_t F = 1, A = 2, P = 13, sequences = 2 + 1, samples = 13 * 8;
    EXPECT_EQ(GetU32LE(&img[H::FormulaCount]), F);
    EXPECT_EQ(GetU32LE(&img[H::VoiceActionCount]), A);
    EXPECT_EQ(GetU32LE(&img[H::PhraseCount]), P);
    // Formulas take 18 bytes, actions 12, phrases 14 and sequence entries 2: 64 + 18 + 24 + 182 +
    // 6 + 104 + 2 = 400 bytes.
    EXPECT_EQ(total, 64 + 18 * F + 12 * A + 14 * P + 2 * sequences + samples + 2);
    EXPECT_EQ(GetU16LE(&img[H::Version]), 0x102);
    EXPECT_EQ(GetU16LE(&img[H::DataCRC]), CalcCrc16(&img[64], total - 66));
    EXPECT_EQ(GetU16LE(&img[H::HeaderCRC]), CalcCrc16(img.data(), 62));
    // The test expects the CRC over the whole image, trailing CRC included, to be 0.
    EXPECT_EQ(CalcCrc16(img.data(), total), 0);  // the final CRC closes the image

    // Action 7 from its aliases: flag 1, param 3, formula id 3, sequence {100, 0x4001}.
    const uint8_t* action = &img[64 + 18];
    EXPECT_EQ(GetU16LE(action), 7);
    EXPECT_EQ(action[2], 1);
    // Byte 3 is the sequence length, here 2; the param follows at offset 4 and the formula id at
    // 6.
    EXPECT_EQ(action[3], 2);
    EXPECT_EQ(GetU16LE(action + 4), 3);
    EXPECT_EQ(GetU16LE(action + 6), 3);
    const uint32_t seq = GetU32LE(action + 8);
    // The sequence area starts right after the phrase table.
    EXPECT_EQ(seq, 64 + 18 * F + 12 * A + 14 * P);
    EXPECT_EQ(GetU16LE(&img[seq]), 100);
    EXPECT_EQ(GetU16LE(&img[seq + 2]), 0x4001);
    // Action 9 had no formula index: none.
    EXPECT_EQ(GetU16LE(action + 12 + 6), kVoiceNoFormula);
    // The last phrase (100) ends right before the CRC.
    const uint8_t* last = &img[64 + 18 * F + 12 * A + 14 * (P - 1)];
    EXPECT_EQ(GetU16LE(last), 100);
    EXPECT_EQ(GetU32LE(last + 2), 8000u);
    // The phrase's data offset plus its 8 samples reaches the trailing CRC.
    EXPECT_EQ(GetU32LE(last + 10) + 8, total - 2);
    EXPECT_EQ(img[total - 3], 100);

    // A second generation writes the same files.
    const std::string header = ReadFile(paths.header);
    // The same inputs must produce byte-identical files.
    ASSERT_TRUE(GenerateVoiceFiles(paths, aliases, pool, m));
    EXPECT_EQ(ReadFile(paths.voc), file);
    EXPECT_EQ(ReadFile(paths.header), header);
}

TEST(VoiceData, HeaderTextIsSafeCWithCrLf) {
    TempDir temp(TestName());
    const VoicePaths paths = MakeFixture(temp.dir);
    VoiceAliases aliases;
    Messages m;
    CVoicePool pool;
    ASSERT_TRUE(GenerateVoiceFiles(paths, aliases, pool, m));
    const std::string text = ReadFile(paths.header);
    size_t bareLineFeeds = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bareLineFeeds;
    EXPECT_EQ(bareLineFeeds, 0u);
    // Every line ends in CR LF, including the lines before the VOICE_DATA macro and its
    // continuations.
    EXPECT_NE(text.find("#include \"types.h\"\r\n\r\n#define VOICE_DATA { \\\r\n"), std::string::npos);
    EXPECT_NE(text.find("tenth * / of it ******/"), std::string::npos);
    // The byte 0xE4 is written as it stands, not converted to UTF-8.
    EXPECT_NE(text.find("voltage \xE4 * / ******/"), std::string::npos);  // Windows-1252
    EXPECT_NE(text.find("m: 0.100000, n: 0.000000"), std::string::npos);
    EXPECT_NE(text.find("\t}, \r\n\r\n"), std::string::npos);
    // Balanced braces are a cheap check that the initializer nests correctly.
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}'));
}

TEST(VoiceData, WavFailuresEndTheBuildAndWriteNothing) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        const char* message;
        std::string reason;  // after the path
    };
    // Each format differs from a valid WAV by one field.
    WavFormat sixteen;
    sixteen.bits = 16;
    sixteen.align = 2;
    WavFormat stereo;
    stereo.channels = 2;
    WavFormat adpcm;
    adpcm.format = 2;
    std::string notWave = WavBytes({1, 2, 3, 4});
    // Bytes 8 to 11 of a WAV header hold the RIFF form type, normally "WAVE".
    notWave.replace(8, 4, "AVI ");
    // Built from strerror so the expected text matches the system's wording.
    const std::string noFile = std::string(" (") + std::strerror(ENOENT) + ")! Abort!";
    const Case cases[] = {
        {"missing", "", "Can't open soundfile: ", noFile},
        {"short header", WavBytes({1, 2, 3}).substr(0, 40), "Can't read soundfile: ", " (only 40 of 44 header bytes)! Skipped!"},
        {"not WAVE", notWave, "Soundfile has wrong format: ", " (no RIFF WAVE file)! Skipped!"},
        {"16-bit", WavBytes({1, 2, 3, 4}, sixteen), "Soundfile has wrong format: ", " (not 8 bits per sample)! Skipped!"},
        {"stereo", WavBytes({1, 2, 3, 4}, stereo), "Soundfile has wrong format: ", " (not mono)! Skipped!"},
        {"not PCM", WavBytes({1, 2, 3, 4}, adpcm), "Soundfile has wrong format: ", " (not PCM)! Skipped!"},
        {"short data", WavBytes({1, 2, 3, 4}, {}, 10), "Can't read sounddata: ", " (only 4 of 10 sample bytes)! Skipped!"},
        {"beyond the buffer", WavBytes({1, 2}, {}, kVoiceBuildBuffer), "Sound data does not fit into the voice data buffer: ", "! Abort!"},
    };
    // Each case lists a phrase 200 whose file is bad.wav; whether the message ends in "Abort!" or
    // "Skipped!", the generation must fail with exactly that one message, write neither file and
    // leave the pool unloaded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp(TestName());
        const VoicePaths paths = MakeFixture(temp.dir, "  <phrase><id>200</id><file>bad.wav</file></phrase>\n");
        const fs::path bad = temp.dir / "list" / "bad.wav";
        if (!c.bytes.empty()) WriteFile(bad, c.bytes);
        VoiceAliases aliases;
        Messages m;
        CVoicePool pool;
        std::vector<uint8_t> empty;
        BuildVoiceData(VoiceSettings{}, empty, m);
        // Loaded beforehand so the case shows the failing generation unloading it.
        ASSERT_TRUE(pool.Load(empty.data(), empty.size()));  // a generation empties it first
        EXPECT_FALSE(GenerateVoiceFiles(paths, aliases, pool, m));
        ASSERT_EQ(m.texts.size(), 1u);
        EXPECT_EQ(m.texts[0], c.message + bad.string() + c.reason);
        EXPECT_FALSE(fs::exists(paths.voc));
        EXPECT_FALSE(fs::exists(paths.header));
        EXPECT_FALSE(pool.IsLoaded());
    }
}

TEST(VoiceData, ImageAboveThePoolIsWrittenButNotLoaded) {
    TempDir temp(TestName());
    // One sound of kVoicePoolCapacity samples alone makes the image larger than the pool can hold.
    WriteFile(temp.dir / "list" / "long.wav", WavBytes(std::vector<uint8_t>(kVoicePoolCapacity, 0x80)));
    const VoicePaths paths = MakeFixture(temp.dir, "  <phrase><id>300</id><file>long.wav</file></phrase>\n");
    VoiceAliases aliases;
    Messages m;
    CVoicePool pool;
    // Both files are still written; only loading into the pool is refused, with one message.
    EXPECT_FALSE(GenerateVoiceFiles(paths, aliases, pool, m));
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_NE(m.texts[0].find("cannot be played on the PC"), std::string::npos);
    EXPECT_GT(fs::file_size(paths.voc), kVoicePoolCapacity);
    EXPECT_TRUE(fs::exists(paths.header));
    EXPECT_FALSE(pool.IsLoaded());
}

// A failed write says what is on the disk afterwards: a file there before is kept as it was,
// and nothing new is left.
TEST(VoiceData, FailedWritesAreReported) {
    Messages m;
    std::vector<uint8_t> img;
    BuildVoiceData(VoiceSettings{}, img, m);
    TempDir temp(TestName());
    const std::string earlier = (temp.dir / "VoiceData.voc").string();
    WriteFile(earlier, "earlier voice data");
    const auto reason = [](int error) { return " (" + std::string(std::strerror(error)) + ")"; };
    const std::string fresh = (temp.dir / "new.voc").string();
    struct Case {
        std::string path;
        rlim_t limit;
        std::string text;
        VoiceFileWrite outcome;
    } cases[] = {
        {"/dev/full", RLIM_INFINITY, "Can't write file:/dev/full, nothing was written" + reason(ENOSPC),
         VoiceFileWrite::Failed},
        {"/nonexistent/dir/VoiceData.voc", RLIM_INFINITY,
         "Can't open file:/nonexistent/dir/VoiceData.voc" + reason(ENOENT), VoiceFileWrite::Failed},
        {earlier, 10, "Can't write file:" + earlier + ", the file there before is kept as it was" + reason(EFBIG),
         VoiceFileWrite::Kept},
        {fresh, 10, "Can't write file:" + fresh + ", nothing was written" + reason(EFBIG), VoiceFileWrite::Failed},
    };
    for (const Case& c : cases) {
        m.texts.clear();
        bool voc, header;
        // Preset to Written so a WriteVoiceFile that never sets outcome is caught.
        VoiceFileWrite outcome = VoiceFileWrite::Written;
        {
            // The limit holds only inside this scope, so the checks that follow are not limited.
            FileSizeLimit fullDisk(c.limit);
            voc = WriteVoiceFile(c.path, img, m, &outcome);
            header = WriteVoiceHeaderFile(c.path, img, VoiceSettings{}, m);
        }
        EXPECT_FALSE(voc);
        EXPECT_FALSE(header);
        EXPECT_EQ(m.texts, std::vector<std::string>(2, c.text));
        EXPECT_EQ(outcome, c.outcome) << c.path;
    }
    EXPECT_EQ(ReadFile(earlier), "earlier voice data");
    // The directory still holds only the earlier file: no temporary file and no new.voc were left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.dir), {}), 1);
}

// A file whose folder takes no new file is written in place: the message of a failed write
// says it may be cut. Written as the program, by an unprivileged user.
TEST(VoiceData, AFailedWriteInPlaceSaysTheFileMayBeCut) {
    Messages m;
    std::vector<uint8_t> img;
    BuildVoiceData(VoiceSettings{}, img, m);
    // The locked directory, mode 0555, takes no new file, so the write has to go into the existing
    // file; the 10-byte limit then stops it after 10 bytes.
    TempDir temp(TestName(), TempFolderForChild());
    const fs::path locked = temp.dir / "locked";
    fs::create_directories(locked);
    const std::string path = (locked / "VoiceData.voc").string();
    WriteFile(path, "earlier voice data");
    // Mode 0666 lets the unprivileged child open the file for writing.
    fs::permissions(path, fs::perms(0666));
    fs::permissions(locked, fs::perms(0555));
    struct End {
        bool written;
        VoiceFileWrite outcome;
        char text[512];
    };
    const ChildEnd<End> child = RunAsProgram<End>({.unprivileged = true, .fileSizeLimit = 10}, [&] {
        End end{};
        Messages messages;
        end.written = WriteVoiceFile(path, img, messages, &end.outcome);
        // End holds only plain fields; snprintf copies the message into its fixed buffer, cut to
        // 511 characters.
        if (messages.texts.size() == 1) std::snprintf(end.text, sizeof end.text, "%s", messages.texts[0].c_str());
        return end;
    });
    // Restored before any assertion can leave the test early.
    fs::permissions(locked, fs::perms(0755));
    ASSERT_TRUE(child.value);
    EXPECT_FALSE(child.value->written);
    EXPECT_EQ(child.value->outcome, VoiceFileWrite::Cut);
    EXPECT_EQ(std::string(child.value->text),
              "Can't write file:" + path + ", the file there before may be cut short (" + std::strerror(EFBIG) + ")");
    EXPECT_EQ(fs::file_size(path), 10u);
}

// A pipe whose reader took 10,000 bytes and went away: the message says what went out, never
// that nothing was written. Written as the program, whose writes fail rather than end it.
TEST(VoiceData, APipeWhoseReaderLeftSaysWhatWentOut) {
    TempDir temp(TestName());
    const std::string fifo = (temp.dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 200000 bytes with their own length in the first four, more than the pipe can hold at once.
    std::vector<uint8_t> img(200000, 0x55);
    PutU32LE(img.data(), uint32_t(img.size()));
    // Takes 10,000 bytes once the pipe is full, then leaves.
    struct Reader : IWriteWait {
        int fd = -1;
        bool Waiting(const std::string&, uint64_t, uint64_t, int) override {
            // After the reader has left, further waits just go on.
            if (fd < 0) return true;
            std::vector<char> taken(10000);
            size_t got = 0;
            // The read end is non-blocking, so a read that finds nothing yet ends the loop with
            // fewer than 10,000 bytes.
            while (got < taken.size()) {
                const ssize_t n = ::read(fd, taken.data() + got, taken.size() - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            ::close(fd);
            fd = -1;
            return true;
        }
        void Ended() override {}
    };
    struct End {
        VoiceFileWrite outcome;
        char text[512];
    };
    const ChildEnd<End> child = RunAsProgram<End>({}, [&] {
        End end{};
        Reader reader;
        // Opening the read end first lets the child's write-side open of the FIFO succeed.
        reader.fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        SetWriteWait(&reader);
        Messages messages;
        WriteVoiceFile(fifo, img, messages, &end.outcome);
        if (messages.texts.size() == 1) std::snprintf(end.text, sizeof end.text, "%s", messages.texts[0].c_str());
        return end;
    });
    ASSERT_TRUE(child.value);
    EXPECT_EQ(child.value->outcome, VoiceFileWrite::Failed);
    const std::string text = child.value->text;
    // Some bytes did go out, so the message must count them instead of saying nothing was written.
    EXPECT_EQ(text.find("nothing was written"), std::string::npos) << text;
    EXPECT_NE(text.find(" of 200000 bytes went out (" + std::string(std::strerror(EPIPE)) + ")"), std::string::npos)
        << text;
}

TEST(VoiceList, ReportsAttributeAndElementErrors) {
    TempDir temp(TestName());
    // "#A 1" is not taken, the later "A 6" replaces "A 5" and "B" without a value is dropped, as
    // the next check shows.
    WriteFile(temp.dir / "aliases.txt", "#A 1\nA 5\nA 6\nB\nSeq 0x4010\n");
    WriteFile(temp.dir / "l.xml",
              "<root><voicelist version=\"x\" language=\"1\" fwversion=\"1.100\" device=\"2\">"
              "<group><formula><id>q</id><m>1,5</m><n>2</n></formula></group>"
              "<VoiceAction><id>A</id><sequenz>1, Seq, bad</sequenz><flag>z</flag><param>-1</param>"
              "<formulaindex>?</formulaindex></VoiceAction>"
              "<phrase><id>x</id><file>sub\\p.wav</file><comment>" + std::string(200, 'c') + "</comment></phrase>"
              "</voicelist></root>");
    // The list sits inside another element here: no "voicelist" at the top.
    VoiceAliases aliases;
    Messages m;
    ReadAliasFile((temp.dir / "aliases.txt").string(), aliases, m);
    EXPECT_EQ(aliases, (VoiceAliases{{"A", "6"}, {"Seq", "0x4010"}}));
    VoiceSettings s;
    EXPECT_FALSE(ReadVoiceList((temp.dir / "l.xml").string(), aliases, s, m));
    // Wrapped in <root>, the list is refused before any of its contents are read.
    EXPECT_EQ(m.texts, std::vector<std::string>{"Error parsing: " + (temp.dir / "l.xml").string() +
                                                " (no voicelist element)"});

    std::string list = ReadFile(temp.dir / "l.xml");
    // Cuts the 6 characters of "<root>" and the 7 of "</root>": 6 + 7 = 13.
    list = list.substr(6, list.size() - 13);  // without <root>
    WriteFile(temp.dir / "l.xml", list);
    fs::create_directories(temp.dir / "sub");
    WriteFile(temp.dir / "sub" / "p.wav", "");
    m.texts.clear();
    ASSERT_TRUE(ReadVoiceList((temp.dir / "l.xml").string(), aliases, s, m));
    // Every bad attribute and element is reported in document order and the list is still read.
    EXPECT_EQ(m.texts, (std::vector<std::string>{
                           "Error parsing version, set to default (0x0100)!",
                           "Error parsing language, set to default (0)!",
                           "Error parsing FW-Version, set to default (V0.00)!",
                           "Error parsing device, set to default (0)!",
                           "Error parsing formula id: q",
                           "Error parsing VoiceAction sequenz: 1, Seq, bad",
                           "Error parsing VoiceAction flag: z",
                           "Error parsing VoiceAction formulaindex: ?",
                           "Error parsing voicetoken id: x",
                       }));
    EXPECT_EQ(s.Version, 0x100u);
    EXPECT_EQ(s.Language, 0u);
    EXPECT_EQ(s.FwVersion, 0u);
    EXPECT_EQ(s.Device, 0u);
    ASSERT_EQ(s.formulas.size(), 1u);  // found inside <group> too
    EXPECT_EQ(s.formulas[0].m, 1.0);   // "%lf" stops at the comma: "." in every language
    EXPECT_EQ(s.formulas[0].n, 2.0);
    ASSERT_EQ(s.actions.size(), 1u);
    // The alias A resolves to its last definition, 6.
    EXPECT_EQ(s.actions[0].ID, 6);
    // The unreadable entry becomes 0 and is kept in its place.
    EXPECT_EQ(s.actions[0].sequence, (std::vector<uint16_t>{1, 0x4010, 0}));
    EXPECT_EQ(s.actions[0].Flag, 0);
    // -1 wraps into 16 bits.
    EXPECT_EQ(s.actions[0].Param, 0xFFFF);
    EXPECT_EQ(s.actions[0].Formula, kVoiceNoFormula);
    ASSERT_EQ(s.phrases.size(), 1u);
    EXPECT_EQ(s.phrases[0].file, (temp.dir / "sub/p.wav").string());  // relative to the list, "\" as "/"
    // The 200-character comment is cut to 127.
    EXPECT_EQ(s.phrases[0].comment, std::string(127, 'c'));
}

TEST(VoiceList, KeepsTheFirst255SequenceEntries) {
    TempDir temp(TestName());
    std::string seq = "0";
    // 300 entries, 0 to 299.
    for (int i = 1; i < 300; ++i) seq += "," + std::to_string(i);
    WriteFile(temp.dir / "l.xml", "<voicelist version=\"1.0\" language=\"0\" fwversion=\"99.99\" device=\"0\">"
                                  "<VoiceAction><id>1</id><sequenz>" + seq + "</sequenz></VoiceAction></voicelist>");
    Messages m;
    VoiceSettings s;
    ASSERT_TRUE(ReadVoiceList((temp.dir / "l.xml").string(), {}, s, m));
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_TRUE(StartsWith(m.texts[0], "Error parsing VoiceAction sequenz: 0,1,2,"));
    ASSERT_EQ(s.actions[0].sequence.size(), 255u);
    EXPECT_EQ(s.actions[0].sequence[254], 254);
    // "99.99" puts 99, 0x63, into each byte.
    EXPECT_EQ(s.FwVersion, 0x6363u);
    std::vector<uint8_t> img;
    ASSERT_NE(BuildVoiceData(s, img, m), 0u);
    // With no formulas the action starts at 64, and its byte 3 holds the 255-entry count.
    EXPECT_EQ(img[64 + 3], 255);
}

TEST(VoiceList, MissingFilesAreReported) {
    VoiceAliases aliases{{"old", "1"}};
    Messages m;
    EXPECT_FALSE(ReadAliasFile("/nonexistent/a.txt", aliases, m));
    // A failed read leaves the aliases empty, dropping the entry there before.
    EXPECT_TRUE(aliases.empty());
    VoiceSettings s;
    EXPECT_FALSE(ReadVoiceList("/nonexistent/l.xml", aliases, s, m));
    const std::string why = std::string(" (") + std::strerror(ENOENT) + ")";
    EXPECT_EQ(m.texts, (std::vector<std::string>{"Can't open aliasfile: /nonexistent/a.txt" + why + "!",
                                                 "Error parsing: /nonexistent/l.xml" + why}));
    // A list that is no XML says where it breaks.
    TempDir temp(TestName());
    WriteFile(temp.dir / "l.xml", "<voicelist><phrase></voicelist>");
    m.texts.clear();
    EXPECT_FALSE(ReadVoiceList((temp.dir / "l.xml").string(), aliases, s, m));
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_EQ(m.texts[0].rfind("Error parsing: " + (temp.dir / "l.xml").string() + " (", 0), 0u) << m.texts[0];
    // The XML error names the byte where parsing broke.
    EXPECT_NE(m.texts[0].find(" at byte "), std::string::npos) << m.texts[0];
}

TEST(VoiceList, PlayTestIdsAndPayloads) {
    const VoiceAliases aliases{{"PhraseID_Akku", "100"}, {"Minus", "-2"}};
    bool alias = false;
    // Spaces around an alias are trimmed and the flag reports that an alias was used.
    EXPECT_EQ(ParseVoiceId(aliases, " PhraseID_Akku ", &alias), 100);
    EXPECT_TRUE(alias);
    EXPECT_EQ(ParseVoiceId(aliases, "0x10", &alias), 16);
    EXPECT_FALSE(alias);
    // "-2" wraps into 16 bits; an unknown name gives 0.
    EXPECT_EQ(ParseVoiceId(aliases, "Minus"), 0xFFFE);
    EXPECT_EQ(ParseVoiceId(aliases, "nothing"), 0);
    // "nothing" becomes 0; the empty field ends the sequence, so 7 is not kept.
    EXPECT_EQ(ParseVoiceSequence(aliases, "PhraseID_Akku, nothing ,5,,7"), (std::vector<uint16_t>{100, 0, 5}));
    // "1" followed by 599 commas gives one entry.
    EXPECT_EQ(ParseVoiceSequence(aliases, std::string(300 * 2, ',').replace(0, 1, "1")).size(), 1u);
    std::string many = "1";
    for (int i = 0; i < 300; ++i) many += ",2";
    // 301 entries are cut to 256 here.
    EXPECT_EQ(ParseVoiceSequence(aliases, many).size(), 256u);
    // The 4-byte id low byte first, then each entry as 2 bytes low byte first.
    EXPECT_EQ(VoiceTestData(0x01020304, {5, 0x4001}),
              (std::vector<uint8_t>{4, 3, 2, 1, 2, 0, 5, 0, 0x01, 0x40}));
}
