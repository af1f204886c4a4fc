/*
 * Edits the curves, gyro links and synchronisation of the servo outputs. The parts are a list of
 * outputs with combo and check cells, a list of curves for the selected output, a graph edited
 * with the mouse and arrow keys, and a synchronisation box that starts and follows a run on the
 * receiver. The dialog holds only widgets: each edit goes to ServoCurveModel, and the dialog then
 * refills or redraws from it. While the lists are rebuilt, m_bFilling makes their callbacks
 * return, so a refill is not fed back as a user edit. While a run is followed, a timer ticks and
 * OK stays disabled.
 */
#include "pages/servo/servocurvedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/lang.h"
#include "app/layout.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "link/asyncrecords.h"
#include "platform/clock.h"
#include "platform/columnwidth.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/trackbar.h"
#include "platform/gui/xlistctrl.h"
#include "platform/messages.h"
#include "platform/profile.h"

namespace {

// The ids of the dialog's controls, matched to layout names in Items and to phrase ids in Matches.
enum : int {
    IDC_FRM_SERVOS = 1054, IDC_LIST_SERVOS = 1059, IDC_FRM_SYNC = 1069, IDC_SYNC_SETTINGS = 1070,
    IDC_LBL_CURR = 1158, IDC_TXT_CURR = 1160, IDC_SLD_CURR = 1161, IDC_LBL_DIST = 1159, IDC_TXT_DIST = 1089,
    IDC_SLD_DIST = 1122, IDC_BT_SYNC = 1058, IDC_BT_SYNC_RESET = 1066, IDC_PBR_SYNC = 1162, IDC_FRM_CURVE = 1064,
    IDC_FRM_GYRO_A = 1062, IDC_GYRO_A = 1067, IDC_GYRO_A_MODE = 1097, IDC_GYRO_A_INV = 1099, IDC_GYRO_A_ALT = 1098,
    IDC_GYRO_A_ALT_SRC = 1006, IDC_FRM_GYRO_B = 1065, IDC_GYRO_B = 1068, IDC_GYRO_B_MODE = 1100,
    IDC_GYRO_B_INV = 1102, IDC_GYRO_B_ALT = 1101, IDC_GYRO_B_ALT_SRC = 1007, IDC_FRM_SEQ = 1063,
    IDC_FRM_SEL_CURVE = 1061, IDC_LIST_SEL_CURVE = 1060, IDC_POS_X = 1073, IDC_POS_Y = 1074,
    IDC_MOVE_CURVE = 1095, IDC_INV_CHANNEL = 1080, IDC_INV_SERVO = 1096, IDC_RESET_CURVE = 1081,
    IDC_TAKE_FAILSAFE = 1082,
    IDC_TXT_SYNC_BEYOND = 1163,  // ours: the limits the receiver holds beyond the sliders
};

// Ties each layout name to a control. The empty entry ends the list.
const LayoutControl Items[] = {
    {"frmServos", IDC_FRM_SERVOS}, {"listServos", IDC_LIST_SERVOS}, {"frmSync", IDC_FRM_SYNC},
    {"cbSyncSettings", IDC_SYNC_SETTINGS}, {"lblCurrLimit", IDC_LBL_CURR}, {"txtCurrLimit", IDC_TXT_CURR},
    {"sldCurrLimit", IDC_SLD_CURR}, {"lblDistLimit", IDC_LBL_DIST}, {"txtDistLimit", IDC_TXT_DIST},
    {"sldDistLimit", IDC_SLD_DIST}, {"btSync", IDC_BT_SYNC}, {"btSyncReset", IDC_BT_SYNC_RESET},
    {"pbrSync", IDC_PBR_SYNC}, {"txtSyncBeyond", IDC_TXT_SYNC_BEYOND}, {"frmCurve", IDC_FRM_CURVE}, {"pntCurve", CServoCurveDialog::kGraphId},
    {"frmGyroA", IDC_FRM_GYRO_A}, {"cbGyroA", IDC_GYRO_A}, {"cbGyroAMode", IDC_GYRO_A_MODE},
    {"cbGyroAInv", IDC_GYRO_A_INV}, {"cbGyroAAlt", IDC_GYRO_A_ALT}, {"cbGyroAAltSrc", IDC_GYRO_A_ALT_SRC},
    {"frmGyroB", IDC_FRM_GYRO_B}, {"cbGyroB", IDC_GYRO_B}, {"cbGyroBMode", IDC_GYRO_B_MODE},
    {"cbGyroBInv", IDC_GYRO_B_INV}, {"cbGyroBAlt", IDC_GYRO_B_ALT}, {"cbGyroBAltSrc", IDC_GYRO_B_ALT_SRC},
    {"frmSeq", IDC_FRM_SEQ}, {"frmSelCurve", IDC_FRM_SEL_CURVE}, {"listSelCurve", IDC_LIST_SEL_CURVE},
    {"txtPosX", IDC_POS_X}, {"txtPosY", IDC_POS_Y}, {"btMoveCurve", IDC_MOVE_CURVE},
    {"btInvChannel", IDC_INV_CHANNEL}, {"btInvServo", IDC_INV_SERVO}, {"btResetCurve", IDC_RESET_CURVE},
    {"btTakeFailsafe", IDC_TAKE_FAILSAFE}, {"btComplete", IDOK}, {"btAbort", IDCANCEL}, {"", 0},
};

// Maps control ids to phrase ids for TranslateDialog, ended by the zero pair. The reverse and
// alternate boxes of both gyros share their phrases.
const ID_Match Matches[] = {
    {IDC_FRM_SERVOS, 50220}, {IDC_FRM_CURVE, 50221}, {IDC_FRM_GYRO_A, 50222}, {IDC_GYRO_A_INV, 50232},
    {IDC_GYRO_A_ALT, 50233}, {IDC_FRM_GYRO_B, 50223}, {IDC_GYRO_B_INV, 50232}, {IDC_GYRO_B_ALT, 50233},
    {IDC_FRM_SEL_CURVE, 50224}, {IDC_FRM_SEQ, 50225}, {IDOK, 50226}, {IDCANCEL, 50227}, {IDC_FRM_SYNC, 50270},
    {IDC_LBL_CURR, 50271}, {IDC_LBL_DIST, 50273}, {IDC_BT_SYNC, 50275}, {IDC_MOVE_CURVE, 50229},
    {IDC_INV_CHANNEL, 50230}, {IDC_INV_SERVO, 50231}, {IDC_RESET_CURVE, 50234}, {IDC_TAKE_FAILSAFE, 50235},
    {IDC_BT_SYNC_RESET, 50276}, {0, 0},
};

// Controls that the fixed value has no use for.
const int kFixedValueDisabled[] = {IDC_SYNC_SETTINGS, IDC_LBL_CURR, IDC_TXT_CURR, IDC_SLD_CURR, IDC_LBL_DIST,
                                   IDC_TXT_DIST, IDC_SLD_DIST, IDC_BT_SYNC, IDC_BT_SYNC_RESET, IDC_PBR_SYNC,
                                   IDC_TXT_SYNC_BEYOND, IDC_FRM_GYRO_A, IDC_FRM_SEQ};
// The synchronisation box's controls; its note is greyed with them.
const int kSyncControls[] = {IDC_SYNC_SETTINGS, IDC_LBL_CURR, IDC_TXT_CURR, IDC_SLD_CURR, IDC_LBL_DIST,
                             IDC_TXT_DIST, IDC_SLD_DIST, IDC_BT_SYNC, IDC_BT_SYNC_RESET, IDC_PBR_SYNC,
                             IDC_TXT_SYNC_BEYOND};

// One phrase and one default width for each of the eight servo list columns. Stored widths replace
// these only when exactly eight are stored.
const int kColumnPhrases[8] = {50210, 50211, 50214, 50500, 50509, 50213, 50215, 50216};
const int kDefaultWidths[8] = {60, 120, 40, 100, 40, 40, 50, 80};
constexpr int kComboRows = 7;
// The smallest screen in use, less what a window manager's frame takes: the dialog opens
// within it with any names the user gave.
constexpr int kSmallestScreenWidth = 1024;
constexpr int kWindowFrameWidth = 20;
constexpr int kSyncPeriodMs = 500;
// Status flag bits that report a failed synchronisation, checked when a run ends.
constexpr uint32_t kSyncErrorCurrent = 1u << 27, kSyncErrorDistance = 1u << 28;

// Qt's arrow keys as the editor's key codes.
unsigned VirtualKey(int key) {
    // Any key but the four arrows maps to 0, and the graph passes it on unhandled.
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
    }
}

}  // namespace

