#include "nav/navviewdialog.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>
#include <cstring>

#include "app/lang.h"
#include "app/optionsstore.h"
#include "app/popupmenu.h"
#include "app/stabctrl.h"
#include "app/vorlantaapp.h"
#include "app/vorlantadlg.h"
#include "nav/navexportdlgs.h"
#include "nav/navfile.h"
#include "nav/navtablemodel.h"
#include "nav/navview2d.h"
#include "nav/navview3d.h"
#include "platform/bytes.h"
#include "platform/columnwidth.h"
#include "platform/filewrite.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menus.h"
#include "platform/gui/waitcursor.h"
#include "platform/heap.h"
#include "platform/profile.h"

namespace {

const char kSetup[] = "Setup";

// Room beyond the style's own measure of a text, half of it on each side.
constexpr int kTextRoom = 4;

// Headings with that room inside the style's margins: a right-aligned heading otherwise ends
// on the column line, whatever the column's width.
class RoomyHeaderStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        auto drawInside = [&](auto label) {
            label.rect.adjust(kTextRoom / 2, 0, -kTextRoom / 2, 0);
            QProxyStyle::drawControl(element, &label, painter, widget);
        };
        if (element != CE_HeaderLabel) QProxyStyle::drawControl(element, option, painter, widget);
        else if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(option)) drawInside(*v2);
        else if (const auto* v1 = qstyleoption_cast<const QStyleOptionHeader*>(option)) drawInside(*v1);
        else QProxyStyle::drawControl(element, option, painter, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        return type == CT_HeaderSection ? s + QSize(kTextRoom, 0) : s;
    }
};

void GiveHeadingsRoom(QHeaderView& header) {
    auto* style = new RoomyHeaderStyle;
    style->setParent(&header);
    header.setStyle(style);
}

// The width a header section needs to show title whole within the style's margins.
int HeadingWidth(const QHeaderView& header, const QString& title) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.text = title;
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header).width();
}

// The width a cell needs to show text whole within the style's margins and the room, with the
// grid line.
int CellWidth(const QTableView& table, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.font = table.font();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    return table.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &table).width() + kTextRoom + 1;
}

// The widest text a column shows whatever the log holds: the times of a long log.
std::string WidestCellText(int value, const std::string& format) {
    if (value == kNavElapsed) return NavCellText(value, 99999, format);
    if (value == kNavUtcTime) return NavCellText(value, 1830000000 - 1, format);
    return {};
}

// The selected rows straight from the selection's ranges: asking the selection model for
// its rows checks every row against every range, too slow for many scattered rows.
std::vector<int> SelectedRows(const QTableView& table) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : table.selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
const char kOpenFilter[] = "Supported files|*.nav; *.gpx|All files|*.*||";
const char kStoreFilter[] =
    "ModelGliding-OLC (IGC)|*.igc|Kestrova Navigation files|*.nav|Keyhole Markup Language Files|*.kml|"
    "GPS Exchange Format Files|*.gpx|Comma-Separated Values (CSV)|*.csv||";

const LayoutControl Items[] = {
    {"frmData", IDC_NAV_FRAME_DATA}, {"btOpen", IDC_NAV_OPEN},          {"btAppend", IDC_NAV_APPEND},
    {"btStore", IDC_NAV_STORE},      {"btClear", IDC_NAV_CLEAR},        {"cbAppendLive", IDC_NAV_LIVE},
    {"btImportCfg", IDC_NAV_IMPORT}, {"edStartInfo", IDC_NAV_START_INFO}, {"edFileName", IDC_NAV_FILE_NAME},
    {"tblData", IDC_NAV_TABLE},      {"frmView", IDC_NAV_FRAME_VIEW},   {"tabView", IDC_NAV_VIEW_TABS},
    {"", 0},
};

const ID_Match Matches[] = {
    {IDC_NAV_FRAME_DATA, 80000}, {IDC_NAV_OPEN, 80002},  {IDC_NAV_CLEAR, 80006},  {IDC_NAV_APPEND, 80003},
    {IDC_NAV_LIVE, 80005},       {IDC_NAV_STORE, 80004}, {IDC_NAV_FRAME_VIEW, 80001}, {IDC_NAV_IMPORT, 80007},
    {0, 0},
};

