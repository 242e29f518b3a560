/*
 * Turns an F0 track into syllable contours and those contours into tone values. MeasureContour
 * trims a voiced stretch and works in log F0: it rejects a stretch whose unvoiced run is too long,
 * bridges the shorter gaps, smooths with a median of three and samples kContourPoints points,
 * returning them in Hz. RobustRange and TValue map Hz onto the 0..5 T-scale, and ChaoLevel and
 * ChaoNumeral turn T-values into Chao digits. AnalyseTones compares each token with its category's
 * pointwise median contour, lists the likely slips, then averages the remaining tokens per
 * category.
 */
#include "signal/analysis/ToneContour.h"

#include "signal/analysis/F0ACF.h"

#include <algorithm>
#include <cmath>

namespace lirra::sig {

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double pos = p * double(v.size() - 1);
    const size_t k = size_t(pos);
    const double f = pos - double(k);
    // At p = 1 the position is the last index, which has no upper neighbour.
    return k + 1 < v.size() ? v[k] * (1 - f) + v[k + 1] * f : v[k];
}

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

// Units are those of the contours: T-units when called from AnalyseTones.
double rmsDistance(const ContourPoints& a, const ContourPoints& b)
{
    double s = 0;
    for (int k = 0; k < kContourPoints; ++k) s += (a[size_t(k)] - b[size_t(k)]) * (a[size_t(k)] - b[size_t(k)]);
    return std::sqrt(s / kContourPoints);
}

std::string levelDigit(double t)
{
    return std::to_string(ChaoLevel(t));
}

} // namespace

std::vector<double> TrackHz(const std::vector<std::int16_t>& track)
{
    // Unvoiced codes stay 0, and converted values below 0 are clamped to 0, so MeasureContour
    // treats both as unvoiced.
    std::vector<double> hz(track.size(), 0.0);
    for (size_t i = 0; i < track.size(); ++i)
        if (track[i] != F0Track::kUnvoiced) hz[i] = std::max(0.0, F0Track::toHz(track[i]));
    return hz;
}

Result<ToneContour> MeasureContour(const std::vector<double>& hz, double step_ms, double from_ms, double to_ms)
{
    const double dur = to_ms - from_ms;
    // The negated tests also reject a NaN step or duration.
    if (!(step_ms > 0) || !(dur >= kMinStretchMs))
        return fail("浊音段太短（" + std::to_string(std::lround(std::max(0.0, dur))) + " ms）");
    // For example, from 100 to 300 ms gives dur = 200, a = 110 and b = 290; with step 10 that is
    // i0 = 11 and i1 = 29.
    const double a = from_ms + kContourTrim * dur, b = to_ms - kContourTrim * dur;
    const long long n = (long long)hz.size();
    const long long i0 = std::max(0LL, (long long)std::ceil(a / step_ms));
    const long long i1 = std::min(n - 1, (long long)std::floor(b / step_ms));
    // At least three frames are needed. This also fails when the stretch lies past the end of the
    // track and i1 falls below i0.
    if (i1 - i0 < 2) return fail("浊音段超出录音");

    // Log F0 over the frames, NaN where unvoiced.
    std::vector<double> lf(size_t(i1 - i0 + 1));
    for (long long i = i0; i <= i1; ++i) {
        const double f = hz[size_t(i)];
        lf[size_t(i - i0)] = f > 0 ? std::log(f) : std::nan("");
    }
    const long long m = (long long)lf.size();
    long long first = -1, last = -1;
    for (long long i = 0; i < m; ++i)
        if (!std::isnan(lf[size_t(i)])) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return fail("浊音段里测不到基频");
    // The longest unvoiced run, the ends included.
    long long longest = std::max(first, m - 1 - last);
    for (long long i = first; i <= last;) {
        if (!std::isnan(lf[size_t(i)])) {
            ++i;
            continue;
        }
        long long j = i;
        while (j <= last && std::isnan(lf[size_t(j)])) ++j;
        longest = std::max(longest, j - i);
        i = j;
    }
    // For example, 6 unvoiced frames at 10 ms make 60 ms, which exceeds kMaxGapMs and fails.
    const double gapMs = double(longest) * step_ms;
    if (gapMs > kMaxGapMs)
        return fail("浊音段中断 " + std::to_string(std::lround(gapMs)) + " ms（长于 " +
                    std::to_string(int(kMaxGapMs)) + " ms）");

    // Bridge the gaps: the ends hold the nearest value, inner gaps a straight line.
    for (long long i = 0; i < first; ++i) lf[size_t(i)] = lf[size_t(first)];
    for (long long i = last + 1; i < m; ++i) lf[size_t(i)] = lf[size_t(last)];
    // Inside first..last, lf[i-1] is always voiced and the scan for j stops at a voiced frame no
    // later than last. A 2-frame gap gets y0 plus one third and then two thirds of (y1 - y0).
    for (long long i = first; i <= last; ++i) {
        if (!std::isnan(lf[size_t(i)])) continue;
        long long j = i;
        while (std::isnan(lf[size_t(j)])) ++j;
        const double y0 = lf[size_t(i - 1)], y1 = lf[size_t(j)];
        for (long long k = i; k < j; ++k) lf[size_t(k)] = y0 + (y1 - y0) * double(k - i + 1) / double(j - i + 1);
        i = j;
    }
    // A median of three takes out a single frame's octave slip.
    std::vector<double> sm = lf;
    // Reads only from lf, so each median uses unsmoothed neighbours. The two end frames keep their
    // bridged values.
    for (long long i = 1; i + 1 < m; ++i) {
        double v[3] = {lf[size_t(i - 1)], lf[size_t(i)], lf[size_t(i + 1)]};
        std::sort(v, v + 3);
        sm[size_t(i)] = v[1];
    }

    ToneContour c;
    c.duration_ms = dur;
    for (int k = 0; k < kContourPoints; ++k) {
        // t runs from a to b inclusive. pos is a frame offset from i0, clamped because ceil and
        // floor can leave a or b just outside the frames kept. Interpolating in log F0 makes the
        // midpoint of 100 and 400 Hz equal 200 Hz.
        const double t = a + (b - a) * double(k) / double(kContourPoints - 1);
        const double pos = std::clamp(t / step_ms - double(i0), 0.0, double(m - 1));
        const size_t lo = size_t(pos);
        const size_t hi = std::min(lo + 1, size_t(m - 1));
        const double f = pos - double(lo);
        c.hz[size_t(k)] = std::exp(sm[lo] * (1 - f) + sm[hi] * f);
    }
    return c;
}

