/*
 * Presents a SourceTable to Qt views as a flat, read-only grid. Rows and columns come from the
 * table's rows and header, and cells give display text only. Vertical headers number rows from 1.
 * setTable replaces the whole table at once.
 */
#include "sites/windows/SourceTableModel.h"

namespace lirra::sites {

void SourceTableModel::setTable(SourceTable table)
{
    // The reset brackets the swap so attached views drop their old indexes. It also emits
    // modelReset, which the import window uses to resize its row-number column.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int SourceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(table_.rows.size());
}

int SourceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(table_.header.size());
}

QVariant SourceTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return table_.cell(index.row(), index.column());
}

QVariant SourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return table_.header.value(section);
    return section + 1;
}

} // namespace lirra::sites
