// The voice tab and the voice-data generator, offscreen: the page loads the current
// language's voice file; the generator builds one from a phrase list and WAVs, plays its tests
// on the PC and sends them to the simulated transmitter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/lang.h"
#include "filesizelimit.h"
#include "app/menuresources.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/commframe.h"
#include "link/usbids.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "programtest.h"
#include "shiptestutil.h"
#include "simdevice.h"
#include "voice/generatevoicedatadlg.h"
#include "voice/voicetestutil.h"

namespace fs = std::filesystem;
using namespace voicetest;

namespace {

// Fixture for the voice tests: it reaches the running program through the members of
// programtest::ProgramTest used below (app, script, folder, profile), and Run hands the main
// dialog to a callback that inspects and drives it.
class VoiceGuiTest : public programtest::ProgramTest {
protected:
    VoiceGuiTest() : ProgramTest("vorlanta_voice_gui") {}
    void Run(const std::function<void(CVorlantaDlg&)>& inspect) { RunProgram(inspect); }
    // Linear search over the program's language list; the first name that matches wins, and -1
    // comes back when none does.
    int LanguageIndex(const std::string& name) {
        for (int i = 0; i < app.m_pLang->GetLanguageCount(); ++i)
            if (app.m_pLang->GetLanguageName(i) == name) return i;
        return -1;
    }
    // Runs the generator from the File menu; drive works it as a user would.
    void RunGenerator(CVorlantaDlg& dlg, const std::function<void(CGenerateVoiceDataDlg&)>& drive) {
        // Stays false if the menu command never reaches the modal dialog, because the scripted
        // answer is then never called; the EXPECT after the command catches that.
        bool ran = false;
        // The scripted answer runs in place of the dialog's modal loop. After drive, IDCANCEL goes
        // through the generator's own command path, so whatever its Cancel handling stores is done
        // before the profile checks that follow a run.
        script.AnswerModal([&](QDialog& d) {
            ran = true;
            drive(static_cast<CGenerateVoiceDataDlg&>(d));
            static_cast<CGenerateVoiceDataDlg&>(d).Command(IDCANCEL);
            return IDCANCEL;
        });
        dlg.Command(ID_FILE_VOICE_GENERATOR);
        EXPECT_TRUE(ran);
    }
    // Points the generator at the fixture with its file buttons, then generates.
    void Generate(CGenerateVoiceDataDlg& gen, const VoicePaths& paths) {
        // Each AnswerFileName sets the path the next file dialog gives back, so each answer is set
        // just before the command that asks for it: aliases, phrase list, voice file, header, and
        // then IDOK generates.
        script.AnswerFileName(paths.aliases);
        gen.Command(IDC_VOICEGEN_LOAD_ALIASES);
        script.AnswerFileName(paths.list);
        gen.Command(IDC_VOICEGEN_LOAD_SETTINGS);
        script.AnswerFileName(paths.voc);
        gen.Command(IDC_VOICEGEN_SELECT_VOC);
        script.AnswerFileName(paths.header);
        gen.Command(IDC_VOICEGEN_SELECT_H);
        gen.Command(IDOK);
    }

    // The serial port name of this test's folder, which the simulated transmitter plugs into.
    const std::string& port = folder.port;
};

}  // namespace

