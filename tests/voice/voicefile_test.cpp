// The voice page's loading of the current language's file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/bytes.h"
#include "voice/voicedata.h"
#include "voice/voicefile.h"
#include "voice/voicepool.h"
#include "voicetestutil.h"

using namespace voicetest;

// Each case reloads the same image and then asks LoadVoiceFile for files[language]. The status
// must report a state that matches whether the pool is still loaded afterwards, and for each case
// that has one, the resolved path below prog/.
TEST(VoiceFile, LoadsTheLanguagesFileBesideTheLayout) {
    TempDir temp("voicefile");
    Messages m;
    std::vector<uint8_t> img;
    BuildVoiceData(VoiceSettings{}, img, m);
    WriteFile(temp.dir / "prog" / "en.voc", std::string(img.begin(), img.end()));
    WriteFile(temp.dir / "prog" / "sub" / "de.voc", std::string(img.begin(), img.end()));
    // This file is one byte shorter than the TotalLength in its header, so the image check refuses
    // it rather than reporting it missing.
    WriteFile(temp.dir / "prog" / "bad.voc", std::string(img.begin(), img.end() - 1));  // shorter than TotalLength
    const std::string layout = (temp.dir / "prog" / "Layout.xml").string();
    // These are sixteen slots. Slot 1 is written with a backslash, slot 3 is empty, slot 5 is an
    // absolute path, and slots 6 to 14 stay empty.
    std::string files[16] = {"en.voc", "sub\\de.voc", "bad.voc", "", "missing.voc", (temp.dir / "prog/en.voc").string()};
    files[15] = "en.voc";

    struct Case {
        int language;
        VoiceFileState state;
        const char* path;  // below prog/
    };
    // Languages 16 and -1 fall outside the sixteen slots. They must give NoneNamed, the same as
    // the empty slot 3, rather than reading past the array.
    const Case cases[] = {
        {0, VoiceFileState::Loaded, "en.voc"},
        {1, VoiceFileState::Loaded, "sub/de.voc"},  // written on Windows
        {2, VoiceFileState::Refused, "bad.voc"},
        {3, VoiceFileState::NoneNamed, nullptr},
        {4, VoiceFileState::NotFound, "missing.voc"},
        {5, VoiceFileState::Loaded, "en.voc"},  // absolute
        {15, VoiceFileState::Loaded, "en.voc"},
        {16, VoiceFileState::NoneNamed, nullptr},  // past the slots
        {-1, VoiceFileState::NoneNamed, nullptr},
    };
    CVoicePool pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The pool is reloaded first, so the check on IsLoaded shows that a failed or skipped load
        // leaves the pool unloaded rather than keeping the earlier image.
        ASSERT_TRUE(pool.Load(img.data(), img.size()));
        // The layout path only gives the folder: each relative name must resolve beside
        // Layout.xml, that is, in prog/.
        const VoiceFileStatus status = LoadVoiceFile(pool, files, 16, c.language, layout);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(pool.IsLoaded(), c.state == VoiceFileState::Loaded);
        if (c.path) {
            // Comparing as fs::path means the backslash-written slot has to come back with a real
            // separator, as prog/sub/de.voc.
            EXPECT_EQ(fs::path(status.path), temp.dir / "prog" / c.path);
        }
    }
}

// The page's text names the file and says why it was not loaded.
TEST(VoiceFile, TheTextGivesTheReason) {
    TempDir temp("voicefilereason");
    Messages m;
    std::vector<uint8_t> img;
    BuildVoiceData(VoiceSettings{}, img, m);
    // Ten bytes fewer than its header gives.
    std::vector<uint8_t> cut = img;
    // Offset 0 holds TotalLength, so the header now claims img.size() + 10 bytes while the file
    // holds only img.size().
    PutU32LE(cut.data(), uint32_t(img.size() + 10));
    WriteFile(temp.dir / "cut.voc", std::string(cut.begin(), cut.end()));
    // Ten bytes is fewer than the 66 a header needs, which is what the expected text
    // "170110(10,66)" carries.
    WriteFile(temp.dir / "short.voc", std::string(img.begin(), img.begin() + 10));
    // A directory with a .voc name cannot be read as a file, so it counts as NotFound and carries
    // a reason argument.
    fs::create_directories(temp.dir / "folder.voc");
    const std::string layout = (temp.dir / "Layout.xml").string();
    // Each phrase shows its number and its arguments.
    auto phrase = [](int id) {
        switch (id) {
        case 170105:
        case 170107: return std::to_string(id) + "(%s)";
        case 170110:
        case 170112: return std::to_string(id) + "(%u,%u)";
        default: return std::to_string(id);
        }
    };
    struct Case {
        const char* file;
        VoiceFileState state;
        std::string text;  // below the path
    };
    const std::string total = std::to_string(img.size());
    const Case cases[] = {
        {"cut.voc", VoiceFileState::Refused, "170105(170112(" + total + "," + std::to_string(img.size() + 10) + "))"},
        {"short.voc", VoiceFileState::Refused, "170105(170110(10,66))"},
        {"folder.voc", VoiceFileState::NotFound, "170107(20182)"},
        {"missing.voc", VoiceFileState::NotFound, "170104"},
    };
    CVoicePool pool;
    for (const Case& c : cases) {
        // A single slot is read as language 0. The pool is shared across the loop and never loads,
        // since every case fails.
        std::string files[1] = {c.file};
        const VoiceFileStatus status = LoadVoiceFile(pool, files, 1, 0, layout);
        EXPECT_EQ(status.state, c.state) << c.file;
        // The text is the resolved path, a newline, and then the reason phrase with its arguments
        // filled in.
        EXPECT_EQ(VoiceFileStatusText(status, pool, phrase), (temp.dir / c.file).string() + "\n" + c.text) << c.file;
    }
}
