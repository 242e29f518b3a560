/*
 * Plans, checks and carries out the folder moves of a site rename. planSiteFolderMoves lists the
 * bucket subfolders first and the site folder last, so each bucket is renamed while its parent
 * still has the old name. takenTargets reports which targets already exist. finishFolderMoves
 * reads the moves back from the rename journal, makes them in journal order and clears the journal
 * only after the last one succeeds.
 */
#include "base/core/SiteFolderMoves.h"

#include "common/CrashPoints.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace lirra::app {

QList<store::FolderMove> planSiteFolderMoves(const QString& home, const QString& from, const QString& to)
{
    QList<store::FolderMove> moves;
    const QString oldFolder = QStringLiteral("data/") + from;
    const QString newFolder = QStringLiteral("data/") + to;
    const QDir root(home);
    // With no site folder there is nothing to move, so the list stays empty and does not even hold
    // the site-folder move.
    if (!QFileInfo(root.filePath(oldFolder)).isDir())
        return moves;
    // Matches the old site name followed only by digits: with from "abc", "abc07" captures "07"
    // and becomes "<to>07", while "abcd07" and "abc07x" do not match. Escaping keeps regex
    // characters in a site name literal.
    const QRegularExpression bucket(QStringLiteral("^%1(\\d+)$").arg(QRegularExpression::escape(from)));
    // Buckets can sit directly in the site folder or in its "pic" subfolder; a missing pic folder
    // gives an empty entry list.
    for (const QString& parent : {oldFolder, oldFolder + QStringLiteral("/pic")}) {
        const QStringList subfolders = QDir(root.filePath(parent)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& sub : subfolders)
            if (const auto m = bucket.match(sub); m.hasMatch())
                moves.append({parent + QLatin1Char('/') + sub, parent + QLatin1Char('/') + to + m.captured(1)});
    }
    // This move comes last because every bucket path above lies under oldFolder.
    moves.append({oldFolder, newFolder});
    return moves;
}

QStringList takenTargets(const QString& home, const QList<store::FolderMove>& moves)
{
    QStringList taken;
    for (const store::FolderMove& m : moves) {
        const QString target = QDir(home).filePath(m.to);
        // isSymLink also catches a dangling link, which exists() reports as absent.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            taken << QDir::toNativeSeparators(target);
    }
    return taken;
}

Result<void> finishFolderMoves(store::TDataModuleAllUse& data, const QString& home)
{
    store::RenameJournal journal(data);
    auto moves = journal.pending();
    if (!moves)
        return fail(moves.error());
    if (moves->isEmpty())
        return {};
    const QDir root(home);
    for (const store::FolderMove& m : *moves) {
        const QString from = root.filePath(m.from);
        const QString to = root.filePath(m.to);
        // The source is gone, so this move was made before a crash; skipping it lets a replayed
        // journal run again without harm.
        if (!QFileInfo(from).isDir())
            continue;   // made before the program stopped
        // Only an empty folder is removed; a non-empty one makes the rename below fail and leaves
        // the journal in place.
        if (QFileInfo(to).isDir() && QDir(to).isEmpty())
            QDir(root).rmdir(m.to);
        if (!QDir().rename(from, to))
            return fail(QStringLiteral("无法把文件夹“%1”改名为“%2”，请关闭正在使用这些文件夹的程序，或手工改名后重新启动。")
                            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to))
                            .toStdString());
        crashPoint("rename.moved");
    }
    crashPoint("rename.moves-made");
    // The journal is cleared only here, so a failure or crash at any earlier point leaves the
    // remaining moves to be replayed.
    return journal.clear();
}

} // namespace lirra::app
