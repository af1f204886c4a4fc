/*
 * The MUX board page. It shows one of MUX_BOARD_COUNT boards per tab: hardware info, a sensor list
 * and a digital-output list built from m_Model, and in-place edits of the name and RPM divider.
 * UpdateSetupData copies the link's record of the shown board into m_Board and m_BoardBase, and
 * FillBoardView renders m_Board. Edits change m_Board through the model or directly, and
 * ApplyToBoard sends the setup block against m_BoardBase. Link status notices refresh the tabs and
 * view. They are held while a save runs (m_bStatusHeld) or while a list editor is open
 * (m_bReadWaiting). Measured values arriving asynchronously are stored in the app and announced to
 * every page. Column widths persist in the profile.
 */
#include "pages/device/muxboarddialog.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <array>
#include <cstring>

#include "app/askdevice.h"
#include "app/lang.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/asyncnotice.h"
#include "link/usbids.h"
#include "pages/device/muxfile.h"
#include "platform/clock.h"
#include "platform/dialogtypes.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawing.h"
#include "platform/gui/inplaceedit.h"
#include "platform/gui/notifylabel.h"
#include "platform/gui/tabctrl.h"
#include "platform/gui/waitcursor.h"
#include "platform/gui/xlistctrl.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/saveguard.h"
#include "setup/measvalues.h"
#include "setup/setupdata.h"

namespace {

// The notice that a question ended: another board took the place of the one it asked about.
constexpr int kAnotherBoardPhrase = 50060;
// Nothing was done for "%s": the MUX board is not connected.
constexpr int kBoardGonePhrase = 56202;

// Layout names paired with control ids for ReplaceLayout in LoadLayout; the {"", 0} entry ends the
// table.
const LayoutControl Items[] = {
    {"txtSysInfo", IDC_MUX_SYSINFO},       {"txtDevType", IDC_MUX_TYPE_LABEL},
    {"valDevType", IDC_MUX_TYPE},          {"txtDevName", IDC_MUX_NAME_LABEL},
    {"valDevName", IDC_MUX_NAME},          {"txtSerial", IDC_MUX_SERIAL_LABEL},
    {"valSerial", IDC_MUX_SERIAL},         {"txtFWVersion", IDC_MUX_FW_LABEL},
    {"valFWVersion", IDC_MUX_FW},          {"txtDigitalOut", IDC_MUX_DIGITAL_LABEL},
    {"lstDigitalOut", IDC_MUX_DIGITAL_LIST}, {"txtConfiguration", IDC_MUX_CONFIG},
    {"btnRstreDefaults", IDC_MUX_DEFAULTS}, {"btnUpdate", IDC_MUX_UPDATE},
    {"btnLoad", IDC_MUX_LOAD},             {"btnSave", IDC_MUX_SAVE},
    {"lstSensor", IDC_MUX_SENSOR_LIST},    {"txtRPMDivide", IDC_MUX_RPM_LABEL},
    {"valRPMDivide", IDC_MUX_RPM},         {"", 0},
};

// Control ids paired with phrase numbers for TranslateDialog; the {0, 0} entry ends the table.
const ID_Match kTexts[] = {
    {IDC_MUX_SYSINFO, 130020}, {IDC_MUX_TYPE_LABEL, 130021}, {IDC_MUX_SERIAL_LABEL, 130022},
    {IDC_MUX_FW_LABEL, 130023}, {IDC_MUX_NAME_LABEL, 130024}, {IDC_MUX_CONFIG, 130030},
    {IDC_MUX_RPM_LABEL, 130050}, {IDC_MUX_DEFAULTS, 130060}, {IDC_MUX_UPDATE, 130070},
    {IDC_MUX_LOAD, 130080},    {IDC_MUX_SAVE, 130081},        {IDC_MUX_DIGITAL_LABEL, 130109},
    {0, 0},
};

// Enabled only while the shown board is ready; the edits also wait for its setup to be read.
constexpr int kBoardControls[] = {IDC_MUX_TYPE, IDC_MUX_SERIAL, IDC_MUX_FW, IDC_MUX_RPM_LABEL, IDC_MUX_DEFAULTS,
                                  IDC_MUX_UPDATE};
constexpr int kEditControls[] = {IDC_MUX_NAME, IDC_MUX_SENSOR_LIST, IDC_MUX_DIGITAL_LIST, IDC_MUX_RPM};
// A board of this type has no digital outputs and no RPM divider.
constexpr uint16_t kCellMonitorType = 0x3014;

// A list column's heading phrase and alignment; UpdateLanguageData inserts the columns from these
// in order.
struct Column {
    int phrase;
    int align;
};
// The last sensor column is the live value: ShowLiveValues writes column 4, and SetSensorWidths
// treats kMuxSensorColumns - 1 as the live column.
constexpr Column kSensorColumnDefs[kMuxSensorColumns] = {
    {130031, CXListCtrl::AlignLeft}, {130032, CXListCtrl::AlignLeft}, {130033, CXListCtrl::AlignLeft},
    {130034, CXListCtrl::AlignRight}, {130035, CXListCtrl::AlignRight}};
constexpr Column kDigitalColumnDefs[kMuxDigitalColumns] = {
    {130036, CXListCtrl::AlignLeft}, {130037, CXListCtrl::AlignLeft}, {130038, CXListCtrl::AlignLeft},
    {130039, CXListCtrl::AlignRight}, {130040, CXListCtrl::AlignRight}};
// Number of visible rows given to every combo box that ShowLists opens in a list cell.
constexpr int kComboRows = 12;
// Shown in the status notice with the board's number (b + 1) when a board goes away while a write
// to it is still pending.
constexpr int kPhraseEditsNotWritten = 130062;
// Formatted with the board's number (m_nBoard + 1) when a file is chosen but the board no longer
// takes edits.
constexpr int kPhraseNotLoaded = 130084;

// Profile entries under "Setup" holding the lists' column details; OnHeaderEndTrack writes them
// and StoredWidths reads them.
const char* const kSensorWidthsKey = "MUXListHeaderDetails";
const char* const kDigitalWidthsKey = "MUXListDigitalOutHeaderDetails";

// The bytes stored under key, or an empty vector when the profile has none; the clear drops
// anything a failed read left behind.
std::vector<uint8_t> StoredWidths(const char* key) {
    std::vector<uint8_t> stored;
    if (!AppProfile().GetProfileBinary("Setup", key, stored)) stored.clear();
    return stored;
}

}  // namespace

