#pragma once
// The F0 track of one channel of a WAV file in bounded memory, for the tools
// that analyse a file without a container (the command line's f0 and readout
// --f0). A file whose codes take at most whole_limit samples is read whole and
// analysed in lanes on several threads (ComputeF0Track); a longer one is
// streamed through one lane on the calling thread, a block of samples at a
// time, so that beyond the track itself only a few blocks are held (an hour at
// 44.1 kHz would otherwise hold 318 MB of codes). The track is the same either
// way: the lanes join into exactly the one pass.
//
// Units: the track is in the F0 format of F0ACF.h, one code per track_ms.

#include "common/Result.h"
#include "signal/core/WFileIn.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lirra::sig {

struct FileF0Track {
    WavFormat format;                 // of the file
    std::vector<std::int16_t> track;
    double track_ms = 0.0;
};

// 2^25 samples: 64 MB of codes, 12 minutes at 44.1 kHz.
inline constexpr long long kWholeFileSamples = 1LL << 25;

// Channel ch (1-based) of fname. Error: "Unable to open " + fname.
Result<FileF0Track> ComputeFileF0Track(const std::string& fname, int ch = 1,
                                       long long whole_limit = kWholeFileSamples);

} // namespace lirra::sig
