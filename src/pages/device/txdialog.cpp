/*
 * The transmitter page builds its 68 controls from one table, fills them from the program's
 * transmitter setup and live measurement rows, and writes each user choice back into m_TxSetupData
 * before calling OnTxSetupChanged. BuildControls creates the widgets and connects their handlers.
 * OnInitDialog sets the slider ranges. UpdateLanguageData refills the combos and then calls
 * UpdateSetupData, which picks one of three states (transmitter, model only, neither) and ends in
 * ShowSetupData. Each WM_VALUES_UPDATED goes to OnValuesUpdated, which merges the status words
 * into m_TxStatusFlags and refreshes the live readouts. Readout texts are kept in m_Readouts as
 * functions, so that Remake can redraw them in a new language.
 */
#include "pages/device/txdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/askdevice.h"
#include "app/devicequestion.h"
#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/commoncontrols.h"
#include "pages/device/txstatus.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/layoutwindows.h"
#include "platform/gui/notifylabel.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/waitcursor.h"
#include "platform/messages.h"
#include "setup/measvalues.h"

namespace {

// Picks the widget that BuildControls creates for a control: NotifyValue, Check and Edit are built
// in this file, and every other kind comes from NewCommonControl.
enum class Kind { Group, Text, Value, Combo, Slider, Button, Check, Edit, NotifyValue };

// One control of the page: name is what the layout binds to, id is the dialog item id used by
// every Item, Show and Enable call.
struct ControlDef {
    const char* name;
    int id;
    Kind kind;
};

// Template 137 in its order; the layout binds every one by name.
const ControlDef kControls[] = {
    {"txtSysInfo", IDC_TX_SYSINFO, Kind::Group}, {"txtConfig", IDC_TX_CONFIG, Kind::Group},
    {"lblRemoteTX", IDC_TX_REMOTE_GROUP, Kind::Group}, {"lblBTMSettings", IDC_BTM_GROUP, Kind::Group},
    {"txtTxType", IDC_TX_TYPE_LABEL, Kind::Text}, {"valTxType", IDC_TX_TYPE, Kind::Value},
    {"txtSerial", IDC_TX_SERIAL_LABEL, Kind::Text}, {"valSerial", IDC_TX_SERIAL, Kind::Value},
    {"txtFWVersion", IDC_TX_FW_LABEL, Kind::Text}, {"valFWVersion", IDC_TX_FW, Kind::Value},
    {"txtCountry", IDC_TX_COUNTRY_LABEL, Kind::Text}, {"valCountry", IDC_TX_COUNTRY, Kind::Value},
    {"txtRx_0", IDC_TX_RX0, Kind::Text}, {"txtRx_1", IDC_TX_RX1, Kind::Text},
    {"txtLQI", IDC_TX_LQI_LABEL, Kind::Text}, {"valLQI_0", IDC_TX_LQI0, Kind::Value}, {"valLQI_1", IDC_TX_LQI1, Kind::Value},
    {"txtRSSI", IDC_TX_RSSI_LABEL, Kind::Text}, {"valRSSI_0", IDC_TX_RSSI0, Kind::Value},
    {"valRSSI_1", IDC_TX_RSSI1, Kind::Value}, {"txtAccu", IDC_TX_ACCU_LABEL, Kind::Text},
    {"valAccu", IDC_TX_ACCU, Kind::Value}, {"txtUSB", IDC_TX_USB_LABEL, Kind::Text}, {"valUSB", IDC_TX_USB, Kind::Value},
    {"txtTemp", IDC_TX_TEMP_LABEL, Kind::Text}, {"valTemp", IDC_TX_TEMP, Kind::Value},
    {"txtTime", IDC_TX_TIME_LABEL, Kind::Text}, {"valTime", IDC_TX_TIME, Kind::Value},
    {"txtModulation", IDC_TX_MODULATION_LABEL, Kind::Text}, {"cbModulation", IDC_TX_MODULATION_LIST, Kind::Combo},
    {"valModulation", IDC_TX_MODULATION, Kind::Value}, {"txtWarningAccu", IDC_TX_WARNACCU_LABEL, Kind::Text},
    {"valWarningAccu", IDC_TX_WARNACCU, Kind::Value}, {"sldWarningAccu", IDC_TX_WARNACCU_SLIDER, Kind::Slider},
    {"txtWarningRange", IDC_TX_WARNRANGE_LABEL, Kind::Text}, {"valWarningRange", IDC_TX_WARNRANGE, Kind::Value},
    {"sldWarningRange", IDC_TX_WARNRANGE_SLIDER, Kind::Slider},
    {"txtWarningTemperature", IDC_TX_WARNTEMP_LABEL, Kind::Text},
    {"valWarningTemperature", IDC_TX_WARNTEMP, Kind::Value},
    {"sldWarningTemperature", IDC_TX_WARNTEMP_SLIDER, Kind::Slider},
    {"txtSelCountry", IDC_TX_SELCOUNTRY_LABEL, Kind::Text}, {"cbCountry", IDC_TX_COUNTRY_LIST, Kind::Combo},
    {"txtVolume", IDC_TX_VOLUME_LABEL, Kind::Text}, {"valVolume", IDC_TX_VOLUME, Kind::Value},
    {"sldVolume", IDC_TX_VOLUME_SLIDER, Kind::Slider}, {"btnRstreDefaults", IDC_TX_DEFAULTS, Kind::Button},
    {"txtRemoteTX", IDC_TX_REMOTE_LABEL, Kind::Text}, {"edtRemoteTX", IDC_TX_REMOTE_EDIT, Kind::Edit},
    {"btnRemoteTX", IDC_TX_REMOTE_APPLY, Kind::Button}, {"txtBTMState", IDC_BTM_STATE_LABEL, Kind::Text},
    {"valBTMState", IDC_BTM_STATE, Kind::Value}, {"txtBTMDevName", IDC_BTM_NAME_LABEL, Kind::Text},
    {"valBTMDevName", IDC_BTM_NAME, Kind::NotifyValue}, {"txtBTMProtocol", IDC_BTM_PROTOCOL_LABEL, Kind::Text},
    {"cbBTMProtocol", IDC_BTM_PROTOCOL, Kind::Combo}, {"txtBTMTxPower", IDC_BTM_POWER_LABEL, Kind::Text},
    {"valBTMTxPower", IDC_BTM_POWER, Kind::Value}, {"sldBTMTxPower", IDC_BTM_POWER_SLIDER, Kind::Slider},
    {"txtBTMLogChannel1", IDC_BTM_LOG1_LABEL, Kind::Text}, {"cbBTMLogChannel1", IDC_BTM_LOG1, Kind::Combo},
    {"txtBTMLogChannel2", IDC_BTM_LOG2_LABEL, Kind::Text}, {"cbBTMLogChannel2", IDC_BTM_LOG2, Kind::Combo},
    {"txtBTMPIN", IDC_BTM_PIN_LABEL, Kind::Text}, {"valBTMPIN", IDC_BTM_PIN, Kind::NotifyValue},
    {"chkBTMInit", IDC_BTM_INIT, Kind::Check}, {"lblWarnNoPIN", IDC_BTM_NOPIN, Kind::Text},
    {"btnBind", IDC_TX_BIND, Kind::Button}, {"btnQuickBind", IDC_TX_QUICKBIND, Kind::Button},
};
// The table must hold exactly 68 entries, so adding or removing a control also means changing this
// count.
static_assert(std::size(kControls) == 68);

// Built on the first call and kept for the program's lifetime, so the pointer that LoadLayout
// hands to ReplaceLayout stays valid.
const std::vector<LayoutControl>& Items() {
    static const std::vector<LayoutControl> items = LayoutItemsOf(kControls);
    return items;
}

// Maps a control id to the phrase TranslateDialog puts on it, and the {0, 0} entry ends the list.
// The country choice label reuses 60004, the phrase of the country readout label.
const ID_Match kTexts[] = {
    {IDC_TX_SYSINFO, 60000}, {IDC_TX_TYPE_LABEL, 60001}, {IDC_TX_SERIAL_LABEL, 60002}, {IDC_TX_FW_LABEL, 60003},
    {IDC_TX_COUNTRY_LABEL, 60004}, {IDC_TX_ACCU_LABEL, 60005}, {IDC_TX_TEMP_LABEL, 60006}, {IDC_TX_TIME_LABEL, 60007},
    {IDC_TX_LQI_LABEL, 60008}, {IDC_TX_RSSI_LABEL, 60009}, {IDC_TX_RX0, 60010}, {IDC_TX_RX1, 60011},
    {IDC_TX_DEFAULTS, 60100}, {IDC_TX_CONFIG, 60200}, {IDC_TX_MODULATION_LABEL, 60210},
    {IDC_TX_WARNACCU_LABEL, 60250}, {IDC_TX_WARNRANGE_LABEL, 60251}, {IDC_TX_WARNTEMP_LABEL, 60252},
    {IDC_TX_SELCOUNTRY_LABEL, 60004}, {IDC_TX_USB_LABEL, 60012}, {IDC_TX_VOLUME_LABEL, 60013},
    {IDC_TX_REMOTE_GROUP, 61000}, {IDC_TX_REMOTE_LABEL, 61001}, {IDC_TX_REMOTE_APPLY, 61002},
    {IDC_BTM_GROUP, 62000}, {IDC_BTM_STATE_LABEL, 62001}, {IDC_BTM_PROTOCOL_LABEL, 62002},
    {IDC_BTM_POWER_LABEL, 62003}, {IDC_BTM_NAME_LABEL, 62004}, {IDC_BTM_LOG1_LABEL, 62005},
    {IDC_BTM_LOG2_LABEL, 62006}, {IDC_BTM_PIN_LABEL, 62007}, {IDC_BTM_NOPIN, 62008}, {IDC_BTM_INIT, 62009},
    {IDC_TX_BIND, 61010}, {IDC_TX_QUICKBIND, 61011},
    {0, 0},
};

// Phrases of ours for commands the transmitter did not confirm.
constexpr int kPhraseResetFailed = 60102;
constexpr int kPhraseBindFailed = 60103;

// The controls that need a connected transmitter: enabled only in the connected branch of
// UpdateSetupData, and disabled whenever no transmitter is connected.
const int kDeviceSet[] = {
    IDC_TX_TYPE, IDC_TX_SERIAL, IDC_TX_FW, IDC_TX_COUNTRY, IDC_TX_LQI0, IDC_TX_LQI1, IDC_TX_RSSI0, IDC_TX_RSSI1,
    IDC_TX_ACCU, IDC_TX_USB, IDC_TX_TEMP, IDC_TX_TIME, IDC_TX_MODULATION_LIST, IDC_TX_MODULATION, IDC_TX_WARNACCU,
    IDC_TX_WARNACCU_SLIDER, IDC_TX_WARNRANGE, IDC_TX_WARNRANGE_SLIDER, IDC_TX_WARNTEMP, IDC_TX_WARNTEMP_SLIDER,
    IDC_TX_COUNTRY_LIST, IDC_TX_VOLUME, IDC_TX_VOLUME_SLIDER, IDC_TX_DEFAULTS, IDC_TX_BIND, IDC_TX_QUICKBIND,
};
// The part of kDeviceSet that is enabled again when a model is open without a transmitter, so the
// model's settings can still be edited.
const int kModelSet[] = {
    IDC_TX_TYPE, IDC_TX_SERIAL, IDC_TX_MODULATION_LIST, IDC_TX_MODULATION, IDC_TX_WARNACCU, IDC_TX_WARNACCU_SLIDER,
    IDC_TX_WARNRANGE, IDC_TX_WARNRANGE_SLIDER, IDC_TX_WARNTEMP, IDC_TX_WARNTEMP_SLIDER, IDC_TX_COUNTRY_LIST,
    IDC_TX_VOLUME, IDC_TX_VOLUME_SLIDER,
};
// Disabled when neither a transmitter nor a model is there; enabled only when the hardware's
// device type is kBluetoothTxType.
const int kBluetoothSet[] = {
    IDC_BTM_GROUP, IDC_BTM_STATE_LABEL, IDC_BTM_STATE, IDC_BTM_NAME_LABEL, IDC_BTM_NAME, IDC_BTM_PROTOCOL_LABEL,
    IDC_BTM_PROTOCOL, IDC_BTM_POWER_LABEL, IDC_BTM_POWER, IDC_BTM_POWER_SLIDER, IDC_BTM_LOG1_LABEL, IDC_BTM_LOG1,
    IDC_BTM_LOG2_LABEL, IDC_BTM_LOG2, IDC_BTM_PIN_LABEL, IDC_BTM_PIN, IDC_BTM_INIT, IDC_BTM_NOPIN,
};
// Enabled only after the partner serial has been read; ShowPartnerAndBindButtons decides whether
// these controls are visible.
const int kPartnerSet[] = {IDC_TX_REMOTE_GROUP, IDC_TX_REMOTE_LABEL, IDC_TX_REMOTE_EDIT, IDC_TX_REMOTE_APPLY};

// The live values: MEASID, format phrase (0: none), value control (0: none).
enum class Conv { U16Milli, Time, I8, Status, StatusLow, U8, Rssi };
// One live measurement: the MEASID of its row in the app, the format phrase of its readout, the
// control that shows it, and how its bytes are read.
struct LiveRow {
    uint16_t measId;
    int phrase;
    int control;
    Conv conv;
};
// The Status row must come before the StatusLow row: TakeTxStatus keeps the full status from the
// first and merges it when it reaches the second. Rows with control 0 feed only the status and
// have no readout.
const LiveRow kLiveRows[] = {
    {0xE603, 60303, IDC_TX_USB, Conv::U16Milli}, {0xE905, 60305, IDC_TX_TIME, Conv::Time},
    {0xEE00, 60304, IDC_TX_TEMP, Conv::I8},      {0xF005, 0, 0, Conv::Status},
    {0xF101, 0, 0, Conv::StatusLow},             {0xF810, 60301, IDC_TX_LQI1, Conv::U8},
    {0xF800, 60301, IDC_TX_LQI0, Conv::U8},      {0xFA11, 60302, IDC_TX_RSSI1, Conv::Rssi},
    {0xFA01, 60302, IDC_TX_RSSI0, Conv::Rssi},   {0xFE03, 60303, IDC_TX_ACCU, Conv::U16Milli},
};

// kCountries are always offered; kTestCountries are appended only while
// m_bEnableSelectTestCountries is set.
const uint8_t kCountries[] = {0, 1};
const uint8_t kTestCountries[] = {6, 4, 7, 5};

// N is deduced from an array reference, so only the fixed id tables above can be passed here, not
// a pointer.
template <size_t N>
void EnableSet(CDialogBase& dlg, const int (&ids)[N], bool enable) {
    for (int id : ids) dlg.EnableDlgItem(id, enable);
}

template <size_t N>
void ShowSet(CDialogBase& dlg, const int (&ids)[N], bool show) {
    for (int id : ids) dlg.ShowDlgItem(id, show);
}

// Selects the item of that data (none if absent), or none when select is false.
void SelectData(QComboBox* box, uintptr_t data, bool select = true) {
    // findData gives -1 for a value that is not in the box, and -1 also clears the selection, so
    // an unknown value looks the same as select being false.
    box->setCurrentIndex(select ? box->findData(QVariant::fromValue<quintptr>(data)) : -1);
}

// The phrase is looked up when the lambda runs, not when it is made, so a lookup kept for later
// follows the current language.
PhraseLookup Phrases() {
    return [](int id) { return TheApp().Phrase(id); };
}

// The transmitter's status from its two values: the program's, which other pages read too.
void TakeTxStatus(CVorlantaApp& app) {
    // The flags start out as "not present" and 0, which is what MergeTxStatus gets if the Status
    // row is missing from the table.
    bool statusPresent = false;
    uint32_t status = 0;
    for (const LiveRow& row : kLiveRows) {
        const MeasValueRow* value = app.Row(row.measId);
        const bool present = value->Value && value->Present;
        if (row.conv == Conv::Status) {
            statusPresent = present;
            // The word is read whenever the row has a value slot; statusPresent tells
            // MergeTxStatus whether that word is current.
            status = value->Value ? GetU32LE(value->Value) : 0;
        } else if (row.conv == Conv::StatusLow) {
            // The merged flags go into the app, where ShowPartnerAndBindButtons, OnValuesUpdated
            // and OnCtlColor decode them.
            app.m_TxStatusFlags = MergeTxStatus(statusPresent, status, present, value->Value ? value->Value[0] : 0);
        }
    }
}

// How the readout of a present value row is made from its value, copied: the row's slot
// changes with the next value.
ReadoutTexts::Make LiveText(const LiveRow& row, const uint8_t* value) {
    // Zeroing first and copying at most four bytes means a shorter value is zero-extended: a
    // two-byte value leaves bytes 2 and 3 at 0, so u32 equals the 16-bit number.
    uint8_t bytes[4] = {};
    std::memcpy(bytes, value, std::min(sizeof bytes, MeasTypeSize(row.measId)));
    // b0 and u32 are captured by value, so later values arriving in the row's slot do not change
    // this text. row is captured by reference into the static kLiveRows, and its phrase is fetched
    // on every call, so Remake uses the new language.
    return [&row, b0 = bytes[0], u32 = GetU32LE(bytes)]() -> std::string {
        const std::string format = row.phrase ? TheApp().Phrase(row.phrase) : std::string();
        switch (row.conv) {
            // A raw value of 4200 shows as 4.2 in the phrase's format.
            case Conv::U16Milli: return Format(format, (u32 & 0xFFFF) / 1000.0);
            case Conv::Time: return FormatLocalTime(u32, format);
            // The byte is read as signed: 0xF6 shows as -10.
            case Conv::I8: return Format(format, double(int8_t(b0)));
            case Conv::U8: return Format(format, double(b0));
            case Conv::Rssi: return Format(format, RssiDbm(int8_t(b0)));
            // The status rows never get a readout (OnValuesUpdated skips them before LiveText), so
            // they fall through to an empty text.
            case Conv::Status:
            case Conv::StatusLow: break;
        }
        return {};
    };
}

// The link has blocks of the devices there to read: a page's command would wait for the link's
// work, and a whole read of a device takes many seconds, in which the window would neither
// draw nor hear of anything.
bool DeviceReadsPending(const CPCComm& link) {
    // A transmitter or receiver that is present counts as pending while IsLoaded does not report
    // its own block together with these shared blocks.
    constexpr uint32_t kBlocks = BLOCK_HARDWARE | BLOCK_PRODUCTION | BLOCK_SETUP | BLOCK_DYNAMIC | BLOCK_VERSION;
    return (link.IsTxPresent() && !link.IsLoaded(BLOCK_TX | kBlocks)) ||
           (link.IsRxPresent() && !link.IsLoaded(BLOCK_RX | kBlocks));
}

// A page command is sent only when the link reports LINK_IDLE and no device read is pending.
bool LinkIdle(const CPCComm& link) { return link.GetLinkState() == LINK_IDLE && !DeviceReadsPending(link); }

}  // namespace

