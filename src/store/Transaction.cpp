#include "store/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace lirra::store {

namespace {
std::atomic<int> savepointCounter{0};

bool run(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}
} // namespace

Transaction::Transaction(QSqlDatabase db)
    : db_(std::move(db)), name_(QStringLiteral("lirra_sp_%1").arg(++savepointCounter))
{
    started_ = run(db_, QStringLiteral("SAVEPOINT ") + name_, &error_);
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
    if (!run(db_, QStringLiteral("RELEASE ") + name_, &error_)) {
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
    run(db_, QStringLiteral("ROLLBACK TO ") + name_, nullptr);
    run(db_, QStringLiteral("RELEASE ") + name_, nullptr);
    finished_ = true;
}

} // namespace lirra::store
