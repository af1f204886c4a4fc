// The list kit: cells, the user's edits reported after the editor has closed, focus, the
// one selected row and the end of a column drag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/gui/xlistctrl.h"

namespace {

// Runs the event loop five passes so work the list defers, such as closing an editor and then
// calling the handlers, has happened before a test checks the log or the cell texts.
void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Sends a left press and release at pos, in target's coordinates, straight to target with
// sendEvent, so each is handled before the call returns; mods are carried on both events.
void Click(QWidget* target, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF global = target->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(target, &release);
}

// Only a press is sent, with no release, which is all the Return, Escape, Space and Up keys in
// these tests need.
void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A window with a list of three columns and four rows and a button to click away to.
struct ListWindow {
    // Owns the layout and, through it, the list and the button, which are created with new and
    // handed to the layout in the constructor.
    QWidget window;
    CXListCtrl* list = new CXListCtrl;
    QPushButton* other = new QPushButton("other");
    // Each handler appends one line: the event word, the row and column, the cell's text when the
    // handler runs, and " focus" if the list has the focus then, e.g. "end 1,1 b focus".
    std::vector<std::string> log;

    ListWindow() {
        auto* box = new QVBoxLayout(&window);
        box->addWidget(list);
        box->addWidget(other);
        window.resize(400, 300);
        list->InsertColumn(0, "Name", CXListCtrl::AlignLeft, 100);
        list->InsertColumn(1, "Choice", CXListCtrl::AlignLeft, 100);
        list->InsertColumn(2, "Value", CXListCtrl::AlignRight, 80);
        Fill();
        // note(what) builds a handler for the (row, column) callbacks; text and focus are read
        // when the callback fires, not when it is set, so the log shows the state after the editor
        // closed.
        auto note = [this](const char* what) {
            return [this, what](int row, int column) {
                log.push_back(std::string(what) + " " + std::to_string(row) + "," + std::to_string(column) + " " +
                              list->GetItemText(row, column) + (list->HasFocus() ? " focus" : ""));
            };
        };
        list->SetOnComboSelection(note("select"));
        list->SetOnComboEnd(note("end"));
        list->SetOnEditEnd(note("edit"));
        list->SetOnCheckboxClicked(note("check"));
        list->SetOnRowSelected([this](int row) { log.push_back("row " + std::to_string(row)); });
        // The window is shown, activated and the list focused before any test starts, because the
        // focus part of each log line depends on which widget holds the focus.
        window.show();
        QApplication::setActiveWindow(&window);
        list->setFocus();
        Settle();
    }

    // Every row gets data 100 + r and a combo in column 1 with the unsorted items b, a, c (seven
    // visible, the first chosen, so the text is "b"). Column 2 is an unchecked checkbox on row 3
    // and an edit holding r * 10 on the others. Clearing first lets a handler call Fill again
    // while the list is in use.
    void Fill() {
        list->DeleteAllItems();
        for (int r = 0; r < 4; ++r) {
            list->InsertItem(r, "row" + std::to_string(r));
            list->SetItemData(r, 100 + r);
            list->SetComboBox(r, 1, {"b", "a", "c"}, 7, 0);
            if (r == 3) {
                list->SetCheckbox(r, 2, 0);
            } else {
                list->SetEdit(r, 2);
                list->SetItemText(r, 2, std::to_string(r * 10));
            }
        }
    }

    // Centre of the cell in viewport coordinates, the frame Click needs when it targets
    // list->viewport().
    QPoint CellCentre(int row, int column) const { return list->visualRect(list->model()->index(row, column)).center(); }
};

}  // namespace

