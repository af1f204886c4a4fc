// The MUX board page with the simulated boards, offscreen: what it shows of the boards and
// their live values, and what the user's choices, edits, files and commands do to them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

#include "app/lang.h"
#include "app/menuresources.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "pages/device/muxboarddialog.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/notifylabel.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/tabctrl.h"
#include "platform/gui/xlistctrl.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/utf.h"
#include "setup/crc16.h"
#include "setup/defaultsetup.h"
#include "setup/tokentable.h"
#include "programtest.h"
#include "slowpipe.h"
#include "readwhole.h"
#include "shiptestutil.h"
#include "simmux.h"
#include "simmuxsensors.h"
#include "statuspanes.h"

namespace fs = std::filesystem;

namespace {

sim::MuxState Boards() {
    sim::MuxState state = sim::DefaultMuxState(2);  // board 1: a cell monitor (0x3014)
    sim::MakeSensorBoard(state.Boards[0]);
    return state;
}

QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// No transmitter or receiver: the boards have their own port.
class MuxBoardPage : public programtest::ProgramTest {
protected:
    MuxBoardPage() : ProgramTest("vorlanta_mux") {}

    void Run(const std::function<void(CVorlantaDlg&, CMUXBoardDialog&)>& inspect) {
        RunProgram([&](CVorlantaDlg& dlg) {
            dlg.resize(1200, 760);
            programtest::ShowPage(dlg, dlg.m_MuxBoardPage);
            dlg.show();
            QApplication::setActiveWindow(&dlg);
            Pump(50);
            inspect(dlg, dlg.m_MuxBoardPage);
        });
    }
    template <typename F>
    auto Bus(F&& f) {
        return bus->With(std::forward<F>(f));
    }
    // Opens the combo of a cell with a click and picks a choice, as a person does.
    void Choose(CXListCtrl* list, int row, int column, int choice) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, column)).center());
        Pump(20);
        auto* combo = qobject_cast<QComboBox*>(list->OpenEditor());
        ASSERT_NE(combo, nullptr) << row << "," << column;
        combo->hidePopup();
        combo->setCurrentIndex(choice);
        emit combo->activated(choice);
        Pump(20);
    }
    // Edits a value in place: a double click, the text, Enter.
    void EditInPlace(CMUXBoardDialog& page, int id, const char* text) {
        QTest::mouseDClick(page.GetDlgItem(id), Qt::LeftButton);
        ASSERT_NE(page.m_pEdit, nullptr);
        page.m_pEdit->selectAll();
        QTest::keyClicks(page.m_pEdit, text);
        QTest::keyClick(page.m_pEdit, Qt::Key_Return);
        Pump(20);
    }
    bool Enabled(CMUXBoardDialog& page, int id) { return page.GetDlgItem(id)->isEnabled(); }
    // Ready with every block read: a block whose read failed is read again in a later cycle.
    static bool ReadWhole(const MuxBoardRecord& copy) {
        constexpr uint32_t all = MUXBLOCK_VERSION | MUXBLOCK_HARDWARE | MUXBLOCK_PRODUCTION | MUXBLOCK_SETUP;
        return copy.Status == BOARD_READY && (copy.Valid & all) == all;
    }
    // The link has written and the board acknowledged every edit handed over for board b.
    static bool WritesDone(CMUXBoardDialog& page, int b) {
        return !page.m_Comm.IsWritePending(b) && page.m_Comm.GetBoardData(b)->Status == BOARD_READY;
    }
    void Shoot(QWidget& w, const char* name) {
        if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS"))
            w.grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }

    std::shared_ptr<sim::MuxBus> bus = std::make_shared<sim::MuxBus>(Boards());
};

const int kBoardControls[] = {IDC_MUX_TYPE, IDC_MUX_NAME, IDC_MUX_SERIAL, IDC_MUX_FW, IDC_MUX_SENSOR_LIST,
                              IDC_MUX_DIGITAL_LIST, IDC_MUX_RPM_LABEL, IDC_MUX_RPM, IDC_MUX_DEFAULTS, IDC_MUX_UPDATE};

}  // namespace

TEST_F(MuxBoardPage, WithoutBoardsNothingIsOffered) {
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        Pump(300);
        ASSERT_EQ(page.m_Tabs->GetItemCount(), 4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(page.m_Tabs->GetItemText(k), Format(app.Phrase(1300010), k + 1));
            EXPECT_EQ(IconImage(page.m_Tabs->Bar()->tabIcon(k)), IconImage(MuxStatusIcon(BOARD_ABSENT))) << k;
        }
        for (int id : kBoardControls) EXPECT_FALSE(Enabled(page, id)) << id;
        // No board to load a file into, nor one to save.
        EXPECT_FALSE(Enabled(page, IDC_MUX_LOAD));
        EXPECT_FALSE(Enabled(page, IDC_MUX_SAVE));
        EXPECT_EQ(page.m_SensorList->GetItemCount(), 0);
        EXPECT_EQ(page.m_DigitalOutList->GetItemCount(), 0);
        EXPECT_EQ(page.m_SensorList->GetColumnCount(), 5);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "");
        // No editor opens on a board that is not there.
        QTest::mouseDClick(page.GetDlgItem(IDC_MUX_NAME), Qt::LeftButton);
        EXPECT_EQ(page.m_pEdit, nullptr);
        Shoot(page, "muxboard_none");
    });
}

