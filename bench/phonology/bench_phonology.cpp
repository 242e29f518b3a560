// Speed of transcription analysis.
//
//   bench_phonology [--entries N] [--runs R] [--site-only]
//
// 1. Splitting: one million syllables drawn from the generated inventory go
//    through SplitSyllable (the ten parts as strings), and through
//    SegmentTranscription as whole entries.
// 2. Site segmentation: a site of N entries (default 5,000) is written to a
//    database file in a temporary folder; the full run (prepare + segment) is
//    timed R times (the first run finds an empty syllable table, the later
//    ones replace a full one), and once more as the restricted run.
// 3. Verification, on the segmented site: building the inventories (the
//    working tables and every list), listing the largest element of each kind,
//    and the minimal-pair search of the two largest initials with both lists,
//    beside the same search asking the database once per candidate.

#include "bench/BenchArgs.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/MinimalPairs.h"
#include "phonology/Segmentation.h"
#include "phonology/Splitting.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace lirra;
using lirra::bench::argValue;

namespace {

// A southern Chinese dialect's worth of initials, finals and tones.
const char16_t* const kInitials[] = {
    u"", u"p", u"p\u02B0", u"b", u"m", u"f", u"v", u"t", u"t\u02B0", u"d", u"n", u"l", u"ts", u"ts\u02B0",
    u"dz", u"s", u"z", u"t\u0255", u"t\u0255\u02B0", u"d\u0291", u"\u0255", u"\u0291", u"\u0235", u"k",
    u"k\u02B0", u"\u0261", u"\u014B", u"x", u"h", u"\u0266", u"\u0294", u"k\u02B7", u"\u207Fd", u"j", u"w",
};
const char16_t* const kFinals[] = {
    u"a", u"o", u"e", u"i", u"u", u"y", u"\u027F", u"\u0285", u"\u025B", u"\u0254", u"\u0259", u"ai", u"ei",
    u"au", u"\u0259u", u"an", u"\u0259n", u"a\u014B", u"o\u014B", u"i\u014B", u"ia", u"iau", u"i\u025Bn",
    u"ia\u014B", u"ua", u"uai", u"uan", u"ua\u014B", u"y\u025Bn", u"yn", u"a\u0294", u"i\u0294", u"\u0250k",
    u"\u0254t", u"ap", u"ai\u032F", u"i\u032Fa", u"\u025B\u0303", u"a\u02D0i", u"uei",
};
const char16_t* const kSyllabic[] = {u"m\u0329", u"\u014B\u030D", u"n\u0329"};
const char16_t* const kTones[] = {
    u"55", u"35", u"214", u"51", u"33", u"21", u"13", u"5", u"2",
    u"\u2075\u2075", u"\u00B3\u2075", u"\u00B2\u00B9\u2074", u"\u2075\u00B9", u"\u00B3\u00B3",
};

// Draws syllables and entries from the tables above with a seeded mt19937, so a given seed always
// yields the same sequence of text.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    QString syllable()
    {
        // About one syllable in 40 is a syllabic nasal plus a tone. The others join an initial,
        // which may be the empty one, with a final and a tone.
        if (pick(40) == 0)
            return QString::fromUtf16(kSyllabic[pick(std::size(kSyllabic))]) + tone();
        return QString::fromUtf16(kInitials[pick(std::size(kInitials))])
            + QString::fromUtf16(kFinals[pick(std::size(kFinals))]) + tone();
    }

