#pragma once
// ComputeF0Track: the F0 track of a whole, complete recording in one call, as
// the F0 plot computes it: the 40 ms high-pass pre-filter (THPF), then the
// tracker (TF0ACF), the recording cut into lanes on several threads
// (TF0Lanes). The track is in the F0 format of F0ACF.h.
//
// Usage:
//   double track_ms = 0;
//   std::vector<std::int16_t> track = ComputeF0Track(src, track_ms);
//   // track[i] is the code at i * track_ms; F0Track::toHz(code) in hertz.

#include "signal/analysis/SampleSource.h"

#include <cstdint>
#include <vector>

namespace lirra::sig {

// The whole track of a complete source. track_ms receives the track's period.
// Long sources are analysed in lanes on up to `threads` threads (0 = one per
// hardware thread; see TF0Lanes); the track is the same whatever the number
// of threads.
std::vector<std::int16_t> ComputeF0Track(const SampleSource& src, double& track_ms, int threads = 0);

} // namespace lirra::sig
