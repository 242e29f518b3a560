/*
 * Simulates a sound device whose time is a ManualClock that moves only when advanced, by hand or
 * by a ClockRunner thread following real time. Every stream keeps its state under the clock's
 * mutex and waits on the clock's condition variable, so each advance wakes all blocked reads,
 * writes and drains to recheck how many frames the clock has passed since start(). Capture reads
 * wait until the clock has covered the requested frames, then fill them from a generator; playback
 * writes append to a log shared with the backend and wait while more than one device buffer is
 * unplayed. stop() and close() set a flag that ends every wait at once.
 */
#include "signal/audio/FakeAudio.h"

#include "signal/core/WFileIn.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lirra::sig {

int64_t ManualClock::nowNs() const
{
    std::lock_guard lock(m_);
    return now_;
}

// The notify comes after the lock is released, so woken streams can take the same mutex at once to
// recheck their predicates against the new time.
void ManualClock::advanceNs(int64_t ns)
{
    {
        std::lock_guard lock(m_);
        now_ += ns;
    }
    cv_.notify_all();
}

ClockRunner::ClockRunner(ManualClock& clock) : clock_(clock)
{
    // Each 5 ms timeout advances the clock by the steady time actually measured since the last
    // step, so device time follows wall time even when wake-ups come late.
    thread_ = std::thread([this] {
        auto last = std::chrono::steady_clock::now();
        std::unique_lock lock(m_);
        // wait_for with a predicate answers true once quit_ is set, which ends the loop; a timeout
        // answers false and makes one more step.
        while (!cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return quit_; })) {
            const auto now = std::chrono::steady_clock::now();
            clock_.advanceNs(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
            last = now;
        }
    });
}

