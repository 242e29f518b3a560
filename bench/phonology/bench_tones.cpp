// bench_tones: the tone-value analysis of a generated site.
//
// 600 single-syllable entries (default), each a 2 s recording (44.1 kHz,
// 16-bit) of a synthetic voice speaking one of six tones 55 35 21 214 51 33,
// with speaker jitter (the whole contour moved by a normal amount of sd
// 0.15 T-units, the syllable 250-400 ms long) and white noise at 20 dB;
// 2 % of the entries are transcribed with another tone than they were spoken.
// Checks: every category's suggested numeral equals the truth, every planted
// slip is among the outliers, at most 2 % false outliers. Times the analysis
// cold (no cache) and again with the cache, wall and process CPU.
//
//   bench_tones [--entries N] [--threads T] [--timed 1] [--keep DIR]
//   bench_tones --espeak 1 [--keep DIR]
// --espeak 1: real speech instead: espeak-ng's Mandarin voice (Debian espeak-ng)
// (voice cmn-latn-pinyin) reads 24 syllables, six of each tone, one entry each, transcribed 55 35 214 51;
// prints what the analysis suggests for each.
// --timed 1 stores the syllable times first (as after lirra-cli syllable-times);
// --keep DIR leaves the program folder in DIR for lirra-cli and the window.

#include "bench/BenchArgs.h"
#include "phonology/SyllableTimes.h"
#include "phonology/ToneValues.h"
#include "phonology/tests/ToneSiteFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <random>

using namespace lirra;
using phonology::testing::ToneWord;

namespace {

int espeak(const QString& home)
{
    // Six syllables per tone, as pinyin with the tone's number: the voice
    // cmn-latn-pinyin reads them (the voice cmn spells characters' tone numbers out in English).
    const QStringList bases{QStringLiteral("ma"), QStringLiteral("ba"), QStringLiteral("yi"), QStringLiteral("shu"),
                            QStringLiteral("gao"), QStringLiteral("tian")};
    const QString marks[4] = {QStringLiteral("⁵⁵"), QStringLiteral("³⁵"), QStringLiteral("²¹⁴"), QStringLiteral("⁵¹")};
    QTemporaryDir spoken;
    std::vector<ToneWord> words;
    int id = 0;
    for (int t = 0; t < 4; ++t)
        for (const QString& base : bases) {
            const QString c = base + QString::number(t + 1);
            ++id;
            const QString wav = spoken.filePath(QStringLiteral("%1.wav").arg(id));
            if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"), QStringLiteral("-w"), wav, c}) != 0) {
                std::fprintf(stderr, "espeak-ng failed (apt-get install espeak-ng)\n");
                return 1;
            }
            ToneWord w;
            w.id = id;
            w.ph = QStringLiteral("a") + marks[t];
            w.gloss = c;
            w.source = wav;
            words.push_back(w);
        }
    store::TDataModuleAllUse dm(QStringLiteral("bench-tones-espeak"));
    if (!phonology::testing::makeToneSite(dm, home, QStringLiteral("espeak"), words))
        return 1;
    auto r = phonology::ToneValues(dm, home, QStringLiteral("espeak")).analyse();
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    std::printf("espeak-ng cmn, %d syllables: range %.1f-%.1f Hz, unusable %d\n", id, r->range.lo_hz, r->range.hi_hz,
                int(r->unusable.size()));
    for (const auto& u : r->unusable)
        std::printf("  unusable %lld %s: %s\n", u.id, qPrintable(u.tone), qPrintable(u.reason));
    for (const phonology::ToneCategory& c : r->categories) {
        std::printf("  transcribed %-4s %d tokens %4.0f ms  suggested %-3s T:", qPrintable(c.tone), c.value.tokens,
                    c.value.duration_ms, c.value.chao.numeral.c_str());
        for (double t : c.value.mean)
            std::printf(" %.1f", t);
        std::printf("\n");
    }
    for (const auto& o : r->outliers)
        std::printf("  outlier %lld %s (%s) closer to %s\n", o.id, qPrintable(o.phrase), qPrintable(o.tone), qPrintable(o.closerTo));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = bench::argValue(args, QStringLiteral("--entries"), 600);
    const int threads = bench::argValue(args, QStringLiteral("--threads"), 2);
    const bool timed = bench::argValue(args, QStringLiteral("--timed"), 0) != 0;
    const qsizetype keepAt = args.indexOf(QStringLiteral("--keep"));
    QTemporaryDir tmp;
    const QString home = (keepAt >= 0 && keepAt + 1 < args.size() ? args[keepAt + 1] : tmp.path()) + QStringLiteral("/");
    if (bench::argValue(args, QStringLiteral("--espeak"), 0))
        return espeak(home);

