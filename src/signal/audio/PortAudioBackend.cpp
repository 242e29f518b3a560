/*
 * Opens the default PortAudio input or output device as a blocking 16-bit interleaved stream and
 * wraps it in PaStreamImpl. Reads and writes go in pieces of at most framesPerBuffer frames, each
 * checked against an atomic stop flag. Every piece adds to an atomic frame count that position()
 * reports, and for playback that count is reduced by the output latency the stream reported at
 * open. The backend installs a silent ALSA error handler, initialises PortAudio once per instance,
 * and terminates it on destruction only if initialisation succeeded.
 */
#include "signal/audio/PortAudioBackend.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace lirra::sig {

namespace {

class PaStreamImpl final : public IAudioStream {
public:
    // latency is in seconds and becomes frames here: 0.05 s at 48000 Hz gives latency_frames_
    // 2400, with any fraction of a frame truncated.
    PaStreamImpl(PaStream* s, const StreamFormat& f, Direction d, double latency)
        : stream_(s), fmt_(f), dir_(d), latency_frames_(static_cast<int64_t>(latency * f.rate)) {}
    ~PaStreamImpl() override { close(); }

    const StreamFormat& format() const override { return fmt_; }

    Result<void> start() override
    {
        if (Pa_StartStream(stream_) != paNoError)
            return fail(kCannotOpenDevice);
        return {};
    }

    Result<int> read(int16_t* dst, int frames) override
    {
        int done = 0;
        // A stop() from another thread ends the loop between pieces, so the result can be fewer
        // frames than asked; the caller gets the count actually transferred.
        while (done < frames && !stopped_.load(std::memory_order_acquire)) {
            const int n = std::min(frames - done, fmt_.framesPerBuffer);
            // The buffer is interleaved, so the offset advances by channels samples per frame:
            // with 2 channels and done 256 it is 512.
            const PaError e = Pa_ReadStream(stream_, dst + static_cast<size_t>(done) * fmt_.channels, n);
            // An input overflow only means data was lost earlier; the piece is still counted as
            // read.
            if (e != paNoError && e != paInputOverflowed)
                return fail(std::string("Audio device error: ") + Pa_GetErrorText(e));
            done += n;
            frames_.fetch_add(n, std::memory_order_release);
        }
        return done;
    }

    Result<int> write(const int16_t* src, int frames) override
    {
        int done = 0;
        while (done < frames && !stopped_.load(std::memory_order_acquire)) {
            const int n = std::min(frames - done, fmt_.framesPerBuffer);
            const PaError e = Pa_WriteStream(stream_, src + static_cast<size_t>(done) * fmt_.channels, n);
            // An output underflow only means the device ran dry earlier; the piece is still
            // counted as written.
            if (e != paNoError && e != paOutputUnderflowed)
                return fail(std::string("Audio device error: ") + Pa_GetErrorText(e));
            done += n;
            frames_.fetch_add(n, std::memory_order_release);
        }
        return done;
    }

    void drain() override
    {
        // What was written last leaves the device within its output latency.
        const auto until = std::chrono::steady_clock::now()
            + std::chrono::microseconds(latency_frames_ * 1000000 / std::max(fmt_.rate, 1));
        while (!stopped_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void stop() override { stopped_.store(true, std::memory_order_release); }

    int64_t position() const override
    {
        const int64_t n = frames_.load(std::memory_order_acquire);
        // Frames not yet heard are subtracted and the result is clamped at 0, so 1000 frames
        // written with 2400 latency frames reports 0. Capture reports frames read unchanged.
        return dir_ == Direction::Playback ? std::max<int64_t>(0, n - latency_frames_) : n;
    }

    void close() override
    {
        // stream_ is cleared below, so the destructor's call after an explicit close() does
        // nothing.
        if (!stream_)
            return;
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }

private:
    PaStream* stream_;
    StreamFormat fmt_;
    Direction dir_;
    int64_t latency_frames_;
    std::atomic<bool> stopped_{false};
    std::atomic<int64_t> frames_{0};
};

// ALSA reports every device it probes and misses on stderr; the outcome reaches the user as a value.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

PortAudioBackend::PortAudioBackend()
{
    // Set before Pa_Initialize so the device probing it starts prints nothing.
    snd_lib_error_set_handler(&quietAlsa);
    // A failed initialisation is only remembered: every later open() then fails with
    // kCannotOpenDevice.
    initialised_ = Pa_Initialize() == paNoError;
}

PortAudioBackend::~PortAudioBackend()
{
    if (initialised_)
        Pa_Terminate();
}

Result<std::unique_ptr<IAudioStream>> PortAudioBackend::open(Direction dir, const StreamFormat& fmt)
{
    if (!initialised_ || fmt.rate <= 0 || fmt.channels < 1 || fmt.framesPerBuffer < 1)
        return fail(kCannotOpenDevice);
    const PaDeviceIndex dev = dir == Direction::Capture ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (dev == paNoDevice)
        return fail(kCannotOpenDevice);
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
    if (!info)
        return fail(kCannotOpenDevice);
    PaStreamParameters p{};
    p.device = dev;
    p.channelCount = fmt.channels;
    p.sampleFormat = paInt16;
    p.suggestedLatency = dir == Direction::Capture ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
    PaStream* s = nullptr;
    // Only the requested direction gets parameters, so the stream is input-only or output-only;
    // the null callback selects the blocking read/write API that PaStreamImpl uses.
    const PaError e = Pa_OpenStream(&s, dir == Direction::Capture ? &p : nullptr,
                                    dir == Direction::Playback ? &p : nullptr, fmt.rate,
                                    static_cast<unsigned long>(fmt.framesPerBuffer), paNoFlag, nullptr, nullptr);
    if (e != paNoError || !s)
        return fail(kCannotOpenDevice);
    const PaStreamInfo* si = Pa_GetStreamInfo(s);
    // The granted latency can differ from the suggested one; without stream info it is 0 and
    // position() subtracts nothing.
    const double latency = si ? (dir == Direction::Capture ? si->inputLatency : si->outputLatency) : 0.0;
    return std::unique_ptr<IAudioStream>(new PaStreamImpl(s, fmt, dir, latency));
}

} // namespace lirra::sig
