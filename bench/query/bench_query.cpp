// Speed of the search across sites and of the map window's drawing.
//
//   bench_query [--sites N] [--entries E] [--runs R] [--db FILE] [--only TEXT]
//
// A database of N sites (default 100) × E entries (default 5,000; 1–4
// syllables each, about 1.25 million syllables in all) is generated and
// segmented by the program's own segmentation, in a temporary folder or in
// FILE (kept, and reused when it exists). Each search runs once to warm the
// page cache, then R times (default 5); the median and the fastest run are printed. For
// comparison the same searches run as one UNION statement with bound values
// (as a union of the per-site selects would), and the fuzzy one with LIKE.
// --mmap MB sets the connection's memory-mapped size and --cache MB its page
// cache (the program's connection maps nothing and keeps a page cache of
// 64 MB; --cache 2 gives SQLite's default).

#include "bench/BenchArgs.h"
#include "phonology/C_CheckCutSYD.h"
#include "query/Search.h"
#include "query/SiteMap.h"
#include "query/windows/SampleMap.h"
#include "query/windows/SearchResultModel.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

using namespace lirra;
using lirra::bench::argValue;

namespace {

// Initials, finals and tones of a southern dialect, with tsʰ and 214 among them.
const char16_t* const kInitials[] = {
    u"", u"p", u"p\u02B0", u"m", u"f", u"t", u"t\u02B0", u"n", u"l", u"ts", u"ts\u02B0", u"s", u"t\u0255",
    u"t\u0255\u02B0", u"\u0255", u"k", u"k\u02B0", u"\u014B", u"x", u"h", u"j", u"w",
};
const char16_t* const kFinals[] = {
    u"a", u"o", u"e", u"i", u"u", u"y", u"\u025B", u"\u0254", u"\u0259", u"ai", u"ei", u"au", u"\u0259u",
    u"an", u"\u0259n", u"a\u014B", u"o\u014B", u"i\u014B", u"ia", u"iau", u"i\u025Bn", u"ua", u"uan",
    u"y\u025Bn", u"a\u0294", u"ap", u"\u0254t", u"\u0250k",
};
const char16_t* const kTones[] = {u"55", u"35", u"214", u"51", u"33", u"21", u"13", u"5", u"2"};
const char16_t* const kCharacters = u"天地人山水日月风云雨花草木石金土火心手口目耳头足大小多少上下左右阿爸妈哥姐";

struct Generator {
    std::mt19937 rng{20261213};
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    QString syllable()
    {
        return QString::fromUtf16(kInitials[pick(std::size(kInitials))]) + QString::fromUtf16(kFinals[pick(std::size(kFinals))])
            + QString::fromUtf16(kTones[pick(std::size(kTones))]);
    }
    QString transcription(int syllables)
    {
        QStringList s;
        for (int i = 0; i < syllables; ++i)
            s << syllable();
        return s.join(QLatin1Char(' '));
    }
};

bool buildDatabase(const QString& file, int sites, int entries)
{
    if (!store::createShippedDatabase(file, {}))
        return false;
    store::TDataModuleAllUse dm(QStringLiteral("bench-build"));
    if (!dm.open(file))
        return false;
    Generator g;
    const QString chars = QString::fromUtf16(kCharacters);
    for (int s = 1; s <= sites; ++s) {
        const QString site = QStringLiteral("site%1").arg(s, 3, 10, QLatin1Char('0'));
        store::Transaction tx(dm.database());
        if (!store::SiteRegister(dm).add(s, site, {}) || !dm.createWordTable(site))
            return false;
        QSqlQuery q(dm.database());
        q.prepare(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) VALUES (?, ?, ?, ?, ?)").arg(store::quoteIdent(site)));
        for (int id = 1; id <= entries; ++id) {
            const int n = 1 + int(g.pick(4));
            QString phrase;
            for (int i = 0; i < n; ++i)
                phrase += chars[qsizetype(g.pick(size_t(chars.size())))];
            q.addBindValue(id);
            q.addBindValue(id);
            q.addBindValue(phrase);
            q.addBindValue(phrase + QStringLiteral("义"));
            q.addBindValue(g.transcription(n));
            if (!q.exec())
                return false;
        }
        if (!tx.commit())
            return false;
        phonology::CheckCutSYD cut(dm, site);
        if (!cut.prepare() || !cut.segmentSite())
            return false;
        std::fprintf(stderr, "\rsite %d/%d", s, sites);
    }
    std::fprintf(stderr, "\n");
    return true;
}

// Process CPU time of the last medianMs() call's median run: on a shared
// machine it tells the work from the waiting for a core.
double g_cpuMs = 0;
// The fastest run's wall and CPU time.
double g_bestMs = 0, g_bestCpuMs = 0;

double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double medianMs(int runs, const std::function<void()>& f)
{
    f();   // warm
    std::vector<std::pair<double, double>> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double cpu = cpuNowMs();
        clock.start();
        f();
        t.emplace_back(clock.nsecsElapsed() / 1e6, cpuNowMs() - cpu);
    }
    std::sort(t.begin(), t.end());
    g_cpuMs = t[t.size() / 2].second;
    g_bestMs = t.front().first;
    g_bestCpuMs = t.front().second;
    return t[t.size() / 2].first;
}

