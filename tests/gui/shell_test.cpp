// The program started on its own data files, offscreen: start-up, tabs, language switch,
// placement, the file questions, the About box and popup menus.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QScreen>
#include <QStyleFactory>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "app/aboutdlg.h"
#include "app/lang.h"
#include "app/menuresources.h"
#include "app/popupmenu.h"
#include "app/programstyle.h"
#include "app/stabctrl.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "platform/gui/dialogs.h"
#include "platform/format.h"
#include "platform/gui/menus.h"
#include "platform/gui/statusbar.h"
#include "platform/messages.h"
#include "platform/gui/tabctrl.h"
#include "platform/profile.h"
#include "platform/windowplacement.h"
#include "setup/modelfile.h"
#include "setup/newmodeldlg.h"
#include "programtest.h"
#include "realwindows.h"
#include "shiptestutil.h"

namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("vorlanta_gui_" + std::to_string(::getpid()) + "_" + test);
        fs::create_directories(dir / "prog");
        fs::create_directories(dir / "cwd");
        env = {(dir / "prog").string(), (dir / "cwd").string(), (dir / "instance.lock").string()};
        SetAppProfile(&profile);
        SetTheApp(&app);
    }
    void TearDown() override {
        SetTheApp(nullptr);
        SetAppProfile(nullptr);
        fs::remove_all(dir);
    }

    void ShipLang(const char* folder) { Ship(dir / folder / "Lang.txt", ReadSource("Lang.txt")); }
    void ShipLayout(const char* folder, const char* tabsOrder = nullptr) {
        std::string xml = ReadSource("Layout.xml");
        if (tabsOrder) xml = std::regex_replace(xml, std::regex("<tabs order=\"[^\"]*\"/>"), std::string("<tabs order=\"") + tabsOrder + "\"/>");
        Ship(dir / folder / "Layout.xml", xml);
    }
    void ShipAll(const char* tabsOrder = nullptr) {
        ShipLang("prog");
        ShipLayout("prog", tabsOrder);
    }

    // Starts the program; inspect runs with the main window while it is open. True when the
    // main window ran.
    bool Start(const std::function<void(CVorlantaDlg&)>& inspect) {
        const bool ran = programtest::RunMainWindow(app, env, script, inspect);
        script.DropAnswers();
        return ran;
    }

    std::string Phrase(int id) { return app.Phrase(id); }

    fs::path dir;
    StartupEnvironment env;
    MemoryProfile profile;
    CVorlantaApp app;
    DialogScript script;
};

}  // namespace

