// The navigation log page (tab "navview"): the logged seconds as a table, plots and a 3D
// path, from log files or from the live link.
#pragma once

#include <memory>

#include "app/tabdialog.h"
#include "nav/navsample.h"

constexpr int IDC_NAV_LIVE = 1103;

class CNavViewDialog : public CTabDialog {
public:
    static constexpr int IDD = 139;

    explicit CNavViewDialog(QWidget* parent = nullptr);
    ~CNavViewDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;

    // One live navigation packet in a bundle of its own, read during the call only.
    void AppendLiveRecord(const PacketBundle* incoming);

    // The live packets of the current second.
    std::unique_ptr<PacketBundle> m_PendingBundle;

protected:
    void BuildControls() override;
    // The pending bundle of a finished second becomes a sample of the log.
    virtual void TakePendingSample() {}
};
