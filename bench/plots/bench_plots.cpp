// Responsiveness of the plots under a waveform: a synthetic 60 s recording
// (44.1 kHz, syllables with pauses, 30 dB SNR) is written to a WAV file and
// opened as the program opens files (the reader pipe fills the image on
// demand). A 1280-column waveform window, a 1280 x 170 spectrogram pane and a
// 1280 x 100 F0 pane show the whole file; the update list then runs turn by
// turn as the window thread would. Printed: the time until every column of
// the three panes has been drawn once (the spectrogram's quick first pass),
// the time until all work is done (spectrogram refined, track complete), the
// number of turns and the longest turn. Best of 3 runs.
//
//     lirra-bench-plots [seconds [panes [lanes]]]   (default 60 wtf: waveform, time-frequency, F0;
//                                                  l adds the formant overlay ("LPC" on) to the
//                                                  time-frequency pane, whose first screen then
//                                                  also waits for the overlay's last column;
//                                                  lanes of the F0 track, default one per hardware thread)

#include "signal/analysis/Synth.h"
#include "signal/core/MultiCh.h"
#include "signal/views/F0View.h"
#include "signal/widgets/TFView.h"
#include "signal/widgets/WaveWnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace lirra::sig;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 44100.0;

std::vector<float> longVoice(double seconds)
{
    std::vector<float> out;
    out.reserve(size_t(seconds * kRate));
    int k = 0;
    while (double(out.size()) < seconds * kRate) {
        const double base = 120.0 + 60.0 * std::sin(0.37 * k) + 20.0 * std::sin(1.3 * k);
        const auto v = synth::voice(kRate, 0.05, 0.3, 0.05, [&](double t) { return base * (1.0 - 0.3 * t); },
                                  synth::vowelA());
        out.insert(out.end(), v.begin(), v.end());
        ++k;
    }
    out.resize(size_t(seconds * kRate));
    synth::addNoise(out, 0, (long long)out.size(), 30.0, 99);
    return out;
}

void writeWav(const std::string& path, const std::vector<float>& x)
{
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(x.size() * 2);
    f.write("RIFF", 4); u32(36 + bytes); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(uint32_t(kRate)); u32(uint32_t(kRate) * 2); u16(2); u16(16);
    f.write("data", 4); u32(bytes);
    for (float v : x) {
        const auto s = int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        f.write(reinterpret_cast<const char*>(&s), 2);
    }
}

// CPU time of this thread: a turn's own work, without the time the
// scheduler gave to other programs on a loaded machine.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
    double first_screen_ms = 0, idle_ms = 0, longest_turn_ms = 0, longest_turn_cpu_ms = 0, cpu_ms = 0;
    int turns = 0, turns_over_16 = 0;
};

Figures runOnce(const std::string& file, const std::string& panes)
{
    Figures r;
    const auto t0 = Clock::now();
    TMultiCh ch;
    if (auto ok = ch.OpenWaveFile(file); !ok) {
        std::fprintf(stderr, "%s\n", ok.error().c_str());
        std::exit(1);
    }
    TWaveObj* w1 = ch.Get_wave(1);
    TWaveWnd wave;
    wave.Attach(w1);
    wave.SetClientSize(1280, 200);
    TTFView tf;
    tf.Set_BW(300.0f);
    tf.Set_dB_range(64.0f);
    const bool lpc = panes.find('l') != std::string::npos;
    if (panes.find('t') != std::string::npos) {
        tf.Set_viewed_wave(w1);
        tf.SetClientSize(1280, 170);
        tf.Set_LPC(lpc);
    }
    Ref<TWaveObj> f0w = makeRef<TWaveObj>();
    f0w->Set_wave_upd(ch.Get_wave_upd());
    f0w->Set_yexp(12);
    Ref<TF0View> f0v = makeRef<TF0View>();
    f0v->AttachtoWave(f0w.get());
    TWaveWnd f0wnd;
    f0wnd.Attach(f0w.get());
    if (panes.find('f') != std::string::npos)
        f0w->Set_viewed_wave(w1);
    f0wnd.SetClientSize(1280, 100);
    const int m = w1->Get_primary_msamp();
    w1->SetScreen(0, m - 1, 0, m - 1);

    bool first = false;
    while (ch.Get_upd().Get_nUpdate() > 0 && r.turns < 1000000) {
        Ref<IWaveImgR> f0img;
        f0w->GetWaveImgI(f0img);
        const int f0_before = f0img->Get_nsamp(), mode_before = tf.Engine().Get_update_mode();
        const auto a = Clock::now();
        const double c0 = threadCpuMs();
        ch.Get_upd().UpdateCmd();
        const double d = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        const double c = threadCpuMs() - c0;
        r.cpu_ms += c;
        if (c > r.longest_turn_cpu_ms && std::getenv("LIRRA_BENCH_TRACE"))
            std::printf("  turn %d: %.2f ms CPU, F0 track %d -> %d, TF mode %d -> %d\n", r.turns, c, f0_before,
                        f0img->Get_nsamp(), mode_before, tf.Engine().Get_update_mode());
        r.longest_turn_cpu_ms = std::max(r.longest_turn_cpu_ms, c);
        r.longest_turn_ms = std::max(r.longest_turn_ms, d);
        r.turns_over_16 += d > 16.0;
        ++r.turns;
        const int mode = tf.Engine().Get_update_mode();
        if (!first && wave.Complete() && (f0wnd.Complete() || !f0w->Get_viewed_wave()) && (mode == 0 || mode >= 3)
            && (!lpc || tf.FormantFrontier() >= 1280)) {
            first = true;
            r.first_screen_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
    }
    r.idle_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!first)
        r.first_screen_ms = -1;
    f0w->Set_viewed_wave(nullptr);
    f0w->Set_wave_upd(nullptr);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const std::string panes = argc > 2 ? argv[2] : "wtf";   // w waveform, t spectrogram, f F0
    if (argc > 3) TF0Pipe::lanes_wanted = std::atoi(argv[3]);
    const std::string file = "/tmp/lirra-bench-plots.wav";
    writeWav(file, longVoice(seconds));
    Figures best;
    best.first_screen_ms = 1e30;
    for (int k = 0; k < 3; ++k) {
        const Figures f = runOnce(file, panes);
        std::printf("run %d: first full screen %.1f ms, all done %.1f ms (CPU of the turns %.1f ms), %d turns, "
                    "longest turn %.2f ms (CPU %.2f ms), turns over 16 ms: %d\n",
                    k + 1, f.first_screen_ms, f.idle_ms, f.cpu_ms, f.turns, f.longest_turn_ms, f.longest_turn_cpu_ms, f.turns_over_16);
        if (f.first_screen_ms < best.first_screen_ms)
            best = f;
    }
    std::printf("best: %.0f s at 1280 px%s: first full screen %.1f ms (goal %s), longest turn %.2f ms, CPU %.2f ms (goal 16)\n",
                seconds, panes.find('l') != std::string::npos ? " with formants" : "", best.first_screen_ms,
                panes.find('l') == std::string::npos ? "150" : seconds <= 2.0 ? "50" : "400", best.longest_turn_ms,
                best.longest_turn_cpu_ms);
    std::remove(file.c_str());
    return 0;
}
