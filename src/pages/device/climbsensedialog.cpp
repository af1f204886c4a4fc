/*
 * Builds and runs the receiver's climb-sensor page: live readouts above the setup controls.
 * Controls are created from kControls in table order, OnInitDialog sets the slider ranges, and
 * UpdateControls sets every control from app.m_RxSetupData.ClimbsenseConfig. Each user edit
 * (slider, check box, radio button, combo or count edit) writes into that receiver record.
 * CommitClimbsenseConfig then copies the record to the transmitter record, redraws the page and
 * signals that both setups changed. Live values arrive through WM_VALUES_UPDATED and are shown
 * only while the page is visible. ForgetLiveTexts empties readouts that the connected receiver has
 * not yet reached.
 */
#include "pages/device/climbsensedialog.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cstring>
#include <vector>

#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/commoncontrols.h"
#include "pages/device/sensordialog.h"
#include "platform/format.h"
#include "platform/gui/trackbar.h"
#include "platform/messages.h"

namespace {

// Kind picks the widget BuildControls creates. Groups, texts, values, checks and radio buttons
// come from NewCommonControl.
enum class Kind { Group, Text, Value, Slider, Combo, Check, Radio, Edit };

// name is the control's key in the layout, id its control id.
struct ControlDef {
    const char* name;
    int id;
    Kind kind;
};

// Table order is both creation order and layout order. Each status value follows its label, and
// each setting's value text, slider and check box follow its label.
const ControlDef kControls[] = {
    {"txtStatus", IDC_CS_STATUS, Kind::Group}, {"txtMode", IDC_CS_MODE_LABEL, Kind::Text},
    {"valMode", IDC_CS_MODE, Kind::Value}, {"txtVarioval", IDC_CS_VARIO_LABEL, Kind::Text},
    {"valVarioval", IDC_CS_VARIO, Kind::Value}, {"txtAltitude", IDC_CS_ALTITUDE_LABEL, Kind::Text},
    {"valAltitude", IDC_CS_ALTITUDE, Kind::Value}, {"txtTemperature", IDC_CS_TEMP_LABEL, Kind::Text},
    {"valTemperature", IDC_CS_TEMP, Kind::Value}, {"txtAirSpeed", IDC_CS_AIRSPEED_LABEL, Kind::Text},
    {"valAirSpeed", IDC_CS_AIRSPEED, Kind::Value}, {"txtVb", IDC_CS_VB_LABEL, Kind::Text},
    {"valVb", IDC_CS_VB, Kind::Value}, {"txtVMotor", IDC_CS_VMOTOR_LABEL, Kind::Text},
    {"valVMotor", IDC_CS_VMOTOR, Kind::Value}, {"txtIMotor", IDC_CS_IMOTOR_LABEL, Kind::Text},
    {"valIMotor", IDC_CS_IMOTOR, Kind::Value}, {"txtCapacity", IDC_CS_CAPACITY_LABEL, Kind::Text},
    {"valCapacity", IDC_CS_CAPACITY, Kind::Value}, {"txtSetup", IDC_CS_SETUP, Kind::Group},
    {"txtCtrlChannel", IDC_CS_CTRLCHANNEL_LABEL, Kind::Text}, {"cbCtrlChannel", IDC_CS_CTRLCHANNEL, Kind::Combo},
    {"txtIntervalPosAlt", IDC_CS_POSALT_LABEL, Kind::Text}, {"valIntervalPosAlt", IDC_CS_POSALT, Kind::Value},
    {"sldIntervalPosAlt", IDC_CS_POSALT_SLIDER, Kind::Slider}, {"txtIntervalNegAlt", IDC_CS_NEGALT_LABEL, Kind::Text},
    {"valIntervalNegAlt", IDC_CS_NEGALT, Kind::Value}, {"sldIntervalNegAlt", IDC_CS_NEGALT_SLIDER, Kind::Slider},
    {"txtIntervalIntegral", IDC_CS_INTEGRAL_LABEL, Kind::Text},
    {"valIntervalIntegral", IDC_CS_INTEGRAL, Kind::Value},
    {"sldIntervalIntegral", IDC_CS_INTEGRAL_SLIDER, Kind::Slider},
    {"chkIntervalIntegral", IDC_CS_INTEGRAL_OFF, Kind::Check}, {"txtSpeed", IDC_CS_SPEED_LABEL, Kind::Text},
    {"cbSpeed", IDC_CS_SPEED, Kind::Combo}, {"txtVario", IDC_CS_VARIOSEL_LABEL, Kind::Text},
    {"cbVario", IDC_CS_VARIOSEL, Kind::Combo}, {"txtRxAccuAlarm", IDC_CS_RXACCU_LABEL, Kind::Text},
    {"valRxAccuAlarm", IDC_CS_RXACCU, Kind::Value}, {"sldRxAccuAlarm", IDC_CS_RXACCU_SLIDER, Kind::Slider},
    {"txtSinkThreshold", IDC_CS_SINK_LABEL, Kind::Text}, {"valSinkThreshold", IDC_CS_SINK, Kind::Value},
    {"sldSinkThreshold", IDC_CS_SINK_SLIDER, Kind::Slider}, {"txtVarioSound", IDC_CS_VARIOSOUND_LABEL, Kind::Text},
    {"cbVarioSound", IDC_CS_VARIOSOUND, Kind::Combo}, {"txtCurrSensor", IDC_CS_CURRSENSOR_LABEL, Kind::Text},
    {"cbCurrSensor", IDC_CS_CURRSENSOR, Kind::Combo}, {"txtPitotSpeed", IDC_CS_PITOT_LABEL, Kind::Text},
    {"cbPitotSpeed", IDC_CS_PITOT, Kind::Combo}, {"txtTempAlarm", IDC_CS_TEMPALARM_LABEL, Kind::Text},
    {"valTempAlarm", IDC_CS_TEMPALARM, Kind::Value}, {"sldTempAlarm", IDC_CS_TEMPALARM_SLIDER, Kind::Slider},
    {"chkTempAlarm", IDC_CS_TEMPALARM_OFF, Kind::Check}, {"txtMotBattAlarm", IDC_CS_MOTBATT_LABEL, Kind::Text},
    {"valMotBattAlarm", IDC_CS_MOTBATT, Kind::Value}, {"sldMotBattAlarm", IDC_CS_MOTBATT_SLIDER, Kind::Slider},
    {"chkMotBattAlarm", IDC_CS_MOTBATT_OFF, Kind::Check}, {"txtIntegralMode", IDC_CS_INTMODE_LABEL, Kind::Text},
    {"rdIntegralMode1", IDC_CS_INTMODE_ABS, Kind::Radio}, {"rdIntegralMode2", IDC_CS_INTMODE_REL, Kind::Radio},
    {"chkIntegralMode", IDC_CS_INTMODE_COUNT, Kind::Check}, {"edtIntegralMode", IDC_CS_INTMODE_EDIT, Kind::Edit},
    {"txtIntegralMode2", IDC_CS_INTMODE_LABEL2, Kind::Text}, {"txtCurrSensorType", IDC_CS_CURRTYPE_LABEL, Kind::Text},
    {"cbCurrSensorType", IDC_CS_CURRTYPE, Kind::Combo}, {"txtCurrDelay", IDC_CS_CURRDELAY_LABEL, Kind::Text},
    {"valCurrDelay", IDC_CS_CURRDELAY, Kind::Value}, {"sldCurrDelay", IDC_CS_CURRDELAY_SLIDER, Kind::Slider},
    {"txtMotorBattCap", IDC_CS_CAP_LABEL, Kind::Text}, {"valMotorBattCap", IDC_CS_CAP, Kind::Value},
    {"sldMotorBattCap", IDC_CS_CAP_SLIDER, Kind::Slider}, {"chkMotorBattCap", IDC_CS_CAP_RELATIVE, Kind::Check},
    {"txtMotorBattCapAlm", IDC_CS_CAPALM_LABEL, Kind::Text}, {"valMotorBattCapAlm", IDC_CS_CAPALM, Kind::Value},
    {"sldMotorBattCapAlm", IDC_CS_CAPALM_SLIDER, Kind::Slider},
    {"chkMotorBattCapAlm", IDC_CS_CAPALM_OFF, Kind::Check},
    {"txtCurrThreshold", IDC_CS_CURRTHRESHOLD_LABEL, Kind::Text},
    {"valCurrThreshold", IDC_CS_CURRTHRESHOLD, Kind::Value},
    {"sldCurrThreshold", IDC_CS_CURRTHRESHOLD_SLIDER, Kind::Slider},
};
// Adding or dropping a control means updating this count, so the table cannot change by accident.
static_assert(std::size(kControls) == 78);

// Built once on first use and kept for the program's life, so the pointer LoadLayout takes from
// data() stays valid.
const std::vector<LayoutControl>& Items() {
    static const std::vector<LayoutControl> items = LayoutItemsOf(kControls);
    return items;
}

// The status group's caption is ours: the page's list names it by an id the page lacks.
const ID_Match kTexts[] = {
    {IDC_CS_STATUS, 101000}, {IDC_CS_MODE_LABEL, 101010}, {IDC_CS_VARIO_LABEL, 101020},
    {IDC_CS_ALTITUDE_LABEL, 101030}, {IDC_CS_TEMP_LABEL, 101040}, {IDC_CS_AIRSPEED_LABEL, 101050},
    {IDC_CS_VB_LABEL, 101060}, {IDC_CS_VMOTOR_LABEL, 101070}, {IDC_CS_IMOTOR_LABEL, 101080},
    {IDC_CS_CAPACITY_LABEL, 101090}, {IDC_CS_SETUP, 100000}, {IDC_CS_CTRLCHANNEL_LABEL, 100005},
    {IDC_CS_POSALT_LABEL, 100010}, {IDC_CS_NEGALT_LABEL, 100020}, {IDC_CS_INTEGRAL_LABEL, 100030},
    {IDC_CS_INTEGRAL_OFF, 100001}, {IDC_CS_SPEED_LABEL, 100040}, {IDC_CS_VARIOSEL_LABEL, 100050},
    {IDC_CS_RXACCU_LABEL, 100060}, {IDC_CS_SINK_LABEL, 100070}, {IDC_CS_VARIOSOUND_LABEL, 100080},
    {IDC_CS_CURRSENSOR_LABEL, 100090}, {IDC_CS_PITOT_LABEL, 100100}, {IDC_CS_TEMPALARM_LABEL, 100110},
    {IDC_CS_TEMPALARM_OFF, 100001}, {IDC_CS_MOTBATT_LABEL, 100120}, {IDC_CS_MOTBATT_OFF, 100001},
    {IDC_CS_INTMODE_LABEL, 100130}, {IDC_CS_INTMODE_ABS, 100131}, {IDC_CS_INTMODE_REL, 100132},
    {IDC_CS_INTMODE_COUNT, 100133}, {IDC_CS_INTMODE_LABEL2, 100134}, {IDC_CS_CURRTYPE_LABEL, 100140},
    {IDC_CS_CURRDELAY_LABEL, 100150}, {IDC_CS_CAP_LABEL, 100160}, {IDC_CS_CAP_RELATIVE, 100162},
    {IDC_CS_CAPALM_LABEL, 100170}, {IDC_CS_CURRTHRESHOLD_LABEL, 100180}, {IDC_CS_CAPALM_OFF, 100001},
    {0, 0},
};

// The setting controls, enabled only while a receiver is connected.
const int kSettingControls[] = {
    IDC_CS_CTRLCHANNEL, IDC_CS_POSALT, IDC_CS_POSALT_SLIDER, IDC_CS_NEGALT, IDC_CS_NEGALT_SLIDER, IDC_CS_INTEGRAL,
    IDC_CS_INTEGRAL_SLIDER, IDC_CS_INTEGRAL_OFF, IDC_CS_SPEED, IDC_CS_VARIOSEL, IDC_CS_RXACCU, IDC_CS_RXACCU_SLIDER,
    IDC_CS_SINK, IDC_CS_SINK_SLIDER, IDC_CS_VARIOSOUND, IDC_CS_CURRSENSOR, IDC_CS_PITOT, IDC_CS_TEMPALARM,
    IDC_CS_TEMPALARM_SLIDER, IDC_CS_TEMPALARM_OFF, IDC_CS_MOTBATT, IDC_CS_MOTBATT_SLIDER, IDC_CS_MOTBATT_OFF,
    IDC_CS_INTMODE_ABS, IDC_CS_INTMODE_REL, IDC_CS_INTMODE_COUNT, IDC_CS_INTMODE_EDIT, IDC_CS_INTMODE_LABEL2,
    IDC_CS_CURRTYPE, IDC_CS_CURRDELAY, IDC_CS_CURRDELAY_SLIDER, IDC_CS_CAP, IDC_CS_CAP_SLIDER, IDC_CS_CAP_RELATIVE,
    IDC_CS_CAPALM, IDC_CS_CAPALM_SLIDER, IDC_CS_CAPALM_OFF, IDC_CS_CURRTHRESHOLD, IDC_CS_CURRTHRESHOLD_SLIDER,
};
// The count of this list is pinned the same way. UpdateSetupData enables or disables exactly these
// controls with the receiver connection.
static_assert(std::size(kSettingControls) == 39);

// The choice combos: their field of Flags and their phrases.
struct ChoiceDef {
    int id;
    FlagField field;
    int firstPhrase, count;
};
// Entry k of each combo is phrase firstPhrase+k and stands for field value k. For example, the
// vario combo has 4 entries, phrases 100051 to 100054.
const ChoiceDef kChoices[] = {
    {IDC_CS_SPEED, kSpeed, 100041, 5},          {IDC_CS_VARIOSEL, kVario, 100051, 4},
    {IDC_CS_VARIOSOUND, kVarioSound, 100081, 5}, {IDC_CS_CURRSENSOR, kCurrSensor, 100091, 5},
    {IDC_CS_PITOT, kPitotSpeed, 100101, 5},      {IDC_CS_CURRTYPE, kCurrSensorType, 100141, 3},
};

// The check boxes with their bit, and the slider and text that a set bit disables.
struct CheckDef {
    int id;
    FlagField field;
    int slider, text;  // 0 for none
};
// The relative-capacity box has no slider or text, so its bit greys nothing.
const CheckDef kChecks[] = {
    {IDC_CS_INTEGRAL_OFF, kNoIntervalIntegral, IDC_CS_INTEGRAL_SLIDER, IDC_CS_INTEGRAL},
    {IDC_CS_TEMPALARM_OFF, kNoTempAlarm, IDC_CS_TEMPALARM_SLIDER, IDC_CS_TEMPALARM},
    {IDC_CS_MOTBATT_OFF, kNoMotBattAlarm, IDC_CS_MOTBATT_SLIDER, IDC_CS_MOTBATT},
    {IDC_CS_CAP_RELATIVE, kMotorBattCapRelative, 0, 0},
    {IDC_CS_CAPALM_OFF, kNoMotorBattCapAlm, IDC_CS_CAPALM_SLIDER, IDC_CS_CAPALM},
};

}  // namespace