TEST_F(ShellTest, StartupFindsItsFilesOrEndsWithABox) {
    struct Case {
        const char* name;
        std::vector<const char*> lang, layout;
        const char* box;     // expected text, or null when the program runs
        const char* folder;  // where the layout file is taken from
    };
    const Case cases[] = {
        {"no files", {}, {}, "Could not find language file \"Lang.txt\"", nullptr},
        {"no layout", {"prog"}, {}, "Could not find layout file \"Layout.xml\"", nullptr},
        {"layout only beside the program", {"cwd"}, {"prog"}, "Could not find layout file \"Layout.xml\"", nullptr},
        {"beside the program", {"prog", "cwd"}, {"prog", "cwd"}, nullptr, "prog"},
        {"in the working folder", {"cwd"}, {"prog", "cwd"}, nullptr, "cwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "prog");
        fs::remove_all(dir / "cwd");
        fs::create_directories(dir / "prog");
        fs::create_directories(dir / "cwd");
        for (const char* f : c.lang) ShipLang(f);
        for (const char* f : c.layout) ShipLayout(f);
        script.messageBoxes.clear();
        std::string layoutFile;
        const bool ran = Start([&](CVorlantaDlg&) {
            layoutFile = app.m_strLayoutFile;
            EXPECT_EQ(app.m_pLang->GetLanguage(), 1);  // no profile value: the second language
            EXPECT_NE(app.m_pOptions, nullptr);
            EXPECT_NE(app.m_pRxType, nullptr);
            EXPECT_EQ(app.m_strConfigPath, env.currentFolder);
        });
        if (c.box) {
            EXPECT_FALSE(ran);
            ASSERT_EQ(script.messageBoxes.size(), 1u);
            EXPECT_EQ(script.messageBoxes[0].text, c.box);
            EXPECT_EQ(script.messageBoxes[0].caption, "file not found");
        } else {
            EXPECT_TRUE(ran);
            EXPECT_TRUE(script.messageBoxes.empty());
            EXPECT_EQ(layoutFile, (dir / c.folder / "Layout.xml").string());
        }
        EXPECT_EQ(app.m_pLang, nullptr);
        EXPECT_EQ(app.m_pOptions, nullptr);
        EXPECT_EQ(app.m_pMainDlg, nullptr);
    }
}

TEST_F(ShellTest, StartupTakesTheLanguageFileMainReadAlready) {
    // main reads the program folder's language file beside QApplication's start: start-up
    // takes that table and the layout file of the same folder, and reads no Lang.txt itself.
    ShipLayout("prog");
    Ship(dir / "read-by-main.txt", ReadSource("Lang.txt"));
    auto lang = std::make_shared<CLang>();
    ASSERT_TRUE(lang->Load((dir / "read-by-main.txt").string()));
    env.programLang = lang;
    const CLang* used = nullptr;
    std::string layoutFile;
    EXPECT_TRUE(Start([&](CVorlantaDlg&) {
        used = app.m_pLang;
        layoutFile = app.m_strLayoutFile;
    }));
    EXPECT_TRUE(script.messageBoxes.empty());
    EXPECT_EQ(used, lang.get());
    EXPECT_EQ(layoutFile, (dir / "prog" / "Layout.xml").string());
}

TEST_F(ShellTest, TheChosenTabIsKeptAndAStartWritesNone) {
    ShipAll();
    constexpr int kAbsent = -7;
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        EXPECT_EQ(dlg.TabCtrl()->GetCurSel(), 0);
        // The first tab is what an empty profile gives: nothing to write.
        EXPECT_EQ(profile.GetProfileInt("Setup", "ActiveMainTab", kAbsent), kAbsent);
        programtest::ShowPage(dlg, *dlg.m_Pages[2]);
        EXPECT_EQ(profile.GetProfileInt("Setup", "ActiveMainTab", kAbsent), 2);
    }));
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) { EXPECT_EQ(dlg.TabCtrl()->GetCurSel(), 2); }));
}

TEST_F(ShellTest, SecondCopyEndsWithItsMessage) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg&) {
        CVorlantaApp second;
        EXPECT_FALSE(second.InitInstance(env));
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_EQ(script.messageBoxes[0].text, "The program is already running.");
        EXPECT_EQ(script.messageBoxes[0].caption, "Vorlanta");
        EXPECT_EQ(second.m_pLang, nullptr);
    }));
    EXPECT_EQ(script.modalDialogs.size(), 1u);
}

TEST_F(ShellTest, TabsFollowTabsOrder) {
    struct Case {
        const char* order;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {"txbase,rxbase", {"txbase", "rxbase"}},
        {"servo,,nokey,monitor,", {"servo", "monitor"}},
        {"rxbase,txbase,rxbase", {"rxbase", "txbase"}},  // a repeated word is ignored
        {"Servo", {}},
        {"monitor,voice", {"monitor", "voice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        ShipAll(c.order);
        EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
            ASSERT_EQ(dlg.m_PageCount, int(c.keys.size()));
            EXPECT_EQ(dlg.TabCtrl()->GetItemCount(), dlg.m_PageCount);
            for (size_t i = 0; i < c.keys.size(); ++i) {
                const TabPageEntry* row = nullptr;
                for (const TabPageEntry& r : dlg.TabTable())
                    if (r.titlePhraseId && std::string(r.key) == c.keys[i]) row = &r;
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(dlg.m_Pages[i], row->page);
                EXPECT_EQ(dlg.TabCtrl()->GetItemText(int(i)), Phrase(row->titlePhraseId));
            }
            EXPECT_EQ(dlg.m_Pages[c.keys.size()], nullptr);
            // Every page of the table has one window; those without a tab stay hidden, bare.
            for (const TabPageEntry& r : dlg.TabTable()) {
                if (!r.titlePhraseId) continue;
                EXPECT_TRUE(r.page->IsCreated()) << r.key;
                EXPECT_FALSE(r.page->isWindow()) << r.key;
                const bool tabbed = std::find(dlg.m_Pages, dlg.m_Pages + kMaxTabs, r.page) != dlg.m_Pages + kMaxTabs;
                EXPECT_EQ(r.created != 0, tabbed) << r.key;
                EXPECT_EQ(r.page->m_pLayout != nullptr, tabbed) << r.key;
                EXPECT_TRUE(tabbed || r.page->isHidden()) << r.key;
            }
            if (dlg.m_PageCount > 0) {
                EXPECT_EQ(dlg.TabCtrl()->GetCurSel(), 0);
                EXPECT_FALSE(dlg.m_Pages[0]->isHidden());
                EXPECT_TRUE(dlg.m_PageCount < 2 || dlg.m_Pages[1]->isHidden());
            }
        }));
    }
}

