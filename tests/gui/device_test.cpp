// The program with the simulated devices, offscreen: it connects, reads both devices, saves
// and opens a model, and reconciles the model with the receiver when it comes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "app/connectfiledlg.h"
#include "app/menuresources.h"
#include "app/othermodel.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "pages/device/devicepages.h"
#include "pages/device/monitordlg.h"
#include "pages/device/rxdialog.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/lineedit.h"
#include "pages/servo/servocopydialog.h"
#include "pages/servo/servocurvedialog.h"
#include "platform/gui/xlistctrl.h"
#include "pages/servo/servomatrixdialog.h"
#include "pages/servo/servovoltage.h"
#include "pages/servo/sumservoconfig.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/tabctrl.h"
#include "platform/utf.h"
#include "platform/systemerror.h"
#include "platform/profile.h"
#include "platform/typednumber.h"
#include "setup/defaultsetup.h"
#include "setup/modelfile.h"
#include "setup/newmodeldlg.h"
#include "setup/tokens.h"
#include "setup/tokentable.h"
#include "programtest.h"
#include "statuspanes.h"
#include "readwhole.h"
#include "shiptestutil.h"
#include "slowpipe.h"
#include "simdevice.h"
#include "simmux.h"
#include "simrecords.h"
#include "simrfrecords.h"

namespace fs = std::filesystem;

namespace {

LinkTiming FastTiming() { return sim::FastLinkTiming(); }

sim::State SimState() { return sim::FreshKnownDevices(); }

class DeviceTest : public programtest::ProgramTest {
protected:
    DeviceTest() : ProgramTest("vorlanta_gui", FastTiming()) {}
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(device.Plug());
    }
    void Run(const std::function<void(CVorlantaDlg&)>& inspect) { RunProgram(inspect); }

    // The USB interface tells which devices it reaches.
    void SendSystemInfo(bool tx, bool rx) {
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(tx, rx), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
    }
    // Connects and reads both devices, and waits until the receiver holds what the program does.
    void ConnectBoth() {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        ASSERT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
    }
    SetupData DeviceRxSetup() {
        return device.With([](sim::State& s) { return s.Rx.Setup; });
    }
    bool ReceiverHolds(const SetupData& image) {
        const HardwareInfo hw = device.With([](sim::State& s) { return s.Rx.Hardware; });
        return CompareSetupImages(hw, image, DeviceRxSetup(), SetupRole::Receiver);
    }
    std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    sim::Device device{folder.port, SimState()};
};

}  // namespace

TEST_F(DeviceTest, ConnectsReadsAndReconcilesAModelWithTheReceiver) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        // Connect and read both devices: without a model their data is taken as it is.
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        ASSERT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData); }));
        ASSERT_NE(app.m_pRxType, nullptr);
        EXPECT_EQ(app.m_pRxType->Name, "TARVO R12 gyro");
        EXPECT_EQ(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CConnectFileDialog"), 0);

        // Save: the description is the receiver page's text.
        dlg.m_RxPage.SetDlgItemText(IDC_RX_COMMENT, "Glider\nwing 2");
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        EXPECT_EQ(app.m_bModelOpen, 1);
        EXPECT_EQ(app.m_strDescription, "Glider\nwing 2");
        // The line break as its codes, so that the description keeps to its line.
        EXPECT_NE(FileText(modelPath).find("Description: 476C696465720D0A77696E672032\r\n"), std::string::npos);
        const SetupData saved = app.m_RxSetupData;

        // The receiver is changed elsewhere; the model is opened again while it is connected.
        device.With([](sim::State& s) { return s.Rx.Setup.FailSafeTimeout = 900; });
        script.AnswerMessageBox(IDOK);  // the model's settings are to replace the device's
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_OPEN);
        ASSERT_EQ(app.m_bModelOpen, 1);
        EXPECT_EQ(app.m_bModified, 0);
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_COMMENT), "Glider\nwing 2");
        // Saved again as the page shows it, the file is the same.
        const std::string file = FileText(modelPath);
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        EXPECT_EQ(FileText(modelPath), file);

        // The receiver leaves; the model is edited meanwhile; the receiver comes back.
        SendSystemInfo(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        app.m_RxSetupData.DevName[0] = u'M';
        app.OnRxSetupChanged();
        ASSERT_EQ(app.m_bModified, 1);

        // "Save, then take": the save is cancelled, so the choice comes again; "keep the model".
        std::vector<std::string> texts;
        bool saveEnabled = false;
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CConnectFileDialog&>(d);
            texts = {dialog.GetWindowText(), dialog.GetDlgItemText(IDC_CONNECTFILE_TEXT),
                     dialog.GetDlgItemText(IDC_CONNECTFILE_TAKE_DEVICE), dialog.GetDlgItemText(IDC_CONNECTFILE_KEEP_MODEL),
                     dialog.GetDlgItemText(IDC_CONNECTFILE_SAVE_THEN_TAKE)};
            saveEnabled = dialog.GetDlgItem(IDC_CONNECTFILE_SAVE_THEN_TAKE)->isEnabled();
            dialog.Command(IDCANCEL);  // Escape does nothing
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_EQ(dialog.Choice(), -1);
            dialog.Command(IDC_CONNECTFILE_SAVE_THEN_TAKE);
            return IDCANCEL;
        });
        script.AnswerFileName(std::nullopt);
        script.AnswerModal([&](QDialog& d) {
            static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
            return IDCANCEL;
        });
        const size_t fileDialogs = script.fileDialogs.size();
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));

        EXPECT_EQ(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CConnectFileDialog"), 2);
        ASSERT_EQ(script.fileDialogs.size(), fileDialogs + 1);
        EXPECT_TRUE(script.fileDialogs.back().save);
        const int64_t serial = device.With([](sim::State& s) { return +s.Rx.Production.Serial; });
        EXPECT_EQ(texts, (std::vector<std::string>{app.Phrase(1002), ConnectFileQuestion(app, serial), app.Phrase(20121),
                                                   app.Phrase(20122), app.Phrase(20123)}));
        EXPECT_NE(texts[1].find(Format("%I64d", serial)), std::string::npos);
        EXPECT_TRUE(saveEnabled);
        // The model stays, with its edit, and goes to the receiver.
        EXPECT_EQ(+app.m_RxSetupData.DevName[0], +u'M');
        EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, +saved.FailSafeTimeout);
        EXPECT_EQ(app.m_bModified, 1);
        EXPECT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData); }));
    });
}

// Another receiver switched on in place of the one the connect-file question is about: the
// question ends unanswered, and a button pressed in it afterwards goes nowhere; the new
// receiver is asked about once it is read, and only that answer reaches it. Kept on it, the
// model's settings go to the new receiver, which keeps its own serial, shown on its page.
TEST_F(DeviceTest, TheConnectFileQuestionEndsWhenItsReceiverIsReplaced) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        SendSystemInfo(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        app.m_RxSetupData.DevName[0] = u'M';
        app.OnRxSetupChanged();

        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        const int64_t oldSerial = device.With([](sim::State& s) { return +s.Rx.Production.Serial; });
        bool ended = false;
        std::vector<std::string> questions;
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CConnectFileDialog&>(d);
            questions.push_back(dialog.GetDlgItemText(IDC_CONNECTFILE_TEXT));
            d.show();
            EXPECT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
            ended = PumpUntil([&] { return !dialog.isVisible(); }, 5000);
            dialog.Command(IDC_CONNECTFILE_TAKE_DEVICE);
            return IDCANCEL;
        });
        script.AnswerModal([&](QDialog& d) {
            auto& dialog = static_cast<CConnectFileDialog&>(d);
            questions.push_back(dialog.GetDlgItemText(IDC_CONNECTFILE_TEXT));
            dialog.Command(IDC_CONNECTFILE_KEEP_MODEL);
            return IDCANCEL;
        });
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.RxSerialShown() == other.Production.Serial; }));
        EXPECT_TRUE(ended);
        EXPECT_EQ(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CConnectFileDialog"), 2);
        // The second question is told from the first by the receiver it names.
        EXPECT_EQ(questions, (std::vector<std::string>{ConnectFileQuestion(app, oldSerial),
                                                       ConnectFileQuestion(app, other.Production.Serial)}));
        EXPECT_NE(questions[1].find(Format("%I64d", +other.Production.Serial)), std::string::npos);
        EXPECT_EQ(+app.m_RxSetupData.DevName[0], +u'M');
        EXPECT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Dynamic.RxSerial; }), 0x7777);
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_SERIAL), Format("%I64d", +other.Production.Serial));
        if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS")) {
            dlg.show();
            Pump(30);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                programtest::ShowPage(dlg, dlg.m_RxPage);
                dlg.m_RxPage.Relayout();
                Pump(30);
                dlg.grab().save(QString::fromStdString(Format("%s/model_kept_on_another_receiver_%d.png", shots, size.width())));
            }
        }
    });
}

// Another receiver in place of the one a model was saved from: while the question about its
// differing settings is open, that receiver's data is not yet taken. The receiver page shows
// the model, as without a receiver, its live values greyed rather than beside the model's
// receiver serial, the title names no receiver, and a refresh of the pages meanwhile (as a
// transmitter read would make) hands nothing to it. Kept on it, the model names it by its own
// serial and shows its values.
TEST_F(DeviceTest, AReceiverAskedAboutIsNotShownBesideTheModelsReceiver) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        ConnectBoth();
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        CRxDialog& rx = dlg.m_RxPage;
        programtest::ShowPage(dlg, rx);
        const int64_t modelSerial = app.m_RxProductionData.Serial;
        auto sendLiveValues = [&] {
            const std::vector<uint8_t> list = sim::BuildValueList({sim::Value(0xFF03, 5000)});
            return device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()) &&
                   PumpUntil([&] { return app.Row(0xFF03)->Present != 0; });
        };
        bool asked = false, valuesCame = false, akkuEnabled = true, handedOver = true;
        std::string serialShown, title;
        script.AnswerModal([&](QDialog& d) {
            asked = true;
            valuesCame = sendLiveValues();
            Pump(50);
            dlg.UpdateAllPages();
            Pump(50);
            serialShown = rx.GetDlgItemText(IDC_RX_SERIAL);
            akkuEnabled = rx.GetDlgItem(IDC_RX_AKKU1)->isEnabled();
            title = dlg.windowTitle().toStdString();
            handedOver = app.m_Comm.IsRxWritePending();
            static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
            return IDCANCEL;
        });
        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
        ASSERT_TRUE(PumpUntil([&] { return asked && app.RxTaken() && app.RxSerialShown() == other.Production.Serial; }));
        EXPECT_TRUE(valuesCame);
        EXPECT_EQ(serialShown, SerialText(modelSerial));
        EXPECT_FALSE(akkuEnabled);
        EXPECT_NE(title.find("Rx: - -"), std::string::npos) << title;
        EXPECT_FALSE(handedOver);

        EXPECT_TRUE(PumpUntil([&] { return rx.GetDlgItemText(IDC_RX_SERIAL) == SerialText(other.Production.Serial); }));
        EXPECT_TRUE(sendLiveValues());
        EXPECT_TRUE(PumpUntil([&] { return rx.GetDlgItem(IDC_RX_AKKU1)->isEnabled(); }));
        EXPECT_EQ(dlg.windowTitle().toStdString().find("Rx: - -"), std::string::npos);
    });
}

// While the question about another receiver is open, nothing of that receiver stands for the
// model's: the servo monitor does not move with its positions, and the model, left unedited,
// is not marked changed (the title gains no "*") by a refresh of the pages meanwhile. Kept on
// it, the monitor follows its positions.
TEST_F(DeviceTest, AReceiverAskedAboutNeitherMovesTheMonitorNorMarksTheModel) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        device.With([](sim::State& s) { return s.Tx.Dynamic.RxSerial = s.Rx.Dynamic.RxSerial; });
        ConnectBoth();
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        ASSERT_FALSE(dlg.windowTitle().contains('*'));
        dlg.show();
        dlg.resize(1280, 800);
        CMonitorDlg& monitor = dlg.m_MonitorPage;
        programtest::ShowPage(dlg, monitor);
        Pump(50);
        ASSERT_TRUE(monitor.m_Layout.Valid);
        // The first output's cell as drawn once the receiver's positions for it have come.
        auto cellAt = [&](int position) {
            const std::vector<uint8_t> list = sim::BuildValueList({sim::RawValue(0xF50E, sim::Packed12({position}))});
            EXPECT_TRUE(device.SendFrame(sim::kRx, ASYNC_MEASVALUES, list.data(), list.size()));
            EXPECT_TRUE(PumpUntil([&] { return app.GetLiveServoValue(0) == position; }));
            return monitor.Cell(0)->grab().toImage();
        };
        bool asked = false, moved = true;
        std::string title;
        script.AnswerModal([&](QDialog& d) {
            asked = true;
            const QImage before = cellAt(-1000);
            moved = cellAt(1000) != before;
            dlg.UpdateAllPages();
            Pump(50);
            title = dlg.windowTitle().toStdString();
            static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
            return IDCANCEL;
        });
        // The transmitter's dynamic data names the receiver connected to it.
        const sim::Unit other = device.With([](sim::State& s) {
            s.Tx.Dynamic.RxSerial = 0x7777;
            return sim::OtherUnit(s.Rx, false, 0x7777);
        });
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
        ASSERT_TRUE(PumpUntil([&] { return asked && app.RxTaken(); }));
        EXPECT_FALSE(moved);
        EXPECT_EQ(title.find('*'), std::string::npos) << title;
        EXPECT_NE(title.find("Rx: - -"), std::string::npos) << title;
        // Its own positions once it is taken.
        const QImage before = cellAt(-1000);
        EXPECT_NE(cellAt(1000), before);
    });
}

