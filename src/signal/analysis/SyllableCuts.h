#pragma once
// Where the syllables of a short recording lie in time, when their number is
// known (one entry's word: one to a few syllables).
//
// MeasureSpeech reduces the recording to a profile of 5 ms frames: the level
// of each frame (dB of the RMS over 20 ms) and whether the F0 tracker finds it
// voiced. CutSyllables then
//   1. takes the recording's own noise floor (a low percentile of the frame
//      levels) and marks as speech what rises clearly above it; the speech
//      span runs from the first to the last stretch of speech that is long or
//      voiced (a click is not a syllable);
//   2. scores every frame inside the span as a boundary candidate: how deep
//      its level dips below the peaks on either side, more when it is
//      unvoiced or silent;
//   3. chooses the count-1 boundaries with the highest total score, at least
//      kMinSyllableMs apart and from the span's ends (dynamic programming);
//   4. places each boundary: inside a pause the syllable before ends where the
//      pause starts and the next starts where it ends; inside an unvoiced
//      stretch (a voiceless initial) both meet where voicing stopped;
//   5. gives each syllable its voiced stretch (first to last voiced frame).
//
// Times are milliseconds from the first sample. Std only.

#include "common/Result.h"
#include "signal/analysis/SampleSource.h"

#include <cstdint>
#include <vector>

namespace lirra::sig {

struct SpeechProfile {
    double frame_ms = 5.0;          // frame i covers i*frame_ms .. (i+1)*frame_ms
    std::vector<float> level_db;    // RMS level over 20 ms centred on the frame
    std::vector<std::uint8_t> voiced;
};

struct SyllableSpan {
    double start_ms = 0, end_ms = 0;
    // The voiced stretch inside the syllable; both negative when none.
    double voiced_start_ms = -1, voiced_end_ms = -1;
};

inline constexpr double kMinSyllableMs = 60.0;

// `threads` for the F0 tracker (1 when the caller already runs several recordings at once).
SpeechProfile MeasureSpeech(const SampleSource& src, int threads = 1);
// The same over a track the caller has already computed (ComputeF0Track of src).
SpeechProfile MeasureSpeech(const SampleSource& src, const std::vector<std::int16_t>& track, double track_ms);

// The spans of `count` syllables, in order. Fails when the recording holds no
// speech or its speech is too short for that many syllables.
Result<std::vector<SyllableSpan>> CutSyllables(const SpeechProfile& profile, int count);

} // namespace lirra::sig
