/*
 * Converts between a timed entry's syllable rows and a Praat TextGrid, in both directions, for one
 * entry or a whole site. Export builds the grid with entryTextGrid, sized to the recording length
 * that recordingLengthMs measures, and writes it through QSaveFile; the site export also copies
 * each recording beside its grid. Import reads a TextGrid, checks its syllable tier against the
 * entry with spansFromTextGrid, and passes the spans to SyllableTimes::storeByHand. Times are ms
 * in the database and seconds in the grid.
 */
#include "phonology/SyllableTextGrid.h"

#include "base/comm/Unit_Comm.h"
#include "signal/core/WFileIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace lirra::phonology {

namespace {

// When no usable voiced start is known, the initial takes this share of the syllable from its
// start; a syllable from 0 to 250 ms splits at 50 ms.
constexpr double kNominalInitialShare = 0.2;
// A voiced start closer than this to the syllable start is treated as having no unvoiced onset,
// and the nominal share is used instead.
constexpr double kMinInitialMs = 10.0;

Result<void> saveBytes(const QString& file, const QByteArray& bytes)
{
    QSaveFile f(file);
    // QSaveFile writes to a temporary file and replaces `file` only on commit, so a failed write
    // leaves any earlier file as it was; a short write also counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(QStringLiteral("无法写入 %1：%2").arg(file, f.errorString()).toStdString());
    return {};
}

} // namespace

Result<TextGrid> entryTextGrid(const TimedEntry& e, double durationMs)
{
    if (e.syllables.isEmpty())
        return fail(QStringLiteral("词条 %1 %2。").arg(e.id).arg(kSkipNoSyllables).toStdString());
    if (!e.timed())
        return fail(QStringLiteral("词条 %1 还没有音节的时间。").arg(e.id).toStdString());
    // The grid ends at the later of the recording's end and the last syllable's end, so a syllable
    // that runs past the measured length still fits.
    const double end = std::max(durationMs, *e.syllables.last().end) / 1000.0;
    TextGrid g;
    g.xmax = end;
    TgTier entry, syllable, initial, final_, tone;
    entry.name = kTierEntry;
    syllable.name = kTierSyllable;
    initial.name = kTierInitial;
    final_.name = kTierFinal;
    tone.name = kTierTone;
    // addInterval fills any gap before a span with an empty interval, so each tier runs without
    // holes.
    entry.addInterval(*e.syllables.first().start / 1000.0, *e.syllables.last().end / 1000.0, e.ph);
    for (const TimedSyllable& s : e.syllables) {
        const double a = *s.start, b = *s.end;
        syllable.addInterval(a / 1000.0, b / 1000.0, comm::trimBlanks(s.syllable));   // stored with the blank after it
        // With no initial, the split stays at the syllable start and the final covers the whole
        // syllable.
        double split = a;
        if (!s.ini.isEmpty()) {
            // Example with a span of 300–500 ms: a voiced start of 360 gives 60 ≥ 10 and 360 <
            // 500, so the initial runs 300–360; a voiced start of 305 is too close, and the split
            // falls at 300 + 200 × 0.2 = 340.
            split = s.voicedStart && *s.voicedStart - a >= kMinInitialMs && *s.voicedStart < b
                        ? *s.voicedStart
                        : a + (b - a) * kNominalInitialShare;
            initial.addInterval(a / 1000.0, split / 1000.0, s.ini);
        }
        final_.addInterval(split / 1000.0, b / 1000.0, s.fn);
        // A syllable without a valid voiced stretch gets no tone interval; that stretch is left
        // empty by the next addInterval or by closeAt.
        if (s.voicedStart && s.voicedEnd && *s.voicedEnd > *s.voicedStart)
            tone.addInterval(*s.voicedStart / 1000.0, *s.voicedEnd / 1000.0, s.pt);
    }
    // Every tier is closed at the same end, so all five share xmax before they are copied into the
    // grid.
    for (TgTier* t : {&entry, &syllable, &initial, &final_, &tone}) {
        t->closeAt(end);
        g.tiers.append(*t);
    }
    return g;
}

Result<QList<SyllableSpanMs>> spansFromTextGrid(const TextGrid& grid, const TimedEntry& e)
{
    const TgTier* tier = grid.tier(kTierSyllable);
    // Only an interval tier named syllable is read; a point tier of that name counts as missing.
    if (!tier || !tier->intervalTier)
        return fail("TextGrid 里没有名为 syllable 的区间层。");
    QList<const TgInterval*> labelled;
    // Blank intervals are the gaps between syllables; only the labelled ones are paired with
    // syllables, in order.
    for (const TgInterval& i : tier->intervals)
        if (!comm::trimBlanks(i.text).isEmpty())
            labelled.append(&i);
    if (labelled.size() != e.syllables.size())
        return fail(QStringLiteral("syllable 层有 %1 段标注，词条 %2 有 %3 个音节。")
                        .arg(labelled.size()).arg(e.id).arg(e.syllables.size()).toStdString());
    const TgTier* tone = grid.tier(kTierTone);
    QList<SyllableSpanMs> spans;
    for (int k = 0; k < labelled.size(); ++k) {
        const TgInterval& i = *labelled[k];
        // Both sides are trimmed before comparing, because the stored syllable keeps a trailing
        // blank.
        if (comm::trimBlanks(i.text) != comm::trimBlanks(e.syllables[k].syllable))
            return fail(QStringLiteral("syllable 层第 %1 段标注“%2”与词条 %3 的第 %1 个音节“%4”不符。")
                            .arg(k + 1).arg(i.text).arg(e.id).arg(e.syllables[k].syllable).toStdString());
        if (!(i.xmax > i.xmin) || i.xmin < 0)
            return fail(QStringLiteral("syllable 层第 %1 段的时间不对。").arg(k + 1).toStdString());
        // Seconds are turned back into ms; the voiced stretch stays empty unless a tone interval
        // fits inside.
        SyllableSpanMs s{i.xmin * 1000.0, i.xmax * 1000.0, std::nullopt, std::nullopt};
        if (tone && tone->intervalTier) {
            // The first labelled tone interval that lies wholly inside the syllable gives its
            // voiced stretch; one that crosses a syllable boundary is not used.
            for (const TgInterval& t : tone->intervals)
                if (!t.text.isEmpty() && t.xmin >= i.xmin && t.xmax <= i.xmax) {
                    s.voicedStart = t.xmin * 1000.0;
                    s.voicedEnd = t.xmax * 1000.0;
                    break;
                }
        }
        spans.append(s);
    }
    return spans;
}

