#pragma once
// Where recordings live. An entry's recording is addressed only by its site,
// its entry number (ID) and its gloss:
//
//   <program folder>/data/<site>/<site><NN>/<NNNNN><gloss>.wav
//
// NN is the bucket of 100 consecutive entry numbers (at least two digits) and
// NNNNN the entry number (at least five digits). The current rule puts entries
// 0-99 in bucket 01; the legacy rule, still read but never written, puts 1-100
// there. Paths always use "/".
//
// The builders refuse names that would leave the site's folder or that the file
// system cannot hold, so neither a reader nor a writer can be pointed elsewhere.

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace lirra::comm {

enum class BucketRule { Current, Legacy };

// Bucket number of an entry under each rule.
qint64 bucketNumber(qint64 entry, BucketRule rule);

// Path relative to the program folder ("data/abc/abc02/00123天.wav").
Result<QString> relativeRecordingPath(const QString& site, const QString& gloss, qint64 entry,
                                      BucketRule rule = BucketRule::Current);

// `programFolder` ends with "/" (as the shared program folder does).
Result<QString> MakeRecName(const QString& programFolder, const QString& site, const QString& gloss,
                            qint64 entry);
Result<QString> MakeOldRecName(const QString& programFolder, const QString& site, const QString& gloss,
                               qint64 entry);

// How many candidates a reader tries: the recording and verification windows try
// three (full gloss, gloss cut to 6 characters, legacy bucket); the segmentation
// check window and the multi-site search the first two.
enum class RecordingReader { AllThree = 3, FirstTwo = 2 };

QStringList recordingCandidates(const QString& programFolder, const QString& site, const QString& gloss,
                                qint64 entry, RecordingReader reader = RecordingReader::AllThree);

// The first candidate that exists, or an empty string.
QString findRecording(const QString& programFolder, const QString& site, const QString& gloss,
                      qint64 entry, RecordingReader reader = RecordingReader::AllThree);

// The site's folder and its picture folder, relative to the program folder.
QString siteFolder(const QString& programFolder, const QString& site);

// Refuses a site name that cannot be a single folder name (separators, NUL,
// control characters, "." or "..", over 255 bytes with its bucket suffix).
Result<void> checkSiteFolderName(const QString& site);

// The gloss cut to its first 6 characters without splitting a surrogate pair.
QString shortGloss(const QString& gloss);

} // namespace lirra::comm
