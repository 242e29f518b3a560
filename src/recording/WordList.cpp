/*
 * Reads and edits one site's word table through store::TDataModuleAllUse, always addressing rows
 * by rowid. Entries are selected with the fixed column list kEntryColumns, and readEntry reads
 * them back by position. Column names reach SQL only from fixed strings, an allow-list or
 * fieldColumn; values are bound. fillMiddleChinese reads every match first and then writes inside
 * one transaction. deleteEntry also clears the "sy"+site syllable rows. backupWordList streams the
 * whole table to an XlsxWriter.
 */
#include "recording/WordList.h"

#include "refdata/RhymeGroups.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "workbook/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>


#include <unordered_map>

namespace lirra::recording {

namespace {

Error sqlFail(const std::string& e) { return fail(e); }

// readEntry reads by position, so this order must match its indices: rowid at 0 through IsRec at
// 9, then the six Mid columns at 10–15.
const QString kEntryColumns = QStringLiteral(
    "rowid, ID, RecNo, Phrase, Notes, PH, BeiZhu, zx, IsConfirm, IsRec, MidIni, MidYun, MidDiao, MidShe, MidKaiHe, MidDeng");

Entry readEntry(const QSqlQuery& q)
{
    Entry e;
    e.rowid = q.value(0).toLongLong();
    e.id = q.value(1).toLongLong();
    e.recNo = q.value(2).toLongLong();
    e.phrase = q.value(3).toString();
    e.notes = q.value(4).toString();
    e.ph = q.value(5).toString();
    e.beizhu = q.value(6).toString();
    e.zx = q.value(7).toString();
    e.isConfirm = q.value(8).toInt() != 0;
    e.isRec = q.value(9).toInt() != 0;
    // Indices 10 to 15 fill `mid` in kMidColumns order.
    for (int i = 0; i < 6; ++i)
        e.mid[static_cast<size_t>(i)] = q.value(10 + i).toString();
    return e;
}

} // namespace

bool isFilterableColumn(const QString& column)
{
    static const QStringList columns = {QStringLiteral("ID"),      QStringLiteral("Phrase"), QStringLiteral("Notes"),
                                        QStringLiteral("PH"),      QStringLiteral("IsConfirm"), QStringLiteral("MidIni"),
                                        QStringLiteral("MidYun"),  QStringLiteral("MidDiao"), QStringLiteral("MidShe"),
                                        QStringLiteral("MidKaiHe"), QStringLiteral("MidDeng")};
    // Only these names may be spliced into a filter query as identifiers; any other name is
    // refused before SQL is built.
    return columns.contains(column);
}

Result<QStringList> distinctColumnValues(store::TDataModuleAllUse& db, const QString& site, const QString& column, int limit)
{
    if (!isFilterableColumn(column))
        return fail("该列不能筛选");
    // CAST and IFNULL turn numbers into text and NULL into an empty string, so each value offered
    // compares equal under loadEntries' column filter. The limit is bound.
    auto q = db.query(QStringLiteral("SELECT DISTINCT IFNULL(CAST(%1 AS TEXT), '') FROM %2 WHERE ID > 0 ORDER BY 1 LIMIT ?")
                          .arg(store::quoteIdent(column), store::quoteIdent(site)),
                      {limit});
    if (!q)
        return sqlFail(q.error());
    QStringList values;
    while (q->next())
        values << q->value(0).toString();
    return values;
}

Result<QList<Entry>> loadEntries(store::TDataModuleAllUse& db, const QString& site, const ListOptions& options)
{
    QString where = QStringLiteral("ID > 0");
    QVariantList values;
    // The list filters are fixed SQL fragments; only the column filter's value is bound.
    if (options.filter == ListFilter::NeedConfirm)
        where += QStringLiteral(" AND IsConfirm = 1");
    else if (options.filter == ListFilter::NotRecorded)
        where += QStringLiteral(" AND IsRec = 0");
    if (!options.columnFilter.isEmpty()) {
        if (!isFilterableColumn(options.columnFilter))
            return fail("该列不能筛选");
        where += QStringLiteral(" AND IFNULL(CAST(%1 AS TEXT), '') = ?").arg(store::quoteIdent(options.columnFilter));
        // A null string would bind as NULL, which equals nothing.
        values << (options.columnFilterValue.isEmpty() ? QStringLiteral("") : options.columnFilterValue);
    }
    // rowid breaks ties, so entries sharing a RecNo (or YXNum) keep a stable order.
    const QString order = options.representativeFirst ? QStringLiteral("YXNum, RecNo, rowid")
                                                      : QStringLiteral("RecNo, rowid");
    auto q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                          .arg(kEntryColumns, store::quoteIdent(site), where, order),
                      values);
    if (!q)
        return sqlFail(q.error());
    QList<Entry> rows;
    while (q->next())
        rows.append(readEntry(*q));
    return rows;
}

