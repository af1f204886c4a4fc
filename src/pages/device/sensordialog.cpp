/*
 * Runs the sensor tab: a combo for the Climbsense control channel and a list control of fixed rows
 * whose cells are checkboxes, combos, editable numbers and limits, all taken from the receiver
 * setup image's sensor record. UpdateLanguageData builds the columns and the translated choice
 * lists, and FillSensorList can show rows only after that has run. FillSensorList rebuilds every
 * cell from the image each time it is called. Each cell handler writes into the receiver image
 * through the sensorpages helpers; CommitSensorConfig then copies the whole record to the
 * transmitter image, refills the list and notifies both images' listeners. Column widths the user
 * drags are saved in the profile and restored on the next translation.
 */
#include "pages/device/sensordialog.h"

#include <QComboBox>
#include <QLabel>

#include <cstring>

#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "pages/device/sensorpages.h"
#include "platform/format.h"
#include "platform/gui/xlistctrl.h"
#include "platform/messages.h"
#include "platform/profile.h"

namespace {

// Layout names mapped to control ids for ReplaceLayout("Sensor", ...); the entry with an empty
// name and id 0 ends the table.
const LayoutControl Items[] = {
    {"txtCtrlChannel", IDC_SENSOR_CTRLCHANNEL_LABEL},
    {"cbCtrlChannel", IDC_SENSOR_CTRLCHANNEL},
    {"lstSensor", IDC_SENSOR_LIST},
    {"", 0},
};

// Used for cell text and for the header while a receiver is connected; kGrayText grays the header
// while none is.
constexpr uint32_t kWindowText = 0x00000000;
constexpr uint32_t kGrayText = 0x00808080;
constexpr int kComboRows = 8;
// Profile key under "Setup" holding the column widths as 32-bit values, written by
// OnHeaderEndTrack and read back in UpdateLanguageData.
const char* const kHeaderKey = "SensorListHeaderDetails";

}  // namespace

void FillChannelCombo(QComboBox* box, int selected, bool noneIfMissing) {
    CVorlantaApp& app = TheApp();
    box->clear();
    // Without the main dialog, the names fall back to the numbers 1 to 16.
    for (int ch = 0; ch < 16; ++ch) {
        const std::string name = app.m_pMainDlg ? app.m_pMainDlg->m_ServoMatrixPage.GetChannelName(ch, true, true)
                                                : Format("%d", ch + 1);
        CVorlantaApp::AddComboItem(box, name, uintptr_t(ch), ch == selected);
    }
    // A selected value outside 0..15 matches no entry, so the box is set explicitly: to no
    // selection when noneIfMissing, else to the first channel.
    if (box->currentIndex() < 0 || selected < 0 || selected >= 16) box->setCurrentIndex(noneIfMissing ? -1 : 0);
}

CSensorDialog::CSensorDialog(QWidget* parent) : CTabDialog(IDD, parent) {
    // The receiver's live values need nothing on this page, so the handler answers 0.
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
}

CSensorDialog::~CSensorDialog() = default;

void CSensorDialog::BuildControls() {
    AddControl(IDC_SENSOR_CTRLCHANNEL_LABEL, new QLabel, 4, 6, 80, 10);
    m_CtrlChannel = AddControl(IDC_SENSOR_CTRLCHANNEL, new QComboBox, 90, 4, 120, 100);
    m_SensorList = AddControl(IDC_SENSOR_LIST, new CXListCtrl, 4, 22, 400, 120);
    // Only the user's choice: a refill by the program selects without a notification.
    connect(m_CtrlChannel, &QComboBox::activated, this, [this] { OnCtrlChannelChange(); });
    // Row and column reach the handlers as the list reports them; each handler returns early on a
    // negative column.
    m_SensorList->SetOnCheckboxClicked([this](int r, int c) { OnCheckboxClicked(uintptr_t(r), c); });
    m_SensorList->SetOnComboSelection([this](int r, int c) { OnComboSelection(uintptr_t(r), c); });
    m_SensorList->SetOnEditEnd([this](int r, int c) { OnEditEnd(uintptr_t(r), c); });
    m_SensorList->SetOnHeaderEndTrack([this] { OnHeaderEndTrack(); });
}

bool CSensorDialog::OnInitDialog() {
    m_SensorList->setShowGrid(true);
    m_SensorList->setSelectionBehavior(QAbstractItemView::SelectRows);
    return true;
}

void CSensorDialog::LoadLayout() { ReplaceLayout("Sensor", Items); }

// Row 5 has its combo in column 2 and rows 0..3 in column 1, matching the row table's Combo cells.
// Any other cell gets a static empty list, so the returned reference outlives the call.
const std::vector<std::string>& CSensorDialog::Choices(int row, int column) const {
    static const std::vector<std::string> none;
    if (row == 5 && column == 2) return m_Row5Choices;
    if (column != 1) return none;
    switch (row) {
        case 0: return m_Row0Choices;
        case 1: return m_Row1Choices;
        case 2: return m_Row2Choices;
        case 3: return m_Row3Choices;
        default: return none;
    }
}

void CSensorDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    SetDlgItemText(IDC_SENSOR_CTRLCHANNEL_LABEL, app.Phrase(kSensorCtrlChannelPhrase));
    while (m_SensorList->GetColumnCount() > 0) m_SensorList->DeleteColumn(0);
    std::vector<uint8_t> stored;
    // A failed read leaves no stored widths, so SensorHeaderWidths falls back to defaults.
    if (!AppProfile().GetProfileBinary("Setup", kHeaderKey, stored)) stored.clear();
    std::array<int, kSensorColumns> headings{};
    for (int c = 0; c < kSensorColumns; ++c) {
        m_SensorList->InsertColumn(c, app.Phrase(kSensorFirstHeadingPhrase + c), CXListCtrl::AlignLeft, 0);
        headings[c] = m_SensorList->ColumnTextWidth(c);  // the heading alone: no cells yet
    }
    // Stored widths are used only when there is one per column; otherwise each default widens to
    // at least its heading.
    const auto widths = SensorHeaderWidths(stored, headings);
    for (int c = 0; c < kSensorColumns; ++c) m_SensorList->SetColumnWidth(c, widths[c]);
    // Column-1 choices come from one phrase per row, split at semicolons. They must be refreshed
    // before FillSensorList, because the combos and OnComboSelection compare against these exact
    // texts.
    m_Row0Choices = SplitChoices(app.Phrase(SensorRow(0).column1Phrase));
    m_Row1Choices = SplitChoices(app.Phrase(SensorRow(1).column1Phrase));
    m_Row2Choices = SplitChoices(app.Phrase(SensorRow(2).column1Phrase));
    m_Row3Choices = SplitChoices(app.Phrase(SensorRow(3).column1Phrase));
    m_Row5Choices = {app.Phrase(111052), app.Phrase(111053)};
    FillSensorList();
}

void CSensorDialog::FillSensorList() {
    CVorlantaApp& app = TheApp();
    const SensorConfigRecord config = app.m_RxSetupData.SensorConfig;
    // The channel combo is refilled too, falling back to the first channel when the stored one is
    // out of range.
    FillChannelCombo(m_CtrlChannel, app.m_RxSetupData.ClimbsenseConfig.CtrlChannel, false);

    // The current row is remembered and selected again after the rebuild, so a commit does not
    // lose the user's place.
    const int selected = m_SensorList->GetCurSel();
    m_SensorList->DeleteAllItems();
    if (m_SensorList->GetColumnCount() < kSensorColumns) return;  // before the first translation
    // The first color marks cells that cannot be edited, the second marks unused cells.
    const uint32_t noEdit = app.m_SensorsColors[0], notUsed = app.m_SensorsColors[1];
    for (int r = 0; r < kSensorRows; ++r) {
        const SensorRowDef& def = SensorRow(r);
        m_SensorList->InsertItem(r, app.Phrase(def.namePhrase));
        m_SensorList->SetItemData(r, uint32_t(r));
        m_SensorList->SetItemColors(r, 0, kWindowText, noEdit);
        for (int c = 1; c < kSensorColumns; ++c) {
            switch (SensorCellKind(r, c)) {
                case SensorCell::Combo:
                    m_SensorList->SetComboBox(r, c, Choices(r, c), kComboRows, GetSensorChoice(config, r, c));
                    break;
                case SensorCell::Text:
                    m_SensorList->SetItemText(r, c, app.Phrase(def.column1Phrase));
                    m_SensorList->SetItemColors(r, c, kWindowText, noEdit);
                    break;
                case SensorCell::Check:
                    // A checkbox shows one bit of Flags. For example, row 1 column 2 uses bit 6
                    // and shows checked when Flags & 0x40.
                    m_SensorList->SetCheckbox(r, c, (config.Flags >> SensorCheckBit(r, c)) & 1);
                    break;
                case SensorCell::Number: {
                    int number = 0;
                    GetSensorNumber(config, r, number);
                    m_SensorList->SetEdit(r, c);
                    m_SensorList->SetItemText(r, c, Format("%d", number));
                    break;
                }
                case SensorCell::Limit: {
                    uint16_t raw = 0;
                    GetSensorLimit(config, r, c, raw);
                    m_SensorList->SetEdit(r, c);
                    // Limits are stored raw and shown scaled by the row's unit, e.g. raw 256 at
                    // factor 0.1 shows 26.
                    m_SensorList->SetItemText(r, c, SensorLimitText(config, r, raw));
                    break;
                }
                case SensorCell::Name:
                case SensorCell::Inactive:
                    m_SensorList->SetItemColors(r, c, kWindowText, notUsed);
                    break;
            }
        }
    }
    if (selected >= 0) m_SensorList->SetCurSel(selected);
    m_SensorList->viewport()->update();
}

