/*
 * Owns one named Qt SQLite connection to a survey database and everything the store does through
 * it. That covers opening it writable or read-only, running bound statements, and inspecting
 * tables, columns and indexes. It also covers creating and upgrading word, syllable and settings
 * tables. prepareAndRun() is the single path for exec(), query() and scalar(), so the statement
 * observer sees every statement sent through them. Schema changes run inside Transaction objects,
 * which nest as savepoints when a caller already holds one. The current site and syllable table
 * are plain state that close() and the bind calls reset.
 */
#include "store/Unit_DataModelAllUse.h"

#include "store/EngineError.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QFileInfo>
#include <QUrl>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

namespace lirra::store {

namespace {

QString engineError(const QSqlQuery& q)
{
    return engineErrorText(q.lastError());
}

// The Middle Chinese columns every word table carries since they were introduced.
const QStringList& middleChineseColumns()
{
    static const QStringList cols = {
        QStringLiteral("MidIni TEXT(20)"),  QStringLiteral("MidKaiHe TEXT(20)"),
        QStringLiteral("MidYun TEXT(20)"),  QStringLiteral("MidShe TEXT(20)"),
        QStringLiteral("MidDiao TEXT(20)"), QStringLiteral("MidDeng TEXT(20)"),
    };
    return cols;
}

bool isText255(const QString& declared)
{
    // Example: "text (255)" loses its space and matches, while "TEXT(50)" does not.
    QString t = declared;
    t.remove(QLatin1Char(' '));
    return t.compare(QLatin1String("Text(255)"), Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList& wordTableColumns()
{
    // Booleans are 0/1 integers that are never NULL.
    static const QStringList cols = [] {
        const QString b = QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
        QStringList c = {
            QStringLiteral("ID INTEGER"),          QStringLiteral("Phrase TEXT(255)"),
            QStringLiteral("zx TEXT(255)"),        QStringLiteral("Notes TEXT(255)"),
            QStringLiteral("PH TEXT(255)"),        QStringLiteral("sel") + b,
            QStringLiteral("ptList TEXT(50)"),     QStringLiteral("RecNo INTEGER"),
            QStringLiteral("IsRec") + b,           QStringLiteral("IsVerify") + b,
            QStringLiteral("IsConfirm") + b,       QStringLiteral("IsQualified") + b,
            QStringLiteral("IsYX") + b,            QStringLiteral("BeiZhu TEXT(255)"),
            QStringLiteral("originalTone TEXT(5)"), QStringLiteral("Flags TEXT(8)"),
            QStringLiteral("YXNum INTEGER"),       QStringLiteral("PtNeedCheck") + b,
        };
        c += middleChineseColumns();
        return c;
    }();
    return cols;
}

TDataModuleAllUse::TDataModuleAllUse(QString connectionName)
    : connectionName_(std::move(connectionName))
{
}

TDataModuleAllUse::~TDataModuleAllUse()
{
    // Closing removes the named connection, so the same name can be registered again.
    close();
}

Result<void> TDataModuleAllUse::open(const QString& databaseFile, OpenMode mode)
{
    // A second open() first drops the previous connection and the current site.
    close();
    const QFileInfo info(databaseFile);
    if (!info.isFile())
        return fail(QStringLiteral("数据库文件不存在：%1").arg(databaseFile).toStdString());
    // SQLite writes its journal files beside the database: the folder must be writable too.
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    // A writable file opened in Auto mode takes the normal read-write path; anything else falls
    // through to read-only.
    if (mode == OpenMode::Auto && writable) {
        if (auto r = openConnection(databaseFile, QString()); !r)
            return r;
        QSqlQuery pragma(database());
        // Survey data is months of field work: commit to disk, keep a journal.
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        file_ = databaseFile;
        return {};
    }
    // Read-only: SQLite's own read-only mode works while it can keep its
    // shared-memory file (another program has it open, or the folder allows
    // it); otherwise the file is read as immutable, which is only sound when
    // no write-ahead log holds changes the file itself does not.
    Result<void> opened = openConnection(databaseFile, QStringLiteral("mode=ro"));
    if (opened) {
        QSqlQuery probe(database());
        // Opening can succeed before the file is read, so a first query proves that the connection
        // can actually read.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            opened = fail(engineErrorText(probe.lastError()).toStdString());
    }
    if (!opened) {
        close();
        // An immutable open would ignore the log, so a non-empty -wal file blocks that path.
        if (QFileInfo(databaseFile + QStringLiteral("-wal")).size() > 0)
            return fail(QStringLiteral("调查数据库在只读的文件夹中，且有未写入数据库的日志文件（%1-wal），无法打开。"
                                       "请在可写的文件夹中打开一次后再试。")
                            .arg(databaseFile)
                            .toStdString());
        if (auto r = openConnection(databaseFile, QStringLiteral("immutable=1")); !r)
            return r;
    }
    file_ = databaseFile;
    // Both read-only paths end here, so readOnly_ is set only after one of them succeeded.
    readOnly_ = true;
    return {};
}

Result<void> TDataModuleAllUse::openConnection(const QString& databaseFile, const QString& uriQuery)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    if (uriQuery.isEmpty()) {
        db.setDatabaseName(databaseFile);
        // Writers wait up to 5000 ms for a busy database before failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        // URI parameters need a file URI built from the absolute path. FullyEncoded escapes
        // characters such as spaces in it.
        QUrl uri = QUrl::fromLocalFile(QFileInfo(databaseFile).absoluteFilePath());
        uri.setQuery(uriQuery);
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    }
    if (!db.open()) {
        const QString err = db.lastError().text();
        // The local handle is emptied first, because Qt's removeDatabase() expects no QSqlDatabase
        // copy to still be in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        return fail(err.toStdString());
    }
    // In SQLite a double-quoted token falls back to a string literal when no
    // column has that name; switched off, "ph" is always the column.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        // A negative cache_size counts in KiB, so -65536 asks for 64 MiB.
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData())) {
            sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
            sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
            // A search across a hundred sites reads some thousands of scattered
            // pages; with SQLite's default 2 MB cache every search fetches them
            // from the file system again (half its time), and a bulk change over
            // a site (a correction, its undo) dirties more pages than 2 MB hold,
            // so the engine writes them to the log early and reads them back.
            // The cache only grows as pages are read: a small survey costs
            // nothing more.
            sqlite3_exec(h, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
        }
    }
    return {};
}

void TDataModuleAllUse::close()
{
    readOnly_ = false;
    // Site state is cleared even when no connection exists; file_ is cleared only when one was
    // registered.
    currentSite_.clear();
    syllableTable_.clear();
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        // The copy lives in its own scope, so it is gone before removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    file_.clear();
}

void TDataModuleAllUse::setBusyTimeout(int ms)
{
    const QVariant handle = database().driver() ? database().driver()->handle() : QVariant();
    // Replaces the 5000 ms set at open. On another driver nothing changes.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_busy_timeout(h, ms);
}

bool TDataModuleAllUse::isOpen() const
{
    return QSqlDatabase::contains(connectionName_)
        && QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase TDataModuleAllUse::database() const
{
    // Passing false looks the connection up without opening it.
    return QSqlDatabase::database(connectionName_, false);
}

void TDataModuleAllUse::setStatementObserver(std::function<void(const QString&)> observer)
{
    observer_ = std::move(observer);
}

Result<QSqlQuery> TDataModuleAllUse::prepareAndRun(const QString& sql, const QVariantList& values)
{
    if (!isOpen())
        return fail("数据库未打开");
    // The observer sees the text before it is prepared, so it also sees statements that then fail.
    if (observer_)
        observer_(sql);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return fail(engineError(q).toStdString());
    // Values bind positionally in list order, one per ?.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return fail(engineError(q).toStdString());
    return q;
}

Result<void> TDataModuleAllUse::exec(const QString& sql, const QVariantList& values)
{
    auto r = prepareAndRun(sql, values);
    if (!r)
        return fail(r.error());
    return {};
}

Result<QSqlQuery> TDataModuleAllUse::query(const QString& sql, const QVariantList& values)
{
    return prepareAndRun(sql, values);
}

Result<QVariant> TDataModuleAllUse::scalar(const QString& sql, const QVariantList& values)
{
    auto r = prepareAndRun(sql, values);
    if (!r)
        return fail(r.error());
    // No row gives an invalid QVariant, while a NULL value gives a null one. Callers such as the
    // site register tell the two apart.
    if (!r->next())
        return QVariant();
    return r->value(0);
}

Result<int> TDataModuleAllUse::rowCount(const QString& table)
{
    // The table name is quoted, so any name counts as one identifier.
    auto r = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table)));
    if (!r)
        return fail(r.error());
    return r->toInt();
}

