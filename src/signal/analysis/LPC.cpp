/*
 * Linear-prediction helpers: WeightedCovariance fits predictor coefficients a[0..n] (a[0] = 1) to
 * a weighted frame, RelativeErrorDB scores that fit, and ToLogAreaRatios/FromLogAreaRatios convert
 * coefficients to and from log area ratios. Factor finds the roots of z^n + a[1] z^(n-1) + ... +
 * a[n] with Laguerre's method and deflation, then writes a factored_predictor of
 * frequency/bandwidth pairs, real roots and any unfactored rest. Spectral seeds need an FFT of
 * exponent 8; with any other size, all seeds lie on the unit circle.
 */
#include "signal/analysis/LPC.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirra::sig::lpc {

// Minimises sum_j w[j] (x[j] + sum_k a[k] x[j-k])^2, so d needs hist >= n samples before the
// frame, since the lags read back to x[-n]. Zero or non-finite energy, a non-positive pivot or a
// non-finite solution all leave a[1..n] at zero.
std::vector<double> WeightedCovariance(const double* d, int hist, const double* w, int L, int n)
{
    std::vector<double> a(size_t(std::max(n, 0)) + 1, 0.0);
    a[0] = 1.0;
    if (n <= 0 || L < 1) return a;
    const double* x = d + hist;   // x[j] = d(i0 + j), x[-k] its history
    // Where the weight steps: phi(i+1, k+1) differs from phi(i, k) only by
    // the window's ends and these steps, so each diagonal costs O(steps).
    std::vector<int> steps;
    // A constant window has no steps, so each later entry costs only a few products.
    for (int j = 0; j + 1 < L; ++j)
        if (w[j + 1] != w[j]) steps.push_back(j);
    // phi(i, k), k >= i, kept as a full square for the solve.
    const int N = n + 1;
    std::vector<double> phi(size_t(N) * N, 0.0);
    for (int k = 0; k <= n; ++k) {
        double s = 0.0;
        for (int j = 0; j < L; ++j) s += w[j] * x[j] * x[j - k];
        phi[k] = s;
    }
    // Shifting both lags by one adds the sample entering at j = -1 with w[0], removes the one
    // leaving at L-1 with w[L-1], and adds each weight step; only k >= i is filled.
    for (int i = 0; i < n; ++i)
        for (int k = i; k < n; ++k) {
            double v = phi[size_t(i) * N + k];
            v += w[0] * x[-1 - i] * x[-1 - k];
            v -= w[L - 1] * x[L - 1 - i] * x[L - 1 - k];
            for (int j : steps) v += (w[j + 1] - w[j]) * x[j - i] * x[j - k];
            phi[size_t(i + 1) * N + k + 1] = v;
        }
    const double e0 = phi[0];
    if (!(e0 > 0.0) || !std::isfinite(e0)) return a;
    // Adding 0.1% of the frame energy to the diagonal makes the positive semidefinite matrix
    // positive definite, so rank-deficient frames still factor.
    const double load = e0 / 1000.0;
    // Cholesky of the loaded matrix phi(1..n, 1..n) (upper triangle read).
    std::vector<double> Lm(size_t(n) * n, 0.0), y(size_t(n), 0.0);
    const auto P = [&](int i, int k) { return phi[size_t(std::min(i, k)) * N + std::max(i, k)]; };
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k <= i; ++k) {
            double s = P(i + 1, k + 1) + (i == k ? load : 0.0);
            for (int m = 0; m < k; ++m) s -= Lm[size_t(i) * n + m] * Lm[size_t(k) * n + m];
            if (i == k) {
                if (!(s > 0.0)) return a;   // not positive: no prediction
                Lm[size_t(i) * n + i] = std::sqrt(s);
            } else {
                Lm[size_t(i) * n + k] = s / Lm[size_t(k) * n + k];
            }
        }
    }
    // Forward substitution L y = -phi(1..n, 0), then back substitution L^T a = y, solves the
    // normal equations; a is written only here, so earlier returns keep the zero predictor.
    for (int i = 0; i < n; ++i) {
        double s = -P(i + 1, 0);
        for (int m = 0; m < i; ++m) s -= Lm[size_t(i) * n + m] * y[m];
        y[i] = s / Lm[size_t(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = y[i];
        for (int m = i + 1; m < n; ++m) s -= Lm[size_t(m) * n + i] * a[m + 1];
        a[i + 1] = s / Lm[size_t(i) * n + i];
    }
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(a[k])) {
            std::fill(a.begin() + 1, a.end(), 0.0);
            break;
        }
    return a;
}

