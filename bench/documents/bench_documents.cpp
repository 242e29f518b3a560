// The phonological description on a file database:
//  - one generated 5,000-entry site (1-4 syllables per entry, 20 initials,
//    30 finals, 6 tones), best of RUNS, split into the lists, the document
//    and the save;
//  - 100 such sites in one run: time per site and resident memory as it goes;
//  - beside it, the homophone table built with one statement per
//    final × initial (its tones) and per final × initial × tone, against the
//    one pass over the rows that the description makes.
//
//   bench_documents [ENTRIES] [SITES] [RUNS]

#include "bench/BenchSite.h"
#include "base/core/Startup.h"
#include "cli/ShippedData.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/SyllableTable.h"
#include "sites/PhonologicalDescription.h"
#include "sites/SiteAdmin.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace lirra;

namespace {

// Entries of 1 to 4 syllables over a plausible inventory.
bool fill(app::AppCore& core, const QString& site, int entries)
{
    // The three inventories supply the generated syllables: 20 initials (the first one empty), 30
    // finals and 6 tones. Each is picked by an index taken modulo the list's size.
    static const QStringList ini = {"", "p", "pʰ", "m", "f", "t", "tʰ", "n", "l", "ts", "tsʰ", "s",
                                    "tɕ", "tɕʰ", "ɕ", "k", "kʰ", "ŋ", "h", "v"};
    static const QStringList fin = {"a", "o", "ɛ", "i", "u", "y", "ɿ", "ai", "ei", "au", "əu", "ia", "iɛ", "iau", "iəu",
                                    "ua", "uo", "uai", "uei", "yɛ", "an", "ən", "aŋ", "oŋ", "ian", "in", "iaŋ", "uan",
                                    "uən", "yn"};
    static const QStringList tone = {"55", "35", "21", "213", "51", "33"};
    // Entry text is taken from this string, one character per syllable, at position (i + k) modulo
    // its length.
    static const QString chars = QStringLiteral("天地人東西南北山水多少大小上下左右前後來去");
    auto& data = core.data();
    // All inserts share one transaction, committed only after the last row, so a failed insert
    // returns before any commit.
    store::Transaction tx(data.database());
    for (int i = 1; i <= entries; ++i) {
        // The number of syllables per entry cycles 2, 3, 4, 1 as i runs 1, 2, 3, 4, so each count
        // covers a quarter of the entries.
        const int n = 1 + i % 4;
        QString item;
        QStringList ph;
        for (int k = 0; k < n; ++k) {
            // x spreads the picks. For i = 1, k = 0 gives x = 7: initial 7 (n), final 7 / 3 = 2
            // (ɛ) and tone 7 / 11 = 0 (55), so nɛ55. Then k = 1 gives x = 20: initial 0 (empty),
            // final 6 (ɿ), tone 1 (35), so ɿ35.
            const int x = i * 7 + k * 13;
            item += chars.at((i + k) % chars.size());
            ph << ini.at(x % ini.size()) + fin.at((x / 3) % fin.size()) + tone.at((x / 11) % tone.size());
        }
        // PH holds the syllables separated by single spaces. Notes is the item text with a fixed
        // suffix, and YXNum takes the same constant for every row.
        if (!data.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, YXNum) VALUES (?, ?, ?, ?, ?, 99999)")
                           .arg(store::quoteIdent(site)),
                       {i, i, item, item + QStringLiteral("义"), ph.join(QLatin1Char(' '))}))
            return false;
    }
    return bool(tx.commit());
}

