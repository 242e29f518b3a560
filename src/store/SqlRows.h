#pragma once
// A read statement stepped row by row, for readers that take many rows (the
// search across sites). On SQLite it binds and steps through the engine's own
// interface and decodes text columns straight into QString: per row, Qt's
// record of variants costs more than the engine's own work. On any other
// driver it falls back to a forward-only QSqlQuery.
//
// Single-threaded; the statement is finalised when the SqlRows is destroyed
// (or prepared again), which must happen before its connection is closed.

#include "common/Result.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace lirra::store {

class SqlRows {
public:
    explicit SqlRows(QSqlDatabase db);
    ~SqlRows();
    SqlRows(const SqlRows&) = delete;
    SqlRows& operator=(const SqlRows&) = delete;

    // Prepares the statement and binds `values` (positional, `?`), ready for next().
    Result<void> run(const QString& sql, const QVariantList& values);
    // Moves to the next row; false at the end or on a failure (lastError() then holds the engine's text).
    bool next();
    // Column `col` (0-based) of the current row: text, with NULL as "".
    QString text(int col) const;
    // Column `col` as its stored type (NULL, integer, real or text).
    QVariant value(int col) const;

    // The engine's own view of the current row, for readers that copy whole
    // rows (an undo image): no conversion to UTF-16 or QVariant on the way.
    enum class Type { Null, Integer, Real, Text };
    int columnCount() const;
    QString columnName(int col) const;
    Type type(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    // Text (or a blob's bytes) as stored, UTF-8; valid until the next call on this SqlRows.
    QByteArrayView utf8(int col) const;
    const QString& lastError() const { return error_; }

private:
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QSqlQuery query_;
    QString error_;
    mutable QByteArray bytes_;   // utf8() of the fallback
};

} // namespace lirra::store
