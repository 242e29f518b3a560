// bench_interchange: syllable boundaries and the CLDF export.
//   1. Accuracy on generated two- and three-syllable words of known boundaries,
//      clean and at 20 dB SNR: median and 90th-percentile boundary error, and
//      words whose syllables were lost or merged (a boundary off by > 80 ms).
//   2. Speed of finding the times of a whole site: ENTRIES entries (default
//      5,000) with 2 s recordings, on THREADS threads (default 2).
//   3. Speed of the CLDF export of SITES sites (default 100) of 5,000 entries.
// Usage: bench_interchange [ENTRIES [THREADS [SITES [--cldf DIR]]]]
//   --cldf DIR: only the CLDF export (no recordings, no times), written to DIR and
//   kept there, so that the files of two builds can be compared byte for byte.
#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/CldfExport.h"
#include "phonology/SyllableTimes.h"
#include "signal/analysis/SynthSyllables.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

using namespace lirra;
using sig::synth::SynthSyllable;

namespace {

// Encodes the samples as a mono 16-bit PCM WAV at 44100 Hz. Each float is scaled by 32767,
// rounded, clamped to the 16-bit range and stored low byte first, and the 44-byte RIFF header goes
// in front. For example, 0.5 becomes 16384 (0x4000), written as 00 40, and 1.2 clamps to 32767.
QByteArray wavBytes(const std::vector<float>& x)
{
    QByteArray data;
    data.reserve(qsizetype(x.size() * 2));
    for (float v : x) {
        const qint16 s = qint16(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        data.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    }
    // le writes the low n bytes of v, least significant first, as the WAV header fields require;
    // le(16, 4) gives 10 00 00 00.
    auto le = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i) b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    // The RIFF size is 36 plus the data size, the byte rate 88200 is 44100 samples of 2 bytes, and
    // the block align 2 is one channel of 2 bytes; 1000 samples give a data size of 2000 and a
    // RIFF size of 2036.
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4)
           + le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

// A random word of n syllables: voiceless initials, nasal codas and pauses mixed.
std::vector<SynthSyllable> randomWord(std::mt19937& g, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<SynthSyllable> w;
    for (int i = 0; i < n; ++i) {
        SynthSyllable s;
        // Vowels last 160 to 280 ms with f0 between 110 and 200 Hz; about 40 % of syllables get a
        // 60 to 120 ms fricative and 30 % a 50 to 100 ms nasal.
        s.vowel_ms = 160 + 120 * u(g);
        s.f0 = 110 + 90 * u(g);
        if (u(g) < 0.4) s.fricative_ms = 60 + 60 * u(g);
        if (u(g) < 0.3) s.nasal_ms = 50 + 50 * u(g);
        // Only syllables before the last may take a pause, so no pause follows the final syllable.
        if (i + 1 < n && u(g) < 0.3) s.pause_ms = 50 + 150 * u(g);
        w.push_back(s);
    }
    return w;
}

// For each noise level and syllable count, synthesizes 200 words with known syllable times, asks
// CutSyllables for exactly n syllables and compares every start and end with the truth; an snr of
// 0 is labelled clean in the printout.
void accuracy()
{
    std::printf("Boundary accuracy (200 words per row)\n");
    for (double snr : {0.0, 20.0}) {
        for (int n : {2, 3}) {
            // Seeding from n and snr makes every row reproducible; three syllables at 20 dB use
            // seed 320.
            std::mt19937 g(unsigned(n * 100 + snr));
            std::vector<double> errors;
            int lost = 0, failed = 0;
            for (int k = 0; k < 200; ++k) {
                // Each word gets its own seed k + 1, so its noise differs from the other words in
                // the row.
                const auto w = sig::synth::word(44100, randomWord(g, n), 150, 150, snr, unsigned(k + 1));
                sig::SampleSource src;
                src.values = w.samples.data();
                src.nsamp = int(w.samples.size());
                src.sample_ms = 1000.0 / 44100;
                src.range = 2.0;
                const auto cut = sig::CutSyllables(sig::MeasureSpeech(src), n);
                // A refused word adds no errors, so the median and the 90th percentile cover only
                // the words that were cut.
                if (!cut) {
                    ++failed;
                    continue;
                }
                // A word counts once as lost or merged if any of its 2n boundary errors exceeds 80
                // ms, however many are off.
                bool bad = false;
                for (int i = 0; i < n; ++i) {
                    for (double e : {(*cut)[size_t(i)].start_ms - w.truth[size_t(i)].start_ms,
                                     (*cut)[size_t(i)].end_ms - w.truth[size_t(i)].end_ms}) {
                        errors.push_back(std::abs(e));
                        bad |= std::abs(e) > 80;
                    }
                }
                lost += bad;
            }
            std::sort(errors.begin(), errors.end());
            // at(p) reads the sorted error at index floor(p × (size − 1)) without interpolation;
            // with 800 errors, at(0.9) reads index 719. If every word was refused the list is
            // empty and 0 is reported.
            const auto at = [&](double p) { return errors.empty() ? 0.0 : errors[size_t(p * double(errors.size() - 1))]; };
            std::printf("  %d syllables, %-5s: median %.1f ms, 90%% %.1f ms, words lost/merged %d, refused %d\n", n,
                        snr > 0 ? "20 dB" : "clean", at(0.5), at(0.9), lost, failed);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Arguments are positional, and atoi gives 0 for text that is not a number, so a bad ENTRIES
    // writes no entries.
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 2;
    const int sites = argc > 3 ? std::atoi(argv[3]) : 100;
    // The flag counts only when its directory follows as argv[5], so all three numbers must come
    // before it; without the directory the full run takes place.
    const bool cldfOnly = argc > 5 && QByteArray(argv[4]) == "--cldf";
    if (!cldfOnly)
        accuracy();

    // Apart from the --cldf output, everything lives in this temporary folder, which is removed
    // when dir goes out of scope.
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/");
    store::TDataModuleAllUse dm;
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, {}) || !dm.open(home + store::kDatabaseFileName))
        return 1;
    const QString site = QStringLiteral("bench");
    if (!dm.createWordTable(site))
        return 1;
    {
        store::Transaction tx(dm.database());
        std::mt19937 g(5);
        // The whole site goes in one transaction. Entry id gets 1 + id % 3 syllables, so ids 1, 2
        // and 3 get 2, 3 and 1. Phrase and gloss repeat every 900 ids, and each note holds a comma
        // and quotes.
        for (int id = 1; id <= entries; ++id) {
            const int n = 1 + id % 3;
            QStringList sy;
            for (int i = 0; i < n; ++i) sy << QStringLiteral("ta⁵⁵");
            (void)dm.exec(QStringLiteral("INSERT INTO bench (ID, Phrase, Notes, PH, BeiZhu) VALUES (?, ?, ?, ?, ?)"),
                          {id, QStringLiteral("字%1").arg(id % 900), QStringLiteral("义%1").arg(id % 900), sy.join(QLatin1Char(' ')),
                           QStringLiteral("note, \"%1\"").arg(id)});
            // In --cldf mode only the rows are written, and g is never drawn from.
            if (cldfOnly)
                continue;
            // A 2 s recording of the word.
            auto word = randomWord(g, n);
            // The fourth argument is chosen so that the clip totals 2 s. Syllables of 700 ms give
            // ms = 1000, and 150 + 700 + (2000 − 1000 + 150) = 2000. The 50 ms floor applies only
            // when the syllables exceed 1800 ms.
            double ms = 300;
            for (const auto& s : word) ms += s.fricative_ms + s.vowel_ms + s.nasal_ms + s.pause_ms;
            const auto w = sig::synth::word(44100, word, 150, std::max(50.0, 2000 - ms + 150), 30, unsigned(id));
            // The recording goes where MakeRecName places it for this site, gloss and id, and its
            // folders are made first; if the file cannot be opened, that recording is skipped
            // without notice.
            const QString file = *comm::MakeRecName(home, site, QStringLiteral("义%1").arg(id % 900), id);
            QDir().mkpath(QFileInfo(file).path());
            QFile f(file);
            if (f.open(QIODevice::WriteOnly)) f.write(wavBytes(w.samples));
        }
        (void)tx.commit();
    }
    // This runs in both modes, and the CLDF step below copies sybench alongside bench.
    phonology::CheckCutSYD cut(dm, site);
    if (!cut.prepare() || !cut.segmentSite())
        return 1;

    QElapsedTimer clock;
    if (!cldfOnly) {
        clock.start();
        phonology::SyllableTimes times(dm, home, site);
        const std::clock_t cpu0 = std::clock();
        int lastShown = -1;
        // The progress callback prints only when p / 25 changes, so a percentage running from 0 to
        // 100 is shown at most five times.
        auto run = times.findSite({threads, [&](int p) {
                                       if (p / 25 != lastShown) std::fprintf(stderr, "  %d %%\n", p), lastShown = p / 25;
                                   }});
        const double s = clock.elapsed() / 1000.0;
        const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        if (!run) {
            std::fprintf(stderr, "%s\n", run.error().c_str());
            return 1;
        }
        // CPU per second of audio divides by entries × 2 s; 5000 entries and 10 s of CPU give 1
        // ms.
        std::printf("Syllable times: %d entries of 2 s on %d threads: %.2f s wall, %.2f s CPU (%.2f ms CPU per second of "
                    "audio), %d timed, %d skipped (target < 10 s for 5,000)\n",
                    entries, threads, s, cpu, cpu * 1000 / (entries * 2.0), run->timed, int(run->skipped.size()));
    }

    // CLDF: the same word list under many sites.
    QStringList names;
    {
        store::Transaction tx(dm.database());
        store::SiteRegister reg(dm);
        // Each site sN gets full copies of bench and sybench and is registered under id i with the
        // same area code, so the export sees SITES identical word lists; failures here are
        // ignored.
        for (int i = 1; i <= sites; ++i) {
            const QString name = QStringLiteral("s%1").arg(i);
            (void)dm.exec(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM bench").arg(store::quoteIdent(name)));
            (void)dm.exec(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM sybench").arg(store::quoteIdent(QStringLiteral("sy") + name)));
            (void)reg.add(i, name, {{QStringLiteral("GISAreaID"), QStringLiteral("440103")}});
            names << name;
        }
        (void)tx.commit();
    }
    clock.restart();
    // With --cldf the files go to argv[5] and are kept there; otherwise they go into the temporary
    // folder.
    const QString out = cldfOnly ? QString::fromLocal8Bit(argv[5]) : home + QStringLiteral("cldf");
    auto counts = phonology::exportCldf(dm, names, out);
    // Only exportCldf is timed.
    const double c = clock.elapsed() / 1000.0;
    if (!counts) {
        std::fprintf(stderr, "%s\n", counts.error().c_str());
        return 1;
    }
    std::printf("CLDF export: %d sites, %d forms, %d parameters: %.2f s (target < 5 s)\n", counts->languages, counts->forms,
                counts->parameters, c);
    return 0;
}
