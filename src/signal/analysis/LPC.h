#pragma once
// Linear prediction for the formant analysis: the weighted covariance
// predictor of a frame, log-area ratios (for averaging predictors) and the
// factorisation of a predictor into its resonances.
//
// Conventions: a predictor of order n is a[0..n] with a[0] = 1; its polynomial
// is z^n + a1 z^(n-1) + ... + an, and its complex root pairs are the
// resonance candidates. Frequencies and bandwidths are in kHz, the sample
// period T in ms. The order is at most kMaxOrder.
//
//   std::vector<double> a = lpc::WeightedCovariance(d, n_hist, L, order);
//   factored_predictor fp;
//   lpc::Factor(a.data(), order, T, fft, fp);

#include "signal/analysis/FFT.h"

#include <complex>
#include <vector>

namespace lirra::sig {

constexpr int kMaxOrder = 256;

// A predictor in factored form: first the nffb pairs (frequency, bandwidth)
// in kHz in ascending frequency, then the nrp real roots, then the nlpc
// coefficients 1..nlpc of the part that was not factored.
struct factored_predictor {
    int nffb = 0;
    int nrp = 0;
    int nlpc = 0;
    double ms = 0.0;
    float c[kMaxOrder]{};
    int used() const { return 2 * nffb + nrp + nlpc; }
};

// One quadratic factor z^2 + p z + q.
struct SosFactor {
    double p = 0.0, q = 0.0;
};

namespace lpc {

// The predictor a[0..n] (a[0] = 1) that minimises sum w[j] e(j)^2 over the
// frame d[hist .. hist+L), e(j) = d(j) + sum_k a_k d(j-k), with the weights
// w[0..L) (positive); the covariance matrix is loaded by phi(0,0)/1000 on its
// diagonal. d must hold hist >= n samples of history before the frame. A
// frame without energy gives 1, 0, ..., 0. No bandwidth expansion here.
std::vector<double> WeightedCovariance(const double* d, int hist, const double* w, int L, int n);
// The weighted prediction error of a over the same frame relative to the
// weighted energy of the frame, in dB (0 for a frame without energy).
double RelativeErrorDB(const double* d, int hist, const double* w, int L, const std::vector<double>& a);

// Predictor a[1..n] to log-area ratios g[1..n] (in place, base 2); false
// (a left in an unspecified state) when a reflection coefficient lies
// beyond +-0.999.
bool ToLogAreaRatios(double* a, int n);
// Log-area ratios g[1..n] back to the predictor (a[0] := 1).
void FromLogAreaRatios(double* a, int n);

// Outcome of one root search.
enum class LaguerreResult { Found, Failed };

// Laguerre's method on c[0..m] (c[0] the leading coefficient) from x for at
// most maxIter iterations; stops as a failure instead of dividing by zero.
LaguerreResult Laguerre(const std::complex<double>* c, int m, std::complex<double>& x, int maxIter);

// Factors the predictor a[0..n] (n <= kMaxOrder) into candidates:
// spectral seeds from the 256-point spectrum (fft must be of exponent 8),
// then unit-circle seeds, Laguerre passes of 8 and 20 iterations. The
// factors are written to fp (period T ms). `factors` (optional) receives
// the quadratic factors in the order found.
void Factor(const double* a, int n, double T, RealFFT& fft, factored_predictor& fp,
            std::vector<SosFactor>* factors = nullptr);

} // namespace lpc

} // namespace lirra::sig
