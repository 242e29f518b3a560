/*
 * Implements the recorder. The constructor derives frame, buffer and delay sizes from the preset;
 * OpenRec opens the capture stream, InitWaves creates and configures one writable image per
 * channel, and StartRec launches the capture thread. That thread reads buffers and copies them
 * into the images under critical_section, and once nlist reaches zero it posts RecordEnded to the
 * UI thread. CloseRec, reached from that end or from the destructor, joins the thread before
 * closing the stream and trimming the waves. UpdatePos, driven by the view's update events, moves
 * channel 1's play cursor.
 */
#include "signal/audio/RecImg.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lirra::sig {

namespace {
// The largest recording the images can address: int sample indices.
constexpr double kMaxFrames = static_cast<double>(INT_MAX / 2);
}

void TRecImgView::UpdateEvent(int)
{
    RecImg->UpdatePos();
}

int TRecImgView::ViewChange(IWaveObj*, bool)
{
    return 1;
}

TmmRecImg::TmmRecImg(IMultiWaveObj* mw, ENotify* notify, IRecPreset* preset, int rc,
                     const RecServices& services)
    : svc(services), mwI(mw), notifyI(notify), return_code(rc), rec_preset(preset)
{
    // An nscan of 0 or less is taken as 1, which keeps the later divisions by nscan defined.
    nscan = std::max(preset->Get_nscan(), 1);
    const int dchan1 = preset->Get_dchan(1);
    sample_ms = preset->Get_ms();
    // Worked example, mono at 0.02 ms per sample with 10 s of buffer: scan_ms 0.02, frames 500000,
    // ndelay 4500, per_buffer 1000, buf_nsamp 1000. A dchan1 of 0 leaves scan_ms 0, hence
    // mscan_rec 0.
    scan_ms = dchan1 > 0 ? sample_ms * nscan / dchan1 : 0.0;
    const double frames = scan_ms > 0.0 ? preset->Get_bufsec() * 1000.0 / scan_ms : 0.0;
    // A count beyond kMaxFrames also gives 0 instead of overflowing int; OpenRec then fails with
    // an empty message.
    mscan_rec = (frames > 0.0 && frames <= kMaxFrames) ? static_cast<int>(std::nearbyint(frames)) : 0;
    if (sample_ms > 0.0) {
        ndelay = static_cast<int>(std::nearbyint(kDeviceDelayMs / sample_ms));
        const double per_buffer = std::nearbyint(kBufferMs / scan_ms);
        buf_nsamp = per_buffer <= kMaxBufferSamples ? nscan * nscan * static_cast<int>(per_buffer) : kMaxBufferSamples + 1;
        if (buf_nsamp > kMaxBufferSamples)
            buf_nsamp = nscan * (kMaxBufferSamples / nscan);
    }
    if (buf_nsamp < nscan)
        mscan_rec = 0;   // a rate so high that no frame fits a buffer: nothing can be recorded
}

TmmRecImg::~TmmRecImg()
{
    // Whatever a late posted end finds, it must not reach this object.
    alive.reset();
    // nlist -1 means a failed OpenRec that has already closed. Otherwise StopRec makes a blocked
    // read return, so the join inside CloseRec can finish.
    if (!closed && nlist != -1) {
        StopRec();
        CloseRec();
    }
}

Result<void> TmmRecImg::OpenRec()
{
    // nlist stays -1 if any step below fails, which tells the destructor that nothing is left to
    // close.
    nlist = -1;
    if (mscan_rec <= 0)
        return fail(std::string());
    // 0.02 ms per sample gives 50000 Hz; the range check keeps the int conversion defined.
    const double rate = std::nearbyint(1000.0 / sample_ms);
    if (!svc.audio || !(rate >= 1.0 && rate <= INT_MAX))
        return fail(kCannotOpenDevice);
    // The device buffer is one capture buffer: buf_nsamp / nscan frames of nscan interleaved
    // channels.
    auto s = svc.audio->open(Direction::Capture, {static_cast<int>(rate), nscan, buf_nsamp / nscan});
    if (!s)
        return fail(s.error());
    stream = std::move(*s);
    if (!InitWaves()) {
        // The device is closed first; CloseRec then finds no thread to join, and nlist stays -1.
        stream->close();
        stream.reset();
        CloseRec();
        return fail(std::string());
    }
    nlist = 0;
    StartRec();
    return {};
}