TEST_F(ShellTest, LanguageSwitchTranslatesEverything) {
    ShipAll("servo,rxbase");
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        QMenu* file = MenuPopupAt(dlg.Menu(), 0);
        QMenu* languages = MenuPopupAt(dlg.Menu(), 1);
        ASSERT_TRUE(file && languages);
        // Without a stored language the second of the list is shown: English.
        EXPECT_EQ(dlg.TabCtrl()->GetItemText(0), "Servo matrix");
        EXPECT_EQ(file->title().toStdString(), "&File");
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_COMMENT_LABEL), "Description");
        ASSERT_EQ(languages->actions().size(), 2);
        EXPECT_TRUE(languages->actions()[1]->isChecked());

        dlg.Command(ID_LANGUAGE_FIRST);  // German

        EXPECT_EQ(profile.GetProfileInt("Setup", "Language", -1), 0);
        EXPECT_EQ(dlg.TabCtrl()->GetItemText(0), "Servomatrix");
        EXPECT_EQ(dlg.TabCtrl()->GetItemText(1), "Empfänger");
        EXPECT_EQ(file->title().toStdString(), "&Datei");
        EXPECT_EQ(FindMenuCommand(dlg.Menu(), ID_FILE_OPEN)->text().toStdString(), "Modelldatei ö&ffnen...");
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_COMMENT_LABEL), "Beschreibung");
        languages = MenuPopupAt(dlg.Menu(), 1);
        ASSERT_EQ(languages->actions().size(), 2);
        EXPECT_TRUE(languages->actions()[0]->isChecked());
        EXPECT_FALSE(languages->actions()[1]->isChecked());
        // The pages' layouts are new, and a page is laid out again when it shows.
        dlg.show();
        programtest::ShowPage(dlg, dlg.m_RxPage);
        EXPECT_FALSE(dlg.m_RxPage.GetDlgItem(IDC_RX_COMMENT)->isHidden());
    }));
}

// Qt's own texts follow the language: a question's buttons and the file dialog's, from the
// start in German and after each switch.
TEST_F(ShellTest, QuestionsAndFileDialogsSpeakTheLanguage) {
    ShipAll("servo,rxbase");
    profile.WriteProfileInt("Setup", "Language", 0);  // German
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        struct Texts {
            QString yes, no, cancel, open, save;
        };
        auto shown = [&] {
            const std::unique_ptr<QMessageBox> box =
                MakeMessageBox(&dlg, app.Phrase(20107), app.Phrase(1002), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS")) {
                box->show();
                box->grab().save(QString::fromStdString(std::string(shots) + "/question_" + Phrase(3) + ".png"));
                box->hide();
            }
            QFileDialog files(&dlg);
            files.setOption(QFileDialog::DontUseNativeDialog);
            const QString open = files.labelText(QFileDialog::Accept);
            files.setAcceptMode(QFileDialog::AcceptSave);
            return Texts{box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text(),
                         box->button(QMessageBox::Cancel)->text(), open, files.labelText(QFileDialog::Accept)};
        };
        auto expect = [&](const Texts& t, const Texts& wanted, const char* at) {
            EXPECT_EQ(t.yes, wanted.yes) << at;
            EXPECT_EQ(t.no, wanted.no) << at;
            EXPECT_EQ(t.cancel, wanted.cancel) << at;
            EXPECT_EQ(t.open, wanted.open) << at;
            EXPECT_EQ(t.save, wanted.save) << at;
        };
        const Texts german{"&Ja", "&Nein", "Abbrechen", "&Öffnen", "S&peichern"};
        const Texts english{"&Yes", "&No", "Cancel", "&Open", "&Save"};
        expect(shown(), german, "started in German");
        dlg.Command(ID_LANGUAGE_FIRST + 1);
        expect(shown(), english, "switched to English");
        dlg.Command(ID_LANGUAGE_FIRST);
        expect(shown(), german, "switched back to German");
    }));
}

