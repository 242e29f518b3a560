#pragma once
// Playback of wave images through an audio device, with the moving play cursor.
//
// TPlayImg streams images to an output stream: blocks of at most 4096 / channels
// frames in at most 64 buffers; the device is opened paused and started once
// the fourth buffer is queued, or when the data runs out first. A writer thread
// of its own hands the buffers to the blocking device; every buffer it has
// written comes back to the UI thread (through the poster), where it is
// refilled or freed; when the last one is back the device is drained and
// closed and the ended hook runs. The 15-bit codes are sent as they are, so
// playback is 6 dB below full scale, as intended.
//
// TPlayMCh plays the selected channel of a container (with the next channel
// when that one is its stereo partner) from the initial to the final cursor,
// moves the primary's play cursor on each turn of the update list, and refuses
// a change of the played images while playing ("Still playing").
//
// All of this runs on the UI thread except the writer thread, which only
// writes, and posts.

#include "signal/audio/AudioDevice.h"
#include "signal/core/MultiCh.h"
#include "signal/core/PositionEstimator.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::sig {

struct PlayServices {
    IAudioBackend* audio = nullptr;
    IClock* clock = nullptr;
    IPoster* poster = nullptr;
    IVBlank* vblank = nullptr;   // optional: paces the cursor to the display
};

class TPlayImg {
public:
    static constexpr int kMaxBuffers = 64;
    static constexpr int kBufferSamples = 4096;   // 8192 bytes
    static constexpr int kStartAfterBuffers = 4;

    explicit TPlayImg(const PlayServices& services);
    virtual ~TPlayImg();
    TPlayImg(const TPlayImg&) = delete;
    TPlayImg& operator=(const TPlayImg&) = delete;

    // Plays samples isamp..fsamp-1 of one or two images. False while already
    // playing; "Cannot open audio device" when the device cannot be opened.
    Result<bool> InitPlay(IWaveImgR* const* wlist, int nchan, int isamp, int fsamp);
    // Sends nothing more and returns the queued buffers; the end follows through the poster.
    void StopPlay();
    bool IsPlaying() const { return stream_ != nullptr; }
    // Frames the device has played.
    int64_t PlaySample() const;

protected:
    virtual void PlayStarted(int nchan) { (void)nchan; }
    virtual void PlayEnded() {}
    const PlayServices& services() const { return svc_; }

private:
    struct Buffer {
        std::vector<int16_t> data = std::vector<int16_t>(kBufferSamples);
        int frames = 0;
    };
    int NextBlock();
    void Fill(Buffer& b, int n);
    void Queue(Buffer* b);
    void Restart();
    void Writer(std::weak_ptr<TPlayImg*> token);
    void Post(const std::weak_ptr<TPlayImg*>& token, std::function<void()> fn);
    void BufferDone(Buffer* b);
    void Finished();
    void Shutdown();

    PlayServices svc_;
    std::unique_ptr<IAudioStream> stream_;
    Ref<IWaveImgR> wiO_list[2];
    int nchan_ = 0;
    int nlist_ = 0;
    int isamp_ = 0;
    int fsamp_ = 0;
    std::vector<std::unique_ptr<Buffer>> owned_;

    // Shared with the writer thread.
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Buffer*> queue_;
    bool running_ = false;     // device started: the writer may write
    bool finish_ = false;      // every buffer is back: drain and end
    bool quit_ = false;        // the player is going away
    bool stopping_ = false;
    std::thread writer_;
    std::shared_ptr<TPlayImg*> alive_;
};

class TPlayMCh;

// The player's view on the played waves.
class TPlayMChView final : public EWaveView {
public:
    explicit TPlayMChView(TPlayMCh* p) : PlayMCh(p) {}
    void UpdateEvent(int id) override;
    int ViewChange(IWaveObj* src, bool replot) override;
    std::string VetoMessage() const override { return "Still playing"; }
    void ViewClosed(IWaveObj* wave) override;

private:
    TPlayMCh* PlayMCh;
};

class TPlayMCh final : public TPlayImg, public IChannelPlayer {
public:
    TPlayMCh(ENotify* notify, const PlayServices& services);
    ~TPlayMCh() override;

    Result<bool> InitPlay(IMultiWaveObj* mwI, bool to_end) override;
    void StopPlay() override { TPlayImg::StopPlay(); }
    bool IsPlaying() const override { return TPlayImg::IsPlaying(); }

    int Get_nchan_active() const { return nchan_active; }

protected:
    void PlayStarted(int nchan) override;
    void PlayEnded() override;

private:
    friend class TPlayMChView;
    void UpdatePos();
    void CloseViews();
    void WaveClosing(IWaveObj* wave);

    TPlayMChView vwI{this};
    ENotify* notifyI;
    Ref<IWaveObj> wave_list[2];
    int nchan_played = 0;
    int nchan_active = 0;
    int icur0 = 0;
    int max_samp = 0;
    PositionEstimator est;
};

// Gives a container its player: playback through backend, turns through poster.
void attachPlayer(TMultiCh& channels, const PlayServices& services);

} // namespace lirra::sig
