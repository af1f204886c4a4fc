// Every page reads whole: with the simulated devices connected, each page of the main window at
// the program's first size, at 1024x700 and at 1400x900, in English and in German, shows every
// text of its controls whole and no two controls cover each other. Every dialog opens within
// the smallest screen and reads whole in both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextLayout>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/connectfiledlg.h"
#include "app/menuresources.h"
#include "app/vorlantadlg.h"
#include "nav/navexportdlgs.h"
#include "pages/servo/deletedialog.h"
#include "pages/servo/lineedit.h"
#include "pages/servo/servocurvedialog.h"
#include "pages/servo/servomatrixgrid.h"
#include "platform/format.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/xlistctrl.h"
#include "platform/utf.h"
#include "programtest.h"
#include "readwhole.h"
#include "setup/newmodeldlg.h"
#include "simdevice.h"
#include "simmux.h"
#include "simmuxsensors.h"
#include "simrecords.h"
#include "simrfrecords.h"

namespace {

// Pages that do not read whole yet, by their key in "tabs_order". Each one leaves this list
// with the change that mends it; until then its findings are printed, not failed.
const std::set<std::string> kStillCut = {
};

// A label as wide as one can be: as many of the widest letter as the label record holds.
const std::string kLongestLabel(CLineEdit::kMaxChars, 'W');

void SetLabel(LabelRecord& label, const std::string& text) {
    Utf8ToUtf16Field(text, reinterpret_cast<char*>(&label) + offsetof(LabelRecord, Name), sizeof label.Name / 2);
}

constexpr int kSyncBeyondNote = 1163;  // the curve dialog's note of limits held beyond its sliders

// The smallest screen in use, and what a window manager's frame takes around a window.
constexpr QSize kSmallestScreen(1024, 700);
constexpr QSize kWindowFrame(20, 40);

sim::MuxState SensorBoardFirst() {
    sim::MuxState state = sim::DefaultMuxState(2);
    sim::MakeSensorBoard(state.Boards[0]);
    return state;
}

// The owner-drawn servo matrix: each header text inside the header rectangle the grid
// computes (the edge takes three pixels, the text keeps two more), the output headers turned.
std::vector<readwhole::Finding> MatrixHeaders(CServoMatrixDialog& page, const CVorlantaApp& app) {
    std::vector<readwhole::Finding> out;
    const int W = MatrixCellSize(page.DrawnGeometry(), page.Grid()->width(), page.Grid()->height());
    const QFontMetrics fm(page.HeaderFont(W));
    auto check = [&](const std::string& text, const QRect& cell, bool turned) {
        const QRect room = turned ? QRect(0, 0, cell.height() - 5, cell.width() - 3) : cell.adjusted(0, 0, -5, -3);
        if (!text.empty() && !readwhole::TextInRect(fm, QString::fromStdString(text), room))
            out.push_back({"servo matrix header \"" + text + "\"", "does not fit its " + std::to_string(room.width()) +
                                                                      "x" + std::to_string(room.height()) + " px"});
    };
    for (int r = 0; r < kMatrixInputs; ++r) check(MatrixInputHeaderLook(page.m_Model, app, r, 0).text, page.CellRect(-1, r), false);
    for (int c = 0; c < kMatrixOutputs; ++c) check(MatrixOutputHeaderLook(page.m_Model, app, c, 0).text, page.CellRect(c, -1), true);
    return out;
}

class ReadWhole : public programtest::ProgramTest {
protected:
    ReadWhole() : ProgramTest("vorlanta_readwhole") {}
    void TearDown() override {
        for (const auto& [key, count] : stillCut) std::printf("still cut: %s, %zu findings\n", key.c_str(), count);
        ProgramTest::TearDown();
    }
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(boards.Plug());
    }
    // Shows the window and connects the devices.
    void Start(CVorlantaDlg& dlg) {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        Connect(dlg);
    }
    void Connect(CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(true, true), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        programtest::ShowPage(dlg, dlg.m_MuxBoardPage);
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_MuxBoardPage.m_Board.Status == BOARD_READY; }));
        // The texts that only devices in use fill: their live records, with the longest values.
        device.With([](sim::State& s) {
            s.Tx.ModuleTexts[0] = "BTM-2.10";  // as long as the module's field takes
            s.Live = sim::LongestLiveRecords();
            s.LiveEveryMs = 100;
        });
        const std::vector<uint8_t> values = sim::BoardValueList(
            0, {sim::Value(0x5003, 12600), sim::Value(0x5103, 25200), sim::Value(0x5203, 12345),
                sim::Value(0x5303, 12345), sim::Value(0x5403, 25200), sim::Value(0x5C03, 25200),
                sim::Value(0x6403, 25200), sim::Value(0x6C03, 25200), sim::Value(0x7403, 25200),
                sim::Value(0x7C01, 1), sim::Value(0x7D01, 5), sim::Value(0x7E02, -1234),
                sim::PositionValue(0xEB0C, {288822720, -705451920, true, 666, 25234, 27000})});
        ASSERT_TRUE(boards.SendFrame(ASYNC_MEASVALUES, 0, values.data(), values.size()));
        // A page shows live values while its tab is shown.
        programtest::ShowPage(dlg, dlg.m_RxPage);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.m_RxPage.GetDlgItemText(IDC_RX_GPS).empty(); }));
        programtest::ShowPage(dlg, dlg.m_TxPage);
        ASSERT_TRUE(PumpUntil(
            [&] { return dlg.m_TxPage.GetDlgItemText(IDC_BTM_STATE).find("BTM-2.10") != std::string::npos; }));
        programtest::ShowPage(dlg, dlg.m_MuxBoardPage);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.m_MuxBoardPage.m_SensorList->GetItemText(12, 4).empty(); }));
    }
    // After a language switch: the next live records have been shown in the new language. A
    // page behind another tab shows them when it is shown.
    void AwaitLiveTexts(CVorlantaDlg& dlg) {
        if (!dlg.m_RxPage.isVisible()) return;
        EXPECT_TRUE(PumpUntil([&] {
            return dlg.m_RxPage.GetDlgItemText(IDC_RX_GPS).find(UiDecimalSeparator()) != std::string::npos;
        }));
    }
    // The findings of one window, printed or failed as the list of known pages says.
    void Expect(const std::string& key, const std::string& where, const std::vector<readwhole::Finding>& found) {
        if (found.empty()) return;
        if (kStillCut.count(key)) {
            stillCut[key] += found.size();
            if (std::getenv("VORLANTA_READWHOLE_VERBOSE"))
                std::printf("known, %s:\n%s", where.c_str(), readwhole::Report(found).c_str());
            return;
        }
        ADD_FAILURE() << where << " does not read whole:\n" << readwhole::Report(found);
    }
    void Shot(QWidget& w, const std::string& name) {
        if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS"))
            w.grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }
    std::string KeyOf(CVorlantaDlg& dlg, const CTabDialog* page) {
        for (const TabPageEntry& row : dlg.TabTable())
            if (row.page == page) return row.key;
        return "?";
    }

    sim::Device device{folder.port, sim::FreshKnownDevices()};
    std::shared_ptr<sim::MuxBus> bus = std::make_shared<sim::MuxBus>(SensorBoardFirst());
    sim::MuxDevice boards{folder.muxPort, bus};
    std::map<std::string, size_t> stillCut;
    void CheckDialogs(const std::string& shotSuffix);
    void CheckStartedIn(const char* language, int index, QSize size);
    void CheckSwitchedThenResized(int startIndex);
};

}  // namespace