// The graph ------------------------------------------------------------------------------------

CServoCurveGraph::CServoCurveGraph(CServoCurveDialog* dialog) : m_pDialog(dialog) {
    // Strong focus lets the graph take keyboard focus by click or tab, so the arrow keys reach it.
    setFocusPolicy(Qt::StrongFocus);
}

void CServoCurveGraph::keyPressEvent(QKeyEvent* event) {
    const unsigned key = VirtualKey(event->key());
    if (!key) {
        OwnerDrawWidget::keyPressEvent(event);
        return;
    }
    // Each press counts once, and an auto-repeated press carries kKeyRepeatFlag.
    m_pDialog->OnCurveKeyDown(key, 1, event->isAutoRepeat() ? kKeyRepeatFlag : 0);
}

void CServoCurveGraph::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Presses of any other button are ignored.
    if (event->button() == Qt::LeftButton) m_pDialog->OnGraphLButtonDown(p.x(), p.y());
    else if (event->button() == Qt::RightButton) m_pDialog->OnGraphRButtonDown(p.x(), p.y());
}

void CServoCurveGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Moves are passed on whether or not a button is held. The dialog ignores them unless the
    // model is dragging.
    m_pDialog->OnGraphMouseMove(p.x(), p.y());
}

void CServoCurveGraph::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release ends a drag.
    if (event->button() == Qt::LeftButton) m_pDialog->OnGraphLButtonUp();
}

// The dialog ----------------------------------------------------------------------------------

CServoCurveDialog::CServoCurveDialog(QWidget* parent)
    : CServoSetupDialog(IDD, "ServoConfig", "CurveWindowPos", 750, 568, true, parent), m_Model(TheApp()) {
    // Only the synchronisation button starts the timer. It then ticks every kSyncPeriodMs for as
    // long as a run is followed.
    m_pSyncTimer = new QTimer(this);
    m_pSyncTimer->setInterval(kSyncPeriodMs);
    connect(m_pSyncTimer, &QTimer::timeout, this, [this] { OnSyncTimer(); });
    // Measured values reaching the dialog update the synchronisation progress and the graph.
    OnMessage(WM_VALUES_UPDATED, [this](uintptr_t w, intptr_t l) { return OnValuesUpdated(w, l); });
}

CServoCurveDialog::~CServoCurveDialog() = default;

void CServoCurveDialog::SetServoAndChannel(int output, int channel) { m_Model.SetServoAndChannel(output, channel); }

