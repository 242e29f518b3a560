#pragma once
// TFFBCalc, the formant analysis of one frame, and TFFBAverage, the average
// of the predictors of several frames.
//
// A frame is [iframe, iframe + lframe) in samples of the analysed image (the
// high-passed signal), one pitch period beginning a quarter period before its
// epoch; its predictor is the weighted covariance predictor of the emphasised
// frame at a reduced rate (see FormantStep, kFormantSpanMs and
// lpc::WeightedCovariance), with the bandwidths widened by 0.996^k, and its
// candidates the factorisation of that predictor (lpc::Factor). Frequencies
// and bandwidths in kHz, levels (taken at the image's rate, over the frame
// alone) in dB.
//
// The analysed image is shared (std::shared_ptr) by the list, its frame
// source and the averager; it computes its samples on demand (Require).

#include "signal/analysis/FFT.h"
#include "signal/analysis/LPC.h"
#include "signal/analysis/SampleSource.h"

#include <memory>
#include <vector>

namespace lirra::sig {

// The image a formant analysis reads: a sample view that can be asked for
// more samples.
class IAnalysedImage {
public:
    virtual ~IAnalysedImage() = default;
    // The samples present now (the view stays valid until the next Require).
    virtual const SampleSource& Source() const = 0;
    // Asks for the samples below `upto` (as far as they can be made now).
    virtual void Require(long long upto) = 0;
    // Capacity in samples.
    virtual int Get_msamp() const = 0;
};

// An image whose samples are all present (tests, whole files).
class TFixedImage : public IAnalysedImage {
public:
    explicit TFixedImage(const SampleSource& s) : src(s) {}
    const SampleSource& Source() const override { return src; }
    void Require(long long) override {}
    int Get_msamp() const override { return src.nsamp; }

private:
    SampleSource src;
};

// The predictor is computed at 1/FormantStep(T) of the image's rate: the
// largest integer step that keeps at least twice kFormantBandKHz (11 kHz:
// 44.1 and 48 kHz are analysed at 11.025 and 12 kHz, 22.05 at 11.025, 16 and
// 32 at 16 kHz, 8 kHz as it is). Above the formant band a recording holds
// mostly noise, which at full rate draws the poles away from F1..F3.
constexpr double kFormantBandKHz = 5.5;
// The predictor order for that rate (the order given to an analysis is the
// order at the reduced rate).
constexpr int kDefaultFormantOrder = 12;
int FormantStep(double T);
// The order for a recording of sample period T (ms) when none is given:
// kDefaultFormantOrder where the analysis runs at 8-12 kHz, 16 where it runs
// at 16 kHz (16, 32 and 64 kHz recordings): their band to 8 kHz holds one
// more resonance, and at 12 F2 of a back vowel comes out 6-8 % high.
int DefaultFormantOrder(double T);
// The sample period (ms) of the reduced rate.
double FormantAnalysisMs(double T);

// A frame shorter than this (ms: a voice above about 60 Hz) is analysed over
// as many neighbouring periods as make it up: one period of a high voice
// holds too few samples for the predictor, and noise draws it off.
constexpr double kFormantSpanMs = 16.0;
// The part of each period that weighs kFormantWeight (1 elsewhere), as
// shares of the period from the frame start: from about a tenth of a period
// after the epoch to half a period after it, where the vocal tract rings
// freely; the weighted part ends before the glottis opens again.
constexpr double kFormantWeightFrom = 0.35, kFormantWeightTo = 0.74, kFormantWeight = 17.0;
// Emphasis: the first difference, unless the frame's prediction error with
// it lies above kCleanErrorDB of its energy; from there to kNoisyErrorDB the
// emphasis falls to kNoisyEmphasis (the difference lifts white noise above
// the formants, where a weak F2 of /u/ then drowns).
constexpr double kCleanErrorDB = -20.0, kNoisyErrorDB = -12.0, kNoisyEmphasis = 0.3;

// F1, F2, F3 in kHz; 0 = missing.
struct formantT {
    float f[3]{0.0f, 0.0f, 0.0f};
};

// Picks F1..F3 from nffb (frequency, bandwidth) pairs in ascending frequency:
// one shared scan, limits 1.3, 3.1 and 4.2 kHz, bandwidths above 0.6 kHz
// passed over below the limit.
formantT PickFormants(const float* pairs, int nffb);

class TFFBCalc {
public:
    explicit TFFBCalc(std::shared_ptr<IAnalysedImage> src);
    virtual ~TFFBCalc() = default;

    // The frame predictor a[0..n] of [iframe, iframe + lframe) with
    // pre-emphasis alpha (0 in every analysis here) and the frame's rms
    // (before pre-emphasis). Frames are cut to 4096 samples and to the
    // samples the image can give.
    void FramePredictor(int iframe, int lframe, int n, double alpha, std::vector<double>& a, double& rms);
    // The candidates of a frame (alpha 0) and its level; false for lframe < 1.
    bool FrameFFB(int iframe, int lframe, int n, factored_predictor& fp, float& dB);
    // The level in dB of a frame rms: 20 log10(rms * 4 / |range|), -100 for 0.
    double LevelDB(double rms) const;
    void Factorise(const std::vector<double>& a, int n, double T, factored_predictor& fp);

    const std::shared_ptr<IAnalysedImage>& Image() const { return wo_src; }
    // The image's FormantStep and the reduced rate's sample period.
    int Step() const;
    double AnalysisMs() const;

protected:
    std::shared_ptr<IAnalysedImage> wo_src;
    int nexp = 8;
    RealFFT ftbl{8};
    std::vector<float> sbuf;
    std::vector<double> dbuf, wbuf;
    // The anti-alias filter for step D (taps in lp, made once per step).
    void Lowpass(int D);
    int lp_step = 0;
    std::vector<double> lp;
    std::vector<float> raw;
};

// Running average of frame predictors in log-area ratios.
class TFFBAverage : public TFFBCalc {
public:
    TFFBAverage(std::shared_ptr<IAnalysedImage> src, int ncoef);
    // Adds (removes) the frame's predictor; nothing for lframe <= 0 or a
    // predictor with a reflection coefficient beyond +-0.999.
    void AddPoint(int iframe, int lframe);
    void RemovePoint(int iframe, int lframe);
    void Reset();
    // The average factored; empty when no frame is in the sums.
    void GetAvg(factored_predictor& fp);
    int Get_navg() const { return navg; }

private:
    bool ratios(int iframe, int lframe, std::vector<double>& g);
    int ncoef;
    std::vector<double> lar_avg;   // sums of the ratios, 1..ncoef
    int navg = 0;
    double sample_ms = 0.0;
    std::vector<double> work;
};

} // namespace lirra::sig
