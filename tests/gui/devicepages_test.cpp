// The transmitter, receiver, sensor and Climbsense pages end to end with the simulated
// devices, offscreen: what they show of the devices and their live records, and what the
// user's edits and commands do to the devices.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QThread>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/connectfiledlg.h"
#include "app/menuresources.h"
#include "app/startup.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "pages/device/devicepages.h"
#include "pages/device/sensorpages.h"
#include "pages/device/txstatus.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/notifylabel.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/tabctrl.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/xlistctrl.h"
#include "platform/profile.h"
#include "platform/typednumber.h"
#include "setup/defaultsetup.h"
#include "programtest.h"
#include "statuspanes.h"
#include "shiptestutil.h"
#include "simdevice.h"
#include "simrecords.h"
#include "simrfrecords.h"

namespace fs = std::filesystem;

namespace {

class DevicePages : public programtest::ProgramTest {
protected:
    DevicePages() : ProgramTest("vorlanta_pages") {}
    void SetUp() override {
        ProgramTest::SetUp();
        device.With([](sim::State& s) {
            s.Tx.PartnerSerial = 4711;
            s.Tx.Setup.BTModule.Pin = 1234;
            return 0;
        });
        ASSERT_TRUE(device.Plug());
    }

    // Runs the program with both devices connected and read; inspect runs with the main
    // window while it is open.
    void Run(const std::function<void(CVorlantaDlg&)>& inspect) {
        RunProgram([&](CVorlantaDlg& dlg) {
            // A window that is never shown gets no resize events: lay the pages out as showing would.
            dlg.resize(1300, 720);
            dlg.m_TxPage.Relayout();
            dlg.m_RxPage.Relayout();
            EXPECT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
            SendSystemInfo();
            EXPECT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
            if (!HasFailure()) inspect(dlg);
        });
    }
    void SendSystemInfo() {
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(true, true), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
    }
    void Send(uint16_t code, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(device.SendFrame(sim::kUsb, code, bytes.data(), bytes.size()));
    }
    template <typename F>
    auto Sim(F&& f) {
        return device.With(std::forward<F>(f));
    }
    // The page as a person sees it, when VORLANTA_SCREENSHOTS names a folder.
    void Shoot(CVorlantaDlg& dlg, QWidget& page, const char* name) {
        const char* folderName = std::getenv("VORLANTA_SCREENSHOTS");
        if (!folderName) return;
        page.grab().save(QString::fromStdString(std::string(folderName) + "/" + name + ".png"));
    }
    size_t Boxes(int phrase) {
        const std::string text = app.Phrase(phrase);
        return size_t(std::count_if(script.messageBoxes.begin(), script.messageBoxes.end(),
                                    [&](const MessageBoxRecord& r) { return r.text == text; }));
    }

    sim::Device device{folder.port, sim::FreshKnownDevices()};
};

// A click on a button or check box (on its text, where a check box takes it).
// The controls a layout pass left hidden: none once the layout binds every control.
int HiddenControls(QWidget& page) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // released editors
    int hidden = 0;
    for (QWidget* w : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) hidden += w->isHidden() ? 1 : 0;
    return hidden;
}

void Click(CDialogBase& page, int id) { page.Item<QAbstractButton>(id)->click(); }

// Shows the main window on the page's tab with the keyboard focus in the window.
void ShowTab(CVorlantaDlg& dlg, CTabDialog& page);

}  // namespace

TEST_F(DevicePages, TransmitterPageShowsTheDeviceAndItsLiveValuesAndEditsReachIt) {
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& page = dlg.m_TxPage;
        ShowTab(dlg, page);  // live values are shown on a page in view
        const sim::State s = Sim([](sim::State& state) { return state; });
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_TYPE), "TARVO T16");
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_SERIAL), std::to_string(s.Tx.Production.Serial));
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_FW), "3.00 (BL:1.02) (Module: unknown, 1.05)");
        EXPECT_EQ(app.m_TxVersion.FW, 0x0300u);
        EXPECT_EQ(app.m_TxExt.Firmware, 0x0105);
        EXPECT_TRUE(page.GetDlgItem(IDC_BTM_NAME)->isEnabled());
        EXPECT_EQ(page.GetDlgItemText(IDC_BTM_PIN), "****");

        // Live values without a status yet: nothing known, nothing highlighted, nothing said of
        // the module.
        Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xFE03, 7100)}));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_TX_ACCU) == Format("%.2f V", 7.1); }));
        EXPECT_EQ(app.m_TxStatusFlags, kTxStatusUnknown);
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_MODULATION), app.Phrase(60217));
        EXPECT_EQ(page.GetDlgItemText(IDC_BTM_STATE), "");
        for (int id : {IDC_TX_ACCU, IDC_TX_MODULATION, IDC_TX_LQI0, IDC_TX_TEMP}) EXPECT_FALSE(page.ControlBackground(id));
        EXPECT_FALSE(page.GetDlgItem(IDC_TX_TEMP)->isEnabled());

        // Live values: modulation 1 active, a battery warning, the module present.
        sim::FixedValues fixed;
        fixed.TxStatus = 0x20000000u | 0x20 | 0x40 | 0x100000;
        fixed.Battery = 7400;
        fixed.Lqi[0] = 97;
        fixed.Rssi[0] = -20;
        Send(ASYNC_MEASVALUES_FIXED, sim::BuildFixedRecord(fixed));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_TX_ACCU) == Format("%.2f V", 7.4); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_MODULATION), app.Phrase(60211));
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_LQI0), "97 %");
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_RSSI0), Format("%.1f dBm", -82.0));
        EXPECT_EQ(page.ControlBackground(IDC_TX_ACCU), app.m_RangeErrorColor);
        EXPECT_FALSE(page.ControlBackground(IDC_TX_TEMP));
        // The module's texts are read while the link is idle, once per presence: on a loaded
        // machine the first read may come later or time out, so presence is reported anew.
        const std::string present = app.Phrase(62011) + "(" + app.Phrase(62012) + "BT 1.04)";
        for (int attempt = 0; attempt < 10 && page.GetDlgItemText(IDC_BTM_STATE) != present; ++attempt) {
            const uint32_t status = fixed.TxStatus;
            fixed.TxStatus = status & ~0x100000u;
            Send(ASYNC_MEASVALUES_FIXED, sim::BuildFixedRecord(fixed));
            PumpUntil([&] { return page.GetDlgItemText(IDC_BTM_STATE) == app.Phrase(62010); }, 2000);
            fixed.TxStatus = status;
            Send(ASYNC_MEASVALUES_FIXED, sim::BuildFixedRecord(fixed));
            PumpUntil([&] { return page.GetDlgItemText(IDC_BTM_STATE) == present; }, 2000);
        }
        EXPECT_EQ(page.GetDlgItemText(IDC_BTM_STATE), present);
        Shoot(dlg, page, "txbase");

        // A slider, a list choice, a check box and the PIN edited in place.
        page.sldWarningAccu->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const uint16_t accu = app.m_TxSetupData.WarningAccu;
        page.cbModulation->setFocus();
        QTest::keyClick(page.cbModulation, Qt::Key_Down);
        const uint8_t modulation = app.m_TxSetupData.Modulation;
        const uint8_t init = s.Tx.Setup.BTModule.Initialise ? 0 : 1;
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_BTM_INIT), init == 0);
        Click(page, IDC_BTM_INIT);
        EXPECT_EQ(page.GetDlgItemText(IDC_BTM_PIN), "****");
        QTest::mouseDClick(page.GetDlgItem(IDC_BTM_PIN), Qt::LeftButton);
        ASSERT_NE(page.m_pEditor, nullptr);
        EXPECT_EQ(page.m_pEditor->text(), "1234");
        CEditNew* editor = page.m_pEditor;
        QTest::mouseDClick(page.GetDlgItem(IDC_BTM_NAME), Qt::LeftButton);  // one editor at a time
        EXPECT_EQ(page.m_pEditor, editor);
        QTest::keyClicks(editor, "0042");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(page.m_pEditor, nullptr);
        EXPECT_EQ(page.GetDlgItemText(IDC_BTM_PIN), "****");
        // Escape leaves the name as it was and the readout takes double clicks again.
        const std::string name = BtmName(app.m_TxSetupData.BTModule);
        QTest::mouseDClick(page.GetDlgItem(IDC_BTM_NAME), Qt::LeftButton);
        ASSERT_NE(page.m_pEditor, nullptr);
        EXPECT_EQ(page.m_pEditor->text(), QString::fromStdString(name));
        EXPECT_FALSE(page.Item<NotifyLabel>(IDC_BTM_NAME)->Notify());
        QTest::keyClicks(page.m_pEditor, "Other");
        QTest::keyClick(page.m_pEditor, Qt::Key_Escape);
        EXPECT_EQ(page.m_pEditor, nullptr);
        EXPECT_EQ(BtmName(app.m_TxSetupData.BTModule), name);
        EXPECT_TRUE(page.Item<NotifyLabel>(IDC_BTM_NAME)->Notify());
        EXPECT_TRUE(PumpUntil([&] {
            return Sim([&](sim::State& st) {
                const BTModuleRecord& b = st.Tx.Setup.BTModule;
                return st.Tx.Setup.WarningAccu == accu && st.Tx.Setup.Modulation == modulation && b.Initialise == init &&
                       b.Pin == 42;
            });
        }));
        EXPECT_NE(accu, s.Tx.Setup.WarningAccu);
        EXPECT_NE(modulation, s.Tx.Setup.Modulation);

        // Binding, quick binding, and a binding the transmitter refuses.
        Click(page, IDC_TX_BIND);
        Click(page, IDC_TX_QUICKBIND);
        Sim([](sim::State& st) { return st.Tx.ActionResult = 0; });
        Click(page, IDC_TX_BIND);
        EXPECT_EQ(Boxes(60103), 1u);
        const auto actions = Sim([](sim::State& st) { return st.Tx.Actions; });
        ASSERT_EQ(actions.size(), 3u);
        EXPECT_EQ(actions[0].Code, ACTION_BIND);
        EXPECT_EQ(actions[0].Payload, std::vector<uint8_t>{1});
        EXPECT_EQ(actions[1].Payload, std::vector<uint8_t>{2});
        EXPECT_EQ(Boxes(60103), 1u);

        // The partner transmitter: shown once the status reports one; a leading zero is decimal.
        fixed.TxStatus |= 0x80000;
        Send(ASYNC_MEASVALUES_FIXED, sim::BuildFixedRecord(fixed));
        ASSERT_TRUE(PumpUntil([&] { return (app.m_TxStatusFlags & 0x80000) != 0; }));
        page.UpdateSetupData();
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_REMOTE_EDIT), "4711");
        page.Relayout();
        EXPECT_FALSE(page.GetDlgItem(IDC_TX_REMOTE_EDIT)->isHidden());
        EXPECT_EQ(HiddenControls(page), 0);
        auto* edit = page.Item<QLineEdit>(IDC_TX_REMOTE_EDIT);
        edit->clear();
        QTest::keyClicks(edit, "0123x");
        EXPECT_EQ(edit->text(), "0123");
        Click(page, IDC_TX_REMOTE_APPLY);
        EXPECT_EQ(Sim([](sim::State& st) { return st.Tx.PartnerSerial; }), 123u);
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_REMOTE_EDIT), "123");
    });
}

