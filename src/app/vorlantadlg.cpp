#include "app/vorlantadlg.h"

#include <QScreen>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenuBar>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/aboutdlg.h"
#include "app/connectfiledlg.h"
#include "app/icons.h"
#include "app/lang.h"
#include "app/menuresources.h"
#include "app/optionsstore.h"
#include "app/tabsorder.h"
#include "app/vorlantaapp.h"
#include "link/asyncnotice.h"
#include "link/pccomm.h"
#include "link/usbids.h"
#include "platform/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menus.h"
#include "platform/gui/placement.h"
#include "platform/gui/statusbar.h"
#include "platform/gui/tabctrl.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/saveguard.h"
#include "platform/scan.h"
#include "platform/trace.h"
#include "voice/generatevoicedatadlg.h"

namespace {
const char kSetup[] = "Setup";

// The layout "Main" names more than the window has: only the tab control exists.
const LayoutControl MainItems[] = {
    {"tabCtrlMain", IDC_MAIN_TAB}, {"txtRxType", 1001}, {"edRxType", 1137},       {"txtTxType", 1002},
    {"edTxType", 1138},           {"txtLang", 1007},   {"cbLang", 1006},         {"txtCommTarget", 1008},
    {"cbCommTarget", 1009},       {"", 0},
};

// The dialog font from a face name and a height in pixels: a negative height is the height of
// the characters, a positive one that of the whole line, 0 the face's default size.
LayoutFont DialogFont(const std::string& face, int64_t height) {
    LayoutFont font(QString::fromStdString(face));
    const int pixels = int(std::min<int64_t>(height < 0 ? -height : height, 200));
    if (height < 0) {
        font.setPixelSize(pixels);
    } else if (height > 0) {
        int size = pixels;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > pixels) font.setPixelSize(--size);
    }
    return font;
}

enum StatusPaneIndex { PANE_INFO, PANE_ERROR, PANE_PROGRESS, PANE_EMPTY, PANE_LINK, PANE_DEVICES };
constexpr int kStatusIconIds[6] = {137, 138, 139, 154, 156, 155};
}  // namespace

