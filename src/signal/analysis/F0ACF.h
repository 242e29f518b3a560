#pragma once
// F0 track format and TF0ACF, the pitch-synchronous F0 tracker.
//
// Track format: 16-bit codes, range 2000 Hz, offset -1000, so code c stands for
// (c + 32768) * 2000 / 65536 Hz; code -32768 is 0 Hz, which means unvoiced. The
// track's sample period is the analysis period (the source period times dsmp).
//
// Stages of one frame (n_ds analysis samples plus ncoef samples of history):
//   1. level: adaptive floor mndb follows the frame level within +-21 dB;
//   2. candidate test: peak balance between the correlation segment and the
//      rest, amplitude above the floor, zero-crossing rate (of the source
//      smoothed below zc_lowpass_hz) within max(fmin, zcr_min)..Z, and not
//      mains hum (the frame mostly in the lines of 50 or 60 Hz mains);
//   3. pre-emphasis, covariance LPC over the first n2 samples (loaded
//      diagonal, solved by Cholesky in double), bandwidth expansion, unit DC
//      gain, residual of the restored frame;
//   4. normalised correlation of the residual for lags n1..n2, peak picking
//      that prefers the shortest period of comparable strength, voicing on
//      rho*q >= rpvr0, parabolic refinement (on the source-rate signal when
//      fine_source_rate is set); a frame holding mains lines that comes out
//      unvoiced or at a low F0 is analysed again without them (mains_retry);
//   5. step: pitch-synchronous on the residual epoch when voiced, a third of
//      the free frame when unvoiced.
//
// Usage (the source is the high-passed signal, see THPF):
//   TF0ACF f0;
//   f0.InitF0(src.sample_ms, src.range);
//   std::vector<std::int16_t> track(f0.OutputCapacity(src_capacity));
//   int final = f0.Apply(src, track.data(), int(track.size()), int(track.size()));
//
// Sample rates: above 16 kHz the source is decimated by 2 (plain decimation).
// When a rate leaves the frame too short for the longest lag (very high rates)
// the decimation factor is raised until the set-up fits its buffers; when no
// factor fits (rates below about 2 kHz or far above 192 kHz) the tracker is
// not Valid() and yields an all-unvoiced track.

#include "signal/analysis/F0Voicing.h"
#include "signal/analysis/SampleSource.h"

#include <cstdint>
#include <vector>

namespace lirra::sig {

// Conversions between hertz and track codes.
struct F0Track {
    static constexpr double kRange = 2000.0;   // Hz
    static constexpr double kOffset = -1000.0; // Hz
    static constexpr int kRes = 16;
    static constexpr std::int16_t kUnvoiced = -32768;
    // Hz of a code; 0 for unvoiced.
    static double toHz(std::int16_t code) { return (code + 32768.0) * kRange / 65536.0; }
    // Code of a frequency; <= 0 (and NaN) is unvoiced, 2000 Hz and above the top code.
    static std::int16_t toCode(double hz);
};

// One frame's result, exposed for tests and for the epoch interface.
struct F0Frame {
    int period = 0;      // P in analysis samples, 0 = unvoiced
    double f0 = 0.0;     // Hz, 0 = unvoiced
    int step = 0;        // advance of the frame start, analysis samples
    int next_ncor = 0;   // correlation length of the next frame
    int epoch = 0;       // residual epoch within the frame (voiced only)
    // What the level floor and the polarity vote made of the frame (so that
    // the frame can be re-judged from another floor and vote):
    double energy = 0.0;     // mean square of the frame
    double peak_cor = 0.0;   // peak of the correlation segment
    double peak_rest = 0.0;  // peak of the rest of the frame
    double zcr = 0.0;        // zero-crossing rate, per second
    bool candidate = false;  // passed the candidate test
    bool hum = false;        // the frame is mains hum (fails the candidate test whatever its peaks)
    double mains = 0.0;      // share of the frame's energy in the mains lines
    bool mains_removed = false;  // analysed again without them
    // What the final stage (F0Voicing.h) may choose from:
    double strength = 0.0;   // rho*q of the chosen correlation peak (0 = none; below rpvr0 when unvoiced)
    double cand_f0 = 0.0;    // Hz of that peak in an unvoiced frame when its strength is 0.5 or more
    double octave_up_f0 = 0.0;       // Hz of a peak near half the chosen lag (voiced frames; 0 = none)
    double octave_up_strength = 0.0; // its rho*q
    // The frame's strongest correlation peaks (rho*q of 0.4 or more), in Hz
    // from the residual's lag, strongest first.
    static constexpr int kCands = 4;
    int ncands = 0;
    float cand_hz[kCands] = {};
    float cand_strength[kCands] = {};
    int vote = 0;            // polarity vote of a voiced frame (+1, -1; 0 = none)
    bool epoch_either = false; // both polarities give the same epoch
};

// Everything a frame's analysis depends on besides the signal: two trackers
// in equal states on the same filtered signal produce the same frames from
// then on (which lets pieces of a long track be computed apart and joined).
struct F0State {
    long long ds_pos = 0;   // frame start, analysis samples
    int ncor = 0;           // correlation length of the frame
    int last_ppd = 0;       // period of the previous frame, 0 = unvoiced
    int polarity = 0;       // positive epochs minus negative ones so far
    double mndb = -30.0;    // adaptive level floor, dB
    bool operator==(const F0State&) const = default;
};

class TF0ACF {
public:

    // Parameters (defaults of the tracker); set them before InitF0.
    double fmin = 40.0;        // lowest F0, Hz
    double fmax = 1900.0;      // sets the shortest lag, Hz
    double rpvr0 = 0.7;        // voicing threshold on the normalised correlation
    double window_ms = 33.0;   // frame length, ms
    // Two refinements for noisy field recordings (set both to 0/false for the
    // classic tracker):
    // zero crossings are counted on the source smoothed by a moving average of
    // about 1/zc_lowpass_hz, so that broadband noise does not make a voiced
    // frame look like frication (0 = count on the raw source samples);
    double zc_lowpass_hz = 4000.0;
    // the period of a voiced frame is refined on the source-rate signal (not
    // the residual) around the chosen lag, which halves the fine error in noise.
    bool fine_source_rate = true;
    // Mains hum: a frame whose energy lies for mains_share or more in the
    // lines of 50 or 60 Hz mains (the frequency and its 3rd and 5th
    // harmonics), its fundamental line holding at least a twentieth of that
    // (the pre-filter weakens it), is hum, not voice (0 = no such test).
    double mains_share = 0.8;
    // A candidate frame whose mains lines hold mains_retry or more of its
    // energy and that comes out unvoiced is analysed again with the lines
    // taken out (0 = never).
    double mains_retry = 0.02;
    // Zero-crossing floor of a candidate, per second: rumble and pure hum
    // cross zero less often than any voice seen through its formants.
    double zcr_min = 150.0;

    // Prepares for a source of sample period source_ms (ms) and calibration
    // range (0 = unscaled); resets all per-source state.
    void InitF0(double source_ms, double range);

    bool Valid() const { return valid; }
    int OutputCapacity(int source_capacity) const { return dsmp > 0 ? source_capacity / dsmp : 0; }

    // Analyses as many frames as the source allows and writes the track into
    // dst[0..mdst); capacity is the whole track length (source capacity /
    // dsmp). Answers how many output samples are final.
    int Apply(const SampleSource& src, std::int16_t* dst, int mdst, int capacity);

    // One frame, when the source holds it (false otherwise): fr receives the
    // result, state the state the frame started from, and the tracker advances.
    bool NextFrame(const SampleSource& src, F0Frame& fr, F0State& state);
    F0State State() const { return {ds_pos, ncor, last_ppd, polarity, mndb}; }
    // Continues from a state another tracker with the same set-up reached.
    void SetState(const F0State& s);
    // Stage 1 and 2 of a frame on their own: the level floor mndb follows a
    // frame of mean square E (answers the new minimum peak), and the
    // candidate test of a frame's peaks and zero-crossing rate.
    static double FollowLevel(double& mndb, double E, double minpk);
    bool Candidate(double minpk, double peak_cor, double peak_rest, double zcr) const;

    // The output of one voiced or unvoiced frame starting at pos with
    // correlation length ncor, followed by the next frame at next_pos, into
    // dst[0..mdst) of which ndst samples are written: answers the new ndst
    // (dst may be null: the count alone).
    // (Apply writes the track this way; so does any joiner of pieces.)
    static long long WriteFrame(std::int16_t* dst, long long mdst, long long ndst, long long pos, int ncor,
                                const F0Frame& fr, long long next_pos);

