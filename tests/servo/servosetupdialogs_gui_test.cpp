// The servo matrix page's setup dialogs offscreen, opened through the page's buttons as a
// user would, on a new model of a receiver with heading-lock gyros.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <cstring>
#include <functional>
#include <memory>

#include "app/testapp.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/servocopydialog.h"
#include "pages/servo/servomatrixdialog.h"
#include "pages/servo/servovoltage.h"
#include "pages/servo/sumservoconfig.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/trackbar.h"
#include "platform/profile.h"
#include "platform/windowplacement.h"

namespace {

// Each test starts the app on receiver hardware whose copy dialog lists 16 servos, and applies a
// new model. It then sets preset limits and a preset table with gaps, and creates the servo matrix
// page on `parent`. The tests then drive the page's buttons.
struct SetupDialogs : ::testing::Test, AppFixtureBase {
    void SetUp() override {
        // The dialogs look their texts up by phrase number, so the tests compare against these
        // strings: "low", "high2", "Bank 3", "Output 7" and so on.
        lang = MakeTestLang("[53003]\n1=Bank %d\n2=Bank %d\n[53004]\n1=low\n2=x\n[53005]\n1=high\n2=x\n"
                            "[53006]\n1=low2\n2=x\n[53007]\n1=high2\n2=x\n[54002]\n1=own\n2=x\n"
                            "[54010]\n1=soft\n2=x\n[54011]\n1=mid\n2=x\n[54013]\n1=hard\n2=x\n"
                            "[55003]\n1=Output %d\n2=x\n");
        HardwareInfo hw = ReceiverHardware(0xC001, 16, 4, 96);
        hw.GyroTypes[2] = 2;  // gyro 2 heading-lock, gyro 3 another kind, gyro 4 none
        hw.GyroTypes[3] = 1;
        hw.ServoVoltageCaps = 1;
        StartApp(hw);
        SetTheApp(&app);
        app.ApplyNewModel(4, 0);
        // The gyro test relies on these limits: a Ki of 300 is shown as 100, and a typed Kp of 999
        // becomes 512.
        app.m_GyroPresetLimits.Kp = {0, 512};
        app.m_GyroPresetLimits.Ki = {0, 100};
        // Only presets 0, 1 and 3 are valid, so the dialog's preset box lists them at indexes 0, 1
        // and 2, and index 2 is preset 3. Each differs in its first and last two fields, so no two
        // match.
        for (int n : {0, 1, 3}) {
            app.m_GyroPresets[n].Valid = 1;
            app.m_GyroPresets[n].NamePhrase = 54010 + n;
            app.m_GyroPresets[n].Settings = GyroSettings{10 * n, 20, 30, 40, 50, 60, uint16_t(2000 + n), uint16_t(2000 + n)};
        }
        for (int n : {2, 4}) app.m_GyroPresets[n].Valid = 0;
        SetAppProfile(&profile);
        page = std::make_unique<CServoMatrixDialog>();
        page->Create(&parent);
        // Both are zeroed before any test opens the sum-signal dialog, so its OK path runs with no
        // pause or bound time.
        page->m_SumDlg.m_nPauseMs = 0;
        page->m_SumDlg.m_nBoundMs = 0;
    }
    void TearDown() override {
        // The page goes first, while the app and profile it was created with are still set.
        page.reset();
        SetAppProfile(nullptr);
        SetTheApp(nullptr);
    }
    // Opens the page's button's dialog and lets `act` work it as a user.
    template <class D>
    void Open(int button, std::function<void(D&)> act) {
        // The answer is queued before the click because the click opens the dialog modally. The
        // handler then runs `act` on the open dialog and returns IDCANCEL as its answer.
        script.AnswerModal([act](QDialog& d) {
            act(static_cast<D&>(d));
            return IDCANCEL;
        });
        page->Item<QPushButton>(button)->click();
    }

    // Placements the dialogs write on closing land in this memory profile, where tests read them
    // back or seed them beforehand.
    MemoryProfile profile;
    DialogScript script;
    QWidget parent;
    std::unique_ptr<CServoMatrixDialog> page;
};

}  // namespace

