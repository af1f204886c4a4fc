#include "pages/device/rxdialog.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "platform/bytes.h"

namespace {
const LayoutControl Items[] = {
    {"txtComment", IDC_RX_COMMENT_LABEL},
    {"edtCommment", IDC_RX_COMMENT},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_RX_COMMENT_LABEL, 20204},
    {0, 0},
};

// The first section of a live-status payload: its presence byte, then the receiver's status
// flags at offset 5.
constexpr size_t kLivePresenceA = 0;
constexpr size_t kLiveStatusFlags = 5;
}  // namespace

CRxDialog::CRxDialog(QWidget* parent) : CTabDialog(IDD, parent) {}

CRxDialog::~CRxDialog() = default;

void CRxDialog::BuildControls() {
    AddControl(IDC_RX_COMMENT_LABEL, new QLabel, 7, 200, 100, 8);
    auto* comment = AddControl(IDC_RX_COMMENT, new QPlainTextEdit, 7, 210, 200, 40);
    comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CRxDialog::LoadLayout() { ReplaceLayout("RxCfg", Items); }

void CRxDialog::UpdateLanguageData() {
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, Matches);
}

void CRxDialog::UpdateSetupData() { SetDlgItemText(IDC_RX_COMMENT, TheApp().m_strDescription); }

void CRxDialog::OnLiveStatus(const uint8_t* payload) {
    if (payload[kLivePresenceA] != 0) TheApp().m_RxStatusFlags = GetU32LE(payload + kLiveStatusFlags);
}
