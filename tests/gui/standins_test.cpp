// The GUI stand-ins: dialog base, posted messages and the notify sink, keys, slider,
// tab control groups, the INI profile and the scripted helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QScreen>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/stabctrl.h"
#include "app/tabdialog.h"
#include "platform/gui/dialogbase.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/settingsprofile.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/writewait.h"
#include "realwindows.h"

namespace {

class TestDialog : public CDialogBase {
public:
    TestDialog() : CDialogBase(999) {}

protected:
    void BuildControls() override {
        AddControl(10, new QLabel, 4, 8, 40, 8);
        AddControl(11, new QCheckBox, 4, 20, 40, 10);
        AddControl(12, new QPushButton, 50, 20, 40, 14);
    }
};

// Counts how often its controls are built and how often it is initialised.
class CountingDialog : public CDialogBase {
public:
    CountingDialog() : CDialogBase(997) {}
    int built = 0, initialised = 0;

protected:
    void BuildControls() override {
        ++built;
        AddControl(10, new QLabel, 4, 8, 40, 8);
    }
    bool OnInitDialog() override {
        ++initialised;
        SetDlgItemText(10, "fresh");
        return true;
    }
};

class TestPage : public CTabDialog {
public:
    TestPage() : CTabDialog(998) {}
};

void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

TEST(DialogBase, ControlsByIdAndDialogUnits) {
    TestDialog dlg;
    int pressed = 0;
    dlg.OnCommand(12, [&] { ++pressed; });
    dlg.Create(nullptr);
    dlg.SetDlgItemText(10, "Text");
    EXPECT_EQ(dlg.GetDlgItemText(10), "Text");
    dlg.CheckDlgButton(11, true);
    EXPECT_TRUE(dlg.IsDlgButtonChecked(11));
    dlg.EnableDlgItem(11, false);
    EXPECT_FALSE(dlg.GetDlgItem(11)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItem(13), nullptr);
    dlg.SetDlgItemText(13, "nothing happens");
    dlg.Item<QPushButton>(12)->click();
    EXPECT_EQ(pressed, 1);
    // Four horizontal units are one average character width, eight vertical ones a line.
    const QSize base = dlg.DialogBaseUnits();
    EXPECT_GT(base.width(), 0);
    EXPECT_EQ(dlg.MapDialogRect(4, 8, 40, 8), QRect(base.width(), base.height(), 10 * base.width(), base.height()));
    EXPECT_EQ(dlg.GetDlgItem(10)->geometry(), dlg.MapDialogRect(4, 8, 40, 8));
}

TEST(DialogBase, PostedMessagesReachTheHandlerFromAnyThread) {
    TestDialog dlg;
    std::vector<std::pair<uintptr_t, intptr_t>> seen;
    dlg.OnMessage(0x0406, [&](uintptr_t w, intptr_t l) {
        seen.push_back({w, l});
        return intptr_t(0);
    });
    NotifySink* sink = dlg.NotifyTarget();
    std::thread worker([sink] {
        for (uintptr_t i = 0; i < 3; ++i) sink->Post(0x0406, i, -1);
        sink->Post(0x0407, 0, 0);  // no handler: dropped
    });
    worker.join();
    EXPECT_TRUE(seen.empty());  // posted, not sent
    QCoreApplication::sendPostedEvents(&dlg);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], (std::pair<uintptr_t, intptr_t>{2, -1}));
    EXPECT_EQ(dlg.SendMessage(0x0406, 7, 8), 0);
    EXPECT_EQ(seen.size(), 4u);
    dlg.NotifyTarget()->Detach();
    sink->Post(0x0406, 9, 9);
    QCoreApplication::sendPostedEvents(&dlg);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(DialogBase, EnterAndEscapeEndDialogsButNotPages) {
    DialogScript script;
    script.AnswerModal([](QDialog& d) {
        Press(&d, Qt::Key_Escape);
        return 42;
    });
    TestDialog modal;
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    script.AnswerModal([](QDialog& d) {
        Press(&d, Qt::Key_Return);
        return 42;
    });
    TestDialog second;
    EXPECT_EQ(second.DoModal(), IDOK);

    QWidget parent;
    TestPage page;
    page.Create(&parent);
    bool ended = false;
    QObject::connect(&page, &QDialog::finished, [&] { ended = true; });
    Press(&page, Qt::Key_Return);
    Press(&page, Qt::Key_Escape);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(page.isWindow());
}

