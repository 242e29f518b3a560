#pragma once
// Tone values measured from a site's recordings: for every segmented
// syllable with a recording, its F0 contour (sig::MeasureContour), and per
// tone category the mean contour on the five-level scale with its spread,
// token count, mean duration and suggested Chao numeral, and the tokens that
// look mislabelled (sig::AnalyseTones). Nothing in the survey is changed.
//
// Which syllables: the one syllable of each single-syllable entry (its
// transcribed tone is its category), and the first syllable of each
// multi-syllable entry, whose citation tones form a separate group (later
// syllables carry tone sandhi and are left out). The voiced stretch is the
// stored one (syVoicedStart..syVoicedEnd); where the entry has not been timed
// it is found in the recording (sig::CutSyllables) without being stored.
//
// The recordings are read on worker threads (one per hardware thread) and
// each contour is kept in a ToneContourCache keyed by the recording's size
// and modification time.
//
// Usage:
//   ToneValues tones(db, programFolder, site);
//   auto report = tones.analyse();        // report->categories, ->outliers, ->unusable

#include "common/Result.h"
#include "signal/analysis/ToneContour.h"

#include <QList>
#include <QString>

#include <functional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

struct ToneCategory {
    QString tone;               // as transcribed
    bool firstOfMany = false;   // the group of first syllables of multi-syllable entries
    sig::CategoryValue value;
    bool transcribedAgrees = false;   // the transcribed digits equal the suggested numeral
};

struct ToneOutlierEntry {
    qint64 id = 0;
    int syid = 0;
    QString tone, closerTo;
    bool firstOfMany = false;
    QString phrase, ph, recording;   // recording: absolute path
    double distance = 0, distanceToOther = 0;   // T-units
    sig::ContourPoints contour{};               // the token's own, T-values
};

struct UnusableSyllable {
    qint64 id = 0;
    int syid = 0;
    QString tone, reason;
};

struct ToneReport {
    QString site;
    sig::SpeakerRange range;
    QList<ToneCategory> categories;   // single-syllable group first, each in tone order
    QList<ToneOutlierEntry> outliers;
    QList<UnusableSyllable> unusable;
    double threshold = 0;      // the single-syllable group's outlier distance
    int measured = 0;          // contours measured from the recordings this time
    int cached = 0;            // contours taken from the cache
    QString cacheProblem;      // why the cache could not be saved (the analysis stands)
};

struct ToneOptions {
    int threads = 0;                              // 0: one per hardware thread
    bool useCache = true;
    std::function<void(int percent)> progress;    // called when the percentage changes
};

// The digits of a transcribed tone ("35", "³⁵", "˧˥" → "35"; empty when none).
QString toneDigits(const QString& tone);

class ToneValues {
public:
    ToneValues(store::TDataModuleAllUse& db, QString programFolder, QString site);

    // Fails when the site has no segmented syllables with recordings.
    Result<ToneReport> analyse(const ToneOptions& options = {});

    QString cacheFile() const;

private:
    store::TDataModuleAllUse& db_;
    QString folder_;
    QString site_;
};

} // namespace lirra::phonology
