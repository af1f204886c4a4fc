// The receiver page (tab "rxbase"). Its multi-line edit 1127 holds the model description
// that model files read and write.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"

constexpr int IDC_RX_COMMENT_LABEL = 1126;
constexpr int IDC_RX_COMMENT = 1127;

class CRxDialog : public CTabDialog {
public:
    static constexpr int IDD = 129;

    explicit CRxDialog(QWidget* parent = nullptr);
    ~CRxDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;

    // A live-status payload from the receiver, read during the call only.
    void OnLiveStatus(const uint8_t* payload);

protected:
    void BuildControls() override;
};
