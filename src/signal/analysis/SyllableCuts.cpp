#include "signal/analysis/SyllableCuts.h"

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/F0WholeTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace lirra::sig {

namespace {

constexpr double kFrameMs = 5.0;
constexpr double kLevelWindowMs = 20.0;
constexpr double kDipReachMs = 250.0;   // how far a dip looks for the peaks beside it
// Voicing runs unbroken through a syllable of these dialects (codas are
// nasals, glides or a glottal stop), so a break in it is a strong cue.
constexpr float kUnvoicedBonus = 15.0f;  // dB added to an unvoiced frame's dip
constexpr float kSilentBonus = 6.0f;    // and again to a silent one
constexpr double kMinRunMs = 50.0;      // a stretch of speech shorter than this ...
constexpr int kMinRunVoiced = 4;        // ... with fewer voiced frames is a click
constexpr double kMinVoicelessMs = 20.0;
constexpr double kMinVoicedMs = 40.0;   // voicing every syllable holds (its vowel)

struct Run {
    int from, to;  // frames, to exclusive
};

// Runs of frames where pred holds, inside [lo, hi).
template <class Pred>
std::vector<Run> runs(int lo, int hi, Pred pred)
{
    std::vector<Run> out;
    for (int i = lo; i < hi;) {
        if (!pred(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < hi && pred(j)) ++j;
        out.push_back({i, j});
        i = j;
    }
    return out;
}

float percentile(std::vector<float> v, double p)
{
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

} // namespace

SpeechProfile MeasureSpeech(const SampleSource& src, int threads)
{
    double track_ms = 0;
    const std::vector<std::int16_t> track = ComputeF0Track(src, track_ms, threads);
    return MeasureSpeech(src, track, track_ms);
}

SpeechProfile MeasureSpeech(const SampleSource& src, const std::vector<std::int16_t>& track, double track_ms)
{
    SpeechProfile p;
    p.frame_ms = kFrameMs;
    const int n = src.nsamp;
    if (n <= 0 || src.sample_ms <= 0) return p;

    std::vector<float> x(static_cast<size_t>(n));
    src.read(0, n, x.data());
    std::vector<double> sq(size_t(n) + 1, 0.0);
    for (int i = 0; i < n; ++i) sq[size_t(i) + 1] = sq[size_t(i)] + double(x[size_t(i)]) * x[size_t(i)];

    const double hop = kFrameMs / src.sample_ms;
    const int half = std::max(1, int(std::lround(kLevelWindowMs / 2 / src.sample_ms)));
    const int frames = int(double(n) / hop);
    p.level_db.resize(size_t(frames));
    p.voiced.assign(size_t(frames), 0);
    for (int f = 0; f < frames; ++f) {
        const long long c = std::llround((f + 0.5) * hop);
        const long long a = std::clamp<long long>(c - half, 0, n), b = std::clamp<long long>(c + half, 0, n);
        const double e = b > a ? (sq[size_t(b)] - sq[size_t(a)]) / double(b - a) : 0.0;
        p.level_db[size_t(f)] = float(10.0 * std::log10(e + 1e-12));
    }

    if (track_ms > 0) {
        for (int f = 0; f < frames; ++f) {
            const long long t = std::llround((f + 0.5) * kFrameMs / track_ms);
            if (t >= 0 && t < (long long)track.size() && track[size_t(t)] != F0Track::kUnvoiced)
                p.voiced[size_t(f)] = 1;
        }
    }
    return p;
}

Result<std::vector<SyllableSpan>> CutSyllables(const SpeechProfile& p, int count)
{
    const int frames = int(p.level_db.size());
    const double fm = p.frame_ms;
    if (count < 1) return fail("音节数必须大于 0");
    if (frames < 4) return fail("录音里找不到语音");

    const float floor = percentile(p.level_db, 0.10);
    const float peak = *std::max_element(p.level_db.begin(), p.level_db.end());
    if (peak - floor < 10.0f) return fail("录音里找不到语音");
    // Above the floor by a quarter of the range (at least 6 dB), and never
    // more than 45 dB below the peak: digital silence must not make every
    // breath speech.
    const float threshold = std::max(floor + std::max(6.0f, 0.25f * (peak - floor)), peak - 45.0f);
    auto loud = [&](int i) { return p.level_db[size_t(i)] >= threshold; };
    // A gap in voicing shorter than a voiceless consonant is the tracker
    // losing a period (at a join, a sudden change of level), not a boundary.
    std::vector<std::uint8_t> voicing = p.voiced;
    const int minGap = int(kMinVoicelessMs / fm);
    for (const Run& r : runs(0, frames, [&](int i) { return p.voiced[size_t(i)] == 0; }))
        if (r.from > 0 && r.to < frames && r.to - r.from < minGap)
            std::fill(voicing.begin() + r.from, voicing.begin() + r.to, std::uint8_t(1));
    auto voiced = [&](int i) { return voicing[size_t(i)] != 0; };

    // 1. The speech span.
    int span0 = -1, span1 = -1;
    for (const Run& r : runs(0, frames, loud)) {
        int v = 0;
        for (int i = r.from; i < r.to; ++i) v += voiced(i);
        if ((r.to - r.from) * fm < kMinRunMs && v < kMinRunVoiced) continue;
        if (span0 < 0) span0 = r.from;
        span1 = r.to;
    }
    if (span0 < 0) return fail("录音里找不到语音");
    const int minLen = int(std::ceil(kMinSyllableMs / fm));
    if (span1 - span0 < count * minLen)
        return fail("录音里的语音太短，分不出 " + std::to_string(count) + " 个音节");

    std::vector<SyllableSpan> out(static_cast<size_t>(count));
    if (count > 1) {
        // 2. Boundary scores on the level smoothed over 25 ms.
        std::vector<float> s(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            double sum = 0;
            int k = 0;
            for (int j = std::max(0, i - 2); j <= std::min(frames - 1, i + 2); ++j, ++k) sum += p.level_db[size_t(j)];
            s[size_t(i)] = float(sum / k);
        }
        const int reach = int(kDipReachMs / fm);
        constexpr float kNo = -std::numeric_limits<float>::infinity();
        std::vector<float> score(size_t(frames), kNo);
        for (int i = span0 + 1; i < span1 - 1; ++i) {
            float l = s[size_t(i)], r = s[size_t(i)];
            for (int j = std::max(span0, i - reach); j < i; ++j) l = std::max(l, s[size_t(j)]);
            for (int j = i + 1; j < std::min(span1, i + reach + 1); ++j) r = std::max(r, s[size_t(j)]);
            float v = std::min(l, r) - s[size_t(i)];
            if (!loud(i)) v = std::max(v, peak - s[size_t(i)]) + kSilentBonus;
            if (!voiced(i)) v += kUnvoicedBonus;
            score[size_t(i)] = v;
        }
        // One candidate per unvoiced stretch: two boundaries in one pause
        // would leave an empty syllable between them.
        const std::vector<Run> unvoiced = runs(span0, span1, [&](int i) { return !voiced(i); });
        for (const Run& r : unvoiced) {
            int best = -1;
            for (int i = r.from; i < r.to; ++i)
                if (score[size_t(i)] > kNo && (best < 0 || score[size_t(i)] > score[size_t(best)])) best = i;
            for (int i = r.from; i < r.to; ++i)
                if (i != best) score[size_t(i)] = kNo;
        }

        // 3. count-1 boundaries with the highest total score. A candidate in
        // an unvoiced stretch occupies the whole stretch; every syllable
        // (between candidates, or a candidate and the span's end) must last
        // minLen and hold kMinVoicedMs of voicing, so that a low frame just
        // after a voiceless initial cannot cut its vowel off.
        struct Cand {
            int frame, lo, hi;   // hi exclusive
            float score;
        };
        // A voiced dip is placed where the level climbs out of it (the end of
        // a nasal coda, not its middle); the constraints below hold for the
        // placed boundary, and of dips placed alike only the best stays.
        auto placeVoiced = [&](int c) {
            int m = c;
            for (int i = std::max(span0, c - 3); i <= std::min(span1 - 1, c + 3); ++i)
                if (voiced(i) && s[size_t(i)] < s[size_t(m)]) m = i;
            int e = m;
            while (e + 1 < span1 && voiced(e + 1) && s[size_t(e + 1)] <= s[size_t(m)] + 3.0f) ++e;
            return e;
        };
        std::vector<Cand> cands;
        for (int i = span0; i < span1; ++i) {
            if (score[size_t(i)] == kNo) continue;
            Cand c{i, i, i + 1, score[size_t(i)]};
            if (!voiced(i)) {
                for (const Run& r : unvoiced)
                    if (i >= r.from && i < r.to) c.lo = r.from, c.hi = r.to;
            } else {
                c.frame = placeVoiced(i);
                c.lo = c.frame;
                c.hi = c.frame + 1;
            }
            if (!cands.empty() && cands.back().lo == c.lo) {
                if (c.score > cands.back().score) cands.back() = c;
                continue;
            }
            cands.push_back(c);
        }
        std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.lo < b.lo; });
        std::vector<int> voicedBefore(size_t(frames) + 1, 0);
        for (int i = 0; i < frames; ++i) voicedBefore[size_t(i) + 1] = voicedBefore[size_t(i)] + voiced(i);
        const int minVoiced = int(std::ceil(kMinVoicedMs / fm));
        auto fits = [&](int from, int to) {   // a syllable over frames [from, to)
            return to - from >= minLen && voicedBefore[size_t(to)] - voicedBefore[size_t(from)] >= minVoiced;
        };
        const int k = count - 1, nc = int(cands.size());
        std::vector<std::vector<float>> best(size_t(k), std::vector<float>(size_t(nc), kNo));
        std::vector<std::vector<int>> from(size_t(k), std::vector<int>(size_t(nc), -1));
        for (int c = 0; c < nc; ++c)
            if (fits(span0, cands[size_t(c)].lo)) best[0][size_t(c)] = cands[size_t(c)].score;
        for (int b = 1; b < k; ++b) {
            float runMax = kNo;
            int runArg = -1, j = 0;
            for (int c = 0; c < nc; ++c) {
                // Candidates ordered by frame have ordered stretches, so those
                // far enough before c form a growing prefix.
                for (; j < c && fits(cands[size_t(j)].hi, cands[size_t(c)].lo); ++j)
                    if (best[size_t(b - 1)][size_t(j)] > runMax) {
                        runMax = best[size_t(b - 1)][size_t(j)];
                        runArg = j;
                    }
                if (runMax > kNo) {
                    best[size_t(b)][size_t(c)] = runMax + cands[size_t(c)].score;
                    from[size_t(b)][size_t(c)] = runArg;
                }
            }
        }
        int last = -1;
        for (int c = 0; c < nc; ++c)
            if (best[size_t(k - 1)][size_t(c)] > kNo && fits(cands[size_t(c)].hi, span1)
                && (last < 0 || best[size_t(k - 1)][size_t(c)] > best[size_t(k - 1)][size_t(last)]))
                last = c;
        if (last < 0) return fail("录音里的语音太短，分不出 " + std::to_string(count) + " 个音节");
        std::vector<int> cut(static_cast<size_t>(k));
        for (int b = k - 1, c = last; b >= 0; --b) {
            cut[size_t(b)] = cands[size_t(c)].frame;
            c = from[size_t(b)][size_t(c)];
        }

        // 4. Placing each boundary.
        for (int b = 0; b < k; ++b) {
            const int c = cut[size_t(b)];
            double endMs = (c + 0.5) * fm, startMs = endMs;
            if (!voiced(c)) {
                const auto it = std::find_if(unvoiced.begin(), unvoiced.end(),
                                             [&](const Run& r) { return c >= r.from && c < r.to; });
                const Run r = *it;
                int q0 = -1, q1 = -1;
                for (int i = r.from; i < r.to; ++i)
                    if (!loud(i)) {
                        if (q0 < 0) q0 = i;
                        q1 = i + 1;
                    }
                if (q0 >= 0) {
                    endMs = q0 * fm;
                    startMs = q1 * fm;
                } else {
                    endMs = startMs = r.from * fm;
                }
            } else {
                endMs = startMs = (c + 0.5) * fm;   // placed when chosen
            }
            out[size_t(b)].end_ms = endMs;
            out[size_t(b) + 1].start_ms = startMs;
        }
    }
    out.front().start_ms = span0 * fm;
    out.back().end_ms = span1 * fm;

    // 5. The voiced stretch of each syllable.
    for (SyllableSpan& sp : out) {
        const int a = std::max(0, int(std::floor(sp.start_ms / fm))), b = std::min(frames, int(std::ceil(sp.end_ms / fm)));
        int v0 = -1, v1 = -1;
        for (int i = a; i < b; ++i)
            if (voiced(i)) {
                if (v0 < 0) v0 = i;
                v1 = i + 1;
            }
        if (v0 >= 0) {
            sp.voiced_start_ms = std::max(sp.start_ms, v0 * fm);
            sp.voiced_end_ms = std::min(sp.end_ms, v1 * fm);
        }
    }
    return out;
}

} // namespace lirra::sig
