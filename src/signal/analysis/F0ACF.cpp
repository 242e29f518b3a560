#include "signal/analysis/F0ACF.h"

#include "signal/analysis/Clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lirra::sig {

std::int16_t F0Track::toCode(double hz)
{
    if (!(hz > 0.0)) return kUnvoiced;
    const double c = std::nearbyint(hz * 65536.0 / kRange) - 32768.0;
    return std::int16_t(std::clamp(c, -32768.0, 32767.0));
}

namespace {

// The inner products of the frame analysis. Each lag keeps its own sum in the
// order of the samples, so the vector and scalar builds give the same bits;
// blocks of 64 products are summed in single precision and carried in double.
#define LIRRA_HOT LIRRA_CLONES_AVX2
#define LIRRA_HOT512 LIRRA_CLONES_AVX512

LIRRA_HOT512 void correlate(const float* __restrict e, int L, int lo, int hi, double* __restrict num,
                         float* __restrict acc)
{
    for (int i0 = 0; i0 < L; i0 += 64) {
        const int i1 = std::min(L, i0 + 64);
        for (int k = lo; k <= hi; ++k) acc[k] = 0.0f;
        // Products are summed four samples at a time; two such groups per
        // pass over the lags (acc held in between) halve the traffic on acc.
        int i = i0;
        for (; i + 7 < i1; i += 8) {
            const float e0 = e[i], e1 = e[i + 1], e2 = e[i + 2], e3 = e[i + 3];
            const float e4 = e[i + 4], e5 = e[i + 5], e6 = e[i + 6], e7 = e[i + 7];
            const float* p0 = e + i;
            const float* p4 = e + i + 4;
            for (int k = lo; k <= hi; ++k) {
                float a = acc[k];
                a += (e0 * p0[k] + e1 * p0[k + 1]) + (e2 * p0[k + 2] + e3 * p0[k + 3]);
                a += (e4 * p4[k] + e5 * p4[k + 1]) + (e6 * p4[k + 2] + e7 * p4[k + 3]);
                acc[k] = a;
            }
        }
        for (; i + 3 < i1; i += 4) {
            const float e0 = e[i], e1 = e[i + 1], e2 = e[i + 2], e3 = e[i + 3];
            const float* p0 = e + i;
            for (int k = lo; k <= hi; ++k)
                acc[k] += (e0 * p0[k] + e1 * p0[k + 1]) + (e2 * p0[k + 2] + e3 * p0[k + 3]);
        }
        for (; i < i1; ++i) {
            const float ei = e[i];
            const float* ep = e + i;
            for (int k = lo; k <= hi; ++k) acc[k] += ei * ep[k];
        }
        if (i0 == 0)
            for (int k = lo; k <= hi; ++k) num[k] = acc[k];
        else
            for (int k = lo; k <= hi; ++k) num[k] += acc[k];
    }
    if (L <= 0)
        for (int k = lo; k <= hi; ++k) num[k] = 0.0;
}

// out[i] = z[i] + z[i+1] + ... + z[i+span-1], added in that order from 0 (a
// block of outputs at a time, held in registers over the span).
LIRRA_HOT512 void movingSum(const float* __restrict z, int n, int span, float* __restrict out)
{
    // 64 outputs: enough independent sums to hide the latency of the additions.
    constexpr int B = 64;
    int i = 0;
    for (; i + B <= n; i += B) {
        float s[B];
        for (int l = 0; l < B; ++l) s[l] = 0.0f;
        for (int j = 0; j < span; ++j)
            for (int l = 0; l < B; ++l) s[l] += z[i + j + l];
        for (int l = 0; l < B; ++l) out[i + l] = s[l];
    }
    for (; i < n; ++i) {
        float s = 0.0f;
        for (int j = 0; j < span; ++j) s += z[i + j];
        out[i] = s;
    }
}

// Largest magnitude of x[0..n) (finite samples: the maximum does not depend
// on the order it is taken in).
LIRRA_HOT float peakMagnitude(const float* __restrict x, int n)
{
    float m[8] = {};
    int i = 0;
    for (; i + 7 < n; i += 8)
        for (int l = 0; l < 8; ++l) m[l] = std::max(m[l], std::fabs(x[i + l]));
    for (; i < n; ++i) m[0] = std::max(m[0], std::fabs(x[i]));
    return std::max(std::max(std::max(m[0], m[1]), std::max(m[2], m[3])),
                    std::max(std::max(m[4], m[5]), std::max(m[6], m[7])));
}

// e[t] = sum_k a[k] x[t-k], t < n, added in the order of k (32 outputs at a
// time held in registers over the k).
LIRRA_HOT void residual(const float* __restrict x, int n, const float* __restrict a, int p, float* __restrict e)
{
    typedef float v8 __attribute__((vector_size(32)));
    int t0 = 0;
    for (; t0 + 32 <= n; t0 += 32) {
        const float* xt = x + t0;
        v8 x0, x1, x2, x3;
        std::memcpy(&x0, xt, sizeof x0);
        std::memcpy(&x1, xt + 8, sizeof x1);
        std::memcpy(&x2, xt + 16, sizeof x2);
        std::memcpy(&x3, xt + 24, sizeof x3);
        v8 s0 = a[0] * x0, s1 = a[0] * x1, s2 = a[0] * x2, s3 = a[0] * x3;
        for (int k = 1; k <= p; ++k) {
            const float ak = a[k];
            const float* xk = xt - k;
            std::memcpy(&x0, xk, sizeof x0);
            std::memcpy(&x1, xk + 8, sizeof x1);
            std::memcpy(&x2, xk + 16, sizeof x2);
            std::memcpy(&x3, xk + 24, sizeof x3);
            s0 += ak * x0;
            s1 += ak * x1;
            s2 += ak * x2;
            s3 += ak * x3;
        }
        std::memcpy(e + t0, &s0, sizeof s0);
        std::memcpy(e + t0 + 8, &s1, sizeof s1);
        std::memcpy(e + t0 + 16, &s2, sizeof s2);
        std::memcpy(e + t0 + 24, &s3, sizeof s3);
    }
    for (int t = t0; t < n; ++t) e[t] = a[0] * x[t];
    for (int k = 1; k <= p; ++k) {
        const float ak = a[k];
        const float* xk = x - k;
        for (int t = t0; t < n; ++t) e[t] += ak * xk[t];
    }
}

// Solves (A + delta I) a[1..p] = -phi(1..p, 0) by Cholesky, A being rows and
// columns 1..p of the covariance matrix phi (row stride p + 1, upper triangle
// read); false when the matrix is not positive definite. Every entry of the
// factor is (the matrix entry - the dot product of its row with the column's
// row so far) over the column's diagonal, each dot product kept in four
// partial sums (j mod 4, the last j < k mod 4 in the first) added as
// (s0 + s1) + (s2 + s3), and each substitution is one chain of subtractions
// in ascending j: those bits are the predictor's. The factor is built a column
// at a time, the dot products of all rows below the diagonal at once, so they
// are not one long chain of dependent additions. L[i][j] is at l[j * ld + i]
// (ld >= p, a multiple of 4; rows past p are scratch); dots needs ld + p
// values.
LIRRA_HOT bool solveCovariance(const double* __restrict phi, int p, double delta, double* __restrict l, int ld,
                               double* __restrict dots, double* __restrict inv, double* __restrict a)
{
    typedef double v4 __attribute__((vector_size(32)));
    const int w = p + 1;
    double* s = dots + ld;   // right-hand side of the forward substitution
    for (int k = 0; k < p; ++k) {
        const int full = k / 4 * 4;   // products before `full` go to s[j % 4]
        // Dot products of rows k..p-1 with row k, four rows at a time.
        for (int i0 = k; i0 < p; i0 += 4) {
            v4 s0 = {}, s1 = {}, s2 = {}, s3 = {};
            int j = 0;
            for (; j < full; j += 4) {
                v4 c0, c1, c2, c3;
                std::memcpy(&c0, l + j * ld + i0, sizeof c0);
                std::memcpy(&c1, l + (j + 1) * ld + i0, sizeof c1);
                std::memcpy(&c2, l + (j + 2) * ld + i0, sizeof c2);
                std::memcpy(&c3, l + (j + 3) * ld + i0, sizeof c3);
                s0 += c0 * l[j * ld + k];
                s1 += c1 * l[(j + 1) * ld + k];
                s2 += c2 * l[(j + 2) * ld + k];
                s3 += c3 * l[(j + 3) * ld + k];
            }
            for (; j < k; ++j) {
                v4 c;
                std::memcpy(&c, l + j * ld + i0, sizeof c);
                s0 += c * l[j * ld + k];
            }
            const v4 d = (s0 + s1) + (s2 + s3);
            std::memcpy(dots + i0, &d, sizeof d);
        }
        const double dk = phi[(k + 1) * w + k + 1] + delta - dots[k];
        if (!(dk > 0.0)) return false;
        l[k * ld + k] = std::sqrt(dk);
        inv[k] = 1.0 / l[k * ld + k];
        for (int i = k + 1; i < p; ++i) l[k * ld + i] = (phi[(k + 1) * w + i + 1] + 0.0 - dots[i]) * inv[k];
    }
    // L y = -phi(1..p, 0): y[j] is subtracted from every later row as soon as it is known.
    for (int i = 0; i < p; ++i) s[i] = -phi[i + 1];
    for (int j = 0; j < p; ++j) {
        const double y = s[j] * inv[j];
        a[j + 1] = y;
        for (int i = j + 1; i < p; ++i) s[i] -= l[j * ld + i] * y;
    }
    // L^T a = y.
    for (int i = p - 1; i >= 0; --i) {
        double t = a[i + 1];
        for (int j = i + 1; j < p; ++j) t -= l[i * ld + j] * a[j + 1];
        a[i + 1] = t * inv[i];
    }
    return true;
}

} // namespace

