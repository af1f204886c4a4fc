// The MUX telemetry board page (tab "muxboard"). It owns the MUX link, whose worker starts
// with the page object and idles until the page's initialisation gives it the page as its
// window and the boards' USB ids. The page shows one board at a time, chosen by the board
// tabs, and edits its own copy of that board, which every edit hands back to the link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/deviceevents.h"
#include "app/tabdialog.h"
#include "link/muxpccomm.h"
#include "pages/device/muxboardmodel.h"
#include "pages/device/muxfile.h"

class CEditNew;
class CTabCtrl;
class CXListCtrl;
class QIcon;

enum MuxBoardControl : int {
    IDC_MUX_SYSINFO = 1022, IDC_MUX_TYPE_LABEL = 1329, IDC_MUX_TYPE = 1330, IDC_MUX_NAME_LABEL = 1331,
    IDC_MUX_NAME = 1021, IDC_MUX_SERIAL_LABEL = 1009, IDC_MUX_SERIAL = 1020, IDC_MUX_FW_LABEL = 1010,
    IDC_MUX_FW = 1019, IDC_MUX_DIGITAL_LABEL = 1024, IDC_MUX_DIGITAL_LIST = 1101, IDC_MUX_CONFIG = 1023,
    IDC_MUX_DEFAULTS = 1083, IDC_MUX_UPDATE = 1084, IDC_MUX_LOAD = 1085, IDC_MUX_SAVE = 1086,
    IDC_MUX_SENSOR_LIST = 1100, IDC_MUX_RPM_LABEL = 1332, IDC_MUX_RPM = 1025, IDC_MUX_TABS = 1328,
};

// The board-status picture of a tab: absent, ready, reading, writing.
QIcon MuxStatusIcon(uint32_t status);

class CMUXBoardDialog : public CTabDialog {
public:
    static constexpr int IDD = 212;

    explicit CMUXBoardDialog(QWidget* parent = nullptr);
    ~CMUXBoardDialog() override;

    void LoadLayout() override;
    void UpdateLanguageData() override;
    void UpdateSetupData() override;
    void FillBoardView();
    void UpdateTabImages();

    // Messages of the MUX link and the main window.
    intptr_t OnBoardStatus(uintptr_t board, intptr_t status);
    intptr_t OnAsyncDataArrived(uintptr_t, intptr_t);
    intptr_t OnValuesUpdated(uintptr_t, intptr_t);
    // The board status held while a save ran is taken up, after what runs now.
    void OnSavesEnded();

    // Handlers, reachable by the tests as the controls reach them.
    void OnTabSelChange();
    void OnRestoreDefaults();
    void OnUpdate();
    // A question whose yes acts on the board shown: it ends unanswered once another board is
    // there, and its yes does nothing while the board is away. Returns the answer, or IDENDED.
    int AskAboutBoard(int textPhrase, int namePhrase);
    void OnLoad() { LoadMuxFile(true); }
    void OnSave() { SaveMuxFile(true); }
    void LoadMuxFile(bool askName);
    void SaveMuxFile(bool askName);
    // The message box of a failed load or save of m_strFileName.
    void ShowMuxFileError(MuxFileStatus status, const SetupFileFault& fault);
    void OnComboSelection(CXListCtrl* list, int row, int column);
    void OnComboEnd(CXListCtrl* list, int row, int column);
    void OnEditEnd(CXListCtrl* list, int row, int column);
    void OnHeaderEndTrack(CXListCtrl* list);
    void OnDblClkValue(int id);
    static void OnValueEdited(uintptr_t cookie, bool ok, std::string& text);

    // Hands the page's copy to the link (after PrepareBoardData), which writes the changed
    // tokens after its hold.
    void ApplyToBoard();
    void PrepareBoardData();

    CMUXPCComm m_Comm;
    CEditNew* m_pEdit = nullptr;
    CEditNew* m_pEdit2 = nullptr;  // never opened; ended with m_pEdit
    uint32_t m_nEditId = 0;

    uint32_t m_nBoard = 0;
    MuxBoardRecord m_Board;  // the page's copy of the chosen board
    // m_Board as last taken from the link or handed to it: an apply sends only what differs.
    MuxBoardRecord m_BoardBase;
    CXListCtrl* m_SensorList = nullptr;
    CXListCtrl* m_DigitalOutList = nullptr;
    MuxBoardModel m_Model;
    uint8_t m_bInitialised = 0;
    CTabCtrl* m_Tabs = nullptr;
    std::string m_strFileName;  // the last board file loaded or saved

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndEdits();
    void ShowLists();
    // The live column from the values the program holds.
    void ShowLiveValues();
    void RefreshLiveValues() override { ShowLiveValues(); }
    bool ListEditing() const;
    // Shows a read that waited for the list editor of row to close; false when the row no
    // longer shows what the user edited there, so the entry has no place in what was read.
    bool TakeWaitingRead(CXListCtrl* list, int row, int column);
    void SetSensorWidths();
    void SetProgress(int percent);
    // The values of a board that went away are marked absent, and the pages are told.
    void ForgetGoneBoards();
    void PostValuesUpdatedToPages();

    std::unique_ptr<T_AsyncDataCollector> m_pAsyncRecord;
    ValuesUpdateThrottle m_ValuesThrottle;
    IntervalGate m_LiveGate{200};
    uint32_t m_BoardsSeen = 0;  // MeasSender bits of the boards the link reported present
    bool m_bReadWaiting = false;  // a read arrived while a list editor was open
    bool m_bStatusHeld = false;   // the board status changed while a save ran
    // The board the page shows, and the one the in-place editor was opened on: every editor
    // belongs to the board it was opened on, and is cancelled when the page shows another.
    MuxBoardIdentity m_Shown;
    MuxBoardIdentity m_EditOwner;
};
