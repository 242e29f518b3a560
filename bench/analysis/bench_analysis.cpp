// Accuracy and speed of the F0 tracker and the spectrogram, side by side with
// Praat on the same files.
//
//   lirra-bench-analysis [--dir DIR] [--no-praat] [--reuse-praat] [--speed-only | --accuracy-only]
//
// --reuse-praat takes Praat's pitch values from an earlier run in DIR (the
// files are generated the same every time), when they cover every file.
//
// Accuracy: a synthetic set of known truth (Rosenberg pulses at level, rising,
// falling and dipping contours for male, female and child ranges, through the
// formants of /a/, /i/, /u/; clean, with white noise at 20, 10 and 5 dB SNR,
// pink noise at 10 and 5 dB, mains hum at 50 and 60 Hz (pure and with its 3rd
// and 5th harmonics) at 0 and 10 dB, rumble below 40 Hz at 0 dB; and a creaky
// voice at 46-52 Hz),
// scored on a 10 ms grid: gross errors (> 20 % off), voicing errors both ways,
// and the fine error in cents of the remaining frames. Frames within 40 ms of an
// onset or offset are not scored.
// Speed: a 60 s and a 10 min file; our F0 track (pre-filter and tracker) and
// our full spectrogram (1280-column screens of 2 ms columns paged through the
// file, each run to the end of the refinement pass) against Praat's To Pitch
// (ac) and To Spectrogram (0.005 s Gaussian, 0.002 s step), each timed inside
// its own program (best of 3), file reading excluded.

#include "BenchRun.h"
#include "signal/views/FileSamples.h"
#include "signal/analysis/F0ACF.h"
#include "signal/analysis/F0WholeTrack.h"
#include "signal/analysis/Synth.h"
#include "signal/analysis/TFAnalysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lirra;
using bench::run, bench::writeWav;

namespace {

// Channel 1 of a file through the signal core's reader (15-bit codes); exits on failure.
sig::FileSamples readBenchWave(const std::string& path)
{
    auto w = sig::ReadFileSamples(path);
    if (!w) { std::fprintf(stderr, "%s\n", w.error().c_str()); std::exit(1); }
    return std::move(*w);
}

constexpr double kRate = 44100.0;
constexpr double kLead = 0.25, kDur = 0.8, kTail = 0.25;
constexpr double kGuard = 0.04;   // s around onsets and offsets not scored

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Item {
    std::string file, voice, contour, vowel, noise;
    std::function<double(double)> f0;   // Hz at t seconds from the voice onset
};

// Contour shapes as tone letters: relative F0 over the syllable (0..1).
double shape(const std::string& c, double u)
{
    auto ease = [](double a, double b, double v) { return a + (b - a) * (0.5 - 0.5 * std::cos(std::numbers::pi * v)); };
    if (c == "55") return 1.0;
    if (c == "35") return ease(0.85, 1.25, u);
    if (c == "51") return ease(1.3, 0.75, u);
    // 214: down to the bottom at 40 %, then up.
    return u < 0.4 ? ease(0.95, 0.75, u / 0.4) : ease(0.75, 1.15, (u - 0.4) / 0.6);
}

std::vector<sig::synth::Formant> vowel(const std::string& v, double scale)
{
    if (v == "a") return sig::synth::vowelA(scale);
    if (v == "i") return {{300 * scale, 60}, {2300 * scale, 100}, {3000 * scale, 150}, {3700 * scale, 200}};
    return {{330 * scale, 60}, {800 * scale, 80}, {2400 * scale, 120}, {3200 * scale, 200}};
}

struct Score {
    long voicedFrames = 0, gross = 0, vToU = 0, unvoicedFrames = 0, uToV = 0, fine = 0;
    double cents = 0;
    std::vector<double> all;
    void add(const Score& o)
    {
        voicedFrames += o.voicedFrames; gross += o.gross; vToU += o.vToU; unvoicedFrames += o.unvoicedFrames;
        uToV += o.uToV; fine += o.fine; cents += o.cents; all.insert(all.end(), o.all.begin(), o.all.end());
    }
    std::string line() const
    {
        std::vector<double> s = all;
        std::sort(s.begin(), s.end());
        const double p95 = s.empty() ? 0 : s[size_t(0.95 * double(s.size() - 1))];
        char b[256];
        std::snprintf(b, sizeof b, "%6ld  %5ld (%5.2f%%)  %5ld (%5.2f%%)  %5ld  %5ld (%5.2f%%)  %6.2f  %6.2f",
                      voicedFrames, gross, 100.0 * double(gross) / double(std::max(voicedFrames, 1L)), vToU,
                      100.0 * double(vToU) / double(std::max(voicedFrames, 1L)), unvoicedFrames, uToV,
                      100.0 * double(uToV) / double(std::max(unvoicedFrames, 1L)), fine ? cents / double(fine) : 0.0, p95);
        return b;
    }
};

// Scores estimates on the 10 ms grid (est[k] at t = 0.01 (k+1) s; 0 = unvoiced).
Score score(const Item& it, const std::vector<double>& est)
{
    Score s;
    for (size_t k = 0; k < est.size(); ++k) {
        const double t = 0.01 * double(k + 1);
        const double tv = t - kLead;
        const bool voiced = tv >= kGuard && tv <= kDur - kGuard;
        const bool unvoiced = tv < -kGuard || tv > kDur + kGuard;
        if (voiced) {
            ++s.voicedFrames;
            const double truth = it.f0(tv);
            if (est[k] <= 0) { ++s.vToU; continue; }
            if (std::fabs(est[k] - truth) > 0.2 * truth) { ++s.gross; continue; }
            const double c = std::fabs(1200.0 * std::log2(est[k] / truth));
            s.cents += c;
            s.all.push_back(c);
            ++s.fine;
        } else if (unvoiced) {
            ++s.unvoicedFrames;
            if (est[k] > 0) ++s.uToV;
        }
    }
    return s;
}

// Threads of our F0 track (0: one per hardware thread).
int g_threads = 0;

std::vector<double> ours(const std::string& file, double& seconds, double* cpu = nullptr)
{
    const auto w = readBenchWave(file);
    const sig::SampleSource src = w.Source();
    double tms = 0;
    const double c0 = cpuNow();
    const auto t0 = std::chrono::steady_clock::now();
    const auto tr = sig::ComputeF0Track(src, tms, g_threads);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu) *cpu = cpuNow() - c0;
    std::vector<double> est;
    const double dur_ms = src.nsamp * src.sample_ms;
    for (double t = 10.0; t < dur_ms - 1e-9; t += 10.0) {
        const size_t i = size_t(t / tms);
        est.push_back(i < tr.size() ? sig::F0Track::toHz(tr[i]) : 0.0);
    }
    return est;
}

