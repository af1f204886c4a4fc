/*
 * Runs the receiver settings tab. BuildControls creates every control from one table and caches
 * the slider pointers that OnInitDialog, ShowSetupData and ShowReadouts dereference, so it must
 * run first. Slider commits and check boxes write into the application's shared receiver setup and
 * announce it through OnRxSetupChanged, while UpdateSetupData enables controls by connection state
 * and shows the setup. Measured values arrive through OnValuesUpdated and OnLiveStatus, which hand
 * m_Readouts closures that rebuild each text, so UpdateLanguageData can redo them in another
 * language.
 */
#include "pages/device/rxdialog.h"

#include <QLabel>

#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "app/askdevice.h"
#include "app/devicequestion.h"
#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/commoncontrols.h"
#include "pages/device/devicepages.h"
#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/layoutwindows.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/waitcursor.h"
#include "platform/messages.h"
#include "setup/measvalues.h"

namespace {

// Picks the widget BuildControls makes: Picture and Comment are built there, every other kind by
// NewCommonControl.
enum class Kind { Group, Text, Value, Slider, Button, Check, Picture, Comment };

struct ControlDef {
    const char* name;
    int id;
    Kind kind;
};

// The order sets creation order and each control's starting y in BuildControls. The same table
// also feeds LayoutItemsOf.
const ControlDef kControls[] = {
    {"txtSysInfo", IDC_RX_SYSINFO, Kind::Group}, {"txtConfig", IDC_RX_CONFIG, Kind::Group},
    {"txtModelInfo", IDC_RX_MODELINFO, Kind::Group}, {"txtRxType", IDC_RX_TYPE_LABEL, Kind::Text},
    {"txtSerial", IDC_RX_SERIAL_LABEL, Kind::Text}, {"txtFWVersion", IDC_RX_FW_LABEL, Kind::Text},
    {"txtCountry", IDC_RX_COUNTRY_LABEL, Kind::Text}, {"valCountry", IDC_RX_COUNTRY, Kind::Value},
    {"txtRx_0", IDC_RX_RX0, Kind::Text}, {"txtRx_1", IDC_RX_RX1, Kind::Text}, {"txtLQI", IDC_RX_LQI_LABEL, Kind::Text},
    {"valLQI_0", IDC_RX_LQI0, Kind::Value}, {"valLQI_1", IDC_RX_LQI1, Kind::Value},
    {"txtRSSI", IDC_RX_RSSI_LABEL, Kind::Text}, {"valRSSI_0", IDC_RX_RSSI0, Kind::Value},
    {"valRSSI_1", IDC_RX_RSSI1, Kind::Value}, {"txtAkku1", IDC_RX_AKKU1_LABEL, Kind::Text},
    {"txtAkku2", IDC_RX_AKKU2_LABEL, Kind::Text}, {"txtUSB", IDC_RX_USB_LABEL, Kind::Text},
    {"txtTotalCurrent", IDC_RX_CURRENT_LABEL, Kind::Text}, {"txtGPSPos", IDC_RX_GPS_LABEL, Kind::Text},
    {"txtTemp", IDC_RX_TEMP_LABEL, Kind::Text}, {"valRxType", IDC_RX_TYPE, Kind::Value},
    {"valSerial", IDC_RX_SERIAL, Kind::Value}, {"valFWVersion", IDC_RX_FW, Kind::Value},
    {"valAkku1", IDC_RX_AKKU1, Kind::Value}, {"valAkku2", IDC_RX_AKKU2, Kind::Value}, {"valUSB", IDC_RX_USB, Kind::Value},
    {"valTotalCurrent", IDC_RX_CURRENT, Kind::Value}, {"valGPSPos", IDC_RX_GPS, Kind::Value},
    {"valTemp", IDC_RX_TEMP, Kind::Value}, {"txtTime", IDC_RX_TIME_LABEL, Kind::Text}, {"valTime", IDC_RX_TIME, Kind::Value},
    {"txtWarningAccu", IDC_RX_WARNACCU_LABEL, Kind::Text}, {"valWarningAccu", IDC_RX_WARNACCU, Kind::Value},
    {"sldWarningAccu", IDC_RX_WARNACCU_SLIDER, Kind::Slider}, {"txtWarningRange", IDC_RX_WARNRANGE_LABEL, Kind::Text},
    {"valWarningRange", IDC_RX_WARNRANGE, Kind::Value}, {"sldWarningRange", IDC_RX_WARNRANGE_SLIDER, Kind::Slider},
    {"txtWarningTemperature", IDC_RX_WARNTEMP_LABEL, Kind::Text},
    {"valWarningTemperature", IDC_RX_WARNTEMP, Kind::Value},
    {"sldWarningTemperature", IDC_RX_WARNTEMP_SLIDER, Kind::Slider},
    {"txtAutoPowerOff", IDC_RX_POWEROFF_LABEL, Kind::Text}, {"valAutoPowerOff", IDC_RX_POWEROFF, Kind::Value},
    {"sldAutoPowerOff", IDC_RX_POWEROFF_SLIDER, Kind::Slider}, {"txtFailSafeTimeout", IDC_RX_FAILSAFE_LABEL, Kind::Text},
    {"valFailSafeTimeout", IDC_RX_FAILSAFE, Kind::Value}, {"sldFailSafeTimeout", IDC_RX_FAILSAFE_SLIDER, Kind::Slider},
    {"btnBatteryTest", IDC_RX_BATTEST, Kind::Button}, {"txtVoltageBatTest1", IDC_RX_BATTEST1, Kind::Value},
    {"txtVoltageBatTest2", IDC_RX_BATTEST2, Kind::Value}, {"txtThresholdBatTest", IDC_RX_THRESHOLD, Kind::Value},
    {"sldThresholdBatTest", IDC_RX_THRESHOLD_SLIDER, Kind::Slider}, {"btnRstreDefaults", IDC_RX_DEFAULTS, Kind::Button},
    {"btnSlaveMode", IDC_RX_SLAVEMODE, Kind::Check}, {"btnServoSync", IDC_RX_SERVOSYNC, Kind::Check},
    {"bmpModelInfo", IDC_RX_PICTURE, Kind::Picture}, {"btnSelectPict", IDC_RX_SELECTPICT, Kind::Button},
    {"btnClearPict", IDC_RX_CLEARPICT, Kind::Button}, {"txtComment", IDC_RX_COMMENT_LABEL, Kind::Text},
    {"edtCommment", IDC_RX_COMMENT, Kind::Comment},
};
// Adding or removing a row means updating this count as well.
static_assert(std::size(kControls) == 61);

// Built once on first use and kept for the program's life, because LoadLayout passes out a pointer
// into it.
const std::vector<LayoutControl>& Items() {
    static const std::vector<LayoutControl> items = LayoutItemsOf(kControls);
    return items;
}

// Pairs of control id and phrase id for TranslateDialog. Value boxes, sliders and slave mode get
// their texts elsewhere.
const ID_Match kTexts[] = {
    {IDC_RX_SYSINFO, 20000}, {IDC_RX_TYPE_LABEL, 20001}, {IDC_RX_SERIAL_LABEL, 20002}, {IDC_RX_FW_LABEL, 20003},
    {IDC_RX_AKKU1_LABEL, 20004}, {IDC_RX_AKKU2_LABEL, 20005}, {IDC_RX_USB_LABEL, 20014},
    {IDC_RX_CURRENT_LABEL, 20015}, {IDC_RX_GPS_LABEL, 20006}, {IDC_RX_TEMP_LABEL, 20007},
    {IDC_RX_COUNTRY_LABEL, 20008}, {IDC_RX_TIME_LABEL, 20009}, {IDC_RX_LQI_LABEL, 20010}, {IDC_RX_RSSI_LABEL, 20011},
    {IDC_RX_RX0, 20012}, {IDC_RX_RX1, 20013}, {IDC_RX_DEFAULTS, 20100}, {IDC_RX_MODELINFO, 20200},
    {IDC_RX_SELECTPICT, 20201}, {IDC_RX_CLEARPICT, 20203}, {IDC_RX_COMMENT_LABEL, 20204}, {IDC_RX_CONFIG, 20250},
    {IDC_RX_WARNACCU_LABEL, 20251}, {IDC_RX_WARNRANGE_LABEL, 20252}, {IDC_RX_WARNTEMP_LABEL, 20253},
    {IDC_RX_BATTEST, 20254}, {IDC_RX_POWEROFF_LABEL, 20255}, {IDC_RX_FAILSAFE_LABEL, 20258},
    {IDC_RX_SERVOSYNC, 20140}, {0, 0},
};

constexpr int kPhraseResetFailed = 20102;  // ours: the receiver did not confirm the reset
// The id OnTimer checks for; the timer holds the battery-test button disabled for kBatteryHoldMs
// after a successful test.
constexpr int kBatteryTimer = 1;
constexpr int kBatteryHoldMs = 2000;
// A battery result the receiver did not measure: a raw 0x8000 read as signed, shown as
// kBatteryTestNone.
constexpr int16_t kNoValue = -32768;
constexpr char kBatteryTestError[] = "ERROR";  // the test failed
constexpr char kBatteryTestNone[] = "---";     // the receiver measured nothing there
// Used only to size the result boxes: −32767 mV formats with the most characters.
constexpr int16_t kWidestBatteryTest = -32767;  // the result with the most characters

// A battery-test result in millivolts as the page shows it.
std::string BatteryTestText(int16_t millivolts) { return Format(TheApp().Phrase(20307), millivolts / 1000.0); }

// Everything that needs a receiver or a model. kModelSet is a subset of it that stays editable
// with a model alone.
const int kDeviceSet[] = {
    IDC_RX_TYPE, IDC_RX_SERIAL, IDC_RX_FW, IDC_RX_COUNTRY, IDC_RX_LQI0, IDC_RX_LQI1, IDC_RX_RSSI0, IDC_RX_RSSI1,
    IDC_RX_TIME, IDC_RX_AKKU1, IDC_RX_AKKU2, IDC_RX_USB, IDC_RX_CURRENT, IDC_RX_GPS, IDC_RX_TEMP, IDC_RX_WARNACCU,
    IDC_RX_WARNACCU_SLIDER, IDC_RX_WARNRANGE, IDC_RX_WARNRANGE_SLIDER, IDC_RX_WARNTEMP, IDC_RX_WARNTEMP_SLIDER,
    IDC_RX_POWEROFF, IDC_RX_POWEROFF_SLIDER, IDC_RX_FAILSAFE, IDC_RX_FAILSAFE_SLIDER, IDC_RX_BATTEST, IDC_RX_BATTEST1,
    IDC_RX_BATTEST2, IDC_RX_THRESHOLD, IDC_RX_THRESHOLD_SLIDER, IDC_RX_DEFAULTS, IDC_RX_SLAVEMODE, IDC_RX_SERVOSYNC,
    IDC_RX_SELECTPICT, IDC_RX_CLEARPICT, IDC_RX_COMMENT,
};
const int kModelSet[] = {
    IDC_RX_TYPE, IDC_RX_SERIAL, IDC_RX_WARNACCU, IDC_RX_WARNACCU_SLIDER, IDC_RX_WARNRANGE, IDC_RX_WARNRANGE_SLIDER,
    IDC_RX_WARNTEMP, IDC_RX_WARNTEMP_SLIDER, IDC_RX_POWEROFF, IDC_RX_POWEROFF_SLIDER, IDC_RX_FAILSAFE,
    IDC_RX_FAILSAFE_SLIDER, IDC_RX_THRESHOLD, IDC_RX_THRESHOLD_SLIDER, IDC_RX_SELECTPICT, IDC_RX_CLEARPICT,
    IDC_RX_COMMENT,
};
// Disabled after the general enabling whenever the receiver family flags no battery test or no
// temperature.
const int kBatteryTestSet[] = {IDC_RX_BATTEST, IDC_RX_THRESHOLD, IDC_RX_THRESHOLD_SLIDER, IDC_RX_POWEROFF,
                               IDC_RX_POWEROFF_SLIDER};
const int kTemperatureSet[] = {IDC_RX_TEMP_LABEL, IDC_RX_TEMP, IDC_RX_WARNTEMP, IDC_RX_WARNTEMP_SLIDER};

// How a value row's bytes become text: U16Milli and U16Centi divide a little-endian 16-bit value
// by 1000 and 100. Time formats a 32-bit value as local time, and I8, U8 and Rssi read the first
// byte. Status and StatusLow rows have no control and only set m_RxStatusFlags.
enum class Conv { U16Milli, U16Centi, Time, Position, I8, Status, StatusLow, U8, Rssi };
struct LiveRow {
    uint16_t measId;
    int phrase;
    int control;
    int label;
    Conv conv;
};
// StatusLow follows Status so that, in one pass of OnValuesUpdated, its low byte replaces the one
// the full status word just wrote.
const LiveRow kLiveRows[] = {
    {0xE703, 20303, IDC_RX_USB, IDC_RX_USB_LABEL, Conv::U16Milli},
    {0xEA05, 20305, IDC_RX_TIME, IDC_RX_TIME_LABEL, Conv::Time},
    {0xEB0C, 0, IDC_RX_GPS, IDC_RX_GPS_LABEL, Conv::Position},
    {0xEF00, 20304, IDC_RX_TEMP, IDC_RX_TEMP_LABEL, Conv::I8},
    {0xF205, 0, 0, 0, Conv::Status},
    {0xF301, 0, 0, 0, Conv::StatusLow},
    {0xF910, 20301, IDC_RX_LQI1, 0, Conv::U8},
    {0xF900, 20301, IDC_RX_LQI0, 0, Conv::U8},
    {0xFB11, 20302, IDC_RX_RSSI1, 0, Conv::Rssi},
    {0xFB01, 20302, IDC_RX_RSSI0, 0, Conv::Rssi},
    {0xFD03, 20306, IDC_RX_CURRENT, IDC_RX_CURRENT_LABEL, Conv::U16Centi},
    {0xFF13, 20303, IDC_RX_AKKU2, IDC_RX_AKKU2_LABEL, Conv::U16Milli},
    {0xFF03, 20303, IDC_RX_AKKU1, IDC_RX_AKKU1_LABEL, Conv::U16Milli},
};

// The lookup calls Phrase at each use, so texts made later follow the language current then.
PhraseLookup Phrases() {
    return [](int id) { return TheApp().Phrase(id); };
}

// How the readout of a value row with a control is made from its value, copied (the row's slot
// changes with the next value); none while the value is not present.
ReadoutTexts::Make LiveRowText(const LiveRow& row) {
    const MeasValueRow* value = TheApp().Row(row.measId);
    // An empty Make tells callers to clear the box or leave it as it is.
    if (!value->Value || !value->Present || row.conv == Conv::Status || row.conv == Conv::StatusLow) return {};
    std::array<uint8_t, 18> bytes{};  // the position, the longest
    // At most 18 bytes are copied. A shorter type, such as a 2-byte voltage, leaves the rest of
    // the array zero.
    std::memcpy(bytes.data(), value->Value, std::min(bytes.size(), MeasTypeSize(row.measId)));
    // The row is held by reference, which stays valid because it points into the static kLiveRows
    // table. The bytes are copied and the phrase is looked up at each call, so a language change
    // reformats the same value.
    return [&row, bytes]() -> std::string {
        const uint8_t* b = bytes.data();
        // Rows with phrase 0 get an empty format; only the position row has none, and it does not
        // use one.
        const std::string format = row.phrase ? TheApp().Phrase(row.phrase) : std::string();
        switch (row.conv) {
            case Conv::U16Milli: return Format(format, GetU16LE(b) / 1000.0);
            case Conv::U16Centi: return Format(format, GetU16LE(b) / 100.0);
            case Conv::Time: return FormatLocalTime(GetU32LE(b), format);
            case Conv::Position: return PositionTextOfValue(b, Phrases());
            case Conv::I8: return Format(format, double(int8_t(b[0])));
            case Conv::U8: return Format(format, double(b[0]));
            case Conv::Rssi: return Format(format, RssiDbm(int8_t(b[0])));
            case Conv::Status:
            case Conv::StatusLow: break;
        }
        return {};
    };
}

template <size_t N>
void EnableSet(CDialogBase& dlg, const int (&ids)[N], bool enable) {
    for (int id : ids) dlg.EnableDlgItem(id, enable);
}

// A path from a model file written on Windows: tried as it is, then with "/" separators.
std::string ExistingPicturePath(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || path.find('\\') == std::string::npos) return path;
    std::string unix = path;
    std::replace(unix.begin(), unix.end(), '\\', '/');
    return unix;
}

}  // namespace

