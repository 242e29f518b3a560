#include "signal/views/F0View.h"

#include "signal/core/WaveReadout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace lirra::sig {

void FormatF0Image(IWaveImgRW* img, int m, double ms)
{
    img->Set_cname("F0");
    img->Set_uname("Hz");
    img->Set_range(F0Track::kRange);
    img->Set_offset(F0Track::kOffset);
    img->Set_res(F0Track::kRes);
    img->Set_sample_ms(ms);
    if (!img->AllocSamp(std::max(m, 0)))
        img->AllocSamp(0);
    img->Set_nsamp(0);
}

// ---- the pitch trace pipe ----

void TF0Pipe::InitWaveImage(int, IWaveImgRW* dst)
{
    src_ms = src->Get_sample_ms();
    src_range = src->Get_range();
    hp.InitWaveImage(src_ms);
    f0.InitF0(src_ms, src_range);
    capacity = f0.OutputCapacity(src->Get_msamp());
    track.clear();
    out = nullptr;
    final_out = 0;
    done = capacity <= 0;
    sbuf.clear();
    hbuf.clear();
    s_first = h_first = 0;
    h_have = 0;
    lanes.reset();
    svals.reset();
    s_read = 0;
    if (f0.Valid() && capacity > 0) {
        auto l = std::make_unique<TF0Lanes>();
        l->Init(src_ms, src_range, src->Get_msamp(), lanes_wanted);
        // A source not held in memory (read from its file) is never copied whole.
        if (l->Lanes() > 1 && src->Get_msamp() <= kMaxLaneCopy && src->HeldCodes()) {
            // Not cleared: only what has been read is ever looked at.
            svals = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(src->Get_msamp()));
            lanes = std::move(l);
            lanes->PrepareTrack();   // here, not in a later turn
            // The window thread works on the lanes too, between its other turns.
            const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            lanes->StartWorkers(std::max(1, std::min(hw, lanes->Lanes()) - 1), 4 * kMaxSourcePerCall);
        }
    }
    FormatF0Image(dst, capacity, f0.Valid() ? f0.Get_sample_ms() : src_ms * std::max(f0.Get_dsmp(), 1));
    // The one-pass track, only when no lanes compute it (its pages cost):
    // written straight into the image's storage, ahead of its nsamp, so that
    // the track is held once; into a track of its own only when the image
    // has no storage to lend. Codes never written stay unvoiced.
    if (!lanes && capacity > 0) {
        out = dst->Get_msamp() >= capacity ? dst->OwnCodes() : nullptr;
        if (out) {
            std::fill(out, out + capacity, F0Track::kUnvoiced);
        } else {
            track.assign(static_cast<size_t>(capacity), F0Track::kUnvoiced);
            out = track.data();
        }
    }
}

bool TF0Pipe::UpdateLanes(IWaveImgRW* dst)
{
    // 1. More of the source into the copy the lanes read.
    const int msamp = src->Get_msamp();
    if (s_read < msamp) {
        const int want = static_cast<int>(std::min<long long>(msamp, static_cast<long long>(s_read) + kReadPerCall));
        bool more = true;
        if (src->Get_nsamp() < want)
            more = src->UpdateSamp(want - src->Get_nsamp());
        const int n_all = src->Get_nsamp();
        const int n = std::min(n_all, want);
        if (n > s_read) {
            src->GetSampLst(svals.get() + s_read, s_read, n - s_read);
            s_read = n;
        }
        SampleSource ss;
        ss.values = svals.get();
        ss.nsamp = s_read;
        ss.complete = (!more || n_all >= msamp) && s_read == n_all;
        ss.sample_ms = src_ms;
        ss.range = src_range;
        lanes->Publish(ss);
        if (ss.complete)
            s_read = msamp;   // nothing more to read
    }
    // 2. A slice of lane work on this thread; with none free, a short wait
    // for the workers instead of a busy turn.
    if (!lanes->Advance(kMaxSourcePerCall) && lanes->Final() <= final_out)
        lanes->WaitForProgress(1);
    // 3. The final part of the track into the image.
    const int fin = std::min({lanes->Final(), capacity, final_out + kCopyPerCall});
    if (fin > final_out) {
        dst->SetSmallintLst(lanes->Track().data() + final_out, 1, final_out, fin - final_out);
        final_out = fin;
        dst->Set_nsamp(final_out);
    }
    if (lanes->Finished() && final_out >= capacity) {
        done = true;
        lanes.reset();
        svals.reset();
    }
    return !done;
}

