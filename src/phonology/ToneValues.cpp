/*
 * Builds a ToneReport for one site. analyse takes each timed entry's first syllable as a token and
 * looks its contour up in the contour cache; the rest go to worker threads as jobs that run
 * measure. New results go back into the cache, and the usable contours set one frequency range.
 * Single-syllable entries and first syllables of longer entries are then analysed as two groups on
 * that range, giving categories, suggested numerals and outliers. toneDigits turns a transcribed
 * tone into digits for comparison with those numerals.
 */
#include "phonology/ToneValues.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/SyllableTimes.h"
#include "phonology/ToneContourCache.h"
#include "signal/analysis/F0WholeTrack.h"
#include "signal/analysis/SyllableCuts.h"
#include "signal/views/FileSamples.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace lirra::phonology {

namespace {

// One analysed syllable: which entry, which row, and its contour.
struct Token {
    int entry = 0;            // index into the entries
    int syllable = 0;         // index into the entry's syllables
    ContourKey key;
    CachedContour result;
    // Tokens found in the cache are counted as cached and not stored again.
    bool known = false;       // from the cache
};

// One recording to read, with the tokens it owes.
struct Job {
    QString file;
    int count = 0;
    // Indexes into the shared token vector; analyse gives each job one token.
    QList<int> tokens;
};

// Fills result for every token the job owes, computing the F0 track once per recording. Threads
// write only the tokens of their own jobs, so no two touch the same element; the vector must not
// grow while they run.
void measure(const Job& job, std::vector<Token>& tokens)
{
    auto failAll = [&](const QString& reason) {
        for (int t : job.tokens)
            tokens[size_t(t)].result = {false, {}, reason};
    };
    auto samples = sig::ReadFileSamples(job.file.toStdString());
    if (!samples)
        return failAll(QString::fromStdString(samples.error()));
    const sig::SampleSource src = samples->Source();
    double track_ms = 0;
    const std::vector<std::int16_t> track = sig::ComputeF0Track(src, track_ms, 1);
    const std::vector<double> hz = sig::TrackHz(track);
    std::vector<sig::SyllableSpan> spans;
    // Cutting the recording into job.count syllables is needed only for tokens without a stored
    // voiced stretch (from < 0). If the cut fails, those tokens carry its error and are skipped
    // below.
    const bool needCut = std::any_of(job.tokens.begin(), job.tokens.end(),
                                     [&](int t) { return tokens[size_t(t)].key.from < 0; });
    if (needCut) {
        auto cut = sig::CutSyllables(sig::MeasureSpeech(src, track, track_ms), job.count);
        if (cut)
            spans = std::move(*cut);
        else
            for (int t : job.tokens)
                if (tokens[size_t(t)].key.from < 0)
                    tokens[size_t(t)].result = {false, {}, QString::fromStdString(cut.error())};
    }
    for (int t : job.tokens) {
        Token& tok = tokens[size_t(t)];
        double from = tok.key.from, to = tok.key.to;
        if (from < 0) {
            if (spans.empty())
                continue;   // the cut failed; the reason is set
            const sig::SyllableSpan& s = spans[size_t(tok.syllable)];
            // A negative voiced start marks a syllable with no voiced part.
            if (s.voiced_start_ms < 0) {
                tok.result = {false, {}, QStringLiteral("音节里没有浊音")};
                continue;
            }
            from = s.voiced_start_ms;
            to = s.voiced_end_ms;
        }
        auto c = sig::MeasureContour(hz, track_ms, from, to);
        if (c)
            tok.result = {true, *c, {}};
        else
            tok.result = {false, {}, QString::fromStdString(c.error())};
    }
}

} // namespace