TEST_F(SetupDialogs, CopyFillsFromTheImageAndCopiesOnOk) {
    SetupData& d = app.m_RxSetupData;
    // A source servo with known values. The snapshot taken next lets the test check that
    // unselected servos and the MSServoConfig records stay as they were.
    d.ServoConfig[2].FrameRate = 9;
    d.ServoConfig[2].LimitLow = -55;
    const auto ms = std::make_unique<SetupData>(d);
    // With 16 servos the last index is 15, so 25 must show as 15.
    page->m_CopyDlg.m_nSourceServo = 25;  // from a bigger receiver: clamped to the last
    Open<CServoCopyDialog>(CServoMatrixDialog::IDC_SERVO_COPY, [&](CServoCopyDialog& dlg) {
        EXPECT_EQ(dlg.m_nSourceServo, 15);
        EXPECT_TRUE(dlg.isMaximized());
        EXPECT_EQ(dlg.m_pSource->count(), 16);
        // OK stays disabled until at least one destination is selected.
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
        dlg.m_pSource->setCurrentIndex(2);
        // `setCurrentIndex` does not emit `activated`, which Qt sends only on user interaction, so
        // the test emits it by hand to refill the destination list.
        dlg.m_pSource->activated(2);
        // The list holds every servo but the source: 16 − 1 = 15. With servo 3 (index 2) left out,
        // item 4 is servo 6 (index 5) and item 9 is servo 11 (index 10).
        ASSERT_EQ(dlg.m_pDestinations->count(), 15);
        dlg.m_pDestinations->item(4)->setSelected(true);  // servo 6
        dlg.m_pDestinations->item(9)->setSelected(true);  // servo 11
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
        dlg.Command(IDOK);
    });
    // Servo 6 now carries the source's values. Servo 5 (index 4) was not selected and keeps its
    // old low limit, and no MSServoConfig byte changes.
    EXPECT_EQ(+d.ServoConfig[5].FrameRate, +d.ServoConfig[2].FrameRate);
    EXPECT_EQ(+d.ServoConfig[10].LimitLow, -55);
    EXPECT_EQ(+d.ServoConfig[4].LimitLow, +ms->ServoConfig[4].LimitLow);
    EXPECT_EQ(std::memcmp(&d.MSServoConfig, &ms->MSServoConfig, sizeof d.MSServoConfig), 0);
    std::vector<uint8_t> stored;
    // Closing the dialog stores its window placement as a 44-byte record.
    EXPECT_TRUE(profile.GetProfileBinary("Setup", "CopyWindowPos", stored));
    EXPECT_EQ(stored.size(), 44u);
}

TEST_F(SetupDialogs, VoltagesShowBanksAndDropHighBits) {
    SetupData& d = app.m_RxSetupData;
    // With hardware flag 1, the radios take the second set of low/high phrases.
    for (uint32_t flags : {0u, 1u}) {
        app.m_RxHardwareFlags.Flags = flags;
        // Bit 1 marks bank 1 high, and bank 0 (bit 0 clear) shows low. Bits 8 and 9 lie past the
        // eight banks.
        d.ServoHiLo = 0x302;
        Open<CServoVoltage>(CServoMatrixDialog::IDC_SERVO_VOLTAGES, [&](CServoVoltage& dlg) {
            EXPECT_FALSE(dlg.isMaximized());
            EXPECT_EQ(dlg.GetDlgItemText(CServoVoltage::kBankIds[0][2]), flags ? "low2" : "low");
            EXPECT_EQ(dlg.GetDlgItemText(CServoVoltage::kBankIds[7][3]), flags ? "high2" : "high");
            EXPECT_EQ(dlg.GetDlgItemText(CServoVoltage::kBankIds[2][0]), "Bank 3");
            // Bank 7 has three servos, so its names text has two line breaks.
            EXPECT_EQ(QString::fromStdString(dlg.GetDlgItemText(CServoVoltage::kBankIds[7][1])).count('\n'), 2);
            EXPECT_TRUE(dlg.IsDlgButtonChecked(CServoVoltage::kBankIds[1][3]));
            EXPECT_TRUE(dlg.IsDlgButtonChecked(CServoVoltage::kBankIds[0][2]));
            dlg.CheckDlgButton(CServoVoltage::kBankIds[7][3], true);
            dlg.Command(IDOK);
        });
        // Bits 8 and 9 are dropped, bank 1's bit 1 (0x02) stays, and bank 7 is now high (0x80):
        // 0x82.
        EXPECT_EQ(d.ServoHiLo, 0x82u);
    }
}