TEST_F(MuxBoardPage, ShowsTheBoardsAndEditsReachThem) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        // The board becomes ready while its tab is shown: the page follows by itself, its tab's
        // icon too.
        ASSERT_TRUE(PumpUntil([&] {
            return ReadWhole(page.m_Board) &&
                   IconImage(page.m_Tabs->Bar()->tabIcon(0)) == IconImage(MuxStatusIcon(BOARD_READY));
        }));
        const sim::MuxBoard board = Bus([](sim::MuxState& s) { return s.Boards[0]; });
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_TYPE), "MUX sensor board");
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "Sensor board");
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_SERIAL), std::to_string(int64_t(board.Production.Serial)));
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_FW), "1.04 (BL:1.01)");
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "2");
        EXPECT_EQ(IconImage(page.m_Tabs->Bar()->tabIcon(0)), IconImage(MuxStatusIcon(BOARD_READY)));
        for (int id : kBoardControls) EXPECT_TRUE(Enabled(page, id)) << id;
        CXListCtrl* sensors = page.m_SensorList;
        CXListCtrl* outputs = page.m_DigitalOutList;
        ASSERT_EQ(sensors->GetItemCount(), 13);
        EXPECT_EQ(sensors->GetItemText(2, 0), app.Phrase(130102));
        EXPECT_EQ(sensors->GetItemText(2, 2), app.Phrase(130217));
        EXPECT_EQ(sensors->GetItemText(0, 3), app.Phrase(130305));
        ASSERT_EQ(outputs->GetItemCount(), 3);
        EXPECT_EQ(outputs->GetItemText(0, 1), app.Phrase(150015));
        EXPECT_EQ(outputs->GetItemText(0, 4), Format("%.2f V", 4.5));
        EXPECT_EQ(outputs->GetItemText(1, 1), app.Phrase(150017));
        EXPECT_EQ(outputs->GetItemText(1, 2), "");
        // Every cell of both lists reads as a text of the language, on either board type.
        auto everyCellTranslated = [&] {
            for (CXListCtrl* list : {sensors, outputs})
                for (int r = 0; r < list->GetItemCount(); ++r)
                    for (int c = 0; c < list->GetColumnCount(); ++c)
                        EXPECT_EQ(list->GetItemText(r, c).find("[no translation]"), std::string::npos)
                            << (list == sensors ? "sensors " : "outputs ") << r << "," << c;
        };
        everyCellTranslated();

        // Live values of the board in the live column.
        const std::vector<uint8_t> list = sim::BoardValueList(0, {sim::Value(0x5003, 4600), sim::Value(0x5103, 3300)});
        ASSERT_TRUE(boards.SendFrame(ASYNC_MEASVALUES, 0, list.data(), list.size()));
        ASSERT_TRUE(PumpUntil([&] { return sensors->GetItemText(1, 4) == Format("%.2f V", 3.3); }));
        EXPECT_EQ(sensors->GetItemText(0, 4), Format("%.2f V", 4.6));
        EXPECT_EQ(sensors->GetItemText(2, 4), "");
        Shoot(page, "muxboard");
        // Another board's tab and back: the held values show at once, before the board's next ones.
        page.m_Tabs->Bar()->setCurrentIndex(1);
        ASSERT_EQ(page.m_nBoard, 1u);
        page.m_Tabs->Bar()->setCurrentIndex(0);
        ASSERT_EQ(page.m_nBoard, 0u);
        EXPECT_EQ(sensors->GetItemText(0, 4), Format("%.2f V", 4.6));
        EXPECT_EQ(sensors->GetItemText(1, 4), Format("%.2f V", 3.3));
        EXPECT_EQ(sensors->GetItemText(2, 4), "");
        Shoot(page, "muxboard_refilled");

        // Two notices 100 ms apart update the list once.
        constexpr uint64_t kLiveIntervalMs = 200;  // the page's least time between two updates
        Pump(250);
        uint8_t value[2] = {0x10, 0x0E};  // 3600 mV
        app.StoreMeasValue(0x5103, value);
        const uint64_t firstNotice = MonotonicMs();
        page.SendMessage(WM_VALUES_UPDATED);
        EXPECT_EQ(sensors->GetItemText(1, 4), Format("%.2f V", 3.6));
        QThread::msleep(100);
        value[1] = 0x0F;
        app.StoreMeasValue(0x5103, value);
        page.SendMessage(WM_VALUES_UPDATED);
        // A machine that held this thread past the interval made the second notice due.
        if (MonotonicMs() - firstNotice < kLiveIntervalMs) {
            EXPECT_EQ(sensors->GetItemText(1, 4), Format("%.2f V", 3.6));
        }

        // A variant, a log rate and a digital output chosen in the lists.
        Choose(sensors, 2, 2, 2);
        Choose(sensors, 0, 3, 3);  // 10/s
        Choose(outputs, 1, 1, 0);
        EXPECT_EQ(page.m_Board.SetupData.ValueOption_5203, 0x04);
        EXPECT_EQ(outputs->GetItemText(1, 2), page.m_Model.m_MeasTexts[0]);
        // The name and the RPM divider edited in place.
        EditInPlace(page, IDC_MUX_NAME, "Glider 7");
        EXPECT_EQ(page.m_pEdit, nullptr);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "Glider 7");
        EditInPlace(page, IDC_MUX_RPM, "12");
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "12");
        // All of it reaches the board after the write hold.
        ASSERT_TRUE(PumpUntil([&] {
            return Bus([](sim::MuxState& s) {
                const SetupData& b = s.Boards[0].Setup;
                return b.ValueOption_5203 == 0x04 && b.MuxSensorList.Entry[0].Option == 0x02 &&
                       b.MuxDigitalOut[1].Function == 1 && b.RPMDivide == 12 &&
                       Utf16FieldToUtf8(b.DevName, 64) == "Glider 7";
            });
        }));
        const sim::MuxBoard edited = Bus([](sim::MuxState& s) { return s.Boards[0]; });
        EXPECT_EQ(+edited.Setup.MuxDigitalOut[1].MeasId, 0x5003);
        EXPECT_EQ(edited.Setup.MuxDigitalOut[1].Selection, 0);

        // The writes that follow an edit leave the page as it is.
        ASSERT_TRUE(PumpUntil([&] { return page.m_Comm.GetBoardData(0)->Status == BOARD_READY; }));
        page.SetDlgItemText(IDC_MUX_NAME, "shown");
        page.m_Board.SetupData.RPMDivide = 13;
        page.ApplyToBoard();
        ASSERT_TRUE(PumpUntil([&] { return Bus([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide == 13; }); }));
        // The write acknowledged and its status passed on to the page.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0) && page.m_Board.Status == BOARD_READY; }));
        Pump(300);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "shown");
        // A copy taken while the board was read is refreshed once it is ready.
        page.m_Board.Status = BOARD_READING;
        page.OnBoardStatus(0, BOARD_READY);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "Glider 7");

        // Restore answered No sends nothing.
        const size_t requests = Bus([](sim::MuxState& s) { return s.Requests.size(); });
        script.AnswerMessageBox(IDNO);
        page.OnRestoreDefaults();
        Pump(200);
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.Boards[0].Restores; }), 0u);
        EXPECT_EQ(script.messageBoxes.back().text, app.Phrase(130061));
        (void)requests;

        // A file saved and loaded back restores the setup.
        const std::string file = (folder.dir / "glider.mux").string();
        script.AnswerFileName(file);
        page.OnSave();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(script.fileDialogs.back().filter, app.Phrase(130401));
        EXPECT_EQ(page.m_strFileName, file);
        EditInPlace(page, IDC_MUX_RPM, "99");
        Choose(sensors, 2, 2, 0);
        ASSERT_TRUE(PumpUntil([&] { return Bus([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide == 99; }); }));
        script.AnswerFileName(file);
        page.OnLoad();
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "13");
        EXPECT_EQ(sensors->GetItemText(2, 2), app.Phrase(130204));
        ASSERT_TRUE(PumpUntil([&] {
            return Bus([](sim::MuxState& s) {
                return s.Boards[0].Setup.RPMDivide == 13 && s.Boards[0].Setup.ValueOption_5203 == 0x04;
            });
        }));

        // The cell monitor: no digital outputs and no RPM divider.
        page.m_Tabs->Bar()->setCurrentIndex(1);
        ASSERT_TRUE(PumpUntil([&] { return page.m_nBoard == 1 && ReadWhole(page.m_Board); }));
        for (int id : kBoardControls) {
            const bool off = id == IDC_MUX_DIGITAL_LIST || id == IDC_MUX_RPM_LABEL || id == IDC_MUX_RPM;
            EXPECT_EQ(Enabled(page, id), !off) << id;
        }
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_TYPE), "MUX cell monitor");
        ASSERT_EQ(outputs->GetItemCount(), 3);
        everyCellTranslated();
        // Its outputs name no measurement of the choices: no value to read, none to type.
        EXPECT_EQ(outputs->GetItemText(0, 4), "");
        // A file of the sensor board is refused here.
        script.AnswerFileName(file);
        page.OnLoad();
        EXPECT_EQ(script.messageBoxes.back().text,
                  Format(app.Phrase(130083), file, "MUX sensor board", "MUX cell monitor"));
        Shoot(page, "muxboard_cellmonitor");
    });
}