// A factory reset the receiver did not confirm is told of that receiver: the message closes
// once another receiver is found in its place, before the question about it (a model open) or
// as it is taken (none); it stays while the same receiver is read again.
TEST_F(DeviceTest, TheUnconfirmedResetMessageClosesWhenAnotherReceiverComes) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        ConnectBoth();
        CRxDialog& rx = dlg.m_RxPage;
        programtest::ShowPage(dlg, rx);
        struct Case {
            const char* name;
            bool model;
            uint64_t ident;  // of the receiver found in its place, 0: the same one back
        };
        const Case cases[] = {{"the same receiver", false, 0},
                              {"another receiver, no model", false, 0x7301},
                              {"another receiver, a model", true, 0x7302}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.model) {
                script.AnswerFileName(modelPath);
                dlg.Command(ID_FILE_SAVE);
                ASSERT_EQ(app.m_bModelOpen, 1);
            }
            device.AddFault({CMD_RESTORE_DEFAULTS, 0, 1, sim::Fault::Drop});
            const uint32_t epoch = app.m_RxDeviceEpoch;
            size_t box = 0;
            bool openAtQuestion = false, openOnceRead = false, asked = false;
            if (c.model)
                script.AnswerModal([&](QDialog& d) {
                    asked = true;
                    openAtQuestion = script.messageBoxes[box].open;
                    static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
                    return IDCANCEL;
                });
            script.AnswerMessageBox(IDYES);  // reset?
            script.AnswerMessageBox([&] {
                box = script.messageBoxes.size() - 1;
                if (c.ident) {
                    const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, c.ident); });
                    EXPECT_TRUE(device.SwapUnit(false, other, c.ident, sim::Device::Swap::AtOnce));
                } else {
                    SendSystemInfo(true, true);
                }
                EXPECT_TRUE(PumpUntil([&] { return app.RxTaken(); }));
                openOnceRead = script.messageBoxes[box].open;
                return IDOK;
            });
            rx.Command(IDC_RX_DEFAULTS);
            ASSERT_GT(box, 0u);
            EXPECT_EQ(script.messageBoxes[box].text, app.Phrase(20102));
            EXPECT_EQ(asked, c.model);
            EXPECT_FALSE(openAtQuestion);
            EXPECT_EQ(openOnceRead, c.ident == 0);
            EXPECT_EQ(app.m_RxDeviceEpoch != epoch, c.ident != 0);
        }
    });
}

// A save to a slow pipe while another receiver takes the place of the connected one (at once,
// or across an unplug of the interface). The question about it does not open over the save's
// wait: it opens once the save has ended, however it ended, and a File > Save meanwhile starts
// nothing. Its "Save, then take" saves to a second pipe that takes nothing: the stop message
// shows after that wait is gone, then the question again; kept on it, the model's settings
// reach the new receiver. The first pipe's reader takes a few bytes at each step all along,
// far longer than any bound on a whole write.
enum class FirstSaveEnds { TakenWhole, ReaderStops, Cancelled };
struct SaveDuringASaveCase {
    const char* name;
    sim::Device::Swap swap;
    FirstSaveEnds ends;
};
class SaveDuringASave : public DeviceTest, public ::testing::WithParamInterface<SaveDuringASaveCase> {};

TEST_P(SaveDuringASave, WaitsForTheFirstToEnd) {
    const SaveDuringASaveCase& c = GetParam();
    const std::string modelPath = (folder.dir / "glider.kst").string();
    constexpr int kShownAt = 3;       // the wait shows from its third step (1 s)
    constexpr int kSteadyUntil = 50;  // 25 s of 400 bytes a second
    Run([&](CVorlantaDlg& dlg) {
        ConnectBoth();
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        app.m_RxSetupData.DevName[0] = u'M';
        app.OnRxSetupChanged();
        ASSERT_EQ(app.m_bModified, 1);
        const int64_t modelSerial = app.m_RxProductionData.Serial;
        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        const uint32_t epoch = app.m_Comm.DeviceEpoch(false);
        const auto questions = [&] {
            return size_t(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CConnectFileDialog"));
        };

        SlowPipe first(folder.dir / "first.kst"), second(folder.dir / "second.kst");
        bool swapped = false, askedDuringWait = true, savedDuringWait = true, shownAtStep = false;
        std::vector<bool> waitShownAtMessage;
        DrivenWait wait([&](const std::string& target, int step) {
            if (target != first.path) return;  // the second pipe's reader takes nothing
            const bool stopped = (c.ends == FirstSaveEnds::ReaderStops && step > 10) ||
                                 (c.ends == FirstSaveEnds::Cancelled && step > 10);
            if (!stopped) first.Take(step <= kSteadyUntil ? 200 : SIZE_MAX);
            if (step == kShownAt + 1) {
                shownAtStep = wait.Shown() != nullptr;
                const size_t before = questions();
                const size_t fileDialogs = script.fileDialogs.size();
                // The link hears of the new receiver; the window takes it up only after the save.
                swapped = device.SwapUnit(false, other, 0x7777, c.swap) &&
                          PumpUntil([&] { return app.m_Comm.DeviceEpoch(false) != epoch; });
                Pump(50);
                askedDuringWait = questions() != before;
                // The File menu is the window's, behind the wait: a command that reaches it
                // anyway starts no save.
                dlg.Command(ID_FILE_SAVE);
                savedDuringWait = script.fileDialogs.size() != fileDialogs;
                EXPECT_EQ(app.m_bRxConnected, 1);
                EXPECT_EQ(app.RxSerialShown(), modelSerial);
            }
            if (c.ends == FirstSaveEnds::Cancelled && step == 10) wait.ClickCancel();
        });
        for (int i = 0; i < 3; ++i)
            script.AnswerMessageBox([&] {
                waitShownAtMessage.push_back(wait.Shown() != nullptr);
                return IDOK;
            });
        script.AnswerFileName(first.path);
        script.AnswerModal([&](QDialog& d) {
            static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_SAVE_THEN_TAKE);
            return IDCANCEL;
        });
        script.AnswerFileName(second.path);
        script.AnswerModal([&](QDialog& d) {
            static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
            return IDCANCEL;
        });
        const size_t boxes = script.messageBoxes.size();
        dlg.Command(ID_FILE_SAVE);
        EXPECT_TRUE(shownAtStep);
        EXPECT_TRUE(swapped);
        EXPECT_FALSE(askedDuringWait);
        EXPECT_FALSE(savedDuringWait);
        // The first save's own outcome.
        const auto phrase = [&](int id) { return app.Phrase(id); };
        if (c.ends == FirstSaveEnds::TakenWhole) {
            EXPECT_GT(wait.steps, kSteadyUntil);
            first.TakeAll();
            EXPECT_EQ(app.m_bModified, 0);
            const std::string copy = (folder.dir / "copy.kst").string();
            ASSERT_EQ(WriteModelFile(app, copy), ModelFileStatus::Good);
            EXPECT_TRUE(first.read == FileText(copy)) << first.read.size();
            EXPECT_EQ(script.messageBoxes.size(), boxes);
            // Edited again at once, so that the question offers to save it.
            dlg.m_RxPage.SetDlgItemText(IDC_RX_COMMENT, "wing 3");
            ASSERT_EQ(app.m_bModified, 1);
        } else {
            ASSERT_EQ(script.messageBoxes.size(), boxes + 1);
            const std::string reason = SystemErrorText(c.ends == FirstSaveEnds::Cancelled ? ECANCELED : EAGAIN, phrase);
            EXPECT_NE(script.messageBoxes.back().text.find(reason), std::string::npos) << script.messageBoxes.back().text;
        }
        EXPECT_EQ(questions(), 0u);

        // The question opens now; the second save stops; the question comes back.
        ASSERT_TRUE(PumpUntil([&] { return questions() == 2u; }));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.RxSerialShown() == other.Production.Serial; }));
        const std::string stopped = SystemErrorText(EAGAIN, phrase);
        EXPECT_NE(script.messageBoxes.back().text.find(stopped), std::string::npos) << script.messageBoxes.back().text;
        EXPECT_NE(script.messageBoxes.back().text.find(second.path), std::string::npos);
        EXPECT_EQ(waitShownAtMessage, std::vector<bool>(script.messageBoxes.size() - boxes, false));
        EXPECT_EQ(wait.Shown(), nullptr);
        // Kept on it: the new receiver holds the model with its edit, and keeps its own serial.
        EXPECT_EQ(+app.m_RxSetupData.DevName[0], +u'M');
        EXPECT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Setup.DevName[0]; }), +u'M');
        EXPECT_EQ(device.With([](sim::State& s) { return +s.Rx.Dynamic.RxSerial; }), 0x7777);
        EXPECT_EQ(questions(), 2u);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDuringASave,
    ::testing::Values(SaveDuringASaveCase{"swapped_saved_whole", sim::Device::Swap::AtOnce, FirstSaveEnds::TakenWhole},
                      SaveDuringASaveCase{"swapped_reader_stops", sim::Device::Swap::AtOnce, FirstSaveEnds::ReaderStops},
                      SaveDuringASaveCase{"swapped_cancelled", sim::Device::Swap::AtOnce, FirstSaveEnds::Cancelled},
                      SaveDuringASaveCase{"unplugged_saved_whole", sim::Device::Swap::AcrossAnUnplug,
                                          FirstSaveEnds::TakenWhole}),
    [](const ::testing::TestParamInfo<SaveDuringASaveCase>& info) { return std::string(info.param.name); });

// With the receiver connected and no model, a model taken on it, agreed to: File > Open of
// another receiver's model, or File > New of the receiver's type. The model's settings replace
// the receiver's. The receiver leaving the radio link and coming back is the same receiver:
// no question (no answer would change anything), nothing more is written to it, and the
// untouched model is not marked changed (the transmitter, read again for its partner, brings
// its own serial), so that File > Open asks nothing about saving it.
class ModelTakenOnTheReceiver : public DeviceTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ModelTakenOnTheReceiver, AsksNothingWhenItComesBack) {
    const std::string modelPath = (folder.dir / "receiver_a.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        ConnectBoth();
        const ProductionData production = app.m_RxProductionData;
        script.AnswerMessageBox(IDOK);  // the model's settings are to replace the receiver's
        if (GetParam() == ID_FILE_OPEN) {
            ASSERT_TRUE(WriteOtherReceiversModel(app, modelPath));
            script.AnswerFileName(modelPath);
        } else {
            const int row = static_cast<int>(app.m_pRxType - app.m_RxTypes);
            script.AnswerModal([&, row](QDialog& d) {
                auto& dialog = static_cast<CNewModel&>(d);
                auto* rx = dialog.Item<QComboBox>(IDC_NEWMODEL_RX_TYPE);
                const int index = rx->findData(row);
                EXPECT_GE(index, 0);
                rx->setCurrentIndex(index);
                emit rx->activated(index);
                dialog.Command(IDOK);
                return IDCANCEL;  // not taken: OK ended the dialog
            });
        }
        dlg.Command(GetParam());
        ASSERT_EQ(app.m_bModelOpen, 1);
        ASSERT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        if (GetParam() == ID_FILE_OPEN) {
            EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, kOtherModelFailSafeTimeout);
        }
        const SetupData model = app.m_RxSetupData;
        auto writes = [&] {
            return device.With([](sim::State& s) {
                return std::count_if(s.Requests.begin(), s.Requests.end(), [](const sim::Request& r) {
                    return r.Dest == sim::kRx && (r.Cmd == CMD_WRITE_TOKENS || r.Cmd == CMD_SET_DYNAMIC_DATA);
                });
            });
        };
        const auto written = writes();
        ASSERT_FALSE(dlg.windowTitle().contains('*'));