SpeakerRange RobustRange(const std::vector<ContourPoints>& contours)
{
    std::vector<double> all;
    all.reserve(contours.size() * kContourPoints);
    for (const ContourPoints& c : contours)
        for (double f : c)
            if (f > 0) all.push_back(std::log(f));
    // An empty range makes TValue return its midpoint of 2.5.
    if (all.empty()) return {};
    return {std::exp(percentile(all, 0.05)), std::exp(percentile(all, 0.95))};
}

double TValue(double hz, const SpeakerRange& r)
{
    // An unusable F0 or range falls back to the middle of the scale.
    if (!(hz > 0) || !(r.lo_hz > 0) || !(r.hi_hz > r.lo_hz)) return 2.5;
    // For example, with lo = 100, hi = 400 and hz = 200: 5 * ln 2 / ln 4 = 2.5.
    const double t = 5.0 * (std::log(hz) - std::log(r.lo_hz)) / (std::log(r.hi_hz) - std::log(r.lo_hz));
    return std::clamp(t, 0.0, 5.0);
}

int ChaoLevel(double t)
{
    // floor+1 maps 0 <= T < 1 to level 1; T = 5 gives 6, which is clamped to 5.
    return std::clamp(int(std::floor(t)) + 1, 1, 5);
}

ChaoValue ChaoNumeral(const ContourPoints& t)
{
    // Only the inner points can be a turn. dip is how far the lowest inner point lies below the
    // lower end; peak is how far the highest lies above the higher end.
    const double s = t.front(), e = t.back();
    const auto inner0 = t.begin() + 1, inner1 = t.end() - 1;
    const double lo = *std::min_element(inner0, inner1), hi = *std::max_element(inner0, inner1);
    const double dip = std::min(s, e) - lo, peak = hi - std::max(s, e);
    ChaoValue v;
    if (std::max(dip, peak) >= kTurnDepth) {
        // Ties go to dipping.
        const bool dipping = dip >= peak;
        const double turn = dipping ? lo : hi;
        // The turn must reach a level of its own, or it is a plain rise or fall.
        if (ChaoLevel(turn) != ChaoLevel(s) && ChaoLevel(turn) != ChaoLevel(e)) {
            v.shape = dipping ? ToneShape::Dipping : ToneShape::Peaking;
            v.numeral = levelDigit(s) + levelDigit(turn) + levelDigit(e);
            return v;
        }
    }
    // For example, s = 2.2 and e = 2.6 give a mean near 2.4, written "33".
    if (std::fabs(e - s) < kLevelSpan) {
        double mean = 0;
        for (double x : t) mean += x;
        mean /= kContourPoints;
        v.shape = ToneShape::Level;
        v.numeral = levelDigit(mean) + levelDigit(mean);
        return v;
    }
    int ls = ChaoLevel(s), le = ChaoLevel(e);
    v.shape = e > s ? ToneShape::Rising : ToneShape::Falling;
    // A rise or fall of half a level and more is never written as level.
    if (ls == le) {
        if (v.shape == ToneShape::Rising) (le < 5 ? ++le : --ls);
        else (le > 1 ? --le : ++ls);
    }
    v.numeral = std::to_string(ls) + std::to_string(le);
    return v;
}