TEST_F(ReadWhole, EveryPageAtEverySizeInBothLanguages) {
    RunProgram([&](CVorlantaDlg& dlg) {
        Start(dlg);
        if (HasFatalFailure()) return;
        // Where the window cannot be maximised it fills the screen: here the smallest in use.
        const QSize first = FirstWindowGeometry(QRect(0, 0, 1024, 768)).size();
        struct Language {
            const char* name;
            uint32_t command;
        };
        for (const Language& language : {Language{"en", ID_LANGUAGE_FIRST + 1}, Language{"de", ID_LANGUAGE_FIRST}}) {
            dlg.Command(language.command);
            AwaitLiveTexts(dlg);
            Pump(20);
            for (const QSize size : {first, QSize(1024, 700), QSize(1400, 900)}) {
                dlg.setWindowState(Qt::WindowNoState);
                dlg.resize(size);
                Pump(20);
                EXPECT_EQ(dlg.size(), size);
                const std::string at = std::string(language.name) + " " + std::to_string(dlg.width()) + "x" +
                                       std::to_string(dlg.height());
                for (int i = 0; i < dlg.m_PageCount; ++i) {
                    CTabDialog& page = *dlg.m_Pages[i];
                    programtest::ShowPage(dlg, page);
                    Pump(10);
                    const std::string key = KeyOf(dlg, &page);
                    std::vector<readwhole::Finding> found = readwhole::Check(&page);
                    if (&page == &dlg.m_ServoMatrixPage)
                        for (const readwhole::Finding& f : MatrixHeaders(dlg.m_ServoMatrixPage, app)) found.push_back(f);
                    Expect(key, key + " " + at, found);
                    Shot(dlg, key + "_" + language.name + "_" + std::to_string(dlg.width()) + "x" +
                                  std::to_string(dlg.height()));
                }
                std::vector<const QWidget*> pages(dlg.m_Pages, dlg.m_Pages + dlg.m_PageCount);
                std::vector<readwhole::Finding> found = readwhole::Check(&dlg, pages);
                // Every tab of the main window shows, without scrolling the row of tabs.
                const QTabBar* bar = dlg.TabCtrl()->Bar();
                for (int t = 0; t < bar->count(); ++t)
                    if (!bar->rect().contains(bar->tabRect(t)))
                        found.push_back({"tab \"" + bar->tabText(t).toStdString() + "\"", "outside the row of tabs"});
                Expect("main", "main window " + at, found);
            }
        }
    });
}

