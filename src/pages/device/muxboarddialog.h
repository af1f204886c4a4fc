// The MUX telemetry board page (tab "muxboard"). It owns the MUX link, whose worker starts
// with the page object and idles until the page's initialisation gives it the page as its
// window and the boards' USB ids.
#pragma once

#include <cstdint>
#include <memory>

#include "app/deviceevents.h"
#include "app/tabdialog.h"
#include "link/muxpccomm.h"

class CMUXBoardDialog : public CTabDialog {
public:
    static constexpr int IDD = 212;

    explicit CMUXBoardDialog(QWidget* parent = nullptr);
    ~CMUXBoardDialog() override;

    void LoadLayout() override;
    void UpdateSetupData() override;

    // WM_COMM_STATE from the MUX link: the four boards' statuses.
    intptr_t OnBoardStatus(uintptr_t board, intptr_t status);
    // WM_ASYNC_DATA from the MUX link: its live values into the measurement table.
    intptr_t OnAsyncDataArrived(uintptr_t, intptr_t);
    // After an edit of the page's copy of the selected board.
    void ApplyBoardSetup();
    void OnRestoreDefaults();
    void OnUpdateBoard();

    CMUXPCComm m_Comm;
    int m_SelectedBoard = 0;
    MuxBoardRecord m_Board;                          // the page's copy of the selected board
    uint32_t m_BoardStatus[MUX_BOARD_COUNT] = {};    // as last shown on the board tabs

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<T_AsyncDataCollector> m_pAsyncRecord;
    ValuesUpdateThrottle m_ValuesThrottle;
};