QStringList TDataModuleAllUse::tableNames() const
{
    if (!isOpen())
        return {};
    // QSql::Tables lists user tables only, leaving out views and the engine's own tables.
    return database().tables(QSql::Tables);
}

QString TDataModuleAllUse::storedTableName(const QString& table) const
{
    if (table.isEmpty())
        return {};
    const QStringList names = tableNames();
    // Returns the spelling the database stores: asking for "ABC" finds "abc".
    for (const QString& n : names)
        if (n.compare(table, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

bool TDataModuleAllUse::tablePresent(const QString& table) const
{
    return !storedTableName(table).isEmpty();
}

bool TDataModuleAllUse::fieldPresent(const QString& table, const QString& field) const
{
    // declaredType() gives a null string for a missing column. It gives an empty one for a column
    // declared without a type, which still counts as present.
    return !declaredType(table, field).isNull();
}

QString TDataModuleAllUse::declaredType(const QString& table, const QString& field) const
{
    if (!isOpen())
        return {};
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table))))
        return {};
    while (q.next()) {
        if (q.value(1).toString().compare(field, Qt::CaseInsensitive) == 0) {
            const QString t = q.value(2).toString();
            return t.isNull() ? QStringLiteral("") : t;
        }
    }
    return {};
}

bool TDataModuleAllUse::indexPresent(const QString& table, const QString& logicalIndex) const
{
    if (!isOpen())
        return false;
    QSqlQuery q(database());
    // index_list gives each index's name in column 1.
    if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(table))))
        return false;
    const QString physical = indexName(table, logicalIndex);
    while (q.next()) {
        const QString name = q.value(1).toString();
        // A bare name can come from a database made by other tools.
        if (name.compare(physical, Qt::CaseInsensitive) == 0
            || name.compare(logicalIndex, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Result<void> TDataModuleAllUse::bindCurrentSite(const QString& site)
{
    if (!tablePresent(site))
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    // Binding a new site drops the syllable table binding, so bindSyllableTable() must be called
    // again.
    currentSite_ = site;
    syllableTable_.clear();
    return {};
}

void TDataModuleAllUse::unbindCurrentSite()
{
    currentSite_.clear();
    syllableTable_.clear();
}

bool TDataModuleAllUse::bindSyllableTable(const QString& site)
{
    // Example: site "abc" looks for "syabc", matched without regard to case. The constructed name
    // is stored, not the database's spelling.
    const QString name = QStringLiteral("sy") + site;
    if (site.isEmpty() || !tablePresent(name))
        return false;
    syllableTable_ = name;
    return true;
}

Result<void> TDataModuleAllUse::createWordTable(const QString& site)
{
    // The table and its indexes are made in one transaction, so a failed index leaves no table
    // behind when tx rolls back.
    Transaction tx(database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString t = quoteIdent(site);
    if (auto r = exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, wordTableColumns().join(QStringLiteral(", ")))); !r)
        return r;
    const std::pair<const char*, const char*> indexes[] = {
        {"ID", "ID"}, {"RecNo", "RecNo"}, {"ph", "ph"}, {"phrase", "phrase"}};
    for (const auto& [name, column] : indexes) {
        if (auto r = exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(quoteIdent(indexName(site, QLatin1String(name))), t,
                                   QLatin1String(column)));
            !r)
            return r;
    }
    return tx.commit();
}

Result<void> TDataModuleAllUse::addColumns(const QString& table, const QStringList& columnDefs)
{
    // Each ALTER TABLE adds one column; the transaction makes the whole list land, or none of it.
    Transaction tx(database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    for (const QString& def : columnDefs) {
        if (auto r = exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdent(table), def)); !r)
            return r;
    }
    return tx.commit();
}