    // 1–4 syllables, now and then separated by a blank; 2 % are faulty.
    QString entry()
    {
        // Before each syllable after the first, a blank is added with a chance of 1 in 5.
        const int n = 1 + int(pick(4));
        QString s;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && pick(5) == 0)
                s += QLatin1Char(' ');
            s += syllable();
        }
        // The faulty tail is appended to an otherwise valid entry, and each of the three kinds is
        // equally likely.
        if (pick(50) == 0) {
            switch (pick(3)) {
            case 0: s += QStringLiteral("\u014B55"); break;     // a syllable without vowel
            case 1: s += QStringLiteral("\u5B57"); break;       // a Chinese character
            default: s += QStringLiteral("5555555"); break;     // a tone wider than its column
            }
        }
        return s;
    }

    // Returns rng_() % n, a value from 0 to n − 1; n must not be zero.
    unsigned pick(std::size_t n) { return unsigned(rng_() % n); }

private:
    QString tone() { return QString::fromUtf16(kTones[pick(std::size(kTones))]); }
    std::mt19937 rng_;
};

// CPU time of the process: on a busy machine wall time measures the neighbours too.
double cpuMs()
{
    // CLOCK_PROCESS_CPUTIME_ID counts every thread of the process; 2 s and 500,000,000 ns give
    // 2500 ms.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ms(const QElapsedTimer& t)
{
    // Converts nanoseconds to fractional milliseconds: 1,234,567 ns gives 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = argValue(args, QStringLiteral("--entries"), 5000);
    // At least one run is forced, so the medians and times.front() below always have an element.
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 5));

    // With --site-only, part 1 is skipped, splitMs stays 0 and the final split target therefore
    // reads met, with a checksum of 0.
    const bool siteOnly = args.contains(QStringLiteral("--site-only"));

    // --- 1. Splitting ---------------------------------------------------------
    QElapsedTimer t;
    double splitMs = 0;
    double splitCpuMs = 0;
    std::size_t checksum = 0;
    if (!siteOnly) {
    Generator gen(20240601);
    std::vector<QString> syllables;
    // The syllables are generated before the clock starts, so only SplitSyllable is timed.
    syllables.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        syllables.push_back(gen.syllable());

    const double splitCpu0 = cpuMs();
    t.start();
    for (const QString& s : syllables) {
        auto r = phonology::SplitSyllable(s);
        // The checksum printed at the end uses every successful result, so a change in splitting
        // shows as a different number; failed splits add nothing.
        if (r)
            checksum += r->initial.BasicIni.size() + r->final.MainVowel.size() + r->pt.size();
    }
    splitMs = ms(t);
    splitCpuMs = cpuMs() - splitCpu0;

    std::vector<QString> texts;
    int textSyllables = 0;
    // Entries are added until their segmented rows reach one million, so the text set roughly
    // matches part 1. This untimed pass also fixes the count, and only the second pass below is
    // timed.
    for (int i = 0; textSyllables < 1000000; ++i) {
        texts.push_back(gen.entry());
        textSyllables += phonology::SegmentTranscription(texts.back()).rows.size();
    }
    t.restart();
    for (const QString& s : texts)
        checksum += phonology::SegmentTranscription(s).rows.size();
    const double segmentTextMs = ms(t);

    std::printf("split:   1,000,000 syllables with SplitSyllable in %.1f ms wall, %.1f ms CPU\n", splitMs,
                splitCpuMs);
    std::printf("         %d syllables in %zu transcriptions with SegmentTranscription in %.1f ms\n",
                textSyllables, texts.size(), segmentTextMs);
    }

    // --- 2. A site in a database file ----------------------------------------
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(store::kDatabaseFileName);
    // Each database step prints its error text and ends the program with 1.
    if (auto r = store::createShippedDatabase(file, {}); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    store::TDataModuleAllUse dm;
    if (auto r = dm.open(file); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    // The site name is not ASCII, and it goes into SQL only through quoteIdent.
    const QString site = QStringLiteral("基准点");
    if (auto r = dm.createWordTable(site); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    {
        Generator siteGen(7);
        store::Transaction tx(dm.database());
        const QString insert = QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, YXNum, MidIni, MidKaiHe, "
                                              "MidYun, MidShe, MidDiao, MidDeng) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                   .arg(store::quoteIdent(site));
        // Every entry shares the phrase, the note and the six Mid values; YXNum is the id up to
        // 3000 and 99999 beyond.
        for (int id = 1; id <= entries; ++id) {
            const QString ph = siteGen.entry();
            if (auto r = dm.exec(insert, {id, id, QStringLiteral("字"), QStringLiteral("字：例词"), ph,
                                          id <= 3000 ? id : 99999, QStringLiteral("帮"), QStringLiteral("开"),
                                          QStringLiteral("东"), QStringLiteral("通"), QStringLiteral("平"),
                                          QStringLiteral("一")});
                !r) {
                std::fprintf(stderr, "%s\n", r.error().c_str());
                return 1;
            }
        }
        if (auto r = tx.commit(); !r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return 1;
        }
    }

    // Each run builds a fresh CheckCutSYD and times prepare and segmentSite together; only the
    // last run's summary is kept for printing.
    t.start();
    std::vector<double> times, cpu;
    phonology::RunSummary summary;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuMs();
        t.restart();
        phonology::CheckCutSYD cut(dm, site);
        auto prepared = cut.prepare();
        auto run = cut.segmentSite();
        const double elapsed = ms(t);
        if (!prepared || !run) {
            std::fprintf(stderr, "%s\n", (!prepared ? prepared.error() : run.error()).c_str());
            return 1;
        }
        summary = *run;
        times.push_back(elapsed);
        cpu.push_back(cpuMs() - cpu0);
    }
    // --- 3. Verification ---------------------------------------------------------
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    phonology::CheckSYD check(dm, site);
    std::vector<double> buildMs, buildCpuMs;
    // check holds the inventories of its last build, which every later query reads.
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuMs();
        t.restart();
        if (auto r = check.build(); !r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return 1;
        }
        buildMs.push_back(ms(t));
        buildCpuMs.push_back(cpuMs() - cpu0);
    }
    const phonology::Inventories& inv = check.inventories();
    // Starting from a default-constructed item, largest keeps the first item whose rows exceed all
    // earlier ones, so ties go to the earlier item.
    auto largest = [](const QList<phonology::InventoryItem>& items) {
        phonology::InventoryItem best;
        for (const phonology::InventoryItem& i : items)
            if (i.rows > best.rows)
                best = i;
        return best;
    };
    double chooseMs = 0;
    QString chooseWorst;
    for (auto kind : {phonology::CheckKind::Initial, phonology::CheckKind::Final, phonology::CheckKind::IniFn,
                      phonology::CheckKind::Tone, phonology::CheckKind::Syllable}) {
        const phonology::InventoryItem item = largest(inv.items(kind));
        std::vector<double> each;
        int listed = 0;
        // Each kind's largest element is listed runs times and the median is reported; listed is
        // −1 if the last listing failed.
        for (int i = 0; i < runs; ++i) {
            t.restart();
            auto rows = check.entries(kind, item.value);
            each.push_back(ms(t));
            listed = rows ? int(rows->size()) : -1;
        }
        const double m = median(each);
        std::printf("verify:  %s %s: %d entries listed in %.2f ms\n", qPrintable(phonology::checkKindName(kind)),
                    qPrintable(phonology::shownElement(item.value)), listed, m);
        // chooseWorst names the kind with the slowest median listing, the one checked against the
        // 15 ms target.
        if (m > chooseMs) {
            chooseMs = m;
            chooseWorst = phonology::checkKindName(kind);
        }
    }
    QList<phonology::InventoryItem> initials = inv.initials;
    // Initials are sorted by row count, largest first; with fewer than two, value() yields default
    // items, so a or b may be empty.
    std::sort(initials.begin(), initials.end(), [](const auto& a, const auto& b) { return a.rows > b.rows; });
    const QString a = initials.value(0).value, b = initials.value(1).value;
    std::vector<double> pairMs, naiveMs;
    int pairs = 0;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        // pairs keeps the count from the last run, or −1 if compare failed.
        auto c = phonology::MinimalPairs(check).compare(phonology::CompareField::Ini, a, b);
        pairMs.push_back(ms(t));
        pairs = c ? int(c->pairs.size()) : -1;
        // The same search asking the database whether each candidate is a syllable.
        t.restart();
        // The naive search swaps the initial of each syllable beginning with a and asks the
        // database whether the result, with both kinds of blank stripped, exists as a syllable.
        auto withA = check.syllablesWhere(QStringLiteral("ini"), a);
        int naive = 0;
        for (const QString& syl : *withA) {
            // The first a.size() characters are replaced by b: with a = "p" and b = "t", "pa55"
            // becomes "ta55".
            const QString candidate = b + syl.mid(a.size());
            auto n = dm.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE replace(replace(syllable, ' ', ''), "
                                              "char(12288), '') = ?")
                                   .arg(store::quoteIdent(check.syllableTable())),
                               {candidate});
            // A candidate equal to its source syllable is not counted as a pair.
            if (n && n->toInt() > 0 && candidate != syl)
                ++naive;
        }
        // A mismatch only prints a warning; the timing is still recorded.
        if (naive != pairs)
            std::fprintf(stderr, "pair counts differ: %d against %d\n", naive, pairs);
        naiveMs.push_back(ms(t));
    }
    std::printf("verify:  inventories (%d initials, %d finals, %d syllables, %d rows): median %.1f ms (CPU %.1f ms) over %d builds\n",
                int(inv.initials.size()), int(inv.finals.size()), int(inv.syllables.size()), inv.syllableRows,
                median(buildMs), median(buildCpuMs), runs);
    std::printf("         minimal pairs %s/%s: %d pairs with both lists in %.2f ms; one query per candidate %.2f ms\n",
                qPrintable(phonology::shownElement(a)), qPrintable(phonology::shownElement(b)), pairs,
                median(pairMs), median(naiveMs));
    std::printf("targets: inventories < 60 ms: %s; largest element < 15 ms (%s): %s; pairs < 5 ms: %s\n",
                median(buildMs) < 60 ? "met" : "MISSED", qPrintable(chooseWorst), chooseMs < 15 ? "met" : "MISSED",
                median(pairMs) < 5 ? "met" : "MISSED");

    t.restart();
    phonology::CheckCutSYD restricted(dm, site);
    // The restricted run uses a new object, is timed once, and makes no prepare call of its own.
    auto restrictedRun = restricted.segmentSite({true, {}});
    const double restrictedMs = ms(t);
    if (!restrictedRun) {
        std::fprintf(stderr, "%s\n", restrictedRun.error().c_str());
        return 1;
    }

    // Sorted copies give the median and the best, while times.front() keeps the first run, the one
    // that found an empty syllable table.
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> sortedCpu = cpu;
    std::sort(sortedCpu.begin(), sortedCpu.end());
    std::printf("segment: %d entries, %d syllables, %d rows, %d listed\n", summary.entries, summary.syllables,
                summary.rows, int(summary.errors.size()));
    std::printf("         full run: first %.1f ms, median %.1f ms, best %.1f ms over %d runs\n", times.front(),
                sorted[sorted.size() / 2], sorted.front(), runs);
    std::printf("         CPU time: first %.1f ms, median %.1f ms, best %.1f ms\n", cpu.front(),
                sortedCpu[sortedCpu.size() / 2], sortedCpu.front());
    std::printf("         restricted run (%d entries): %.1f ms\n", restrictedRun->entries, restrictedMs);
    // Both targets compare wall time: the median full run and the single SplitSyllable pass.
    std::printf("targets: full run < 300 ms: %s; 1M syllables split < 1 s: %s  (checksum %zu)\n",
                sorted[sorted.size() / 2] < 300 ? "met" : "MISSED", splitMs < 1000 ? "met" : "MISSED", checksum);
    return 0;
}