void TF0ACF::InitF0(double src_ms, double range)
{
    source_ms = src_ms;
    valid = false;
    // Decimate by 2 above 16 kHz: 16 kHz audio is analysed at its own rate.
    dsmp = (src_ms > 0.0 && src_ms < 1.0 / 16.0) ? 2 : 1;
    if (std::isfinite(src_ms) && src_ms > 0.0) {
        // Raise the decimation until the frame holds the longest lag plus a
        // correlation segment of 4 ms and the history fits its buffer; stop when
        // the shortest lag would fall below one sample (the rate is too low).
        for (; dsmp <= 64; ++dsmp) {
            const double T = src_ms * dsmp;
            n1 = int(std::nearbyint(500.0 / (fmax * T)));
            if (n1 < 1) break;
            n2 = int(std::nearbyint(1000.0 / (T * fmin)));
            ncoef = int(std::nearbyint(1.0 / T)) + 5;
            n_ds = std::min({int(std::nearbyint(window_ms / T)), 2000, kMaxHp / dsmp});
            min_ncor = std::max(1, int(std::nearbyint(4.0 / T)));
            const bool fits = n2 >= n1 + 3 && n_ds - n2 >= std::max(min_ncor, 3)
                              && ncoef * dsmp <= kMaxHist && n_ds <= kMaxDs;
            if (fits) {
                valid = true;
                break;
            }
        }
    }
    if (!valid) {
        dsmp = std::clamp(dsmp, 1, 64);
        n1 = n2 = ncoef = n_ds = 0;
        min_ncor = 1;
    }
    sample_ms = src_ms * dsmp;
    n_hp = n_ds * dsmp;
    ncor = n_ds - n2;
    bz = std::exp(-std::numbers::pi * sample_ms / 20.0);
    mndb = -30.0;
    minpk = std::pow(10.0, mndb / 20.0);
    scale = range != 0.0 ? 4.0 / range : 1.0;
    ds_pos = 0;
    ndst = 0;
    voicing.Init(sample_ms);
    polarity = 0;
    last_ppd = 0;
    const int h = ncoef + 1;
    x.assign(size_t(h + n_ds), 0.0f);
    y.assign(size_t(h + n_ds), 0.0f);
    e.assign(size_t(std::max(n_ds, 1)), 0.0f);
    // Moving sums of zspan samples: a low-pass with its first null at zc_lowpass_hz.
    zspan = zc_lowpass_hz > 0.0 && source_ms > 0.0
                ? std::max(1, int(std::nearbyint(1000.0 / (source_ms * zc_lowpass_hz)))) : 1;
    smooth.assign(size_t(std::max(4 * n_hp, 1)), 0.0f);
    sm_first = sm_end = 0;
    acc.assign(size_t(std::max(n2, ncoef) + 1), 0.0f);
    rev.assign(size_t(n2 + ncoef + 1), 0.0f);
    af.assign(size_t(ncoef + 1), 0.0f);
    rho.assign(size_t(n2 + 1), 0.0);
    q.assign(size_t(n2 + 1), 0.0);
    const int p = std::max(ncoef - 1, 0);
    phi.assign(size_t((p + 1) * (p + 1)), 0.0);
    const int ld = (p + 3) / 4 * 4;   // column stride of the factor (see solveCovariance)
    chol.assign(size_t(ld * p + ld + p + 4), 0.0);   // the factor, then its scratch
    acoef.assign(size_t(2 * p + 2), 0.0);   // coefficients, then the reciprocal diagonal
    initMains();
}