Result<void> TDataModuleAllUse::upgradeSettingsRow()
{
    const QString errlog = QStringLiteral("errlog");
    // TipInfoShow alone gates the group. Inside it, each of the seven columns that is still
    // missing is added as TEXT, so a partly upgraded table is completed.
    if (!fieldPresent(errlog, QStringLiteral("TipInfoShow"))) {
        QStringList defs;
        for (const char* c : {"TipInfoShow", "ReservedOne", "ReservedTwo", "ReservedThree",
                              "ReservedFour", "ReservedFive", "ReservedSix"}) {
            if (!fieldPresent(errlog, QLatin1String(c)))
                defs << QLatin1String(c) + QStringLiteral(" TEXT");
        }
        if (auto r = addColumns(errlog, defs); !r)
            return r;
    }
    if (!fieldPresent(errlog, QStringLiteral("IMEName"))) {
        if (auto r = addColumns(errlog, {QStringLiteral("IMEName TEXT")}); !r)
            return r;
    }
    return {};
}

Result<void> TDataModuleAllUse::upgradeBeiZhuWidth(const QString& site)
{
    const QString declared = declaredType(site, QStringLiteral("BeiZhu"));
    // A missing BeiZhu column, or one already declared Text(255), needs nothing. Any other
    // declaration triggers a full table rebuild.
    if (declared.isNull() || isText255(declared))
        return {};
    return alterColumnType(site, QStringLiteral("BeiZhu"), QStringLiteral("TEXT(255)"));
}

