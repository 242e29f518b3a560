/*
 * Reads a site's entries straight from the word table named after the site, quoting that name as
 * an SQL identifier. It returns either one entry's item and gloss, or an open query over every
 * entry for the caller to step through.
 */
#include "sites/SiteEntries.h"

#include "store/SqlText.h"

namespace lirra::sites {

Result<EntryText> entryText(store::TDataModuleAllUse& data, const QString& site, qint64 id)
{
    auto q = data.query(
        QStringLiteral("SELECT Phrase, Notes FROM %1 WHERE ID = ? ORDER BY rowid LIMIT 1").arg(store::quoteIdent(site)),
        {id});
    if (!q)
        return fail(q.error());
    EntryText text;
    // When no row has this number, both texts come back empty rather than as a failure.
    if (q->next()) {
        text.phrase = q->value(0).toString();
        text.notes = q->value(1).toString();
    }
    return text;
}

Result<QSqlQuery> entriesInSurveyOrder(store::TDataModuleAllUse& data, const QString& site)
{
    return data.query(QStringLiteral("SELECT ID, RecNo, Phrase, Notes, PH, YXNum, MidIni, MidKaiHe, MidYun, "
                                     "MidShe, MidDiao, MidDeng FROM %1 ORDER BY RecNo, rowid")
                          .arg(store::quoteIdent(site)));
}

} // namespace lirra::sites