TEST_F(DevicePages, TransmitterResetsAndReportsAResetItDidNotConfirm) {
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& page = dlg.m_TxPage;
        app.m_TxSetupData.WarningAccu = 5000;
        app.OnTxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return Sim([](sim::State& s) { return s.Tx.Setup.WarningAccu == 5000; }); }));

        script.AnswerMessageBox(IDNO);
        Click(page, IDC_TX_DEFAULTS);
        EXPECT_EQ(Sim([](sim::State& s) { return s.Tx.FactoryResets; }), 0);

        script.AnswerMessageBox(IDYES);
        Click(page, IDC_TX_DEFAULTS);
        EXPECT_EQ(Sim([](sim::State& s) { return s.Tx.FactoryResets; }), 1);
        EXPECT_EQ(app.m_bTxConnected, 0);
        EXPECT_EQ(Boxes(60102), 0u);
        // Read again with the next system info: the page shows the defaults.
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected != 0; }));
        EXPECT_EQ(app.m_TxSetupData.WarningAccu, DefSetupdata().WarningAccu);
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_WARNACCU), WarningAccuText(DefSetupdata().WarningAccu / 100));

        device.AddFault({0x0101, 0, 1, sim::Fault::Drop});
        script.AnswerMessageBox(IDYES);
        Click(page, IDC_TX_DEFAULTS);
        EXPECT_EQ(Boxes(60102), 1u);
        EXPECT_EQ(app.m_bTxConnected, 0);
    });
}

TEST_F(DevicePages, APluggedBackTransmitterShowsItsPartnerAgain) {
    // The transmitter reports a partner in the status it sends on its own, from the start.
    Sim([](sim::State& s) {
        s.Tx.StatusWord = 0x20000020u | 0x80000;
        s.Tx.StatusEveryMs = 50;
        return 0;
    });
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& page = dlg.m_TxPage;
        programtest::ShowPage(dlg, page);
        auto asks = [&] {
            return Sim([](sim::State& s) {
                return std::count_if(s.Requests.begin(), s.Requests.end(), [](const sim::Request& r) { return r.Cmd == 0x0142; });
            });
        };
        QWidget* edit = page.GetDlgItem(IDC_TX_REMOTE_EDIT);
        auto shown = [&] { return !edit->isHidden() && edit->isEnabled(); };
        ASSERT_TRUE(PumpUntil(shown));
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_REMOTE_EDIT), "4711");
        const auto asked = asks();
        Shoot(dlg, page, "txbase_partner");

        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected; }));
        EXPECT_FALSE(shown());

        // Bound to another partner meanwhile, and read again before its first status: once
        // the status reports the partner, the page asks again.
        Sim([](sim::State& s) {
            s.Tx.PartnerSerial = 4712;
            return s.Tx.StatusEveryMs = 0;
        });
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        EXPECT_FALSE(shown());
        Sim([](sim::State& s) { return s.Tx.StatusEveryMs = 50; });
        EXPECT_TRUE(PumpUntil(shown));
        EXPECT_EQ(page.GetDlgItemText(IDC_TX_REMOTE_EDIT), "4712");
        EXPECT_GT(asks(), asked);
        Shoot(dlg, page, "txbase_replugged");
    });
}

TEST_F(DevicePages, TheModuleStateClaimsNothingWhileTheTransmitterIsAway) {
    const uint32_t modulePresent = 0x20000020u | 0x100000;
    Sim([&](sim::State& s) {
        s.Tx.StatusWord = modulePresent;
        s.Tx.StatusEveryMs = 50;
        return 0;
    });
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& page = dlg.m_TxPage;
        programtest::ShowPage(dlg, page);
        const std::string present = app.Phrase(62011);
        auto state = [&] { return page.GetDlgItemText(IDC_BTM_STATE); };
        auto reads = [&] {
            return Sim([](sim::State& s) {
                return std::count_if(s.Requests.begin(), s.Requests.end(), [](const sim::Request& r) { return r.Cmd == 0x0171; });
            });
        };
        ASSERT_TRUE(PumpUntil([&] { return state().rfind(present, 0) == 0; }));
        ASSERT_TRUE(PumpUntil([&] { return reads() > 0; }));
        const auto readBefore = reads();

        // Unplugged: nothing is said of a module the program cannot see.
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected; }));
        Pump(200);
        EXPECT_EQ(state(), "");
        Shoot(dlg, page, "txbase_unplugged");

        // Back, read again before its first status: still nothing known of the module.
        Sim([](sim::State& s) { return s.Tx.StatusEveryMs = 0; });
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        // A value list without a status, shown: the page has taken what came after the read.
        Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xFE03, 7100)}));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_TX_ACCU) == Format("%.2f V", 7.1); }));
        EXPECT_EQ(state(), "");
        // Its status reports the module: present, and its texts are read anew.
        Sim([](sim::State& s) { return s.Tx.StatusEveryMs = 50; });
        EXPECT_TRUE(PumpUntil([&] { return state().rfind(present, 0) == 0; }));
        EXPECT_TRUE(PumpUntil([&] { return reads() > readBefore; }));
        // And a status without the module says so.
        Sim([&](sim::State& s) { return s.Tx.StatusWord = modulePresent & ~0x100000u; });
        EXPECT_TRUE(PumpUntil([&] { return state() == app.Phrase(62010); }));
    });
}

TEST_F(DevicePages, ReceiverPageShowsLiveStatusAndValuesAndRunsItsCommands) {
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& page = dlg.m_RxPage;
        ShowTab(dlg, page);  // live values are shown on a page in view
        const sim::State s = Sim([](sim::State& state) { return state; });
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_TYPE), "TARVO R12 gyro");
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_SERIAL), std::to_string(s.Rx.Production.Serial));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_FW), "2.16 (BL:1.02)");
        EXPECT_EQ(app.m_RxVersion.FW, 0x0210u);

        // A live status with both sections, then one with section A only.
        sim::LiveStatusValues live;
        live.HasA = true;
        live.A.Clock = 1700000000;
        live.A.Status = 0x40;  // battery warning
        live.A.Where = {48 * 60000 + 30000, -(11 * 60000), true, 100, 5205, 9000};
        live.A.Rssi[1] = -30;
        live.HasB = true;
        live.B.Battery[0] = 6100;
        live.B.Battery[1] = 5900;
        live.B.Lqi[0] = 88;
        live.B.Temperature = 35;
        Send(ASYNC_LIVE_STATUS, sim::BuildLiveStatus(live));
        ASSERT_TRUE(PumpUntil([&] { return !page.GetDlgItemText(IDC_RX_AKKU1).empty(); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_COUNTRY), app.GetCountryText(1));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_AKKU1), Format("%.2f V", 6.1));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_AKKU2), Format("%.2f V", 5.9));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_TEMP), "35 \u00B0C");
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_RSSI1), Format("%.1f dBm", -87.0));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_TIME), FormatLocalTime(1700000000, "%d.%m.%Y, %H:%M:%S"));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_GPS).rfind("48.50000", 0), 0u) << page.GetDlgItemText(IDC_RX_GPS);
        EXPECT_EQ(page.ControlBackground(IDC_RX_AKKU1), app.m_RangeErrorColor);
        EXPECT_EQ(page.ControlBackground(IDC_RX_AKKU2), app.m_RangeErrorColor);
        live.HasB = false;
        live.A.Status = 0;
        live.A.Clock += 60;
        Send(ASYNC_LIVE_STATUS, sim::BuildLiveStatus(live));
        ASSERT_TRUE(PumpUntil([&] { return app.m_RxStatusFlags == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_AKKU1), Format("%.2f V", 6.1));
        EXPECT_FALSE(page.ControlBackground(IDC_RX_AKKU1));

        // Measurement values: a valid position, the status word with a battery-test warning.
        const auto list = sim::BuildValueList({sim::PositionValue(0xEB0C, {-3000000, 6000000, true, 0, 100, 0}),
                                               sim::Value(0xF205, 0x100000), sim::Value(0xFF03, 6200)});
        Send(ASYNC_MEASVALUES, list);
        ASSERT_TRUE(PumpUntil([&] { return app.m_RxStatusFlags == 0x100000; }));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_RX_AKKU1) == Format("%.2f V", 6.2); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_GPS).rfind("0.50000", 0), 0u) << page.GetDlgItemText(IDC_RX_GPS);
        EXPECT_EQ(page.ControlBackground(IDC_RX_BATTEST1), app.m_RangeErrorColor);

        // Battery test: the results, the button held for 2 s; a failed test enables it at once.
        Sim([](sim::State& st) { return st.Rx.BatteryTest[0] = 3712; });
        Click(page, IDC_RX_BATTEST);
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST1), Format("%.2f V", 3.712));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST2), "---");
        EXPECT_FALSE(page.GetDlgItem(IDC_RX_BATTEST)->isEnabled());
        EXPECT_TRUE(PumpUntil([&] { return page.GetDlgItem(IDC_RX_BATTEST)->isEnabled(); }, 5000));
        device.AddFault({0x0380, 0, 1, sim::Fault::Drop});
        Click(page, IDC_RX_BATTEST);
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST1), "ERROR");
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST2), "ERROR");
        EXPECT_TRUE(page.GetDlgItem(IDC_RX_BATTEST)->isEnabled());
        Shoot(dlg, page, "rxbase");

        // A slider reaches the receiver; slave mode asks only when switched on.
        page.sldFailSafeTimeout->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const uint16_t timeout = app.m_RxSetupData.FailSafeTimeout;
        EXPECT_NE(timeout, s.Rx.Setup.FailSafeTimeout);
        script.AnswerMessageBox(IDNO);
        Click(page, IDC_RX_SLAVEMODE);
        EXPECT_EQ(app.m_RxSetupData.SlaveMode, 0);
        EXPECT_FALSE(page.IsDlgButtonChecked(IDC_RX_SLAVEMODE));
        script.AnswerMessageBox(IDYES);
        Click(page, IDC_RX_SLAVEMODE);
        EXPECT_EQ(app.m_RxSetupData.SlaveMode, 1);
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_SLAVEMODE), app.Phrase(20131));
        EXPECT_EQ(page.ControlBackground(IDC_RX_SLAVEMODE), app.m_RangeErrorColor);
        Click(page, IDC_RX_SLAVEMODE);
        EXPECT_EQ(app.m_RxSetupData.SlaveMode, 0);
        EXPECT_EQ(Boxes(20132), 2u);
        EXPECT_TRUE(PumpUntil(
            [&] { return Sim([&](sim::State& st) { return st.Rx.Setup.FailSafeTimeout == timeout; }); }));

        // A reset the receiver does not confirm is reported; the receiver is read again.
        device.AddFault({0x0101, 0, 1, sim::Fault::Drop});
        script.AnswerMessageBox(IDYES);
        Click(page, IDC_RX_DEFAULTS);
        EXPECT_EQ(Boxes(20102), 1u);
        EXPECT_EQ(app.m_bRxConnected, 0);
        script.AnswerMessageBox(IDYES);
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
        script.AnswerMessageBox(IDYES);
        Click(page, IDC_RX_DEFAULTS);
        EXPECT_EQ(Sim([](sim::State& st) { return st.Rx.FactoryResets; }), 1);
    });
}