// Started in a language at a size, the pages whose rows of buttons and device texts grow with
// the language read whole with no device and once the devices are connected.
void ReadWhole::CheckStartedIn(const char* language, int index, QSize size) {
    profile.WriteProfileInt("Setup", "Language", index);
    profile.WriteProfileInt("Setup", "ActiveMainTab", 4);
    device.Unplug();
    boards.Unplug();
    RunProgram([&](CVorlantaDlg& dlg) {
        dlg.setWindowState(Qt::WindowNoState);
        dlg.resize(size);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        Pump(20);
        ASSERT_EQ(dlg.size(), size);
        auto check = [&](const char* state) {
            for (CTabDialog* page : {static_cast<CTabDialog*>(&dlg.m_NavViewPage), static_cast<CTabDialog*>(&dlg.m_TxPage),
                                     static_cast<CTabDialog*>(&dlg.m_RxPage)}) {
                programtest::ShowPage(dlg, *page);
                Pump(10);
                const std::string at = KeyOf(dlg, page) + "_started_" + state + "_" + language + "_" +
                                       std::to_string(size.width()) + "x" + std::to_string(size.height());
                Expect(KeyOf(dlg, page), at, readwhole::Check(page));
                Shot(dlg, at);
            }
        };
        check("alone");
        // Serials as long as a signed 64-bit value gets in digits.
        device.With([](sim::State& s) {
            s.Rx.Production.Serial = INT64_MAX;
            s.Tx.Production.Serial = INT64_MAX - 1;
        });
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(boards.Plug());
        Connect(dlg);
        if (HasFatalFailure()) return;
        check("connected");
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_SERIAL), "9223372036854775807");
        EXPECT_EQ(dlg.m_TxPage.GetDlgItemText(IDC_TX_SERIAL), "9223372036854775806");
    });
}

TEST_F(ReadWhole, StartedInGermanAt1024x700) { CheckStartedIn("de", 0, QSize(1024, 700)); }
TEST_F(ReadWhole, StartedInGermanAt1400x900) { CheckStartedIn("de", 0, QSize(1400, 900)); }
TEST_F(ReadWhole, StartedInEnglishAt1024x700) { CheckStartedIn("en", 1, QSize(1024, 700)); }
TEST_F(ReadWhole, StartedInEnglishAt1400x900) { CheckStartedIn("en", 1, QSize(1400, 900)); }