// Answers 0 dB for no gain and 0 for a frame without positive finite energy. A perfect fit floors
// at 10 log10(1e-300 / e0).
double RelativeErrorDB(const double* d, int hist, const double* w, int L, const std::vector<double>& a)
{
    const double* x = d + hist;
    const int n = int(a.size()) - 1;
    double e = 0.0, e0 = 0.0;
    for (int j = 0; j < L; ++j) {
        double r = x[j];
        for (int k = 1; k <= n; ++k) r += a[k] * x[j - k];
        e += w[j] * r * r;
        e0 += w[j] * x[j] * x[j];
    }
    if (!(e0 > 0.0) || !std::isfinite(e0)) return 0.0;
    return 10.0 * std::log10(std::max(e, 1e-300) / e0);
}

// Step-down from order n: a[i] is the reflection coefficient k, the order-i predictor is reduced
// to order i-1, and a[i] becomes log2((1+k)/(1-k)), e.g. k = 0.6 gives 2. On false, a[i+1..n] are
// already converted.
bool ToLogAreaRatios(double* a, int n)
{
    for (int i = n; i >= 1; --i) {
        const double k = a[i];
        if (!(std::abs(k) <= 0.999)) return false;
        const double den = 1.0 - k * k;
        for (int j = 1; j <= i / 2; ++j) {
            const double aj = a[j], aij = a[i - j];
            a[j] = (aj - k * aij) / den;
            a[i - j] = (aij - k * aj) / den;
        }
        a[i] = std::log2((1.0 + k) / (1.0 - k));
    }
    return true;
}

// Each ratio L gives k = (2^L - 1)/(2^L + 1) (L = 2 gives 0.6), and the step-up recursion rebuilds
// the predictor order by order.
void FromLogAreaRatios(double* a, int n)
{
    a[0] = 1.0;
    for (int i = 1; i <= n; ++i) {
        const double e = std::exp2(a[i]);
        const double k = (e - 1.0) / (e + 1.0);
        for (int j = 1; j <= i / 2; ++j) {
            const double aj = a[j], aij = a[i - j];
            a[j] = aj + k * aij;
            a[i - j] = aij + k * aj;
        }
        a[i] = k;
    }
}

// c[0] is the leading coefficient. Horner's rule yields p, p' and p''/2 together with B, a
// rounding bound on p, and convergence means both parts of p lie below 1e-10 B. The larger of G ±
// S gives the smaller step; a zero, non-finite or ineffective step fails.
LaguerreResult Laguerre(const std::complex<double>* c, int m, std::complex<double>& x, int maxIter)
{
    using C = std::complex<double>;
    if (m < 1) return LaguerreResult::Failed;
    for (int it = 0; it < maxIter; ++it) {
        C p = c[0], dp = 0.0, d2 = 0.0;
        double B = std::abs(c[0]);
        for (int j = 1; j <= m; ++j) {
            d2 = d2 * x + dp;
            dp = dp * x + p;
            const C xp = x * p;
            B = std::sqrt(2.0) * (std::abs(xp.real()) + std::abs(xp.imag())) + B * std::abs(x) + std::abs(c[j]);
            p = p * x + c[j];
        }
        if (std::abs(p.real()) < 1e-10 * B && std::abs(p.imag()) < 1e-10 * B) return LaguerreResult::Found;
        // A zero value with a zero bound (z^m at 0, a silent frame) has no step.
        if (p == C(0.0) || !std::isfinite(B)) return LaguerreResult::Failed;
        const C G = dp / p;
        const C H = G * G - 2.0 * d2 / p;
        const C S = std::sqrt(double(m - 1) * (double(m) * H - G * G));
        const C gp = G + S, gm = G - S;
        const C den = std::abs(gp) > std::abs(gm) ? gp : gm;
        if (den == C(0.0)) return LaguerreResult::Failed;
        const C dx = double(m) / den;
        if (!std::isfinite(dx.real()) || !std::isfinite(dx.imag())) return LaguerreResult::Failed;
        if ((std::abs(dx.real()) < 1e-12 * std::abs(x.real()) && std::abs(dx.imag()) < 1e-12 * std::abs(x.imag()))
            || x - dx == x)
            return LaguerreResult::Failed;
        x -= dx;
    }
    return LaguerreResult::Failed;
}