// A device unplugged: what needs it (its readouts, binding, the battery test, the resets) is
// greyed as if it had never been there, with a model saved or without one; the lists show no
// choice without transmitter and model. Plugged back, all of it works again.
TEST_F(DevicePages, WhatNeedsTheDeviceIsGreyedWhileItIsAway) {
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& tx = dlg.m_TxPage;
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, tx);
        const std::vector<int> txOnly = {IDC_TX_BIND, IDC_TX_QUICKBIND, IDC_TX_DEFAULTS, IDC_TX_FW, IDC_TX_COUNTRY};
        const std::vector<int> rxOnly = {IDC_RX_BATTEST, IDC_RX_DEFAULTS, IDC_RX_SLAVEMODE, IDC_RX_SERVOSYNC, IDC_RX_FW};
        const std::vector<int> binding = {IDC_TX_BIND, IDC_TX_QUICKBIND, IDC_TX_DEFAULTS};
        // The names of the controls among ids that are enabled (or greyed).
        auto enabled = [](CDialogBase& page, const std::vector<int>& ids) {
            std::string off;
            for (int id : ids)
                if (!page.GetDlgItem(id)->isEnabled()) off += std::to_string(id) + " ";
            return off;
        };
        auto greyed = [](CDialogBase& page, const std::vector<int>& ids) {
            std::string on;
            for (int id : ids)
                if (page.GetDlgItem(id)->isEnabled()) on += std::to_string(id) + " ";
            return on;
        };
        auto unplug = [&] {
            device.Unplug();
            ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected && !app.m_bRxConnected; }));
            Pump(50);
            EXPECT_EQ(programtest::PaneReadingFault(dlg), "");
        };
        auto plug = [&] {
            ASSERT_TRUE(device.Plug());
            ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
            SendSystemInfo();
            ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        };
        const auto setup = Sim([](sim::State& st) { return st.Tx.Setup; });
        const int modulation = tx.cbModulation->findData(QVariant::fromValue<quintptr>(setup.Modulation));
        ASSERT_GE(modulation, 0);
        EXPECT_EQ(tx.cbModulation->currentIndex(), modulation);
        EXPECT_EQ(enabled(tx, binding), "");

        // Without a model.
        unplug();
        EXPECT_EQ(greyed(tx, binding), "");
        for (QComboBox* box : {tx.cbModulation, tx.cbCountry, tx.cbBTMProtocol}) {
            EXPECT_EQ(box->currentIndex(), -1) << box->objectName().toStdString();
            EXPECT_EQ(box->currentText(), "");
        }
        Shoot(dlg, tx, "txbase_unplugged_nomodel");
        plug();
        EXPECT_EQ(enabled(tx, binding), "");
        EXPECT_EQ(tx.cbModulation->currentIndex(), modulation);
        EXPECT_GE(tx.cbCountry->currentIndex(), 0);

        // With the devices' setup saved as a model: its settings stay editable.
        const fs::path model = folder.dir / "saved.kst";
        script.AnswerFileName(model.string());
        dlg.Command(ID_FILE_SAVE);
        ASSERT_EQ(app.m_bModelOpen, 1);
        unplug();
        EXPECT_EQ(greyed(tx, txOnly), "");
        EXPECT_EQ(greyed(rx, rxOnly), "");
        EXPECT_EQ(enabled(tx, {IDC_TX_MODULATION_LIST, IDC_TX_COUNTRY_LIST, IDC_TX_WARNACCU_SLIDER}), "");
        EXPECT_EQ(enabled(rx, {IDC_RX_WARNACCU_SLIDER, IDC_RX_THRESHOLD_SLIDER, IDC_RX_SELECTPICT}), "");
        EXPECT_EQ(tx.cbModulation->currentIndex(), modulation);  // the model's
        // A click on the greyed button sends nothing and tells of no failure.
        const size_t boxes = script.messageBoxes.size();
        QTest::mouseClick(tx.GetDlgItem(IDC_TX_BIND), Qt::LeftButton);
        EXPECT_EQ(script.messageBoxes.size(), boxes);
        Shoot(dlg, tx, "txbase_unplugged_model");
        plug();
        EXPECT_EQ(enabled(tx, txOnly), "");
        EXPECT_EQ(enabled(rx, rxOnly), "");
        Click(tx, IDC_TX_BIND);
        EXPECT_EQ(Boxes(60103), 0u);
        EXPECT_EQ(Sim([](sim::State& st) { return st.Tx.Actions.size(); }), 1u);
    });
}

// Another receiver in the place of the one read, its setup read slowly (seconds): from the
// moment the window hears of it until it is read, it is not yet the receiver shown. The title
// names none, its live values stay greyed, and the serial of the one before is not shown as
// its own (greyed without a model, the model's receiver as such with one), also while the
// transmitter reports a partner that each refresh of its page asks for.
TEST_F(DevicePages, AReceiverBeingReadInAnotherOnesPlaceIsShownAsNotYetRead) {
    Sim([](sim::State& s) {
        s.Tx.StatusWord = 0x20000020u | 0x80000;
        return s.Tx.StatusEveryMs = 50;
    });
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        ASSERT_TRUE(PumpUntil([&] { return (app.m_TxStatusFlags & 0x80000) != 0; }));
        struct Case {
            const char* name;
            bool model;
            uint64_t ident;
            uint16_t akku;  // the new receiver's battery, mV
        };
        const Case cases[] = {{"no model", false, 0x7101, 6100}, {"a model", true, 0x7102, 6200}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.model) {
                script.AnswerFileName((folder.dir / "model.kst").string());
                dlg.Command(ID_FILE_SAVE);
                ASSERT_EQ(app.m_bModelOpen, 1);
                script.AnswerModal([](QDialog& d) {
                    static_cast<CConnectFileDialog&>(d).Command(IDC_CONNECTFILE_KEEP_MODEL);
                    return IDCANCEL;
                });
            }
            const int64_t before = app.m_RxProductionData.Serial;
            const uint32_t epoch = app.m_RxDeviceEpoch;
            device.AddFault({CMD_READ_TOKENS, 0, 100000, sim::Fault::Delay, 100});
            const sim::Unit other = Sim([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, c.ident); });
            ASSERT_TRUE(device.SwapUnit(false, other, c.ident, sim::Device::Swap::AtOnce));
            ASSERT_TRUE(PumpUntil([&] { return dlg.windowTitle().contains("Rx: - -"); }));
            EXPECT_FALSE(app.m_Comm.IsLoaded(BLOCK_RX | BLOCK_SETUP)) << "the window heard of it only once it was read";
            Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xFF03, c.akku)}));
            ASSERT_TRUE(PumpUntil([&] { return app.Row(0xFF03)->Present != 0; }));
            Pump(50);
            EXPECT_FALSE(rx.GetDlgItem(IDC_RX_AKKU1)->isEnabled());
            EXPECT_NE(rx.GetDlgItemText(IDC_RX_AKKU1), Format("%.2f V", c.akku / 1000.0));
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_SERIAL), SerialText(before));
            EXPECT_EQ(rx.GetDlgItem(IDC_RX_SERIAL)->isEnabled(), c.model);
            EXPECT_EQ(rx.GetDlgItem(IDC_RX_WARNACCU_SLIDER)->isEnabled(), c.model);
            EXPECT_TRUE(dlg.windowTitle().contains("Rx: - -"));
            // All of it seen while the receiver's setup was still being read.
            EXPECT_FALSE(app.m_Comm.IsLoaded(BLOCK_RX | BLOCK_SETUP));
            Shoot(dlg, rx, c.model ? "rx_reread_model" : "rx_reread_nomodel");

            device.ClearFaults();
            ASSERT_TRUE(PumpUntil([&] { return app.RxTaken() && app.m_RxDeviceEpoch != epoch; }));
            EXPECT_TRUE(PumpUntil([&] { return rx.GetDlgItemText(IDC_RX_SERIAL) == SerialText(other.Production.Serial); }));
            EXPECT_FALSE(dlg.windowTitle().contains("Rx: - -"));
        }
    });
}

// Before any transmitter or model, the transmitter page's slider readouts show no value: the
// sliders' starting places are no device's settings, in either language. The transmitter read
// shows its own.
TEST_F(DevicePages, TransmitterSliderReadoutsStayEmptyWithoutATransmitter) {
    device.Unplug();
    RunProgram([&](CVorlantaDlg& dlg) {
        CTxDialog& tx = dlg.m_TxPage;
        auto readouts = [&] {
            std::vector<std::string> texts;
            for (int id : {int(IDC_TX_WARNACCU), int(IDC_TX_WARNRANGE), int(IDC_TX_WARNTEMP), int(IDC_TX_VOLUME)})
                texts.push_back(tx.GetDlgItemText(id));
            return texts;
        };
        const std::vector<std::string> empty(4);
        EXPECT_EQ(readouts(), empty);
        for (int language : {0, 1, 0}) {
            dlg.Command(ID_LANGUAGE_FIRST + language);
            SCOPED_TRACE(app.Phrase(3));
            EXPECT_EQ(readouts(), empty);
        }
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected != 0; }));
        const SetupData setup = Sim([](sim::State& s) { return s.Tx.Setup; });
        EXPECT_EQ(readouts(), (std::vector<std::string>{WarningAccuText(setup.WarningAccu / 100),
                                                        PercentText(setup.WarningRange),
                                                        TemperatureText(setup.WarningTemperature),
                                                        VolumeText(int(setup.SoundVolume))}));
    });
}

TEST_F(DevicePages, BatteryTestResultsGoWithTheReceiver) {
    Sim([](sim::State& s) {
        s.Rx.BatteryTest[0] = 3712;
        return s.Rx.BatteryTest[1] = 3650;
    });
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& page = dlg.m_RxPage;
        programtest::ShowPage(dlg, page);
        QWidget* button = page.GetDlgItem(IDC_RX_BATTEST);
        Click(page, IDC_RX_BATTEST);
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST1), Format("%.2f V", 3.712));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST2), Format("%.2f V", 3.65));

        // Unplugged while the button is held: the results go, and the hold's end gives no
        // button without a receiver.
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST1), "");
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST2), "");
        Pump(2300);
        EXPECT_FALSE(button->isEnabled());
        Shoot(dlg, page, "rxbase_unplugged");

        // Plugged back: a test can run, none is shown as if measured now.
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        SendSystemInfo();
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected != 0; }));
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST1), "");
        EXPECT_EQ(page.GetDlgItemText(IDC_RX_BATTEST2), "");
        EXPECT_TRUE(button->isEnabled());
    });
}

TEST_F(DevicePages, CommentAndPictureBelongToTheModel) {
    const fs::path picture = folder.dir / "model.png";
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& page = dlg.m_RxPage;
        EXPECT_EQ(HiddenControls(page), 0);
        app.m_bModelOpen = 1;
        app.m_bModified = 0;
        auto* comment = page.Item<QPlainTextEdit>(IDC_RX_COMMENT);
        comment->setFocus();
        QTest::keyClicks(comment, "Glider");
        EXPECT_EQ(app.m_strDescription, "Glider");
        EXPECT_EQ(app.m_bModified, 1);
        // A refresh keeps what was typed.
        page.UpdateSetupData();
        EXPECT_EQ(comment->toPlainText(), "Glider");
        comment->setPlainText(QString(600, 'x'));
        EXPECT_EQ(comment->toPlainText().size(), kRxCommentLimit);

        app.m_bModified = 0;
        script.AnswerFileName(picture.string());
        Click(page, IDC_RX_SELECTPICT);
        EXPECT_EQ(app.m_strModelImagePath, picture.string());
        EXPECT_EQ(app.m_bModified, 1);
        EXPECT_EQ(page.m_Picture.m_nWidth, 200);
        ASSERT_TRUE(page.m_Picture.HasBitmap());
        const QImage frame = page.bmpModelInfo->grab().toImage();
        EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(0, 0, 255));
        Shoot(dlg, page, "rxbase_picture");

        app.m_bModified = 0;
        Click(page, IDC_RX_CLEARPICT);
        EXPECT_EQ(app.m_strModelImagePath, "");
        EXPECT_FALSE(page.m_Picture.HasBitmap());
        EXPECT_EQ(page.m_Picture.m_nWidth, 200);
        EXPECT_EQ(app.m_bModified, 1);
    });
}

