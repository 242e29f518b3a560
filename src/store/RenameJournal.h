#pragma once
// The journal of a site rename's folder moves (table RenameJournal). A rename
// commits its tables, its register row and these rows in one transaction and
// moves the folders afterwards; the rows are removed once every folder has
// moved. Rows that remain mean the program stopped in between: start-up and
// the next rename replay them (base/core/SiteFolderMoves), so a site is never
// separated from its recordings.
//
// Paths are relative to the program folder ("data/西关/西关01"), so a survey
// copied elsewhere still finds them. Steps run in the order recorded.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>

namespace lirra::store {

inline const QString kRenameJournalTable = QStringLiteral("RenameJournal");

struct FolderMove {
    QString from;
    QString to;
    bool operator==(const FolderMove&) const = default;
};

class RenameJournal {
public:
    explicit RenameJournal(TDataModuleAllUse& data) : data_(data) {}

    // Adds the moves after any still pending; run it inside the rename's transaction.
    Result<void> record(const QList<FolderMove>& moves);
    // The moves not yet confirmed, in order; empty when there is no journal.
    Result<QList<FolderMove>> pending();
    // Forgets every move (all of them have been made).
    Result<void> clear();

private:
    TDataModuleAllUse& data_;
};

} // namespace lirra::store