        device.SetUnitPresent(false, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        device.SetUnitPresent(false, true);
        ASSERT_TRUE(PumpUntil([&] {
            return app.m_bRxConnected && !app.m_Comm.IsRxWritePending() && app.m_Comm.GetLinkState() == LINK_IDLE;
        }));
        EXPECT_EQ(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CConnectFileDialog"), 0);
        EXPECT_EQ(writes(), written);
        EXPECT_TRUE(CompareSetupImages(app.m_RxHardwareInfo, app.m_RxSetupData, model, SetupRole::Receiver));
        EXPECT_EQ(dlg.m_RxPage.GetDlgItemText(IDC_RX_SERIAL), Format("%I64d", +production.Serial));
        EXPECT_FALSE(dlg.windowTitle().contains('*')) << dlg.windowTitle().toStdString();
        const size_t boxes = script.messageBoxes.size();
        script.AnswerMessageBox(IDOK);
        script.AnswerFileName(std::nullopt);
        dlg.Command(ID_FILE_OPEN);
        ASSERT_EQ(script.messageBoxes.size(), boxes + 1);  // the one about the receiver's settings
        EXPECT_EQ(script.messageBoxes.back().text, app.Phrase(20111));
    });
}

INSTANTIATE_TEST_SUITE_P(Commands, ModelTakenOnTheReceiver, ::testing::Values(ID_FILE_OPEN, ID_FILE_NEW),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::string(info.param == ID_FILE_OPEN ? "Open" : "New");
                         });

// A receiver "TARVO R16 pro" and a transmitter "TARVO T24", neither the first row of its list,
// the receiver holding a warning voltage that no new model has.
class NewModelForTheDevices : public DeviceTest {
protected:
    void SetUp() override {
        device.With([](sim::State& s) {
            RxTypeRecord pro;
            DeviceTypeTables::ParseRxTypeOptions(&pro, "C025,16,5,11222,2,256,1,1,0123456789ABCDEF--------------,1,2");
            s.Rx.Hardware = pro.Hardware;
            s.Rx.Setup.WarningAccu = 5000;
            s.Tx.Hardware.DeviceType = 0xD020;
        });
        DeviceTest::SetUp();
    }
};

// File > New, agreed to, then Return: the dialog starts on the connected devices' types, so the
// model is made for them and their own type's defaults go to the receiver; without a device it
// starts on the first rows. A type picked on purpose is still the one made.
TEST_F(NewModelForTheDevices, ReturnMakesTheModelOfTheConnectedTypes) {
    struct Case {
        const char* name;
        bool tx, rx;          // connected
        const char* pick;     // receiver type picked on purpose, or null
        const char* shownRx;  // chosen as the dialog opens
        const char* shownTx;
        const char* madeRx;  // the model's types
        const char* madeTx;
        int servos;             // the matrix's
        uint16_t warningAccu;   // the new model's, on the receiver when connected
    };
    const Case cases[] = {
        {"both", true, true, nullptr, "TARVO R16 pro", "TARVO T24", "TARVO R16 pro", "TARVO T24", 16, 6000},
        {"both, another receiver type picked", true, true, "TARVO R6 compact", "TARVO R16 pro", "TARVO T24",
         "TARVO R6 compact", "TARVO T24", 6, 4600},
        // The receiver's own type again, though the model is of the one picked before.
        {"receiver alone", false, true, nullptr, "TARVO R16 pro", "TARVO T16", "TARVO R16 pro", "TARVO T16", 16, 6000},
        {"transmitter alone", true, false, nullptr, "TARVO R6 compact", "TARVO T24", "TARVO R6 compact", "TARVO T24", 6,
         4600},
        {"neither", false, false, nullptr, "TARVO R6 compact", "TARVO T16", "TARVO R6 compact", "TARVO T16", 6, 4600},
    };
    Run([&](CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            device.SetUnitPresent(true, c.tx);
            device.SetUnitPresent(false, c.rx);
            ASSERT_TRUE(PumpUntil([&] {
                return (app.m_bTxConnected != 0) == c.tx && (app.m_bRxConnected != 0) == c.rx;
            }));
            const size_t boxes = script.messageBoxes.size();
            if (c.tx || c.rx) script.AnswerMessageBox(IDOK);  // the devices' settings are to be replaced
            std::string shownRx, shownTx;
            bool okEnabled = false;
            script.AnswerModal([&](QDialog& d) {
                auto& dialog = static_cast<CNewModel&>(d);
                auto* rx = dialog.Item<QComboBox>(IDC_NEWMODEL_RX_TYPE);
                shownRx = rx->currentText().toStdString();
                shownTx = dialog.Item<QComboBox>(IDC_NEWMODEL_TX_TYPE)->currentText().toStdString();
                okEnabled = dialog.GetDlgItem(IDOK)->isEnabled();
                d.show();
                if (c.pick) {
                    const int index = rx->findText(c.pick);
                    rx->setCurrentIndex(index);
                    emit rx->activated(index);
                }
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&d, &enter);
                return IDCANCEL;  // not taken: Return ended the dialog
            });
            dlg.Command(ID_FILE_NEW);
            EXPECT_EQ(script.messageBoxes.size(), boxes + (c.tx || c.rx ? 1 : 0));
            EXPECT_EQ(shownRx, c.shownRx);
            EXPECT_EQ(shownTx, c.shownTx);
            EXPECT_TRUE(okEnabled);
            ASSERT_EQ(app.m_bModelOpen, 1);
            ASSERT_NE(app.m_pRxType, nullptr);
            EXPECT_EQ(app.m_pRxType->Name, c.madeRx);
            EXPECT_EQ(app.GetTxTypeName(app.m_TxHardwareInfo.DeviceType), c.madeTx);
            EXPECT_EQ(+app.m_RxSetupData.WarningAccu, c.warningAccu);
            const std::string title = dlg.windowTitle().toStdString();
            EXPECT_EQ(title.find(std::string("Rx: ") + c.madeRx) != std::string::npos, c.rx) << title;
            EXPECT_EQ(title.find(std::string("Tx: ") + c.madeTx) != std::string::npos, c.tx) << title;
            EXPECT_TRUE(dlg.m_ServoMatrixPage.IsOutputAvailable(c.servos - 1));
            EXPECT_FALSE(dlg.m_ServoMatrixPage.IsOutputAvailable(c.servos));
            if (c.rx) {
                EXPECT_TRUE(PumpUntil([&] { return DeviceRxSetup().WarningAccu == c.warningAccu; }));
            }
            EXPECT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending() && !app.m_Comm.IsTxWritePending(); }));
        }
    });
}

// A connected receiver whose type no row of the list has: the dialog chooses no receiver type,
// so Return makes no model and writes nothing; a type picked on purpose is still made.
TEST_F(NewModelForTheDevices, ReturnMakesNoModelForAReceiverOfATypeNotListed) {
    Run([&](CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        device.SetUnitPresent(true, true);
        device.SetUnitPresent(false, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_bTxConnected; }));
        ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending() && !app.m_Comm.IsTxWritePending(); }));
        for (auto& type : app.m_RxTypes)
            if (type.Hardware.DeviceType == app.m_Comm.GetRxHardwareInfo()->DeviceType) type.Valid = 0;
        for (const bool pick : {false, true}) {
            SCOPED_TRACE(pick ? "picked" : "Return alone");
            script.AnswerMessageBox(IDOK);  // the devices' settings are to be replaced
            int shown = 0;
            bool okEnabled = true;
            script.AnswerModal([&](QDialog& d) {
                auto& dialog = static_cast<CNewModel&>(d);
                auto* rx = dialog.Item<QComboBox>(IDC_NEWMODEL_RX_TYPE);
                shown = rx->currentIndex();
                okEnabled = dialog.GetDlgItem(IDOK)->isEnabled();
                d.show();
                if (pick) {
                    const int index = rx->findText("TARVO R6 compact");
                    rx->setCurrentIndex(index);
                    emit rx->activated(index);
                }
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&d, &enter);
                return IDCANCEL;  // still open without a pick: the user leaves it
            });
            dlg.Command(ID_FILE_NEW);
            EXPECT_EQ(shown, -1);
            EXPECT_FALSE(okEnabled);
            EXPECT_EQ(app.m_bModelOpen, pick ? 1 : 0);
            if (!pick) {
                // Whatever the link still writes of its own has landed: no new setup among it.
                EXPECT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
                EXPECT_EQ(+DeviceRxSetup().WarningAccu, 5000);
                EXPECT_EQ(+app.m_RxSetupData.WarningAccu, 5000);
            } else {
                ASSERT_NE(app.m_pRxType, nullptr);
                EXPECT_EQ(app.m_pRxType->Name, std::string("TARVO R6 compact"));
                EXPECT_TRUE(PumpUntil([&] { return DeviceRxSetup().WarningAccu == 4600; }));
            }
        }
    });
}

// The setup check runs at every paint of the servo matrix, on the working image also when that
// is no one's: its verdict is told only while a receiver is connected or a model is open. With
// no device, while the receiver is away, and once the model is closed with it away, the error
// pane says nothing of it, and the matrix's paints do not bring it back.
TEST_F(DeviceTest, TheSetupCheckIsToldOnlyOfASetupBeforeTheUser) {
    const std::string modelPath = (folder.dir / "glider.kst").string();
    Run([&](CVorlantaDlg& dlg) {
        const CStatusBar& bar = *dlg.StatusBar();
        dlg.resize(1100, 800);
        dlg.show();
        CServoMatrixDialog& matrix = dlg.m_ServoMatrixPage;
        // The pane after a paint of the matrix, or of the transmitter page in its place.
        auto paneAfterPaint = [&](QWidget& page) {
            programtest::ShowPage(dlg, page);
            page.repaint();
            Pump(50);
            return bar.GetPaneText(1);
        };
        const std::string checked = app.Phrase(11200);
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        EXPECT_EQ(paneAfterPaint(matrix), "");

        ConnectBoth();
        EXPECT_EQ(paneAfterPaint(matrix), checked);
        // The receiver away, with the transmitter page shown and then the matrix.
        EXPECT_EQ(paneAfterPaint(dlg.m_TxPage), checked);
        SendSystemInfo(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        EXPECT_EQ(paneAfterPaint(dlg.m_TxPage), "");
        EXPECT_EQ(paneAfterPaint(matrix), "");
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
        EXPECT_EQ(paneAfterPaint(matrix), checked);

        // A model's setup is checked with the receiver away, until the model is closed.
        script.AnswerFileName(modelPath);
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        SendSystemInfo(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        EXPECT_EQ(paneAfterPaint(dlg.m_TxPage), checked);
        EXPECT_EQ(paneAfterPaint(matrix), checked);
        dlg.Command(ID_FILE_CLOSE);
        ASSERT_EQ(app.m_bModelOpen, 0);
        EXPECT_EQ(bar.GetPaneText(1), "");
        EXPECT_EQ(paneAfterPaint(matrix), "");

        // No device left.
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
        EXPECT_EQ(paneAfterPaint(matrix), checked);
        SendSystemInfo(false, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected && !app.m_bTxConnected; }));
        EXPECT_EQ(paneAfterPaint(matrix), "");
        dlg.hide();
    });
}

// The connect-file question names its receiver, by a 10-digit serial or as telling none, and
// its text fits its place in both languages.
TEST_F(DeviceTest, TheConnectFileQuestionNamesItsReceiverAndFits) {
    Run([&](CVorlantaDlg& dlg) {
        const char* shots = std::getenv("VORLANTA_SCREENSHOTS");
        for (const uint32_t language : {ID_LANGUAGE_FIRST + 1, ID_LANGUAGE_FIRST}) {
            dlg.Command(language);
            const char* name = language == ID_LANGUAGE_FIRST ? "de" : "en";
            for (const int64_t serial : {int64_t{2004318071}, int64_t{0}}) {
                CConnectFileDialog dialog(serial);
                ASSERT_TRUE(dialog.Create(nullptr));
                dialog.show();
                Pump(30);
                const std::string text = dialog.GetDlgItemText(IDC_CONNECTFILE_TEXT);
                SCOPED_TRACE(text);
                EXPECT_EQ(text, ConnectFileQuestion(app, serial));
                EXPECT_NE(text.find(serial ? std::string("2004318071") : app.Phrase(20124)), std::string::npos);
                const auto* label = static_cast<const QLabel*>(dialog.GetDlgItem(IDC_CONNECTFILE_TEXT));
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
                if (shots)
                    dialog.grab().save(QString::fromStdString(
                        Format("%s/connectfile_%s_%s.png", shots, serial ? "serial" : "none", name)));
            }
        }
        dlg.Command(ID_LANGUAGE_FIRST + 1);
    });
}

