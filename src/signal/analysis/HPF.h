#pragma once
// THPF: the high-pass pre-filter of the F0 analysis. The output is the signal
// minus a smooth, centred weighted average over window_ms:
//
//   y[n] = x[n] - (1/N) * sum_{k=-M..M} w(k) x[n+k],   N = 2M + 1,
//   w(k) = 1 + 2*0.989 cos(2 pi k/N) + 2*0.69 cos(4 pi k/N) + 2*0.09 cos(6 pi k/N),
//   M = min(2048, round(window_ms / (2 T))),
//
// samples before the start and after the end counting as 0 (40 ms: about a
// 25-50 Hz high-pass that removes offset, drift and hum). The average is kept
// recursively (a running sum and three running complex sums, kept unrotated
// with phase tables) so the cost per sample does not depend on the window; the sums are recomputed directly every
// 65536 samples so that rounding cannot drift over long recordings.
//
// Incremental use, as a filter pipe pulls it:
//   THPF hp(40.0);
//   hp.InitWaveImage(src.sample_ms);
//   std::vector<float> y(total);
//   int ready = hp.Apply(src, y.data(), wanted);   // again as src grows
// Output samples are in the source's physical unit. Output n needs input n+M,
// so the filter runs at most M samples behind its input until the source is
// complete.

#include "signal/analysis/SampleSource.h"

#include <cstdint>
#include <vector>

namespace lirra::sig {

class THPF {
public:
    explicit THPF(double window_ms = 40.0) : window_ms(window_ms) {}

    // Prepares for a source of sample period sample_ms (ms) and resets all state.
    void InitWaveImage(double sample_ms);

    // Produces output samples ndst..min(mdst, what src allows)-1 into dst
    // and answers the new output count. dst[j] holds output sample
    // dst_first + j (a window on the output; it must reach mdst - 1).
    int Apply(const SampleSource& src, float* dst, int mdst, long long dst_first = 0);

    // Output indices where the filter recomputes its sums from the input (0,
    // then every kResync outputs): a filter started there with StartAt gives
    // the same output, to the bit, as one that ran from the beginning. The
    // latest such index at or before `at_most`.
    static long long RestartPoint(long long at_most)
    {
        return at_most < kResync - 1 ? 0 : (at_most + 1) / kResync * kResync - 1;
    }
    // Starts the output at `out`, a restart point (after InitWaveImage): the
    // next Apply produces outputs from `out` on, reading input from out - M.
    void StartAt(long long out);

    int Get_mval() const { return mval; }
    long long Get_ndst() const { return ndst; }

    // Saturating conversion of a physical output value to a 16-bit code, for
    // writers that keep the filter output in a wave image of the source's format.
    static std::int16_t toCode(double value, double codeScale);

    double window_ms;            // window length, ms (40 for F0)

private:
    void resync();
    void steadyRun(float* out, int run, double inv_n);

    static constexpr int kRing = 8192;     // input ring, samples
    static constexpr int kResync = 65536;  // outputs between direct recomputations
    int mval = 0;                // half window M, samples
    int nval = 1;                // window length N = 2M + 1
    long long ndst = 0;          // samples produced (the next output index)
    long long isrc = 0;          // next input sample to enter the ring
    long long centre = -1;       // centre of the window the sums describe
    double y0 = 0.0;             // running sum of the window
    double yr[3]{}, yi[3]{};     // running complex sums, harmonics 1..3
    double wr[3]{}, wi[3]{};     // per-step rotations e^(j 2 pi i / N)
    double gr[3]{}, gi[3]{};     // entry weights (-1)^i e^(-j pi i / N)
    std::vector<float> xbuf = std::vector<float>(kRing, 0.0f);
    std::vector<double> baser, basei;     // e^(-j 2 pi k / N)
    std::vector<double> ar_[3], ai_[3];   // g_i e^(-j 2 pi k / N)
    std::vector<double> outr, outi;       // base[((i+1) m) mod N] at i (N + 1) + m, m = 0..N, for steadyRun
    std::vector<double> rsr, rsi;         // cos, sin (-2 pi i k / N) at 3 (k + M) + i - 1, for resync
    double Gr[3]{}, Gi[3]{};              // unrotated running sums
    int ph[3]{};                          // phase indices (i+1)(centre+1) mod N
    int since_resync = 0;
};

} // namespace lirra::sig
