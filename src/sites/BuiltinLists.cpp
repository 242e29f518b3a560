/*
 * Writes the two compiled-in survey lists into the database and reads one back as an import
 * source. ensureBuiltinTables drops and recreates both tables inside one transaction and fills
 * them through insertAll, which reuses one prepared statement for every row. readBuiltinTable
 * returns any table's column names and all of its rows as strings, in rowid order.
 */
#include "sites/BuiltinLists.h"

#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lirra::sites {

namespace {

// Binds values by position, so the SQL must have two placeholders, or three when withNotes is set.
// IDs run 1, 2, 3 in vector order and restart at 1 for each call.
Result<void> insertAll(QSqlDatabase db, const QString& sql, const std::vector<BuiltinEntry>& entries, bool withNotes)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return fail(q.lastError().text().toStdString());
    int id = 0;
    for (const BuiltinEntry& e : entries) {
        q.addBindValue(++id);
        q.addBindValue(e.phrase);
        if (withNotes)
            q.addBindValue(e.notes);
        if (!q.exec())
            return fail(q.lastError().text().toStdString());
    }
    return {};
}

} // namespace

Result<bool> ensureBuiltinTables(store::TDataModuleAllUse& data, const BuiltinListData& lists,
                                 const std::function<void(int)>& progress)
{
    // Both are tested: a table left by an interrupted older run is rebuilt.
    if (data.tablePresent(kCharacterTable) && data.tablePresent(kVocabularyTable))
        return false;
    // Lets a caller pass an empty progress function without a check at each step.
    auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Both tables are dropped first, so CREATE does not fail on a table that is present without
    // its partner.
    const QStringList steps = {
        QStringLiteral("DROP TABLE IF EXISTS FangYanDCZB"),
        QStringLiteral("DROP TABLE IF EXISTS CiHuiBiao"),
        QStringLiteral("CREATE TABLE FangYanDCZB (ID INTEGER, Phrase TEXT(255), Notes TEXT(255))"),
        QStringLiteral("CREATE TABLE CiHuiBiao (ID INTEGER, Phrase TEXT(255))"),
    };
    for (const QString& s : steps)
        if (auto r = data.exec(s); !r)
            return fail(r.error());
    report(20);
    if (auto r = insertAll(data.database(), QStringLiteral("INSERT INTO FangYanDCZB (ID, Phrase, Notes) VALUES (?, ?, ?)"),
                           lists.characters, true);
        !r)
        return fail(r.error());
    report(80);
    if (auto r = insertAll(data.database(), QStringLiteral("INSERT INTO CiHuiBiao (ID, Phrase) VALUES (?, ?)"),
                           lists.vocabulary, false);
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    report(100);
    return true;
}

// A NULL cell becomes an empty string through toString, so it cannot be told apart from empty
// text.
Result<SourceTable> readBuiltinTable(store::TDataModuleAllUse& data, const QString& table)
{
    auto q = data.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteIdent(table)));
    if (!q)
        return fail(q.error());
    SourceTable t;
    const QSqlRecord rec = q->record();
    for (int i = 0; i < rec.count(); ++i)
        t.header << rec.fieldName(i);
    while (q->next()) {
        QStringList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q->value(i).toString();
        t.rows.append(row);
    }
    return t;
}

} // namespace lirra::sites
