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
    since_resync = 0;
}

int THPF::Apply(const SampleSource& src, float* dst, int mdst)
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
            while (isrc <= enter) {
                xbuf[isrc & (kRing - 1)] = src.at(isrc);   // 0 past the end
                ++isrc;
            }
            const long long leave = centre - mval;
            const double d = double(xbuf[enter & (kRing - 1)])
                             - (leave >= 0 ? double(xbuf[leave & (kRing - 1)]) : 0.0);
            y0 += d;
            for (int i = 0; i < 3; ++i) {
                const double ar = yr[i] + gr[i] * d;
                const double ai = yi[i] + gi[i] * d;
                yr[i] = ar * wr[i] - ai * wi[i];
                yi[i] = ar * wi[i] + ai * wr[i];
            }
            ++centre;
        }
        if (++since_resync >= kResync) resync();
        const double avg = (y0 + 2.0 * (kHarm[0] * yr[0] + kHarm[1] * yr[1] + kHarm[2] * yr[2])) * inv_n;
        dst[ndst] = float(double(xbuf[ndst & (kRing - 1)]) - avg);
        ++ndst;
    }
    return ndst;
}

} // namespace lirra::signal
