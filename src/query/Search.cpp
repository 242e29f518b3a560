#include "query/Search.h"

#include "store/SiteRegister.h"
#include "store/SqlRows.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace lirra::query {

namespace {

struct FieldInfo {
    SearchField field;
    const char* name;         // as the command line spells it
    const char* wordColumn;   // column of the word table; nullptr for advanced fields
    const char* syColumn;     // column of the syllable table
    bool wordIndexed;         // the word table has an index on the column
    bool syIndexed;           // the syllable table has one
};

constexpr std::array<FieldInfo, 9> kFields = {{
    {SearchField::ID, "ID", "ID", "ID", true, true},
    {SearchField::Phrase, "Phrase", "Phrase", "phrase", true, false},
    {SearchField::Notes, "Notes", "Notes", "Notes", false, false},
    {SearchField::PH, "PH", "PH", "ph", true, true},
    {SearchField::BeiZhu, "BeiZhu", "BeiZhu", "beizhu", false, false},
    {SearchField::Ini, "Ini", nullptr, "ini", false, true},
    {SearchField::Fn, "Fn", nullptr, "fn", false, true},
    {SearchField::Pt, "Pt", nullptr, "pt", false, true},
    {SearchField::Syllable, "Syllable", nullptr, "syllable", false, true},
}};

const FieldInfo& info(SearchField f)
{
    return kFields[static_cast<size_t>(f)];
}

// The WHERE text and its bound values for one site's statement.
//
// Two or more exact conditions on indexed columns (声母 tsʰ and 声调 214)
// are met by intersecting the row numbers each index gives, read from the
// indexes alone; only the rows in all of them are then read from the table.
// Using one index and testing the other condition row by row reads a table
// page for every row of the first (every tsʰ syllable), most of which fail
// the second.
class Where {
public:
    Where(const QList<SearchCondition>& conditions, bool advanced)
    {
        for (const SearchCondition& c : conditions) {
            if (c.value.isEmpty())
                continue;
            const FieldInfo& f = info(c.field);
            const QString col = QLatin1String(advanced ? f.syColumn : f.wordColumn);
            Part p;
            if (c.mode == MatchMode::Fuzzy) {
                // instr, not LIKE: LIKE folds ASCII case (IPA B is not b) and reads % and _ as wildcards.
                p.text = QStringLiteral("instr(%1, ?) > 0").arg(col);
                p.values << c.value;
            } else if (c.field == SearchField::Pt || c.field == SearchField::Syllable) {
                // A syllable before another keeps its separating blank.
                p.text = QStringLiteral("%1 IN (?, ?, ?)").arg(col);
                p.values << c.value << c.value + QLatin1Char(' ') << c.value + QChar(0x3000);
                p.indexed = f.syIndexed;
            } else {
                // ID is bound as typed: the column's integer affinity converts "12".
                p.text = QStringLiteral("%1 = ?").arg(col);
                p.values << c.value;
                p.indexed = advanced ? f.syIndexed : f.wordIndexed;
            }
            (p.indexed ? indexed_ : rest_).append(p);
        }
        if (indexed_.size() < 2) {
            rest_ = indexed_ + rest_;
            indexed_.clear();
        }
        for (const Part& p : indexed_ + rest_)
            values_ += p.values;
    }

    bool isEmpty() const { return indexed_.isEmpty() && rest_.isEmpty(); }
    // The conditions on `table` (a quoted name), in the order of values().
    QString text(const QString& table) const
    {
        QStringList parts;
        if (!indexed_.isEmpty()) {
            QStringList sets;
            for (const Part& p : indexed_)
                sets << QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(table, p.text);
            parts << QStringLiteral("rowid IN (%1)").arg(sets.join(QStringLiteral(" INTERSECT ")));
        }
        for (const Part& p : rest_)
            parts << p.text;
        return parts.join(QStringLiteral(" AND "));
    }
    const QVariantList& values() const { return values_; }

private:
    struct Part {
        QString text;
        QVariantList values;
        bool indexed = false;
    };
    QList<Part> indexed_, rest_;
    QVariantList values_;
};

// How SQLite orders the ID column: NULL, then numbers, then text.
struct IdKey {
    int kind = 0;
    double number = 0;
    QString text;

    explicit IdKey(const QVariant& v)
    {
        if (v.isNull())
            return;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            kind = 1;
            number = v.toDouble();
            break;
        default:
            kind = 2;
            text = v.toString();
        }
    }
    bool operator<(const IdKey& o) const
    {
        if (kind != o.kind)
            return kind < o.kind;
        if (kind == 1)
            return number < o.number;
        return text < o.text;
    }
};

bool sameRow(const SearchRow& a, const SearchRow& b)
{
    return a.id == b.id && a.id.isNull() == b.id.isNull() && a.phrase == b.phrase && a.notes == b.notes && a.ph == b.ph
        && a.beizhu == b.beizhu && a.ini == b.ini && a.fn == b.fn && a.pt == b.pt && a.syllable == b.syllable;
}

QString rowKey(const SearchRow& r)
{
    const QChar sep(0x1F);
    return QString::number(r.id.isNull() ? 0 : r.id.typeId()) + sep + r.id.toString() + sep + r.phrase + sep + r.notes
        + sep + r.ph + sep + r.beizhu + sep + r.ini + sep + r.fn + sep + r.pt + sep + r.syllable;
}

// Drops a site's rows that repeat an earlier row of the same site. The rows
// come in ID order, so a repeat lies within the run of rows sharing its ID:
// a short run is compared row by row, a long one (many rows without an ID)
// through a set of keys.
class SiteDedup {
public:
    explicit SiteDedup(QList<SearchRow>& rows) : rows_(rows), runStart_(rows.size()) {}