bool TmmRecImg::InitWaves()
{
    IWaveObj* w1 = nullptr;
    const int want = rec_preset->Get_nchan();
    if (want < 1 || want > IMultiWaveObj::kMaxChannels || sample_ms <= 0.0 || rec_preset->Get_bufsec() <= 0.0)
        return false;
    Ref<IWaveObj> first = mwI->NewWaveObj();
    if (!first)
        return false;
    w1 = first.get();
    Ref<IWavePipe> pipe = makeRef<TRecPipe>();
    nchan = 0;
    // Stops at the first channel that gets no wave or writable image; nchan counts the channels
    // set up so far, and the recording goes on with those.
    for (int i = 1; i <= want; ++i) {
        Ref<IWaveObj> w = i == 1 ? first : mwI->AddWaveObj(w1);
        if (!w)
            break;
        Ref<IWaveImgR> cur;
        w->GetWaveImgI(cur);
        Ref<IWaveImgRW> img;
        if (!cur || !cur->CreateWaveImgRWI(pipe.get(), i, img) || !img)
            break;
        wave_list[static_cast<size_t>(i - 1)] = w;
        wdO_list[static_cast<size_t>(i - 1)] = img;
        nchan = i;
    }
    if (nchan == 0)
        return false;
    const int dchan1 = rec_preset->Get_dchan(1);
    for (int i = 1; i <= nchan; ++i) {
        IWaveImgRW* img = wdO_list[static_cast<size_t>(i - 1)].get();
        const int dchan = rec_preset->Get_dchan(i);
        // Counted in int64_t so a product above INT_MAX is caught. A failed allocation keeps only
        // the earlier channels.
        const int64_t m = static_cast<int64_t>(dchan > 0 ? nscan / dchan : 0) * mscan_rec;
        if (m <= 0 || m > INT_MAX || !img->AllocSamp(static_cast<int>(m))) {
            nchan = i - 1;
            break;
        }
        img->Set_res(15);
        img->Set_start_ms(0.0);
        // Each channel's interval scales with its dchan relative to channel 1.
        img->Set_sample_ms(dchan * sample_ms / dchan1);
        img->Set_pname(rec_preset->Get_pname());
        img->Set_fname(std::string());
        img->Set_cname(rec_preset->Get_cname(i));
        img->Set_uname(rec_preset->Get_uname(i));
        img->Set_range(rec_preset->Get_range(i));
        img->Set_offset(return_code == 4 ? 0.0 : rec_preset->Get_offset(i));
    }
    if (nchan == 0) {
        for (auto& img : wdO_list)
            img = nullptr;
        return false;
    }
    // Images are bound and views opened only after every channel is configured, so a failure above
    // leaves no view to close.
    for (int i = 1; i <= nchan; ++i) {
        IWaveObj* w = wave_list[static_cast<size_t>(i - 1)].get();
        w->SetWaveImg(wdO_list[static_cast<size_t>(i - 1)].get(), true);
        w->OpenView(&vwI);
    }
    views_open = true;
    // The display shows the first DispSec seconds, the selection on its edges.
    const double disp = std::min(rec_preset->Get_dspsec(), rec_preset->Get_bufsec());
    const int last = w1->Get_primary_msamp() - 1;
    // Clamped to the last primary sample: 5 s at 0.02 ms per sample asks for 250000.
    const int a = std::min(static_cast<int>(std::nearbyint(disp * 1000.0 / sample_ms)), last);
    w1->SetScreen(0, a, 0, a);
    return true;
}

void TmmRecImg::StartRec()
{
    const int frames = buf_nsamp / nscan;
    {
        std::lock_guard lock(critical_section);
        // Counts the initial queue: with 1000-frame buffers and 500000 frames wanted, 128 buffers
        // are queued and nscan_rec becomes 128000.
        while (nlist < kMaxBuffers && nscan_rec < mscan_rec) {
            ++nlist;
            nscan_rec += frames;
        }
    }
    for (int i = 0; i < nchan; ++i)
        wave_list[static_cast<size_t>(i)]->EnablePCur(1);
    // Updates with id 0 on channel 1 reach UpdatePos through the view.
    wave_list[0]->SetUpdate(&vwI, 0);
    {
        std::lock_guard lock(critical_section);
        (void)stream->start();
    }
    if (svc.clock)
        est.Start(svc.clock->nowNs(), 1000.0 / sample_ms, static_cast<int>(std::nearbyint(kInitialEstMs / sample_ms)));
    // The thread gets only a weak token, so an end posted after destruction finds it expired.
    alive = std::make_shared<TmmRecImg*>(this);
    rec_thread = std::thread(&TmmRecImg::CaptureThread, this, std::weak_ptr<TmmRecImg*>(alive));
}