const ValueMenuRow kColumnMenu[] = {
    {80531, 1, int32_t(kColumnsAll)},
    {80532, 1, int32_t(kColumnsNone)},
    {80533, 1, int32_t(kColumnsOfDevice)},
    {0, 0, 0},
    {80100, 1, 0},
    {80190, 1, int32_t(kColumnUtc)},
    {0, 0, 0},
    {80501, 2, 162},
    {80502, 2, 163},
    {80503, 2, 164},
    {80504, 2, 165},
    {80505, 2, 166},
    {80506, 2, 167},
    {80507, 2, 172},
    {80508, 2, 173},
    {-1, 0, 0},
};

// The time of the latest packet of a bundle; 0 when it holds none.
uint32_t NewestPacketTime(const PacketBundle& b) {
    uint32_t t = 0;
    if (b.HasTx) t = std::max(t, GetU32LE(b.TxPacket + kNavPacketTimeOffset));
    if (b.HasRx) t = std::max(t, GetU32LE(b.RxPacket + kNavPacketTimeOffset));
    if (b.HasEvent) t = std::max(t, GetU32LE(b.EventPacket + kNavPacketTimeOffset));
    if (b.HasScu) t = std::max(t, GetU32LE(b.ScuPacket + kNavPacketTimeOffset));
    return t;
}

// The part of a path after its last '.' in the file name.
std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

CNavViewDialog::CNavViewDialog(QWidget* parent)
    : CTabDialog(IDD, parent),
      m_PendingBundle(std::make_unique<PacketBundle>()),
      m_LogHeader(std::make_unique<NavLogHeader>()) {
    std::memset(m_PendingBundle.get(), 0, sizeof(PacketBundle));
    m_ColumnVisible.fill(1);
    m_Samples.SetListener(this);
    m_Texts.SetPhraseSource([](int id) { return TheApp().Phrase(id); });
    OnCommand(IDC_NAV_OPEN, [this] { OnOpen(); });
    OnCommand(IDC_NAV_APPEND, [this] { OnAppend(); });
    OnCommand(IDC_NAV_STORE, [this] { OnStore(); });
    OnCommand(IDC_NAV_CLEAR, [this] { OnClear(); });
    OnCommand(IDC_NAV_IMPORT, [this] { ImportConfiguration(); });
    OnCommand(IDC_NAV_LIVE, [this] { OnLiveSwitch(); });
}

CNavViewDialog::~CNavViewDialog() {
    if (IsCreated()) SaveColumnWidths();
    m_Samples.SetListener(nullptr);
    m_Samples.ClearSamples();
}

void CNavViewDialog::BuildControls() {
    AddControl(IDC_NAV_FRAME_DATA, new QGroupBox, 7, 7, 230, 300);
    AddControl(IDC_NAV_OPEN, new QPushButton, 14, 20, 40, 14);
    AddControl(IDC_NAV_APPEND, new QPushButton, 58, 20, 40, 14);
    AddControl(IDC_NAV_STORE, new QPushButton, 102, 20, 40, 14);
    AddControl(IDC_NAV_CLEAR, new QPushButton, 146, 20, 40, 14);
    auto* live = AddControl(IDC_NAV_LIVE, new QPushButton, 190, 20, 40, 14);
    live->setCheckable(true);  // a check box shown as a push button
    AddControl(IDC_NAV_IMPORT, new QPushButton, 14, 38, 80, 14);
    AddControl(IDC_NAV_FILE_NAME, new QLineEdit, 14, 56, 216, 12)->setReadOnly(true);
    auto* info = AddControl(IDC_NAV_START_INFO, new QPlainTextEdit, 14, 72, 216, 40);
    info->setReadOnly(true);
    info->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* table = AddControl(IDC_NAV_TABLE, new QTableView, 14, 116, 216, 184);
    m_pModel = new NavTableModel(m_Texts, table);
    table->setModel(m_pModel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setShowGrid(true);
    table->setWordWrap(false);
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    GiveHeadingsRoom(*table->horizontalHeader());
    table->horizontalHeader()->setSectionsMovable(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this, table](const QPoint& p) { OnColumnMenu(table->horizontalHeader()->mapToGlobal(p)); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnRowSelection(); });
    table->installEventFilter(this);

    AddControl(IDC_NAV_FRAME_VIEW, new QGroupBox, 244, 7, 250, 300);
    auto* tabs = AddControl(IDC_NAV_VIEW_TABS, new CSTabCtrl, 251, 20, 236, 280);
    tabs->SetOnSelChange([this] { OnViewTabChange(); });
}