    // True when `r` (not yet appended) repeats a row of the current site.
    bool repeats(const SearchRow& r)
    {
        if (runStart_ == rows_.size() || !(rows_[runStart_].id == r.id && rows_[runStart_].id.isNull() == r.id.isNull())) {
            runStart_ = rows_.size();
            keys_.clear();
            return false;
        }
        constexpr qsizetype kShortRun = 32;
        if (rows_.size() - runStart_ <= kShortRun) {
            for (qsizetype i = runStart_; i < rows_.size(); ++i)
                if (sameRow(rows_[i], r))
                    return true;
            return false;
        }
        if (keys_.isEmpty())
            for (qsizetype i = runStart_; i < rows_.size(); ++i)
                keys_.insert(rowKey(rows_[i]));
        const QString key = rowKey(r);
        if (keys_.contains(key))
            return true;
        keys_.insert(key);
        return false;
    }

private:
    QList<SearchRow>& rows_;
    qsizetype runStart_;
    QSet<QString> keys_;
};

} // namespace

bool isSearchNotice(const std::string& message)
{
    for (const QString* m : {&kMsgChooseSite, &kMsgNotSegmented, &kMsgNoSegmentedSite, &kMsgNoCondition})
        if (message == m->toStdString())
            return true;
    return false;
}

QString fieldName(SearchField field)
{
    return QLatin1String(info(field).name);
}

std::optional<SearchField> fieldFromName(const QString& name)
{
    for (const FieldInfo& f : kFields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.field;
    return std::nullopt;
}

bool isAdvancedField(SearchField field)
{
    return info(field).wordColumn == nullptr;
}

Result<SearchResult> search(store::TDataModuleAllUse& data, const SearchRequest& request)
{
    SearchResult result;
    result.advanced = request.advanced
        || std::any_of(request.conditions.begin(), request.conditions.end(),
                       [](const SearchCondition& c) { return !c.value.isEmpty() && isAdvancedField(c.field); });

    QStringList sites;
    if (request.singleSite) {
        if (request.sites.isEmpty() || request.sites.first().isEmpty())
            return fail(kMsgChooseSite.toStdString());
        sites = request.sites.mid(0, 1);
    } else if (!request.sites.isEmpty()) {
        sites = request.sites;
    } else {
        auto all = store::SiteRegister(data).names(store::SiteOrder::Table);
        if (!all)
            return fail(all.error());
        sites = *all;
    }

    const Where where(request.conditions, result.advanced);
    if (where.isEmpty())
        return fail(kMsgNoCondition.toStdString());

    if (result.advanced) {
        QSet<QString> tables;
        for (const QString& t : data.tableNames())
            tables.insert(t.toLower());
        QStringList segmented;
        for (const QString& s : sites)
            if (tables.contains((QStringLiteral("sy") + s).toLower()))
                segmented << s;
        if (request.singleSite && segmented.isEmpty())
            return fail(kMsgNotSegmented.toStdString());
        if (segmented.isEmpty())
            return fail(kMsgNoSegmentedSite.toStdString());
        sites = segmented;
    }
    result.sitesSearched = sites;

    // One statement per site; the read transaction shows every site as of one moment.
    // "+ID": the rows are few or every row is read, and sorting the hits beats
    // walking the ID index with a table look-up per row.
    store::Transaction readAll(data.database(), store::Transaction::Kind::Read);
    if (!readAll.started())
        return fail(readAll.error().toStdString());
    const bool dedup = sites.size() > 1;
    store::SqlRows rows(data.database());
    for (const QString& site : sites) {
        const QString table = store::quoteIdent(result.advanced ? QStringLiteral("sy") + site : site);
        const QString sql = result.advanced
            ? QStringLiteral("SELECT ID, phrase, Notes, ph, beizhu, ini, fn, pt, syllable FROM %1 WHERE %2 "
                             "ORDER BY +ID, syRecNo")
                  .arg(table, where.text(table))
            : QStringLiteral("SELECT ID, Phrase, Notes, PH, BeiZhu FROM %1 WHERE %2 ORDER BY +ID, rowid")
                  .arg(table, where.text(table));
        if (auto r = rows.run(sql, where.values()); !r)
            return fail(r.error());
        SiteDedup dedupSite(result.rows);
        while (rows.next()) {
            SearchRow r;
            r.id = rows.value(0);
            r.phrase = rows.text(1);
            r.notes = rows.text(2);
            r.ph = rows.text(3);
            r.beizhu = rows.text(4);
            if (result.advanced) {
                r.ini = rows.text(5);
                r.fn = rows.text(6);
                r.pt = rows.text(7);
                r.syllable = rows.text(8);
            }
            r.site = site;
            if (dedup && dedupSite.repeats(r))
                continue;
            result.rows.append(std::move(r));
        }
        if (!rows.lastError().isEmpty())
            return fail(rows.lastError().toStdString());
    }
    readAll.rollback();

    // Each site's rows are in ID order already: a stable sort by ID keeps the
    // list order of the sites and the table order within one.
    if (sites.size() > 1) {
        std::vector<std::pair<IdKey, int>> keys;
        keys.reserve(size_t(result.rows.size()));
        for (int i = 0; i < result.rows.size(); ++i)
            keys.emplace_back(IdKey(result.rows[i].id), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<SearchRow> sorted;
        sorted.reserve(result.rows.size());
        for (const auto& k : keys)
            sorted.append(std::move(result.rows[k.second]));
        result.rows = std::move(sorted);
    }
    return result;
}

} // namespace lirra::query
