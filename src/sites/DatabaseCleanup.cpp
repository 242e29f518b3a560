#include "sites/DatabaseCleanup.h"

#include <QFileInfo>

namespace lirra::sites {

namespace {

qint64 databaseBytes(const QString& file)
{
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

} // namespace

Result<CleanupReport> cleanUpDatabase(store::TDataModuleAllUse& data)
{
    CleanupReport report;
    report.before = databaseBytes(data.databaseFile());
    // A damaged file is not rewritten: VACUUM could carry the damage into every page.
    auto check = data.query(QStringLiteral("PRAGMA integrity_check"));
    if (!check)
        return fail(check.error());
    QStringList problems;
    while (check->next())
        problems << check->value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        return fail(cleanup_text::damaged(problems.mid(0, 5).join(QLatin1Char('\n'))).toStdString());
    // The check statement is finished first, because SQLite refuses VACUUM while another statement
    // is still in progress.
    check->finish();
    if (auto r = data.exec(QStringLiteral("VACUUM")); !r)
        return fail(r.error());
    if (auto r = data.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); !r)
        return fail(r.error());
    report.after = databaseBytes(data.databaseFile());
    return report;
}

} // namespace lirra::sites
