#pragma once
// Smooth cursor positions for playback and recording: a clock-based position
// corrected toward the device's coarse one.
//
// The position from the clock is (now - start) * frames per ns - est_ndelay.
// Each turn compares it with the device position: while the clock lags, the
// correction step grows more negative; while it leads, more positive; when
// the sign flips the step reverses at half its size. est_ndelay thus settles
// on the device's latency. Frames and nanoseconds throughout.

#include <cmath>
#include <cstdint>

namespace lirra::sig {

class PositionEstimator {
public:
    // est_ndelay starts at initial_delay frames; rate in frames per second.
    void Start(int64_t now_ns, double rate, int initial_delay)
    {
        tick_ref = now_ns;
        frames_per_ns = rate > 0.0 ? rate / 1e9 : 0.0;
        est_ndelay = initial_delay;
        est_step = 1;
    }

    bool Running() const { return frames_per_ns > 0.0; }

    // The clock position now, before adaptation.
    int64_t ClockPosition(int64_t now_ns) const
    {
        return static_cast<int64_t>(std::nearbyint((now_ns - tick_ref) * frames_per_ns)) - est_ndelay;
    }

    // Moves est_ndelay one step toward the device position and answers the clock position.
    int64_t Adapt(int64_t now_ns, int64_t device_position)
    {
        const int64_t diff = ClockPosition(now_ns);
        if (diff < device_position)
            est_step = est_step > 0 ? -((est_step + 1) / 2) : est_step - 1;
        else
            est_step = est_step < 0 ? (1 - est_step) / 2 : est_step + 1;
        est_ndelay += est_step;
        return diff;
    }

    int64_t tick_ref = 0;
    double frames_per_ns = 0.0;
    int64_t est_ndelay = 0;
    int64_t est_step = 1;
};

} // namespace lirra::sig
