/*
 * Splits every entry of a site's word table into syllable rows in a separate syllable table, and
 * keeps a list of the IDs of entries that did not segment cleanly. CheckCutSYD creates the
 * syllable table (prepare, ensureTables), then either refills it in one transaction (segmentSite)
 * or redoes only the listed entries (resegmentListed). Each run uses a Writer, which prepares its
 * statements once, and a Progress, which reports whole percents. errors_ is the state the calls
 * share: segmentSite rebuilds it, resegmentListed replaces it with the IDs that still fail, and
 * the listing and correction calls let the user fix transcriptions before the next run.
 */
#include "phonology/C_CheckCutSYD.h"

#include "base/comm/RecordingPaths.h"
#include "common/CrashPoints.h"
#include "phonology/Correction.h"
#include "phonology/Segmentation.h"
#include "phonology/SyllableTable.h"
#include "store/SqlBatch.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

// Falls back to a fixed message when the driver gives no text, so the user never sees an empty
// error.
Error sqlError(const QSqlQuery& q)
{
    const QString text = q.lastError().text();
    return fail((text.isEmpty() ? QStringLiteral("数据库错误") : text).toStdString());
}

Error missingSite(const QString& site)
{
    return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
}

const QString& emptyText()
{
    // A non-null empty string, so values bound through text() become '' rather than NULL.
    static const QString empty = QStringLiteral("");
    return empty;
}

// Computed values are text even when empty (never NULL).
const QString& text(const QString& s)
{
    return s.isNull() ? emptyText() : s;
}

// This order is the order of these columns in both the insert and the select list.
const char* const kMiddleChinese[] = {"MidIni", "MidKaiHe", "MidYun", "MidShe", "MidDiao", "MidDeng"};

// One entry of the word table as the runs read it.
struct WordRow {
    qint64 rowid = 0;
    // QVariant keeps NULL apart from empty text, which write() relies on for ptList and ID.
    QVariant id, ph, phrase, notes, ptList, yxNum;
    std::array<QVariant, 6> middleChinese;
};

// Reads, segments and writes entries, with its statements prepared once.
class Writer {
public:
    Writer(store::TDataModuleAllUse& db, const QString& word, const QString& sy)
        : db_(db), word_(word), sy_(sy), insert_(db.database()), setPtList_(db.database())
    {
    }