    const std::vector<std::string> truth{"55", "35", "21", "214", "51", "33"};
    const QStringList marks{QStringLiteral("⁵⁵"), QStringLiteral("³⁵"), QStringLiteral("²¹"),
                            QStringLiteral("²¹⁴"), QStringLiteral("⁵¹"), QStringLiteral("³³")};
    std::mt19937 gen(11);
    std::normal_distribution<double> jitter(0.0, 0.15);
    std::uniform_real_distribution<double> length(0.25, 0.40);
    std::vector<ToneWord> words;
    QSet<qint64> planted;
    const int every = 50;   // one slip in 50 entries: 2 %
    for (int id = 1; id <= entries; ++id) {
        const int spoken = (id - 1) % int(truth.size());
        int written = spoken;
        if (id % every == 0) {
            written = (spoken + 1 + (id / every) % (int(truth.size()) - 1)) % int(truth.size());
            planted.insert(id);
        }
        words.push_back({id, QStringLiteral("ta") + marks[written], QStringLiteral("字%1").arg(id), truth[size_t(spoken)],
                         jitter(gen), length(gen)});
    }
    phonology::testing::ToneSiteOptions o;
    o.fs = 44100;
    store::TDataModuleAllUse dm(QStringLiteral("bench-tones"));
    const QString site = QStringLiteral("tones");
    QElapsedTimer clock;
    clock.start();
    if (!phonology::testing::makeToneSite(dm, home, site, words, o)) {
        std::fprintf(stderr, "could not create the site in %s\n", qPrintable(home));
        return 1;
    }
    std::printf("site of %d entries written in %.1f s (%s)\n", entries, clock.elapsed() / 1000.0, qPrintable(home));
    if (timed) {
        auto run = phonology::SyllableTimes(dm, home, site).findSite({threads, {}});
        if (!run)
            return 1;
        std::printf("syllable times stored: %d entries\n", run->timed);
    }

    phonology::ToneValues tones(dm, home, site);
    QFile::remove(tones.cacheFile());
    phonology::ToneOptions options;
    options.threads = threads;
    auto timedRun = [&](const char* what) {
        clock.restart();
        const std::clock_t cpu0 = std::clock();
        auto r = tones.analyse(options);
        const double wall = clock.elapsed() / 1000.0, cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        if (r)
            std::printf("%-7s %.3f s wall, %.3f s CPU, %d measured, %d from the cache\n", what, wall, cpu, r->measured,
                        r->cached);
        return r;
    };
    auto cold = timedRun("cold");
    if (!cold) {
        std::fprintf(stderr, "%s\n", cold.error().c_str());
        return 1;
    }
    auto cached = timedRun("cached");
    if (!cached)
        return 1;

    const phonology::ToneReport& r = *cold;
    std::printf("range %.1f-%.1f Hz, unusable %d, outlier distance %.2f T\n", r.range.lo_hz, r.range.hi_hz,
                int(r.unusable.size()), r.threshold);
    bool ok = true;
    for (const phonology::ToneCategory& c : r.categories) {
        const int k = int(marks.indexOf(c.tone));
        const bool right = k >= 0 && c.value.chao.numeral == truth[size_t(k)];
        ok = ok && right;
        std::printf("  %-4s %3d tokens %4.0f ms  suggested %-3s %s  T:", qPrintable(c.tone), c.value.tokens,
                    c.value.duration_ms, c.value.chao.numeral.c_str(), right ? "right" : "WRONG");
        for (double t : c.value.mean)
            std::printf(" %.1f", t);
        std::printf("\n");
    }
    int found = 0, falseOutliers = 0;
    for (const phonology::ToneOutlierEntry& x : r.outliers) {
        if (planted.contains(x.id))
            ++found;
        else
            ++falseOutliers;
    }
    const double falseShare = 100.0 * falseOutliers / std::max(1, entries);
    std::printf("planted slips %d, found %d; false outliers %d (%.1f %%)\n", int(planted.size()), found, falseOutliers,
                falseShare);
    ok = ok && found == int(planted.size()) && falseShare <= 2.0;
    std::printf("%s\n", ok ? "all checks hold" : "CHECKS FAILED");
    return ok ? 0 : 1;
}
