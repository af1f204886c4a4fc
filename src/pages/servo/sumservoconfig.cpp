/*
 * Lets the user turn the receiver's sum output off or set it to 8 or 12 channels, and choose
 * whether it turns off in failsafe. OnInitDialog binds the layout's controls, translates them and
 * checks the radio that ServoSetup::SumChoice picks. OnOK writes the choice back with
 * ApplySumChoice and reports the change. With a receiver connected, it then waits for the
 * receiver's write queue to empty. Last it clears the connection flag and invalidates the blocks
 * so that they are read again.
 */
#include "pages/servo/sumservoconfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <thread>

#include "app/lang.h"
#include "app/tabdialog.h"
#include "app/vorlantaapp.h"
#include "pages/servo/servosetupdialogsmodel.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/waitcursor.h"

namespace {
// Layout names mapped to control ids for InitFrame, ended by the empty entry.
const LayoutControl Items[] = {
    {"bt_OK", IDOK}, {"bt_Cancel", IDCANCEL}, {"lblSumServo", CSumServoConfig::IDC_LABEL},
    {"rdSumServoOFF", CSumServoConfig::IDC_OFF}, {"rdSumServo8", CSumServoConfig::IDC_8},
    {"rdSumServo12", CSumServoConfig::IDC_12}, {"chkSumServoOffFS", CSumServoConfig::IDC_OFF_FS}, {"", 0},
};
// Control ids mapped to phrase numbers for TranslateDialog, ended by {0, 0}; the label has no
// entry because OnInitDialog formats its text with the output servo's number.
const ID_Match Matches[] = {
    {IDOK, 55001}, {IDCANCEL, 55002}, {CSumServoConfig::IDC_OFF, 55010}, {CSumServoConfig::IDC_8, 55011},
    {CSumServoConfig::IDC_12, 55012}, {CSumServoConfig::IDC_OFF_FS, 55013}, {0, 0},
};
}  // namespace

CSumServoConfig::CSumServoConfig(QWidget* parent)
    : CServoSetupDialog(IDD, "SumServoConfigs", "SumServoConfigPos", 300, 160, false, parent) {}

CSumServoConfig::~CSumServoConfig() = default;

void CSumServoConfig::BuildControls() {
    resize(MapDialogRect(0, 0, 200, 110).size());
    AddControl(IDC_LABEL, new QGroupBox, 7, 7, 186, 70);
    // One group keeps the three radios exclusive; the failsafe check box stays outside it.
    auto* group = new QButtonGroup(this);
    group->addButton(AddControl(IDC_OFF, new QRadioButton, 14, 18, 170, 10));
    group->addButton(AddControl(IDC_8, new QRadioButton, 14, 30, 170, 10));
    group->addButton(AddControl(IDC_12, new QRadioButton, 14, 42, 170, 10));
    AddControl(IDC_OFF_FS, new QCheckBox, 14, 58, 170, 10);
    AddControl(IDOK, new QPushButton("OK"), 87, 89, 50, 14);
    AddControl(IDCANCEL, new QPushButton("Cancel"), 143, 89, 50, 14);
}

bool CSumServoConfig::OnInitDialog() {
    CVorlantaApp& app = TheApp();
    InitFrame(Items);
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(this, Matches);
    const SumServoConfigRecord& config = app.m_RxSetupData.SumServoConfig;
    SetWindowText(app.Phrase(1013));
    // OutputServo counts from 0 and the label from 1, so servo 0 shows as 1.
    SetDlgItemText(IDC_LABEL, Format(app.Phrase(55003), int(config.OutputServo) + 1));
    const int ids[3] = {IDC_OFF, IDC_8, IDC_12};
    // SumChoice gives 0, 1 or 2, which is the index into ids.
    CheckDlgButton(ids[ServoSetup::SumChoice(config)], true);
    CheckDlgButton(IDC_OFF_FS, config.OffInFailsafe != 0);
    return true;
}

bool CSumServoConfig::WaitForReceiverWrite() {
    CVorlantaApp& app = TheApp();
    // The pause is always waited out in full, even when nothing is pending; the bound counts from
    // its end, so with the defaults the whole wait lasts at most about 13 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nPauseMs));
    // A write still queued would be dropped by the invalidation below and the re-read would
    // bring the old setting back.
    const uint64_t end = MonotonicMs() + uint64_t(m_nBoundMs);
    // Polls every 20 ms and gives up with false once the bound passes while a write is still
    // pending.
    while (app.m_Comm.IsRxWritePending()) {
        if (MonotonicMs() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void CSumServoConfig::OnOK() {
    if (EndedWithoutTaking()) return;
    CVorlantaApp& app = TheApp();
    SavePlacement();
    // A dialog with neither 8 nor 12 checked reads as off.
    const int choice = IsDlgButtonChecked(IDC_8) ? 1 : IsDlgButtonChecked(IDC_12) ? 2 : 0;
    ServoSetup::ApplySumChoice(app.m_RxSetupData.SumServoConfig, choice, IsDlgButtonChecked(IDC_OFF_FS));
    app.OnRxSetupChanged();
    bool written = true;
    {
        // The wait cursor lasts only for the wait and is gone before any message box appears.
        CWaitCursor wait;
        if (app.m_bRxConnected) written = WaitForReceiverWrite();
    }
    // A timed-out write is only reported; the dialog still closes and the blocks are still
    // invalidated.
    if (!written) ShowMessageBox(this, app.Phrase(55014), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION);
    // This runs whether or not a receiver was connected.
    app.m_bRxConnected = 0;
    app.m_Comm.InvalidateBlocks(false, true);
    app.UpdateRxHardwareFlags();
    update();
    EndDialog(IDOK);
}