// Draws the 16×16 tab icon of a board's status: a red no-entry sign when absent, a green dot when
// ready, an hourglass while reading, and a disk for every other status value.
QIcon MuxStatusIcon(uint32_t status) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (status) {
    case BOARD_ABSENT:  // no entry
        p.setPen(QPen(QColor(128, 0, 0), 1));
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.fillRect(QRectF(4, 6.5, 8, 3), Qt::white);
        break;
    case BOARD_READY:
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(40, 180, 40));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    case BOARD_READING: {  // hourglass
        p.setPen(QPen(QColor(60, 40, 0), 1));
        p.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
        p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
        QPainterPath glass;
        glass.moveTo(4, 2);
        glass.lineTo(12, 2);
        glass.lineTo(8.5, 8);
        glass.lineTo(12, 14);
        glass.lineTo(4, 14);
        glass.lineTo(7.5, 8);
        glass.closeSubpath();
        p.setBrush(QColor(250, 235, 170));
        p.drawPath(glass);
        p.setBrush(QColor(200, 150, 40));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(5, 13.5), QPointF(11, 13.5), QPointF(8, 10)}));
        break;
    }
    default: {  // a disk
        p.setPen(QPen(QColor(0, 0, 80), 1));
        p.setBrush(QColor(40, 70, 170));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.fillRect(QRectF(4, 2, 8, 5), QColor(220, 220, 220));
        p.fillRect(QRectF(4, 10, 8, 4.5), Qt::white);
        break;
    }
    }
    return QIcon(pixmap);
}

// The model is given the app and a phrase lookup. Link notices (status, async data, values
// updated) and the four buttons are routed to their handlers here, before any control exists.
CMUXBoardDialog::CMUXBoardDialog(QWidget* parent)
    : CTabDialog(IDD, parent),
      m_Model(TheApp(), [](int id) { return TheApp().Phrase(id); }),
      m_pAsyncRecord(std::make_unique<T_AsyncDataCollector>()) {
    OnMessage(WM_COMM_STATE, [this](uintptr_t w, intptr_t l) { return OnBoardStatus(w, l); });
    OnMessage(WM_ASYNC_DATA, [this](uintptr_t w, intptr_t l) { return OnAsyncDataArrived(w, l); });
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
    OnCommand(IDC_MUX_DEFAULTS, [this] { OnRestoreDefaults(); });
    OnCommand(IDC_MUX_UPDATE, [this] { OnUpdate(); });
    OnCommand(IDC_MUX_LOAD, [this] { OnLoad(); });
    OnCommand(IDC_MUX_SAVE, [this] { OnSave(); });
}

// The link's notify window is cleared first, so the link stops addressing this page while its
// members are being torn down. Then both in-place editors are deleted.
CMUXBoardDialog::~CMUXBoardDialog() {
    m_Comm.SetNotifyWindow(nullptr);
    delete m_pEdit;
    delete m_pEdit2;
}