void TF0ACF::initMains()
{
    const int m = valid ? ncoef + 1 + n_ds : 0;
    const double hzs[2] = {50.0, 60.0};
    for (int f = 0; f < 2; ++f) {
        MainsFit& mf = mains_fit[f];
        mf.nb = 0;
        mf.basis.clear();
        if (m <= 0 || !(mains_share > 0.0 || mains_retry > 0.0)) continue;
        for (int k : {1, 3, 5}) {
            const double hz = hzs[f] * k;
            if (hz * sample_ms > 0.45 * 1000.0) break;
            const double w = 2.0 * std::numbers::pi * hz * sample_ms / 1000.0;
            for (int ph = 0; ph < 2; ++ph) {
                for (int i = 0; i < m; ++i) {
                    const double a = w * (i - m / 2);
                    mf.basis.push_back(float(ph == 0 ? std::cos(a) : std::sin(a)));
                }
                ++mf.nb;
            }
        }
        // Gram matrix and its inverse (Gauss-Jordan in double; well conditioned:
        // the span holds more than a period of 50 Hz).
        const int nb = mf.nb;
        double g[36], inv[36];
        for (int i = 0; i < nb; ++i)
            for (int j = 0; j < nb; ++j) {
                double sum = 0.0;
                for (int t = 0; t < m; ++t) sum += double(mf.basis[size_t(i * m + t)]) * mf.basis[size_t(j * m + t)];
                g[i * nb + j] = sum;
                inv[i * nb + j] = i == j ? 1.0 : 0.0;
            }
        bool ok = true;
        for (int c = 0; c < nb && ok; ++c) {
            int piv = c;
            for (int r = c + 1; r < nb; ++r)
                if (std::fabs(g[r * nb + c]) > std::fabs(g[piv * nb + c])) piv = r;
            if (!(std::fabs(g[piv * nb + c]) > 1e-9)) { ok = false; break; }
            for (int j = 0; j < nb; ++j) {
                std::swap(g[c * nb + j], g[piv * nb + j]);
                std::swap(inv[c * nb + j], inv[piv * nb + j]);
            }
            const double d = 1.0 / g[c * nb + c];
            for (int j = 0; j < nb; ++j) { g[c * nb + j] *= d; inv[c * nb + j] *= d; }
            for (int r = 0; r < nb; ++r)
                if (r != c) {
                    const double fct = g[r * nb + c];
                    for (int j = 0; j < nb; ++j) { g[r * nb + j] -= fct * g[c * nb + j]; inv[r * nb + j] -= fct * inv[c * nb + j]; }
                }
        }
        if (!ok) { mf.nb = 0; mf.basis.clear(); continue; }
        std::copy(inv, inv + nb * nb, mf.ginv);
    }
}

