/*
 * Stores and finds one picture per entry under the site's pic folder. pictureFolder, pictureBucket
 * and pictureBase build the path in layers, and pictureBase also refuses a site or gloss that
 * cannot form a file name. findPicture tries the extensions in kExtensions order. replacePicture
 * makes the folders, copies the source into a ".part" file beside the target, replaces the target
 * with it via sig::ReplaceWith, and then deletes the entry's pictures under the other extensions.
 */
#include "recording/settings/EntryPicture.h"

#include "base/comm/RecordingPaths.h"
#include "signal/core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lirra::recording {

namespace {
// This is the look-up order, and also the set of files replacePicture clears.
const QStringList kExtensions = {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".ico")};

Result<void> makeFolder(const QString& folder)
{
    // Success requires the path to be a directory afterwards; a plain file of that name, or a
    // failed mkpath, gives the error.
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        if (QFileInfo(folder).isDir())
            return {};
    return fail((kMsgCannotCreateFolder + QDir::toNativeSeparators(folder)).toStdString());
}
} // namespace

QString pictureFolder(const QString& programFolder, const QString& site)
{
    return comm::siteFolder(programFolder, site) + QStringLiteral("/pic");
}

QString pictureBucket(const QString& programFolder, const QString& site, qint64 entry)
{
    // For example, entry 100 goes to bucket 01 and entry 101 to 02; entries of 0 or below go to
    // 00. Padding is a minimum, so entry 12345 gives 124.
    const qint64 nn = entry > 0 ? (entry + 99) / 100 : 0;
    return pictureFolder(programFolder, site) + QLatin1Char('/') + site + QStringLiteral("%1").arg(nn, 2, 10, QLatin1Char('0'))
         + QLatin1Char('/');
}

Result<QString> pictureBase(const QString& programFolder, const QString& site, const QString& gloss, qint64 entry)
{
    if (auto r = comm::checkSiteFolderName(site); !r)
        return fail(r.error());
    // The gloss is part of a file name: it may not lead elsewhere.
    if (gloss.contains(QLatin1Char('/')) || gloss.contains(QChar(0)) || gloss == QStringLiteral(".")
        || gloss == QStringLiteral(".."))
        return fail(QStringLiteral("义项“%1”不能用作文件名。").arg(gloss).toStdString());
    // The entry is padded to at least five digits: entry 7 with gloss x gives
    // ".../<site>01/00007x".
    return pictureBucket(programFolder, site, entry) + QStringLiteral("%1").arg(entry, 5, 10, QLatin1Char('0')) + gloss;
}

QString findPicture(const QString& base)
{
    for (const QString& ext : kExtensions)
        if (QFileInfo(base + ext).isFile())
            return base + ext;
    return {};
}

Result<void> ensurePictureFolders(const QString& programFolder, const QString& site, qint64 entry)
{
    if (auto r = makeFolder(pictureFolder(programFolder, site)); !r)
        return r;
    return makeFolder(pictureBucket(programFolder, site, entry));
}

Result<QString> replacePicture(const QString& programFolder, const QString& site, const QString& gloss,
                               qint64 entry, const QString& source)
{
    auto base = pictureBase(programFolder, site, gloss, entry);
    if (!base)
        return base;
    if (auto r = ensurePictureFolders(programFolder, site, entry); !r)
        return fail(r.error());
    const QFileInfo src(source);
    // The suffix is lower-cased: a source "A.JPG" is stored as ".jpg".
    const QString ext = QLatin1Char('.') + src.suffix().toLower();
    const QString target = *base + ext;
    // canonicalFilePath is only compared once the target exists; choosing the stored file returns
    // it untouched.
    if (QFileInfo::exists(target) && src.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return target;   // the stored picture itself: copying would destroy it
    // Copied beside the target, then renamed over it: the old picture stays until the new one is whole.
    const QString temp = *base + QStringLiteral(".part");
    // A leftover ".part" is removed first, because QFile::copy does not overwrite an existing
    // file.
    QFile::remove(temp);
    if (!src.isFile() || !QFile::copy(source, temp)) {
        QFile::remove(temp);
        return fail(QStringLiteral("无法复制图片“%1”。").arg(QDir::toNativeSeparators(source)).toStdString());
    }
    if (!sig::ReplaceWith(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString()))
        return fail(QStringLiteral("无法保存图片“%1”。").arg(QDir::toNativeSeparators(target)).toStdString());
    // Older pictures under other extensions are removed so findPicture's order cannot show them
    // instead of the new one.
    for (const QString& other : kExtensions)
        if (other != ext)
            QFile::remove(*base + other);
    return target;
}

} // namespace lirra::recording