// A dialog with OK, Cancel and another button, one of which may be marked default.
class ButtonDialog : public CDialogBase {
public:
    explicit ButtonDialog(int defaultId) : CDialogBase(996), m_DefaultId(defaultId) {
        OnCommand(12, [this] { EndDialog(12); });
    }

protected:
    void BuildControls() override {
        for (int id : {IDOK, IDCANCEL, 12}) {
            auto* button = AddControl(id, new QPushButton, 4 + 50 * (id % 3), 20, 40, 14);
            button->setDefault(id == m_DefaultId);
        }
    }

private:
    int m_DefaultId;
};

TEST(DialogBase, EnterPressesOnlyAnEnabledDefaultButton) {
    struct Case {
        const char* name;
        int defaultId;          // 0: none marked, OK is the default
        bool greyed, hidden;    // the default button's state
        int expected;           // IDCANCEL: still open at the end, Enter did nothing
    };
    const Case cases[] = {
        {"OK enabled", 0, false, false, IDOK},
        {"OK greyed", 0, true, false, IDCANCEL},
        {"OK hidden", 0, false, true, IDCANCEL},
        {"OK marked and greyed", IDOK, true, false, IDCANCEL},
        {"another default", 12, false, false, 12},
        {"another default greyed", 12, true, false, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        bool ended = false;
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<ButtonDialog&>(d);
            const int id = c.defaultId ? c.defaultId : IDOK;
            dialog.EnableDlgItem(id, !c.greyed);
            dialog.ShowDlgItem(id, !c.hidden);
            QObject::connect(&dialog, &QDialog::finished, [&] { ended = true; });
            Press(&dialog, Qt::Key_Return);
            Press(&dialog, Qt::Key_Enter);
            return IDCANCEL;
        });
        ButtonDialog dialog(c.defaultId);
        EXPECT_EQ(dialog.DoModal(), c.expected);
        EXPECT_EQ(ended, c.expected != IDCANCEL);
    }
}