// The first edit of a board sends that edit alone: showing the board changes nothing in the
// page's copy, and a board's factory list holds only values of its own ports.
// A value typed into an output's cell in German: with a comma or a point, with or without the
// unit the cell shows, it reaches the board as typed; a text that could mean another number is
// refused with a word, and the cell shows what the board holds.
TEST_F(MuxBoardPage, AValueTypedInGermanReachesTheBoardAsTyped) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        dlg.m_NoticeClock = [] { return uint64_t(1000000); };
        dlg.OnLanguage(ID_LANGUAGE_FIRST + 0);
        ASSERT_EQ(UiDecimalSeparator(), ',');
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
        CXListCtrl* outputs = page.m_DigitalOutList;
        ASSERT_GE(outputs->GetItemCount(), 1);
        ASSERT_EQ(outputs->GetItemText(0, 4), "4,50 V");
        auto type = [&](const char* text) {
            QTest::mouseClick(outputs->viewport(), Qt::LeftButton, {},
                              outputs->visualRect(outputs->model()->index(0, 4)).center());
            Pump(20);
            auto* cell = qobject_cast<QLineEdit*>(outputs->OpenEditor());
            ASSERT_NE(cell, nullptr);
            cell->selectAll();
            QTest::keyClicks(cell, text);
            QTest::keyClick(cell, Qt::Key_Return);
            ASSERT_TRUE(PumpUntil([&] { return !outputs->IsEditing(); }));
        };
        auto boardHolds = [&](uint16_t value) {
            return PumpUntil([&] {
                return Bus([&](sim::MuxState& s) { return GetU16LE(s.Boards[0].Setup.MuxDigitalOut[0].Parameters) == value; }) &&
                       WritesDone(page, 0);
            });
        };
        for (const auto& [text, value] : {std::pair{"4.7", 4700}, std::pair{"4,8 V", 4800}, std::pair{"3,75", 3750}}) {
            SCOPED_TRACE(text);
            type(text);
            EXPECT_TRUE(boardHolds(uint16_t(value)));
            EXPECT_EQ(outputs->GetItemText(0, 4), Format("%.2f V", value / 1000.0));
        }
        const std::string before = dlg.StatusBar()->GetPaneText(1);
        EXPECT_NE(before, app.Phrase(1021));
        type("1.234,5");
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), app.Phrase(1021));
        EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
            << programtest::PaneReadingFault(dlg);
        Shoot(dlg, "muxboard_value_refused");
        EXPECT_EQ(outputs->GetItemText(0, 4), "3,75 V");
        EXPECT_TRUE(boardHolds(3750));

        // Refused with its word, the board keeping its value; the word stands only until the
        // next value typed is taken, though the clock stands still and it was never read.
        dlg.resize(1024, 700);
        struct Case {
            const char* text;
            int phrase;  // 0: taken
            uint16_t held;
        } const cases[] = {
            {"99999", 1023, 3750}, {"3", 0, 3000},       {"4.500", 1024, 3000},  // a thousand to a German reader
            {"4.50", 0, 4500},     {"-1", 1023, 4500},   {"4.5 V", 0, 4500},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            type(c.text);
            EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), c.phrase ? app.Phrase(c.phrase) : before);
            EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                << programtest::PaneReadingFault(dlg);
            EXPECT_TRUE(boardHolds(c.held));
            EXPECT_EQ(outputs->GetItemText(0, 4), Format("%.2f V", c.held / 1000.0));
        }
    });
}

TEST_F(MuxBoardPage, ANameEditWritesTheNameAlone) {
    struct Case {
        uint16_t type;  // 0: the sensor board as its user set it up
        const char* typeName;
    } const cases[] = {
        {0, "MUX sensor board"}, {0x300A, "MUX sensor board"}, {0x3014, "MUX cell monitor"}, {0x3001, "MUX basic board"}};
    sim::MuxState state = sim::DefaultMuxState(4);
    for (uint8_t b = 0; b < 4; ++b) {
        sim::MakeSensorBoard(state.Boards[b]);  // the GPS entry at a rate the options do not offer
        if (cases[b].type == 0) continue;
        state.Boards[b].Hardware.DeviceType = cases[b].type;
        AppendCrc16(reinterpret_cast<uint8_t*>(&state.Boards[b].Hardware), sizeof state.Boards[b].Hardware);
        sim::RestoreFactorySetup(state.Boards[b]);
    }
    bus = std::make_shared<sim::MuxBus>(std::move(state));
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        for (uint8_t b = 0; b < 4; ++b) {
            SCOPED_TRACE(Format("board %d, type 0x%04X", int{b}, unsigned{cases[b].type}));
            page.m_Tabs->Bar()->setCurrentIndex(b);
            ASSERT_TRUE(PumpUntil([&] { return page.m_nBoard == b && ReadWhole(page.m_Board); }));
            EXPECT_EQ(page.GetDlgItemText(IDC_MUX_TYPE), cases[b].typeName);
            const int entries = Bus([&](sim::MuxState& s) { return +s.Boards[b].Setup.MuxSensorList.Count; });
            EXPECT_EQ(page.m_SensorList->GetItemCount(), entries);
            if (cases[b].type == 0) {
                EXPECT_EQ(page.m_SensorList->GetItemText(12, 3), app.Phrase(130305));
            }
            Shoot(page, Format("muxboard_factory_%04X", unsigned{cases[b].type}).c_str());

            Bus([](sim::MuxState& s) { s.WrittenTokens.clear(); });
            const std::string name = "Glider " + std::to_string(b);
            EditInPlace(page, IDC_MUX_NAME, name.c_str());
            ASSERT_TRUE(PumpUntil([&] {
                return Bus([&](sim::MuxState& s) { return Utf16FieldToUtf8(s.Boards[b].Setup.DevName, 64) == name; });
            }));
            EXPECT_EQ(Bus([](sim::MuxState& s) { return s.WrittenTokens; }),
                      (std::vector<std::pair<uint8_t, uint16_t>>{{b, 0x0003}}));
        }
    });
}

// Two boards named alike but for their end read apart at the smallest screen: a name too long
// for its field is cut in its middle, whole in its tooltip.
TEST_F(MuxBoardPage, LongBoardNamesThatDifferAtTheirEndReadApart) {
    const std::string names[2] = {std::string(61, 'W') + "01", std::string(61, 'W') + "02"};
    Bus([&](sim::MuxState& s) {
        for (int b = 0; b < 2; ++b) Utf8ToUtf16Field(names[b], s.Boards[b].Setup.DevName, 64);
    });
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        dlg.resize(1024, 700);
        QString shown[2];
        for (uint8_t b = 0; b < 2; ++b) {
            page.m_Tabs->Bar()->setCurrentIndex(b);
            ASSERT_TRUE(PumpUntil([&] { return page.m_nBoard == b && ReadWhole(page.m_Board); }));
            Pump(10);
            const auto* name = page.Item<NotifyLabel>(IDC_MUX_NAME);
            EXPECT_EQ(name->text().toStdString(), names[b]);
            EXPECT_EQ(name->toolTip().toStdString(), names[b]);
            shown[b] = name->ShownText();
            EXPECT_NE(shown[b], name->text());
            EXPECT_TRUE(shown[b].endsWith(QString::fromStdString(names[b].substr(names[b].size() - 2)))) << shown[b].toStdString();
            Shoot(dlg, Format("muxboard_long_name_%d", int{b}).c_str());
        }
        EXPECT_NE(shown[0], shown[1]);
    });
}