// The setup check's verdict stays in the error pane after a language switch, in the new
// language; a text of no phrase is left as it is.
TEST_F(ShellTest, TheErrorPaneFollowsALanguageSwitch) {
    ShipAll("rxbase,txbase");
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        dlg.show();
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CNewModel&>(d);
            auto* rx = dialog.Item<QComboBox>(IDC_NEWMODEL_RX_TYPE);
            rx->setCurrentIndex(0);
            emit rx->activated(0);
            dialog.Command(IDOK);
            return IDCANCEL;  // not taken: OK ended the dialog
        });
        dlg.Command(ID_FILE_NEW);
        ASSERT_EQ(app.m_bModelOpen, 1);
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "Setup checked");
        dlg.Command(ID_LANGUAGE_FIRST);  // German
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "Einstellungen geprüft");
        dlg.Command(ID_LANGUAGE_FIRST + 1);
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "Setup checked");
        dlg.SetStatusError("");
        dlg.Command(ID_LANGUAGE_FIRST);
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "");
    }));
}

TEST_F(ShellTest, ComboBoxesAndTheirListsTakeTheLanguageFont) {
    ShipAll("servo,rxbase");
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        dlg.Command(ID_LANGUAGE_FIRST);  // German; no page was shown yet
        int checked = 0;
        for (QComboBox* combo : dlg.findChildren<QComboBox*>()) {
            if (combo->isEditable()) continue;
            SCOPED_TRACE(combo->objectName().toStdString());
            // Measured in the new font, as a box made in it would be.
            QComboBox fresh;
            fresh.setFont(combo->font());
            fresh.setSizeAdjustPolicy(combo->sizeAdjustPolicy());
            fresh.setMinimumContentsLength(combo->minimumContentsLength());
            for (int i = 0; i < combo->count(); ++i) fresh.addItem(combo->itemIcon(i), combo->itemText(i));
            EXPECT_EQ(combo->font().family(), dlg.m_Font.family());
            EXPECT_EQ(combo->font().pixelSize(), dlg.m_Font.pixelSize());
            EXPECT_EQ(combo->sizeHint(), fresh.sizeHint());
            // The drop-down list, made now, shows the box's font.
            EXPECT_EQ(combo->view()->font().family(), combo->font().family());
            EXPECT_EQ(combo->view()->font().pixelSize(), combo->font().pixelSize());
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }));
}

TEST_F(ShellTest, PlacementIsSavedAndRestored) {
    ShipAll();
    // Nothing stored: the window starts maximised.
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
        dlg.setWindowState(Qt::WindowNoState);
        dlg.setGeometry(20, 30, 760, 560);  // on the test screen of 800 x 600
        dlg.Command(ID_APP_EXIT);
    }));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(profile.GetProfileBinary("Setup", "WindowPos", bytes));
    auto stored = WindowPlacement::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(stored->left, 20);
    EXPECT_EQ(stored->bottom, 590);

    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        EXPECT_FALSE(dlg.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(dlg.geometry(), QRect(20, 30, 760, 560));
    }));

    // A value of another length is no placement, nor is a frame that cannot be a window.
    profile.WriteProfileBinary("Setup", "WindowPos", bytes.data(), 43);
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) { EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized); }));
    const std::array<std::array<int32_t, 4>, 3> frames{{
        {INT32_MIN, 0, INT32_MAX, 600}, {0, INT32_MIN, 800, INT32_MAX}, {800, 120, 100, 720}}};
    for (const auto& [left, top, right, bottom] : frames) {
        WindowPlacement p = *stored;
        p.left = left, p.top = top, p.right = right, p.bottom = bottom;
        const auto raw = p.ToBytes();
        profile.WriteProfileBinary("Setup", "WindowPos", raw.data(), raw.size());
        EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) { EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized); }));
    }
}

// A placement saved with another screen, or damaged to edges of 100,000 and 16,777,215: the
// window opens on the screen there is, no larger than it, and is painted at once.
TEST_F(ShellTest, AStoredPlacementOffTheScreensOpensOnTheScreen) {
    ShipAll();
    const std::array<std::array<int32_t, 4>, 2> frames{{{100000, 100000, 16777215, 16777215}, {1900, 40, 2700, 620}}};
    for (const auto& [left, top, right, bottom] : frames) {
        WindowPlacement p;
        p.left = left, p.top = top, p.right = right, p.bottom = bottom;
        const auto raw = p.ToBytes();
        profile.WriteProfileBinary("Setup", "WindowPos", raw.data(), raw.size());
        EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
            const QRect screen = dlg.screen()->availableGeometry();
            EXPECT_FALSE(dlg.windowState() & Qt::WindowMaximized);
            EXPECT_TRUE(screen.contains(dlg.geometry())) << dlg.geometry().width() << "x" << dlg.geometry().height();
            EXPECT_GE(dlg.width(), dlg.minimumWidth());
            dlg.show();
            EXPECT_FALSE(dlg.grab().isNull());
        }));
    }
}