// Only message and button handlers are registered here; combos and sliders are connected in
// BuildControls, because their widgets do not exist yet.
CTxDialog::CTxDialog(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
    OnCommand(IDC_TX_DEFAULTS, [this] { OnRestoreDefaults(); });
    OnCommand(IDC_TX_REMOTE_APPLY, [this] { OnApplyRemoteTx(); });
    OnCommand(IDC_TX_BIND, [this] { OnBind(); });
    OnCommand(IDC_TX_QUICKBIND, [this] { OnQuickBind(); });
    OnCommand(IDC_BTM_INIT, [this] { OnBtmInitClicked(); });
}

// Deletes an in-place editor that is still open when the page goes away; OnValueEdited sets the
// pointer to null once an edit ends.
CTxDialog::~CTxDialog() { delete m_pEditor; }

void CTxDialog::BuildControls() {
    // Each control is first placed at a small rectangle of its own, 2 units lower than the last;
    // the "TxCfg" layout then binds them by name.
    int y = 4;
    for (const ControlDef& c : kControls) {
        QWidget* w = nullptr;
        switch (c.kind) {
            case Kind::NotifyValue: {
                auto* label = new NotifyLabel;
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                // The id is copied out of the table entry so the double-click lambda holds its own
                // value.
                const int id = c.id;
                label->SetOnDoubleClick([this, id] { OnDblClkValue(id); });
                w = label;
                break;
            }
            case Kind::Check:
                w = new QCheckBox;
                break;
            case Kind::Edit: {
                auto* edit = new QLineEdit;
                edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The partner serial edit accepts only digits, and an empty text as well;
                // ParsePartnerSerial decides whether the text is taken.
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
                w = edit;
                break;
            }
            default:
                w = NewCommonControl(c.kind);
                break;
        }
        AddControl(c.id, w, 4, y, 80, 12);
        y += 2;
    }
    // The typed pointers are fetched once here, after AddControl has registered every id; later
    // code uses them directly.
    cbModulation = Item<QComboBox>(IDC_TX_MODULATION_LIST);
    cbCountry = Item<QComboBox>(IDC_TX_COUNTRY_LIST);
    cbBTMProtocol = Item<QComboBox>(IDC_BTM_PROTOCOL);
    cbBTMLogChannel1 = Item<QComboBox>(IDC_BTM_LOG1);
    cbBTMLogChannel2 = Item<QComboBox>(IDC_BTM_LOG2);
    sldWarningAccu = Item<TrackBar>(IDC_TX_WARNACCU_SLIDER);
    sldWarningRange = Item<TrackBar>(IDC_TX_WARNRANGE_SLIDER);
    sldWarningTemperature = Item<TrackBar>(IDC_TX_WARNTEMP_SLIDER);
    sldVolume = Item<TrackBar>(IDC_TX_VOLUME_SLIDER);
    sldBTMTxPower = Item<TrackBar>(IDC_BTM_POWER_SLIDER);
    // The hint, the version with its module's version and the module's state with its version
    // take two lines where the page is narrow.
    for (int id : {int(IDC_BTM_NOPIN), int(IDC_TX_FW), int(IDC_BTM_STATE)}) Item<QLabel>(id)->setWordWrap(true);

    // Only the user's choices change the setup.
    connect(cbModulation, &QComboBox::activated, this, [this] { OnModulationSelected(); });
    connect(cbCountry, &QComboBox::activated, this, [this] { OnCountrySelected(); });
    connect(cbBTMProtocol, &QComboBox::activated, this, [this] { OnBtmProtocolSelected(); });
    connect(cbBTMLogChannel1, &QComboBox::activated, this, [this] { OnLogChannelSelected(); });
    connect(cbBTMLogChannel2, &QComboBox::activated, this, [this] { OnLogChannelSelected(); });
    // The four setup sliders share one handler that tells them apart by id; only the position
    // passed to SetOnCommit reaches the setup.
    for (int id : {int(IDC_TX_WARNACCU_SLIDER), int(IDC_TX_WARNRANGE_SLIDER), int(IDC_TX_WARNTEMP_SLIDER),
                   int(IDC_TX_VOLUME_SLIDER)})
        Item<TrackBar>(id)->SetOnCommit([this, id](int position) { OnSliderReleased(id, position); });
    sldBTMTxPower->SetOnCommit([this](int position) { OnBtmTxPowerReleased(position); });

    // The partner controls and the bind buttons start hidden; ShowPartnerAndBindButtons shows them
    // when the link state allows it.
    ShowSet(*this, kPartnerSet, false);
    ShowDlgItem(IDC_TX_BIND, false);
    ShowDlgItem(IDC_TX_QUICKBIND, false);
}