// Every control is created with a 10×10 placeholder geometry. The layout places them later, and
// OnSize sets the tabs. Both lists share the same combo, edit and header handlers; each handler is
// told which list fired.
void CMUXBoardDialog::BuildControls() {
    m_Tabs = AddControl(IDC_MUX_TABS, new CTabCtrl, 0, 0, 10, 10);
    m_Tabs->SetOnSelChange([this] { OnTabSelChange(); });
    for (int id : {int(IDC_MUX_SYSINFO), int(IDC_MUX_CONFIG)}) AddControl(id, new QGroupBox, 0, 0, 10, 10);
    for (int id : {int(IDC_MUX_TYPE_LABEL), int(IDC_MUX_NAME_LABEL), int(IDC_MUX_SERIAL_LABEL), int(IDC_MUX_FW_LABEL),
                   int(IDC_MUX_DIGITAL_LABEL), int(IDC_MUX_RPM_LABEL)})
        AddControl(id, new QLabel, 0, 0, 10, 10);
    for (int id : {int(IDC_MUX_TYPE), int(IDC_MUX_SERIAL), int(IDC_MUX_FW)}) {
        auto* value = AddControl(id, new QLabel, 0, 0, 10, 10);
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    for (int id : {int(IDC_MUX_NAME), int(IDC_MUX_RPM)}) {
        auto* value = AddControl(id, new NotifyLabel, 0, 0, 10, 10);
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->SetOnDoubleClick([this, id] { OnDblClkValue(id); });
    }
    for (int id : {int(IDC_MUX_DEFAULTS), int(IDC_MUX_UPDATE), int(IDC_MUX_LOAD), int(IDC_MUX_SAVE)})
        AddControl(id, new QPushButton, 0, 0, 10, 10);
    m_SensorList = AddControl(IDC_MUX_SENSOR_LIST, new CXListCtrl, 0, 0, 10, 10);
    m_DigitalOutList = AddControl(IDC_MUX_DIGITAL_LIST, new CXListCtrl, 0, 0, 10, 10);
    // Only the sensor list's viewport is watched; eventFilter re-shares that list's columns when
    // the viewport's width changes.
    m_SensorList->viewport()->installEventFilter(this);
    for (CXListCtrl* list : {m_SensorList, m_DigitalOutList}) {
        list->SetOnComboSelection([this, list](int row, int column) { OnComboSelection(list, row, column); });
        list->SetOnComboEnd([this, list](int row, int column) { OnComboEnd(list, row, column); });
        list->SetOnEditEnd([this, list](int row, int column) { OnEditEnd(list, row, column); });
        list->SetOnHeaderEndTrack([this, list] { OnHeaderEndTrack(list); });
        // A refresh that arrived while a cell editor was open (m_bReadWaiting) is applied once
        // neither list is editing any more.
        list->SetOnEditorClosed([this] {
            if (m_bReadWaiting && !ListEditing()) UpdateSetupData();
        });
    }
}

bool CMUXBoardDialog::OnInitDialog() {
    CTabDialog::OnInitDialog();
    CVorlantaApp& app = TheApp();
    // Without a port of their own, the boards are reached through the receiver's link.
    m_Comm.SetTunnel(&app.m_Comm, &app.m_MuxTunnel);
    m_Comm.SetNotifyWindow(NotifyTarget());
    m_Comm.SetDeviceIds(LINK_USB_VID, MUX_USB_PID, 0, 0);
    // Tab k is titled with phrase 1300010 formatted with k + 1, so the first board shows as number
    // 1.
    for (int k = 0; k < MUX_BOARD_COUNT; ++k) m_Tabs->InsertItem(k, Format(app.Phrase(1300010), k + 1));
    UpdateTabImages();
    // The tabs are lowered so they lie beneath the other controls placed over them.
    m_Tabs->lower();
    for (int id : {int(IDC_MUX_NAME), int(IDC_MUX_RPM)}) Item<NotifyLabel>(id)->SetNotify(true);
    // Boards' names often differ only at their end: a long one is cut in its middle.
    Item<NotifyLabel>(IDC_MUX_NAME)->SetElideMode(Qt::ElideMiddle);
    // From here on, OnSize may lay out the tabs. UpdateSetupData then shows the board of the
    // current m_nBoard and enables the controls to match.
    m_bInitialised = 1;
    UpdateSetupData();
    return true;
}

void CMUXBoardDialog::LoadLayout() { ReplaceLayout("MUXBoard", Items); }

// The tabs are inset by 4 pixels on every side. std::max keeps the size from going negative: at cx
// = 6, the width is max(0, −2) = 0.
void CMUXBoardDialog::OnSize(int cx, int cy) {
    CTabDialog::OnSize(cx, cy);
    if (!m_bInitialised) return;
    // The board tabs lie under every other control.
    m_Tabs->setGeometry(4, 4, std::max(0, cx - 8), std::max(0, cy - 8));
    m_Tabs->lower();
    SetSensorWidths();
}

void CMUXBoardDialog::showEvent(QShowEvent* event) {
    CTabDialog::showEvent(event);
    // Arranged while it was hidden, the sensor list did not yet know whether its rows need the
    // scroll bar; its columns share what it now leaves.
    SetSensorWidths();
}

bool CMUXBoardDialog::eventFilter(QObject* watched, QEvent* event) {
    // The sensor list's scroll bar came or went after a refill: its columns share the width
    // the rows now have, rather than leave the scroll bar's strip empty.
    if (event->type() == QEvent::Resize && m_SensorList && watched == m_SensorList->viewport()) {
        const auto* resize = static_cast<const QResizeEvent*>(event);
        // Only a width change alters what the columns can share; height-only resizes are ignored.
        // The event is always passed on, never consumed.
        if (resize->size().width() != resize->oldSize().width()) SetSensorWidths();
    }
    return CTabDialog::eventFilter(watched, event);
}

// Text width of each of the first N columns as the list reports it. Entries past the list's column
// count stay 0.
template <size_t N>
std::array<int, N> ColumnTextWidths(const CXListCtrl& list) {
    std::array<int, N> widths{};
    for (int c = 0; c < int(N) && c < list.GetColumnCount(); ++c) widths[c] = list.ColumnTextWidth(c);
    return widths;
}

// Returns early until UpdateLanguageData has built all the columns. minimum holds the columns'
// text widths. For the live column, the least width starts from ItemTextWidth(-1, kLive) and grows
// to the widest value that must not be cut. For example, with a start of 30 and rows of 40 (may be
// cut) and 60 (may not), least becomes 60.
void CMUXBoardDialog::SetSensorWidths() {
    if (m_SensorList->GetColumnCount() != kMuxSensorColumns) return;
    const std::array<int, kMuxSensorColumns> minimum = ColumnTextWidths<kMuxSensorColumns>(*m_SensorList);
    // A live value of several fields gives way before the list scrolls sideways; every other
    // text stays whole.
    std::array<int, kMuxSensorColumns> least = minimum;
    constexpr int kLive = kMuxSensorColumns - 1;
    least[kLive] = m_SensorList->ItemTextWidth(-1, kLive);
    for (int r = 0; r < m_SensorList->GetItemCount(); ++r)
        if (!m_Model.LiveValueMayBeCut(r)) least[kLive] = std::max(least[kLive], m_SensorList->ItemTextWidth(r, kLive));
    const std::array<int, kMuxSensorColumns> widths =
        SensorColumnWidths(m_SensorList->GetClientWidth(), StoredWidths(kSensorWidthsKey), minimum, least);
    for (int c = 0; c < kMuxSensorColumns; ++c) m_SensorList->SetColumnWidth(c, widths[c]);
    // The digital list's widths come from its stored details and text widths alone, without its
    // client width.
    if (m_DigitalOutList->GetColumnCount() != kMuxDigitalColumns) return;
    const std::array<int, kMuxDigitalColumns> digital =
        DigitalColumnWidths(StoredWidths(kDigitalWidthsKey), ColumnTextWidths<kMuxDigitalColumns>(*m_DigitalOutList));
    for (int c = 0; c < kMuxDigitalColumns; ++c) m_DigitalOutList->SetColumnWidth(c, digital[c]);
}

// The column headings are phrases, so both lists' columns are deleted and rebuilt in the current
// language. The widths come only from the stored details here. FillBoardView at the end calls
// SetSensorWidths, which brings in the text minima.
void CMUXBoardDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, kTexts);
    for (int k = 0; k < m_Tabs->GetItemCount(); ++k) m_Tabs->SetItemText(k, Format(app.Phrase(1300010), k + 1));

    while (m_SensorList->GetColumnCount() > 0) m_SensorList->DeleteColumn(0);
    const std::array<int, kMuxSensorColumns> sensorWidths =
        SensorColumnWidths(m_SensorList->GetClientWidth(), StoredWidths(kSensorWidthsKey));
    for (int c = 0; c < kMuxSensorColumns; ++c)
        m_SensorList->InsertColumn(c, app.Phrase(kSensorColumnDefs[c].phrase), kSensorColumnDefs[c].align, sensorWidths[c]);
    while (m_DigitalOutList->GetColumnCount() > 0) m_DigitalOutList->DeleteColumn(0);
    const std::array<int, kMuxDigitalColumns> digitalWidths = DigitalColumnWidths(StoredWidths(kDigitalWidthsKey));
    for (int c = 0; c < kMuxDigitalColumns; ++c)
        m_DigitalOutList->InsertColumn(c, app.Phrase(kDigitalColumnDefs[c].phrase), kDigitalColumnDefs[c].align,
                                       digitalWidths[c]);
    // The model's combo choice texts are phrases too, so they are rebuilt for the shown board
    // before the view is refilled.
    m_Model.BuildChoiceTexts(static_cast<int>(m_nBoard));
    FillBoardView();
}