Result<double> recordingLengthMs(const QString& wavFile)
{
    sig::WavReader r;
    auto f = r.Open(wavFile.toStdString(), 1);
    if (!f)
        return fail(f.error());
    // The frame count times the ms per frame gives the length in ms.
    return double(f->frames) * f->sample_ms;
}

Result<void> writeEntryTextGrid(SyllableTimes& times, qint64 id, const QString& file)
{
    auto e = times.entry(id);
    if (!e)
        return fail(e.error());
    // This is checked before the grid is built, because the grid needs the recording's length.
    const QString wav = times.recordingOf(*e);
    if (wav.isEmpty())
        return fail(QStringLiteral("词条 %1 %2。").arg(id).arg(kSkipNoRecording).toStdString());
    auto length = recordingLengthMs(wav);
    if (!length)
        return fail(length.error());
    auto grid = entryTextGrid(*e, *length);
    if (!grid)
        return fail(grid.error());
    return saveBytes(file, writeTextGrid(*grid));
}

Result<TextGridExport> writeSiteTextGrids(SyllableTimes& times, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("无法建立文件夹 %1").arg(folder).toStdString());
    auto all = times.entries();
    if (!all)
        return fail(all.error());
    TextGridExport out;
    for (const TimedEntry& e : *all) {
        const QString wav = times.recordingOf(e);
        // Missing recordings, missing times and unreadable lengths are listed and the loop goes
        // on; a grid that cannot be built, or a failed write, ends the run and returns the error,
        // and files written before it stay.
        if (wav.isEmpty()) {
            out.skipped.append({e.id, kSkipNoRecording});
            continue;
        }
        if (!e.timed()) {
            out.skipped.append({e.id, QStringLiteral("还没有音节的时间")});
            continue;
        }
        auto length = recordingLengthMs(wav);
        if (!length) {
            out.skipped.append({e.id, QString::fromStdString(length.error())});
            continue;
        }
        auto grid = entryTextGrid(e, *length);
        if (!grid)
            return fail(grid.error());
        const QFileInfo info(wav);
        // completeBaseName drops only the last suffix, so the grid and the copied recording share
        // the recording's name inside `folder`.
        const QString base = QDir(folder).filePath(info.completeBaseName());
        if (auto r = saveBytes(base + QStringLiteral(".TextGrid"), writeTextGrid(*grid)); !r)
            return fail(r.error());
        QFile source(wav);
        if (!source.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取 %1").arg(wav).toStdString());
        if (auto r = saveBytes(base + QStringLiteral(".wav"), source.readAll()); !r)
            return fail(r.error());
        ++out.written;
    }
    // entries() never returns entries without segmented syllables, so they are added to the
    // skipped list here.
    auto bare = times.unsegmented();
    if (!bare)
        return fail(bare.error());
    for (qint64 id : *bare)
        out.skipped.append({id, kSkipNoSyllables});
    // Sorting by ID merges both kinds of skip into one list.
    std::sort(out.skipped.begin(), out.skipped.end(), [](const SkippedEntry& a, const SkippedEntry& b) { return a.id < b.id; });
    return out;
}

Result<qint64> importTextGrid(SyllableTimes& times, const QString& file, std::optional<qint64> id)
{
    if (!id) {
        // The ID is taken from the leading digits of the file name: "123_word.TextGrid" gives
        // entry 123.
        static const QRegularExpression leading(QStringLiteral("^(\\d+)"));
        const auto m = leading.match(QFileInfo(file).fileName());
        if (!m.hasMatch())
            return fail(QStringLiteral("从文件名 %1 看不出是哪个词条，请给出词条号。").arg(QFileInfo(file).fileName()).toStdString());
        id = m.captured(1).toLongLong();
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取 %1").arg(file).toStdString());
    auto grid = readTextGrid(f.readAll());
    if (!grid)
        return fail(grid.error());
    auto e = times.entry(*id);
    if (!e)
        return fail(e.error());
    auto spans = spansFromTextGrid(*grid, *e);
    if (!spans)
        return fail(spans.error());
    // storeByHand checks the spans again (count and order) and marks every row of the entry as set
    // by hand.
    if (auto r = times.storeByHand(*id, *spans); !r)
        return fail(r.error());
    return *id;
}

} // namespace lirra::phonology
