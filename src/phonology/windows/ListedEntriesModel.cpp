/*
 * Table model of ListedEntry rows in which only the transcription column can be edited. An edit
 * arriving through setData, or a direct storePh call, is cleaned of CR-LF pairs and skipped when
 * unchanged. Otherwise it is passed with the row's rowid to the writer. The cached text is updated
 * and views notified only after the writer succeeds. A failed grid edit is announced through
 * writeFailed, so the owning window can show why.
 */
#include "phonology/windows/ListedEntriesModel.h"

#include "base/ui/Fonts.h"

namespace lirra::phonology {

ListedEntriesModel::ListedEntriesModel(Writer writer, QObject* parent)
    : QAbstractTableModel(parent), writer_(std::move(writer))
{
}

void ListedEntriesModel::setEntries(QList<ListedEntry> entries)
{
    beginResetModel();
    rows_ = std::move(entries);
    endResetModel();
}

Result<void> ListedEntriesModel::storePh(int row, const QString& ph)
{
    // An out-of-range row counts as success, with nothing written.
    if (row < 0 || row >= rows_.size())
        return {};
    QString cleaned = ph;
    // Only "\r\n" pairs are removed, so "ta55\r\n" becomes "ta55" while a lone "\n" stays.
    cleaned.remove(QStringLiteral("\r\n"));
    // The comparison happens after cleaning, so pasting the same text with a trailing line break
    // writes nothing.
    if (cleaned == rows_[row].ph)
        return {};
    // On failure the writer's error is returned, and rows_ keeps the old transcription.
    if (auto r = writer_(rows_[row].rowid, cleaned); !r)
        return r;
    rows_[row].ph = cleaned;
    emit dataChanged(index(row, ColPh), index(row, ColPh));
    return {};
}

int ListedEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int ListedEntriesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ListedEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::FontRole && index.column() == ColPh)
        return app::ipaFont(12);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ListedEntry& e = rows_.at(index.row());
    switch (index.column()) {
    case ColId: return e.id;
    case ColPhrase: return e.phrase;
    case ColNotes: return e.notes;
    case ColPh: return e.ph;
    default: return {};
    }
}

QVariant ListedEntriesModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    static const char* const titles[ColumnCount] = {"ID", "字项", "义项", "读音"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags ListedEntriesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColPh)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ListedEntriesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColPh)
        return false;
    if (auto r = storePh(index.row(), value.toString()); !r) {
        emit writeFailed(QString::fromStdString(r.error()));
        // Returning false leaves the view showing the old transcription.
        return false;
    }
    return true;
}

} // namespace lirra::phonology