CVorlantaDlg::CVorlantaDlg(QWidget* parent)
    : CDialogBase(IDD, parent),
      m_TabTable{{
          {"servo", 11002, CServoMatrixDialog::IDD, &m_ServoMatrixPage, 0},
          {"txbase", 11000, CTxDialog::IDD, &m_TxPage, 0},
          {"rxbase", 11001, CRxDialog::IDD, &m_RxPage, 0},
          {"rfusage", 11009, CRFUsageDlg::IDD, &m_RFUsagePage, 0},
          {"navview", 11010, CNavViewDialog::IDD, &m_NavViewPage, 0},
          {"monitor", 11011, CMonitorDlg::IDD, &m_MonitorPage, 0},
          {"climbsense", 11012, CClimbsenseDialog::IDD, &m_ClimbsensePage, 0},
          {"sensors", 11013, CSensorDialog::IDD, &m_SensorPage, 0},
          {"bigdisplay", 11014, CBigDisplayDialog::IDD, &m_BigDisplayPage, 0},
          {"muxboard", 11015, CMUXBoardDialog::IDD, &m_MuxBoardPage, 0},
          {"voice", 11016, CVoiceDialog::IDD, &m_VoicePage, 0},
          {"", 0, 0, nullptr, 0},
      }},
      m_DeviceEvents(TheApp(), *this),
      m_pAsyncRecord(std::make_unique<T_AsyncDataCollector>()) {
    m_hIcon = ProgramIcon();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setMinimumSize(kMinWidth, kMinHeight);

    // The menu bar above and the status bar below lie outside the client area that the
    // layout "Main" fills.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    m_pClient = new QWidget(this);
    m_pClient->installEventFilter(this);
    frame->addWidget(m_pClient, 1);

    OnMessage(WM_ASYNC_DATA, [this](uintptr_t w, intptr_t l) { return OnAsyncDataArrived(w, l); });
    OnMessage(WM_COMM_STATE, [this](uintptr_t w, intptr_t l) { return OnCommState(w, l); });
    OnMessage(WM_COMM_EVENT, [this](uintptr_t w, intptr_t l) { return OnCommEvent(w, l); });
    OnMessage(WM_COMM_PROGRESS, [this](uintptr_t w, intptr_t l) { return OnCommProgress(w, l); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnCommand(ID_FILE_VOICE_GENERATOR, [this] { OnVoiceGenerator(); });
    OnCommand(ID_APP_EXIT, [this] { OnSysCommand(SC_CLOSE); });
    OnCommand(IDM_ABOUTBOX, [this] { OnSysCommand(IDM_ABOUTBOX); });
    OnCommandRange(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, [this](uint32_t id) { OnLanguage(id); });

    TheApp().SetShell(this);
}

CVorlantaDlg::~CVorlantaDlg() {
    SaveRunning::SetEndedHook(nullptr);
    if (IsCreated()) TheApp().m_Comm.SetNotifyWindow(nullptr);
    if (TheApp().Shell() == this) TheApp().SetShell(nullptr);
    if (m_StatusBar) m_StatusBar->WatchUserInput(nullptr);
}

void CVorlantaDlg::BuildControls() {
    resize(MapDialogRect(0, 0, 524, 353).size());
    m_TabCtrl = AddControl(IDC_MAIN_TAB, new CTabCtrl, 7, 7, 385, 187);
    m_TabCtrl->SetOnSelChange([this] { OnSelchangeTab(); });
}

bool CVorlantaDlg::OnInitDialog() {
    CDialogBase::OnInitDialog();
    // There is no system menu to extend here: About lives in the Help menu.

    m_Menu = new QMenuBar(this);
    AppendMenuRows(m_Menu, FindMenuResource(IDR_MAINMENU));
    connect(m_Menu, &QMenuBar::triggered, this, [this](QAction* action) {
        if (uint32_t id = MenuCommandId(action)) Command(id);
    });
    static_cast<QVBoxLayout*>(layout())->setMenuBar(m_Menu);
    setWindowIcon(m_hIcon);

    m_StatusBar = new CStatusBar(this);
    m_StatusBar->SetPanes({{0, true, false}, {125, false, false}, {125, false, false}, {125, false, false},
                           {16, false, true}, {16, false, true}});
    for (int i = 0; i < 6; ++i) m_StatusIcons[i] = StatusIcon(kStatusIconIds[i]);
    m_StatusBar->SetPaneIcon(PANE_LINK, m_StatusIcons[3]);
    m_StatusBar->SetPaneIcon(PANE_DEVICES, m_StatusIcons[0]);
    layout()->addWidget(m_StatusBar);
    m_StatusBar->WatchUserInput([this] {
        if (m_ErrorPane.Holding() && m_ErrorPane.OnUserInput(m_NoticeClock())) ShowErrorPane();
    });

    m_Progress = new QProgressBar;
    m_Progress->setObjectName(QString::number(IDC_MAIN_PROGRESS));
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_Progress->setTextVisible(false);
    m_StatusBar->SetPaneWidget(PANE_PROGRESS, m_Progress);

    layout()->activate();  // the client area gets its size before the first arrangement

    CreateTabs();

    ApplyLanguage();  // loads the layouts too, in the language's font
    m_bInitialized = true;

    m_TabCtrl->SetCurSel(AppProfile().GetProfileInt(kSetup, "ActiveMainTab", 0));
    OnSelchangeTab();

    // What the devices did during a save is taken up once it has ended.
    SaveRunning::SetEndedHook([this] {
        m_DeviceEvents.OnSavesEnded();
        m_MuxBoardPage.OnSavesEnded();
        KeepNextMessageBoxOff({});
    });

    // From here on the link connects by itself.
    TheApp().m_Comm.SetNotifyWindow(NotifyTarget());
    TheApp().m_Comm.SetDeviceIds(LINK_USB_VID, LINK_USB_PID, 0, 0);

    if (!RestoreWindowPlacement(*this, kSetup, "WindowPos")) {
        // Where no window manager maximises it, the window still takes the whole screen.
        if (const QScreen* s = screen()) setGeometry(FirstWindowGeometry(s->availableGeometry()));
        setWindowState(Qt::WindowMaximized);
    }
    SyncDevicePresence();
    return true;
}

QRect FirstWindowGeometry(const QRect& available) {
    return QRect(available.topLeft(), available.size().expandedTo(QSize(kMinWidth, kMinHeight)));
}

void CVorlantaDlg::CreateTabs() {
    std::string order;
    if (COptionsStore* options = TheApp().m_pOptions) options->GetString("tabs_order", order);
    std::vector<std::string_view> keys;
    for (const TabPageEntry& row : m_TabTable)
        if (row.titlePhraseId != 0) keys.push_back(row.key);

    for (int row : ParseTabsOrder(order, keys, kMaxTabs)) {
        TabPageEntry& entry = m_TabTable[row];
        m_TabTitles[m_PageCount] = entry.titlePhraseId;
        m_Pages[m_PageCount] = entry.page;
        entry.page->Create(m_pClient);
        entry.page->raise();  // over the tab control's display area
        entry.created = 1;
        m_TabCtrl->InsertItem(m_PageCount, "+");
        ++m_PageCount;
    }
    // Pages without a tab get a hidden window and nothing else.
    for (TabPageEntry& entry : m_TabTable)
        if (entry.titlePhraseId != 0 && !entry.created) entry.page->Create(m_pClient);
}

void CVorlantaDlg::ApplyLayout() {
    m_pLayout.reset();
    m_pLayout = std::make_unique<CLayout>(GetLayoutOwner());
    m_pLayout->Load(TheApp().m_strLayoutFile, "Main");
    m_pLayout->SetFont(&m_Font);
    m_pLayout->BindControls(MainItems);
    for (int i = 0; i < m_PageCount; ++i) m_Pages[i]->LoadLayout();
}

void CVorlantaDlg::ApplyLanguage() {
    CLang* lang = TheApp().m_pLang;
    auto phrase = [&](int id) { return TheApp().Phrase(id); };

    for (int i = 0; i < m_PageCount; ++i) m_TabCtrl->SetItemText(i, phrase(m_TabTitles[i]));

    int64_t height = 16;
    if (!ScanInt(phrase(2), height)) height = 16;
    m_Font = DialogFont(phrase(1), height);
    m_pClient->setFont(m_Font);

    if (QMenu* file = MenuPopupAt(m_Menu, 0)) file->setTitle(QString::fromStdString(phrase(12000)));
    if (QMenu* languages = MenuPopupAt(m_Menu, 1)) languages->setTitle(QString::fromStdString(phrase(12200)));
    if (QMenu* help = MenuPopupAt(m_Menu, 2)) help->setTitle(QString::fromStdString(phrase(12900)));
    const std::pair<uint32_t, int> items[] = {{ID_FILE_NEW, 12100},  {ID_FILE_OPEN, 12101}, {ID_FILE_CLOSE, 12102},
                                              {ID_FILE_SAVE, 12103}, {ID_FILE_VOICE_GENERATOR, 12104}, {ID_APP_EXIT, 12199},  {IDM_ABOUTBOX, 12901}};
    for (const auto& [id, phraseId] : items) SetMenuItemText(m_Menu, id, phrase(phraseId));

    if (QMenu* languages = MenuPopupAt(m_Menu, 1)) {
        languages->clear();
        const int count = lang ? lang->GetLanguageCount() : 0;
        for (int i = 0; i < count && i < int(ID_LANGUAGE_LAST - ID_LANGUAGE_FIRST + 1); ++i)
            AppendMenuItem(languages, ID_LANGUAGE_FIRST + i, lang->GetLanguageName(i));
        if (lang) CheckMenuItem(m_Menu, ID_LANGUAGE_FIRST + lang->GetLanguage(), true);
    }

    UpdateFileMenu();
    ApplyLayout();
    for (int i = 0; i < m_PageCount; ++i) m_Pages[i]->CancelEdits();
    for (int i = 0; i < m_PageCount; ++i) m_Pages[i]->UpdateLanguageData();
    UpdateTitle();
    ShowErrorPane();

    // The new layouts take effect at once.
    OnSize(m_pClient->width(), m_pClient->height());
    update();
}

void CVorlantaDlg::UpdateTitle() {
    SetWindowText(TheApp().Phrase(1002));
    TheApp().UpdateTitle();
}

void CVorlantaDlg::SetWindowTitle(const std::string& title) { SetWindowText(title); }

void CVorlantaDlg::SetStatusInfo(const std::string& text) {
    if (m_StatusBar) m_StatusBar->SetPaneText(PANE_INFO, text);
}

bool CVorlantaDlg::StatusInfoCut() const { return m_StatusBar && m_StatusBar->PaneTextCut(PANE_INFO); }

void CVorlantaDlg::SetStatusError(const std::string& text) {
    if (m_ErrorPane.SetRoutine(StatusText(text))) ShowErrorPane();
}

void CVorlantaDlg::SetStatusErrorPhrase(int phraseId) {
    if (m_ErrorPane.SetRoutine({phraseId})) ShowErrorPane();
}

void CVorlantaDlg::ShowStatusNotice(const StatusText& notice) {
    if (m_ErrorPane.ShowNotice(notice, m_NoticeClock())) ShowErrorPane();
}

void CVorlantaDlg::ShowStatusWarning(const StatusText& warning) {
    if (m_ErrorPane.ShowWarning(warning, m_NoticeClock())) ShowErrorPane();
}

void CVorlantaDlg::EndStatusWarning(const StatusText& warning) {
    if (m_ErrorPane.EndWarning(warning)) ShowErrorPane();
}

void CVorlantaDlg::DeviceBack(int device) {
    if (m_ErrorPane.EndAbsence(device, m_NoticeClock())) ShowErrorPane();
}

void CVorlantaDlg::EndStatusNotices(const std::function<bool(const StatusText&)>& ends) {
    if (m_ErrorPane.EndNotices(ends, m_NoticeClock())) ShowErrorPane();
}

void CVorlantaDlg::ShowErrorPane() {
    if (!m_StatusBar) return;
    std::string lines;
    for (const StatusText& shown : m_ErrorPane.Shown()) {
        const std::string text = shown.phrase ? TheApp().Phrase(shown.phrase) : shown.text;
        if (!lines.empty()) lines += '\n';
        lines += shown.namePhrase ? Format(text, TheApp().Phrase(shown.namePhrase))
                 : shown.number  ? Format(text, *shown.number)
                                 : text;
    }
    m_StatusBar->SetPaneText(PANE_ERROR, lines);
}

void CVorlantaDlg::SetProgress(int percent) {
    if (!m_Progress) return;
    const int value = std::clamp(percent, 0, 100);
    if (m_Progress->value() == value) return;  // nothing new to paint
    m_Progress->setValue(value);
    m_Progress->repaint();  // at once: a long read or export runs no event loop meanwhile
}

namespace {
// A model exists once one was made, opened or read from a device; before that a save would
// write a file of an unknown transmitter type that the reader refuses.
bool HasModel(const CVorlantaApp& app) { return app.m_bModelOpen || app.m_bRxConnected || app.m_bTxConnected; }
}  // namespace

void CVorlantaDlg::UpdateFileMenu() {
    const CVorlantaApp& app = TheApp();
    EnableMenuItem(m_Menu, ID_FILE_CLOSE, app.m_bModelOpen != 0);
    EnableMenuItem(m_Menu, ID_FILE_SAVE, HasModel(app));
}

void CVorlantaDlg::UpdateAllPages() {
    // A device read or lost changes whether there is anything to save.
    UpdateFileMenu();
    // What the pages' open editors were opened on is shown anew, perhaps of another device.
    for (int i = 0; i < kMaxTabs && m_Pages[i]; ++i) m_Pages[i]->CancelEdits();
    for (int i = 0; i < kMaxTabs && m_Pages[i]; ++i) m_Pages[i]->UpdateSetupData();
}

bool CVorlantaDlg::HasTab(const CTabDialog* page) const {
    for (int i = 0; i < kMaxTabs && m_Pages[i]; ++i)
        if (m_Pages[i] == page) return true;
    return false;
}

void CVorlantaDlg::OnLanguage(uint32_t id) {
    const int index = int(id - ID_LANGUAGE_FIRST);
    AppProfile().WriteProfileInt(kSetup, "Language", index);
    if (CLang* lang = TheApp().m_pLang) lang->SetLanguage(index);
    TheApp().ApplyLanguageLocale();
    ApplyLanguage();
}

void CVorlantaDlg::OnSelchangeTab() {
    const int selection = m_TabCtrl->GetCurSel();
    for (int i = 0; i < m_PageCount; ++i) m_Pages[i]->setVisible(i == selection);
    for (int i = 0; i < m_PageCount; ++i) m_Pages[i]->SetTabShown(i == selection);
    // A hover text belongs to the page the mouse was over.
    SetStatusInfo(std::string());
    // Written only when it changed: at start-up the stored tab is selected, and writing it
    // back would write the settings file to disk before the window is shown.
    if (selection != AppProfile().GetProfileInt(kSetup, "ActiveMainTab", 0))
        AppProfile().WriteProfileInt(kSetup, "ActiveMainTab", selection);
}

bool CVorlantaDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pClient && event->type() == QEvent::Resize) OnSize(m_pClient->width(), m_pClient->height());
    return CDialogBase::eventFilter(watched, event);
}

