/*
 * Plays one or two wave image channels through an IAudioStream opened from the injected services.
 * TPlayImg circulates up to kMaxBuffers interleaved buffers: InitPlay fills and queues them and
 * starts the device, a writer thread writes each queued buffer and posts BufferDone back through
 * the poster, and BufferDone refills and requeues the buffer or retires it until the last
 * retirement lets the writer drain and post Finished. The queue and the running, finish, quit and
 * stopping flags are shared with the writer under m_; alive_ is a token whose expiry silences
 * callbacks still posted from an ended play or a destroyed player. TPlayMCh picks the selected
 * channel of a container and its stereo partner, turns the cursor range into samples, and moves
 * the play cursor from a clock estimate or the device position.
 */
#include "signal/audio/PlayMCh.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lirra::sig {

namespace {

constexpr int kDeviceFrames = 1024;

// Strips the extension only when the last dot comes after the last slash: "dir/take.wav" becomes
// "dir/take", while "a.b/take" stays as it is.
std::string withoutExtension(const std::string& f)
{
    const size_t slash = f.find_last_of('/');
    const size_t dot = f.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return f;
    return f.substr(0, dot);
}

} // namespace

// ---- streaming ----

TPlayImg::TPlayImg(const PlayServices& services) : svc_(services) {}

TPlayImg::~TPlayImg()
{
    // Expiring the token first makes callbacks already posted by the writer do nothing once this
    // object is gone.
    alive_.reset();
    Shutdown();
}

Result<bool> TPlayImg::InitPlay(IWaveImgR* const* wlist, int nchan, int isamp, int fsamp)
{
    // Busy or bad arguments answer false; an error value comes only when no device can be opened.
    if (IsPlaying())
        return false;
    if (nchan < 1 || nchan > 2 || !wlist[0] || (nchan == 2 && !wlist[1]))
        return false;
    const double ms = wlist[0]->Get_sample_ms();
    // The rate is rounded from the sample period: 0.022676 ms gives 44100; a non-positive period
    // gives 0, which fails the range check below.
    const double rate = ms > 0.0 ? std::nearbyint(1000.0 / ms) : 0.0;
    if (!svc_.audio || !svc_.poster || !(rate >= 1.0 && rate <= INT_MAX))
        return fail(kCannotOpenDevice);
    auto s = svc_.audio->open(Direction::Playback, {static_cast<int>(rate), nchan, kDeviceFrames});
    if (!s)
        return fail(s.error());

    stream_ = std::move(*s);
    for (int c = 0; c < 2; ++c)
        wiO_list[c] = c < nchan ? wlist[c] : nullptr;
    nchan_ = nchan;
    isamp_ = isamp;
    fsamp_ = fsamp;
    nlist_ = 0;
    // The flags and queue are reset before the writer starts, because it reads them at once.
    running_ = finish_ = quit_ = stopping_ = false;
    queue_.clear();
    // Replacing alive_ expires the token of any earlier play, so its late callbacks are dropped.
    alive_ = std::make_shared<TPlayImg*>(this);
    writer_ = std::thread(&TPlayImg::Writer, this, std::weak_ptr<TPlayImg*>(alive_));

    int n = 0;
    // Buffers are prefilled up to kMaxBuffers; the writer waits for running_, so nothing reaches
    // the device before the start once kStartAfterBuffers are queued.
    while (nlist_ < kMaxBuffers) {
        n = NextBlock();
        if (n <= 0)
            break;
        owned_.push_back(std::make_unique<Buffer>());
        Fill(*owned_.back(), n);
        ++nlist_;
        Queue(owned_.back().get());
        if (nlist_ == kStartAfterBuffers) {
            PlayStarted(nchan_);
            Restart();
        }
    }
    if (nlist_ == 0) {
        // The images hold nothing to play after all.
        alive_.reset();
        Shutdown();
        return false;
    }
    if (n <= 0) {
        // The data ran out: start with what is queued (a second start when four were queued).
        PlayStarted(nchan_);
        Restart();
    }
    return true;
}

int TPlayImg::NextBlock()
{
    // A block is capped by what remains of the range and by the buffer size in frames,
    // kBufferSamples / nchan_, then shrunk to what every channel actually holds.
    int n = std::min(fsamp_ - isamp_, kBufferSamples / nchan_);
    for (int c = 0; c < nchan_ && n > 0; ++c) {
        IWaveImgR* img = wiO_list[c].get();
        // The image is asked for the missing samples but may deliver fewer, hence the re-read of
        // its count below.
        if (img->Get_nsamp() < isamp_ + n)
            img->UpdateSamp(isamp_ + n - img->Get_nsamp());
        n = std::min(n, img->Get_nsamp() - isamp_);
    }
    return n;
}

void TPlayImg::Fill(Buffer& b, int n)
{
    // Channel c starts at offset c with stride nchan_, which interleaves the channels in one
    // buffer.
    for (int c = 0; c < nchan_; ++c)
        wiO_list[c]->GetSmallintLst(b.data.data() + c, nchan_, isamp_, n);
    b.frames = n;
    isamp_ += n;
}

