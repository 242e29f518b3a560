#pragma once
// The analysers that sit on the wave object of an analysis plot: TGenView (the
// generic protocol: follow the viewed channel, forget on an empty view) and
// TF0View (the pitch trace: compute the F0 track through a filter pipe, or read
// the pitch file of the recording, edit it by hand, save it).
//
// No window system here: the F0 plot widget and the command line both use it.
// Questions to the user (the save prompt, write failures) go through an Ask
// callback; without one the answer is "No" / "Cancel" (nothing is lost: an
// edited track is only ever dropped by an explicit answer).
//
// The track is a wave image of the F0 format (see signal/analysis/F0ACF.h):
// 16-bit codes, range 2000 Hz, offset -1000, channel name "F0"; its sample
// period is the analysis period of the tracker. The pipe computes it on
// demand, as far as the display asks, in the update-list turns of the plot.
//
// Ownership: the analyser is held counted by the wave object it analyses into
// (Set_analyser); it keeps a plain pointer back, dropped when the window goes.

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/F0Lanes.h"
#include "signal/analysis/HPF.h"
#include "signal/analysis/PitchFile.h"
#include "signal/core/WaveImg.h"
#include "signal/core/WaveObj.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lirra::sig {

// Formats an image as an F0 track of m samples with sample period ms.
void FormatF0Image(IWaveImgRW* img, int m, double ms);

// The pitch trace pipe: the 40 ms high-pass pre-filter and the tracker in one
// pass over a sliding window of the source image (read as it grows; the
// filtered signal is kept only as far back as the tracker reads). Each request
// feeds at most kMaxSourcePerCall source samples through both stages, so that
// one update-list turn stays short however much of the source is present.
//
// A long recording (more than one lane, see TF0Lanes) is analysed in
// lanes instead: worker threads work on them while the window thread reads
// the source into a copy of its own (at most kReadPerCall samples a request),
// does one slice of lane work itself (kMaxSourcePerCall filtered samples)
// and copies the final part of the track into the image (at most
// kCopyPerCall samples). The track is the
// same either way.
class TF0Pipe final : public IWavePipe {
public:
    explicit TF0Pipe(IWaveImgR* source) : src(source) {}
    void InitWaveImage(int id, IWaveImgRW* img) override;
    bool UpdateSamp(IWaveImgRW* img, int id, int count) override;
    const TF0ACF& Tracker() const { return f0; }
    bool InLanes() const { return lanes != nullptr; }

    static constexpr int kMaxSourcePerCall = 32768;
    static constexpr int kReadPerCall = 1 << 18;
    static constexpr int kCopyPerCall = 1 << 19;   // track samples into the image
    // Lanes of a long recording: 0 = two per hardware thread (tests set a number).
    static inline int lanes_wanted = 0;
    // Lanes read a float copy of the source; past this many samples (256 MB,
    // about 25 min at 44.1 kHz) the track is computed in one pass instead, so
    // that an hour-long recording never holds a second copy of itself.
    static constexpr int kMaxLaneCopy = 1 << 26;

private:
    bool UpdateLanes(IWaveImgRW* img);

    Ref<IWaveImgR> src;
    THPF hp{40.0};
    TF0ACF f0;
    double src_ms = 0.0, src_range = 0.0;
    int capacity = 0;                 // track samples
    std::vector<std::int16_t> track;  // the whole track when the image lends no storage (frames overwrite ahead of the final part)
    std::int16_t* out = nullptr;      // where the one pass writes: the image's storage, or track
    int final_out = 0;                // track samples final and copied into the image
    bool done = false;
    std::vector<float> sbuf;          // source values from s_first
    long long s_first = 0;
    std::vector<float> hbuf;          // filtered values from h_first
    long long h_first = 0;
    int h_have = 0;
    // Lanes: the source copy (read up to s_read) outlives the engine that reads it.
    std::unique_ptr<float[]> svals;
    int s_read = 0;
    std::unique_ptr<TF0Lanes> lanes;
};

// The pipe of a loaded pitch file.
class TGetF0Pipe final : public IWavePipe {
public:
    TGetF0Pipe(const std::string& fname, int recording_msamp, double recording_ms)
        : get(fname, recording_msamp, recording_ms) {}
    bool FileOpen() const { return get.FileOpen(); }
    void InitWaveImage(int id, IWaveImgRW* img) override;
    bool UpdateSamp(IWaveImgRW* img, int id, int count) override;

private:
    TGetF0 get;
    std::vector<std::int16_t> buf;
};

// Buttons of a question and the answers.
enum class AskButtons { YesNoCancel, OkCancel, Ok };
enum class AskAnswer { Yes, No, Cancel, Ok };
using AskFn = std::function<AskAnswer(const std::string& text, const std::string& caption, AskButtons buttons)>;

class TGenView : public IWaveAnalyser {
public:
    // Binds the analyser to the plot's wave object (which then holds it).
    virtual void AttachtoWave(TWaveObj* wave);
    virtual std::string AnalyserID() const { return "Analysis trace"; }
    // Attaches the readout of that name to the plot's wave ("endpoints",
    // "stats"; anything else: none).
    void Set_readout_name(const std::string& rn);
    std::string Get_readout_name() const { return readout_name; }
    void SetAsk(AskFn fn) { ask = std::move(fn); }
    TWaveObj* Get_analyser_wave() const { return analyser_wave; }

    // IWaveAnalyser.
    void OnViewSet(IWaveObj* old_wave) override;
    int OnViewChange(bool replot) override { (void)replot; return 0; }
    void OnViewNew(bool replot) override;
    void OnViewAttrSet() override {}
    void OnDestroyWnd() override { analyser_wave = nullptr; }

protected:
    // F0 tracks read out in hertz, leaving unvoiced stretches out.
    virtual bool HzReadouts() const { return false; }
    void AttachReadout();
    virtual void Analyse(bool replot) = 0;
    virtual void PrepareWave(TWaveObj* wave) { (void)wave; }
    virtual void Forget() {}
    AskAnswer Ask(const std::string& text, const std::string& caption, AskButtons b) const;
    // The viewed wave's image; false without one.
    bool ViewedImage(Ref<IWaveImgR>& img) const;

    TWaveObj* analyser_wave = nullptr;
    std::string cname;
    std::string readout_name;
    AskFn ask;
};

class TF0View final : public TGenView {
public:
    static constexpr unsigned kColorComputed = 3;   // olive
    static constexpr unsigned kColorLoaded = 6;     // teal

    std::string AnalyserID() const override { return "Pitch trace"; }

    // The pitch file name, kept as given (file names are case-sensitive here).
    void Set_F0_fname(const std::string& name) { F0_fname = name; }
    std::string Get_F0_fname() const { return F0_fname; }
    std::string New_F0_fname(IWaveObj* wave) const;
    bool OpenF0();
    void ComputeF0();
    bool MarkF0();
    bool ZeroF0();
    bool SaveF0();
    bool IsComputed() const { return computed; }
    bool IsModified() const { return modified; }

    int OnViewChange(bool replot) override;

protected:
    bool HzReadouts() const override { return true; }
    void Analyse(bool replot) override;
    void PrepareWave(TWaveObj* wave) override;
    void Forget() override { F0_fname.clear(); }

private:
    // The whole track (completing the pipe first); false without samples.
    bool TrackCodes(std::vector<std::int16_t>& codes, double& track_ms);
    void SetTrack(const std::vector<std::int16_t>& codes);
    bool Edit(bool mark);

    std::string ww_fname;   // file name of the wave analysed last
    std::string F0_fname;
    bool modified = false;
    bool computed = false;
};

} // namespace lirra::sig