// Routes the value-update message and each button to its handler; the sliders, timer and comment
// box are wired in BuildControls.
CRxDialog::CRxDialog(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
    OnCommand(IDC_RX_DEFAULTS, [this] { OnRestoreDefaults(); });
    OnCommand(IDC_RX_SELECTPICT, [this] { OnSelectPicture(); });
    OnCommand(IDC_RX_CLEARPICT, [this] { OnClearPicture(); });
    OnCommand(IDC_RX_BATTEST, [this] { OnBatteryTest(); });
    OnCommand(IDC_RX_SLAVEMODE, [this] { OnSlaveMode(); });
    OnCommand(IDC_RX_SERVOSYNC, [this] { OnServoSync(); });
}

CRxDialog::~CRxDialog() = default;

void CRxDialog::BuildControls() {
    int y = 4;
    for (const ControlDef& c : kControls) {
        QWidget* w = nullptr;
        switch (c.kind) {
            case Kind::Picture: {
                auto* frame = new OwnerDrawWidget;
                frame->SetDrawHandler([this](QPainter& p, const QRect& r) { OnDrawPicture(p, r); });
                w = frame;
                break;
            }
            case Kind::Comment: {
                auto* edit = new QPlainTextEdit;
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                // textChanged also fires on setPlainText, which is why OnCommentEdited checks
                // m_bShowingComment.
                connect(edit, &QPlainTextEdit::textChanged, this, [this] { OnCommentEdited(); });
                w = edit;
                break;
            }
            default:
                w = NewCommonControl(c.kind);
                break;
        }
        // Every control gets the same size, each 2 units below the previous one.
        AddControl(c.id, w, 4, y, 80, 12);
        y += 2;
    }
    // Looked up only after every control exists.
    sldWarningAccu = Item<TrackBar>(IDC_RX_WARNACCU_SLIDER);
    sldWarningRange = Item<TrackBar>(IDC_RX_WARNRANGE_SLIDER);
    sldWarningTemperature = Item<TrackBar>(IDC_RX_WARNTEMP_SLIDER);
    sldThresholdBatTest = Item<TrackBar>(IDC_RX_THRESHOLD_SLIDER);
    sldAutoPowerOff = Item<TrackBar>(IDC_RX_POWEROFF_SLIDER);
    sldFailSafeTimeout = Item<TrackBar>(IDC_RX_FAILSAFE_SLIDER);
    Item<QLabel>(IDC_RX_GPS)->setWordWrap(true);  // the position takes up to four lines on a narrow page
    bmpModelInfo = Item<OwnerDrawWidget>(IDC_RX_PICTURE);
    for (int id : {int(IDC_RX_WARNACCU_SLIDER), int(IDC_RX_WARNRANGE_SLIDER), int(IDC_RX_WARNTEMP_SLIDER),
                   int(IDC_RX_THRESHOLD_SLIDER), int(IDC_RX_POWEROFF_SLIDER), int(IDC_RX_FAILSAFE_SLIDER)})
        Item<TrackBar>(id)->SetOnCommit([this, id](int position) { OnSliderReleased(id, position); });
    // A single-shot timer whose timeout goes to OnTimer under kBatteryTimer, as the battery-test
    // hold expects.
    m_pBatteryTimer = new QTimer(this);
    m_pBatteryTimer->setSingleShot(true);
    connect(m_pBatteryTimer, &QTimer::timeout, this, [this] { OnTimer(kBatteryTimer); });
}

