#pragma once
// TFFBList: the formant data of one recording, frame by frame. Each entry is
// one pitch-synchronous analysis frame (or an unvoiced marker) with its
// resonance candidates, the formants F1..F3 chosen among them and its level;
// an index of one bucket per millisecond finds the entry that stands for a
// sample. Entries come from a frame source, either the analysis of the
// recording (TFFBCompute) or a formant file (TFFBOpen, extension "fbw"),
// incrementally, as far as a display asks (UpdateSamp). The list also
// smooths (ApplyAverage), tracks (ApplyTrack) and reads out its formants.
//
// Units: frequencies and bandwidths in kHz, times in ms, positions and
// lengths in samples of the analysed image (the viewed signal through the
// 40 ms high-pass THPF); T is its sample period in ms.
//
// Ownership: the list owns its entries (in 32 KiB blocks, freed together),
// its index, its source and its averager; the analysed image is shared with
// the source and the averager. Everything runs in one thread.
//
//   TFFBList list;
//   list.AttachWaveImg(samples);          // a SampleSource of the recording
//   list.ComputeFFBList(kDefaultFormantOrder);
//   while (list.UpdateSamp(16384)) {}     // or as far as a screen needs
//   list.RetrieveEntry(isamp, ff, pairs, n, iplot, lplot);

#include "common/Result.h"
#include "signal/analysis/F0ACF.h"
#include "signal/analysis/FFBCalc.h"

#include <memory>
#include <string>
#include <vector>

namespace lirra::sig {

// Candidates admitted to tracking.
struct ffbT {
    int nffb = 0;
    float p[10]{};   // five (frequency, bandwidth) pairs
};

struct stateT {
    int prev_state = 0;   // pattern of the previous entry on the best path, 0 = none
    float cost = 0.0f;
};

// One analysis frame. Only the fixed fields live here; the ccap Singles of
// its factored predictor follow the entry in its block.
struct ffb_entryT {
    ffb_entryT* next_entry = nullptr;
    ffb_entryT* prev_entry = nullptr;
    int iframe = 0;
    int lframe = 0;   // 0: unvoiced marker
    int ifplot = 0;
    int lfplot = 0;
    int mavg = 0;
    float RMS_dB = -100.0f;
    ffbT ffb_val;
    formantT formant;
    stateT state[24];
    int seq = 0;      // position in time order
    int ccap = 0;     // Singles of c that follow the entry
    int nffb = 0, nrp = 0, nlpc = 0;   // counts of its factored predictor
    double ms = 0.0;

    float* c() { return reinterpret_cast<float*>(this + 1); }
    const float* c() const { return reinterpret_cast<const float*>(this + 1); }
    // Stores fp, cut to ccap values (the tail first).
    void SetFP(const factored_predictor& fp);
    void GetFP(factored_predictor& fp) const;
};

// A source of frames in time order.
class TFFBSequence {
public:
    virtual ~TFFBSequence() = default;
    virtual bool NextFrame() = 0;
    virtual bool NoMoreFrames() = 0;
    virtual bool GetFormants(formantT&, float&) { return false; }
    virtual bool GetFFB(factored_predictor&, float&) { return false; }
    virtual bool GetPredictor(std::vector<double>&, float&, float) { return false; }
    int Get_iepoch() const { return iepoch; }
    int Get_lepoch() const { return lepoch; }
    int Get_iframe() const { return iframe; }
    int Get_lframe() const { return lframe; }
    int Get_mavg() const { return mavg; }

protected:
    int iepoch = 0, lepoch = 0, iframe = 0, lframe = 0, mavg = 0;
};

// The epochs a frame maker is fed: the pitch tracker in use, a script in tests.
class IEpochSource {
public:
    virtual ~IEpochSource() = default;
    virtual bool NextEpoch(int& iepoch, int& lepoch) = 0;
    virtual bool NoMoreEpochs() = 0;
};

// Frames from pitch epochs: one period long (the shorter of the periods on
// both sides), starting a quarter period before the epoch; every third
// unvoiced epoch gives a marker.
class TFFBCompute : public TFFBSequence {
public:
    TFFBCompute(std::shared_ptr<IAnalysedImage> wo_src, int ncoef);
    // Frames from the given epochs instead of the tracker's.
    TFFBCompute(std::shared_ptr<IAnalysedImage> wo_src, int ncoef, std::unique_ptr<IEpochSource> epochs);
    ~TFFBCompute() override;
    bool NextFrame() override;
    bool NoMoreFrames() override;
    bool GetFFB(factored_predictor& fp, float& dB) override;
    bool GetPredictor(std::vector<double>& pred, float& dB, float a) override;

private:
    int ncoef;
    std::shared_ptr<IAnalysedImage> wo_src;
    std::unique_ptr<IEpochSource> epochs;
    TFFBCalc FFB_calc;
    int iepoch0 = -1, lepoch0 = 0;
    int unvoiced_count = 2;
};

// Frames from a formant file.
class TFFBOpen : public TFFBSequence {
public:
    TFFBOpen(int msamp, double ms);
    // Opens the file and reads its first line; ncoef receives the order the
    // file names (2..256) and keeps its value otherwise.
    bool OpenFile(const std::string& fname, int& ncoef);
    bool NextFrame() override;
    bool NoMoreFrames() override;
    bool GetFormants(formantT& ff, float& dB) override;