TEST_F(DeviceTest, MuxBoardPageFollowsItsBoardsAndStoresTheirValues) {
    auto bus = std::make_shared<sim::MuxBus>(sim::DefaultMuxState(2));
    sim::MuxDevice boards(folder.muxPort, bus);
    ASSERT_TRUE(boards.Plug());
    Run([&](CVorlantaDlg& dlg) {
        CMUXBoardDialog& page = dlg.m_MuxBoardPage;
        ASSERT_TRUE(PumpUntil([&] { return page.m_Board.Status == BOARD_READY; }));
        page.UpdateSetupData();
        EXPECT_EQ(page.m_Board.Status, BOARD_READY);

        // A value list of board 1: supply voltage 4.6 V.
        uint8_t list[12] = {};
        PutU32LE(list, sizeof list);
        PutU32LE(list + 4, 1);
        PutU16LE(list + 8, 0x5013);
        PutU16LE(list + 10, 4600);
        ASSERT_TRUE(boards.SendFrame(ASYNC_MEASVALUES, 1, list, 12));
        ASSERT_TRUE(PumpUntil([&] { return app.Row(0x5013)->Present != 0; }));
        EXPECT_DOUBLE_EQ(app.GetMeasValueAsDouble(0x5013, app.Row(0x5013)->Value), 4.6);
    });
}

TEST_F(DeviceTest, ServoMatrixAssignsAndLabelsOnTheDevices) {
    Run([&](CVorlantaDlg& dlg) {
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        ASSERT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData); }));

        // The servo tab comes first: it shows the receiver's assignments (servo s on channel s).
        dlg.resize(1100, 800);
        dlg.show();
        CServoMatrixDialog& page = dlg.m_ServoMatrixPage;
        ASSERT_TRUE(PumpUntil([&] { return page.isVisible() && page.Grid()->width() > 500; }));
        auto cellCentre = [&](int column, int row) { return page.Grid()->mapFrom(&page, page.CellRect(column, row).center()); };
        QImage shown = page.Grid()->grab().toImage();
        EXPECT_EQ(ColorToRef(shown.pixelColor(cellCentre(0, 0))), app.m_ServoMatrixColors[MC_MASTER]);
        EXPECT_EQ(ColorToRef(shown.pixelColor(cellCentre(0, 5) + QPoint(0, -3))), app.m_ServoMatrixColors[MC_FREE]);

        // A click on a free cell: channel 6 also drives servo 1, on the receiver after the write hold.
        QTest::mouseClick(page.Grid(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 5));
        EXPECT_EQ(app.m_RxSetupData.ServoConfig[0].Input[1].Input, 5);
        EXPECT_TRUE(PumpUntil([&] {
            return device.With([](sim::State& s) { return s.Rx.Setup.ServoConfig[0].Input[1].Input; }) == 5;
        }));
        shown = page.Grid()->grab().toImage();
        EXPECT_EQ(ColorToRef(shown.pixelColor(cellCentre(0, 5))), app.m_ServoMatrixColors[MC_MASTER]);

        // A click on the header of channel 3 names it; the label goes to both devices.
        script.AnswerModal([&](QDialog& d) {
            auto& editor = static_cast<CLineEdit&>(d);
            QLineEdit* edit = editor.Item<QLineEdit>(CLineEdit::IDC_TEXT);
            edit->selectAll();
            QTest::keyClicks(edit, "Elevator");
            QTest::keyClick(edit, Qt::Key_Return);
            return IDCANCEL;  // not taken: Enter ended the editor with OK
        });
        QTest::mouseClick(page.Grid(), Qt::LeftButton, Qt::NoModifier, cellCentre(-1, 2));
        EXPECT_EQ(std::count(script.modalDialogs.begin(), script.modalDialogs.end(), "CLineEdit"), 1);
        EXPECT_EQ(page.GetChannelName(2, true, true), "Elevator");
        auto deviceLabel = [&](bool rx) {
            const LabelRecord label = device.With([rx](sim::State& s) { return (rx ? s.Rx : s.Tx).Setup.Channelname[2]; });
            return Utf16FieldToUtf8(reinterpret_cast<const char*>(&label) + offsetof(LabelRecord, Name), 16);
        };
        EXPECT_TRUE(PumpUntil([&] { return deviceLabel(true) == "Elevator" && deviceLabel(false) == "Elevator"; }));
        dlg.hide();
    });
}

namespace {

// Servo 1 is the master of group 5 on channel 1, servo 2 its member; the receiver measures
// currents, so it can synchronise.
sim::State SyncGroupState() {
    sim::State s = sim::FreshKnownDevices();
    s.Rx.Hardware.CurrentSensors = 2;
    ServoConfig& master = s.Rx.Setup.ServoConfig[1];
    ServoConfig& member = s.Rx.Setup.ServoConfig[2];
    master.Flags = 0xC5;
    member = master;
    member.Flags = 0x45;
    member.Input[0].Curve = 2;
    s.Rx.Sync.DurationMs = 400;
    return s;
}

class CurveDeviceTest : public DeviceTest {
protected:
    // Connected with both devices read, the servo tab shown.
    CServoMatrixDialog& Connect(CVorlantaDlg& dlg) {
        [&] {
            ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
            SendSystemInfo(true, true);
            ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
            ASSERT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData); }));
        }();
        dlg.resize(1100, 800);
        dlg.show();
        CServoMatrixDialog& page = dlg.m_ServoMatrixPage;
        EXPECT_TRUE(PumpUntil([&] { return page.isVisible() && page.Grid()->width() > 500; }));
        return page;
    }
    void RightClick(CServoMatrixDialog& page, int column, int row) {
        QTest::mouseClick(page.Grid(), Qt::RightButton, Qt::NoModifier,
                          page.Grid()->mapFrom(&page, page.CellRect(column, row).center()));
    }
    sim::Unit::SyncRun DeviceSync() {
        return device.With([](sim::State& s) { return s.Rx.Sync; });
    }
    int Messages(int phrase) {
        const std::string text = app.Phrase(phrase);
        return int(std::count_if(script.messageBoxes.begin(), script.messageBoxes.end(),
                                 [&](const MessageBoxRecord& r) { return r.text == text; }));
    }
};

}  // namespace

TEST_F(CurveDeviceTest, CurveDialogEditsTheReceiverAndRunsASynchronisation) {
    device.With([](sim::State& s) {
        s = SyncGroupState();
        s.Rx.Sync.ErrorBits = (1u << 27) | (1u << 28);
    });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        bool opened = false;
        int progress = 0;
        script.AnswerModal([&](QDialog& d) {
            opened = true;
            auto& curve = static_cast<CServoCurveDialog&>(d);
            EXPECT_EQ(curve.m_nOutput, 2);
            EXPECT_EQ(curve.m_nChannel, 1);
            EXPECT_TRUE(curve.m_Model.m_bSyncCurve);
            // An edit of the member's curve reaches the receiver at once.
            const int16_t slot = int16_t(curve.m_nCurveItem);
            const int point = curve.m_nSelPoint;
            const int16_t before = app.m_RxSetupData.Curve[slot].Points[point];
            QTest::keyClick(curve.m_pGraph, Qt::Key_Up);
            EXPECT_EQ(+app.m_RxSetupData.Curve[slot].Points[point], before + 1);
            EXPECT_TRUE(PumpUntil([&] {
                return device.With([&](sim::State& s) { return s.Rx.Setup.Curve[slot].Points[point]; }) == before + 1;
            }));

            // The run: OK waits for its end, the progress follows the receiver. Every value the
            // bar takes counts: the end resets it, possibly within one pass of the event loop.
            const QMetaObject::Connection watch = QObject::connect(
                curve.Item<QProgressBar>(1162), &QProgressBar::valueChanged, [&](int value) { progress = std::max(progress, value); });
            EXPECT_TRUE(curve.GetDlgItem(1058)->isEnabled());
            curve.Command(1058);
            EXPECT_EQ(DeviceSync().Starts, 1);
            EXPECT_EQ(DeviceSync().Type, 5u);
            EXPECT_FALSE(curve.GetDlgItem(IDOK)->isEnabled());
            EXPECT_TRUE(PumpUntil([&] { return curve.GetDlgItem(IDOK)->isEnabled(); }));
            QObject::disconnect(watch);
            EXPECT_GT(progress, 0);
            EXPECT_FALSE(curve.IsSyncRunning());
            EXPECT_EQ(Messages(50292), 1);
            EXPECT_EQ(Messages(50293), 1);
            // The receiver is read again, with the curves the run made.
            EXPECT_TRUE(PumpUntil([&] { return app.m_bRxConnected && ReceiverHolds(app.m_RxSetupData); }));
            EXPECT_EQ(+app.m_RxSetupData.Curve[slot].Points[32], 1031);
            curve.Command(IDOK);
            return IDCANCEL;
        });
        RightClick(page, 2, 1);
        EXPECT_TRUE(opened);
        dlg.hide();
    });
}

TEST_F(CurveDeviceTest, RefusedAbortedAndUnpluggedRuns) {
    device.With([](sim::State& s) {
        s = SyncGroupState();
        s.Rx.Sync.Accept = false;
        s.Rx.Sync.DurationMs = 60000;
    });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        // Refused: the message, no run, OK stays available.
        script.AnswerModal([&](QDialog& d) {
            auto& curve = static_cast<CServoCurveDialog&>(d);
            curve.Command(1058);
            EXPECT_EQ(Messages(50291), 1);
            EXPECT_FALSE(curve.IsSyncRunning());
            EXPECT_TRUE(curve.GetDlgItem(IDOK)->isEnabled());
            EXPECT_TRUE(curve.GetDlgItem(1058)->isEnabled());
            curve.Command(IDOK);
            return IDCANCEL;
        });
        RightClick(page, 2, 1);
        EXPECT_TRUE(app.m_bRxConnected);

        // Cancel aborts a running synchronisation on the receiver.
        device.With([](sim::State& s) { s.Rx.Sync.Accept = true; });
        script.AnswerModal([&](QDialog& d) {
            auto& curve = static_cast<CServoCurveDialog&>(d);
            curve.Command(1058);
            EXPECT_TRUE(curve.IsSyncRunning());
            EXPECT_TRUE(PumpUntil([&] { return (app.m_RxStatusFlags & 0x800000) != 0; }));
            curve.Command(IDCANCEL);
            EXPECT_FALSE(curve.IsSyncRunning());
            return IDCANCEL;
        });
        RightClick(page, 2, 1);
        // The abort reaches the receiver (its reply may come after the link stopped waiting).
        EXPECT_TRUE(PumpUntil([&] { return DeviceSync().Aborts >= 1; }));
        EXPECT_EQ(DeviceSync().Aborts, 1);
        EXPECT_FALSE(DeviceSync().Running);
        EXPECT_TRUE(PumpUntil([&] { return (app.m_RxStatusFlags & 0x800000) == 0; }));

        // A receiver unplugged mid-run ends the run: OK comes back.
        script.AnswerModal([&](QDialog& d) {
            auto& curve = static_cast<CServoCurveDialog&>(d);
            curve.Command(1058);
            EXPECT_TRUE(curve.IsSyncRunning());
            EXPECT_TRUE(PumpUntil([&] { return (app.m_RxStatusFlags & 0x800000) != 0; }));
            device.Unplug();
            EXPECT_TRUE(PumpUntil([&] { return curve.GetDlgItem(IDOK)->isEnabled(); }));
            EXPECT_FALSE(curve.IsSyncRunning());
            EXPECT_EQ(app.m_RxStatusFlags & 0x800000, 0u);
            curve.Command(IDOK);
            return IDCANCEL;
        });
        RightClick(page, 2, 1);
        dlg.hide();
    });
}