void TPlayImg::Queue(Buffer* b)
{
    {
        std::lock_guard lock(m_);
        queue_.push_back(b);
    }
    cv_.notify_all();
}

void TPlayImg::Restart()
{
    bool first;
    {
        std::lock_guard lock(m_);
        // Restart can be called twice in one play; only the first call starts the stream, and both
        // wake the writer.
        first = !running_;
        running_ = true;
    }
    if (first)
        (void)stream_->start();
    cv_.notify_all();
}

void TPlayImg::Writer(std::weak_ptr<TPlayImg*> token)
{
    for (;;) {
        Buffer* b = nullptr;
        bool stopping = false;
        {
            std::unique_lock lock(m_);
            // quit_ wins over queued buffers, so Shutdown ends the writer even with work pending.
            cv_.wait(lock, [&] { return quit_ || finish_ || (running_ && !queue_.empty()); });
            if (quit_)
                return;
            if (running_ && !queue_.empty()) {
                b = queue_.front();
                queue_.pop_front();
                // stopping_ is read together with the buffer, so after StopPlay a buffer is not
                // written but still goes back.
                stopping = stopping_;
            }
        }
        if (!b) {
            // Every buffer is back: let the device play out, then end on the UI thread.
            stream_->drain();
            Post(token, [this] { Finished(); });
            return;
        }
        if (!stopping)
            (void)stream_->write(b->data.data(), b->frames);   // errors after start are not reported
        // Every buffer taken, written or skipped, returns through BufferDone, which is how nlist_
        // counts down to the end.
        Post(token, [this, b] { BufferDone(b); });
    }
}

void TPlayImg::Post(const std::weak_ptr<TPlayImg*>& token, std::function<void()> fn)
{
    // The token is checked when the callback runs on the poster's thread, not when it is posted.
    svc_.poster->post([token, fn = std::move(fn)] {
        if (token.lock())
            fn();
    });
}

void TPlayImg::BufferDone(Buffer* b)
{
    // A buffer is refilled in place while data remains; otherwise it is freed, and the last one
    // freed sets finish_ so the writer drains and ends.
    const int n = NextBlock();
    if (n > 0) {
        Fill(*b, n);
        Queue(b);
        return;
    }
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [b](const auto& p) { return p.get() == b; }), owned_.end());
    if (--nlist_ == 0) {
        {
            std::lock_guard lock(m_);
            finish_ = true;
        }
        cv_.notify_all();
    }
}

void TPlayImg::Finished()
{
    Shutdown();
    PlayEnded();
}

void TPlayImg::StopPlay()
{
    if (!IsPlaying())
        return;
    // Making fsamp_ equal isamp_ turns every later NextBlock into 0, so each returned buffer is
    // retired.
    fsamp_ = isamp_;
    std::deque<Buffer*> back;
    {
        std::lock_guard lock(m_);
        stopping_ = true;
        back.swap(queue_);
    }
    // stop() releases a writer blocked in write or drain; the buffers taken from the queue go back
    // as the device would return them.
    stream_->stop();
    // The device returns every queued buffer, as it would after a reset.
    for (Buffer* b : back)
        Post(alive_, [this, b] { BufferDone(b); });
}

void TPlayImg::Shutdown()
{
    {
        std::lock_guard lock(m_);
        quit_ = true;
    }
    cv_.notify_all();
    // The stream is stopped before the join so a blocked writer returns, and closed only after the
    // join, once no other thread uses it.
    if (stream_)
        stream_->stop();
    if (writer_.joinable())
        writer_.join();
    if (stream_) {
        stream_->close();
        stream_.reset();
    }
    wiO_list[0] = wiO_list[1] = nullptr;
    owned_.clear();
    queue_.clear();
    nlist_ = 0;
}

int64_t TPlayImg::PlaySample() const
{
    // Frames the device has played since start, or 0 with no stream open.
    return stream_ ? stream_->position() : 0;
}

// ---- the player of a container ----

void TPlayMChView::UpdateEvent(int)
{
    PlayMCh->UpdatePos();
}

int TPlayMChView::ViewChange(IWaveObj*, bool)
{
    return PlayMCh->IsPlaying() ? 1 : 0;
}

void TPlayMChView::ViewClosed(IWaveObj* wave)
{
    PlayMCh->WaveClosing(wave);
}

TPlayMCh::TPlayMCh(ENotify* notify, const PlayServices& services) : TPlayImg(services), notifyI(notify) {}

TPlayMCh::~TPlayMCh()
{
    CloseViews();
}