    Result<void> prepare()
    {
        QStringList cols = {QStringLiteral("ID"),          QStringLiteral("syid"),
                            QStringLiteral("syllable"),    QStringLiteral("ini"),
                            QStringLiteral("fn"),          QStringLiteral("MainGlideA"),
                            QStringLiteral("GlideBefore"), QStringLiteral("MainVowel"),
                            QStringLiteral("GlideAfter"),  QStringLiteral("tailVowel"),
                            QStringLiteral("PreIni"),      QStringLiteral("BasicIni"),
                            QStringLiteral("PostIni"),     QStringLiteral("TailGlideB"),
                            QStringLiteral("pt"),          QStringLiteral("inifn"),
                            QStringLiteral("phrase"),      QStringLiteral("Notes")};
        for (const char* m : kMiddleChinese)
            cols << QLatin1String(m);
        cols << QStringLiteral("sel") << QStringLiteral("ph") << QStringLiteral("ptList");
        // The 18 named columns, the 6 Middle Chinese columns and the last 3 make 27 placeholders;
        // write() binds exactly that many, in this order.
        columnCount_ = int(cols.size());
        QStringList marks;
        for (int i = 0; i < columnCount_; ++i)
            marks << QStringLiteral("?");
        if (auto r = insert_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(quoteIdent(sy_), cols.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", "))));
            !r)
            return r;
        if (auto r = setPtList_.prepare(QStringLiteral("UPDATE %1 SET ptList = ? WHERE rowid = ?").arg(quoteIdent(word_)));
            !r)
            return r;

        // Tables made before the Middle Chinese columns or YXNum existed read NULL.
        selectList_ = QStringLiteral("rowid, ID, PH, Phrase, Notes, ptList");
        // A missing column is selected as NULL, so the positions 6 to 12 that read() uses stay the
        // same whatever the table holds.
        for (const char* m : kMiddleChinese)
            selectList_ += db_.fieldPresent(word_, QLatin1String(m)) ? QStringLiteral(", ") + QLatin1String(m)
                                                                     : QStringLiteral(", NULL");
        selectList_ += db_.fieldPresent(word_, QStringLiteral("YXNum")) ? QStringLiteral(", YXNum")
                                                                        : QStringLiteral(", NULL");
        return {};
    }

    // SELECT over the word table; `where` is fixed text with bound values.
    Result<QSqlQuery> select(const QString& where, const QVariantList& values) const
    {
        QSqlQuery q(db_.database());
        q.setForwardOnly(true);
        // Table names go through quoteIdent, and rowid order keeps every run in entry order.
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY rowid").arg(selectList_, quoteIdent(word_), where)))
            return sqlError(q);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            return sqlError(q);
        return q;
    }

    // Positions follow selectList_: rowid, ID, PH, Phrase, Notes and ptList at 0 to 5, the Middle
    // Chinese columns at 6 to 11, and YXNum at 12.
    static WordRow read(const QSqlQuery& q)
    {
        WordRow w;
        w.rowid = q.value(0).toLongLong();
        w.id = q.value(1);
        w.ph = q.value(2);
        w.phrase = q.value(3);
        w.notes = q.value(4);
        w.ptList = q.value(5);
        for (int i = 0; i < 6; ++i)
            w.middleChinese[i] = q.value(6 + i);
        w.yxNum = q.value(12);
        return w;
    }

    // Segments one entry and writes its rows and its tone sequence.
    Result<void> write(const WordRow& w, bool copyMiddleChinese, RunSummary& summary, ErrorList& errors)
    {
        CopiedColumns copied{w.phrase.toString(), w.notes.toString(), {}};
        if (copyMiddleChinese)
            for (int i = 0; i < 6; ++i)
                copied.middleChinese[i] = w.middleChinese[i].toString();
        const QString ph = w.ph.toString();
        EntrySegmentation e = segmentEntry(ph, copied);
        // The entry is counted before any of its rows is written, so an entry whose insert is
        // later refused still counts.
        ++summary.entries;

        bool listed = e.listed;
        const bool segmented = e.outcome == EntrySegmentation::Segmented;
        QString tones;   // null: the entry has no tone sequence
        if (segmented)
            tones = text(e.ptList);

        for (const SyllableRow& r : e.rows) {
            int i = 0;
            insert_.bindVariant(i++, w.id);
            // A syid of 0 or below is stored as NULL.
            if (r.syid > 0)
                insert_.bindInt(i++, r.syid);
            else
                insert_.bindNull(i++);
            if (r.split) {
                for (const QString* v : {&r.syllable, &r.ini, &r.fn, &r.MainGlideA, &r.GlideBefore,
                                         &r.MainVowel, &r.GlideAfter, &r.tailVowel, &r.PreIni,
                                         &r.BasicIni, &r.PostIni, &r.TailGlideB, &r.pt, &r.inifn})
                    insert_.bindText(i++, text(*v));
            } else {
                // An unsplit row keeps its place in the table, with all 14 syllable fields NULL.
                for (int k = 0; k < 14; ++k)
                    insert_.bindNull(i++);
            }
            insert_.bindVariant(i++, w.phrase);
            insert_.bindVariant(i++, w.notes);
            for (int k = 0; k < 6; ++k) {
                if (copyMiddleChinese)
                    insert_.bindVariant(i++, w.middleChinese[k]);
                else
                    insert_.bindNull(i++);
            }
            // sel starts at 0 for every row.
            insert_.bindInt(i++, 0);
            insert_.bindVariant(i++, w.ph);
            insert_.bindText(i++, tones);
            const store::SqlBatch::Outcome outcome = insert_.run();
            // Failed stops the whole run, while Constraint only stops this entry.
            if (outcome == store::SqlBatch::Outcome::Failed)
                return fail(insert_.lastError().toStdString());
            if (outcome == store::SqlBatch::Outcome::Constraint) {
                // A value the table refuses (a width) lists the entry like any
                // other value that does not fit; the rows before it stay.
                listed = true;
                tones = QString();
                // Rows after the refused one are not written, and tones is cleared so the stored
                // sequence is removed below.
                break;
            }
            ++summary.rows;
            if (r.split)
                ++summary.syllables;
        }

        // A stale sequence from an earlier transcription would be wrong data:
        // an entry that was not segmented has none.
        const bool same = tones.isNull() ? w.ptList.isNull()
                                         : (!w.ptList.isNull() && w.ptList.toString() == tones);
        // Written only when the stored and computed sequences differ, with NULL counted as
        // different from any text: "" against a stored NULL is updated, NULL against NULL is not.
        if (!same) {
            setPtList_.bindText(0, tones);
            setPtList_.bindInt(1, w.rowid);
            if (setPtList_.run() != store::SqlBatch::Outcome::Done)
                return fail(setPtList_.lastError().toStdString());
        }
        // An entry without an ID cannot be listed, since the list holds IDs.
        if (listed && !w.id.isNull())
            errors.add(w.id.toLongLong());
        return {};
    }

    // The syllable rows take the word table's tone sequences.
    Result<void> copyToneSequences()
    {
        const QString sy = quoteIdent(sy_);
        // IS NOT compares NULL as a value, so only rows whose sequence actually differs are
        // touched, including NULL against text.
        return db_.exec(QStringLiteral("UPDATE %1 SET ptList = w.ptList FROM %2 AS w "
                                       "WHERE %1.ID = w.ID AND %1.ptList IS NOT w.ptList")
                            .arg(sy, quoteIdent(word_)));
    }

