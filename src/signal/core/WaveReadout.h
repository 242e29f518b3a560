#pragma once
// Numeric readouts of a wave's selection: the one line of text a wave window
// shows in its top left corner, measured between the initial and the final
// cursor. Five kinds:
//   "endpoints"  the values at both cursors and their difference
//   "stats"      mean, minimum, maximum and deviation of the selection
//   "RMS_dB"     the RMS value and its level in dB of the calibration range
// and, for F0 tracks (0 Hz = unvoiced), "endpoints" and "stats" in hertz
// over the voiced values only, with the share of voiced samples.
//
// The window calls Init whenever the cursors, the screen or the image change,
// then Update once per update-list turn until it answers true: statistics read
// at most 1024 samples per call, so a long selection of a growing recording
// never holds up the display. Positions are primary-wave samples; the texts
// use tabs between fields and CR LF before the deviation.
//
// A readout is held counted by the wave object that carries it. UI thread only.

#include "signal/core/WaveImg.h"
#include "signal/core/WaveObj.h"

#include <functional>
#include <string>

namespace lirra::sig {

class TWaveReadout : public IWaveReadout {
public:
    // ch: the channel number in the label, 0 for none.
    explicit TWaveReadout(int ch) : ch(ch) {}

    void NewWaveImg(IWaveImgR* wi) override;
    void Init(int iscn, int fscn, int icur, int fcur, double ms) override;
    // The name the readout is attached by ("endpoints", "stats", "RMS_dB").
    virtual std::string Name() const = 0;

    static constexpr int kChunk = 1024;   // samples read per Update at most

protected:
    // "Ch 2 Mic:", "Mic:" or nothing, as the channel number and name allow.
    std::string Label() const;
    // A tab and the image's unit.
    std::string Unit() const;
    // Decimals of a value: 1 for a "dB" channel, else by the calibration range.
    int Decimals() const;
    // Whether the image may still receive samples (a recording in progress).
    bool Growing() const;
    // The endpoint readouts wait while the final cursor is past what is there.
    bool WaitingForFinal() const;
    // One statistics step: reads the next chunk of the selection (at most
    // kChunk samples; what is there while the image grows) and hands every
    // value to `take`. True once the whole selection has been read.
    bool Accumulate(const std::function<void(float)>& take);

    Ref<IWaveImgR> wiO;
    int ch = 0;
    int iscn = 0, fscn = 0, icur = 0, fcur = 0;
    int isamp = 0, fsamp = 0;
};

class TWaveReadoutInitlFinal final : public TWaveReadout {
public:
    using TWaveReadout::TWaveReadout;
    bool Update(std::string& mstr) override;
    std::string Name() const override { return "endpoints"; }
};

class TWaveReadoutInitlFinalHz final : public TWaveReadout {
public:
    TWaveReadoutInitlFinalHz() : TWaveReadout(0) {}
    bool Update(std::string& mstr) override;
    std::string Name() const override { return "endpoints"; }
};

class TWaveReadoutStats final : public TWaveReadout {
public:
    using TWaveReadout::TWaveReadout;
    void Init(int iscn, int fscn, int icur, int fcur, double ms) override;
    bool Update(std::string& mstr) override;
    std::string Name() const override { return "stats"; }

private:
    float min = 1e30f, max = -1e30f;
    double sum = 0, sumsq = 0;
    int count = 0;
};

class TWaveReadoutStatsHz final : public TWaveReadout {
public:
    TWaveReadoutStatsHz() : TWaveReadout(0) {}
    void Init(int iscn, int fscn, int icur, int fcur, double ms) override;
    bool Update(std::string& mstr) override;
    std::string Name() const override { return "stats"; }

private:
    float min = 1e30f, max = 0;
    double sum = 0, sumsq = 0;
    int acount = 0, tcount = 0;
};

class TWaveReadoutRMSdB final : public TWaveReadout {
public:
    using TWaveReadout::TWaveReadout;
    void Init(int iscn, int fscn, int icur, int fcur, double ms) override;
    bool Update(std::string& mstr) override;
    std::string Name() const override { return "RMS_dB"; }

private:
    double sumsq = 0;
    int count = 0;
};

// The readout of a name for a channel (ch 0: none in the label), or nothing
// for any other name. An F0 track takes the hertz kinds ("endpoints", "stats").
Ref<IWaveReadout> MakeWaveReadout(const std::string& name, int ch, bool f0_track = false);
// The name of an attached readout, "" for none.
std::string WaveReadoutName(const IWaveReadout* r);

// Runs a readout to its end over a complete image (the command line and
// tests). The cursors count samples of period ms (0: the image's own).
std::string MeasureSelection(IWaveReadout& r, IWaveImgR* img, int icur, int fcur, double ms = 0.0);

} // namespace lirra::sig
