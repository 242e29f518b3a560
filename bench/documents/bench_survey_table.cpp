// The filled-in survey table of a generated 5,000-entry site in a database
// file: the 4,060 characters of the built-in list (one syllable each, their
// Middle Chinese values empty at first) and 940 words of 2-4 syllables, over
// an inventory of 19 initials, 37 finals and 4 tones, segmented. Times:
//  - the first run, which looks the values up and stores them;
//  - later runs (values present), best of RUNS, wall and CPU;
//  - SITES copies of the site written in one run: time per site and resident
//    memory after each, first ten against last ten (memory must stay flat).
//
//   bench_survey_table [--entries N] [--runs R] [--sites S]

#include "bench/BenchSite.h"
#include "base/core/Startup.h"
#include "cli/ShippedData.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/SyllableTable.h"
#include "refdata/ReferenceLists.h"
#include "sites/SiteAdmin.h"
#include "sites/SurveyTable.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace lirra;

namespace {

// Process CPU time from std::clock, in milliseconds; only the difference between two calls is
// used.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

QString syllable(int k)
{
    static const QStringList initials = {"p", "pʰ", "m", "f", "t", "tʰ", "n", "l", "ts", "tsʰ",
                                         "s", "tɕ", "tɕʰ", "ɕ", "k", "kʰ", "ŋ", "x", ""};
    static const QStringList finals = {"a", "o", "ə", "i", "u", "y", "ai", "ei", "au", "ou", "an", "ən", "aŋ",
                                       "əŋ", "iŋ", "uŋ", "ia", "ie", "iau", "iou", "ian", "in", "iaŋ", "ua", "uo",
                                       "uai", "uei", "uan", "uən", "uaŋ", "ye", "yan", "yn", "ɿ", "ʅ", "ər", "yŋ"};
    static const QStringList tones = {"55", "35", "214", "51"};
    // The three indices move at different rates. k = 31 picks initial 31 % 19 = 12 (tɕʰ), final 31
    // / 7 = 4 (u) and tone 31 / 3 % 4 = 2 (214), giving tɕʰu214.
    return initials.at(k % initials.size()) + finals.at((k / 7) % finals.size()) + tones.at((k / 3) % tones.size());
}

bool fill(app::AppCore& core, const QString& site, int entries)
{
    const auto& list = refdata::surveyCharacterList();
    auto& data = core.data();
    store::Transaction tx(data.database());
    for (int i = 1; i <= entries; ++i) {
        QString item;
        QStringList ph;
        // Entries up to the list's length have one syllable; the rest have 2 + i % 3, that is 2 to
        // 4 syllables.
        const int n = i <= int(list.size()) ? 1 : 2 + i % 3;
        for (int k = 0; k < n; ++k) {
            item += list.at(size_t((i * 13 + k * 7) % int(list.size()))).phrase;
            ph << syllable(i * 31 + k * 17);
        }
        // One-syllable entries take the list's characters in order, replacing the text built in
        // the loop, so each listed character appears exactly once.
        if (i <= int(list.size()))
            item = list.at(size_t(i - 1)).phrase;
        if (!data.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, YXNum) VALUES (?, ?, ?, ?, ?, 99999)")
                           .arg(store::quoteIdent(site)),
                       {i, i, item, item, ph.join(QLatin1Char(' '))}))
            return false;
    }
    return bool(tx.commit());
}

// Another site with the same entries and syllable rows, the values cleared.
bool copySite(app::AppCore& core, const QString& from, const QString& to)
{
    auto& data = core.data();
    // The target site is created first, which gives it the tables the copy writes into.
    if (!sites::createSite(core, bench::speaker(to)))
        return false;
    store::Transaction tx(data.database());
    const QString syTo = phonology::syllableTableName(to);
    QStringList columns;
    for (const auto& c : phonology::syllableTableColumns())
        columns << QLatin1String(c.name);
    // The same explicit column list is used on both sides of the syllable copy, so only these
    // columns carry over.
    const QString list = columns.join(QLatin1Char(','));
    if (!data.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(store::quoteIdent(to), store::quoteIdent(from)))
        || !data.exec(phonology::syllableTableCreateSql(syTo))
        || !data.exec(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2")
                          .arg(store::quoteIdent(syTo), store::quoteIdent(phonology::syllableTableName(from)), list)))
        return false;
    // Indexes are built after the bulk copy, inside the same transaction.
    for (const QString& sql : phonology::syllableTableIndexSql(syTo))
        if (!data.exec(sql))
            return false;
    return bool(tx.commit());
}

