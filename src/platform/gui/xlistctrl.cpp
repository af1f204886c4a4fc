/*
 * Builds a row-selecting QTableWidget whose cells store a kind (plain, combo, edit or check) and
 * extra values under custom item data roles. A CellDelegate makes a QComboBox or QLineEdit for the
 * editable kinds. The mouse and key handlers toggle check cells or open editors. The delegate
 * writes the entry back, marks the cell modified and calls Notify, which queues each notice so its
 * callback runs on a later event-loop pass. m_nRowsShown is bumped by CancelEdit, and so by
 * DeleteAllItems; a queued entry notice that captured an older count is dropped. m_nUserAction
 * marks selection changes made inside the base mouse and key handlers, so ReportRowSelection
 * reports only those rows.
 */
#include "platform/gui/xlistctrl.h"

#include <QScrollBar>
#include <QStyle>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include "platform/gui/drawing.h"

namespace {

// KindPlain is 0, so a cell whose kind was never set reads as plain, because an empty QVariant
// gives 0 from toInt().
enum CellKind { KindPlain = 0, KindCombo, KindEdit, KindCheck };

constexpr int kItemDataRole = Qt::UserRole;
// On body cells this holds the cell kind; on header items it holds the column's Align value
// instead (see InsertColumn and Cell).
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kChoicesRole = Qt::UserRole + 2;
constexpr int kVisibleRowsRole = Qt::UserRole + 3;
// Set to true whenever an editor or a toggle changes the cell; only SetModified clears it.
constexpr int kModifiedRole = Qt::UserRole + 4;

// Dynamic property on a combo editor, set only when the user activates a choice. setModelData
// takes the combo's text only while it is true.
const char* const kChosenProperty = "xlistChosen";

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// Any value other than AlignRight or AlignCenter, AlignLeft included, gives left and vertically
// centred.
Qt::Alignment AlignmentOf(int align) {
    switch (align) {
    case CXListCtrl::AlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    case CXListCtrl::AlignCenter: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Opens the combo and edit cells; reports the closed editor to the list.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(CXListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    // Builds an editor only for the combo and edit kinds; for any other kind it returns null and
    // no editor opens. The editor is kept in m_pEditor for OpenEditor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        if (index.data(kKindRole).toInt() == KindCombo) {
            auto* combo = new QComboBox(parent);
            combo->addItems(index.data(kChoicesRole).toStringList());
            const int rows = index.data(kVisibleRowsRole).toInt();
            // A row count of 0 or less keeps Qt's default number of visible items.
            if (rows > 0) combo->setMaxVisibleItems(rows);
            // commitData and closeEditor are signals and need a non-const object; the lambda also
            // outlives this const call.
            auto* self = const_cast<CellDelegate*>(this);
            // Only a choice the user makes is taken; losing the focus just closes the combo.
            connect(combo, &QComboBox::activated, combo, [self, combo](int) {
                combo->setProperty(kChosenProperty, true);
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            // Posted with delay 0 so the popup opens after the view has placed and shown the
            // editor. A hidden combo skips the popup, and a destroyed combo, being the timer's
            // context object, cancels the call.
            QTimer::singleShot(0, combo, [combo] {
                if (combo->isVisible()) combo->showPopup();
            });
            editor = combo;
        } else if (index.data(kKindRole).toInt() == KindEdit) {
            editor = new QLineEdit(parent);
        }
        // The QPointer becomes null by itself when the view deletes the editor.
        m_pEditor = editor;
        return editor;
    }

    // A combo selects the entry matching the cell text; with no match, findText gives -1, which is
    // raised to 0, the first entry. An edit field simply gets the text.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(std::max(0, combo->findText(text)));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }

    // A combo stores and queues ComboSelection only for a user choice that differs from the old
    // text: choosing "A" over "A" writes and notifies nothing. An edit field queues EditEnd on
    // every commit, changed or not.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QString old = index.data(Qt::DisplayRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (!combo->property(kChosenProperty).toBool()) return;
            // Cleared so that a later commit from the same combo without a new choice writes
            // nothing.
            combo->setProperty(kChosenProperty, false);
            const QString text = combo->currentText();
            if (text == old) return;
            model->setData(index, text, Qt::DisplayRole);
            model->setData(index, true, kModifiedRole);
            m_pList->Notify(CXListCtrl::Notice::ComboSelection, index.row(), index.column());
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (edit->text() != old) {
                model->setData(index, edit->text(), Qt::DisplayRole);
                model->setData(index, true, kModifiedRole);
            }
            m_pList->Notify(CXListCtrl::Notice::EditEnd, index.row(), index.column());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The editor covers the cell's whole rectangle.
        editor->setGeometry(option.rect);
    }

    // Runs for every close, whether committed or not. For a combo, ComboEnd is queued before
    // EditorClosed.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (qobject_cast<QComboBox*>(editor))
            m_pList->Notify(CXListCtrl::Notice::ComboEnd, index.row(), index.column());
        m_pList->Notify(CXListCtrl::Notice::EditorClosed, index.row(), index.column());
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Null once the editor is destroyed or while it is hidden.
    QWidget* OpenEditor() const { return m_pEditor && m_pEditor->isVisible() ? m_pEditor.data() : nullptr; }

private:
    CXListCtrl* m_pList;
    // Mutable because createEditor, which sets it, is const.
    mutable QPointer<QWidget> m_pEditor;
};

}  // namespace

CXListCtrl::CXListCtrl(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new CellDelegate(this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own double-click and typing triggers are off; editors open only through OpenCell,
    // called from the mouse and key handlers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font height plus 6 pixels; GetClientWidth estimates the rows' total
    // height from this same default size.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsMovable(false);
    // Header viewport events reach eventFilter, which tracks a press that resizes a column.
    horizontalHeader()->viewport()->installEventFilter(this);
    // A resize counts only between a header press and its release, so widths set by code outside a
    // press are ignored.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_bHeaderPressed) m_bHeaderResized = true;
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        // Records the first newly selected row only while a base mouse or key handler runs;
        // selections made by SetCurSel stay unreported.
        if (m_nUserAction > 0 && !selected.isEmpty()) m_nSelectedByUser = selected.indexes().first().row();
    });
}

