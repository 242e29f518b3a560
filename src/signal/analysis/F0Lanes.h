#pragma once
// TF0Lanes: the F0 track of a whole recording computed in contiguous lanes on
// several threads and joined into exactly the track of one pass (the 40 ms
// high-pass pre-filter, then TF0ACF; ComputeF0Track in F0WholeTrack.h drives it).
//
// Lane j starts its filter at a restart point (THPF::RestartPoint, where the
// filter's output does not depend on what came before) and its tracker from a
// fresh state; the lane before runs a warm-up (kWarmUpSeconds) beyond that
// point. Every frame is recorded with the state it started from and what the
// level floor and polarity vote made of it. The two lanes meet at the first
// frame where both stand at the same position with the same correlation
// length, previous period and output written so far, and where the later
// lane's next frames come out the same when re-judged from the one pass's
// floor and vote; from there the join takes the later lane's frames, each
// re-judged as it is written. Where a frame would come out differently, a
// fixer lane recomputes from the one pass's exact state until it meets the
// lane again. Where two lanes never meet, the earlier one goes on over the
// later one's range. So the track never depends on where lanes start or how
// many threads run; only the time taken does.
//
// Source: the recording from sample 0 (a SampleSource, codes or values),
// published as it arrives (Publish). The engine keeps the pointers: the
// caller keeps the samples in place and unchanged while the engine lives.
//
// Threads: worker threads (StartWorkers) and any caller of Advance work on
// the lanes, one lane per thread at a time; after each slice the lanes are
// joined and the track written as far as it is final. Publish, Final and
// Track may be called from any thread; Track() holds final codes below
// Final(), which never decreases and is never written again.

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/HPF.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::sig {

class TF0Lanes {
public:
    // Lanes shorter than this (source seconds) are not worth their warm-up.
    static constexpr double kMinLaneSeconds = 8.0;
    // Warm-up of a lane before the lane ahead of it stops, seconds: long
    // enough for the tracker's frames to fall on the same epochs as the one
    // pass's (a few periods of voice). When they have not met by then, the
    // lane ahead simply goes on until they do.
    static constexpr double kWarmUpSeconds = 0.5;

    TF0Lanes() = default;
    ~TF0Lanes();
    TF0Lanes(const TF0Lanes&) = delete;
    TF0Lanes& operator=(const TF0Lanes&) = delete;

    // Plans the track of a recording of total_samples at sample period
    // source_ms (ms) and calibration range, in up to max_lanes lanes
    // (fewer when the lanes would be short; 0 = two per hardware thread).
    // min_lane_samples overrides kMinLaneSeconds (tests); warm_up_samples
    // likewise for kWarmUpSeconds.
    void Init(double source_ms, double range, int total_samples, int max_lanes = 0,
              long long min_lane_samples = -1, long long warm_up_samples = -1);

    // Allocates the track now (else the first join that writes it does, on
    // whichever thread runs it: a caller whose turns must stay short calls
    // this outside them).
    void PrepareTrack();

    bool Valid() const { return f0_proto.Valid(); }
    int Lanes() const { return nlanes; }
    int Capacity() const { return cap; }
    double Track_ms() const { return f0_proto.Get_sample_ms(); }

    // The source as far as it has arrived (samples from 0, the same storage
    // on every call); once complete, no more will come (the recording may
    // end before the total planned).
    void Publish(const SampleSource& src);

    // Runs n worker threads that advance lanes, budget filtered samples at a
    // time (0 = a lane to its end), until the track is finished or the engine
    // is destroyed.
    void StartWorkers(int n, int budget);

    // Advances one lane by at most budget filtered samples (0 = no limit)
    // on the calling thread; false when no lane can advance now.
    bool Advance(int budget);
    // Waits until the lanes make progress or timeout_ms passes.
    void WaitForProgress(int timeout_ms);

    // Track samples final (and written into Track(), which is empty until
    // the first of them is written).
    int Final() const { return final_out.load(std::memory_order_acquire); }
    bool Finished() const { return Final() >= cap; }
    const std::vector<std::int16_t>& Track() const { return track; }
    // The whole track, moved out (once Finished(); the engine keeps none).
    std::vector<std::int16_t> TakeTrack() { return std::move(track); }
    // Frames the lanes analysed, the wasted ones included, and how often the
    // fixer had to take over (for tests and benchmarks).
    long long FramesAnalysed() const;
    int Fixes() const;

private:
    struct Rec {
        F0State st;          // state the frame started from
        long long ndst;      // track samples written before the frame
        F0Frame fr;
    };
    struct Lane {
        long long hp_start = 0;   // first filter output (a restart point)
        long long pos_begin = 0;  // first frame (analysis samples)
        long long pos_end = 0;    // frames run while ds_pos < pos_end
        THPF hp{40.0};
        TF0ACF f0;
        std::vector<float> win;   // filter output from `first`
        long long first = 0;
        long long produced = 0;
        long long ndst = 0;
        std::vector<Rec> recs;
        long long trimmed = 0;     // records written and dropped from the front of recs
        std::vector<Rec> pending;  // frames of the running slice (the runner's own)
        bool busy = false, done = false, dropped = false;
        bool at_end = false;       // ran out of frames at the end of the recording
        int wait_avail = -1;       // out of source at this many published samples
        bool wait_complete = false;
        size_t scan = 0;           // next record to compare with the following lane
        bool dropped_window = false;  // the window holds nothing usable (the fixer before first use)
    };

    int pick() const;
    void runLane(Lane& ln, const SampleSource& ss, long long pos_end, int budget, std::vector<Rec>& out,
                 bool& finished, bool& at_end, bool& starved);
    void join();
    bool writeRec(const Rec& r);
    void ensureTrack();
    bool judgedAlike(const Rec& r, double& mndb, int& polarity) const;
    static constexpr size_t kMeetLookahead = 64;   // frames
    static constexpr int kFixerSlice = 8192;        // filtered samples
    bool startFixer(const Rec& r);
    int writeUpTo(size_t end);
    void workerLoop(int budget);

    TF0ACF f0_proto;            // set-up shared by the lanes
    double source_ms = 0.0, range = 0.0;
    int total = 0;              // source samples (the real end once complete)
    int cap = 0;
    int dsmp = 1;
    std::vector<Lane> lanes;
    int nlanes = 0;             // lanes in use (fewer when the recording ended early)

    SampleSource src;          // nsamp: published so far

    int t = 0;                  // lane whose frames are the one pass now
    int nx = 1;                 // the next lane to meet
    size_t written = 0;         // records of lane t written into the track
    TF0Voicing voicing;         // the final stage, fed the one pass's frames in order
    double w_mndb = -30.0;      // level floor of the one pass after the last written frame
    int w_polarity = 0;         // and its polarity vote
    bool fixer_on = false;      // the fixer lane (the last) is in use
    int fixes = 0;
    std::vector<std::int16_t> track;
    std::atomic<int> final_out{0};
    bool finished = false;

    mutable std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::vector<std::thread> workers;
};

} // namespace lirra::sig