bool CTxDialog::OnInitDialog() {
    // These ranges match the stores in OnSliderReleased: the accu position is stored times 100
    // (position 100 gives 10000), and the module power from -10 to 10 fits its int8_t field.
    sldWarningAccu->setRange(0, 120);
    sldWarningAccu->setValue(100);
    sldWarningRange->setRange(0, 100);
    sldWarningRange->setValue(50);
    sldWarningTemperature->setRange(0, 70);
    sldVolume->setRange(0, 1023);
    sldVolume->setValue(32);
    sldBTMTxPower->setRange(-10, 10);
    sldBTMTxPower->setValue(0);
    // Only the name and the PIN labels notify, so only they answer a double click by opening the
    // in-place editor.
    for (int id : {int(IDC_BTM_NAME), int(IDC_BTM_PIN)}) Item<NotifyLabel>(id)->SetNotify(true);
    return true;
}

// Binds the controls of kControls by name to the layout stored as "TxCfg".
void CTxDialog::LoadLayout() { ReplaceLayout("TxCfg", Items().data()); }

void CTxDialog::OnSize(int cx, int cy) {
    CTabDialog::OnSize(cx, cy);
    // Before a layout has been loaded, the visibility of the partner controls and bind buttons is
    // left alone.
    if (m_pLayout) ShowPartnerAndBindButtons();
}