Result<void> TDataModuleAllUse::ensureRecNoIndex(const QString& site)
{
    // indexPresent() accepts the per-site name or a bare RecNo, so either spelling prevents a
    // duplicate index.
    if (indexPresent(site, QStringLiteral("RecNo")))
        return {};
    return exec(QStringLiteral("CREATE INDEX %1 ON %2 (RecNo)")
                    .arg(quoteIdent(indexName(site, QStringLiteral("RecNo"))), quoteIdent(site)));
}

Result<void> TDataModuleAllUse::upgradeOnOpenSite(const QString& site)
{
    // The syllable table gets the Middle Chinese columns only in the same step as the word table.
    // When the word table already has them, the sy table is left as it is.
    if (!fieldPresent(site, QStringLiteral("MidIni"))) {
        if (auto r = addColumns(site, middleChineseColumns()); !r)
            return r;
        const QString sy = storedTableName(QStringLiteral("sy") + site);
        if (!sy.isEmpty() && !fieldPresent(sy, QStringLiteral("MidIni"))) {
            if (auto r = addColumns(sy, middleChineseColumns()); !r)
                return r;
        }
    }
    if (!fieldPresent(site, QStringLiteral("YXNum"))) {
        if (auto r = addColumns(site, {QStringLiteral("YXNum INTEGER")}); !r)
            return r;
    }
    if (auto r = upgradeBeiZhuWidth(site); !r)
        return r;
    if (auto r = upgradeSyllableTiming(site); !r)
        return r;
    // The steps run in order, and the first failure stops the rest.
    return ensureRecNoIndex(site);
}

const QStringList& syllableTimingColumns()
{
    static const QStringList defs = {
        QStringLiteral("syStart REAL"),       QStringLiteral("syEnd REAL"),
        QStringLiteral("syVoicedStart REAL"), QStringLiteral("syVoicedEnd REAL"),
        QStringLiteral("syHand INTEGER NOT NULL DEFAULT 0"),
    };
    return defs;
}

Result<void> TDataModuleAllUse::upgradeSyllableTiming(const QString& site)
{
    const QString sy = storedTableName(QStringLiteral("sy") + site);
    if (sy.isEmpty())
        return {};
    QStringList missing;
    for (const QString& def : syllableTimingColumns())
        if (!fieldPresent(sy, def.section(QLatin1Char(' '), 0, 0)))
            missing << def;
    if (missing.isEmpty())
        return {};
    return addColumns(sy, missing);
}