// Ranges and starting positions before any data is shown. Setup values convert on the way in: the
// accu slider is the stored value / 100, and power-off is minutes stored as milliseconds.
bool CRxDialog::OnInitDialog() {
    sldWarningAccu->setRange(0, 120);
    sldWarningAccu->setValue(100);
    sldWarningRange->setRange(0, 100);
    sldWarningRange->setValue(50);
    sldWarningTemperature->setRange(0, 70);
    sldWarningTemperature->setValue(50);
    sldAutoPowerOff->setRange(0, 60);
    sldAutoPowerOff->setValue(15);
    sldFailSafeTimeout->setRange(100, 1000);
    sldFailSafeTimeout->setValue(300);
    sldThresholdBatTest->setRange(0, 1000);
    sldThresholdBatTest->setValue(500);
    m_BatteryTest[0] = m_BatteryTest[1] = kNoValue;
    // The stored path is loaded even when no model is open; an empty path just clears the picture.
    LoadPicture(TheApp().m_strModelImagePath);
    return true;
}

void CRxDialog::LoadLayout() { ReplaceLayout("RxCfg", Items().data()); }

// Reapplies every text that depends on the language: the table-driven labels, the slave-mode state
// and the country when a receiver is taken. It then rebuilds the slider readouts and battery
// results and reruns each stored readout closure through m_Readouts.Remake.
void CRxDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, kTexts);
    SetDlgItemText(IDC_RX_SLAVEMODE, app.Phrase(app.m_RxSetupData.SlaveMode ? 20131 : 20130));
    if (app.RxTaken()) ShowCountry(app.m_SystemInfo.Country);
    // What the page shows of values in the language's phrases and decimal separator.
    ShowReadouts();
    ShowBatteryTest();
    m_Readouts.Remake(*this);

    // The texts that controls show by turns, each control wide enough for the longest.
    auto texts = [&app](std::initializer_list<std::string> list) {
        QStringList out;
        for (const std::string& text : list) out << QString::fromStdString(text);
        return out;
    };
    SetStateTexts(GetDlgItem(IDC_RX_SLAVEMODE), texts({app.Phrase(20130), app.Phrase(20131)}));
    // For threshold and power-off, the two forms are the phrase for position 0 and the phrase for
    // position 1 formatted with the slider maximum (1.0 and 60).
    SetStateTexts(GetDlgItem(IDC_RX_THRESHOLD),
                  texts({app.Phrase(ThresholdBatTestPhrase(0)),
                         FormatNumber(app.Phrase(ThresholdBatTestPhrase(1)), sldThresholdBatTest->maximum() / 1000.0)}));
    SetStateTexts(GetDlgItem(IDC_RX_POWEROFF),
                  texts({app.Phrase(AutoPowerOffPhrase(0)),
                         FormatNumber(app.Phrase(AutoPowerOffPhrase(1)), double(sldAutoPowerOff->maximum()))}));
    for (int id : {int(IDC_RX_BATTEST1), int(IDC_RX_BATTEST2)})
        SetStateTexts(GetDlgItem(id), texts({kBatteryTestError, kBatteryTestNone, BatteryTestText(kWidestBatteryTest)}));
}