// A placement stored at the smallest size the dialog once had: the banks still show their
// names without scrolling and their radios whole.
TEST_F(SetupDialogs, VoltagesOpenNoSmallerThanTheirBanksNeed) {
    // The dialogs lay themselves out from the shipped layout file.
    app.m_strLayoutFile = std::string(VORLANTA_DATA_DIR) + "/Layout.xml";
    WindowPlacement small;
    // A stored placement of 400 by 200 pixels.
    small.left = 10, small.top = 10, small.right = 410, small.bottom = 210;
    const auto bytes = small.ToBytes();
    profile.WriteProfileBinary("Setup", "VoltageWindowPos", bytes.data(), bytes.size());
    Open<CServoVoltage>(CServoMatrixDialog::IDC_SERVO_VOLTAGES, [&](CServoVoltage& dlg) {
        dlg.show();
        QCoreApplication::processEvents();
        // The minimum height exceeds the stored 200, so the dialog grows past the placement.
        EXPECT_GT(dlg.minimumHeight(), 200);
        EXPECT_GE(dlg.width(), dlg.minimumWidth());
        EXPECT_GE(dlg.height(), dlg.minimumHeight());
        for (const auto& ids : CServoVoltage::kBankIds) {
            auto* names = dlg.Item<QPlainTextEdit>(ids[1]);
            // A scroll maximum of 0 means every name in the bank fits without scrolling.
            EXPECT_EQ(names->verticalScrollBar()->maximum(), 0) << names->toPlainText().toStdString();
            EXPECT_EQ(names->horizontalScrollBar()->maximum(), 0) << names->toPlainText().toStdString();
            // The radios, entries 2 and 3, must be at least as wide as their size hints, so none
            // is cut.
            for (int k : {2, 3}) EXPECT_GE(dlg.GetDlgItem(ids[k])->width(), dlg.GetDlgItem(ids[k])->sizeHint().width());
        }
        // The dialog is hidden again before the scripted answer closes it.
        dlg.hide();
    });
}

// Placements damaged to edges of 100,000 and 16,777,215: every dialog opens on the screen and
// no larger than it.
TEST_F(SetupDialogs, DamagedPlacementsOpenOnTheScreen) {
    app.m_strLayoutFile = std::string(VORLANTA_DATA_DIR) + "/Layout.xml";
    WindowPlacement damaged;
    damaged.left = damaged.top = 100000;
    damaged.right = damaged.bottom = 16777215;
    const auto bytes = damaged.ToBytes();
    for (const char* entry : {"CopyWindowPos", "VoltageWindowPos", "SumServoConfigPos", "GyroSettingsWindowPos"})
        profile.WriteProfileBinary("Setup", entry, bytes.data(), bytes.size());
    // Every dialog must lie inside the primary screen's available area, not just overlap it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto onScreen = [&](QWidget& dlg) {
        EXPECT_FALSE(dlg.isMaximized());
        EXPECT_TRUE(screen.contains(dlg.geometry()))
            << dlg.metaObject()->className() << " " << dlg.width() << "x" << dlg.height();
    };
    Open<CServoCopyDialog>(CServoMatrixDialog::IDC_SERVO_COPY, onScreen);
    Open<CServoVoltage>(CServoMatrixDialog::IDC_SERVO_VOLTAGES, onScreen);
    Open<CSumServoConfig>(CServoMatrixDialog::IDC_SUM_SIGNAL, onScreen);
    Open<CGyrosetting>(CServoMatrixDialog::IDC_GYRO_SETTINGS, onScreen);
    // One modal run per button: all four dialogs opened.
    EXPECT_EQ(script.modalDialogs.size(), 4u);
}