// Columns ---------------------------------------------------------------------------------

int CXListCtrl::InsertColumn(int column, const std::string& heading, int align, int width) {
    // Out-of-range positions are clamped: column 9 with 3 columns appends at 3. The index actually
    // used is returned.
    column = std::clamp(column, 0, columnCount());
    insertColumn(column);
    auto* header = new QTableWidgetItem(ToQ(heading));
    header->setTextAlignment(AlignmentOf(align));
    // Kept on the heading so that Cell can align cells created later in this column.
    header->setData(kKindRole, align);
    // Only a non-zero colour from SetHeaderTextColor is copied onto the new heading.
    if (m_HeaderTextColor) header->setForeground(ColorFromRef(m_HeaderTextColor));
    setHorizontalHeaderItem(column, header);
    setColumnWidth(column, width);
    return column;
}

bool CXListCtrl::DeleteColumn(int column) {
    // Returns false and removes nothing for an index outside the table.
    if (column < 0 || column >= columnCount()) return false;
    removeColumn(column);
    return true;
}

int CXListCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < columnCount() ? columnWidth(column) : 0;
}

void CXListCtrl::SetColumnWidth(int column, int width) {
    // Negative widths become 0; out-of-range columns are ignored.
    if (column >= 0 && column < columnCount()) setColumnWidth(column, std::max(0, width));
}

// From the list's own width: a list not shown yet has not sized its viewport.
int CXListCtrl::GetClientWidth() const {
    int w = width() - 2 * frameWidth();
    // The vertical scroll bar, shown or about to be: its rows are taller than the view.
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    // Rows all have the fixed default height, so count times size gives their total height.
    const int rows = rowCount() * verticalHeader()->defaultSectionSize();
    // With 20 rows of 22 px (440 px) in a list 300 px tall with a 24 px header, the bar's width is
    // subtracted even before the bar is shown.
    if (verticalScrollBar()->isVisibleTo(this) || rows > height() - 2 * frameWidth() - header)
        w -= verticalScrollBar()->sizeHint().width();
    return std::max(0, w);
}