// Handles three cases: no receiver and no model disables everything; a model alone disables the
// device set, then re-enables the model set; and a taken receiver enables all, reads its version
// and may warn about its firmware. The order matters because the sets overlap, and the family
// flags disable their controls after either enabling.
void CRxDialog::UpdateSetupData() {
    CVorlantaApp& app = TheApp();
    // A receiver asked about is not yet the one the page names: it is shown as none.
    const bool connected = app.RxTaken();
    // A receiver that is not taken loses the results and the button hold of any battery test.
    if (!connected) ForgetBatteryTest();
    if (!connected && !app.m_bModelOpen) {
        EnableSet(*this, kDeviceSet, false);
    } else {
        if (!connected) {
            // A model alone: its settings stay editable; what needs the receiver (its readouts,
            // the battery test, the reset, slave mode) is greyed as if it had never been there.
            EnableSet(*this, kDeviceSet, false);
            EnableSet(*this, kModelSet, true);
        } else {
            EnableSet(*this, kDeviceSet, true);
            app.m_RxVersion = *app.m_Comm.GetRxVersion();
            SetDlgItemText(IDC_RX_FW, FirmwareText(app.m_RxVersion, nullptr, app.m_bShowBootloaderVersion != 0, Phrases()));
            app.UpdateTitle();
            // The warning appears on every update of a taken receiver whose firmware is outside
            // m_RxFwMin..m_RxFwMax.
            if (FirmwareOutOfRange(app.m_RxVersion.FW, app.m_RxFwMin, app.m_RxFwMax))
                ShowMessageBox(this, app.Phrase(11205), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION);
        }
        const RxFamily family = RxFamilyOf(app.m_RxHardwareInfo.DeviceType);
        if (family.NoBatteryTest) EnableSet(*this, kBatteryTestSet, false);
        if (family.NoTemperature) EnableSet(*this, kTemperatureSet, false);
        // The offset is taken from the current time at each update.
        app.m_RxSetupData.LocalTimeOffset = LocalTimeOffset(std::time(nullptr));
        // What a setup dialog holds open is not the user's yet: its close hands the image over.
        if (!app.m_bRxSetupEditorOpen) app.OnRxSetupChanged();
        app.OnRxDynamicDataChanged();
        ShowSetupData();
    }
    // While no receiver is connected its last values stay greyed; once one is, only its own show.
    if (connected) ShowLiveValues();
    // Colours and title are refreshed in every case, including the fully disabled one.
    UpdateControlColors();
    if (app.m_pMainDlg) app.m_pMainDlg->UpdateFileMenu();
    app.UpdateTitle();
}

