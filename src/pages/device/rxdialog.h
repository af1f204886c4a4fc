// The receiver page (tab "rxbase"): who the receiver is, its live state and values, the
// receiver part of the model, the battery test, the factory reset, and the model's picture
// and comment (the multi-line edit 1127, which model files read and write).
#pragma once

#include <cstdint>
#include <string>

#include "app/tabdialog.h"
#include "pages/device/bitmappicture.h"
#include "pages/device/commoncontrols.h"

class OwnerDrawWidget;
class QPainter;
class QTimer;
class TrackBar;
struct LiveStatusView;

enum RxControl : int {
    IDC_RX_SYSINFO = 1022, IDC_RX_TYPE_LABEL = 1008, IDC_RX_SERIAL_LABEL = 1009, IDC_RX_FW_LABEL = 1010,
    IDC_RX_COUNTRY_LABEL = 1024, IDC_RX_COUNTRY = 1025, IDC_RX_RX0 = 1131, IDC_RX_RX1 = 1132, IDC_RX_LQI_LABEL = 1094,
    IDC_RX_LQI0 = 1028, IDC_RX_LQI1 = 1029, IDC_RX_RSSI_LABEL = 1095, IDC_RX_RSSI0 = 1030, IDC_RX_RSSI1 = 1031,
    IDC_RX_AKKU1_LABEL = 1011, IDC_RX_AKKU2_LABEL = 1012, IDC_RX_USB_LABEL = 1034, IDC_RX_CURRENT_LABEL = 1032,
    IDC_RX_GPS_LABEL = 1013, IDC_RX_TEMP_LABEL = 1014, IDC_RX_TYPE = 1021, IDC_RX_SERIAL = 1020, IDC_RX_FW = 1019,
    IDC_RX_AKKU1 = 1018, IDC_RX_AKKU2 = 1017, IDC_RX_USB = 1136, IDC_RX_CURRENT = 1033, IDC_RX_GPS = 1016,
    IDC_RX_TEMP = 1015, IDC_RX_TIME_LABEL = 1026, IDC_RX_TIME = 1027, IDC_RX_CONFIG = 1090,
    IDC_RX_WARNACCU_LABEL = 1085, IDC_RX_WARNACCU = 1088, IDC_RX_WARNACCU_SLIDER = 1121,
    IDC_RX_WARNRANGE_LABEL = 1086, IDC_RX_WARNRANGE = 1089, IDC_RX_WARNRANGE_SLIDER = 1122,
    IDC_RX_WARNTEMP_LABEL = 1087, IDC_RX_WARNTEMP = 1093, IDC_RX_WARNTEMP_SLIDER = 1123,
    IDC_RX_POWEROFF_LABEL = 1097, IDC_RX_POWEROFF = 1098, IDC_RX_POWEROFF_SLIDER = 1134,
    IDC_RX_FAILSAFE_LABEL = 1099, IDC_RX_FAILSAFE = 1100, IDC_RX_FAILSAFE_SLIDER = 1135, IDC_RX_BATTEST = 1130,
    IDC_RX_BATTEST1 = 1091, IDC_RX_BATTEST2 = 1092, IDC_RX_THRESHOLD = 1096, IDC_RX_THRESHOLD_SLIDER = 1133,
    IDC_RX_DEFAULTS = 1083, IDC_RX_SLAVEMODE = 1408, IDC_RX_SERVOSYNC = 1407, IDC_RX_MODELINFO = 1023,
    IDC_RX_PICTURE = 1124, IDC_RX_SELECTPICT = 1125, IDC_RX_CLEARPICT = 1045,
};
constexpr int IDC_RX_COMMENT_LABEL = 1126;
constexpr int IDC_RX_COMMENT = 1127;
constexpr int kRxCommentLimit = 512;

class CRxDialog : public CTabDialog {
public:
    static constexpr int IDD = 129;

    explicit CRxDialog(QWidget* parent = nullptr);
    ~CRxDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;
    void ShowSetupData();

    // A live-status payload from the receiver, read during the call only.
    void OnLiveStatus(const uint8_t* payload);
    intptr_t OnValuesUpdated(uintptr_t wParam, intptr_t lParam);
    void RefreshLiveValues() override;
    bool LoadPicture(const std::string& path);

    // Handlers, reachable by the tests as the controls reach them.
    void OnRestoreDefaults();
    void OnSelectPicture();
    void OnClearPicture();
    void OnBatteryTest();
    void OnTimer(int id);
    void OnSlaveMode();
    void OnServoSync();

    int16_t m_BatteryTest[2] = {-32768, -32768};
    TrackBar* sldWarningAccu = nullptr;
    TrackBar* sldWarningRange = nullptr;
    TrackBar* sldWarningTemperature = nullptr;
    OwnerDrawWidget* bmpModelInfo = nullptr;
    CBitmapPicture m_Picture;
    TrackBar* sldThresholdBatTest = nullptr;
    TrackBar* sldAutoPowerOff = nullptr;
    TrackBar* sldFailSafeTimeout = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    std::optional<uint32_t> OnCtlColor(int id) override;

private:
    void OnSliderReleased(int id, int position);
    // The sliders' readouts written anew from their positions.
    void ShowReadouts();
    // The live status's readouts of the sections it carries.
    void ShowLiveStatus(const LiveStatusView& status);
    // Every live readout anew from the values of the receiver's present connection.
    void ShowLiveValues();
    void ShowCountry(uint8_t code);
    void OnDrawPicture(QPainter& painter, const QRect& client);
    void OnCommentEdited();
    void ForgetBatteryTest();
    // The battery test's result texts from its state, in the language of the moment.
    void ShowBatteryTest();

    uint8_t m_LastCountry = 255;  // the last country shown by the live values
    bool m_bShowingComment = false;
    QTimer* m_pBatteryTimer = nullptr;  // timer 1
    enum class BatteryTestShown { None, Failed, Measured };
    BatteryTestShown m_BatteryTestShown = BatteryTestShown::None;
    ReadoutTexts m_Readouts;  // the country and the live values
};