Result<QString> TDataModuleAllUse::settingsValue(const QString& column)
{
    // The column is checked first because it goes into the SQL text, so an unknown name fails with
    // a message instead of a syntax error.
    if (!fieldPresent(QStringLiteral("errlog"), column))
        return fail(QStringLiteral("errlog 没有字段 %1").arg(column).toStdString());
    auto r = scalar(QStringLiteral("SELECT %1 FROM errlog ORDER BY rowid LIMIT 1").arg(quoteIdent(column)));
    if (!r)
        return fail(r.error());
    // The first row by rowid holds the settings. An empty table gives an invalid QVariant, and so
    // an empty string.
    return r->toString();
}

Result<void> TDataModuleAllUse::setSettingsValue(const QString& column, const QString& value)
{
    if (!fieldPresent(QStringLiteral("errlog"), column))
        return fail(QStringLiteral("errlog 没有字段 %1").arg(column).toStdString());
    auto any = scalar(QStringLiteral("SELECT rowid FROM errlog ORDER BY rowid LIMIT 1"));
    if (!any)
        return fail(any.error());
    // With no row yet, the value is inserted, which creates the settings row; otherwise the first
    // row by rowid is updated.
    if (!any->isValid())
        return exec(QStringLiteral("INSERT INTO errlog (%1) VALUES (?)").arg(quoteIdent(column)), {value});
    return exec(QStringLiteral("UPDATE errlog SET %1 = ? WHERE rowid = ?").arg(quoteIdent(column)),
                {value, *any});
}

Result<void> TDataModuleAllUse::alterColumnType(const QString& table, const QString& column,
                                                const QString& newType)
{
    // SQLite cannot change a column's declared type in place, so the table is rebuilt under its
    // stored name.
    const QString stored = storedTableName(table);
    if (stored.isEmpty())
        return fail(QStringLiteral("找不到表 %1").arg(table).toStdString());

    QStringList defs, names;
    {
        auto info = query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(stored)));
        if (!info)
            return fail(info.error());
        // table_info columns 3, 4 and 5 hold notnull, the default's SQL text and the key position.
        // NOT NULL and DEFAULT are carried over. PRIMARY KEY is kept only for an INTEGER column at
        // key position 1, so a rowid alias stays one.
        while (info->next()) {
            const QString name = info->value(1).toString();
            QString def = quoteIdent(name) + QLatin1Char(' ');
            def += name.compare(column, Qt::CaseInsensitive) == 0 ? newType : info->value(2).toString();
            if (info->value(3).toInt())
                def += QStringLiteral(" NOT NULL");
            if (!info->value(4).isNull())
                def += QStringLiteral(" DEFAULT ") + info->value(4).toString();
            if (info->value(5).toInt() == 1 && name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0
                && info->value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                def += QStringLiteral(" PRIMARY KEY");
            defs << def;
            names << quoteIdent(name);
        }
    }
    QStringList indexSql;
    {
        // Index SQL is read before the drop, which deletes the table's indexes. Automatic indexes
        // have NULL sql and are skipped.
        auto idx = query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                        "AND sql IS NOT NULL"),
                         {stored});
        if (!idx)
            return fail(idx.error());
        while (idx->next())
            indexSql << idx->value(0).toString();
    }

    Transaction tx(database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Example: table "abc" is copied into "abc__rebuild", which is renamed back to "abc" after the
    // original is dropped.
    const QString temp = stored + QStringLiteral("__rebuild");
    const QString cols = names.join(QStringLiteral(", "));
    const QStringList steps = {
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(temp), defs.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid").arg(quoteIdent(temp), cols, quoteIdent(stored)),
        QStringLiteral("DROP TABLE %1").arg(quoteIdent(stored)),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(temp), quoteIdent(stored)),
    };
    for (const QString& s : steps)
        if (auto r = exec(s); !r)
            return r;
    // The saved CREATE INDEX statements recreate each index under its old name on the rebuilt
    // table.
    for (const QString& s : indexSql)
        if (auto r = exec(s); !r)
            return r;
    return tx.commit();
}

} // namespace lirra::store
