#pragma once
// RAII transaction on the survey database. Built on savepoints, so a bulk
// operation that calls another bulk operation nests instead of failing. A
// Transaction that is destroyed without commit() rolls back everything it did.

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>

namespace lirra::store {

class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the savepoint could not be opened (the error is in error()).
    bool started() const { return started_; }
    const QString& error() const { return error_; }

    Result<void> commit();
    void rollback();

private:
    QSqlDatabase db_;
    QString name_;
    QString error_;
    bool started_ = false;
    bool finished_ = false;
};

} // namespace lirra::store
