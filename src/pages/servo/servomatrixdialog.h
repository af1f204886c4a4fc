// The servo matrix page (tab "servo"): which receiver input drives which output. The matrix
// logic lives in its ServoMatrixModel; the page shows and edits it.
#pragma once

#include <cstdint>
#include <string>

#include "app/tabdialog.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/servocopydialog.h"
#include "pages/servo/servocurvedialog.h"
#include "pages/servo/servomatrixmodel.h"
#include "pages/servo/servovoltage.h"
#include "pages/servo/sumservoconfig.h"

class CServoMatrixDialog : public CTabDialog {
public:
    static constexpr int IDD = 133;

    explicit CServoMatrixDialog(QWidget* parent = nullptr);
    ~CServoMatrixDialog() override;

    void LoadLayout() override;
    // A live-status payload from the receiver, read during the call only; the servo curve
    // dialog shows it while it is open.
    void OnLiveStatus(const uint8_t* payload);

    // Display names and availability of outputs and inputs, used by other pages as well.
    std::string GetServoName(int output, bool bLong, bool bUseUserName) const {
        return m_Model.GetServoName(output, bLong, bUseUserName);
    }
    std::string GetChannelName(int input, bool bLong, bool bUseUserName) const {
        return m_Model.GetChannelName(input, bLong, bUseUserName);
    }
    bool IsOutputAvailable(int output) const { return m_Model.IsOutputAvailable(output); }
    bool IsInputAvailable(int input) const { return m_Model.IsInputAvailable(input); }

    ServoMatrixModel m_Model;
    CServoCurveDialog m_CurveDlg;
    CServoCopyDialog m_CopyDlg;
    CServoVoltage m_VoltageDlg;
    CGyrosetting m_GyroDlg;
    CSumServoConfig m_SumDlg;

private:
    intptr_t OnValuesUpdated(uintptr_t, intptr_t);
};
