#include "signal/analysis/HPF.h"

#include "signal/analysis/Clones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirra::sig {

namespace {
constexpr double kHarm[3] = {0.989, 0.69, 0.09};
}

void THPF::InitWaveImage(double sample_ms)
{
    mval = sample_ms > 0.0 ? int(std::nearbyint(window_ms / (2.0 * sample_ms))) : 0;
    mval = std::clamp(mval, 0, 2048);
    nval = 2 * mval + 1;
    ndst = 0;
    isrc = 0;
    centre = -mval - 1;
    y0 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double h = i + 1;
        wr[i] = std::cos(2.0 * std::numbers::pi * h / nval);
        wi[i] = std::sin(2.0 * std::numbers::pi * h / nval);
        const double sign = (i % 2 == 0) ? -1.0 : 1.0;   // (-1)^h
        gr[i] = sign * std::cos(std::numbers::pi * h / nval);
        gi[i] = -sign * std::sin(std::numbers::pi * h / nval);
        yr[i] = yi[i] = 0.0;
    }
    std::fill(xbuf.begin(), xbuf.end(), 0.0f);
    since_resync = 0;
    // H_i(c) = e^(j 2 pi i (c+1)/N) G_i(c) with G_i(c) = sum_m d_m g_i e^(-j 2 pi i m/N):
    // G only adds table terms, so no multiplication sits on the per-sample chain.
    baser.resize(size_t(nval));
    basei.resize(size_t(nval));
    for (int k = 0; k < nval; ++k) {
        baser[size_t(k)] = std::cos(2.0 * std::numbers::pi * k / nval);
        basei[size_t(k)] = -std::sin(2.0 * std::numbers::pi * k / nval);
    }
    for (int i = 0; i < 3; ++i) {
        ar_[i].resize(size_t(nval));
        ai_[i].resize(size_t(nval));
        for (int k = 0; k < nval; ++k) {
            ar_[i][size_t(k)] = gr[i] * baser[size_t(k)] - gi[i] * basei[size_t(k)];
            ai_[i][size_t(k)] = gr[i] * basei[size_t(k)] + gi[i] * baser[size_t(k)];
        }
        Gr[i] = Gi[i] = 0.0;
        ph[i] = int((nval - ((long long)(i + 1) * mval) % nval) % nval);
    }
}

void THPF::StartAt(long long out)
{
    if (out <= 0)
        return;
    // The window is placed one step before `out` with its sums left as they
    // are: the first step fetches input from out - M, and the recomputation
    // that follows (as at every restart point) replaces the sums entirely.
    ndst = out;
    centre = out - 1;
    isrc = out - mval;
    for (int i = 0; i < 3; ++i)
        ph[i] = int((long long)(i + 1) * (out % nval) % nval);   // (i+1)(centre+1) mod N
    since_resync = kResync - 1;
}

std::int16_t THPF::toCode(double value, double codeScale)
{
    const double c = std::nearbyint(value / codeScale);
    return std::int16_t(std::clamp(c, -32768.0, 32767.0));
}

// Recomputes the sums of the window centred on ndst from the buffered input.
void THPF::resync()
{
    const long long c = ndst;
    y0 = 0.0;
    for (int i = 0; i < 3; ++i) yr[i] = yi[i] = 0.0;
    if (rsr.size() != size_t(3 * nval)) {
        // The factors of every recomputation, once per filter (a long
        // recording has one recomputation per 65536 samples).
        rsr.resize(size_t(3 * nval));
        rsi.resize(size_t(3 * nval));
        for (int k = -mval; k <= mval; ++k)
            for (int i = 0; i < 3; ++i) {
                const double a = -2.0 * std::numbers::pi * (i + 1) * k / nval;
                rsr[size_t(3 * (k + mval) + i)] = std::cos(a);
                rsi[size_t(3 * (k + mval) + i)] = std::sin(a);
            }
    }
    for (int k = -mval; k <= mval; ++k) {
        const long long j = c + k;
        if (j < 0 || j >= isrc) continue;
        const double x = xbuf[j & (kRing - 1)];
        y0 += x;
        const double* cr = rsr.data() + 3 * (k + mval);
        const double* ci = rsi.data() + 3 * (k + mval);
        for (int i = 0; i < 3; ++i) {
            yr[i] += x * cr[i];
            yi[i] += x * ci[i];
        }
    }
    // G_i = H_i e^(-j 2 pi i (c+1)/N).
    for (int i = 0; i < 3; ++i) {
        const size_t k = size_t(((c + 1) % nval) * (i + 1) % nval);
        Gr[i] = yr[i] * baser[k] - yi[i] * basei[k];
        Gi[i] = yr[i] * basei[k] + yi[i] * baser[k];
    }
    since_resync = 0;
}

