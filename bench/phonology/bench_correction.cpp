// Speed of the bulk corrections, their undo and the sound-system export.
//
//   bench_correction [--entries N] [--runs R] [--rows-table M] [--no-openpyxl] [--only correct|export] [--keep]
//
// 1. A site of N entries (default 5,000; 1–4 syllables each) in a database
//    file, segmented. Timed, median of R runs each:
//    - the scope-all change of the commonest initial (about a tenth of the
//      rows; the undo journal included) and its undo;
//    - one syllable (切音表 row) and the whole change of one entry, with undo;
//    - for comparison, the same initial change done the old way: one
//      statement over the syllable table, one UPDATE per entry and the joined
//      copy-back, each in autocommit; and a replace over every PH followed by
//      a full re-segmentation.
// 2. The six tables of that site; then a site of M syllable rows (default
//    100,000) whose 切音表 alone is exported, with the peak resident memory,
//    against python3-openpyxl writing the same cells.

#include "bench/BenchArgs.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Correction.h"
#include "phonology/PhonologyExport.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <ctime>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace lirra;
using namespace lirra::phonology;
using lirra::bench::argValue;

namespace {

// The inventory for generated syllables: 24 initials with the first one empty, then the finals and
// tones below.
const char16_t* const kInitials[] = {
    u"", u"p", u"p\u02B0", u"b", u"m", u"f", u"t", u"t\u02B0", u"d", u"n", u"l", u"ts", u"ts\u02B0", u"s",
    u"z", u"t\u0255", u"t\u0255\u02B0", u"\u0255", u"k", u"k\u02B0", u"\u014B", u"x", u"h", u"\u0294",
};
const char16_t* const kFinals[] = {
    u"a", u"o", u"e", u"i", u"u", u"y", u"\u027F", u"\u025B", u"\u0254", u"\u0259", u"ai", u"ei", u"au",
    u"\u0259u", u"an", u"\u0259n", u"a\u014B", u"o\u014B", u"i\u014B", u"ia", u"iau", u"ia\u014B", u"ua",
    u"uan", u"ua\u014B", u"yn", u"a\u0294", u"i\u0294", u"ap", u"uei",
};
const char16_t* const kTones[] = {u"55", u"35", u"214", u"51", u"33", u"21", u"13", u"5", u"2"};

// A seeded mt19937 makes the generated site identical on every run for the same seed.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    QString entry(int syllables)
    {
        QString s;
        // Each syllable is one initial, one final and one tone, appended with no space between
        // syllables.
        for (int i = 0; i < syllables; ++i)
            s += QString::fromUtf16(kInitials[pick(std::size(kInitials))])
                 + QString::fromUtf16(kFinals[pick(std::size(kFinals))])
                 + QString::fromUtf16(kTones[pick(std::size(kTones))]);
        return s;
    }
    // Picks by taking the generator's output modulo n, which gives an index below n.
    unsigned pick(std::size_t n) { return unsigned(rng_() % n); }

private:
    std::mt19937 rng_;
};

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of the process: on a busy machine wall time measures the neighbours too.
double cpuMs()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of all threads in the process.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of a stretch.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    void start()
    {
        cpu0 = cpuMs();
        wall.start();
    }
    // lap reads both clocks without restarting them, so start must be called before each timed
    // stretch.
    std::pair<double, double> lap() const { return {double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpu0}; }
};

struct Times {
    std::vector<double> wall, cpu;
    // Keeps the wall and CPU vectors the same length, one pair per timed run.
    void add(std::pair<double, double> t)
    {
        wall.push_back(t.first);
        cpu.push_back(t.second);
    }
};

// Takes the vector by value so sorting leaves the caller's copy untouched. For an even count it
// returns the upper of the two middle elements; for an empty vector it returns 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ru_maxrss is the process's peak resident size so far, in kilobytes on Linux, and it never
// decreases.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

// Unwraps a result or ends the process with its error, so the benchmark stops at the first
// failure.
template <typename T>
T check(Result<T> r)
{
    if (!r)
        die(r.error());
    return std::move(*r);
}

