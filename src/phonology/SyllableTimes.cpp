/*
 * Reads a site's entries with their segmented syllable rows and time columns, finds syllable times
 * from each recording, and stores times given by hand. load joins the word table (one entry per
 * ID) with the syllable table, and entries, entry and the find runs all get their data from it;
 * ensureTable runs first so that the time columns exist. find cuts the recordings on worker
 * threads in chunks, then writes all rows in one transaction. storeByHand writes one entry's spans
 * and sets syHand, and a later find leaves those rows alone.
 */
#include "phonology/SyllableTimes.h"

#include "base/comm/RecordingPaths.h"
#include "phonology/SyllableTable.h"
#include "signal/analysis/SyllableCuts.h"
#include "signal/views/FileSamples.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

// A NULL column means the time was never found; any other value is read as ms.
std::optional<double> optionalMs(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QVariant msValue(const std::optional<double>& v)
{
    // A null QVariant of type Double binds as SQL NULL for a time that is missing.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

// What a worker makes of one entry.
struct Found {
    // Spans from sig::CutSyllables; find reads them by the syllable's position when reason is
    // empty.
    std::vector<sig::SyllableSpan> spans;
    QString reason;   // empty when found
};

// This runs on a worker thread and needs only the file name and the syllable count, with no
// database access. Each failure becomes a reason string rather than an error, so one bad recording
// does not stop the run.
Found findOne(const QString& file, int count)
{
    Found f;
    if (file.isEmpty()) {
        f.reason = kSkipNoRecording;
        return f;
    }
    auto samples = sig::ReadFileSamples(file.toStdString());
    if (!samples) {
        f.reason = QString::fromStdString(samples.error());
        return f;
    }
    // Speech is measured in the samples, and the cutter is asked for exactly `count` spans.
    auto cut = sig::CutSyllables(sig::MeasureSpeech(samples->Source(), 1), count);
    if (!cut) {
        f.reason = QString::fromStdString(cut.error());
        return f;
    }
    f.spans = std::move(*cut);
    return f;
}

} // namespace

// An entry with no syllables is not timed, and one row missing its start or end is enough to make
// the whole entry untimed.
bool TimedEntry::timed() const
{
    if (syllables.isEmpty())
        return false;
    for (const TimedSyllable& s : syllables)
        if (!s.start || !s.end)
            return false;
    return true;
}

SyllableTimes::SyllableTimes(store::TDataModuleAllUse& db, QString programFolder, QString site)
    : db_(db), folder_(std::move(programFolder)), site_(std::move(site))
{
}

QString SyllableTimes::table() const
{
    // storedTableName gives the name the table is stored under; an empty result means the site has
    // no syllable table yet, which ensureTable reports.
    return db_.storedTableName(syllableTableName(site_));
}

Result<void> SyllableTimes::ensureTable()
{
    // The order matters: the word table must exist before the syllable table is looked up, and the
    // time columns are added last.
    if (!db_.tablePresent(site_))
        return fail(QStringLiteral("找不到语言点“%1”。").arg(site_).toStdString());
    if (table().isEmpty())
        return fail(QStringLiteral("语言点“%1”还没有切分声韵调。").arg(site_).toStdString());
    return db_.upgradeSyllableTiming(db_.storedTableName(site_));
}

Result<QList<TimedEntry>> SyllableTimes::load(const QString& where, const QVariantList& values)
{
    if (auto r = ensureTable(); !r)
        return fail(r.error());
    // The first word-table row of each ID names the entry.
    QHash<qint64, TimedEntry> words;
    {
        // `where` and its values are used in both queries, so they may only name columns both
        // tables have, such as ID. Rows come newest first and QHash::insert replaces, so the row
        // with the lowest rowid is the one kept for each ID.
        auto q = db_.query(QStringLiteral("SELECT ID, Phrase, Notes, PH, BeiZhu FROM %1 %2 ORDER BY rowid DESC")
                               .arg(quoteIdent(db_.storedTableName(site_)), where),
                           values);
        if (!q)
            return fail(q.error());
        while (q->next()) {
            TimedEntry e;
            e.id = q->value(0).toLongLong();
            e.phrase = q->value(1).toString();
            e.notes = q->value(2).toString();
            e.ph = q->value(3).toString();
            e.remark = q->value(4).toString();
            words.insert(e.id, e);
        }
    }
    QList<TimedEntry> out;
    // `where` is either empty or starts with WHERE, so the syllable filter is joined with WHERE or
    // AND to match. Ordering by ID, then syid, keeps each entry's rows together and in syllable
    // order, and syRecNo breaks ties.
    auto q = db_.query(QStringLiteral("SELECT ID, syRecNo, syid, syllable, ini, fn, pt, syStart, syEnd, "
                                      "syVoicedStart, syVoicedEnd, syHand FROM %1 %2 %3 syllable IS NOT NULL "
                                      "AND syllable <> '' ORDER BY ID, syid, syRecNo")
                           .arg(quoteIdent(table()), where, where.isEmpty() ? QStringLiteral("WHERE") : QStringLiteral("AND")),
                       values);
    if (!q)
        return fail(q.error());
    while (q->next()) {
        const qint64 id = q->value(0).toLongLong();
        if (!words.contains(id))
            continue;   // a row left from an entry that is gone
        // Rows arrive grouped by ID, so a new entry starts only when the ID changes.
        if (out.isEmpty() || out.last().id != id)
            out.append(words.value(id));
        TimedSyllable s;
        s.syRecNo = q->value(1).toLongLong();
        s.syid = q->value(2).toInt();
        s.syllable = q->value(3).toString();
        s.ini = q->value(4).toString();
        s.fn = q->value(5).toString();
        s.pt = q->value(6).toString();
        s.start = optionalMs(q->value(7));
        s.end = optionalMs(q->value(8));
        s.voicedStart = optionalMs(q->value(9));
        s.voicedEnd = optionalMs(q->value(10));
        // Any value other than non-zero, including NULL, counts as not set by hand.
        s.hand = q->value(11).toInt() != 0;
        out.last().syllables.append(s);
    }
    return out;
}

Result<QList<TimedEntry>> SyllableTimes::entries()
{
    return load(QString(), {});
}

Result<TimedEntry> SyllableTimes::entry(qint64 id)
{
    // An ID without non-empty syllable rows, or missing from the word table, gives an empty list
    // and is reported as having no segmented syllables.
    auto list = load(QStringLiteral("WHERE ID = ?"), {id});
    if (!list)
        return fail(list.error());
    if (list->isEmpty())
        return fail(QStringLiteral("词条 %1 %2。").arg(id).arg(kSkipNoSyllables).toStdString());
    return list->first();
}

Result<QList<qint64>> SyllableTimes::unsegmented()
{
    if (auto r = ensureTable(); !r)
        return fail(r.error());
    // These are the word-table IDs with no non-empty syllable row. The ID IS NOT NULL filter
    // matters because NOT IN matches nothing once its subquery holds a NULL.
    auto q = db_.query(QStringLiteral("SELECT DISTINCT ID FROM %1 WHERE ID NOT IN (SELECT ID FROM %2 WHERE syllable "
                                      "IS NOT NULL AND syllable <> '' AND ID IS NOT NULL) ORDER BY ID")
                           .arg(quoteIdent(db_.storedTableName(site_)), quoteIdent(table())));
    if (!q)
        return fail(q.error());
    QList<qint64> ids;
    while (q->next())
        ids << q->value(0).toLongLong();
    return ids;
}

QString SyllableTimes::recordingOf(const TimedEntry& e) const
{
    // The folder, site and entry notes choose the file; it is looked up on each call.
    return comm::findRecording(folder_, site_, e.notes, e.id);
}

Result<TimingRun> SyllableTimes::findSite(const TimingOptions& options)
{
    auto all = entries();
    if (!all)
        return fail(all.error());
    auto bare = unsegmented();
    if (!bare)
        return fail(bare.error());
    // Unsegmented entries are added only when the search succeeded; a failed search returns its
    // error unchanged.
    auto run = find(std::move(*all), options);
    if (run) {
        for (qint64 id : *bare)
            run->skipped.append({id, kSkipNoSyllables});
        std::sort(run->skipped.begin(), run->skipped.end(), [](const SkippedEntry& a, const SkippedEntry& b) { return a.id < b.id; });
    }
    return run;
}

Result<TimingRun> SyllableTimes::findEntries(const QList<qint64>& ids, const TimingOptions& options)
{
    QList<TimedEntry> todo;
    TimingRun none;
    for (qint64 id : ids) {
        auto e = load(QStringLiteral("WHERE ID = ?"), {id});
        if (!e)
            return fail(e.error());
        if (e->isEmpty())
            none.skipped.append({id, kSkipNoSyllables});
        else
            todo.append(e->first());
    }
    auto run = find(std::move(todo), options);
    if (run)
        run->skipped = none.skipped + run->skipped;
    return run;
}

Result<TimingRun> SyllableTimes::find(QList<TimedEntry> todo, const TimingOptions& options)
{
    TimingRun run;
    // Entries whose every row was set by hand need no search.
    QList<TimedEntry> work;
    for (const TimedEntry& e : todo) {
        // An entry whose rows are all set by hand is left out of the search, and its rows are
        // counted as kept. An entry with only some rows set by hand is still searched, and those
        // rows are passed over when writing.
        const bool allHand = std::all_of(e.syllables.begin(), e.syllables.end(), [](const TimedSyllable& s) { return s.hand; });
        if (allHand)
            run.rowsKept += int(e.syllables.size());
        else
            work.append(e);
    }
    QStringList files;
    // Recording paths are looked up here on the calling thread, so the workers only read files.
    for (const TimedEntry& e : work)
        files << recordingOf(e);

    // The recordings are cut on worker threads in chunks; the rows are
    // written here, in one transaction, so a failure leaves the table as it was.
    const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<Found> found(size_t(work.size()));
    const int n = int(work.size());
    // Entries are handed out 64 at a time, and the pool is rebuilt for each chunk so that progress
    // can be reported between chunks.
    const int chunk = 64;
    int lastPercent = -1;
    for (int from = 0; from < n; from += chunk) {
        const int to = std::min(n, from + chunk);
        std::atomic<int> next{from};
        auto worker = [&] {
            // Each thread takes the next index from the shared atomic until the chunk is used up,
            // so each entry is cut by exactly one thread, which writes only that entry's slot of
            // found.
            for (int i = next++; i < to; i = next++)
                found[size_t(i)] = findOne(files[i], int(work[i].syllables.size()));
        };
        std::vector<std::thread> pool;
        // The calling thread is one of the workers, so only min(threads, chunk size) − 1 extra
        // threads start; a chunk of one entry starts none.
        for (int t = 1; t < std::min(threads, to - from); ++t)
            pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool)
            t.join();
        // With n = 200, the chunks end at 64, 128, 192 and 200, giving 32, 64, 96 and 100 percent.
        // With n = 0 the loop does not run and no progress is reported.
        const int percent = n ? int(qint64(to) * 100 / n) : 100;
        if (options.progress && percent != lastPercent)
            options.progress(lastPercent = percent);
    }

    // Writing starts only after every chunk is cut, so the transaction holds only the database
    // writes.
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString update = QStringLiteral("UPDATE %1 SET syStart = ?, syEnd = ?, syVoicedStart = ?, syVoicedEnd = ? "
                                          "WHERE syRecNo = ? AND syHand = 0")
                               .arg(quoteIdent(table()));
    for (int i = 0; i < n; ++i) {
        const TimedEntry& e = work[i];
        const Found& f = found[size_t(i)];
        // An entry that could not be cut is listed with its reason, and none of its rows change.
        if (!f.reason.isEmpty()) {
            run.skipped.append({e.id, f.reason});
            continue;
        }
        for (int k = 0; k < e.syllables.size(); ++k) {
            const TimedSyllable& s = e.syllables[k];
            if (s.hand) {
                ++run.rowsKept;
                continue;
            }
            // f.spans is read by the syllable's position, matching the count that findOne asked
            // the cutter for.
            const sig::SyllableSpan& sp = f.spans[size_t(k)];
            // A negative voiced time from the cutter means none was found, and it is stored as
            // NULL.
            const auto v0 = sp.voiced_start_ms >= 0 ? std::optional<double>(sp.voiced_start_ms) : std::nullopt;
            const auto v1 = sp.voiced_end_ms >= 0 ? std::optional<double>(sp.voiced_end_ms) : std::nullopt;
            if (auto r = db_.exec(update, {sp.start_ms, sp.end_ms, msValue(v0), msValue(v1), s.syRecNo}); !r)
                return fail(r.error());
        }
        // The entry counts as timed even when some of its rows were kept as set by hand.
        ++run.timed;
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    std::sort(run.skipped.begin(), run.skipped.end(), [](const SkippedEntry& a, const SkippedEntry& b) { return a.id < b.id; });
    return run;
}

Result<void> SyllableTimes::storeByHand(qint64 id, const QList<SyllableSpanMs>& spans)
{
    auto e = entry(id);
    if (!e)
        return fail(e.error());
    if (e->syllables.size() != spans.size())
        return fail(QStringLiteral("词条 %1 有 %2 个音节，给出的时间有 %3 段。")
                        .arg(id).arg(e->syllables.size()).arg(spans.size()).toStdString());
    for (int k = 0; k < spans.size(); ++k) {
        const SyllableSpanMs& s = spans[k];
        // Each span must start at 0 or later, have a positive length and not overlap the one
        // before; spans that touch (start equal to the previous end) are allowed. A NaN fails the
        // first test.
        if (!(s.start >= 0 && s.end > s.start) || (k > 0 && s.start < spans[k - 1].end))
            return fail(QStringLiteral("词条 %1 第 %2 个音节的时间不对。").arg(id).arg(k + 1).toStdString());
    }
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString update = QStringLiteral("UPDATE %1 SET syStart = ?, syEnd = ?, syVoicedStart = ?, syVoicedEnd = ?, "
                                          "syHand = 1 WHERE syRecNo = ?")
                               .arg(quoteIdent(table()));
    for (int k = 0; k < spans.size(); ++k) {
        const SyllableSpanMs& s = spans[k];
        // A voiced stretch not given is kept where it still fits the new span.
        std::optional<double> v0 = s.voicedStart ? s.voicedStart : e->syllables[k].voicedStart;
        std::optional<double> v1 = s.voicedEnd ? s.voicedEnd : e->syllables[k].voicedEnd;
        // For a span of 300–500 ms with an old voiced stretch of 280–520, v0 becomes 300 and v1
        // becomes 500. v1 is clamped from v0, so it never lies before it. Clamping happens only
        // when both ends are known; a single end is stored as it is.
        if (v0 && v1) {
            v0 = std::clamp(*v0, s.start, s.end);
            v1 = std::clamp(*v1, *v0, s.end);
        }
        // syHand becomes 1 for every row of the entry, whatever it was before; rows are matched by
        // syRecNo.
        if (auto r = db_.exec(update, {s.start, s.end, msValue(v0), msValue(v1), e->syllables[k].syRecNo}); !r)
            return fail(r.error());
    }
    return tx.commit();
}

} // namespace lirra::phonology