// Every number and raw value the program reads back is out of range or of the wrong size:
// numbers are one hostile value, raw values keep the size the program writes (or a size of
// the case's own) and hold one hostile 32-bit word throughout. Texts and writes go to the profile below.
class HostileProfile : public MemoryProfile {
public:
    std::map<std::string, size_t> written;  // entry -> size of the raw value the program wrote
    bool hostile = false;
    int number = 0;
    int32_t word = 0;
    size_t size = 0;  // when not 0, every raw value has this size

    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override {
        return hostile ? number : MemoryProfile::GetProfileInt(section, entry, defaultValue);
    }
    bool GetProfileBinary(const std::string& section, const std::string& entry, std::vector<uint8_t>& out) override {
        if (!hostile) return MemoryProfile::GetProfileBinary(section, entry, out);
        const auto it = written.find(entry);
        out.assign(size ? size : it != written.end() ? it->second : 44, 0);
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(uint32_t(word) >> (8 * (i % 4)));
        return true;
    }
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data,
                            size_t size) override {
        if (!hostile) written[entry] = size;
        return MemoryProfile::WriteProfileBinary(section, entry, data, size);
    }
};

TEST_F(ShellTest, AHostileProfileStartsWithDefaults) {
    ShipAll();
    HostileProfile hostile;
    SetAppProfile(&hostile);
    // Shows every page and every view of the navigation page, then ends as the user does, so
    // that the program writes all it keeps.
    const auto visitAll = [&](CVorlantaDlg& dlg) {
        for (int i = 0; i < dlg.m_PageCount; ++i) {
            programtest::ShowPage(dlg, *dlg.m_Pages[i]);
            dlg.m_Pages[i]->grab();
        }
        CSTabCtrl* views = dlg.m_NavViewPage.ViewTabs();
        for (int i = 0; i < views->GetItemCount(); ++i) {
            views->SetCurSel(i);
            dlg.m_NavViewPage.grab();
        }
        dlg.Command(ID_APP_EXIT);
    };
    EXPECT_TRUE(Start(visitAll));
    for (const char* entry : {"WindowPos", "2DConf"}) EXPECT_TRUE(hostile.written.count(entry)) << entry;

    struct Case {
        int number;
        int32_t word;
        size_t size;
    };
    const Case cases[] = {{INT32_MIN, INT32_MAX, 0}, {INT32_MAX, INT32_MIN, 0}, {-1, -1, 0},
                          {1 << 30, 0x7F7F7F7F, 0}, {100, 0x01010101, 3}, {-100, INT32_MIN, 1},
                          {50000, 0x00FFFFFF, 4099}};
    hostile.hostile = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.word << " " << c.size);
        hostile.number = c.number;
        hostile.word = c.word;
        hostile.size = c.size;
        EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
            EXPECT_EQ(app.m_pLang->GetLanguage(), 1);
            EXPECT_EQ(dlg.TabCtrl()->GetCurSel(), 0);
            EXPECT_EQ(dlg.m_NavViewPage.ViewTabs()->GetCurSel(), 0);
            EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
            visitAll(dlg);
        }));
    }
    SetAppProfile(&profile);
}

TEST_F(ShellTest, OpenAndExitOfferToSaveAModifiedModel) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        app.m_bModelOpen = 1;
        app.m_bModified = 1;
        script.AnswerMessageBox(IDNO);
        dlg.Command(ID_FILE_OPEN);
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_EQ(script.messageBoxes[0].text, Phrase(20107));
        EXPECT_EQ(script.messageBoxes[0].flags, MB_YESNO | MB_ICONQUESTION);
        ASSERT_EQ(script.fileDialogs.size(), 1u);  // No goes on to the file; cancelled there
        EXPECT_FALSE(script.fileDialogs[0].save);
        EXPECT_EQ(app.m_bModelOpen, 1);

        bool ended = false;
        QObject::connect(&dlg, &QDialog::finished, [&] { ended = true; });
        script.AnswerMessageBox(IDYES);  // Yes saves before the window closes
        script.AnswerFileName((dir / "cwd" / "exit.kst").string());
        dlg.Command(ID_APP_EXIT);
        ASSERT_EQ(script.fileDialogs.size(), 2u);
        EXPECT_TRUE(script.fileDialogs[1].save);
        EXPECT_EQ(script.fileDialogs[1].filter, Phrase(20104));
        EXPECT_TRUE(fs::exists(dir / "cwd" / "exit.kst"));
        EXPECT_TRUE(ended);
    }));
    EXPECT_EQ(script.messageBoxes.size(), 2u);
}