const char* kPraatPitch = R"(form Pitch on a grid
  sentence List list.txt
  sentence Out out.txt
endform
strings = Read Strings from raw text file: list$
n = Get number of strings
deleteFile: out$
for i to n
  selectObject: strings
  f$ = Get string: i
  snd = Read from file: f$
  dur = Get total duration
  p = To Pitch (ac): 0, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
  line$ = f$
  t = 0.01
  while t < dur - 0.000001
    v = Get value at time: t, "Hertz", "linear"
    if v = undefined
      line$ = line$ + " 0"
    else
      line$ = line$ + " " + fixed$(v, 3)
    endif
    t = t + 0.01
  endwhile
  appendFileLine: out$, line$
  removeObject: snd, p
endfor
)";

const char* kPraatRead = R"(form Read
  sentence File x.wav
endform
snd = Read from file: file$
)";

const char* kPraatPitchOnly = R"(form Pitch
  sentence File x.wav
endform
snd = Read from file: file$
p = To Pitch (ac): 0, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
)";

const char* kPraatSpecOnly = R"(form Spectrogram
  sentence File x.wav
endform
snd = Read from file: file$
sg = To Spectrogram: 0.005, 5000, 0.002, 20, "Gaussian"
)";

const char* kPraatSpeed = R"(form Speed
  sentence File x.wav
endform
snd = Read from file: file$
t = stopwatch
p = To Pitch (ac): 0, 75, 15, "no", 0.03, 0.45, 0.01, 0.35, 0.14, 600
tp = stopwatch
selectObject: snd
sg = To Spectrogram: 0.005, 5000, 0.002, 20, "Gaussian"
ts = stopwatch
writeInfoLine: fixed$(tp, 4), " ", fixed$(ts, 4)
)";