bool CNavViewDialog::OnInitDialog() {
    CTabDialog::OnInitDialog();
    CSTabCtrl* tabs = ViewTabs();
    for (int i = 0; i < 3; ++i) tabs->InsertItem(i, TheApp().Phrase(80020 + i));

    m_p2dView = new CNavView2d(this);
    m_p2dView->Create(this);
    m_p3dView = new CNavView3d(this);
    m_p3dView->SetSampleList(&m_Samples);
    m_p3dView->Create(this);
    m_p3dView->hide();
    m_pEventList = new QTableView(this);
    m_pEventList->setObjectName(QString::number(IDC_NAV_EVENT_LIST));
    m_pEventModel = new NavEventModel(m_pEventList);
    m_pEventList->setModel(m_pEventModel);
    m_pEventList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pEventList->setShowGrid(true);
    m_pEventList->setWordWrap(false);
    m_pEventList->verticalHeader()->hide();
    m_pEventList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GiveHeadingsRoom(*m_pEventList->horizontalHeader());
    m_pEventList->setGeometry(1, 1, 200, 200);
    m_pEventList->hide();
    // The views lie over the tab control's display area, which would paint over them.
    for (QWidget* view : {static_cast<QWidget*>(m_p2dView), static_cast<QWidget*>(m_p3dView), static_cast<QWidget*>(m_pEventList)})
        view->raise();

    tabs->AttachControlToTab(m_p2dView, 0);
    tabs->AttachControlToTab(m_p3dView, 1);
    tabs->AttachControlToTab(m_pEventList, 2);
    m_bInitialised = true;
    tabs->SetCurSel(AppProfile().GetProfileInt(kSetup, "ActiveNavViewTab", 0));

    SetDlgItemText(IDC_NAV_FILE_NAME, "");
    std::vector<uint8_t> stored;
    AppProfile().GetProfileBinary(kSetup, "NavViewHeaderShow", stored);
    m_ColumnVisible = ColumnFlagsFromProfile(stored);
    UpdateImportButton(true);
    return true;
}

QTableView* CNavViewDialog::Table() const { return Item<QTableView>(IDC_NAV_TABLE); }
CSTabCtrl* CNavViewDialog::ViewTabs() const { return Item<CSTabCtrl>(IDC_NAV_VIEW_TABS); }

void CNavViewDialog::LoadLayout() {
    ReplaceLayout("NavView", Items);
    if (m_p3dView) m_p3dView->LoadLayout();
}

void CNavViewDialog::OnSize(int cx, int cy) {
    CTabDialog::OnSize(cx, cy);
    PlaceViews();
}

// The views lie over the tab control's display area, inset by 3 pixels.
void CNavViewDialog::PlaceViews() {
    if (!m_bInitialised) return;
    CSTabCtrl* tabs = ViewTabs();
    const QRect area = tabs->GetDisplayRect().translated(tabs->pos()).adjusted(3, 3, -3, -3);
    for (QWidget* view : {static_cast<QWidget*>(m_p2dView), static_cast<QWidget*>(m_p3dView), static_cast<QWidget*>(m_pEventList)})
        view->setGeometry(area);
}

void CNavViewDialog::OnViewTabChange() {
    AppProfile().WriteProfileInt(kSetup, "ActiveNavViewTab", ViewTabs()->GetCurSel());
}

void CNavViewDialog::UpdateLanguageData() {
    CVorlantaApp& app = TheApp();
    if (CLang* lang = app.m_pLang) lang->TranslateDialog(this, Matches);
    if (!m_bInitialised) return;
    for (int i = 0; i < 3; ++i) ViewTabs()->SetItemText(i, app.Phrase(80020 + i));
    m_bColumnsStale = true;
    // An empty table on a hidden page takes its columns when it is shown or asked for: at
    // start-up, measuring them is a good part of what the pages cost.
    if (isVisible() || !m_Samples.Empty() || m_pModel->rowCount() > 0) RefreshTable(0);
    m_p3dView->UpdateLanguageData();
}

