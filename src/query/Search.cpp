#include "query/Search.h"

#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>

namespace lirra::query {

namespace {

struct FieldInfo {
    SearchField field;
    const char* name;         // as the command line spells it
    const char* wordColumn;   // column of the word table; nullptr for advanced fields
    const char* syColumn;     // column of the syllable table
};

constexpr std::array<FieldInfo, 9> kFields = {{
    {SearchField::ID, "ID", "ID", "ID"},
    {SearchField::Phrase, "Phrase", "Phrase", "phrase"},
    {SearchField::Notes, "Notes", "Notes", "Notes"},
    {SearchField::PH, "PH", "PH", "ph"},
    {SearchField::BeiZhu, "BeiZhu", "BeiZhu", "beizhu"},
    {SearchField::Ini, "Ini", nullptr, "ini"},
    {SearchField::Fn, "Fn", nullptr, "fn"},
    {SearchField::Pt, "Pt", nullptr, "pt"},
    {SearchField::Syllable, "Syllable", nullptr, "syllable"},
}};

const FieldInfo& info(SearchField f)
{
    return kFields[static_cast<size_t>(f)];
}

// The WHERE text and its bound values for one site's statement; the same for every site.
struct Where {
    QString text;
    QVariantList values;
};

Where buildWhere(const QList<SearchCondition>& conditions, bool advanced)
{
    QStringList parts;
    Where w;
    for (const SearchCondition& c : conditions) {
        if (c.value.isEmpty())
            continue;
        const QString col = QLatin1String(advanced ? info(c.field).syColumn : info(c.field).wordColumn);
        if (c.mode == MatchMode::Fuzzy) {
            // instr, not LIKE: LIKE folds ASCII case (IPA B is not b) and reads % and _ as wildcards.
            parts << QStringLiteral("instr(%1, ?) > 0").arg(col);
            w.values << c.value;
        } else if (c.field == SearchField::Pt || c.field == SearchField::Syllable) {
            // A syllable before another keeps its separating blank.
            parts << QStringLiteral("%1 IN (?, ?, ?)").arg(col);
            w.values << c.value << c.value + QLatin1Char(' ') << c.value + QChar(0x3000);
        } else {
            // ID is bound as typed: the column's integer affinity converts "12".
            parts << QStringLiteral("%1 = ?").arg(col);
            w.values << c.value;
        }
    }
    w.text = parts.join(QStringLiteral(" AND "));
    return w;
}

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

// Readers of nullable text columns: NULL shows as "".
QString text(const QSqlQuery& q, int i)
{
    return q.value(i).toString();
}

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

    const Where where = buildWhere(request.conditions, result.advanced);
    if (where.text.isEmpty())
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
    for (const QString& site : sites) {
        const QString sql = result.advanced
            ? QStringLiteral("SELECT ID, phrase, Notes, ph, beizhu, ini, fn, pt, syllable FROM %1 WHERE %2 "
                             "ORDER BY +ID, syRecNo")
                  .arg(store::quoteIdent(QStringLiteral("sy") + site), where.text)
            : QStringLiteral("SELECT ID, Phrase, Notes, PH, BeiZhu FROM %1 WHERE %2 ORDER BY +ID, rowid")
                  .arg(store::quoteIdent(site), where.text);
        auto q = data.query(sql, where.values);
        if (!q)
            return fail(q.error());
        SiteDedup dedupSite(result.rows);
        while (q->next()) {
            SearchRow r;
            r.id = q->value(0);
            r.phrase = text(*q, 1);
            r.notes = text(*q, 2);
            r.ph = text(*q, 3);
            r.beizhu = text(*q, 4);
            if (result.advanced) {
                r.ini = text(*q, 5);
                r.fn = text(*q, 6);
                r.pt = text(*q, 7);
                r.syllable = text(*q, 8);
            }
            r.site = site;
            if (dedup && dedupSite.repeats(r))
                continue;
            result.rows.append(std::move(r));
        }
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