TEST(XListCtrl, ColumnsRowsAndCells) {
    ListWindow w;
    CXListCtrl& l = *w.list;
    EXPECT_EQ(l.GetColumnCount(), 3);
    EXPECT_EQ(l.GetColumnWidth(2), 80);
    l.SetColumnWidth(2, 60);
    EXPECT_EQ(l.GetColumnWidth(2), 60);
    EXPECT_GT(l.GetClientWidth(), 0);
    EXPECT_EQ(l.GetItemCount(), 4);
    EXPECT_EQ(l.GetItemData(2), 102u);
    EXPECT_EQ(l.GetItemText(1, 1), "b");
    EXPECT_EQ(l.GetItemText(1, 0), "row1");
    EXPECT_EQ(l.GetCheckbox(3, 2), 0);
    EXPECT_EQ(l.GetCheckbox(2, 2), -1);
    EXPECT_EQ(l.item(0, 2)->textAlignment() & Qt::AlignRight, Qt::AlignRight);
    // The first colour is the text and the second the background; the low byte of a value is red,
    // so 0x0000FF comes out as pure red and 0x00FF00 as green.
    l.SetItemColors(0, 0, 0x0000FF, 0x00FF00);
    EXPECT_EQ(l.item(0, 0)->background().color(), QColor(0, 255, 0));
    EXPECT_EQ(l.item(0, 0)->foreground().color(), QColor(255, 0, 0));
    l.SetHeaderTextColor(0x808080);
    EXPECT_EQ(l.horizontalHeaderItem(1)->foreground().color(), QColor(128, 128, 128));
    // Out-of-range rows give an empty text and a data value of 0 rather than failing.
    EXPECT_EQ(l.GetItemText(9, 0), "");
    EXPECT_EQ(l.GetItemData(-1), 0u);

    // Deleted columns take their cells; the rows go with DeleteAllItems.
    EXPECT_TRUE(l.DeleteColumn(0));
    // Column 5 does not exist, so nothing is deleted; column 0 went, so the old Choice column is
    // now column 0 and row 1 reads "b".
    EXPECT_FALSE(l.DeleteColumn(5));
    EXPECT_EQ(l.GetItemText(1, 0), "b");
    l.DeleteAllItems();
    EXPECT_EQ(l.GetItemCount(), 0);
    // What the program does is never reported.
    w.Fill();
    // Selection and checkbox changes made through the API log nothing and do not mark the cell
    // modified.
    l.SetCurSel(2);
    l.SetCheckbox(3, 2, 1);
    Settle();
    EXPECT_TRUE(w.log.empty());
    EXPECT_EQ(l.GetCurSel(), 2);
    EXPECT_FALSE(l.GetModified(3, 2));
}

TEST(XListCtrl, ComboChoiceReachesTheHandlerAfterTheEditorClosedAndMayRefill) {
    ListWindow w;
    // The handler refills every row, as the pages do.
    w.list->SetOnComboSelection([&](int row, int column) {
        // " open" would show if the editor were still up; the expected log has none, so the
        // handler runs after the editor has closed and may rebuild the rows it came from.
        w.log.push_back("select " + w.list->GetItemText(row, column) + (w.list->OpenEditor() ? " open" : ""));
        w.Fill();
    });
    Click(w.list->viewport(), w.CellCentre(1, 1));
    Settle();
    auto* combo = qobject_cast<QComboBox*>(w.list->OpenEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "a");  // unsorted
    EXPECT_EQ(combo->maxVisibleItems(), 7);
    // The drop-down opens with the editor; a pick closes it, then reports the choice.
    EXPECT_TRUE(combo->view()->isVisible());
    // The popup is hidden and the index set before activated is emitted, which mimics a pick from
    // the list the user saw.
    combo->hidePopup();
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    Settle();
    EXPECT_EQ(w.list->OpenEditor(), nullptr);
    // The end line reads "b", not "c", because the selection handler's Fill reset the cell before
    // the end handler ran; the list keeps the focus.
    EXPECT_EQ(w.log, (std::vector<std::string>{"row 1", "select c", "end 1,1 b focus"}));
    EXPECT_EQ(w.list->GetItemCount(), 4);

    // Choosing the shown text again or leaving the combo only ends it. A row handler that
    // refills the list runs before the clicked cell's editor opens, so the editor stays.
    w.list->SetOnRowSelected([&](int row) {
        w.log.push_back("row " + std::to_string(row));
        w.Fill();
    });
    w.log.clear();
    Click(w.list->viewport(), w.CellCentre(2, 1));
    Settle();
    combo = qobject_cast<QComboBox*>(w.list->OpenEditor());
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    // Index 0 is "b", the text already shown, so only "end" is logged, not "select".
    emit combo->activated(0);
    Settle();
    Click(w.list->viewport(), w.CellCentre(0, 1));
    Settle();
    combo = qobject_cast<QComboBox*>(w.list->OpenEditor());
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    // Moving the focus to the button closes the combo; its end line lacks " focus" because the
    // list no longer has it, and the cell is not marked modified.
    w.other->setFocus();
    Settle();
    EXPECT_EQ(w.list->OpenEditor(), nullptr);
    EXPECT_EQ(w.log, (std::vector<std::string>{"row 2", "end 2,1 b focus", "row 0", "end 0,1 b"}));
    EXPECT_FALSE(w.list->GetModified(0, 1));
}