bool TF0Pipe::UpdateSamp(IWaveImgRW* dst, int, int count)
{
    if (done)
        return false;
    if (count <= 0)
        return true;
    if (lanes)
        return UpdateLanes(dst);
    // The source samples this request may feed through.
    const long long fed = s_first + static_cast<long long>(sbuf.size());
    const long long want = fed + kMaxSourcePerCall;
    bool more = true;
    if (src->Get_nsamp() < want && src->Get_nsamp() < src->Get_msamp())
        more = src->UpdateSamp(static_cast<int>(want - src->Get_nsamp()));
    const int n_all = src->Get_nsamp();
    const bool src_complete = !more || n_all >= src->Get_msamp();
    const int n = static_cast<int>(std::min<long long>(n_all, want));
    const bool complete = src_complete && n == n_all;

    if (n > fed) {
        const size_t old = sbuf.size();
        sbuf.resize(old + static_cast<size_t>(n - fed));
        src->GetSampLst(sbuf.data() + old, static_cast<int>(fed), static_cast<int>(n - fed));
    }
    SampleSource ss;
    ss.values = sbuf.data();
    ss.first = s_first;
    ss.nsamp = n;
    ss.complete = complete;
    ss.sample_ms = src_ms;
    ss.range = src_range;

    // The filter's output window reaches the whole source fed so far.
    const long long h_need = std::max<long long>(n - h_first, 0);
    if (static_cast<long long>(hbuf.size()) < h_need)
        hbuf.resize(static_cast<size_t>(h_need));
    h_have = hp.Apply(ss, hbuf.data(), n, h_first);

    SampleSource hs;
    hs.values = hbuf.data();
    hs.first = h_first;
    hs.nsamp = h_have;
    hs.complete = complete && h_have >= n;
    hs.sample_ms = src_ms;
    hs.range = src_range;   // physical units, like the source
    int fin = std::clamp(f0.Apply(hs, out, capacity, capacity), 0, capacity);
    if (hs.complete) {
        fin = capacity;   // the rest of the track as the tracker left it (unvoiced)
        done = true;
    }
    if (fin > final_out) {
        if (out == track.data())
            dst->SetSmallintLst(out + final_out, 1, final_out, fin - final_out);
        final_out = fin;
        dst->Set_nsamp(final_out);
    }

    // Drop what neither stage reads again.
    const long long s_keep = std::clamp<long long>(hp.Get_ndst(), s_first, s_first + static_cast<long long>(sbuf.size()));
    if (s_keep - s_first > 1 << 16) {
        sbuf.erase(sbuf.begin(), sbuf.begin() + (s_keep - s_first));
        s_first = s_keep;
    }
    const long long h_keep = std::clamp<long long>(f0.Get_read_from(), h_first, h_first + h_have);
    if (h_keep - h_first > 1 << 16) {
        hbuf.erase(hbuf.begin(), hbuf.begin() + (h_keep - h_first));
        h_first = h_keep;
    }
    if (done) {
        out = nullptr;
        track.clear();
        track.shrink_to_fit();
        sbuf.clear();
        hbuf.clear();
    }
    return !done;
}

// ---- the pipe of a pitch file ----

void TGetF0Pipe::InitWaveImage(int, IWaveImgRW* img)
{
    FormatF0Image(img, get.Get_msamp(), get.Get_sample_ms());
}

bool TGetF0Pipe::UpdateSamp(IWaveImgRW* img, int, int count)
{
    buf.clear();
    const bool more = get.UpdateSamp(buf, std::max(count, 0));
    const int at = img->Get_nsamp();
    const int n = std::min(static_cast<int>(buf.size()), img->Get_msamp() - at);
    if (n > 0) {
        img->SetSmallintLst(buf.data(), 1, at, n);
        img->Set_nsamp(at + n);
    }
    return more && img->Get_nsamp() < img->Get_msamp();
}

// ---- the generic analyser ----

void TGenView::AttachtoWave(TWaveObj* wave)
{
    analyser_wave = wave;
    if (!wave)
        return;
    PrepareWave(wave);
    wave->Set_analyser(this);
    if (!readout_name.empty())
        AttachReadout();
}

