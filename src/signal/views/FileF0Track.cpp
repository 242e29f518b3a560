#include "signal/views/FileF0Track.h"

#include "signal/analysis/F0Lanes.h"
#include "signal/analysis/F0WholeTrack.h"

namespace lirra::sig {

namespace {
constexpr int kBlock = 1 << 16;   // samples read at a time when streaming
}

Result<FileF0Track> ComputeFileF0Track(const std::string& fname, int ch, long long whole_limit)
{
    WavReader reader;
    auto format = reader.Open(fname, ch);
    if (!format)
        return Error{format.error()};
    FileF0Track out;
    out.format = *format;
    const long long total = format->frames;

    SampleSource src;
    src.sample_ms = format->sample_ms;
    src.range = 20.0;
    src.res = 15;
    if (total <= whole_limit) {
        std::vector<std::int16_t> codes(static_cast<size_t>(total));
        const int got = reader.ReadFrames(codes.data(), int(total));
        src.codes = codes.data();
        src.nsamp = got;
        src.complete = true;
        out.track = ComputeF0Track(src, out.track_ms);
        return out;
    }

    // One lane, fed a block at a time: the filter reads its input once, in
    // order, so a block is read through when the lane runs out of input, and
    // its storage takes the next block.
    TF0Lanes lane;
    lane.Init(src.sample_ms, src.range, int(total), 1);
    out.track_ms = lane.Track_ms();
    std::vector<std::int16_t> block(kBlock);
    src.codes = block.data();
    src.first = 0;
    src.nsamp = 0;
    src.complete = false;
    long long read = 0;
    while (!lane.Finished()) {
        if (lane.Advance(0))
            continue;
        if (src.complete)
            break;   // cannot happen: a complete source lets the lane finish
        const int n = reader.ReadFrames(block.data(), kBlock);
        src.first = read;
        read += n;
        src.nsamp = int(read);
        src.complete = n < kBlock || read >= total;
        lane.Publish(src);
    }
    out.track = lane.TakeTrack();
    return out;
}

} // namespace lirra::sig