// Reports the source line passed in as __LINE__ and returns main's failure code.
int failed(int line)
{
    std::fprintf(stderr, "bench_survey_table: failed at line %d\n", line);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int entries = 5000, runs = 5, siteCount = 100;
    // Options come in flag–value pairs. Unknown flags are skipped along with their value, and a
    // final flag with no value after it is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--entries")
            entries = v;
        else if (a == "--runs")
            runs = v;
        else if (a == "--sites")
            siteCount = v;
    }
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    auto core = bench::freshHome(home);
    if (!core)
        return failed(__LINE__);
    const QString site = QStringLiteral("site000");
    if (auto made = sites::createSite(*core, bench::speaker(site)); !made) {
        std::fprintf(stderr, "%s\n", made.error().c_str());
        return failed(__LINE__);
    }
    if (!fill(*core, site, entries))
        return failed(__LINE__);
    phonology::CheckCutSYD cut(core->data(), site);
    if (!cut.prepare() || !cut.segmentSite())
        return failed(__LINE__);
    // The copies are named site001 up to site(S-1), so S counts the original site too.
    for (int s = 1; s < siteCount; ++s)
        if (!copySite(*core, site, QStringLiteral("site%1").arg(s, 3, 10, QLatin1Char('0'))))
            return failed(__LINE__);

    QElapsedTimer t;
    // once writes one site's table to its own file in home and reports wall and CPU milliseconds.
    // placed is filled only when a pointer is given and the write succeeded.
    auto once = [&](const QString& name, double& wall, double& cpu, int* placed = nullptr) {
        t.restart();
        const double c0 = cpuMs();
        auto r = sites::writeSurveyTable(core->data(), name, home + sites::surveyTableFileName(name));
        wall = double(t.nsecsElapsed()) / 1e6;
        cpu = cpuMs() - c0;
        if (r && placed)
            *placed = r->placed;
        return bool(r);
    };
    double wall = 0, cpu = 0;
    int placed = 0;
    // The first run on site000 is the one that looks the values up and stores them.
    if (!once(site, wall, cpu, &placed))
        return failed(__LINE__);
    std::printf("survey table, %d entries (%d placed), first run (values looked up and stored): %.0f ms wall, %.0f ms CPU\n",
                entries, placed, wall, cpu);
    double best = 1e300, bestCpu = 1e300;
    for (int r = 0; r < runs; ++r) {
        if (!once(site, wall, cpu))
            return failed(__LINE__);
        // Best wall time and best CPU time are kept separately, so they may come from different
        // runs.
        best = std::min(best, wall);
        bestCpu = std::min(bestCpu, cpu);
    }
    std::printf("survey table, values present: best of %d %.0f ms wall, %.0f ms CPU\n", runs, best, bestCpu);
    std::printf("document: %lld bytes\n", (long long)QFileInfo(home + sites::surveyTableFileName(site)).size());

    // Every site once, in one run, as the window's export list does.
    std::vector<double> walls, cpus;
    std::vector<long> rss;
    // Each copy is written once, and resident memory is sampled after every site.
    for (int s = 1; s < siteCount; ++s) {
        if (!once(QStringLiteral("site%1").arg(s, 3, 10, QLatin1Char('0')), wall, cpu))
            return failed(__LINE__);
        walls.push_back(wall);
        cpus.push_back(cpu);
        rss.push_back(bench::rssKb());
    }
    // At least 20 sites are needed so the first ten and the last ten do not overlap; the default S
    // = 100 gives 99.
    if (walls.size() >= 20) {
        auto mean = [](const std::vector<double>& v, size_t from, size_t n) {
            double s = 0;
            for (size_t i = from; i < from + n; ++i)
                s += v[i];
            return s / double(n);
        };
        const size_t n = walls.size();
        std::printf("%zu sites in one run: first ten %.0f ms wall / %.0f ms CPU per site, last ten %.0f / %.0f\n", n,
                    mean(walls, 0, 10), mean(cpus, 0, 10), mean(walls, n - 10, 10), mean(cpus, n - 10, 10));
        // rss[9] is the sample taken after the tenth copy.
        std::printf("resident memory after site 10: %ld kB, after site %zu: %ld kB (peak %ld kB)\n", rss[9], n,
                    rss[n - 1], *std::max_element(rss.begin(), rss.end()));
    }
    return 0;
}
