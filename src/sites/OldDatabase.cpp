/*
 * Opens an old survey or Access database for reading by looking at its first bytes. SQLite files
 * get a SqliteOldDatabase bound to a Qt SQL connection with a unique name. Jet and ACE files are
 * read whole by readMdbDatabase into a MemoryOldDatabase. Every failure in openOldDatabase returns
 * the same unreadable-file message, with the .abs hint added for that suffix. All readers match
 * table names without regard to case, and OldTable gives rows by position with column access that
 * also ignores case.
 */
#include "sites/OldDatabase.h"

#include "sites/MdbDatabase.h"
#include "store/SqlText.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lirra::sites {

namespace {

// A survey database of this release, opened read-only on a connection of its own.
class SqliteOldDatabase final : public OldDatabase {
public:
    // Holds only the connection name. openOldDatabase adds and opens the connection after
    // construction, and every query looks it up again by this name.
    explicit SqliteOldDatabase(QString connection) : connection_(std::move(connection)) {}
    // Closes the connection, then removes it. The handle from database() is a temporary that dies
    // at the end of its own statement, before removeDatabase runs.
    ~SqliteOldDatabase() override
    {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
    Kind kind() const override { return Kind::Sqlite; }
    QStringList tables() const override { return db().tables(QSql::Tables); }
    Result<OldTable> table(const QString& name) const override
    {
        // The name is resolved through tables() first, so the SQL uses the stored spelling. An
        // unknown name fails before any query runs.
        const QString stored = storedTableName(name);
        if (stored.isEmpty())
            return fail(QStringLiteral("没有表 %1").arg(name).toStdString());
        QSqlQuery q(db());
        q.setForwardOnly(true);
        // Ordering by rowid gives the same row order on every read of the same file.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteIdent(stored))))
            return fail(q.lastError().text().toStdString());
        OldTable t;
        t.name = stored;
        // The record of an executed query already carries the column names before the first
        // next().
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c)
            t.columns << rec.fieldName(c);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int c = 0; c < rec.count(); ++c)
                row << q.value(c);
            t.rows << row;
        }
        // next() returns false both at the end and on a read error. This check tells the two
        // apart, so a damaged table fails as a whole instead of coming back cut short.
        if (q.lastError().isValid())
            return fail(q.lastError().text().toStdString());
        return t;
    }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(connection_, false); }
    QString connection_;
};

enum class Format { Unknown, Jet, Sqlite };

// Reads at most 32 bytes. A file that cannot be opened, or is too short for either signature, is
// Unknown. The SQLite signature is 16 bytes including its trailing NUL; the Jet/ACE one is the 15
// bytes from offset 4.
Format sniff(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Format::Unknown;
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return Format::Sqlite;
    const QByteArray jet = head.mid(4, 15);
    if (jet == "Standard Jet DB" || jet == "Standard ACE DB")
        return Format::Jet;
    return Format::Unknown;
}

} // namespace

// A linear scan; with duplicate names, the first matching column wins.
int OldTable::column(const QString& name) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant OldTable::value(qsizetype row, const QString& name) const
{
    const int c = column(name);
    // The row index must be in range. A row narrower than columns yields an invalid QVariant
    // through value().
    return c < 0 ? QVariant() : rows.at(row).value(c);
}

QString OldDatabase::storedTableName(const QString& name) const
{
    for (const QString& t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

Result<std::unique_ptr<OldDatabase>> openOldDatabase(const QString& path)
{
    const QFileInfo info(path);
    // The message is built before any check, so every failure path below returns the same text.
    QString unreadable = old_text::unreadable(info.fileName());
    if (info.suffix().compare(QLatin1String("abs"), Qt::CaseInsensitive) == 0)
        unreadable += QLatin1Char('\n') + old_text::kAbsHint;
    if (!info.isFile())
        return fail(unreadable.toStdString());
    switch (sniff(path)) {
    case Format::Sqlite: {
        // A process-wide counter gives each opened file its own connection (lirra-old-0,
        // lirra-old-1, …), so two open databases never share one. The atomic add keeps names
        // distinct across threads.
        static QAtomicInteger<int> serial = 0;
        const QString connection = QStringLiteral("lirra-old-%1").arg(serial.fetchAndAddRelaxed(1));
        // Created before the connection is added, so any early return destroys it and removes the
        // connection. Because db is declared after it, db's handle is released first.
        auto old = std::make_unique<SqliteOldDatabase>(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        // A file that only looks like SQLite fails on its first read, not on open.
        if (!db.open() || (db.tables().isEmpty() && !QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM sqlite_master"))))
            return fail(unreadable.toStdString());
        return std::unique_ptr<OldDatabase>(std::move(old));
    }
    case Format::Jet: {
        // Any error from the child reader, including a timeout or a crash, is replaced by the
        // unreadable text.
        auto mdb = readMdbDatabase(path);
        if (!mdb)
            return fail(unreadable.toStdString());
        return std::unique_ptr<OldDatabase>(std::move(*mdb));
    }
    case Format::Unknown:
        break;
    }
    return fail(unreadable.toStdString());
}

void MemoryOldDatabase::addTable(const QString& name, const QStringList& columns, const QList<QVariantList>& rows)
{
    // Duplicates are not checked; table() returns the first table with a matching name.
    tables_.append({name, columns, rows});
}

QStringList MemoryOldDatabase::tables() const
{
    QStringList names;
    for (const OldTable& t : tables_)
        names << t.name;
    return names;
}

Result<OldTable> MemoryOldDatabase::table(const QString& name) const
{
    for (const OldTable& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return fail(QStringLiteral("没有表 %1").arg(name).toStdString());
}

} // namespace lirra::sites