// The English file is generated into the program folder before Run, so it is on disk when the
// program starts. The German file is 43 bytes of text, the size that appears in the refusal
// message below.
TEST_F(VoiceGuiTest, TabShowsTheLanguagesVoiceFileAndReloadsOnASwitch) {
    // An English voice file beside "Layout.xml"; the German one is no voice data.
    CVoicePool scratch;
    Messages messages;
    VoiceAliases aliases;
    VoicePaths paths = MakeFixture(folder.dir / "fixture");
    paths.voc = (folder.dir / "prog" / "voice_english.voc").string();
    ASSERT_TRUE(GenerateVoiceFiles(paths, aliases, scratch, messages));
    WriteFile(folder.dir / "prog" / "voice_german.voc", "not voice data at all, far too short for it");

    // The voice page is taken from the main dialog and must be one of its tabs.
    Run([&](CVorlantaDlg& dlg) {
        CVoiceDialog& page = dlg.m_VoicePage;
        ASSERT_TRUE(dlg.HasTab(&page));
        EXPECT_EQ(dlg.m_Pages[dlg.m_PageCount - 1], &page);  // the shipped order names it last
        // Selecting the tab does not by itself run the switch handler here, so OnSelchangeTab is
        // called directly after SetCurSel.
        dlg.TabCtrl()->SetCurSel(dlg.m_PageCount - 1);
        dlg.OnSelchangeTab();
        EXPECT_FALSE(page.isHidden());
        // Before any language switch the file line shows phrase 170101.
        EXPECT_EQ(page.GetDlgItemText(IDC_VOICE_FILE), app.Phrase(170101));
        const int english = LanguageIndex("English"), german = LanguageIndex("German");
        // Two rounds of English then German show that every switch reloads the file, rather than
        // the page keeping the state of an earlier load.
        for (int round = 0; round < 2; ++round) {
            dlg.OnLanguage(ID_LANGUAGE_FIRST + english);
            EXPECT_EQ(page.FileStatus().state, VoiceFileState::Loaded);
            EXPECT_TRUE(page.m_VoicePool.IsLoaded());
            EXPECT_EQ(page.GetDlgItemText(IDC_VOICE_FILE_STATE),
                      paths.voc + "\nLoaded: 13 phrases, 2 voice actions");
            EXPECT_EQ(page.GetDlgItemText(IDC_VOICE_COMMANDS), "Voice commands");
            // The screenshot is taken once, in the first round, and is copied out at the end only
            // when VORLANTA_KEEP_SCREENSHOT names a target.
            if (round == 0) page.grab().save((folder.dir / "voice_page.png").string().c_str());

            dlg.OnLanguage(ID_LANGUAGE_FIRST + german);
            EXPECT_EQ(page.FileStatus().state, VoiceFileState::Refused);
            EXPECT_FALSE(page.m_VoicePool.IsLoaded());
            EXPECT_EQ(page.GetDlgItemText(IDC_VOICE_FILE_STATE),
                      (folder.dir / "prog" / "voice_german.voc").string() + "\n" +
                          Format(app.Phrase(170105), Format(app.Phrase(170110), 43u, 66u)));
        }
        // With the German file gone the state turns from Refused to NotFound.
        fs::remove(folder.dir / "prog" / "voice_german.voc");
        dlg.OnLanguage(ID_LANGUAGE_FIRST + german);
        EXPECT_EQ(page.FileStatus().state, VoiceFileState::NotFound);
        // Without an option for the language: none named.
        app.m_strVoiceFiles[german].clear();
        dlg.OnLanguage(ID_LANGUAGE_FIRST + german);
        EXPECT_EQ(page.GetDlgItemText(IDC_VOICE_FILE_STATE), app.Phrase(170103));
        if (const char* keep = getenv("VORLANTA_KEEP_SCREENSHOT"))
            fs::copy_file(folder.dir / "voice_page.png", keep, fs::copy_options::overwrite_existing);
    });
}

