/*
 * Table models over navigation samples and logged events. NavTableModel keeps only pointers to the
 * samples, in list order, and the value index of each column; it formats a cell through that
 * value's format phrase each time the view asks for it. Every change to rows or columns runs
 * inside Qt's begin/end reset, insert or remove calls, so attached views, including the 2D plots,
 * see each change. NavEventModel owns its rows outright and has two fixed columns, time and
 * detail.
 */
#include "nav/navtablemodel.h"

#include "nav/navpage.h"
#include "nav/navsamplelist.h"

NavTableModel::NavTableModel(const NavValueText& texts, QObject* parent) : QAbstractTableModel(parent), m_Texts(texts) {}

int NavTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_Rows.size()); }

int NavTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_Values.size()); }

// An out-of-range row gives a null sample and an out-of-range column gives value -1; either way
// the cell is empty for every role.
QVariant NavTableModel::data(const QModelIndex& index, int role) const {
    const NavSample* s = Sample(index.row());
    const int value = ValueOfColumn(index.column());
    if (!s || value < 0) return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(NavCellText(value, s->value(value), m_Formats[index.column()]));
    case Qt::ToolTipRole:
        // Only the two status columns have tooltips. The tooltip is built from the cell's own
        // formatted text, and an empty result gives no tooltip.
        if (value == kNavTxStatus || value == kNavRxStatus) {
            const std::string text = NavCellText(value, s->value(value), m_Formats[index.column()]);
            const std::string tip = NavStatusTooltip(value == kNavTxStatus, text, m_Texts);
            if (!tip.empty()) return QString::fromStdString(tip).trimmed();
        }
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant NavTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_Titles.size())) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(m_Titles[section]);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void NavTableModel::SetColumns(std::vector<int> values, std::vector<std::string> titles) {
    beginResetModel();
    m_Values = std::move(values);
    m_Titles = std::move(titles);
    // Formats are rebuilt one per value in column order, so m_Formats[column] in data always
    // matches m_Values[column]. Each value must index NavValueTable (0..107).
    m_Formats.clear();
    for (int v : m_Values) m_Formats.push_back(m_Texts.Phrase(NavValueTable[v].formatTextId));
    endResetModel();
}

void NavTableModel::Refill(const NavSampleList& list) {
    beginResetModel();
    m_Rows.clear();
    m_Rows.reserve(list.Size());
    // Walks the list's singly linked chain through next, so row k is the k-th sample from the
    // head.
    for (NavSample* s = list.NavSampleHead(); s; s = s->next) m_Rows.push_back(s);
    endResetModel();
}

void NavTableModel::Clear() {
    beginResetModel();
    m_Rows.clear();
    endResetModel();
}

void NavTableModel::Append(NavSample* sample) {
    const int row = int(m_Rows.size());
    beginInsertRows({}, row, row);
    m_Rows.push_back(sample);
    endInsertRows();
}

void NavTableModel::RemoveRows(const std::vector<bool>& drop) {
    int first = -1, last = -1, count = 0;
    // Flags beyond the current row count are ignored. Rows beyond the flag vector are kept by
    // compact.
    for (size_t i = 0; i < drop.size() && i < m_Rows.size(); ++i) {
        if (!drop[i]) continue;
        if (first < 0) first = int(i);
        last = int(i);
        ++count;
    }
    if (count == 0) return;
    auto compact = [&] {
        size_t out = 0;
        for (size_t i = 0; i < m_Rows.size(); ++i)
            if (i >= drop.size() || !drop[i]) m_Rows[out++] = m_Rows[i];
        m_Rows.resize(out);
    };
    // One block is one removal; scattered rows are one reset rather than a removal each.
    if (last - first + 1 == count) {
        beginRemoveRows({}, first, last);
        compact();
        endRemoveRows();
    } else {
        beginResetModel();
        compact();
        endResetModel();
    }
}

int NavTableModel::ValueOfColumn(int column) const {
    return column >= 0 && column < int(m_Values.size()) ? m_Values[column] : -1;
}

int NavTableModel::ColumnOfValue(int value) const {
    for (size_t c = 0; c < m_Values.size(); ++c)
        if (m_Values[c] == value) return int(c);
    return -1;
}

QVariant NavEventModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.row() >= int(rows.size())) return {};
    const NavEventRow& row = rows[size_t(index.row())];
    return QString::fromStdString(index.column() == 0 ? row.when : row.detail);
}

QVariant NavEventModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1) return {};
    return QString::fromStdString(titles[section]);
}

void NavEventModel::Reset(std::vector<NavEventRow> all) {
    beginResetModel();
    rows = std::move(all);
    endResetModel();
}

void NavEventModel::Append(std::vector<NavEventRow>& more) {
    if (more.empty()) return;
    // With 5 rows and 3 more, rows 5..7 are announced. The entries of more are moved from, but its
    // size stays the same.
    beginInsertRows({}, int(rows.size()), int(rows.size() + more.size() - 1));
    for (NavEventRow& r : more) rows.push_back(std::move(r));
    endInsertRows();
}

void NavEventModel::SetTitles(std::string first, std::string second) {
    titles[0] = std::move(first);
    titles[1] = std::move(second);
    // Both header sections are announced as changed so views repaint the new titles.
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}