Result<Entry> loadEntry(store::TDataModuleAllUse& db, const QString& site, qint64 rowid)
{
    auto q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(kEntryColumns, store::quoteIdent(site)),
                      {rowid});
    if (!q)
        return sqlFail(q.error());
    if (!q->next())
        return fail("词条不存在");
    return readEntry(*q);
}

QString fieldColumn(Field f)
{
    switch (f) {
    case Field::Notes: return QStringLiteral("Notes");
    case Field::PH: return QStringLiteral("PH");
    case Field::BeiZhu: return QStringLiteral("BeiZhu");
    case Field::Zx: return QStringLiteral("zx");
    case Field::IsConfirm: return QStringLiteral("IsConfirm");
    case Field::MidIni: return QStringLiteral("MidIni");
    case Field::MidYun: return QStringLiteral("MidYun");
    case Field::MidDiao: return QStringLiteral("MidDiao");
    case Field::MidShe: return QStringLiteral("MidShe");
    case Field::MidKaiHe: return QStringLiteral("MidKaiHe");
    case Field::MidDeng: return QStringLiteral("MidDeng");
    }
    return {};
}

Result<void> setField(store::TDataModuleAllUse& db, const QString& site, qint64 rowid, Field f, const QVariant& value)
{
    // The column comes from fieldColumn's fixed names, never from caller text.
    return db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(store::quoteIdent(site), fieldColumn(f)),
                   {value, rowid});
}

QStringList searchKindNames()
{
    return {QStringLiteral("词项"), QStringLiteral("序号"), QStringLiteral("读音"), QStringLiteral("备注"),
            QStringLiteral("义项")};
}

Result<QList<qint64>> searchEntries(store::TDataModuleAllUse& db, const QString& site, SearchKind kind,
                                    const QString& key)
{
    // The array is indexed by SearchKind, so it follows the enum order: Phrase, Id, Transcription,
    // Remark, Gloss.
    static const char* const columns[] = {"Phrase", "ID", "PH", "BeiZhu", "Notes"};
    const QString column = QLatin1String(columns[static_cast<int>(kind)]);
    // The key is plain text: its own % and _ are escaped so they match themselves.
    QString escaped = key;
    // Backslash is escaped first so the escapes added next are not doubled. For example, 50%_a
    // becomes 50\%\_a.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // The SQL wraps the key in % and casts the column to text, so the key "12" also matches ID
    // 112.
    auto q = db.query(QStringLiteral("SELECT ID FROM %1 WHERE CAST(%2 AS TEXT) LIKE '%' || ? || '%' ESCAPE '\\' "
                                     "ORDER BY rowid")
                          .arg(store::quoteIdent(site), column),
                      {escaped});
    if (!q)
        return sqlFail(q.error());
    QList<qint64> ids;
    while (q->next())
        ids.append(q->value(0).toLongLong());
    return ids;
}