TEST_F(VoiceGuiTest, GeneratorBuildsTheVoiceDataAndPlaysItOnThePc) {
    const VoicePaths paths = MakeFixture(folder.dir / "fixture");
    CaptureSink sink;
    Run([&](CVorlantaDlg& dlg) {
        CVoicePool& pool = dlg.m_VoicePage.m_VoicePool;
        RunGenerator(dlg, [&](CGenerateVoiceDataDlg& gen) {
            // Profile defaults; nothing to play yet.
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_LIST_PATH), "./VoiceList.xml");
            // Values are read from the profile defaults, since this fixture has written nothing to
            // the profile yet.
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_PARAM), "5432");
            EXPECT_FALSE(gen.GetDlgItem(IDC_VOICEGEN_PLAY_PHRASE)->isEnabled());
            // Opening the dialog already tried the default aliases path and failed with ENOENT,
            // which produced exactly one error box.
            ASSERT_EQ(script.messageBoxes.size(), 1u);  // no aliases at "./voicealises.txt"
            const std::string noFile = std::string(" (") + std::strerror(ENOENT) + ")";
            EXPECT_EQ(script.messageBoxes[0].text, "Can't open aliasfile: ./voicealises.txt" + noFile + "!");
            EXPECT_EQ(script.messageBoxes[0].caption, "Error");
            // A list that does not parse leaves the pool, and the page's line, as they were.
            const std::string before = dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE);
            // The default list path does not exist either, so IDOK fails at parsing. The voice
            // page line is compared with its text from before to show it is left untouched.
            gen.Command(IDOK);
            EXPECT_EQ(script.messageBoxes.back().text, "Error parsing: ./VoiceList.xml" + noFile);
            EXPECT_EQ(dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE), before);
            script.messageBoxes.clear();

            Generate(gen, paths);
            EXPECT_TRUE(script.messageBoxes.empty());
            // The page under the generator follows the pool at once.
            EXPECT_EQ(dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE),
                      paths.voc + "\nLoaded: 13 phrases, 2 voice actions");
            EXPECT_TRUE(fs::exists(paths.voc));
            EXPECT_TRUE(fs::exists(paths.header));
            ASSERT_TRUE(pool.IsLoaded());
            EXPECT_TRUE(gen.GetDlgItem(IDC_VOICEGEN_PLAY_ALL_PHRASES)->isEnabled());
            if (const char* keep = getenv("VORLANTA_KEEP_SCREENSHOT"))
                gen.grab().save((std::string(keep) + ".generator.png").c_str());

            // The parameter is given in hex. After playing, the field holds it in decimal: 0x7b is
            // 123.
            gen.SetDlgItemText(IDC_VOICEGEN_PARAM, "0x7b");
            gen.SetDlgItemText(IDC_VOICEGEN_PHRASE, "PhraseID_Akku");
            gen.Command(IDC_VOICEGEN_PLAY_PHRASE);
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_PARAM), "123");
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_PHRASE), "PhraseID_Akku");  // an alias stays
            // Playing on the PC sends one WAV to the capture sink, and Firsts lists a value taken
            // from each WAV played.
            EXPECT_EQ(sink.Firsts(), std::vector<int>{100});

            sink.wavs.clear();
            gen.SetDlgItemText(IDC_VOICEGEN_PARAM, "13");
            gen.SetDlgItemText(IDC_VOICEGEN_SEQUENCE, "PhraseID_Akku, 0x4001, 4096");
            // Parameter 13 with one decimal is spoken as 1.3, and the 4096 in the sequence adds
            // the final beep listed by the comment on this line.
            gen.Command(IDC_VOICEGEN_PLAY_SEQUENCE);  // 1.3 with one decimal, then a beep
            EXPECT_EQ(sink.Firsts(), (std::vector<int>{100, 63, 33, 3, 0x40}));
            gen.SetDlgItemText(IDC_VOICEGEN_PARAM, "123");

            sink.wavs.clear();
            gen.SetDlgItemText(IDC_VOICEGEN_ACTION, "0x7");
            // The action field is also normalised to decimal, from 0x7 to 7.
            gen.Command(IDC_VOICEGEN_PLAY_ACTION);  // 123 * 0.1
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_ACTION), "7");
            EXPECT_EQ(sink.Firsts(), (std::vector<int>{100, 63, 33, 2}));

            sink.wavs.clear();
            gen.Command(IDC_VOICEGEN_PLAY_ALL_PHRASES);
            // One WAV for each of the 13 phrases that the page line reports as loaded.
            EXPECT_EQ(sink.wavs.size(), 13u);
            sink.wavs.clear();
            gen.Command(IDC_VOICEGEN_PLAY_ALL_ACTIONS);
            EXPECT_EQ(sink.Firsts(), (std::vector<int>{100, 63, 33, 2, 0x40}));  // action 9 beeps
        });
        // The pool keeps the image; Quit kept the test fields.
        EXPECT_TRUE(pool.IsLoaded());
        // These are read after the dialog has closed, so they show what it stored in the profile,
        // including the hex inputs saved as decimal.
        EXPECT_EQ(profile.GetProfileString("Path", "SettingsFileName", ""), paths.list);
        EXPECT_EQ(profile.GetProfileInt("Soundcheck", "Param", 0), 123);
        EXPECT_EQ(profile.GetProfileString("Soundcheck", "Action", ""), "7");
        EXPECT_EQ(profile.GetProfileInt("Soundcheck", "IsTestPC", 0), 1);

        // A bad sound file: one message, nothing new written, the pool empty.
        WriteFile(folder.dir / "fixture" / "list" / "sounds" / "p5.wav", WavBytes({1, 2}, {1, 1, 2, 16, 8000}));
        // The voice file is removed so that its absence afterwards shows that the failed run wrote
        // nothing.
        fs::remove(paths.voc);
        RunGenerator(dlg, [&](CGenerateVoiceDataDlg& gen) {
            EXPECT_EQ(gen.GetDlgItemText(IDC_VOICEGEN_LIST_PATH), paths.list);
            script.messageBoxes.clear();
            gen.Command(IDOK);
            ASSERT_EQ(script.messageBoxes.size(), 1u);
            EXPECT_EQ(script.messageBoxes[0].text.rfind("Soundfile has wrong format: ", 0), 0u);
            EXPECT_FALSE(gen.GetDlgItem(IDC_VOICEGEN_PLAY_PHRASE)->isEnabled());
            // A failed generation also unloads the pool, and the page line shows phrase 170106.
            EXPECT_EQ(dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE), app.Phrase(170106));
        });
        EXPECT_FALSE(fs::exists(paths.voc));
        EXPECT_FALSE(pool.IsLoaded());
    });
}

