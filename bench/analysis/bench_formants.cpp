// Accuracy and speed of the formant analysis, side by side with Praat.
//
//   lirra-bench-formants [--dir DIR] [--no-praat | --reuse-praat] [--speed-only | --accuracy-only] [--ncoef N]
//                        [--smooth] [--per-file]
//
// Accuracy: the synthetic set of lirra-bench-analysis (Rosenberg pulses on
// level, rising, falling and dipping contours for male, female and child
// voices, through the formants of /a/, /i/, /u/; clean, 20 and 10 dB SNR,
// 44.1 kHz), scored on a 10 ms grid against the synthesis formants; frames
// within 40 ms of the voicing edges are not scored and a missing formant
// counts 100 % off. Per file the median relative error of F1, F2 and F3;
// per set the median over its files, the worst file and the share of files
// within 5 %. Ours: the frame list of order N (sig::kDefaultFormantOrder
// unless given) as the time-frequency window computes it; with --smooth
// then smoothed over the whole file (ApplyAverage and ApplyTrack, as the
// window's "Smooth" with the cursors at both ends). Praat: To Formant (burg): 0, 5, 5500, 0.025, 50, its F1..F3 as
// numbered.
// Speed: whole-file `lirra-cli formants FILE -o OUT` on a 60 s and a 10 min
// file (wall time and peak RSS of the process, best of 3) against Praat's
// To Formant (burg) timed by its own stopwatch.
// --reuse-praat: Praat's formants from the last run in DIR (the files are the
// same: fixed seeds), when they are there. --per-file: each file's errors.

#include "BenchRun.h"
#include "signal/analysis/FFBList.h"
#include "signal/analysis/Synth.h"
#include "signal/views/FileSamples.h"

#include <algorithm>
#include <array>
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


namespace fs = std::filesystem;
using namespace lirra;
using bench::run, bench::writeWav;

