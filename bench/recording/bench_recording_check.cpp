// Speed of the after-recording check.
//
//   bench_recording_check [--entries N] [--seconds S] [--threads T] [--runs R]
//
// A site of N entries (default 5,000) is created in a database file in a
// temporary folder, and every entry gets a recording of S seconds (default 2)
// at 44.1 kHz: most of them sound, one in ten with a problem (silent, clipped,
// too quiet, cut off, noisy, DC offset). The whole check (reading the word
// table, finding and reading every file, judging) is timed R times (default
// 3) on T worker threads (default 2). The files are read from the page cache:
// they were just written, as a site recorded today would be.

#include "bench/BenchArgs.h"
#include "base/comm/RecordingPaths.h"
#include "base/core/Startup.h"
#include "recording/settings/RecordingCheck.h"
#include "recording/settings/tests/GeneratedTakes.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "store/ShippedDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace lirra;
using lirra::bench::argValue;
using lirra::bench::argDouble;
using testing::GeneratedTake;

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = argValue(args, QStringLiteral("--entries"), 5000);
    const double seconds = argDouble(args, QStringLiteral("--seconds"), 2.0);
    const int threads = argValue(args, QStringLiteral("--threads"), 2);
    const int runs = std::max(1, argValue(args, QStringLiteral("--runs"), 3));

    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, {})) {
        std::fprintf(stderr, "cannot create the database\n");
        return 1;
    }
    app::AppCore core(home);
    if (app::runStartup(core).exitProgram)
        return 1;
    sites::SpeakerData d;
    d.siteName = QStringLiteral("bench");
    d.speaker = d.job = d.education = d.languages = d.province = d.city = d.county = QStringLiteral("x");
    d.tel = QStringLiteral("1");
    if (!sites::createSite(core, d) || !core.switchSite(d.siteName))
        return 1;
    sites::SourceTable list{{QStringLiteral("字项"), QStringLiteral("义项")}, {}};
    for (int i = 0; i < entries; ++i) {
        const QString gloss = QStringLiteral("词%1").arg(i + 1);
        list.rows.append({gloss.left(1), gloss});
    }
    if (auto r = sites::importWordList(core, list, {}); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }

    // Ten kinds of take, generated once and written under every entry in turn.
    const GeneratedTake base{.seconds = seconds, .wordFrom = 0.3 * seconds, .wordTo = 0.7 * seconds};
    auto with = [&](auto change) {
        GeneratedTake t = base;
        change(t);
        return t.samples();
    };
    std::vector<std::vector<int>> kinds;
    for (unsigned seed = 1; seed <= 4; ++seed)
        kinds.push_back(with([&](GeneratedTake& t) { t.seed = seed; }));
    kinds.push_back(with([](GeneratedTake& t) { t.wordTo = 0.0; t.noiseDbfs = -200.0; }));
    kinds.push_back(with([](GeneratedTake& t) { t.wordPeakDbfs = 3.5; }));
    kinds.push_back(with([](GeneratedTake& t) { t.wordPeakDbfs = -36.0; }));
    kinds.push_back(with([&](GeneratedTake& t) { t.wordTo = seconds + 1.0; }));
    kinds.push_back(with([](GeneratedTake& t) { t.noiseDbfs = -20.0; }));
    kinds.push_back(with([](GeneratedTake& t) { t.dc = 0.03; }));
    QElapsedTimer writing;
    writing.start();
    qint64 bytes = 0;
    for (int i = 0; i < entries; ++i) {
        // One take in ten has a problem; the others are sound.
        const size_t kind = i % 10 == 9 ? 4 + size_t(i / 10) % 6 : size_t(i) % 4;
        const QString path = *comm::MakeRecName(home, d.siteName, list.rows[i][1], i + 1);
        if (!GeneratedTake::writeSamples(path, kinds[kind], base.rate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        bytes += qint64(kinds[kind].size()) * 2 + 44;
    }
    std::printf("site: %d entries, %.1f s recordings, %.0f MB written in %.1f s\n", entries, seconds,
                double(bytes) / 1e6, double(writing.elapsed()) / 1e3);

    double best = 1e300;
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer wall;
        const double cpu0 = cpuMs();
        wall.start();
        auto check = recording::checkSite(core.data(), home, d.siteName, {}, threads);
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        const double cpu = cpuMs() - cpu0;
        if (!check) {
            std::fprintf(stderr, "%s\n", check.error().c_str());
            return 1;
        }
        best = std::min(best, ms);
        std::printf("run %d: %d checked, %lld failing, noise floor %.1f dBFS: wall %.0f ms, CPU %.0f ms (%d threads)\n",
                    run, check->checked, static_cast<long long>(check->failures.size()), check->noiseFloorDbfs, ms,
                    cpu, threads);
    }
    std::printf("best wall %.0f ms: goal (< 10 s for 5,000 entries of 2 s) %s\n", best,
                best < 10000.0 ? "met" : "NOT met");
    return 0;
}