void TGenView::Set_readout_name(const std::string& rn)
{
    readout_name = rn;
    AttachReadout();
}

void TGenView::AttachReadout()
{
    if (analyser_wave)
        analyser_wave->Set_readout(MakeWaveReadout(readout_name, 0, HzReadouts()).get());
}

AskAnswer TGenView::Ask(const std::string& text, const std::string& caption, AskButtons b) const
{
    if (ask)
        return ask(text, caption, b);
    return b == AskButtons::YesNoCancel ? AskAnswer::No : AskAnswer::Cancel;
}

bool TGenView::ViewedImage(Ref<IWaveImgR>& img) const
{
    IWaveObj* v = analyser_wave ? analyser_wave->Get_viewed_wave() : nullptr;
    return v && v->GetWaveImgI(img) && img;
}

void TGenView::OnViewNew(bool replot)
{
    Ref<IWaveImgR> img;
    if (!analyser_wave || !ViewedImage(img))
        return;
    const std::string new_cname = img->Get_cname();
    if (replot && !cname.empty() && new_cname != cname) {
        cname.clear();
        analyser_wave->Set_viewed_wave(nullptr);   // another kind of channel: the plot goes empty
        return;
    }
    cname = new_cname;
    Analyse(replot);
}

void TGenView::OnViewSet(IWaveObj*)
{
    if (!analyser_wave)
        return;
    Ref<IWaveImgR> img;
    if (ViewedImage(img)) {
        cname = img->Get_cname();
        Analyse(false);
        return;
    }
    // Viewing nothing: an empty copy of the image, and the file name forgotten.
    Ref<IWaveImgR> cur;
    analyser_wave->GetWaveImgI(cur);
    Ref<IWaveImgRW> empty;
    if (cur && cur->CreateWaveImgRWI(nullptr, 0, empty) && empty) {
        empty->AllocSamp(0);
        analyser_wave->SetWaveImg(empty.get(), true);
    }
    cname.clear();
    Forget();
}

// ---- the pitch trace ----

void TF0View::PrepareWave(TWaveObj* wave)
{
    wave->Set_color(kColorComputed);
    wave->Set_center(F0Track::kUnvoiced);   // 0 Hz on the bottom row
    wave->Set_ytic(100.0f);                         // a grid line every 100 Hz
}

std::string TF0View::New_F0_fname(IWaveObj* wave) const
{
    Ref<IWaveImgR> img;
    const std::string w = (wave && wave->GetWaveImgI(img) && img) ? img->Get_fname() : std::string();
    return NewF0Fname(w, ww_fname, F0_fname);
}

void TF0View::Analyse(bool replot)
{
    Ref<IWaveImgR> img;
    if (!ViewedImage(img))
        return;
    const std::string w = img->Get_fname();
    const std::string name = NewF0Fname(w, ww_fname, F0_fname);
    if (!replot && modified) {
        // The recording was renamed (a fresh one saved, say): hand edits are
        // not thrown away by recomputing; they can be saved under the new name.
        F0_fname = name;
    } else if (!replot && name == F0_fname && !F0_fname.empty()) {
        if (computed)
            ComputeF0();
    } else {
        F0_fname = name;
        // An unnamed (fresh) recording has no pitch file: a "Wevo.f0" left in
        // the working directory belongs to some other recording.
        if (w.empty() || w == "Wevo" || !OpenF0())
            ComputeF0();
    }
    ww_fname = w;
}

int TF0View::OnViewChange(bool replot)
{
    if (!replot || !modified)
        return modified = false, 0;
    Ref<IWaveImgR> img;
    if (ViewedImage(img) && (img->Get_fname().empty() || img->Get_fname() == "Wevo"))
        return modified = false, 0;
    switch (Ask("Save " + F0_fname + "?", "Pitch trace", AskButtons::YesNoCancel)) {
    case AskAnswer::Yes:
        if (!SaveF0())
            return 1;
        modified = false;
        return 0;
    case AskAnswer::No:
        modified = false;
        return 0;
    default:
        return 1;
    }
}