TEST_F(SetupDialogs, GyroOpenThenOkKeepsRecordsAndCancelRestoresClamps) {
    SetupData& d = app.m_RxSetupData;
    // Fields run Kp low/high, Ki low/high, Kd low/high, then two acceleration gains. Here the Ki
    // low of 300 lies above the fixture's 0..100.
    d.GyroSettings[0] = GyroSettings{300, 300, 300, 50, 5, 5, 1000, 1000};
    d.GyroSettings[1] = GyroSettings{1, 2, 3, 4, 5, 6, 0, 0};  // disabled, zero gain
    d.GyroSettings[2] = GyroSettings{1, 2, 3, 4, 5, 6, 7, 7};
    Open<CGyrosetting>(CServoMatrixDialog::IDC_GYRO_SETTINGS, [&](CGyrosetting& dlg) {
        // The dialog clamps its own copy on opening, so Ki low shows as 100.
        EXPECT_EQ(+dlg.Settings(0).KiLow, 100);  // clamped at once
        auto* box = dlg.Item<QComboBox>(CGyrosetting::kIds[CGyrosetting::ROW_PRESETS][0]);
        // Three valid presets plus one more entry. Index 3 is chosen because these settings match
        // no preset.
        EXPECT_EQ(box->count(), 4);
        EXPECT_EQ(box->currentIndex(), 3);
        // Column 1's record has zero acceleration gain, and its slider starts disabled.
        EXPECT_FALSE(dlg.GetDlgItem(CGyrosetting::kIds[CGyrosetting::ROW_SLIDER][1])->isEnabled());
        EXPECT_EQ(dlg.GetDlgItemText(CGyrosetting::kIds[6][0]), "300");
        dlg.Command(IDCANCEL);
    });
    // Cancel leaves the image untouched, the unclamped 300 included.
    EXPECT_EQ(+d.GyroSettings[0].KiLow, 300);  // nothing taken
    d.GyroSettings[0].KiLow = 50;
    const auto before = std::make_unique<SetupData>(d);
    Open<CGyrosetting>(CServoMatrixDialog::IDC_GYRO_SETTINGS, [&](CGyrosetting& dlg) { dlg.Command(IDOK); });
    // With Ki low now inside its limits, opening and pressing OK changes no byte of the records.
    EXPECT_EQ(std::memcmp(&d.GyroSettings, &before->GyroSettings, sizeof d.GyroSettings), 0);

    // A preset, then an edit and a slider release of the enabled gyro.
    Open<CGyrosetting>(CServoMatrixDialog::IDC_GYRO_SETTINGS, [&](CGyrosetting& dlg) {
        auto* box = dlg.Item<QComboBox>(CGyrosetting::kIds[CGyrosetting::ROW_PRESETS][0]);
        // Index 2 applies preset 3: Kp low 30, Ki low 30.
        box->setCurrentIndex(2);
        box->activated(2);
        EXPECT_EQ(std::memcmp(&dlg.Settings(0), &app.m_GyroPresets[3].Settings, sizeof(GyroSettings)), 0);
        EXPECT_EQ(box->currentIndex(), 2);
        // "x1" does not parse, so Ki low keeps preset 3's 30. The 999 for Kp low clamps to 512.
        dlg.Item<QLineEdit>(CGyrosetting::kIds[7][0])->setText("x1");  // KiLow: bad text keeps the field
        dlg.Item<QLineEdit>(CGyrosetting::kIds[6][0])->setText("999");  // KpLow: clamped
        dlg.OnGainEditDone();
        EXPECT_EQ(+dlg.Settings(0).KpLow, 512);
        EXPECT_EQ(+dlg.Settings(0).KiLow, 30);
        // After the edit the settings match no preset, so the box returns to entry 3.
        EXPECT_EQ(box->currentIndex(), 3);
        // Position 10 gives gain 5243, written to both acceleration fields. It shows as 0.10, the
        // position in hundredths of a second.
        dlg.OnSliderCommit(0, 10);
        EXPECT_EQ(+dlg.Settings(0).AccGain, 5243);
        EXPECT_EQ(+dlg.Settings(0).AccGain2, 5243);
        EXPECT_EQ(dlg.GetDlgItemText(CGyrosetting::kIds[CGyrosetting::ROW_VALUE][0]), "0.10");
        // The image takes them at OK.
        EXPECT_EQ(std::memcmp(&d.GyroSettings, &before->GyroSettings, sizeof d.GyroSettings), 0);
        dlg.Command(IDOK);
    });
    EXPECT_EQ(+d.GyroSettings[0].KpLow, 512);
    EXPECT_EQ(+d.GyroSettings[0].AccGain, 5243);
    // Column 1 had no changes and keeps its zero gain.
    EXPECT_EQ(+d.GyroSettings[1].AccGain, 0);
}

TEST_F(SetupDialogs, SumSignalWritesAndMarksTheReceiverGone) {
    SetupData& d = app.m_RxSetupData;
    // OutputServo is zero-based and shows as "Output 7". A count of 10 is neither 8 nor 12, so the
    // Off choice is checked.
    d.SumServoConfig.OutputServo = 6;
    d.SumServoConfig.ServoCount = 10;
    app.m_bRxConnected = 1;
    Open<CSumServoConfig>(CServoMatrixDialog::IDC_SUM_SIGNAL, [&](CSumServoConfig& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CSumServoConfig::IDC_LABEL), "Output 7");
        EXPECT_TRUE(dlg.IsDlgButtonChecked(CSumServoConfig::IDC_OFF));
        dlg.CheckDlgButton(CSumServoConfig::IDC_8, true);
        dlg.CheckDlgButton(CSumServoConfig::IDC_OFF_FS, true);
        dlg.Command(IDOK);
    });
    // Choosing 8 turns the sum signal on with count 8, and the failsafe box sets OffInFailsafe.
    EXPECT_EQ(+d.SumServoConfig.Enabled, 1);
    EXPECT_EQ(+d.SumServoConfig.ServoCount, 8);
    EXPECT_EQ(+d.SumServoConfig.OffInFailsafe, 1);
    // Writing the setup clears the connected flag and raises no message box.
    EXPECT_FALSE(app.m_bRxConnected);
    EXPECT_TRUE(script.messageBoxes.empty());
}
