#include "nav/navviewdialog.h"

#include <QPushButton>

#include <cstring>

#include "app/lang.h"
#include "app/vorlantaapp.h"

namespace {
const LayoutControl Items[] = {
    {"cbAppendLive", IDC_NAV_LIVE},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_NAV_LIVE, 80005},
    {0, 0},
};
}  // namespace

CNavViewDialog::CNavViewDialog(QWidget* parent)
    : CTabDialog(IDD, parent), m_PendingBundle(std::make_unique<PacketBundle>()) {}

CNavViewDialog::~CNavViewDialog() = default;

void CNavViewDialog::BuildControls() {
    auto* live = AddControl(IDC_NAV_LIVE, new QPushButton, 7, 7, 60, 14);
    live->setCheckable(true);  // a check box shown as a push button
}

void CNavViewDialog::LoadLayout() { ReplaceLayout("NavView", Items); }

void CNavViewDialog::UpdateLanguageData() {
    if (CLang* lang = TheApp().m_pLang) lang->TranslateDialog(this, Matches);
}

void CNavViewDialog::AppendLiveRecord(const PacketBundle* incoming) {
    PacketBundle& pending = *m_PendingBundle;
    const uint32_t pendingTime = GetBundleTime(pending);
    if (pendingTime != GetBundleTime(*incoming) && pendingTime != 0 && IsDlgButtonChecked(IDC_NAV_LIVE)) {
        TakePendingSample();
        std::memset(&pending, 0, sizeof pending);
    }
    // With the live switch off the pending bundle keeps being overwritten.
    if (incoming->HasTx) {
        std::memcpy(pending.TxPacket, incoming->TxPacket, kTxPacketSize);
        pending.HasTx = 1;
    }
    if (incoming->HasRx) {
        std::memcpy(pending.RxPacket, incoming->RxPacket, kRxPacketSize);
        pending.HasRx = 1;
    }
    if (incoming->HasEvent) {
        std::memcpy(pending.EventPacket, incoming->EventPacket, kEventPacketSize);
        pending.HasEvent = 1;
    }
    if (incoming->HasScu) {
        std::memcpy(pending.ScuPacket, incoming->ScuPacket, kScuPacketSize);
        pending.HasScu = 1;
    }
}
