#include "signal/analysis/FFT.h"

#include "signal/analysis/Clones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirra::sig {

namespace {

// Split step of the real transform, bins 1..h-1 (a free function: the
// vectoriser leaves the loop alone as a member).
LIRRA_CLONES_AVX2
void splitStep(const float* __restrict zr, const float* __restrict zi, const float* __restrict sr,
               const float* __restrict si, float* __restrict xr, float* __restrict xi, int h)
{
    for (int k = 1; k < h; ++k) {
        const float ar = zr[k], ai = zi[k];
        const float cr = zr[h - k], ci = -zi[h - k];
        const float er = 0.5f * (ar + cr), ei = 0.5f * (ai + ci);
        // (Z - conj) / 2j = (dr + j di) / 2j = (di - j dr) / 2
        const float dr = ar - cr, di = ai - ci;
        const float or_ = 0.5f * di, oi = -0.5f * dr;
        const float tr = sr[k], ti = si[k];
        xr[k] = er + or_ * tr - oi * ti;
        xi[k] = ei + or_ * ti + oi * tr;
    }
}

// Even and odd samples in bit-reversed order by gathering (the permutation
// is its own inverse).
LIRRA_CLONES_AVX2
void gatherReversed(const float* __restrict x, const int* __restrict rev, float* __restrict zr,
                    float* __restrict zi, int h)
{
    for (int i = 0; i < h; ++i) {
        const int r = rev[i];
        zr[i] = x[2 * r];
        zi[i] = x[2 * r + 1];
    }
}

} // namespace

RealFFT::RealFFT(int mexp)
    : m(std::clamp(mexp, 1, kMaxExp)), n(1 << m), h(n / 2)
{
    int bits = m - 1;
    bitrev.resize(size_t(h));
    for (int i = 0; i < h; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        bitrev[size_t(i)] = r;
    }
    // Stage with half-length `half` uses e^(-j pi j / half), j < half.
    for (int half = 1; half < h; half *= 2)
        for (int j = 0; j < half; ++j) {
            const double a = -std::numbers::pi * j / half;
            twr.push_back(float(std::cos(a)));
            twi.push_back(float(std::sin(a)));
        }
    for (int k = 0; k < h; ++k) {
        const double a = -2.0 * std::numbers::pi * k / n;
        splitr.push_back(float(std::cos(a)));
        spliti.push_back(float(std::sin(a)));
    }
    wr.resize(size_t(h));
    wi.resize(size_t(h));
}

LIRRA_CLONES_AVX2
void RealFFT::complexForward(float* __restrict re, float* __restrict im) const
{
    size_t tw = 0;
    int half = 1;
    if (h >= 4) {
        // The first two stages as one radix-4 pass: twiddles 1 and -j only.
        for (int i = 0; i < h; i += 4) {
            const float ar = re[i] + re[i + 1], ai = im[i] + im[i + 1];
            const float br = re[i] - re[i + 1], bi = im[i] - im[i + 1];
            const float cr = re[i + 2] + re[i + 3], ci = im[i + 2] + im[i + 3];
            const float dr = re[i + 2] - re[i + 3], di = im[i + 2] - im[i + 3];
            re[i] = ar + cr;
            im[i] = ai + ci;
            re[i + 2] = ar - cr;
            im[i + 2] = ai - ci;
            // (br + j bi) +- (-j)(dr + j di) = (br +- di) + j (bi -+ dr)
            re[i + 1] = br + di;
            im[i + 1] = bi - dr;
            re[i + 3] = br - di;
            im[i + 3] = bi + dr;
        }
        tw = 1 + 2;
        half = 4;
    }
    for (; half < h; half *= 2) {
        const float* cr = twr.data() + tw;
        const float* ci = twi.data() + tw;
        for (int i = 0; i < h; i += 2 * half) {
            float* ar = re + i;
            float* ai = im + i;
            float* br = re + i + half;
            float* bi = im + i + half;
            for (int j = 0; j < half; ++j) {
                const float vr = br[j] * cr[j] - bi[j] * ci[j];
                const float vi = br[j] * ci[j] + bi[j] * cr[j];
                const float ur = ar[j], ui = ai[j];
                ar[j] = ur + vr;
                ai[j] = ui + vi;
                br[j] = ur - vr;
                bi[j] = ui - vi;
            }
        }
        tw += size_t(half);
    }
}

LIRRA_CLONES_AVX2
void RealFFT::forward(const float* x, float* re, float* im)
{
    gatherReversed(x, bitrev.data(), wr.data(), wi.data(), h);
    complexForward(wr.data(), wi.data());
    // Split: Z = FFT of z[n] = x[2n] + j x[2n+1]; E[k] = (Z[k] + conj Z[h-k]) / 2,
    // O[k] = (Z[k] - conj Z[h-k]) / 2j, X[k] = E[k] + e^(-j 2 pi k / n) O[k].
    re[0] = wr[0] + wi[0];
    im[0] = 0.0f;
    re[h] = wr[0] - wi[0];
    im[h] = 0.0f;
    splitStep(wr.data(), wi.data(), splitr.data(), spliti.data(), re, im, h);
}

} // namespace lirra::sig