// Closed on the MUX tab, the program starts with it showing: its lists are laid out while the
// window takes its size.
TEST_F(ReadWhole, MuxPageShownAtStart) {
    profile.WriteProfileInt("Setup", "ActiveMainTab", 9);
    RunProgram([&](CVorlantaDlg& dlg) {
        ASSERT_EQ(dlg.m_Pages[9], &dlg.m_MuxBoardPage);
        Start(dlg);
        if (HasFatalFailure()) return;
        dlg.resize(1024, 700);
        Pump(20);
        Expect("muxboard", "muxboard at start", readwhole::Check(&dlg.m_MuxBoardPage));
        Shot(dlg, "muxboard_at_start");
    });
}

namespace {

// The lines a word-wrapping label draws its text in: its font, the width its frame, margin and
// indent leave.
QStringList WrappedLines(const QLabel* label) {
    int width = label->contentsRect().width() - 2 * label->margin();
    int indent = label->indent();
    if (indent < 0 && label->frameWidth()) indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    width -= std::max(indent, 0);
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// A text as read: the characters that only keep it from breaking turned back into blanks.
QString Plain(QString text) {
    text.remove(QChar(0x2060));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

}  // namespace

// The longest position breaks only between its fields, never inside a number with its unit or
// between a coordinate and its hemisphere, and fits its lines at both sizes in both languages.
TEST_F(ReadWhole, PositionBreaksOnlyBetweenItsFields) {
    RunProgram([&](CVorlantaDlg& dlg) {
        Start(dlg);
        if (HasFatalFailure()) return;
        CRxDialog& page = dlg.m_RxPage;
        const QLabel* label = page.Item<QLabel>(IDC_RX_GPS);
        struct Language {
            const char* name;
            uint32_t command;
            QString text, separator;
        };
        for (const Language& language :
             {Language{"en", ID_LANGUAGE_FIRST + 1, "48.13712\u00B0 N, 117.57532\u00B0 W, 2523.4 m, 123.6 km/h, 270\u00B0", ", "},
              Language{"de", ID_LANGUAGE_FIRST, "48,13712\u00B0 N; 117,57532\u00B0 W; 2523,4 m; 123,6 km/h; 270\u00B0", "; "}}) {
            dlg.Command(language.command);
            programtest::ShowPage(dlg, page);
            EXPECT_TRUE(PumpUntil([&] { return Plain(label->text()) == language.text; })) << label->text().toStdString();
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.setWindowState(Qt::WindowNoState);
                dlg.resize(size);
                Pump(20);
                const std::string at = std::string(language.name) + " " + std::to_string(size.width());
                const QStringList lines = WrappedLines(label);
                for (int i = 0; i + 1 < lines.size(); ++i)
                    EXPECT_TRUE(lines[i].endsWith(language.separator))
                        << at << ": line " << i << " \"" << lines[i].toStdString() << "\"";
                // The narrow page takes more than one line; all of them fit the readout.
                if (size.width() == 1024) {
                    EXPECT_GT(lines.size(), 1) << at;
                }
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << at;
                EXPECT_LE(lines.size() * label->fontMetrics().lineSpacing(), label->contentsRect().height()) << at;
            }
        }
    });
}

// Unplugged, the device pages show nothing that only the devices could say, and read whole.
TEST_F(ReadWhole, DevicePagesAfterAnUnplug) {
    RunProgram([&](CVorlantaDlg& dlg) {
        Start(dlg);
        if (HasFatalFailure()) return;
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected && !app.m_bRxConnected; }));
        for (const char* language : {"en", "de"}) {
            dlg.Command(std::string(language) == "en" ? ID_LANGUAGE_FIRST + 1 : ID_LANGUAGE_FIRST);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.setWindowState(Qt::WindowNoState);
                dlg.resize(size);
                Pump(20);
                const std::string at = std::string(language) + "_" + std::to_string(size.width()) + "x" +
                                       std::to_string(size.height());
                for (CTabDialog* page : {static_cast<CTabDialog*>(&dlg.m_TxPage), static_cast<CTabDialog*>(&dlg.m_RxPage)}) {
                    programtest::ShowPage(dlg, *page);
                    Pump(10);
                    const std::string key = KeyOf(dlg, page);
                    Expect(key, key + " unplugged " + at, readwhole::Check(page));
                    Shot(dlg, key + "_unplugged_" + at);
                }
                EXPECT_EQ(dlg.m_TxPage.GetDlgItemText(IDC_BTM_STATE), "") << at;
            }
        }
    });
}