// The sum signal on a sum-signal receiver: the setting reaches the receiver although its
// write is answered only after the pause, the receiver is read again at the next system
// information, and the matrix shows the channels the sum signal carries.
TEST_F(CurveDeviceTest, SumSignalReachesTheReceiverEvenWhenItsWriteIsSlow) {
    device.With([](sim::State& s) { s.Rx.Hardware.DeviceType = 0x1112; });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        page.m_SumDlg.m_nPauseMs = 100;
        page.m_SumDlg.m_nBoundMs = 5000;
        device.AddFault({CMD_WRITE_TOKENS, 0, 1, sim::Fault::Delay, 800});
        script.AnswerModal([&](QDialog& d) {
            auto& sum = static_cast<CSumServoConfig&>(d);
            sum.CheckDlgButton(CSumServoConfig::IDC_8, true);
            sum.Command(IDOK);
            return IDCANCEL;
        });
        // The grid's paint enables the buttons, so wait for the page to show the receiver.
        const auto sumEnabled = [&] { return page.GetDlgItem(CServoMatrixDialog::IDC_SUM_SIGNAL)->isEnabled(); };
        ASSERT_TRUE(PumpUntil(sumEnabled));
        page.Item<QPushButton>(CServoMatrixDialog::IDC_SUM_SIGNAL)->click();
        EXPECT_FALSE(app.m_bRxConnected);
        EXPECT_EQ(Messages(55014), 0);
        EXPECT_EQ(+DeviceRxSetup().SumServoConfig.ServoCount, 8);
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return bool(app.m_bRxConnected); }));
        EXPECT_EQ(+app.m_RxSetupData.SumServoConfig.ServoCount, 8);
        EXPECT_EQ(+app.m_RxHardwareFlags.Servos, 8);
        page.m_Model.ComputeCellStates();
        EXPECT_TRUE(page.m_Model.IsOutputAvailable(7));
        EXPECT_FALSE(page.m_Model.IsOutputAvailable(8));

        // A write that is never answered: the bound passes and the user is told.
        device.AddFault({CMD_WRITE_TOKENS, 0, 100, sim::Fault::Drop, 0});
        page.m_SumDlg.m_nBoundMs = 500;
        ASSERT_TRUE(PumpUntil(sumEnabled));
        script.AnswerMessageBox(IDOK);
        script.AnswerModal([&](QDialog& d) {
            auto& sum = static_cast<CSumServoConfig&>(d);
            sum.CheckDlgButton(CSumServoConfig::IDC_12, true);
            sum.Command(IDOK);
            return IDCANCEL;
        });
        page.Item<QPushButton>(CServoMatrixDialog::IDC_SUM_SIGNAL)->click();
        EXPECT_EQ(Messages(55014), 1);
        EXPECT_FALSE(app.m_bRxConnected);
        device.ClearFaults();
    });
}

TEST_F(CurveDeviceTest, ServoDialogsReadWholeAtTheirMinimumSizesInBothLanguages) {
    device.With([](sim::State& s) { s = SyncGroupState(); });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        // Opens a dialog at its minimum size, checks it, then more about it, and cancels.
        auto atMinimumSize = [&](const std::function<void()>& open, const std::function<void(QDialog&)>& more) {
            bool opened = false;
            script.AnswerModal([&](QDialog& d) {
                opened = true;
                d.show();
                d.setWindowState(Qt::WindowNoState);
                d.resize(d.minimumSize());
                Pump(20);
                EXPECT_EQ(readwhole::Report(readwhole::Check(&d)), "") << d.metaObject()->className();
                more(d);
                return IDCANCEL;
            });
            open();
            EXPECT_TRUE(opened);
        };
        for (uint32_t language : {ID_LANGUAGE_FIRST + 1, ID_LANGUAGE_FIRST}) {
            dlg.Command(language);
            atMinimumSize([&] { RightClick(page, 2, 1); },
                          [&](QDialog& d) {
                              // At least 750 by 568, wider where the servo list's columns need it.
                              EXPECT_EQ(d.size(), d.minimumSize());
                              EXPECT_GE(d.width(), 750);
                              EXPECT_EQ(d.height(), 568);
                              const CXListCtrl* list = static_cast<CServoCurveDialog&>(d).m_pServoList;
                              EXPECT_LE(list->horizontalHeader()->length(), list->viewport()->width());
                              if (const char* shots = std::getenv("VORLANTA_SCREENSHOTS"))
                                  d.grab().save(QString::fromStdString(
                                      Format("%s/curvedialog_minimum_%s.png", shots,
                                             language == ID_LANGUAGE_FIRST ? "de" : "en")));
                              // The list of curves shows three rows.
                              const QListWidget* curves = static_cast<CServoCurveDialog&>(d).m_pCurveList;
                              EXPECT_GE(curves->height(), 3 * curves->sizeHintForRow(0) + 2 * curves->frameWidth());
                          });
            for (int button : {CServoMatrixDialog::IDC_SERVO_COPY, CServoMatrixDialog::IDC_GYRO_SETTINGS})
                atMinimumSize([&] { page.Item<QPushButton>(button)->click(); }, [](QDialog&) {});
        }
    });
}

// The curve dialog while its receiver is away: what would edit the setup is disabled and the
// live marks go; the same receiver plugged back brings the dialog back to life, and its next
// edit reaches the receiver. In both languages, at the minimum size and larger.
// Another receiver switched on in place of the one the curve dialog edits: the dialog ends as
// cancelled, nothing of it reaches the new receiver, and the matrix shows the new setup.
TEST_F(CurveDeviceTest, CurveDialogEndsWhenAnotherReceiverTakesItsPlace) {
    device.With([](sim::State& s) { s = SyncGroupState(); });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        bool opened = false, ended = false;
        script.AnswerModal([&](QDialog& d) {
            opened = true;
            auto& curve = static_cast<CServoCurveDialog&>(d);
            d.show();
            EXPECT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
            ended = PumpUntil([&] { return !curve.m_bOpen; });
            // Typed into the graph after the swap: goes nowhere.
            if (!ended) QTest::keyClick(curve.m_pGraph, Qt::Key_Up);
            return IDCANCEL;
        });
        RightClick(page, 1, 1);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(ended);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxProductionData.Serial == other.Production.Serial; }));
        // Nothing left to write: what the dialog held would have gone by now.
        EXPECT_TRUE(PumpUntil([&] { return ReceiverHolds(app.m_RxSetupData) && !app.m_Comm.IsRxWritePending(); }));
        const SetupData held = DeviceRxSetup();
        EXPECT_EQ(std::memcmp(held.Curve, other.Setup.Curve, sizeof held.Curve), 0);
    });
}

namespace {

// Every pane of the status bar shows its whole text.
void ExpectPanesReadWhole(const CVorlantaDlg& dlg) { EXPECT_EQ(programtest::PaneReadingFault(dlg), ""); }

}  // namespace

// Another receiver takes the place of the one edited on the servo matrix, the tab the program
// starts on, while an edit made in the curve dialog waits unacknowledged: the notice that the
// edit may not have been written stays in the status bar through the matrix's paints (each runs the setup check and
// reports it in the same pane) and while the mouse goes over the cells (each tells its meaning
// in the info pane), in either language and at the usual screen sizes, whole. A transmitter
// whose firmware is too old, arriving meanwhile, is told at once above the notice. Once both
// have been read the user's next click ends the hold, and the panes give back the room.
TEST_F(CurveDeviceTest, TheNoticeOfAnEditNotWrittenStaysThroughTheMatrixPaintsAndHovers) {
    device.With([](sim::State& s) { s = SyncGroupState(); });
    Run([&](CVorlantaDlg& dlg) {
        uint64_t now = 1000000;
        dlg.m_NoticeClock = [&] { return now; };
        CServoMatrixDialog& page = Connect(dlg);
        ASSERT_EQ(dlg.m_Pages[dlg.TabCtrl()->GetCurSel()], &page);
        const CStatusBar& bar = *dlg.StatusBar();
        const int barHeight = bar.height();
        auto writes = [&] {
            return device.With([](sim::State& s) {
                return std::count_if(s.Requests.begin(), s.Requests.end(), [](const sim::Request& r) { return r.Cmd == CMD_WRITE_TOKENS; });
            });
        };
        const auto writesBefore = writes();
        device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Drop, 0});
        bool opened = false;
        script.AnswerModal([&](QDialog& d) {
            opened = true;
            QTest::keyClick(static_cast<CServoCurveDialog&>(d).m_pGraph, Qt::Key_Up);
            return IDOK;
        });
        RightClick(page, 2, 1);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(PumpUntil([&] { return writes() > writesBefore; }));
        // The interface tells again who the receiver is: what was written before reached it, and
        // the notice is the one for the edit sent without an acknowledgement.
        ASSERT_TRUE(device.SendSystemInfo());
        Pump(200);

        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
        device.ClearFaults();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxProductionData.Serial == other.Production.Serial; }));
        auto paneAfterPaints = [&] {
            page.repaint();
            Pump(50);
            return bar.GetPaneText(1);
        };
        EXPECT_EQ(paneAfterPaints(), app.Phrase(11215));

        const char* shots = std::getenv("VORLANTA_SCREENSHOTS");
        auto shoot = [&](const char* name, QSize size, uint32_t language) {
            if (!shots) return;
            dlg.grab().save(QString::fromStdString(Format("%s/notice_servomatrix_%s_%dx%d_%s.png", shots, name, size.width(),
                                                          size.height(), language == ID_LANGUAGE_FIRST ? "de" : "en")));
        };
        auto hover = [&](int column, int row) {
            const QPoint at = page.Grid()->mapFrom(&page, page.CellRect(column, row).center());
            // To the window: the offscreen screen is smaller than the window, and a move of the
            // cursor off it reaches no window.
            QWindow* window = dlg.windowHandle();
            QTest::mouseMove(window, window->mapFromGlobal(page.Grid()->mapToGlobal(at)));
            Pump(20);
        };
        // Cells of short and long names: channel 1 to servo 1, the fixed value to the failsafe channel.
        const std::pair<int, int> cells[] = {{0, 0}, {kFailsafeChannelOutput, 16}, {29, 15}, {kFailsafeTypeOutput, 2}};
        for (const uint32_t language : {ID_LANGUAGE_FIRST + 1, ID_LANGUAGE_FIRST}) {
            dlg.Command(language);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                SCOPED_TRACE(size.width());
                dlg.resize(size);
                Pump(30);
                EXPECT_EQ(dlg.size(), size);  // the window keeps the screen's size
                for (const auto& [column, row] : cells) {
                    SCOPED_TRACE(column);
                    hover(column, row);
                    EXPECT_EQ(bar.GetPaneText(0), MatrixStatusText(page.m_Model, app, row, column));
                    EXPECT_EQ(paneAfterPaints(), app.Phrase(11215));
                    ExpectPanesReadWhole(dlg);
                }
                shoot("hover", size, language);
                hover(39, -1);  // off the cells: the info pane is cleared
                EXPECT_EQ(bar.GetPaneText(0), "");
                ExpectPanesReadWhole(dlg);
            }
        }

        // A transmitter whose firmware is too old takes the transmitter's place: it is told at once,
        // above the notice, with no input.
        const sim::Unit newTransmitter = device.With([](sim::State& s) { return sim::OtherUnit(s.Tx, true, 0x6666); });
        sim::Unit oldTransmitter = device.With([](sim::State& s) { return sim::OtherUnit(s.Tx, true, 0x5555); });
        oldTransmitter.Firmware = MIN_TX_FIRMWARE - 1;
        now += 1000;
        ASSERT_TRUE(device.SwapUnit(true, oldTransmitter, 0x5555, sim::Device::Swap::AtOnce));
        auto both = [&] { return app.Phrase(11204) + "\n" + app.Phrase(11215); };
        EXPECT_TRUE(PumpUntil([&] { return paneAfterPaints() == both(); }));
        for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
            dlg.resize(size);
            hover(kFailsafeChannelOutput, 16);
            EXPECT_EQ(paneAfterPaints(), both());
            ExpectPanesReadWhole(dlg);
            shoot("firmware", size, ID_LANGUAGE_FIRST);
        }
        dlg.Command(ID_LANGUAGE_FIRST + 1);

        // The notice has been up long enough, the warning not yet: a click ends nothing.
        now += kNoticeReadMs - 1;
        QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        EXPECT_EQ(paneAfterPaints(), both());
        // Once both are read the click ends the hold: the notice goes, the warning stays while
        // the transmitter is there.
        now += 1;
        QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return bar.GetPaneText(1) == app.Phrase(11204); }));

        // A transmitter of our time takes its place: the next text is the setup check's verdict,
        // and the error pane gives back the room it took.
        ASSERT_TRUE(device.SwapUnit(true, newTransmitter, 0x6666, sim::Device::Swap::AtOnce));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_TxProductionData.Serial == newTransmitter.Production.Serial; }));
        now += kNoticeReadMs;
        QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return paneAfterPaints() == app.Phrase(11200); }));
        for (const uint32_t language : {ID_LANGUAGE_FIRST, ID_LANGUAGE_FIRST + 1}) {
            dlg.Command(language);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                hover(kFailsafeChannelOutput, 16);
                EXPECT_EQ(paneAfterPaints(), app.Phrase(11200));
                ExpectPanesReadWhole(dlg);
                EXPECT_EQ(bar.PaneWidget(1)->width(), std::max(125, bar.PaneWidget(1)->sizeHint().width()));
                EXPECT_EQ(bar.height(), barHeight);
                // The info pane has the rest of the room.
                EXPECT_EQ(bar.PaneWidget(0)->geometry().right() + 1 + 6, bar.PaneWidget(1)->x());
                shoot("after", size, language);
            }
        }
        dlg.hide();
    });
}

