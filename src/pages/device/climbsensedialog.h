// The Climbsense variometer page (tab "climbsense"): the sensor's live values above, its
// settings (token 0x30 of the receiver image, copied whole into the transmitter's image after
// every edit) below. The control channel is edited on the sensor page too.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"
#include "pages/device/sensorpages.h"

class QComboBox;
class TrackBar;

class CClimbsenseDialog : public CTabDialog {
public:
    static constexpr int IDD = 207;

    explicit CClimbsenseDialog(QWidget* parent = nullptr);
    ~CClimbsenseDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;

    // Shows the whole ClimbsenseConfig of the receiver image.
    void UpdateControls();
    intptr_t OnValuesUpdated(uintptr_t wParam, intptr_t lParam);
    void RefreshLiveValues() override { OnValuesUpdated(0, 0); }
    // A user movement of a slider (each step of a drag included).
    void OnHScroll(TrackBar* bar);
    void OnButtonClicked();
    void OnComboChange();
    // Enter in the edit of the integral count.
    void OnIntegralCountEntered();
    void CommitClimbsenseConfig();

    QComboBox* m_cbCtrlChannel = nullptr;
    TrackBar* m_sldIntervalPosAlt = nullptr;
    TrackBar* m_sldIntervalNegAlt = nullptr;
    TrackBar* m_sldIntervalIntegral = nullptr;
    QComboBox* m_cbSpeed = nullptr;
    QComboBox* m_cbVario = nullptr;
    TrackBar* m_sldRxAccuAlarm = nullptr;
    TrackBar* m_sldSinkThreshold = nullptr;
    QComboBox* m_cbVarioSound = nullptr;
    QComboBox* m_cbCurrSensor = nullptr;
    QComboBox* m_cbPitotSpeed = nullptr;
    TrackBar* m_sldTempAlarm = nullptr;
    TrackBar* m_sldMotBattAlarm = nullptr;
    QComboBox* m_cbCurrSensorType = nullptr;
    TrackBar* m_sldCurrDelay = nullptr;
    TrackBar* m_sldMotorBattCap = nullptr;
    TrackBar* m_sldMotorBattCapAlm = nullptr;
    TrackBar* m_sldCurrThreshold = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tick interval of a slider at its present width.
    void FitTicks(TrackBar* bar);
    void ForgetLiveTexts();
    // The integral count as the receiver image holds it; empty while it is off.
    void ShowIntegralCount();
};