// The same search as one UNION of the per-site selects, every value bound.
int unionSearch(store::TDataModuleAllUse& dm, const QStringList& sites, bool advanced, const QString& where,
                const QVariantList& values)
{
    QStringList selects;
    QVariantList all;
    for (const QString& s : sites) {
        selects << (advanced ? QStringLiteral("SELECT ID, phrase, Notes, ph, beizhu, ini, fn, pt, syllable, ? FROM %1 WHERE %2")
                                   .arg(store::quoteIdent(QStringLiteral("sy") + s), where)
                             : QStringLiteral("SELECT ID, Phrase, Notes, PH, BeiZhu, ? FROM %1 WHERE %2")
                                   .arg(store::quoteIdent(s), where));
        all << s;
        all += values;
    }
    auto q = dm.query(selects.join(QStringLiteral(" UNION ")), all);
    if (!q) {
        std::printf("  union failed: %s\n", q.error().c_str());
        return -1;
    }
    int n = 0;
    while (q->next()) {
        for (int c = 0; c < (advanced ? 10 : 6); ++c)
            (void)q->value(c);
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sites = argValue(args, QStringLiteral("--sites"), 100);
    const int entries = argValue(args, QStringLiteral("--entries"), 5000);
    const int runs = argValue(args, QStringLiteral("--runs"), 5);
    // --only TEXT: just the searches whose name holds TEXT (for profiling one of them).
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt >= 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    QTemporaryDir tmp;
    const qsizetype dbAt = args.indexOf(QStringLiteral("--db"));
    const QString file = dbAt >= 0 && dbAt + 1 < args.size() ? args[dbAt + 1] : tmp.filePath(QStringLiteral("bench.db"));
    if (!QFileInfo::exists(file)) {
        QElapsedTimer build;
        build.start();
        if (!buildDatabase(file, sites, entries)) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::printf("generated %d sites x %d entries in %.1f s\n", sites, entries, build.elapsed() / 1000.0);
    }
    store::TDataModuleAllUse dm(QStringLiteral("bench"));
    if (!dm.open(file))
        return 1;
    if (const int mb = argValue(args, QStringLiteral("--mmap"), 0); mb > 0)
        (void)dm.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(qint64(mb) << 20));
    if (const int mb = argValue(args, QStringLiteral("--cache"), 0); mb > 0)
        (void)dm.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(qint64(mb) << 10));
    const QStringList all = *store::SiteRegister(dm).names();
    const int syllables = [&] {
        int n = 0;
        for (const QString& s : all)
            n += *dm.rowCount(QStringLiteral("sy") + s);
        return n;
    }();
    std::printf("%lld sites, %d syllable rows, file %.0f MB, median of %d warm runs\n", static_cast<long long>(all.size()),
                syllables, QFileInfo(file).size() / 1e6, runs);

    using query::MatchMode;
    using query::SearchField;
    struct Case {
        const char* name;
        query::SearchRequest request;
        QString unionWhere;
        QVariantList unionValues;
        double goalMs;
    };
    auto request = [](bool advanced, QList<query::SearchCondition> c) {
        query::SearchRequest r;
        r.advanced = advanced;
        r.conditions = std::move(c);
        return r;
    };
    const QString tsh = QString::fromUtf16(u"ts\u02B0");
    std::vector<Case> cases = {
        {"exact 字项 天", request(false, {{SearchField::Phrase, MatchMode::Exact, QStringLiteral("天")}}),
         QStringLiteral("Phrase = ?"), {QStringLiteral("天")}, 15},
        {"advanced 声母 tsʰ + 声调 214", request(true, {{SearchField::Ini, MatchMode::Exact, tsh}, {SearchField::Pt, MatchMode::Exact, QStringLiteral("214")}}),
         QStringLiteral("ini = ? AND pt IN (?, ?, ?)"), {tsh, QStringLiteral("214"), QStringLiteral("214 "), QString::fromUtf16(u"214\u3000")}, 250},
        {"fuzzy 读音 iau", request(false, {{SearchField::PH, MatchMode::Fuzzy, QStringLiteral("iau")}}),
         QStringLiteral("instr(PH, ?) > 0"), {QStringLiteral("iau")}, 150},
    };
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromUtf8(c.name).contains(only))
            continue;
        int rows = 0;
        const double ms = medianMs(runs, [&] {
            auto r = query::search(dm, c.request);
            rows = r ? int(r->rows.size()) : -1;
        });
        const double cpuMs = g_cpuMs, bestMs = g_bestMs, bestCpuMs = g_bestCpuMs;
        int unionRows = 0;
        const double unionMs = medianMs(runs, [&] { unionRows = unionSearch(dm, all, c.request.advanced, c.unionWhere, c.unionValues); });
        std::printf("%-32s %8.1f ms (CPU %6.1f), best %6.1f (CPU %6.1f)  %6d rows  (goal %.0f ms)   one UNION: %8.1f ms (CPU %6.1f), %d rows\n",
                    c.name, ms, cpuMs, bestMs, bestCpuMs, rows, c.goalMs, unionMs, g_cpuMs, unionRows);
    }
    if (!only.isEmpty())
        return 0;
    {
        int rows = 0;
        const double likeMs = medianMs(runs, [&] {
            rows = unionSearch(dm, all, false, QStringLiteral("PH LIKE '%' || ? || '%'"), {QStringLiteral("iau")});
        });
        std::printf("%-32s %8.1f ms (CPU %6.1f)  %6d rows (one UNION with LIKE, case folded)\n", "fuzzy 读音 iau with LIKE",
                    likeMs, g_cpuMs, rows);
    }

    // About 40,000 hits into the grid's model and a painted view.
    {
        const auto r = request(false, {{SearchField::PH, MatchMode::Fuzzy, QStringLiteral("iau")}});
        query::SearchResultModel model;
        QTableView view;
        view.setModel(&model);
        view.verticalHeader()->hide();   // as the search window's grid
        view.resize(800, 600);
        view.show();
        int rows = 0;
        const double ms = medianMs(runs, [&] {
            auto found = query::search(dm, r);
            rows = found ? int(found->rows.size()) : -1;
            if (found)
                model.setRows(std::move(found->rows));
            (void)view.grab();
        });
        std::printf("%-32s %8.1f ms (CPU %6.1f), best %6.1f (CPU %6.1f)  %6d rows  (goal 350 ms)\n",
                    "fuzzy 读音 iau into the grid", ms, g_cpuMs, g_bestMs, g_bestCpuMs, rows);
    }

    // The map at the window's own size: drawn afresh, and as the window paints it (kept per size).
    {
        const QSize size(query::kMapWidth, query::kMapHeight);
        QImage target(size, QImage::Format_RGB32);
        const double drawMs = medianMs(runs * 4, [&] {
            QPainter p(&target);
            query::SampleMap::paint(p, size);
        });
        const double drawCpuMs = g_cpuMs, drawBestMs = g_bestMs;
        query::SampleMap kept;
        const double blitMs = medianMs(runs * 4, [&] {
            QPainter p(&target);
            p.drawImage(0, 0, kept.image(size));
        });
        std::printf("%-32s %8.2f ms (CPU %5.2f, best %5.2f) drawn afresh (goal 5 ms), %.2f ms as painted (kept image)\n",
                    "map 1278x774", drawMs, drawCpuMs, drawBestMs, blitMs);
    }
    return 0;
}
