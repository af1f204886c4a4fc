// The servo matrix page (tab "servo"): which receiver input drives which output. The matrix
// logic lives in its ServoMatrixModel and the grid's geometry and looks in servomatrixgrid;
// the page draws, tracks the mouse and runs the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "app/hoverstatus.h"
#include "app/tabdialog.h"
#include "pages/servo/gyrosetting.h"
#include "pages/servo/receivereditorsession.h"
#include "pages/servo/servocopydialog.h"
#include "pages/servo/servocurvedialog.h"
#include "pages/servo/servomatrixgrid.h"
#include "pages/servo/servomatrixmodel.h"
#include "pages/servo/servovoltage.h"
#include "pages/servo/sumservoconfig.h"

class OwnerDrawWidget;
class QPainter;

class QFont;

class CServoMatrixDialog : public CTabDialog {
public:
    static constexpr int IDD = 133;
    static constexpr int IDC_GRID = 16896;
    static constexpr int IDC_RESET = 1045;
    static constexpr int IDC_SERVO_COPY = 1066;
    static constexpr int IDC_SERVO_VOLTAGES = 1067;
    static constexpr int IDC_GYRO_SETTINGS = 1068;
    static constexpr int IDC_SUM_SIGNAL = 1069;

    explicit CServoMatrixDialog(QWidget* parent = nullptr);
    ~CServoMatrixDialog() override;

    void UpdateLanguageData() override;
    void LoadLayout() override;
    void UpdateSetupData() override;
    // Also withdraws the dialog open over the page (curve dialog, setup dialog, label editor,
    // delete question) once another setup has taken the place of the one it was opened on:
    // nothing of it goes there. Through a gap or a re-read of its own receiver it stays.
    void CancelEdits() override;
    // A live-status payload from the receiver, read during the call only; the servo curve
    // dialog shows it while it is open.
    void OnLiveStatus(const uint8_t* payload);

    // Display names and availability of outputs and inputs, used by other pages as well.
    std::string GetServoName(int output, bool bLong, bool bUseUserName) const {
        return m_Model.GetServoName(output, bLong, bUseUserName);
    }
    std::string GetChannelName(int input, bool bLong, bool bUseUserName) const {
        return m_Model.GetChannelName(input, bLong, bUseUserName);
    }
    bool IsOutputAvailable(int output) const { return m_Model.IsOutputAvailable(output); }
    bool IsInputAvailable(int input) const { return m_Model.IsInputAvailable(input); }

    // The cell (output column, input row) under a point of the page; −1 is a header.
    bool HitTest(const QPoint& pagePoint, int& column, int& row) const;
    // The rectangle of a header or cell in page coordinates.
    QRect CellRect(int column, int row) const;
    // The grid as the page draws it.
    void DrawGrid(QPainter& painter, const QRect& client);
    // The geometry options with the header row and column grown to hold the longest header
    // texts, and the header texts' font for a cell size.
    MatrixGeometry DrawnGeometry() const;
    QFont HeaderFont(int cellSize) const;
    OwnerDrawWidget* Grid() const { return m_Grid; }

    MatrixGeometry m_Geometry;
    int m_nCellSize = 1;  // width and height of a cell, recomputed at every drawing
    bool m_bNoDeleteConfirm = false;
    ServoMatrixModel m_Model;
    CServoCurveDialog m_CurveDlg;
    CServoCopyDialog m_CopyDlg;
    CServoVoltage m_VoltageDlg;
    CGyrosetting m_GyroDlg;
    CSumServoConfig m_SumDlg;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnMouseMove(const QPoint& pagePoint);
    void OnLButtonDown(const QPoint& pagePoint);
    void OnRButtonDown(const QPoint& pagePoint);
    void EditLabel(bool isChannel, int index);
    // Runs a member dialog on a snapshot of the receiver image: Cancel restores it. Its name
    // (a phrase) tells the user which dialog's choices were not written.
    void RunSetupDialog(CServoSetupDialog& dialog, int namePhrase);
    // DoModal of a dialog that edits the setup; kWithdrawn when CancelEdits ended it: its
    // entries are not taken.
    static constexpr int kWithdrawn = -1;
    int RunEditor(CDialogBase& dialog);
    // After a dialog that ended with OK: whether its choices are taken; when not, the user is
    // told so.
    bool TakesChoices(int namePhrase);
    // The notice that the last dialog's choices were not written, when they were not.
    void TellNotWritten(int namePhrase);
    void OnResetAssignments();
    intptr_t OnValuesUpdated(uintptr_t, intptr_t);
    void Invalidate(bool erase);

    // Enables the buttons as the model's last cell states allow.
    void EnableButtons();

    OwnerDrawWidget* m_Grid = nullptr;
    CDialogBase* m_pOpenEditor = nullptr;
    ReceiverEditorSession m_Session;  // of the open dialog
    std::string m_strTip;  // of the hovered cell, empty off the cells
    HoverStatus m_Status{*this, [this](const QPoint& point) { OnMouseMove(point); }};
    // The widest input and output header texts as last measured: every paint and mouse move
    // asks for them, and they change only with a header text or the font.
    struct HeaderWidths {
        std::string key;  // the font's key and every header text
        int inputs = 0, outputs = 0;
    };
    mutable HeaderWidths m_HeaderWidths;
};