intptr_t CSensorDialog::OnCheckboxClicked(uintptr_t row, intptr_t column) {
    if (column < 0) return 0;
    SensorConfigRecord& config = TheApp().m_RxSetupData.SensorConfig;
    // The result is -1 for a cell that is not a checkbox, which leaves Flags alone; the commit
    // still runs and redraws the list.
    const int bit = SensorCheckBit(int(row), int(column));
    if (bit >= 0) {
        const uint32_t mask = 1u << bit;
        const bool checked = m_SensorList->GetCheckbox(int(row), int(column)) == 1;
        config.Flags = checked ? (config.Flags | mask) : (config.Flags & ~mask);
    }
    CommitSensorConfig();
    return 0;
}

intptr_t CSensorDialog::OnComboSelection(uintptr_t row, intptr_t column) {
    if (column < 0) return 0;
    SensorConfigRecord& config = TheApp().m_RxSetupData.SensorConfig;
    const std::vector<std::string>& choices = Choices(int(row), int(column));
    const std::string text = m_SensorList->GetItemText(int(row), int(column));
    // The chosen text is matched back to its index in the same list the combo was filled from. A
    // text that matches none changes nothing, and the refill then shows the stored choice again.
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == text) {
            SetSensorChoice(config, int(row), int(column), int(i));
            break;
        }
    }
    CommitSensorConfig();
    return 0;
}

intptr_t CSensorDialog::OnEditEnd(uintptr_t row, intptr_t column) {
    if (column < 0) return 0;
    // An edit that ends because the user clicked elsewhere is dropped: the cell shows the
    // stored value again.
    if (!m_SensorList->HasFocus()) {
        FillSensorList();
        return 0;
    }
    SensorConfigRecord& config = TheApp().m_RxSetupData.SensorConfig;
    const std::string text = m_SensorList->GetItemText(int(row), int(column));
    // Taken is the default, so a column other than 3, 5 or 7 reports nothing refused.
    TypedNumber read = TypedNumber::Taken;
    bool limited = false;
    if (column == 3)
        SetSensorNumberText(config, int(row), text, &read, &limited);
    else if (column == 5 || column == 7)
        SetSensorLimitText(config, int(row), int(column), text, &read);
    // Only the number path sets limited, and then the stored value is the clamped 10. Otherwise
    // the read result is reported, e.g. OutOfRange for "300" in column 3.
    if (int number = 0; limited && GetSensorNumber(config, int(row), number)) TheApp().TellTypedNumberLimited(number);
    else TheApp().TellTypedNumberRefused(read);
    // The refill shows what was actually stored, replacing refused or clamped text.
    CommitSensorConfig();
    return 0;
}

void CSensorDialog::CommitSensorConfig() {
    CVorlantaApp& app = TheApp();
    // The whole sensor record is copied so that the transmitter image matches the receiver's after
    // every edit. The list is refilled before the change notifications go out.
    std::memcpy(&app.m_TxSetupData.SensorConfig, &app.m_RxSetupData.SensorConfig, sizeof(SensorConfigRecord));
    FillSensorList();
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
}

void CSensorDialog::OnCtrlChannelChange() {
    CVorlantaApp& app = TheApp();
    app.m_RxSetupData.ClimbsenseConfig.CtrlChannel = static_cast<uint8_t>(
        CVorlantaApp::GetComboSelData(m_CtrlChannel, app.m_RxSetupData.ClimbsenseConfig.CtrlChannel));
    std::memcpy(&app.m_TxSetupData.ClimbsenseConfig, &app.m_RxSetupData.ClimbsenseConfig,
                sizeof(ClimbsenseConfigRecord));
    FillSensorList();
    app.OnRxSetupChanged();
    app.OnTxSetupChanged();
    // The Climbsense page shows the same control channel and must redraw it.
    if (app.m_pMainDlg) app.m_pMainDlg->m_ClimbsensePage.UpdateControls();
}

void CSensorDialog::UpdateSetupData() {
    CVorlantaApp& app = TheApp();
    const bool connected = app.m_bRxConnected != 0;
    EnableDlgItem(IDC_SENSOR_CTRLCHANNEL, connected);
    EnableDlgItem(IDC_SENSOR_LIST, connected);
    m_SensorList->SetHeaderTextColor(connected ? kWindowText : kGrayText);
    // The receiver's record is mirrored into the transmitter image and shown only while connected.
    // When disconnected, the list keeps its old content and is disabled.
    if (connected) {
        std::memcpy(&app.m_TxSetupData.SensorConfig, &app.m_RxSetupData.SensorConfig, sizeof(SensorConfigRecord));
        FillSensorList();
        app.OnTxSetupChanged();
    }
    if (app.m_pMainDlg) app.m_pMainDlg->UpdateFileMenu();
}

void CSensorDialog::OnHeaderEndTrack() {
    std::vector<uint32_t> widths;
    // The widths are written raw, one uint32_t per column. SensorHeaderWidths takes them only when
    // their count equals kSensorColumns.
    for (int c = 0; c < m_SensorList->GetColumnCount(); ++c) widths.push_back(uint32_t(m_SensorList->GetColumnWidth(c)));
    AppProfile().WriteProfileBinary("Setup", kHeaderKey, widths.data(), widths.size() * sizeof(uint32_t));
}