void CRxDialog::ShowSetupData() {
    CVorlantaApp& app = TheApp();
    const SetupData& setup = app.m_RxSetupData;
    SetDlgItemText(IDC_RX_TYPE, app.GetRxTypeName(app.m_RxHardwareInfo.DeviceType));
    SetDlgItemText(IDC_RX_SERIAL, SerialText(app.RxSerialShown()));

    // The inverse of the store in OnSliderReleased: 10500 shows as position 105.
    sldWarningAccu->setValue(setup.WarningAccu / 100);
    sldWarningRange->setValue(setup.WarningRange);
    sldWarningTemperature->setValue(setup.WarningTemperature);
    sldAutoPowerOff->setValue(AutoPowerOffPosition(setup.AutoPowerOff));
    sldFailSafeTimeout->setValue(setup.FailSafeTimeout);
    sldThresholdBatTest->setValue(setup.ThresholdBattTest);
    // Setting a slider's value here goes through no commit, so the readouts are written through
    // the negative-id path.
    ShowReadouts();

    LoadPicture(app.m_strModelImagePath);
    // The flag keeps the textChanged from setPlainText from marking the model as modified. Text
    // equal to the description is left alone, so the cursor stays put.
    m_bShowingComment = true;
    if (auto* comment = Item<QPlainTextEdit>(IDC_RX_COMMENT);
        comment && comment->toPlainText().toStdString() != app.m_strDescription)
        comment->setPlainText(QString::fromStdString(app.m_strDescription));
    m_bShowingComment = false;

    CheckDlgButton(IDC_RX_SLAVEMODE, setup.SlaveMode != 0);
    SetDlgItemText(IDC_RX_SLAVEMODE, app.Phrase(setup.SlaveMode ? 20131 : 20130));
    CheckDlgButton(IDC_RX_SERVOSYNC, setup.ServoSync != 0);
    UpdateControlColors();
}

void CRxDialog::ShowReadouts() {
    for (int id : {int(IDC_RX_WARNACCU_SLIDER), int(IDC_RX_WARNRANGE_SLIDER), int(IDC_RX_WARNTEMP_SLIDER),
                   int(IDC_RX_THRESHOLD_SLIDER), int(IDC_RX_POWEROFF_SLIDER), int(IDC_RX_FAILSAFE_SLIDER)})
        OnSliderReleased(-id, Item<TrackBar>(id)->value());  // the readouts alone
}