// The homophone table one statement at a time: the distinct tones of each
// final × initial, then the items of each tone. Answers the number of items.
long homophonesByStatements(store::TDataModuleAllUse& db, const QString& site, const QStringList& finals,
                            const QStringList& initials)
{
    const QString sy = store::quoteIdent(phonology::syllableTableName(site));
    // Both statements are prepared once and rebound for each cell, so the time measured is
    // execution, not parsing.
    QSqlQuery tones(db.database()), items(db.database());
    // The first statement lists the tones present in one final × initial cell. The second fetches
    // that cell's items for one tone, in syllable order.
    tones.prepare(QStringLiteral("SELECT DISTINCT ptList FROM %1 WHERE fn = ? AND ini = ?").arg(sy));
    items.prepare(QStringLiteral("SELECT phrase FROM %1 WHERE fn = ? AND ini = ? AND ptList = ? ORDER BY syid, ID").arg(sy));
    long n = 0;
    for (const QString& f : finals)
        for (const QString& g : initials) {
            tones.addBindValue(f);
            // An initial listed as ∅ is queried as the empty string, the value the generated rows
            // store for an entry with no initial.
            tones.addBindValue(g == QStringLiteral("∅") ? QString(QLatin1String("")) : g);
            tones.exec();
            QStringList ps;
            while (tones.next())
                ps << tones.value(0).toString();
            // The tones are collected in full before the inner statement runs, so the two prepared
            // queries are never stepped at the same time. The statement count is finals ×
            // initials, plus one for each tone found in each cell.
            for (const QString& p : ps) {
                items.addBindValue(f);
                items.addBindValue(g == QStringLiteral("∅") ? QString(QLatin1String("")) : g);
                items.addBindValue(p);
                items.exec();
                while (items.next())
                    ++n;
            }
        }
    // n counts every item returned across all cells; main prints it beside the timing.
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments are positional, and std::atoi gives 0 for text that is not a number.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int siteCount = argc > 2 ? std::atoi(argv[2]) : 100;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    auto core = bench::freshHome(home);
    if (!core)
        return 1;
    auto& db = core->data();
    QStringList names;
    for (int s = 0; s < siteCount; ++s) {
        // Site names are zero-padded to three digits: s = 7 gives site007.
        auto made = sites::createSite(*core, bench::speaker(QStringLiteral("site%1").arg(s, 3, 10, QLatin1Char('0'))));
        if (!made)
            return 1;
        names << *made;
    }
    // Only the first site gets generated entries; the others are filled by copying it.
    if (!fill(*core, names.first(), entries))
        return 1;
    {
        // The first site is segmented once, which fills the syllable table that the copies below
        // read from.
        phonology::CheckCutSYD cut(db, names.first());
        if (!cut.prepare() || !cut.segmentSite())
            return 1;
    }
    const QString firstSy = store::quoteIdent(phonology::syllableTableName(names.first()));
    // For each other site, prepare readies its tables. The two INSERT … SELECT * statements then
    // copy the first site's entries and syllable rows, which needs both tables to share their
    // column layout. Both copies commit together.
    for (const QString& n : names.mid(1)) {
        phonology::CheckCutSYD cut(db, n);
        if (!cut.prepare())
            return 1;
        store::Transaction tx(db.database());
        if (!db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(store::quoteIdent(n), store::quoteIdent(names.first())))
            || !db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                            .arg(store::quoteIdent(phonology::syllableTableName(n)), firstSy))
            || !tx.commit())
            return 1;
    }
    std::printf("%d sites of %d entries, %d syllable rows each\n", siteCount, entries,
                db.rowCount(phonology::syllableTableName(names.first())).value());

    const QString out = home + QStringLiteral("out.docx");
    QElapsedTimer t;
    struct Split {
        // 1e300 starts each best value above any real time, so the first run always replaces it.
        double lists = 1e300, document = 1e300, save = 1e300, total = 1e300, cpu = 1e300;
        double listsCpu = 0, documentCpu = 0, saveCpu = 0;
    } best;
    QStringList finals, initials;
    for (int r = 0; r < runs; ++r) {
        t.restart();
        // This call starts the CPU lap; its return value is dropped.
        bench::lapCpuMs();
        QElapsedTimer whole;
        whole.start();
        sites::PhonologicalDescription d(db, names.first());
        if (!d.build())
            return 1;
        // Each lap is read straight after its stage: lists covers build, document covers the
        // DocxWriter, save covers the file write. whole times the entire run in one piece.
        const double lists = bench::lapMs(t);
        const double listsCpu = bench::lapCpuMs();
        const docx::DocxWriter doc = d.document();
        const double document = bench::lapMs(t);
        const double documentCpu = bench::lapCpuMs();
        if (!doc.save(out))
            return 1;
        const double save = bench::lapMs(t);
        const double saveCpu = bench::lapCpuMs();
        const double total = double(whole.nsecsElapsed()) / 1e6;
        const double cpu = listsCpu + documentCpu + saveCpu;
        // The best run is chosen by total wall time and kept whole. Its stage times therefore add
        // up to its own total instead of being separate minimums.
        if (total < best.total)
            best = {lists, document, save, total, cpu, listsCpu, documentCpu, saveCpu};
        // The lists from the last run feed the homophone comparison below.
        finals = d.finals();
        initials = d.initials();
    }
    std::printf("description of one site (best of %d): %.1f ms wall (lists %.1f, document %.1f, save %.1f), "
                "%.1f ms CPU (%.1f, %.1f, %.1f); %lld initials, %lld finals; file %lld bytes\n",
                runs, best.total, best.lists, best.document, best.save, best.cpu, best.listsCpu, best.documentCpu,
                best.saveCpu, (long long)initials.size(),
                (long long)finals.size(), (long long)QFile(out).size());

    // The homophone table alone: one statement per cell against one pass.
    double oneBy = 1e300, oneByCpu = 0;
    long items = 0;
    for (int r = 0; r < runs; ++r) {
        t.restart();
        bench::lapCpuMs();
        items = homophonesByStatements(db, names.first(), finals, initials);
        const double w = bench::lapMs(t);
        const double c = bench::lapCpuMs();
        // The CPU time kept is the one from the fastest wall-time run, not the lowest CPU time
        // seen.
        if (w < oneBy) {
            oneBy = w;
            oneByCpu = c;
        }
    }
    double pass = 1e300, passCpu = 0;
    for (int r = 0; r < runs; ++r) {
        sites::PhonologicalDescription d(db, names.first());
        // The initial, final and tone lists are set up outside the timed stretch, so only the
        // homophone pass itself is measured.
        if (!d.SetUpIniList() || !d.SetUpFnList() || !d.SetUpPtList())
            return 1;
        t.restart();
        bench::lapCpuMs();
        if (!d.SetUpTongYZB())
            return 1;
        const double w = bench::lapMs(t);
        const double c = bench::lapCpuMs();
        if (w < pass) {
            pass = w;
            passCpu = c;
        }
    }
    std::printf("homophone table: one statement per final x initial (x tone): %.1f ms wall, %.1f ms CPU (%ld items); "
                "one pass over the rows: %.1f ms wall, %.1f ms CPU\n",
                oneBy, oneByCpu, items, pass, passCpu);

    // All sites in one run: time per site and memory along the way.
    QElapsedTimer part;
    part.start();
    const std::clock_t cpu0 = std::clock();
    auto cpuSince = [&] { return double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC; };
    // step gives about five progress lines: 100 sites give step 20, and fewer than 10 sites give
    // step 1, one line per site.
    const int step = std::max(1, int(names.size()) / 5);
    for (int s = 0; s < names.size(); ++s) {
        // Every site writes to the same file, replacing the previous one, so only one document is
        // on disk at a time.
        if (!sites::writeDescription(db, names[s], home + QStringLiteral("site.docx")))
            return 1;
        // The per-site times are running averages since the loop began, not the time of the most
        // recent sites.
        if ((s + 1) % step == 0)
            std::printf("  after %3d sites: %.1f ms wall/site, %.1f ms CPU/site, RSS %ld kB\n", s + 1,
                        double(part.nsecsElapsed()) / 1e6 / (s + 1), cpuSince() / (s + 1), bench::rssKb());
    }
    std::printf("%d sites in one run: %.1f s wall, %.1f s CPU\n", int(names.size()),
                double(part.nsecsElapsed()) / 1e9, cpuSince() / 1000);
    return 0;
}
