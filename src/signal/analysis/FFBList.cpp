/*
 * Builds and keeps the formant list of a recording: one entry per analysis frame over the 40 ms
 * high-passed image (THPFImage, filled on demand), either computed from pitch epochs
 * (TrackerEpochs feeding TFFBCompute, which cuts period frames and factors their predictors) or
 * read from a tab-separated file (TFFBOpen), whose entries then get the average predictor of their
 * mavg neighbours on each side. TFFBList places entries in 32 KB blocks, links them by seq, and
 * indexes them in one bucket per millisecond so that a sample finds its entry. The calls go in
 * order: AttachWaveImg or AttachAnalysed, then ComputeFFBList or OpenFFBList, then repeated
 * UpdateSamp. Afterwards ApplyAverage and ApplyTrack rework a range, and FormatFFBList and
 * SaveFFBList write the list in the format OpenFile reads.
 */
#include "signal/analysis/FFBList.h"

#include "signal/core/SaveFile.h"
#include "signal/analysis/HPF.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lirra::sig {

namespace {

// Size of each entry block; an entry takes its header plus ccap trailing floats of coefficients.
constexpr size_t kBlockBytes = 32768;
// Cost marking a state of ApplyTrack as unreachable; every real cost stays far below it.
constexpr float kNoPath = 1e30f;

// The viewed signal through the 40 ms high-pass filter, computed on demand
// and kept in the viewed image's format (16-bit codes or floats).
class THPFImage : public IAnalysedImage {
public:
    // The output view copies the viewed source's format and rate but points at buffers of capacity
    // samples owned here; with capacity 0 it is complete from the start.
    THPFImage(const SampleSource& viewed, int capacity) : viewed(viewed), msamp(capacity), hp(40.0)
    {
        hp.InitWaveImage(viewed.sample_ms);
        out = viewed;
        out.first = 0;
        out.nsamp = 0;
        out.complete = msamp == 0;
        out.codes = nullptr;
        out.values = nullptr;
        if (viewed.codes) {
            codes.assign(size_t(msamp), 0);
            out.codes = codes.data();
        } else {
            values.assign(size_t(msamp), 0.0f);
            out.values = values.data();
        }
    }
    const SampleSource& Source() const override { return out; }
    int Get_msamp() const override { return msamp; }
    void SetViewed(const SampleSource& s) { viewed = s; }
    // Filters at most 65536 samples per turn up to min(upto, capacity), stopping when the filter
    // gets no further. For a code image the filter writes floats into scratch, and they are turned
    // back into codes with the viewed image's code scale, so scratch index 0 is sample out.nsamp.
    void Require(long long upto) override
    {
        upto = std::min<long long>(upto, msamp);
        const double cs = viewed.codeScale();
        while (out.nsamp < upto) {
            const int want = int(std::min<long long>(upto, (long long)out.nsamp + 65536));
            int got = 0;
            if (viewed.codes) {
                scratch.resize(size_t(want - out.nsamp));
                got = hp.Apply(viewed, scratch.data(), want, out.nsamp);
                for (int i = out.nsamp; i < got; ++i) codes[i] = THPF::toCode(scratch[size_t(i - out.nsamp)], cs);
            } else {
                got = hp.Apply(viewed, values.data(), want);
            }
            if (got <= out.nsamp) break;
            out.nsamp = got;
        }
        // Complete once the buffer is full or every sample of a complete viewed signal has been
        // filtered.
        out.complete = out.nsamp >= msamp || (viewed.complete && out.nsamp >= viewed.nsamp);
    }

private:
    SampleSource viewed;
    int msamp;
    THPF hp;
    SampleSource out;
    std::vector<std::int16_t> codes;
    std::vector<float> values;
    std::vector<float> scratch;
};

// The pitch tracker over the analysed image, pulling the image as it goes.
class TrackerEpochs : public IEpochSource {
public:
    // When the tracker rejects the rate, epochs become fixed unvoiced markers about every 33 ms
    // (at 0.1 ms per sample, every 330 samples).
    explicit TrackerEpochs(std::shared_ptr<IAnalysedImage> img) : img(std::move(img))
    {
        const SampleSource& s = this->img->Source();
        f0.InitF0(s.sample_ms, s.range);
        if (!f0.Valid()) markerStep = std::max(1, int(std::lround(33.0 / s.sample_ms)));
    }
    // Markers run to the image's capacity with lepoch 0, so every frame they give is unvoiced.
    bool NextEpoch(int& iepoch, int& lepoch) override
    {
        if (markerStep > 0) {   // a rate the tracker cannot take: markers only
            if (markerPos >= img->Get_msamp()) return false;
            iepoch = int(markerPos);
            lepoch = 0;
            markerPos += markerStep;
            return true;
        }
        // The tracker is asked first; when it has no epoch, the image grows by 16384 samples and
        // it is asked again. The loop ends without an epoch when the image is complete or cannot
        // grow yet.
        for (;;) {
            if (f0.NextEpoch(img->Source(), iepoch, lepoch)) return true;
            const int before = img->Source().nsamp;
            if (img->Source().complete) return false;
            img->Require((long long)before + 16384);
            if (img->Source().nsamp <= before) return false;   // the recording has to grow first
        }
    }
    // The image must be complete as well, so a tracker that has run out of samples does not end
    // the list early.
    bool NoMoreEpochs() override
    {
        if (markerStep > 0) return markerPos >= img->Get_msamp();
        return img->Source().complete && f0.NoMoreEpochs(img->Source());
    }

private:
    std::shared_ptr<IAnalysedImage> img;
    TF0ACF f0;
    int markerStep = 0;
    long long markerPos = 0;
};

// Non-finite values are written as 0; with 3 decimals, anything below 0.0005 in size (such as
// -0.0004) becomes 0.
void appendFixed(std::string& s, double v, int decimals)
{
    char buf[64];
    if (!std::isfinite(v)) v = 0.0;
    // No "-0.000": a value that rounds to zero is written as zero.
    if (std::abs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    s.append(buf, r.ptr);
}

// A number field: false when it is empty or not a whole number.
bool parseField(const char* b, const char* e, double& v)
{
    while (b < e && *b == ' ') ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\r')) --e;
    // A field of spaces only counts as empty.
    if (b == e) return false;
    // A leading '+' is skipped here because from_chars takes none.
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

long long clampToLL(double v, double lo, double hi)
{
    // The inverted test also catches NaN, which fails every comparison.
    if (!(v >= lo)) v = lo;   // NaN too
    if (v > hi) v = hi;
    return (long long)std::llround(v);
}

} // namespace

// --- entries ---------------------------------------------------------------

void ffb_entryT::SetFP(const factored_predictor& fp)
{
    // Fits fp into the entry's ccap floats in a fixed order: candidate pairs first (at most half
    // the room), then real poles, then predictor coefficients from what is left. Each part is
    // copied from its own offset in fp.c. With ccap 12 and fp holding 5 pairs, 2 poles and 13
    // coefficients, the entry keeps 5 pairs, 2 poles and no coefficients.
    ms = fp.ms;
    nffb = std::min(fp.nffb, ccap / 2);
    int room = ccap - 2 * nffb;
    nrp = std::min(fp.nrp, room);
    room -= nrp;
    nlpc = std::min(fp.nlpc, room);
    float* d = c();
    std::copy(fp.c, fp.c + 2 * nffb, d);
    std::copy(fp.c + 2 * fp.nffb, fp.c + 2 * fp.nffb + nrp, d + 2 * nffb);
    std::copy(fp.c + 2 * fp.nffb + fp.nrp, fp.c + 2 * fp.nffb + fp.nrp + nlpc, d + 2 * nffb + nrp);
}

// fp is cleared first, so the places the entry did not keep stay zero.
void ffb_entryT::GetFP(factored_predictor& fp) const
{
    fp = factored_predictor{};
    fp.ms = ms;
    fp.nffb = nffb;
    fp.nrp = nrp;
    fp.nlpc = nlpc;
    std::copy(c(), c() + 2 * nffb + nrp + nlpc, fp.c);
}

// --- TFFBCompute -------------------------------------------------------------

TFFBCompute::TFFBCompute(std::shared_ptr<IAnalysedImage> src, int n)
    : TFFBCompute(src, n, std::make_unique<TrackerEpochs>(src))
{
}

TFFBCompute::TFFBCompute(std::shared_ptr<IAnalysedImage> src, int n, std::unique_ptr<IEpochSource> ep)
    : ncoef(n), wo_src(src), epochs(std::move(ep)), FFB_calc(src)
{
}

TFFBCompute::~TFFBCompute() = default;

// Turns epochs into frames. A voiced frame is the previous period when that was shorter than this
// one, starting a quarter of its length before the epoch. After voicing, one more frame follows a
// period after the last voiced epoch; within an unvoiced run only every third epoch gives a frame.
bool TFFBCompute::NextFrame()
{
    for (;;) {
        if (epochs->NoMoreEpochs()) {
            // With an epoch at 1000 and period 200, this last frame spans 1150..1350 and its epoch
            // is 1200; lepoch0 is set to 0 so it is given only once.
            if (lepoch0 <= 0) return false;
            // One last frame, a period after the last voiced epoch.
            lframe = lepoch0;
            iframe = iepoch0 + lepoch0 - lepoch0 / 4;
            iepoch = iepoch0 + lepoch0;
            lepoch = 0;
            iepoch0 = iepoch;
            lepoch0 = 0;
            return true;
        }
        int ie = 0, le = 0;
        if (!epochs->NextEpoch(ie, le)) {
            // NextEpoch can fail because the list has just ended; the loop then returns to give
            // the last frame. Otherwise the epochs only wait for more samples.
            if (epochs->NoMoreEpochs()) continue;
            return false;
        }
        // The counter is reset after every frame given, so the third unvoiced epoch after a frame
        // is the next frame.
        if (le <= 0 && lepoch0 <= 0) {
            // Within an unvoiced run only every third epoch is a frame.
            if (++unvoiced_count < 3) continue;
        }
        if (le <= 0) {
            // The unvoiced epoch's own position is not used here: the frame stands one period
            // after the last voiced epoch and keeps that period's length.
            if (lepoch0 > 0) {
                // The first unvoiced epoch after voicing: one more period.
                iepoch = iepoch0 + lepoch0;
                lepoch = 0;
                lframe = lepoch0;
                iframe = iepoch - lepoch0 / 4;
            } else {
                iepoch = ie;
                lepoch = 0;
                lframe = 0;
                iframe = ie;
            }
        } else {
            iepoch = ie;
            lepoch = le;
            lframe = (lepoch0 > 0 && lepoch0 < le) ? lepoch0 : le;
            iframe = ie - lframe / 4;
        }
        iepoch0 = iepoch;
        lepoch0 = lepoch;
        unvoiced_count = 0;
        return true;
    }
}

// A voiced last epoch still owes the closing frame given by NextFrame.
bool TFFBCompute::NoMoreFrames()
{
    return epochs->NoMoreEpochs() && lepoch0 <= 0;
}

bool TFFBCompute::GetFFB(factored_predictor& fp, float& dB)
{
    return FFB_calc.FrameFFB(iframe, lframe, ncoef, fp, dB);
}

// The frame's predictor with pre-emphasis a instead of the 0 used by GetFFB; it always answers
// true.
bool TFFBCompute::GetPredictor(std::vector<double>& pred, float& dB, float a)
{
    double rms = 0.0;
    FFB_calc.FramePredictor(iframe, lframe, ncoef, a, pred, rms);
    dB = float(FFB_calc.LevelDB(rms));
    return true;
}

// --- TFFBOpen ----------------------------------------------------------------

TFFBOpen::TFFBOpen(int msamp, double ms) : ms(ms), msamp(msamp) {}

// Splits at most 8 tab fields: the start in ms (required and finite), F1..F3 in kHz, the level in
// dB, the length in ms and the last field (order or mavg). A missing or unreadable field keeps
// Line's default, and non-positive formants become 0.
bool TFFBOpen::ParseLine(const char* b, const char* e, Line& l)
{
    l = Line{};
    const char* fields[8];
    const char* ends[8];
    int nf = 0;
    const char* p = b;
    // Once 8 fields are cut, the rest of the line is ignored.
    while (nf < 8) {
        const char* t = std::find(p, e, '\t');
        fields[nf] = p;
        ends[nf] = t;
        ++nf;
        if (t == e) break;
        p = t + 1;
    }
    double v = 0;
    if (!parseField(fields[0], ends[0], v) || !std::isfinite(v)) return false;
    l.start_ms = v;
    for (int k = 0; k < 3; ++k)
        if (nf > 1 + k && parseField(fields[1 + k], ends[1 + k], v))
            l.f[k] = std::isfinite(v) && v > 0 ? std::min(v, 1e6) : 0.0;
    if (nf > 4 && parseField(fields[4], ends[4], v)) l.dB = std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : -100.0;
    if (nf > 5 && parseField(fields[5], ends[5], v)) l.len_ms = std::isfinite(v) && v > 0 ? v : 0.0;
    if (nf > 6 && parseField(fields[6], ends[6], v) && std::isfinite(v)) {
        l.last = clampToLL(v, -1e6, 1e6);
        l.hasLast = true;
    }
    return true;
}

// Reads the next line into the next_* values so that NoMoreFrames can know the following start.
// Any line that fails ends the reading for good, including an empty line (its start field is
// empty) and a start that goes backwards.
bool TFFBOpen::readAhead()
{
    while (ffile_open) {
        if (pos >= text.size()) {
            ffile_open = false;
            break;
        }
        const size_t eol = text.find('\n', pos);
        const size_t end = eol == std::string::npos ? text.size() : eol;
        const char* b = text.data() + pos;
        const char* e = text.data() + end;
        pos = end == text.size() ? end : end + 1;
        if (e > b && e[-1] == '\r') --e;
        Line l;
        // A start that is not a finite number, lies far outside the image or
        // before the previous line's ends the reading.
        if (!ParseLine(b, e, l) || !(ms > 0)) {
            ffile_open = false;
            break;
        }
        const double s = l.start_ms / ms;
        // The start in samples must be finite and below 4e9 before it is rounded to an integer.
        if (!(std::abs(s) < 4e9)) {
            ffile_open = false;
            break;
        }
        const long long is = std::llround(s);
        if ((!first && is < prev_start) || is < -(long long)std::numeric_limits<int>::max() / 2) {
            ffile_open = false;
            break;
        }
        prev_start = is;
        next_iframe = int(std::min<long long>(is, std::numeric_limits<int>::max() / 2));
        // The length is rounded to samples and held within 0..msamp.
        next_lframe = int(clampToLL(l.len_ms / ms, 0.0, std::max(msamp, 0)));
        for (int k = 0; k < 3; ++k) next_ff.f[k] = float(l.f[k]);
        next_dB = float(l.dB);
        next_mavg = int(l.last);
        return true;
    }
    return false;
}

// The whole file is read into text at once. An empty file still opens, but gives no frames.
bool TFFBOpen::OpenFile(const std::string& fname, int& n)
{
    std::ifstream in(fname, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    text = ss.str();
    pos = 0;
    ffile_open = true;
    first = true;
    // A value from 2 to kMaxOrder becomes n; any positive value is taken off the first line so
    // that it is never read as an averaging count.
    if (readAhead()) {
        // The first line's last field: the order when positive (never an mavg).
        if (next_mavg > 0) {
            if (next_mavg >= 2 && next_mavg <= kMaxOrder) n = next_mavg;
            next_mavg = 0;
        }
        first = false;
    }
    return true;
}

// Hands out the line read ahead and reads the next. Lines starting at msamp - 1 or later end the
// frames.
bool TFFBOpen::NextFrame()
{
    if (!ffile_open || next_iframe >= msamp - 1) return false;
    iframe = next_iframe;
    lframe = next_lframe;
    // Undoes the quarter-period offset of computed frames, putting the epoch a quarter of the
    // frame after its start.
    iepoch = iframe + lframe / 4;
    lepoch = lframe;
    ff = next_ff;
    dB = next_dB;
    mavg = next_mavg;
    readAhead();
    return true;
}

bool TFFBOpen::NoMoreFrames()
{
    return !(ffile_open && next_iframe < msamp - 1);
}

bool TFFBOpen::GetFormants(formantT& f, float& d)
{
    f = ff;
    d = dB;
    return true;
}

// --- TFFBList ----------------------------------------------------------------

TFFBList::TFFBList()
{
    // ApplyTrack reads each row this way: column 0 is the number of candidates the row needs,
    // columns 1-3 the 1-based candidate for F1..F3 (0 for none), and columns 4-5 candidates left
    // unassigned (0 for none).
    static constexpr int kMap[24][6] = {
        {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0},
        {2, 1, 2, 0, 0, 0}, {2, 0, 1, 2, 0, 0}, {2, 1, 0, 2, 0, 0}, {2, 2, 0, 0, 1, 0},
        {3, 1, 2, 3, 0, 0}, {3, 2, 3, 0, 1, 0}, {3, 1, 3, 0, 2, 0}, {3, 0, 1, 3, 2, 0},
        {4, 2, 3, 4, 1, 0}, {4, 1, 3, 4, 2, 0}, {4, 1, 2, 4, 3, 0}, {4, 3, 4, 0, 1, 2},
        {4, 2, 4, 0, 1, 3}, {4, 1, 4, 0, 2, 3}, {5, 3, 4, 5, 1, 2}, {5, 2, 4, 5, 1, 3},
        {5, 2, 3, 5, 1, 4}, {5, 1, 4, 5, 2, 3}, {5, 1, 3, 5, 2, 4}, {5, 1, 2, 5, 3, 4},
    };
    std::memcpy(ffb_map_list, kMap, sizeof kMap);
}

TFFBList::~TFFBList() = default;

// Entries were made with placement new in the blocks, so dropping the blocks drops every entry.
// The block cursor, list ends and window pointers are reset with them.
void TFFBList::freeEntries()
{
    while (!blocks.empty()) blocks.pop_back();   // newest first
    fbyte = 0;
    first_entry = last_entry = nullptr;
    nentries = 0;
    last_indexed = -1;
    compute_pos = win_lo = win_hi = nullptr;
}

void TFFBList::dropIndex()
{
    std::fill(flist.begin(), flist.end(), nullptr);
    nlist = nsamp = nplot = 0;
}

// A null image or a non-positive sample period clears the list and the sources.
void TFFBList::AttachAnalysed(std::shared_ptr<IAnalysedImage> img)
{
    if (!img || !(img->Source().sample_ms > 0.0)) {
        FFB_src.reset();
        FFB_avg.reset();
        freeEntries();
        dropIndex();
        wo_hpf.reset();
        return;
    }
    const double T = img->Source().sample_ms;
    const int cap = img->Get_msamp();
    // The same capacity and sample period keep the list and only swap in the new image object.
    if (wo_hpf && cap == msamp && T == ms) {
        wo_hpf = std::move(img);
        return;
    }
    // Another image: the sources read the old one, so they go with the index.
    FFB_src.reset();
    FFB_avg.reset();
    freeEntries();
    dropIndex();
    wo_hpf = std::move(img);
    ms = T;
    msamp = cap;
    // At rates below 500 Hz a millisecond rounds to no sample: one at least.
    lsamp = std::max(1, int(std::lround(1.0 / T)));
    // One bucket per lsamp samples, rounded up: 44100 samples at 1/44.1 ms give lsamp 44 and 1003
    // buckets.
    mlist = int((msamp + (long long)lsamp - 1) / lsamp);
    flist.assign(size_t(mlist), nullptr);
    // Largest stretch (about 10 ms) an entry's plot span may reach back over a gap that is wider
    // than three such stretches.
    lplot_max = std::max(1, int(std::lround(10.0 / T)));
}

void TFFBList::AttachWaveImg(const SampleSource& viewed, int capacity)
{
    // A negative capacity means the viewed source's present length.
    if (capacity < 0) capacity = viewed.nsamp;
    if (!(viewed.sample_ms > 0.0) || capacity < 0) {
        AttachAnalysed(nullptr);
        return;
    }
    AttachAnalysed(std::make_shared<THPFImage>(viewed, capacity));
}

void TFFBList::UpdateViewed(const SampleSource& viewed)
{
    // Only a filter image made here follows the viewed source; an image attached from outside is
    // left alone.
    if (auto* h = dynamic_cast<THPFImage*>(wo_hpf.get())) h->SetViewed(viewed);
}

// The size is rounded up to the entry's alignment so that the next entry placed behind it is
// aligned. A new block is started when the entry does not fit in the present one.
ffb_entryT* TFFBList::newEntry()
{
    const int cap = std::clamp(ncoef, 0, kMaxOrder);
    size_t size = sizeof(ffb_entryT) + size_t(cap) * sizeof(float);
    size = (size + alignof(ffb_entryT) - 1) / alignof(ffb_entryT) * alignof(ffb_entryT);
    if (blocks.empty() || fbyte + size > kBlockBytes) {
        blocks.push_back(std::make_unique<unsigned char[]>(kBlockBytes));
        fbyte = alignof(ffb_entryT);   // room for the reference to the previous block
    }
    auto* e = new (blocks.back().get() + fbyte) ffb_entryT();
    fbyte += size;
    e->ccap = cap;
    // seq counts entries from 0 in list order; setWindow and the index compare positions by it.
    e->seq = nentries++;
    e->prev_entry = last_entry;
    if (last_entry) last_entry->next_entry = e;
    else first_entry = e;
    last_entry = e;
    return e;
}

void TFFBList::ComputeFFBList(int n)
{
    if (!wo_hpf) return;
    ComputeFFBList(n, std::make_unique<TrackerEpochs>(wo_hpf));
}

void TFFBList::ComputeFFBList(int n, std::unique_ptr<IEpochSource> epochs)
{
    if (!wo_hpf) return;
    // The order is held within 0..kMaxOrder both for the frame computer and for the list.
    StartFrom(std::make_unique<TFFBCompute>(wo_hpf, std::clamp(n, 0, kMaxOrder), std::move(epochs)), n);
}

// Drops the old sources and entries before taking the new source; from_file false makes UpdateSamp
// compute each frame.
void TFFBList::StartFrom(std::unique_ptr<TFFBSequence> src, int n)
{
    if (!wo_hpf) return;
    FFB_src.reset();
    FFB_avg.reset();
    freeEntries();
    dropIndex();
    ncoef = std::clamp(n, 0, kMaxOrder);
    FFB_src = std::move(src);
    from_file = false;
}

bool TFFBList::OpenFFBList(const std::string& fname, int& n)
{
    std::error_code ec;
    // The old list is cleared before the file is read, so a file that fails to open leaves an
    // empty list.
    if (!wo_hpf || !fs::exists(fname, ec)) return false;
    FFB_src.reset();
    FFB_avg.reset();
    freeEntries();
    dropIndex();
    auto src = std::make_unique<TFFBOpen>(msamp, ms);
    if (!src->OpenFile(fname, n)) return false;
    ncoef = std::clamp(n, 0, kMaxOrder);
    FFB_src = std::move(src);
    // File entries get the averaged predictor of their neighbours, which this averager computes
    // from the image.
    FFB_avg = std::make_unique<TFFBAverage>(wo_hpf, ncoef);
    from_file = true;
    return true;
}

// Marks e as indexed and stretches nsamp to the end of its plot span. Buckets up to its start are
// closed as empty, and buckets from there to the one holding sample nsamp - 1 point at e. Each
// bucket thus holds the entry that first reached into it, and find walks on from there.
void TFFBList::index(ffb_entryT* e)
{
    last_indexed = e->seq;
    nsamp = int(std::min<long long>(std::max<long long>(nsamp, (long long)e->ifplot + e->lfplot), msamp));
    const int b0 = int(std::clamp<long long>(e->ifplot / lsamp, 0, mlist));
    while (nlist < b0) flist[size_t(nlist++)] = nullptr;
    if (e->lfplot > 0 && nsamp > 0) {
        const int last = std::min((nsamp - 1) / lsamp, mlist - 1);
        while (nlist <= last) flist[size_t(nlist++)] = e;
    }
    ++nplot;
}

// Keeps the averager equal to the predictors of lo..hi by seq. A window that does not overlap the
// previous one is built again; otherwise only the ends that moved are added or removed.
void TFFBList::setWindow(ffb_entryT* lo, ffb_entryT* hi)
{
    TFFBAverage& avg = *FFB_avg;
    if (!win_lo || hi->seq < win_lo->seq || lo->seq > win_hi->seq) {
        avg.Reset();
        for (ffb_entryT* e = lo;; e = e->next_entry) {
            avg.AddPoint(e->iframe, e->lframe);
            if (e == hi) break;
        }
        win_lo = lo;
        win_hi = hi;
        return;
    }
    while (win_lo->seq < lo->seq) {
        avg.RemovePoint(win_lo->iframe, win_lo->lframe);
        win_lo = win_lo->next_entry;
    }
    while (win_lo->seq > lo->seq) {
        win_lo = win_lo->prev_entry;
        avg.AddPoint(win_lo->iframe, win_lo->lframe);
    }
    while (win_hi->seq > hi->seq) {
        avg.RemovePoint(win_hi->iframe, win_hi->lframe);
        win_hi = win_hi->prev_entry;
    }
    while (win_hi->seq < hi->seq) {
        win_hi = win_hi->next_entry;
        avg.AddPoint(win_hi->iframe, win_hi->lframe);
    }
}

// One step of reading a file: a frame read or an entry indexed. False when
// the entry waiting for its average needs frames not yet available.
bool TFFBList::fileStep()
{
    // Reads one file line into a new entry. The plot span reaches back to the previous entry's
    // plot end; a gap wider than 3 lplot_max is covered only by lplot_max. With lplot_max 441, a
    // 1000-sample gap is covered fully and a 2000-sample gap by 441.
    const auto append = [&]() -> bool {
        if (!FFB_src->NextFrame()) return false;
        ffb_entryT* e = newEntry();
        e->iframe = FFB_src->Get_iframe();
        e->lframe = FFB_src->Get_lframe();
        e->mavg = FFB_src->Get_mavg();
        FFB_src->GetFormants(e->formant, e->RMS_dB);
        // Plot span as for computed frames.
        const long long end = e->prev_entry ? (long long)e->prev_entry->ifplot + e->prev_entry->lfplot : 0;
        long long g = e->iframe - end;
        if (g > 0 && g > 3LL * lplot_max) g = lplot_max;
        if (g > 0) {
            e->ifplot = int(e->iframe - g);
            e->lfplot = int(e->lframe + g);
        } else {
            e->ifplot = e->iframe;
            e->lfplot = e->lframe;
        }
        if (!compute_pos) compute_pos = e;
        return true;
    };
    // compute_pos is the oldest entry still waiting for its average; the first line only creates
    // it.
    if (!compute_pos) return append();
    ffb_entryT* h = compute_pos;
    // Unvoiced entries and those with negative mavg keep the file's values and break the averaging
    // window.
    if (h->lframe <= 0 || h->mavg < 0) {
        FFB_avg->Reset();
        win_lo = win_hi = nullptr;
        index(h);
        compute_pos = h->next_entry;
        return true;
    }
    // Up to mavg successors are needed. When the source has ended, fewer will do, but a source
    // that merely has no line yet makes the step wait.
    ffb_entryT* hi = h;
    int succ = 0;
    while (succ < h->mavg) {
        if (hi->next_entry) {
            hi = hi->next_entry;
            ++succ;
            continue;
        }
        if (FFB_src->NoMoreFrames()) break;   // the end: average what exists
        if (!append()) return false;
    }
    ffb_entryT* lo = h;
    for (int k = 0; k < h->mavg && lo->prev_entry; ++k) lo = lo->prev_entry;
    // The window is mavg entries on each side (fewer at the list start). Only the predictor
    // changes; the formants read from the file stay.
    setWindow(lo, hi);
    factored_predictor fp;
    FFB_avg->GetAvg(fp);
    h->SetFP(fp);
    index(h);
    compute_pos = h->next_entry;
    return true;
}

// Called when the source is done: the index is filled to the end and the sources are released.
void TFFBList::finishSource()
{
    // Entries still waiting for successors average those that exist.
    if (from_file && FFB_src) {
        while (compute_pos) fileStep();
    }
    while (nlist < mlist) flist[size_t(nlist++)] = nullptr;
    FFB_src.reset();
    FFB_avg.reset();
    win_lo = win_hi = nullptr;
}

// Advances until nsamp has grown by count or reached msamp. It answers false only when there is no
// source, and finishes the source once it has no frames left or the list covers the capacity.
bool TFFBList::UpdateSamp(int count)
{
    if (!FFB_src) return false;
    if (count <= 0) return true;
    const int target = int(std::min<long long>((long long)nsamp + count, msamp));
    while (nsamp < target) {
        if (from_file) {
            if (!fileStep()) break;
            continue;
        }
        // A false NextFrame means the epochs are waiting for samples; the list stays open for the
        // next call.
        if (!FFB_src->NextFrame()) break;
        ffb_entryT* e = newEntry();
        e->iframe = FFB_src->Get_iframe();
        e->lframe = FFB_src->Get_lframe();
        e->mavg = FFB_src->Get_mavg();
        const long long end = e->prev_entry ? (long long)e->prev_entry->ifplot + e->prev_entry->lfplot : 0;
        long long g = e->iframe - end;
        if (g > 0 && g > 3LL * lplot_max) g = lplot_max;
        if (g > 0) {
            e->ifplot = int(e->iframe - g);
            e->lfplot = int(e->lframe + g);
        } else {
            e->ifplot = e->iframe;
            e->lfplot = e->lframe;
        }
        factored_predictor fp;
        // A frame without length gives no candidates, so its entry keeps zero formants.
        if (FFB_src->GetFFB(fp, e->RMS_dB)) {
            e->SetFP(fp);
            e->formant = PickFormants(e->c(), e->nffb);
        }
        index(e);
    }
    if (!FFB_src->NoMoreFrames() && nsamp < msamp) return true;
    finishSource();
    return true;
}

// Looks in the bucket of isamp, then walks on while spans begin by isamp. With lsamp 44, sample
// 100 starts at bucket 2.
ffb_entryT* TFFBList::find(int isamp) const
{
    if (isamp < 0 || nlist <= 0) return nullptr;
    const long long b = isamp / lsamp;
    if (b >= nlist) return nullptr;
    // Exact: every entry from the bucket's one whose span begins by isamp.
    for (ffb_entryT* e = flist[size_t(b)]; indexed(e) && e->ifplot <= isamp; e = e->next_entry)
        if ((long long)isamp < (long long)e->ifplot + e->lfplot) return e;
    return nullptr;
}

const ffb_entryT* TFFBList::FindEntry(int isamp) const { return find(isamp); }

const ffb_entryT* TFFBList::FirstEntry() const { return indexed(first_entry) ? first_entry : nullptr; }

const ffb_entryT* TFFBList::NextEntry(const ffb_entryT* e) const
{
    return e && indexed(e->next_entry) ? e->next_entry : nullptr;
}

bool TFFBList::RetrieveEntry(int isamp, formantT& ff, float* pairs, int& nffb, int& iplot, int& lplot) const
{
    nffb = 0;
    const ffb_entryT* e = find(isamp);
    if (!e) return false;
    ff = e->formant;
    nffb = e->nffb;
    // pairs must hold 2 nffb floats.
    if (pairs) std::copy(e->c(), e->c() + 2 * e->nffb, pairs);
    iplot = e->ifplot;
    lplot = e->lfplot;
    return true;
}

bool TFFBList::SetEntryFormants(int isamp, const formantT& ff)
{
    ffb_entryT* e = find(isamp);
    if (!e) return false;
    e->formant = ff;
    return true;
}

// The first non-empty bucket in the range gives a start; the walk then goes to the first entry
// whose span ends after isamp. It answers null when that entry begins after fsamp.
ffb_entryT* TFFBList::rangeFirst(int isamp, int fsamp) const
{
    if (nlist <= 0 || fsamp < isamp) return nullptr;
    const long long b0 = std::max(0, isamp) / lsamp;
    const long long b1 = std::min<long long>(std::max(0, fsamp) / lsamp, nlist - 1);
    ffb_entryT* e = nullptr;
    for (long long b = b0; b <= b1 && !e; ++b) e = flist[size_t(b)];
    for (; indexed(e); e = e->next_entry)
        if ((long long)e->ifplot + e->lfplot > isamp) break;
    if (!indexed(e) || e->ifplot > fsamp) return nullptr;
    return e;
}

// Replaces each voiced entry in the range by the average predictor of a window centred on it. The
// window holds the same number of voiced entries on each side, each within h ms, where h is 25 ms
// at most and no more than the distance to either range end. Every run of voiced entries starts a
// new averager.
void TFFBList::ApplyAverage(int isamp, int fsamp)
{
    if (!wo_hpf) return;
    const double T = ms;
    ffb_entryT* p = rangeFirst(isamp, fsamp);
    while (indexed(p) && p->ifplot <= fsamp) {
        if (p->lframe <= 0) {
            p = p->next_entry;
            continue;
        }
        TFFBAverage avg(wo_hpf, ncoef);
        avg.AddPoint(p->iframe, p->lframe);
        ffb_entryT* wlo = p;
        ffb_entryT* whi = p;
        // i counts the window's entries before p and s those after it; s is -1 when p itself has
        // not yet been added.
        int i = 0, s = 0;
        for (;;) {
            // With p 10 ms after isamp and far from fsamp, h is 10: entries 5 ms apart then give 2
            // on each side and mavg 2.
            double h = std::min((fsamp - (double)p->iframe) * T, ((double)p->iframe - isamp) * T);
            h = std::clamp(h, 0.0, 25.0);
            while (i > 0 && (p->iframe - (double)wlo->iframe) * T > h) {
                avg.RemovePoint(wlo->iframe, wlo->lframe);
                wlo = wlo->next_entry;
                --i;
            }
            while (s < i) {
                ffb_entryT* n = whi->next_entry;
                if (!indexed(n) || n->ifplot > fsamp || n->lframe <= 0 || ((double)n->iframe - p->iframe) * T > h)
                    break;
                whi = n;
                avg.AddPoint(whi->iframe, whi->lframe);
                ++s;
            }
            // The earlier side is cut to the later side's count so that the window stays centred.
            while (i > s) {
                avg.RemovePoint(wlo->iframe, wlo->lframe);
                wlo = wlo->next_entry;
                --i;
            }
            factored_predictor fp;
            avg.GetAvg(fp);
            p->SetFP(fp);
            p->formant = PickFormants(p->c(), p->nffb);
            p->mavg = i;
            // Moving on makes the old p one more entry before and the new p one fewer after.
            ffb_entryT* q = p->next_entry;
            if (!indexed(q) || q->ifplot > fsamp || q->lframe <= 0) {
                p = q;
                break;
            }
            p = q;
            ++i;
            --s;
        }
    }
}

// Picks F1..F3 for each entry of the range with a Viterbi search over the 24 rows of ffb_map_list.
// The search runs over the candidates below 4.2 kHz with bandwidths up to 0.7 kHz (at most 5), and
// the path is traced back from the last entry.
void TFFBList::ApplyTrack(int isamp, int fsamp)
{
    std::vector<ffb_entryT*> run;
    for (ffb_entryT* e = rangeFirst(isamp, fsamp); indexed(e) && e->ifplot <= fsamp; e = e->next_entry)
        run.push_back(e);
    if (run.empty()) return;
    const auto& M = ffb_map_list;
    for (size_t idx = 0; idx < run.size(); ++idx) {
        ffb_entryT* e = run[idx];
        ffbT& a = e->ffb_val;
        a.nffb = 0;
        const float* c = e->c();
        for (int k = 0; k < e->nffb && a.nffb < 5; ++k) {
            if (c[2 * k] >= 4.2f) break;
            if (c[2 * k + 1] > 0.7f) continue;
            a.p[2 * a.nffb] = c[2 * k];
            a.p[2 * a.nffb + 1] = c[2 * k + 1];
            ++a.nffb;
        }
        // Local cost: a missing formant costs 1, an assigned one its bandwidth squared, and an
        // unused candidate 2(1 - bw)^2, so narrow peaks left out cost most. A 0.1 kHz bandwidth
        // costs 0.01 assigned and 1.62 unused. Rows needing more candidates than there are stay
        // unreachable.
        for (int k = 0; k < 24; ++k) {
            float cost = kNoPath;
            if (a.nffb >= M[k][0]) {
                cost = 0.0f;
                for (int f = 1; f <= 3; ++f) {
                    const int ci = M[k][f];
                    if (ci == 0) cost += 1.0f;
                    else cost += a.p[2 * ci - 1] * a.p[2 * ci - 1];
                }
                for (int u = 4; u <= 5; ++u)
                    if (M[k][u] != 0) {
                        const float bw = a.p[2 * M[k][u] - 1];
                        cost += 2.0f * (1.0f - bw) * (1.0f - bw);
                    }
            }
            e->state[k] = {0, cost};
        }
        if (idx == 0) continue;
        const ffb_entryT* pr = run[idx - 1];
        // Only consecutive voiced entries at most 50 ms apart are joined. Otherwise the entry
        // starts a path of its own with prev_state 0.
        if (pr->lframe <= 0 || e->lframe <= 0 || (e->iframe - (double)pr->iframe) * ms > 50.0) continue;
        const ffbT& b = pr->ffb_val;
        // The step cost is 10 times the squared frequency and bandwidth differences for formants
        // present in both frames, and 10 (bw - 1)^2 for a formant present in only one of them.
        for (int k = 0; k < 24; ++k) {
            if (!(e->state[k].cost < kNoPath)) continue;
            float best = kNoPath;
            int bestj = 0;
            for (int j = 0; j < 24; ++j) {
                if (!(pr->state[j].cost < kNoPath)) continue;
                float t = 0.0f;
                if (b.nffb < M[j][0] || a.nffb < M[k][0]) {
                    t = kNoPath;
                } else {
                    for (int f = 1; f <= 3; ++f) {
                        const int cj = M[j][f], ck = M[k][f];
                        if (cj && ck) {
                            const float df = a.p[2 * ck - 2] - b.p[2 * cj - 2], db = a.p[2 * ck - 1] - b.p[2 * cj - 1];
                            t += 10.0f * df * df + 10.0f * db * db;
                        } else if (cj || ck) {
                            const float bw = cj ? b.p[2 * cj - 1] : a.p[2 * ck - 1];
                            t += 10.0f * (bw - 1.0f) * (bw - 1.0f);
                        }
                    }
                }
                const float total = t + pr->state[j].cost;
                if (total < best) {
                    best = total;
                    bestj = j + 1;
                }
            }
            if (best < kNoPath && bestj > 0) e->state[k] = {bestj, e->state[k].cost + best};
        }
    }
    // Answers the 1-based row of least cost.
    const auto cheapest = [](const ffb_entryT* e) {
        int k = 0;
        for (int j = 1; j < 24; ++j)
            if (e->state[j].cost < e->state[k].cost) k = j;
        return k + 1;
    };
    // Tracing back: where a path began (prev_state 0), the previous entry's cheapest row is taken
    // on its own. Unvoiced entries keep their formants.
    int idx = int(run.size()) - 1;
    int k = cheapest(run[size_t(idx)]);
    while (idx >= 0) {
        ffb_entryT* e = run[size_t(idx)];
        if (e->lframe > 0)
            for (int f = 1; f <= 3; ++f) {
                const int ci = M[k - 1][f];
                e->formant.f[f - 1] = ci ? e->ffb_val.p[2 * ci - 2] : 0.0f;
            }
        const int j = e->state[k - 1].prev_state;
        --idx;
        if (idx < 0) break;
        k = j != 0 ? j : cheapest(run[size_t(idx)]);
    }
}

void TFFBList::ReadoutInit(int, int, int icur, int fcur, double sample_ratio)
{
    // Cursor positions are scaled to the image's samples and truncated.
    readout_isamp = int(std::trunc(icur * sample_ratio));
    readout_fsamp = int(std::trunc(fcur * sample_ratio));
}

std::string FormatFormantReadout(const formantT& a, const formantT& b)
{
    std::string s = "F (Hz)\tInitl\tFinal\tDif:";
    for (int n = 0; n < 3; ++n) {
        // kHz to whole Hz; the difference is final minus initial.
        const long i = std::lround(double(a.f[n]) * 1000.0), f = std::lround(double(b.f[n]) * 1000.0);
        char buf[80];
        std::snprintf(buf, sizeof buf, "\r\nF%d=\t%4ld\t%4ld\t%5ld", n + 1, i, f, f - i);
        s += buf;
    }
    return s;
}

bool TFFBList::ReadoutUpdate(std::string& text)
{
    // While a source is still running, the readout waits until the list reaches past the final
    // cursor. A cursor with no entry shows zeros.
    if (!(readout_fsamp < nsamp || !FFB_src)) return false;
    formantT a, b;
    if (const ffb_entryT* e = find(readout_isamp)) a = e->formant;
    if (const ffb_entryT* e = find(readout_fsamp)) b = e->formant;
    text = FormatFormantReadout(a, b);
    return true;
}

// Mean and sample standard deviation (n - 1) of each formant in Hz over voiced entries whose start
// lies in [isamp, fsamp], skipping zeros. One value gives SD 0, and a negative variance from
// rounding counts as 0.
TFFBList::Stats TFFBList::FormantStats(int isamp, int fsamp) const
{
    Stats st;
    double sum[3]{}, sq[3]{};
    for (const ffb_entryT* e = FirstEntry(); e; e = NextEntry(e)) {
        if (e->iframe < isamp || e->iframe > fsamp || e->lframe <= 0) continue;
        for (int n = 0; n < 3; ++n)
            if (e->formant.f[n] > 0) {
                const double hz = e->formant.f[n] * 1000.0;
                sum[n] += hz;
                sq[n] += hz * hz;
                ++st.n[n];
            }
    }
    for (int n = 0; n < 3; ++n)
        if (st.n[n] > 0) {
            st.mean[n] = sum[n] / st.n[n];
            st.sd[n] = st.n[n] > 1 ? std::sqrt(std::max(0.0, (sq[n] - sum[n] * st.mean[n]) / (st.n[n] - 1))) : 0.0;
        }
    return st;
}

// Lines hold start ms, F1..F3 in kHz, dB, length ms, then the order on the first line and mavg
// after it, as OpenFile reads them back.
std::string TFFBList::FormatFFBList()
{
    // Complete the data first; stop when a turn makes no progress.
    for (;;) {
        const int before = nsamp, entries = nentries;
        if (!UpdateSamp(std::max(1, msamp - nsamp))) break;
        if (nsamp == before && nentries == entries) break;
    }
    std::string s;
    bool firstLine = true;
    for (const ffb_entryT* e = rangeFirst(0, nsamp); e; e = NextEntry(e)) {
        appendFixed(s, e->iframe * ms, 3);
        for (int n = 0; n < 3; ++n) {
            s += '\t';
            appendFixed(s, e->formant.f[n], 3);
        }
        s += '\t';
        appendFixed(s, e->RMS_dB, 1);
        s += '\t';
        appendFixed(s, e->lframe * ms, 3);
        s += '\t';
        s += std::to_string(firstLine ? ncoef : e->mavg);
        s += "\r\n";
        firstLine = false;
    }
    return s;
}

Result<void> TFFBList::SaveFFBList(const std::string& path)
{
    const std::string failure = "Unable to write " + path;
    if (!wo_hpf) return fail(failure);
    const std::string text = FormatFFBList();
    // An empty list counts as a failure to write.
    if (text.empty()) return fail(failure);
    // The shared save: temporary file, checked writes, never over a device.
    if (auto saved = SaveFile(path, text); !saved)
        return fail(failure);
    return {};
}

std::string FormantStatsText(const TFFBList::Stats& st)
{
    std::string text = "F (Hz)\tMean\tSD\tN";
    for (int n = 0; n < 3; ++n)
        text += "\r\nF" + std::to_string(n + 1) + "=\t" + std::to_string(std::lround(st.mean[n])) + "\t"
            + std::to_string(std::lround(st.sd[n])) + "\t" + std::to_string(st.n[n]);
    return text;
}

} // namespace lirra::sig
