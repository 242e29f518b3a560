#pragma once
// A sound device without a sound card, for tests and demonstrations. Its
// time is a ManualClock that the test advances by hand: capture delivers
// frames only as the clock passes them, playback takes frames as the clock
// plays them out of a small device buffer. Capture plays frames from a WAV
// file or a generator; playback records everything it receives.
//
//     ManualClock clock;
//     FakeAudioBackend fake(clock);
//     fake.setCaptureSource(FakeAudioBackend::fromWavFile("speech.wav"));
//     ... start a recording or playback ...
//     clock.advanceMs(20);                       // 20 ms of device time pass
//     fake.playbackLog(0).frames               // what the device played
//
// Thread-safe: reads and writes block on the clock from the library's threads.

#include "signal/audio/AudioDevice.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lirra::sig {

// A clock that moves only when told. Waiters on it are woken at every advance.
class ManualClock final : public IClock {
public:
    int64_t nowNs() const override;
    void advanceNs(int64_t ns);
    void advanceMs(double ms) { advanceNs(static_cast<int64_t>(ms * 1e6)); }

    // For the fake streams: the lock guarding their state, and the wake-up.
    std::mutex& mutex() const { return m_; }
    std::condition_variable& cv() const { return cv_; }
    int64_t nowLocked() const { return now_; }
    void wakeAll() const { cv_.notify_all(); }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    int64_t now_ = 0;
};

// Moves a ManualClock along with real time on a thread of its own, so that the
// fake device can stand in for a sound card in a demonstration run.
class ClockRunner {
public:
    explicit ClockRunner(ManualClock& clock);
    ~ClockRunner();   // stops and joins
    ClockRunner(const ClockRunner&) = delete;
    ClockRunner& operator=(const ClockRunner&) = delete;

private:
    ManualClock& clock_;
    std::mutex m_;
    std::condition_variable cv_;
    bool quit_ = false;
    std::thread thread_;
};

class FakeAudioBackend final : public IAudioBackend {
public:
    // Fills frames x fmt.channels interleaved samples starting at frame first.
    using Generator = std::function<void(int16_t* interleaved, int64_t first, int frames, const StreamFormat& fmt)>;

    struct PlaybackLog {
        StreamFormat format;
        std::vector<int16_t> samples;   // interleaved, as received
        int64_t frames = 0;
        bool started = false;
        bool closed = false;
    };

    explicit FakeAudioBackend(ManualClock& clock) : clock_(clock) {}

    Result<std::unique_ptr<IAudioStream>> open(Direction dir, const StreamFormat& fmt) override;

    // What capture streams deliver (silence by default; silence after a file ends).
    void setCaptureSource(Generator g);
    static Generator fromWavFile(const std::string& path);
    static Generator sine(double hz, double amplitude);
    // Makes the next opens fail, as a machine without a sound card does.
    void setFailOpen(bool fail);
    // How many opens were tried.
    int opens() const;
    // The log of the k-th playback stream opened (0-based); a copy.
    PlaybackLog playbackLog(int k) const;
    int playbackCount() const;

private:
    friend class FakeStream;
    ManualClock& clock_;
    Generator source_;
    bool fail_open_ = false;
    int opens_ = 0;
    std::vector<std::shared_ptr<PlaybackLog>> logs_;   // guarded by clock_.mutex()
};

} // namespace lirra::sig