private:
    store::TDataModuleAllUse& db_;
    QString word_, sy_;
    store::SqlBatch insert_, setPtList_;
    QString selectList_;
    int columnCount_ = 0;
};

class Progress {
public:
    Progress(const std::function<void(int)>& report, qint64 total) : report_(report), total_(total) {}
    void step(qint64 done)
    {
        // Nothing is reported when there is no callback or nothing to count.
        if (!report_ || total_ <= 0)
            return;
        // Whole percents, reported only when they change: with a total of 3, steps 1, 2 and 3
        // report 33, 67 and 100.
        const int percent = int(std::nearbyint(double(done) / double(total_) * 100.0));
        if (percent != last_) {
            last_ = percent;
            report_(percent);
        }
    }

private:
    // Held by reference, so the callback passed in must outlive the Progress.
    const std::function<void(int)>& report_;
    qint64 total_;
    int last_ = -1;
};

} // namespace

void ErrorList::add(qint64 id)
{
    // Duplicates are dropped, and the IDs keep the order in which they were first added.
    if (!ids_.contains(id))
        ids_.append(id);
}

QString ErrorList::joined() const
{
    QStringList parts;
    for (qint64 id : ids_)
        parts << QString::number(id);
    // For example, IDs 3 and 7 give "3, 7".
    return parts.join(QStringLiteral(", "));
}

ListedRecording findListedRecording(const QString& programFolder, const QString& site, const ListedEntry& entry)
{
    const qint64 id = entry.id.toLongLong();
    // The recording is looked for under the full gloss first, then under its short form. The bool
    // tells which name matched, and an empty result means neither file exists.
    if (auto full = comm::MakeRecName(programFolder, site, entry.notes, id); full && QFileInfo(*full).isFile())
        return {*full, true};
    if (auto cut = comm::MakeRecName(programFolder, site, comm::shortGloss(entry.notes), id); cut && QFileInfo(*cut).isFile())
        return {*cut, false};
    return {};
}

CheckCutSYD::CheckCutSYD(store::TDataModuleAllUse& db, QString site) : db_(db), site_(std::move(site)) {}

QString CheckCutSYD::syllableTable() const
{
    // An existing table keeps the letter case it was created with.
    const QString stored = db_.storedTableName(syllableTableName(site_));
    // Without a stored table, the name is made from the site.
    return stored.isEmpty() ? syllableTableName(site_) : stored;
}

void CheckCutSYD::setErrors(const QList<qint64>& ids)
{
    errors_.clear();
    // Goes through add, so duplicate IDs in the input are dropped.
    for (qint64 id : ids)
        errors_.add(id);
}