void CNavViewDialog::EnsureColumns() {
    if (!m_bColumnsStale) return;
    m_bColumnsStale = false;
    CVorlantaApp& app = TheApp();
    std::vector<uint8_t> widths;
    AppProfile().GetProfileBinary(kSetup, "NavViewHeaderDetails", widths);
    std::vector<int> values, sizes;
    std::vector<std::string> titles;
    TxStatusColumn = RxStatusColumn = -1;
    m_bColumnWidthsStored = !widths.empty();
    for (int i = 0; i < kNavValueCount; ++i) {
        if (!m_ColumnVisible[i]) continue;
        const size_t p = values.size();
        titles.push_back(m_LogHeader->GetDisplayName(i, true, m_Texts));
        int width = NavValueTable[i].width;
        if (widths.size() >= 4 * (p + 1)) {
            width = StoredColumnWidth(static_cast<int32_t>(GetU32LE(widths.data() + 4 * p)), kMaxColumnWidth);
        } else {
            // A column shows its heading whole until the user says otherwise.
            const QString cell = QString::fromStdString(WidestCellText(i, m_Texts.Phrase(NavValueTable[i].formatTextId)));
            const int cellWidth = cell.isEmpty() ? 0 : CellWidth(*Table(), cell);
            width = std::max({width, cellWidth, HeadingWidth(*Table()->horizontalHeader(), QString::fromStdString(titles.back()))});
        }
        sizes.push_back(width);
        if (i == kNavTxStatus) TxStatusColumn = int(p);
        if (i == kNavRxStatus) RxStatusColumn = int(p);
        values.push_back(i);
    }
    QHeaderView* header = Table()->horizontalHeader();
    m_pModel->SetColumns(values, titles);
    // Moved columns go back to the order of the values.
    for (int c = 0; c < header->count(); ++c) header->moveSection(header->visualIndex(c), c);
    for (size_t c = 0; c < sizes.size(); ++c) header->resizeSection(int(c), sizes[c]);

    // The time column shows a time whole, to its milliseconds.
    m_pEventModel->SetTitles(app.Phrase(80050), app.Phrase(80051));
    QHeaderView* events = m_pEventList->horizontalHeader();
    const QString widestTime = QString::fromStdString(NavWidestEventTime(m_Texts));
    events->resizeSection(0, std::max({180, CellWidth(*m_pEventList, widestTime),
                                       HeadingWidth(*events, QString::fromStdString(app.Phrase(80050)))}));
    events->resizeSection(1, std::max(300, HeadingWidth(*events, QString::fromStdString(app.Phrase(80051)))));
}

void CNavViewDialog::showEvent(QShowEvent* event) {
    EnsureColumns();
    CTabDialog::showEvent(event);
}

// Columns that the user never sized grow to the widest and the lowest value of the log; only
// the column of that value when one is given.
void CNavViewDialog::FitColumnsToValues(int only) {
    EnsureColumns();
    QHeaderView* header = Table()->horizontalHeader();
    for (int c = 0; c < m_pModel->columnCount(); ++c) {
        const int value = m_pModel->ValueOfColumn(c);
        if (value < 0 || (only >= 0 && value != only)) continue;
        const std::string format = m_Texts.Phrase(NavValueTable[value].formatTextId);
        int width = header->sectionSize(c);
        for (const NavSampleData* extreme : {&m_Samples.NavMinValues(), &m_Samples.NavMaxValues()})
            width = std::max(width, CellWidth(*Table(), QString::fromStdString(NavCellText(value, extreme->value[value], format))));
        header->resizeSection(c, width);
    }
}

void CNavViewDialog::SaveColumnWidths() {
    EnsureColumns();  // a page never shown writes the widths it would have had
    QHeaderView* header = Table()->horizontalHeader();
    std::vector<uint8_t> bytes(4 * size_t(header->count()));
    for (int c = 0; c < header->count(); ++c) PutU32LE(bytes.data() + 4 * c, uint32_t(header->sectionSize(c)));
    AppProfile().WriteProfileBinary(kSetup, "NavViewHeaderDetails", bytes.data(), bytes.size());
}

void CNavViewDialog::SetStartInfo() {
    const CVorlantaApp& app = TheApp();
    NavDeviceNames names{[&](uint16_t t) { return app.GetTxTypeName(t); },
                         [&](uint16_t t) { return app.GetRxTypeName(t); }};
    SetDlgItemText(IDC_NAV_START_INFO, NavStartInfo(m_Samples, *m_LogHeader, m_Texts, names));
}

void CNavViewDialog::RefreshTable(int select) {
    EnsureColumns();
    m_bRefreshing = true;
    if (m_Samples.Empty()) {
        m_pModel->Refill(m_Samples);
        m_bRefreshing = false;
        RefillEventList();
        return;
    }
    SetStartInfo();
    ReportProgress(0);
    m_pModel->Refill(m_Samples);
    ReportProgress(0);
    if (!m_bColumnWidthsStored) FitColumnsToValues();
    QTableView* table = Table();
    if (select >= 0 && select < m_pModel->rowCount()) {
        table->selectRow(select);
        table->scrollTo(m_pModel->index(select, 0), QAbstractItemView::EnsureVisible);
    }
    m_bRefreshing = false;
    RefillEventList();
}

