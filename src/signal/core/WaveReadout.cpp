/*
 * Turns the stretch of a wave image between two cursors into one line of tab-separated text. Init
 * converts cursor positions into image sample indices (isamp, fsamp) using the ratio of the
 * cursors' sample period to the image's, so it needs the image from NewWaveImg first. The endpoint
 * readouts read the two samples directly, and they answer false while the final sample has not yet
 * arrived in a growing image. The statistics readouts pull the span through Accumulate in chunks
 * of at most kChunk samples. They keep running sums across Update calls and answer true once isamp
 * has passed fsamp. MakeWaveReadout picks a class by name and F0 flag, and MeasureSelection drives
 * one readout to its end.
 */
#include "signal/core/WaveReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace lirra::sig {

namespace {

// Formats v with snprintf into a field of at least `width` characters with `decimals` places. A
// result made only of zeros loses its minus sign. For example, fixed(-0.0004, 3) gives "-0.000",
// which becomes "0.000", and fixed(-0.01, 1, 6) gives "  -0.0", which becomes "   0.0".
std::string fixed(double v, int decimals, int width = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    std::string s = buf;
    // A value that rounds to zero reads 0.000, never -0.000.
    if (const auto minus = s.find('-'); minus != std::string::npos && s.find_first_of("123456789") == std::string::npos) {
        if (width > 0)
            s[minus] = ' ';   // keeps the width
        else
            s.erase(minus, 1);
    }
    return s;
}

} // namespace

void TWaveReadout::NewWaveImg(IWaveImgR* wi)
{
    isamp = fsamp;   // a running accumulation stops
    wiO = wi;
}

// Scales the cursors by ms over the image's period and truncates. For example, cursors counted at
// 1 ms on an image with a 2 ms period turn icur 301 into isamp 150. With no image, or a period
// that is not positive, the cursors are used as sample indices unchanged.
void TWaveReadout::Init(int is, int fs, int ic, int fc, double ms)
{
    iscn = is;
    fscn = fs;
    icur = ic;
    fcur = fc;
    const double t = wiO ? wiO->Get_sample_ms() : 0.0;
    if (t > 0) {
        isamp = static_cast<int>(icur * ms / t);
        fsamp = static_cast<int>(fcur * ms / t);
    } else {
        isamp = icur;
        fsamp = fcur;
    }
}

std::string TWaveReadout::Label() const
{
    const std::string cname = wiO ? wiO->Get_cname() : std::string();
    if (ch > 0)
        return "Ch " + std::to_string(ch) + (cname.empty() ? std::string() : " " + cname) + ":";
    return cname.empty() ? std::string() : cname + ":";
}

std::string TWaveReadout::Unit() const
{
    return "\t" + (wiO ? wiO->Get_uname() : std::string());
}

// The number of places shrinks as the range grows: 4 minus the truncated log10 of the range, kept
// within 0 to 3. For example, range 20 gives 4 - 1 = 3, range 200 gives 2, range 2000 gives 1, and
// range 0.5 gives 4, which is clamped to 3. A zero or non-finite range gives 3.
int TWaveReadout::Decimals() const
{
    if (!wiO || wiO->Get_cname() == "dB")
        return 1;
    const double r = std::fabs(wiO->Get_range());
    if (!(r > 0) || !std::isfinite(r))
        return 3;
    return std::clamp(4 - static_cast<int>(std::trunc(std::log10(r))), 0, 3);
}

bool TWaveReadout::Growing() const
{
    // Asking for no samples only answers whether the producer has more to come.
    return wiO && const_cast<IWaveImgR*>(wiO.get())->UpdateSamp(0);
}

bool TWaveReadout::WaitingForFinal() const
{
    // Dereferences wiO without a check, so callers must first make sure an image is set. It is
    // true when the final index lies at or beyond the samples present while the producer still has
    // more to come.
    return fsamp >= wiO->Get_nsamp() && Growing();
}

// There are three cases. If the span ends inside the present samples, the rest of the span is
// read. If the image is still growing, only the samples up to what is present are read. If the
// image is complete but shorter, the span is read to its end. For example, with 100 samples
// present and growing, isamp 10 and fsamp 1999, the chunk is 90 (samples 10 to 99). A second call
// before more samples arrive reads nothing and still answers false.
bool TWaveReadout::Accumulate(const std::function<void(float)>& take)
{
    if (!wiO || isamp > fsamp)
        return true;
    const int n = wiO->Get_nsamp();
    int chunk;
    if (fsamp + 1 < n)
        chunk = fsamp - isamp + 1;
    else if (Growing())
        chunk = n - isamp;   // what is there; the rest later
    else
        chunk = fsamp - isamp + 1;   // past the end reads as 0
    // The stack buffer holds kChunk floats, so no chunk may exceed it.
    chunk = std::min(chunk, kChunk);
    if (chunk > 0) {
        float v[kChunk];
        wiO->GetSampLst(v, isamp, chunk);
        isamp += chunk;
        for (int i = 0; i < chunk; ++i)
            take(v[i]);
    }
    // A span emptied by an Init that set isamp to fsamp + 1 is done at once.
    return isamp > fsamp;
}