namespace {

// Deflates a monic real polynomial (highest power first) one real root or conjugate pair at a time
// into factors z^2 + p z + q. Real roots are paired in the order found, and one waits in
// pendingRoot for its partner.
struct Factoriser {
    std::vector<std::complex<double>> poly;   // monic, poly[0] = 1, degree deg
    int deg = 0;
    std::vector<SosFactor> factors;
    bool pending = false;   // a real root waiting for its pair
    double pendingRoot = 0.0;

    static constexpr int kMaxFactors = 128;

    void addFactor(double p, double q) { factors.push_back({p, q}); }

    // The remainder in poly[deg] is dropped and only real parts are kept.
    void divideLinear(double r)
    {
        for (int j = 1; j < deg; ++j) poly[j] = poly[j].real() + r * poly[j - 1].real();
        --deg;
    }
    void divideQuadratic(double P, double Q)
    {
        if (deg >= 2) {
            poly[1] = poly[1].real() - P * poly[0].real();
            for (int j = 2; j <= deg - 2; ++j)
                poly[j] = poly[j].real() - P * poly[j - 1].real() - Q * poly[j - 2].real();
        }
        deg -= 2;
    }

    // Laguerre starts from 0 once the seeds run out. The first failure ends the pass with deg and
    // the pending root left for the next pass; a rest of degree 1 becomes z (z + poly[1]), whose
    // root 0 Factor drops.
    void pass(const std::vector<SosFactor>& seeds, int maxIter)
    {
        size_t idx = 0;
        while (deg > 2 && int(factors.size()) < kMaxFactors) {
            std::complex<double> x = 0.0;
            if (idx < seeds.size()) {
                const SosFactor s = seeds[idx++];
                if (s.q > 0.0) {
                    // Starts at the upper root -p/2 + j sqrt(q - p^2/4) of the seed, with the
                    // imaginary part clamped at 0.
                    const double inner = std::max(0.0, 1.0 - (s.p / 2) * (s.p / 2) / s.q);
                    x = {-s.p / 2, std::sqrt(s.q) * std::sqrt(inner)};
                } else {
                    x = {-s.p / 2, 0.0};
                }
            }
            if (Laguerre(poly.data(), deg, x, maxIter) != LaguerreResult::Found) break;
            if (std::abs(x.imag()) < 1e-8) {
                const double r = x.real();
                divideLinear(r);
                if (pending) {
                    addFactor(-(pendingRoot + r), pendingRoot * r);
                    pending = false;
                } else {
                    pending = true;
                    pendingRoot = r;
                }
            } else {
                const double P = -2.0 * x.real(), Q = std::norm(x);
                divideQuadratic(P, Q);
                addFactor(P, Q);
            }
        }
        if ((deg == 1 || deg == 2) && int(factors.size()) < kMaxFactors) {
            addFactor(poly[1].real(), deg == 2 ? poly[2].real() : 0.0);
            deg = 0;
        }
    }
};

// Roots on the unit circle at angles with cosine 1 - i/m, from 1 down to 1/m; m <= 0 gives none.
std::vector<SosFactor> unitCircleSeeds(int m)
{
    std::vector<SosFactor> s;
    for (int i = 0; i < m; ++i) s.push_back({-2.0 + 2.0 * i / m, 1.0});
    return s;
}

} // namespace