TEST_F(CurveDeviceTest, CurveDialogWaitsWhileItsReceiverIsAway) {
    device.With([](sim::State& s) { s = SyncGroupState(); });
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        const char* shots = std::getenv("VORLANTA_SCREENSHOTS");
        auto shoot = [&](QDialog& d, const char* name, const char* language) {
            Pump(30);
            if (!shots) return;
            d.grab().save(QString::fromStdString(Format("%s/curvedialog_%s_%dx%d_%s.png", shots, name, d.width(),
                                                        d.height(), language)));
        };
        // The edit controls of servo 1's own curve (the gyro links, the curve buttons, the
        // list, the graph); OK and Cancel stay.
        const int edits[] = {1059, 16897, 1081, 1095, 1080, 1096, 1067};
        for (const uint32_t language : {ID_LANGUAGE_FIRST, ID_LANGUAGE_FIRST + 1}) {
            const char* name = language == ID_LANGUAGE_FIRST ? "de" : "en";
            dlg.Command(language);
            bool opened = false;
            script.AnswerModal([&](QDialog& d) {
                opened = true;
                auto& curve = static_cast<CServoCurveDialog&>(d);
                d.show();
                d.setWindowState(Qt::WindowNoState);
                d.resize(d.minimumSize());
                for (int id : edits) EXPECT_TRUE(curve.GetDlgItem(id)->isEnabled()) << id;
                // Another curve point than the one the dialog starts on, to see it kept.
                QTest::keyClick(curve.m_pGraph, Qt::Key_Right);
                const int item = curve.m_nCurveItem, point = curve.m_nSelPoint;
                EXPECT_TRUE(curve.m_Model.IsCurveSelected());

                device.Unplug();
                if (!PumpUntil([&] { return !app.m_bRxConnected; })) {
                    ADD_FAILURE() << "the receiver stays connected";
                    return IDCANCEL;
                }
                EXPECT_TRUE(curve.m_bOpen);
                for (int id : edits) EXPECT_FALSE(curve.GetDlgItem(id)->isEnabled()) << id;
                EXPECT_FALSE(curve.GetDlgItem(1082)->isEnabled());
                EXPECT_TRUE(curve.GetDlgItem(IDOK)->isEnabled());
                EXPECT_TRUE(curve.GetDlgItem(IDCANCEL)->isEnabled());
                const SetupData away = app.m_RxSetupData;
                QTest::keyClick(curve.m_pGraph, Qt::Key_Up);
                curve.Command(1081);
                EXPECT_EQ(std::memcmp(&away, &app.m_RxSetupData, sizeof away), 0);
                shoot(d, "away", name);
                d.resize(1400, 900);
                shoot(d, "away", name);
                d.resize(d.minimumSize());

                // The same receiver back: the dialog is as it was, and edits reach it again.
                EXPECT_TRUE(device.Plug());
                EXPECT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
                SendSystemInfo(true, true);
                EXPECT_TRUE(PumpUntil([&] { return app.m_bRxConnected && curve.m_pServoList->isEnabled(); }));
                EXPECT_TRUE(curve.m_bOpen);
                for (int id : edits) EXPECT_TRUE(curve.GetDlgItem(id)->isEnabled()) << id;
                EXPECT_EQ(curve.m_nCurveItem, item);
                EXPECT_EQ(curve.m_nSelPoint, point);
                shoot(d, "back", name);
                d.resize(1400, 900);
                shoot(d, "back", name);
                const int16_t before = app.m_RxSetupData.Curve[item].Points[point];
                QTest::keyClick(curve.m_pGraph, Qt::Key_Up);
                EXPECT_TRUE(PumpUntil([&] {
                    return device.With([&](sim::State& s) { return s.Rx.Setup.Curve[item].Points[point]; }) == before + 1;
                }));
                curve.Command(IDOK);
                return IDCANCEL;
            });
            RightClick(page, 1, 1);
            EXPECT_TRUE(opened);
        }

        // A setup dialog edits the image only to be taken or dropped as a whole: a refresh of
        // the pages while it is open hands none of it to the link, so that nothing of it
        // reaches the receiver when the dialog is cancelled while the receiver is away.
        for (const int button : {CServoMatrixDialog::IDC_SERVO_COPY, CServoMatrixDialog::IDC_GYRO_SETTINGS}) {
            ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItem(button)->isEnabled(); }));
            const SetupData before = app.m_RxSetupData;
            script.AnswerModal([&](QDialog& d) {
                d.show();
                app.m_RxSetupData.ServoHiLo = app.m_RxSetupData.ServoHiLo ^ 1;  // as if edited there
                // The pages refreshed meanwhile, as a transmitter's read does.
                dlg.UpdateAllPages();
                device.Unplug();
                EXPECT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; })) << button;
                EXPECT_TRUE(d.isVisible()) << button;  // it waits for its receiver
                static_cast<CDialogBase&>(d).Command(IDCANCEL);
                return IDCANCEL;
            });
            page.Item<QPushButton>(button)->click();
            EXPECT_EQ(app.m_RxSetupData.ServoHiLo, before.ServoHiLo) << button;
            ASSERT_TRUE(device.Plug());
            ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
            SendSystemInfo(true, true);
            ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && !app.m_Comm.IsRxWritePending(); }));
            EXPECT_EQ(DeviceRxSetup().ServoHiLo, before.ServoHiLo) << button;
        }
        dlg.hide();
    });
}

namespace {

// The token of the receiver image that holds the byte at this offset.
uint16_t TokenAt(size_t offset) {
    for (const SetupTokenDescriptor& row : SetupTokenRows())
        if (offset >= row.Offset && offset < size_t(row.Offset) + row.Size) return row.Id;
    return kTokenEndId;
}

// A dialog over the servo matrix as a user opens it and chooses in it; whether a receiver
// holds that choice, and the token that carries it.
struct MatrixDialog {
    const char* name;
    int namePhrase;  // its title, which the notices name
    int button;      // of the page that opens it; 0: a click on the matrix
    std::function<void(CServoMatrixDialog&)> open;
    std::function<void(QDialog&)> choose;
    std::function<bool(const SetupData&)> holdsChoice;
    uint16_t token;
};

constexpr int kLabelled = 3;  // the servo whose label is edited
constexpr uint8_t kSourceFrameRate = 7;  // of servo 1, which is copied

std::vector<MatrixDialog> MatrixDialogs(const std::function<void(CServoMatrixDialog&, int, int)>& click) {
    auto button = [](int id) { return [id](CServoMatrixDialog& page) { page.Item<QPushButton>(id)->click(); }; };
    return {
        {"servo copy", 1008, CServoMatrixDialog::IDC_SERVO_COPY, button(CServoMatrixDialog::IDC_SERVO_COPY),
         [](QDialog& d) {
             auto* list = static_cast<CServoCopyDialog&>(d).m_pDestinations;
             for (int i = 0; i < list->count(); ++i)
                 if (list->item(i)->data(Qt::UserRole).toInt() == 5) list->item(i)->setSelected(true);
         },
         // The source's frame rate (the setup check gives the copy its own curves).
         [](const SetupData& s) { return s.ServoConfig[5].FrameRate == kSourceFrameRate; },
         TokenAt(offsetof(SetupData, ServoConfig) + 5 * sizeof(ServoConfig))},
        {"voltages", 1009, CServoMatrixDialog::IDC_SERVO_VOLTAGES, button(CServoMatrixDialog::IDC_SERVO_VOLTAGES),
         [](QDialog& d) { static_cast<CDialogBase&>(d).CheckDlgButton(CServoVoltage::kBankIds[0][3], true); },
         [](const SetupData& s) { return (s.ServoHiLo & 1) != 0; }, TokenAt(offsetof(SetupData, ServoHiLo))},
        {"gyro settings", 1012, CServoMatrixDialog::IDC_GYRO_SETTINGS, button(CServoMatrixDialog::IDC_GYRO_SETTINGS),
         [](QDialog& d) {
             auto& gyro = static_cast<CGyrosetting&>(d);
             auto* edit = gyro.Item<QLineEdit>(CGyrosetting::kIds[CGyrosetting::kGainRows[0]][0]);
             edit->setText("123");
             edit->setModified(true);  // as the user's typing leaves it
             gyro.OnGainEditDone();
         },
         [](const SetupData& s) { return s.GyroSettings[0].KpLow == 123; }, TokenAt(offsetof(SetupData, GyroSettings))},
        {"label editor", 51003, 0, [click](CServoMatrixDialog& page) { click(page, kLabelled, -1); },
         [](QDialog& d) {
             QLineEdit* edit = static_cast<CLineEdit&>(d).Item<QLineEdit>(CLineEdit::IDC_TEXT);
             edit->selectAll();
             edit->insert("Rudder");
         },
         [](const SetupData& s) {
             const LabelRecord label = s.Servoname[kLabelled];
             return Utf16FieldToUtf8(reinterpret_cast<const char*>(&label) + offsetof(LabelRecord, Name), 16) == "Rudder";
         },
         TokenAt(offsetof(SetupData, Servoname) + kLabelled * sizeof(LabelRecord))},
    };
}

// A receiver with heading-lock gyros and bank voltages: every dialog of the matrix but the sum
// signal's can be opened on it. Bank 1 on the lower voltage, servos 1 and 6 set apart.
sim::State AllDialogsState() {
    sim::State s = sim::FreshKnownDevices();
    s.Rx.Hardware.DeviceType = 0xC025;
    s.Rx.Hardware.ServoCurves = 256;
    s.Rx.Hardware.ServoVoltageCaps = 1;
    for (int g : {2, 3, 4}) s.Rx.Hardware.GyroTypes[g] = 2;
    s.Rx.Setup.ServoHiLo = 0;
    s.Rx.Setup.ServoConfig[0].FrameRate = kSourceFrameRate;
    return s;
}

class MatrixDialogDeviceTest : public CurveDeviceTest {
protected:
    void SetUp() override {
        device.With([](sim::State& s) { s = AllDialogsState(); });
        CurveDeviceTest::SetUp();
    }
    // Opens the dialog, lets `inside` work it while it is open, and returns whether it opened.
    bool Open(CServoMatrixDialog& page, const MatrixDialog& dialog, const std::function<void(QDialog&)>& inside) {
        // The buttons follow the matrix's states as it is painted.
        if (dialog.button && !PumpUntil([&] { return page.GetDlgItem(dialog.button)->isEnabled(); })) return false;
        bool opened = false;
        script.AnswerModal([&](QDialog& d) {
            opened = true;
            d.show();
            dialog.choose(d);
            inside(d);
            return IDCANCEL;
        });
        dialog.open(page);
        return opened;
    }
    std::vector<MatrixDialog> Dialogs() {
        return MatrixDialogs([this](CServoMatrixDialog& page, int column, int row) {
            QTest::mouseClick(page.Grid(), Qt::LeftButton, Qt::NoModifier,
                              page.Grid()->mapFrom(&page, page.CellRect(column, row).center()));
        });
    }
    // How often the receiver behind the interface now has received the token.
    long Written(uint16_t token) {
        return device.With([&](sim::State& s) { return std::count(s.Rx.WrittenTokens.begin(), s.Rx.WrittenTokens.end(), token); });
    }
    // The receiver switched off, and the interface telling so.
    void ReceiverAway() {
        device.SetUnitPresent(false, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
    }
    void ReceiverBack() {
        device.SetUnitPresent(false, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && !app.m_Comm.IsRxWritePending(); }));
    }
    // The notice in the error pane, read and then ended by a click, so that the next shows.
    // The link's own word on a swap may come first (writes of just before in doubt): it is
    // read and ended too.
    bool NoticeShown(CVorlantaDlg& dlg, const std::string& text) {
        auto pane = [&] { return dlg.StatusBar()->GetPaneText(1); };
        auto endHold = [&] {
            m_Now += kNoticeReadMs;
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        };
        for (int i = 0; i < 3; ++i) {
            if (!PumpUntil([&] { return pane() == text || pane() == app.Phrase(11209) || pane() == app.Phrase(11211); }))
                return false;
            const bool shown = pane() == text;
            endHold();
            if (shown) return true;
        }
        return false;
    }
    std::string Notice(int phrase, int namePhrase) { return Format(app.Phrase(phrase), app.Phrase(namePhrase)); }
    void UseNoticeClock(CVorlantaDlg& dlg) {
        dlg.m_NoticeClock = [this] { return m_Now; };
    }

