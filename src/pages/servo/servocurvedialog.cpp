#include "pages/servo/servocurvedialog.h"

CServoCurveDialog::CServoCurveDialog(QWidget* parent) : CDialogBase(IDD, parent) {}

CServoCurveDialog::~CServoCurveDialog() = default;

void CServoCurveDialog::SetServoAndChannel(int output, int channel) {
    m_nOutput = output;
    m_nChannel = channel;
    m_nCurveChannel = channel;
    m_bChannelInput = output < 38 && channel < 16;
    m_bFixedValueInput = channel == 16;
}

void CServoCurveDialog::OnLiveStatus(const uint8_t*) {}

bool CServoCurveDialog::OnInitDialog() {
    m_bOpen = true;
    return true;
}

void CServoCurveDialog::OnOK() {
    m_bOpen = false;
    CDialogBase::OnOK();
}

void CServoCurveDialog::OnCancel() {
    m_bOpen = false;
    CDialogBase::OnCancel();
}
