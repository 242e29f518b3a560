/*
 * Finds the site's word table, then reads RecNo and YXNum from the entry to insert after. In one
 * transaction it moves every later RecNo up by one, takes max(ID)+1 as the new ID and writes the
 * row to the "sy"-prefixed companion table (if one is stored) and to the word table. It then makes
 * sure the RecNo index exists and commits. Only after the commit does it mark the inventories in
 * the app state as stale.
 */
#include "sites/AddEntry.h"

#include "base/comm/Unit_Comm.h"

#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

namespace lirra::sites {

Result<AddedEntry> addEntryAfter(app::AppCore& core, const QString& site, qint64 afterId, const QString& item,
                                 const QString& gloss)
{
    auto& data = core.data();
    auto registered = store::SiteRegister(data).resolve(site);
    if (!registered)
        return fail(registered.error());
    const QString table = data.storedTableName(*registered);
    if (table.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    const QString t = store::quoteIdent(table);

    // With afterId 0, recNo stays 0 and YXNum stays null, so the shift below moves every entry
    // with a RecNo above 0 and the new entry takes RecNo 1.
    qint64 recNo = 0;
    QVariant yxNum;
    if (afterId != 0) {
        auto q = data.query(QStringLiteral("SELECT RecNo, YXNum FROM %1 WHERE ID = ? ORDER BY rowid LIMIT 1").arg(t),
                            {afterId});
        if (!q)
            return fail(q.error());
        if (!q->next())
            return fail(QStringLiteral("找不到编号为 %1 的词条。").arg(afterId).toStdString());
        recNo = q->value(0).toLongLong();
        yxNum = q->value(1);
    }

    // The gloss names the entry's recording file.
    const QString cleanGloss = comm::cleanGloss(gloss);

    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Example: inserting after the entry at RecNo 5 moves 6, 7, 8 to 7, 8, 9, which leaves 6 free
    // for the new entry.
    if (auto r = data.exec(QStringLiteral("UPDATE %1 SET RecNo = RecNo + 1 WHERE RecNo > ?").arg(t), {recNo}); !r)
        return fail(r.error());
    auto maxId = data.scalar(QStringLiteral("SELECT max(ID) FROM %1").arg(t));
    if (!maxId)
        return fail(maxId.error());
    // On an empty table max(ID) is null, so the first ID given out is 1.
    const AddedEntry added{maxId->isNull() ? 1 : maxId->toLongLong() + 1, recNo + 1};

    const QString sy = data.storedTableName(QStringLiteral("sy") + table);
    if (!sy.isEmpty())
        if (auto r = data.exec(QStringLiteral("INSERT INTO %1 (ID, phrase, notes) VALUES (?, ?, ?)").arg(store::quoteIdent(sy)),
                               {added.id, item, cleanGloss});
            !r)
            return fail(r.error());
    if (auto r = data.exec(QStringLiteral("INSERT INTO %1 (ID, YXNum, Phrase, Notes, RecNo, IsRec, IsConfirm, IsVerify) "
                                          "VALUES (?, ?, ?, ?, ?, 0, 0, 0)")
                               .arg(t),
                           {added.id, yxNum, item, cleanGloss, added.recNo});
        !r)
        return fail(r.error());
    if (auto r = data.ensureRecNoIndex(table); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    core.state().InventoriesStale = true;
    return added;
}

} // namespace lirra::sites
