#pragma once
// The cache of measured syllable contours of one site, so that a second tone
// analysis reads only the recordings that changed.
//
// It is a file of its own, <program folder>/cache/tone-contours/<site>.tsv,
// never a table of the survey database: the cache is thrown away and rebuilt
// whenever it cannot be read, and nothing done to it can touch the survey.
// It lies outside the site's recording folder so that the recordings check,
// backups and copies of that folder see only recordings.
//
// A contour is keyed by its recording (path relative to the program folder,
// size in bytes, modification time in ms), the entry's syllable count, the
// syllable's number and the voiced stretch it was measured over (ms; -1 when
// it was found in the recording), so a new take, a re-timed syllable or a
// re-segmented entry each miss. Saving keeps only the contours looked up or
// stored since loading, so the file does not grow with entries long gone.
//
// Text, one contour a line after a version line; any line that does not read
// drops the whole file (a damaged cache is a cold cache). Saved through
// sig::SaveFile (a temporary file renamed over the old one).

#include "common/Result.h"
#include "signal/analysis/ToneContour.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace lirra::phonology {

struct ContourKey {
    QString file;          // relative to the program folder
    qint64 size = 0;
    qint64 mtimeMs = 0;
    int count = 0;         // syllables of the entry
    int syid = 0;
    double from = -1, to = -1;   // the stretch measured over, ms; -1: found in the recording

    QString text() const;
};

struct CachedContour {
    bool usable = false;
    sig::ToneContour contour;
    QString reason;        // why not usable
};

class ToneContourCache {
public:
    explicit ToneContourCache(QString file);

    static QString fileFor(const QString& programFolder, const QString& site);

    // Reads the file; a missing or unreadable one leaves the cache empty.
    void load();
    bool loadedWhole() const { return readOk_; }

    std::optional<CachedContour> find(const ContourKey& key);
    void put(const ContourKey& key, const CachedContour& value);

    // Writes the contours used since loading when anything changed.
    Result<void> save();

private:
    QString file_;
    QHash<QString, CachedContour> entries_;
    QSet<QString> used_;
    bool dirty_ = false;
    bool readOk_ = false;
};

} // namespace lirra::phonology