void TmmRecImg::CaptureThread(std::weak_ptr<TmmRecImg*> token)
{
    const int frames = buf_nsamp / nscan;
    std::vector<int16_t> buf(static_cast<size_t>(buf_nsamp));
    for (;;) {
        {
            std::lock_guard lock(critical_section);
            if (nlist <= 0)
                return;
        }
        // The blocking read stands in for waiting on the device's buffer-done event.
        auto r = stream->read(buf.data(), frames);
        // A failed or stopped read counts as 0 frames, but the buffer is still requeued or
        // retired. After StopRec each turn retires one, so nlist still runs down to 0 and the end
        // is posted.
        const int n = r ? std::clamp(*r, 0, frames) : 0;
        std::lock_guard lock(critical_section);
        BufferDone(buf.data(), n);
        // While frames remain the buffer goes back to the device (nlist unchanged); otherwise it
        // is retired.
        if (nscan_rec < mscan_rec) {
            nscan_rec += frames;
        } else if (--nlist == 0) {
            if (svc.poster)
                svc.poster->post([token] {
                    if (auto p = token.lock())
                        (*p)->RecordEnded();
                });
            return;
        }
    }
}

void TmmRecImg::BufferDone(const int16_t* data, int frames)
{
    // Called with the lock held, on the capture thread.
    captured += frames;
    IWaveImgRW* img0 = wdO_list[0].get();
    const int a = img0->Get_nsamp();
    // The copy stops at the storage size: a = 499500, 1000 frames and msamp 500000 give d =
    // 500000, so only 500 frames are stored, while captured still counts all 1000.
    const int d = static_cast<int>(std::min<int64_t>(int64_t{a} + frames, img0->Get_msamp()));
    if (d <= a)
        return;
    thread_local std::vector<int16_t> shifted;
    shifted.resize(static_cast<size_t>(frames) * nscan);
    for (size_t i = 0; i < shifted.size(); ++i)
        shifted[i] = static_cast<int16_t>(data[i] >> 1);
    for (int j = 0; j < nchan; ++j)
        wdO_list[static_cast<size_t>(j)]->SetSmallintLst(shifted.data() + j, nscan, a, d - a);
    // Every channel gets its samples before any nsamp is raised.
    for (int j = 0; j < nchan; ++j)
        wdO_list[static_cast<size_t>(j)]->Set_nsamp(d);
}

void TmmRecImg::StopRec()
{
    std::lock_guard lock(critical_section);
    // From now on every returning buffer is retired, and stop() makes pending reads return early.
    mscan_rec = nscan_rec;
    if (stream)
        stream->stop();
}

void TmmRecImg::RecordEnded()
{
    // A posted end that arrives after the object has closed does nothing.
    if (closed)
        return;
    if (notifyI)
        notifyI->Notify(0, return_code);
    CloseRec();
}

void TmmRecImg::CloseRec()
{
    if (closed)
        return;
    // EndUpdate first, so no UpdatePos runs during closing; the thread is joined before the stream
    // it reads is closed.
    if (views_open && wave_list[0])
        wave_list[0]->EndUpdate(&vwI, 0);
    if (rec_thread.joinable())
        rec_thread.join();
    if (stream) {
        stream->close();
        stream.reset();
    }
    if (views_open) {
        for (int i = 0; i < nchan; ++i) {
            IWaveObj* w = wave_list[static_cast<size_t>(i)].get();
            w->LimitMSamp();
            w->CloseView(&vwI);
            w->EnablePCur(0);
        }
        views_open = false;
    }
    for (auto& w : wave_list)
        w = nullptr;
    for (auto& img : wdO_list)
        img = nullptr;
    rec_preset = nullptr;
    mwI = nullptr;
    closed = true;
}

int TmmRecImg::RecPos() const
{
    std::lock_guard lock(critical_section);
    // May be negative early on: position 3000 with ndelay 4500 gives -1500.
    return stream ? static_cast<int>(stream->position()) - ndelay : 0;
}

void TmmRecImg::UpdatePos()
{
    if (closed || !wave_list[0])
        return;
    if (svc.vblank)
        svc.vblank->WaitForVerticalBlank();
    int64_t b = RecPos();
    // While the estimator runs, its clock-based estimate, adapted toward the device position,
    // replaces b.
    if (svc.clock && est.Running())
        b = est.Adapt(svc.clock->nowNs(), b);
    // Only a positive value moves the cursor, clamped to the primary's sample count.
    if (b > 0)
        wave_list[0]->Set_pcur(static_cast<int>(std::min<int64_t>(b, wave_list[0]->Get_primary_msamp())));
}

} // namespace lirra::sig
