#pragma once
// Praat's TextGrid text files: annotation tiers over a sound, times in
// seconds. Written in the long text format, UTF-8 without BOM, numbers in
// their shortest exact form and `"` doubled inside labels, as Praat writes
// them. Read in both text formats (long, and short including the old
// "ooTextFile short" header), from UTF-8 with or without BOM and UTF-16
// little or big endian with BOM; a file in neither is read as Latin-1, as
// Praat reads it. The binary format is not read.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lirra::phonology {

struct TgInterval {
    double xmin = 0, xmax = 0;
    QString text;
    bool operator==(const TgInterval&) const = default;
};

struct TgPoint {
    double time = 0;
    QString mark;
    bool operator==(const TgPoint&) const = default;
};

struct TgTier {
    QString name;
    bool intervalTier = true;     // IntervalTier, else TextTier (points)
    double xmin = 0, xmax = 0;
    QList<TgInterval> intervals;  // contiguous from xmin to xmax
    QList<TgPoint> points;
    bool operator==(const TgTier&) const = default;

    // Appends [from, to) labelled `text`, first an empty interval over any gap
    // since the last one; nothing when to <= from. The tier's xmax follows.
    void addInterval(double from, double to, const QString& text);
    // Closes the tier at `end` with an empty interval when it stops short.
    void closeAt(double end);
    const TgInterval* labelled(int k) const;   // the k-th interval with a label (0-based)
};

struct TextGrid {
    double xmin = 0, xmax = 0;
    QList<TgTier> tiers;
    bool operator==(const TextGrid&) const = default;
    const TgTier* tier(const QString& name) const;
};

// The long text format as UTF-8 bytes.
QByteArray writeTextGrid(const TextGrid& grid);
// The short text format (for tests and peers that want it).
QByteArray writeTextGridShort(const TextGrid& grid);

// Reads either text format in any of the encodings above.
Result<TextGrid> readTextGrid(const QByteArray& bytes);

// A double in the shortest text that reads back to the same value ("0.1", "2").
QString shortestNumber(double v);

} // namespace lirra::phonology
