#include "pages/device/monitordlg.h"

#include "platform/clock.h"
#include "platform/messages.h"

namespace {
const LayoutControl Items[] = {
    {"", 0},
};
}  // namespace

CMonitorDlg::CMonitorDlg(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t, intptr_t) {
        RepaintLimited();
        return intptr_t(0);
    });
}

CMonitorDlg::~CMonitorDlg() = default;

void CMonitorDlg::LoadLayout() { ReplaceLayout("monitor", Items); }

void CMonitorDlg::OnLiveStatus(const uint8_t*) { RepaintLimited(); }

void CMonitorDlg::RepaintLimited() {
    const uint64_t now = MonotonicMs();
    if (m_LastRepaint != 0 && now - m_LastRepaint < kRepaintMs) return;
    m_LastRepaint = now;
    update();
}