// Every check box and radio button shares one handler, and that handler rereads all of them.
CClimbsenseDialog::CClimbsenseDialog(QWidget* parent) : CTabDialog(IDD, parent) {
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
    for (int id : {IDC_CS_INTEGRAL_OFF, IDC_CS_TEMPALARM_OFF, IDC_CS_MOTBATT_OFF, IDC_CS_INTMODE_ABS, IDC_CS_INTMODE_REL,
                   IDC_CS_INTMODE_COUNT, IDC_CS_CAP_RELATIVE, IDC_CS_CAPALM_OFF})
        OnCommand(uint32_t(id), [this] { OnButtonClicked(); });
}

CClimbsenseDialog::~CClimbsenseDialog() = default;

void CClimbsenseDialog::BuildControls() {
    int y = 4;
    for (const ControlDef& c : kControls) {
        QWidget* w = nullptr;
        switch (c.kind) {
            case Kind::Slider: {
                auto* bar = new TrackBar(Qt::Horizontal);
                // Every step the user makes goes to the devices; the link's hold gathers them.
                bar->SetContinuous(true);
                bar->setTickPosition(QSlider::TicksBelow);
                bar->setTickInterval(1);
                bar->installEventFilter(this);  // its ticks follow its width
                // A committed position goes to OnHScroll, which looks up the slider's index
                // itself.
                bar->SetOnCommit([this, bar](int) { OnHScroll(bar); });
                w = bar;
                break;
            }
            case Kind::Combo: {
                auto* box = new QComboBox;
                // activated fires only on a user choice, so refilling and selecting in
                // UpdateControls does not loop back into OnComboChange.
                connect(box, &QComboBox::activated, this, [this] { OnComboChange(); });
                w = box;
                break;
            }
            case Kind::Edit: {
                auto* edit = new QLineEdit;
                // Through the filter, Enter stores the count and losing focus shows the stored
                // count again.
                edit->installEventFilter(this);
                w = edit;
                break;
            }
            default: w = NewCommonControl(c.kind); break;
        }
        // Every control starts at x 4, 80 by 12, each 2 units below the one before.
        AddControl(c.id, w, 4, y, 80, 12);
        y += 2;
    }
    // Typed pointers are looked up only after all controls exist.
    m_cbCtrlChannel = Item<QComboBox>(IDC_CS_CTRLCHANNEL);
    m_sldIntervalPosAlt = Item<TrackBar>(IDC_CS_POSALT_SLIDER);
    m_sldIntervalNegAlt = Item<TrackBar>(IDC_CS_NEGALT_SLIDER);
    m_sldIntervalIntegral = Item<TrackBar>(IDC_CS_INTEGRAL_SLIDER);
    m_cbSpeed = Item<QComboBox>(IDC_CS_SPEED);
    m_cbVario = Item<QComboBox>(IDC_CS_VARIOSEL);
    m_sldRxAccuAlarm = Item<TrackBar>(IDC_CS_RXACCU_SLIDER);
    m_sldSinkThreshold = Item<TrackBar>(IDC_CS_SINK_SLIDER);
    m_cbVarioSound = Item<QComboBox>(IDC_CS_VARIOSOUND);
    m_cbCurrSensor = Item<QComboBox>(IDC_CS_CURRSENSOR);
    m_cbPitotSpeed = Item<QComboBox>(IDC_CS_PITOT);
    m_sldTempAlarm = Item<TrackBar>(IDC_CS_TEMPALARM_SLIDER);
    m_sldMotBattAlarm = Item<TrackBar>(IDC_CS_MOTBATT_SLIDER);
    m_cbCurrSensorType = Item<QComboBox>(IDC_CS_CURRTYPE);
    m_sldCurrDelay = Item<TrackBar>(IDC_CS_CURRDELAY_SLIDER);
    m_sldMotorBattCap = Item<TrackBar>(IDC_CS_CAP_SLIDER);
    m_sldMotorBattCapAlm = Item<TrackBar>(IDC_CS_CAPALM_SLIDER);
    m_sldCurrThreshold = Item<TrackBar>(IDC_CS_CURRTHRESHOLD_SLIDER);
}