// The scan-mode button as a person uses it on the smallest screen, in German and English:
// started (with the question answered), it names the end of scan mode whole, at the width it
// had, also after a switch of language; ended, it names the start again.
TEST_F(ReadWhole, ScanModeButtonReadsWholeInEveryState) {
    device.With([](sim::State& s) {
        s.Tx.StatusWord = 0x20000020u;
        s.Tx.SendsStatusByte = true;
        return s.Tx.StatusEveryMs = 50;
    });
    RunProgram([&](CVorlantaDlg& dlg) {
        Start(dlg);
        if (HasFatalFailure()) return;
        CRFUsageDlg& page = dlg.m_RFUsagePage;
        dlg.Command(ID_LANGUAGE_FIRST);  // German
        dlg.setWindowState(Qt::WindowNoState);
        dlg.resize(1024, 700);
        programtest::ShowPage(dlg, page);
        Pump(20);
        auto* button = page.Item<QPushButton>(IDC_RF_SCANMODE);
        const std::vector<uint8_t> spectrum = sim::FlatSpectrumRecord(0x60);
        // The transmitter's state reaches the button with the spectrum after it.
        auto shows = [&](int phrase) {
            return PumpUntil([&] {
                device.SendFrame(sim::kUsb, ASYNC_SPECTRUM_1, spectrum.data(), spectrum.size());
                Pump(20);
                return page.GetDlgItemText(IDC_RF_SCANMODE) == app.Phrase(phrase);
            });
        };
        ASSERT_TRUE(shows(70050));
        const int width = button->width();
        Expect("rfusage", "rfusage scan mode off", readwhole::Check(&page));

        script.AnswerMessageBox(IDYES);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_EQ(script.messageBoxes[0].text, app.Phrase(70054));
        ASSERT_TRUE(shows(70051));
        EXPECT_EQ(button->width(), width);
        Expect("rfusage", "rfusage scan mode on de", readwhole::Check(&page));
        Shot(dlg, "rfusage_scanning_de_1024x700");

        dlg.Command(ID_LANGUAGE_FIRST + 1);  // English: the button still names the end
        Pump(20);
        EXPECT_EQ(page.GetDlgItemText(IDC_RF_SCANMODE), app.Phrase(70051));
        Expect("rfusage", "rfusage scan mode on en", readwhole::Check(&page));
        Shot(dlg, "rfusage_scanning_en_1024x700");

        QTest::mouseClick(button, Qt::LeftButton);  // ended without a question
        EXPECT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_TRUE(shows(70050));
        EXPECT_EQ(device.With([](sim::State& s) { return s.Tx.ScanMode; }), 0);
    });
}

