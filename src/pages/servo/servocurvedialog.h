// The servo curve dialog: everything about one output as driven by one input channel. It is
// a member of the servo matrix page, opened by a right click on an assigned cell. Its rules
// live in ServoCurveModel; the dialog shows them and forwards the user's actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/servo/servocurvemodel.h"
#include "pages/servo/servosetupdialog.h"
#include "platform/gui/drawing.h"

class CServoCurveDialog;
class CXListCtrl;
class QComboBox;
class QListWidget;
class QTimer;

// The curve graph (control 16897): drawn by the dialog, takes the focus and the arrow keys,
// and hands its mouse events to the dialog in its own coordinates.
class CServoCurveGraph : public OwnerDrawWidget {
public:
    explicit CServoCurveGraph(CServoCurveDialog* dialog);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    CServoCurveDialog* m_pDialog;
};

class CServoCurveDialog : public CServoSetupDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 134;
    static constexpr int kGraphId = 16897;
    static constexpr int kSyncTimerId = 1;

    explicit CServoCurveDialog(QWidget* parent = nullptr);
    ~CServoCurveDialog() override;

    // The output (matrix column) and input (matrix row) to edit; called before DoModal.
    void SetServoAndChannel(int output, int channel);
    // A live-status payload with its section at 48 present, while the dialog is open; read
    // during the call only.
    void OnLiveStatus(const uint8_t* payload);
    void RedrawCurve(uint32_t = 0);

    void LoadLayout();
    void UpdateLanguageData();
    void FillServoList(int channel, bool select);
    void SelectServoRow(int row);
    void UpdateCurveControls();
    void UpdateGyroControls();
    void OnCurveSelection();
    void UpdatePositionTexts();

    // The graph's handlers (graph coordinates).
    void OnCurveKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    void OnGraphLButtonDown(int x, int y);
    void OnGraphLButtonUp();
    void OnGraphMouseMove(int x, int y);
    void OnGraphRButtonDown(int x, int y);
    void DrawServoCurve(QPainter& painter, const QRect& client);

    // Synchronisation.
    void InitSync();
    void RefreshSync();
    void OnSyncTimer();
    bool IsSyncRunning() const;
    // Ends the dialog as cancelled without a word to the receiver: the one it was opened on
    // has been replaced by another.
    void Withdraw() { EndWithTimerStopped(IDCANCEL); }
    // The one refresh, after the receiver went or was read (again): the lists and controls
    // filled anew from the image as it now is, keeping the selected output, curve and point.
    // While the setup takes no edits (the receiver away and no model open) the controls that
    // edit it are disabled and the live marks are not drawn; they come back with the receiver.
    void UpdateSetupData();

    ServoCurveModel m_Model;
    // The documented editor state, kept by the model.
    int& m_nOutput = m_Model.m_nOutput;
    int& m_nChannel = m_Model.m_nChannel;
    int& m_nCurveChannel = m_Model.m_nCurveChannel;
    int& m_nCurveItem = m_Model.m_nCurveItem;
    int& m_nSelPoint = m_Model.m_nSelPoint;
    bool& m_bChannelInput = m_Model.m_bChannelInput;
    bool& m_bFixedValueInput = m_Model.m_bFixedValueInput;
    // From the end of the initialisation until OK or Cancel: the page passes live data on.
    bool m_bOpen = false;
    bool m_bFilling = true;
    bool m_bEditable = true;  // the edit controls as last enabled
    uint64_t m_dwSyncStart = 0;

    CXListCtrl* m_pServoList = nullptr;
    QListWidget* m_pCurveList = nullptr;
    CServoCurveGraph* m_pGraph = nullptr;
    QTimer* m_pSyncTimer = nullptr;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SaveWindowState();
    void EndWithTimerStopped(int result);
    void Commit();
    void OnServoListCombo(int row, int column);
    void OnServoListCheckbox(int row, int column);
    void OnSyncPresetChosen();
    intptr_t OnValuesUpdated(uintptr_t, intptr_t);
    void FillCombo(QComboBox* box, const std::vector<ComboEntry>& entries, int selected);
    void AfterGyroEdit();
    void FitListColumns();
    void FitColumnsToList();
    int ListWidthBesideNames() const;
    // The widest the names' column may be for the dialog to fit the smallest screen.
    int NameColumnMost() const;
    // The servo list, the graph and the reset button as the setup takes edits or not; the
    // other controls follow the model's own rules.
    void EnableEditing();
    void DrawCurveEntry(QPainter& painter, const CurveListEntry& entry, bool active);
    // The live input of an entry's curve: a thick mark in the margin below the graph.
    void DrawLiveInput(QPainter& painter, const CurveListEntry& entry);

    QFont m_Fonts[3];
    std::vector<CurveListEntry> m_CurveEntries;
};
