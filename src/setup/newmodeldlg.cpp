#include "setup/newmodeldlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "app/icons.h"
#include "app/lang.h"
#include "app/tabdialog.h"
#include "app/vorlantaapp.h"
#include "platform/gui/placement.h"

namespace {
constexpr int kMinWidth = 130;

const LayoutControl Items[] = {
    {"lb_RxType", IDC_NEWMODEL_RX_LABEL}, {"cmb_RxType", IDC_NEWMODEL_RX_TYPE}, {"lb_TxType", IDC_NEWMODEL_TX_LABEL},
    {"cmb_TxType", IDC_NEWMODEL_TX_TYPE}, {"bt_OK", IDOK},                      {"bt_Cancel", IDCANCEL},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_NEWMODEL_RX_LABEL, 13001}, {IDC_NEWMODEL_TX_LABEL, 13002}, {IDOK, 13098}, {IDCANCEL, 13099}, {0, 0},
};

// The row chosen at the start is the connected device's, else the first. A connected device
// whose type the list lacks gets none: any row would be another type's setup written into it.
template <typename Row, size_t N>
void FillTypes(QComboBox* box, Row (&rows)[N], bool deviceConnected, int connectedRow) {
    box->clear();
    for (size_t i = 0; i < N; ++i)
        if (rows[i].Valid) CVorlantaApp::AddComboItem(box, rows[i].Name, i, false);
    if (deviceConnected) box->setCurrentIndex(connectedRow >= 0 ? box->findData(connectedRow) : -1);
    else box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}
}  // namespace

CNewModel::CNewModel(QWidget* parent) : CDialogBase(IDD, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(kMinWidth, 200);
}

CNewModel::~CNewModel() = default;

void CNewModel::BuildControls() {
    resize(MapDialogRect(0, 0, 180, 110).size());
    AddControl(IDC_NEWMODEL_RX_LABEL, new QLabel, 7, 7, 166, 8);
    m_RxTypeCombo = AddControl(IDC_NEWMODEL_RX_TYPE, new QComboBox, 7, 17, 166, 12);
    AddControl(IDC_NEWMODEL_TX_LABEL, new QLabel, 7, 35, 166, 8);
    m_TxTypeCombo = AddControl(IDC_NEWMODEL_TX_TYPE, new QComboBox, 7, 45, 166, 12);
    AddControl(IDOK, new QPushButton("OK"), 67, 89, 50, 14);
    AddControl(IDCANCEL, new QPushButton("Cancel"), 123, 89, 50, 14);
    for (QComboBox* box : {m_RxTypeCombo, m_TxTypeCombo})
        connect(box, &QComboBox::activated, this, [this] { EnableOk(); });
}

bool CNewModel::OnInitDialog() {
    setWindowIcon(ProgramIcon());
    LoadLayout();
    UpdateLanguageData();
    RestoreWindowPlacement(*this, "Setup", "NewModelPos");
    SetWindowText(TheApp().Phrase(1010));
    FillTypes(m_RxTypeCombo, TheApp().m_RxTypes, TheApp().m_bRxConnected, TheApp().ConnectedRxTypeRow());
    FillTypes(m_TxTypeCombo, TheApp().m_TxTypes, TheApp().m_bTxConnected, TheApp().ConnectedTxTypeRow());
    // Never narrower than the longest type name and the row of buttons as the layout gives
    // them (two of 90 pixels, 6 apart, 4 from the edges).
    const int widest = std::max({m_RxTypeCombo->sizeHint().width(), m_TxTypeCombo->sizeHint().width(), 90 + 6 + 90});
    setMinimumWidth(std::max(kMinWidth, widest + 2 * 4));
    if (width() < minimumWidth()) resize(minimumWidth(), height());
    EnableOk();
    return true;
}

// The types shown are the types chosen, picked or not: OK takes them. Without a type in both
// lists there is nothing to take.
void CNewModel::EnableOk() {
    EnableDlgItem(IDOK, m_RxTypeCombo->currentIndex() >= 0 && m_TxTypeCombo->currentIndex() >= 0);
}

void CNewModel::LoadLayout() {
    m_pLayout.reset();
    m_pLayout = MakeDialogLayout(*this, "NewModel", Items);
}

void CNewModel::UpdateLanguageData() {
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, Matches);
}

void CNewModel::SaveWindowPlacement() { ::SaveWindowPlacement(*this, "Setup", "NewModelPos"); }

void CNewModel::resizeEvent(QResizeEvent* event) {
    CDialogBase::resizeEvent(event);
    const QSize size = event->size();
    if (m_pLayout && size.width() > 0 && size.height() > 0)
        m_pLayout->Arrange(LayoutClientRect(size.width(), size.height()));
}

void CNewModel::OnOK() {
    m_nRxType = int(CVorlantaApp::GetComboSelData(m_RxTypeCombo, 0));
    m_nTxType = int(CVorlantaApp::GetComboSelData(m_TxTypeCombo, 0));
    SaveWindowPlacement();
    EndDialog(IDOK);
}

void CNewModel::OnCancel() {
    SaveWindowPlacement();
    EndDialog(IDCANCEL);
}