namespace {

// Builds a fixed synthetic vowel set with known formants, runs our formant frame list and Praat's
// Burg analysis on each file, and scores both against the synthesis formants on the same 10 ms
// grid. Each file's three per-formant median errors are pooled into sets by noise level, by voice
// and by vowel. The speed pass then times whole `lirra-cli formants` runs and Praat's To Formant
// on two long generated files. Praat's output comes back through text files written by its scripts
// and is matched to our files by full path.
int g_ncoef = sig::kDefaultFormantOrder;
// Set by --smooth; makes ours() run the whole-file average and track passes before sampling the
// frames.
bool g_smooth = false;
// Set by --per-file; prints one line of errors per file before the set table.
bool g_perFile = false;

// Each accuracy file is 0.25 s of silence, 0.8 s of voice and 0.25 s of tail. The Praat script
// hard-codes the grid these give (0.29 to 1.01 s), so changing them means changing kPraatFormants
// too.
constexpr double kRate = 44100.0;
constexpr double kLead = 0.25, kDur = 0.8, kTail = 0.25;
constexpr double kGuard = 0.04;

// Relative F0 at u (0..1) through the syllable; ease is a half-cosine from a to b, so "35" at u =
// 0.5 gives 0.85 + 0.4 * 0.5 = 1.05.
double shape(const std::string& c, double u)
{
    auto ease = [](double a, double b, double v) { return a + (b - a) * (0.5 - 0.5 * std::cos(std::numbers::pi * v)); };
    if (c == "55") return 1.0;
    if (c == "35") return ease(0.85, 1.25, u);
    if (c == "51") return ease(1.3, 0.75, u);
    // Any code other than 55, 35 or 51 gets the dipping 214 contour.
    return u < 0.4 ? ease(0.95, 0.75, u / 0.4) : ease(0.75, 1.15, (u - 0.4) / 0.6);
}

// scale multiplies only the frequencies, not the second values; any name other than "a" or "i"
// gives the /u/ set.
std::vector<sig::synth::Formant> vowel(const std::string& v, double scale)
{
    if (v == "a") return sig::synth::vowelA(scale);
    if (v == "i") return {{300 * scale, 60}, {2300 * scale, 100}, {3000 * scale, 150}, {3700 * scale, 200}};
    return {{330 * scale, 60}, {800 * scale, 80}, {2400 * scale, 120}, {3200 * scale, 200}};
}

// Syllables follow one another, with contours cycling every 4 and vowels every 3, so the pairings
// repeat every 12. The fixed noise seed makes each run produce the same file, which is why main
// reuses a file that is already on disk.
std::vector<float> longVoice(double seconds)
{
    std::vector<float> out;
    out.reserve(size_t(seconds * kRate));
    int k = 0;
    while (double(out.size()) < seconds * kRate) {
        // 120 ± (60 + 20) keeps the base F0 within 40..200 Hz.
        const double base = 120.0 + 60.0 * std::sin(0.37 * k) + 20.0 * std::sin(1.3 * k);
        const std::string c = k % 4 == 0 ? "55" : k % 4 == 1 ? "35" : k % 4 == 2 ? "51" : "214";
        const auto v = sig::synth::voice(kRate, 0.05, 0.3, 0.05, [&](double t) { return base * shape(c, t / 0.3); },
                                         vowel(k % 3 == 0 ? "a" : k % 3 == 1 ? "i" : "u", 1.0));
        out.insert(out.end(), v.begin(), v.end());
        ++k;
    }
    // Trims the last syllable's overshoot so the file is exactly `seconds` long.
    out.resize(size_t(seconds * kRate));
    sig::synth::addNoise(out, 0, (long long)out.size(), 30.0, 99);
    return out;
}

struct Item {
    std::string file, voice, contour, vowel, noise;
    // The synthesis formants, constant for the whole file; fileErrors compares every frame against
    // them.
    std::vector<sig::synth::Formant> truth;
};

// Formants (Hz) on the scoring grid, three per time.
std::vector<double> ours(const std::string& file)
{
    auto w = sig::ReadFileSamples(file);
    if (!w) { std::fprintf(stderr, "%s\n", w.error().c_str()); std::exit(1); }
    sig::TFFBList l;
    l.AttachWaveImg(w->Source());
    l.ComputeFFBList(g_ncoef);
    // UpdateSamp is fed up to 2^20 samples per call and the loop ends when it returns false or the
    // list stops computing. Only then are the frames complete for smoothing and FindEntry.
    while (l.UpdateSamp(1 << 20)) {
        if (!l.Computing()) break;
    }
    if (g_smooth) {   // "Smooth" with the cursors at both ends
        l.ApplyAverage(0, l.Get_nsamp() - 1);
        l.ApplyTrack(0, l.Get_nsamp() - 1);
    }
    std::vector<double> v;
    // 0.29 to 1.01 s in 0.01 steps gives 73 times and 219 values, laid out F1 F2 F3 per time. The
    // 1e-9 keeps the last time despite rounding in the sum, so the layout lines up with Praat's
    // lines.
    for (double t = kLead + kGuard; t <= kLead + kDur - kGuard + 1e-9; t += 0.01) {
        // Converts seconds to a sample index through the list's ms per sample. A missing entry, or
        // one with lframe 0, yields 0, which fileErrors counts as 100 % off.
        const sig::ffb_entryT* e = l.FindEntry(int(t * 1000.0 / l.Get_ms()));
        for (int k = 0; k < 3; ++k) v.push_back(e && e->lframe > 0 ? e->formant.f[k] * 1000.0 : 0.0);
    }
    return v;
}

// Writes the output file empty first, so appendFileLine starts from nothing on each run. Each line
// holds the file path, then three values per time from 0.29 to 1.01 s, with undefined written as 0
// to match ours().
const char* kPraatFormants = R"(form Formants
  sentence List list.txt
  sentence Out out.txt
endform
files$# = readLinesFromFile$# (list$)
writeFile: out$, ""
for i to size (files$#)
  snd = Read from file: files$# [i]
  fm = To Formant (burg): 0, 5, 5500, 0.025, 50
  line$ = files$# [i]
  t = 0.29
  while t <= 1.01 + 0.000001
    for k to 3
      v = Get value at time: k, t, "hertz", "linear"
      if v = undefined
        line$ = line$ + " 0"
      else
        line$ = line$ + " " + fixed$(v, 1)
      endif
    endfor
    t = t + 0.01
  endwhile
  appendFileLine: out$, line$
  removeObject: snd, fm
endfor
)";

// The stopwatch is read once after reading the file to reset it, so the printed seconds cover only
// To Formant; main reads them with atof.
const char* kPraatSpeed = R"(form Speed
  sentence File x.wav
endform
snd = Read from file: file$
t = stopwatch
fm = To Formant (burg): 0, 5, 5500, 0.025, 50
tf = stopwatch
writeInfoLine: fixed$(tf, 4)
)";

// Per-file median relative error of each formant.
std::array<double, 3> fileErrors(const Item& it, const std::vector<double>& est)
{
    // For each formant k, gathers every third value starting at k. For example, F1 truth 300 Hz
    // with estimate 315 gives 0.05, and an estimate of 0 gives 1.0.
    std::array<double, 3> med{};
    for (int k = 0; k < 3; ++k) {
        std::vector<double> e;
        for (size_t j = size_t(k); j < est.size(); j += 3)
            e.push_back(est[j] > 0 ? std::abs(est[j] - it.truth[size_t(k)].hz) / it.truth[size_t(k)].hz : 1.0);
        if (e.empty()) { med[size_t(k)] = 1.0; continue; }
        // Takes the element at size/2, the upper of the two middle values when the count is even.
        std::nth_element(e.begin(), e.begin() + long(e.size() / 2), e.end());
        med[size_t(k)] = e[e.size() / 2];
    }
    return med;
}

