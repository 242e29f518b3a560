/*
 * Opens either a BEGIN or a named SAVEPOINT, depending on whether the connection is already inside
 * a transaction, and ends it once through commit() or rollback(). finished_ turns later calls into
 * no-ops, and the destructor rolls back whatever was left open.
 */
#include "store/Transaction.h"

#include "store/EngineError.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace lirra::store {

namespace {
// Each nested level gets a fresh name (lirra_sp_1, lirra_sp_2 and so on), so RELEASE and ROLLBACK
// TO reach the right level.
std::atomic<int> savepointCounter{0};

bool run(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = engineErrorText(q.lastError());
    return false;
}

// No transaction is open on the connection (SQLite's autocommit mode).
bool outsideTransaction(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            return sqlite3_get_autocommit(h) != 0;
    return false;   // another engine: savepoints only
}
} // namespace

Transaction::Transaction(QSqlDatabase db, Kind kind)
    : db_(std::move(db))
{
    if (outsideTransaction(db_)) {
        started_ = run(db_, kind == Kind::Read ? QStringLiteral("BEGIN DEFERRED") : QStringLiteral("BEGIN IMMEDIATE"),
                       &error_);
    } else {
        name_ = QStringLiteral("lirra_sp_%1").arg(++savepointCounter);
        started_ = run(db_, QStringLiteral("SAVEPOINT ") + name_, &error_);
    }
}

Transaction::~Transaction()
{
    if (started_ && !finished_)
        rollback();
}

Result<void> Transaction::commit()
{
    if (!started_)
        return fail(error_.toStdString());
    if (finished_)
        return {};
    if (!run(db_, name_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + name_, &error_)) {
        // A failed COMMIT or RELEASE leaves the work open, so it is undone before the failure is
        // returned.
        rollback();
        return fail(error_.toStdString());
    }
    finished_ = true;
    return {};
}

void Transaction::rollback()
{
    if (!started_ || finished_)
        return;
    if (name_.isEmpty()) {
        run(db_, QStringLiteral("ROLLBACK"), nullptr);
    } else {
        // ROLLBACK TO undoes the work but keeps the savepoint on the stack; RELEASE then removes
        // it.
        run(db_, QStringLiteral("ROLLBACK TO ") + name_, nullptr);
        run(db_, QStringLiteral("RELEASE ") + name_, nullptr);
    }
    finished_ = true;
}

} // namespace lirra::store
