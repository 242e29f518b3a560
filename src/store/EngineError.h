#pragma once
// The text a failed statement reports to the user. Most engine errors are
// shown as the engine words them; a database that another program keeps busy
// past the wait (the 5 s busy timeout) gets a message of its own, since that
// is the one the user can do something about.

#include <QSqlError>
#include <QString>

namespace lirra::store {

inline const QString kDatabaseBusy = QStringLiteral("调查数据库正被另一程序使用，请稍后再试。");
inline const QString kDatabaseReadOnly = QStringLiteral("调查数据库以只读方式打开（程序文件夹不可写），不能修改。");

// True for SQLite's "database is locked" and "table is locked" results.
bool isBusyError(const QSqlError& e);
// kDatabaseBusy for a busy database, kDatabaseReadOnly for a write to a
// database opened read-only, otherwise the engine's text.
QString engineErrorText(const QSqlError& e);

} // namespace lirra::store
