#pragma once
// Generated recordings for the recording check's tests, benchmark and
// screenshots: a tone burst standing for a spoken word, background noise, a
// DC offset, written as 16-bit mono WAV files by the program's own writer.

#include "signal/core/WFileOut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace lirra::testing {

struct GeneratedTake {
    double seconds = 2.0;
    int rate = 44100;
    double wordFrom = 0.5, wordTo = 1.3;   // the burst's extent in seconds (no burst when wordTo <= wordFrom)
    double wordPeakDbfs = -6.0;            // peak of the burst; above 0 it is cut at full scale
    double noiseDbfs = -75.0;              // RMS of the white noise; below -150 none
    double dc = 0.0;                       // offset as a fraction of full scale
    unsigned seed = 1;

    static GeneratedTake silent() { return {.wordTo = 0.0, .noiseDbfs = -200.0}; }

    // 16-bit samples.
    std::vector<int> samples() const
    {
        const auto n = static_cast<size_t>(seconds * rate);
        std::vector<int> out(n);
        std::mt19937 rng(seed);
        const double sigma = 32768.0 * std::pow(10.0, noiseDbfs / 20.0);
        std::uniform_real_distribution<double> noise(-std::sqrt(3.0) * sigma, std::sqrt(3.0) * sigma);
        const double amp = 32768.0 * std::pow(10.0, wordPeakDbfs / 20.0);
        constexpr double kRampS = 0.01;
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            double v = dc * 32768.0;
            if (t >= wordFrom && t < wordTo) {
                // Raised-cosine onset and offset, as a word starts and ends.
                const double edge = std::min({1.0, (t - wordFrom) / kRampS, (wordTo - t) / kRampS});
                const double ramp = 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
                v += amp * ramp * std::sin(2.0 * std::numbers::pi * 220.0 * t);
            }
            if (noiseDbfs > -150.0)
                v += noise(rng);
            out[i] = static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
        return out;
    }

    // Writes the take; the folder is made when missing.
    bool write(const QString& path) const { return writeSamples(path, samples(), rate); }

    static bool writeSamples(const QString& path, const std::vector<int>& s, int rate)
    {
        QDir().mkpath(QFileInfo(path).path());
        // The writer takes the wave images' 15-bit codes and doubles them.
        std::vector<int16_t> codes(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            codes[i] = static_cast<int16_t>(s[i] >> 1);
        sig::WavWriter w;
        return w.Create(QFile::encodeName(path).toStdString(), 1, 1000.0 / rate, static_cast<int64_t>(codes.size()))
            && w.Write(codes.data(), codes.size()) && w.Commit();
    }
};

} // namespace lirra::testing