bool CClimbsenseDialog::OnInitDialog() {
    for (int i = 0; i < kClimbsenseSliders; ++i) {
        const ClimbsenseSliderDef& def = ClimbsenseSlider(i);
        // Ranges come from the slider definitions. Ticks are fitted after the range is set,
        // because the interval depends on it.
        Item<TrackBar>(def.slider)->setRange(def.min, def.max);
        FitTicks(Item<TrackBar>(def.slider));
    }
    return true;
}

void CClimbsenseDialog::FitTicks(TrackBar* bar) {
    // A tick at every position would run together into a grey bar on the long ranges (445
    // positions of the motor-battery alarm): as many as stay apart over the handle's travel.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.tickPosition = bar->tickPosition();
    // The handle's travel in pixels for this style and range.
    const int span = bar->style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, bar);
    bar->setTickInterval(ReadableTickInterval(bar->maximum() - bar->minimum(), span));
}

void CClimbsenseDialog::LoadLayout() { ReplaceLayout("ClimbsenseCfg", Items().data()); }

// UpdateControls follows because the combo entries are phrases in the current language.
void CClimbsenseDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, kTexts);
    UpdateControls();
}

void CClimbsenseDialog::UpdateControls() {
    CVorlantaApp& app = TheApp();
    // The controls are drawn from a copy of the receiver record taken here.
    const ClimbsenseConfigRecord config = app.m_RxSetupData.ClimbsenseConfig;
    const bool connected = app.m_bRxConnected != 0;
    FillChannelCombo(m_cbCtrlChannel, config.CtrlChannel, true);

    for (int i = 0; i < kClimbsenseSliders; ++i) {
        const ClimbsenseSliderDef& def = ClimbsenseSlider(i);
        // Each slider's text is its value formatted with the slider's phrase, and its position is
        // derived from the same record.
        SetDlgItemText(def.text, ClimbsenseValueText(config, i, app.Phrase(def.phrase)));
        Item<TrackBar>(def.slider)->setValue(ClimbsenseSliderPosition(config, i));
    }
    for (const ChoiceDef& choice : kChoices) {
        auto* box = Item<QComboBox>(choice.id);
        // The entries are rebuilt on every update, and item data k is the field value.
        box->clear();
        const uint32_t value = GetFlagField(config.Flags, choice.field);
        for (int k = 0; k < choice.count; ++k) app.AddComboPhrase(box, choice.firstPhrase + k, uintptr_t(k), false);
        // A value none of the entries has shows no selection.
        box->setCurrentIndex(value < uint32_t(choice.count) ? int(value) : -1);
    }
    // Without a receiver the setting controls stay disabled, whatever their bits say.
    for (const CheckDef& check : kChecks) {
        // A set "off" bit greys its slider and value text. Without a receiver both stay grey in
        // any case.
        const bool set = GetFlagField(config.Flags, check.field) != 0;
        CheckDlgButton(check.id, set);
        if (check.slider) {
            EnableDlgItem(check.slider, connected && !set);
            EnableDlgItem(check.text, connected && !set);
        }
    }
    // The relative bit decides which of the two radio buttons is checked.
    const bool relative = GetFlagField(config.Flags, kIntegralModeRelative) != 0;
    CheckDlgButton(IDC_CS_INTMODE_ABS, !relative);
    CheckDlgButton(IDC_CS_INTMODE_REL, relative);
    CheckDlgButton(IDC_CS_INTMODE_COUNT, config.IntegralModeCount != 0);
    ShowIntegralCount();
    // The count edit is usable only while a receiver is connected and a count is set.
    EnableDlgItem(IDC_CS_INTMODE_EDIT, connected && config.IntegralModeCount != 0);
}