// The lines are fitted by least squares (the Gram matrices are inverted once
// in initMains, the frame span having a fixed length).
LIRRA_HOT double TF0ACF::mainsShare(const float* span, int m, bool& fundamental, int& which) const
{
    fundamental = false;
    // One pass over the span: its energy, one chain of additions, and the
    // products with every basis vector of both frequencies, which fill the
    // chain's latency (each sum in the order of its own loop).
    const float* rows[12];
    int nr = 0;
    for (const MainsFit& mf : mains_fit)
        for (int i = 0; i < mf.nb; ++i) rows[nr++] = mf.basis.data() + size_t(i) * size_t(m);
    typedef float v8 __attribute__((vector_size(32)));
    v8 part[12] = {};
    double tail[12] = {};
    double total = 0.0;
    int t = 0;
    for (; t + 7 < m; t += 8) {
        for (int l = 0; l < 8; ++l) total += double(span[t + l]) * span[t + l];
        v8 sv;
        std::memcpy(&sv, span + t, sizeof sv);
        for (int r = 0; r < nr; ++r) {
            v8 bv;
            std::memcpy(&bv, rows[r] + t, sizeof bv);
            part[r] += bv * sv;
        }
    }
    for (; t < m; ++t) {
        total += double(span[t]) * span[t];
        for (int r = 0; r < nr; ++r) tail[r] += double(rows[r][t]) * span[t];
    }
    if (!(total > 0.0)) return 0.0;
    double best = 0.0;
    int r0 = 0;
    for (int f = 0; f < 2; ++f) {
        const MainsFit& mf = mains_fit[f];
        if (mf.nb == 0) continue;
        double b[6], a[6];
        for (int i = 0; i < mf.nb; ++i, ++r0) {
            const v8& pr = part[r0];
            b[i] = tail[r0] + double(((pr[0] + pr[1]) + (pr[2] + pr[3])) + ((pr[4] + pr[5]) + (pr[6] + pr[7])));
        }
        double expl = 0.0;
        for (int i = 0; i < mf.nb; ++i) {
            a[i] = 0.0;
            for (int j = 0; j < mf.nb; ++j) a[i] += mf.ginv[i * mf.nb + j] * b[j];
            expl += a[i] * b[i];
        }
        const double share = expl / total;
        if (share > best) {
            best = share;
            which = f;
            fundamental = a[0] * b[0] + a[1] * b[1] >= 0.05 * expl;
        }
    }
    return std::min(best, 1.0);
}

LIRRA_HOT void TF0ACF::removeMains(float* span, int m, int which) const
{
    const MainsFit& mf = mains_fit[which];
    double b[6], a[6];
    // The products with the basis vectors, one chain of additions each, side by side.
    const int nb = mf.nb;
    const float* bs = mf.basis.data();
    for (int i = 0; i < nb; ++i) b[i] = 0.0;
    for (int t = 0; t < m; ++t)
        for (int i = 0; i < nb; ++i) b[i] += double(bs[size_t(i) * size_t(m) + t]) * span[t];
    for (int i = 0; i < mf.nb; ++i) {
        a[i] = 0.0;
        for (int j = 0; j < mf.nb; ++j) a[i] += mf.ginv[i * mf.nb + j] * b[j];
    }
    for (int i = 0; i < mf.nb; ++i) {
        const float ai = float(a[i]);
        const float* bi = mf.basis.data() + size_t(i) * size_t(m);
        for (int t = 0; t < m; ++t) span[t] -= ai * bi[t];
    }
}

bool TF0ACF::frameAvailable(const SampleSource& src) const
{
    const long long hp_pos = ds_pos * dsmp;
    if (src.complete) return hp_pos < (long long)src.nsamp - n_hp / 2;
    return hp_pos + n_hp <= src.nsamp;
}

bool TF0ACF::NoMoreEpochs(const SampleSource& src) const
{
    return src.complete && (!valid || !frameAvailable(src));
}