Result<bool> TPlayMCh::InitPlay(IMultiWaveObj* mwI, bool to_end)
{
    if (IsPlaying() || !mwI)
        return false;
    // Element 0 is the wave shown as selected; its index among the channels is found below.
    Ref<IWaveObj> primary = mwI->GetWaveObj(0);
    if (!primary)
        return false;
    Ref<IWaveImgR> img0;
    primary->GetWaveImgI(img0);

    // The channel after the selected one plays along when it is its stereo partner.
    int sch = 0;
    // The channels from 1 up are searched for the same object as element 0; its neighbour sch + 1
    // is the stereo candidate.
    for (int ch = 1; ch <= IMultiWaveObj::kMaxChannels; ++ch) {
        Ref<IWaveObj> w = mwI->GetWaveObj(ch);
        if (!w)
            break;
        if (w == primary) {
            sch = ch;
            break;
        }
    }
    Ref<IWaveObj> second = sch > 0 ? mwI->GetWaveObj(sch + 1) : nullptr;
    Ref<IWaveImgR> img1;
    if (second) {
        second->GetWaveImgI(img1);
        // Partners share sample period, sample count and file name without extension, so "voice.1"
        // and "voice.2" pair up as "voice".
        const bool partner = img1->Get_sample_ms() == img0->Get_sample_ms()
            && img1->Get_msamp() == img0->Get_msamp()
            && withoutExtension(img1->Get_fname()) == withoutExtension(img0->Get_fname());
        if (!partner) {
            second = nullptr;
            img1 = nullptr;
        }
    }

    const int msamp = img0->Get_msamp();
    const int start = primary->wiIdx(primary->Get_icur());
    int end = primary->wiIdx(primary->Get_fcur());
    // With to_end the range runs to the last sample; otherwise the cursor end is capped there.
    // max_samp is the span in samples.
    end = to_end ? msamp - 1 : std::min(end, msamp - 1);
    max_samp = end - start;
    // An empty or reversed range is refused with false.
    if (end <= start)
        return false;
    // icur0 maps played sample counts back onto cursor positions in UpdatePos.
    icur0 = primary->Get_icur();
    wave_list[0] = primary;
    wave_list[1] = second;
    nchan_played = second ? 2 : 1;
    IWaveImgR* images[2] = {img0.get(), img1.get()};
    auto r = TPlayImg::InitPlay(images, nchan_played, start, end);
    // On refusal or failure the references are dropped so no stale channel stays held.
    if (!r || !*r) {
        wave_list[0] = wave_list[1] = nullptr;
        nchan_played = 0;
    }
    return r;
}

void TPlayMCh::PlayStarted(int nchan)
{
    CloseViews();
    Ref<IWaveImgR> img;
    wave_list[0]->GetWaveImgI(img);
    const double ms = img->Get_sample_ms();
    // The estimator runs only with a clock and a valid period; without it UpdatePos uses the
    // device position alone.
    if (services().clock && ms > 0.0)
        est.Start(services().clock->nowNs(), 1000.0 / ms, 0);
    for (int c = 0; c < nchan; ++c)
        if (wave_list[c])
            wave_list[c]->OpenView(&vwI);
    wave_list[0]->SetUpdate(&vwI, 0);
    for (int c = 0; c < nchan; ++c)
        wave_list[0]->EnablePCur(1);
    // nchan_active tells CloseViews how many views it opened.
    nchan_active = nchan;
}

void TPlayMCh::CloseViews()
{
    // The guard lets CloseViews run repeatedly; PlayStarted calls it so a second start closes the
    // views of the first.
    if (nchan_active == 0)
        return;
    if (wave_list[0])
        wave_list[0]->EndUpdate(&vwI, 0);
    for (int c = 0; c < nchan_active; ++c) {
        if (!wave_list[c])
            continue;
        wave_list[c]->EnablePCur(0);
        wave_list[c]->CloseView(&vwI);
    }
    nchan_active = 0;
}

void TPlayMCh::PlayEnded()
{
    CloseViews();
    wave_list[0] = wave_list[1] = nullptr;
    if (notifyI)
        notifyI->Notify(0, 0);
}

void TPlayMCh::WaveClosing(IWaveObj* wave)
{
    for (int c = 0; c < 2; ++c) {
        // A closing wave is released from whichever slot holds it; its view is closed only when it
        // was opened.
        if (wave_list[c].get() != wave || !wave)
            continue;
        if (c == 0)
            wave->EndUpdate(&vwI, 0);
        if (c < nchan_active) {
            wave->EnablePCur(0);
            wave->CloseView(&vwI);
        }
        wave_list[c] = nullptr;
    }
}

void TPlayMCh::UpdatePos()
{
    if (services().vblank)
        services().vblank->WaitForVerticalBlank();
    // The device position is the fallback when no clock estimate runs.
    int64_t b = PlaySample();
    if (est.Running() && services().clock) {
        const int64_t now = services().clock->nowNs();
        const int64_t diff = est.ClockPosition(now);
        // The clock estimate is used while it stays inside the played span, and is corrected each
        // time with the device position.
        if (diff < max_samp) {
            est.Adapt(now, b);
            b = diff;
        }
    }
    if (b > 0 && IsPlaying() && wave_list[0])
        wave_list[0]->Set_pcur(wave_list[0]->prIdx(static_cast<int>(b)) + icur0);
}

void attachPlayer(TMultiCh& channels, const PlayServices& services)
{
    // The channels object takes ownership of the new player.
    channels.SetPlayer(std::make_unique<TPlayMCh>(channels.Get_play_notify(), services));
}

} // namespace lirra::sig
