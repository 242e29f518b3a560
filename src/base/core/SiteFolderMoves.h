#pragma once
// The folder side of a site rename: the site's data folder and the recording
// and picture buckets inside it are named after the site. The moves are
// planned before the rename commits, journalled with it (store::RenameJournal)
// and made after it; finishFolderMoves() makes whatever the journal still
// holds, so a rename cut short by a crash is completed by the next start or
// the next rename.

#include "common/Result.h"
#include "store/RenameJournal.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lirra::app {

// The moves that rename site `from` to `to` under the program folder `home`
// (ending with "/"): each bucket "<from>NN" of the site folder and of its "pic"
// folder, then the site folder itself. Paths are relative to `home`.
QList<store::FolderMove> planSiteFolderMoves(const QString& home, const QString& from, const QString& to);

// The targets of `moves` that are already taken (native separators).
QStringList takenTargets(const QString& home, const QList<store::FolderMove>& moves);

// Makes every journalled move that is not yet made, in order, then clears the
// journal. A move whose source is gone was made before; an empty folder in its
// way (made by an older start-up) is removed. When a move cannot be made the
// journal stays for the next attempt and the error names the folders.
Result<void> finishFolderMoves(store::TDataModuleAllUse& data, const QString& home);

} // namespace lirra::app