namespace {

// A frame analysed again without its mains lines: a first F0 from kCreakTop
// to kSubharmonicTop Hz may be a subharmonic the lines made the picker take
// (below it lies creak, which sits on the lines itself and must stay as it
// is); the second analysis must clear the voicing threshold by kRetryMargin
// (noise whose low band was taken for hum does not come out voiced).
constexpr double kCreakTop = 58.0;
constexpr double kSubharmonicTop = 90.0;
constexpr double kRetryMargin = 0.1;
// A peak short of the threshold, or an octave up, is offered to the final
// stage from this strength on.
constexpr double kCandidateStrength = 0.5;
// A peak an octave up is offered from this strength on (the stage takes it
// only where the frames around stand there).
constexpr double kOctaveUpStrength = 0.05;

// What the peak choice saw besides its answer, for the track's final stage
// (F0Voicing.h): the strength rho*q of the peak the rule chose (also when it
// falls short of the threshold) and its refined lag, and the strongest peak
// near half that lag (an octave up).
struct PeakInfo {
    double strength = 0.0;
    double lag = 0.0;
    double half_strength = 0.0;
    double half_lag = 0.0;
    // The peaks of the shortest lags from kListStrength on (refined lags).
    int count = 0;
    double lags[F0Frame::kCands] = {};
    double strengths[F0Frame::kCands] = {};
};
constexpr double kListStrength = 0.4;

// Parabolic refinement of the peak at k.
inline double refineLag(const double* r, int k, int lo, int hi)
{
    double c = 0.0;
    if (lo < k && k < hi) {
        const double d = r[k - 1] - 2.0 * r[k] + r[k + 1];
        if (d != 0.0) c = std::clamp(0.5 * (r[k - 1] - r[k + 1]) / d, -1.0, 1.0);
    }
    return k + c;
}

// PickPeak with q given as a function of the lag: it is needed at the
// chosen peak alone (and, when info is wanted, near half its lag).
template <class QAt>
int pickPeak(const double* r, QAt qAt, int lo, int hi, double threshold, double& refined_lag, int prev_period,
             PeakInfo* info = nullptr)
{
    refined_lag = 0.0;
    int z = -1;
    for (int k = lo; k <= hi; ++k)
        if (r[k] <= 0.0) {
            z = k;
            break;
        }
    if (z < 0) return 0;
    const int start = std::max(z, lo + 1);
    int best = -1;
    double bv = 0.2;
    for (int k = start; k <= hi - 1; ++k)
        if (r[k] > bv && r[k] > r[k - 1] && r[k] > r[k + 1]) {
            best = k;
            bv = r[k];
        }
    if (best < 0) return 0;
    // Prefer the shortest period whose peak is at least half as strong.
    const double thr = 0.5 * std::min(bv, 1.0);
    int K = best;
    for (int k = start; k < best; ++k)
        if (r[k] > r[k - 1] && r[k] > r[k + 1] && r[k] > thr) {
            K = k;
            break;
        }
    // Voicing is judged on the peak the rule chose ...
    const double s = r[K] * qAt(K);
    if (info) {
        for (int k = start; k <= hi - 1; ++k) {
            if (!(r[k] > kListStrength && r[k] > r[k - 1] && r[k] > r[k + 1])) continue;
            const double sk = r[k] * qAt(k);
            if (sk < kListStrength) continue;
            info->strengths[info->count] = sk;
            info->lags[info->count] = refineLag(r, k, lo, hi);
            if (++info->count == F0Frame::kCands) break;
        }
        info->strength = s;
        info->lag = refineLag(r, K, lo, hi);
        for (int k = std::max(start, K / 2 - K / 10); k <= std::min(hi - 1, K / 2 + K / 10); ++k)
            if (r[k] > r[k - 1] && r[k] > r[k + 1] && r[k] * qAt(k) > info->half_strength) {
                info->half_strength = r[k] * qAt(k);
                info->half_lag = refineLag(r, k, lo, hi);
            }
    }
    if (s < threshold) return 0;
    // ... and the period follows the track: when the choice would halve the
    // previous frame's F0 and a peak at the previous period is nearly as
    // strong as the rule asks (0.8 of it), the track goes on at the previous
    // period. Periodicity at twice a period implies it at the period; in
    // noise the shorter peak is the one that falls just short.
    if (prev_period > 0 && std::abs(K - 2 * prev_period) <= prev_period / 5) {
        const double near = 0.8 * thr;
        for (int k = std::max(start, prev_period - prev_period / 5); k <= std::min(K - 1, prev_period + prev_period / 5); ++k)
            if (r[k] > r[k - 1] && r[k] > r[k + 1] && r[k] > near) {
                K = k;
                break;
            }
    }
    refined_lag = refineLag(r, K, lo, hi);
    return K;
}

} // namespace

int TF0ACF::PickPeak(const double* r, const double* qq, int lo, int hi, double threshold,
                     double& refined_lag, int prev_period)
{
    return pickPeak(r, [qq](int k) { return qq[k]; }, lo, hi, threshold, refined_lag, prev_period);
}

