#include "store/EngineError.h"

namespace lirra::store {

bool isBusyError(const QSqlError& e)
{
    bool ok = false;
    // The low byte is the primary result code, also when extended codes are on.
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */);
}

QString engineErrorText(const QSqlError& e)
{
    if (isBusyError(e))
        return kDatabaseBusy;
    bool ok = false;
    if ((e.nativeErrorCode().toInt(&ok) & 0xff) == 8 /* SQLITE_READONLY */ && ok)
        return kDatabaseReadOnly;
    const QString text = e.text();
    return text.isEmpty() ? QStringLiteral("数据库错误") : text;
}

} // namespace lirra::store
