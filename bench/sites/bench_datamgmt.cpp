// Data management on file databases:
//  - exporting one 5,000-entry site (1-4 syllables per entry) to .xlsx, and
//    100 such sites in one run;
//  - converting that site from another survey database file (.db) into a
//    fresh one, against the older road: export the old table to a workbook,
//    read the workbook back and import it as a word list.
//
//   bench_datamgmt [ENTRIES] [SITES] [RUNS]

#include "bench/BenchSite.h"
#include "base/core/Startup.h"
#include "cli/ShippedData.h"
#include "sites/OldDatabase.h"
#include "sites/SiteAdmin.h"
#include "sites/SiteConversion.h"
#include "sites/WordListExport.h"
#include "sites/WordListImport.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>

using namespace lirra;

namespace {

// Fills a site with `entries` entries of 1 to 4 syllables.
bool fill(app::AppCore& core, const QString& site, int entries)
{
    static const QString chars = QStringLiteral("天地人東西南北山水多");
    static const QStringList syllables = {QStringLiteral("tʰiɛn55"), QStringLiteral("ti21"), QStringLiteral("ȵin24"),
                                          QStringLiteral("tuŋ55"), QStringLiteral("si55")};
    auto& data = core.data();
    // All the site's inserts share one transaction, which is committed only after the last insert
    // has succeeded; a failing insert returns false before the commit.
    store::Transaction tx(data.database());
    for (int i = 1; i <= entries; ++i) {
        // Each entry takes 1 to 4 consecutive characters, and each syllable is picked with step 7
        // over the five syllables. For example, i = 5 gives n = 2, the item "西南" and the syllables
        // at 35 % 5 = 0 and 36 % 5 = 1, which read "tʰiɛn55 ti21".
        const int n = 1 + i % 4;
        QString item;
        QStringList ph;
        for (int k = 0; k < n; ++k) {
            item += chars.at((i + k) % chars.size());
            ph << syllables.at((i * 7 + k) % syllables.size());
        }
        // The site name is a table name, so it is quoted as an identifier rather than bound as a
        // value. ID and RecNo both take i, zx stays empty, IsRec is 1 for every third entry, and
        // YXNum is fixed at 99999.
        if (!data.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, zx, BeiZhu, IsRec, YXNum) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 99999)")
                           .arg(store::quoteIdent(site)),
                       {i, i, item, item + QStringLiteral("义"), ph.join(QLatin1Char(' ')), QString(),
                        QStringLiteral("备注"), i % 3 == 0 ? 1 : 0}))
            return false;
    }
    return bool(tx.commit());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The arguments go through std::atoi without a bound, so non-numeric text reads as 0.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int siteCount = argc > 2 ? std::atoi(argv[2]) : 100;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/source/");
    auto core = bench::freshHome(home);
    if (!core)
        return 1;
    QStringList names;
    for (int s = 0; s < siteCount; ++s) {
        // Site names are padded to three digits, so s = 7 gives "site007". The names kept are the
        // ones createSite returns.
        auto made = sites::createSite(*core, bench::speaker(QStringLiteral("site%1").arg(s, 3, 10, QLatin1Char('0'))));
        if (!made)
            return 1;
        names << *made;
    }
    // Only the first site is filled entry by entry. The others are copied from it with INSERT …
    // SELECT *, which relies on every site table having the same columns.
    if (!fill(*core, names.first(), entries))
        return 1;
    {
        store::Transaction tx(core->data().database());
        for (const QString& n : names.mid(1))
            if (!core->data().exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                                       .arg(store::quoteIdent(n), store::quoteIdent(names.first()))))
                return 1;
        if (!tx.commit())
            return 1;
    }

    const QString out = dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    QElapsedTimer t;
    // The best times start at 1e300, so the first run always replaces them.
    double best = 1e300, bestCpu = 1e300;
    for (int r = 0; r < runs; ++r) {
        t.restart();
        // This call's value is dropped, and the lapCpuMs after the export is the one reported.
        bench::lapCpuMs();
        if (!sites::exportWordLists(core->data(), {names.first()}, out))
            return 1;
        best = std::min(best, bench::lapMs(t));
        bestCpu = std::min(bestCpu, bench::lapCpuMs());
    }
    std::printf("export of one site (%d entries):        best %8.1f ms of %d (CPU %.1f ms)\n", entries, best, runs,
                bestCpu);
    t.restart();
    bench::lapCpuMs();
    // All sites are exported in one call and timed once, not repeated.
    if (!sites::exportWordLists(core->data(), names, out))
        return 1;
    const double all = bench::lapMs(t);
    std::printf("export of %d sites of %d entries:      %8.1f ms (CPU %.1f ms)\n", siteCount, entries, all, bench::lapCpuMs());

    // The older road's workbook, written while the source is the open database:
    // the data module's connection is one per process, and each fresh program
    // folder below takes it over.
    const QString book = dir.path() + QStringLiteral("/road.xlsx");
    t.restart();
    // The workbook for the older road is written once here. Its time is added to every road run
    // below.
    if (!sites::exportWordList(core->data(), names.first(), book))
        return 1;
    const double roadExport = bench::lapMs(t);
    core.reset();

    // Conversion into fresh program folders, the old database being the source's file.
    const QString oldFile = home + store::kDatabaseFileName;
    double bestConvert = 1e300, bestRoad = 1e300, bestConvertCpu = 1e300;
    // Half the runs are made, and at least one: runs = 5 gives 2 and runs = 1 gives 1.
    for (int r = 0; r < std::max(1, runs / 2); ++r) {
        // Each run gets its own folder (convert0/, convert1/…), so every conversion writes into a
        // database with no sites in it.
        auto target = bench::freshHome(dir.path() + QStringLiteral("/convert%1/").arg(r));
        if (!target) {
            std::fprintf(stderr, "fresh home\n");
            return 1;
        }
        t.restart();
        bench::lapCpuMs();
        auto old = sites::openOldDatabase(oldFile);
        // A failed open is wrapped into the same Result type as the conversion, so the single
        // check below reports either failure. The timing covers opening the old file too.
        auto converted = old ? sites::convertSites(*target, **old, {names.first()}) : Result<QList<sites::ConvertedSite>>(fail(old.error()));
        // The time is recorded before success is checked, and a failed run exits right after.
        bestConvert = std::min(bestConvert, bench::lapMs(t));
        bestConvertCpu = std::min(bestConvertCpu, bench::lapCpuMs());
        if (!converted) {
            std::fprintf(stderr, "%s\n", converted.error().c_str());
            return 1;
        }

        // The older road: workbook out, workbook in, word-list import.
        auto road = bench::freshHome(dir.path() + QStringLiteral("/road%1/").arg(r));
        // The target site is created outside the timing, under the same name as the source site.
        if (!road || !sites::createSite(*road, bench::speaker(names.first()))) {
            std::fprintf(stderr, "road site\n");
            return 1;
        }
        t.restart();
        auto wb = workbook::Workbook::open(book);
        // Only the first sheet of the workbook is read.
        auto sheet = wb ? wb->sheet(wb->sheetNames().first()) : Result<workbook::Sheet>(fail("no book"));
        sites::ImportOptions options;
        options.autoNumber = false;
        auto imported = sheet ? sites::importWordList(*road, sites::SourceTable{sheet->header, sheet->rows}, options)
                              : Result<sites::ImportReport>(fail(sheet.error()));
        // A road run counts the one-off export plus this run's read and import.
        bestRoad = std::min(bestRoad, roadExport + bench::lapMs(t));
        if (!imported) {
            std::fprintf(stderr, "road: %s\n", imported.error().c_str());
            return 1;
        }
    }
    std::printf("conversion of one site from a .db:      best %8.1f ms (CPU %.1f ms)\n", bestConvert, bestConvertCpu);
    std::printf("workbook out + read + import (old road): best %8.1f ms\n", bestRoad);
    return 0;
}