    // Epochs for the pitch-synchronous formant analysis: analyses the next
    // frame and reports its epoch (start and length in source samples, length
    // 0 for an unvoiced frame); false when a whole frame is not yet available.
    bool NextEpoch(const SampleSource& src, int& iepoch, int& lepoch);
    // True when no whole frame is left and the source is complete.
    bool NoMoreEpochs(const SampleSource& src) const;

    // The earliest source sample a later frame can read (a caller keeping only
    // a window of the source may drop what lies before it).
    long long Get_read_from() const { return (ds_pos - ncoef - 1) * dsmp; }

    // Set-up, read-only.
    int Get_dsmp() const { return dsmp; }
    double Get_sample_ms() const { return sample_ms; }
    int Get_n1() const { return n1; }
    int Get_n2() const { return n2; }
    int Get_ncoef() const { return ncoef; }
    int Get_n_ds() const { return n_ds; }
    int Get_n_hp() const { return n_hp; }
    int Get_ncor() const { return ncor; }
    double Get_mndb() const { return mndb; }

    // Peak picking and voicing on a correlation table rho[0..n2], q[0..n2]
    // (steps 10-11 of the frame analysis): answers the period (0 = unvoiced)
    // and the refined lag. prev_period: the previous frame's period (0 when it
    // was unvoiced); a shorter peak that continues it is preferred to an
    // octave-down jump on a weaker showing than an unrelated one needs.
    static int PickPeak(const double* rho, const double* q, int n1, int n2, double rpvr0,
                        double& refined_lag, int prev_period = 0);

private:
    bool frameAvailable(const SampleSource& src) const;
    F0Frame analyseFrame(const SampleSource& src);
    void advance(const F0Frame& fr);

    static constexpr int kMaxHp = 8192;    // source-rate frame buffer
    static constexpr int kMaxHist = 256;   // history samples
    static constexpr int kMaxDs = 4096;    // analysis-rate frame buffer

    bool valid = false;
    double source_ms = 0.0;
    double sample_ms = 0.0;   // analysis period T
    double bz = 1.0;
    double mndb = -30.0;
    double minpk = 0.0;
    double scale = 1.0;
    int dsmp = 1;
    int n1 = 0, n2 = 0, ncoef = 0, n_ds = 0, n_hp = 0, ncor = 0;
    int min_ncor = 1;         // round(4 ms / T)
    long long ds_pos = 0;     // frame start, analysis samples
    int ndst = 0;             // output samples written
    TF0Voicing voicing;       // Apply's final stage
    int polarity = 0;        // positive epochs minus negative ones
    int last_ppd = 0;

    // Work buffers (single precision, as the frame buffers of the tracker).
    std::vector<float> x, y, e, acc, af, rev, facc;
    std::vector<double> fnum;
    double refinePeriod(const SampleSource& src, int K, int L, double fallback_lag);
    std::vector<double> rho, q, phi, chol, acoef;
    // Mains lines over the frame span (history and frame, h + n_ds samples):
    // per mains frequency the cos/sin basis of its 1st, 3rd and 5th harmonics
    // and the inverse of its Gram matrix.
    struct MainsFit {
        int nb = 0;                       // basis vectors (<= 6, harmonics below 0.45 fs)
        std::vector<float> basis;         // nb rows of span samples
        double ginv[36] = {};             // inverse Gram matrix
    };
    MainsFit mains_fit[2];
    std::vector<float> xkeep;   // the frame before its mains lines were taken out
    void initMains();
    // Fits the lines of both mains frequencies to the frame span xs[-h..n);
    // answers the larger share of the span's energy they explain and, in
    // fundamental, whether that fit's fundamental line holds a twentieth of it.
    double mainsShare(const float* span, int m, bool& fundamental, int& which) const;
    // Takes the least-squares fit of mains frequency `which` out of the span.
    void removeMains(float* span, int m, int which) const;
    // The smoothed source kept across frames (see smoothed()): source
    // samples [sm_first, sm_end) at smooth[0..).
    const float* smoothed(const SampleSource& src, long long from, int count);
    int zspan = 1;                    // samples per moving sum
    std::vector<float> smooth, raw;
    long long sm_first = 0, sm_end = 0;
};

} // namespace lirra::sig
