#include "pages/servo/servomatrixdialog.h"

#include "app/vorlantaapp.h"
#include "link/asyncrecords.h"
#include "platform/messages.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CServoMatrixDialog::CServoMatrixDialog(QWidget* parent)
    : CTabDialog(IDD, parent),
      m_Model(TheApp()),
      m_CurveDlg(this),
      m_CopyDlg(this),
      m_VoltageDlg(this),
      m_GyroDlg(this),
      m_SumDlg(this) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
}

CServoMatrixDialog::~CServoMatrixDialog() = default;

void CServoMatrixDialog::LoadLayout() { ReplaceLayout("Matrix", Items); }

void CServoMatrixDialog::OnLiveStatus(const uint8_t* payload) {
    if (payload[LiveStatus::PresenceC] != 0 && m_CurveDlg.m_bOpen) m_CurveDlg.OnLiveStatus(payload);
}

intptr_t CServoMatrixDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    if (m_CurveDlg.m_bOpen) m_CurveDlg.PostMessage(WM_VALUES_UPDATED, 0, 0);
    return 0;
}