// A negative id writes the readout alone (the refresh); a positive one is the user's release.
void CRxDialog::OnSliderReleased(int id, int position) {
    CVorlantaApp& app = TheApp();
    SetupData& setup = app.m_RxSetupData;
    // The sign selects refresh or store, and the switch runs on the absolute id. An unknown id
    // returns before any notification.
    const bool store = id > 0;
    switch (store ? id : -id) {
        case IDC_RX_WARNACCU_SLIDER:
            SetDlgItemText(IDC_RX_WARNACCU, WarningAccuText(position));
            // Position 105 stores 10500.
            if (store) setup.WarningAccu = static_cast<uint16_t>(position * 100);
            break;
        case IDC_RX_WARNRANGE_SLIDER:
            SetDlgItemText(IDC_RX_WARNRANGE, PercentText(position));
            if (store) setup.WarningRange = static_cast<uint8_t>(position);
            break;
        case IDC_RX_WARNTEMP_SLIDER:
            SetDlgItemText(IDC_RX_WARNTEMP, TemperatureText(position));
            if (store) setup.WarningTemperature = static_cast<int8_t>(position);
            break;
        case IDC_RX_THRESHOLD_SLIDER:
            SetDlgItemText(IDC_RX_THRESHOLD, FormatNumber(app.Phrase(ThresholdBatTestPhrase(position)), position / 1000.0));
            if (store) setup.ThresholdBattTest = static_cast<uint16_t>(position);
            break;
        case IDC_RX_POWEROFF_SLIDER:
            SetDlgItemText(IDC_RX_POWEROFF, FormatNumber(app.Phrase(AutoPowerOffPhrase(position)), double(position)));
            // Minutes to milliseconds: 15 stores 900000.
            if (store) setup.AutoPowerOff = static_cast<uint32_t>(position) * 60000u;
            break;
        case IDC_RX_FAILSAFE_SLIDER:
            SetDlgItemText(IDC_RX_FAILSAFE, FormatNumber(app.Phrase(kPhraseFailSafeTimeout), double(position)));
            if (store) setup.FailSafeTimeout = static_cast<uint16_t>(position);
            break;
        default:
            return;
    }
    // Only a user's release announces a setup change; refreshes write readouts alone.
    if (store) app.OnRxSetupChanged();
}

void CRxDialog::OnCommentEdited() {
    // Ignores the edits that ShowSetupData and the truncation below make themselves.
    if (m_bShowingComment) return;
    auto* comment = Item<QPlainTextEdit>(IDC_RX_COMMENT);
    QString text = comment->toPlainText();
    if (text.size() > kRxCommentLimit) {
        // Typing or pasting past the limit keeps the first characters.
        m_bShowingComment = true;
        text.truncate(kRxCommentLimit);
        // setPlainText fires textChanged again, which the flag set above turns away; the cursor
        // then goes back to the end.
        comment->setPlainText(text);
        comment->moveCursor(QTextCursor::End);
        m_bShowingComment = false;
    }
    CVorlantaApp& app = TheApp();
    app.m_strDescription = text.toStdString();
    // Only the first change to an open model sets the modified flag and retitles the window.
    if (app.m_bModelOpen && !app.m_bModified) {
        app.m_bModified = 1;
        app.UpdateTitle();
    }
}

void CRxDialog::OnSlaveMode() {
    CVorlantaApp& app = TheApp();
    SetupData& setup = app.m_RxSetupData;
    // Turning slave mode on asks for confirmation about the receivers; turning it off does not
    // ask.
    if (setup.SlaveMode == 0) {
        const int answer = AskAboutDevices(this, 20132, MB_YESNO | MB_ICONEXCLAMATION, kAskReceiver, 20131);
        // If the shown receiver changed while the question was open, the box only goes back to the
        // stored state.
        if (answer == IDENDED) {
            ShowSetupData();  // the box as the receiver now shown holds it
            return;
        }
        if (answer == IDYES) setup.SlaveMode = 1;
    } else {
        setup.SlaveMode = 0;
    }
    // A "no" leaves SlaveMode at 0, but it still announces and reshows, so the check box returns
    // to unchecked.
    app.OnRxSetupChanged();
    ShowSetupData();
}

void CRxDialog::OnServoSync() {
    CVorlantaApp& app = TheApp();
    app.m_RxSetupData.ServoSync = app.m_RxSetupData.ServoSync ? 0 : 1;
    app.OnRxSetupChanged();
    ShowSetupData();
}

void CRxDialog::OnLiveStatus(const uint8_t* payload) {
    CVorlantaApp& app = TheApp();
    const LiveStatusView v = ReadLiveStatus(payload);
    // The status flags are the program's, so they are taken even while the page is hidden or no
    // receiver is taken.
    if (v.HasA) app.m_RxStatusFlags = v.Status;
    if (!LiveValuesShown() || !app.RxTaken()) return;
    ShowCountry(app.m_SystemInfo.Country);
    ShowLiveStatus(v);
    UpdateControlColors();
}

void CRxDialog::RefreshLiveValues() {
    CVorlantaApp& app = TheApp();
    ShowCountry(app.m_SystemInfo.Country);
    // Keeps OnValuesUpdated from showing the same country again.
    m_LastCountry = app.m_SystemInfo.Country;
    // Runs the value rows as if a fresh update had arrived.
    OnValuesUpdated(0, 0);
    if (app.RxTaken()) ShowLiveStatus(ReadLiveStatus(app.m_RxLiveStatus.Payload));
    UpdateControlColors();
}

void CRxDialog::ShowCountry(uint8_t code) {
    // The country text is looked up when the closure runs, so a language change reformats it.
    m_Readouts.Show(*this, IDC_RX_COUNTRY, [code] { return TheApp().GetCountryText(code); });
}