void CServoCurveDialog::BuildControls() {
    resize(750, 568);  // the synchronisation box keeps two lines for its note
    // Frames first, so that the controls inside them lie above them.
    for (int id : {IDC_FRM_SERVOS, IDC_FRM_SYNC, IDC_FRM_CURVE, IDC_FRM_GYRO_A, IDC_FRM_GYRO_B, IDC_FRM_SEQ,
                   IDC_FRM_SEL_CURVE})
        AddControl(id, new QGroupBox, 0, 0, 10, 10);
    // Every control is made at a dummy 10 by 10. LoadLayout places them later from the layout.
    m_pServoList = AddControl(IDC_LIST_SERVOS, new CXListCtrl, 0, 0, 10, 10);
    auto* presets = AddControl(IDC_SYNC_SETTINGS, new QComboBox, 0, 0, 10, 10);
    for (int id : {IDC_LBL_CURR, IDC_TXT_CURR, IDC_LBL_DIST, IDC_TXT_DIST, IDC_TXT_SYNC_BEYOND, IDC_POS_X, IDC_POS_Y})
        AddControl(id, new QLabel, 0, 0, 10, 10);
    // A name its column cuts keeps its start and its end: names often differ only at the end.
    m_pServoList->setTextElideMode(Qt::ElideMiddle);
    // The note of limits held beyond the sliders takes two lines in the fixed-width box.
    Item<QLabel>(IDC_TXT_SYNC_BEYOND)->setWordWrap(true);
    auto* current = AddControl(IDC_SLD_CURR, new TrackBar, 0, 0, 10, 10);
    auto* distance = AddControl(IDC_SLD_DIST, new TrackBar, 0, 0, 10, 10);
    for (int id : {int(IDC_BT_SYNC), int(IDC_BT_SYNC_RESET), int(IDC_INV_CHANNEL), int(IDC_INV_SERVO), int(IDC_RESET_CURVE), int(IDC_TAKE_FAILSAFE),
                   IDOK, IDCANCEL})
        AddControl(id, new QPushButton, 0, 0, 10, 10);
    auto* progress = AddControl(IDC_PBR_SYNC, new QProgressBar, 0, 0, 10, 10);
    // The progress runs from 0 to 100, and OnValuesUpdated caps the receiver's values at 100.
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    // The graph paints through DrawServoCurve and sends its mouse and key input back to this
    // dialog.
    m_pGraph = AddControl(kGraphId, new CServoCurveGraph(this), 0, 0, 10, 10);
    m_pGraph->SetDrawHandler([this](QPainter& painter, const QRect& client) { DrawServoCurve(painter, client); });
    for (int id : {IDC_GYRO_A, IDC_GYRO_A_MODE, IDC_GYRO_A_ALT_SRC, IDC_GYRO_B, IDC_GYRO_B_MODE, IDC_GYRO_B_ALT_SRC})
        AddControl(id, new QComboBox, 0, 0, 10, 10);
    for (int id : {IDC_GYRO_A_INV, IDC_GYRO_A_ALT, IDC_GYRO_B_INV, IDC_GYRO_B_ALT, IDC_MOVE_CURVE})
        AddControl(id, new QCheckBox, 0, 0, 10, 10);
    m_pCurveList = AddControl(IDC_LIST_SEL_CURVE, new QListWidget, 0, 0, 10, 10);

    // The readout follows the slider; the setup follows the user's release.
    current->setRange(0, kSyncCurrentMax);
    distance->setRange(0, kSyncDistanceMax);
    // Only the readout follows a drag. The model hears nothing until the commit, so dragging
    // changes nothing in the setup.
    connect(current, &QSlider::valueChanged, this,
            [this](int v) { SetDlgItemText(IDC_TXT_CURR, m_Model.CurrentLimitText(v)); });
    connect(distance, &QSlider::valueChanged, this,
            [this](int v) { SetDlgItemText(IDC_TXT_DIST, m_Model.DistanceLimitText(v)); });
    // On release the model takes the limit, and the note of limits held beyond the sliders is
    // rebuilt from the model's new state.
    current->SetOnCommit([this](int v) {
        m_Model.OnCurrentLimit(v);
        SetDlgItemText(IDC_TXT_SYNC_BEYOND, m_Model.SyncBeyondText());
    });
    distance->SetOnCommit([this](int v) {
        m_Model.OnDistanceLimit(v);
        SetDlgItemText(IDC_TXT_SYNC_BEYOND, m_Model.SyncBeyondText());
    });
    connect(presets, &QComboBox::activated, this, [this] { OnSyncPresetChosen(); });

    m_pServoList->SetOnComboSelection([this](int row, int column) { OnServoListCombo(row, column); });
    m_pServoList->SetOnCheckboxClicked([this](int row, int column) { OnServoListCheckbox(row, column); });
    // A row chosen during a refill is the dialog's own doing and is not taken as a new selection.
    m_pServoList->SetOnRowSelected([this](int row) {
        if (!m_bFilling) SelectServoRow(row);
    });
    connect(m_pCurveList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_bFilling) OnCurveSelection();
    });

    OnCommand(IDC_MOVE_CURVE, [this] {
        // Only the mode changes and no point moves, so the position texts are left alone.
        m_Model.OnMoveCurve(IsDlgButtonChecked(IDC_MOVE_CURVE));
        RedrawCurve();
    });
    // Wraps a model operation that changes the curve. After it runs, the position readouts and the
    // graph are refreshed.
    auto edit = [this](void (ServoCurveModel::*op)()) {
        return [this, op] {
            (m_Model.*op)();
            UpdatePositionTexts();
            RedrawCurve();
        };
    };
    OnCommand(IDC_INV_CHANNEL, edit(&ServoCurveModel::OnMirrorInput));
    OnCommand(IDC_INV_SERVO, edit(&ServoCurveModel::OnMirrorOutput));
    OnCommand(IDC_RESET_CURVE, edit(&ServoCurveModel::OnResetCurve));
    OnCommand(IDC_TAKE_FAILSAFE, edit(&ServoCurveModel::OnTakeFailsafe));
    OnCommand(IDC_BT_SYNC, [this] {
        // With a negative type nothing is started.
        const int type = m_Model.SyncType();
        if (type < 0) return;
        // The button is disabled at once, so a second click can't start another run while this one
        // is followed.
        EnableDlgItem(IDC_BT_SYNC, false);
        if (!TheApp().m_Comm.StartServoSync(uint32_t(type))) {
            // Refused: no run to follow, nothing to read again.
            ShowMessageBox(this, TheApp().Phrase(50291), "", MB_OK | MB_ICONWARNING);
            // The timer is not running, so RefreshSync turns the box's controls, this button among
            // them, back on as far as the model allows.
            RefreshSync();
            return;
        }
        // OK stays disabled until OnSyncTimer sees the run end. Cancel stays enabled and aborts
        // the run.
        EnableDlgItem(IDOK, false);
        // On each tick the model gets this start time to decide whether the run has ended.
        m_dwSyncStart = MonotonicMs();
        m_pSyncTimer->start();
    });
    OnCommand(IDC_BT_SYNC_RESET, [this] {
        m_Model.OnSyncReset();
        RedrawCurve();
    });

    // Gyro links.
    struct GyroIds {
        int gyro, mode, inv, alt, altSrc;
    };
    const GyroIds links[2] = {{IDC_GYRO_A, IDC_GYRO_A_MODE, IDC_GYRO_A_INV, IDC_GYRO_A_ALT, IDC_GYRO_A_ALT_SRC},
                              {IDC_GYRO_B, IDC_GYRO_B_MODE, IDC_GYRO_B_INV, IDC_GYRO_B_ALT, IDC_GYRO_B_ALT_SRC}};
    // The two gyro links share one set of handlers. Each handler captures its link index and its
    // control ids by value.
    for (int link = 0; link < 2; ++link) {
        const GyroIds ids = links[link];
        connect(Item<QComboBox>(ids.gyro), &QComboBox::activated, this, [this, link, ids] {
            // Each gyro edit goes to the model first. AfterGyroEdit then rebuilds the curve list
            // and both links' controls from it.
            m_Model.OnGyroSelected(link, uint32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(ids.gyro), 0xFF)));
            AfterGyroEdit();
        });
        connect(Item<QComboBox>(ids.mode), &QComboBox::activated, this, [this, link, ids] {
            m_Model.OnGyroMode(link, uint32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(ids.mode), 1)));
            AfterGyroEdit();
        });
        connect(Item<QComboBox>(ids.altSrc), &QComboBox::activated, this, [this, link, ids] {
            m_Model.OnGyroAltSource(link, uint32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(ids.altSrc), 16)));
            AfterGyroEdit();
        });
        OnCommand(uint32_t(ids.inv), [this, link, ids] {
            m_Model.OnGyroReverse(link, IsDlgButtonChecked(ids.inv));
            AfterGyroEdit();
        });
        OnCommand(uint32_t(ids.alt), [this, link, ids] {
            m_Model.OnGyroAlternate(link, IsDlgButtonChecked(ids.alt));
            AfterGyroEdit();
        });
    }
}