void TF0View::ComputeF0()
{
    if (!analyser_wave)
        return;
    IWaveObj* viewed = analyser_wave->Get_viewed_wave();
    if (!viewed)
        return;
    // As a filter pipe on the viewed channel (SISOWave), but through a pipe of
    // its own whose requests do bounded work.
    Ref<IWaveImgR> src;
    if (!viewed->GetWaveImgI(src) || !src || analyser_wave->ViewsOpen(false) != 0)
        return;
    auto pipe = makeRef<TF0Pipe>(src.get());
    Ref<IWaveImgRW> img;
    if (!src->CreateWaveImgRWI(pipe.get(), 0, img) || !img)
        return;
    analyser_wave->SetWaveImg(img.get(), false);
    analyser_wave->Set_color(kColorComputed);
    modified = false;
    computed = true;
}

bool TF0View::OpenF0()
{
    Ref<IWaveImgR> img;
    if (!analyser_wave || !ViewedImage(img) || F0_fname.empty())
        return false;
    // A file written by another program may differ in case only.
    const std::string path = FindFileNoCase(F0_fname);
    if (path.empty())
        return false;
    auto pipe = makeRef<TGetF0Pipe>(path, img->Get_msamp(), img->Get_sample_ms());
    if (!pipe->FileOpen() || !analyser_wave->PipeWave(pipe.get(), 0))
        return false;
    analyser_wave->Set_color(kColorLoaded);
    modified = computed = false;
    return true;
}

bool TF0View::TrackCodes(std::vector<std::int16_t>& codes, double& track_ms)
{
    Ref<IWaveImgR> img;
    if (!analyser_wave || !analyser_wave->GetWaveImgI(img) || !img)
        return false;
    for (int guard = 0; img->Get_nsamp() < img->Get_msamp() && guard < 1 << 20; ++guard)
        if (!img->UpdateSamp(1 << 16))
            break;
    const int n = img->Get_nsamp();
    track_ms = img->Get_sample_ms();
    if (n <= 0 || !(track_ms > 0.0) || img->Get_range() == 0.0)
        return false;
    codes.assign(static_cast<size_t>(n), 0);
    img->GetSmallintLst(codes.data(), 1, 0, n);
    return true;
}

void TF0View::SetTrack(const std::vector<std::int16_t>& codes)
{
    Ref<IWaveImgR> cur;
    analyser_wave->GetWaveImgI(cur);
    Ref<IWaveImgRW> img;
    if (!cur || !cur->CreateWaveImgRWI(nullptr, 0, img) || !img)
        return;
    FormatF0Image(img.get(), static_cast<int>(codes.size()), cur->Get_sample_ms());
    img->Set_fname(cur->Get_fname());
    img->SetSmallintLst(codes.data(), 1, 0, static_cast<int>(codes.size()));
    img->Set_nsamp(static_cast<int>(codes.size()));
    analyser_wave->SetWaveImg(img.get(), false);
}

bool TF0View::Edit(bool mark)
{
    std::vector<std::int16_t> codes;
    double track_ms = 0.0;
    if (!TrackCodes(codes, track_ms))
        return false;
    const int icur = analyser_wave->Get_icur(), fcur = analyser_wave->Get_fcur();
    const double pms = analyser_wave->Get_primary_ms();
    const bool changed = mark ? sig::MarkF0(codes, track_ms, icur, fcur, pms)
                              : sig::ZeroF0(codes, track_ms, icur, fcur, pms);
    if (!changed)
        return false;
    SetTrack(codes);
    if (mark) {
        // The next period starts where this one ended.
        if (IWaveObj* v = analyser_wave->Get_viewed_wave())
            v->Set_icur(fcur);
        else
            analyser_wave->Set_icur(fcur);
    }
    analyser_wave->Set_color(kColorLoaded);
    modified = true;
    computed = false;
    return true;
}

bool TF0View::MarkF0() { return Edit(true); }
bool TF0View::ZeroF0() { return Edit(false); }

bool TF0View::SaveF0()
{
    if (!analyser_wave)
        return false;
    std::vector<std::int16_t> codes;
    double track_ms = 0.0;
    if (!TrackCodes(codes, track_ms))
        return true;   // nothing to save
    analyser_wave->SetFName(F0_fname);
    if (auto r = sig::SaveF0(F0_fname, codes.data(), static_cast<int>(codes.size()), track_ms); !r)
        return Ask("Unable to write " + F0_fname, "Pitch trace", AskButtons::OkCancel) == AskAnswer::Ok;
    analyser_wave->Set_color(kColorLoaded);
    modified = computed = false;
    return true;
}

} // namespace lirra::sig
