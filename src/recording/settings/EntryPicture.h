#pragma once
// One picture per entry, kept beside the site's recordings:
//
//   <program folder>/data/<site>/pic/<site><NN>/<NNNNN><gloss>.jpg|.png|.ico
//
// NN = ceil(entry / 100) with at least two digits (the older bucket rule, so
// entry 100 is in bucket 01 while its recording is in 02), NNNNN the entry
// number with at least five digits. Look-up order: .jpg, .png, .ico.
//
// A replacement is stored with a lower-case extension (look-ups are
// case-sensitive on Linux) and the entry's other picture files are removed,
// so the picture just chosen is the one shown.

#include "common/Result.h"

#include <QString>

namespace lirra::recording {

inline const QString kMsgCannotCreateFolder = QStringLiteral("无法创建目录：");
inline const QString kPictureFilter = QStringLiteral("*.jpg;*.png;*.ico|*.jpg;*.png;*.ico");

// "data/<site>/pic" and its bucket for the entry, under the program folder.
QString pictureFolder(const QString& programFolder, const QString& site);
QString pictureBucket(const QString& programFolder, const QString& site, qint64 entry);
// The base name without extension; an error when the site or gloss cannot be part of a file name.
Result<QString> pictureBase(const QString& programFolder, const QString& site, const QString& gloss, qint64 entry);
// The first existing picture of a base name, or "".
QString findPicture(const QString& base);
// Creates the picture folder and the bucket; the error is "无法创建目录：" + folder.
Result<void> ensurePictureFolders(const QString& programFolder, const QString& site, qint64 entry);
// Copies `source` to base + its lower-cased extension and removes the entry's
// other pictures; answers the stored file. Choosing the stored file itself changes nothing.
Result<QString> replacePicture(const QString& programFolder, const QString& site, const QString& gloss,
                               qint64 entry, const QString& source);

} // namespace lirra::recording
