// The navigation log page (tab "navview"): the logged seconds as a table, plots and a 3D
// path, from log files or from the live link. The page owns the sample list and the log
// header, and builds the value menus that the 2D plots use as well.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/tabdialog.h"
#include "nav/navpage.h"
#include "nav/navsamplelist.h"

class CNavView2d;
class CNavView3d;
class CSTabCtrl;
class NavEventModel;
class NavLogHeader;
class NavTableModel;
class QMenu;
class QPoint;
class QTableView;

constexpr int IDC_NAV_FRAME_DATA = 1101;
constexpr int IDC_NAV_OPEN = 1044;
constexpr int IDC_NAV_CLEAR = 1097;
constexpr int IDC_NAV_APPEND = 1080;
constexpr int IDC_NAV_LIVE = 1103;
constexpr int IDC_NAV_STORE = 1096;
constexpr int IDC_NAV_TABLE = 1100;
constexpr int IDC_NAV_START_INFO = 1066;
constexpr int IDC_NAV_FRAME_VIEW = 1102;
constexpr int IDC_NAV_VIEW_TABS = 1105;
constexpr int IDC_NAV_FILE_NAME = 1137;
constexpr int IDC_NAV_IMPORT = 1098;
constexpr int IDC_NAV_EVENT_LIST = 1109;

// One row of a value menu template: kind 0 separator, 1 command item with the id, 2 submenu
// from the menu table whose number is the id. Phrase -1 ends the template.
struct ValueMenuRow {
    int32_t phrase, kind, id;
};

class CNavViewDialog : public CTabDialog, private INavSampleListener {
public:
    static constexpr int IDD = 139;

    explicit CNavViewDialog(QWidget* parent = nullptr);
    ~CNavViewDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override {}

    // One live navigation packet in a bundle of its own, read during the call only.
    void AppendLiveRecord(const PacketBundle* incoming);

    // Rebuilds the start info, the table and the event list; select is a row to show or -1.
    void RefreshTable(int select);
    void AddTableRow(NavSample* sample);
    void AddEventRows(NavSample* sample);
    void RefillEventList();
    // The value popup menu of a template, with the values' names; FreeValueMenus frees it.
    QMenu* BuildValueMenu(const ValueMenuRow* rows);
    void FreeValueMenus(QMenu* root);
    void SaveColumnWidths();
    void FitColumnsToValues(int only = -1);
    void ClearSamples();
    // Names and sizes the table's columns and the event list's after a language pass that
    // left them for later (the page was hidden and the table empty).
    void EnsureColumns();

    // The configuration import: offered when no device is connected and the header holds
    // all it needs.
    void UpdateImportButton(bool disable);
    void ImportConfiguration();

    // The commands, also for tests.
    void OnOpen();
    void OnAppend();
    void OnStore();
    void OnClear();
    void OnLiveSwitch();
    void OnDeleteKey();
    void OnColumnMenu(const QPoint& globalPos);

    NavSampleList& Samples() { return m_Samples; }
    const NavSampleList& Samples() const { return m_Samples; }
    NavLogHeader& LogHeader() { return *m_LogHeader; }
    const NavLogHeader& LogHeader() const { return *m_LogHeader; }
    const NavValueText& Texts() const { return m_Texts; }
    NavTableModel* TableModel() const { return m_pModel; }
    QTableView* Table() const;
    QTableView* EventList() const { return m_pEventList; }
    NavEventModel* EventModel() const { return m_pEventModel; }
    CNavView2d* View2d() const { return m_p2dView; }
    CNavView3d* View3d() const { return m_p3dView; }
    CSTabCtrl* ViewTabs() const;

    // The live packets of the current second.
    std::unique_ptr<PacketBundle> m_PendingBundle;
    // The second under way when live logging was switched on, not logged; 0 for none.
    uint32_t m_HeldSecond = 0;
    NavColumnFlags m_ColumnVisible;
    int TxStatusColumn = -1;
    int RxStatusColumn = -1;
    bool m_bInitialised = false;
    bool m_bRefreshing = false;
    bool m_bLoadingFile = false;  // LoadThroughPage refreshes after the read
    bool m_bColumnWidthsStored = false;  // the profile gave the widths: they stay
    bool m_bColumnsStale = false;        // the language pass left the columns for later

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSamplesChanged(NavSampleChange change) override;
    void OnExtentsChanged() override;
    void OnRowSelection();
    void OnViewTabChange();
    void PlaceViews();
    void LoadThroughPage(bool append);
    void ShowFileName(const std::string& path);
    void ShowStoreError(NavFileStatus status, const std::string& path, int systemError);
    void FollowNewestRow();
    void SetStartInfo();
    void ReportProgress(int percent);

    NavSampleList m_Samples;
    std::unique_ptr<NavLogHeader> m_LogHeader;
    NavValueText m_Texts;
    NavTableModel* m_pModel = nullptr;
    NavEventModel* m_pEventModel = nullptr;
    QTableView* m_pEventList = nullptr;
    CNavView2d* m_p2dView = nullptr;
    CNavView3d* m_p3dView = nullptr;
};