void CNavViewDialog::AddTableRow(NavSample* sample) {
    EnsureColumns();
    m_pModel->Append(sample);
}

void CNavViewDialog::AddEventRows(NavSample* sample) {
    EnsureColumns();
    std::vector<NavEventRow> rows;
    AppendEventRows(*sample, m_Texts, rows);
    m_pEventModel->Append(rows);
}

// The table holds every sample in the list's order; walking its row array rather than the
// list's links lets the reads of the large records overlap.
void CNavViewDialog::RefillEventList() {
    EnsureColumns();
    std::vector<NavEventRow> rows;
    for (const NavSample* s : m_pModel->Rows()) AppendEventRows(*s, m_Texts, rows);
    m_pEventModel->Reset(std::move(rows));
}

void CNavViewDialog::ReportProgress(int percent) {
    if (CVorlantaDlg* main = TheApp().m_pMainDlg) main->SetProgress(percent);
}

void CNavViewDialog::ClearSamples() { m_Samples.ClearSamples(); }

void CNavViewDialog::OnSamplesChanged(NavSampleChange change) {
    // The plots read the samples through the table's rows, and anything may paint before the
    // next refresh (a progress report does at once): the rows go before the samples.
    if (change == NavSampleChange::Clearing) {
        if (m_pModel) m_pModel->Clear();
        return;
    }
    if (!m_p3dView) return;
    switch (change) {
    case NavSampleChange::Clearing:
        break;
    case NavSampleChange::Cleared:
        m_p3dView->SetCursorSample(0);
        // Clear recomputes no extents: the scene is laid out empty, as at a fresh start.
        m_p3dView->LayoutSamples();
        m_p3dView->UpdateElementRange();
        m_p3dView->RenderScene();
        break;
    case NavSampleChange::Modified:
        m_p3dView->SetCursorSample(-1);
        break;
    case NavSampleChange::Loaded:
        m_p3dView->UpdateElementRange();
        // A log opened through the page is refreshed once, when its header is in place.
        if (!m_bLoadingFile) RefreshTable(-1);
        m_p3dView->RenderScene();
        if (m_p2dView) m_p2dView->SetPositionAll(0);
        break;
    }
}

void CNavViewDialog::OnExtentsChanged() {
    if (!m_p3dView) return;
    m_p3dView->LayoutSamples();
    m_p3dView->UpdateElementRange();
    // A live second extends the path also while the table's selection stays on an older row.
    m_p3dView->RenderScene();
}

void CNavViewDialog::ShowStoreError(NavFileStatus status, const std::string& path, int systemError) {
    const CVorlantaApp& app = TheApp();
    ShowMessageBox(this,
                   NavStoreMessage(status, path, [&](int id) { return app.Phrase(id); }, systemError,
                                   ReplacedFileKept(path)),
                   app.Phrase(kNavFileErrorCaption), MB_OK | MB_ICONERROR);
}

void CNavViewDialog::ShowFileName(const std::string& path) {
    SetDlgItemText(IDC_NAV_FILE_NAME, path);
    // A long path shows its end, the file's name; the whole path is in the tooltip.
    if (auto* name = Item<QLineEdit>(IDC_NAV_FILE_NAME)) {
        name->setCursorPosition(int(name->text().size()));
        name->setToolTip(name->text());
    }
}

void CNavViewDialog::OnOpen() { LoadThroughPage(false); }
void CNavViewDialog::OnAppend() { LoadThroughPage(true); }