bool CServoCurveDialog::OnInitDialog() {
    // m_bOpen stays false while the dialog is built, and becomes true once the servo list is
    // filled.
    m_bOpen = false;
    // Stays true through the setup, so the list callbacks fired by the layout are ignored.
    // FillServoList clears it at its end.
    m_bFilling = true;
    // A run from an earlier opening is not followed again.
    m_pSyncTimer->stop();
    EnableDlgItem(IDOK, true);
    m_Model.BuildMultiSwitchOptions();
    // Editing is enabled only when the model can write the setup.
    EnableEditing();
    m_pGraph->show();
    // Texts first: the layout sizes its columns from them.
    UpdateLanguageData();
    LoadLayout();
    // Fills the rows and selects the row of the model's output, which also fills the curve and
    // gyro controls.
    FillServoList(m_nChannel, true);
    m_bOpen = true;
    RestorePlacement();
    FitColumnsToList();  // at the list's width as placed
    SetWindowText(TheApp().Phrase(1007));
    // The synchronisation controls come last, after the row selection has set the model's output.
    InitSync();
    return true;
}

void CServoCurveDialog::LoadLayout() {
    // The icon comes with the layout; the placement waits until the lists are filled.
    LoadFrame(Items);
    // When the input is a fixed value, the synchronisation controls and the first gyro and
    // sequence frames are greyed. InitSync greys them again after its own enabling.
    const bool enable = !m_bFixedValueInput;
    for (int id : kFixedValueDisabled) EnableDlgItem(id, enable);
    // Arranges the loaded layout at the dialog's current size.
    ArrangeFrame(width(), height());
}

void CServoCurveDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    std::vector<uint8_t> stored;
    int widths[8];
    std::memcpy(widths, kDefaultWidths, sizeof widths);
    // Stored widths are used only when the profile holds exactly eight ints, each passed through
    // StoredColumnWidth. A missing or differently sized entry keeps the defaults.
    if (AppProfile().GetProfileBinary("Setup", "CurveHeaderDetails", stored) && stored.size() == sizeof widths) {
        std::memcpy(widths, stored.data(), sizeof widths);
        for (int& width : widths) width = StoredColumnWidth(width);
    }
    while (m_pServoList->GetColumnCount() > 0) m_pServoList->DeleteColumn(0);
    for (int c = 0; c < 8; ++c) {
        std::string heading = app.Phrase(kColumnPhrases[c]);
        if (std::find(std::begin(kServoListCheckColumns), std::end(kServoListCheckColumns), c) !=
            std::end(kServoListCheckColumns))
            heading = TwoLineHeading(heading);
        m_pServoList->InsertColumn(c, heading, CXListCtrl::AlignLeft, widths[c]);
    }
    m_Model.BuildRateTexts();
    if (app.m_pLang) app.m_pLang->TranslateDialog(this, Matches);

    // Makes three fonts in the main dialog's family and size, the third two pixels smaller, and
    // none below 6 pixels. A base of 12 pixels gives 12, 12 and 10.
    const QFont base = app.m_pMainDlg ? QFont(app.m_pMainDlg->m_Font) : font();
    // A font set in points has a pixelSize of -1, so its line height is used instead.
    const int h = base.pixelSize() > 0 ? base.pixelSize() : QFontMetrics(base).height();
    for (int i = 0; i < 3; ++i) {
        m_Fonts[i] = QFont(base.family());
        m_Fonts[i].setStyleHint(QFont::SansSerif);
        m_Fonts[i].setWeight(QFont::Normal);
        m_Fonts[i].setPixelSize(std::max(6, i == 2 ? h - 2 : h));
    }
}

void CServoCurveDialog::FillServoList(int channel, bool select) {
    // Set for the whole refill, so the callbacks that the cells and the selection fire meanwhile
    // return at once.
    m_bFilling = true;
    m_pServoList->DeleteAllItems();
    // The model builds the rows and returns the row of the current output. A negative value means
    // no row shows it.
    const int outputRow = m_Model.FillServoList(channel);
    const std::vector<ServoListRow>& rows = m_Model.Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        m_pServoList->InsertItem(r, rows[r].cells[0].text);
        // A name wider than its column is cut; the tooltip keeps it whole.
        m_pServoList->SetItemToolTip(r, 0, rows[r].cells[0].text);
        // The row data keep the output number that SelectServoRow later hands to the model.
        m_pServoList->SetItemData(r, uint32_t(rows[r].output));
        for (int c = 1; c < 8; ++c) {
            const ServoListCell& cell = rows[r].cells[c];
            switch (cell.kind) {
            case ServoListCell::Combo: m_pServoList->SetComboBox(r, c, cell.choices, kComboRows, cell.choice); break;
            case ServoListCell::Check: m_pServoList->SetCheckbox(r, c, cell.check); break;
            case ServoListCell::Text: m_pServoList->SetItemText(r, c, cell.text); break;
            case ServoListCell::Empty: break;
            }
        }
    }
    // Raises the dialog's minimum width first, then fits the columns to the list's width.
    FitListColumns();
    FitColumnsToList();
    if (outputRow >= 0) {
        // With select set, the model takes the row and the curve and gyro controls are refreshed.
        // Otherwise only the highlight moves, which OnCurveSelection relies on so that it doesn't
        // call itself again.
        if (select)
            SelectServoRow(outputRow);
        else
            m_pServoList->SetCurSel(outputRow);
    }
    m_bFilling = false;
}

// Every column shows its heading and cells whole, and all of them fit the list: the names'
// column takes what the others leave, up to its longest name. A column sized by the user keeps
// its width as far as the room allows, for a row or a language that came after.
void CServoCurveDialog::FitColumnsToList() {
    // There are no columns before UpdateLanguageData has run, so there is nothing to fit.
    const int columns = m_pServoList->GetColumnCount();
    if (columns == 0) return;
    std::vector<int> needed(static_cast<size_t>(columns)), preferred(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        // needed is the width each column's texts take. preferred is the column's present width,
        // which holds any width the user dragged.
        needed[size_t(c)] = m_pServoList->ColumnTextWidth(c);
        preferred[size_t(c)] = m_pServoList->GetColumnWidth(c);
    }
    const std::vector<int> widths =
        FitColumnWidths(needed, preferred, m_pServoList->GetClientWidth(), 0, kDefaultWidths[0]);
    for (int c = 0; c < columns; ++c) m_pServoList->SetColumnWidth(c, widths[size_t(c)]);
}

void CServoCurveDialog::resizeEvent(QResizeEvent* event) {
    CServoSetupDialog::resizeEvent(event);
    // The list is null until BuildControls makes it, and the resize at the top of BuildControls
    // comes before that.
    if (m_pServoList) FitColumnsToList();
}

// The list's width without its names' column: every other column as wide as its texts, the
// frame and, when the rows need it, a vertical scroll bar.
int CServoCurveDialog::ListWidthBesideNames() const {
    // With a 1-pixel frame, seven columns needing 40 each and a 17-pixel scroll bar, this gives 2
    // + 280 + 17 = 299.
    int list = 2 * m_pServoList->frameWidth();
    for (int c = 1; c < m_pServoList->GetColumnCount() && c < 8; ++c) list += m_pServoList->ColumnTextWidth(c);
    // The header's height plus all the rows' height. When this exceeds the inside of the frame,
    // the rows overflow and a vertical scroll bar shows.
    const int rowsHeight = m_pServoList->horizontalHeader()->height() + m_pServoList->verticalHeader()->length();
    if (rowsHeight > m_pServoList->height() - 2 * m_pServoList->frameWidth())
        list += m_pServoList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pServoList);
    return list;
}

int CServoCurveDialog::NameColumnMost() const {
    // The width that the rest of the dialog takes beside the list.
    const int besideList = width() - m_pServoList->width();
    // Never below the default name width. Otherwise the name column is capped so the whole dialog
    // still fits 1024 less 20 pixels. With 60 pixels beside the list and 400 for the other
    // columns, the cap is 1004 - 60 - 400 = 544.
    return std::max(kDefaultWidths[0], kSmallestScreenWidth - kWindowFrameWidth - besideList - ListWidthBesideNames());
}