void CVorlantaDlg::OnSize(int cx, int cy) {
    if (m_pLayout) m_pLayout->Arrange(LayoutRect{4, 4, cx - 4, cy - 4});
    if (m_bInitialized) {
        QRect pages = m_TabCtrl->GetDisplayRect().translated(m_TabCtrl->pos()).adjusted(1, 1, -1, -1);
        for (int i = 0; i < m_PageCount; ++i) {
            // A shown page with a new size is arranged by its resize event.
            const bool resized = m_Pages[i]->size() != pages.size();
            m_Pages[i]->setGeometry(pages);
            if (!resized || !m_Pages[i]->isVisible()) m_Pages[i]->RelayoutWhenShown();
        }
        update();
    }
    Trace("OnResize, %i,%i\n", cx, cy);
}

void CVorlantaDlg::closeEvent(QCloseEvent* event) {
    // The close box closes through the system command, like Alt+F4 and Exit.
    event->ignore();
    OnSysCommand(SC_CLOSE);
}

bool CVorlantaDlg::AskSaveModified() {
    CVorlantaApp& app = TheApp();
    if (!app.m_bModelOpen || !app.m_bModified) return true;
    if (ShowMessageBox(this, app.Phrase(20107), app.Phrase(1002), MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
    // A failed or cancelled save keeps the model: the caller stops.
    return app.SaveModelFile(true);
}

void CVorlantaDlg::OnSysCommand(uint32_t id) {
    // Nothing starts inside a save: its own windows are modal, and these would ask or save.
    if (SaveRunning::Now()) return;
    switch (id & 0xFFF0) {
        case IDM_ABOUTBOX: {
            CAboutDlg about;
            about.DoModal();
            break;
        }
        case SC_CLOSE:
            if (!AskSaveModified()) break;  // the window stays open with the edits
            SaveWindowPlacement(*this, kSetup, "WindowPos");
            TheApp().m_Comm.Stop();
            EndDialog(IDCANCEL);
            break;
        default:
            break;
    }
}

void CVorlantaDlg::OnFileNew() {
    if (SaveRunning::Now()) return;
    CVorlantaApp& app = TheApp();
    if ((app.m_bRxConnected || app.m_bTxConnected) &&
        ShowMessageBox(this, app.Phrase(20111), app.Phrase(1002), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    if (!AskSaveModified()) return;
    // Agreed to above: the new model's settings go to the connected receiver, as on Open.
    if (app.CreateNewModel()) m_DeviceEvents.OnModelOpenedOnReceiver();
    UpdateFileMenu();
    UpdateAllPages();
}

void CVorlantaDlg::OnFileOpen() {
    if (SaveRunning::Now()) return;
    CVorlantaApp& app = TheApp();
    if (app.m_bRxConnected &&
        ShowMessageBox(this, app.Phrase(20111), app.Phrase(1002), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    // Opening replaces the working copies: unsaved edits are offered for saving first.
    if (!AskSaveModified()) return;
    // Agreed to above: the model's settings go to the connected receiver (the receiver page's
    // refresh writes them).
    if (app.OpenModelFile(true, true)) m_DeviceEvents.OnModelOpenedOnReceiver();
    UpdateFileMenu();
    UpdateAllPages();
}

void CVorlantaDlg::OnFileClose() {
    if (SaveRunning::Now()) return;
    if (!AskSaveModified()) return;
    TheApp().CloseModel();
    UpdateFileMenu();
    UpdateAllPages();
}

void CVorlantaDlg::OnFileSave() {
    if (SaveRunning::Now()) return;
    if (!HasModel(TheApp())) return;
    TheApp().SaveModelFile(true);
    UpdateFileMenu();
    UpdateAllPages();
}

void CVorlantaDlg::OnVoiceGenerator() {
    if (SaveRunning::Now()) return;
    CGenerateVoiceDataDlg dialog(m_VoicePage.m_VoicePool, TheApp().m_Comm, this);
    dialog.SetOnPoolChanged(
        [this](const std::string& vocPath, VoiceFileWrite voc) { m_VoicePage.ShowGeneratedPool(vocPath, voc); });
    dialog.DoModal();
}

void CVorlantaDlg::SyncDevicePresence() {
    m_DeviceEvents.SyncDevicePresence();
    PublishTunnelFlags();
}

void CVorlantaDlg::UpdateStatusIcons() {
    const CPCComm& link = TheApp().m_Comm;
    const int present = (link.IsTxPresent() ? 1 : 0) + (link.IsRxPresent() ? 1 : 0);
    const uint32_t state = link.GetLinkState();
    // Every frame and every scan step reports the link's state: an unchanged one changes
    // nothing here. (At start-up a repeat cleared the setup check's verdict, which the servo
    // page's paint then wrote back: the window was painted twice.)
    if (present == m_ShownPresent && state == m_ShownLinkState) return;
    m_ShownPresent = present;
    m_ShownLinkState = state;
    if (present == 0) SetStatusError("");
    m_StatusBar->SetPaneIcon(PANE_DEVICES, m_StatusIcons[present]);  // icons 137, 138, 139
    m_StatusBar->SetPaneIcon(PANE_LINK, m_StatusIcons[state == LINK_WRITING  ? 4    // icon 156
                                                      : state == LINK_READING ? 5   // icon 155
                                                                              : 3]);  // icon 154
}

intptr_t CVorlantaDlg::OnAsyncDataArrived(uintptr_t, intptr_t) {
    // The records in the queue, whatever the message says; a flood is taken a queue's worth
    // at a time, so that painting and input keep their turn.
    DrainAsyncQueue(TheApp().m_Comm, m_pAsyncRecord.get(), ASYNC_QUEUE_SIZE,
                    [this](const T_AsyncDataCollector& record) { m_DeviceEvents.OnAsyncRecord(record, MonotonicMs()); });
    PublishTunnelFlags();
    return 0;
}

void CVorlantaDlg::PublishTunnelFlags() {
    CVorlantaApp& app = TheApp();
    app.m_MuxTunnel.Publish(app.m_bRxConnected != 0, app);
}

intptr_t CVorlantaDlg::OnCommState(uintptr_t, intptr_t) {
    m_DeviceEvents.OnCommState();
    PublishTunnelFlags();
    return 0;
}

intptr_t CVorlantaDlg::OnCommEvent(uintptr_t code, intptr_t mask) {
    m_DeviceEvents.OnCommEvent(uint32_t(code), uint32_t(mask));
    PublishTunnelFlags();
    return 0;
}

intptr_t CVorlantaDlg::OnCommProgress(uintptr_t percent, intptr_t) {
    SetProgress(int(percent));
    return 0;
}

void CVorlantaDlg::SetSpectrum(int index, const uint8_t* bins) { m_RFUsagePage.SetSpectrum(index, bins); }
void CVorlantaDlg::SetMaxSpectrum(int index, const uint8_t* bins) { m_RFUsagePage.SetMaxSpectrum(index, bins); }
void CVorlantaDlg::SetChannelMap(const uint8_t* map) { m_RFUsagePage.SetChannelMap(map); }

void CVorlantaDlg::OnLiveStatus(const uint8_t* payload) {
    m_RxPage.OnLiveStatus(payload);
    m_ServoMatrixPage.OnLiveStatus(payload);
    m_MonitorPage.OnLiveStatus(payload);
}

void CVorlantaDlg::AppendLiveRecord(const PacketBundle& bundle) { m_NavViewPage.AppendLiveRecord(&bundle); }

void CVorlantaDlg::PostValuesUpdated() {
    for (int i = 0; i < kMaxTabs && m_Pages[i]; ++i) m_Pages[i]->PostMessage(WM_VALUES_UPDATED, 0, 0);
}

void CVorlantaDlg::InvalidateWindow() { update(); }

int CVorlantaDlg::AskConnectFile(int64_t serial) {
    // What stays open about a receiver that another has replaced ends before this question.
    EndQuestionsNoLongerAsked();
    CConnectFileDialog dialog(serial);
    m_pConnectFileDlg = &dialog;
    dialog.DoModal();
    m_pConnectFileDlg = nullptr;
    if (dialog.Ended()) return CONNECTFILE_ENDED;
    // Only its buttons end it; should it end otherwise, the model stays, as with the button
    // that has the focus.
    return dialog.Choice() >= 0 ? dialog.Choice() : CONNECTFILE_KEEP_MODEL;
}

void CVorlantaDlg::EndConnectFileQuestion() {
    if (m_pConnectFileDlg) m_pConnectFileDlg->End();
}

void CVorlantaDlg::TakeUpHeldLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_DeviceEvents.TakeUpHeld();
            PublishTunnelFlags();
        },
        Qt::QueuedConnection);
}

bool CVorlantaDlg::SaveModel() {
    const bool saved = TheApp().SaveModelFile(true);
    UpdateFileMenu();
    return saved;
}