struct SetScore {
    std::vector<std::array<double, 3>> files;
    // Per formant: the median over files, the worst file (last after sorting) and the rounded
    // share of files at or under 0.05. Every set is created by a push_back, so v is never empty
    // here.
    std::string line() const
    {
        char buf[256];
        std::string s;
        for (int k = 0; k < 3; ++k) {
            std::vector<double> v;
            int within = 0;
            for (const auto& f : files) {
                v.push_back(f[size_t(k)]);
                within += f[size_t(k)] <= 0.05;
            }
            std::sort(v.begin(), v.end());
            std::snprintf(buf, sizeof buf, "  F%d %5.1f%% %5.1f%% %3d%%", k + 1, 100 * v[v.size() / 2], 100 * v.back(),
                          int(std::lround(100.0 * within / double(v.size()))));
            s += buf;
        }
        return s;
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::string dir = (fs::temp_directory_path() / "lirra-bench-formants").string();
    // The path of lirra-cli comes from the build as LIRRA_CLI_PATH, so --speed runs that binary
    // rather than one on PATH.
    std::string cliPath = LIRRA_CLI_PATH;
    bool praat = true, speed = true, accuracy = true, reusePraat = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--no-praat")) praat = false;
        else if (!std::strcmp(argv[i], "--speed-only")) accuracy = false;
        else if (!std::strcmp(argv[i], "--accuracy-only")) speed = false;
        else if (!std::strcmp(argv[i], "--ncoef") && i + 1 < argc) g_ncoef = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--smooth")) g_smooth = true;
        else if (!std::strcmp(argv[i], "--reuse-praat")) reusePraat = true;
        else if (!std::strcmp(argv[i], "--per-file")) g_perFile = true;
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--no-praat | --reuse-praat] [--speed-only | --accuracy-only] [--ncoef N]\n"
                                 "       [--smooth] [--per-file]\n", argv[0]);
            return 2;
        }
    }
    fs::create_directories(dir);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // lines as they come, also into a file
    if (praat) {
        int st = 0;
        // A missing praat makes the child's execvp fail and exit with 127, so st is nonzero and
        // Praat is skipped.
        run({"praat", "--version"}, st);
        if (st != 0) {
            std::fprintf(stderr, "praat not found (apt-get install -y praat); running without it\n");
            praat = false;
        }
    }
    std::ofstream(dir + "/formants.praat") << kPraatFormants;
    std::ofstream(dir + "/speed.praat") << kPraatSpeed;

    if (accuracy) {
        // Each voice gives its base F0 and the factor applied to its vowel formants.
        const std::vector<std::pair<std::string, std::pair<double, double>>> voices = {
            {"male", {110.0, 1.0}}, {"female", {210.0, 1.15}}, {"child", {320.0, 1.3}}};
        std::vector<Item> items;
        // Only noisy files take a seed, in a fixed order, so the same file names always get the
        // same noise.
        unsigned seed = 1;
        for (const auto& [vname, vp] : voices)
            for (std::string c : {"55", "35", "51", "214"})
                for (std::string v : {"a", "i", "u"}) {
                    const double base = vp.first;
                    auto f0 = [base, c](double t) { return base * shape(c, t / kDur); };
                    const auto truth = vowel(v, vp.second);
                    const auto clean = sig::synth::voice(kRate, kLead, kDur, kTail, f0, truth);
                    // 3 voices × 4 contours × 3 vowels × 3 noise levels gives 108 files. Noise
                    // covers only the voiced span, samples 11025 to 46305.
                    for (std::string noise : {"clean", "20dB", "10dB"}) {
                        auto x = clean;
                        if (noise != "clean")
                            sig::synth::addNoise(x, (long long)(kLead * kRate), (long long)((kLead + kDur) * kRate),
                                                 noise == "20dB" ? 20.0 : 10.0, seed++);
                        Item it{dir + "/" + vname + "_" + c + "_" + v + "_" + noise + ".wav", vname, c, v, noise, truth};
                        writeWav(it.file, x, int(kRate));
                        items.push_back(it);
                    }
                }
        std::map<std::string, std::vector<double>> praatEst;
        // With --reuse-praat, Praat runs only when no earlier output exists in DIR.
        const bool reuse = praat && reusePraat && fs::exists(dir + "/praat_formants.txt");
        if (praat && !reuse) {
            std::ofstream list(dir + "/list.txt");
            for (const auto& it : items) list << it.file << "\n";
            list.close();
            int st = 0;
            run({"praat", "--run", dir + "/formants.praat", dir + "/list.txt", dir + "/praat_formants.txt"}, st);
        }
        // Lines are keyed by the file's full path, so output from another DIR matches no item and
        // that file gets no Praat score.
        if (praat) {
            std::ifstream in(dir + "/praat_formants.txt");
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream ls(line);
                std::string f;
                ls >> f;
                double v;
                while (ls >> v) praatEst[f].push_back(v);
            }
        }
        std::map<std::string, SetScore> oursBy, praatBy;
        for (const auto& it : items) {
            const auto e = fileErrors(it, ours(it.file));
            if (g_perFile) {
                std::printf("%-22s lirra F1 %6.2f%% F2 %6.2f%% F3 %6.2f%%", fs::path(it.file).stem().c_str(), 100 * e[0],
                            100 * e[1], 100 * e[2]);
                if (praatEst.count(it.file)) {
                    const auto p = fileErrors(it, praatEst[it.file]);
                    std::printf("   praat F1 %6.2f%% F2 %6.2f%% F3 %6.2f%%", 100 * p[0], 100 * p[1], 100 * p[2]);
                }
                // Flags files where our F1 or F2 median error is over 5 %.
                std::printf("%s\n", e[0] > 0.05 || e[1] > 0.05 ? "  <" : "");
            }
            // Each file counts in three sets: its noise level, voice plus noise, and vowel plus
            // noise.
            for (const std::string& key : {it.noise, it.voice + " " + it.noise, it.vowel + " " + it.noise})
                oursBy[key].files.push_back(e);
            if (praatEst.count(it.file)) {
                const auto p = fileErrors(it, praatEst[it.file]);
                for (const std::string& key : {it.noise, it.voice + " " + it.noise, it.vowel + " " + it.noise})
                    praatBy[key].files.push_back(p);
            }
        }
        std::printf("Order %d%s. Formant accuracy on %zu synthetic files (44.1 kHz, 10 ms grid): per set the median over its\n"
                    "files of each file's median error, the worst file, and the share of files within 5 %%\n",
                    g_ncoef, g_smooth ? ", smoothed" : "", items.size());
        // The table follows the map's key order, not the order the files were generated.
        for (const auto& [key, s] : oursBy) {
            std::printf("%-14s lirra%s\n", key.c_str(), s.line().c_str());
            if (praatBy.count(key)) std::printf("%-14s praat%s\n", key.c_str(), praatBy[key].line().c_str());
        }
    }

    if (speed) {
        std::printf("\nSpeed, best of 3: whole-file lirra-cli formants (read, analyse, write) against Praat's\n"
                    "To Formant (burg) on its own stopwatch (reading excluded); CPU: user + system time of the\n"
                    "whole process (Praat's includes reading); peak RSS of each process.\n");
        std::printf("%-7s %9s %9s %7s %9s %9s %10s %10s\n", "file", "lirra s", "praat s", "ratio", "lirra CPU", "praat CPU",
                    "lirra MB", "praat MB");
        for (double secs : {60.0, 600.0}) {
            const std::string file = dir + "/long_" + std::to_string(int(secs)) + "s.wav";
            if (!fs::exists(file)) writeWav(file, longVoice(secs), int(kRate));
            // Times keep the best of the three runs, while peak RSS keeps the largest.
            double ow = 1e9, pw = 1e9, oc = 1e9, pc = 1e9;
            long orss = 0, prss = 0;
            for (int rep = 0; rep < 3; ++rep) {
                int st = 0;
                long rss = 0;
                const auto t0 = std::chrono::steady_clock::now();
                double cpu = 0;
                // The wall time spans the whole child process, including start-up, reading the
                // file and writing long.fbw.
                run({cliPath, "formants", file, "--ncoef", std::to_string(g_ncoef), "-o", dir + "/long.fbw"}, st, &cpu, &rss);
                ow = std::min(ow, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                oc = std::min(oc, cpu);
                orss = std::max(orss, rss);
                if (praat) {
                    const std::string out = run({"praat", "--run", dir + "/speed.praat", file}, st, &cpu, &rss);
                    pw = std::min(pw, std::atof(out.c_str()));
                    pc = std::min(pc, cpu);
                    prss = std::max(prss, rss);
                }
            }
            // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MB. Without Praat its
            // columns print as 0.
            std::printf("%-7s %9.3f %9.3f %6.1fx %9.3f %9.3f %10.1f %10.1f\n", (std::to_string(int(secs)) + " s").c_str(), ow,
                        praat ? pw : 0.0, praat ? pw / ow : 0.0, oc, praat ? pc : 0.0, orss / 1024.0, prss / 1024.0);
        }
    }
    return 0;
}
