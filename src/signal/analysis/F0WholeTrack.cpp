#include "signal/analysis/F0WholeTrack.h"

#include "signal/analysis/F0Lanes.h"

#include <algorithm>
#include <thread>

namespace lirra::sig {

std::vector<std::int16_t> ComputeF0Track(const SampleSource& src, double& track_ms, int threads)
{
    // One slice of work between joins: the lanes meet as soon as both are there.
    constexpr int kSlice = 1 << 17;
    const int n = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    TF0Lanes lanes;
    lanes.Init(src.sample_ms, src.range, std::max(src.nsamp, 0), n == 1 ? 1 : 2 * n);
    track_ms = lanes.Track_ms();
    SampleSource whole = src;
    whole.complete = true;
    lanes.Publish(whole);
    if (lanes.Valid() && lanes.Lanes() > 1) lanes.StartWorkers(std::min(n, lanes.Lanes()) - 1, kSlice);
    while (!lanes.Finished())
        if (!lanes.Advance(kSlice)) lanes.WaitForProgress(5);
    return lanes.TakeTrack();
}

} // namespace lirra::sig
