/*
 * Runs a read statement and hands out its rows one at a time: run() prepares and binds, next()
 * steps, and the accessors read columns of the current row. With a sqlite3 handle from the driver,
 * each call works on stmt_ through the C interface; without one, it falls through to the
 * forward-only query_. run() clears error_ and whichever step fails sets it, so lastError()
 * reports on the latest run.
 */
#include "store/SqlRows.h"

#include "store/EngineError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

namespace lirra::store {

namespace {

// The engine's last error as the store words it (busy and read-only have texts of their own).
QString handleError(sqlite3* h)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(h));
    // Packing the message and the extended code into a QSqlError lets one mapping serve both this
    // path and the Qt path.
    return engineErrorText(QSqlError(QString(), text, QSqlError::StatementError,
                                     QString::number(sqlite3_extended_errcode(h))));
}

} // namespace

SqlRows::SqlRows(QSqlDatabase db) : db_(db), query_(db)
{
    const QVariant h = db_.driver() ? db_.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle_ = *static_cast<sqlite3* const*>(h.constData());
    // Forward-only means Qt need not keep earlier rows for moving backwards.
    query_.setForwardOnly(true);
}

SqlRows::~SqlRows()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
}

Result<void> SqlRows::run(const QString& sql, const QVariantList& values)
{
    error_.clear();
    if (!handle_) {
        if (!query_.prepare(sql)) {
            error_ = engineErrorText(query_.lastError());
            return fail(error_.toStdString());
        }
        for (const QVariant& v : values)
            query_.addBindValue(v);
        if (!query_.exec()) {
            error_ = engineErrorText(query_.lastError());
            return fail(error_.toStdString());
        }
        return {};
    }
    // Each run() finalises the previous statement, so rows from an earlier run cannot be read
    // after it.
    if (stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = handleError(handle_);
        return fail(error_.toStdString());
    }
    // Values bind by type. Integers and booleans bind as 64-bit integers, doubles as reals and a
    // null variant as NULL; anything else binds as copied text. The first binding that fails ends
    // the run with the statement still prepared.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt_, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt_, i + 1, v.toDouble());
                break;
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(stmt_, i + 1, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            error_ = handleError(handle_);
            return fail(error_.toStdString());
        }
    }
    // No row is fetched yet; the first next() executes the statement.
    return {};
}

bool SqlRows::next()
{
    if (!handle_) {
        if (query_.next())
            return true;
        if (query_.lastError().isValid())
            error_ = engineErrorText(query_.lastError());
        return false;
    }
    // Before any successful run() there is no statement, so next() simply reports the end.
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE is the normal end and leaves error_ untouched. Any other code records the
    // engine's message.
    if (rc != SQLITE_DONE)
        error_ = handleError(handle_);
    return false;
}

QString SqlRows::text(int col) const
{
    if (!handle_)
        return query_.value(col).toString();
    // Numbers read as text through the engine's own conversion; NULL gives no bytes.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!bytes)
        return QString();
    // The byte count is read after the text pointer, as the engine requires. Passing the length
    // lets embedded zero bytes through.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, col));
}

QVariant SqlRows::value(int col) const
{
    if (!handle_)
        return query_.value(col);
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, col));
    // Blobs fall to the default case and come back as text.
    default:
        return text(col);
    }
}

int SqlRows::columnCount() const
{
    if (!handle_)
        return query_.record().count();
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString SqlRows::columnName(int col) const
{
    if (!handle_)
        return query_.record().fieldName(col);
    return QString::fromUtf8(sqlite3_column_name(stmt_, col));
}

SqlRows::Type SqlRows::type(int col) const
{
    if (!handle_) {
        // The fallback can only infer the type from the variant Qt produced for the value.
        const QVariant v = query_.value(col);
        if (v.isNull())
            return Type::Null;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            return Type::Integer;
        case QMetaType::Double:
            return Type::Real;
        default:
            return Type::Text;
        }
    }
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: return Type::Null;
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    default: return Type::Text;
    }
}

qint64 SqlRows::integer(int col) const
{
    // On SQLite a NULL column reads as 0 here, and as 0.0 in real().
    return handle_ ? sqlite3_column_int64(stmt_, col) : query_.value(col).toLongLong();
}

double SqlRows::real(int col) const
{
    return handle_ ? sqlite3_column_double(stmt_, col) : query_.value(col).toDouble();
}

QByteArrayView SqlRows::utf8(int col) const
{
    if (!handle_) {
        const QVariant v = query_.value(col);
        // The bytes are kept in bytes_ so the returned view outlives this call. The next utf8()
        // call replaces them.
        bytes_ = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        return bytes_;
    }
    // A blob is copied as its bytes, text as its UTF-8 bytes: as stored either way.
    const void* p = sqlite3_column_type(stmt_, col) == SQLITE_BLOB ? sqlite3_column_blob(stmt_, col)
                                                                   : static_cast<const void*>(sqlite3_column_text(stmt_, col));
    // The view points into the engine's memory, which stays valid only until the statement steps
    // or is finalised.
    return QByteArrayView(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, col));
}

} // namespace lirra::store
