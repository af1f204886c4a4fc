// The voice page's loading of the current language's file.
#include <gtest/gtest.h>

#include "voice/voicedata.h"
#include "voice/voicefile.h"
#include "voice/voicepool.h"
#include "voicetestutil.h"

using namespace voicetest;

TEST(VoiceFile, LoadsTheLanguagesFileBesideTheLayout) {
    TempDir temp("voicefile");
    Messages m;
    std::vector<uint8_t> img;
    BuildVoiceData(VoiceSettings{}, img, m);
    WriteFile(temp.dir / "prog" / "en.voc", std::string(img.begin(), img.end()));
    WriteFile(temp.dir / "prog" / "sub" / "de.voc", std::string(img.begin(), img.end()));
    WriteFile(temp.dir / "prog" / "bad.voc", std::string(img.begin(), img.end() - 1));  // shorter than TotalLength
    const std::string layout = (temp.dir / "prog" / "Layout.xml").string();
    std::string files[16] = {"en.voc", "sub\\de.voc", "bad.voc", "", "missing.voc", (temp.dir / "prog/en.voc").string()};
    files[15] = "en.voc";

    struct Case {
        int language;
        VoiceFileState state;
        const char* path;  // below prog/
    };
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
        ASSERT_TRUE(pool.Load(img.data(), img.size()));
        const VoiceFileStatus status = LoadVoiceFile(pool, files, 16, c.language, layout);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(pool.IsLoaded(), c.state == VoiceFileState::Loaded);
        if (c.path) {
            EXPECT_EQ(fs::path(status.path), temp.dir / "prog" / c.path);
        }
    }
}