// The dialog is never so narrow that the list hides a column at its own width; the names'
// column counts only as wide as the smallest screen leaves it.
void CServoCurveDialog::FitListColumns() {
    // The name column counts as at least its default width and at most NameColumnMost. Longer
    // names are then elided in the middle.
    const int names = std::min(std::max(kDefaultWidths[0], m_pServoList->ColumnTextWidth(0)), NameColumnMost());
    FitMinimumSize(width() - m_pServoList->width() + ListWidthBesideNames() + names, 0);
}

void CServoCurveDialog::SelectServoRow(int row) {
    m_pServoList->SetCurSel(row);
    // A row out of range only moves the highlight, and the model and the other controls are left
    // as they were.
    if (row < 0 || row >= m_pServoList->GetItemCount()) return;
    // The model gets the row's output number, not the row itself.
    m_Model.SelectOutput(int(m_pServoList->GetItemData(row)));
    UpdateCurveControls();
    UpdateGyroControls();
}

void CServoCurveDialog::EnableEditing() {
    m_bEditable = m_Model.CanWrite();
    m_pServoList->setEnabled(m_bEditable);
    m_pGraph->setEnabled(m_bEditable);
    EnableDlgItem(IDC_RESET_CURVE, m_bEditable);
}

void CServoCurveDialog::UpdateSetupData() {
    if (m_bEditable && !m_Model.CanWrite()) {
        // Whatever was under way is dropped: a cell being chosen, a drag.
        m_pServoList->CancelEdit();
        m_Model.OnLButtonUp();
    }
    EnableEditing();
    // The chosen curve and point are remembered before the refill resets them, and they are
    // restored below if that curve is still listed.
    const int item = m_nCurveItem, point = m_nSelPoint;
    FillServoList(m_nChannel, true);
    for (int row = 0; row < int(m_CurveEntries.size()); ++row) {
        if (m_CurveEntries[row].item != item) continue;
        // Signals are blocked so the row change doesn't run OnCurveSelection. It runs once below,
        // after m_nSelPoint is restored.
        const QSignalBlocker blocker(m_pCurveList);
        m_pCurveList->setCurrentRow(row);
        m_nSelPoint = point;  // the selection moves from here to the nearest set point
        OnCurveSelection();
        break;
    }
    // The synchronisation controls follow the new setup data too.
    InitSync();
    RedrawCurve();
}

void CServoCurveDialog::Commit() {
    TheApp().OnRxSetupChanged();
    TheApp().OnRxDynamicDataChanged();
}

void CServoCurveDialog::OnServoListCheckbox(int row, int column) {
    if (m_bFilling) return;
    // The model reports whether the click changed anything. Only then is the change committed and
    // the list refilled, which rebuilds every row and reselects the current output.
    if (!m_Model.OnCheckboxClicked(row, column, m_pServoList->GetCheckbox(row, column) == 1)) return;
    Commit();
    FillServoList(m_nChannel, true);
}

void CServoCurveDialog::OnServoListCombo(int row, int column) {
    if (m_bFilling) return;
    if (!m_Model.OnComboSelection(row, column, m_pServoList->GetItemText(row, column))) return;
    Commit();
    FillServoList(m_nChannel, true);
}

void CServoCurveDialog::UpdateCurveControls() {
    // The previous m_bFilling is restored, not cleared, because this also runs inside
    // FillServoList's refill through SelectServoRow.
    const bool wasFilling = m_bFilling;
    m_bFilling = true;
    m_pCurveList->clear();
    // When the input is a channel, the synchronisation box follows the newly chosen output.
    if (m_bChannelInput) RefreshSync();
    const int selected = m_Model.BuildCurveList(m_CurveEntries);
    for (const CurveListEntry& e : m_CurveEntries) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.text));
        item->setData(Qt::UserRole, e.item);
        m_pCurveList->addItem(item);
    }
    // Set while m_bFilling is true, so the signal handler ignores it, and OnCurveSelection runs
    // exactly once below.
    m_pCurveList->setCurrentRow(selected);
    m_bFilling = wasFilling;
    OnCurveSelection();
}

void CServoCurveDialog::OnCurveSelection() {
    const int row = m_pCurveList->currentRow();
    // With no row (-1), or a row past the entries, curve -1 is selected.
    const int item = row >= 0 && row < int(m_CurveEntries.size()) ? m_CurveEntries[row].item : -1;
    m_Model.SelectCurve(item);
    const bool edit = m_Model.CanEditCurve();
    for (int id : {IDC_MOVE_CURVE, IDC_INV_CHANNEL, IDC_INV_SERVO}) EnableDlgItem(id, edit);
    EnableDlgItem(IDC_TAKE_FAILSAFE, m_Model.CanTakeFailsafe());
    // Every newly chosen curve starts with the move box cleared.
    CheckDlgButton(IDC_MOVE_CURVE, false);
    UpdatePositionTexts();
    RedrawCurve();
    const int keep = m_pServoList->GetCurSel();
    // The rows are rebuilt without selecting, because selecting would rebuild the curve list and
    // call this method again.
    FillServoList(m_nChannel, false);
    // If the refill finds no row for the output, the highlight from before is kept.
    if (m_pServoList->GetCurSel() < 0) m_pServoList->SetCurSel(keep);
}

void CServoCurveDialog::FillCombo(QComboBox* box, const std::vector<ComboEntry>& entries, int selected) {
    box->clear();
    for (const ComboEntry& e : entries) CVorlantaApp::AddComboItem(box, e.text, e.data, false);
    // An index of -1 leaves the box with no current item.
    box->setCurrentIndex(selected);
}