void CClimbsenseDialog::ShowIntegralCount() {
    const uint8_t count = TheApp().m_RxSetupData.ClimbsenseConfig.IntegralModeCount;
    // A count of 0 shows an empty edit.
    SetDlgItemText(IDC_CS_INTMODE_EDIT, count ? Format("%d", int(count)) : "");
}

void CClimbsenseDialog::OnHScroll(TrackBar* bar) {
    ClimbsenseConfigRecord& config = TheApp().m_RxSetupData.ClimbsenseConfig;
    for (int i = 0; i < kClimbsenseSliders; ++i)
        if (GetDlgItem(ClimbsenseSlider(i).slider) == bar) SetClimbsenseSliderPosition(config, i, bar->value());
    CommitClimbsenseConfig();
}

void CClimbsenseDialog::OnButtonClicked() {
    ClimbsenseConfigRecord& config = TheApp().m_RxSetupData.ClimbsenseConfig;
    uint32_t flags = config.Flags;
    // Every box's bit is taken from its current state, not only the bit of the box that was
    // clicked.
    for (const CheckDef& check : kChecks) flags = SetFlagField(flags, check.field, IsDlgButtonChecked(check.id) ? 1 : 0);
    if (IsDlgButtonChecked(IDC_CS_INTMODE_REL)) flags = SetFlagField(flags, kIntegralModeRelative, 1);
    if (IsDlgButtonChecked(IDC_CS_INTMODE_ABS)) flags = SetFlagField(flags, kIntegralModeRelative, 0);
    config.Flags = flags;
    // The count follows the count box: IntegralCountAfterTick gets the old count and whether the
    // box is checked.
    config.IntegralModeCount = IntegralCountAfterTick(config.IntegralModeCount, IsDlgButtonChecked(IDC_CS_INTMODE_COUNT));
    CommitClimbsenseConfig();
}

