#pragma once
// What the recording window does to recording files: saving a take under the
// entry it belongs to, moving a file when its gloss changes, deleting an
// entry's files, and the check on the phonetics program's path.
//
// A take belongs to the entry on which recording started: the owner is a
// site, a row and an entry number, never "whatever row the list shows now".
// A save writes through SaveWave, which writes a temporary file in the bucket
// folder and renames it over the target, so an existing recording is never
// deleted before its replacement is safely on disk.

#include "common/Result.h"
#include "signal/core/WaveObj.h"
#include "store/Unit_DataModelAllUse.h"

#include <QString>
#include <QStringList>

namespace lirra::recording {

struct TakeOwner {
    QString site;
    qint64 rowid = 0;
    qint64 id = 0;
    friend bool operator==(const TakeOwner&, const TakeOwner&) = default;
};

// "仔细注意：义项中不能包含字符 "c" ！请改正或删掉后再存盘！"
QString badGlossMessage(QChar c);
// "不能保存录音文件,请检查义项是否含有不可做文件名的字符"
QString cannotSaveMessage();

// Saves the selection of `waves` (the whole recording when the cursors stand
// on the screen edges) as the owner's recording:
//  0. a take without sound (no samples, or every sample zero) is not saved:
//     nothing is written or changed, and the answer is an empty path;
//  1. the owner's gloss loses its control characters and its blanks at both
//     ends (comm::cleanGloss), and the cleaned gloss is stored;
//  2. a gloss with a forbidden file-name character is refused (badGlossMessage);
//  3. the bucket folder is made ("无法创建目录：" + folder when that fails);
//  4. the file is written (cannotSaveMessage when that fails);
//  5. IsRec of the owner's row is set.
// Answers the path written (empty for a take without sound).
Result<QString> saveTake(store::TDataModuleAllUse& db, const QString& programFolder, const TakeOwner& owner,
                         sig::IMultiWaveObj* waves);

// Moves the recording of an entry whose gloss changed from oldGloss to
// newGloss (whichever candidate name the reader finds). The new gloss is
// checked first; nothing moves when it holds a forbidden character. Answers
// the new path, or an empty string when the entry had no recording.
Result<QString> moveRecordingForGloss(const QString& programFolder, const QString& site, qint64 id,
                                      const QString& oldGloss, const QString& newGloss);

// Deletes every candidate file of an entry (full gloss, short gloss, legacy
// bucket). Answers how many files were removed.
Result<int> deleteRecordingFiles(const QString& programFolder, const QString& site, qint64 id, const QString& gloss);

} // namespace lirra::recording
