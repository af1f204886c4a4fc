// The live servo monitor (tab "monitor"). It repaints at most every 40 ms, whether live
// status or new measurement values ask for it.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"

class CMonitorDlg : public CTabDialog {
public:
    static constexpr int IDD = 170;
    static constexpr uint64_t kRepaintMs = 40;

    explicit CMonitorDlg(QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    void LoadLayout() override;
    // The payload is not read: it only says that live values have moved.
    void OnLiveStatus(const uint8_t* payload);

private:
    void RepaintLimited();
    uint64_t m_LastRepaint = 0;
};