TEST_F(ShellTest, AFailedOrCancelledSaveKeepsTheModel) {
    ShipAll();
    // A folder that is a file: the write fails even for root, unlike a read-only folder.
    Ship(dir / "notafolder", "x");
    const std::optional<std::string> failing = (dir / "notafolder" / "m.kst").string();
    const std::optional<std::string> cancelled;
    const uint32_t commands[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_APP_EXIT};
    const std::string earlier = (dir / "earlier.kst").string();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        // The model's own file: a failed save keeps naming it, in the title and the next save.
        app.m_strModelPath = earlier;
        bool ended = false;
        QObject::connect(&dlg, &QDialog::finished, [&] { ended = true; });
        for (const auto& answer : {failing, cancelled}) {
            for (uint32_t command : commands) {
                SCOPED_TRACE(testing::Message() << "command " << command << (answer ? " failing" : " cancelled"));
                app.m_bModelOpen = 1;
                app.m_bModified = 1;
                script.messageBoxes.clear();
                script.fileDialogs.clear();
                script.modalDialogs.clear();
                script.AnswerMessageBox(IDYES);
                script.AnswerFileName(answer);
                dlg.Command(command);
                EXPECT_EQ(app.m_bModelOpen, 1);
                EXPECT_EQ(app.m_bModified, 1);
                EXPECT_FALSE(ended);
                ASSERT_EQ(script.fileDialogs.size(), 1u);  // only the save's: no open dialog
                EXPECT_TRUE(script.fileDialogs[0].save);
                EXPECT_EQ(script.fileDialogs[0].initialPath, earlier);
                EXPECT_EQ(app.m_strModelPath, earlier);
                EXPECT_TRUE(script.modalDialogs.empty());  // no new-model dialog
                // The failed write says so; a cancelled dialog needs no box.
                ASSERT_EQ(script.messageBoxes.size(), answer ? 2u : 1u);
                if (answer) {
                    // The file and the system's reason: a file where its folder should be.
                    EXPECT_EQ(script.messageBoxes[1].text, Format(Phrase(20105), *answer, Phrase(20183)));
                    const std::string title = dlg.windowTitle().toStdString();
                    EXPECT_NE(title.find(earlier + "*"), std::string::npos) << title;
                }
                script.DropAnswers();
            }
        }
        // The window that stayed open stored no placement.
        std::vector<uint8_t> placement;
        EXPECT_FALSE(profile.GetProfileBinary("Setup", "WindowPos", placement));

        // No drops the model as before.
        script.fileDialogs.clear();
        script.AnswerMessageBox(IDNO);
        dlg.Command(ID_FILE_CLOSE);
        EXPECT_EQ(app.m_bModelOpen, 0);
        EXPECT_EQ(app.m_bModified, 0);
        EXPECT_TRUE(script.fileDialogs.empty());
    }));
}

// Save through Qt's dialog as a user meets it: "victim" typed where victim.kst exists asks
// about victim.kst; No writes nothing, Yes writes the model there and nowhere else.
TEST_F(ShellTest, SaveWritesTheFileTheDialogAskedAbout) {
    ShipAll();
    const fs::path victim = dir / "cwd" / "victim.kst";
    std::ofstream(victim) << "earlier";
    const std::string earlier = (dir / "cwd" / "glider.kst").string();
    auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        app.m_bModelOpen = 1;
        app.m_strModelPath = earlier;
        RealWindows windows;
        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "victim"); });
        windows.Then(windows.Answer(QMessageBox::No, [](QWidget& w) { static_cast<QDialog&>(w).reject(); }));
        dlg.Command(ID_FILE_SAVE);
        EXPECT_EQ(text(victim), "earlier");
        EXPECT_EQ(app.m_strModelPath, earlier);

        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "victim"); });
        windows.Then(windows.Answer(QMessageBox::Yes));
        dlg.Command(ID_FILE_SAVE);
        EXPECT_TRUE(windows.Done());
        EXPECT_EQ(app.m_strModelPath, victim.string());
        ASSERT_EQ(WriteModelFile(app, (dir / "model.kst").string(), nullptr), ModelFileStatus::Good);
        EXPECT_EQ(text(victim), text(dir / "model.kst"));
        EXPECT_FALSE(fs::exists(dir / "cwd" / "victim"));
        ASSERT_EQ(windows.boxes.size(), 2u);
        for (const std::string& box : windows.boxes) EXPECT_NE(box.find("victim.kst"), std::string::npos) << box;
    }));
}

