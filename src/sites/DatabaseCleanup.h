#pragma once
// "数据库 垃圾清理": checks the survey database, then gives the space of
// deleted sites and rows back to the file system (VACUUM) and folds the
// write-ahead log into the file. Sizes are in bytes: the database file and
// its write-ahead log together.
//
// Must run outside any transaction; the current-site binding is kept (it is
// a table name, and tables stay).

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QString>

namespace lirra::sites {

namespace cleanup_text {
inline QString done(qint64 beforeBytes, qint64 afterBytes)
{
    return QStringLiteral("数据库清理完毕：%1 KB → %2 KB").arg((beforeBytes + 1023) / 1024).arg((afterBytes + 1023) / 1024);
}
inline QString damaged(const QString& detail)
{
    return QStringLiteral("数据库检查未通过，未做清理：") + detail;
}
} // namespace cleanup_text

struct CleanupReport {
    qint64 before = 0;   // bytes
    qint64 after = 0;    // bytes
};

Result<CleanupReport> cleanUpDatabase(store::TDataModuleAllUse& data);

} // namespace lirra::sites