namespace {

void ShowTab(CVorlantaDlg& dlg, CTabDialog& page) {
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    programtest::ShowPage(dlg, page);
    page.Relayout();
    QCoreApplication::processEvents();
}

void ClickCell(CXListCtrl* list, int row, int column) {
    const QPoint pos = list->visualRect(list->model()->index(row, column)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
    QCoreApplication::processEvents();
}

// Opens the combo cell and picks a choice.
void ChooseInCell(CXListCtrl* list, int row, int column, int choice) {
    ClickCell(list, row, column);
    auto* combo = qobject_cast<QComboBox*>(list->OpenEditor());
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    combo->setCurrentIndex(choice);
    emit combo->activated(choice);
}

// Opens the edit cell with a click, types the text key by key over what it shows and ends the
// edit with Enter, as a person does.
void TypeKeysInCell(CXListCtrl* list, int row, int column, const char* text) {
    ClickCell(list, row, column);
    auto* edit = qobject_cast<QLineEdit*>(list->OpenEditor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(programtest::PumpUntil([&] { return !list->IsEditing(); }));
}

// Opens the edit cell, types the text and ends the edit with Enter.
void TypeInCell(CXListCtrl* list, int row, int column, const char* text) {
    ClickCell(list, row, column);
    auto* edit = qobject_cast<QLineEdit*>(list->OpenEditor());
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST_F(DevicePages, SensorPageEditsReachReceiverAndTransmitter) {
    Run([&](CVorlantaDlg& dlg) {
        CSensorDialog& page = dlg.m_SensorPage;
        CXListCtrl* list = page.m_SensorList;
        ShowTab(dlg, page);
        ASSERT_EQ(list->GetItemCount(), kSensorRows);
        EXPECT_EQ(list->GetItemText(0, 1), "km/h");
        EXPECT_EQ(list->GetItemText(0, 5), "20");
        EXPECT_EQ(list->GetItemText(0, 7), "180");
        EXPECT_EQ(list->GetItemText(1, 5), "50");
        EXPECT_EQ(list->GetItemText(1, 7), "2500");
        EXPECT_EQ(list->GetCheckbox(0, 2), 1);
        EXPECT_EQ(list->GetCheckbox(2, 4), -1);
        EXPECT_EQ(list->item(3, 3)->background().color(), ColorFromRef(app.m_SensorsColors[1]));
        EXPECT_EQ(list->item(4, 1)->background().color(), ColorFromRef(app.m_SensorsColors[0]));
        EXPECT_EQ(page.m_CtrlChannel->currentIndex(), 8);
        Shoot(dlg, page, "sensors");

        // A check box, a limit near the top of the raw range, a number below 10, a unit.
        ClickCell(list, 0, 4);
        ASSERT_TRUE(PumpUntil([&] { return (app.m_RxSetupData.SensorConfig.Flags & 0x10) != 0; }));
        TypeInCell(list, 1, 5, "6553");
        EXPECT_EQ(app.m_RxSetupData.SensorConfig.Row1Limit1, 65530);
        EXPECT_EQ(list->GetItemText(1, 5), "6553");
        TypeInCell(list, 2, 3, "5");
        EXPECT_EQ(app.m_RxSetupData.SensorConfig.Row2Number, 10);
        ChooseInCell(list, 1, 1, 1);
        ASSERT_TRUE(PumpUntil([&] { return list->GetItemText(1, 5) == "21499"; }));  // 65530 raw in feet
        EXPECT_EQ(list->GetItemText(1, 1), "ft");

        // An edit ended by a click elsewhere is dropped.
        ClickCell(list, 0, 3);
        auto* edit = qobject_cast<QLineEdit*>(list->OpenEditor());
        ASSERT_NE(edit, nullptr);
        edit->setText("99");
        page.m_CtrlChannel->setFocus();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(+app.m_RxSetupData.SensorConfig.Row0Number, 20);

        const SensorConfigRecord edited = app.m_RxSetupData.SensorConfig;
        EXPECT_EQ(std::memcmp(&app.m_TxSetupData.SensorConfig, &edited, sizeof edited), 0);
        EXPECT_TRUE(PumpUntil([&] {
            return Sim([&](sim::State& st) {
                return std::memcmp(&st.Rx.Setup.SensorConfig, &edited, sizeof edited) == 0 &&
                       std::memcmp(&st.Tx.Setup.SensorConfig, &edited, sizeof edited) == 0;
            });
        }));

        // The control channel here shows on the Climbsense page at once, and back.
        page.m_CtrlChannel->setCurrentIndex(3);
        emit page.m_CtrlChannel->activated(3);
        EXPECT_EQ(dlg.m_ClimbsensePage.m_cbCtrlChannel->currentIndex(), 3);
        CClimbsenseDialog& climb = dlg.m_ClimbsensePage;
        climb.m_cbCtrlChannel->setCurrentIndex(5);
        emit climb.m_cbCtrlChannel->activated(5);
        EXPECT_EQ(page.m_CtrlChannel->currentIndex(), 5);
        EXPECT_TRUE(PumpUntil([&] {
            return Sim([](sim::State& st) {
                return st.Rx.Setup.ClimbsenseConfig.CtrlChannel == 5 && st.Tx.Setup.ClimbsenseConfig.CtrlChannel == 5;
            });
        }));

        // Column widths: saved after a drag, restored with the next translation; a stored
        // list of another length gives the defaults.
        list->SetColumnWidth(2, 77);
        page.OnHeaderEndTrack();
        list->SetColumnWidth(2, 120);
        page.UpdateLanguageData();
        EXPECT_EQ(list->GetColumnWidth(2), 77);
        const uint32_t seven[7] = {60, 60, 60, 60, 60, 60, 60};
        profile.WriteProfileBinary("Setup", "SensorListHeaderDetails", seven, sizeof seven);
        page.UpdateLanguageData();
        EXPECT_EQ(list->GetColumnWidth(0), 150);
        EXPECT_EQ(list->GetColumnWidth(2), 120);
    });
}

// In German a number is typed with a comma or a point, and means the same; a text that is
// no number or could mean another one is refused and the status bar says why; an edit left
// by a click elsewhere writes nothing and the cell shows again what the device holds.
TEST_F(DevicePages, NumbersTypedInGermanAreTakenAsTypedOrRefusedWithAWord) {
    Run([&](CVorlantaDlg& dlg) {
        uint64_t now = 1000000;
        dlg.m_NoticeClock = [&] { return now; };
        auto pane = [&] { return dlg.StatusBar()->GetPaneText(1); };
        auto endNotice = [&] {
            dlg.SetStatusError("");  // shown once the hold ends
            now += kNoticeReadMs;
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
        };
        dlg.Command(ID_LANGUAGE_FIRST + 0);
        ASSERT_EQ(UiDecimalSeparator(), ',');
        CSensorDialog& page = dlg.m_SensorPage;
        CXListCtrl* list = page.m_SensorList;
        ShowTab(dlg, page);
        // Row 0 in the unit whose limits show a fraction.
        ChooseInCell(list, 0, 1, 0);
        ASSERT_TRUE(PumpUntil([&] { return (app.m_RxSetupData.SensorConfig.Flags & 0x7) == 0; }));
        auto typeKeys = [&](int row, int column, const char* text) { TypeKeysInCell(list, row, column, text); };
        auto deviceHolds = [&](uint16_t limit1, uint16_t limit2) {
            return PumpUntil([&] {
                return Sim([&](sim::State& st) {
                    return st.Rx.Setup.SensorConfig.Row0Limit1 == limit1 && st.Rx.Setup.SensorConfig.Row0Limit2 == limit2;
                });
            });
        };

        typeKeys(0, 5, "12.5");
        typeKeys(0, 7, "3,25");
        EXPECT_EQ(+app.m_RxSetupData.SensorConfig.Row0Limit1, 242);
        EXPECT_EQ(+app.m_RxSetupData.SensorConfig.Row0Limit2, 63);
        EXPECT_EQ(list->GetItemText(0, 5), "12,5");
        EXPECT_TRUE(deviceHolds(242, 63));
        typeKeys(0, 7, "12,5");
        EXPECT_TRUE(deviceHolds(242, 242));
        EXPECT_EQ(list->GetItemText(0, 7), "12,5");
        EXPECT_EQ(pane().find(app.Phrase(1021).substr(0, 20)), std::string::npos);  // no refusal

        // Refused, each with its word: the cell shows the limit the device holds.
        struct Refused {
            int column;
            const char* text;
            int phrase;
        } refused[] = {{5, "1.234,5", 1021}, {7, "12,5,3", 1021}, {5, "abc", 1020}, {3, "42,5", 1022}};
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.text);
            typeKeys(0, r.column, r.text);
            if (r.phrase == 1021) Shoot(dlg, dlg, "sensors_refused");
            EXPECT_EQ(pane(), app.Phrase(r.phrase));
            EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                << programtest::PaneReadingFault(dlg);
            EXPECT_EQ(list->GetItemText(0, r.column), r.column == 3 ? "20" : "12,5");
            endNotice();
        }
        EXPECT_EQ(+app.m_RxSetupData.SensorConfig.Row0Number, 20);

        // Left by a click on another control: nothing written, the cell as the device holds it.
        ASSERT_TRUE(PumpUntil([&] { return !app.m_Comm.IsRxWritePending(); }));
        ClickCell(list, 0, 5);
        auto* edit = qobject_cast<QLineEdit*>(list->OpenEditor());
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, "99,9");
        QTest::mouseClick(page.m_CtrlChannel, Qt::LeftButton);
        page.m_CtrlChannel->hidePopup();
        ASSERT_TRUE(PumpUntil([&] { return !list->IsEditing(); }));
        EXPECT_EQ(list->OpenEditor(), nullptr);
        EXPECT_EQ(list->GetItemText(0, 5), "12,5");
        EXPECT_EQ(+app.m_RxSetupData.SensorConfig.Row0Limit1, 242);
        EXPECT_FALSE(app.m_Comm.IsRxWritePending());
        EXPECT_EQ(pane().find(app.Phrase(1021).substr(0, 20)), std::string::npos);  // no refusal

        // The Climbsense count holds whole numbers.
        CClimbsenseDialog& climb = dlg.m_ClimbsensePage;
        ShowTab(dlg, climb);
        Click(climb, IDC_CS_INTMODE_COUNT);
        auto* count = climb.Item<QLineEdit>(IDC_CS_INTMODE_EDIT);
        auto enterCount = [&](const char* text) {
            count->selectAll();
            QTest::keyClicks(count, text);
            QTest::keyClick(count, Qt::Key_Return);
        };
        enterCount("5,0");
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 5);
        enterCount("2,5");
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 5);
        EXPECT_EQ(count->text(), "5");
        EXPECT_EQ(pane(), app.Phrase(1022));
        EXPECT_TRUE(PumpUntil([&] { return Sim([](sim::State& st) { return st.Rx.Setup.ClimbsenseConfig.IntegralModeCount == 5; }); }));
        // Typed and left for another control without Enter: dropped, the stored count shows.
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, "8");
        QTest::mouseClick(climb.m_cbCtrlChannel, Qt::LeftButton);  // a control that writes nothing by a click
        climb.m_cbCtrlChannel->hidePopup();
        EXPECT_EQ(count->text(), "5");
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 5);
    });
}