void CClimbsenseDialog::OnComboChange() {
    CVorlantaApp& app = TheApp();
    ClimbsenseConfigRecord& config = app.m_RxSetupData.ClimbsenseConfig;
    // A combo without a selection leaves its field as it is.
    config.CtrlChannel = static_cast<uint8_t>(CVorlantaApp::GetComboSelData(m_cbCtrlChannel, config.CtrlChannel));
    uint32_t flags = config.Flags;
    // All choice fields are read again, each falling back to its current value when its combo has
    // no selection.
    for (const ChoiceDef& choice : kChoices)
        flags = SetFlagField(flags, choice.field,
                             uint32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(choice.id),
                                                                    GetFlagField(flags, choice.field))));
    config.Flags = flags;
    CommitClimbsenseConfig();
    // The sensor page's list is refilled after the change.
    if (app.m_pMainDlg) app.m_pMainDlg->m_SensorPage.FillSensorList();
}

void CClimbsenseDialog::OnIntegralCountEntered() {
    CVorlantaApp& app = TheApp();
    uint8_t count = app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount;
    bool limited = false;
    // What IntegralCountFromText leaves in count is stored as the record's count, whether the text
    // was accepted, limited or refused.
    const TypedNumber read = IntegralCountFromText(GetDlgItemText(IDC_CS_INTMODE_EDIT), count, &limited);
    // A limited number reports the count it was limited to. Otherwise the read result goes to
    // TellTypedNumberRefused.
    if (limited) app.TellTypedNumberLimited(count);
    else app.TellTypedNumberRefused(read);
    app.m_RxSetupData.ClimbsenseConfig.IntegralModeCount = count;
    CommitClimbsenseConfig();
}