// Every read of the board reaches the page: the blocks of a retried read, and the factory setup
// read back after restore defaults, which the next edit then leaves as it is.
TEST_F(MuxBoardPage, ThePageShowsEveryReadOfTheBoard) {
    sim::MuxDevice boards(folder.muxPort, bus);
    boards.AddFault({CMD_GET_VERSION, 0, 1, sim::Fault::Drop});
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        auto requests = [&](uint16_t cmd) {
            return Bus([&](sim::MuxState& s) {
                return std::count_if(s.Requests.begin(), s.Requests.end(), [&](const sim::MuxRequest& r) { return r.Cmd == cmd; });
            });
        };
        // The firmware, read on the second try, shows without a change of tab.
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_MUX_FW) == "1.04 (BL:1.01)"; }));
        EXPECT_GE(requests(CMD_GET_VERSION), 2);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "Sensor board");

        // Restore defaults, answered Yes: the page shows the factory setup read back.
        Bus([](sim::MuxState& s) { s.WrittenTokens.clear(); });
        boards.AddFault({CMD_READ_TOKENS, 0, 1, sim::Fault::Drop});  // the read-back takes a second try
        script.AnswerMessageBox(IDYES);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(page.GetDlgItem(IDC_MUX_DEFAULTS)), Qt::LeftButton);
        // Until then the page's copy is the old setup: it takes no edit, which would write it back.
        const int edits[] = {IDC_MUX_NAME, IDC_MUX_RPM, IDC_MUX_SENSOR_LIST, IDC_MUX_DIGITAL_LIST, IDC_MUX_LOAD};
        for (int id : edits) EXPECT_FALSE(Enabled(page, id)) << id;
        QTest::mouseDClick(page.GetDlgItem(IDC_MUX_RPM), Qt::LeftButton);
        EXPECT_EQ(page.m_pEdit, nullptr);
        page.m_Board.SetupData.RPMDivide = 9;  // an edit closing as the restore began
        page.ApplyToBoard();
        const std::string factoryName = BoardName(DefSetupdata());
        Shoot(page, "muxboard_restoring");
        ASSERT_TRUE(PumpUntil([&] {
            return page.GetDlgItemText(IDC_MUX_RPM) == "1" && page.GetDlgItemText(IDC_MUX_NAME) == factoryName;
        }));
        for (int id : edits) EXPECT_TRUE(Enabled(page, id)) << id;
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.Boards[0].Restores; }), 1u);
        EXPECT_EQ(page.m_SensorList->GetItemText(12, 3), app.Phrase(130309));  // GPS at 4/s
        EXPECT_EQ(page.m_DigitalOutList->GetItemText(0, 1), app.Phrase(150017));
        for (QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
            dlg.resize(size);
            Pump(50);
            Shoot(dlg, Format("muxboard_restored_%d", size.width()).c_str());
        }

        // One RPM edit writes the RPM divider alone: the reset stays.
        EditInPlace(page, IDC_MUX_RPM, "5");
        ASSERT_TRUE(PumpUntil([&] { return Bus([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide == 5; }); }));
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.WrittenTokens; }),
                  (std::vector<std::pair<uint8_t, uint16_t>>{{0, 0x2003}}));
        auto expected = std::make_unique<SetupData>(DefSetupdata());
        expected->RPMDivide = 5;
        EXPECT_TRUE(Bus([&](sim::MuxState& s) {
            for (uint16_t id : CMUXPCComm::BuildTokenList(nullptr)) {
                uint8_t board[128] = {}, factory[128] = {};
                TakeTokenData(s.Boards[0].Setup, id, board);
                TakeTokenData(*expected, id, factory);
                if (std::memcmp(board, factory, sizeof board) != 0) return false;
            }
            return true;
        }));

        const int german = [&] {
            for (int i = 0; i < app.m_pLang->GetLanguageCount(); ++i)
                if (app.m_pLang->GetLanguageName(i) == "German") return i;
            return -1;
        }();
        ASSERT_GE(german, 0);
        dlg.OnLanguage(ID_LANGUAGE_FIRST + german);
        Pump(50);
        Shoot(dlg, "muxboard_restored_german");
    });
}

// The name written, then an RPM edit and, while it waits for the board, restore defaults: the
// edit goes with the settings the reset replaced. The board keeps its factory settings, the
// page shows exactly what the board holds, and the next edit writes itself alone.
TEST_F(MuxBoardPage, RestoreDefaultsStaysRestored) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    auto sameTokens = [](const SetupData& a, const SetupData& b) {
        for (uint16_t id : CMUXPCComm::BuildTokenList(nullptr)) {
            uint8_t x[128] = {}, y[128] = {};
            TakeTokenData(a, id, x);
            TakeTokenData(b, id, y);
            if (std::memcmp(x, y, sizeof x) != 0) return false;
        }
        return true;
    };
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
        EditInPlace(page, IDC_MUX_NAME, "Pre2");
        // Acknowledged: no try of it is sent again.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        ASSERT_EQ(Bus([](sim::MuxState& s) { return Utf16FieldToUtf8(s.Boards[0].Setup.DevName, 64); }), "Pre2");
        auto factory = std::make_unique<sim::MuxBoard>(Bus([](sim::MuxState& s) {
            s.WrittenTokens.clear();
            return s.Boards[0];
        }));
        sim::RestoreFactorySetup(*factory);

        // The edit waits until the reset arrives, however busy the machine: within its write hold,
        // or with its writes lost on the way.
        boards.AddFault({CMD_WRITE_TOKENS, 0, 1000000, sim::Fault::Drop, 0, CMD_RESTORE_DEFAULTS});
        EditInPlace(page, IDC_MUX_RPM, "9");
        script.AnswerMessageBox(IDYES);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(page.GetDlgItem(IDC_MUX_DEFAULTS)), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        // The link holds nothing more to write: an edit kept through the reset would be written first.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        Pump(1000);  // past the write hold and several cycles of the link
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.Boards[0].Restores; }), 1u);
        EXPECT_TRUE(Bus([](sim::MuxState& s) { return s.WrittenTokens.empty(); }));
        const auto held = std::make_unique<SetupData>(Bus([](sim::MuxState& s) { return s.Boards[0].Setup; }));
        EXPECT_TRUE(sameTokens(*held, factory->Setup));
        EXPECT_TRUE(sameTokens(page.m_Board.SetupData, *held));
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), BoardName(*held));
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "1");
        Shoot(page, "muxboard_reset_during_hold");

        const size_t requests = Bus([](sim::MuxState& s) { return s.Requests.size(); });
        EditInPlace(page, IDC_MUX_RPM, "5");
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        EXPECT_EQ(Bus([](sim::MuxState& s) { return +s.Boards[0].Setup.RPMDivide; }), 5);
        // Every write request carries the RPM divider alone (a reply that came late has the
        // same request sent again).
        const size_t writes = Bus([&](sim::MuxState& s) {
            return static_cast<size_t>(std::count_if(s.Requests.begin() + std::ptrdiff_t(requests), s.Requests.end(),
                                                     [](const sim::MuxRequest& r) { return r.Cmd == CMD_WRITE_TOKENS; }));
        });
        EXPECT_GE(writes, 1u);
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.WrittenTokens; }),
                  (std::vector<std::pair<uint8_t, uint16_t>>(writes, {0, 0x2003})));
    });
}