void CNavViewDialog::LoadThroughPage(bool append) {
    const std::optional<std::string> path = AskFileName(this, false, "", kOpenFilter, "");
    if (!path) return;
    CWaitCursor wait;
    CVorlantaApp& app = TheApp();
    NavReadOptions options;
    options.writeHeaderDump = app.m_bEnableWriteLogHeaderInfo != 0;
    for (const RxTypeRecord& row : app.m_RxTypes)
        if (row.Valid) options.receiverTypes.push_back(&row.Hardware);
    options.progress = [this](uint64_t read, uint64_t size) {
        ReportProgress(size ? static_cast<int>(std::min<uint64_t>(read, size) * 100 / size) : 0);
    };

    // Open reads into a header without sections; a failed read keeps the old one.
    NavLogHeader* header = m_LogHeader.get();
    std::unique_ptr<NavLogHeader> fresh;
    if (!append) {
        fresh = std::make_unique<NavLogHeader>(*m_LogHeader);
        fresh->ClearPresent();
        header = fresh.get();
    }
    m_bLoadingFile = true;
    const NavLoadResult result = header->LoadFile(*path, Extension(*path), append, m_Samples, options);
    m_bLoadingFile = false;
    ReportProgress(0);
    const std::string message = NavLoadMessage(result, *path, [&](int id) { return app.Phrase(id); });
    // The name box names the file whose samples the table shows.
    ShowFileName(NavFileNameAfterLoad(result, *path, GetDlgItemText(IDC_NAV_FILE_NAME), !m_Samples.Empty()));
    if (result.status != NavFileStatus::Ok && result.status != NavFileStatus::Truncated) {
        // Nothing was read: the table, start info and header stay.
        ShowMessageBox(this, message, app.Phrase(kNavFileErrorCaption), MB_OK | MB_ICONERROR);
        return;
    }
    if (fresh) m_LogHeader = std::move(fresh);
    // One refresh of the table, start info and events; an opened log names the columns anew.
    if (append) RefreshTable(-1);
    else UpdateLanguageData();
    // The start info is the new log's; a log without samples has none.
    if (m_Samples.Empty()) SetStartInfo();
    // The log replaced was read before the new one, below it in the heap: its memory goes
    // back only when asked for.
    if (!append) ReleaseFreeHeap();
    UpdateImportButton(false);
    // A read that stopped early keeps its rows and says where it stopped.
    if (!message.empty()) ShowMessageBox(this, message, app.Phrase(kNavFileErrorCaption), MB_OK | MB_ICONWARNING);
}

void CNavViewDialog::OnStore() {
    CVorlantaApp& app = TheApp();
    const std::optional<std::string> path =
        AskFileName(this, true, "", kStoreFilter, NavStoreDefaultName(m_Samples), "igc");
    if (!path) return;
    std::string extension = Extension(*path);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));

    NavExportSettings settings;
    settings.columnVisible = m_ColumnVisible;
    settings.progress = [this](int percent) { ReportProgress(percent); };
    if (extension == "csv") {
        CSVSettings dialog(this);
        dialog.m_Settings = LoadCsvSettings(AppProfile());
        if (dialog.DoModal() != IDOK) return;
        settings.csv = dialog.m_Settings;
        SaveCsvSettings(AppProfile(), settings.csv);
    } else if (extension == "igc") {
        COLCSettings dialog(this);
        dialog.m_Settings = LoadIgcSettings(AppProfile());
        if (dialog.DoModal() != IDOK) return;
        settings.igc = dialog.m_Settings;
        SaveIgcSettings(AppProfile(), settings.igc);
        if (app.m_pOptions) app.m_pOptions->GetString(kIgcSecurityKeyOption, settings.igc.SecurityKey);
    }
    EnableDlgItem(IDC_NAV_STORE, false);
    NavFileStatus status;
    int systemError = 0;
    {
        CWaitCursor wait;
        status = m_LogHeader->StoreFile(*path, extension, m_Samples, settings, m_Texts, &systemError);
    }
    EnableDlgItem(IDC_NAV_STORE, true);
    if (status != NavFileStatus::Ok) ShowStoreError(status, *path, systemError);
}

void CNavViewDialog::OnClear() {
    CWaitCursor wait;
    SetDlgItemText(IDC_NAV_START_INFO, "");
    ShowFileName("");
    ClearSamples();
    m_Samples.RecalcExtents(nullptr);
    RefreshTable(-1);
    if (m_p2dView) m_p2dView->SetPositionAll(0);
    ReleaseFreeHeap();
    UpdateImportButton(true);
}

void CNavViewDialog::OnLiveSwitch() {
    if (!IsDlgButtonChecked(IDC_NAV_LIVE)) return;
    // The packets held now arrived before the switch (with the switch off, even from older
    // seconds): the log starts with the next second.
    m_HeldSecond = NewestPacketTime(*m_PendingBundle);
    std::memset(m_PendingBundle.get(), 0, sizeof(PacketBundle));
    m_LogHeader->ClearPresent();
    SetDlgItemText(IDC_NAV_START_INFO, "");
    ShowFileName("");
    UpdateImportButton(true);
    const CVorlantaApp& app = TheApp();
    if (app.m_bRxConnected)
        FillLiveHeader(*m_LogHeader, app.m_RxHardwareInfo, app.m_RxProductionData, app.m_RxDynamicData,
                       app.m_RxSetupData);
    else if (app.m_bTxConnected)
        FillLiveHeader(*m_LogHeader, app.m_TxHardwareInfo, app.m_TxProductionData, app.m_TxDynamicData,
                       app.m_TxSetupData);
}