void CRxDialog::ShowLiveStatus(const LiveStatusView& v) {
    // Part A of the status carries time, RSSI and position, and part B carries batteries,
    // temperature and LQI. Each part is shown only when its flag is set, and the closures capture
    // their values by copy.
    CVorlantaApp& app = TheApp();
    // Each readout keeps the numbers it is made of, to be made again in another language.
    auto number = [](int phrase, double value) -> ReadoutTexts::Make {
        return [phrase, value] { return Format(TheApp().Phrase(phrase), value); };
    };
    if (v.HasA) {
        const uint32_t clock = v.Clock;
        // The time uses a fixed format, not a phrase, so it looks the same in every language.
        m_Readouts.Show(*this, IDC_RX_TIME, [clock] { return FormatLocalTime(clock, "%d.%m.%Y, %H:%M:%S"); });
        m_Readouts.Show(*this, IDC_RX_RSSI0, number(20302, RssiDbm(v.Rssi[0])));
        m_Readouts.Show(*this, IDC_RX_RSSI1, number(20302, RssiDbm(v.Rssi[1])));
        if (app.m_RxHardwareInfo.Has_GPS)
            m_Readouts.Show(*this, IDC_RX_GPS, [v] {
                return PositionText(v.Latitude, v.Longitude, v.Speed, v.Altitude, v.Course, kLiveStatusUnitsPerDegree,
                                    Phrases());
            });
        else
            m_Readouts.Clear(*this, IDC_RX_GPS);
    }
    if (v.HasB) {
        const RxFamily family = RxFamilyOf(app.m_RxHardwareInfo.DeviceType);
        m_Readouts.Show(*this, IDC_RX_AKKU1, number(20303, v.Battery1 / 1000.0));
        if (family.SecondBattery) {
            m_Readouts.Show(*this, IDC_RX_AKKU2, number(20303, v.Battery2 / 1000.0));
            m_Readouts.Show(*this, IDC_RX_USB, number(20303, v.Usb / 1000.0));
            m_Readouts.Show(*this, IDC_RX_CURRENT, number(20306, v.TotalCurrent / 100.0));
        } else {
            for (int id : {int(IDC_RX_AKKU2), int(IDC_RX_USB), int(IDC_RX_CURRENT)}) m_Readouts.Clear(*this, id);
        }
        // Families without a live temperature clear the box rather than show a value.
        if (family.NoLiveTemperature)
            m_Readouts.Clear(*this, IDC_RX_TEMP);
        else
            m_Readouts.Show(*this, IDC_RX_TEMP, number(20304, double(v.Temperature)));
        m_Readouts.Show(*this, IDC_RX_LQI0, number(20301, double(v.Lqi[0])));
        m_Readouts.Show(*this, IDC_RX_LQI1, number(20301, double(v.Lqi[1])));
    }
}

// Only values of the receiver's present connection: a box that none of them has reached
// is empty, whatever the receiver before left in it.
void CRxDialog::ShowLiveValues() {
    CVorlantaApp& app = TheApp();
    for (const LiveRow& row : kLiveRows) {
        // Status rows have no control and are skipped here.
        if (!row.control) continue;
        if (ReadoutTexts::Make make = LiveRowText(row))
            m_Readouts.Show(*this, row.control, std::move(make));
        else
            m_Readouts.Clear(*this, row.control);
    }
    ShowLiveStatus(ReadLiveStatus(app.m_RxLiveStatus.Payload));
}

intptr_t CRxDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    CVorlantaApp& app = TheApp();
    // The status is the program's, read by other pages too: behind another tab only it is taken.
    const bool shown = LiveValuesShown();
    if (shown && app.m_SystemInfo.Country != m_LastCountry) {
        ShowCountry(app.m_SystemInfo.Country);
        m_LastCountry = app.m_SystemInfo.Country;
    }
    // Values of a receiver whose data is not taken (read, or asked about) stay greyed: the page
    // names no receiver, or the model's, and they are not that one's.
    const bool taken = app.RxTaken();
    for (const LiveRow& row : kLiveRows) {
        const MeasValueRow* value = app.Row(row.measId);
        const bool present = value->Value && value->Present;
        switch (row.conv) {
            case Conv::Status:
                // The whole 32-bit status word replaces the flags.
                if (present) app.m_RxStatusFlags = GetU32LE(value->Value);
                continue;
            case Conv::StatusLow:
                // Keeps the upper 24 bits and replaces the low byte: flags 0x12345678 with byte
                // 0x9A become 0x1234569A.
                if (present) app.m_RxStatusFlags = (app.m_RxStatusFlags & 0xFFFFFF00u) | value->Value[0];
                continue;
            default:
                if (!shown) continue;
                break;
        }
        // With no receiver taken, no text is made and the box keeps its last text, only greyed by
        // the enable below.
        if (ReadoutTexts::Make make = taken ? LiveRowText(row) : ReadoutTexts::Make())
            m_Readouts.Show(*this, row.control, std::move(make));
        // A box and its label are enabled only while the value is present and its receiver is
        // taken.
        EnableDlgItem(row.control, present && taken);
        if (row.label) EnableDlgItem(row.label, present && taken);
    }
    if (shown) UpdateControlColors();
    return 0;
}

// Gives m_RangeErrorColor to a control whose status bit is set, or to slave mode while on. In
// every other case it returns nullopt, the default colour, and it always does so when no receiver
// is taken.
std::optional<uint32_t> CRxDialog::OnCtlColor(int id) {
    const CVorlantaApp& app = TheApp();
    if (!app.RxTaken()) return std::nullopt;
    const RxHighlights h = DecodeRxStatus(app.m_RxStatusFlags, app.m_RxHardwareInfo.DeviceType);
    bool highlight = false;
    switch (id) {
        case IDC_RX_LQI0:
        case IDC_RX_LQI1:
            highlight = h.Lqi;
            break;
        case IDC_RX_TEMP:
            highlight = h.Temp;
            break;
        case IDC_RX_AKKU1:
            highlight = h.Akku1;
            break;
        case IDC_RX_AKKU2:
            highlight = h.Akku2;
            break;
        case IDC_RX_BATTEST1:
        case IDC_RX_BATTEST2:
            highlight = h.BatTest;
            break;
        case IDC_RX_SLAVEMODE:
            highlight = app.m_RxSetupData.SlaveMode != 0;
            break;
        default:
            break;
    }
    if (!highlight) return std::nullopt;
    return app.m_RangeErrorColor;
}

