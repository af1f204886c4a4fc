// The main window: a menu, a row of tab pages and a status bar. It owns every page, gives a
// tab to the pages that the option "tabs_order" names, lays itself and its pages out from
// "Layout.xml", translates them, runs the file commands, switches the language, keeps its
// placement and offers the status, error and progress services.
#pragma once

#include <QIcon>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/appshell.h"
#include "app/deviceevents.h"
#include "app/layout.h"
#include "nav/navviewdialog.h"
#include "pages/device/bigdisplaydialog.h"
#include "pages/device/climbsensedialog.h"
#include "pages/device/monitordlg.h"
#include "pages/device/muxboarddialog.h"
#include "pages/device/rfusagedlg.h"
#include "pages/device/rxdialog.h"
#include "pages/device/sensordialog.h"
#include "pages/device/txdialog.h"
#include "pages/servo/servomatrixdialog.h"
#include "platform/clock.h"
#include "platform/gui/dialogbase.h"
#include "voice/voicedialog.h"

class CConnectFileDialog;
class CStatusBar;
class CTabCtrl;
class QMenuBar;
class QProgressBar;

constexpr int kMaxTabs = 32;
constexpr int IDC_MAIN_TAB = 1004;
constexpr int IDC_MAIN_PROGRESS = 1027;
constexpr uint32_t SC_CLOSE = 0xF060;

// The window is never smaller; on its first start it fills the screen's free area.
constexpr int kMinWidth = 750, kMinHeight = 550;
QRect FirstWindowGeometry(const QRect& available);

// One page that "tabs_order" can name.
struct TabPageEntry {
    const char* key;
    int32_t titlePhraseId;
    int32_t dialogId;
    CTabDialog* page;
    int32_t created;  // set once the page has a tab
};

class CVorlantaDlg : public CDialogBase, public IAppShell, private DeviceEventTargets {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    static constexpr int kTabTableRows = 11;

    explicit CVorlantaDlg(QWidget* parent = nullptr);
    ~CVorlantaDlg() override;

    // Services for the rest of the program.
    void SetWindowTitle(const std::string& title) override;
    void SetStatusInfo(const std::string& text) override;
    bool StatusInfoCut() const override;
    void SetStatusError(const std::string& text) override;
    void SetStatusErrorPhrase(int phraseId) override;
    void ShowStatusNotice(const StatusText& notice) override;
    void EndStatusNotices(const std::function<bool(const StatusText&)>& ends) override;
    void ShowStatusWarning(const StatusText& warning) override;
    void EndStatusWarning(const StatusText& warning) override;
    void DeviceBack(int device) override;
    void SetProgress(int percent) override;
    void UpdateFileMenu();

    void ApplyLayout();
    void ApplyLanguage();
    void UpdateTitle();
    void OnSysCommand(uint32_t id);
    void OnLanguage(uint32_t id);
    void OnSelchangeTab();
    void OnFileNew();
    void OnFileOpen();
    void OnFileClose();
    void OnFileSave();
    void OnVoiceGenerator();
    // Offers to save a modified model; true when the caller may go on (nothing modified, the
    // user declined, or the save succeeded), false when the save failed or was cancelled.
    bool AskSaveModified();

    // Device presence and the link's messages.
    void SyncDevicePresence();
    void UpdateStatusIcons() override;
    intptr_t OnAsyncDataArrived(uintptr_t wParam, intptr_t lParam);
    intptr_t OnCommState(uintptr_t wParam, intptr_t lParam);
    // Hands the receiver's connected flag and the boards' presence to the MUX link's tunnel.
    void PublishTunnelFlags();
    intptr_t OnCommEvent(uintptr_t wParam, intptr_t lParam);
    intptr_t OnCommProgress(uintptr_t wParam, intptr_t lParam);

    // Calls UpdateSetupData of every tabbed page, and updates the File menu.
    void UpdateAllPages() override;
    bool HasTab(const CTabDialog* page) const;
    // The window's bars and its tab control.
    CStatusBar* StatusBar() const { return m_StatusBar; }
    QProgressBar* Progress() const { return m_Progress; }
    QMenuBar* Menu() const { return m_Menu; }
    CTabCtrl* TabCtrl() const { return m_TabCtrl; }
    const std::array<TabPageEntry, kTabTableRows + 1>& TabTable() const { return m_TabTable; }

    CTabDialog* m_Pages[kMaxTabs] = {};
    int32_t m_TabTitles[kMaxTabs] = {};
    int32_t m_PageCount = 0;
    LayoutFont m_Font;

    CRxDialog m_RxPage;
    CTxDialog m_TxPage;
    CServoMatrixDialog m_ServoMatrixPage;
    CNavViewDialog m_NavViewPage;
    CRFUsageDlg m_RFUsagePage;
    CMonitorDlg m_MonitorPage;
    CClimbsenseDialog m_ClimbsensePage;
    CSensorDialog m_SensorPage;
    CBigDisplayDialog m_BigDisplayPage;
    CMUXBoardDialog m_MuxBoardPage;
    CVoiceDialog m_VoicePage;

    std::unique_ptr<CLayout> m_pLayout;
    bool m_bInitialized = false;
    QIcon m_hIcon;
    QIcon m_StatusIcons[6];
    // What the status icons show: devices present and link state (-1: nothing yet).
    int m_ShownPresent = -1;
    uint32_t m_ShownLinkState = 0;
    // What the error pane shows; a language switch shows it in the new language.
    StatusNotices m_ErrorPane;
    // The clock of the error pane's holds (milliseconds); tests set their own.
    std::function<uint64_t()> m_NoticeClock = MonotonicMs;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    QWidget* ControlParent() override { return m_pClient; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the device events ask of the window.
    void SetSpectrum(int index, const uint8_t* bins) override;
    void SetMaxSpectrum(int index, const uint8_t* bins) override;
    void SetChannelMap(const uint8_t* map) override;
    void OnLiveStatus(const uint8_t* payload) override;
    void AppendLiveRecord(const PacketBundle& bundle) override;
    void PostValuesUpdated() override;
    void InvalidateWindow() override;
    int AskConnectFile(int64_t serial) override;
    void EndConnectFileQuestion() override;
    bool SaveModel() override;
    void TakeUpHeldLater() override;

    void OnSize(int cx, int cy);
    void CreateTabs();
    void ShowErrorPane();

    std::array<TabPageEntry, kTabTableRows + 1> m_TabTable;
    QWidget* m_pClient = nullptr;
    QMenuBar* m_Menu = nullptr;
    CStatusBar* m_StatusBar = nullptr;
    QProgressBar* m_Progress = nullptr;
    CConnectFileDialog* m_pConnectFileDlg = nullptr;  // while it asks
    CTabCtrl* m_TabCtrl = nullptr;
    DeviceEvents m_DeviceEvents;
    std::unique_ptr<T_AsyncDataCollector> m_pAsyncRecord;  // the record taken from the queue
};
