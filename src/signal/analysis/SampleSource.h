#pragma once
// A read-only view on the samples of one channel, as the analyses see them.
// The samples are either 16-bit codes of a wave image (physical value =
// code * range / 2^res, or the code itself when range is 0) or physical values
// as floats. The view does not own the samples; nsamp may grow between calls
// while `complete` is false (a recording, or a filter still producing).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lirra::sig {

struct SampleSource {
    const std::int16_t* codes = nullptr;  // either codes ...
    const float* values = nullptr;        // ... or physical values
    long long first = 0;                  // index of codes[0] / values[0]: a window on a
                                          // longer signal; earlier samples read as 0
    int nsamp = 0;                        // samples present (indices below nsamp)
    bool complete = true;                 // no more samples will come
    double sample_ms = 0.0;               // sample period
    double range = 20.0;                  // physical span of the full code range
    int res = 15;                         // resolution of the codes in bits

    // Factor from a code to its physical value.
    double codeScale() const { return range != 0.0 ? range / std::ldexp(1.0, res) : 1.0; }

    // Physical value of sample i; 0 outside 0..nsamp-1 and for non-finite floats.
    float at(long long i) const
    {
        if (i < std::max<long long>(first, 0) || i >= nsamp) return 0.0f;
        if (codes) return float(codes[i - first] * codeScale());
        const float v = values ? values[i - first] : 0.0f;
        return std::isfinite(v) ? v : 0.0f;
    }

    // Samples from..from+count-1 times `scale`, zero outside the present samples.
    void read(long long from, int count, float* out, double scale = 1.0) const
    {
        const long long lo = std::min<long long>(std::max<long long>({from, first, 0}), from + count);
        const long long hi = std::max<long long>(std::min<long long>(from + count, nsamp), lo);
        int k = 0;
        for (long long i = from; i < lo; ++i) out[k++] = 0.0f;
        if (codes) {
            const float s = float(codeScale() * scale);
            for (long long i = lo; i < hi; ++i) out[k++] = codes[i - first] * s;
        } else if (values) {
            const float s = float(scale);
            // Select, then scale: a multiplication only on the chosen value
            // would keep the loop from vectorising.
            const float* v = values + (lo - first);
            float* o = out + k;
            const int m = int(hi - lo);
            for (int j = 0; j < m; ++j) o[j] = (std::isfinite(v[j]) ? v[j] : 0.0f) * s;
            k += m;
        }
        while (k < count) out[k++] = 0.0f;
    }

    // Every stride-th sample from first (count of them) times `scale`, zero outside.
    void readStrided(long long from, int count, int stride, float* out, double scale = 1.0) const
    {
        if (stride == 1) return read(from, count, out, scale);
        const float cs = float((codes ? codeScale() : 1.0) * scale);
        const long long lo = std::max<long long>(first, 0);
        // Outputs k0..k1-1 fall on present samples (lo <= i < nsamp).
        const auto firstAtOrAbove = [&](long long bound) {
            return (int)std::clamp<long long>(bound <= from ? 0 : (bound - from + stride - 1) / stride, 0, count);
        };
        const int k0 = firstAtOrAbove(lo), k1 = std::max(k0, firstAtOrAbove(nsamp));
        for (int k = 0; k < k0; ++k) out[k] = 0.0f;
        if (codes) {
            const std::int16_t* c = codes + (from + (long long)k0 * stride - first);
            for (int k = k0; k < k1; ++k, c += stride) out[k] = *c * cs;
        } else if (values) {
            const float* v = values + (from + (long long)k0 * stride - first);
            if (stride == 2) {
                // The usual decimation, written so that it vectorises.
                for (int k = 0; k < k1 - k0; ++k) {
                    const float a = v[2 * k];
                    out[k0 + k] = (std::isfinite(a) ? a : 0.0f) * cs;
                }
            } else {
                for (int k = k0; k < k1; ++k, v += stride) out[k] = (std::isfinite(*v) ? *v : 0.0f) * cs;
            }
        } else {
            for (int k = k0; k < k1; ++k) out[k] = 0.0f;
        }
        for (int k = k1; k < count; ++k) out[k] = 0.0f;
    }
};

} // namespace lirra::sig