// Each tab's icon follows the link's status for that board; the loop stops at whichever is fewer,
// boards or tabs.
void CMUXBoardDialog::UpdateTabImages() {
    if (!m_Tabs) return;
    for (int k = 0; k < MUX_BOARD_COUNT && k < m_Tabs->GetItemCount(); ++k)
        m_Tabs->SetItemIcon(k, MuxStatusIcon(m_Comm.GetBoardData(k)->Status));
}

// Releases whichever in-place editors exist, and gives the edited label (m_nEditId) its
// double-click notify back.
void CMUXBoardDialog::EndEdits() {
    for (CEditNew** edit : {&m_pEdit, &m_pEdit2}) {
        if (!*edit) continue;
        (*edit)->Release();
        *edit = nullptr;
        if (auto* label = Item<NotifyLabel>(int(m_nEditId))) label->SetNotify(true);
    }
}

// m_BoardBase is set to the same record: it is the base ApplyToBoard sends edits against. The
// waiting flag is cleared because this is the read it waited for.
void CMUXBoardDialog::UpdateSetupData() {
    m_bReadWaiting = false;
    m_Board = *m_Comm.GetBoardData(static_cast<int>(m_nBoard));
    m_BoardBase = m_Board;
    const bool ready = m_Board.Status == BOARD_READY;
    const bool editable = BoardEditable(m_Board);
    // Another tab, another board on this tab, or a board that takes no edit: what the open
    // editors hold was meant for the board shown until now, and goes nowhere.
    const MuxBoardIdentity shown = BoardIdentityOf(m_nBoard, m_Board);
    // CancelEdits runs before m_Shown is replaced, so the comparison is against the board shown
    // until now.
    if (!SameBoard(m_Shown, shown) || !editable) CancelEdits();
    m_Shown = shown;
    for (int id : kBoardControls) EnableDlgItem(id, ready);
    for (int id : kEditControls) EnableDlgItem(id, editable);
    // A file is an edit too; a board that is not there has nothing to save.
    EnableDlgItem(IDC_MUX_LOAD, editable);
    EnableDlgItem(IDC_MUX_SAVE, m_Board.Status != BOARD_ABSENT);
    // After the general enabling, a board of the cell-monitor type has its digital list and RPM
    // controls turned off again.
    if (ready && m_Board.HardwareInfo.DeviceType == kCellMonitorType) {
        for (int id : {int(IDC_MUX_DIGITAL_LIST), int(IDC_MUX_RPM_LABEL), int(IDC_MUX_RPM)}) EnableDlgItem(id, false);
    }
    const QPalette& colours = palette();
    // The list headers turn grey when the board takes no edit, matching the disabled lists.
    const uint32_t header = ColorToRef(editable ? colours.color(QPalette::Active, QPalette::WindowText)
                                             : colours.color(QPalette::Disabled, QPalette::WindowText));
    m_SensorList->SetHeaderTextColor(header);
    m_DigitalOutList->SetHeaderTextColor(header);
    FillBoardView();
    update();
}

