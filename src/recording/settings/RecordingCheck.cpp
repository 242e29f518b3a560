#include "recording/settings/RecordingCheck.h"

#include "base/comm/RecordingPaths.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace lirra::recording {

Result<FindRecordingsResult> FindRecordings(store::TDataModuleAllUse& data, const QString& programFolder,
                                            const QString& site, const std::function<void(int)>& progress)
{
    const QString table = data.storedTableName(site);
    if (table.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    auto q = data.query(QStringLiteral("SELECT rowid, ID, Notes FROM %1 ORDER BY rowid").arg(store::quoteIdent(table)));
    if (!q)
        return fail(q.error());
    struct Row {
        qint64 rowid;
        bool recorded;
    };
    QList<Row> rows;
    while (q->next()) {
        const qint64 id = q->value(1).toLongLong();
        const QString gloss = q->value(2).toString();
        const bool found = !comm::findRecording(programFolder, table, gloss, id).isEmpty();
        rows.append({q->value(0).toLongLong(), found});
    }
    q->finish();

    FindRecordingsResult result;
    result.entries = static_cast<int>(rows.size());
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString update = QStringLiteral("UPDATE %1 SET IsRec = ? WHERE rowid = ?").arg(store::quoteIdent(table));
    for (int i = 0; i < rows.size(); ++i) {
        if (auto r = data.exec(update, {rows[i].recorded ? 1 : 0, rows[i].rowid}); !r)
            return fail(r.error());
        result.recorded += rows[i].recorded ? 1 : 0;
        if (progress)
            progress(static_cast<int>(std::nearbyint((i + 1) * 100.0 / rows.size())));
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return result;
}

Result<QList<CheckedEntry>> qualifiedEntries(store::TDataModuleAllUse& data, const QString& site)
{
    const QString table = data.storedTableName(site);
    if (table.isEmpty())
        return QList<CheckedEntry>{};
    auto q = data.query(
        QStringLiteral("SELECT ID, Notes FROM %1 WHERE IsQualified <> 0 ORDER BY rowid").arg(store::quoteIdent(table)));
    if (!q)
        return fail(q.error());
    QList<CheckedEntry> out;
    while (q->next())
        out.append({q->value(0).toLongLong(), q->value(1).toString()});
    return out;
}

QString checkReport(int failures)
{
    return QStringLiteral("该语言点共有") + QString::number(failures)
         + QStringLiteral("个词条不符合录音要求！请在右侧查看结果！");
}

} // namespace lirra::recording