TEST(XListCtrl, EditEndsWithEnterOrFocusLossAndEscapeCancelsSilently) {
    ListWindow w;
    Click(w.list->viewport(), w.CellCentre(0, 2));
    Settle();
    auto* edit = qobject_cast<QLineEdit*>(w.list->OpenEditor());
    ASSERT_NE(edit, nullptr);
    // The editor opens with the cell's text, 0 * 10.
    EXPECT_EQ(edit->text(), "0");
    edit->setText("12");
    // Return commits the text and marks only this cell modified.
    Key(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(w.list->GetItemText(0, 2), "12");
    EXPECT_TRUE(w.list->GetModified(0, 2));
    EXPECT_FALSE(w.list->GetModified(1, 2));

    Click(w.list->viewport(), w.CellCentre(1, 2));
    Settle();
    edit = qobject_cast<QLineEdit*>(w.list->OpenEditor());
    ASSERT_NE(edit, nullptr);
    edit->setText("99");
    // Escape restores the previous text "10" and logs nothing; the log below has no edit line for
    // row 1.
    Key(edit, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(w.list->GetItemText(1, 2), "10");

    // Clicked away: the edit ends with the text, but the list no longer has the focus.
    Click(w.list->viewport(), w.CellCentre(2, 2));
    Settle();
    edit = qobject_cast<QLineEdit*>(w.list->OpenEditor());
    ASSERT_NE(edit, nullptr);
    edit->setText("7");
    w.other->setFocus();
    Settle();
    EXPECT_FALSE(w.list->HasFocus());
    EXPECT_EQ(w.log, (std::vector<std::string>{"row 0", "edit 0,2 12 focus", "row 1", "row 2", "edit 2,2 7"}));
}

TEST(XListCtrl, CheckboxClickAndTheOneSelectedRow) {
    ListWindow w;
    // Clicking the checkbox cell toggles it and marks it modified; Space on the list toggles it
    // back. Both check lines carry an empty text, hence the two spaces.
    Click(w.list->viewport(), w.CellCentre(3, 2));
    Settle();
    EXPECT_EQ(w.list->GetCheckbox(3, 2), 1);
    EXPECT_TRUE(w.list->GetModified(3, 2));
    Key(w.list, Qt::Key_Space);
    Settle();
    EXPECT_EQ(w.list->GetCheckbox(3, 2), 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{"row 3", "check 3,2  focus", "check 3,2  focus"}));

    // Neither a click below the rows nor a Ctrl click empties the selection.
    w.log.clear();
    // Three pixels above the viewport's bottom lies below the fourth row in this 300-pixel window,
    // so the click hits no row.
    Click(w.list->viewport(), QPoint(10, w.list->viewport()->height() - 3));
    Click(w.list->viewport(), w.CellCentre(3, 0), Qt::ControlModifier);
    Settle();
    EXPECT_EQ(w.list->GetCurSel(), 3);
    // Up moves from row 3 to 2 and is the only thing logged, so neither click above reported a
    // row.
    Key(w.list, Qt::Key_Up);
    Settle();
    EXPECT_EQ(w.list->GetCurSel(), 2);
    EXPECT_EQ(w.log, (std::vector<std::string>{"row 2"}));
}

TEST(XListCtrl, ColumnDragEndIsReportedOnce) {
    ListWindow w;
    int ends = 0;
    // A report adds 1 only when column 0 is already 130 wide, its 100 plus the 30-pixel drag; a
    // report mid-drag or a second one adds 100, so ends stays 1 only for a single report at the
    // end.
    w.list->SetOnHeaderEndTrack([&] { ends += w.list->GetColumnWidth(0) == 130 ? 1 : 100; });
    QHeaderView* header = w.list->horizontalHeader();
    QWidget* vp = header->viewport();
    const int y = header->height() / 2;
    // The last pixel of section 0 sits on its resize handle, so pressing there and moving drags
    // the width rather than moving the column.
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, y);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(edge), vp->mapToGlobal(QPointF(edge)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    const QPoint to = edge + QPoint(30, 0);
    // For a move, button is NoButton and buttons holds LeftButton, the held state during a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
    Settle();
    EXPECT_EQ(ends, 1);
    // Widths the program sets are no drag.
    w.list->SetColumnWidth(1, 50);
    Settle();
    EXPECT_EQ(ends, 1);
}