// A number typed beyond what its field holds is refused with its word, and the device keeps
// what it held; where the sensor itself keeps to a range (a number below 10, the Climbsense
// count's 0..10) the status bar says which number was written. Each word stands only until the
// next number typed is taken, without the time to read it having passed. In German a point
// before three digits is refused as a thousands separator. At the smallest window, each word
// reads whole.
TEST_F(DevicePages, NumbersBeyondTheirFieldAreRefusedOrToldAsWritten) {
    Run([&](CVorlantaDlg& dlg) {
        dlg.m_NoticeClock = [] { return uint64_t(1000000); };  // no word is ever read long enough
        dlg.Command(ID_LANGUAGE_FIRST + 0);
        ASSERT_EQ(UiDecimalSeparator(), ',');
        dlg.resize(1024, 700);
        CSensorDialog& page = dlg.m_SensorPage;
        CXListCtrl* list = page.m_SensorList;
        ShowTab(dlg, page);
        auto pane = [&] { return dlg.StatusBar()->GetPaneText(1); };
        const std::string checked = app.Phrase(11200);  // the setup check's verdict
        auto limited = [&](int written) { return Format(app.Phrase(kPhraseTypedNumberLimited), written); };
        // Row 0 in m/s, whose limits show a fraction.
        ChooseInCell(list, 0, 1, 0);
        ASSERT_TRUE(PumpUntil([&] { return (app.m_RxSetupData.SensorConfig.Flags & 0x7) == 0; }));

        struct Case {
            int column;  // 7: the upper limit, 3: the number
            const char* text;
            std::string pane;
            int held;            // what the receiver holds then, raw
            const char* shown;   // in the cell
        };
        const Case cases[] = {
            {7, "12,5", checked, 242, "12,5"},
            {7, "-5", app.Phrase(1023), 242, "12,5"},
            {7, "-0,5", app.Phrase(1023), 242, "12,5"},
            {7, "12,5", checked, 242, "12,5"},  // taken: the word before ends at once
            {7, "-0.5", app.Phrase(1023), 242, "12,5"},
            {7, "3377,7", app.Phrase(1023), 242, "12,5"},  // raw 65537
            {7, "3377,6", checked, 65535, "3377,6"},
            {7, "1.000", app.Phrase(1024), 65535, "3377,6"},
            {7, "12.50", checked, 242, "12,5"},
            {3, "256", app.Phrase(1023), 20, "20"},
            {3, "5", limited(10), 10, "10"},
            {3, "1.000", app.Phrase(1024), 10, "10"},
            {3, "255", checked, 255, "255"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
            TypeKeysInCell(list, 0, c.column, c.text);
            EXPECT_EQ(pane(), c.pane);
            EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                << programtest::PaneReadingFault(dlg);
            if (c.pane == app.Phrase(1024)) Shoot(dlg, dlg, "sensors_thousands_refused");
            if (c.pane == limited(10)) Shoot(dlg, dlg, "sensors_number_limited");
            EXPECT_EQ(list->GetItemText(0, c.column), c.shown);
            EXPECT_TRUE(PumpUntil([&] {
                return !app.m_Comm.IsRxWritePending() && Sim([&](sim::State& st) {
                    const SensorConfigRecord& held = st.Rx.Setup.SensorConfig;
                    return (c.column == 7 ? held.Row0Limit2 : held.Row0Number) == c.held;
                });
            }));
        }

        // The Climbsense count keeps to 0..10 and says what it took.
        CClimbsenseDialog& climb = dlg.m_ClimbsensePage;
        ShowTab(dlg, climb);
        Click(climb, IDC_CS_INTMODE_COUNT);
        auto* count = climb.Item<QLineEdit>(IDC_CS_INTMODE_EDIT);
        const Case counts[] = {
            {0, "25", limited(10), 10, "10"},
            {0, "2,5", app.Phrase(1022), 10, "10"},
            {0, "4", checked, 4, "4"},
            {0, "-4", limited(0), 0, ""},  // off: the edit empty
        };
        for (const Case& c : counts) {
            SCOPED_TRACE(c.text);
            count->setFocus();
            count->selectAll();
            QTest::keyClicks(count, c.text);
            QTest::keyClick(count, Qt::Key_Return);
            EXPECT_EQ(pane(), c.pane);
            EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                << programtest::PaneReadingFault(dlg);
            EXPECT_EQ(count->text().toStdString(), c.shown);
            EXPECT_TRUE(PumpUntil([&] {
                return Sim([&](sim::State& st) { return st.Rx.Setup.ClimbsenseConfig.IntegralModeCount == c.held; });
            }));
        }
    });
}

TEST_F(DevicePages, ClimbsensePageSettingsAndLiveValues) {
    Run([&](CVorlantaDlg& dlg) {
        CClimbsenseDialog& page = dlg.m_ClimbsensePage;
        ShowTab(dlg, page);
        const int positions[kClimbsenseSliders] = {6, 2, 4, 47, 20, 14, 75, 3, 40, 80, 5};
        for (int i = 0; i < kClimbsenseSliders; ++i)
            EXPECT_EQ(page.Item<TrackBar>(ClimbsenseSlider(i).slider)->value(), positions[i]) << i;
        EXPECT_EQ(page.m_cbCtrlChannel->currentIndex(), 8);
        EXPECT_EQ(page.m_cbVarioSound->currentIndex(), 1);
        EXPECT_EQ(page.m_cbCurrSensorType->currentIndex(), 1);
        EXPECT_FALSE(page.m_sldTempAlarm->isEnabled());
        EXPECT_FALSE(page.m_sldMotBattAlarm->isEnabled());
        EXPECT_FALSE(page.m_sldMotorBattCapAlm->isEnabled());
        EXPECT_TRUE(page.m_sldIntervalIntegral->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_CS_INTMODE_EDIT)->isEnabled());
        EXPECT_EQ(page.GetDlgItemText(IDC_CS_STATUS), app.Phrase(101000));

        // Live values from the receiver's list; a value that stops keeps its text, disabled.
        Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xE203, 0x0006), sim::Value(0x4502, -200),
                                                    sim::Value(0x4003, 4950)}));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_CS_MODE) == app.Phrase(101014); }));
        EXPECT_EQ(page.GetDlgItemText(IDC_CS_VARIO), Format(app.Phrase(101021), -1.0));
        EXPECT_EQ(page.GetDlgItemText(IDC_CS_VB), Format(app.Phrase(101061), 4.95));
        EXPECT_TRUE(page.GetDlgItem(IDC_CS_VARIO)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_CS_ALTITUDE)->isEnabled());
        QThread::msleep(60);  // the main window passes on at most one list in 40 ms
        Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xE203, 0x0010), sim::Value(0x4502, -32768)}));
        ASSERT_TRUE(PumpUntil([&] { return page.GetDlgItemText(IDC_CS_MODE) == "??? (0)"; }));
        EXPECT_EQ(page.GetDlgItemText(IDC_CS_VARIO), Format(app.Phrase(101021), -1.0));
        EXPECT_FALSE(page.GetDlgItem(IDC_CS_VARIO)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(IDC_CS_VARIO_LABEL)->isEnabled());
        Shoot(dlg, page, "climbsense");

        // A slider step by step, a check box, the integral count, a choice.
        page.m_sldSinkThreshold->setSliderPosition(5);
        EXPECT_EQ(app.m_RxSetupData.ClimbsenseConfig.SinkThreshold, -15);
        EXPECT_EQ(page.GetDlgItemText(IDC_CS_SINK), Format(app.Phrase(100071), -1.5));
        page.m_sldSinkThreshold->setValue(7);  // the program's own setting reports nothing
        EXPECT_EQ(app.m_RxSetupData.ClimbsenseConfig.SinkThreshold, -15);
        Click(page, IDC_CS_TEMPALARM_OFF);
        EXPECT_TRUE(page.m_sldTempAlarm->isEnabled());
        Click(page, IDC_CS_INTMODE_COUNT);
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 3);
        auto* count = page.Item<QLineEdit>(IDC_CS_INTMODE_EDIT);
        EXPECT_TRUE(count->isEnabled());
        EXPECT_EQ(count->text(), "3");
        count->setText("25");
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 10);
        EXPECT_TRUE(dlg.isVisible());  // Enter stayed in the edit
        Click(page, IDC_CS_INTMODE_REL);
        page.m_cbPitotSpeed->setCurrentIndex(2);
        emit page.m_cbPitotSpeed->activated(2);
        const ClimbsenseConfigRecord edited = app.m_RxSetupData.ClimbsenseConfig;
        EXPECT_EQ(GetFlagField(edited.Flags, kPitotSpeed), 2u);
        EXPECT_EQ(GetFlagField(edited.Flags, kIntegralModeRelative), 1u);
        EXPECT_EQ(GetFlagField(edited.Flags, kNoTempAlarm), 0u);
        EXPECT_EQ(GetFlagField(edited.Flags, kVarioSound), 1u);
        EXPECT_TRUE(PumpUntil([&] {
            return Sim([&](sim::State& st) {
                return std::memcmp(&st.Rx.Setup.ClimbsenseConfig, &edited, sizeof edited) == 0 &&
                       std::memcmp(&st.Tx.Setup.ClimbsenseConfig, &edited, sizeof edited) == 0;
            });
        }));
        count->setText("-4");
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(+app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount, 0);
        EXPECT_FALSE(page.IsDlgButtonChecked(IDC_CS_INTMODE_COUNT));
        EXPECT_FALSE(count->isEnabled());
    });
}

// The sliders' ticks as drawn stand apart at both window sizes, the long ranges of the
// motor-battery alarm (445 positions) and the capacity alarm (198) among them, enabled or not.
TEST_F(DevicePages, ClimbsenseSliderTicksStandApart) {
    Run([&](CVorlantaDlg& dlg) {
        CClimbsenseDialog& page = dlg.m_ClimbsensePage;
        ShowTab(dlg, page);
        for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
            dlg.setWindowState(Qt::WindowNoState);
            dlg.resize(size);
            QCoreApplication::processEvents();
            ASSERT_EQ(dlg.size(), size);
            for (int i = 0; i < kClimbsenseSliders; ++i) {
                TrackBar* bar = page.Item<TrackBar>(ClimbsenseSlider(i).slider);
                SCOPED_TRACE(::testing::Message() << "slider " << i << " at " << size.width() << ", " << bar->width() << " px");
                const QImage image = bar->grab().toImage();
                const QColor back = image.pixelColor(0, image.height() - 1);
                // The ticks' row below the groove: the one with the most marks; a mark is a run of
                // columns that differ from the background.
                std::vector<int> best;
                for (int y = image.height() / 2; y < image.height(); ++y) {
                    std::vector<int> starts;
                    bool last = false;
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor c = image.pixelColor(x, y);
                        const bool mark = std::abs(c.lightness() - back.lightness()) > 24;
                        if (mark && !last) starts.push_back(x);
                        last = mark;
                    }
                    if (starts.size() > best.size()) best = starts;
                }
                ASSERT_GE(best.size(), 2u);
                int closest = image.width();
                for (size_t k = 1; k < best.size(); ++k) closest = std::min(closest, best[k] - best[k - 1]);
                EXPECT_GE(closest, kMinTickSpacing - 1) << best.size() << " ticks";
            }
            Shoot(dlg, page, ("climbsense_ticks_" + std::to_string(size.width())).c_str());
        }
    });
}

