/*
 * Reads one channel of a WAV file whole into codes and offers them as a complete sample source,
 * with the sample period taken from the file's rate.
 */
#include "signal/views/FileSamples.h"

#include "signal/core/WFileIn.h"

namespace lirra::sig {

SampleSource FileSamples::Source() const
{
    SampleSource s;
    s.codes = codes.data();
    s.nsamp = int(codes.size());
    s.complete = true;
    // The sample period comes from the rate: at 16000 Hz, 1000 / 16000 gives 0.0625 ms per sample.
    s.sample_ms = 1000.0 / rate;
    s.range = 20.0;
    s.res = 15;
    return s;
}

Result<FileSamples> ReadFileSamples(const std::string& fname, int ch)
{
    FileSamples w;
    auto fmt = ReadWavChannel(fname, ch, w.codes);
    if (!fmt) return Error{fmt.error()};
    w.rate = int(fmt->rate);
    return w;
}

} // namespace lirra::sig