void CRxDialog::OnBatteryTest() {
    CVorlantaApp& app = TheApp();
    // The button stays disabled while the blocking test runs and, after a success, until the hold
    // timer ends.
    EnableDlgItem(IDC_RX_BATTEST, false);
    uint16_t values[2] = {};
    bool ok;
    {
        // The wait cursor lasts only for the blocking call.
        CWaitCursor wait;
        ok = app.m_Comm.RunBatteryTest(&values[0], &values[1]);
    }
    if (ok) {
        // Each 16-bit result is read as signed, so 0x8000 becomes kNoValue and shows as "---".
        for (int i = 0; i < 2; ++i) m_BatteryTest[i] = static_cast<int16_t>(values[i]);
        m_pBatteryTimer->start(kBatteryHoldMs);
    } else {
        // On failure the button comes back at once, and both boxes show the error string.
        EnableDlgItem(IDC_RX_BATTEST, true);
    }
    m_BatteryTestShown = ok ? BatteryTestShown::Measured : BatteryTestShown::Failed;
    ShowBatteryTest();
}

void CRxDialog::ShowBatteryTest() {
    // None leaves both boxes empty; Failed writes the error string to both; Measured writes each
    // result or "---".
    for (int i = 0; i < 2; ++i) {
        std::string text;
        switch (m_BatteryTestShown) {
            case BatteryTestShown::None: break;
            case BatteryTestShown::Failed: text = kBatteryTestError; break;
            case BatteryTestShown::Measured:
                text = m_BatteryTest[i] == kNoValue ? kBatteryTestNone : BatteryTestText(m_BatteryTest[i]);
                break;
        }
        SetDlgItemText(i == 0 ? IDC_RX_BATTEST1 : IDC_RX_BATTEST2, text);
    }
}

// A test's results belong to the receiver that ran it, and its hold of the button ends with it.
void CRxDialog::ForgetBatteryTest() {
    // Stopping the timer means OnTimer will not re-enable the button for a receiver that has gone.
    m_pBatteryTimer->stop();
    m_BatteryTest[0] = m_BatteryTest[1] = kNoValue;
    m_BatteryTestShown = BatteryTestShown::None;
    ShowBatteryTest();
}

void CRxDialog::OnTimer(int id) {
    // Ends the battery-test hold: stops the timer and enables the button again.
    if (id != kBatteryTimer) return;
    m_pBatteryTimer->stop();
    EnableDlgItem(IDC_RX_BATTEST, true);
}

void CRxDialog::OnRestoreDefaults() {
    CVorlantaApp& app = TheApp();
    // Anything but a confirmed "yes" leaves the receiver untouched.
    if (AskAboutDevices(this, 20101, MB_YESNO | MB_ICONEXCLAMATION, kAskReceiver, 20100) != IDYES) return;
    // The epoch is read before the reset, so the failure box below can tell when a different
    // device has taken its place.
    const uint32_t epoch = app.m_Comm.DeviceEpoch(false);
    bool ok;
    {
        CWaitCursor wait;
        ok = app.m_Comm.RestoreFactoryDefaults(ADDR_RX);
    }
    // Whether the reset worked or not, the receiver counts as disconnected and its cached blocks
    // are invalidated, so its data has to be read again.
    app.m_bRxConnected = 0;
    app.m_Comm.InvalidateBlocks(false, true);
    // Told of the receiver the reset was sent to: it ends once another is found in its place.
    if (!ok)
        AskWhile(this, app.Phrase(kPhraseResetFailed), app.Phrase(1002), MB_OK | MB_ICONEXCLAMATION,
                 [&app, epoch] { return app.m_Comm.DeviceEpoch(false) == epoch; });
}

// Always drops the old picture first, so an empty, missing or unreadable path leaves no picture.
// The path given, not the converted one, is stored in the application. The call always returns
// true.
bool CRxDialog::LoadPicture(const std::string& path) {
    m_Picture.DeleteObject();
    if (!path.empty()) {
        const std::string local = ExistingPicturePath(path);
        std::error_code ec;
        // Only a regular file is opened: a FIFO or device named by a model file must not hang.
        if (std::filesystem::is_regular_file(local, ec) && QFile(QString::fromStdString(local)).open(QIODevice::ReadOnly))
            m_Picture.LoadFile(local);
    }
    // Redraws the frame so OnDrawPicture shows the new state.
    if (bmpModelInfo) bmpModelInfo->Invalidate();
    TheApp().m_strModelImagePath = path;
    return true;
}

void CRxDialog::OnSelectPicture() {
    CVorlantaApp& app = TheApp();
    const std::optional<std::string> path =
        AskFileName(this, false, std::string(), app.Phrase(20202), app.m_strModelImagePath);
    if (!path) return;
    // Choosing the same path again still reloads the picture but does not mark the model as
    // modified.
    const bool changed = *path != app.m_strModelImagePath;
    LoadPicture(*path);
    if (changed && app.m_bModelOpen && !app.m_bModified) {
        app.m_bModified = 1;
        app.UpdateTitle();
    }
}

void CRxDialog::OnClearPicture() {
    CVorlantaApp& app = TheApp();
    m_Picture.DeleteObject();
    // Clearing an empty path changes nothing and does not mark the model.
    const bool changed = !app.m_strModelImagePath.empty();
    app.m_strModelImagePath.clear();
    if (bmpModelInfo) bmpModelInfo->Invalidate();
    if (changed && app.m_bModelOpen && !app.m_bModified) {
        app.m_bModified = 1;
        app.UpdateTitle();
    }
}

void CRxDialog::OnDrawPicture(QPainter& painter, const QRect& client) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(palette().color(QPalette::Button));
    // The frame is drawn in the button colour with a one-pixel black border, even when there is no
    // picture.
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    const int W = client.width() - 1, H = client.height() - 1;
    if (!m_Picture.HasBitmap() || m_Picture.m_nWidth <= 0 || m_Picture.m_nHeight <= 0) return;
    const PictureRect fit = FitPictureRect(W, H, m_Picture.m_nWidth, m_Picture.m_nHeight);
    // The fitted rectangle is shifted one pixel right and down and shrunk by one, so the image
    // stays inside the border.
    const QRect target(fit.left + 1, fit.top + 1, fit.right - fit.left - 1, fit.bottom - fit.top - 1);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, m_Picture.Bitmap());
}