// Stored widths damaged to 0x7FFFFFFF or below 0: the list shows its rows and headings, and a
// drag of a heading's edge stores what the user sees.
TEST_F(DevicePages, SensorListWithDamagedStoredWidthsShowsAndTakesADrag) {
    for (const uint32_t word : {0x7FFFFFFFu, 0xFFFFFF9Cu}) {
        SCOPED_TRACE(word);
        std::vector<uint8_t> stored(32);
        for (int c = 0; c < 8; ++c) PutU32LE(stored.data() + 4 * c, word);
        profile.WriteProfileBinary("Setup", "SensorListHeaderDetails", stored.data(), stored.size());
        Run([&](CVorlantaDlg& dlg) {
            CSensorDialog& page = dlg.m_SensorPage;
            CXListCtrl* list = page.m_SensorList;
            ShowTab(dlg, page);
            QCoreApplication::processEvents();
            ASSERT_EQ(list->GetItemCount(), kSensorRows);
            for (int c = 0; c < 8; ++c) {
                EXPECT_GE(list->GetColumnWidth(c), 16) << c;
                EXPECT_LE(list->GetColumnWidth(c), 2048) << c;
            }
            Shoot(dlg, page, word == 0x7FFFFFFFu ? "sensors_widest" : "sensors_negative");

            QHeaderView* header = list->horizontalHeader();
            QWidget* viewport = header->viewport();
            const int before = list->GetColumnWidth(0);
            const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
            const QPoint to = edge + QPoint(word == 0x7FFFFFFFu ? -1900 : 100, 0);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, edge);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
            QCoreApplication::processEvents();
            EXPECT_NE(list->GetColumnWidth(0), before);
            std::vector<uint8_t> saved;
            ASSERT_TRUE(profile.GetProfileBinary("Setup", "SensorListHeaderDetails", saved));
            ASSERT_EQ(saved.size(), 32u);
            EXPECT_EQ(int(GetU32LE(saved.data())), list->GetColumnWidth(0));
        });
    }
}

TEST_F(DevicePages, SensorAndClimbsensePagesWithoutReceiver) {
    Run([&](CVorlantaDlg& dlg) {
        app.m_TxSetupData.SensorConfig.Row0Number = 99;
        app.m_TxSetupData.ClimbsenseConfig.CurrDelay = 9;
        uint8_t bytes[sizeof(SystemInfo)];
        WriteSystemInfo(sim::MakeSystemInfo(true, false), bytes);
        ASSERT_TRUE(device.SendFrame(sim::kUsb, ASYNC_SYSTEM_INFO, bytes, sizeof bytes));
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected == 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(dlg.m_SensorPage.m_SensorList->isEnabled());
        EXPECT_FALSE(dlg.m_SensorPage.m_CtrlChannel->isEnabled());
        EXPECT_EQ(dlg.m_SensorPage.m_SensorList->GetHeaderTextColor(), 0x00808080u);
        for (int id : {int(IDC_CS_CTRLCHANNEL), int(IDC_CS_POSALT_SLIDER), int(IDC_CS_INTEGRAL_OFF),
                       int(IDC_CS_INTMODE_ABS), int(IDC_CS_CURRTHRESHOLD)})
            EXPECT_FALSE(dlg.m_ClimbsensePage.GetDlgItem(id)->isEnabled()) << id;
        dlg.m_ClimbsensePage.UpdateLanguageData();
        EXPECT_FALSE(dlg.m_ClimbsensePage.m_sldIntervalIntegral->isEnabled());
        EXPECT_EQ(app.m_TxSetupData.SensorConfig.Row0Number, 99);
        EXPECT_EQ(app.m_TxSetupData.ClimbsenseConfig.CurrDelay, 9);
    });
}

// An editor open when its device goes away takes nothing to the device plugged in next: the
// transmitter's module name being typed, a receiver slider held down, a sensor cell being typed in.
TEST_F(DevicePages, AnEditorOpenWhenTheDeviceGoesWritesNothingToTheNextOne) {
    Run([&](CVorlantaDlg& dlg) {
        auto unplug = [&] {
            device.Unplug();
            EXPECT_TRUE(PumpUntil([&] { return !app.m_bTxConnected && !app.m_bRxConnected; }));
        };
        auto plugAgain = [&] {
            ASSERT_TRUE(device.Plug());
            EXPECT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
            SendSystemInfo();
            EXPECT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        };
        auto pressEnter = [&] {
            if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
            Pump(20);
        };
        const sim::State before = Sim([](sim::State& s) { return s; });

        // The module name, typed and not confirmed when the transmitter goes.
        CTxDialog& tx = dlg.m_TxPage;
        ShowTab(dlg, tx);
        QTest::mouseDClick(tx.GetDlgItem(IDC_BTM_NAME), Qt::LeftButton);
        QPointer<CEditNew> name = tx.m_pEditor;
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, "Stale");
        unplug();
        EXPECT_EQ(tx.m_pEditor, nullptr);
        EXPECT_TRUE(!name || !name->isVisible());
        EXPECT_TRUE(tx.Item<NotifyLabel>(IDC_BTM_NAME)->Notify());
        plugAgain();
        pressEnter();
        EXPECT_EQ(BtmName(app.m_TxSetupData.BTModule), BtmName(before.Tx.Setup.BTModule));

        // A receiver slider held down when the receiver goes; moved and let go afterwards.
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        auto* bar = rx.Item<TrackBar>(IDC_RX_WARNRANGE_SLIDER);
        const int length = bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar);
        const QPoint handle(QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), bar->value(),
                                                            bar->width() - length) + length / 2,
                            bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle);
        QTest::mouseMove(bar, handle + QPoint(20, 0));
        ASSERT_TRUE(bar->isSliderDown());
        unplug();
        EXPECT_FALSE(bar->isSliderDown());
        QTest::mouseMove(bar, handle + QPoint(40, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle + QPoint(40, 0));
        EXPECT_EQ(app.m_RxSetupData.WarningRange, before.Rx.Setup.WarningRange);
        plugAgain();

        // A sensor limit typed and not confirmed when the receiver goes.
        CSensorDialog& sensors = dlg.m_SensorPage;
        ShowTab(dlg, sensors);
        CXListCtrl* list = sensors.m_SensorList;
        ClickCell(list, 1, 5);
        auto* cell = qobject_cast<QLineEdit*>(list->OpenEditor());
        ASSERT_NE(cell, nullptr);
        cell->setText("77");
        unplug();
        EXPECT_EQ(list->OpenEditor(), nullptr);
        pressEnter();
        plugAgain();
        pressEnter();

        // A later edit of each device reaches it, with whatever was still to be written before it:
        // nothing of the editors reached either device, and the pages show what the devices hold.
        const uint16_t txAccu = uint16_t(before.Tx.Setup.WarningAccu + 100);
        const uint16_t rxAccu = uint16_t(before.Rx.Setup.WarningAccu + 100);
        app.m_TxSetupData.WarningAccu = txAccu;
        app.OnTxSetupChanged();
        app.m_RxSetupData.WarningAccu = rxAccu;
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] {
            return Sim([&](sim::State& s) { return s.Tx.Setup.WarningAccu == txAccu && s.Rx.Setup.WarningAccu == rxAccu; }) &&
                   !app.m_Comm.IsRxWritePending();
        }));
        const sim::State after = Sim([](sim::State& s) { return s; });
        EXPECT_EQ(BtmName(after.Tx.Setup.BTModule), BtmName(before.Tx.Setup.BTModule));
        EXPECT_EQ(after.Rx.Setup.WarningRange, before.Rx.Setup.WarningRange);
        EXPECT_EQ(std::memcmp(&after.Rx.Setup.SensorConfig, &before.Rx.Setup.SensorConfig, sizeof(SensorConfigRecord)), 0);
        EXPECT_EQ(list->GetItemText(1, 5), "50");
    });
}

// The edit made on the old receiver is told as dropped: "not written" while some of it was
// never sent, "may not have been written" once all of it went unanswered; which of the two
// depends on how far the link got before the swap.
static bool ToldEditDropped(const std::string& pane) {
    return pane == TheApp().Phrase(11207) || pane == TheApp().Phrase(11215);
}

// Another receiver switched on in place of the one shown, across an unplug of the USB
// interface: the page never shows the new receiver under the old one's serial or the old
// setup as the new receiver's; once the new one is read whole it shows its serial and setup,
// and an edit made on the old one that still waited reaches neither.
TEST_F(DevicePages, AnotherReceiverIsShownOnlyOnceItIsReadWhole) {
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        const sim::Unit old = Sim([](sim::State& s) { return s.Rx; });
        EXPECT_EQ(rx.GetDlgItemText(IDC_RX_SERIAL), std::to_string(old.Production.Serial));
        Shoot(dlg, rx, "receiver_before_swap");

        // The edit's writes are lost on the way, and the setup check's corrections lie further back
        // than a swap report: the notice is one for a dropped edit, not for writes in doubt.
        device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Drop});
        app.m_RxSetupData.FailSafeTimeout = 1234;
        app.OnRxSetupChanged();
        ASSERT_TRUE(PumpUntil([&] { return Sim([](sim::State& s) { return !s.Requests.empty() && s.Requests.back().Cmd == CMD_WRITE_TOKENS; }); }));
        PumpPastSwapReport();

        const sim::Unit other = Sim([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        const std::string newSerial = std::to_string(other.Production.Serial);
        bool shownWrong = false;
        auto watch = [&] {
            const std::string shown = rx.GetDlgItemText(IDC_RX_SERIAL);
            if (app.m_bRxConnected && shown != newSerial && shown != std::to_string(old.Production.Serial)) shownWrong = true;
            // Connected under the old serial after the swap would show the old receiver as the new one.
            if (app.m_bRxConnected && app.m_RxProductionData.Serial == old.Production.Serial) shownWrong = true;
        };
        ASSERT_TRUE(device.SwapUnit(false, other, 0x7777, sim::Device::Swap::AcrossAnUnplug));
        device.ClearFaults();
        // From the moment the window has heard of the unplug.
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        ASSERT_TRUE(PumpUntil([&] {
            watch();
            return app.m_Comm.GetConnectState() == CONNECT_OK;
        }));
        ASSERT_TRUE(device.SendSystemInfo());
        ASSERT_TRUE(PumpUntil([&] {
            watch();
            return app.m_bRxConnected && app.m_bTxConnected && rx.GetDlgItemText(IDC_RX_SERIAL) == newSerial;
        }));
        EXPECT_FALSE(shownWrong);
        EXPECT_TRUE(ToldEditDropped(dlg.StatusBar()->GetPaneText(1)));
        EXPECT_EQ(+app.m_RxSetupData.FailSafeTimeout, +other.Setup.FailSafeTimeout);
        Shoot(dlg, rx, "receiver_after_swap");

        // An edit now goes to the new receiver; the one made on the old receiver never does.
        app.m_RxSetupData.WarningAccu = 5300;
        app.OnRxSetupChanged();
        EXPECT_TRUE(PumpUntil([&] { return Sim([](sim::State& s) { return s.Rx.Setup.WarningAccu == 5300; }); }));
        EXPECT_NE(Sim([](sim::State& s) { return +s.Rx.Setup.FailSafeTimeout; }), 1234);
    });
}

