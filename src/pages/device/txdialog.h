// The transmitter page (tab "txbase"): who the transmitter is, its live state, the
// transmitter part of the model with its Bluetooth module, the partner transmitter, binding
// and the factory reset. The only writer of the application's transmitter status word.
#pragma once

#include <cstdint>

#include "app/tabdialog.h"
#include "pages/device/commoncontrols.h"
#include "pages/device/devicepages.h"

class CEditNew;
class QComboBox;
class TrackBar;

// Controls of template 137.
enum TxControl : int {
    IDC_TX_SYSINFO = 1022, IDC_TX_TYPE_LABEL = 1082, IDC_TX_TYPE = 1081, IDC_TX_SERIAL_LABEL = 1009,
    IDC_TX_SERIAL = 1020, IDC_TX_FW_LABEL = 1010, IDC_TX_FW = 1019, IDC_TX_COUNTRY_LABEL = 1011,
    IDC_TX_COUNTRY = 1021, IDC_TX_RX0 = 1131, IDC_TX_RX1 = 1132, IDC_TX_LQI_LABEL = 1094, IDC_TX_LQI0 = 1024,
    IDC_TX_LQI1 = 1025, IDC_TX_RSSI_LABEL = 1095, IDC_TX_RSSI0 = 1026, IDC_TX_RSSI1 = 1027,
    IDC_TX_ACCU_LABEL = 1016, IDC_TX_ACCU = 1092, IDC_TX_USB_LABEL = 1017, IDC_TX_USB = 1098,
    IDC_TX_TEMP_LABEL = 1014, IDC_TX_TEMP = 1015, IDC_TX_TIME_LABEL = 1018, IDC_TX_TIME = 1023,
    IDC_TX_CONFIG = 1090, IDC_TX_MODULATION_LABEL = 1084, IDC_TX_MODULATION_LIST = 1091, IDC_TX_MODULATION = 1028,
    IDC_TX_WARNACCU_LABEL = 1085, IDC_TX_WARNACCU = 1088, IDC_TX_WARNACCU_SLIDER = 1121,
    IDC_TX_WARNRANGE_LABEL = 1086, IDC_TX_WARNRANGE = 1089, IDC_TX_WARNRANGE_SLIDER = 1122,
    IDC_TX_WARNTEMP_LABEL = 1087, IDC_TX_WARNTEMP = 1093, IDC_TX_WARNTEMP_SLIDER = 1123,
    IDC_TX_SELCOUNTRY_LABEL = 1096, IDC_TX_COUNTRY_LIST = 1097, IDC_TX_VOLUME_LABEL = 1099, IDC_TX_VOLUME = 1100,
    IDC_TX_VOLUME_SLIDER = 1124, IDC_TX_DEFAULTS = 1083, IDC_TX_REMOTE_GROUP = 1101, IDC_TX_REMOTE_LABEL = 1316,
    IDC_TX_REMOTE_EDIT = 1317, IDC_TX_REMOTE_APPLY = 1044, IDC_BTM_GROUP = 1102, IDC_BTM_STATE_LABEL = 1104,
    IDC_BTM_STATE = 1107, IDC_BTM_NAME_LABEL = 1109, IDC_BTM_NAME = 1110, IDC_BTM_PROTOCOL_LABEL = 1103,
    IDC_BTM_PROTOCOL = 1106, IDC_BTM_POWER_LABEL = 1105, IDC_BTM_POWER = 1108, IDC_BTM_POWER_SLIDER = 1125,
    IDC_BTM_LOG1_LABEL = 1386, IDC_BTM_LOG1 = 1387, IDC_BTM_LOG2_LABEL = 1388, IDC_BTM_LOG2 = 1389,
    IDC_BTM_PIN_LABEL = 1111, IDC_BTM_PIN = 1112, IDC_BTM_INIT = 1390, IDC_BTM_NOPIN = 1391, IDC_TX_BIND = 1384,
    IDC_TX_QUICKBIND = 1385,
};

class CTxDialog : public CTabDialog {
public:
    static constexpr int IDD = 137;

    explicit CTxDialog(QWidget* parent = nullptr);
    ~CTxDialog() override;

    void UpdateLanguageData() override;
    void LoadLayout() override;
    void UpdateSetupData() override;
    void ShowSetupData();

    // Handlers, reachable by the tests as the controls reach them.
    intptr_t OnValuesUpdated(uintptr_t wParam, intptr_t lParam);
    void RefreshLiveValues() override { OnValuesUpdated(0, 0); }
    void OnRestoreDefaults();
    void OnModulationSelected();
    void OnCountrySelected();
    void OnApplyRemoteTx();
    void OnBind();
    void OnQuickBind();
    void OnBtmProtocolSelected();
    void OnLogChannelSelected();
    void OnBtmTxPowerReleased(int position);
    void OnBtmInitClicked();
    // A double click on the name or PIN readout: edits it in place.
    void OnDblClkValue(int id);
    static void OnValueEdited(uintptr_t cookie, bool ok, std::string& text);

    uint32_t m_EditedId = 0;
    CEditNew* m_pEditor = nullptr;

    QComboBox* cbModulation = nullptr;
    TrackBar* sldWarningAccu = nullptr;
    TrackBar* sldWarningRange = nullptr;
    TrackBar* sldWarningTemperature = nullptr;
    QComboBox* cbCountry = nullptr;
    TrackBar* sldVolume = nullptr;
    TrackBar* sldBTMTxPower = nullptr;
    QComboBox* cbBTMProtocol = nullptr;
    QComboBox* cbBTMLogChannel1 = nullptr;
    QComboBox* cbBTMLogChannel2 = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    std::optional<uint32_t> OnCtlColor(int id) override;

private:
    void OnSliderReleased(int id, int position);
    // The sliders' readouts written anew from their positions.
    void ShowReadouts();
    void ShowSliderReadout(TrackBar* slider, int position);
    void ShowCountry(uint8_t code);
    void ShowBtmRecord();
    // The module's state from a status (none: no status of a connected transmitter known).
    void ShowBtmState(std::optional<bool> present);
    void ShowPartnerAndBindButtons();
    // Asks the transmitter for its partner's serial when ask is set; the group shows what came.
    void ReadPartner(bool ask);
    void SendBind(uint8_t kind);
    void ForgetLiveTexts();

    uint8_t m_LastCountry = 255;  // the last country shown by the live values
    bool m_bPartnerRead = false;  // the partner serial was read by the last ask
    PartnerAsk m_PartnerAsk;
    BtmModuleState m_BtmState;
    ReadoutTexts m_Readouts;  // the country, the modulation, the sliders' and the live values
};