Result<int> fillMiddleChinese(store::TDataModuleAllUse& db, const QString& site,
                              const std::function<void(int)>& progress)
{
    const QString t = store::quoteIdent(site);
    // Matches are keyed by rowid, so the write cannot land on another entry
    // whatever order the rows come back in.
    auto q = db.query(QStringLiteral("SELECT rowid, Phrase FROM %1 ORDER BY rowid").arg(t));
    if (!q)
        return sqlFail(q.error());
    std::vector<std::pair<qint64, refdata::MidValues>> matches;
    // Lookups are cached per distinct item, misses (nullopt) included, so a repeated item is
    // looked up once.
    std::unordered_map<QString, std::optional<refdata::MidValues>> seen;
    int rows = 0;
    while (q->next()) {
        ++rows;
        const QString phrase = q->value(1).toString();
        auto it = seen.find(phrase);
        if (it == seen.end())
            it = seen.emplace(phrase, refdata::MiddleChineseFillValues(phrase)).first;
        if (it->second)
            matches.emplace_back(q->value(0).toLongLong(), *it->second);
    }
    // All reads finish before the transaction starts; the blanking and every row update are then
    // committed together.
    store::Transaction tx(db.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    QStringList blanks;
    for (const char* c : kMidColumns)
        blanks << QStringLiteral("%1 = ' '").arg(QLatin1String(c));
    // Every row except ID -1 first gets single spaces, so an entry without a match ends up blank
    // rather than keeping old values.
    if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID <> -1").arg(t, blanks.join(QStringLiteral(", "))));
        !r)
        return sqlFail(r.error());
    const QString set = QStringLiteral("UPDATE %1 SET MidIni = ?, MidYun = ?, MidDiao = ?, MidShe = ?, MidKaiHe = ?, "
                                       "MidDeng = ? WHERE rowid = ?")
                            .arg(t);
    int done = 0;
    for (const auto& [rowid, v] : matches) {
        if (auto r = db.exec(set, {v.midIni, v.midYun, v.midDiao, v.midShe, v.midKaiHe, v.midDeng, rowid}); !r)
            return sqlFail(r.error());
        // Progress is reported every 64 updates. With 640 matches, done = 64 reports 10.
        if (progress && ++done % 64 == 0)
            progress(static_cast<int>(std::nearbyint(100.0 * done / static_cast<double>(matches.size()))));
    }
    // A commit failure without text still yields a non-empty error.
    if (auto r = tx.commit(); !r)
        return r.error().empty() ? fail("commit") : fail(r.error());
    if (progress)
        progress(100);
    (void)rows;
    // The answer counts matched rows, not distinct items.
    return static_cast<int>(matches.size());
}

Result<void> deleteEntry(store::TDataModuleAllUse& db, const QString& site, qint64 rowid)
{
    // The ID is read before the row is deleted because the syllable rows are found by it; an
    // invalid value skips that delete.
    auto id = db.scalar(QStringLiteral("SELECT ID FROM %1 WHERE rowid = ?").arg(store::quoteIdent(site)), {rowid});
    if (!id)
        return sqlFail(id.error());
    store::Transaction tx(db.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(store::quoteIdent(site)), {rowid}); !r)
        return r;
    // An empty name is taken to mean the site has no syllable table.
    const QString sy = db.storedTableName(QStringLiteral("sy") + site);
    if (!sy.isEmpty() && id->isValid()) {
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(store::quoteIdent(sy)), {*id}); !r)
            return r;
    }
    return tx.commit();
}

Result<QString> backupWordList(store::TDataModuleAllUse& db, const QString& site, const QString& folder)
{
    const QString target = QDir(folder).filePath(site + QStringLiteral(".xlsx"));
    // SELECT * exports every column, including those outside kEntryColumns; the header row comes
    // from the record's field names.
    auto q = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteIdent(site)));
    if (!q)
        return sqlFail(q.error());
    const QSqlRecord rec = q->record();
    QStringList header;
    for (int c = 0; c < rec.count(); ++c)
        header << rec.fieldName(c);
    auto book = workbook::XlsxWriter::create(target, site, header);
    if (!book)
        return fail(book.error());
    // One cell buffer is reused for all rows; each row overwrites every slot.
    QList<workbook::XlsxCell> cells(rec.count());
    while (q->next()) {
        for (int c = 0; c < rec.count(); ++c) {
            const QVariant v = q->value(c);
            // NULL becomes an empty cell, integers and doubles become numbers, and anything else
            // becomes text.
            if (v.isNull())
                cells[c] = std::monostate{};
            else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                cells[c] = v.toLongLong();
            else if (v.typeId() == QMetaType::Double)
                cells[c] = v.toDouble();
            else
                cells[c] = v.toString();
        }
        if (auto r = book->addRow(cells); !r)
            return fail(r.error());
    }
    return book->finish();
}

} // namespace lirra::recording
