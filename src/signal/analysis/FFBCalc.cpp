#include "signal/analysis/FFBCalc.h"

#include <algorithm>
#include <cmath>

namespace lirra::sig {

formantT PickFormants(const float* pairs, int nffb)
{
    static constexpr float kLimit[3] = {1.3f, 3.1f, 4.2f};
    formantT ff;
    int i = 0;
    for (int n = 0; n < 3; ++n) {
        while (i < nffb && pairs[2 * i] < kLimit[n] && pairs[2 * i + 1] > 0.6f) ++i;
        if (i >= nffb) break;
        if (pairs[2 * i] < kLimit[n]) ff.f[n] = pairs[2 * i];
        ++i;
    }
    return ff;
}

TFFBCalc::TFFBCalc(std::shared_ptr<IAnalysedImage> src) : wo_src(std::move(src)) {}

double TFFBCalc::LevelDB(double rms) const
{
    if (!(rms > 0.0) || !wo_src) return -100.0;
    const SampleSource& s = wo_src->Source();
    // An unscaled image counts its full code range as the calibration range.
    const double R = s.range != 0.0 ? std::abs(s.range) : std::ldexp(1.0, s.res);
    return 20.0 * std::log10(rms * 4.0 / R);
}

void TFFBCalc::FramePredictor(int iframe, int lframe, int n, double alpha, std::vector<double>& a, double& rms)
{
    n = std::clamp(n, 0, kMaxOrder);
    rms = 0.0;
    long long L = std::min(lframe, 4096);
    if (wo_src && (long long)wo_src->Source().nsamp < (long long)iframe + L) wo_src->Require((long long)iframe + L);
    const SampleSource* s = wo_src ? &wo_src->Source() : nullptr;
    if (!s || (long long)s->nsamp < (long long)iframe + L) L = s ? (long long)s->nsamp - iframe : 0;
    if (L < 1) L = 0;
    const int Li = int(L);
    // s(i0 - n - 2) .. s(i0 + L - 1)
    const int count = Li + n + 2;
    sbuf.assign(size_t(count), 0.0f);
    if (s && Li > 0) s->read((long long)iframe - n - 2, count, sbuf.data());
    const float* x = sbuf.data() + n + 2;   // x[j] = s(i0 + j)
    double sum = 0.0;
    for (int j = 0; j < Li; ++j) sum += double(x[j]) * x[j];
    if (Li >= 1 && sum > 0.0) rms = std::sqrt(sum / Li);
    if (n <= 0 || Li < 1) {
        a.assign(size_t(n) + 1, 0.0);
        a[0] = 1.0;
        return;
    }
    if (alpha != 0.0)
        for (int k = count - 1; k >= 1; --k) sbuf[k] -= float(alpha) * sbuf[k - 1];
    // First difference d(t), t = i0 - n .. i0 + L - 1.
    dbuf.assign(size_t(Li + n), 0.0);
    for (int k = 0; k < Li + n; ++k) dbuf[k] = double(sbuf[k + 2]) - double(sbuf[k + 1]);
    a = lpc::WeightedCovariance(dbuf.data(), n, Li, n);
    double g = 1.0;
    for (int k = 1; k <= n; ++k) {
        g *= 0.996;
        a[k] *= g;
    }
}

void TFFBCalc::Factorise(const std::vector<double>& a, int n, double T, factored_predictor& fp)
{
    lpc::Factor(a.data(), n, T, ftbl, fp);
}

bool TFFBCalc::FrameFFB(int iframe, int lframe, int n, factored_predictor& fp, float& dB)
{
    if (lframe < 1 || !wo_src) return false;
    std::vector<double> a;
    double rms = 0.0;
    FramePredictor(iframe, lframe, n, 0.0, a, rms);
    Factorise(a, int(a.size()) - 1, wo_src->Source().sample_ms, fp);
    dB = float(LevelDB(rms));
    return true;
}

TFFBAverage::TFFBAverage(std::shared_ptr<IAnalysedImage> src, int ncoef)
    : TFFBCalc(std::move(src)), ncoef(std::clamp(ncoef, 0, kMaxOrder)), lar_avg(size_t(this->ncoef) + 1, 0.0)
{
}

bool TFFBAverage::ratios(int iframe, int lframe, std::vector<double>& g)
{
    if (lframe <= 0) return false;
    double rms = 0.0;
    FramePredictor(iframe, lframe, ncoef, 0.0, g, rms);
    return lpc::ToLogAreaRatios(g.data(), ncoef);
}

void TFFBAverage::AddPoint(int iframe, int lframe)
{
    if (!ratios(iframe, lframe, work)) return;
    ++navg;
    for (int i = 1; i <= ncoef; ++i) lar_avg[i] += work[i];
    sample_ms = wo_src->Source().sample_ms;
}

void TFFBAverage::RemovePoint(int iframe, int lframe)
{
    if (!ratios(iframe, lframe, work)) return;
    --navg;
    for (int i = 1; i <= ncoef; ++i) lar_avg[i] -= work[i];
}

void TFFBAverage::Reset()
{
    std::fill(lar_avg.begin(), lar_avg.end(), 0.0);
    navg = 0;
}

void TFFBAverage::GetAvg(factored_predictor& fp)
{
    fp = factored_predictor{};
    if (navg <= 0) return;
    std::vector<double> a(size_t(ncoef) + 1, 0.0);
    for (int i = 1; i <= ncoef; ++i) a[i] = lar_avg[i] / navg;
    lpc::FromLogAreaRatios(a.data(), ncoef);
    Factorise(a, ncoef, sample_ms, fp);
}

} // namespace lirra::sig
