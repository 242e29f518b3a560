#include "signal/analysis/HPF.h"

#include <cmath>
#include <numbers>

namespace lirra::signal {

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
    for (int k = -mval; k <= mval; ++k) {
        const long long j = c + k;
        if (j < 0 || j >= isrc) continue;
        const double x = xbuf[j & (kRing - 1)];
        y0 += x;
        for (int i = 0; i < 3; ++i) {
            const double a = -2.0 * std::numbers::pi * (i + 1) * k / nval;
            yr[i] += x * std::cos(a);
            yi[i] += x * std::sin(a);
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

int THPF::Apply(const SampleSource& src, float* dst, int mdst, long long dst_first)
{
    // Output n needs input n + M, or the end of a complete source.
    long long limit = src.complete ? src.nsamp : (long long)src.nsamp - mval;
    limit = std::min<long long>(limit, mdst);
    const double inv_n = 1.0 / nval;
    while (ndst < limit) {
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
                ph[i] += i + 1;
                if (ph[i] >= nval) ph[i] -= nval;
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

} // namespace lirra::signal