void CNavViewDialog::AppendLiveRecord(const PacketBundle* incoming) {
    PacketBundle& pending = *m_PendingBundle;
    const uint32_t time = GetBundleTime(*incoming);
    if (m_HeldSecond != 0) {
        if (time == m_HeldSecond) return;
        m_HeldSecond = 0;
    }
    const uint32_t pendingTime = GetBundleTime(pending);
    if (pendingTime != time && pendingTime != 0 && IsDlgButtonChecked(IDC_NAV_LIVE)) {
        NavSample* sample = m_Samples.AppendLiveBundle(pending);
        std::memset(&pending, 0, sizeof pending);
        m_Samples.RecalcExtents(sample);
        AddTableRow(sample);
        AddEventRows(sample);
        if (m_Samples.NavSampleCount() == 1) RefreshTable(-1);
        // Live seconds after a log of another day follow its time base: long times.
        else if (!m_bColumnWidthsStored) FitColumnsToValues(kNavElapsed);
        FollowNewestRow();
    }
    // With the live switch off the pending bundle keeps being overwritten.
    if (incoming->HasTx) {
        std::memcpy(pending.TxPacket, incoming->TxPacket, kTxPacketSize);
        pending.HasTx = 1;
    }
    if (incoming->HasRx) {
        std::memcpy(pending.RxPacket, incoming->RxPacket, kRxPacketSize);
        pending.HasRx = 1;
    }
    if (incoming->HasEvent) {
        std::memcpy(pending.EventPacket, incoming->EventPacket, kEventPacketSize);
        pending.HasEvent = 1;
    }
    if (incoming->HasScu) {
        std::memcpy(pending.ScuPacket, incoming->ScuPacket, kScuPacketSize);
        pending.HasScu = 1;
    }
}

// The selection follows the newest row unless the user looks at an older one.
void CNavViewDialog::FollowNewestRow() {
    QTableView* table = Table();
    const int n = m_pModel->rowCount();
    const std::vector<int> selected = SelectedRows(*table);
    if (n == 1 || selected.empty() || (selected.size() == 1 && selected.front() == n - 2)) {
        table->selectionModel()->clearSelection();
        table->selectRow(n - 1);
        table->scrollTo(m_pModel->index(n - 1, 0), QAbstractItemView::EnsureVisible);
    }
}

void CNavViewDialog::OnRowSelection() {
    if (m_bRefreshing) return;
    const std::vector<int> selected = SelectedRows(*Table());
    if (selected.size() != 1) return;
    const int row = selected.front();
    if (const NavSample* sample = m_pModel->Sample(row)) {
        m_p3dView->SelectSample(sample->sequence);
        m_p3dView->RenderScene();
    }
    if (m_p2dView) m_p2dView->SetPositionAll(int32_t(std::min(row, 2000000) * 1000));
}

bool CNavViewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Table() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteKey();
        return true;
    }
    return CTabDialog::eventFilter(watched, event);
}

void CNavViewDialog::OnDeleteKey() {
    QTableView* table = Table();
    const int rows = m_pModel->rowCount();
    int mark = table->currentIndex().isValid() ? table->currentIndex().row() : 0;
    std::vector<bool> drop(size_t(rows), false);
    bool any = false, firstRow = false;
    for (int r : SelectedRows(*table)) {
        if (r >= rows) continue;
        drop[size_t(r)] = true;
        any = true;
    }
    if (!any) return;
    // The second the times count from, by its time: its sample may be among those deleted.
    const NavSample* start = m_Samples.NavStartSample();
    const uint32_t startBefore = start ? start->BundleTime() : 0;
    m_bRefreshing = true;
    const int currentMark = mark;
    std::vector<NavSample*> gone;
    for (int r = 0; r < rows; ++r) {
        if (!drop[size_t(r)]) continue;
        if (r == 0) firstRow = true;
        if (r < currentMark) --mark;
        gone.push_back(m_pModel->Sample(r));
    }
    // The rows go first: no view may reach a sample once it is freed.
    m_pModel->RemoveRows(drop);
    for (NavSample* s : gone) m_Samples.DeleteSample(s);
    mark = std::clamp(mark, 0, std::max(0, m_pModel->rowCount() - 1));
    table->selectionModel()->clearSelection();
    if (m_pModel->rowCount() > 0) {
        table->setCurrentIndex(m_pModel->index(mark, 0));
        table->selectRow(mark);
        table->scrollTo(m_pModel->index(mark, 0), QAbstractItemView::EnsureVisible);
    }
    m_bRefreshing = false;

    m_Samples.RecalcExtents(nullptr);
    // Relative times and the start info follow the new first sample, and the new start of the
    // last stretch when its start went.
    start = m_Samples.NavStartSample();
    if (firstRow || (start ? start->BundleTime() : 0) != startBefore) SetStartInfo();
    table->viewport()->update();
    RefillEventList();
    m_p3dView->RenderScene();
    m_p3dView->UpdateElementRange();
    if (m_p2dView) m_p2dView->RepaintPlots();
}

