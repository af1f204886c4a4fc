/*
 * Sets up the delete question dialog with fixed controls in dialog units and texts from the phrase
 * table. The checkbox state goes in and out through m_bOption: the caller sets it before the
 * dialog opens and reads it after.
 */
#include "pages/servo/deletedialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/vorlantaapp.h"

CDeleteDialog::CDeleteDialog(QWidget* parent) : CDialogBase(IDD, parent) {}

CDeleteDialog::~CDeleteDialog() = default;

void CDeleteDialog::BuildControls() {
    auto* question = AddControl(IDC_QUESTION, new QLabel, 7, 7, 186, 20);
    question->setWordWrap(true);
    AddControl(IDC_DONT_ASK, new QCheckBox, 7, 31, 186, 10);
    auto* ok = AddControl(IDOK, new QPushButton, 7, 49, 90, 14);
    AddControl(IDCANCEL, new QPushButton, 103, 49, 90, 14);
    ok->setDefault(true);
    setFixedSize(MapDialogRect(0, 0, 200, 70).size());
}

bool CDeleteDialog::OnInitDialog() {
    const CVorlantaApp& app = TheApp();
    SetDlgItemText(IDC_QUESTION, app.Phrase(1501));
    SetDlgItemText(IDOK, app.Phrase(1503));
    SetDlgItemText(IDCANCEL, app.Phrase(1504));
    SetDlgItemText(IDC_DONT_ASK, app.Phrase(1502));
    SetWindowText(app.Phrase(1500));
    // The value the caller put in m_bOption before DoModal decides how the checkbox starts.
    CheckDlgButton(IDC_DONT_ASK, m_bOption);
    return true;
}

void CDeleteDialog::OnOK() {
    // Only OK copies the checkbox back here, so a cancelled dialog leaves m_bOption as the caller
    // set it.
    m_bOption = IsDlgButtonChecked(IDC_DONT_ASK);
    CDialogBase::OnOK();
}