// Each field is filled only when its block is flagged in m_Board.Valid, and is emptied otherwise.
// The name and RPM divider also need BOARD_READY. The model is filled before the lists and live
// values, which are read from it.
void CMUXBoardDialog::FillBoardView() {
    CVorlantaApp& app = TheApp();
    const uint32_t valid = m_Board.Valid;
    SetDlgItemText(IDC_MUX_TYPE,
                   valid & MUXBLOCK_HARDWARE ? app.GetAccessoryTypeName(m_Board.HardwareInfo.DeviceType) : std::string());
    SetDlgItemText(IDC_MUX_SERIAL, valid & MUXBLOCK_PRODUCTION
                                       ? std::to_string(static_cast<int64_t>(m_Board.ProductionData.Serial))
                                       : std::string());
    SetDlgItemText(IDC_MUX_FW, valid & MUXBLOCK_VERSION
                                   ? MuxFirmwareText(m_Board.FW, m_Board.BL, app.m_bShowBootloaderVersion != 0)
                                   : std::string());
    m_Model.Fill(m_Board, static_cast<int>(m_nBoard));
    ShowLists();
    ShowLiveValues();
    const bool shown = (valid & MUXBLOCK_SETUP) && m_Board.Status == BOARD_READY;
    const std::string name = shown ? BoardName(m_Board.SetupData) : std::string();
    SetDlgItemText(IDC_MUX_NAME, name);
    GetDlgItem(IDC_MUX_NAME)->setToolTip(QString::fromStdString(name));  // a long name is cut
    SetDlgItemText(IDC_MUX_RPM, shown ? Format("%d", int(m_Board.SetupData.RPMDivide)) : std::string());
    SetSensorWidths();  // the columns follow the texts they now hold
}

// Both lists are emptied and refilled row by row from the model. A cell with choices becomes a
// combo with its current choice; any other cell takes its text. Each cell is coloured by its Look.
// A digital row's item data is its output number.
void CMUXBoardDialog::ShowLists() {
    CVorlantaApp& app = TheApp();
    const QPalette& colours = palette();
    const uint32_t text = ColorToRef(colours.color(QPalette::Active, QPalette::WindowText));
    const uint32_t grey = ColorToRef(colours.color(QPalette::Disabled, QPalette::WindowText));
    const uint32_t window = ColorToRef(colours.color(QPalette::Active, QPalette::Base));
    auto show = [&](CXListCtrl* list, int row, int column, const MuxListCell& cell) {
        if (!cell.Choices.empty()) list->SetComboBox(row, column, cell.Choices, kComboRows, cell.Choice);
        else list->SetItemText(row, column, cell.Text);
        if (cell.Edit) list->SetEdit(row, column);
        switch (cell.Look) {
        case MuxCellLook::ReadOnly: list->SetItemColors(row, column, text, app.m_SensorsColors[0]); break;
        case MuxCellLook::NoValue: list->SetItemColors(row, column, grey, app.m_SensorsColors[2]); break;
        case MuxCellLook::RangeError: list->SetItemColors(row, column, text, app.m_RangeErrorColor); break;
        case MuxCellLook::Editable: list->SetItemColors(row, column, text, window); break;
        }
    };
    m_SensorList->DeleteAllItems();
    const std::vector<MuxSensorRow>& rows = m_Model.SensorRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        m_SensorList->InsertItem(r, rows[r].Cells[0].Text);
        m_SensorList->SetItemData(r, rows[r].ItemData);
        for (int c = 0; c < kMuxSensorColumns && c < m_SensorList->GetColumnCount(); ++c)
            show(m_SensorList, r, c, rows[r].Cells[c]);
    }
    m_DigitalOutList->DeleteAllItems();
    const std::vector<MuxDigitalRow>& outputs = m_Model.DigitalRows();
    for (int r = 0; r < int(outputs.size()); ++r) {
        m_DigitalOutList->InsertItem(r, outputs[r].Cells[0].Text);
        m_DigitalOutList->SetItemData(r, uint32_t(outputs[r].Output));
        for (int c = 0; c < kMuxDigitalColumns && c < m_DigitalOutList->GetColumnCount(); ++c)
            show(m_DigitalOutList, r, c, outputs[r].Cells[c]);
    }
    m_SensorList->viewport()->update();
    m_DigitalOutList->viewport()->update();
}

// ForgetGoneBoards runs before the icons are refreshed so that boards' gone notices go out with
// this status. BoardRefreshes decides whether the link's record differs enough from m_Board to
// refill the view.
intptr_t CMUXBoardDialog::OnBoardStatus(uintptr_t, intptr_t) {
    // A board that comes or goes during a save is looked at once the save has ended: its notice
    // and the page's refresh close nothing of the save's. The status is read as it is then.
    if (SaveRunning::Now()) {
        m_bStatusHeld = true;
        return 0;
    }
    m_bStatusHeld = false;
    ForgetGoneBoards();
    UpdateTabImages();
    const MuxBoardRecord& link = *m_Comm.GetBoardData(static_cast<int>(m_nBoard));
    if (!BoardRefreshes(link, m_Board)) return 0;
    // A refill now would close the combo the user has open and drop the choice in it.
    if (RefreshWaitsForEditor(link, m_Board) && SameBoard(m_Shown, BoardIdentityOf(m_nBoard, link)) && ListEditing())
        m_bReadWaiting = true;
    else UpdateSetupData();
    return 0;
}

// The held notice is replayed through the event queue, after the save has returned. The flag is
// checked again when it runs, because a notice handled in between may already have cleared it.
void CMUXBoardDialog::OnSavesEnded() {
    if (m_bStatusHeld)
        QMetaObject::invokeMethod(this, [this] { if (m_bStatusHeld) OnBoardStatus(0, 0); }, Qt::QueuedConnection);
}