TEST_F(ShellTest, NothingToSaveBeforeAModelExists) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        EXPECT_FALSE(FindMenuCommand(dlg.Menu(), ID_FILE_SAVE)->isEnabled());
        dlg.Command(ID_FILE_SAVE);
        EXPECT_TRUE(script.fileDialogs.empty());
        // A setup read from a device is something to save.
        app.m_bTxConnected = 1;
        dlg.UpdateAllPages();
        EXPECT_TRUE(FindMenuCommand(dlg.Menu(), ID_FILE_SAVE)->isEnabled());
        app.m_bTxConnected = 0;
    }));
}

// The new-model dialog opens on the first type of each list, chosen as shown: OK takes them as
// they are, or the types the user picks; in either language.
TEST_F(ShellTest, NewModelOfTheChosenTypes) {
    ShipAll();
    struct Case {
        const char* name;
        uint32_t language;
        int pick;  // the receiver list's entry picked, or -1 for none
    };
    const Case cases[] = {
        {"nothing picked, German", ID_LANGUAGE_FIRST, -1},
        {"nothing picked, English", ID_LANGUAGE_FIRST + 1, -1},
        {"the third picked", ID_LANGUAGE_FIRST + 1, 2},
    };
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dlg.Command(c.language);
            int row = -1;
            script.AnswerModal([&](QDialog& d) {
                auto& dialog = static_cast<CNewModel&>(d);
                auto* rx = dialog.Item<QComboBox>(IDC_NEWMODEL_RX_TYPE);
                auto* tx = dialog.Item<QComboBox>(IDC_NEWMODEL_TX_TYPE);
                int valid = 0;
                for (const RxTypeRecord& r : app.m_RxTypes) valid += r.Valid;
                EXPECT_EQ(rx->count(), valid);
                EXPECT_EQ(rx->currentIndex(), 0);
                EXPECT_EQ(tx->currentIndex(), 0);
                EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
                if (c.pick >= 0) {
                    rx->setCurrentIndex(c.pick);
                    emit rx->activated(c.pick);
                    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
                }
                row = rx->currentData().toInt();
                dialog.Command(IDOK);
                return IDCANCEL;  // not taken: OK ended the dialog
            });
            dlg.Command(ID_FILE_NEW);
            EXPECT_EQ(app.m_bModelOpen, 1);
            EXPECT_EQ(app.m_bModified, 0);
            ASSERT_GE(row, 0);
            EXPECT_EQ(app.m_pRxType, &app.m_RxTypes[row]);
            EXPECT_EQ(app.m_strModelPath, Phrase(13100));
            EXPECT_TRUE(FindMenuCommand(dlg.Menu(), ID_FILE_CLOSE)->isEnabled());
        }
    }));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(profile.GetProfileBinary("Setup", "NewModelPos", bytes));
    EXPECT_EQ(bytes.size(), WindowPlacement::kSize);
}

// Without a transmitter type to choose, OK stays greyed and Enter makes no model.
TEST_F(ShellTest, EnterWhileNewModelsOkIsGreyedMakesNoModel) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        for (auto& type : app.m_TxTypes) type.Valid = 0;
        script.AnswerModal([&](QDialog& d) {
            EXPECT_FALSE(static_cast<CNewModel&>(d).GetDlgItem(IDOK)->isEnabled());
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&d, &enter);
            return IDCANCEL;  // still open: the user leaves it
        });
        dlg.Command(ID_FILE_NEW);
        EXPECT_EQ(app.m_bModelOpen, 0);
    }));
}

