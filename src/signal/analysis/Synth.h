#pragma once
// Synthetic voice of known truth, for tests and benchmarks: Rosenberg glottal
// pulses at a given F0 contour, lip radiation (first difference) and a cascade
// of formant resonators, with optional white noise at a given SNR. Header-only,
// deterministic (fixed seed), std only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace lirra::sig::synth {

struct Formant {
    double hz, bw;
};

// Vowel /a/ formants for a voice whose pitch is about f0 Hz (scaled for women and children).
inline std::vector<Formant> vowelA(double scale = 1.0)
{
    return {{700 * scale, 80}, {1220 * scale, 90}, {2600 * scale, 120}, {3300 * scale, 200}};
}

// Samples at rate fs: silence lead_s, voice for dur_s with F0 given by f0(t)
// (t in seconds from voice onset), silence tail_s. Peak about +-0.5 full scale.
inline std::vector<float> voice(double fs, double lead_s, double dur_s, double tail_s,
                                const std::function<double(double)>& f0,
                                const std::vector<Formant>& formants)
{
    const long long n0 = std::llround(lead_s * fs), nv = std::llround(dur_s * fs),
                    n = n0 + nv + std::llround(tail_s * fs);
    std::vector<double> g(size_t(n), 0.0);
    double phase = 0.0;
    for (long long i = 0; i < nv; ++i) {
        const double t = double(i) / fs;
        const double f = f0(t);
        // Rosenberg pulse: opening over 40 % of the period, closing over 16 %.
        double v = 0.0;
        if (phase < 0.4) v = 0.5 * (1.0 - std::cos(std::numbers::pi * phase / 0.4));
        else if (phase < 0.56) v = std::cos(std::numbers::pi * (phase - 0.4) / (2.0 * 0.16));
        g[size_t(n0 + i)] = v;
        phase += f / fs;
        if (phase >= 1.0) phase -= 1.0;
    }
    // Lip radiation, then the resonators in cascade (unit gain at 0 Hz each).
    std::vector<double> y(size_t(n), 0.0);
    for (long long i = 1; i < n; ++i) y[size_t(i)] = g[size_t(i)] - g[size_t(i - 1)];
    for (const Formant& fm : formants) {
        if (fm.hz >= fs / 2) continue;
        const double r = std::exp(-std::numbers::pi * fm.bw / fs);
        const double b1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * fm.hz / fs), b2 = -r * r;
        const double a0 = 1.0 - b1 - b2;
        double y1 = 0.0, y2 = 0.0;
        for (long long i = 0; i < n; ++i) {
            const double v = a0 * y[size_t(i)] + b1 * y1 + b2 * y2;
            y2 = y1;
            y1 = v;
            y[size_t(i)] = v;
        }
    }
    double peak = 1e-12;
    for (double v : y) peak = std::max(peak, std::fabs(v));
    std::vector<float> out(static_cast<size_t>(n));
    for (long long i = 0; i < n; ++i) out[size_t(i)] = float(0.5 * y[size_t(i)] / peak);
    return out;
}

// Adds white Gaussian noise at snr_db relative to the RMS of the voiced part
// (samples from..to), over the whole signal.
inline void addNoise(std::vector<float>& x, long long from, long long to, double snr_db, unsigned seed = 1)
{
    double e = 0.0;
    for (long long i = from; i < to; ++i) e += double(x[size_t(i)]) * x[size_t(i)];
    const double rms = std::sqrt(e / double(std::max<long long>(to - from, 1)));
    const double sd = rms * std::pow(10.0, -snr_db / 20.0);
    std::mt19937 gen(seed);
    std::normal_distribution<double> nd(0.0, sd);
    for (float& v : x) v = float(v + nd(gen));
}

// RMS of x[from..to).
inline double rmsOf(const std::vector<float>& x, long long from, long long to)
{
    double e = 0.0;
    for (long long i = from; i < to; ++i) e += double(x[size_t(i)]) * x[size_t(i)];
    return std::sqrt(e / double(std::max<long long>(to - from, 1)));
}

// Adds n (any noise or hum) scaled to snr_db below the RMS of the voiced
// part (samples from..to), over the whole signal.
inline void addScaled(std::vector<float>& x, long long from, long long to, const std::vector<double>& n,
                      double snr_db)
{
    double e = 0.0;
    for (double v : n) e += v * v;
    const double nrms = std::sqrt(e / double(std::max<size_t>(n.size(), 1)));
    if (!(nrms > 0.0)) return;
    const double g = rmsOf(x, from, to) * std::pow(10.0, -snr_db / 20.0) / nrms;
    for (size_t i = 0; i < x.size() && i < n.size(); ++i) x[i] = float(x[i] + g * n[i]);
}

// Pink (1/f) noise: white noise through a sum of three first-order low-passes
// (within about 0.5 dB of -3 dB per octave from 40 Hz to 10 kHz at 44.1 kHz).
inline void addPinkNoise(std::vector<float>& x, long long from, long long to, double snr_db, unsigned seed = 1)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> nd(0.0, 1.0);
    std::vector<double> n(x.size());
    double b0 = 0, b1 = 0, b2 = 0;
    for (double& v : n) {
        const double w = nd(gen);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        v = b0 + b1 + b2 + w * 0.1848;
    }
    addScaled(x, from, to, n, snr_db);
}

// Mains hum at hz (50 or 60) at sample rate fs: the fundamental alone, or with
// the 3rd and 5th harmonics at -6 and -12 dB (a transformer's odd harmonics).
inline void addHum(std::vector<float>& x, double fs, long long from, long long to, double snr_db, double hz,
                   bool harmonics)
{
    std::vector<double> n(x.size());
    for (size_t i = 0; i < n.size(); ++i) {
        const double ph = 2.0 * std::numbers::pi * hz * double(i) / fs;
        n[i] = std::sin(ph + 0.3);
        if (harmonics) n[i] += 0.5 * std::sin(3.0 * ph + 1.1) + 0.25 * std::sin(5.0 * ph + 2.0);
    }
    addScaled(x, from, to, n, snr_db);
}

// Rumble: white noise through a fourth-order low-pass at 40 Hz (two
// Butterworth sections), as traffic or a building's vibration.
inline void addRumble(std::vector<float>& x, double fs, long long from, long long to, double snr_db,
                      unsigned seed = 1)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> nd(0.0, 1.0);
    std::vector<double> n(x.size());
    for (double& v : n) v = nd(gen);
    const double K = std::tan(std::numbers::pi * 40.0 / fs);
    for (double Q : {0.54119610, 1.3065630}) {
        const double norm = 1.0 / (1.0 + K / Q + K * K);
        const double a0 = K * K * norm, a1 = 2.0 * a0, a2 = a0;
        const double b1 = 2.0 * (K * K - 1.0) * norm, b2 = (1.0 - K / Q + K * K) * norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : n) {
            const double y = a0 * v + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    addScaled(x, from, to, n, snr_db);
}

// Full-scale +-1 floats to 15-bit codes (as a wave image holds them).
inline std::vector<std::int16_t> toCodes(const std::vector<float>& x)
{
    std::vector<std::int16_t> c(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        c[i] = std::int16_t(std::clamp(std::lround(x[i] * 16384.0), -16384L, 16383L));
    return c;
}

} // namespace lirra::sig::synth