// A question whose yes acts on the board shown: through a gap of that board it stays and its
// yes acts; with another board in its place it ends unanswered, the status bar says so, and the
// yes given after does nothing.
TEST_F(MuxBoardPage, AQuestionEndsWhenAnotherBoardTakesThePlaceOfTheOneItAsksAbout) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    struct Case {
        const char* name;
        int button, textPhrase, namePhrase;
        bool another;  // another board comes back, not the same
    };
    const Case cases[] = {
        {"restore defaults, the same board back", IDC_MUX_DEFAULTS, 130061, 130060, false},
        {"restore defaults, another board", IDC_MUX_DEFAULTS, 130061, 130060, true},
        {"update, another board", IDC_MUX_UPDATE, 130071, 130070, true},
    };
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        // Every notice counts as read by the time the user clicks it.
        uint64_t now = 0;
        dlg.m_NoticeClock = [&] { return now += 3600000; };
        uint64_t serial = 0x5000;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && WritesDone(page, 0); }));
            const sim::MuxBoard before = Bus([](sim::MuxState& s) { return s.Boards[0]; });
            const uint64_t comesBack = c.another ? ++serial : uint64_t(before.Production.Serial);
            script.AnswerMessageBox([&] {
                Bus([](sim::MuxState& s) { s.BoardCount = 0; });
                EXPECT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
                Bus([&](sim::MuxState& s) {
                    s.Boards[0].Production.Serial = comesBack;
                    s.BoardCount = 2;
                });
                EXPECT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && page.m_Board.ProductionData.Serial == comesBack; }));
                return IDYES;
            });
            page.Command(uint32_t(c.button));
            ASSERT_FALSE(script.messageBoxes.empty());
            EXPECT_EQ(script.messageBoxes.back().text, app.Phrase(c.textPhrase));
            EXPECT_EQ(script.messageBoxes.back().answer, c.another ? IDENDED : IDYES);
            if (c.another) {
                EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), Format(app.Phrase(50060), app.Phrase(c.namePhrase)));
            }
            if (c.another) Pump(300);
            else EXPECT_TRUE(PumpUntil([&] { return Bus([](sim::MuxState& s) { return s.Boards[0].Restores; }) > before.Restores; }));
            const sim::MuxBoard after = Bus([](sim::MuxState& s) { return s.Boards[0]; });
            EXPECT_EQ(after.Restores, before.Restores + (c.another ? 0u : 1u));
            EXPECT_EQ(after.Updates, before.Updates);
            // The notice read and ended, so that the next case's shows.
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        }
    });
}

// Yes given while the board asked about is away: nothing is sent, the board back shows what it
// held, and the status bar says why. Given after the same board is back, as when it never
// left, yes acts.
TEST_F(MuxBoardPage, AYesWhoseBoardIsAwaySendsNothingAndSaysSo) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    enum class At { Gone, There, GoneAndBack };
    struct Case {
        const char* name;
        int button, namePhrase;
        uint16_t cmd;  // what its yes sends
        At at;
    };
    const Case cases[] = {
        {"restore defaults, gone", IDC_MUX_DEFAULTS, 130060, CMD_RESTORE_DEFAULTS, At::Gone},
        {"restore defaults, there", IDC_MUX_DEFAULTS, 130060, CMD_RESTORE_DEFAULTS, At::There},
        {"restore defaults, gone and back", IDC_MUX_DEFAULTS, 130060, CMD_RESTORE_DEFAULTS, At::GoneAndBack},
        {"update, gone", IDC_MUX_UPDATE, 130070, CMD_UPDATE, At::Gone},
        {"update, there", IDC_MUX_UPDATE, 130070, CMD_UPDATE, At::There},
        {"update, gone and back", IDC_MUX_UPDATE, 130070, CMD_UPDATE, At::GoneAndBack},
    };
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        // Every notice counts as read by the time the user clicks it.
        uint64_t now = 0;
        dlg.m_NoticeClock = [&] { return now += 3600000; };
        const auto away = [&] {
            Bus([](sim::MuxState& s) { s.BoardCount = 0; });
            EXPECT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
        };
        const auto back = [&] {
            Bus([](sim::MuxState& s) { s.BoardCount = 2; });
            EXPECT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && WritesDone(page, 0); }));
        };
        const auto sent = [&](size_t from, uint16_t cmd) {
            return Bus([&](sim::MuxState& s) {
                return std::count_if(s.Requests.begin() + std::ptrdiff_t(from), s.Requests.end(),
                                     [&](const sim::MuxRequest& r) { return r.Cmd == cmd && r.Board == 0; });
            });
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && WritesDone(page, 0); }));
            const size_t before = Bus([](sim::MuxState& s) { return s.Requests.size(); });
            script.AnswerMessageBox([&] {
                if (c.at != At::There) away();
                if (c.at == At::GoneAndBack) back();
                return IDYES;
            });
            page.Command(uint32_t(c.button));
            ASSERT_FALSE(script.messageBoxes.empty());
            EXPECT_EQ(script.messageBoxes.back().answer, IDYES);
            if (c.at == At::Gone) {
                EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), Format(app.Phrase(56202), app.Phrase(c.namePhrase)));
                back();
                EXPECT_EQ(sent(before, c.cmd), 0);
                const uint16_t held = Bus([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide; });
                EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), std::to_string(held));
            } else {
                EXPECT_TRUE(PumpUntil([&] { return sent(before, c.cmd) == 1; }));
            }
            // The notice read and ended, so that the next case's shows.
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        }
    });
}

// The notice that nothing was done because the board is away ends once that board is back,
// with no key or click and however long its hold would last.
TEST_F(MuxBoardPage, ANoticeThatTheBoardIsAwayEndsWhenItIsBack) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    const std::pair<int, int> questions[] = {{IDC_MUX_DEFAULTS, 130060}, {IDC_MUX_UPDATE, 130070}};
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        dlg.m_NoticeClock = [] { return uint64_t(1000000); };  // no hold ends by time
        const auto pane = [&] { return dlg.StatusBar()->GetPaneText(1); };
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(*page.m_Comm.GetBoardData(1)); }));
        page.m_Tabs->Bar()->setCurrentIndex(1);
        ASSERT_EQ(page.m_nBoard, 1u);
        for (const auto& [button, namePhrase] : questions) {
            SCOPED_TRACE(button);
            ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && WritesDone(page, 1); }));
            script.AnswerMessageBox([&] {
                Bus([](sim::MuxState& s) { s.BoardCount = 1; });
                EXPECT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
                return IDYES;
            });
            page.Command(uint32_t(button));
            const std::string notice = Format(app.Phrase(56202), app.Phrase(namePhrase));
            ASSERT_EQ(pane(), notice);
            Bus([](sim::MuxState& s) { s.BoardCount = 2; });
            EXPECT_TRUE(PumpUntil([&] { return pane() != notice; })) << pane();
            EXPECT_FALSE(dlg.m_ErrorPane.Holding());
        }
    });
}

// A board that goes away while an edit waits for it: the user is told that the edit is not
// written, and the board, back again, keeps what it held and the page shows it.
TEST_F(MuxBoardPage, AnEditWaitingForABoardThatGoesAwayIsDroppedAndTheUserTold) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
        // The boards go as the write arrives, before they carry it out, however busy the machine.
        boards.AddFault({CMD_WRITE_TOKENS, 0, 1, sim::Fault::Vanish});
        EditInPlace(page, IDC_MUX_RPM, "9");
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
        EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), Format(app.Phrase(130062), 1));
        Shoot(dlg, "muxboard_edit_not_written");
        ASSERT_TRUE(boards.Plug());
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        // The link holds nothing more to write: a kept edit would be written first.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        Pump(800);
        EXPECT_TRUE(Bus([](sim::MuxState& s) { return s.WrittenTokens.empty(); }));
        EXPECT_EQ(Bus([](sim::MuxState& s) { return +s.Boards[0].Setup.RPMDivide; }), 2);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "2");
    });
}

