/*
 * Implements the whole-site recording checks and the single-entry recheck. FindRecordings reads
 * every row first and then writes all IsRec marks inside one transaction. The after-recording
 * check is split in two: siteEntries reads the table on the calling thread, and checkRecordings
 * works only from that snapshot. Its workers locate and measure files in parallel, then the
 * calling thread derives the site's noise floor from the readable takes and judges each take
 * against it. recheckEntry repeats the judgement for one ID against a floor computed earlier.
 */
#include "recording/settings/RecordingCheck.h"

#include "base/comm/RecordingPaths.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::recording {

Result<FindRecordingsResult> FindRecordings(store::TDataModuleAllUse& data, const QString& programFolder,
                                            const QString& site, const std::function<void(int)>& progress)
{
    // The site is mapped to its stored table name; an empty name means the site has no table.
    const QString table = data.storedTableName(site);
    if (table.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    auto q = data.query(QStringLiteral("SELECT rowid, ID, Notes FROM %1 ORDER BY rowid").arg(store::quoteIdent(table)));
    if (!q)
        return fail(q.error());
    struct Row {
        qint64 rowid;
        bool recorded;
    };
    QList<Row> rows;
    while (q->next()) {
        const qint64 id = q->value(1).toLongLong();
        const QString gloss = q->value(2).toString();
        const bool found = !comm::findRecording(programFolder, table, gloss, id).isEmpty();
        rows.append({q->value(0).toLongLong(), found});
    }
    // The read query is finished before the transaction opens, so reading and writing never
    // overlap on the connection.
    q->finish();

    FindRecordingsResult result;
    result.entries = static_cast<int>(rows.size());
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString update = QStringLiteral("UPDATE %1 SET IsRec = ? WHERE rowid = ?").arg(store::quoteIdent(table));
    for (int i = 0; i < rows.size(); ++i) {
        // A failed update returns before commit(), so none of this run's marks are committed here.
        if (auto r = data.exec(update, {rows[i].recorded ? 1 : 0, rows[i].rowid}); !r)
            return fail(r.error());
        result.recorded += rows[i].recorded ? 1 : 0;
        // Example with 3 rows: progress receives 33, 67 and 100. An empty table runs no iteration
        // and so never divides by zero.
        if (progress)
            progress(static_cast<int>(std::nearbyint((i + 1) * 100.0 / rows.size())));
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return result;
}

Result<SiteEntries> siteEntries(store::TDataModuleAllUse& data, const QString& site)
{
    SiteEntries out;
    // Unlike FindRecordings and recheckEntry, this resolves the site through the site register
    // before looking up its table name.
    auto registered = store::SiteRegister(data).resolve(site);
    if (!registered)
        return fail(registered.error());
    out.site = data.storedTableName(*registered);
    if (out.site.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    auto q = data.query(QStringLiteral("SELECT ID, Notes, IsRec FROM %1 ORDER BY rowid").arg(store::quoteIdent(out.site)));
    if (!q)
        return fail(q.error());
    while (q->next())
        out.rows.append({q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toInt() != 0});
    return out;
}

double siteNoiseFloor(const QList<double>& pauseLevelsDbfs)
{
    if (pauseLevelsDbfs.isEmpty())
        return level::kNoiseFloorMinDbfs;
    std::vector<double> v(pauseLevelsDbfs.begin(), pauseLevelsDbfs.end());
    // k is the index at a tenth of the sorted levels: 11 levels give k = 1, the second lowest, and
    // 1 to 10 levels give k = 0, the lowest. nth_element puts exactly that value at v[k] without a
    // full sort.
    const auto k = static_cast<std::ptrdiff_t>(0.1 * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return std::max(level::kNoiseFloorMinDbfs, v[static_cast<size_t>(k)]);
}

SiteCheck checkRecordings(const SiteEntries& entries, const QString& programFolder, int threads,
                          const CheckProgress& progress, const std::atomic<bool>* cancel)
{
    SiteCheck out;
    out.entries = static_cast<int>(entries.rows.size());
    // Finding the file is part of each job: three candidate look-ups per entry
    // cost as much as reading a short take on a cold disk.
    struct Job {
        qsizetype row = 0;
        QString file;
        bool checked = false;
        bool measured = false;
        // Placeholder error; it is read only when measured is set, by which time measureRecording
        // has replaced it.
        Result<RecordingMeasures> measures = fail(std::string());
    };
    std::vector<Job> jobs(static_cast<size_t>(entries.rows.size()));
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].row = static_cast<qsizetype>(i);

    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::mutex progressLock;
    const int total = static_cast<int>(jobs.size());
    auto work = [&] {
        // Each worker claims the next index atomically, so each job is taken by one thread only
        // and the job itself needs no lock.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            // Cancellation is tested after a claim, between files; abandoned and unclaimed jobs
            // keep checked false and are left out of the result.
            if (cancel && cancel->load())
                return;
            Job& job = jobs[i];
            const SiteEntry& e = entries.rows[job.row];
            job.file = comm::findRecording(programFolder, entries.site, e.notes, e.id);
            if (!job.file.isEmpty()) {
                job.checked = job.measured = true;
                job.measures = measureRecording(job.file);
            } else if (e.markedRecorded) {
                job.checked = true;
                // Where the recording window would have saved it.
                const auto path = comm::MakeRecName(programFolder, entries.site, e.notes, e.id);
                job.file = path ? *path : QString();
            }
            const int n = done.fetch_add(1) + 1;
            if (progress) {
                // The lock keeps callbacks from overlapping, but n can arrive out of order across
                // threads.
                const std::lock_guard lock(progressLock);
                progress(n, total);
            }
        }
    };
    // Example: threads 0 on 8 hardware threads with 3 entries gives 3 workers;
    // hardware_concurrency() returning 0, or an empty site, still gives 1.
    const int n = std::max(1, std::min(threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()),
                                       std::max(1, total)));
    {
        // The calling thread works too, so only n - 1 extra threads start; leaving this block
        // joins every jthread before the jobs are read.
        std::vector<std::jthread> pool;
        for (int t = 1; t < n; ++t)
            pool.emplace_back(work);
        work();
    }
    out.cancelled = cancel && cancel->load();

    QList<double> pauses;
    // Only measured, readable takes with at least one sample feed the noise floor, so unreadable
    // and empty files do not affect it.
    for (const Job& job : jobs)
        if (job.measured && job.measures && job.measures->samples > 0)
            pauses.append(job.measures->pauseDbfs);
    out.noiseFloorDbfs = siteNoiseFloor(pauses);
    const CheckParams params{out.noiseFloorDbfs};

    for (const Job& job : jobs) {
        if (!job.checked)
            continue;
        ++out.checked;
        CheckedRecording c;
        const SiteEntry& e = entries.rows[job.row];
        c.id = e.id;
        c.notes = e.notes;
        c.file = job.file;
        if (!job.measured) {
            c.verdict.problems = static_cast<unsigned>(Problem::Missing);
        } else if (!job.measures) {
            c.verdict.problems = static_cast<unsigned>(Problem::Unreadable);
            c.verdict.error = QString::fromStdString(job.measures.error());
        } else {
            c.verdict.measures = *job.measures;
            c.verdict.problems = judgeRecording(*job.measures, params);
        }
        if (c.verdict.problems != 0)
            out.failures.append(std::move(c));
    }
    // stable_sort keeps table order among recordings of equal severity.
    std::stable_sort(out.failures.begin(), out.failures.end(), [](const CheckedRecording& a, const CheckedRecording& b) {
        return severity(a.verdict.problems) < severity(b.verdict.problems);
    });
    return out;
}

Result<SiteCheck> checkSite(store::TDataModuleAllUse& data, const QString& programFolder, const QString& site,
                            const CheckProgress& progress, int threads)
{
    auto entries = siteEntries(data, site);
    if (!entries)
        return fail(entries.error());
    return checkRecordings(*entries, programFolder, threads, progress);
}

Result<CheckedRecording> recheckEntry(store::TDataModuleAllUse& data, const QString& programFolder,
                                      const QString& site, qint64 id, double noiseFloorDbfs)
{
    const QString table = data.storedTableName(site);
    if (table.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    auto q = data.query(QStringLiteral("SELECT Notes, IsRec FROM %1 WHERE ID = ? ORDER BY rowid LIMIT 1")
                            .arg(store::quoteIdent(table)),
                        {id});
    if (!q)
        return fail(q.error());
    CheckedRecording c;
    c.id = id;
    if (!q->next())
        return c;   // the entry was deleted: nothing to record any more
    c.notes = q->value(0).toString();
    const bool marked = q->value(1).toInt() != 0;
    c.file = comm::findRecording(programFolder, table, c.notes, id);
    // With no file, an unmarked entry returns with its verdict untouched; a marked one is reported
    // Missing, with the path where it belongs.
    if (c.file.isEmpty()) {
        if (marked) {
            const auto path = comm::MakeRecName(programFolder, table, c.notes, id);
            c.file = path ? *path : QString();
            c.verdict.problems = static_cast<unsigned>(Problem::Missing);
        }
        return c;
    }
    // An existing file is judged against the floor the caller passes, not against one computed
    // again for the site.
    c.verdict = checkRecording(c.file, {noiseFloorDbfs});
    return c;
}

QString checkReport(int failures)
{
    return QStringLiteral("该语言点共有") + QString::number(failures)
         + QStringLiteral("个词条不符合录音要求！请在右侧查看结果！");
}

} // namespace lirra::recording