int CXListCtrl::ItemTextWidth(int row, int column) const {
    if (row < 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(column);
        if (!h) return 0;
        // A heading gets twice the header margin plus 4 pixels on top of its widest line.
        const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
        int widest = 0;  // a heading may take more than one line
        for (const QString& line : h->text().split(QLatin1Char('\n')))
            widest = std::max(widest, horizontalHeader()->fontMetrics().horizontalAdvance(line));
        return widest + margin;
    }
    const QTableWidgetItem* cell = item(row, column);
    if (!cell || cell->text().isEmpty()) return 0;
    // A body cell gets twice the focus frame margin plus one, plus 4 pixels, on top of its text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    int w = fontMetrics().horizontalAdvance(cell->text()) + margin;
    // Any cell carrying a check state, checked or not, also needs room for the indicator plus 4
    // pixels.
    if (cell->data(Qt::CheckStateRole).isValid()) w += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4;
    return w;
}

int CXListCtrl::ColumnTextWidth(int column) const {
    // Starts from the heading, so a list with no rows gives the heading's width.
    int needed = ItemTextWidth(-1, column);
    for (int row = 0; row < rowCount(); ++row) needed = std::max(needed, ItemTextWidth(row, column));
    return needed;
}

void CXListCtrl::SetHeaderTextColor(uint32_t colorRef) {
    // Remembered so that headings InsertColumn adds later get the same colour. Existing headings
    // and the header palette are updated here.
    m_HeaderTextColor = colorRef;
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem* header = horizontalHeaderItem(c)) header->setForeground(ColorFromRef(colorRef));
    QPalette palette = horizontalHeader()->palette();
    palette.setColor(QPalette::ButtonText, ColorFromRef(colorRef));
    palette.setColor(QPalette::WindowText, ColorFromRef(colorRef));
    horizontalHeader()->setPalette(palette);
}

// Rows and cells ----------------------------------------------------------------------------

QTableWidgetItem* CXListCtrl::Cell(int row, int column) {
    // Returns null outside the table. Otherwise it creates a missing item on demand as a plain,
    // non-editable cell aligned like its column's heading.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (const QTableWidgetItem* header = horizontalHeaderItem(column))
            cell->setTextAlignment(AlignmentOf(header->data(kKindRole).toInt()));
        setItem(row, column, cell);
    }
    return cell;
}

// The const lookup never creates an item, so it gives null for an empty cell as well.
const QTableWidgetItem* CXListCtrl::CellIf(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return item(row, column);
}

int CXListCtrl::InsertItem(int row, const std::string& text) {
    // Returns -1 and inserts nothing when there are no columns.
    if (columnCount() == 0) return -1;
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    // Fills every cell so that later kind, colour and text calls find items.
    for (int c = 0; c < columnCount(); ++c) Cell(row, c);
    Cell(row, 0)->setText(ToQ(text));
    return row;
}

void CXListCtrl::DeleteAllItems() {
    // An open editor belongs to a row that goes.
    CancelEdit();
    setRowCount(0);
}

void CXListCtrl::SetItemData(int row, uint32_t data) {
    // Stored on the column-0 item.
    if (QTableWidgetItem* cell = Cell(row, 0)) cell->setData(kItemDataRole, data);
}

uint32_t CXListCtrl::GetItemData(int row) const {
    const QTableWidgetItem* cell = CellIf(row, 0);
    // A missing row reads as 0, the same as a stored 0.
    return cell ? cell->data(kItemDataRole).toUInt() : 0;
}

void CXListCtrl::SetItemText(int row, int column, const std::string& text) {
    if (QTableWidgetItem* cell = Cell(row, column)) cell->setText(ToQ(text));
}

void CXListCtrl::SetItemToolTip(int row, int column, const std::string& text) {
    if (QTableWidgetItem* cell = Cell(row, column)) cell->setToolTip(ToQ(text));
}

std::string CXListCtrl::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = CellIf(row, column);
    return cell ? cell->text().toStdString() : std::string();
}

void CXListCtrl::SetItemColors(int row, int column, uint32_t textColor, uint32_t backgroundColor) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        cell->setForeground(ColorFromRef(textColor));
        cell->setBackground(ColorFromRef(backgroundColor));
    }
}