    // One line of the file, read leniently; false ends the reading.
    struct Line {
        double start_ms = 0, len_ms = 0, dB = -100;
        double f[3]{0, 0, 0};
        long long last = 0;
        bool hasLast = false;
    };
    static bool ParseLine(const char* b, const char* e, Line& out);

private:
    bool readAhead();
    double ms;
    int msamp;
    std::string text;
    size_t pos = 0;
    bool ffile_open = false;
    bool first = true;
    int next_iframe = 0, next_lframe = 0, next_mavg = -1;
    long long prev_start = 0;
    formantT ff, next_ff;
    float dB = -100.0f, next_dB = -100.0f;
};

class TFFBList {
public:
    TFFBList();
    ~TFFBList();
    TFFBList(const TFFBList&) = delete;
    TFFBList& operator=(const TFFBList&) = delete;

    // The analysed image from the viewed samples (through the 40 ms THPF);
    // capacity: the recording's capacity (default: the present samples).
    // Keeps entries and index when capacity and period are the same.
    void AttachWaveImg(const SampleSource& viewed, int capacity = -1);
    // Uses an image as the analysed image as it stands (no filter).
    void AttachAnalysed(std::shared_ptr<IAnalysedImage> img);
    bool HasImage() const { return wo_hpf != nullptr; }
    // The viewed samples have grown (same samples, more of them).
    void UpdateViewed(const SampleSource& viewed);

    void ComputeFFBList(int ncoef);
    // Starts from the given epochs (tests).
    void ComputeFFBList(int ncoef, std::unique_ptr<IEpochSource> epochs);
    // Starts from any frame source that analyses (GetFFB) its frames.
    void StartFrom(std::unique_ptr<TFFBSequence> src, int ncoef);
    bool OpenFFBList(const std::string& fname, int& ncoef);
    // Completes the data and writes the file (temporary file renamed over
    // the target; only a regular file is replaced). Fails with
    // "Unable to write " + fname.
    Result<void> SaveFFBList(const std::string& fname);
    // The text SaveFFBList writes (after completing the data).
    std::string FormatFFBList();

    int Get_nsamp() const { return nsamp; }
    int Get_msamp() const { return msamp; }
    int Get_ncoef() const { return ncoef; }
    double Get_ms() const { return ms; }
    bool Computing() const { return FFB_src != nullptr; }
    bool UpdateSamp(int count);

    // The entry whose plot span holds isamp: formants, candidates (pairs of
    // frequency, bandwidth; room for 128 pairs), their number and the span.
    bool RetrieveEntry(int isamp, formantT& ff, float* pairs, int& nffb, int& iplot, int& lplot) const;
    bool SetEntryFormants(int isamp, const formantT& ff);
    const ffb_entryT* FindEntry(int isamp) const;
    // Entries in time order (indexed ones only).
    const ffb_entryT* FirstEntry() const;
    const ffb_entryT* NextEntry(const ffb_entryT* e) const;

    void ApplyAverage(int isamp, int fsamp);
    void ApplyTrack(int isamp, int fsamp);
    void ReadoutInit(int iscn, int fscn, int icur, int fcur, double sample_ratio);
    bool ReadoutUpdate(std::string& text);
    // Mean and standard deviation (Hz) of F1..F3 over the voiced entries
    // with that formant whose frames start in isamp..fsamp; n the counts.
    struct Stats {
        double mean[3]{}, sd[3]{};
        int n[3]{};
    };
    Stats FormantStats(int isamp, int fsamp) const;
    // The samples ReadoutInit set.
    int ReadoutIsamp() const { return readout_isamp; }
    int ReadoutFsamp() const { return readout_fsamp; }

    // The 24 assignment patterns: needs, F1, F2, F3, two unassigned (0 = none).
    int ffb_map_list[24][6];

private:
    ffb_entryT* newEntry();
    void freeEntries();
    void dropIndex();
    void index(ffb_entryT* e);
    void finishSource();
    bool fileStep();
    void setWindow(ffb_entryT* lo, ffb_entryT* hi);
    ffb_entryT* rangeFirst(int isamp, int fsamp) const;
    bool indexed(const ffb_entryT* e) const { return e && e->seq <= last_indexed; }
    ffb_entryT* find(int isamp) const;

    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    size_t fbyte = 0;
    ffb_entryT* first_entry = nullptr;
    ffb_entryT* last_entry = nullptr;
    int nentries = 0;
    int last_indexed = -1;         // seq of the last indexed entry
    std::vector<ffb_entryT*> flist;
    int nlist = 0, mlist = 0, lsamp = 1, nsamp = 0, msamp = 0, nplot = 0, lplot_max = 1;
    std::shared_ptr<IAnalysedImage> wo_hpf;
    std::unique_ptr<TFFBSequence> FFB_src;
    bool from_file = false;
    int ncoef = kDefaultFormantOrder;
    double ms = 0.0;
    // The averaging window while a file is read.
    std::unique_ptr<TFFBAverage> FFB_avg;
    ffb_entryT* compute_pos = nullptr;   // the entry waiting for its average
    ffb_entryT* win_lo = nullptr;
    ffb_entryT* win_hi = nullptr;
    int readout_isamp = 0, readout_fsamp = 0;
};

// The readout text of two formant triples (initial, final).
std::string FormatFormantReadout(const formantT& a, const formantT& b);

// Statistics as text: "F (Hz)\tMean\tSD\tN", then for each formant a line
// "Fn=", mean, SD (Hz, rounded) and count, tab-separated; lines ended by CR LF
// except the last.
std::string FormantStatsText(const TFFBList::Stats& st);

} // namespace lirra::sig