// `run` outputs from ndst on, each one step of the window (its entering
// sample already in the ring, its leaving one at or after the start) and no
// recomputation among them: the same operations in the same order as the
// general loop of Apply. The running sums, a chain of additions per sample,
// go in a tight loop of their own; the outputs, which depend only on the sums
// of their own sample, follow in a loop over a chunk of samples that
// vectorises (the factors of the new phases read from tables by phase).
LIRRA_CLONES_AVX2 void THPF::steadyRun(float* out, int run, double inv_n)
{
    constexpr long long mask = kRing - 1;
    constexpr int kChunk = 256;
    const int N = nval;
    const size_t tn = size_t(N) + 1;
    if (outr.size() != 3 * tn) {
        // Factor of harmonic i at phase index m: base[((i+1) m) mod N], m = 0..N.
        outr.resize(3 * tn);
        outi.resize(3 * tn);
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m <= N; ++m) {
                const size_t k = size_t((long long)(i + 1) * m % N);
                outr[size_t(i) * tn + size_t(m)] = baser[k];
                outi[size_t(i) * tn + size_t(m)] = basei[k];
            }
    }
    const float* xb = xbuf.data();
    const double *a0r = ar_[0].data(), *a0i = ai_[0].data(), *a1r = ar_[1].data(), *a1i = ai_[1].data(),
                 *a2r = ar_[2].data(), *a2i = ai_[2].data();
    double s0 = y0, g0r = Gr[0], g0i = Gi[0], g1r = Gr[1], g1i = Gi[1], g2r = Gr[2], g2i = Gi[2];
    int p0 = ph[0], p1 = ph[1], p2 = ph[2];
    long long n = ndst;
    double S[kChunk], G0r[kChunk], G0i[kChunk], G1r[kChunk], G1i[kChunk], G2r[kChunk], G2i[kChunk];
    for (const long long end = ndst + run; n < end;) {
        // A chunk within which neither the phase index p0 (the new phase
        // reaches N at most, a copy of 0 in the tables) nor the ring wraps.
        const int len = int(std::min<long long>({end - n, kChunk, N - p0, kRing - (n & mask)}));
        const int q0 = p0;
        const long long n0 = n;
        for (int j = 0; j < len; ++j, ++n) {
            const double d = double(xb[(n + mval) & mask]) - double(xb[(n - 1 - mval) & mask]);
            s0 += d;
            g0r += d * a0r[p0];
            g0i += d * a0i[p0];
            g1r += d * a1r[p1];
            g1i += d * a1i[p1];
            g2r += d * a2r[p2];
            g2i += d * a2i[p2];
            p0 = p0 + 1 >= N ? p0 + 1 - N : p0 + 1;
            p1 = p1 + 2 >= N ? p1 + 2 - N : p1 + 2;
            p2 = p2 + 3 >= N ? p2 + 3 - N : p2 + 3;
            S[j] = s0;
            G0r[j] = g0r;
            G0i[j] = g0i;
            G1r[j] = g1r;
            G1i[j] = g1i;
            G2r[j] = g2r;
            G2i[j] = g2i;
        }
        // Re H_i = Re(conj(base[((i+1)(c+1)) mod N]) G_i) at the new phase q0 + 1 + j.
        const double* __restrict v0r = outr.data() + (q0 + 1);
        const double* __restrict v0i = outi.data() + (q0 + 1);
        const double* __restrict v1r = outr.data() + tn + size_t(q0 + 1);
        const double* __restrict v1i = outi.data() + tn + size_t(q0 + 1);
        const double* __restrict v2r = outr.data() + 2 * tn + size_t(q0 + 1);
        const double* __restrict v2i = outi.data() + 2 * tn + size_t(q0 + 1);
        const float* __restrict xs = xb + (n0 & mask);
        float* __restrict o = out + n0;
        for (int j = 0; j < len; ++j) {
            const double re0 = v0r[j] * G0r[j] + v0i[j] * G0i[j];
            const double re1 = v1r[j] * G1r[j] + v1i[j] * G1i[j];
            const double re2 = v2r[j] * G2r[j] + v2i[j] * G2i[j];
            const double avg = (S[j] + 2.0 * (kHarm[0] * re0 + kHarm[1] * re1 + kHarm[2] * re2)) * inv_n;
            o[j] = float(double(xs[j]) - avg);
        }
    }
    y0 = s0;
    Gr[0] = g0r, Gi[0] = g0i, Gr[1] = g1r, Gi[1] = g1i, Gr[2] = g2r, Gi[2] = g2i;
    ph[0] = p0, ph[1] = p1, ph[2] = p2;
    centre = n - 1;
    since_resync += run;
    ndst = n;
}

