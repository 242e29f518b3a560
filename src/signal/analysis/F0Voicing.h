#pragma once
// TF0Voicing: the final stage of the F0 track. The tracker (TF0ACF) decides
// each frame on what the frame itself holds; this stage takes its frames in
// the order of the pass and writes the track, deciding each frame again with
// what lies around it. The support of a frequency at a frame is the mean,
// over the frames within kSupportMs, of each frame's strongest peak (rho*q)
// within kBridgeRatio of it (0 where none is).
//   - The recording's level: a frame the tracker voiced whose level lies
//     within kNearFloorDb of the noise floor (the 10th percentile of the
//     frames' levels from kWindowMs before to kLookaheadMs after it), where
//     the voice (the 90th percentile) stands kFloorContrastDb or more above
//     that floor, is noise that looked periodic unless the frames around
//     support its F0 (kFloorSupport).
//   - Lone frames: a voiced frame whose F0 lies more than kJumpRatio from
//     the nearest voiced frame within kBridgeMs (or that has none there)
//     and that the frames around hardly support (kLoneSupport) is unvoiced.
//   - Subharmonics: a voiced frame takes, among its own peaks, the highest
//     F0 whose support is at least kOctaveRatio of the best one's and
//     kVoiceSupport, or its peak an octave up when most of the voiced frames
//     within kBridgeMs stand there.
//   - Gaps: an unvoiced frame whose own peak fell short of the threshold
//     (but reached TF0ACF's candidate strength) is voiced at that peak when
//     it continues the last voiced frame (within kBridgeMs and kBridgeRatio)
//     and either the next voiced frame agrees or the frames around support it
//     best.
// A frame is decided once the pass has gone kLookaheadMs beyond it (or the
// source is complete), from the frames up to there only: the track is a
// function of the pass's frames alone, so lanes joined into the one pass
// give it to the bit, and a track still growing is final up to the last
// decided frame (a display shows the track up to there; the last second of a
// recording still being made appears once the recording has gone on by a
// second or has ended).
//
// Units: positions and lengths in analysis samples (track samples, period
// track_ms); levels in dB of the frame's mean square.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lirra::sig {

struct F0Frame;

class TF0Voicing {
public:
    static constexpr double kLookaheadMs = 1000.0;
    static constexpr double kWindowMs = 10000.0;
    static constexpr double kNearFloorDb = 3.0;
    static constexpr double kFloorContrastDb = 6.0;
    static constexpr double kFloorSupport = 0.5;
    static constexpr double kBridgeMs = 80.0;
    static constexpr double kBridgeRatio = 0.08;   // largest relative F0 step across a bridged frame
    static constexpr double kSupportMs = 40.0;
    static constexpr double kVoiceSupport = 0.35;
    static constexpr double kOctaveRatio = 0.7;
    static constexpr double kJumpRatio = 0.2;
    static constexpr double kLoneSupport = 0.2;

    void Init(double track_ms);
    // The next frame of the pass: it started at pos with correlation length
    // ncor; the next frame starts at next_pos.
    void Add(long long pos, int ncor, const F0Frame& fr, long long next_pos);
    // Decides what can be decided (everything when complete) and writes it
    // into dst[0..mdst) (dst may be null: the count alone). Answers the track
    // samples final.
    long long Emit(std::int16_t* dst, long long mdst, bool complete);
    long long Final() const { return final_; }
    long long Written() const { return ndst; }   // track samples written (the last frame's maybe not final)

private:
    struct Rec {
        long long pos = 0, next = 0;
        int ncor = 0;
        int period = 0;
        double f0 = 0.0, cand_f0 = 0.0, up_f0 = 0.0;
        float db = 0.0f, strength = 0.0f;
        int ncands = 0;
        float cand_hz[4] = {}, cand_strength[4] = {};
    };
    static constexpr int kBins = 440;        // 0.5 dB from -200 dB
    static int bin(float db);
    double percentile(double p) const;
    double support(std::size_t i, double hz) const;
    bool vote(std::size_t i, double& hz, double& s) const;
    void decide(std::size_t i, double& f0, int& period);

    double track_ms = 1.0;
    long long look = 0, window = 0, bridge = 0, reach = 0;   // in analysis samples
    std::vector<Rec> recs;       // from index base on
    long long base = 0;          // index of recs[0]
    long long done = 0;          // frames decided and written
    long long h_lo = 0, h_hi = 0;   // frames [h_lo, h_hi) are in the histogram
    std::vector<int> hist;
    int h_count = 0;
    long long ndst = 0, final_ = 0;
    // The last frame written voiced: its start and F0.
    long long last_voiced_pos = -1;
    double last_voiced_f0 = 0.0;
};

} // namespace lirra::sig
