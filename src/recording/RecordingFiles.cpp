/*
 * Saves, renames and deletes an entry's recording files and keeps the word table's Notes and IsRec
 * columns in step with them. saveTake goes in a fixed order: measure the take, read the owner's
 * gloss by rowid, clean it and store it back, check it for forbidden characters, derive the path
 * with comm::MakeRecName, make the folder, write the wave, and only then set IsRec.
 * moveRecordingForGloss and deleteRecordingFiles touch only files, locating them through comm's
 * recording lookups. Errors come back as Result failures carrying a user-facing message or the
 * database's own error.
 */
#include "recording/RecordingFiles.h"

#include "recording/TakeLevel.h"

#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "signal/core/WFileOut.h"
#include "store/SqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace lirra::recording {

QString badGlossMessage(QChar c)
{
    return QStringLiteral("仔细注意：义项中不能包含字符 \"") + c + QStringLiteral("\" ！请改正或删掉后再存盘！");
}

QString cannotSaveMessage()
{
    return QStringLiteral("不能保存录音文件,请检查义项是否含有不可做文件名的字符");
}

Result<QString> saveTake(store::TDataModuleAllUse& db, const QString& programFolder, const TakeOwner& owner,
                         sig::IMultiWaveObj* waves)
{
    // A take of silence (a wiped or empty plot) must never replace a recording
    // or mark the entry recorded.
    if (!waves || measureTake(waves).silent())
        return QString();
    // The site name reaches SQL only as a quoted identifier; the rowid and every value are bound
    // parameters.
    const QString t = store::quoteIdent(owner.site);
    auto g = db.scalar(QStringLiteral("SELECT Notes FROM %1 WHERE rowid = ?").arg(t), {owner.rowid});
    if (!g)
        return fail(g.error());
    // A query that succeeds but yields an invalid value is reported as a missing entry.
    if (!g->isValid())
        return fail("词条不存在");
    QString gloss = g->toString();
    const QString cleaned = comm::cleanGloss(gloss);
    // The cleaned gloss is stored before the file is named, so the file name and the stored gloss
    // agree; an unchanged gloss costs no write.
    if (cleaned != gloss) {
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET Notes = ? WHERE rowid = ?").arg(t), {cleaned, owner.rowid});
            !r)
            return fail(r.error());
        gloss = cleaned;
    }
    QChar bad;
    // A false answer means a forbidden character was found, and it is handed back in `bad` for the
    // message.
    if (!comm::FindBadFileChar(gloss, &bad))
        return fail(badGlossMessage(bad).toStdString());
    auto target = comm::MakeRecName(programFolder, owner.site, gloss, owner.id);
    if (!target)
        return fail(cannotSaveMessage().toStdString());
    const QString folder = QFileInfo(*target).absolutePath();
    if (!QDir().mkpath(folder))
        return fail((QStringLiteral("无法创建目录：") + folder).toStdString());
    // The save is a failure both when SaveWave reports an error and when it answers false.
    auto saved = sig::SaveWave(waves, QFile::encodeName(*target).toStdString(), sig::kSaveFormatRiff);
    if (!saved || !*saved)
        return fail(cannotSaveMessage().toStdString());
    // IsRec is set only after the file is on disk, so a failed write never marks the entry
    // recorded, although a cleaned gloss may already have been stored.
    if (auto r = db.exec(QStringLiteral("UPDATE %1 SET IsRec = 1 WHERE rowid = ?").arg(t), {owner.rowid}); !r)
        return fail(r.error());
    return *target;
}

Result<QString> moveRecordingForGloss(const QString& programFolder, const QString& site, qint64 id,
                                      const QString& oldGloss, const QString& newGloss)
{
    QChar bad;
    if (!comm::FindBadFileChar(newGloss, &bad))
        return fail(badGlossMessage(bad).toStdString());
    // The new gloss is checked before this lookup, so a forbidden character is refused even when
    // there is no file to move or the gloss did not change.
    const QString found = comm::findRecording(programFolder, site, oldGloss, id);
    if (found.isEmpty() || oldGloss == newGloss)
        return QString();
    auto target = comm::MakeRecName(programFolder, site, newGloss, id);
    if (!target)
        return fail(target.error());
    // The file already carries the new name (both glosses map to the same path), so nothing is
    // renamed.
    if (found == *target)
        return *target;
    if (!QDir().mkpath(QFileInfo(*target).absolutePath()))
        return fail((QStringLiteral("无法创建目录：") + QFileInfo(*target).absolutePath()).toStdString());
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(found).constData(), QFile::encodeName(*target).constData()) != 0)
        return fail(("Unable to write " + *target).toStdString());
    return *target;
}

Result<int> deleteRecordingFiles(const QString& programFolder, const QString& site, qint64 id, const QString& gloss)
{
    int removed = 0;
    QStringList failed;
    // Each candidate name is tried. Missing files are skipped, and a failed removal does not stop
    // the others, so the one error message lists every file that stayed.
    for (const QString& p : comm::recordingCandidates(programFolder, site, gloss, id)) {
        if (!QFileInfo::exists(p))
            continue;
        if (QFile::remove(p))
            ++removed;
        else
            failed << p;
    }
    if (!failed.isEmpty())
        return fail(("无法删除文件：" + failed.join(QStringLiteral("、"))).toStdString());
    // Zero when none of the candidate files existed.
    return removed;
}

} // namespace lirra::recording