// A board that goes while its file is saved to a slow pipe: the page looks at it only once the
// save has ended (nothing of the save's closes meanwhile), and then shows it gone. The file
// goes out whole, as to a plain file.
TEST_F(MuxBoardPage, ABoardThatGoesDuringASaveIsLookedAtOnceItHasEnded) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board) && WritesDone(page, 0); }));
        const std::string plain = (folder.dir / "board.mux").string();
        script.AnswerFileName(plain);
        page.OnSave();
        ASSERT_TRUE(fs::exists(plain));

        SlowPipe pipe(folder.dir / "slow.mux");
        pipe.Fill();
        bool went = false, shownMeanwhile = false, waitShown = false;
        std::string paneMeanwhile = "?";
        // The pipe full of another's bytes until the fourth step: the wait shows from the third.
        DrivenWait wait([&](const std::string&, int step) {
            if (step == 4) {
                waitShown = wait.Shown() != nullptr;
                Bus([](sim::MuxState& s) { s.BoardCount = 0; });
                went = PumpUntil([&] { return page.m_Comm.GetBoardData(0)->Status == BOARD_ABSENT; });
                Pump(50);
                shownMeanwhile = BoardEditable(page.m_Board) && page.GetDlgItem(IDC_MUX_SAVE)->isEnabled();
                paneMeanwhile = dlg.StatusBar()->GetPaneText(1);
                pipe.TakeAll();
            }
        });
        const std::string before = dlg.StatusBar()->GetPaneText(1);
        script.AnswerFileName(pipe.path);
        page.OnSave();
        pipe.TakeAll();
        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(went);
        EXPECT_TRUE(shownMeanwhile);
        EXPECT_EQ(paneMeanwhile, before);
        EXPECT_TRUE(script.messageBoxes.empty()) << script.messageBoxes.back().text;
        std::ifstream saved(plain, std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(pipe.Written() == file) << pipe.Written().size() << " of " << file.size();
        EXPECT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT && !page.GetDlgItem(IDC_MUX_SAVE)->isEnabled(); }));
    });
}

// Load and Save are offered while the board is there; a file chosen as the board went away is
// not loaded, and the user is told so.
TEST_F(MuxBoardPage, FilesGoToABoardThatIsThere) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        EXPECT_TRUE(Enabled(page, IDC_MUX_LOAD));
        EXPECT_TRUE(Enabled(page, IDC_MUX_SAVE));
        const std::string file = (folder.dir / "board.mux").string();
        script.AnswerFileName(file);
        page.OnSave();
        ASSERT_TRUE(fs::exists(file));
        // A failed save says so and keeps the board's file, which the next save offers.
        std::ofstream(folder.dir / "notafolder") << "a file where a folder should be";
        const std::string failing = (folder.dir / "notafolder" / "board.mux").string();
        const size_t boxes = script.messageBoxes.size();
        script.AnswerFileName(failing);
        page.OnSave();
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
        EXPECT_NE(script.messageBoxes.back().text.find(failing), std::string::npos) << script.messageBoxes.back().text;
        EXPECT_EQ(page.m_strFileName, file);
        script.AnswerFileName(std::nullopt);
        page.OnSave();
        EXPECT_EQ(script.fileDialogs.back().initialPath, file);
        Bus([](sim::MuxState& s) { s.Boards[0].Setup.RPMDivide = 7; });

        boards.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
        EXPECT_FALSE(Enabled(page, IDC_MUX_LOAD));
        EXPECT_FALSE(Enabled(page, IDC_MUX_SAVE));
        const size_t shown = script.messageBoxes.size();
        script.AnswerFileName(file);
        page.OnLoad();  // as when the board goes while the file dialog is open
        ASSERT_EQ(script.messageBoxes.size(), shown + 1);
        EXPECT_EQ(script.messageBoxes.back().text, Format(app.Phrase(130084), 1));

        Bus([](sim::MuxState& s) { s.WrittenTokens.clear(); });
        ASSERT_TRUE(boards.Plug());
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        Pump(800);  // past the write hold
        EXPECT_TRUE(Bus([](sim::MuxState& s) { return s.WrittenTokens.empty(); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "7");
    });
}

// An open name editor survives the serial that a later read brings, the write of another edit
// and a read of the board.
TEST_F(MuxBoardPage, AnOpenEditorSurvivesWritesAndReads) {
    sim::MuxDevice boards(folder.muxPort, bus);
    // The serial is read only once the editor is open.
    boards.AddFault({CMD_GET_PRODUCTION_DATA, 0, 1000000, sim::Fault::Drop});
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_SERIAL), "");
        QTest::mouseDClick(page.GetDlgItem(IDC_MUX_NAME), Qt::LeftButton);
        CEditNew* editor = page.m_pEdit;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "Glider 9");
        boards.ClearFaults();
        const std::string serial =
            std::to_string(Bus([](sim::MuxState& s) { return int64_t(s.Boards[0].Production.Serial); }));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_MUX_SERIAL) == serial; }));
        ASSERT_EQ(page.m_pEdit, editor);

        page.m_Board.SetupData.RPMDivide = 9;
        page.ApplyToBoard();
        ASSERT_TRUE(PumpUntil([&] { return Bus([](sim::MuxState& s) { return s.Boards[0].Setup.RPMDivide == 9; }); }));
        ASSERT_TRUE(PumpUntil([&] { return page.m_Comm.GetBoardData(0)->Status == BOARD_READY; }));
        const uint32_t reads = page.m_Board.ReadCount;
        page.m_Comm.RequestRead(0, MUXBLOCK_VERSION);
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.ReadCount != reads; }));
        Pump(50);
        ASSERT_EQ(page.m_pEdit, editor);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->text(), "Glider 9");

        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] {
            return Bus([](sim::MuxState& s) { return Utf16FieldToUtf8(s.Boards[0].Setup.DevName, 64) == "Glider 9"; });
        }));
        EXPECT_EQ(Bus([](sim::MuxState& s) { return +s.Boards[0].Setup.RPMDivide; }), 9);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), "Glider 9");
    });
}

// A read of the board that completes while the user has a list combo open leaves the combo
// open; the choice made in it is written on what was read, and the page then shows the board.
TEST_F(MuxBoardPage, AnOpenListComboSurvivesAReadAndItsChoiceGoesOnWhatWasRead) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg&, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_READY; }));
        CXListCtrl* sensors = page.m_SensorList;
        // Opens the rate combo of the first sensor; the board's RPM divider changes behind the
        // page and the board is read again.
        auto openAndRead = [&](uint16_t rpm) -> QComboBox* {
            QTest::mouseClick(sensors->viewport(), Qt::LeftButton, {},
                              sensors->visualRect(sensors->model()->index(0, 3)).center());
            Pump(20);
            auto* combo = qobject_cast<QComboBox*>(sensors->OpenEditor());
            if (!combo) return nullptr;
            Bus([&](sim::MuxState& s) {
                s.Boards[0].Setup.RPMDivide = rpm;
                s.WrittenTokens.clear();
            });
            const uint32_t reads = page.m_Comm.GetBoardData(0)->ReadCount;
            page.m_Comm.RequestRead(0, MUXBLOCK_SETUP);
            EXPECT_TRUE(PumpUntil([&] {
                const MuxBoardRecord* link = page.m_Comm.GetBoardData(0);
                return link->ReadCount != reads && link->Status == BOARD_READY;
            }));
            Pump(50);
            return combo;
        };

        QComboBox* combo = openAndRead(7);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(sensors->OpenEditor(), combo);
        const std::string chosen = combo->itemText(3).toStdString();
        combo->hidePopup();
        Shoot(page, "muxboard_combo_through_read");
        combo->setCurrentIndex(3);
        emit combo->activated(3);
        ASSERT_TRUE(PumpUntil([&] {
            return Bus([](sim::MuxState& s) { return s.Boards[0].Setup.MuxSensorList.Entry[0].Option == 0x02; });
        }));
        // Every write of the choice acknowledged, and the page told so.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0) && page.m_Board.Status == BOARD_READY; }));
        Pump(100);
        // The write carried the choice alone: the divider read meanwhile stays.
        EXPECT_EQ(Bus([](sim::MuxState& s) { return s.WrittenTokens.size(); }), 1u);
        EXPECT_EQ(Bus([](sim::MuxState& s) { return +s.Boards[0].Setup.RPMDivide; }), 7);
        EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), "7");
        EXPECT_EQ(sensors->GetItemText(0, 3), chosen);
        Shoot(page, "muxboard_choice_on_read");

        // Closed without a choice, the combo gives way to what was read, and nothing is written.
        combo = openAndRead(8);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(sensors->OpenEditor(), combo);
        combo->hidePopup();
        QTest::keyClick(combo, Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_MUX_RPM) == "8"; }));
        EXPECT_EQ(sensors->OpenEditor(), nullptr);
        EXPECT_EQ(sensors->GetItemText(0, 3), chosen);
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0); }));
        Pump(100);
        EXPECT_TRUE(Bus([](sim::MuxState& s) { return s.WrittenTokens.empty(); }));
    });
}

