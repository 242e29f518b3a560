#include "signal/analysis/FFBCalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

int FormantStep(double T)
{
    if (!(T > 0.0) || !std::isfinite(T)) return 1;
    return std::max(1, int(std::floor(1.0 / (T * 2.0 * kFormantBandKHz) + 1e-9)));
}

double FormantAnalysisMs(double T)
{
    return T * FormantStep(T);
}

int DefaultFormantOrder(double T)
{
    const double ms = FormantAnalysisMs(T);
    return ms > 0.0 && 1.0 / ms > 13.0 ? 16 : kDefaultFormantOrder;
}

int TFFBCalc::Step() const
{
    return wo_src ? FormantStep(wo_src->Source().sample_ms) : 1;
}

double TFFBCalc::AnalysisMs() const
{
    return wo_src ? FormantAnalysisMs(wo_src->Source().sample_ms) : 0.0;
}

void TFFBCalc::Lowpass(int D)
{
    if (D == lp_step) return;
    lp_step = D;
    lp.clear();
    if (D <= 1) return;
    // Blackman-windowed sinc of 16 D + 1 taps, cut at 0.9 of the reduced
    // Nyquist frequency (4.96 kHz at 44.1 kHz), unit gain at 0 Hz.
    const int K = 8 * D;
    const double fc = 0.9 * 0.5 / D;
    double sum = 0.0;
    for (int k = -K; k <= K; ++k) {
        const double x = 2.0 * std::numbers::pi * fc * k;
        const double sinc = k == 0 ? 1.0 : std::sin(x) / (std::numbers::pi * k) / (2.0 * fc);
        const double u = double(k + K) / (2.0 * K);
        const double w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * u) + 0.08 * std::cos(4.0 * std::numbers::pi * u);
        lp.push_back(sinc * w);
        sum += sinc * w;
    }
    for (double& v : lp) v /= sum;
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
    // The level is that of the frame at the image's rate.
    raw.assign(size_t(std::max(Li, 1)), 0.0f);
    if (s && Li > 0) s->read(iframe, Li, raw.data());
    double sum = 0.0;
    for (int j = 0; j < Li; ++j) sum += double(raw[j]) * raw[j];
    if (Li >= 1 && sum > 0.0) rms = std::sqrt(sum / Li);
    // The predictor is that of the frame at the reduced rate: sample m of it
    // is the low-passed image at iframe + m D.
    const int D = Step();
    if (n <= 0 || Li < 1) {
        a.assign(size_t(n) + 1, 0.0);
        a[0] = 1.0;
        return;
    }
    // A period shorter than kFormantSpanMs is analysed together with its
    // neighbours (one after, one before, and so on), each period weighted
    // alike, as far as the image reaches.
    int before = 0, after = 0;
    const double T = s->sample_ms;
    while ((before + after + 1) * double(Li) * T < kFormantSpanMs && (before + after + 2) * Li <= 4096) {
        if (after <= before) ++after;
        else ++before;
    }
    before = int(std::min<long long>(before, iframe / Li));
    Lowpass(D);
    const int K = D > 1 ? (int(lp.size()) - 1) / 2 : 0;
    const auto reach = [&](int periods) { return (long long)iframe + (long long)(periods + 1) * Li + K; };
    if (after > 0 && (long long)s->nsamp < reach(after)) {
        wo_src->Require(reach(after));
        s = &wo_src->Source();
    }
    while (after > 0 && (long long)s->nsamp < reach(after)) --after;
    const long long s0 = (long long)iframe - (long long)before * Li;
    const int span = (before + after + 1) * Li;
    const int Ld = D > 1 ? (span + D - 1) / D : span;
    // s(s0 - n - 2) .. s(s0 + span - 1) at the reduced rate.
    const int count = Ld + n + 2;
    sbuf.assign(size_t(count), 0.0f);
    if (D <= 1) {
        s->read(s0 - n - 2, count, sbuf.data());
    } else {
        const long long first = s0 - (long long)(n + 2) * D - K;
        const int width = (count - 1) * D + 2 * K + 1;
        if ((long long)s->nsamp < first + width) {
            wo_src->Require(first + width);
            s = &wo_src->Source();
        }
        raw.assign(size_t(width), 0.0f);
        s->read(first, width, raw.data());
        for (int m = 0; m < count; ++m) {
            const float* r = raw.data() + size_t(m) * D;
            double v = 0.0;
            for (int k = 0; k <= 2 * K; ++k) v += lp[size_t(k)] * r[k];
            sbuf[size_t(m)] = float(v);
        }
    }
    if (alpha != 0.0)
        for (int k = count - 1; k >= 1; --k) sbuf[k] -= float(alpha) * sbuf[k - 1];
    // Each period weighs kFormantWeight from kFormantWeightFrom to
    // kFormantWeightTo of its length (the frame begins a quarter period
    // before its epoch: the part after the excitation, before the glottis
    // opens again) and 1 elsewhere.
    wbuf.assign(size_t(Ld), 1.0);
    for (int m = 0; m < Ld; ++m) {
        const double u = double((long long)m * D % Li) / Li;
        if (u >= kFormantWeightFrom && u <= kFormantWeightTo) wbuf[size_t(m)] = kFormantWeight;
    }
    // Emphasis d(t) = s(t) - e s(t - 1), t = s0 - n .. s0 + span - 1: the
    // first difference (e = 1), unless the frame predicts badly with it
    // (noise above the formants, lifted by the difference, dominates):
    // then less, down to kNoisyEmphasis.
    const auto emphasise = [&](double e) {
        dbuf.assign(size_t(Ld + n), 0.0);
        for (int k = 0; k < Ld + n; ++k) dbuf[k] = double(sbuf[k + 2]) - e * double(sbuf[k + 1]);
    };
    emphasise(1.0);
    a = lpc::WeightedCovariance(dbuf.data(), n, wbuf.data(), Ld, n);
    const double err = lpc::RelativeErrorDB(dbuf.data(), n, wbuf.data(), Ld, a);
    if (err > kCleanErrorDB) {
        const double u = std::min(1.0, (err - kCleanErrorDB) / (kNoisyErrorDB - kCleanErrorDB));
        emphasise(1.0 - u * (1.0 - kNoisyEmphasis));
        a = lpc::WeightedCovariance(dbuf.data(), n, wbuf.data(), Ld, n);
    }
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
    Factorise(a, int(a.size()) - 1, AnalysisMs(), fp);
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
    sample_ms = AnalysisMs();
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
