#pragma once
// The recorder component: one per program. Its settings say how the next
// recording is made (channels, buffer and display seconds, sample rate);
// RecordWave starts recording into a plot's channel container and the end
// comes later through OnRecordDone, on the UI thread, once every buffer is
// back (full buffer or StopRecording). Callers that must wait call
// StopRecording and let the event loop run until IsRecording() is false.
//
//     TmmRecord rec({&backend, &clock, &poster, vblank});
//     rec.SetSampleHz(44100); rec.SetBufSec(5); rec.SetDispSec(5);
//     rec.OnRecordDone = [&] { ... };
//     auto r = rec.RecordWave(&plot->Channels());   // error: "Cannot open audio device"
//
// Setters ignore values outside their range: NChan 1..2, BufSec and DispSec
// at least 0.2 s (each pulls the other along), SampleHz 11000..48000.
// BufSec is also capped at one hour: the whole buffer is allocated at start.

#include "signal/audio/RecImg.h"

#include <functional>
#include <memory>
#include <vector>

namespace lirra::sig {

class TmmRecord;

class TRecordNotify final : public ENotify {
public:
    explicit TRecordNotify(TmmRecord* r) : fwd(r) {}
    void Notify(int id, int code) override;

private:
    TmmRecord* fwd;
};

class TmmRecord {
public:
    static constexpr double kMinSec = 0.2;
    static constexpr double kMaxBufSec = 3600.0;
    static constexpr double kMinHz = 11000.0;
    static constexpr double kMaxHz = 48000.0;
    static constexpr const char* kCaption = "Record";

    explicit TmmRecord(const RecServices& services);
    ~TmmRecord();
    TmmRecord(const TmmRecord&) = delete;
    TmmRecord& operator=(const TmmRecord&) = delete;

    // Starts recording into the channels; true when it started, false when
    // ignored (no target, already recording) or refused without a message (a
    // view vetoes), an error with the message to show under kCaption.
    Result<bool> RecordWave(TMultiCh* channels);
    void StopRecording();
    bool IsRecording() const { return recording; }
    std::function<void()> OnRecordDone;

    int NChan() const { return nchan_rec; }
    void SetNChan(int n);
    double BufSec() const { return buf_sec; }
    void SetBufSec(double s);
    double DispSec() const { return disp_sec; }
    void SetDispSec(double s);
    double SampleHz() const { return sample_Hz; }
    void SetSampleHz(double hz);

    // The recording in progress (for tests); nullptr when idle.
    TmmRecImg* Recording() const { return rec.get(); }

private:
    friend class TRecordNotify;
    void Ended();
    void Purge();

    RecServices svc;
    int nchan_rec = 1;
    double buf_sec = 1.0;
    double disp_sec = 1.0;
    double sample_Hz = 22050.0;
    bool recording = false;
    TRecordNotify record_notify{this};
    std::unique_ptr<TmmRecImg> rec;
    // Recordings that told their end and are closing; freed once closed.
    std::vector<std::unique_ptr<TmmRecImg>> ending;
    std::shared_ptr<TmmRecord*> alive = std::make_shared<TmmRecord*>(this);
};

} // namespace lirra::sig
