#pragma once
// RAII transaction on the survey database. The outermost level is a
// BEGIN IMMEDIATE transaction: it takes the write lock before its first
// statement, so a second writer waits for the busy timeout instead of failing
// at once when it reads before it writes (SQLite cannot upgrade a reader that
// another writer has overtaken). Inner levels are savepoints, so a bulk
// operation that calls another bulk operation nests instead of failing. A
// Transaction that is destroyed without commit() rolls back everything it did.
//
// When another program keeps the database busy past the wait, started() is
// false and error() is kDatabaseBusy (store/EngineError.h).
//
// A Read transaction only reads: a deferred BEGIN, so that a search over many
// tables sees one moment of the database without holding the write lock
// (which would stall the recording window's saves) and works on a database
// opened read-only.

#include "common/Result.h"

#include <QSqlDatabase>
#include <QString>

namespace lirra::store {

class Transaction {
public:
    enum class Kind { Write, Read };

    explicit Transaction(QSqlDatabase db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the transaction could not be opened (the error is in error()).
    bool started() const { return started_; }
    const QString& error() const { return error_; }

    Result<void> commit();
    void rollback();

private:
    QSqlDatabase db_;
    QString name_;     // the savepoint's name; empty for the outermost level
    QString error_;
    bool started_ = false;
    bool finished_ = false;
};

} // namespace lirra::store