// A question about something that may go: it ends unanswered once it is no longer asked when
// the program looks (EndQuestionsNoLongerAsked), or when it is answered; otherwise the answer
// stands. The script counts it open until it is answered or the program ends it.
TEST(ScriptedDialogs, AQuestionEndsOnceWhatItAsksAboutIsGone) {
    struct Case {
        const char* name;
        bool goneBefore, goneWhileOpen, looked;
        int expected;
        bool openAfterTheLook;
    };
    const Case cases[] = {
        {"still there", false, false, true, IDYES, true},
        {"gone while open, the program looks", false, true, true, IDENDED, false},
        {"gone while open, answered first", false, true, false, IDENDED, true},
        {"gone before it shows", true, false, false, IDENDED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        bool there = !c.goneBefore;
        bool open = false;
        script.AnswerMessageBox([&] {
            if (c.goneWhileOpen) there = false;
            if (c.looked) EndQuestionsNoLongerAsked();
            open = script.messageBoxes.back().open;
            return IDYES;
        });
        EXPECT_EQ(AskWhile(nullptr, "Restore?", "Caption", MB_YESNO, [&] { return there; }), c.expected);
        // One that ended before it showed was never asked.
        EXPECT_EQ(script.messageBoxes.size(), c.goneBefore ? 0u : 1u);
        if (!c.goneBefore) {
            EXPECT_EQ(script.messageBoxes.back().answer, c.expected);
            EXPECT_EQ(open, c.openAfterTheLook);
            EXPECT_FALSE(script.messageBoxes.back().open);
        }
    }
}

TEST(DialogBase, EveryModalOpeningInitialisesTheSameControls) {
    DialogScript script;
    CountingDialog dlg;
    QWidget* label = nullptr;
    for (int opening = 1; opening <= 2; ++opening) {
        script.AnswerModal([&](QDialog&) {
            EXPECT_EQ(dlg.GetDlgItemText(10), "fresh");
            dlg.SetDlgItemText(10, "edited");
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.initialised, opening);
        if (!label) label = dlg.GetDlgItem(10);
        EXPECT_EQ(dlg.GetDlgItem(10), label);
    }
    EXPECT_EQ(dlg.built, 1);
}

TEST(ScriptedDialogs, AnswersAndDefaults) {
    DialogScript script;
    EXPECT_EQ(ShowMessageBox(nullptr, "q", "c", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "q", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(nullptr, "q", "c", MB_OK), IDOK);
    script.AnswerMessageBox(IDYES);
    EXPECT_EQ(ShowMessageBox(nullptr, "q", "c", MB_YESNO), IDYES);
    EXPECT_EQ(script.messageBoxes.size(), 4u);
    EXPECT_FALSE(AskFileName(nullptr, false, "t", "Models (*.kst)|*.kst||", "/tmp"));
    script.AnswerFileName("/tmp/a.kst");
    EXPECT_EQ(AskFileName(nullptr, true, "t", "f", "/tmp"), std::optional<std::string>("/tmp/a.kst"));
    EXPECT_EQ(script.fileDialogs[0].filter, "Models (*.kst)|*.kst||");
    script.AnswerColor(0x00112233);
    EXPECT_EQ(AskColor(nullptr, 0), std::optional<uint32_t>(0x00112233));
    EXPECT_FALSE(AskColor(nullptr, 0));
}

// A name typed without its extension is the name with it: the replace question, and the
// name given back, are about the file written. Scripted first, then through Qt's own dialog as
// a user meets it, in both languages.
class SaveDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vorlanta_savedlg_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(dir / "sub");
        for (const char* name : {"victim.kst", "full", "track.kml", "track.kst", "sub/listed.kst"})
            std::ofstream(dir / name) << "earlier";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string In(const char* name) const { return (dir / name).string(); }

    const std::string filter = "Models (*.kst)|*.kst|Tracks (*.kml)|*.kml|All files (*.*)|*.*||";
    std::filesystem::path dir;
};

TEST_F(SaveDialogs, TheScriptAsksAboutTheNameWithItsExtension) {
    DialogScript script;
    struct Case {
        const char* typed;
        int filter;
        const char* saved;
        const char* asked;  // the replace question's file, none when empty
    };
    const Case cases[] = {
        {"victim", 0, "victim.kst", "victim.kst"},
        {"full", 0, "full.kst", ""},  // only the name without extension exists
        {"full", 2, "full.kst", ""},  // "All files" names none: the default
        {"track", 1, "track.kml", "track.kml"},
        {"full.", 0, "full.", ""},  // a dot typed: taken as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        script.AnswerFileName(In(c.typed), c.filter);
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In(c.saved));
        EXPECT_EQ(script.fileDialogs.back().replaceAsked, *c.asked ? In(c.asked) : "");
    }
}

TEST_F(SaveDialogs, QtsDialogAsksAboutTheNameItGivesBack) {
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(LoadPlatformTranslations(language));
        RealWindows windows;
        // "victim": asked about victim.kst; No keeps the dialog, typed again and Yes.
        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "victim"); });
        windows.Then(windows.Answer(QMessageBox::No, [](QWidget& w) { RealWindows::TypeAndSave(w, "victim"); }));
        windows.Then(windows.Answer(QMessageBox::Yes));
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, In("start.kst"), "kst"), In("victim.kst"));
        EXPECT_TRUE(windows.Done());
        ASSERT_EQ(windows.boxes.size(), 2u);
        EXPECT_EQ(windows.boxes[0], windows.boxes[1]);
        EXPECT_NE(windows.boxes[0].find("victim.kst"), std::string::npos) << windows.boxes[0];
        EXPECT_EQ(windows.boxes[0].find("already exists") == std::string::npos, std::string(language) == "de")
            << windows.boxes[0];

        // "full" exists without an extension: full.kst does not, so nothing is asked.
        windows.boxes.clear();
        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "full"); });
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In("full.kst"));
        // The filter chosen after the name was typed gives the extension; "All files" the default.
        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "track", 1); });
        windows.Then(windows.Answer(QMessageBox::Yes));
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In("track.kml"));
        windows.Then([](QWidget& w) { RealWindows::TypeAndSave(w, "full", 2); });
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In("full.kst"));
        EXPECT_TRUE(windows.Done());
        EXPECT_EQ(windows.boxes.size(), 1u);
        EXPECT_NE(windows.boxes[0].find("track.kml"), std::string::npos) << windows.boxes[0];

        // A folder chosen in the list and Save pressed: the dialog opens it, and the name typed
        // there is saved in it.
        windows.Then([&](QWidget& w) {
            auto* dialog = qobject_cast<QFileDialog*>(&w);
            ASSERT_NE(dialog, nullptr);
            auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            ASSERT_NE(files, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; }, 60000));
            QModelIndex folder;
            for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row) {
                const QModelIndex at = files->model()->index(row, 0, files->rootIndex());
                if (at.data().toString() == QStringLiteral("sub")) folder = at;
            }
            ASSERT_TRUE(folder.isValid());
            files->setFocus();
            files->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            buttons->button(QDialogButtonBox::Save)->click();
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), In("sub"));
                    RealWindows::TypeAndSave(*dialog, "inner");
                },
                Qt::QueuedConnection);
        });
        EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In("sub/inner.kst"));
        EXPECT_TRUE(windows.Done());
    }
    LoadPlatformTranslations("en");
}