int THPF::Apply(const SampleSource& src, float* dst, int mdst, long long dst_first)
{
    // Output n needs input n + M, or the end of a complete source.
    long long limit = src.complete ? src.nsamp : (long long)src.nsamp - mval;
    limit = std::min<long long>(limit, mdst);
    const double inv_n = 1.0 / nval;
    while (ndst < limit) {
        if (centre == ndst - 1 && ndst > mval && nval > 3) {
            // Steady state: a run of outputs whose entering samples are in the
            // ring and which needs no recomputation goes through the tight loop.
            const long long run = std::min({limit - ndst, isrc - mval - ndst, (long long)(kResync - 1 - since_resync)});
            if (run > 0) {
                steadyRun(dst - dst_first, int(run), inv_n);
                continue;
            }
        }
        // Move the window from its centre to ndst: per step x[centre+1+M]
        // enters and x[centre-M] leaves (the window starts empty, centred on -M-1).
        while (centre < ndst) {
            const long long enter = centre + 1 + mval;
            if (isrc <= enter) {
                // Fetch a block of input at once (0 past the end), up to what is needed.
                const long long want = std::max<long long>(enter, std::min<long long>(limit - 1 + mval, isrc + 1023));
                const int cnt = int(std::min<long long>(want - isrc + 1, kRing - (isrc & (kRing - 1))));
                src.read(isrc, cnt, xbuf.data() + (isrc & (kRing - 1)));
                isrc += cnt;
                continue;
            }
            const long long leave = centre - mval;
            const double d = double(xbuf[enter & (kRing - 1)])
                             - (leave >= 0 ? double(xbuf[leave & (kRing - 1)]) : 0.0);
            y0 += d;
            // ph[i] is the phase index (i+1)(centre+1) mod N of this step.
            for (int i = 0; i < 3; ++i) {
                const size_t k = size_t(ph[i]);
                Gr[i] += d * ar_[i][k];
                Gi[i] += d * ai_[i][k];
                ph[i] = (ph[i] + i + 1) % nval;   // nval may be as small as 1
            }
            ++centre;
        }
        if (++since_resync >= kResync) resync();
        // Re H_i = Re(conj(base[(i (c+1)) mod N]) G_i).
        double re[3];
        for (int i = 0; i < 3; ++i) {
            const size_t k = size_t(ph[i]);   // (i+1)(ndst+1) mod N
            re[i] = baser[k] * Gr[i] + basei[k] * Gi[i];
        }
        const double avg = (y0 + 2.0 * (kHarm[0] * re[0] + kHarm[1] * re[1] + kHarm[2] * re[2])) * inv_n;
        dst[ndst - dst_first] = float(double(xbuf[ndst & (kRing - 1)]) - avg);
        ++ndst;
    }
    return int(ndst);
}

} // namespace lirra::sig