void CTxDialog::ShowPartnerAndBindButtons() {
    const CVorlantaApp& app = TheApp();
    // The partner controls need three things at once: a partner serial already read, a connected
    // transmitter, and a status that reports a partner.
    const bool partner = m_bPartnerRead && app.m_bTxConnected && DecodeTxStatus(app.m_TxStatusFlags).PartnerAvailable;
    ShowSet(*this, kPartnerSet, partner);
    // The bind buttons follow the app's flag alone; without a transmitter they are still disabled
    // through kDeviceSet.
    ShowDlgItem(IDC_TX_BIND, app.m_bEnableBindButtons != 0);
    ShowDlgItem(IDC_TX_QUICKBIND, app.m_bEnableBindButtons != 0);
}

void CTxDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, kTexts);
    const bool connected = app.m_bTxConnected != 0;
    const SetupData& setup = app.m_TxSetupData;

    // A choice is shown only while the transmitter is connected; the refresh shows a model's.
    cbModulation->clear();
    // The combos are cleared and refilled so their texts follow the language; the previous
    // selection is set again from the setup afterwards.
    for (const ModulationItem& m : kModulations) app.AddComboPhrase(cbModulation, int(m.Phrase), m.Code, false);
    SelectData(cbModulation, setup.Modulation, connected);

    cbCountry->clear();
    for (uint8_t code : kCountries) app.AddComboItem(cbCountry, app.GetCountryText(code), code, false);
    if (app.m_bEnableSelectTestCountries)
        for (uint8_t code : kTestCountries) app.AddComboItem(cbCountry, app.GetCountryText(code), code, false);
    SelectData(cbCountry, setup.Country, connected);

    cbBTMProtocol->clear();
    // Four protocol choices, phrases 62020 to 62023, each carrying its index 0 to 3 as data.
    for (int p = 0; p < 4; ++p) app.AddComboPhrase(cbBTMProtocol, 62020 + p, uintptr_t(p), false);
    SelectData(cbBTMProtocol, setup.BTModule.Protocol, connected);

    // The modulation state texts are the phrase of each modulation in kModulations order, followed
    // by the unknown and inactive phrases.
    QStringList modulations;
    for (const ModulationItem& m : kModulations) modulations << QString::fromStdString(app.Phrase(int(m.Phrase)));
    for (uint32_t phrase : {kPhraseModulationUnknown, kPhraseModulationInactive})
        modulations << QString::fromStdString(app.Phrase(int(phrase)));
    SetStateTexts(GetDlgItem(IDC_TX_MODULATION), modulations);

    // UpdateSetupData runs before Remake, so the readouts are rebuilt from the texts it has just
    // shown.
    UpdateSetupData();
    // What the page shows of values in the language's phrases and decimal separator; a slider
    // readout that no transmitter or model has filled stays empty.
    m_Readouts.Remake(*this);
}