// A receiver that tells no serial takes the place of one that does, then one that does takes
// its place, each told by the interface at once: each is another receiver, shown with its own
// serial and settings once read whole, and the edit that waited for the one before reaches
// neither.
TEST_F(DevicePages, AReceiverThatTellsNoSerialIsAnotherReceiver) {
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        for (uint64_t ident : {uint64_t{0}, uint64_t{0x7778}}) {
            SCOPED_TRACE(ident);
            device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Drop});
            app.m_RxSetupData.FailSafeTimeout = 1234;
            app.OnRxSetupChanged();
            ASSERT_TRUE(PumpUntil([&] { return Sim([](sim::State& s) { return !s.Requests.empty() && s.Requests.back().Cmd == CMD_WRITE_TOKENS; }); }));
            PumpPastSwapReport();
            const uint32_t epoch = app.m_RxDeviceEpoch;
            const sim::Unit other = Sim([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, ident); });
            ASSERT_TRUE(device.SwapUnit(false, other, ident, sim::Device::Swap::AtOnce));
            ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_RxDeviceEpoch != epoch; }));
            device.ClearFaults();
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_SERIAL), SerialText(other.Production.Serial));
            EXPECT_EQ(rx.Item<TrackBar>(IDC_RX_FAILSAFE_SLIDER)->value(), other.Setup.FailSafeTimeout);
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_FAILSAFE), FormatNumber(app.Phrase(kPhraseFailSafeTimeout), other.Setup.FailSafeTimeout));
            EXPECT_TRUE(ToldEditDropped(dlg.StatusBar()->GetPaneText(1)));
            Shoot(dlg, rx, ident ? "receiver_serial_after_none" : "receiver_none_after_serial");
            // A later edit reaches the new receiver: the one that waited would have gone before it.
            const uint16_t accu = uint16_t(other.Setup.WarningAccu + 100);
            app.m_RxSetupData.WarningAccu = accu;
            app.OnRxSetupChanged();
            ASSERT_TRUE(PumpUntil([&] {
                return Sim([&](sim::State& s) { return s.Rx.Setup.WarningAccu == accu; }) && !app.m_Comm.IsRxWritePending();
            }));
            EXPECT_EQ(Sim([](sim::State& s) { return +s.Rx.Setup.FailSafeTimeout; }), +other.Setup.FailSafeTimeout);
        }
    });
}

// Another receiver takes the place of the one shown, told at once or across an unplug of the
// interface, while the keyboard focus is on a control of the receiver page: the page greys its
// controls meanwhile, yet the focus never passes to a button that acts on a device (a key
// there would start a battery test or restore the factory settings); once the new receiver is
// read the focus is where the user had it.
TEST_F(DevicePages, TheFocusStaysWhereTheUserHadItWhenAnotherReceiverComes) {
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        std::vector<std::string> focused;  // every control that took the focus
        QObject::connect(qApp, &QApplication::focusChanged, &rx, [&](QWidget*, QWidget* now) {
            if (qobject_cast<QPushButton*>(now)) focused.push_back(now->objectName().toStdString());
        });
        const struct {
            int control;
            sim::Device::Swap way;
            uint64_t ident;
        } cases[] = {{IDC_RX_WARNACCU_SLIDER, sim::Device::Swap::AtOnce, 0x7001},
                     {IDC_RX_COMMENT, sim::Device::Swap::AtOnce, 0x7002},
                     {IDC_RX_FAILSAFE_SLIDER, sim::Device::Swap::AcrossAnUnplug, 0x7003}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control);
            QWidget* control = rx.GetDlgItem(c.control);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(PumpUntil([&] { return control->hasFocus(); }));
            focused.clear();
            const uint32_t epoch = app.m_RxDeviceEpoch;
            const sim::Unit other = Sim([&](sim::State& s) { return sim::OtherUnit(s.Rx, false, c.ident); });
            ASSERT_TRUE(device.SwapUnit(false, other, c.ident, c.way));
            if (c.way == sim::Device::Swap::AcrossAnUnplug) {
                ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
                ASSERT_TRUE(device.SendSystemInfo());
            }
            ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && app.m_bTxConnected && app.m_RxDeviceEpoch != epoch; }));
            ASSERT_TRUE(PumpUntil([&] { return rx.GetDlgItemText(IDC_RX_SERIAL) == SerialText(other.Production.Serial); }));
            Pump(50);
            EXPECT_EQ(focused, std::vector<std::string>{});
            EXPECT_EQ(QApplication::focusWidget(), control);
        }
    });
}

// A language switch reaches the captions that were left in the template's words and the
// readouts that show numbers: German commas on the receiver page at once.
TEST_F(DevicePages, PagesFollowALanguageSwitch) {
    Sim([](sim::State& s) {
        s.Rx.BatteryTest[0] = 4970;
        return s.Rx.BatteryTest[1] = 0x8000;
    });
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& tx = dlg.m_TxPage;
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        Click(rx, IDC_RX_BATTEST);
        ASSERT_EQ(rx.GetDlgItemText(IDC_RX_BATTEST1), Format("%.2f V", 4.97));
        // Every number a page shows is written with the decimal separator of the language.
        auto separated = [](const std::string& text) { return text.find(UiDecimalSeparator()) != std::string::npos; };
        for (int language : {0, 1}) {  // German, English
            dlg.Command(ID_LANGUAGE_FIRST + language);
            SCOPED_TRACE(app.Phrase(3));
            EXPECT_EQ(tx.GetDlgItemText(IDC_TX_BIND), app.Phrase(61010));
            EXPECT_EQ(tx.GetDlgItemText(IDC_TX_QUICKBIND), app.Phrase(61011));
            EXPECT_EQ(tx.GetDlgItemText(IDC_BTM_INIT), app.Phrase(62009));
            const int accu = rx.sldWarningAccu->value();
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_WARNACCU), Format("%.2lf V", accu / 10.0));
            EXPECT_TRUE(separated(rx.GetDlgItemText(IDC_RX_WARNACCU)));
            // The battery test's results as measured, the one without a value as none.
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_BATTEST1), Format("%.2f V", 4.97));
            EXPECT_TRUE(separated(rx.GetDlgItemText(IDC_RX_BATTEST1)));
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_BATTEST2), "---");
        }

        // Live values of both devices, then the devices gone: the values left greyed on the
        // pages, and the readouts, follow the language too.
        ShowTab(dlg, tx);
        Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xFE03, 7100)}));
        ASSERT_TRUE(PumpUntil([&] { return tx.GetDlgItemText(IDC_TX_ACCU) == Format("%.2f V", 7.1); }));
        ShowTab(dlg, rx);
        sim::LiveStatusValues status;
        status.HasB = true;
        status.B.Battery[0] = 4970;
        Send(ASYNC_LIVE_STATUS, sim::BuildLiveStatus(status));
        ASSERT_TRUE(PumpUntil([&] { return rx.GetDlgItemText(IDC_RX_AKKU1) == Format("%.2f V", 4.97); }));
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected && !app.m_bRxConnected; }));
        for (int language : {0, 1}) {
            dlg.Command(ID_LANGUAGE_FIRST + language);
            SCOPED_TRACE(app.Phrase(3));
            EXPECT_EQ(tx.GetDlgItemText(IDC_TX_ACCU), Format("%.2f V", 7.1));
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_AKKU1), Format("%.2f V", 4.97));
            EXPECT_TRUE(separated(rx.GetDlgItemText(IDC_RX_AKKU1)));
            EXPECT_EQ(tx.GetDlgItemText(IDC_TX_WARNACCU), WarningAccuText(tx.sldWarningAccu->value()));
            EXPECT_TRUE(separated(tx.GetDlgItemText(IDC_TX_WARNACCU)));
            EXPECT_EQ(rx.GetDlgItemText(IDC_RX_WARNACCU), WarningAccuText(rx.sldWarningAccu->value()));
            EXPECT_EQ(dlg.m_RFUsagePage.GetDlgItemText(IDC_RF_SCANMODE), app.Phrase(70050));
            for (QComboBox* box : {tx.cbModulation, tx.cbCountry, tx.cbBTMProtocol}) EXPECT_EQ(box->currentIndex(), -1);
        }
    });
}

namespace {

// A readout of a page: what it shows of a live value, "" while it shows none.
struct LiveBox {
    std::string name;
    std::function<std::string()> shown;
};

// The big display draws the value's text and, from the first value on, its extremes.
LiveBox BigDisplayBox(CVorlantaApp& app, BigDisplayReadout& readout) {
    return {"big display", [&app, &readout] {
                std::string text;
                app.GetMeasValueText(uint16_t(readout.m_MeasId), text);
                return readout.m_MinMax.IsReset() ? text : text + " min/max";
            }};
}

// A page shows live values while its tab is shown, as a user looks at them.
std::string ReadOnTab(CVorlantaDlg& dlg, CTabDialog& page, int id) {
    if (!page.isVisible()) programtest::ShowPage(dlg, page);
    return page.GetDlgItemText(id);
}

std::vector<LiveBox> ReceiverBoxes(CVorlantaDlg& dlg, CVorlantaApp& app) {
    std::vector<LiveBox> boxes;
    CRxDialog& rx = dlg.m_RxPage;
    for (const auto& [name, id] : std::vector<std::pair<const char*, int>>{
             {"clock", IDC_RX_TIME}, {"lqi 1", IDC_RX_LQI0}, {"lqi 2", IDC_RX_LQI1}, {"signal 1", IDC_RX_RSSI0},
             {"signal 2", IDC_RX_RSSI1}, {"battery 1", IDC_RX_AKKU1}, {"battery 2", IDC_RX_AKKU2}, {"usb", IDC_RX_USB},
             {"current", IDC_RX_CURRENT}, {"position", IDC_RX_GPS}, {"temperature", IDC_RX_TEMP}})
        boxes.push_back({std::string("receiver ") + name, [&dlg, &rx, id = id] { return ReadOnTab(dlg, rx, id); }});
    CClimbsenseDialog& cs = dlg.m_ClimbsensePage;
    for (const auto& [name, id] : std::vector<std::pair<const char*, int>>{
             {"mode", IDC_CS_MODE}, {"vario", IDC_CS_VARIO}, {"altitude", IDC_CS_ALTITUDE}, {"temperature", IDC_CS_TEMP}})
        boxes.push_back({std::string("climbsense ") + name, [&dlg, &cs, id = id] { return ReadOnTab(dlg, cs, id); }});
    boxes.push_back(BigDisplayBox(app, dlg.m_BigDisplayPage.m_Readouts[0]));
    boxes.push_back({"servo monitor", [&app] {
                         const int value = app.GetLiveServoValue(0);
                         return value != 0 ? std::to_string(value) : std::string();
                     }});
    return boxes;
}

std::vector<LiveBox> TransmitterBoxes(CVorlantaDlg& dlg, CVorlantaApp& app) {
    std::vector<LiveBox> boxes;
    CTxDialog& tx = dlg.m_TxPage;
    for (const auto& [name, id] : std::vector<std::pair<const char*, int>>{
             {"clock", IDC_TX_TIME}, {"lqi 1", IDC_TX_LQI0}, {"lqi 2", IDC_TX_LQI1}, {"signal 1", IDC_TX_RSSI0},
             {"signal 2", IDC_TX_RSSI1}, {"battery", IDC_TX_ACCU}, {"usb", IDC_TX_USB}, {"temperature", IDC_TX_TEMP}})
        boxes.push_back({std::string("transmitter ") + name, [&dlg, &tx, id = id] { return ReadOnTab(dlg, tx, id); }});
    boxes.push_back(BigDisplayBox(app, dlg.m_BigDisplayPage.m_Readouts[1]));
    CRFUsageDlg& rf = dlg.m_RFUsagePage;
    boxes.push_back({"rf usage", [&rf] {
                         return rf.m_ChannelMap[10] == 1 || rf.m_Spectrum[0][31] != 128 ? std::string("spectrum") : std::string();
                     }});
    return boxes;
}

// The names of the readouts that show something (shown) or nothing (!shown).
std::string Showing(const std::vector<LiveBox>& boxes, bool shown) {
    std::string names;
    for (const LiveBox& box : boxes)
        if (box.shown().empty() != shown) names += box.name + ", ";
    return names;
}

}  // namespace