    uint64_t m_Now = 1000000;
};

}  // namespace

// A gap of the receiver while a dialog of the matrix is open: the dialog stays with what was
// chosen in it, and OK once the receiver is back writes that to it, once.
TEST_F(MatrixDialogDeviceTest, DialogsKeepTheirChoicesThroughAGapAndOkWritesThemOnce) {
    Run([&](CVorlantaDlg& dlg) {
        CServoMatrixDialog& page = Connect(dlg);
        for (const MatrixDialog& dialog : Dialogs()) {
            SCOPED_TRACE(dialog.name);
            ASSERT_FALSE(dialog.holdsChoice(DeviceRxSetup()));
            const long before = Written(dialog.token);
            bool stayed = false;
            EXPECT_TRUE(Open(page, dialog, [&](QDialog& d) {
                ReceiverAway();
                ReceiverBack();
                stayed = d.isVisible();
                static_cast<CDialogBase&>(d).Command(IDOK);
            }));
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(PumpUntil([&] { return dialog.holdsChoice(DeviceRxSetup()) && !app.m_Comm.IsRxWritePending(); }));
            EXPECT_EQ(Written(dialog.token), before + 1);
        }
    });
}

// The gyro's gains hold whole numbers: in German "12,5", "12.5" and "1.000" are refused with a
// word and the edit shows the gain again; a gain beyond its limits takes the nearest limit and
// the status bar says which. Each word stands until the next gain typed is taken, read or not.
// A whole number typed reaches the receiver at OK.
TEST_F(MatrixDialogDeviceTest, GyroGainsTypedInGermanAreWholeOrRefused) {
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);  // stands still: no word is read long enough to end by a key
        dlg.Command(ID_LANGUAGE_FIRST + 0);
        ASSERT_EQ(UiDecimalSeparator(), ',');
        CServoMatrixDialog& page = Connect(dlg);
        const int32_t held = DeviceRxSetup().GyroSettings[0].KpLow;
        ASSERT_NE(held, 40);
        const std::string shown = std::to_string(held);
        auto limited = [&](int written) { return Format(app.Phrase(kPhraseTypedNumberLimited), written); };
        struct Typed {
            const char* text;
            std::string pane;  // empty: as before the first number was typed
            std::string edit;
        };
        const Typed typed[] = {
            {"12,5", app.Phrase(1022), shown}, {"12.5", app.Phrase(1022), shown},
            {"1.000", app.Phrase(1024), shown}, {"600", limited(512), "512"},  // Kp: 0..512
            {"-3", limited(0), "0"},            {"40,0", "", "40"},
        };
        std::vector<std::string> panes, edits;
        std::string before;
        int32_t fieldAfterRefusals = 0;
        script.AnswerModal([&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            auto& gyro = static_cast<CGyrosetting&>(d);
            auto* edit = gyro.Item<QLineEdit>(CGyrosetting::kIds[CGyrosetting::kGainRows[0]][0]);
            before = dlg.StatusBar()->GetPaneText(1);
            for (const Typed& t : typed) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, t.text);
                QTest::keyClick(edit, Qt::Key_Tab);  // on to the next gain
                Pump(20);
                panes.push_back(dlg.StatusBar()->GetPaneText(1));
                edits.push_back(edit->text().toStdString());
                if (panes.size() == 3) fieldAfterRefusals = gyro.Settings(0).KpLow;
            }
            gyro.Command(IDOK);
            return IDCANCEL;
        });
        page.Item<QPushButton>(CServoMatrixDialog::IDC_GYRO_SETTINGS)->click();
        ASSERT_EQ(panes.size(), std::size(typed));
        for (size_t i = 0; i < std::size(typed); ++i) {
            SCOPED_TRACE(typed[i].text);
            EXPECT_EQ(panes[i], typed[i].pane.empty() ? before : typed[i].pane);
            EXPECT_EQ(edits[i], typed[i].edit);
        }
        EXPECT_EQ(fieldAfterRefusals, held);
        EXPECT_TRUE(PumpUntil([&] { return DeviceRxSetup().GyroSettings[0].KpLow == 40; }));
    });
}

// The receiver gone when OK is chosen: the dialog closes, the user is told that its choices
// were not written, and the receiver coming back later gets none of them.
TEST_F(MatrixDialogDeviceTest, OkWithTheReceiverGoneWritesNothingAndSaysSo) {
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);
        CServoMatrixDialog& page = Connect(dlg);
        for (const MatrixDialog& dialog : Dialogs()) {
            SCOPED_TRACE(dialog.name);
            const long before = Written(dialog.token);
            bool waited = false, closed = false;
            EXPECT_TRUE(Open(page, dialog, [&](QDialog& d) {
                ReceiverAway();
                waited = d.isVisible();
                static_cast<CDialogBase&>(d).Command(IDOK);
                closed = !d.isVisible();
            }));
            EXPECT_TRUE(waited);
            EXPECT_TRUE(closed);
            EXPECT_FALSE(dialog.holdsChoice(app.m_RxSetupData));
            EXPECT_TRUE(NoticeShown(dlg, Notice(50058, dialog.namePhrase)));
            ReceiverBack();
            EXPECT_FALSE(dialog.holdsChoice(DeviceRxSetup()));
            EXPECT_EQ(Written(dialog.token), before);
        }
    });
}

// Another receiver in place of the one a dialog was opened for: the dialog closes, the user is
// told why its choices were not written, and neither receiver gets them.
TEST_F(MatrixDialogDeviceTest, AnotherReceiverClosesTheDialogAndGetsNothingOfIt) {
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);
        CServoMatrixDialog& page = Connect(dlg);
        uint64_t ident = 0x7000;
        for (const MatrixDialog& dialog : Dialogs()) {
            SCOPED_TRACE(dialog.name);
            const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ++ident); });
            bool closed = false;
            EXPECT_TRUE(Open(page, dialog, [&](QDialog& d) {
                EXPECT_TRUE(device.SwapUnit(false, other, ident, sim::Device::Swap::AtOnce));
                closed = PumpUntil([&] { return !d.isVisible(); });
                // Chosen after the swap: goes nowhere.
                static_cast<CDialogBase&>(d).Command(IDOK);
            }));
            EXPECT_TRUE(closed);
            EXPECT_TRUE(NoticeShown(dlg, Notice(50055, dialog.namePhrase)));
            ASSERT_TRUE(PumpUntil([&] {
                return app.m_bRxConnected && app.m_RxProductionData.Serial == other.Production.Serial &&
                       !app.m_Comm.IsRxWritePending();
            }));
            EXPECT_FALSE(dialog.holdsChoice(DeviceRxSetup()));
            EXPECT_EQ(Written(dialog.token), 0);
        }
    });
}

// A question whose yes writes to a device, open while another device takes the place of the
// one it asks about after a gap: it ends unanswered, the status bar says so, and the yes given
// after writes nothing to either device.
TEST_F(MatrixDialogDeviceTest, AQuestionEndsWhenAnotherDeviceTakesThePlaceOfTheOneItAsksAbout) {
    struct Case {
        const char* name;
        bool tx;  // the device replaced
        int textPhrase, namePhrase, yes;
        std::function<void(CVorlantaDlg&)> ask;
    };
    const Case cases[] = {
        {"servo matrix reset", false, 50054, 50051, IDOK,
         [](CVorlantaDlg& dlg) { dlg.m_ServoMatrixPage.Command(CServoMatrixDialog::IDC_RESET); }},
        {"servo matrix reset, another transmitter", true, 50054, 50051, IDOK,
         [](CVorlantaDlg& dlg) { dlg.m_ServoMatrixPage.Command(CServoMatrixDialog::IDC_RESET); }},
        {"receiver factory settings", false, 20101, 20100, IDYES,
         [](CVorlantaDlg& dlg) { dlg.m_RxPage.Command(IDC_RX_DEFAULTS); }},
        {"slave mode", false, 20132, 20131, IDYES, [](CVorlantaDlg& dlg) { dlg.m_RxPage.Command(IDC_RX_SLAVEMODE); }},
        {"transmitter factory settings", true, 60101, 60100, IDYES,
         [](CVorlantaDlg& dlg) { dlg.m_TxPage.Command(IDC_TX_DEFAULTS); }},
        {"scan mode", true, 70054, 70050, IDYES, [](CVorlantaDlg& dlg) { dlg.m_RFUsagePage.Command(IDC_RF_SCANMODE); }},
    };
    const auto writes = [&](size_t from) {
        return device.With([from](sim::State& s) {
            return std::count_if(s.Requests.begin() + std::ptrdiff_t(from), s.Requests.end(), [](const sim::Request& r) {
                return r.Cmd == CMD_WRITE_TOKENS || r.Cmd == CMD_SET_DYNAMIC_DATA || r.Cmd == CMD_RESTORE_DEFAULTS ||
                       r.Cmd == CMD_SCAN_MODE;
            });
        });
    };
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);
        Connect(dlg);
        uint64_t ident = 0x7100;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const sim::Unit other = device.With([&](sim::State& s) { return sim::OtherUnit(c.tx ? s.Tx : s.Rx, c.tx, ++ident); });
            const size_t before = device.With([](sim::State& s) { return s.Requests.size(); });
            const size_t asked = script.messageBoxes.size();
            script.AnswerMessageBox([&] {
                EXPECT_TRUE(device.SwapUnit(c.tx, other, ident, sim::Device::Swap::AfterAGap));
                EXPECT_TRUE(PumpUntil([&] {
                    const ProductionData& production = c.tx ? app.m_TxProductionData : app.m_RxProductionData;
                    return (c.tx ? app.m_bTxConnected : app.m_bRxConnected) && production.Serial == other.Production.Serial;
                }));
                return c.yes;  // given after the other device is read
            });
            c.ask(dlg);
            ASSERT_EQ(script.messageBoxes.size(), asked + 1);
            EXPECT_EQ(script.messageBoxes.back().text, app.Phrase(c.textPhrase));
            EXPECT_EQ(script.messageBoxes.back().answer, IDENDED);
            EXPECT_TRUE(NoticeShown(dlg, Notice(c.tx ? 50059 : 50055, c.namePhrase)));
            ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending() && !app.m_Comm.IsTxWritePending(); }));
            EXPECT_EQ(writes(before), 0);
        }
    });
}