// With equal or reversed cursors the text is the label alone. An initial cursor at index 0 and a
// final cursor on the last allocated sample (msamp - 1) each count as absent and leave empty tab
// pairs. Dif appears only when both are present, and the unit appears unless neither is. For
// example, Mic values {0, 10, -10, 5} with cursors 1 and 2 give "Initl 10.000, Final -10.000, Dif
// -20.000".
bool TWaveReadoutInitlFinal::Update(std::string& mstr)
{
    if (!wiO) {
        mstr = Label();
        return true;
    }
    if (WaitingForFinal())
        return false;
    mstr = Label();
    if (isamp >= fsamp)
        return true;
    const int d = Decimals();
    const bool has_final = fsamp < wiO->Get_msamp() - 1;
    const double vi = wiO->GetSampVal(isamp), vf = wiO->GetSampVal(fsamp);
    mstr += icur < 1 ? "\t\t" : "\tInitl\t" + fixed(vi, d);
    mstr += has_final ? "\tFinal\t" + fixed(vf, d) : "\t\t";
    mstr += icur >= 1 && has_final ? "\tDif\t" + fixed(vf - vi, d) : "\t\t";
    if (!(icur < 1 && !has_final))
        mstr += Unit();
    return true;
}

// The label is the channel name alone. Values of zero or less count as unvoiced and show as
// blanks. Every figure has one decimal.
bool TWaveReadoutInitlFinalHz::Update(std::string& mstr)
{
    const std::string label = (wiO ? wiO->Get_cname() : std::string()) + ":";
    if (!wiO) {
        mstr = label;
        return true;
    }
    if (WaitingForFinal())
        return false;
    mstr = label;
    if (isamp >= fsamp)
        return true;
    const bool has_final = fsamp < wiO->Get_msamp() - 1;
    const double vi = icur > 0 ? wiO->GetSampVal(isamp) : 0.0;
    const double vf = has_final ? wiO->GetSampVal(fsamp) : 0.0;
    mstr += vi > 0 ? "\tInitl\t" + fixed(vi, 1) : "\t\t";
    if (vf > 0)
        mstr += "\tFinal\t" + fixed(vf, 1) + (vi > 0 ? "\tDif\t" + fixed(vf - vi, 1) : "\t\t");
    else
        mstr += "\t\t\t\t";
    if ((icur >= 1 && vi > 0) || (has_final && vf > 0))
        mstr += Unit();
    return true;
}

// Every Init resets the sums, so a partly read span is thrown away rather than mixed with the new
// one.
void TWaveReadoutStats::Init(int is, int fs, int ic, int fc, double ms)
{
    TWaveReadout::Init(is, fs, ic, fc, ms);
    min = 1e30f;
    max = -1e30f;
    sum = sumsq = 0;
    count = 0;
    // Cursors in the wrong order or equal measure nothing.
    if (isamp >= fsamp)
        isamp = fsamp + 1;
}

// Uses the population variance, E[x²] minus mean², held at 0 when rounding pushes it negative. For
// example, values 0, 10, -10 and 5 give a mean of 1.25, and 56.25 - 1.5625 = 54.6875 gives a
// deviation of 7.395.
bool TWaveReadoutStats::Update(std::string& mstr)
{
    if (!Accumulate([this](float x) {
            ++count;
            max = std::max(max, x);
            min = std::min(min, x);
            sum += x;
            sumsq += double(x) * x;
        }))
        return false;
    mstr = Label();
    if (count == 0)
        return true;
    const int d = Decimals();
    const double mean = sum / count;
    const double variance = sumsq / count - mean * mean;
    const double std = variance > 0 ? std::sqrt(variance) : 0.0;
    mstr += "\tMean\t" + fixed(mean, d) + "\tMin\t" + fixed(min, d) + "\tMax\t" + fixed(max, d) + "\r\n\tStd\t"
            + fixed(std, d) + Unit();
    return true;
}

