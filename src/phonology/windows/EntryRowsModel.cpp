/*
 * Table model over an in-memory list of EntryRow values. setRows resets the whole view, while
 * replaceRow swaps one row and reports all its columns changed. data serves check states for the
 * two check columns, the IPA font for the transcription and syllable columns, and text for the
 * rest. Clicks and edits are not stored here: setData hands them to the onToggle and
 * onMiddleChinese callbacks and leaves rows_ unchanged until the owner calls replaceRow with the
 * row read back.
 */
#include "phonology/windows/EntryRowsModel.h"

#include "base/ui/Fonts.h"

namespace lirra::phonology {

EntryRowsModel::EntryRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntryRowsModel::setRows(const QList<EntryRow>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void EntryRowsModel::replaceRow(int r, const EntryRow& row)
{
    // An out-of-range row is ignored without signalling anything.
    if (r < 0 || r >= rows_.size())
        return;
    rows_[r] = row;
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

int EntryRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int EntryRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryRowsModel::data(const QModelIndex& index, int role) const
{
    // Both a missing index and a row past the end, for example one from a view not yet reset,
    // return an empty variant.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const EntryRow& r = rows_.at(index.row());
    const int c = index.column();
    if (role == Qt::CheckStateRole && (c == ColConfirm || c == ColSel))
        return (c == ColConfirm ? r.isConfirm : r.sel) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::FontRole && (c == ColPh || c == ColSyllable))
        return app::ipaFont(12);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (c) {
    case ColId: return r.id;
    // The syllable number is shown only when syRecNo is positive; otherwise the cell stays blank.
    case ColSyid: return r.syRecNo > 0 ? QVariant(r.syid) : QVariant();
    case ColPhrase: return r.phrase;
    case ColNotes: return r.notes;
    case ColPh: return r.ph;
    case ColSyllable: return r.syllable;
    case ColConfirm:
    case ColSel:
    case ColMidReconstruction: return {};
    // The Middle Chinese columns index middleChinese by offset from ColMidIni. For example,
    // ColMidDiao (10) − ColMidIni (8) = 2.
    default: return r.middleChinese[c - ColMidIni];
    }
}

QVariant EntryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // There is one title per Column value, in enum order, fifteen in all.
    static const char* const titles[] = {"序号", "音节号", "字项", "义项", "读音", "音节", "需核对", "选择",
                                         "声",   "韵",     "调",   "摄",   "开合", "等",   "中古拟音"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags EntryRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColConfirm || index.column() == ColSel)
        f |= Qt::ItemIsUserCheckable;
    // Only ColMidIni through ColMidDeng become editable, and only while midEditable_ is set. The
    // reconstruction column never does.
    if (midEditable_ && index.column() >= ColMidIni && index.column() <= ColMidDeng)
        f |= Qt::ItemIsEditable;
    return f;
}

bool EntryRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rows_.size())
        return false;
    const int c = index.column();
    if (role == Qt::CheckStateRole && (c == ColConfirm || c == ColSel)) {
        if (onToggle)
            onToggle(index.row(), c, value.toInt() == Qt::Checked);
        // Returns true without changing rows_: the box shows its new state only after the owner
        // writes it and calls replaceRow.
        return true;
    }
    if (role == Qt::EditRole && midEditable_ && c >= ColMidIni && c <= ColMidDeng) {
        if (onMiddleChinese)
            onMiddleChinese(index.row(), c - ColMidIni, value.toString());
        return true;
    }
    return false;
}

} // namespace lirra::phonology