// quit_ is set under the lock the thread waits with, so the thread cannot miss it between its
// check and its wait; joining before the members go keeps the thread from touching a destroyed
// clock reference.
ClockRunner::~ClockRunner()
{
    {
        std::lock_guard lock(m_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

class FakeStream final : public IAudioStream {
public:
    FakeStream(ManualClock& clock, Direction dir, const StreamFormat& fmt, FakeAudioBackend::Generator src,
               std::shared_ptr<FakeAudioBackend::PlaybackLog> log)
        : clock_(clock), dir_(dir), fmt_(fmt), source_(std::move(src)), log_(std::move(log)) {}

    const StreamFormat& format() const override { return fmt_; }

    Result<void> start() override
    {
        std::lock_guard lock(clock_.mutex());
        // A second start() keeps the first start_ns_, so elapsed frames keep counting from the
        // first start.
        if (!started_) {
            started_ = true;
            start_ns_ = clock_.nowLocked();
            if (log_)
                log_->started = true;
        }
        clock_.wakeAll();
        return {};
    }

    Result<int> read(int16_t* dst, int frames) override
    {
        std::unique_lock lock(clock_.mutex());
        // A read of 882 frames at 44100 Hz returns 20 ms of clock time after start: 20,000,000 ns
        // × 44100 / 1e9 = 882.
        clock_.cv().wait(lock, [&] { return stopped_ || (started_ && elapsedLocked() >= done_ + frames); });
        // After stop only the frames the clock has already passed but nobody has read are handed
        // out, clamped to 0..frames, so a stopped read can answer 0.
        const int n = stopped_ ? static_cast<int>(std::clamp<int64_t>(elapsedLocked() - done_, 0, frames)) : frames;
        const int64_t first = done_;
        done_ += n;
        // first is taken before done_ moves so the generator gets the absolute frame index;
        // filling runs without the clock mutex held.
        lock.unlock();
        if (n > 0) {
            // Zeroing first leaves silence when there is no source, and in channels a generator
            // does not fill, such as those beyond a WAV file's own channel count.
            std::fill(dst, dst + static_cast<size_t>(n) * fmt_.channels, int16_t(0));
            if (source_)
                source_(dst, first, n, fmt_);
        }
        return n;
    }

    Result<int> write(const int16_t* src, int frames) override
    {
        std::unique_lock lock(clock_.mutex());
        if (stopped_)
            return 0;
        // Frames are logged as soon as they are accepted, before the wait for room in the device
        // buffer.
        log_->samples.insert(log_->samples.end(), src, src + static_cast<size_t>(frames) * fmt_.channels);
        log_->frames += frames;
        done_ += frames;
        // The device holds one buffer; the writer waits while more than that is unplayed.
        clock_.cv().wait(lock, [&] { return stopped_ || (started_ && done_ - playedLocked() <= fmt_.framesPerBuffer); });
        return frames;
    }

    void drain() override
    {
        std::unique_lock lock(clock_.mutex());
        // Returns once the frames played have caught up with all frames written.
        clock_.cv().wait(lock, [&] { return stopped_ || (started_ && playedLocked() >= done_); });
    }

    void stop() override
    {
        std::lock_guard lock(clock_.mutex());
        stopped_ = true;
        clock_.wakeAll();
    }

    int64_t position() const override
    {
        std::lock_guard lock(clock_.mutex());
        // Playback reports frames played, never more than were written; capture reports frames
        // handed out by read().
        return dir_ == Direction::Playback ? playedLocked() : done_;
    }

    void close() override
    {
        std::lock_guard lock(clock_.mutex());
        // close() also marks the stream stopped, so any thread still waiting returns rather than
        // blocking forever.
        stopped_ = true;
        if (log_)
            log_->closed = true;
        clock_.wakeAll();
    }

private:
    int64_t elapsedLocked() const
    {
        if (!started_)
            return 0;
        // Nanoseconds since start are multiplied by the rate before the division and truncated, so
        // a frame counts only once fully passed.
        return (clock_.nowLocked() - start_ns_) * fmt_.rate / 1000000000;
    }
    // Played is capped at written: when the writer lags, the clock runs ahead and later writes
    // count as played straight away, as after an underrun.
    int64_t playedLocked() const { return std::min(elapsedLocked(), done_); }

    ManualClock& clock_;
    Direction dir_;
    StreamFormat fmt_;
    FakeAudioBackend::Generator source_;
    std::shared_ptr<FakeAudioBackend::PlaybackLog> log_;
    bool started_ = false;
    bool stopped_ = false;
    int64_t start_ns_ = 0;
    int64_t done_ = 0;   // frames read or written
};

Result<std::unique_ptr<IAudioStream>> FakeAudioBackend::open(Direction dir, const StreamFormat& fmt)
{
    std::lock_guard lock(clock_.mutex());
    // Every attempt is counted, failed ones included; a zero rate, no channels or an empty buffer
    // fail just as setFailOpen(true) does.
    ++opens_;
    if (fail_open_ || fmt.rate <= 0 || fmt.channels < 1 || fmt.framesPerBuffer < 1)
        return fail(kCannotOpenDevice);
    std::shared_ptr<PlaybackLog> log;
    // Only playback streams get a log; the backend and the stream share it, so playbackLog() sees
    // every frame the stream took.
    if (dir == Direction::Playback) {
        log = std::make_shared<PlaybackLog>();
        log->format = fmt;
        logs_.push_back(log);
    }
    // A capture stream gets a copy of the current generator, so setCaptureSource affects only
    // streams opened later.
    return std::unique_ptr<IAudioStream>(new FakeStream(clock_, dir, fmt, dir == Direction::Capture ? source_ : Generator{}, log));
}

void FakeAudioBackend::setCaptureSource(Generator g)
{
    std::lock_guard lock(clock_.mutex());
    source_ = std::move(g);
}

void FakeAudioBackend::setFailOpen(bool f)
{
    std::lock_guard lock(clock_.mutex());
    fail_open_ = f;
}

int FakeAudioBackend::opens() const
{
    std::lock_guard lock(clock_.mutex());
    return opens_;
}

FakeAudioBackend::PlaybackLog FakeAudioBackend::playbackLog(int k) const
{
    std::lock_guard lock(clock_.mutex());
    // An index outside the opened playback streams yields an empty log.
    return k >= 0 && k < static_cast<int>(logs_.size()) ? *logs_[k] : PlaybackLog{};
}

int FakeAudioBackend::playbackCount() const
{
    std::lock_guard lock(clock_.mutex());
    return static_cast<int>(logs_.size());
}

FakeAudioBackend::Generator FakeAudioBackend::fromWavFile(const std::string& path)
{
    // The file is read once, all channels, as 16-bit samples.
    auto frames = std::make_shared<std::vector<std::vector<int16_t>>>();
    // Channels are opened one by one from 1 until Open fails or the file's channel count is
    // reached; a mono file stops after channel 1.
    for (int ch = 1;; ++ch) {
        WavReader r;
        r.SetRawSamples(true);
        auto f = r.Open(path, ch);
        if (!f)
            break;
        std::vector<int16_t> v(static_cast<size_t>(f->frames));
        // The vector is shrunk to the frames actually read, so a short file yields silence after
        // that point.
        v.resize(static_cast<size_t>(r.ReadFrames(v.data(), static_cast<int>(v.size()))));
        frames->push_back(std::move(v));
        if (ch >= f->channels)
            break;
    }
    // Copies of the generator share one decoded vector per channel through the shared_ptr;
    // channels the file lacks stay at the zeros read() wrote.
    return [frames](int16_t* dst, int64_t first, int n, const StreamFormat& fmt) {
        const int channels = fmt.channels;
        for (int c = 0; c < channels && c < static_cast<int>(frames->size()); ++c) {
            const auto& v = (*frames)[c];
            for (int i = 0; i < n; ++i) {
                const int64_t k = first + i;
                dst[static_cast<size_t>(i) * channels + c] = k < static_cast<int64_t>(v.size()) ? v[k] : 0;
            }
        }
    };
}

FakeAudioBackend::Generator FakeAudioBackend::sine(double hz, double amplitude)
{
    return [hz, amplitude](int16_t* dst, int64_t first, int n, const StreamFormat& fmt) {
        for (int i = 0; i < n; ++i) {
            // The phase comes from the absolute frame index, so consecutive reads join without a
            // jump; every channel gets the same rounded sample.
            const double v = amplitude * std::sin(2 * M_PI * hz * static_cast<double>(first + i) / fmt.rate);
            for (int c = 0; c < fmt.channels; ++c)
                dst[static_cast<size_t>(i) * fmt.channels + c] = static_cast<int16_t>(std::lrint(v));
        }
    };
}

} // namespace lirra::sig
