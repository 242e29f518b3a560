/*
 * Wraps one prepared statement for repeated runs. prepare() is called once; then, for each row,
 * values are bound by 0-based position and run() steps the statement, resets it and clears the
 * bindings. When the driver exposes a sqlite3 handle, these calls go through the SQLite C
 * interface on stmt_; otherwise query_ carries them.
 */
#include "store/SqlBatch.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace lirra::store {

SqlBatch::SqlBatch(QSqlDatabase db) : db_(db), query_(db)
{
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    // The driver handle is taken only when its type name shows it is a sqlite3 pointer. Any other
    // driver leaves handle_ null.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle_ = *static_cast<sqlite3* const*>(h.constData());
}

SqlBatch::~SqlBatch()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Result<void> SqlBatch::prepare(const QString& sql)
{
    if (handle_) {
        // A second prepare() finalises the earlier statement first, so one SqlBatch can serve
        // several statements in turn.
        if (stmt_) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
            return fail(error_.toStdString());
        }
        return {};
    }
    if (!query_.prepare(sql)) {
        error_ = query_.lastError().text();
        return fail(error_.toStdString());
    }
    return {};
}

void SqlBatch::bindNull(int pos)
{
    // SQLite numbers its parameters from 1, hence pos + 1.
    if (stmt_)
        sqlite3_bind_null(stmt_, pos + 1);
    else
        query_.bindValue(pos, QVariant());
}

void SqlBatch::bindInt(int pos, qint64 value)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, pos + 1, value);
    else
        query_.bindValue(pos, value);
}

void SqlBatch::bindText(int pos, const QString& value)
{
    if (value.isNull())
        return bindNull(pos);
    // SQLITE_STATIC makes the engine read the string's own buffer without copying it. This is why
    // the value must stay alive until run().
    if (stmt_)
        sqlite3_bind_text16(stmt_, pos + 1, value.utf16(), int(value.size() * sizeof(char16_t)), SQLITE_STATIC);
    else
        query_.bindValue(pos, value);
}

void SqlBatch::bindVariant(int pos, const QVariant& value)
{
    if (!stmt_)
        return query_.bindValue(pos, value);
    if (value.isNull())
        return bindNull(pos);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return bindInt(pos, value.toLongLong());
    case QMetaType::Double:
        sqlite3_bind_double(stmt_, pos + 1, value.toDouble());
        return;
    default: {
        const QString s = value.toString();
        // s is local, so SQLITE_TRANSIENT makes the engine copy it. ULongLong and every other type
        // not listed above is bound as its text.
        sqlite3_bind_text16(stmt_, pos + 1, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        return;
    }
    }
}

void SqlBatch::bindReal(int pos, double value)
{
    if (stmt_)
        sqlite3_bind_double(stmt_, pos + 1, value);
    else
        query_.bindValue(pos, value);
}

void SqlBatch::bindUtf8(int pos, QByteArrayView value)
{
    // A null pointer would bind NULL, so an empty view is given "" and binds empty text instead.
    if (stmt_)
        sqlite3_bind_text(stmt_, pos + 1, value.data() ? value.data() : "", int(value.size()), SQLITE_STATIC);
    else
        query_.bindValue(pos, QString::fromUtf8(value));
}

SqlBatch::Outcome SqlBatch::run()
{
    if (stmt_) {
        const int rc = sqlite3_step(stmt_);
        Outcome outcome = Outcome::Done;
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
            // Extended codes keep the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE,
            // 2067, masks to SQLITE_CONSTRAINT.
            outcome = (rc & 0xff) == SQLITE_CONSTRAINT ? Outcome::Constraint : Outcome::Failed;
        }
        // The statement is reset and cleared after a failure too, so the batch can carry on with
        // the next row.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return outcome;
    }
    if (query_.exec())
        return Outcome::Done;
    error_ = query_.lastError().text();
    bool ok = false;
    const int code = query_.lastError().nativeErrorCode().toInt(&ok);
    // The same low-byte test, applied to the driver's native code. 19 is the SQLITE_CONSTRAINT
    // value matched on the other path, and a code that is not a number counts as Failed.
    return ok && (code & 0xff) == 19 ? Outcome::Constraint : Outcome::Failed;
}

} // namespace lirra::store
