#pragma once
// Generated words of known syllable boundaries, for the tests and benchmarks
// of CutSyllables: each syllable is an optional voiceless fricative initial
// (shaped noise), a vowel with 20 ms rises and falls, an optional nasal coda
// (weak, low formants, voiced straight into what follows) and an optional
// pause. Header-only, deterministic, std only.

#include "signal/analysis/Synth.h"
#include "signal/analysis/SyllableCuts.h"

#include <random>
#include <vector>

namespace lirra::sig::synth {

struct SynthSyllable {
    double fricative_ms = 0;   // voiceless initial
    double vowel_ms = 220;
    double nasal_ms = 0;       // voiced coda
    double pause_ms = 0;       // silence after the syllable
    double f0 = 150;           // start of a gently falling contour
};

struct SynthWord {
    std::vector<float> samples;         // full scale +-1
    std::vector<SyllableSpan> truth;    // syllable and voiced spans in ms
};

inline SynthWord word(double fs, const std::vector<SynthSyllable>& syllables, double lead_ms = 150,
                      double tail_ms = 150, double snr_db = 0, unsigned seed = 7)
{
    SynthWord w;
    auto ms = [&](size_t n) { return double(n) * 1000.0 / fs; };
    auto samples = [&](double m) { return size_t(std::llround(m * fs / 1000.0)); };
    std::mt19937 gen(seed);
    std::normal_distribution<float> nd(0.0f, 1.0f);
    w.samples.assign(samples(lead_ms), 0.0f);
    long long voicedFrom = -1, voicedTo = 0;
    for (const SynthSyllable& s : syllables) {
        SyllableSpan t;
        t.start_ms = ms(w.samples.size());
        if (s.fricative_ms > 0) {
            // First difference of white noise: a hiss without voicing, about 10 dB under the vowel.
            float prev = 0;
            const size_t n = samples(s.fricative_ms);
            for (size_t i = 0; i < n; ++i) {
                const float v = 0.035f * nd(gen);
                const double ramp = std::min({1.0, double(i) / samples(10), double(n - i) / samples(10)});
                w.samples.push_back(float((v - prev) * ramp));
                prev = v;
            }
        }
        t.voiced_start_ms = ms(w.samples.size());
        if (voicedFrom < 0) voicedFrom = (long long)w.samples.size();
        const double dur = s.vowel_ms / 1000.0, f0 = s.f0;
        std::vector<float> v = voice(fs, 0, dur, 0, [&](double x) { return f0 - 30.0 * x / dur; }, vowelA());
        const size_t rise = samples(20);
        for (size_t i = 0; i < v.size(); ++i) {
            const double a = std::min({1.0, double(i) / rise, s.nasal_ms > 0 ? 1.0 : double(v.size() - i) / rise});
            w.samples.push_back(float(v[i] * a));
        }
        if (s.nasal_ms > 0) {
            const double d = s.nasal_ms / 1000.0, f1 = f0 - 30.0;
            std::vector<float> n = voice(fs, 0, d, 0, [&](double) { return f1; }, {{250, 60}, {2200, 250}});
            for (size_t i = 0; i < n.size(); ++i) w.samples.push_back(0.3f * n[i]);
        }
        t.voiced_end_ms = t.end_ms = ms(w.samples.size());
        voicedTo = (long long)w.samples.size();
        w.truth.push_back(t);
        w.samples.resize(w.samples.size() + samples(s.pause_ms), 0.0f);
    }
    w.samples.resize(w.samples.size() + samples(tail_ms), 0.0f);
    if (snr_db > 0) addNoise(w.samples, voicedFrom, voicedTo, snr_db, seed);
    return w;
}

} // namespace lirra::sig::synth
