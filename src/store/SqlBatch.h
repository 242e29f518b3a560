#pragma once
// A statement prepared once and run many times inside a bulk operation, such
// as the one-row INSERT of segmentation. On SQLite it binds and steps through
// the engine's own interface: per row, Qt's variant binding costs more than
// the insert itself. On any other driver it falls back to QSqlQuery.
//
// Values bound as text must stay alive until run() returns. Single-threaded;
// the statement is finalised when the SqlBatch is destroyed, which must
// happen before its connection is closed.

#include "common/Result.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace lirra::store {

class SqlBatch {
public:
    explicit SqlBatch(QSqlDatabase db);
    ~SqlBatch();
    SqlBatch(const SqlBatch&) = delete;
    SqlBatch& operator=(const SqlBatch&) = delete;

    Result<void> prepare(const QString& sql);

    // Positions are 0-based.
    void bindNull(int pos);
    void bindInt(int pos, qint64 value);
    void bindText(int pos, const QString& value);  // a null QString binds NULL
    void bindVariant(int pos, const QVariant& value);
    void bindReal(int pos, double value);
    void bindUtf8(int pos, QByteArrayView value);  // text as UTF-8 bytes, kept alive by the caller

    enum class Outcome { Done, Constraint, Failed };
    // Runs the statement with the bound values; the values are cleared after.
    Outcome run();
    // The engine's text for the last Failed or Constraint outcome.
    const QString& lastError() const { return error_; }

private:
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QSqlQuery query_;
    QString error_;
};

} // namespace lirra::store