LIRRA_HOT F0Frame TF0ACF::analyseFrame(const SampleSource& src)
{
    F0Frame fr;
    const int n = n_ds;
    const int h = ncoef + 1;
    float* xs = x.data() + h;   // xs[-h..n-1]
    src.readStrided((ds_pos - h) * dsmp, h + n, dsmp, x.data(), scale);

    // 1. Level and adaptive floor.
    double E = 0.0;
    {
        // Eight independent partial sums per block of 64, carried in double.
        for (int i0 = 0; i0 < n; i0 += 64) {
            const int i1 = std::min(n, i0 + 64);
            float part[8] = {};
            int i = i0;
            for (; i + 7 < i1; i += 8)
                for (int l = 0; l < 8; ++l) part[l] += xs[i + l] * xs[i + l];
            for (; i < i1; ++i) part[0] += xs[i] * xs[i];
            E += double(((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7])));
        }
    }
    E /= n;
    fr.energy = E;
    minpk = FollowLevel(mndb, E, minpk);
    // 2. Peaks of the correlation segment and of the rest.
    const double g = peakMagnitude(xs, ncor);
    const double o = peakMagnitude(xs + ncor, n - ncor);
    // 3. Zero-crossing limit and rate (source rate, first half of the frame),
    // counted on the smoothed source.
    const int nz = n_hp / 2;
    int changes = 0;
    {
        const float* zs = smoothed(src, ds_pos * dsmp, nz);
        for (int i = 1; i < nz; ++i) changes += (zs[i] >= 0.0f) != (zs[i - 1] >= 0.0f);
    }
    const double zcr = changes * 500.0 / (nz * source_ms);
    // 4. Candidate test.
    fr.peak_cor = g;
    fr.peak_rest = o;
    fr.zcr = zcr;
    bool voiced = Candidate(minpk, g, o, zcr);
    // 4a. Mains hum: lines at 50 or 60 Hz that hold (nearly) the whole frame
    // are no voice, however periodic (the tracker's floor of 40 Hz lets the
    // mains period through as a pitch).
    int mains_which = 0;
    bool mains_fundamental = false;
    if (voiced && (mains_share > 0.0 || mains_retry > 0.0)) {
        bool fundamental = false;
        fr.mains = mainsShare(x.data(), h + n, fundamental, mains_which);
        fr.hum = mains_share > 0.0 && fr.mains >= mains_share && fundamental;
        mains_fundamental = fundamental;
        if (fr.hum) voiced = false;
    }
    fr.candidate = voiced;

    int P = 0;
    double lag = 0.0;
    PeakInfo peak;
    // 5-11, on the frame as it stands in x.
    const auto periodOf = [&](double threshold) {
        peak = PeakInfo{};
        // 5. Pre-emphasis (kept in a separate buffer, so nothing needs undoing).
        float* ys = y.data() + h;
        for (int i = -h + 1; i < n; ++i) ys[i] = xs[i] - xs[i - 1];
        // 6. Covariance LPC over the first n2 samples, order p.
        const int p = ncoef - 1;
        const int w = p + 1;
        // phi(0,k) = sum_t y[t] y[t-k]: on the reversed segment r[j] = y[n2-1-j]
        // this is sum_j r[j] r[j+k], the same lag products as the correlation.
        for (int j = 0; j < n2 + p; ++j) rev[size_t(j)] = ys[n2 - 1 - j];
        correlate(rev.data(), n2, 0, p, phi.data(), acc.data());
        for (int i = 0; i < p; ++i)
            for (int k = i; k < p; ++k)
                phi[(i + 1) * w + k + 1] = phi[i * w + k] + double(ys[-1 - i]) * ys[-1 - k]
                                           - double(ys[n2 - 1 - i]) * ys[n2 - 1 - k];
        const double delta = phi[0] / 1000.0 + n2 * 0.01 / 1000.0;
        // Cholesky of the loaded p x p matrix (rows 1..p) and the two substitutions.
        const int ld = (p + 3) / 4 * 4;
        if (solveCovariance(phi.data(), p, delta, chol.data(), ld, chol.data() + size_t(ld) * size_t(p),
                            acoef.data() + (p + 1), acoef.data())) {
            acoef[0] = 1.0;
            // 7. Bandwidth expansion and unit gain at 0 Hz.
            double f = 1.0, S = 1.0;
            for (int k = 1; k <= p; ++k) {
                f *= bz;
                acoef[k] *= f;
                S += acoef[k];
            }
            if (S != 0.0)
                for (int k = 0; k <= p; ++k) acoef[k] /= S;
            // 8. Residual of the restored frame.
            for (int k = 0; k <= p; ++k) af[size_t(k)] = float(acoef[k]);
            residual(xs, n, af.data(), p, e.data());
            // 9. Normalised correlation for lags n1..n2.
            const int L = std::min(ncor, n - n2);
            // The segment's energy and the lagged segment's at lag n1: two
            // chains of additions side by side.
            double E0 = 0.0, Ek = 0.0;
            for (int i = 0; i < L; ++i) {
                E0 += double(e[i]) * e[i];
                Ek += double(e[i + n1]) * e[i + n1];
            }
            if (E0 > 0.0) {
                double* num = rho.data();
                correlate(e.data(), L, n1, n2, num, acc.data());
                const double invE0 = 1.0 / E0;
                for (int k = n1; k <= n2; ++k) num[k] *= invE0;
                // 10-11. Peak picking and voicing; q = sqrt(E0 / Ek) is needed
                // only at the peaks looked at, so the energy of the lagged
                // segment q[k] follows the lag up from n1 only as far as asked.
                double* ek = q.data();
                ek[n1] = Ek;
                int known = n1;
                const float* ev = e.data();
                const auto qAt = [ek, ev, E0, L, &known](int k) {
                    for (; known < k; ++known)
                        ek[known + 1] = ek[known] + (double(ev[known + L]) * ev[known + L] - double(ev[known]) * ev[known]);
                    return ek[k] > 0.0 ? std::sqrt(E0 / ek[k]) : 0.0;
                };
                P = pickPeak(rho.data(), qAt, n1, n2, threshold, lag, last_ppd, &peak);
            }
        }
    };
    if (voiced) {
        periodOf(rpvr0);
        // 11a. A voice in hum: where the frame holds mains lines, their
        // fundamental among them, and comes out unvoiced (the lines, whitened
        // by the predictor, drown the voice's periodicity, or cancel it at
        // half the mains period) or at a low F0, the lines are taken out of
        // the frame and it is analysed again; a first F0 gives way only to a
        // multiple of itself.
        const double f1 = P > 0 ? 1000.0 / (lag * sample_ms) : 0.0;
        const bool low = P > 0 && f1 >= kCreakTop && f1 <= kSubharmonicTop;
        if ((P == 0 || low) && mains_fundamental && mains_retry > 0.0 && fr.mains >= mains_retry) {
            const int P1 = P;
            const double lag1 = lag;
            if (P1 > 0) xkeep.assign(x.begin(), x.begin() + (h + n));
            removeMains(x.data(), h + n, mains_which);
            periodOf(rpvr0 + kRetryMargin);
            fr.mains_removed = true;
            if (P1 > 0) {
                // Only a multiple of the first F0 replaces it: the lines made the picker take a subharmonic.
                const double ratio = lag1 / std::max(lag, 1e-9);
                const double r = std::nearbyint(ratio);
                if (!(P > 0 && r >= 2.0 && std::fabs(ratio - r) <= 0.03 * r)) {
                    std::copy(xkeep.begin(), xkeep.end(), x.begin());
                    periodOf(rpvr0);   // the first analysis again, for its residual (epochs)
                    fr.mains_removed = false;
                    P = P1;
                    lag = lag1;
                }
            }
        }
    }

    // 11b. What the final stage may choose instead: the frame's own peak when
    // it fell short of the threshold, the peak an octave up when there is one.
    fr.strength = peak.strength;
    fr.ncands = peak.count;
    for (int c = 0; c < peak.count; ++c) {
        fr.cand_hz[c] = float(1000.0 / (peak.lags[c] * sample_ms));
        fr.cand_strength[c] = float(peak.strengths[c]);
    }
    if (P == 0 && peak.strength >= kCandidateStrength) {
        const double l = fine_source_rate ? refinePeriod(src, int(std::nearbyint(peak.lag)), std::min(ncor, n - n2), peak.lag)
                                          : peak.lag;
        fr.cand_f0 = 1000.0 / (l * sample_ms);
    }
    if (P > 0 && peak.half_strength >= kOctaveUpStrength) {
        const double l = fine_source_rate ? refinePeriod(src, int(std::nearbyint(peak.half_lag)), std::min(ncor, n - n2), peak.half_lag)
                                          : peak.half_lag;
        fr.octave_up_f0 = 1000.0 / (l * sample_ms);
        fr.octave_up_strength = peak.half_strength;
    }
    // 12. Step and next correlation length.
    if (P > 0) {
        fr.period = P;
        if (fine_source_rate) lag = refinePeriod(src, P, std::min(ncor, n - n2), lag);
        fr.f0 = 1000.0 / (lag * sample_ms);
        const int lo = ncor / 2 + P / 2;
        const int hi = std::min(ncor / 2 + 3 * P / 2, n - 1);
        int ipos = lo, ineg = lo;
        for (int i = lo; i <= hi; ++i) {
            if (e[i] > e[ipos]) ipos = i;
            if (e[i] < e[ineg]) ineg = i;
        }
        fr.vote = e[ipos] >= -e[ineg] ? 1 : -1;
        fr.epoch_either = ipos == ineg;
        polarity += fr.vote;
        fr.epoch = polarity > 0 ? ipos : ineg;
        int A = std::min(P, n - n2);
        A = std::max(A, min_ncor);
        fr.next_ncor = A;
        fr.step = std::max(fr.epoch - A / 2, 1);
    } else if (last_ppd == 0) {
        fr.step = std::max((n - n2) / 3, 1);
        fr.next_ncor = n - n2;
    } else {
        fr.step = last_ppd;
        fr.next_ncor = ncor;
    }
    return fr;
}

