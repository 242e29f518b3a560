#include "signal/analysis/F0Voicing.h"

#include "signal/analysis/F0ACF.h"

#include <algorithm>
#include <cmath>

namespace lirra::sig {

namespace {
bool near(double a, double b, double ratio)
{
    return a > 0.0 && b > 0.0 && std::fabs(a / b - 1.0) <= ratio;
}
} // namespace

void TF0Voicing::Init(double ms)
{
    track_ms = ms > 0.0 ? ms : 1.0;
    look = std::llround(kLookaheadMs / track_ms);
    window = std::llround(kWindowMs / track_ms);
    bridge = std::llround(kBridgeMs / track_ms);
    reach = std::llround(kSupportMs / track_ms);
    recs.clear();
    base = done = h_lo = h_hi = 0;
    hist.assign(size_t(kBins), 0);
    h_count = 0;
    ndst = final_ = 0;
    last_voiced_pos = -1;
    last_voiced_f0 = 0.0;
}

int TF0Voicing::bin(float db)
{
    return std::clamp(int((double(db) + 200.0) * 2.0), 0, kBins - 1);
}

double TF0Voicing::percentile(double p) const
{
    const int want = std::max(1, int(std::ceil(p * h_count)));
    int cum = 0;
    for (int b = 0; b < kBins; ++b) {
        cum += hist[size_t(b)];
        if (cum >= want) return b / 2.0 - 200.0 + 0.25;
    }
    return 0.0;
}

void TF0Voicing::Add(long long pos, int ncor, const F0Frame& fr, long long next_pos)
{
    Rec r;
    r.pos = pos;
    r.next = next_pos;
    r.ncor = ncor;
    r.period = fr.period;
    r.f0 = fr.f0;
    r.db = fr.energy > 0.0 ? float(10.0 * std::log10(fr.energy)) : -200.0f;
    r.strength = float(fr.strength);
    r.cand_f0 = fr.period == 0 ? fr.cand_f0 : 0.0;
    r.up_f0 = fr.period > 0 ? fr.octave_up_f0 : 0.0;
    r.ncands = std::min(fr.ncands, 4);
    for (int c = 0; c < r.ncands; ++c) {
        r.cand_hz[c] = fr.cand_hz[c];
        r.cand_strength[c] = fr.cand_strength[c];
    }
    recs.push_back(r);
}

double TF0Voicing::support(size_t i, double hz) const
{
    const Rec& r = recs[i];
    double sum = 0.0;
    int n = 0;
    const auto add = [&](const Rec& q) {
        double best = q.period > 0 && near(q.f0, hz, kBridgeRatio) ? q.strength : 0.0;
        for (int c = 0; c < q.ncands; ++c)
            if (q.cand_strength[c] > best && near(q.cand_hz[c], hz, kBridgeRatio)) best = q.cand_strength[c];
        sum += best;
        ++n;
    };
    for (size_t j = i + 1; j-- > 0 && recs[j].pos >= r.pos - reach;) add(recs[j]);
    for (size_t j = i + 1; j < recs.size() && recs[j].pos <= r.pos + reach; ++j) add(recs[j]);
    return n > 0 ? sum / n : 0.0;
}

bool TF0Voicing::vote(size_t i, double& hz, double& s) const
{
    const Rec& r = recs[i];
    double sup[6], f[6];
    int n = 0;
    if (r.period > 0) f[n++] = r.f0;
    if (r.up_f0 > 0.0) f[n++] = r.up_f0;
    for (int c = 0; c < r.ncands; ++c) f[n++] = r.cand_hz[c];
    double best = 0.0;
    for (int k = 0; k < n; ++k) {
        sup[k] = support(i, f[k]);
        best = std::max(best, sup[k]);
    }
    if (!(best > 0.0)) return false;
    int pick = -1;
    for (int k = 0; k < n; ++k)
        if (sup[k] >= kOctaveRatio * best && (pick < 0 || f[k] > f[pick])) pick = k;
    hz = f[pick];
    s = sup[pick];
    return true;
}

void TF0Voicing::decide(size_t i, double& f0, int& period)
{
    const Rec& r = recs[i];
    f0 = r.f0;
    period = r.period;
    if (period == 0 && !(r.cand_f0 > 0.0)) return;
    const double F = percentile(0.1);
    const double V = percentile(0.9);
    const bool near_floor = V - F >= kFloorContrastDb && r.db < F + kNearFloorDb;
    if (period > 0) {
        // Noise at the floor that looked periodic.
        if (near_floor && support(i, f0) < kFloorSupport) {
            f0 = 0.0;
            period = 0;
            return;
        }
        // A subharmonic: the F0 the frames around support best (the highest
        // of comparable support) lies above this frame's.
        // A lone frame off the track: far from the nearest voiced frame
        // within the bridge (the one before, else the next), or with none
        // there, and found by none of the frames around.
        double ref = last_voiced_pos >= 0 && r.pos - last_voiced_pos <= bridge ? last_voiced_f0 : 0.0;
        for (size_t j = i + 1; ref == 0.0 && j < recs.size() && recs[j].pos <= r.pos + bridge; ++j)
            if (recs[j].period > 0) ref = recs[j].f0;
        if (!near(f0, ref, kJumpRatio) && support(i, f0) < kLoneSupport) {
            f0 = 0.0;
            period = 0;
            return;
        }
        // (Only a peak above this frame's F0 can change it.)
        bool higher = r.up_f0 > f0 * (1.0 + kBridgeRatio);
        for (int c = 0; c < r.ncands && !higher; ++c) higher = r.cand_hz[c] > f0 * (1.0 + kBridgeRatio);
        double hz = 0.0, sp = 0.0;
        if (higher && vote(i, hz, sp) && sp >= kVoiceSupport && hz > f0 * (1.0 + kBridgeRatio)) {
            f0 = near(hz, r.up_f0, kBridgeRatio) ? r.up_f0 : hz;
            return;
        }
        if (r.up_f0 > 0.0) {
            // Most of the voiced frames around (as the tracker found them)
            // stand an octave up: this frame took a subharmonic.
            int up = 0, same = 0;
            for (size_t j = i; j-- > 0 && recs[j].pos >= r.pos - bridge;)
                if (recs[j].period > 0) (near(recs[j].f0, r.up_f0, kBridgeRatio) ? up : same) += 1;
            for (size_t j = i + 1; j < recs.size() && recs[j].pos <= r.pos + bridge; ++j)
                if (recs[j].period > 0) (near(recs[j].f0, r.up_f0, kBridgeRatio) ? up : same) += 1;
            if (up > same) f0 = r.up_f0;
        }
        return;
    }
    // An unvoiced frame whose own peak continues the last voiced frame ...
    if (near_floor || last_voiced_pos < 0 || r.pos - last_voiced_pos > bridge || !near(r.cand_f0, last_voiced_f0, kBridgeRatio))
        return;
    // ... and the next voiced one, or is what the frames around support best.
    bool voice = false;
    for (size_t j = i + 1; j < recs.size() && recs[j].pos <= r.pos + bridge; ++j)
        if (recs[j].period > 0) {
            voice = near(r.cand_f0, recs[j].f0, kBridgeRatio) || near(r.cand_f0, recs[j].up_f0, kBridgeRatio);
            break;
        }
    double hz = 0.0, sp = 0.0;
    if (!voice) voice = vote(i, hz, sp) && sp >= kVoiceSupport && near(hz, r.cand_f0, kBridgeRatio);
    if (voice) {
        f0 = r.cand_f0;
        period = std::max(1, int(std::lround(1000.0 / (f0 * track_ms))));
    }
}

long long TF0Voicing::Emit(std::int16_t* dst, long long mdst, bool complete)
{
    const long long end = base + (long long)recs.size();
    while (done < end) {
        const size_t i = size_t(done - base);
        const Rec& r = recs[i];
        if (!complete && recs.back().pos <= r.pos + look) break;
        // The level statistics over the frames from kWindowMs before to kLookaheadMs after this one.
        for (; h_hi < end && recs[size_t(h_hi - base)].pos <= r.pos + look; ++h_hi) {
            ++hist[size_t(bin(recs[size_t(h_hi - base)].db))];
            ++h_count;
        }
        for (; h_lo < h_hi && recs[size_t(h_lo - base)].pos < r.pos - window; ++h_lo) {
            --hist[size_t(bin(recs[size_t(h_lo - base)].db))];
            --h_count;
        }
        F0Frame fr;
        double f0 = 0.0;
        decide(i, f0, fr.period);
        fr.f0 = f0;
        if (fr.period > 0) {
            last_voiced_pos = r.pos;
            last_voiced_f0 = f0;
        }
        ndst = TF0ACF::WriteFrame(dst, mdst, ndst, r.pos, r.ncor, fr, r.next);
        final_ = std::min(r.next, ndst);
        ++done;
    }
    // Frames out of the histogram and decided are read no more.
    const long long drop = std::min(h_lo, done) - base;
    if (drop > 4096) {
        recs.erase(recs.begin(), recs.begin() + drop);
        base += drop;
    }
    return final_;
}

} // namespace lirra::sig
