// The data table's model: one row per sample, one column per shown value. It holds only the
// row index (the samples in list order) and formats a cell when the view asks for it; the
// 2D plots find sample k through the same index.
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "nav/navpage.h"
#include "nav/navvalues.h"

class NavSample;
class NavSampleList;

class NavTableModel : public QAbstractTableModel {
public:
    explicit NavTableModel(const NavValueText& texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // New columns (value indices in order) with their header texts; the rows stay.
    void SetColumns(std::vector<int> values, std::vector<std::string> titles);
    // All samples of the list, in order.
    void Refill(const NavSampleList& list);
    // No rows, before the list frees its samples.
    void Clear();
    void Append(NavSample* sample);
    // Drops the rows whose flags are set, in one pass.
    void RemoveRows(const std::vector<bool>& drop);

    NavSample* Sample(int row) const { return row >= 0 && row < int(m_Rows.size()) ? m_Rows[row] : nullptr; }
    const std::vector<NavSample*>& Rows() const { return m_Rows; }
    int ValueOfColumn(int column) const;
    int ColumnOfValue(int value) const;

private:
    const NavValueText& m_Texts;
    std::vector<NavSample*> m_Rows;
    std::vector<int> m_Values;
    std::vector<std::string> m_Titles;
    std::vector<std::string> m_Formats;  // each column's format phrase
};

// The event list's rows; a few per logged event, so a plain vector.
class NavEventModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset(std::vector<NavEventRow> all);
    void Append(std::vector<NavEventRow>& more);
    void SetTitles(std::string first, std::string second);

    std::vector<NavEventRow> rows;
    std::string titles[2];
};