bool CMUXBoardDialog::ListEditing() const { return m_SensorList->IsEditing() || m_DigitalOutList->IsEditing(); }

// Returns true when no refresh waits. Otherwise the refresh is applied now, and the edit may go on
// only if the same board is shown, it still takes edits, and the edited row shows the same texts
// as before. If not, the user chose on a row that has since changed.
bool CMUXBoardDialog::TakeWaitingRead(CXListCtrl* list, int row, int column) {
    if (!m_bReadWaiting) return true;
    const bool sensors = list == m_SensorList;
    const std::vector<std::string> before = m_Model.ShownRow(sensors, row, column);
    const MuxBoardIdentity owner = m_Shown;
    UpdateSetupData();
    return SameBoard(owner, m_Shown) && BoardEditable(m_Board) && m_Model.ShownRow(sensors, row, column) == before;
}

void CMUXBoardDialog::OnTabSelChange() {
    // GetCurSel gives a negative value when nothing is selected; the page then shows board 0.
    m_nBoard = static_cast<uint32_t>(std::max(0, m_Tabs->GetCurSel()));
    UpdateSetupData();
}

intptr_t CMUXBoardDialog::OnAsyncDataArrived(uintptr_t, intptr_t) {
    CVorlantaApp& app = TheApp();
    // Every record in the queue is drained, but only measured-value records are stored. Pages are
    // told at most as often as m_ValuesThrottle allows.
    DrainAsyncQueue(m_Comm, m_pAsyncRecord.get(), MUX_ASYNC_QUEUE_SIZE, [&](const T_AsyncDataCollector& record) {
        if (record.Cmd != ASYNC_MEASVALUES) return;
        StoreMeasValueList(app, record.Data, sizeof record.Data);
        if (m_ValuesThrottle.Due(MonotonicMs())) PostValuesUpdatedToPages();
    });
    return 0;
}

// Posts to every page up to the first empty slot or kMaxTabs, including this one, which then runs
// OnValuesUpdated.
void CMUXBoardDialog::PostValuesUpdatedToPages() {
    CVorlantaApp& app = TheApp();
    if (!app.m_pMainDlg) return;
    CTabDialog* const* pages = app.m_pMainDlg->m_Pages;
    for (int i = 0; i < kMaxTabs && pages[i]; ++i) pages[i]->PostMessage(WM_VALUES_UPDATED, 0, 0);
}

// m_BoardsSeen holds one bit per board, from MeasSenderOfBoard. A present board sets its bit and
// is reported back to the shell. A board whose bit was set and is now absent clears it, joins
// gone, and gets a notice if a write to it was pending. The app then forgets the values of the
// gone senders.
void CMUXBoardDialog::ForgetGoneBoards() {
    CVorlantaApp& app = TheApp();
    uint32_t gone = 0;
    for (int b = 0; b < MUX_BOARD_COUNT; ++b) {
        const uint32_t bit = MeasSenderOfBoard(b);
        if (m_Comm.GetBoardData(b)->Status != BOARD_ABSENT) {
            m_BoardsSeen |= bit;
            if (IAppShell* shell = app.Shell()) shell->DeviceBack(AbsentMuxBoard(b));
        } else if (m_BoardsSeen & bit) {
            m_BoardsSeen &= ~bit;
            gone |= bit;
            // Its edits are dropped when it is seen again: it may come back as another board.
            if (IAppShell* shell = app.Shell(); shell && m_Comm.IsWritePending(b))
                shell->ShowStatusNotice({kPhraseEditsNotWritten, b + 1});
        }
    }
    // Pages are told only when ForgetValues returns true.
    if (app.ForgetValues(gone)) PostValuesUpdatedToPages();
}

intptr_t CMUXBoardDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    // Live values are refreshed only while they are shown, and no more often than m_LiveGate lets
    // through.
    if (LiveValuesShown() && m_LiveGate.Due(MonotonicMs())) ShowLiveValues();
    return 0;
}

// Rows for which the model reports no live value are skipped. The colours are set on every pass,
// but the text, its tool tip and the changed flag are touched only when the value differs from
// what the cell holds.
void CMUXBoardDialog::ShowLiveValues() {
    CVorlantaApp& app = TheApp();
    const QPalette& colours = palette();
    const uint32_t text = ColorToRef(colours.color(QPalette::Active, QPalette::WindowText));
    const uint32_t grey = ColorToRef(colours.color(QPalette::Disabled, QPalette::WindowText));
    const uint32_t window = ColorToRef(colours.color(QPalette::Active, QPalette::Base));
    bool changed = false;
    for (int r = m_SensorList->GetItemCount() - 1; r >= 0; --r) {
        std::string value;
        bool present = false;
        if (!m_Model.LiveValue(m_Board, r, value, present)) continue;
        if (present) m_SensorList->SetItemColors(r, 4, text, window);
        else m_SensorList->SetItemColors(r, 4, grey, app.m_SensorsColors[2]);
        if (m_SensorList->GetItemText(r, 4) == value) continue;
        m_SensorList->SetItemText(r, 4, value);
        if (m_Model.LiveValueMayBeCut(r)) m_SensorList->SetItemToolTip(r, 4, value);
        changed = true;
    }
    // A value wider than its column widens it now; narrower ones leave the columns as they are,
    // so that they do not move with every value.
    if (changed && m_SensorList->GetColumnCount() == kMuxSensorColumns &&
        m_SensorList->ColumnTextWidth(4) > m_SensorList->GetColumnWidth(4))
        SetSensorWidths();
}