// The dialogs: each opens within the smallest screen; the resizable ones read whole at their
// minimum size, the others at their own.
void ReadWhole::CheckDialogs(const std::string& shotSuffix) {
    // The longest labels a user can give (the widest letter, as many as a label holds), and
    // limits and gains held beyond what the sliders and limits show, so that the notes show.
    device.With([](sim::State& s) {
        for (SetupData* image : {&s.Rx.Setup, &s.Tx.Setup}) {
            for (LabelRecord& label : image->Servoname) SetLabel(label, kLongestLabel);
            for (LabelRecord& label : image->Channelname) SetLabel(label, kLongestLabel);
        }
        s.Rx.Setup.SyncCurrentlimit = 0xFFFF;
        s.Rx.Setup.SyncDistancelimit = 0x7FFF;
        for (GyroSettings& g : s.Rx.Setup.GyroSettings) {
            g.KpHigh = 1000;
            g.KdLow = -5;
            g.AccGain = g.AccGain2 = 100;
        }
    });
    // File names as long as a path takes, in folders as deep.
    const std::string folder = "/" + std::string(120, 'W') + "/" + std::string(120, 'W') + "/";
    for (const char* key : {"AliasesFileName", "SettingsFileName", "VocFileName", "HFileName"})
        profile.WriteProfileString("Path", key, folder + std::string(250, 'W') + ".txt");
    RunProgram([&](CVorlantaDlg& dlg) {
        Start(dlg);
        if (HasFatalFailure()) return;
        dlg.resize(1024, 700);
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        for (const char* language : {"en", "de"}) {
            dlg.Command(std::string(language) == "en" ? ID_LANGUAGE_FIRST + 1 : ID_LANGUAGE_FIRST);
            programtest::ShowPage(dlg, matrix);
            Pump(20);
            int checked = 0;
            auto check = [&](QDialog& d) {
                ++checked;
                const std::string name = d.metaObject()->className();
                // It opens within the smallest screen in use, with room for a window frame: a
                // maximised one as small as the screen lets it be.
                d.show();
                Pump(5);
                const QSize opened = (d.isMaximized() ? d.minimumSize() : d.frameGeometry().size()) + kWindowFrame;
                EXPECT_LE(opened.width(), kSmallestScreen.width()) << name << " " << language << " takes " << opened.width() - kWindowFrame.width() << " px";
                EXPECT_LE(opened.height(), kSmallestScreen.height()) << name << " " << language << " takes " << opened.height() - kWindowFrame.height() << " px";
                if (d.minimumSize() != d.maximumSize()) {
                    d.setWindowState(Qt::WindowNoState);  // the copy dialog opens maximised
                    d.resize(d.minimumSize());
                }
                d.show();
                Pump(20);
                if (d.minimumSize() != d.maximumSize()) {
                    EXPECT_EQ(d.size(), d.minimumSize()) << name << " " << language;
                }
                std::vector<readwhole::Finding> found = readwhole::Check(&d);
                for (const readwhole::Finding& f : readwhole::ScrollingTexts(&d)) found.push_back(f);
                // The curve dialog's servo list shows every column without scrolling.
                if (auto* curve = dynamic_cast<CServoCurveDialog*>(&d)) {
                    const CXListCtrl* list = curve->m_pServoList;
                    if (list->horizontalHeader()->length() > list->viewport()->width())
                        found.push_back({"servo list", "columns need " + std::to_string(list->horizontalHeader()->length()) +
                                                           " px, shows " + std::to_string(list->viewport()->width())});
                    // The receiver that synchronises notes the limits it holds beyond the sliders.
                    if (curve->m_Model.SyncPossible()) {
                        EXPECT_NE(curve->GetDlgItemText(kSyncBeyondNote), "") << language;
                    }
                }
                // Beside a device too, the new model's types shown are chosen: OK takes them.
                if (auto* newModel = dynamic_cast<CNewModel*>(&d)) {
                    EXPECT_GE(newModel->Item<QComboBox>(IDC_NEWMODEL_RX_TYPE)->currentIndex(), 0) << language;
                    EXPECT_TRUE(newModel->GetDlgItem(IDOK)->isEnabled()) << language;
                }
                Shot(d, name + "_" + language + shotSuffix);
                d.hide();
                if (!found.empty())
                    ADD_FAILURE() << name << " " << language << " does not read whole:\n" << readwhole::Report(found);
                return IDCANCEL;
            };
            script.AnswerModal(check);
            dlg.Command(IDM_ABOUTBOX);
            script.AnswerModal(check);
            CConnectFileDialog connectFile(2004318071);  // a receiver with a 10-digit serial
            connectFile.DoModal();
            for (int id : {CServoMatrixDialog::IDC_SERVO_COPY, CServoMatrixDialog::IDC_SERVO_VOLTAGES,
                           CServoMatrixDialog::IDC_GYRO_SETTINGS, CServoMatrixDialog::IDC_SUM_SIGNAL}) {
                script.AnswerModal(check);
                matrix.Command(id);
            }
            script.AnswerModal(check);
            QTest::mouseClick(matrix.Grid(), Qt::RightButton, Qt::NoModifier,
                              matrix.Grid()->mapFrom(&matrix, matrix.CellRect(0, 0).center()));
            // The dialogs of the other pages and of the file menu.
            CDeleteDialog confirm(&matrix);
            script.AnswerModal(check);
            confirm.DoModal();
            CLineEdit label(&matrix);
            label.m_strTitle = app.Phrase(51003);
            label.m_strText = label.m_strDefault = kLongestLabel;
            script.AnswerModal(check);
            label.DoModal();
            CSVSettings csv(&dlg);
            script.AnswerModal(check);
            csv.DoModal();
            COLCSettings igc(&dlg);
            script.AnswerModal(check);
            igc.DoModal();
            script.AnswerModal(check);
            dlg.Command(ID_FILE_VOICE_GENERATOR);
            script.AnswerMessageBox(IDOK);  // a new model beside the connected devices
            script.AnswerModal(check);
            dlg.Command(ID_FILE_NEW);
            EXPECT_EQ(checked, 13) << language;
            script.DropAnswers();
        }
    });
}