// Keeps plain digits 1–5, turns superscript digits into plain ones and Chao letters ˥ to ˩ into 5
// to 1, and drops anything else, so "T35" gives "35".
QString toneDigits(const QString& tone)
{
    QString out;
    for (QChar c : tone) {
        const char16_t u = c.unicode();
        if (u >= u'1' && u <= u'5')
            out += c;
        else if (u == u'¹' || u == u'²' || u == u'³')
            out += QChar(u == u'¹' ? u'1' : u == u'²' ? u'2' : u'3');
        else if (u == u'⁴' || u == u'⁵')
            out += QChar(u == u'⁴' ? u'4' : u'5');
        else if (u >= u'˥' && u <= u'˩')   // ˥ ˦ ˧ ˨ ˩ : 5 .. 1
            out += QChar(char16_t(u'5' - (u - u'˥')));
    }
    return out;
}

ToneValues::ToneValues(store::TDataModuleAllUse& db, QString programFolder, QString site)
    : db_(db), folder_(std::move(programFolder)), site_(std::move(site))
{
}

QString ToneValues::cacheFile() const
{
    return ToneContourCache::fileFor(folder_, site_);
}

Result<ToneReport> ToneValues::analyse(const ToneOptions& options)
{
    SyllableTimes times(db_, folder_, site_);
    auto entries = times.entries();
    if (!entries)
        return fail(entries.error());

    ToneContourCache cache(cacheFile());
    if (options.useCache)
        cache.load();

    // The tokens, their recordings, and what the cache already knows.
    std::vector<Token> tokens;
    QList<Job> jobs;
    const QDir home(folder_);
    for (int e = 0; e < entries->size(); ++e) {
        const TimedEntry& entry = entries->at(e);
        const TimedSyllable& first = entry.syllables.first();
        // An entry counts through its first syllable only; one with no tone on it or no recording
        // is left out.
        if (comm::trimBlanks(first.pt).isEmpty())
            continue;   // no tone transcribed: no category to measure for
        const QString file = times.recordingOf(entry);
        if (file.isEmpty())
            continue;
        const QFileInfo info(file);
        Token t;
        t.entry = e;
        t.syllable = 0;
        // The key records the recording relative to the program folder, its size and its
        // modification time, so a replaced recording misses the cache.
        t.key.file = home.relativeFilePath(info.absoluteFilePath());
        t.key.size = info.size();
        t.key.mtimeMs = info.lastModified().toMSecsSinceEpoch();
        t.key.count = int(entry.syllables.size());
        t.key.syid = first.syid;
        // A stored stretch is used only when both ends exist. Otherwise from and to stay −1, and
        // measure cuts the recording.
        if (first.voicedStart && first.voicedEnd) {
            t.key.from = *first.voicedStart;
            t.key.to = *first.voicedEnd;
        }
        if (auto c = options.useCache ? cache.find(t.key) : std::nullopt) {
            t.result = *c;
            t.known = true;
        } else {
            jobs.append({file, t.key.count, {int(tokens.size())}});
        }
        tokens.push_back(t);
    }
    if (tokens.empty())
        return fail(QStringLiteral("语言点“%1”没有带录音的已切分音节。").arg(site_).toStdString());

    // The recordings are read and measured on worker threads.
    const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<int> next{0}, done{0};
    auto worker = [&] {
        // next++ hands out each job index once across all threads; a thread stops at the first
        // index past the end.
        for (int i = next++; i < jobs.size(); i = next++) {
            measure(jobs[i], tokens);
            ++done;
        }
    };
    {
        std::vector<std::thread> pool;
        // The calling thread works too, so only min(threads, jobs) − 1 extra threads start; with
        // one job, none does.
        for (int t = 1; t < std::min<qsizetype>(threads, jobs.size()); ++t)
            pool.emplace_back(worker);
        if (options.progress && !jobs.isEmpty()) {
            // The calling thread reports progress between its own jobs.
            int last = -1;
            for (int i = next++; i < jobs.size(); i = next++) {
                measure(jobs[i], tokens);
                // done counts jobs finished by every thread, so 3 of 200 gives 1 percent. The
                // callback runs on the calling thread only, and only when the whole percentage
                // changes.
                const int percent = int(qint64(++done) * 100 / jobs.size());
                if (percent != last)
                    options.progress(last = percent);
            }
        } else {
            worker();
        }
        for (std::thread& t : pool)
            t.join();
    }

    ToneReport report;
    report.site = site_;
    std::vector<sig::ContourPoints> usable;
    for (Token& t : tokens) {
        if (t.known)
            ++report.cached;
        else {
            ++report.measured;
            // Newly measured results are stored whether usable or not, so an unusable reason is
            // cached too.
            cache.put(t.key, t.result);
        }
        const TimedEntry& entry = entries->at(t.entry);
        const TimedSyllable& s = entry.syllables[t.syllable];
        if (t.result.usable)
            usable.push_back(t.result.contour.hz);
        else
            report.unusable.append({entry.id, s.syid, comm::trimBlanks(s.pt), t.result.reason});
    }
    if (options.useCache)
        if (auto r = cache.save(); !r)
            report.cacheProblem = QString::fromStdString(r.error());
    // The range comes from the usable contours of both groups together, so both are scaled alike.
    report.range = sig::RobustRange(usable);

    // Each group is analysed on its own, on the speaker's one scale.
    for (const bool many : {false, true}) {
        QMap<QString, int> index;   // tone -> category, in tone order
        QList<int> members;         // token indexes of this group
        for (int i = 0; i < int(tokens.size()); ++i) {
            const Token& t = tokens[size_t(i)];
            // Entries of more than one syllable form the many group, and all others the single
            // group.
            if (!t.result.usable || (t.key.count > 1) != many)
                continue;
            index.insert(comm::trimBlanks(entries->at(t.entry).syllables[t.syllable].pt), 0);
            members.append(i);
        }
        if (members.isEmpty())
            continue;
        // QMap keeps tones sorted, so category numbers follow tone text order; the placeholder
        // zeros are replaced here.
        QStringList names = index.keys();
        for (int c = 0; c < names.size(); ++c)
            index[names[c]] = c;
        std::vector<sig::ToneToken> group;
        for (int i : members) {
            const Token& t = tokens[size_t(i)];
            sig::ToneToken g;
            for (int k = 0; k < sig::kContourPoints; ++k)
                g.t[size_t(k)] = sig::TValue(t.result.contour.hz[size_t(k)], report.range);
            g.duration_ms = t.result.contour.duration_ms;
            g.category = index.value(comm::trimBlanks(entries->at(t.entry).syllables[t.syllable].pt));
            group.push_back(g);
        }
        const sig::ToneAnalysis a = sig::AnalyseTones(group, int(names.size()));
        if (!many)
            report.threshold = a.threshold;
        for (int c = 0; c < names.size(); ++c) {
            ToneCategory cat;
            cat.tone = names[c];
            cat.firstOfMany = many;
            cat.value = a.categories[size_t(c)];
            // A tone written "˧˥" agrees when the suggested numeral is "35".
            cat.transcribedAgrees = toneDigits(names[c]) == QString::fromStdString(cat.value.chao.numeral);
            report.categories.append(cat);
        }
        for (const sig::ToneOutlier& o : a.outliers) {
            // o.token indexes the group, which was built in the same order as members, so members
            // maps it back to the token.
            const Token& t = tokens[size_t(members[o.token])];
            const TimedEntry& entry = entries->at(t.entry);
            ToneOutlierEntry out;
            out.id = entry.id;
            out.syid = entry.syllables[t.syllable].syid;
            out.tone = names[group[size_t(o.token)].category];
            out.closerTo = names[o.closer_to];
            out.firstOfMany = many;
            out.phrase = entry.phrase;
            out.ph = entry.ph;
            out.recording = home.absoluteFilePath(t.key.file);
            out.distance = o.distance;
            out.distanceToOther = o.distance_to_other;
            out.contour = group[size_t(o.token)].t;
            report.outliers.append(out);
        }
    }
    return report;
}

} // namespace lirra::phonology