void CServoCurveDialog::UpdateGyroControls() {
    struct Ids {
        int gyro, mode, inv, alt, altSrc;
    };
    const Ids links[2] = {{IDC_GYRO_A, IDC_GYRO_A_MODE, IDC_GYRO_A_INV, IDC_GYRO_A_ALT, IDC_GYRO_A_ALT_SRC},
                          {IDC_GYRO_B, IDC_GYRO_B_MODE, IDC_GYRO_B_INV, IDC_GYRO_B_ALT, IDC_GYRO_B_ALT_SRC}};
    for (int link = 0; link < 2; ++link) {
        // The model decides, for each link, what is enabled, checked and chosen, and this only
        // mirrors it.
        const GyroControls g = m_Model.GetGyroControls(link);
        const Ids& ids = links[link];
        EnableDlgItem(ids.gyro, g.gyroEnabled);
        EnableDlgItem(ids.mode, g.modeEnabled);
        EnableDlgItem(ids.inv, g.reverseEnabled);
        EnableDlgItem(ids.alt, g.altEnabled);
        EnableDlgItem(ids.altSrc, g.altSourceEnabled);
        CheckDlgButton(ids.inv, g.reverse);
        CheckDlgButton(ids.alt, g.alt);
        // clear and setCurrentIndex don't emit activated, so no gyro handler runs during the
        // refill.
        FillCombo(Item<QComboBox>(ids.gyro), g.gyros, g.gyroSel);
        FillCombo(Item<QComboBox>(ids.mode), g.modes, g.modeSel);
        FillCombo(Item<QComboBox>(ids.altSrc), g.altSources, g.altSourceSel);
    }
}

void CServoCurveDialog::AfterGyroEdit() {
    UpdateCurveControls();
    UpdateGyroControls();
}

void CServoCurveDialog::UpdatePositionTexts() {
    std::string x, y;
    m_Model.GetPositionTexts(x, y);
    SetDlgItemText(IDC_POS_X, x);
    SetDlgItemText(IDC_POS_Y, y);
}

void CServoCurveDialog::RedrawCurve(uint32_t) {
    // Schedules a repaint. The graph doesn't exist yet before BuildControls.
    if (m_pGraph) m_pGraph->Invalidate(false);
}

// The graph's input --------------------------------------------------------------------------

void CServoCurveDialog::OnCurveKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags) {
    // The graph can be resized between events, so the model gets its current size before every
    // input.
    m_Model.SetClientSize(m_pGraph->width(), m_pGraph->height());
    m_Model.OnCurveKeyDown(nChar, nRepCnt, nFlags);
    UpdatePositionTexts();
    RedrawCurve();
}

void CServoCurveDialog::OnGraphLButtonDown(int x, int y) {
    // A click gives the graph keyboard focus, so the arrow keys go to it afterwards.
    m_pGraph->setFocus(Qt::MouseFocusReason);
    m_Model.SetClientSize(m_pGraph->width(), m_pGraph->height());
    // The graph is redrawn only when the model reports a change, but the readouts are updated
    // either way.
    if (m_Model.OnLButtonDown(x, y)) RedrawCurve();
    UpdatePositionTexts();
}

void CServoCurveDialog::OnGraphLButtonUp() { m_Model.OnLButtonUp(); }

void CServoCurveDialog::OnGraphMouseMove(int x, int y) {
    if (!m_Model.m_bDragging) return;
    m_Model.SetClientSize(m_pGraph->width(), m_pGraph->height());
    m_Model.OnMouseMove(x, y);
    UpdatePositionTexts();
    RedrawCurve();
}

void CServoCurveDialog::OnGraphRButtonDown(int x, int y) {
    m_pGraph->setFocus(Qt::MouseFocusReason);
    m_Model.SetClientSize(m_pGraph->width(), m_pGraph->height());
    // When the model takes the right click, OnCurveSelection runs again and refreshes the buttons,
    // readouts, graph and servo list.
    if (m_Model.OnRButtonDown(x, y)) OnCurveSelection();
}

// Live data ------------------------------------------------------------------------------------

void CServoCurveDialog::OnLiveStatus(const uint8_t* payload) {
    RedrawCurve();
    // The progress is taken from the payload only when its presence byte is set.
    if (payload[LiveStatus::PresenceE] != 0) Item<QProgressBar>(IDC_PBR_SYNC)->setValue(payload[163]);
}

intptr_t CServoCurveDialog::OnValuesUpdated(uintptr_t, intptr_t) {
    // The progress shows the first value of this measured row, capped at 100. An absent row, or
    // one with no values, leaves the progress as it was.
    const MeasValueRow& row = TheApp().m_MeasValues[0xE50];
    if (row.Present && row.Value) Item<QProgressBar>(IDC_PBR_SYNC)->setValue(std::min<int>(row.Value[0], 100));
    RedrawCurve();
    return 0;
}

// Synchronisation --------------------------------------------------------------------------------

bool CServoCurveDialog::IsSyncRunning() const { return m_pSyncTimer->isActive(); }

