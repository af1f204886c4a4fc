// The list with in-place cell editing: a report list with grid lines and one full-row
// selection, whose cells are plain text, combo boxes, edit fields or check boxes, each with
// its own colours. The page hears of user edits through callbacks with row and column, run
// after the editor has closed with the new text or state in the cell, so that a handler may
// refill the whole list. Changes the program makes report nothing.
#pragma once

#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CXListCtrl : public QTableWidget {
public:
    using CellHandler = std::function<void(int row, int column)>;

    // Column alignment as the list's column formats give it.
    enum Align { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    explicit CXListCtrl(QWidget* parent = nullptr);

    // Columns.
    int InsertColumn(int column, const std::string& heading, int align = AlignLeft, int width = 80);
    bool DeleteColumn(int column);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // Width that the column's heading and every cell text of it need to show whole.
    int ColumnTextWidth(int column) const;
    // Width that one cell's text needs (row -1: the column's heading); 0 for no text.
    int ItemTextWidth(int row, int column) const;
    // Width of the area that shows the rows.
    int GetClientWidth() const;
    void SetHeaderTextColor(uint32_t colorRef);
    uint32_t GetHeaderTextColor() const { return m_HeaderTextColor; }

    // Rows and cells. A new row's cells are plain text.
    int InsertItem(int row, const std::string& text);
    void DeleteAllItems();
    int GetItemCount() const { return rowCount(); }
    void SetItemData(int row, uint32_t data);
    uint32_t GetItemData(int row) const;
    void SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    // A cell's tooltip; empty: none.
    void SetItemToolTip(int row, int column, const std::string& text);
    // Text and background colour (0x00BBGGRR) of one cell.
    void SetItemColors(int row, int column, uint32_t textColor, uint32_t backgroundColor);

    // Cell kinds. A combo cell shows its choice's text; its choices keep the given order.
    void SetComboBox(int row, int column, const std::vector<std::string>& choices, int visibleRows,
                     int initialChoice);
    void SetEdit(int row, int column);
    // A check box cell: state 0 or 1.
    void SetCheckbox(int row, int column, int state);
    int GetCheckbox(int row, int column) const;  // -1 when the cell is no check box
    void SetPlain(int row, int column);
    // Set when the user changed the cell's text or state; cleared by the program only.
    bool GetModified(int row, int column) const;
    void SetModified(int row, int column, bool modified);

    // The selected row: selected, focused and scrolled into view; -1 selects nothing.
    int GetCurSel() const;
    void SetCurSel(int row);
    // The list or its open editor has the keyboard focus.
    bool HasFocus() const;

    // Callbacks, only for the user's actions. A row the user selects is reported at once,
    // before a cell editor opens; the cell callbacks come after the editor has closed.
    void SetOnComboSelection(CellHandler handler) { m_OnComboSelection = std::move(handler); }
    void SetOnComboEnd(CellHandler handler) { m_OnComboEnd = std::move(handler); }
    void SetOnEditEnd(CellHandler handler) { m_OnEditEnd = std::move(handler); }
    void SetOnCheckboxClicked(CellHandler handler) { m_OnCheckboxClicked = std::move(handler); }
    void SetOnRowSelected(std::function<void(int row)> handler) { m_OnRowSelected = std::move(handler); }
    void SetOnHeaderEndTrack(std::function<void()> handler) { m_OnHeaderEndTrack = std::move(handler); }
    // After a cell editor has closed, whichever way, and its other callbacks have run.
    void SetOnEditorClosed(std::function<void()> handler) { m_OnEditorClosed = std::move(handler); }

    // The cell editor that is open, or null (for tests and the delegate).
    QWidget* OpenEditor() const;
    // Closes the open cell editor without taking its entry, and drops the reports of the
    // user's last action that have not run yet: the rows they name are about to show something
    // else. DeleteAllItems does the same.
    void CancelEdit();
    // An editor is open, or the callbacks of the user's last action have not run yet: a refill
    // now would take the user's entry away.
    bool IsEditing() const { return OpenEditor() || m_nQueuedNotices > 0; }

    // Posted by the cell delegate once an editor has been closed.
    enum class Notice { ComboSelection, ComboEnd, EditEnd, CheckboxClicked, RowSelected, EditorClosed };
    void Notify(Notice notice, int row, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidgetItem* Cell(int row, int column);
    const QTableWidgetItem* CellIf(int row, int column) const;
    void ToggleCheckbox(int row, int column);
    void OpenCell(int row, int column);
    void ReportRowSelection();

    CellHandler m_OnComboSelection, m_OnComboEnd, m_OnEditEnd, m_OnCheckboxClicked;
    std::function<void(int)> m_OnRowSelected;
    std::function<void()> m_OnHeaderEndTrack, m_OnEditorClosed;
    uint32_t m_HeaderTextColor = 0;
    int m_nUserAction = 0;
    int m_nQueuedNotices = 0;
    uint32_t m_nRowsShown = 0;  // counts the refills; a report of earlier rows is not run
    int m_nSelectedByUser = -1;
    bool m_bHeaderPressed = false;
    bool m_bHeaderResized = false;
};