ToneAnalysis AnalyseTones(const std::vector<ToneToken>& tokens, int categoryCount)
{
    ToneAnalysis out;
    // A negative count gives no categories. Tokens whose category is out of range join no category
    // and are never listed.
    const size_t nc = size_t(std::max(0, categoryCount));
    out.categories.resize(nc);
    std::vector<std::vector<int>> members(nc);
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].category >= 0 && size_t(tokens[i].category) < nc) members[size_t(tokens[i].category)].push_back(int(i));

    // The pointwise median contour of each category: the centre distances are taken from.
    std::vector<ContourPoints> centre(nc);
    for (size_t c = 0; c < nc; ++c) {
        out.categories[c].tokens = int(members[c].size());
        if (members[c].empty()) continue;
        for (int k = 0; k < kContourPoints; ++k) {
            std::vector<double> col;
            for (int i : members[c]) col.push_back(tokens[size_t(i)].t[size_t(k)]);
            centre[c][size_t(k)] = median(col);
        }
    }

    std::vector<double> own(tokens.size(), 0.0), pooled;
    for (size_t c = 0; c < nc; ++c)
        for (int i : members[c]) {
            own[size_t(i)] = rmsDistance(tokens[size_t(i)].t, centre[c]);
            pooled.push_back(own[size_t(i)]);
        }
    std::vector<bool> listed(tokens.size(), false);
    if (!pooled.empty()) {
        const double med = median(pooled);
        std::vector<double> dev;
        for (double d : pooled) dev.push_back(std::fabs(d - med));
        // 1.4826 * MAD estimates a standard deviation. The threshold stays 0 when no token belongs
        // to a valid category.
        out.threshold = std::max(kMinOutlierDistance, med + 3.0 * 1.4826 * median(dev));
    }
    for (size_t i = 0; i < tokens.size() && !pooled.empty(); ++i) {
        const int c = tokens[i].category;
        if (c < 0 || size_t(c) >= nc || own[i] <= out.threshold) continue;
        int best = -1;
        // bestD starts at the token's own distance, so another category must be strictly closer
        // for the token to be listed.
        double bestD = own[i];
        for (size_t o = 0; o < nc; ++o) {
            if (int(o) == c || members[o].empty()) continue;
            const double d = rmsDistance(tokens[i].t, centre[o]);
            if (d < bestD) {
                bestD = d;
                best = int(o);
            }
        }
        if (best >= 0) {
            out.outliers.push_back({int(i), best, own[i], bestD});
            listed[i] = true;
        }
    }

    // Mean, spread, duration and numeral over the tokens not listed: a likely
    // slip must not bend the value it would be corrected away from.
    for (size_t c = 0; c < nc; ++c) {
        std::vector<int> used;
        for (int i : members[c])
            if (!listed[size_t(i)]) used.push_back(i);
        // If every token of a category was listed, all of its members are used, so the category
        // still gets values.
        if (used.empty()) used = members[c];
        if (used.empty()) continue;
        CategoryValue& v = out.categories[c];
        const double n = double(used.size());
        for (int k = 0; k < kContourPoints; ++k) {
            double sum = 0, sq = 0;
            for (int i : used) {
                const double x = tokens[size_t(i)].t[size_t(k)];
                sum += x;
                sq += x * x;
            }
            v.mean[size_t(k)] = sum / n;
            // Population variance as mean of squares minus squared mean; max(0, ...) absorbs a
            // small negative from rounding.
            v.spread[size_t(k)] = std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
        }
        double d = 0;
        for (int i : used) d += tokens[size_t(i)].duration_ms;
        v.duration_ms = d / n;
        v.chao = ChaoNumeral(v.mean);
    }
    return out;
}

} // namespace lirra::sig
