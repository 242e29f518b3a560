#pragma once
// A read-only table model over a word list to import, for the preview grid.

#include "sites/SourceTable.h"

#include <QAbstractTableModel>

namespace lirra::sites {

class SourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(SourceTable table);
    const SourceTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SourceTable table_;
};

} // namespace lirra::sites
