#pragma once
// How loud a take is, measured right after recording so that a bad take is
// redone at once: its peak in dBFS and whether it reached full scale.
//
// Units: the 15-bit sample codes that wave images hold (a 16-bit sample s is
// the code s >> 1; a file sample is the code doubled). Full scale is 16384
// codes (0 dBFS). A code is clipped when it stands at full scale: 16383 or
// above, or -16384 or below, i.e. 16-bit file samples 32766/32767 and -32768,
// the values a converter driven past its range delivers.

#include "signal/core/WaveObj.h"

#include <QString>

#include <cstdint>
#include <span>

namespace lirra::recording {

inline constexpr int kFullScaleCode = 16384;

bool isClippedCode(int code);

struct TakeLevel {
    int64_t samples = 0;          // codes measured (all channels)
    int peakCode = 0;             // largest magnitude
    int64_t clippedSamples = 0;   // codes at full scale

    // No sound at all: no samples, or every one zero.
    bool silent() const { return peakCode == 0; }
    bool clipped() const { return clippedSamples > 0; }
    // 20 log10(peak / full scale); -infinity when silent.
    double peakDbfs() const;
};

// Adds `codes` to `level`.
void measureCodes(std::span<const int16_t> codes, TakeLevel& level);

// Every sample of every channel of a plot's container (a file's image is
// read to its end).
TakeLevel measureTake(sig::IMultiWaveObj* waves);

// The status-bar line: "录音电平：峰值 -6.0 dBFS，未削波" or "… 已削波（N 个采样点满幅），请重录",
// "录音无声（全为零），不会保存" for a silent take.
QString takeLevelText(const TakeLevel& level);

} // namespace lirra::recording
