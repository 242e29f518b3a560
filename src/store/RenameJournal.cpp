/*
 * Keeps an ordered list of pending folder moves in a RenameJournal table, reached through the
 * shared data module. record appends moves and creates the table on first use, pending reads them
 * back in step order, and clear empties the table. pending and clear treat a missing table as an
 * empty journal.
 */
#include "store/RenameJournal.h"

namespace lirra::store {

// Stops at the first insert that fails and returns its error; the rows already inserted are left
// to the caller's transaction.
Result<void> RenameJournal::record(const QList<FolderMove>& moves)
{
    if (auto r = data_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS RenameJournal "
                                           "(Step INTEGER PRIMARY KEY, FromPath TEXT NOT NULL, ToPath TEXT NOT NULL)"));
        !r)
        return r;
    for (const FolderMove& m : moves)
        if (auto r = data_.exec(QStringLiteral("INSERT INTO RenameJournal (FromPath, ToPath) VALUES (?, ?)"), {m.from, m.to});
            !r)
            return r;
    return {};
}

Result<QList<FolderMove>> RenameJournal::pending()
{
    QList<FolderMove> out;
    if (!data_.tablePresent(kRenameJournalTable))
        return out;
    // Step is an INTEGER PRIMARY KEY that each insert numbers upward, so ordering by it replays
    // the moves in the order recorded.
    auto q = data_.query(QStringLiteral("SELECT FromPath, ToPath FROM RenameJournal ORDER BY Step"));
    if (!q)
        return fail(q.error());
    while (q->next())
        out.append({q->value(0).toString(), q->value(1).toString()});
    return out;
}

Result<void> RenameJournal::clear()
{
    if (!data_.tablePresent(kRenameJournalTable))
        return {};
    return data_.exec(QStringLiteral("DELETE FROM RenameJournal"));
}

} // namespace lirra::store