// A generation whose voice file cannot be written: the page names the file and says that the
// loaded voice data is not in it, and what the file holds: the earlier one kept, or none made.
TEST_F(VoiceGuiTest, APageAfterAFailedWriteSaysWhatTheFileHolds) {
    VoicePaths paths = MakeFixture(folder.dir / "fixture");
    WriteFile(paths.voc, "earlier voice data");
    const std::string fresh = (folder.dir / "fresh.voc").string();
    Run([&](CVorlantaDlg& dlg) {
        RunGenerator(dlg, [&](CGenerateVoiceDataDlg& gen) {
            // Case one: an existing voice file, where the earlier contents are kept (phrase
            // 56501). Case two: a path with no file yet, where none is made (phrase 56503). Both
            // phrases are given the counts 13 and 2.
            for (const auto& [voc, phrase] : {std::pair<std::string, int>{paths.voc, 56501}, {fresh, 56503}}) {
                SCOPED_TRACE(voc);
                paths.voc = voc;
                script.messageBoxes.clear();
                {
                    // The write limit holds only inside this block, so the generation in it fails
                    // on both output files and the later retry runs unlimited.
                    FileSizeLimit fullDisk(100);
                    Generate(gen, paths);
                }
                EXPECT_EQ(script.messageBoxes.size(), 2u);  // the voice file and the header
                // The pool was still built from the list, so playing stays possible even though
                // the files were not written.
                EXPECT_TRUE(gen.GetDlgItem(IDC_VOICEGEN_PLAY_PHRASE)->isEnabled());
                EXPECT_EQ(dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE),
                          voc + "\n" + Format(app.Phrase(phrase), 13u, 2u));
            }
            // The fixture's own voice file, which is the first case's path, still holds its
            // earlier bytes.
            EXPECT_EQ(ReadFile(folder.dir / "fixture" / "VoiceData.voc"), "earlier voice data");
            EXPECT_FALSE(fs::exists(fresh));
            // Written, the page says loaded from it.
            script.messageBoxes.clear();
            // After the loop paths.voc is the fresh path, so this run writes it without a limit.
            Generate(gen, paths);
            EXPECT_TRUE(script.messageBoxes.empty());
            EXPECT_EQ(dlg.m_VoicePage.GetDlgItemText(IDC_VOICE_FILE_STATE),
                      fresh + "\nLoaded: 13 phrases, 2 voice actions");
        });
    });
}