TEST_F(ShellTest, ServicesOfTheMainWindow) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        ASSERT_EQ(dlg.StatusBar()->PaneCount(), 6);
        dlg.SetStatusInfo("info");
        dlg.SetStatusError("error");
        dlg.SetProgress(140);
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(0), "info");
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "error");
        // A link state repeated unchanged leaves the panes alone: at start-up it cleared the
        // setup check's verdict after the first paint, and the window was painted again.
        dlg.UpdateStatusIcons();
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), "error");
        EXPECT_EQ(dlg.Progress()->value(), 100);
        dlg.SetProgress(-5);
        EXPECT_EQ(dlg.Progress()->value(), 0);
        // The link's progress arrives as a posted message.
        dlg.NotifyTarget()->Post(WM_COMM_PROGRESS, 40, 0);
        QCoreApplication::sendPostedEvents(&dlg);
        EXPECT_EQ(dlg.Progress()->value(), 40);
        EXPECT_FALSE(FindMenuCommand(dlg.Menu(), ID_FILE_CLOSE)->isEnabled());
        app.m_bModelOpen = 1;
        dlg.UpdateFileMenu();
        EXPECT_TRUE(FindMenuCommand(dlg.Menu(), ID_FILE_CLOSE)->isEnabled());
        // Enter and Escape leave the main window open.
        bool ended = false;
        QObject::connect(&dlg, &QDialog::finished, [&] { ended = true; });
        dlg.Command(IDOK);
        dlg.Command(IDCANCEL);
        EXPECT_FALSE(ended);
        // The close box closes, through the same steps as Exit.
        dlg.close();
        EXPECT_TRUE(ended);
        std::vector<uint8_t> placement;
        EXPECT_TRUE(profile.GetProfileBinary("Setup", "WindowPos", placement));
    }));
}

TEST_F(ShellTest, AboutBoxShowsTheVersion) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg& dlg) {
        std::string caption, text;
        script.AnswerModal([&](QDialog& box) {
            auto& about = static_cast<CAboutDlg&>(box);
            caption = about.GetWindowText();
            text = about.GetDlgItemText(IDC_ABOUT_TEXT);
            return IDOK;
        });
        dlg.Command(IDM_ABOUTBOX);
        EXPECT_EQ(caption, "About Vorlanta");
        EXPECT_EQ(text.rfind("Vorlanta - V2.59\n\nBuild: ", 0), 0u) << text;
        EXPECT_NE(text.find(Phrase(1004)), std::string::npos);
    }));
    EXPECT_EQ(script.modalDialogs, (std::vector<std::string>{"CVorlantaDlg", "CAboutDlg"}));
}

TEST_F(ShellTest, PopupMenusFromTables) {
    ShipAll();
    EXPECT_TRUE(Start([&](CVorlantaDlg&) {
        const PopupMenuRow rows[] = {
            {12100, POPUP_COMMAND, 500}, {0, POPUP_SEPARATOR, 0}, {12200, POPUP_SUBMENU, IDR_MAINMENU},
            {12101, 7, 501},  // no such kind: nothing added, the rows after it still count
            {12102, POPUP_COMMAND, 502}, {kPopupMenuEnd, 0, 0},
        };
        QMenu* first = app.BuildPopupMenu(rows);
        ASSERT_EQ(first->actions().size(), 4);
        EXPECT_EQ(MenuCommandId(first->actions()[0]), 500u);
        EXPECT_EQ(first->actions()[0]->text().toStdString(), Phrase(12100));
        QMenu* sub = first->actions()[2]->menu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->actions().size(), 3);  // the table's top-level popups with their own texts
        EXPECT_EQ(MenuCommandId(first->actions()[3]), 502u);

        // A second build drops the first build's submenus; its root stays the caller's.
        const PopupMenuRow empty[] = {{kPopupMenuEnd, 0, 0}};
        QMenu* second = app.BuildPopupMenu(empty);
        EXPECT_EQ(second->actions().size(), 0);
        EXPECT_EQ(first->actions().size(), 3);
        delete first;
        app.FreePopupMenus(second);
        EXPECT_TRUE(app.m_PopupSubmenus.empty());
    }));
}

TEST(ProgramStyleTest, TheMenuBarsIconLoadsNoImageFormatPlugin) {
    // Qt's own icon is an image file, and reading one loads every image-format plugin.
    const auto pluginsMapped = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("/imageformats/") != std::string::npos) return true;
        return false;
    };
    if (pluginsMapped()) GTEST_SKIP() << "an earlier test in this process loaded them";
    ProgramStyle style(QStyleFactory::create("Fusion"));
    const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, nullptr);
    EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_FALSE(pluginsMapped());
}