bool CClimbsenseDialog::eventFilter(QObject* watched, QEvent* event) {
    // Every TrackBar has this filter installed, so each resize refits its ticks.
    if (event->type() == QEvent::Resize)
        if (auto* bar = dynamic_cast<TrackBar*>(watched)) FitTicks(bar);
    // Enter in the count's edit stores the count; the dialog never sees the key.
    if (watched == GetDlgItem(IDC_CS_INTMODE_EDIT) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnIntegralCountEntered();
            return true;
        }
    }
    // A count left for another control without Enter is dropped: the edit shows the stored
    // one again. Another window or a popup taking the focus leaves the typing as it is.
    if (watched == GetDlgItem(IDC_CS_INTMODE_EDIT) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ShowIntegralCount();
    }
    return CTabDialog::eventFilter(watched, event);
}

void CClimbsenseDialog::CommitClimbsenseConfig() {
    CVorlantaApp& app = TheApp();
    // The page edits the receiver record; the transmitter's copy follows it before either change
    // notice goes out.
    std::memcpy(&app.m_TxSetupData.ClimbsenseConfig, &app.m_RxSetupData.ClimbsenseConfig,
                sizeof(ClimbsenseConfigRecord));
    // The page is redrawn from the committed record before the notices go out.
    UpdateControls();
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
}