// The smoothed source at source samples [from, from + count): moving sums of
// zspan samples (the samples themselves when zspan is 1), as the zero-crossing
// count and the fine period search read it. Kept across frames, which overlap:
// a sum depends only on the samples it covers, all present (a frame reads
// nothing past its end), so computing it once gives the same bits.
LIRRA_HOT const float* TF0ACF::smoothed(const SampleSource& src, long long from, int count)
{
    if (from < sm_first || from > sm_end) sm_first = sm_end = from;
    const long long to = from + count;
    if (to > sm_end) {
        if (to - sm_first > (long long)smooth.size()) {
            // Keep what lies from `from` on at the front (count fits the buffer).
            std::memmove(smooth.data(), smooth.data() + (from - sm_first), size_t(sm_end - from) * sizeof(float));
            sm_first = from;
            if (to - sm_first > (long long)smooth.size()) smooth.resize(size_t(to - sm_first));
        }
        const int add = int(to - sm_end);
        raw.resize(size_t(add + zspan - 1));
        src.read(sm_end, add + zspan - 1, raw.data());
        float* dst = smooth.data() + (sm_end - sm_first);
        if (zspan > 1) movingSum(raw.data(), add, zspan, dst);
        else std::copy(raw.begin(), raw.begin() + add, dst);
        sm_end = to;
    }
    return smooth.data() + (from - sm_first);
}

// The period near lag K (analysis samples) from the normalised correlation of
// the source-rate signal over the frame's correlation segment, refined by a
// parabola; the residual's estimate when the source-rate peak is not inside
// the searched lags. Answers the lag in analysis samples.
LIRRA_HOT double TF0ACF::refinePeriod(const SampleSource& src, int K, int L, double fallback_lag)
{
    // Up to two correlation segments long, as far as the frame allows: the
    // estimate averages over more than one period where it can.
    // The residual's integer lag can be a sample or two off in noise: search
    // three analysis samples either side.
    const int Ks = K * dsmp;
    const int lo = Ks - 3 * dsmp - 1, hi = Ks + 3 * dsmp + 1;
    // Never past the frame, smoothing included: a growing source need not
    // hold more, and the period must not depend on whether it does.
    const int Ls = std::min(2 * L * dsmp, n_hp - hi - 1 - zspan);
    if (lo < 2 || Ls < 4) return fallback_lag;
    // On the smoothed source, as the zero-crossing count: the period lives
    // below a few kHz, broadband noise does not.
    const float* s = smoothed(src, ds_pos * dsmp, Ls + hi + 2);
    // The segment's energy and the lagged segment's at lag lo: two chains of
    // additions side by side.
    double e0 = 0.0, ek = 0.0;
    for (int i = 0; i < Ls; ++i) {
        e0 += double(s[i]) * s[i];
        ek += double(s[i + lo]) * s[i + lo];
    }
    if (!(e0 > 0.0)) return fallback_lag;
    double r[64];
    const int cnt = std::min(hi - lo + 1, 64);
    // Up to two lags more where the samples read allow (s holds lags to
    // hi + 2), so that the lags fill whole vectors (15 of them at 44.1 kHz
    // would leave seven to a scalar loop); their sums go unused.
    const int cntv = std::max(cnt, std::min((cnt + 7) / 8 * 8, hi + 2 - lo + 1));
    fnum.resize(size_t(lo + cntv));
    facc.resize(size_t(lo + cntv));
    correlate(s, Ls, lo, lo + cntv - 1, fnum.data(), facc.data());
    const double* num = fnum.data() + lo;
    for (int j = 0; j < cnt; ++j) {
        if (j > 0) {
            const int k = lo + j;
            ek += double(s[k - 1 + Ls]) * s[k - 1 + Ls] - double(s[k - 1]) * s[k - 1];
        }
        r[j] = ek > 0.0 ? num[j] / std::sqrt(e0 * ek) : 0.0;
    }
    int b = 0;
    for (int j = 1; j < cnt; ++j)
        if (r[j] > r[b]) b = j;
    if (b == 0 || b == cnt - 1) return fallback_lag;
    const double d = r[b - 1] - 2.0 * r[b] + r[b + 1];
    const double c = d < 0.0 ? std::clamp(0.5 * (r[b - 1] - r[b + 1]) / d, -1.0, 1.0) : 0.0;
    return (lo + b + c) / dsmp;
}

