#pragma once
// An entry's syllables as a Praat TextGrid, and a corrected TextGrid back
// into the syllable table.
//
// The grid spans the whole recording (seconds) with five interval tiers:
//   entry     the transcription as written, over the speech span;
//   syllable  each syllable's text over its span;
//   initial   the initial over the syllable's unvoiced onset (before its
//             voiced stretch); when the onset is voiced too (m, l, a zero
//             initial) over the syllable's first fifth, a nominal place;
//   final     the final over the rest of the syllable;
//   tone      the tone over the voiced stretch, where it is heard.
// Reading back takes only the syllable tier: its labelled intervals must be
// the entry's syllables, in number and text; the tone tier's labelled
// intervals, when present, give the voiced stretches.

#include "common/Result.h"
#include "phonology/SyllableTimes.h"
#include "phonology/TextGrid.h"

#include <QList>
#include <QString>

#include <optional>

namespace lirra::phonology {

inline const QString kTierEntry = QStringLiteral("entry");
inline const QString kTierSyllable = QStringLiteral("syllable");
inline const QString kTierInitial = QStringLiteral("initial");
inline const QString kTierFinal = QStringLiteral("final");
inline const QString kTierTone = QStringLiteral("tone");

// The grid of a timed entry over a recording of `durationMs`.
Result<TextGrid> entryTextGrid(const TimedEntry& e, double durationMs);

// The spans the syllable tier gives the entry's syllables (ms), or why not.
Result<QList<SyllableSpanMs>> spansFromTextGrid(const TextGrid& grid, const TimedEntry& e);

// The length of a WAV file in ms.
Result<double> recordingLengthMs(const QString& wavFile);

// Writes the entry's grid to `file` (temporary file renamed over it).
Result<void> writeEntryTextGrid(SyllableTimes& times, qint64 id, const QString& file);

struct TextGridExport {
    int written = 0;
    QList<SkippedEntry> skipped;   // no recording, no syllables, no times
};
// One grid per timed, recorded entry in `folder`, named as its recording,
// beside a copy of the recording, so that Praat opens the pair together.
Result<TextGridExport> writeSiteTextGrids(SyllableTimes& times, const QString& folder);

// Reads `file` and stores its syllable tier as times set by hand for entry
// `id` (when not given, the number its name starts with, as recordings are
// named). Answers the entry's ID.
Result<qint64> importTextGrid(SyllableTimes& times, const QString& file, std::optional<qint64> id = std::nullopt);

} // namespace lirra::phonology