void CClimbsenseDialog::UpdateSetupData() {
    CVorlantaApp& app = TheApp();
    const bool connected = app.m_bRxConnected != 0;
    // All 39 setting controls follow the receiver connection.
    for (int id : kSettingControls) EnableDlgItem(id, connected);
    if (connected) {
        // On connection the transmitter record takes the receiver's configuration, and the
        // controls are set to show it.
        std::memcpy(&app.m_TxSetupData.ClimbsenseConfig, &app.m_RxSetupData.ClimbsenseConfig,
                    sizeof(ClimbsenseConfigRecord));
        app.OnTxSetupChanged();
        UpdateControls();
    }
    ForgetLiveTexts();
    // The file menu's state is refreshed after every setup change.
    if (app.m_pMainDlg) app.m_pMainDlg->UpdateFileMenu();
}

intptr_t CClimbsenseDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    // A hidden page skips the work, and nothing here needs to catch up later.
    if (!LiveValuesShown()) return 0;
    CVorlantaApp& app = TheApp();
    for (int i = 0; i < kClimbsenseLiveRows; ++i) {
        const ClimbsenseLiveDef& def = ClimbsenseLive(i);
        const MeasValueRow* row = app.Row(def.measId);
        // A row needs storage and a present value. Otherwise its last text stays and only its
        // label and value are greyed.
        const bool present = row->Value && row->Present;
        if (present) {
            // The mode row shows a phrase for the mode number; every other row formats its number
            // with its own phrase.
            const double number = ClimbsenseLiveNumber(def.conv, row->Value);
            SetDlgItemText(def.value, def.conv == LiveConv::Mode
                                          ? ClimbsenseModeText(int(number), [&](int id) { return app.Phrase(id); })
                                          : Format(app.Phrase(def.phrase), number));
        }
        EnableDlgItem(def.value, present);
        EnableDlgItem(def.label, present);
    }
    ForgetLiveTexts();
    return 0;
}

// While no receiver is connected its last values stay greyed; once one is, a readout that
// none of its values has reached is empty, whatever the receiver before left in it.
void CClimbsenseDialog::ForgetLiveTexts() {
    const CVorlantaApp& app = TheApp();
    if (!app.m_bRxConnected) return;
    // Only rows whose Received flag is clear are emptied, so a value already shown from this
    // connection stays.
    for (int i = 0; i < kClimbsenseLiveRows; ++i)
        if (!app.Row(ClimbsenseLive(i).measId)->Received) SetDlgItemText(ClimbsenseLive(i).value, "");
}