void CTxDialog::UpdateSetupData() {
    CVorlantaApp& app = TheApp();
    SetupData& setup = app.m_TxSetupData;
    const bool connected = app.m_bTxConnected != 0;

    // The partner transmitter, asked for only while the transmitter reports one.
    ReadPartner(m_PartnerAsk.OnRefresh(connected && DecodeTxStatus(app.m_TxStatusFlags).PartnerAvailable,
                                       !DeviceReadsPending(app.m_Comm)));
    // Nothing is known of a module while its transmitter is away, nor of the transmitter: the
    // one behind the link may be another (one too old for this program is never read).
    if (!connected) {
        // An unknown module state is passed as nullopt, so m_BtmState shows the module as unknown.
        ShowBtmState(std::nullopt);
        SetDlgItemText(IDC_TX_FW, "");
    }

    // Neither a transmitter nor a model: every device and module control is greyed and the texts
    // that describe a transmitter are cleared.
    if (!connected && !app.m_bModelOpen) {
        EnableSet(*this, kDeviceSet, false);
        m_Readouts.Clear(*this, IDC_TX_MODULATION);
        SetDlgItemText(IDC_TX_TYPE, "");
        SetDlgItemText(IDC_TX_SERIAL, "");
        EnableSet(*this, kBluetoothSet, false);
        // Neither a transmitter nor a model: there is no choice to show.
        for (QComboBox* box : {cbModulation, cbCountry, cbBTMProtocol, cbBTMLogChannel1, cbBTMLogChannel2})
            box->setCurrentIndex(-1);
    } else {
        // A model alone shows and selects the country held in the setup, while a connected
        // transmitter shows its dynamic data's country (see 553).
        if (!connected) {
            // A model alone: its settings stay editable; what needs the transmitter (its
            // readouts, binding, the reset) is greyed as if it had never been there.
            EnableSet(*this, kDeviceSet, false);
            EnableSet(*this, kModelSet, true);
            ShowCountry(setup.Country);
            SelectData(cbCountry, setup.Country);
        } else {
            EnableSet(*this, kDeviceSet, true);
            // The link's version bytes are read as a TxVersionRecord; the version and extension
            // are copied into the app, which UpdateTitle and FirmwareText use.
            const auto* record = reinterpret_cast<const TxVersionRecord*>(app.m_Comm.GetTxVersion());
            app.m_TxVersion = record->Version;
            app.m_TxExt = record->Ext;
            SetDlgItemText(IDC_TX_FW, FirmwareText(app.m_TxVersion, &app.m_TxExt, app.m_bShowBootloaderVersion != 0, Phrases()));
            app.UpdateTitle();
            // The warning box comes up on every UpdateSetupData with a connected transmitter whose
            // firmware lies outside the app's minimum and maximum.
            if (FirmwareOutOfRange(app.m_TxVersion.FW, app.m_TxFwMin, app.m_TxFwMax))
                ShowMessageBox(this, app.Phrase(11205), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION);
            ShowCountry(app.m_TxDynamicData.Country);
            SelectData(cbCountry, app.m_TxDynamicData.Country);
        }
        // This branch only ever enables the module controls; they are disabled in the branch for
        // neither a transmitter nor a model.
        if (app.m_TxHardwareInfo.DeviceType == kBluetoothTxType) EnableSet(*this, kBluetoothSet, true);
        // On each refresh with a transmitter or model, the link is asked to set the time and the
        // setup takes the current local time offset before both change notices go out.
        app.m_Comm.RequestSetTime();
        setup.LocalTimeOffset = LocalTimeOffset(std::time(nullptr));
        app.OnTxSetupChanged();
        app.OnTxDynamicDataChanged();
        ShowSetupData();
    }
    // Runs in every state; ForgetLiveTexts does nothing without a transmitter, so greyed values
    // stay visible.
    ForgetLiveTexts();
    UpdateControlColors();
    if (app.m_pMainDlg) app.m_pMainDlg->UpdateFileMenu();
    app.UpdateTitle();
}