void CServoCurveDialog::InitSync() {
    // The model supplies the enabling, slider positions, texts and presets, and the dialog only
    // applies them.
    const SyncControls c = m_Model.InitSync();
    for (int id : {IDC_LBL_CURR, IDC_LBL_DIST, IDC_TXT_CURR, IDC_TXT_DIST, IDC_PBR_SYNC, IDC_TXT_SYNC_BEYOND})
        EnableDlgItem(id, c.possible);
    auto* current = Item<TrackBar>(IDC_SLD_CURR);
    auto* distance = Item<TrackBar>(IDC_SLD_DIST);
    {
        // Signals are blocked so that setting the positions doesn't rewrite the readouts. The
        // model's texts are set just below instead.
        const QSignalBlocker b1(current), b2(distance);
        current->setValue(c.currentPos);
        distance->setValue(c.distancePos);
    }
    current->setEnabled(c.possible);
    distance->setEnabled(c.possible);
    SetDlgItemText(IDC_TXT_CURR, c.currentText);
    SetDlgItemText(IDC_TXT_DIST, c.distanceText);
    SetDlgItemText(IDC_TXT_SYNC_BEYOND, m_Model.SyncBeyondText());
    Item<QProgressBar>(IDC_PBR_SYNC)->setValue(0);
    FillCombo(Item<QComboBox>(IDC_SYNC_SETTINGS), c.presets, c.presetSel);
    // The matching row is only shown: it moves neither slider.
    const bool custom = CVorlantaApp::GetComboSelData(Item<QComboBox>(IDC_SYNC_SETTINGS), 0) == 0;
    // Only when synchronisation is possible. Otherwise the sliders stay greyed whatever the
    // preset.
    if (c.possible) {
        current->setEnabled(custom);
        distance->setEnabled(custom);
    }
    if (m_bChannelInput) RefreshSync();
    // The fixed-value controls are greyed last, over all the enabling above.
    if (m_bFixedValueInput)
        for (int id : kFixedValueDisabled) EnableDlgItem(id, false);
}

void CServoCurveDialog::OnSyncPresetChosen() {
    const uint32_t row = uint32_t(CVorlantaApp::GetComboSelData(Item<QComboBox>(IDC_SYNC_SETTINGS), 0));
    int current = 0, distance = 0;
    // The model gives the preset's current and distance positions. The sliders take them, and
    // their valueChanged rewrites the readouts.
    m_Model.OnSyncPreset(row, current, distance);
    Item<TrackBar>(IDC_SLD_CURR)->setValue(current);
    Item<TrackBar>(IDC_SLD_DIST)->setValue(distance);
    SetDlgItemText(IDC_TXT_SYNC_BEYOND, m_Model.SyncBeyondText());
    // Only the custom row, data 0, lets the user move the sliders.
    EnableDlgItem(IDC_SLD_CURR, row == 0);
    EnableDlgItem(IDC_SLD_DIST, row == 0);
}

void CServoCurveDialog::RefreshSync() {
    const bool active = m_Model.SyncBoxActive() && !IsSyncRunning();
    for (int id : kSyncControls) EnableDlgItem(id, active);
    const bool custom = CVorlantaApp::GetComboSelData(Item<QComboBox>(IDC_SYNC_SETTINGS), 0) == 0;
    EnableDlgItem(IDC_SLD_CURR, active && custom);
    EnableDlgItem(IDC_SLD_DIST, active && custom);
    // During a run the progress stays enabled while the rest of the box is greyed.
    if (IsSyncRunning()) EnableDlgItem(IDC_PBR_SYNC, true);
    SetDlgItemText(IDC_FRM_SYNC, m_Model.SyncTitle());
}

void CServoCurveDialog::OnSyncTimer() {
    CVorlantaApp& app = TheApp();
    // When the input is a channel, the box's enabling is refreshed on every tick, with the
    // progress kept on.
    if (m_bChannelInput) {
        const bool active = m_Model.SyncBoxActive();
        for (int id : kSyncControls) EnableDlgItem(id, active);
        EnableDlgItem(IDC_PBR_SYNC, true);
    }
    // Until the model, given the time now and the start time, reports the run ended, the tick
    // stops here.
    if (!m_Model.SyncEnded(MonotonicMs(), m_dwSyncStart)) return;
    m_pSyncTimer->stop();
    if (app.m_bRxConnected) {
        // Each error bit that is set shows its own message, so both can appear one after the
        // other.
        if (app.m_RxStatusFlags & kSyncErrorCurrent) ShowMessageBox(this, app.Phrase(50292), "", MB_OK);
        if (app.m_RxStatusFlags & kSyncErrorDistance) ShowMessageBox(this, app.Phrase(50293), "", MB_OK);
    } else {
        // A receiver that has gone runs nothing any more.
        app.m_RxStatusFlags &= ~0x800000u;
    }
    // Cleared after every run, whether or not the receiver was connected, before the link's blocks
    // are invalidated.
    app.m_bRxConnected = 0;
    app.m_Comm.InvalidateBlocks(false, true);
    Item<QProgressBar>(IDC_PBR_SYNC)->setValue(0);
    // OK comes back once the run has ended. RefreshSync then turns the box on again as far as the
    // model allows.
    EnableDlgItem(IDOK, true);
    RefreshSync();
    // The receiver counts as away until it is read again.
    UpdateSetupData();
}

// Ending -----------------------------------------------------------------------------------------

void CServoCurveDialog::SaveWindowState() {
    SavePlacement();
    std::vector<int32_t> widths;
    for (int c = 0; c < m_pServoList->GetColumnCount(); ++c) widths.push_back(m_pServoList->GetColumnWidth(c));
    // Written as the raw ints of all the columns. UpdateLanguageData reads them back only when
    // there are exactly eight.
    AppProfile().WriteProfileBinary("Setup", "CurveHeaderDetails", widths.data(), widths.size() * sizeof(int32_t));
}

void CServoCurveDialog::EndWithTimerStopped(int result) {
    // Every ending stops the timer first, so no tick runs against a closing dialog.
    m_pSyncTimer->stop();
    SaveWindowState();
    m_bOpen = false;
    EndDialog(result);
}

void CServoCurveDialog::OnOK() {
    // While a run is followed only Cancel ends the dialog.
    if (!GetDlgItem(IDOK)->isEnabled()) return;
    EndWithTimerStopped(IDOK);
}

void CServoCurveDialog::OnCancel() {
    // Cancel aborts a run on the receiver before ending, whether or not one was started.
    TheApp().m_Comm.AbortServoSync();
    EndWithTimerStopped(IDCANCEL);
}