void CXListCtrl::SetComboBox(int row, int column, const std::vector<std::string>& choices, int visibleRows,
                             int initialChoice) {
    QTableWidgetItem* cell = Cell(row, column);
    if (!cell) return;
    QStringList list;
    for (const std::string& c : choices) list << ToQ(c);
    // Any check state is cleared so the cell draws no box.
    cell->setData(Qt::CheckStateRole, QVariant());
    cell->setData(kKindRole, KindCombo);
    cell->setData(kChoicesRole, list);
    cell->setData(kVisibleRowsRole, visibleRows);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // An initialChoice outside the list, such as index 3 of 3 choices or -1, leaves the text
    // empty.
    cell->setText(initialChoice >= 0 && initialChoice < list.size() ? list[initialChoice] : QString());
}

void CXListCtrl::SetEdit(int row, int column) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        cell->setData(Qt::CheckStateRole, QVariant());
        cell->setData(kKindRole, KindEdit);
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
}

void CXListCtrl::SetCheckbox(int row, int column, int state) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        cell->setData(kKindRole, KindCheck);
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Any non-zero state counts as checked.
        cell->setData(Qt::CheckStateRole, state ? Qt::Checked : Qt::Unchecked);
    }
}

int CXListCtrl::GetCheckbox(int row, int column) const {
    const QTableWidgetItem* cell = CellIf(row, column);
    if (!cell || cell->data(kKindRole).toInt() != KindCheck) return -1;
    // At this point only Qt::Checked gives 1; -1 is kept for missing or non-check cells.
    return cell->data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
}

// Removing editability means the mouse and keys no longer open an editor here.
void CXListCtrl::SetPlain(int row, int column) {
    if (QTableWidgetItem* cell = Cell(row, column)) {
        cell->setData(kKindRole, KindPlain);
        cell->setData(Qt::CheckStateRole, QVariant());
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

bool CXListCtrl::GetModified(int row, int column) const {
    const QTableWidgetItem* cell = CellIf(row, column);
    return cell && cell->data(kModifiedRole).toBool();
}

void CXListCtrl::SetModified(int row, int column, bool modified) {
    if (QTableWidgetItem* cell = Cell(row, column)) cell->setData(kModifiedRole, modified);
}

// Selection and focus -----------------------------------------------------------------------

int CXListCtrl::GetCurSel() const {
    // Takes the first row whose cells are all selected; with single selection there is at most
    // one.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CXListCtrl::SetCurSel(int row) {
    if (row < 0 || row >= rowCount()) {
        // An out-of-range row clears the selection but leaves the current index where it is.
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    // Selects the whole row and makes column 0 current. Because m_nUserAction is 0, OnRowSelected
    // does not hear of it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

bool CXListCtrl::HasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // Also true when the focus is in a child widget, such as the open editor.
    return focus && (focus == this || isAncestorOf(focus));
}

// Relies on the CellDelegate that the constructor installs.
QWidget* CXListCtrl::OpenEditor() const { return static_cast<CellDelegate*>(itemDelegate())->OpenEditor(); }

void CXListCtrl::CancelEdit() {
    // Bumped first, even when no editor is open, so that entry notices already queued by the
    // user's last action are dropped.
    ++m_nRowsShown;
    QWidget* editor = OpenEditor();
    if (!editor) return;
    // Clearing the chosen flag makes setModelData ignore the combo if it commits while closing.
    editor->setProperty(kChosenProperty, false);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->hidePopup();
    // Closed by the view, the editor is taken out of the delegate's sight before it loses the
    // focus, so nothing typed in it is stored.
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QItemSelectionModel::SelectionFlags CXListCtrl::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // One row stays selected: clicks beside the rows or with Ctrl never empty the selection.
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    // Release and drag events change nothing, so the row chosen on press stays. Any other event on
    // a valid index selects its whole row, whatever the modifier keys.
    if (event && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// User actions ------------------------------------------------------------------------------

void CXListCtrl::OpenCell(int row, int column) {
    const QModelIndex index = model()->index(row, column);
    // Only cells flagged editable, that is combo and edit cells, open. The cell is made current
    // before the delegate starts its editor.
    if (index.isValid() && (index.flags() & Qt::ItemIsEditable)) {
        setCurrentIndex(index);
        edit(index);
    }
}

void CXListCtrl::ToggleCheckbox(int row, int column) {
    QTableWidgetItem* cell = Cell(row, column);
    // Does nothing on a non-check cell.
    if (!cell || cell->data(kKindRole).toInt() != KindCheck) return;
    // The kind was checked above, so GetCheckbox gives 0 or 1 here.
    cell->setData(Qt::CheckStateRole, GetCheckbox(row, column) ? Qt::Unchecked : Qt::Checked);
    cell->setData(kModifiedRole, true);
    Notify(Notice::CheckboxClicked, row, column);
}

// A row the user selected is reported before any cell editor opens, so that a handler that
// refills the list does not take the editor away.
void CXListCtrl::ReportRowSelection() {
    // The row is taken and cleared so that each selection is reported once.
    const int row = m_nSelectedByUser;
    m_nSelectedByUser = -1;
    if (row >= 0 && m_OnRowSelected) m_OnRowSelected(row);
}

void CXListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base handler runs with m_nUserAction raised so that its selection change is recorded.
    // That row is reported synchronously before any cell action below.
    ++m_nUserAction;
    QTableWidget::mousePressEvent(event);
    --m_nUserAction;
    ReportRowSelection();
    // Only a left click on an enabled list acts on the cell.
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const int kind = index.data(kKindRole).toInt();
    if (kind == KindCheck)
        ToggleCheckbox(index.row(), index.column());
    else if (kind == KindCombo || kind == KindEdit)
        OpenCell(index.row(), index.column());
}

void CXListCtrl::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const int kind = index.isValid() ? index.data(kKindRole).toInt() : KindPlain;
    // With an editor already open, these keys go to the base handler instead.
    if (state() != EditingState && index.isValid()) {
        if (event->key() == Qt::Key_Space && kind == KindCheck) {
            ToggleCheckbox(index.row(), index.column());
            return;
        }
        if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (kind == KindCombo || kind == KindEdit)) {
            OpenCell(index.row(), index.column());
            return;
        }
    }
    // Other keys, such as arrows, move the selection in the base handler; any row chosen that way
    // is then reported.
    ++m_nUserAction;
    QTableWidget::keyPressEvent(event);
    --m_nUserAction;
    ReportRowSelection();
}

bool CXListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press starts a new tracking round with no resize seen yet.
            m_bHeaderPressed = true;
            m_bHeaderResized = false;
        }
        if (event->type() == QEvent::MouseButtonRelease) m_bHeaderPressed = false;
        if (event->type() == QEvent::MouseButtonRelease && m_bHeaderResized) {
            m_bHeaderResized = false;
            // After the header has taken the release, so the widths read are the final ones.
            QMetaObject::invokeMethod(this, [this] {
                if (m_OnHeaderEndTrack) m_OnHeaderEndTrack();
            }, Qt::QueuedConnection);
        }
    }
    // After tracking, the event goes on to the base filter.
    return QTableWidget::eventFilter(watched, event);
}