// Hands the setup and the model's port table to the free PrepareBoardData before the setup is
// sent.
void CMUXBoardDialog::PrepareBoardData() { ::PrepareBoardData(m_Board.SetupData, m_Model.m_pPortTable); }

// The setup block goes out with m_BoardBase as its base. The base then becomes the state just
// sent, so the next apply is measured against it.
void CMUXBoardDialog::ApplyToBoard() {
    if (!BoardEditable(m_Board)) return;
    PrepareBoardData();
    m_Comm.SetBoardData(static_cast<int>(m_nBoard), &m_Board, MUXBLOCK_SETUP, &m_BoardBase);
    m_BoardBase = m_Board;
}

void CMUXBoardDialog::OnComboSelection(CXListCtrl* list, int row, int column) {
    if (column < 0 || row < 0 || row >= list->GetItemCount()) return;
    // The chosen text is read before TakeWaitingRead: a refresh there refills the list and would
    // replace the cell's text.
    const std::string text = list->GetItemText(row, column);
    if (!TakeWaitingRead(list, row, column) || !BoardEditable(m_Board)) return;
    if (list == m_SensorList) m_Model.ChooseSensorCell(m_Board, row, column, text);
    else m_Model.ChooseDigitalCell(m_Board, row, column, text);
    CWaitCursor wait;
    ApplyToBoard();
}

// The list is always refilled, so it shows the model's state whether or not the choice was taken.
void CMUXBoardDialog::OnComboEnd(CXListCtrl*, int, int) { FillBoardView(); }

void CMUXBoardDialog::OnEditEnd(CXListCtrl* list, int row, int column) {
    if (column < 0) return;
    // The modified flag and the text are read before TakeWaitingRead, which may refill the list.
    // Only a typed entry in digital column 4 is parsed; a refused number is reported through the
    // app.
    const bool typed = list->GetModified(row, column);
    const std::string text = list->GetItemText(row, column);
    if (TakeWaitingRead(list, row, column) && BoardEditable(m_Board)) {
        if (list == m_DigitalOutList && column == 4 && typed) {
            TypedNumber read = TypedNumber::Taken;
            m_Model.EditDigitalValue(m_Board, row, text, &read);
            TheApp().TellTypedNumberRefused(read);
        }
        CWaitCursor wait;
        ApplyToBoard();
    }
    // The view is refilled even when the edit was dropped, so the cell returns to the board's
    // value.
    FillBoardView();
}

// Saves the widths once a header drag ends. The sensor details are taken relative to the list's
// client width; the digital ones from the widths alone.
void CMUXBoardDialog::OnHeaderEndTrack(CXListCtrl* list) {
    std::vector<int> widths;
    for (int c = 0; c < list->GetColumnCount(); ++c) widths.push_back(list->GetColumnWidth(c));
    if (list == m_SensorList) {
        const std::vector<uint8_t> details = SensorColumnDetails(list->GetClientWidth(), widths);
        AppProfile().WriteProfileBinary("Setup", kSensorWidthsKey, details.data(), details.size());
    } else {
        const std::vector<uint8_t> details = DigitalColumnDetails(widths);
        AppProfile().WriteProfileBinary("Setup", kDigitalWidthsKey, details.data(), details.size());
    }
}

// Only one in-place editor exists at a time. m_EditOwner records which board it was opened for, so
// OnValueEdited can refuse text meant for a board that is no longer shown. The name allows 64
// characters. The RPM divider allows 4 digits (ES_NUMBER).
void CMUXBoardDialog::OnDblClkValue(int id) {
    if (m_pEdit || m_pEdit2) return;
    if (id != IDC_MUX_NAME && id != IDC_MUX_RPM) return;
    auto* label = Item<NotifyLabel>(id);
    if (!label || !label->isEnabled()) return;
    label->SetNotify(false);
    m_nEditId = uint32_t(id);
    m_EditOwner = m_Shown;
    m_pEdit = new CEditNew;
    const uint32_t style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT;
    if (id == IDC_MUX_NAME)
        m_pEdit->CreateInPlace(style, label->geometry(), ControlParent(), 0, BoardName(m_Board.SetupData), 64,
                               OnValueEdited, reinterpret_cast<uintptr_t>(this));
    else
        m_pEdit->CreateInPlace(style | ES_NUMBER, label->geometry(), ControlParent(), 0,
                               Format("%u", unsigned(m_Board.SetupData.RPMDivide)), 4, OnValueEdited,
                               reinterpret_cast<uintptr_t>(this));
    if (CVorlantaApp& app = TheApp(); app.m_pMainDlg) m_pEdit->setFont(app.m_pMainDlg->m_Font);
}

// A static callback: cookie carries the page pointer given to CreateInPlace. The text is applied
// only when ok is set, the board takes edits and the same board is still shown.
void CMUXBoardDialog::OnValueEdited(uintptr_t cookie, bool ok, std::string& text) {
    auto* page = reinterpret_cast<CMUXBoardDialog*>(cookie);
    if (ok && BoardEditable(page->m_Board) && SameBoard(page->m_EditOwner, BoardIdentityOf(page->m_nBoard, page->m_Board))) {
        CWaitCursor wait;
        if (page->m_nEditId == IDC_MUX_NAME) {
            SetBoardName(page->m_Board.SetupData, text);
            page->ApplyToBoard();
        } else if (uint16_t rpm = 0; ParseRpmDivider(text, rpm)) {
            page->m_Board.SetupData.RPMDivide = rpm;
            page->ApplyToBoard();
        }
    }
    // The editor is ended and the view refilled in every case, so the label shows the board's
    // value again.
    page->EndEdits();
    page->FillBoardView();
}

