#pragma once
// Where each syllable of an entry lies in its recording: the syllable table's
// times (syStart, syEnd, syVoicedStart, syVoicedEnd, in ms from the start of
// the recording, and syHand). The search finds them from the recording and
// the entry's segmented syllables (sig::CutSyllables); a TextGrid read back or
// a boundary dragged in a window stores them as set by hand, and a later
// search never overwrites a row set by hand.
//
// A SyllableTimes works on the data module it is given (which must outlive it)
// and one site whose syllable table exists. Every write is one transaction.
//
// Usage:
//   SyllableTimes times(db, programFolder, site);
//   auto run = times.findSite({.progress = show});      // run->skipped lists what was not timed
//   auto e = times.entry(12);                           // e->syllables[0].start ...

#include "common/Result.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

struct TimedSyllable {
    qint64 syRecNo = 0;
    int syid = 0;
    QString syllable, ini, fn, pt;
    std::optional<double> start, end, voicedStart, voicedEnd;   // ms
    bool hand = false;
};

struct TimedEntry {
    qint64 id = 0;
    QString phrase, notes, ph, remark;   // the item, its gloss, the transcription, BeiZhu
    QList<TimedSyllable> syllables;      // segmented rows only, in syid order
    bool timed() const;                  // every syllable has a start and an end
};

// One entry a run did not time, and why (shown to the user).
struct SkippedEntry {
    qint64 id = 0;
    QString reason;
};

struct TimingRun {
    int timed = 0;             // entries whose times were found and stored
    int rowsKept = 0;          // rows set by hand, left as they were
    QList<SkippedEntry> skipped;
};

struct TimingOptions {
    int threads = 0;                              // 0: one per hardware thread
    std::function<void(int percent)> progress;    // called when the percentage changes
};

// One syllable's span as a writer gives it (ms).
struct SyllableSpanMs {
    double start = 0, end = 0;
    std::optional<double> voicedStart, voicedEnd;
};

inline const QString kSkipNoRecording = QStringLiteral("没有录音");
inline const QString kSkipNoSyllables = QStringLiteral("没有切分的音节");

class SyllableTimes {
public:
    SyllableTimes(store::TDataModuleAllUse& db, QString programFolder, QString site);

    // The syllable table, with its time columns (added when missing).
    Result<void> ensureTable();

    // The entries that have segmented syllables, in ID order.
    Result<QList<TimedEntry>> entries();
    Result<TimedEntry> entry(qint64 id);
    // The entries of the word table without segmented syllables, in ID order.
    Result<QList<qint64>> unsegmented();
    // The entry's recording (the first of the usual candidates), empty when none.
    QString recordingOf(const TimedEntry& e) const;

    // Finds and stores the times of every entry; entries without recording or
    // syllables, or whose recording cannot be cut, are skipped and listed.
    Result<TimingRun> findSite(const TimingOptions& options = {});
    Result<TimingRun> findEntries(const QList<qint64>& ids, const TimingOptions& options = {});

    // Stores spans given by a person, one per syllable of the entry in syid
    // order (a count that differs is refused), marked as set by hand.
    Result<void> storeByHand(qint64 id, const QList<SyllableSpanMs>& spans);

private:
    Result<QList<TimedEntry>> load(const QString& where, const QVariantList& values);
    Result<TimingRun> find(QList<TimedEntry> todo, const TimingOptions& options);
    QString table() const;

    store::TDataModuleAllUse& db_;
    QString folder_;
    QString site_;
};

} // namespace lirra::phonology
