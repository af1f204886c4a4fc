#include "pages/device/muxboarddialog.h"

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/usbids.h"
#include "platform/clock.h"
#include "platform/dialogtypes.h"
#include "platform/gui/dialogs.h"
#include "platform/messages.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CMUXBoardDialog::CMUXBoardDialog(QWidget* parent)
    : CTabDialog(IDD, parent), m_pAsyncRecord(std::make_unique<T_AsyncDataCollector>()) {
    OnMessage(WM_COMM_STATE, [this](uintptr_t w, intptr_t l) { return OnBoardStatus(w, l); });
    OnMessage(WM_ASYNC_DATA, [this](uintptr_t w, intptr_t l) { return OnAsyncDataArrived(w, l); });
}

CMUXBoardDialog::~CMUXBoardDialog() { m_Comm.SetNotifyWindow(nullptr); }

bool CMUXBoardDialog::OnInitDialog() {
    CTabDialog::OnInitDialog();
    // Without a port of their own, the boards are reached through the receiver's link.
    m_Comm.SetTunnel(&TheApp().m_Comm, &TheApp().m_MuxTunnel);
    m_Comm.SetNotifyWindow(NotifyTarget());
    m_Comm.SetDeviceIds(LINK_USB_VID, MUX_USB_PID, 0, 0);
    return true;
}

void CMUXBoardDialog::LoadLayout() { ReplaceLayout("MUXBoard", Items); }

void CMUXBoardDialog::UpdateSetupData() {
    m_Board = *m_Comm.GetBoardData(m_SelectedBoard);
    const bool ready = m_Board.Status == BOARD_READY;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setEnabled(ready);
}

intptr_t CMUXBoardDialog::OnBoardStatus(uintptr_t, intptr_t) {
    const bool wasPresent = m_BoardStatus[m_SelectedBoard] != BOARD_ABSENT;
    for (int b = 0; b < MUX_BOARD_COUNT; ++b) m_BoardStatus[b] = m_Comm.GetBoardData(b)->Status;
    const bool isPresent = m_BoardStatus[m_SelectedBoard] != BOARD_ABSENT;
    if (wasPresent != isPresent) UpdateSetupData();
    return 0;
}

intptr_t CMUXBoardDialog::OnAsyncDataArrived(uintptr_t, intptr_t) {
    CVorlantaApp& app = TheApp();
    bool stored = false;
    while (m_Comm.PopAsyncRecord(m_pAsyncRecord.get())) {
        if (m_pAsyncRecord->Cmd != ASYNC_MEASVALUES) continue;
        StoreMeasValueList(app, m_pAsyncRecord->Data, sizeof m_pAsyncRecord->Data);
        stored = true;
    }
    if (stored && m_ValuesThrottle.Due(MonotonicMs()) && app.m_pMainDlg) {
        CTabDialog* const* pages = app.m_pMainDlg->m_Pages;
        for (int i = 0; i < kMaxTabs && pages[i]; ++i) pages[i]->PostMessage(WM_VALUES_UPDATED, 0, 0);
    }
    return 0;
}

void CMUXBoardDialog::ApplyBoardSetup() { m_Comm.SetBoardData(m_SelectedBoard, &m_Board, MUXBLOCK_SETUP); }

void CMUXBoardDialog::OnRestoreDefaults() {
    CVorlantaApp& app = TheApp();
    if (ShowMessageBox(this, app.Phrase(130061), app.Phrase(1002), MB_YESNO | MB_ICONWARNING) != IDYES) return;
    m_Comm.RestoreFactoryDefaults(static_cast<uint8_t>(m_SelectedBoard));
    m_Comm.RequestRead(static_cast<uint8_t>(m_SelectedBoard), MUXBLOCK_SETUP);
}

void CMUXBoardDialog::OnUpdateBoard() {
    CVorlantaApp& app = TheApp();
    if (ShowMessageBox(this, app.Phrase(130071), app.Phrase(1002), MB_YESNO | MB_ICONWARNING) != IDYES) return;
    m_Comm.UpdateBoard(static_cast<uint8_t>(m_SelectedBoard));
}