void CMUXBoardDialog::OnRestoreDefaults() {
    // Proceeds only when the user answers yes and the question was not ended by another board or a
    // disconnect.
    if (AskAboutBoard(130061, 130060) != IDYES) return;
    CWaitCursor wait;
    m_Comm.RestoreFactoryDefaults(static_cast<uint8_t>(m_nBoard));
    m_Comm.RequestRead(static_cast<uint8_t>(m_nBoard), MUXBLOCK_SETUP);
    UpdateSetupData();  // without the old setup, no edit is taken until the read-back shows
}

// Asks the phrase's question about the board shown when it was asked. stillAsked compares that
// board's identity with the page's current copy, so a board swapped in during the question makes
// AskAbout give up with kAnotherBoardPhrase.
int CMUXBoardDialog::AskAboutBoard(int textPhrase, int namePhrase) {
    const MuxBoardIdentity asked = m_Shown;
    // The page's copy is the board's as last read: another board shows there before the page
    // ends its editors and questions.
    auto stillAsked = [&] { return !AnotherBoard(asked, BoardIdentityOf(m_nBoard, m_Board)); };
    // Away, it takes nothing; back, it is the one asked about unless stillAsked has said otherwise.
    auto connected = [&] { return m_Board.Status != BOARD_ABSENT; };
    return AskAbout(this, TheApp().Phrase(textPhrase), MB_YESNO | MB_ICONWARNING, stillAsked, kAnotherBoardPhrase,
                    connected, kBoardGonePhrase, AbsentMuxBoard(int(m_nBoard)), namePhrase);
}

// After a yes, the update is handed to the link for the shown board.
void CMUXBoardDialog::OnUpdate() {
    if (AskAboutBoard(130071, 130070) != IDYES) return;
    m_Comm.UpdateBoard(static_cast<uint8_t>(m_nBoard));
}

// Progress of file reading and writing goes to the shell's progress display when there is a shell.
void CMUXBoardDialog::SetProgress(int percent) {
    if (IAppShell* shell = TheApp().Shell()) shell->SetProgress(percent);
}

// saving marks a save as running for the whole function, so OnBoardStatus holds status notices
// until it ends. Cancelling the file dialog leaves the stored name unchanged.
void CMUXBoardDialog::SaveMuxFile(bool askName) {
    CVorlantaApp& app = TheApp();
    const SaveRunning saving;
    const std::string earlierName = m_strFileName;
    if (askName || m_strFileName.empty()) {
        const std::string start = m_strFileName.empty() ? app.m_strConfigPath : m_strFileName;
        std::optional<std::string> path = AskFileName(this, true, std::string(), app.Phrase(130401), start, "mux");
        if (!path) return;
        m_strFileName = *path;
    }
    const std::string typeName = app.GetAccessoryTypeName(m_Board.HardwareInfo.DeviceType);
    SetupFileFault fault;
    const MuxFileStatus status =
        WriteMuxFile(m_strFileName, typeName, static_cast<int64_t>(m_Board.ProductionData.Serial), m_Board.SetupData,
                     [this](int percent) { SetProgress(percent); }, &fault);
    if (status == MuxFileStatus::Good) return;
    ShowMuxFileError(status, fault);
    // The next save offers the board's own file, not the one that failed.
    m_strFileName = earlierName;
}

// The message is built from the status, the fault and the file and type names, and is shown with
// phrase 1002 as its title.
void CMUXBoardDialog::ShowMuxFileError(MuxFileStatus status, const SetupFileFault& fault) {
    const CVorlantaApp& app = TheApp();
    const std::string text = MuxFileMessage(status, fault, m_strFileName,
                                            app.GetAccessoryTypeName(m_Board.HardwareInfo.DeviceType),
                                            [&](int id) { return app.Phrase(id); });
    ShowMessageBox(this, text, app.Phrase(1002), MB_OK | MB_ICONERROR);
}

// Editability is checked after the file dialog, because the board may go while the dialog is open.
void CMUXBoardDialog::LoadMuxFile(bool askName) {
    CVorlantaApp& app = TheApp();
    if (askName || m_strFileName.empty()) {
        const std::string start = m_strFileName.empty() ? app.m_strConfigPath : m_strFileName;
        std::optional<std::string> path = AskFileName(this, false, std::string(), app.Phrase(130401), start, "mux");
        if (!path) return;
        m_strFileName = *path;
    }
    // The board may have gone while the file was chosen.
    if (!BoardEditable(m_Board)) {
        ShowMessageBox(this, Format(app.Phrase(kPhraseNotLoaded), int(m_nBoard) + 1), app.Phrase(1002),
                       MB_OK | MB_ICONERROR);
        return;
    }
    // The file is read into a separate image, so a failed or partial read leaves m_Board as it
    // was. Only a good image replaces the setup, which is then sent and shown.
    auto image = std::make_unique<SetupData>();
    SetupFileFault fault;
    const MuxFileStatus status = ReadMuxFile(m_strFileName, app.m_AccessoryTypes, CVorlantaApp::kAccessoryTypeCount,
                                             m_Board.HardwareInfo.DeviceType, *image,
                                             [this](int percent) { SetProgress(percent); }, &fault);
    if (status != MuxFileStatus::Good) {
        ShowMuxFileError(status, fault);
        return;
    }
    m_Board.SetupData = *image;
    ApplyToBoard();
    FillBoardView();
}
