#pragma once
// Synthetic syllables of known tone, for the tone-value tests and benchmark:
// a Chao numeral ("55", "35", "214") becomes an F0 contour over the voiced
// stretch, level k at T = k - 0.5 on the five-level scale of a speaker whose
// range runs from lo_hz (T = 0) to hi_hz (T = 5). Two digits are joined by a
// cosine glide; three turn halfway. Header-only, std only.

#include "signal/analysis/Synth.h"
#include "signal/core/WFileOut.h"

#include <cmath>
#include <numbers>
#include <string>

namespace lirra::sig::synth {

struct ToneVoice {
    double lo_hz = 90, hi_hz = 200;
    double shift_t = 0;    // the whole contour moved by this many T-units (jitter)
};

// T-value at normalised time x (0..1) of a numeral.
inline double chaoT(const std::string& numeral, double x, double shift_t = 0)
{
    auto level = [&](size_t i) { return double(numeral[i] - '0') - 0.5 + shift_t; };
    auto glide = [](double a, double b, double u) { return a + (b - a) * 0.5 * (1 - std::cos(std::numbers::pi * u)); };
    if (numeral.size() == 3) {
        constexpr double turn = 0.5;
        return x < turn ? glide(level(0), level(1), x / turn) : glide(level(1), level(2), (x - turn) / (1 - turn));
    }
    return glide(level(0), level(numeral.size() > 1 ? 1 : 0), x);
}

inline double hzOfT(double t, const ToneVoice& v)
{
    return v.lo_hz * std::pow(v.hi_hz / v.lo_hz, t / 5.0);
}

// Samples at fs: silence lead_s, the syllable (vowel /a/) for dur_s, silence
// up to total_s, white noise at snr_db (none when snr_db <= 0).
inline std::vector<float> toneSyllable(double fs, const std::string& numeral, const ToneVoice& v, double lead_s,
                                       double dur_s, double total_s, double snr_db, unsigned seed = 1)
{
    auto x = voice(fs, lead_s, dur_s, std::max(0.0, total_s - lead_s - dur_s),
                   [&](double t) { return hzOfT(chaoT(numeral, t / dur_s, v.shift_t), v); }, vowelA());
    if (snr_db > 0) addNoise(x, std::llround(lead_s * fs), std::llround((lead_s + dur_s) * fs), snr_db, seed);
    return x;
}

// Writes samples (full scale +-1) as a mono 16-bit WAV file.
inline Result<void> writeToneWav(const std::string& file, const std::vector<float>& x, double fs)
{
    const std::vector<std::int16_t> codes = toCodes(x);
    WavWriter w;
    if (auto r = w.Create(file, 1, 1000.0 / fs, (int64_t)codes.size()); !r) return r;
    if (auto r = w.Write(codes.data(), codes.size()); !r) return r;
    return w.Commit();
}

} // namespace lirra::sig::synth