// Yes to a question whose yes writes to a device, given while that device is away: nothing is
// sent, the controls stay as the device holds them, and the status bar says why. Given after
// the same device is back, as when it never left, yes acts.
TEST_F(MatrixDialogDeviceTest, AYesWhoseDeviceIsAwaySendsNothingAndSaysSo) {
    enum class At { Gone, There, GoneAndBack };
    struct Question {
        const char* name;
        bool tx;  // the device taken away
        int namePhrase, yes;
        uint16_t cmd;  // what its yes sends, and to whom
        uint8_t dest;
        std::function<void(CVorlantaDlg&)> ask;
        // Its controls show what the device holds (while it is away, as it held it).
        std::function<bool(CVorlantaDlg&)> shownAsHeld;
        std::function<void(CVorlantaDlg&)> undo;  // after yes acted: what the next case asks again
    };
    const auto rxHeld = [this](CVorlantaDlg&) { return ReceiverHolds(app.m_RxSetupData); };
    const auto txHeld = [this](CVorlantaDlg&) {
        const sim::Unit tx = device.With([](sim::State& s) { return s.Tx; });
        return CompareSetupImages(tx.Hardware, app.m_TxSetupData, tx.Setup, SetupRole::Transmitter);
    };
    const Question questions[] = {
        {"servo matrix reset", false, 50051, IDOK, CMD_WRITE_TOKENS, sim::kRx,
         [](CVorlantaDlg& dlg) { dlg.m_ServoMatrixPage.Command(CServoMatrixDialog::IDC_RESET); }, rxHeld, nullptr},
        {"receiver factory settings", false, 20100, IDYES, CMD_RESTORE_DEFAULTS, sim::kRx,
         [](CVorlantaDlg& dlg) { dlg.m_RxPage.Command(IDC_RX_DEFAULTS); }, rxHeld, nullptr},
        {"slave mode", false, 20131, IDYES, CMD_WRITE_TOKENS, sim::kRx,
         [](CVorlantaDlg& dlg) {
             // The box ticks as it is clicked, before the question.
             dlg.m_RxPage.CheckDlgButton(IDC_RX_SLAVEMODE, true);
             dlg.m_RxPage.Command(IDC_RX_SLAVEMODE);
         },
         [&](CVorlantaDlg& dlg) {
             return rxHeld(dlg) && !dlg.m_RxPage.IsDlgButtonChecked(IDC_RX_SLAVEMODE) &&
                    dlg.m_RxPage.GetDlgItemText(IDC_RX_SLAVEMODE) == app.Phrase(20130);
         },
         [](CVorlantaDlg& dlg) { dlg.m_RxPage.Command(IDC_RX_SLAVEMODE); }},  // off again, unasked
        {"transmitter factory settings", true, 60100, IDYES, CMD_RESTORE_DEFAULTS, sim::kTx,
         [](CVorlantaDlg& dlg) { dlg.m_TxPage.Command(IDC_TX_DEFAULTS); }, txHeld, nullptr},
        {"scan mode", true, 70050, IDYES, CMD_SCAN_MODE, sim::kTx,
         [](CVorlantaDlg& dlg) { dlg.m_RFUsagePage.Command(IDC_RF_SCANMODE); },
         [&](CVorlantaDlg& dlg) {
             return device.With([](sim::State& s) { return s.Tx.ScanMode; }) == 0 &&
                    dlg.m_RFUsagePage.GetDlgItemText(IDC_RF_SCANMODE) == app.Phrase(70050);
         },
         nullptr},
    };
    const auto sent = [&](size_t from, const std::function<bool(const sim::Request&)>& which) {
        return device.With([&](sim::State& s) {
            return std::count_if(s.Requests.begin() + std::ptrdiff_t(from), s.Requests.end(), which);
        });
    };
    const auto isWrite = [](const sim::Request& r) {
        return r.Cmd == CMD_WRITE_TOKENS || r.Cmd == CMD_SET_DYNAMIC_DATA || r.Cmd == CMD_RESTORE_DEFAULTS ||
               r.Cmd == CMD_SCAN_MODE;
    };
    const auto connected = [&](bool tx) { return (tx ? app.m_bTxConnected : app.m_bRxConnected) != 0; };
    const auto settled = [&] {
        return app.m_bTxConnected && app.m_bRxConnected && !app.m_Comm.IsRxWritePending() &&
               !app.m_Comm.IsTxWritePending();
    };
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);
        Connect(dlg);
        for (const Question& q : questions) {
            for (At at : {At::Gone, At::There, At::GoneAndBack}) {
                SCOPED_TRACE(std::string(q.name) + (at == At::Gone ? ", gone" : at == At::There ? ", there" : ", gone and back"));
                // A factory reset leaves its device to be told of again by the interface.
                if (!app.m_bTxConnected || !app.m_bRxConnected) {
                    ASSERT_TRUE(device.SendSystemInfo());
                }
                ASSERT_TRUE(PumpUntil(settled));
                // An assignment for the reset to remove.
                app.m_RxSetupData.ServoConfig[0].Input[0].Input = 0;
                app.OnRxSetupChanged();
                ASSERT_TRUE(PumpUntil([&] { return settled() && ReceiverHolds(app.m_RxSetupData); }));
                const size_t before = device.With([](sim::State& s) { return s.Requests.size(); });
                script.AnswerMessageBox([&] {
                    if (at != At::There) {
                        device.SetUnitPresent(q.tx, false);
                        EXPECT_TRUE(PumpUntil([&] { return !connected(q.tx); }));
                    }
                    if (at == At::GoneAndBack) {
                        device.SetUnitPresent(q.tx, true);
                        EXPECT_TRUE(PumpUntil(settled));
                    }
                    return q.yes;
                });
                q.ask(dlg);
                ASSERT_FALSE(script.messageBoxes.empty());
                EXPECT_EQ(script.messageBoxes.back().answer, q.yes);
                if (at == At::Gone) {
                    EXPECT_TRUE(q.shownAsHeld(dlg));
                    EXPECT_TRUE(NoticeShown(dlg, Notice(q.tx ? 56201 : 56200, q.namePhrase)));
                    // Back again: whatever the page had queued would be sent by now.
                    device.SetUnitPresent(q.tx, true);
                    ASSERT_TRUE(PumpUntil(settled));
                    EXPECT_EQ(sent(before, isWrite), 0);
                    EXPECT_TRUE(q.shownAsHeld(dlg));
                } else {
                    EXPECT_TRUE(PumpUntil([&] {
                        return sent(before, [&](const sim::Request& r) { return r.Cmd == q.cmd && r.Dest == q.dest; }) > 0;
                    }));
                    if (q.undo) q.undo(dlg);
                }
            }
        }
    });
}

// A notice that a device is not connected ends once that device is back, with no key or click
// and however long its hold would last: it would say what is no longer true. Away and back
// alone behind the interface, or with the interface unplugged and plugged again.
TEST_F(MatrixDialogDeviceTest, ANoticeThatADeviceIsAwayEndsWhenItIsBack) {
    struct Case {
        const char* name;
        bool tx;      // the device taken away
        bool unplug;  // with the whole interface
        int phrase, namePhrase;
        std::function<void(CVorlantaDlg&)> act;  // gives the notice while the device is away
    };
    // Yes to a question, given once the device is away.
    const auto yes = [this](bool tx, bool unplug, int answer, std::function<void(CVorlantaDlg&)> ask) {
        return [=, this](CVorlantaDlg& dlg) {
            script.AnswerMessageBox([=, this] {
                if (unplug) device.Unplug();
                else device.SetUnitPresent(tx, false);
                EXPECT_TRUE(PumpUntil([&] { return !(tx ? app.m_bTxConnected : app.m_bRxConnected); }));
                return answer;
            });
            ask(dlg);
        };
    };
    const auto reset = [](CVorlantaDlg& dlg) { dlg.m_ServoMatrixPage.Command(CServoMatrixDialog::IDC_RESET); };
    const auto rxDefaults = [](CVorlantaDlg& dlg) { dlg.m_RxPage.Command(IDC_RX_DEFAULTS); };
    const auto txDefaults = [](CVorlantaDlg& dlg) { dlg.m_TxPage.Command(IDC_TX_DEFAULTS); };
    const auto scanMode = [](CVorlantaDlg& dlg) { dlg.m_RFUsagePage.Command(IDC_RF_SCANMODE); };
    const MatrixDialog first = Dialogs().front();
    const auto matrixOk = [&](CVorlantaDlg& dlg) {
        EXPECT_TRUE(Open(dlg.m_ServoMatrixPage, first, [&](QDialog& d) {
            ReceiverAway();
            static_cast<CDialogBase&>(d).Command(IDOK);
        }));
    };
    const Case cases[] = {
        {"servo matrix reset", false, false, 56200, 50051, yes(false, false, IDOK, reset)},
        {"receiver factory settings", false, false, 56200, 20100, yes(false, false, IDYES, rxDefaults)},
        {"receiver factory settings, unplugged", false, true, 56200, 20100, yes(false, true, IDYES, rxDefaults)},
        {"transmitter factory settings", true, false, 56201, 60100, yes(true, false, IDYES, txDefaults)},
        {"scan mode, unplugged", true, true, 56201, 70050, yes(true, true, IDYES, scanMode)},
        {"a matrix dialog's OK", false, false, 50058, first.namePhrase, matrixOk},
    };
    const auto settled = [&] {
        return app.m_bTxConnected && app.m_bRxConnected && !app.m_Comm.IsRxWritePending() &&
               !app.m_Comm.IsTxWritePending();
    };
    const auto pane = [](CVorlantaDlg& dlg) { return dlg.StatusBar()->GetPaneText(1); };
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);  // the clock stands: no hold ends by time
        Connect(dlg);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (!app.m_bTxConnected || !app.m_bRxConnected) {
                ASSERT_TRUE(device.SendSystemInfo());
            }
            ASSERT_TRUE(PumpUntil(settled));
            const std::string notice = Notice(c.phrase, c.namePhrase);
            c.act(dlg);
            ASSERT_TRUE(PumpUntil([&] { return pane(dlg) == notice; })) << pane(dlg);
            // The other device back changes nothing of it.
            if (!c.unplug) {
                device.SetUnitPresent(!c.tx, false);
                ASSERT_TRUE(PumpUntil([&] { return !(c.tx ? app.m_bRxConnected : app.m_bTxConnected); }));
                device.SetUnitPresent(!c.tx, true);
                ASSERT_TRUE(PumpUntil([&] { return c.tx ? app.m_bRxConnected : app.m_bTxConnected; }));
                Pump(50);
                EXPECT_EQ(pane(dlg), notice);
            }
            if (c.unplug) {
                ASSERT_TRUE(device.Plug());
                ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
                ASSERT_TRUE(device.SendSystemInfo());
            } else {
                device.SetUnitPresent(c.tx, true);
            }
            ASSERT_TRUE(PumpUntil([&] { return c.tx ? app.m_bTxConnected : app.m_bRxConnected; }));
            EXPECT_TRUE(PumpUntil([&] { return pane(dlg) != notice; })) << pane(dlg);
            EXPECT_FALSE(dlg.m_ErrorPane.Holding());
        }
    });
}

// The sum signal on a receiver that carries one: across a gap OK writes the choice once;
// with the receiver gone at OK nothing is written; another receiver closes the dialog.
TEST_F(MatrixDialogDeviceTest, SumSignalAcrossAGapAnAbsenceAndAnotherReceiver) {
    device.With([](sim::State& s) { s.Rx.Hardware.DeviceType = 0x1112; });
    Run([&](CVorlantaDlg& dlg) {
        UseNoticeClock(dlg);
        CServoMatrixDialog& page = Connect(dlg);
        page.m_SumDlg.m_nPauseMs = 100;
        page.m_SumDlg.m_nBoundMs = 5000;
        const uint16_t token = TokenAt(offsetof(SetupData, SumServoConfig));
        auto servoCount = [&] { return +DeviceRxSetup().SumServoConfig.ServoCount; };
        // Opens the dialog, chooses, lets `inside` work it, then OK; true when it was still open.
        auto openAndOk = [&](int choice, const std::function<void(CSumServoConfig&)>& inside) {
            EXPECT_TRUE(PumpUntil([&] { return page.GetDlgItem(CServoMatrixDialog::IDC_SUM_SIGNAL)->isEnabled(); }));
            bool wasOpen = false;
            script.AnswerModal([&](QDialog& d) {
                auto& sum = static_cast<CSumServoConfig&>(d);
                d.show();
                sum.CheckDlgButton(choice, true);
                inside(sum);
                wasOpen = d.isVisible();
                sum.Command(IDOK);
                return IDCANCEL;
            });
            page.Item<QPushButton>(CServoMatrixDialog::IDC_SUM_SIGNAL)->click();
            return wasOpen;
        };

        EXPECT_TRUE(openAndOk(CSumServoConfig::IDC_8, [&](CSumServoConfig&) {
            ReceiverAway();
            ReceiverBack();
        }));
        EXPECT_EQ(servoCount(), 8);
        EXPECT_EQ(Written(token), 1);
        // The receiver counts as away until the interface tells of it again.
        SendSystemInfo(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && !app.m_Comm.IsRxWritePending(); }));

        EXPECT_TRUE(openAndOk(CSumServoConfig::IDC_12, [&](CSumServoConfig&) { ReceiverAway(); }));
        EXPECT_TRUE(NoticeShown(dlg, Notice(50058, 1013)));
        ReceiverBack();
        EXPECT_EQ(servoCount(), 8);
        EXPECT_EQ(Written(token), 1);

        const sim::Unit other = device.With([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        EXPECT_FALSE(openAndOk(CSumServoConfig::IDC_OFF, [&](CSumServoConfig& sum) {
            EXPECT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AtOnce));
            EXPECT_TRUE(PumpUntil([&] { return !sum.isVisible(); }));
        }));
        EXPECT_TRUE(NoticeShown(dlg, Notice(50055, 1013)));
        ASSERT_TRUE(PumpUntil([&] {
            return app.m_bRxConnected && app.m_RxProductionData.Serial == other.Production.Serial && !app.m_Comm.IsRxWritePending();
        }));
        EXPECT_EQ(servoCount(), 8);
        EXPECT_EQ(Written(token), 0);
    });
}