// Live values and a board with fewer rows: the sensor list's columns follow what it shows and
// fill it, without waiting for an edit to refit them. The GPS position takes the language's
// decimal separator.
TEST_F(MuxBoardPage, ColumnsFollowLiveValuesAndEveryBoard) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
        ASSERT_TRUE(PumpUntil([&] { return ReadWhole(*page.m_Comm.GetBoardData(1)); }));
        CXListCtrl* sensors = page.m_SensorList;
        auto columnsWidth = [&] {
            int sum = 0;
            for (int c = 0; c < sensors->GetColumnCount(); ++c) sum += sensors->GetColumnWidth(c);
            return sum;
        };
        for (const char* language : {"en", "de"}) {
            dlg.Command(std::string(language) == "en" ? ID_LANGUAGE_FIRST + 1 : ID_LANGUAGE_FIRST);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
                dlg.resize(size);
                // The sensor board shown without values; its position arrives while it is shown.
                app.ForgetValues(~0u);
                page.m_Tabs->Bar()->setCurrentIndex(0);
                Pump(30);
                ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
                ASSERT_EQ(sensors->GetItemCount(), 13);
                ASSERT_EQ(sensors->GetItemText(12, 4), "");
                const std::vector<uint8_t> list =
                    sim::BoardValueList(0, {sim::PositionValue(0xEB0C, {288822720, -705451920, true, 666, 25234, 27000})});
                ASSERT_TRUE(PumpUntil([&] {
                    boards.SendFrame(ASYNC_MEASVALUES, 0, list.data(), list.size());  // as the board goes on sending
                    Pump(20);
                    return !sensors->GetItemText(12, 4).empty();
                }));
                Pump(30);
                std::vector<readwhole::Finding> cut;
                readwhole::CheckCells(sensors, cut, "sensor list");
                EXPECT_TRUE(cut.empty()) << readwhole::Report(cut);
                const std::string position = sensors->GetItemText(12, 4);
                EXPECT_EQ(position.rfind(std::string("48") + UiDecimalSeparator() + "13712", 0), 0u) << position;
                EXPECT_NE(position.find(UiDecimalSeparator() == ',' ? "; " : ", "), std::string::npos) << position;
                Shoot(dlg, (std::string("muxboard_gps_") + language + "_" + std::to_string(size.width())).c_str());

                // The cell monitor's four rows need no scroll bar: the columns fill the list.
                page.m_Tabs->Bar()->setCurrentIndex(1);
                Pump(30);
                ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
                ASSERT_EQ(sensors->GetItemCount(), 4);
                EXPECT_FALSE(sensors->verticalScrollBar()->isVisible());
                EXPECT_EQ(columnsWidth(), sensors->viewport()->width());
                Shoot(dlg, (std::string("muxboard_switched_") + language + "_" + std::to_string(size.width())).c_str());
            }
        }
    });
}

// An edit belongs to the board it was opened on: a change of board tab, the board going away
// or a change of language cancels it, and nothing is written to the board shown afterwards.
TEST_F(MuxBoardPage, AnEditGoesToTheBoardItWasMadeOnOrNowhere) {
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] {
            return page.m_Board.Status == BOARD_READY && page.m_Comm.GetBoardData(1)->Status == BOARD_READY;
        }));
        const sim::MuxState before = Bus([](sim::MuxState& s) {
            s.WrittenTokens.clear();
            return s;
        });
        QTabBar* tabs = page.m_Tabs->Bar();
        auto clickTab = [&](int k) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(k).center());
            Pump(20);
        };
        auto pressEnter = [&] {
            if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
            Pump(20);
        };
        // Typed on the first board, the second board's tab clicked, then Enter.
        for (int id : {int(IDC_MUX_RPM), int(IDC_MUX_NAME)}) {
            SCOPED_TRACE(id);
            clickTab(0);
            ASSERT_EQ(page.m_nBoard, 0u);
            QTest::mouseDClick(page.GetDlgItem(id), Qt::LeftButton);
            QPointer<CEditNew> editor = page.m_pEdit;
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, id == IDC_MUX_RPM ? "33" : "Elsewhere");
            clickTab(1);
            ASSERT_EQ(page.m_nBoard, 1u);
            EXPECT_EQ(page.m_pEdit, nullptr);
            EXPECT_TRUE(!editor || !editor->isVisible());
            pressEnter();
            EXPECT_EQ(page.GetDlgItemText(IDC_MUX_TYPE), "MUX cell monitor");
            EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), BoardName(before.Boards[1].Setup));
            Shoot(page, id == IDC_MUX_RPM ? "muxboard_edit_left_rpm" : "muxboard_edit_left_name");
            // Back on the first board: it shows what it holds, and no editor.
            clickTab(0);
            EXPECT_EQ(page.m_pEdit, nullptr);
            EXPECT_EQ(page.GetDlgItemText(IDC_MUX_RPM), Format("%d", int(before.Boards[0].Setup.RPMDivide)));
        }
        // A value typed in the first board's list, then the second board's tab.
        clickTab(0);
        CXListCtrl* outputs = page.m_DigitalOutList;
        ASSERT_GE(outputs->GetItemCount(), 1);
        QTest::mouseClick(outputs->viewport(), Qt::LeftButton, {}, outputs->visualRect(outputs->model()->index(0, 4)).center());
        Pump(20);
        auto* cell = qobject_cast<QLineEdit*>(outputs->OpenEditor());
        ASSERT_NE(cell, nullptr);
        cell->selectAll();
        QTest::keyClicks(cell, "7");
        clickTab(1);
        EXPECT_EQ(outputs->OpenEditor(), nullptr);
        pressEnter();

        // The second board's name editor, and the board goes away; then a language change.
        QTest::mouseDClick(page.GetDlgItem(IDC_MUX_NAME), Qt::LeftButton);
        ASSERT_NE(page.m_pEdit, nullptr);
        QTest::keyClicks(page.m_pEdit, "Gone");
        Bus([](sim::MuxState& s) { s.BoardCount = 1; });
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_ABSENT; }));
        EXPECT_EQ(page.m_pEdit, nullptr);
        pressEnter();
        Bus([](sim::MuxState& s) { s.BoardCount = 2; });
        ASSERT_TRUE(PumpUntil([&] { return BoardEditable(page.m_Board); }));
        QTest::mouseDClick(page.GetDlgItem(IDC_MUX_NAME), Qt::LeftButton);
        ASSERT_NE(page.m_pEdit, nullptr);
        QTest::keyClicks(page.m_pEdit, "Translated");
        dlg.OnLanguage(ID_LANGUAGE_FIRST + (app.m_pLang->GetLanguage() == 0 ? 1 : 0));
        Pump(20);
        EXPECT_EQ(page.m_pEdit, nullptr);
        pressEnter();

        // The link holds nothing to write for either board, and is past the write hold: no board
        // received anything.
        ASSERT_TRUE(PumpUntil([&] { return WritesDone(page, 0) && WritesDone(page, 1); }));
        Pump(1000);
        EXPECT_TRUE(Bus([](sim::MuxState& s) { return s.WrittenTokens; }).empty());
        Bus([&](sim::MuxState& s) {
            for (int b = 0; b < 2; ++b) {
                EXPECT_EQ(std::memcmp(&s.Boards[b].Setup, &before.Boards[b].Setup, sizeof(SetupData)), 0) << b;
            }
        });
    });
}