QMenu* CNavViewDialog::BuildValueMenu(const ValueMenuRow* rows) {
    std::vector<PopupMenuRow> popup;
    for (; rows->phrase != -1; ++rows) popup.push_back({uint32_t(rows->phrase), uint32_t(rows->kind), uint32_t(rows->id)});
    popup.push_back({kPopupMenuEnd, 0, 0});
    CVorlantaApp& app = TheApp();
    QMenu* root = app.BuildPopupMenu(popup.data());
    for (QMenu* submenu : app.m_PopupSubmenus)
        for (QAction* action : submenu->actions()) {
            const uint32_t id = MenuCommandId(action);
            if (id != 0 && FindNavValueByCommand(int(id)) < 0) submenu->removeAction(action);
        }
    for (int i = 0; i < kNavValueCount; ++i)
        if (NavValueTable[i].key != 0)
            SetMenuItemText(root, uint32_t(NavValueTable[i].key), m_LogHeader->GetDisplayName(i, false, m_Texts));
    return root;
}

void CNavViewDialog::FreeValueMenus(QMenu* root) { TheApp().FreePopupMenus(root); }

void CNavViewDialog::OnColumnMenu(const QPoint& globalPos) {
    QMenu* menu = BuildValueMenu(kColumnMenu);
    for (int i = 0; i < kNavValueCount; ++i)
        if (NavValueTable[i].key != 0 && m_ColumnVisible[i]) CheckMenuItem(menu, uint32_t(NavValueTable[i].key), true);
    m_ColumnVisible[kNavElapsed] = 1;
    if (QAction* elapsed = menu->actions().value(4)) {
        elapsed->setCheckable(true);
        elapsed->setChecked(true);
        elapsed->setEnabled(false);
    }
    CheckMenuItem(menu, kColumnUtc, m_ColumnVisible[kNavUtcTime] != 0);
    EnableMenuItem(menu, kColumnsOfDevice, m_LogHeader->TypeHardware != nullptr);
    const uint32_t command = TrackPopupMenu(*menu, globalPos);
    FreeValueMenus(menu);
    if (!ApplyColumnCommand(m_ColumnVisible, command, m_LogHeader->TypeHardware)) return;
    AppProfile().WriteProfileBinary(kSetup, "NavViewHeaderShow", m_ColumnVisible.data(), m_ColumnVisible.size());
    SaveColumnWidths();
    UpdateLanguageData();
}

void CNavViewDialog::UpdateImportButton(bool disable) {
    CVorlantaApp& app = TheApp();
    const bool enable = !disable && !app.m_bTxConnected && !app.m_bRxConnected && app.FindImportType(*m_LogHeader);
    EnableDlgItem(IDC_NAV_IMPORT, enable);
}

void CNavViewDialog::ImportConfiguration() {
    UpdateImportButton(false);
    CVorlantaApp& app = TheApp();
    RxTypeRecord* type = app.FindImportType(*m_LogHeader);
    if (!type || !GetDlgItem(IDC_NAV_IMPORT)->isEnabled()) return;
    // A failed or cancelled save stops here: the edits would be lost.
    if (CVorlantaDlg* main = app.m_pMainDlg; main && !main->AskSaveModified()) return;
    app.ImportLogConfiguration(*m_LogHeader, *type);
    if (CVorlantaDlg* main = app.m_pMainDlg) {
        main->UpdateFileMenu();
        main->UpdateAllPages();
    }
}
