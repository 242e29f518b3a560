#pragma once
// The search window's result grid: the found rows with the columns "id" …
// "音节", read-only. Clicking a title sorts the rows (the model sorts itself,
// so view rows are model rows); a title's menu keeps only the rows whose
// column holds one value.

#include "query/Search.h"

#include <QAbstractTableModel>
#include <QList>

namespace lirra::query {

class SearchResultModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColPhrase, ColNotes, ColPh, ColBeizhu, ColSite, ColIni, ColFn, ColPt, ColSyllable, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows; the column filter is dropped.
    void setRows(QList<SearchRow> rows);
    // A shown row.
    const SearchRow& row(int r) const { return all_.at(shown_.at(r)); }
    int allRowCount() const { return int(all_.size()); }

    static QString text(const SearchRow& row, int column);
    // The column's values over every row (filtered or not), sorted, each once.
    QStringList distinctValues(int column) const;
    // Shows only the rows whose column holds `value`; column -1 shows them all.
    void setColumnFilter(int column, const QString& value);
    int filterColumn() const { return filterColumn_; }
    const QString& filterValue() const { return filterValue_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void refilter();

    QList<SearchRow> all_;
    QList<int> shown_;
    int filterColumn_ = -1;
    QString filterValue_;
};

} // namespace lirra::query
