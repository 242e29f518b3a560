#pragma once
// Recording into the wave objects of a channel container.
//
// TmmRecImg opens the capture device, sets up one image per channel with the
// whole recording's storage (BufSec seconds) bound to a TRecPipe, and runs one
// capture thread. The thread reads fixed buffers (20 ms mono, 40 ms stereo)
// from the blocking device and, under the recorder's lock, copies each into
// the images (16-bit input shifted to 15-bit codes, channels de-interleaved)
// and raises nsamp; then the buffer is queued again while frames remain to
// be recorded, or retired. When the last buffer is retired the thread posts
// the end to the UI thread, which tells the notify sink and closes: joins the
// thread, closes the device, trims the waves to what was captured.
//
// On the UI thread an update (id 0) on channel 1 moves the play cursor to the
// recording position: the clock position corrected toward the device's, paced
// by the display refresh when a vertical-blank service is given.
//
// The capture thread touches only the images' samples and nsamp (atomic) and
// the device; everything else stays on the UI thread. Destroying a recording
// stops the device and joins the thread; a posted end arriving later finds it
// gone and does nothing.

#include "signal/audio/AudioDevice.h"
#include "signal/core/MultiCh.h"
#include "signal/core/PositionEstimator.h"

#include <array>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::sig {

// Fills nothing itself: says whether the recorded image still has room, so
// readers keep asking while the recording grows.
class TRecPipe final : public IWavePipe {
public:
    void InitWaveImage(int, IWaveImgRW*) override {}
    bool UpdateSamp(IWaveImgRW* img, int, int) override { return img->Get_nsamp() < img->Get_msamp(); }
};

struct RecServices {
    IAudioBackend* audio = nullptr;
    IClock* clock = nullptr;
    IPoster* poster = nullptr;     // runs the end on the UI thread
    IVBlank* vblank = nullptr;     // optional: paces the cursor to the display
};

class TmmRecImg;

// The recorder's view on the recorded waves: moves the cursor, refuses replacement.
class TRecImgView final : public EWaveView {
public:
    explicit TRecImgView(TmmRecImg* r) : RecImg(r) {}
    void UpdateEvent(int id) override;
    int ViewChange(IWaveObj* src, bool replot) override;
    std::string VetoMessage() const override { return "Still recording"; }

private:
    TmmRecImg* RecImg;
};

class TmmRecImg {
public:
    static constexpr int kMaxBuffers = 128;
    static constexpr int kMaxBufferSamples = 4096;
    static constexpr double kBufferMs = 20.0;
    static constexpr double kDeviceDelayMs = 90.0;     // ndelay
    static constexpr double kInitialEstMs = 100.0;     // est_ndelay at start

    // Set-up as the constructor of the recording object: sizes from the preset.
    TmmRecImg(IMultiWaveObj* mwI, ENotify* notifyI, IRecPreset* preset, int return_code,
              const RecServices& services);
    ~TmmRecImg();
    TmmRecImg(const TmmRecImg&) = delete;
    TmmRecImg& operator=(const TmmRecImg&) = delete;

    // Opens the device and the waves and starts capture. The error carries the
    // message to show ("Cannot open audio device"); an empty message means the
    // waves could not be set up (a view refused), which shows nothing.
    Result<void> OpenRec();
    // Queues no buffer again and makes the device return what it holds; the end follows.
    void StopRec();
    // Frames captured by the device, less the latency allowance.
    int RecPos() const;
    bool Ended() const { return closed; }

    // Sizes, for tests and the settings.
    int Get_buf_nsamp() const { return buf_nsamp; }
    int Get_mscan_rec() const { return mscan_rec; }
    int Get_nchan() const { return nchan; }
    int Get_ndelay() const { return ndelay; }

private:
    friend class TRecImgView;
    bool InitWaves();
    void StartRec();
    void CaptureThread(std::weak_ptr<TmmRecImg*> token);
    void BufferDone(const int16_t* data, int frames);
    void RecordEnded();   // UI thread: notify, then close
    void CloseRec();
    void UpdatePos();

    RecServices svc;
    Ref<IMultiWaveObj> mwI;
    ENotify* notifyI;
    int return_code;
    TRecImgView vwI{this};
    std::array<Ref<IWaveObj>, 32> wave_list;
    std::array<Ref<IWaveImgRW>, 32> wdO_list;
    Ref<IRecPreset> rec_preset;
    int nscan = 1;
    int nchan = 0;
    double sample_ms = 0.0;
    double scan_ms = 0.0;
    int mscan_rec = 0;
    int buf_nsamp = 0;
    int ndelay = 0;
    PositionEstimator est;
    bool views_open = false;
    bool closed = false;

    // Shared with the capture thread, under critical_section.
    mutable std::mutex critical_section;
    std::unique_ptr<IAudioStream> stream;
    int nlist = 0;          // buffers in use; -1 when setup failed
    int nscan_rec = 0;      // frames handed to the device so far
    int64_t captured = 0;   // frames the device returned
    std::thread rec_thread;
    std::shared_ptr<TmmRecImg*> alive;
};

} // namespace lirra::sig