// The flag is cleared first, so a read that is not asked for, or that fails, leaves the partner
// controls disabled and hidden.
void CTxDialog::ReadPartner(bool ask) {
    m_bPartnerRead = false;
    uint32_t serial[2] = {};
    if (ask && TheApp().m_Comm.GetRemoteTxSerial(serial)) {
        // The two halves are joined low word first: {5, 1} gives 4294967301.
        const int64_t value = int64_t(uint64_t(serial[0]) | uint64_t(serial[1]) << 32);
        // The joined serial is written into the edit in decimal.
        SetDlgItemText(IDC_TX_REMOTE_EDIT, Format("%I64d", value));
        m_bPartnerRead = true;
    }
    EnableSet(*this, kPartnerSet, m_bPartnerRead);
    ShowPartnerAndBindButtons();
}

void CTxDialog::ShowSetupData() {
    CVorlantaApp& app = TheApp();
    const SetupData& setup = app.m_TxSetupData;
    SetDlgItemText(IDC_TX_TYPE, app.GetTxTypeName(app.m_TxHardwareInfo.DeviceType));
    // A model holds the transmitter's type, not its serial: without a transmitter the last
    // one's would be taken for the one behind the link.
    SetDlgItemText(IDC_TX_SERIAL, app.m_bTxConnected ? SerialText(app.m_TxProductionData.Serial) : std::string());
    SelectData(cbModulation, setup.Modulation);

    // The setup holds the accu warning times 100, and integer division drops the rest: 11050 puts
    // the slider at 110.
    sldWarningAccu->setValue(setup.WarningAccu / 100);
    sldWarningRange->setValue(setup.WarningRange);
    sldWarningTemperature->setValue(setup.WarningTemperature);
    sldVolume->setValue(int(setup.SoundVolume));
    // The readouts are made after the positions are set, so they show the setup's values.
    ShowReadouts();

    if (app.m_TxHardwareInfo.DeviceType == kBluetoothTxType) ShowBtmRecord();
}

void CTxDialog::ShowCountry(uint8_t code) {
    // m_Readouts keeps the function rather than the text, so the country name is made again in a
    // new language.
    m_Readouts.Show(*this, IDC_TX_COUNTRY, [code] { return TheApp().GetCountryText(code); });
}

void CTxDialog::ShowReadouts() {
    for (TrackBar* slider : {sldWarningAccu, sldWarningRange, sldWarningTemperature, sldVolume})
        ShowSliderReadout(slider, slider->value());
}

// Each slider has its own readout control and text function; a slider not listed here gets no
// readout.
void CTxDialog::ShowSliderReadout(TrackBar* slider, int position) {
    if (slider == sldWarningAccu)
        m_Readouts.Show(*this, IDC_TX_WARNACCU, [position] { return WarningAccuText(position); });
    else if (slider == sldWarningRange)
        m_Readouts.Show(*this, IDC_TX_WARNRANGE, [position] { return PercentText(position); });
    else if (slider == sldWarningTemperature)
        m_Readouts.Show(*this, IDC_TX_WARNTEMP, [position] { return TemperatureText(position); });
    else if (slider == sldVolume)
        m_Readouts.Show(*this, IDC_TX_VOLUME, [position] { return VolumeText(position); });
}

void CTxDialog::ShowBtmRecord() {
    CVorlantaApp& app = TheApp();
    const BTModuleRecord& btm = app.m_TxSetupData.BTModule;
    // The module power slider and its readout are set straight from the record, without
    // m_Readouts.
    sldBTMTxPower->setValue(btm.TxPower);
    SetDlgItemText(IDC_BTM_POWER, TxPowerText(btm.TxPower));
    SelectData(cbBTMProtocol, btm.Protocol);
    SetDlgItemText(IDC_BTM_NAME, BtmName(btm));
    // Both log channel boxes are refilled with 16 channels each time. The names come from the
    // servo matrix page, or are the numbers 1 to 16 when there is no main dialog; each item
    // carries its index 0 to 15 as data.
    const uint8_t channels[2] = {btm.LogChannel1, btm.LogChannel2};
    QComboBox* boxes[2] = {cbBTMLogChannel1, cbBTMLogChannel2};
    for (int i = 0; i < 2; ++i) {
        boxes[i]->clear();
        for (int ch = 0; ch < 16; ++ch) {
            const std::string name = app.m_pMainDlg ? app.m_pMainDlg->m_ServoMatrixPage.GetChannelName(ch, true, true)
                                                    : std::to_string(ch + 1);
            app.AddComboItem(boxes[i], name, uintptr_t(ch), false);
        }
        const int index = boxes[i]->findData(QVariant::fromValue<quintptr>(channels[i]));
        // A stored channel that is not among the 16 items selects the first item.
        boxes[i]->setCurrentIndex(index < 0 ? 0 : index);
    }
    // The PIN label always shows the mask; the editor opens with BtmPinText.
    SetDlgItemText(IDC_BTM_PIN, "****");
    CheckDlgButton(IDC_BTM_INIT, btm.Initialise != 0);
}

