/*
 * Holds the word-list rows in one flat QList and serves them to the table view, reading the six
 * Middle Chinese columns from each entry's `mid` array by their offset from ColMid0. Edits arrive
 * through setData, which calls the injected writer first and changes the cached row only when that
 * write succeeds, keeping the error text for lastError(). setEntries resets the whole model,
 * updateEntry swaps one row in place, and sort reorders the rows itself while carrying every
 * persistent index (the view's current cell and selection) to the same entry by rowid.
 */
#include "recording/windows/WordListModel.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace lirra::recording {

namespace {
// Database fields of the six Middle Chinese columns, in column order from ColMid0. setData picks
// the field by the same offset, so this order has to match `e.mid` and the header titles.
const Field kMidFields[6] = {Field::MidIni, Field::MidYun, Field::MidDiao, Field::MidShe, Field::MidKaiHe,
                             Field::MidDeng};
}

WordListModel::WordListModel(Writer writer, QObject* parent) : QAbstractTableModel(parent), writer_(std::move(writer))
{
}

void WordListModel::setEntries(QList<Entry> entries)
{
    beginResetModel();
    rows_ = std::move(entries);
    endResetModel();
}

// Linear search by database rowid; -1 when that row is not loaded, for example because a filter
// hides it.
int WordListModel::rowOfRowid(qint64 rowid) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].rowid == rowid)
            return i;
    return -1;
}

// Same search by the entry's ID, which search results use; the first match wins.
int WordListModel::rowOfId(qint64 id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return i;
    return -1;
}

// An unknown rowid is ignored. Emitting dataChanged over the full row instead of resetting keeps
// the current index and the selection where they are.
void WordListModel::updateEntry(const Entry& e)
{
    const int r = rowOfRowid(e.rowid);
    if (r < 0)
        return;
    rows_[r] = e;
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

int WordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }
int WordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant WordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Entry& e = rows_[index.row()];
    const int c = index.column();
    // The confirm column carries only a check state, never text.
    if (c == ColConfirm) {
        if (role == Qt::CheckStateRole)
            return e.isConfirm ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (c) {
    case ColId: return e.id;
    case ColPhrase: return e.phrase;
    case ColNotes: return e.notes;
    case ColPh: return e.ph;
    case ColMidPh: return QString();
    default:
        // Example: column 7 is ColMid0 + 2, so it shows `e.mid[2]`, the 调 value.
        if (c >= ColMid0 && c < ColMid0 + 6)
            return e.mid[static_cast<size_t>(c - ColMid0)];
    }
    return {};
}

QVariant WordListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    // Indexed by Column: twelve titles for ColumnCount 12, from ColId 0 to ColMidPh 11.
    static const char* const titles[] = {"序号", "字项", "义项 ", "读音", "需核对", "声", "韵", "调",
                                         "摄", "开合", "等", "中古拟音"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags WordListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColConfirm)
        f |= Qt::ItemIsUserCheckable;
    // Decided when the view asks, so switching midEditable_ affects the next edit without a reset.
    if (midEditable_ && index.column() >= ColMid0 && index.column() < ColMid0 + 6)
        f |= Qt::ItemIsEditable;
    return f;
}

bool WordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    Entry& e = rows_[index.row()];
    const int c = index.column();
    // Default-constructed here; each branch that reaches the check below assigns it.
    Result<void> r;
    if (c == ColConfirm && role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        // The database is written first, so a failed write leaves the old check state shown.
        r = writer_(e.rowid, Field::IsConfirm, on ? 1 : 0);
        if (r)
            e.isConfirm = on;
    } else if (role == Qt::EditRole && midEditable_ && c >= ColMid0 && c < ColMid0 + 6) {
        r = writer_(e.rowid, kMidFields[c - ColMid0], value.toString());
        if (r)
            e.mid[static_cast<size_t>(c - ColMid0)] = value.toString();
    } else {
        return false;
    }
    // lastError_ holds the latest failure and is not cleared by a later success.
    if (!r) {
        lastError_ = QString::fromStdString(r.error());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void WordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // Every persistent index is recorded by rowid before the reorder, so it can follow its entry
    // to the new row.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> keys;
    for (const QModelIndex& i : before)
        keys << rows_[i.row()].rowid;
    // Numeric mode compares digit runs as numbers, so "a9" sorts before "a10".
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    auto key = [column](const Entry& e) -> QString {
        switch (column) {
        case ColPhrase: return e.phrase;
        case ColNotes: return e.notes;
        case ColPh: return e.ph;
        // The confirm column sorts by "0" and "1".
        case ColConfirm: return QString::number(e.isConfirm);
        case ColMidPh: return QString();
        default: return column >= ColMid0 && column < ColMid0 + 6 ? e.mid[static_cast<size_t>(column - ColMid0)] : QString();
        }
    };
    QList<std::pair<QString, Entry>> tagged;
    for (const Entry& e : rows_)
        tagged.append({key(e), e});
    // stable_sort keeps rows with equal keys in their previous order. ColId gets an empty key from
    // the lambda, so it is compared here numerically by `id`.
    std::stable_sort(tagged.begin(), tagged.end(), [&](const auto& a, const auto& b) {
        if (column == ColId)
            return order == Qt::AscendingOrder ? a.second.id < b.second.id : a.second.id > b.second.id;
        const int cmp = collator.compare(a.first, b.first);
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    rows_.clear();
    for (auto& t : tagged)
        rows_.append(t.second);
    QHash<qint64, int> rowOf;
    for (int i = 0; i < rows_.size(); ++i)
        rowOf.insert(rows_[i].rowid, i);
    QModelIndexList after;
    // Each old index maps to the new row of its rowid, in the same column; every rowid in `keys`
    // came from rows_, so each one is found.
    for (int i = 0; i < before.size(); ++i)
        after << index(rowOf.value(keys[i]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

} // namespace lirra::recording