// The longest values the boards send, in both languages at both sizes: the sensor list never
// scrolls sideways, every value of one field shows whole with its unit, and a value of several
// fields (a GPS position, a cell list) that does not fit is cut with its whole text in its
// tooltip. The same holds once a row is set to "not logged". A name of 63 characters is cut
// with the whole name in its tooltip.
TEST_F(MuxBoardPage, TheLongestValuesReadWholeAndTheListNeverScrollsSideways) {
    const std::string longName(63, 'W');
    Bus([&](sim::MuxState& s) {
        SetupData& setup = s.Boards[0].Setup;
        setup.MuxSensorList.Entry[5].MeasId = 0x6305;  // sensor port B counts revolutions
        setup.ValueOption_6305 = 0x07;
        char16_t name[64] = {};
        for (size_t i = 0; i < longName.size(); ++i) name[i] = static_cast<char16_t>(longName[i]);
        std::memcpy(setup.DevName, name, sizeof name);
    });
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    // 14 cells of 40.95 V each. Of the other values, each is the largest its type holds (all
    // ones means "no value"), the position as far from the equator and the meridian as it goes.
    std::vector<uint8_t> cells(24, 0xFF);
    cells[0] = 14;
    const std::vector<uint8_t> sensorValues = sim::BoardValueList(
        0, {sim::Value(0x5003, 65534), sim::Value(0x5103, 65534), sim::Value(0x5203, 65534),
            sim::Value(0x5303, 65534), sim::Value(0x5403, 65534), sim::Value(0x6305, 4294967294LL),
            sim::Value(0x6403, 65534), sim::Value(0x6C03, 65534), sim::Value(0x7403, 65534),
            sim::Value(0x7C01, 1), sim::Value(0x7D01, 7), sim::Value(0x7E02, -32767),
            sim::PositionValue(0xEB0C, {-539999994, -1079999994, true, 0x7FFF, -32768, 65535})});
    const std::vector<uint8_t> cellValues = sim::BoardValueList(
        1, {sim::Value(0x5003, 65534), sim::RawValue(0x7909, cells), sim::RawValue(0x7A09, cells),
            sim::RawValue(0x7B09, cells)});
    Run([&](CVorlantaDlg& dlg, CMUXBoardDialog& page) {
        ASSERT_TRUE(PumpUntil([&] {
            return BoardEditable(page.m_Board) && page.m_Comm.GetBoardData(1)->Status == BOARD_READY;
        }));
        CXListCtrl* sensors = page.m_SensorList;
        auto* nameLabel = page.Item<NotifyLabel>(IDC_MUX_NAME);
        // What the list shows: no sideways scrolling, every heading whole, and every cell whole
        // or, for a value of several fields, cut with its whole text in its tooltip.
        auto readsWhole = [&](const std::vector<int>& mayBeCut) {
            int sum = 0;
            for (int c = 0; c < sensors->GetColumnCount(); ++c) sum += sensors->GetColumnWidth(c);
            EXPECT_LE(sum, sensors->viewport()->width());
            EXPECT_EQ(sensors->horizontalScrollBar()->maximum(), 0);
            std::vector<readwhole::Finding> cut;
            readwhole::CheckHeader(sensors->horizontalHeader(), sensors, cut, "sensor list");
            readwhole::CheckCells(sensors, cut, "sensor list");
            EXPECT_TRUE(cut.empty()) << readwhole::Report(cut);
            for (int r = 0; r < sensors->GetItemCount(); ++r) {
                const bool allowed = std::find(mayBeCut.begin(), mayBeCut.end(), r) != mayBeCut.end();
                const QString tip = sensors->item(r, 4) ? sensors->item(r, 4)->toolTip() : QString();
                if (!tip.isEmpty()) {
                    EXPECT_TRUE(allowed) << r;
                    EXPECT_EQ(tip.toStdString(), sensors->GetItemText(r, 4)) << r;
                }
            }
        };
        auto sendUntilShown = [&](uint8_t board, const std::vector<uint8_t>& values, int row) {
            return PumpUntil([&] {
                boards.SendFrame(ASYNC_MEASVALUES, board, values.data(), values.size());  // as a board goes on sending
                Pump(20);
                return !sensors->GetItemText(row, 4).empty();
            });
        };
        for (const char* language : {"en", "de"}) {
            dlg.Command(std::string(language) == "en" ? ID_LANGUAGE_FIRST + 1 : ID_LANGUAGE_FIRST);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                const std::string at = std::string(language) + "_" + std::to_string(size.width());
                SCOPED_TRACE(at);
                dlg.resize(size);
                page.m_Tabs->Bar()->setCurrentIndex(0);
                Pump(30);
                // The last choice's write may run as the tab is shown: the lists come once it ends.
                ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
                ASSERT_EQ(sensors->GetItemCount(), 13);
                ASSERT_TRUE(sendUntilShown(0, sensorValues, 12));
                Pump(250);  // past the live column's pause, so that every value is shown
                EXPECT_EQ(sensors->GetItemText(5, 4), "4294967294 " + app.Phrase(150006).substr(5));
                EXPECT_EQ(sensors->GetItemText(3, 4), "65534 mAh");
                readsWhole({12});
                // The name: cut in its middle, whole in its tooltip.
                EXPECT_EQ(page.GetDlgItemText(IDC_MUX_NAME), longName);
                EXPECT_EQ(nameLabel->toolTip().toStdString(), longName);
                EXPECT_TRUE(nameLabel->ShownText().contains(QChar(0x2026))) << nameLabel->ShownText().toStdString();
                EXPECT_NE(nameLabel->ShownText(), nameLabel->text());
                Shoot(dlg, ("muxboard_longest_" + at).c_str());
                sensors->scrollToBottom();
                Pump(20);
                Shoot(dlg, ("muxboard_longest_gps_" + at).c_str());

                // A rate set to "not logged": its name is the widest in its column.
                Choose(sensors, 0, 3, 0);
                ASSERT_EQ(sensors->GetItemText(0, 3), app.Phrase(130300));
                Pump(250);
                ASSERT_TRUE(sendUntilShown(0, sensorValues, 12));
                Pump(250);
                readsWhole({12});
                sensors->scrollToBottom();
                Pump(20);
                Shoot(dlg, ("muxboard_notlogged_" + at).c_str());
                Choose(sensors, 0, 3, 1);  // 50/s again
                ASSERT_EQ(sensors->GetItemText(0, 3), app.Phrase(130305));

                // The cell monitor's lists of 14 cells.
                page.m_Tabs->Bar()->setCurrentIndex(1);
                Pump(30);
                ASSERT_TRUE(PumpUntil([&] { return ReadWhole(page.m_Board); }));
                ASSERT_EQ(sensors->GetItemCount(), 4);
                ASSERT_TRUE(sendUntilShown(1, cellValues, 3));
                Pump(250);
                readsWhole({1, 2, 3});
                Shoot(dlg, ("muxboard_cells_" + at).c_str());
            }
        }
    });
}
