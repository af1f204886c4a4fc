// The sum signal dialog: off, 8 or 12 channels on the receiver's sum output.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include "pages/servo/servosetupdialog.h"

class CSumServoConfig : public CServoSetupDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 218;
    static constexpr int IDC_OFF = 1398, IDC_8 = 1399, IDC_12 = 1400, IDC_LABEL = 1402, IDC_OFF_FS = 1106;

    explicit CSumServoConfig(QWidget* parent = nullptr);
    ~CSumServoConfig() override;

    // With a receiver connected, OK waits at least the pause, then at most the bound more
    // until the receiver has taken the change.
    int m_nPauseMs = 3000;
    int m_nBoundMs = 10000;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool WaitForReceiverWrite();
};
