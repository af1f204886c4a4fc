// The servo matrix page (tab "servo"): which receiver input drives which output. The matrix
// logic lives in its ServoMatrixModel; the page shows and edits it.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"
#include "pages/servo/servomatrixmodel.h"

class CServoMatrixDialog : public CTabDialog {
public:
    static constexpr int IDD = 133;

    explicit CServoMatrixDialog(QWidget* parent = nullptr);
    ~CServoMatrixDialog() override;

    void LoadLayout() override;
    // A live-status payload from the receiver, read during the call only; the servo curve
    // dialog shows it while it is open.
    void OnLiveStatus(const uint8_t* payload);

    ServoMatrixModel m_Model;
};