void CXListCtrl::Notify(Notice notice, int row, int column) {
    // Queued: the editor has closed and the view is done with it before the page refills.
    ++m_nQueuedNotices;
    // The lambda captures m_nRowsShown as it is when the notice is posted.
    QMetaObject::invokeMethod(this, [this, notice, row, column, shown = m_nRowsShown] {
        --m_nQueuedNotices;
        // An entry made in rows that a refill or a cancel has replaced meanwhile is not the
        // rows' now; the editor's end is still told.
        const bool entry = notice == Notice::ComboSelection || notice == Notice::EditEnd ||
                           notice == Notice::CheckboxClicked;
        // Suppose EditEnd is posted with shown 5 and DeleteAllItems then makes the count 6: the
        // edit callback is skipped, but ComboEnd and EditorClosed still run.
        if (entry && shown != m_nRowsShown) return;
        switch (notice) {
        case Notice::ComboSelection: if (m_OnComboSelection) m_OnComboSelection(row, column); break;
        case Notice::ComboEnd: if (m_OnComboEnd) m_OnComboEnd(row, column); break;
        case Notice::EditEnd: if (m_OnEditEnd) m_OnEditEnd(row, column); break;
        case Notice::CheckboxClicked: if (m_OnCheckboxClicked) m_OnCheckboxClicked(row, column); break;
        case Notice::RowSelected: if (m_OnRowSelected) m_OnRowSelected(row); break;
        case Notice::EditorClosed: if (m_OnEditorClosed) m_OnEditorClosed(); break;
        }
    }, Qt::QueuedConnection);
}
