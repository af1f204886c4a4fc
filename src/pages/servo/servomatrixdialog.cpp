#include "pages/servo/servomatrixdialog.h"

#include "app/vorlantaapp.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CServoMatrixDialog::CServoMatrixDialog(QWidget* parent) : CTabDialog(IDD, parent), m_Model(TheApp()) {}

CServoMatrixDialog::~CServoMatrixDialog() = default;

void CServoMatrixDialog::LoadLayout() { ReplaceLayout("Matrix", Items); }

void CServoMatrixDialog::OnLiveStatus(const uint8_t*) {
    // Only the servo curve dialog shows live status, and it is not open.
}