void Factor(const double* a, int n, double T, RealFFT& fft, factored_predictor& fp, std::vector<SosFactor>* out)
{
    fp = factored_predictor{};
    fp.ms = T;
    n = std::clamp(n, 0, kMaxOrder);
    Factoriser f;
    f.deg = n;
    f.poly.resize(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) f.poly[i] = i == 0 ? 1.0 : a[i];

    // Spectral seeds: peaks of the envelope of the 256-point spectrum.
    std::vector<SosFactor> seeds;
    if (n > 0 && fft.exponent() == 8) {
        float x[256] = {}, re[129], im[129];
        // Minima of the power P of the inverse filter 1, a[1..n] are peaks of the envelope 1/P.
        for (int i = 0; i <= n; ++i) x[i % 256] += float(i == 0 ? 1.0 : a[i]);   // order 256 folds onto 0
        fft.forward(x, re, im);
        double P[129];
        for (int k = 0; k <= 128; ++k) P[k] = std::max(double(re[k]) * re[k] + double(im[k]) * im[k], 1e-10);
        for (int k = 1; k <= 127 && seeds.size() < 128; ++k) {
            if (!(P[k] <= P[k - 1] && P[k] < P[k + 1])) continue;
            // l, t and u are the envelope in dB at bins k-1, k, k+1; a parabola through them puts
            // the peak at k + v, phi as a fraction of Nyquist, and its curvature sets the seed
            // pole radius r.
            const double l = -10.0 * std::log10(P[k - 1]), t = -10.0 * std::log10(P[k]),
                         u = -10.0 * std::log10(P[k + 1]);
            const double v = 0.5 * (l - u) / (l + u - 2.0 * t);
            const double phi = (k + v) / 128.0;
            const double w = std::sqrt(3.0 / (t - (l + u) / 2.0)) / 128.0;
            const double r = std::exp(-std::numbers::pi * w);
            if (!std::isfinite(phi) || !std::isfinite(r)) continue;
            seeds.push_back({-2.0 * r * std::cos(std::numbers::pi * phi), r * r});
        }
    }
    const int missing = (n + 1) / 2 - int(seeds.size());
    for (const SosFactor& s : unitCircleSeeds(missing)) seeds.push_back(s);

    // A first pass of 8 iterations per root, then 20 from fresh unit-circle seeds for whatever is
    // left.
    f.pass(seeds, 8);
    if (f.deg > 0) f.pass(unitCircleSeeds((f.deg + 1) / 2), 20);
    if (f.pending) f.addFactor(-f.pendingRoot, 0.0);   // z^2 - x z: its root 0 is not counted
    if (out) *out = f.factors;

    // Candidates in ascending frequency (after equal ones), then real roots.
    std::vector<std::pair<double, double>> cand;
    std::vector<double> real;
    for (const SosFactor& s : f.factors) {
        double disc = s.p * s.p / 4.0 - s.q;
        // A pair of equal real roots may come out a hair below zero.
        if (disc < 0.0 && -disc <= 1e-12 * std::max(1.0, std::abs(s.q))) disc = 0.0;
        if (disc < 0.0) {
            // theta, the angle of the upper root, lies in [0, pi]; fr = theta / (2 pi T) and bw =
            // -ln(q) / (2 pi T). With T = 0.1, theta = pi/2 gives fr = 2.5.
            double theta = s.p == 0.0 ? std::numbers::pi / 2 : std::atan(-2.0 * std::sqrt(-disc) / s.p);
            if (theta < 0.0) theta += std::numbers::pi;
            const double fr = theta / (2.0 * std::numbers::pi * T), bw = -std::log(s.q) / (2.0 * std::numbers::pi * T);
            if (!std::isfinite(fr) || !std::isfinite(bw)) continue;
            auto at = std::upper_bound(cand.begin(), cand.end(), fr,
                                       [](double v, const std::pair<double, double>& c) { return v < c.first; });
            cand.insert(at, {fr, bw});
        } else {
            const double sq = std::sqrt(disc);
            for (double r : {-s.p / 2 + sq, -s.p / 2 - sq})
                if (r != 0.0 && std::isfinite(r)) real.push_back(r);
        }
    }
    // fp.c holds nffb (frequency, bandwidth) pairs, then nrp real roots, then nlpc coefficients of
    // the rest, kMaxOrder values at most.
    int k = 0;
    for (const auto& c : cand) {
        if (k + 2 > kMaxOrder) break;
        fp.c[k++] = float(c.first);
        fp.c[k++] = float(c.second);
        ++fp.nffb;
    }
    for (double r : real) {
        if (k >= kMaxOrder) break;
        fp.c[k++] = float(r);
        ++fp.nrp;
    }
    // The rest's coefficients can outgrow single precision at high orders.
    constexpr double kBig = 3.0e38;
    for (int i = 1; i <= f.deg && k < kMaxOrder; ++i) {
        const double v = f.poly[i].real();
        fp.c[k++] = float(std::isfinite(v) ? std::clamp(v, -kBig, kBig) : 0.0);
        ++fp.nlpc;
    }
}

} // namespace lirra::sig::lpc
