#pragma once
// FileSamples: one channel of a WAV file read whole, as the analyses take it.
// The tools that analyse a file without a container (the command line's f0
// and spectrogram, the benchmarks) read it here and hand Source() to the
// tracker or the spectrogram engine.
//
// Units: 15-bit codes as the signal core reads them (physical value =
// code * 20 / 2^15); rate in hertz. Source() views the codes in place: it is
// valid while this object lives and is not changed.

#include "common/Result.h"
#include "signal/analysis/SampleSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lirra::sig {

struct FileSamples {
    std::vector<std::int16_t> codes;
    int rate = 0;

    // The complete source over the codes (range 20, 15 bits).
    SampleSource Source() const;
};

// Channel ch (1-based) of fname. Error: "Unable to open " + fname.
Result<FileSamples> ReadFileSamples(const std::string& fname, int ch = 1);

} // namespace lirra::sig