TEST_F(VoiceGuiTest, DeviceTestsReachTheTransmitter) {
    sim::Device device{port, sim::FreshKnownDevices()};
    ASSERT_TRUE(device.Plug());
    const VoicePaths paths = MakeFixture(folder.dir / "fixture");
    profile.WriteProfileInt("Soundcheck", "IsTestPC", 0);
    CaptureSink sink;
    Run([&](CVorlantaDlg& dlg) {
        // Polls for up to 20 seconds for the simulated transmitter to connect. Events are
        // processed in 5 ms slices so that the connection work can run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app.m_Comm.GetConnectState() != CONNECT_OK && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        ASSERT_EQ(app.m_Comm.GetConnectState(), CONNECT_OK);
        if (const char* keep = getenv("VORLANTA_KEEP_SCREENSHOT")) {
            dlg.resize(1200, 800);
            dlg.TabCtrl()->SetCurSel(dlg.m_PageCount - 1);
            dlg.OnSelchangeTab();
            dlg.grab().save((std::string(keep) + ".main.png").c_str());
        }
        RunGenerator(dlg, [&](CGenerateVoiceDataDlg& gen) {
            EXPECT_TRUE(gen.IsDlgButtonChecked(IDC_VOICEGEN_TEST_DEVICE));
            Generate(gen, paths);
            ASSERT_TRUE(dlg.m_VoicePage.m_VoicePool.IsLoaded());
            // Playing all phrases is enabled only when testing on the PC.
            EXPECT_FALSE(gen.GetDlgItem(IDC_VOICEGEN_PLAY_ALL_PHRASES)->isEnabled());  // PC only

            // The negative parameter reaches the device as uint32_t(-2).
            gen.SetDlgItemText(IDC_VOICEGEN_PARAM, "-2");
            gen.SetDlgItemText(IDC_VOICEGEN_PHRASE, "PhraseID_Akku");
            gen.Command(IDC_VOICEGEN_PLAY_PHRASE);
            // The unknown alias is sent as id 0, as the second recorded payload shows.
            gen.SetDlgItemText(IDC_VOICEGEN_SEQUENCE, "PhraseID_Akku, no such alias, 0x4010");
            gen.Command(IDC_VOICEGEN_PLAY_SEQUENCE);
            gen.SetDlgItemText(IDC_VOICEGEN_ACTION, "Action_Volt");
            gen.Command(IDC_VOICEGEN_PLAY_ACTION);
            // 132 ids do not fit a frame: a message, nothing sent.
            std::string many = "1";
            for (int i = 1; i < 132; ++i) many += ", 1";
            gen.SetDlgItemText(IDC_VOICEGEN_SEQUENCE, many);
            script.messageBoxes.clear();
            gen.Command(IDC_VOICEGEN_PLAY_SEQUENCE);
            ASSERT_EQ(script.messageBoxes.size(), 1u);
            EXPECT_NE(script.messageBoxes[0].text.find("131"), std::string::npos);
            // Back to the PC: the same test sounds here.
            gen.CheckDlgButton(IDC_VOICEGEN_TEST_PC, true);
            gen.Command(IDC_VOICEGEN_TEST_PC);
            EXPECT_TRUE(gen.m_bTestOnPC);
            gen.Command(IDC_VOICEGEN_PLAY_PHRASE);
            EXPECT_EQ(sink.Firsts(), std::vector<int>{100});
        });
        // Only the phrase, the sequence and the action reached the device: the oversized sequence
        // and the PC play added nothing.
        const auto actions = device.With([](sim::State& s) { return s.Tx.Actions; });
        ASSERT_EQ(actions.size(), 3u);
        EXPECT_EQ(actions[0].Code, ACTION_PLAY_SEQUENCE);
        EXPECT_EQ(actions[0].Payload, VoiceTestData(uint32_t(-2), {100}));
        EXPECT_EQ(actions[1].Code, ACTION_PLAY_SEQUENCE);
        EXPECT_EQ(actions[1].Payload, VoiceTestData(uint32_t(-2), {100, 0, 0x4010}));
        EXPECT_EQ(actions[2].Code, ACTION_SAY_VALUE);
        EXPECT_EQ(actions[2].Payload, (std::vector<uint8_t>{7, 0}));
    });
}