void CTxDialog::ShowBtmState(std::optional<bool> present) {
    CVorlantaApp& app = TheApp();
    // m_BtmState gets whether the link is idle and a way to read the module's info from it; the
    // text it returns becomes the state readout.
    SetDlgItemText(IDC_BTM_STATE,
                   m_BtmState.Update(present, LinkIdle(app.m_Comm),
                                     [&app](std::string& a, std::string& b) { return app.m_Comm.GetBtmInfo(a, b); },
                                     Phrases()));
}

// Each slider's position goes into its setup field; an id not listed returns early, so the setup
// is left unchanged and no change notice is sent.
void CTxDialog::OnSliderReleased(int id, int position) {
    SetupData& setup = TheApp().m_TxSetupData;
    switch (id) {
        case IDC_TX_WARNACCU_SLIDER:
            // Stored times 100: position 120 gives 12000, the inverse of the division in
            // ShowSetupData.
            setup.WarningAccu = static_cast<uint16_t>(position * 100);
            break;
        case IDC_TX_WARNRANGE_SLIDER:
            setup.WarningRange = static_cast<uint8_t>(position);
            break;
        case IDC_TX_WARNTEMP_SLIDER:
            setup.WarningTemperature = static_cast<int8_t>(position);
            break;
        case IDC_TX_VOLUME_SLIDER:
            setup.SoundVolume = static_cast<uint32_t>(position);
            break;
        default:
            return;
    }
    ShowSliderReadout(Item<TrackBar>(id), position);
    TheApp().OnTxSetupChanged();
}

// Only the user's activation of the combo gets here, so a selection made by code never changes the
// setup.
void CTxDialog::OnModulationSelected() {
    CVorlantaApp& app = TheApp();
    app.m_TxSetupData.Modulation = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(cbModulation, app.m_TxSetupData.Modulation));
    app.OnTxSetupChanged();
}

void CTxDialog::OnCountrySelected() {
    CVorlantaApp& app = TheApp();
    // The stored country is passed to GetComboSelData along with the box, and its result becomes
    // the new country.
    app.m_TxSetupData.Country = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(cbCountry, app.m_TxSetupData.Country));
    app.OnTxSetupChanged();
}

intptr_t CTxDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    CVorlantaApp& app = TheApp();
    // The status is merged even while the page shows no live values, so other pages reading
    // m_TxStatusFlags stay current.
    TakeTxStatus(app);
    if (!LiveValuesShown()) return 0;
    // The country readout is remade only when the reported country differs from the last one
    // shown.
    if (app.m_SystemInfo.Country != m_LastCountry) {
        ShowCountry(app.m_SystemInfo.Country);
        m_LastCountry = app.m_SystemInfo.Country;
    }
    for (const LiveRow& row : kLiveRows) {
        const MeasValueRow* value = app.Row(row.measId);
        const bool present = value->Value && value->Present;
        // The full status row only feeds TakeTxStatus and has no readout.
        if (row.conv == Conv::Status) continue;
        // On each update the status row drives the modulation readout, the partner read and the
        // module state.
        if (row.conv == Conv::StatusLow) {
            const TxStatus s = DecodeTxStatus(app.m_TxStatusFlags);
            const int phrase = int(s.ModulationText);
            m_Readouts.Show(*this, IDC_TX_MODULATION, [phrase] { return TheApp().Phrase(phrase); });
            // A transmitter read before its status came reports its partner only now.
            const bool partner = app.m_bTxConnected && s.PartnerAvailable;
            // A newly reported partner is read; a partner that was read and is no longer reported
            // is dropped by ReadPartner(false), which disables and hides its controls.
            if (m_PartnerAsk.OnLiveValues(partner, LinkIdle(app.m_Comm)))
                ReadPartner(true);
            else if (m_bPartnerRead && !partner)
                ReadPartner(false);
            if (app.m_TxHardwareInfo.DeviceType == kBluetoothTxType)
                ShowBtmState(app.m_bTxConnected && s.Known ? std::optional(s.ModulePresent) : std::nullopt);
            continue;
        }
        // An absent value greys its control but keeps its last text; only a present value makes a
        // new readout.
        EnableDlgItem(row.control, present);
        if (present) m_Readouts.Show(*this, row.control, LiveText(row, value->Value));
    }
    // Runs after the rows, so a readout that no value of the current transmitter has reached is
    // cleared even though an earlier one filled it.
    ForgetLiveTexts();
    UpdateControlColors();
    return 0;
}

// While no transmitter is connected its last values stay greyed; once one is, a readout that
// none of its values has reached is empty, whatever the transmitter before left in it.
void CTxDialog::ForgetLiveTexts() {
    const CVorlantaApp& app = TheApp();
    // Without a transmitter the last values are kept, greyed by OnValuesUpdated.
    if (!app.m_bTxConnected) return;
    for (const LiveRow& row : kLiveRows)
        if (row.control && !app.Row(row.measId)->Received) m_Readouts.Clear(*this, row.control);
}

std::optional<uint32_t> CTxDialog::OnCtlColor(int id) {
    const CVorlantaApp& app = TheApp();
    // nullopt leaves the control in its normal colour; only a connected transmitter's decoded
    // status can highlight the temperature, LQI, modulation and accu readouts.
    if (!app.m_bTxConnected) return std::nullopt;
    const TxStatus s = DecodeTxStatus(app.m_TxStatusFlags);
    bool highlight = false;
    switch (id) {
        case IDC_TX_TEMP:
            highlight = s.HighlightTemp;
            break;
        case IDC_TX_LQI0:
        case IDC_TX_LQI1:
            highlight = s.HighlightLqi;
            break;
        case IDC_TX_MODULATION:
            highlight = s.HighlightModulation;
            break;
        case IDC_TX_ACCU:
            highlight = s.HighlightAccu;
            break;
        default:
            break;
    }
    if (!highlight) return std::nullopt;
    return app.m_RangeErrorColor;
}