Result<void> CheckCutSYD::prepare(bool newWordList)
{
    // Nothing is created for a site whose word table is absent.
    if (!db_.tablePresent(site_))
        return missingSite(site_);
    const QString sy = syllableTable();
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Rows of an earlier word list describe entries that no longer exist.
    if (newWordList && db_.tablePresent(sy)) {
        if (auto r = db_.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(sy))); !r)
            return r;
    }
    // The table and its indexes are created only when absent, so prepare keeps the rows of an
    // existing table unless a new word list is given.
    if (!db_.tablePresent(sy)) {
        if (auto r = db_.exec(syllableTableCreateSql(sy)); !r)
            return r;
        for (const QString& sql : syllableTableIndexSql(sy))
            if (auto r = db_.exec(sql); !r)
                return r;
    }
    if (auto r = tx.commit(); !r)
        return r;
    // The binding happens only after the commit has succeeded.
    db_.bindSyllableTable(site_);
    return {};
}

Result<void> CheckCutSYD::ensureTables()
{
    if (!db_.tablePresent(site_))
        return missingSite(site_);
    // A missing syllable table is created on demand; an existing one is left as it is.
    if (!db_.tablePresent(syllableTable()))
        return prepare();
    return {};
}

Result<RunSummary> CheckCutSYD::segmentSite(const SegmentOptions& options)
{
    // Cleared first, so a run that fails leaves no list from an earlier run.
    errors_.clear();
    if (auto r = ensureTables(); !r)
        return fail(r.error());
    const QString word = db_.storedTableName(site_);
    const QString sy = syllableTable();

    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // The table is refilled from nothing: building its indexes once at the end
    // costs less than keeping eight of them up to date row by row. Whatever
    // indexes the table has are rebuilt exactly as they were.
    auto indexes = db_.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                            "AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"),
                             {sy});
    if (!indexes)
        return fail(indexes.error());
    QStringList rebuild;
    QStringList dropped;
    // Names and definitions are all collected before any index is dropped. sql IS NOT NULL leaves
    // out the indexes SQLite makes for constraints, which cannot be dropped by name.
    while (indexes->next()) {
        dropped << indexes->value(0).toString();
        rebuild << indexes->value(1).toString();
    }
    for (const QString& index : dropped)
        if (auto r = db_.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(index))); !r)
            return fail(r.error());
    if (auto r = db_.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdent(sy))); !r)
        return fail(r.error());

    Writer writer(db_, word, sy);
    if (auto r = writer.prepare(); !r)
        return fail(r.error());
    // The count is used only for progress.
    auto total = db_.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(word)));
    if (!total)
        return fail(total.error());
    Progress progress(options.progress, total->toLongLong());

    auto rows = writer.select(QString(), {});
    if (!rows)
        return fail(rows.error());
    RunSummary summary;
    qint64 done = 0;
    while (rows->next()) {
        // Stepped before the filter, so skipped entries still move the percentage toward 100.
        progress.step(++done);
        const WordRow w = Writer::read(*rows);
        // NULL YXNum is not "153 or more": such an entry is processed.
        if (options.onlyRepresentative && !w.yxNum.isNull() && w.yxNum.toLongLong() >= kRepresentativeLimit)
            continue;
        // Middle Chinese values are copied only when every entry is processed.
        if (auto r = writer.write(w, !options.onlyRepresentative, summary, errors_); !r)
            return fail(r.error());
        crashPoint("segment.entry");
    }
    // next() returning false can also mean a read error; this check tells that apart from the end
    // of the rows.
    if (rows->lastError().isValid())
        return sqlError(*rows);
    // The indexes come back before the tone copy below, whose join on ID can then use them.
    for (const QString& sql : rebuild)
        if (auto r = db_.exec(sql); !r)
            return fail(r.error());
    if (auto r = writer.copyToneSequences(); !r)
        return fail(r.error());
    // Every row was made anew: no earlier correction can be undone.
    if (auto r = clearUndoJournal(db_, site_); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    crashPoint("segment.committed");
    // The summary carries the IDs in the order they were first listed.
    summary.errors = errors_.ids();
    return summary;
}