TEST_F(ReadWhole, EveryDialogInBothLanguages) { CheckDialogs(""); }

// A receiver whose gyros 2 to 4 are heading-lock ones, whose banks take the other voltages and
// that synchronises servos: the gyro settings are filled in, the voltage radios say other texts
// and the synchronisation box notes the limits held beyond its sliders.
TEST_F(ReadWhole, EveryDialogWithTheOtherReceiver) {
    device.With([](sim::State& s) {
        s.Rx.Hardware.DeviceType = 0xC025;
        s.Rx.Hardware.CurrentSensors = 2;
        for (int g = 2; g < 5; ++g) s.Rx.Hardware.GyroTypes[g] = 2;
    });
    CheckDialogs("_other");
}

// A language switched at one size and the window then resized: every page lays out as if the
// program had started in that language. The page shown at the switch is laid out there and
// then, the others when they are next shown; each page is the shown one at one switch.
void ReadWhole::CheckSwitchedThenResized(int startIndex) {
    profile.WriteProfileInt("Setup", "Language", startIndex);
    RunProgram([&](CVorlantaDlg& dlg) {
        dlg.setWindowState(Qt::WindowNoState);
        dlg.resize(1400, 900);
        Start(dlg);
        if (HasFatalFailure()) return;
        int language = startIndex;
        for (int shown = 0; shown < dlg.m_PageCount; ++shown) {
            dlg.resize(1400, 900);
            programtest::ShowPage(dlg, *dlg.m_Pages[shown]);
            Pump(10);
            const char* from = language == 0 ? "de" : "en";
            language = 1 - language;
            const char* to = language == 0 ? "de" : "en";
            dlg.Command(ID_LANGUAGE_FIRST + language);
            AwaitLiveTexts(dlg);
            Pump(10);
            dlg.resize(1024, 700);
            Pump(20);
            ASSERT_EQ(dlg.size(), QSize(1024, 700));
            for (int i = 0; i < dlg.m_PageCount; ++i) {
                CTabDialog& page = *dlg.m_Pages[i];
                programtest::ShowPage(dlg, page);
                Pump(10);
                const std::string key = KeyOf(dlg, &page);
                const std::string at = key + "_" + from + "_to_" + to + "_at_" + KeyOf(dlg, dlg.m_Pages[shown]) + "_1024x700";
                std::vector<readwhole::Finding> found = readwhole::Check(&page);
                if (&page == &dlg.m_ServoMatrixPage)
                    for (const readwhole::Finding& f : MatrixHeaders(dlg.m_ServoMatrixPage, app)) found.push_back(f);
                Expect(key, at, found);
                if (i == shown || &page == &dlg.m_NavViewPage) Shot(dlg, at);
            }
        }
    });
}

TEST_F(ReadWhole, SwitchedThenResizedStartedInEnglish) { CheckSwitchedThenResized(1); }
TEST_F(ReadWhole, SwitchedThenResizedStartedInGerman) { CheckSwitchedThenResized(0); }
