/*
 * Keeps a search's rows for a read-only Qt table. all_ holds every row in the current sort order,
 * and shown_ holds the indexes into all_ that pass the one-column filter, so view row n is
 * all_[shown_[n]]. setRows resets both and drops the filter. setColumnFilter and sort both rebuild
 * shown_ through refilter: the first does it inside a model reset, the second between layout
 * signals. text turns every column into a string, and display, filtering, distinct values and
 * sorting all use it.
 */
#include "query/windows/SearchResultModel.h"

#include <algorithm>

namespace lirra::query {

namespace {

// Indexed by the Column enum, so its order must match that enum and it must hold exactly
// ColumnCount titles.
const char16_t* const kTitles[SearchResultModel::ColumnCount] = {
    u"id", u"字项", u"义项", u"读音", u"备注", u"地区", u"声母", u"韵母", u"声调", u"音节"};

} // namespace

void SearchResultModel::setRows(QList<SearchRow> rows)
{
    beginResetModel();
    all_ = std::move(rows);
    // A new result starts unfiltered and shows every row in its given order; for example, three
    // rows give shown_ = 0, 1, 2.
    filterColumn_ = -1;
    filterValue_.clear();
    shown_.clear();
    for (int i = 0; i < all_.size(); ++i)
        shown_ << i;
    endResetModel();
}

QString SearchResultModel::text(const SearchRow& r, int column)
{
    // Static so the sort comparator can call it without a model. The id goes through
    // QVariant::toString, and an unknown column gives an empty string.
    switch (column) {
    case ColId: return r.id.toString();
    case ColPhrase: return r.phrase;
    case ColNotes: return r.notes;
    case ColPh: return r.ph;
    case ColBeizhu: return r.beizhu;
    case ColSite: return r.site;
    case ColIni: return r.ini;
    case ColFn: return r.fn;
    case ColPt: return r.pt;
    case ColSyllable: return r.syllable;
    default: return {};
    }
}

QStringList SearchResultModel::distinctValues(int column) const
{
    QStringList values;
    for (const SearchRow& r : all_)
        values << text(r, column);
    // Duplicates go before the plain QString sort, which is not locale-aware, so an empty value
    // sorts first.
    values.removeDuplicates();
    std::sort(values.begin(), values.end());
    return values;
}

void SearchResultModel::setColumnFilter(int column, const QString& value)
{
    beginResetModel();
    filterColumn_ = column;
    // A negative column also empties the value, so filterValue() is empty whenever no filter is
    // on.
    filterValue_ = column < 0 ? QString() : value;
    refilter();
    endResetModel();
}

void SearchResultModel::refilter()
{
    shown_.clear();
    // Kept rows stay in all_ order, so after a sort the filtered view is sorted too.
    for (int i = 0; i < all_.size(); ++i)
        if (filterColumn_ < 0 || text(all_[i], filterColumn_) == filterValue_)
            shown_ << i;
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const SearchRow& r = row(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == ColId ? r.id : QVariant(text(r, index.column()));
    return {};
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf16(kTitles[section]);
    return QAbstractTableModel::headerData(section, o, role);
}

void SearchResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // When both ids convert to double, they compare as numbers, so 9 < 10, where the text
    // comparison would put "10" before "9". Otherwise, and for every other column, the text is
    // compared.
    auto less = [column](const SearchRow& a, const SearchRow& b) {
        if (column == ColId) {
            bool okA = false, okB = false;
            const double x = a.id.toDouble(&okA), y = b.id.toDouble(&okB);
            if (okA && okB)
                return x < y;
        }
        return text(a, column) < text(b, column);
    };
    // stable_sort keeps rows with equal keys in their earlier order. Descending swaps the
    // arguments rather than negating the result, so equal rows still keep that order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(all_.begin(), all_.end(), less);
    else
        std::stable_sort(all_.begin(), all_.end(), [&](const SearchRow& a, const SearchRow& b) { return less(b, a); });
    // all_ was reordered, so the indexes in shown_ are stale and are rebuilt before layoutChanged.
    // No persistent index is remapped, so a view keeps its row number, not its row.
    refilter();
    emit layoutChanged();
}

} // namespace lirra::query