void TF0ACF::advance(const F0Frame& fr)
{
    ds_pos += fr.step;
    ncor = fr.next_ncor;
    last_ppd = fr.period;
}

int TF0ACF::Apply(const SampleSource& src, std::int16_t* dst, int mdst, int capacity)
{
    mdst = std::clamp(mdst, 0, capacity);
    if (!valid) {
        // No usable set-up for this rate: the track is unvoiced throughout.
        const long long avail = src.complete ? capacity : src.nsamp / std::max(dsmp, 1);
        const int lim = int(std::min<long long>(mdst, avail));
        for (; ndst < lim; ++ndst) dst[ndst] = F0Track::kUnvoiced;
        return ndst;
    }
    const bool whole = mdst >= capacity;
    while (frameAvailable(src) && (whole ? ds_pos < mdst : ds_pos < (long long)mdst - n_ds + 1)) {
        const F0Frame fr = analyseFrame(src);
        const long long pos = ds_pos;
        const int nc = ncor;
        advance(fr);
        voicing.Add(pos, nc, fr, ds_pos);
    }
    const bool last = src.complete && !frameAvailable(src);
    voicing.Emit(dst, mdst, last);
    ndst = int(voicing.Written());
    if (last) {
        for (; ndst < mdst; ++ndst) dst[ndst] = F0Track::kUnvoiced;
        return ndst;
    }
    return int(voicing.Final());
}

long long TF0ACF::WriteFrame(std::int16_t* dst, long long mdst, long long ndst, long long pos, int ncor,
                             const F0Frame& fr, long long next_pos)
{
    if (fr.period > 0) {
        const std::int16_t code = F0Track::toCode(fr.f0);
        const long long d = std::min<long long>(pos + ncor / 2, ndst);
        const long long e_ = std::min<long long>(mdst, std::max<long long>(ndst, pos + fr.period + ncor));
        if (dst)
            for (long long i = d; i < e_; ++i) dst[i] = code;
        ndst = std::max<long long>(ndst, e_);
    }
    // Up to the next frame the track is unvoiced unless that frame says otherwise.
    const long long gap_end = std::min<long long>(next_pos, mdst);
    if (ndst < gap_end) {
        if (dst) std::fill(dst + ndst, dst + gap_end, F0Track::kUnvoiced);
        ndst = gap_end;
    }
    return ndst;
}

double TF0ACF::FollowLevel(double& mndb, double E, double minpk)
{
    if (!(E > 0.0)) return minpk;
    const double L = 10.0 * std::log10(E);
    if (L - 21.0 > mndb) mndb = L - 21.0;
    else if (mndb > L + 21.0 && L + 21.0 > -48.0) mndb = L + 21.0;
    return std::pow(10.0, mndb / 20.0);
}

bool TF0ACF::Candidate(double minpk, double g, double o, double zcr) const
{
    double Z = 800.0;
    if (g > minpk) Z = std::min(2200.0, 800.0 + 1400.0 * (20.0 * std::log10(g / minpk)) / 20.0);
    return std::max(fmin, zcr_min) < zcr && zcr <= Z && g > minpk && g * 0.1 < o && o * 0.1 < g;
}

bool TF0ACF::NextFrame(const SampleSource& src, F0Frame& fr, F0State& state)
{
    if (!valid || !frameAvailable(src)) return false;
    state = State();
    fr = analyseFrame(src);
    advance(fr);
    return true;
}

void TF0ACF::SetState(const F0State& s)
{
    ds_pos = s.ds_pos;
    ncor = s.ncor;
    last_ppd = s.last_ppd;
    polarity = s.polarity;
    mndb = s.mndb;
    minpk = std::pow(10.0, mndb / 20.0);   // always follows mndb
    sm_first = sm_end = 0;                  // the smoothed source of another position
}

bool TF0ACF::NextEpoch(const SampleSource& src, int& iepoch, int& lepoch)
{
    if (!valid || !frameAvailable(src)) return false;
    const long long start0 = ds_pos;
    const int ncor0 = ncor;
    const bool prev_voiced = last_ppd > 0;
    const F0Frame fr = analyseFrame(src);
    advance(fr);
    long long i = start0 + ncor0 / 2;
    long long l = 0;
    if (fr.period > 0) {
        const long long end = ds_pos + ncor / 2;
        if (prev_voiced) {
            l = end - i;
        } else {
            l = fr.period;
            i = end - fr.period;
            if (i < start0) {
                l -= start0 - i;
                i = start0;
            }
        }
    }
    iepoch = int(i * dsmp);
    lepoch = int(l * dsmp);
    return true;
}

} // namespace lirra::sig