void CTxDialog::OnApplyRemoteTx() {
    int64_t serial = 0;
    // The parsed serial is split into its low and high 32-bit halves, the inverse of the join in
    // ReadPartner. UpdateSetupData then reads the partner again, so the edit shows what the
    // transmitter holds.
    if (ParsePartnerSerial(GetDlgItemText(IDC_TX_REMOTE_EDIT), serial)) {
        CWaitCursor wait;
        TheApp().m_Comm.SetRemoteTxSerial(uint32_t(uint64_t(serial)), uint32_t(uint64_t(serial) >> 32));
    }
    UpdateSetupData();
}

void CTxDialog::SendBind(uint8_t kind) {
    CVorlantaApp& app = TheApp();
    bool ok;
    {
        CWaitCursor wait;
        // One byte, the bind kind, goes to the transmitter with 500 as the call's last argument.
        // The wait cursor ends with this block, before any message box.
        ok = app.m_Comm.SendAction(ADDR_TX, ACTION_BIND, 1, &kind, 500);
    }
    if (!ok) ShowMessageBox(this, app.Phrase(kPhraseBindFailed), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION);
}

// Kind 1 for a bind and kind 2 for a quick bind; both share the failure message.
void CTxDialog::OnBind() { SendBind(1); }

void CTxDialog::OnQuickBind() { SendBind(2); }

void CTxDialog::OnRestoreDefaults() {
    CVorlantaApp& app = TheApp();
    // The reset goes ahead only when the question with phrases 60101 and 60100 is answered Yes.
    if (AskAboutDevices(this, 60101, MB_YESNO | MB_ICONEXCLAMATION, kAskTransmitter, 60100) != IDYES) return;
    bool ok;
    {
        CWaitCursor wait;
        ok = app.m_Comm.RestoreFactoryDefaults(ADDR_TX);
    }
    // The transmitter is read again either way: what it holds now is not known.
    app.m_bTxConnected = 0;
    // Clearing m_bTxConnected and invalidating the blocks makes the link read the transmitter
    // again.
    app.m_Comm.InvalidateBlocks(true, false);
    if (!ok) ShowMessageBox(this, app.Phrase(kPhraseResetFailed), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION);
}

void CTxDialog::OnBtmProtocolSelected() {
    CVorlantaApp& app = TheApp();
    BTModuleRecord& btm = app.m_TxSetupData.BTModule;
    btm.Protocol = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(cbBTMProtocol, btm.Protocol));
    app.OnTxSetupChanged();
}

void CTxDialog::OnLogChannelSelected() {
    CVorlantaApp& app = TheApp();
    BTModuleRecord& btm = app.m_TxSetupData.BTModule;
    // Both channels are read again whichever box changed; ShowSetupData then refills the boxes
    // from the record.
    btm.LogChannel1 = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(cbBTMLogChannel1, btm.LogChannel1));
    btm.LogChannel2 = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(cbBTMLogChannel2, btm.LogChannel2));
    ShowSetupData();
    app.OnTxSetupChanged();
}

void CTxDialog::OnBtmTxPowerReleased(int position) {
    CVorlantaApp& app = TheApp();
    // The readout is made from the committed position before it is stored as the int8_t power.
    SetDlgItemText(IDC_BTM_POWER, TxPowerText(position));
    app.m_TxSetupData.BTModule.TxPower = static_cast<int8_t>(position);
    app.OnTxSetupChanged();
}

void CTxDialog::OnBtmInitClicked() {
    CVorlantaApp& app = TheApp();
    // The check box's state is stored as 1 or 0.
    app.m_TxSetupData.BTModule.Initialise = IsDlgButtonChecked(IDC_BTM_INIT) ? 1 : 0;
    ShowSetupData();
    app.OnTxSetupChanged();
}

void CTxDialog::OnDblClkValue(int id) {
    // Only one in-place editor at a time, and only over the module name or PIN label.
    if (m_pEditor) return;
    auto* label = Item<NotifyLabel>(id);
    if (!label || (id != IDC_BTM_NAME && id != IDC_BTM_PIN)) return;
    const BTModuleRecord& btm = TheApp().m_TxSetupData.BTModule;
    const bool name = id == IDC_BTM_NAME;
    // The label's notify is turned off so it ignores double clicks while its editor is open;
    // OnValueEdited turns it back on.
    label->SetNotify(false);
    m_EditedId = uint32_t(id);
    m_pEditor = new CEditNew;
    // The editor covers the label's rectangle and starts with the current name or PIN text. Its
    // length is limited to kBtmNameChars or kBtmPinChars, and it reports to OnValueEdited with
    // this page as the cookie.
    m_pEditor->CreateInPlace(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT, label->geometry(),
                             ControlParent(), 0, name ? BtmName(btm) : BtmPinText(btm), name ? kBtmNameChars : kBtmPinChars,
                             OnValueEdited, reinterpret_cast<uintptr_t>(this));
    if (CVorlantaApp& app = TheApp(); app.m_pMainDlg) m_pEditor->setFont(app.m_pMainDlg->m_Font);
}

// A callback without an object: the page comes back from the cookie that OnDblClkValue passed to
// the editor.
void CTxDialog::OnValueEdited(uintptr_t cookie, bool ok, std::string& text) {
    auto* page = reinterpret_cast<CTxDialog*>(cookie);
    CVorlantaApp& app = TheApp();
    if (ok) {
        CWaitCursor wait;
        BTModuleRecord& btm = app.m_TxSetupData.BTModule;
        // m_EditedId, set when the editor opened, decides whether the text becomes the name or the
        // PIN.
        if (page->m_EditedId == IDC_BTM_NAME)
            SetBtmName(btm, text);
        else
            SetBtmPin(btm, text);
        app.OnTxSetupChanged();
    }
    // The pointer is cleared after Release, so the next double click can open a new editor and the
    // destructor's delete finds nothing.
    page->m_pEditor->Release();
    page->m_pEditor = nullptr;
    if (auto* label = page->Item<NotifyLabel>(int(page->m_EditedId))) label->SetNotify(true);
    // Runs on a cancel too, so the name and the masked PIN are shown again from the record.
    page->ShowSetupData();
}
