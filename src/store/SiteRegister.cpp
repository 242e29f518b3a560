/*
 * Reads and writes the site register, table yuyandian, and holds the helpers that tell registered
 * sites apart from the database's own tables. Every lookup binds the name as a parameter and
 * compares it with NOCASE, so "ABC" and "abc" reach the same row, and the UNIQUE NOCASE name
 * column keeps at most one such row. resolve() builds on registeredName() and isSystemTableName()
 * to vet a name before any site table is touched. add() and remove() call SiteMapPoints so a site
 * number does not keep a map point from an earlier site.
 */
#include "store/SiteRegister.h"

#include "store/SiteMapPoints.h"
#include "store/SqlText.h"

namespace lirra::store {

namespace {

// The register's table name, as checked by isFirstRelease().
const QString kRegister = QStringLiteral("yuyandian");

} // namespace

const QStringList& registryColumns()
{
    // ID is a plain INTEGER, not a rowid alias, so site numbers come from nextSiteId() rather than
    // the engine. The NOCASE UNIQUE name column refuses a second site whose name differs only in
    // case.
    static const QStringList cols = {
        QStringLiteral("ID INTEGER"),
        QStringLiteral("YYDName TEXT COLLATE NOCASE UNIQUE"),
        QStringLiteral("FYRName TEXT"),
        QStringLiteral("Birthday TEXT"),
        QStringLiteral("Job TEXT"),
        QStringLiteral("Education TEXT"),
        QStringLiteral("UseLanguage TEXT"),
        QStringLiteral("Notes TEXT"),
        QStringLiteral("sex TEXT"),
        QStringLiteral("Tel TEXT"),
        QStringLiteral("BoolNonePt INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("FYRAddress TEXT"),
        QStringLiteral("YXNum INTEGER"),
        QStringLiteral("GISAreaID TEXT"),
        QStringLiteral("GISProvince TEXT"),
        QStringLiteral("GISCity TEXT"),
        QStringLiteral("GISCountry TEXT"),
        QStringLiteral("GISTown TEXT"),
        QStringLiteral("GISVillage TEXT"),
    };
    return cols;
}

const QStringList& systemTableNames()
{
    static const QStringList names = {
        QStringLiteral("yuyandian"),   QStringLiteral("errlog"),      QStringLiteral("GIS_Table"),
        QStringLiteral("YinXiZi"),     QStringLiteral("FangYanDCZB"), QStringLiteral("CiHuiBiao"),
        QStringLiteral("CurIniTb"),    QStringLiteral("CurFnTb"),     QStringLiteral("RenameJournal"),
        QStringLiteral("UndoJournal"), QStringLiteral("UndoRows"),
        QStringLiteral("SiteMapPoint"),
    };
    return names;
}

bool isSystemTableName(const QString& name)
{
    // Case is ignored both for the prefix and for the list: "ERRLOG" and "SQLITE_sequence" both
    // count as system names.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return true;
    for (const QString& t : systemTableNames())
        if (name.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString unknownSiteMessage(const QString& site)
{
    return QStringLiteral("找不到语言点“%1”。").arg(site);
}

Result<QStringList> SiteRegister::names(SiteOrder order)
{
    // Table order follows rowid. Name order sorts by the column's NOCASE collation, so "b" and "B"
    // sort together.
    auto q = data_.query(order == SiteOrder::Name ? QStringLiteral("SELECT YYDName FROM yuyandian ORDER BY YYDName")
                                                  : QStringLiteral("SELECT YYDName FROM yuyandian ORDER BY rowid"));
    if (!q)
        return fail(q.error());
    QStringList names;
    while (q->next())
        names << q->value(0).toString();
    return names;
}

Result<std::optional<QString>> SiteRegister::registeredName(const QString& site)
{
    auto r = data_.scalar(QStringLiteral("SELECT YYDName FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site});
    if (!r)
        return fail(r.error());
    // When no row matched, scalar() hands back an invalid QVariant, and that becomes an empty
    // optional here.
    if (!r->isValid())
        return std::optional<QString>();
    return std::optional<QString>(r->toString());
}

Result<QString> SiteRegister::resolve(const QString& site)
{
    auto name = registeredName(site);
    if (!name)
        return fail(name.error());
    if (!*name || isSystemTableName(**name))
        return fail(unknownSiteMessage(site).toStdString());
    // A row naming another site's syllable table ("sy" + site) can only come
    // from a damaged register: the name rules never let both exist.
    const QString registered = **name;
    // Example: the user gives "SyAbc", which is registered as "syAbc", and "abc" is registered
    // too; the lookup of "Abc" finds it, so the name is refused. A bare "sy" is too short to name
    // another site's table.
    if (registered.startsWith(QLatin1String("sy"), Qt::CaseInsensitive) && registered.size() > 2) {
        auto twin = registeredName(registered.mid(2));
        if (!twin)
            return fail(twin.error());
        if (*twin)
            return fail(unknownSiteMessage(site).toStdString());
    }
    return registered;
}

Result<int> SiteRegister::siteId(const QString& site)
{
    auto r = data_.scalar(QStringLiteral("SELECT ID FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site});
    if (!r)
        return fail(r.error());
    // When no row matches, the QVariant is invalid and toInt() turns it into 0.
    return r->toInt();
}

Result<int> SiteRegister::nextSiteId()
{
    auto r = data_.scalar(QStringLiteral("SELECT max(ID) FROM yuyandian"));
    if (!r)
        return fail(r.error());
    // max() over an empty table still gives one row holding NULL, which is why isNull() is tested.
    // With IDs 3 and 7 the result is 8.
    if (!r->isValid() || r->isNull())
        return 1;
    return r->toInt() + 1;
}

bool SiteRegister::isFirstRelease() const
{
    return data_.fieldPresent(kRegister, QStringLiteral("YYD"));
}

Result<void> SiteRegister::add(int id, const QString& name, const RegisterFields& fields)
{
    QStringList columns = {QStringLiteral("ID"), QStringLiteral("YYDName")};
    QVariantList values = {id, name};
    for (const auto& [column, value] : fields) {
        // ID and YYDName are fixed names. Caller-supplied columns are quoted, so each one stays an
        // identifier whatever it contains.
        columns << quoteIdent(column);
        values << value;
    }
    QStringList marks;
    // One placeholder per value: two extra fields give "?, ?, ?, ?".
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    // A number freed by a deleted site starts without its map point.
    if (auto r = SiteMapPoints(data_).forget(id); !r)
        return r;
    return data_.exec(QStringLiteral("INSERT INTO yuyandian (%1) VALUES (%2)")
                          .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      values);
}

Result<std::optional<QSqlRecord>> SiteRegister::row(const QString& site)
{
    auto q = data_.query(QStringLiteral("SELECT * FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site});
    if (!q)
        return fail(q.error());
    if (!q->next())
        return std::optional<QSqlRecord>();
    return std::optional<QSqlRecord>(q->record());
}

Result<void> SiteRegister::update(const QString& site, const RegisterFields& fields)
{
    QStringList sets;
    QVariantList values;
    // The site is appended after the field values because its placeholder comes last, in the WHERE
    // clause.
    for (const auto& [column, value] : fields) {
        sets << quoteIdent(column) + QStringLiteral(" = ?");
        values << value;
    }
    values << site;
    return data_.exec(
        QStringLiteral("UPDATE yuyandian SET %1 WHERE YYDName = ? COLLATE NOCASE").arg(sets.join(QStringLiteral(", "))),
        values);
}

Result<bool> SiteRegister::remove(const QString& site)
{
    auto present = data_.scalar(QStringLiteral("SELECT count(*) FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site});
    if (!present)
        return fail(present.error());
    // An absent site is answered with false rather than a failure, and no map point is touched.
    if (present->toInt() == 0)
        return false;
    auto ids = data_.query(QStringLiteral("SELECT ID FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site});
    if (!ids)
        return fail(ids.error());
    QList<int> numbers;
    while (ids->next())
        numbers << ids->value(0).toInt();
    // Map points are dropped before the row, each by the number the row held. A failure here
    // returns before the DELETE, so the row stays in place.
    for (int id : numbers)
        if (auto r = SiteMapPoints(data_).forget(id); !r)
            return fail(r.error());
    if (auto r = data_.exec(QStringLiteral("DELETE FROM yuyandian WHERE YYDName = ? COLLATE NOCASE"), {site}); !r)
        return fail(r.error());
    return true;
}

Result<void> SiteRegister::rename(const QString& from, const QString& to)
{
    // The name column is UNIQUE NOCASE, so the engine refuses a target that matches another site's
    // name in any case. Changing only the case of the same site's name passes.
    return data_.exec(QStringLiteral("UPDATE yuyandian SET YYDName = ? WHERE YYDName = ? COLLATE NOCASE"), {to, from});
}

Result<QSqlQuery> SiteRegister::allRows()
{
    // The query is forward-only, as prepareAndRun() makes every query, so callers read it once
    // from start to end.
    return data_.query(QStringLiteral("SELECT * FROM yuyandian ORDER BY rowid"));
}

} // namespace lirra::store