void check(Result<void> r)
{
    if (!r)
        die(r.error());
}

// A segmented site of `entries` entries (syllables per entry: 1 + i % maxExtra… up to 4).
void makeSite(store::TDataModuleAllUse& dm, const QString& file, const QString& site, int entries, unsigned seed)
{
    // A new database file is created from the shipped schema and opened before the word table is
    // added.
    check(store::createShippedDatabase(file, {}));
    check(dm.open(file));
    check(dm.createWordTable(site));
    Generator gen(seed);
    {
        store::Transaction tx(dm.database());
        const QString insert = QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, YXNum) VALUES (?, ?, ?, ?, ?, ?)")
                                   .arg(store::quoteIdent(site));
        // Each entry gets 1 to 4 random syllables and the same Phrase as every other entry. Its ID
        // also serves as RecNo and YXNum.
        for (int id = 1; id <= entries; ++id)
            check(dm.exec(insert, {id, id, QStringLiteral("字"), QStringLiteral("字：例词%1").arg(id),
                                   gen.entry(1 + int(gen.pick(4))), id}));
        check(tx.commit());
    }
    // Segmenting after the commit fills the syllable table that the corrections read.
    CheckCutSYD cut(dm, site);
    check(cut.prepare());
    check(cut.segmentSite());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = argValue(args, QStringLiteral("--entries"), 5000);
    // At least one run is done, so every median has a value.
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 7));
    const int bigRows = argValue(args, QStringLiteral("--rows-table"), 100000);
    // --only correct / --only export: one half (for a profiler's run).
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    // Without --only, both halves run.
    const QString only = onlyAt >= 0 ? args.value(onlyAt + 1) : QString();
    const bool corrections = only.isEmpty() || only == QStringLiteral("correct");
    const bool exports = only.isEmpty() || only == QStringLiteral("export");

    QTemporaryDir dir;
    // --keep leaves the temporary directory and its files on disk and prints where they are.
    dir.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    if (!dir.autoRemove())
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    const QString site = QStringLiteral("基准点");
    store::TDataModuleAllUse dm;
    makeSite(dm, QDir(dir.path()).filePath(QStringLiteral("a.db")), site, entries, 7);
    // The syllable table's name is the site name with the prefix sy, quoted for SQL.
    const QString sy = store::quoteIdent(QStringLiteral("sy") + site);
    const QString word = store::quoteIdent(site);
    const int syRows = check(dm.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sy))).toInt();
    // The commonest initial is the one the scope-all correction rewrites.
    auto common = check(dm.query(QStringLiteral("SELECT ini, count(*) AS n FROM %1 GROUP BY ini ORDER BY n DESC LIMIT 1").arg(sy)));
    common.next();
    const QString ini = common.value(0).toString();
    const int iniRows = common.value(1).toInt();
    // finish frees the result set before the next statements run.
    common.finish();
    std::printf("site: %d entries, %d syllable rows; commonest initial \"%s\" in %d rows (%.1f %%)\n", entries, syRows,
                ini.toUtf8().constData(), iniRows, 100.0 * iniRows / syRows);

    // --- 1. Corrections and undo ------------------------------------------------
    Correction c(dm, site);
    Times all, allUndo, one, oneUndo, whole, wholeUndo;
    Clock clk;
    QElapsedTimer t;
    // Every change is undone within the same run, so each run starts from the same site.
    for (int i = 0; i < runs && corrections; ++i) {
        CorrectionRequest req;
        req.kind = CheckKind::Initial;
        req.from = ini;
        req.to = QStringLiteral("ʔ");
        clk.start();
        const CorrectionResult r = check(c.modifyElement(req));
        all.add(clk.lap());
        if (i == 0)
            std::printf("         scope all rewrote %d entries, %d rows\n", r.entries, r.rows);
        clk.start();
        check(c.undoLast());
        allUndo.add(clk.lap());

        CorrectionRequest row;
        row.kind = CheckKind::SyllableRow;
        row.scope = CorrectionScope::Current;
        // Entry IDs step by 37 and wrap around: runs 0, 1, 2 use IDs 1, 38, 75.
        const qint64 id = 1 + i * 37 % entries;
        // The unary plus on syid stops SQLite from using an index for that term. The query returns
        // the entry's first syllable.
        row.from = check(dm.scalar(QStringLiteral("SELECT syllable FROM %1 WHERE ID = ? AND +syid = 1").arg(sy), {id})).toString();
        row.to = QStringLiteral("pa55");
        // targets names entry id and syllable 1, the row whose text is in from.
        row.targets = {{id, 1}};
        clk.start();
        check(c.modifyElement(row));
        one.add(clk.lap());
        clk.start();
        check(c.undoLast());
        oneUndo.add(clk.lap());

        clk.start();
        // modifyWhole replaces the entry's whole pronunciation with three syllables.
        check(c.modifyWhole(id, QStringLiteral("pa55ta33ka21")));
        whole.add(clk.lap());
        clk.start();
        check(c.undoLast());
        wholeUndo.add(clk.lap());
    }
    auto line = [](const char* what, const Times& change, const Times& undo, const char* goal) {
        std::printf("%-32s %8.2f ms (CPU %7.2f)   undo %8.2f ms (CPU %7.2f)   %s\n", what, median(change.wall),
                    median(change.cpu), median(undo.wall), median(undo.cpu), goal);
    };
    if (corrections) {
    line("correct: initial, scope all", all, allUndo, "(goal < 50 ms each)");
    line("         one syllable", one, oneUndo, "(goal < 5 ms)");
    line("         whole change, 1 entry", whole, wholeUndo, "(goal < 5 ms)");

    // The old way, in autocommit: statement 1, one PH update per entry, copy-back.
    {
        // The IDs and PH of the affected entries are read before the timer starts, so only the
        // three update stages are timed.
        QList<QPair<qint64, QString>> phs;
        auto q = check(dm.query(QStringLiteral("SELECT DISTINCT s.ID, w.PH FROM %1 AS s JOIN %2 AS w ON w.ID = s.ID "
                                               "WHERE s.ini = ?")
                                    .arg(sy, word),
                                {ini}));
        while (q.next())
            phs.append({q.value(0).toLongLong(), q.value(1).toString()});
        q.finish();
        t.start();
        // Statement 1 rewrites the initial in the syllable table and rebuilds inifn and syllable
        // from the stored final and tone.
        check(dm.exec(QStringLiteral("UPDATE %1 SET ini = ?, inifn = ? || fn, syllable = ? || fn || pt WHERE ini = ?").arg(sy),
                      {QStringLiteral("ʔ"), QStringLiteral("ʔ"), QStringLiteral("ʔ"), ini}));
        for (const auto& [id, ph] : phs) {
            QString p = ph;
            // The replace works on the whole PH text, wherever the initial's letters occur, which
            // is what the printed label calls a whole-text replace.
            p.replace(ini, QStringLiteral("ʔ"), Qt::CaseInsensitive);
            check(dm.exec(QStringLiteral("UPDATE %1 SET PH = ?, sel = 0 WHERE ID = ?").arg(word), {p, id}));
        }
        // The copy-back uses UPDATE … FROM to join each rewritten syllable row to its entry and
        // copy the new PH across.
        check(dm.exec(QStringLiteral("UPDATE %1 SET PH = w.PH, sel = 0 FROM %2 AS w WHERE %1.ini = ? AND w.ID = %1.ID")
                          .arg(sy, word),
                      {QStringLiteral("ʔ")}));
        std::printf("compare: old statements, autocommit %8.2f ms (%lld entries; whole-text replace)\n", ms(t),
                    qint64(phs.size()));
        // Put the site back for the export figures.
        for (const auto& [id, ph] : phs)
            check(dm.exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(word), {ph, id}));
        // The second old way replaces the initial in every PH, then re-segments the whole site.
        t.start();
        check(dm.exec(QStringLiteral("UPDATE %1 SET PH = replace(PH, ?, ?)").arg(word), {ini, QStringLiteral("ʔ")}));
        CheckCutSYD cut(dm, site);
        check(cut.segmentSite());
        std::printf("         replace + full re-segmentation %8.2f ms\n", ms(t));
        // The syllable table still reflects the replaced texts until this second re-segmentation
        // rebuilds it from the restored PH.
        for (const auto& [id, ph] : phs)
            check(dm.exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(word), {ph, id}));
        check(cut.segmentSite());
    }

    }

    // --- 2. Export -------------------------------------------------------------
    if (exports) {
        QTemporaryDir out;
        Times six;
        // Export runs are capped at three, whatever R is.
        for (int i = 0; i < std::min(runs, 3); ++i) {
            clk.start();
            check(PhonologyExport(dm, site).exportAll(out.path()));
            six.add(clk.lap());
        }
        std::printf("export:  six tables             %8.2f ms (CPU %7.2f)   (goal < 500 ms)\n", median(six.wall),
                    median(six.cpu));
    }
    dm.close();
    // With --only correct, the big site is never built.
    if (!exports)
        return 0;

    // A site whose syllable table has about bigRows rows (2.5 syllables per entry).
    store::TDataModuleAllUse big(QStringLiteral("big"));
    // The default 100,000 rows gives 40,000 entries; seed 11 differs from the first site's seed 7.
    makeSite(big, QDir(dir.path()).filePath(QStringLiteral("b.db")), site, bigRows * 2 / 5, 11);
    const int bigSy = check(big.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sy))).toInt();
    // Because ru_maxrss is a peak, after − before is how far the export raised the peak above
    // everything earlier, or 0 if it stayed below.
    const long before = peakKb();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("big.xlsx"));
    clk.start();
    const ExportedFile f = check(PhonologyExport(big, site).exportTable(CheckKind::SyllableRow, file));
    const auto [bigMs, bigCpu] = clk.lap();
    const long after = peakKb();
    std::printf("         切音表 of %d rows  %8.2f ms (CPU %7.2f)   peak RSS %ld MB (+%ld MB)   file %lld KB  (goal < 3 s, 200 MB)\n",
                f.rows, bigMs, bigCpu, after / 1024, (after - before) / 1024, QFile(file).size() / 1024);
    Q_UNUSED(bigSy);

    if (!args.contains(QStringLiteral("--no-openpyxl"))) {
        // The same cells through python3-openpyxl (Debian's interpreter).
        const QString script = QStringLiteral(
            "import sqlite3, sys, time, resource, openpyxl\n"
            "db = sqlite3.connect(sys.argv[1]); t = time.time()\n"
            "wb = openpyxl.Workbook(); ws = wb.active\n"
            "ws.append(['ID','音节号','词项','义项','读音','音节','声母','韵母','前置辅音','基本辅音','后置辅音','前滑音','主元音','后滑音','韵尾','声调','声韵'])\n"
            "for r in db.execute('SELECT ID, SyID, Phrase, Notes, PH, Syllable, Ini, Fn, PreIni, BasicIni, PostIni, GlideBefore, MainVowel, GlideAfter, TailVowel, pt, IniFn FROM \"' + sys.argv[2] + '\" ORDER BY syRecNo'):\n"
            "    ws.append(['' if v is None else str(v) for v in r])\n"
            "wb.save(sys.argv[3])\n"
            "print('%.0f ms, peak RSS %d MB' % ((time.time() - t) * 1000, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024))\n");
        // The database is closed before the script opens the same file.
        big.close();
        QProcess py;
        // The interpreter path is fixed. The script receives the database file, the syllable table
        // name and the output file as arguments.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, QDir(dir.path()).filePath(QStringLiteral("b.db")), QStringLiteral("sy") + site,
                  QDir(dir.path()).filePath(QStringLiteral("py.xlsx"))});
        // Waits up to 600,000 ms, that is ten minutes.
        py.waitForFinished(600000);
        // Empty output, as when python3 or openpyxl is missing, is reported as not available.
        const QString text = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
        std::printf("         python3-openpyxl, same cells: %s\n",
                    text.isEmpty() ? "not available" : text.toUtf8().constData());
    }
    return 0;
}