// The whole spectrogram of a file as the plot pages through it.
double spectrogramSeconds(const std::string& file, long long& columns, double& cpu)
{
    const auto w = readBenchWave(file);
    const sig::SampleSource src = w.Source();
    const int W = 1280, H = 256;
    const double spc = 0.002 * w.rate;   // 2 ms per column
    auto page = [&](long long first) {
        std::vector<long long> c(static_cast<size_t>(W));
        for (int x = 0; x < W; ++x) c[size_t(x)] = first + (long long)std::floor(x * spc);
        return c;
    };
    const double c0 = cpuNow();
    const auto t0 = std::chrono::steady_clock::now();
    sig::TFAnalysis tf;
    tf.Set_BW(300);
    tf.Set_dB_range(64);
    tf.Set_dB_floor(-88);
    tf.SetImage(src.sample_ms);
    long long first = 0;
    tf.SetScreen(W, H, page(first), spc);
    columns = 0;
    while (true) {
        tf.RunToIdle(src);
        columns += W;
        if (first + (long long)(W * spc) >= src.nsamp) break;
        first += (long long)std::floor(W * spc);
        tf.Shift(W, page(first));
    }
    cpu = cpuNow() - c0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A long voice: syllables of 300 ms with 100 ms pauses, F0 wandering 90..220 Hz.
std::vector<float> longVoice(double seconds)
{
    std::vector<float> out;
    out.reserve(size_t(seconds * kRate));
    int k = 0;
    while (double(out.size()) < seconds * kRate) {
        const double base = 120.0 + 60.0 * std::sin(0.37 * k) + 20.0 * std::sin(1.3 * k);
        const std::string c = k % 4 == 0 ? "55" : k % 4 == 1 ? "35" : k % 4 == 2 ? "51" : "214";
        const auto v = sig::synth::voice(kRate, 0.05, 0.3, 0.05, [&](double t) { return base * shape(c, t / 0.3); },
                                  vowel(k % 3 == 0 ? "a" : k % 3 == 1 ? "i" : "u", 1.0));
        out.insert(out.end(), v.begin(), v.end());
        ++k;
    }
    out.resize(size_t(seconds * kRate));
    sig::synth::addNoise(out, 0, (long long)out.size(), 30.0, 99);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = (fs::temp_directory_path() / "lirra-bench-analysis").string();
    bool praat = true, speed = true, accuracy = true, reusePraat = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--no-praat")) praat = false;
        else if (!std::strcmp(argv[i], "--reuse-praat")) reusePraat = true;
        else if (!std::strcmp(argv[i], "--speed-only")) accuracy = false;
        else if (!std::strcmp(argv[i], "--accuracy-only")) speed = false;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) g_threads = std::atoi(argv[++i]);
        else { std::fprintf(stderr, "usage: %s [--dir DIR] [--no-praat] [--reuse-praat] [--speed-only | --accuracy-only] [--threads N]\n", argv[0]); return 2; }
    }
    fs::create_directories(dir);
    if (praat) {
        int st = 0;
        run({"praat", "--version"}, st);
        if (st != 0) {
            std::fprintf(stderr, "praat not found (apt-get install -y praat); running without it\n");
            praat = false;
        }
    }
    std::ofstream(dir + "/pitch.praat") << kPraatPitch;
    std::ofstream(dir + "/speed.praat") << kPraatSpeed;
    std::ofstream(dir + "/read.praat") << kPraatRead;
    std::ofstream(dir + "/pitchonly.praat") << kPraatPitchOnly;
    std::ofstream(dir + "/speconly.praat") << kPraatSpecOnly;

    if (accuracy) {
        const std::vector<std::pair<std::string, std::pair<double, double>>> voices = {
            {"male", {110.0, 1.0}}, {"female", {210.0, 1.15}}, {"child", {320.0, 1.3}}};
        // Field conditions: white and pink noise, mains hum (pure, and with its
        // 3rd and 5th harmonics) and rumble below 40 Hz, each over the whole
        // file (the pauses hold the noise alone), at SNR against the voice.
        struct Cond { std::string name; char kind; double db, hz; bool harm; };
        const std::vector<Cond> conds = {
            {"clean", 'c', 0, 0, false},      {"20dB", 'w', 20, 0, false},      {"10dB", 'w', 10, 0, false},
            {"5dB", 'w', 5, 0, false},        {"pink10dB", 'p', 10, 0, false},  {"pink5dB", 'p', 5, 0, false},
            {"hum50 0dB", 'h', 0, 50, false}, {"hum50 10dB", 'h', 10, 50, false},
            {"hum50h 0dB", 'h', 0, 50, true}, {"hum50h 10dB", 'h', 10, 50, true},
            {"hum60 0dB", 'h', 0, 60, false}, {"hum60 10dB", 'h', 10, 60, false},
            {"hum60h 0dB", 'h', 0, 60, true}, {"hum60h 10dB", 'h', 10, 60, true},
            {"rumble 0dB", 'r', 0, 0, false}};
        std::vector<Item> items;
        unsigned seed = 1;
        auto addItem = [&](const std::string& vname, const std::string& c, const std::string& v, const Cond& cd,
                           const std::vector<float>& clean, std::function<double(double)> f0) {
            auto x = clean;
            const long long a = (long long)(kLead * kRate), b = (long long)((kLead + kDur) * kRate);
            switch (cd.kind) {
            case 'w': sig::synth::addNoise(x, a, b, cd.db, seed++); break;
            case 'p': sig::synth::addPinkNoise(x, a, b, cd.db, seed++); break;
            case 'h': sig::synth::addHum(x, kRate, a, b, cd.db, cd.hz, cd.harm); break;
            case 'r': sig::synth::addRumble(x, kRate, a, b, cd.db, seed++); break;
            default: break;
            }
            std::string tag = cd.name;
            std::replace(tag.begin(), tag.end(), ' ', '_');
            Item it{dir + "/" + vname + "_" + c + "_" + v + "_" + tag + ".wav", vname, c, v, cd.name, std::move(f0)};
            writeWav(it.file, x, int(kRate));
            items.push_back(it);
        };
        for (const auto& [vname, vp] : voices)
            for (std::string c : {"55", "35", "51", "214"})
                for (std::string v : {"a", "i", "u"}) {
                    const double base = vp.first;
                    auto f0 = [base, c](double t) { return base * shape(c, t / kDur); };
                    const auto clean = sig::synth::voice(kRate, kLead, kDur, kTail, f0, vowel(v, vp.second));
                    for (const Cond& cd : conds) addItem(vname, c, v, cd, clean, f0);
                }
        // Creak: a man's voice at 46-52 Hz (below Praat's floor of 75 Hz, so
        // Praat is expected to call it unvoiced), clean and at 20 dB.
        for (std::string v : {"a", "i", "u"}) {
            auto f0 = [](double t) { return 49.0 + 3.0 * std::sin(2.0 * std::numbers::pi * t / kDur); };
            const auto clean = sig::synth::voice(kRate, kLead, kDur, kTail, f0, vowel(v, 1.0));
            for (const Cond& cd : {conds[0], conds[1]}) addItem("creak", "55", v, cd, clean, f0);
        }
        std::map<std::string, std::vector<double>> praatEst;
        if (praat) {
            std::ofstream list(dir + "/list.txt");
            for (const auto& it : items) list << it.file << "\n";
            list.close();
            auto readPraat = [&] {
                praatEst.clear();
                std::ifstream in(dir + "/praat_pitch.txt");
                std::string line;
                while (std::getline(in, line)) {
                    std::istringstream ls(line);
                    std::string f;
                    ls >> f;
                    double v;
                    while (ls >> v) praatEst[f].push_back(v);
                }
            };
            if (reusePraat) readPraat();
            if (!reusePraat || praatEst.size() != items.size()) {
                int st = 0;
                run({"praat", "--run", dir + "/pitch.praat", dir + "/list.txt", dir + "/praat_pitch.txt"}, st);
                readPraat();
            }
            if (praatEst.size() != items.size()) std::fprintf(stderr, "praat answered for %zu of %zu files\n", praatEst.size(), items.size());
        }
        std::map<std::string, Score> oursBy, praatBy;
        std::ofstream perFile(dir + "/per_file.txt");
        perFile << "file who voiced gross vToU unvoiced uToV meanCents\n";
        auto keys = [](const Item& it) {
            // Sets: the condition over all voices (creak apart), and per voice.
            if (it.voice == "creak") return std::vector<std::string>{"creak " + it.noise};
            return std::vector<std::string>{it.noise, it.voice + " " + it.noise};
        };
        auto fileLine = [&](const Item& it, const char* who, const Score& sc) {
            perFile << fs::path(it.file).filename().string() << ' ' << who << ' ' << sc.voicedFrames << ' ' << sc.gross
                    << ' ' << sc.vToU << ' ' << sc.unvoicedFrames << ' ' << sc.uToV << ' '
                    << (sc.fine ? sc.cents / double(sc.fine) : 0.0) << '\n';
        };
        for (const auto& it : items) {
            double secs = 0;
            const Score so = score(it, ours(it.file, secs));
            fileLine(it, "lirra", so);
            for (const std::string& key : keys(it)) oursBy[key].add(so);
            if (praatEst.count(it.file)) {
                const Score sp = score(it, praatEst[it.file]);
                fileLine(it, "praat", sp);
                for (const std::string& key : keys(it)) praatBy[key].add(sp);
            }
        }
        std::printf("F0 accuracy on %zu synthetic files (44.1 kHz, 10 ms grid; per file in %s/per_file.txt)\n",
                    items.size(), dir.c_str());
        std::printf("%-18s %-6s %6s  %-15s  %-15s  %5s  %-15s  %6s  %6s\n", "set", "who", "voiced", "gross>20%",
                    "voiced->unv", "unv", "unv->voiced", "cents", "p95");
        // Conditions first (in the order generated), then the voices within each.
        std::vector<std::string> order;
        for (size_t j = 0; j < 2; ++j)
            for (const auto& it : items) {
                const auto ks = keys(it);
                if (j < ks.size() && std::find(order.begin(), order.end(), ks[j]) == order.end()) order.push_back(ks[j]);
            }
        for (const auto& key : order) {
            if (!oursBy.count(key)) continue;
            std::printf("%-18s %-6s %s\n", key.c_str(), "lirra", oursBy[key].line().c_str());
            if (praatBy.count(key)) std::printf("%-18s %-6s %s\n", key.c_str(), "praat", praatBy[key].line().c_str());
        }
    }

    if (speed) {
        std::printf("\nSpeed, best of 3, file reading excluded. Wall: elapsed time (Praat's own stopwatch\n"
                    "around the analysis). CPU: processor time used (Praat: the child's user + system time\n"
                    "of read + analysis minus that of reading alone). Praat may use more than one thread.\n");
        std::printf("%-7s %-11s %9s %9s %7s   %9s %9s %7s\n", "file", "analysis", "lirra", "praat", "ratio",
                    "lirra", "praat", "ratio");
        std::printf("%-7s %-11s %9s %9s %7s   %9s %9s %7s\n", "", "", "wall s", "wall s", "", "CPU s", "CPU s", "");
        for (double secs : {60.0, 600.0}) {
            const std::string file = dir + "/long_" + std::to_string(int(secs)) + "s.wav";
            if (!fs::exists(file)) writeWav(file, longVoice(secs), int(kRate));
            double f0w = 1e9, f0c = 1e9, tfw = 1e9, tfc = 1e9, pf0w = 1e9, ptfw = 1e9, pread = 1e9, pf0c = 1e9, ptfc = 1e9;
            long long cols = 0;
            for (int rep = 0; rep < 3; ++rep) {
                double w = 0, c = 0;
                ours(file, w, &c);
                f0w = std::min(f0w, w);
                f0c = std::min(f0c, c);
                w = spectrogramSeconds(file, cols, c);
                tfw = std::min(tfw, w);
                tfc = std::min(tfc, c);
                if (praat) {
                    int st = 0;
                    double cpu = 0;
                    const std::string out = run({"praat", "--run", dir + "/speed.praat", file}, st);
                    double a = 0, b = 0;
                    if (std::sscanf(out.c_str(), "%lf %lf", &a, &b) == 2) {
                        pf0w = std::min(pf0w, a);
                        ptfw = std::min(ptfw, b);
                    }
                    run({"praat", "--run", dir + "/read.praat", file}, st, &cpu);
                    pread = std::min(pread, cpu);
                    run({"praat", "--run", dir + "/pitchonly.praat", file}, st, &cpu);
                    pf0c = std::min(pf0c, cpu);
                    run({"praat", "--run", dir + "/speconly.praat", file}, st, &cpu);
                    ptfc = std::min(ptfc, cpu);
                }
            }
            const std::string name = std::to_string(int(secs)) + " s";
            if (praat) {
                pf0c -= pread;
                ptfc -= pread;
                std::printf("%-7s %-11s %9.3f %9.3f %6.1fx   %9.3f %9.3f %6.1fx\n", name.c_str(), "F0 track", f0w, pf0w,
                            pf0w / f0w, f0c, pf0c, pf0c / f0c);
                std::printf("%-7s %-11s %9.3f %9.3f %6.1fx   %9.3f %9.3f %6.1fx   (%lld columns)\n", name.c_str(),
                            "spectrogram", tfw, ptfw, ptfw / tfw, tfc, ptfc, ptfc / tfc, cols);
            } else {
                std::printf("%-7s %-11s %9.3f %9s %7s   %9.3f\n", name.c_str(), "F0 track", f0w, "-", "-", f0c);
                std::printf("%-7s %-11s %9.3f %9s %7s   %9.3f   (%lld columns)\n", name.c_str(), "spectrogram", tfw, "-",
                            "-", tfc, cols);
            }
        }
    }
    return 0;
}