// A name that fits its folder only without its extension: Qt greys Save, and the dialog says
// why; a shorter name then saves.
TEST_F(SaveDialogs, ANameTooLongWithItsExtensionIsToldWhy) {
    SetDialogPhrases([](int id) { return id == 56107 ? std::string("too long: at most %u bytes") : std::string(); });
    RealWindows windows;
    windows.Then([](QWidget& w) {
        auto* dialog = qobject_cast<QFileDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("nameNote"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(edit && note && buttons);
        edit->setFocus();
        edit->setText(QString(253, QLatin1Char('n')));  // 257 bytes with ".kst"
        EXPECT_FALSE(buttons->button(QDialogButtonBox::Save)->isEnabled());
        EXPECT_TRUE(note->isVisibleTo(dialog));
        EXPECT_EQ(note->text().toStdString(), "too long: at most 255 bytes");
        edit->setText(QString(251, QLatin1Char('n')));  // 255 bytes with ".kst"
        EXPECT_FALSE(note->isVisibleTo(dialog));
        RealWindows::TypeAndSave(w, "short");
    });
    EXPECT_EQ(AskFileName(nullptr, true, "", filter, dir.string(), "kst"), In("short.kst"));
    EXPECT_TRUE(windows.Done());
    SetDialogPhrases(nullptr);
}

// A save waiting for a slow pipe: from a second on, a wait shows how far the reader has come,
// and its Cancel ends the write; it goes when the write ends.
TEST(WriteWait, ShowsHowFarTheReaderCameAndCancels) {
    SetDialogPhrases([](int id) { return id == 56106 ? std::string("%s: %I64u of %I64u") : std::string("Vorlanta"); });
    {
        WriteWaitDialog wait;
        EXPECT_TRUE(wait.Waiting("/tmp/pipe", 10, 1000, WriteWaitDialog::kShownAfterMs - 1));
        EXPECT_EQ(wait.Shown(), nullptr);
        EXPECT_TRUE(wait.Waiting("/tmp/pipe", 500, 1000, WriteWaitDialog::kShownAfterMs));
        ASSERT_NE(wait.Shown(), nullptr);
        EXPECT_TRUE(wait.Shown()->isVisible());
        EXPECT_EQ(wait.Shown()->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(wait.Shown()->labelText().toStdString(), "/tmp/pipe: 500 of 1000");
        EXPECT_EQ(wait.Shown()->value(), 500);
        auto* cancel = wait.Shown()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        EXPECT_FALSE(wait.Waiting("/tmp/pipe", 600, 1000, WriteWaitDialog::kShownAfterMs + 100));
        wait.Ended();
        EXPECT_EQ(wait.Shown(), nullptr);
    }
    SetDialogPhrases(nullptr);
}

// A write that starts while the events of another's wait run (a save started from a question
// that opened there) has a wait of its own; its end takes only that one away, and the first
// wait goes on as it was.
TEST(WriteWait, AWriteInsideAnothersWaitEndsOnlyItsOwn) {
    SetDialogPhrases([](int id) { return id == 56106 ? std::string("%s: %I64u of %I64u") : std::string("Vorlanta"); });
    {
        WriteWaitDialog wait;
        QProgressDialog* inner = nullptr;
        bool innerGoesOn = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                innerGoesOn = wait.Waiting("/tmp/inner", 1, 10, WriteWaitDialog::kShownAfterMs);
                inner = wait.Shown();
                wait.Ended();
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(wait.Waiting("/tmp/outer", 5, 10, WriteWaitDialog::kShownAfterMs));
        EXPECT_TRUE(innerGoesOn);
        QProgressDialog* outer = wait.Shown();
        ASSERT_NE(outer, nullptr);
        EXPECT_NE(inner, outer);
        EXPECT_TRUE(outer->isVisible());
        EXPECT_TRUE(wait.Waiting("/tmp/outer", 6, 10, WriteWaitDialog::kShownAfterMs + 100));
        EXPECT_EQ(wait.Shown(), outer);
        EXPECT_EQ(outer->labelText().toStdString(), "/tmp/outer: 6 of 10");
        wait.Ended();
        EXPECT_EQ(wait.Shown(), nullptr);
    }
    SetDialogPhrases(nullptr);
}

// The message that follows a wait (a write stopped) keeps off the place where the wait was,
// wherever the wait stood: a click aimed at its Cancel lands on nothing of the message, which
// stays until it is answered.
TEST(WriteWait, TheMessageAfterAWaitKeepsOffWhereItWas) {
    SetDialogPhrases([](int id) { return id == 56106 ? std::string("%s: %I64u of %I64u") : std::string("Vorlanta"); });
    struct Row {
        const char* what;
        std::function<QPoint(const QRect& screen, const QSize& wait)> at;  // none: where Qt puts it
    };
    const Row rows[] = {
        {"where it shows", nullptr},
        {"at the bottom of the screen",
         [](const QRect& screen, const QSize& wait) {
             return QPoint(screen.center().x() - wait.width() / 2, screen.bottom() - wait.height() - 10);
         }},
        {"at the top left", [](const QRect& screen, const QSize&) { return screen.topLeft() + QPoint(10, 10); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QRect waitFrame;
        QPoint cancelAt;
        {
            WriteWaitDialog wait;
            ASSERT_TRUE(wait.Waiting("/tmp/pipe", 500, 1000, WriteWaitDialog::kShownAfterMs));
            QProgressDialog* shown = wait.Shown();
            ASSERT_NE(shown, nullptr);
            if (row.at) shown->move(row.at(shown->screen()->availableGeometry(), shown->frameGeometry().size()));
            QCoreApplication::processEvents();
            waitFrame = shown->frameGeometry();
            auto* cancel = shown->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancelAt = cancel->mapToGlobal(cancel->rect().center());
            wait.Ended();
        }
        RealWindows windows;
        QRect boxFrame;
        bool boxStayed = false;
        windows.Then([&](QWidget& box) {
            boxFrame = box.frameGeometry();
            // The click the user aimed at Cancel.
            if (QWidget* hit = QApplication::widgetAt(cancelAt))
                QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(cancelAt));
            boxStayed = box.isVisible();
            windows.Answer(QMessageBox::Ok)(box);
        });
        EXPECT_EQ(ShowMessageBox(nullptr, "The write was stopped.", "Vorlanta", MB_OK | MB_ICONERROR), IDOK);
        EXPECT_TRUE(windows.Done());
        EXPECT_TRUE(boxStayed);
        EXPECT_FALSE(boxFrame.intersects(waitFrame)) << boxFrame.x() << "," << boxFrame.y() << " "
                                                     << waitFrame.x() << "," << waitFrame.y();
        EXPECT_EQ(windows.boxes, std::vector<std::string>{"The write was stopped."});
    }
    SetDialogPhrases(nullptr);
}

TEST(TrackBar, CommitsUserChangesOnly) {
    TrackBar slider;
    slider.setRange(0, 100);
    std::vector<int> commits;
    slider.SetOnCommit([&](int v) { commits.push_back(v); });
    slider.setValue(40);  // the program sets it
    EXPECT_TRUE(commits.empty());
    slider.setPageStep(10);
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);  // a click on the groove
    EXPECT_EQ(commits, (std::vector<int>{50}));
    slider.setSliderDown(true);  // dragging: nothing until the release
    slider.setSliderPosition(70);
    EXPECT_EQ(commits.size(), 1u);
    slider.setSliderDown(false);
    EXPECT_EQ(commits, (std::vector<int>{50, 70}));
}

TEST(STabCtrl, GroupsOfControlsFollowTheTabs) {
    QWidget parent;
    CSTabCtrl tabs(&parent);
    QLabel first(&parent), second(&parent), both(&parent);
    tabs.InsertItem(0, "A");
    tabs.InsertItem(1, "B");
    EXPECT_TRUE(tabs.AttachControlToTab(&first, 0));
    EXPECT_TRUE(tabs.AttachControlToTab(&second, 1));
    EXPECT_TRUE(tabs.AttachControlToTab(&both, 0));
    EXPECT_TRUE(tabs.AttachControlToTab(&both, 1));
    EXPECT_FALSE(tabs.AttachControlToTab(&first, 2));
    EXPECT_TRUE(first.isHidden() && second.isHidden() && both.isHidden());

    tabs.SetCurSel(0);  // nothing was current: only shows
    EXPECT_FALSE(first.isHidden());
    EXPECT_TRUE(second.isHidden());
    tabs.SetCurSel(1);
    EXPECT_TRUE(first.isHidden());
    EXPECT_FALSE(second.isHidden());
    EXPECT_FALSE(both.isHidden());

    tabs.setEnabled(false);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(both.isEnabled());
    tabs.setEnabled(true);
    EXPECT_TRUE(first.isEnabled());
}

TEST(SettingsProfile, ValuesSurviveTheIniFile) {
    const auto path = std::filesystem::temp_directory_path() / ("vorlanta_profile_" + std::to_string(::getpid()) + ".ini");
    const uint8_t raw[] = {0, 0xFF, '\n', '"', 0x80, '@'};
    {
        SettingsProfile profile(QString::fromStdString(path.string()));
        profile.WriteProfileBinary("Setup", "WindowPos", raw, sizeof raw);
        profile.WriteProfileInt("Setup", "Language", 0);
        profile.WriteProfileString("Setup", "ConfigPath", "/home/ü");
    }
    SettingsProfile profile(QString::fromStdString(path.string()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(profile.GetProfileBinary("Setup", "WindowPos", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(raw, raw + sizeof raw));
    EXPECT_EQ(profile.GetProfileInt("Setup", "Language", 1), 0);
    EXPECT_EQ(profile.GetProfileInt("Setup", "Missing", 1), 1);
    EXPECT_EQ(profile.GetProfileString("Setup", "ConfigPath", ""), "/home/ü");
    std::filesystem::remove(path);
}