Result<RunSummary> CheckCutSYD::resegmentListed(const SegmentOptions& options)
{
    if (auto r = ensureTables(); !r)
        return fail(r.error());
    const QString word = db_.storedTableName(site_);
    const QString sy = syllableTable();
    // A copy: errors_ is left unchanged until the run has committed, so a failure keeps the old
    // list.
    const QList<qint64> listed = errors_.ids();

    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    Writer writer(db_, word, sy);
    if (auto r = writer.prepare(); !r)
        return fail(r.error());
    QSqlQuery drop(db_.database());
    if (!drop.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(quoteIdent(sy))))
        return sqlError(drop);

    // Progress counts listed IDs, not entries.
    Progress progress(options.progress, listed.size());
    ErrorList found;
    RunSummary summary;
    qint64 done = 0;
    for (qint64 id : listed) {
        progress.step(++done);
        // The entry's rows from earlier runs go first, so that it is not
        // counted twice and its syid run starts again at 1.
        drop.bindValue(0, id);
        // The delete runs even when the ID no longer matches any entry; such an ID loses its old
        // rows and is not listed again.
        if (!drop.exec())
            return sqlError(drop);
        auto rows = writer.select(QStringLiteral("WHERE ID = ?"), {id});
        if (!rows)
            return fail(rows.error());
        // Each entry is written with its Middle Chinese values copied, and entries that still fail
        // are collected in found.
        while (rows->next())
            if (auto r = writer.write(Writer::read(*rows), true, summary, found); !r)
                return fail(r.error());
    }
    if (auto r = writer.copyToneSequences(); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    // Only now, after the commit, does the list become the IDs that still fail.
    errors_ = found;
    summary.errors = errors_.ids();
    return summary;
}

Result<QList<ListedEntry>> CheckCutSYD::listedEntries() const
{
    QList<ListedEntry> out;
    // With no listed IDs, an empty list is returned without touching the database.
    if (errors_.isEmpty())
        return out;
    if (!db_.tablePresent(site_))
        return missingSite(site_);
    // The list holds integers only, so it can stand in the text.
    auto q = db_.query(QStringLiteral("SELECT rowid, ID, Phrase, Notes, PH FROM %1 WHERE ID IN (%2) ORDER BY rowid")
                           .arg(quoteIdent(db_.storedTableName(site_)), errors_.joined()));
    if (!q)
        return fail(q.error());
    while (q->next())
        out.append(ListedEntry{q->value(0).toLongLong(), q->value(1), q->value(2).toString(),
                               q->value(3).toString(), q->value(4).toString()});
    return out;
}

Result<void> CheckCutSYD::storeTranscription(qint64 rowid, const QString& ph)
{
    if (!db_.tablePresent(site_))
        return missingSite(site_);
    QString cleaned = ph;
    // Only CR LF pairs are removed, so "pa\r\n55" becomes "pa55" while a lone "\n" stays.
    cleaned.remove(QStringLiteral("\r\n"));
    return db_.exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE rowid = ?").arg(quoteIdent(db_.storedTableName(site_))),
                    {cleaned, rowid});
}

Result<int> CheckCutSYD::replaceInListed(const QString& search, const QString& replacement)
{
    // QString::replace with an empty pattern would insert between every character.
    if (search.isEmpty())
        return 0;
    // Only the listed entries are searched.
    auto entries = listedEntries();
    if (!entries)
        return fail(entries.error());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QString update = QStringLiteral("UPDATE %1 SET PH = ? WHERE rowid = ?").arg(quoteIdent(db_.storedTableName(site_)));
    int changed = 0;
    for (const ListedEntry& e : *entries) {
        QString ph = e.ph;
        // Case-sensitive and applied to every occurrence: "pa55 ta55" with "55" replaced by "53"
        // gives "pa53 ta53".
        ph.replace(search, replacement, Qt::CaseSensitive);
        // Unchanged entries are neither written nor counted.
        if (ph == e.ph)
            continue;
        if (auto r = db_.exec(update, {ph, e.rowid}); !r)
            return fail(r.error());
        ++changed;
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    // The result counts entries changed, not single replacements.
    return changed;
}

} // namespace lirra::phonology