// A receiver or transmitter comes back, after a gap as another device or replugged as the same
// one: until a live record of the device now there arrives, the pages show nothing of the one
// before, not even greyed values in black beside the new serial.
TEST_F(DevicePages, AfterADeviceComesBackOnlyItsOwnLiveValuesAreShown) {
    profile.WriteProfileInt("Setup", "BigDisplayID_0", 0xFF03);
    profile.WriteProfileInt("Setup", "BigDisplayID_1", 0xFE03);
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        const std::vector<LiveBox> receiver = ReceiverBoxes(dlg, app), transmitter = TransmitterBoxes(dlg, app);
        auto sendReceiverValues = [&] {
            Send(ASYNC_LIVE_STATUS, sim::LongestLiveRecords()[1].second);
            Send(ASYNC_MEASVALUES, sim::BuildValueList({sim::Value(0xE203, 2), sim::Value(0x4502, 200),
                                                        sim::Value(0x4304, 1234), sim::Value(0x4402, 215),
                                                        sim::Value(0xFF03, 5000), sim::RawValue(0xF50E, sim::Packed12({512}))}));
        };
        auto sendTransmitterValues = [&] {
            Send(ASYNC_MEASVALUES_FIXED, sim::LongestLiveRecords()[0].second);
            std::vector<uint8_t> map(85, 0);
            map[10] = 1;
            Send(ASYNC_CHANNEL_MAP, sim::BuildChannelMapRecord(map));
        };
        auto allShown = [&](const std::vector<LiveBox>& boxes) {
            return PumpUntil([&] { return Showing(boxes, false).empty(); });
        };
        sendReceiverValues();
        sendTransmitterValues();
        ASSERT_TRUE(allShown(receiver)) << Showing(receiver, false);
        ASSERT_TRUE(allShown(transmitter)) << Showing(transmitter, false);

        // Another receiver after a gap, with no live record yet.
        const sim::Unit otherRx = Sim([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        device.SetUnitPresent(false, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected; }));
        device.ReplaceUnit(false, otherRx, 0x7777, false);
        device.SetUnitPresent(false, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && rx.GetDlgItemText(IDC_RX_SERIAL) == std::to_string(otherRx.Production.Serial); }));
        EXPECT_EQ(Showing(receiver, true), "");
        EXPECT_TRUE(rx.GetDlgItem(IDC_RX_SERIAL)->isEnabled());
        for (int language : {1, 0}) {  // English, German
            dlg.Command(ID_LANGUAGE_FIRST + language);
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                rx.Relayout();
                Pump(30);
                Shoot(dlg, rx, Format("receiver_back_after_gap_%s_%d", language ? "en" : "de", size.width()).c_str());
            }
        }
        EXPECT_EQ(Showing(receiver, true), "");
        sendReceiverValues();
        EXPECT_TRUE(allShown(receiver)) << Showing(receiver, false);
        EXPECT_EQ(Showing(transmitter, false), "");  // the transmitter stayed

        // Another transmitter after a gap.
        const sim::Unit otherTx = Sim([](sim::State& s) { return sim::OtherUnit(s.Tx, true, 0x8888); });
        device.SetUnitPresent(true, false);
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bTxConnected; }));
        device.ReplaceUnit(true, otherTx, 0x8888, false);
        device.SetUnitPresent(true, true);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected && dlg.m_TxPage.GetDlgItemText(IDC_TX_SERIAL) == std::to_string(otherTx.Production.Serial); }));
        EXPECT_EQ(Showing(transmitter, true), "");
        sendTransmitterValues();
        EXPECT_TRUE(allShown(transmitter)) << Showing(transmitter, false);

        // The same devices replugged: while they are away their last values stay (greyed);
        // once they are back, none until they send again.
        sendReceiverValues();
        ASSERT_TRUE(allShown(receiver)) << Showing(receiver, false);
        device.Unplug();
        ASSERT_TRUE(PumpUntil([&] { return !app.m_bRxConnected && !app.m_bTxConnected; }));
        EXPECT_FALSE(rx.GetDlgItem(IDC_RX_AKKU1)->isEnabled());
        EXPECT_NE(rx.GetDlgItemText(IDC_RX_AKKU1), "");
        ASSERT_TRUE(device.Plug());
        ASSERT_TRUE(PumpUntil([&] { return app.m_Comm.GetConnectState() == CONNECT_OK; }));
        ASSERT_TRUE(device.SendSystemInfo());
        ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && app.m_bRxConnected; }));
        EXPECT_EQ(Showing(receiver, true), "");
        EXPECT_EQ(Showing(transmitter, true), "");
        sendReceiverValues();
        sendTransmitterValues();
        EXPECT_TRUE(allShown(receiver)) << Showing(receiver, false);
        EXPECT_TRUE(allShown(transmitter)) << Showing(transmitter, false);
    });
}

// A transmitter too old for this program takes the place of the one read, and one of firmware
// 2.30 follows it, with no input meanwhile: the page never names the transmitter before as the
// one behind the link, and the status bar's warning goes as the good one is read. A notice
// held beside the warning stays, for its own time.
TEST_F(DevicePages, TheWarningOfATooOldTransmitterEndsWhenAGoodOneTakesItsPlace) {
    // Every transmitter sends its live values, a too old one too.
    Sim([](sim::State& s) {
        s.Tx.StatusWord = 0x20000020u;
        return s.Tx.StatusEveryMs = 50;
    });
    Run([&](CVorlantaDlg& dlg) {
        CTxDialog& page = dlg.m_TxPage;
        ShowTab(dlg, page);
        const CStatusBar& bar = *dlg.StatusBar();
        uint64_t now = 1000000;
        dlg.m_NoticeClock = [&] { return now; };
        uint64_t ident = 0x5000;
        // The transmitter there has written what the page's refreshes handed over and told again
        // who it is: the swap drops no change and puts none in doubt, so no notice of its own
        // comes. Then another takes its place, under the next ident.
        auto swap = [&](uint32_t firmware) {
            EXPECT_TRUE(PumpUntil([&] { return !app.m_Comm.IsTxWritePending(); }));
            EXPECT_TRUE(device.SendSystemInfo());
            sim::Unit unit = Sim([&](sim::State& s) { return sim::OtherUnit(s.Tx, true, ++ident); });
            unit.Firmware = static_cast<uint16_t>(firmware);
            EXPECT_TRUE(device.SwapUnit(true, unit, ident, sim::Device::Swap::AtOnce));
            return std::to_string(unit.Production.Serial);
        };
        auto identity = [&] {
            return std::vector<std::string>{page.GetDlgItemText(IDC_TX_TYPE), page.GetDlgItemText(IDC_TX_SERIAL),
                                            page.GetDlgItemText(IDC_TX_FW)};
        };
        const std::vector<std::string> none{"", "", ""};
        const std::string checked = app.Phrase(11200), warning = app.Phrase(11204), notice = app.Phrase(11207);
        // In either language at the usual screen sizes, the status bar laid out.
        auto shoot = [&](const char* name, const std::string& pane) {
            EXPECT_EQ(bar.GetPaneText(1), pane);
            for (int language : {1, 0}) {  // English, German
                dlg.Command(ID_LANGUAGE_FIRST + language);
                for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                    dlg.resize(size);
                    page.Relayout();
                    EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                        << programtest::PaneReadingFault(dlg);
                    Shoot(dlg, dlg, Format("%s_%s_%d", name, language ? "en" : "de", size.width()).c_str());
                }
            }
            dlg.Command(ID_LANGUAGE_FIRST + 1);
        };
        ASSERT_TRUE(PumpUntil([&] { return bar.GetPaneText(1) == checked; }));

        for (const bool noticeHeld : {false, true}) {
            SCOPED_TRACE(noticeHeld ? "a notice held" : "no notice");
            const uint64_t start = now;
            if (noticeHeld) dlg.ShowStatusNotice({11207});
            now += 1000;
            swap(MIN_TX_FIRMWARE - 1);
            const std::string held = noticeHeld ? warning + "\n" + notice : warning;
            ASSERT_TRUE(PumpUntil([&] { return bar.GetPaneText(1) == held && !app.m_bTxConnected; }));
            EXPECT_EQ(identity(), none);
            EXPECT_FALSE(page.GetDlgItem(IDC_TX_SERIAL)->isEnabled());
            shoot(noticeHeld ? "txbase_too_old_notice" : "txbase_too_old", held);
            EXPECT_EQ(identity(), none);

            now += 1000;
            const std::string serial = swap(0x021E);
            ASSERT_TRUE(PumpUntil([&] { return app.m_bTxConnected && page.GetDlgItemText(IDC_TX_SERIAL) == serial; }));
            EXPECT_EQ(identity(), (std::vector<std::string>{"TARVO T16", serial, "2.30 (BL:1.02) (Module: unknown, 1.05)"}));
            const std::string after = noticeHeld ? notice : checked;
            EXPECT_TRUE(PumpUntil([&] { return bar.GetPaneText(1) == after; }));
            shoot(noticeHeld ? "txbase_good_notice" : "txbase_good", after);
            if (!noticeHeld) continue;
            // Held from when it came, however long the warning would have been.
            now = start + kNoticeReadMs - 1;
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
            EXPECT_EQ(bar.GetPaneText(1), notice);
            now = start + kNoticeReadMs;
            QTest::mouseClick(dlg.StatusBar(), Qt::LeftButton);
            EXPECT_TRUE(PumpUntil([&] { return bar.GetPaneText(1) == checked; }));
        }
    });
}

// Another receiver takes the place of the one being written to, and the interface tells so
// late: the status bar says that some of the changes may have reached the new receiver, in
// either language. A model of the old receiver kept on the new one leaves the page showing
// the new receiver's own serial.
TEST_F(DevicePages, AReceiverReplacedDuringAWriteIsToldOnTheStatusBar) {
    Run([&](CVorlantaDlg& dlg) {
        CRxDialog& rx = dlg.m_RxPage;
        ShowTab(dlg, rx);
        device.AddFault({CMD_WRITE_TOKENS, 0, 1000, sim::Fault::Delay, 40});
        const sim::Unit other = Sim([](sim::State& s) { return sim::OtherUnit(s.Rx, false, 0x7777); });
        device.SwapDuringWrite(false, other, 0x7777, 1, 300);
        for (auto& curve : app.m_RxSetupData.Curve) curve.Points[5] = static_cast<int16_t>(curve.Points[5] + 3);
        app.OnRxSetupChanged();
        const std::string newSerial = std::to_string(other.Production.Serial);
        ASSERT_TRUE(PumpUntil([&] { return app.m_bRxConnected && rx.GetDlgItemText(IDC_RX_SERIAL) == newSerial; }));
        device.ClearFaults();
        for (int language : {1, 0}) {  // English, German
            dlg.Command(ID_LANGUAGE_FIRST + language);
            EXPECT_EQ(dlg.StatusBar()->GetPaneText(1), app.Phrase(11211));
            for (const QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
                dlg.resize(size);
                rx.Relayout();
                // The notice, on as many lines as it takes, beside the other panes.
                EXPECT_TRUE(PumpUntil([&] { return programtest::PaneReadingFault(dlg).empty(); }))
                    << programtest::PaneReadingFault(dlg);
                Shoot(dlg, dlg, Format("writes_in_doubt_%s_%d", language ? "en" : "de", size.width()).c_str());
            }
        }
        dlg.Command(ID_LANGUAGE_FIRST + 1);
    });
}