void TWaveReadoutStatsHz::Init(int is, int fs, int ic, int fc, double ms)
{
    TWaveReadout::Init(is, fs, ic, fc, ms);
    min = 1e30f;
    max = 0;
    sum = sumsq = 0;
    acount = tcount = 0;
    if (isamp >= fsamp)
        isamp = fsamp + 1;
}

// tcount counts every sample and acount only the voiced ones. For example, 4 voiced of 8 gives the
// active share "  50.0" in a width of 6.
bool TWaveReadoutStatsHz::Update(std::string& mstr)
{
    if (!Accumulate([this](float x) {
            ++tcount;
            if (x <= 0)
                return;   // unvoiced
            ++acount;
            max = std::max(max, x);
            min = std::min(min, x);
            sum += x;
            sumsq += double(x) * x;
        }))
        return false;
    mstr = (wiO ? wiO->Get_cname() : std::string()) + ":";
    if (acount == 0)
        return true;
    const double mean = sum / acount;
    const double variance = sumsq / acount - mean * mean;
    const double std = variance > 0 ? std::sqrt(variance) : 0.0;
    mstr += "\tMean\t" + fixed(mean, 1) + "\tMin\t" + fixed(min, 1) + "\tMax\t" + fixed(max, 1) + "\r\n\tStd\t"
            + fixed(std, 1) + Unit();
    if (tcount > 0)
        mstr += "\t" + fixed(100.0 * acount / tcount, 1, 6) + "\t% Active";
    return true;
}

void TWaveReadoutRMSdB::Init(int is, int fs, int ic, int fc, double ms)
{
    TWaveReadout::Init(is, fs, ic, fc, ms);
    sumsq = 0;
    count = 0;
    if (isamp >= fsamp)
        isamp = fsamp + 1;
}

// The dB level is 20·log10(|rms·4/range|). For example, rms 7.071 with range 20 gives a ratio of
// 1.414, which is 3.0 dB. A zero rms or a zero range leaves the dB field out.
bool TWaveReadoutRMSdB::Update(std::string& mstr)
{
    if (!Accumulate([this](float x) {
            ++count;
            sumsq += double(x) * x;
        }))
        return false;
    mstr = Label();
    if (count == 0)
        return true;
    const double ms = sumsq / count;
    const double rms = ms > 0 ? std::sqrt(ms) : 0.0;
    mstr += "\tRMS\t" + fixed(rms, 3) + Unit();
    const double range = wiO->Get_range();
    if (rms > 0 && range != 0)
        mstr += "\t" + fixed(20.0 * std::log10(std::fabs(rms * 4.0 / range)), 1) + "\tdB";
    return true;
}

// "RMS_dB" has no hertz kind, so with f0_track it yields an empty Ref, as any unknown name does.
Ref<IWaveReadout> MakeWaveReadout(const std::string& name, int ch, bool f0_track)
{
    if (name == "endpoints")
        return f0_track ? Ref<IWaveReadout>(new TWaveReadoutInitlFinalHz) : Ref<IWaveReadout>(new TWaveReadoutInitlFinal(ch));
    if (name == "stats")
        return f0_track ? Ref<IWaveReadout>(new TWaveReadoutStatsHz) : Ref<IWaveReadout>(new TWaveReadoutStats(ch));
    if (name == "RMS_dB" && !f0_track)
        return Ref<IWaveReadout>(new TWaveReadoutRMSdB(ch));
    return {};
}

std::string WaveReadoutName(const IWaveReadout* r)
{
    const auto* w = dynamic_cast<const TWaveReadout*>(r);
    return w ? w->Name() : std::string();
}

// fscn is passed as nsamp. With ms left at 0 the image's own period is used, so the cursors are
// sample indices. The loop is bounded: for example, cursors 0 and 2047 allow 2048 / 1024 + 4 = 6
// turns. If the bound runs out, the last text written is returned.
std::string MeasureSelection(IWaveReadout& r, IWaveImgR* img, int icur, int fcur, double ms)
{
    r.NewWaveImg(img);
    if (ms <= 0)
        ms = img ? img->Get_sample_ms() : 0.0;
    r.Init(0, img ? img->Get_nsamp() : 0, icur, fcur, ms);
    std::string text;
    // A complete image never makes a readout wait; the bound only guards a growing one.
    const long long turns = (static_cast<long long>(std::abs(fcur - icur)) + 1) / TWaveReadout::kChunk + 4;
    for (long long i = 0; i < turns; ++i)
        if (r.Update(text))
            return text;
    return text;
}

} // namespace lirra::sig
